#pragma once

#include "base/Geometry.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace eng {

// One value of an XML property list. Integers and reals are both kept as double; <data> and <date>
// are kept as their text.
struct PlistValue {
    using Dict = std::map<std::string, PlistValue>;
    using Array = std::vector<PlistValue>;
    std::variant<std::string, double, bool, Dict, Array> value;

    const Dict* dict() const { return std::get_if<Dict>(&value); }
    const Array* array() const { return std::get_if<Array>(&value); }
    const std::string* string() const { return std::get_if<std::string>(&value); }
    const double* number() const { return std::get_if<double>(&value); }
    const bool* boolean() const { return std::get_if<bool>(&value); }
};

/// Parses an XML property list (root <plist> holding one value). DOCTYPE lines are skipped and no entity
/// beyond XML's own is expanded. nullopt with `error` set when the text is not a well-formed plist.
std::optional<PlistValue> parsePlist(std::string_view xml, std::string* error = nullptr);

// One frame of a sheet as the property list describes it (see SpriteFrame for the meaning of fields).
struct AtlasFrame {
    std::string name;
    Rect rect;
    bool rotated = false;
    Vec2 offset;
    Size originalSize;
};

// A sheet description: its frames by name (aliases of format 3 follow as frames of their own).
struct AtlasData {
    int format = 0;
    std::string textureFileName; // relative to the property list; "" when the metadata names none
    Size size;                   // of the sheet as the metadata gives it; 0 x 0 when absent
    std::vector<AtlasFrame> frames;
};

/// Reads a sprite-sheet property list of formats 0 to 3. nullopt with `error` naming the first fault
/// (not XML, an unknown format, a frame missing a key, a malformed "{{x,y},{w,h}}" string) otherwise:
/// a sheet is taken whole or not at all.
std::optional<AtlasData> parseAtlasPlist(std::string_view xml, std::string* error = nullptr);

/// Parses "{x,y}" (also "{w,h}"); nullopt when malformed.
std::optional<Vec2> parsePlistPoint(std::string_view text);
/// Parses "{{x,y},{w,h}}"; nullopt when malformed.
std::optional<Rect> parsePlistRect(std::string_view text);

} // namespace eng
