#pragma once

#include <nlohmann/json.hpp>

namespace eng {

class Node;

/// The node tree under `node` as the scene dump writes it: type, name, pos, screen, anchor, size,
/// scale, rotation, visible, z, opacity, color, the class's own fields, children in draw order.
nlohmann::json dumpNodeTree(Node* node);

/// A float as the dumps write it: rounded to 4 decimals, so 910.4 stays 910.4.
double dumpNumber(float value);

} // namespace eng
