#pragma once

#include "scene/Node.h"

namespace eng {

// A full-screen container node: content size = the visible size when it is created, anchor (0, 0).
class Layer : public Node {
public:
    static Layer* create();
    bool init() override;
    std::string typeName() const override { return "Layer"; }
};

} // namespace eng
