/*
 * Holds the visible size and origin for the whole process, and builds scenes and layers that copy
 * the size once in init, so a later Screen::set does not resize existing ones.
 */
#include "scene/Scene.h"

#include "scene/Layer.h"
#include "scene/Screen.h"

namespace eng {
namespace {
Size visible{640, 960};
Vec2 origin{0, 0};
} // namespace

Size Screen::visibleSize() {
    return visible;
}

Vec2 Screen::visibleOrigin() {
    return origin;
}

void Screen::set(Size v, Vec2 o) {
    visible = v;
    origin = o;
}

Scene* Scene::create() {
    return createNode<Scene>();
}

bool Scene::init() {
    setContentSize(Screen::visibleSize());
    return true;
}

Layer* Layer::create() {
    return createNode<Layer>();
}

bool Layer::init() {
    setContentSize(Screen::visibleSize());
    return true;
}

} // namespace eng
