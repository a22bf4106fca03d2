/*
 * Turns a node tree into nested JSON objects, one recursive call per node. The common fields are
 * written first, then dumpFields lets the class add or replace some, and the children go in last.
 * A null node gives an empty object.
 */
#include "scene/NodeDump.h"

#include "scene/Node.h"

#include <cmath>

namespace eng {

double dumpNumber(float value) {
    // 910.4f widens to about 910.40002; times 10000 and rounded that is 9104000, which divides
    // back to 910.4.
    double rounded = std::round(static_cast<double>(value) * 10000.0) / 10000.0;
    return rounded == 0 ? 0.0 : rounded; // no "-0"
}

nlohmann::json dumpNodeTree(Node* node) {
    nlohmann::json out = nlohmann::json::object();
    if (!node) return out;
    auto pair = [](float a, float b) { return nlohmann::json::array({dumpNumber(a), dumpNumber(b)}); };
    // The anchor maps onto the node's position, so this is that position seen from the root.
    const Vec2 screen = node->convertToWorldSpace(node->getAnchorPointInPoints());
    out["type"] = node->typeName();
    out["name"] = node->getName();
    out["pos"] = pair(node->getPositionX(), node->getPositionY());
    out["screen"] = pair(screen.x, screen.y);
    out["anchor"] = pair(node->getAnchorPoint().x, node->getAnchorPoint().y);
    out["size"] = pair(node->getContentSize().width, node->getContentSize().height);
    out["scale"] = pair(node->getScaleX(), node->getScaleY());
    out["rotation"] = dumpNumber(node->getRotation());
    out["visible"] = node->isVisible();
    out["z"] = node->getLocalZOrder();
    out["opacity"] = node->getOpacity();
    const Color3B& c = node->getColor();
    out["color"] = {c.r, c.g, c.b};
    node->dumpFields(out);
    // Classes write raw floats in dumpFields, so these are rounded afterwards; an integer value
    // stays as it is.
    if (out.contains("fontSize") && out["fontSize"].is_number_float())
        out["fontSize"] = dumpNumber(out["fontSize"].get<float>());
    if (out.contains("percentage") && out["percentage"].is_number_float())
        out["percentage"] = dumpNumber(out["percentage"].get<float>());
    // getChildren returns the stored order, which matches the draw order only after this.
    node->sortAllChildren();
    nlohmann::json children = nlohmann::json::array();
    for (Node* child : node->getChildren())
        children.push_back(dumpNodeTree(child));
    out["children"] = std::move(children);
    return out;
}

} // namespace eng
