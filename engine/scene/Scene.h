#pragma once

#include "scene/Node.h"

namespace eng {

// The root of a screen. Its content size is the visible size when it is created.
class Scene : public Node {
public:
    static Scene* create();
    bool init() override;
    std::string typeName() const override { return "Scene"; }
};

} // namespace eng
