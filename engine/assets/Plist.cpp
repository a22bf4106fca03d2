/*
 * Turns property-list XML into a tree of values, and reads sprite-sheet descriptions from that
 * tree. pugixml parses the text, parseValue copies the elements recursively into PlistValue
 * objects, and readAtlas walks the result: metadata first, then each frame through the reader its
 * format number selects. Two error styles meet here: the XML half returns false or nullopt after
 * setError, while the sheet half returns a Fault string whose emptiness means success.
 * parseAtlasPlist joins them, so a caller gets either a complete sheet or nullopt with one
 * message.
 */
#include "assets/Plist.h"

#include "base/Decimal.h"

#include <pugixml.hpp>

#include <cmath>
#include <cstring>

namespace eng {
namespace {

// Deeper nesting than any sheet needs is refused, so hostile input cannot exhaust the stack.
constexpr int kMaxDepth = 32;

// The constant false lets a bool parser fail and report in one return statement. A null `error`
// just drops the message.
bool setError(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

// Returns a view into the caller's text, so nothing is copied. strchr also matches its string's
// terminator, so NUL bytes at either end go as well as blanks.
std::string_view trim(std::string_view s) {
    while (!s.empty() && std::strchr(" \t\r\n", s.front()))
        s.remove_prefix(1);
    while (!s.empty() && std::strchr(" \t\r\n", s.back()))
        s.remove_suffix(1);
    return s;
}

// One leading plus is dropped before parseDecimal sees the text, so " +5 " reaches it as "5".
std::optional<double> parseNumber(std::string_view text) {
    text = trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    return parseDecimal(text);
}

// Writes `out` only once the whole element has been read, so a failure deep inside leaves the
// caller's value as it was.
bool parseValue(const pugi::xml_node& node, PlistValue& out, int depth, std::string* error) {
    // The top value is depth 0 and each dict or array adds one, so depth 32 is still read and 33
    // is refused.
    if (depth > kMaxDepth) return setError(error, "nested too deeply");
    std::string_view tag = node.name();
    if (tag == "dict") {
        PlistValue::Dict dict;
        std::string key;
        // Kept apart from `key` because an empty <key/> is a legal key: testing key.empty() would
        // take it for a missing one.
        bool haveKey = false;
        for (pugi::xml_node child : node.children()) {
            // Comments and other non-element nodes may sit between a key and its value without
            // breaking the pairing.
            if (child.type() != pugi::node_element) continue;
            if (std::string_view(child.name()) == "key") {
                if (haveKey) return setError(error, "key \"" + key + "\" has no value");
                key = child.text().get();
                haveKey = true;
                continue;
            }
            if (!haveKey)
                return setError(error, std::string("<") + child.name() + "> without a key in a dict");
            PlistValue v;
            if (!parseValue(child, v, depth + 1, error)) return false;
            dict.emplace(key, std::move(v)); // the first of two equal keys wins
            haveKey = false;
        }
        // Catches a key that ends the dict; the check inside the loop only sees a key followed by
        // another key.
        if (haveKey) return setError(error, "key \"" + key + "\" has no value");
        out.value = std::move(dict);
    } else if (tag == "array") {
        PlistValue::Array array;
        for (pugi::xml_node child : node.children()) {
            if (child.type() != pugi::node_element) continue;
            PlistValue v;
            if (!parseValue(child, v, depth + 1, error)) return false;
            array.push_back(std::move(v));
        }
        out.value = std::move(array);
    } else if (tag == "string" || tag == "data" || tag == "date") {
        // An element without text gives an empty string, not an error. <data> and <date> keep
        // their text as written; nothing is decoded here.
        out.value = std::string(node.text().get());
    } else if (tag == "integer" || tag == "real") {
        // Integers are held as double too, so those beyond 2^53 may lose their last digits.
        auto n = parseNumber(node.text().get());
        if (!n) return setError(error, std::string("bad number \"") + node.text().get() + "\"");
        out.value = *n;
    } else if (tag == "true" || tag == "false") {
        out.value = tag == "true";
    } else {
        return setError(error, "unknown element <" + std::string(tag) + ">");
    }
    return true;
}

// The pointer refers into `dict` and is good only while that entry exists.
const PlistValue* find(const PlistValue::Dict& dict, const char* key) {
    auto it = dict.find(key);
    return it == dict.end() ? nullptr : &it->second;
}

// A number given as <real>/<integer>, or as a string holding one (some writers do that).
std::optional<double> numberField(const PlistValue::Dict& dict, const char* key) {
    // An absent key and an unusable value both come back as nullopt; a caller that must tell them
    // apart calls find first, as readMetadata does.
    const PlistValue* v = find(dict, key);
    if (!v) return std::nullopt;
    if (auto n = v->number()) return *n;
    if (auto s = v->string()) return parseNumber(*s);
    return std::nullopt;
}

std::optional<bool> boolField(const PlistValue::Dict& dict, const char* key) {
    const PlistValue* v = find(dict, key);
    if (!v) return std::nullopt;
    // Tests whether the value is a boolean, not whether it is true, so a stored false is returned
    // as false. Any non-zero number counts as true, but strings are not accepted here.
    if (auto b = v->boolean()) return *b;
    if (auto n = v->number()) return *n != 0;
    return std::nullopt;
}

// Splits "{a,b}" into its two number texts, or "{{a,b},{c,d}}" into its two brace groups.
bool splitPair(std::string_view text, std::string_view& first, std::string_view& second) {
    text = trim(text);
    if (text.size() < 2 || text.front() != '{' || text.back() != '}') return false;
    text = text.substr(1, text.size() - 2);
    // Only a comma outside inner braces splits. "{{1,2},{3,4}}" loses its outer braces, the comma
    // within "1,2" is passed at depth 1, and the one at index 5 yields "{1,2}" and "{3,4}". A
    // closing brace with no opener, as in "1},{2", ends the scan in failure.
    int depth = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '{')
            ++depth;
        else if (c == '}' && --depth < 0)
            return false;
        else if (c == ',' && depth == 0) {
            first = trim(text.substr(0, i));
            second = trim(text.substr(i + 1));
            // Refuses a third number: "{1,2,3}" leaves "2,3", which has a comma but no brace. A
            // second half that opens with a brace may hold commas, and parsePlistPoint checks it
            // afterwards. front() is safe to call because a comma was found, so `second` is not
            // empty.
            return second.find(',') == std::string_view::npos || second.front() == '{';
        }
    }
    return false;
}

float toFloat(double v) {
    return static_cast<float>(v);
}

// The comparison is false for NaN and infinity, so those are refused along with magnitudes of 1e9
// and above.
bool fitsFloat(double v) {
    return std::fabs(v) < 1e9;
}

} // namespace

std::optional<Vec2> parsePlistPoint(std::string_view text) {
    std::string_view a, b;
    if (!splitPair(text, a, b)) return std::nullopt;
    auto x = parseNumber(a);
    auto y = parseNumber(b);
    if (!x || !y || !fitsFloat(*x) || !fitsFloat(*y)) return std::nullopt;
    return Vec2(toFloat(*x), toFloat(*y));
}

std::optional<Rect> parsePlistRect(std::string_view text) {
    std::string_view a, b;
    if (!splitPair(text, a, b)) return std::nullopt;
    // Each half has to be a braced pair itself, so a flat "{1,2}" splits but fails here. Signs are
    // not checked; readAtlas refuses negative rectangles.
    auto origin = parsePlistPoint(a);
    auto size = parsePlistPoint(b);
    if (!origin || !size) return std::nullopt;
    return Rect(origin->x, origin->y, size->x, size->y);
}

// `error` is written only on failure. The returned tree owns copies of its strings, so it outlives
// both `xml` and the pugixml document.
std::optional<PlistValue> parsePlist(std::string_view xml, std::string* error) {
    pugi::xml_document doc;
    // parse_default has no DOCTYPE node and expands only XML's predefined and numeric references.
    pugi::xml_parse_result res = doc.load_buffer(xml.data(), xml.size(), pugi::parse_default);
    if (!res) {
        setError(error,
                 std::string("not XML: ") + res.description() + " at byte " + std::to_string(res.offset));
        return std::nullopt;
    }
    pugi::xml_node root = doc.document_element();
    if (std::string_view(root.name()) != "plist") {
        setError(error, "the root element is not <plist>");
        return std::nullopt;
    }
    pugi::xml_node top;
    for (pugi::xml_node child : root.children()) {
        if (child.type() != pugi::node_element) continue;
        // A default xml_node is null and tests false, so this is true only from the second element
        // on.
        if (top) {
            setError(error, "<plist> holds more than one value");
            return std::nullopt;
        }
        top = child;
    }
    if (!top) {
        setError(error, "<plist> is empty");
        return std::nullopt;
    }
    PlistValue out;
    if (!parseValue(top, out, 0, error)) return std::nullopt;
    return out;
}

namespace {

using Dict = PlistValue::Dict;

// Why a frame or the metadata cannot be used; empty while nothing is wrong.
using Fault = std::string;

// Null means either absent or not a string, so geometryField reports a value of the wrong type as
// missing.
const std::string* stringField(const Dict& dict, const char* key) {
    const PlistValue* v = find(dict, key);
    return v ? v->string() : nullptr;
}

// The readers shared by formats 1 to 3: a "{{x,y},{w,h}}" (Rect) or "{x,y}" (Vec2) string under `key`.
template <class T>
Fault geometryField(const Dict& f, const char* key, std::optional<T> (*parse)(std::string_view), T& out) {
    // `out` is assigned only after the text has parsed; the message quotes the offending text.
    const std::string* text = stringField(f, key);
    if (!text) return std::string("missing \"") + key + "\"";
    auto value = parse(*text);
    if (!value) return std::string("bad \"") + key + "\" \"" + *text + "\"";
    out = *value;
    return {};
}

Fault rectField(const Dict& f, const char* key, Rect& out) {
    return geometryField(f, key, parsePlistRect, out);
}

Fault pointField(const Dict& f, const char* key, Vec2& out) {
    return geometryField(f, key, parsePlistPoint, out);
}

// Some writers store the untrimmed size negated; its magnitude is what counts.
Size untrimmedSize(float width, float height) {
    return Size(std::fabs(width), std::fabs(height));
}

// An absent rotation flag means not rotated.
Fault rotatedField(const Dict& f, const char* key, bool& out) {
    if (!find(f, key)) return {};
    auto r = boolField(f, key);
    if (!r) return std::string("bad \"") + key + "\"";
    out = *r;
    return {};
}

// Format 0: the rectangle, offset and untrimmed size as eight plain numbers; never rotated.
Fault readFormat0Frame(const Dict& f, AtlasFrame& frame) {
    // The order of the keys fixes the indices used below: 0 to 3 are the rectangle, 4 and 5 the
    // offset, 6 and 7 the untrimmed size.
    const char* keys[] = {"x",       "y",       "width",         "height",
                          "offsetX", "offsetY", "originalWidth", "originalHeight"};
    float v[8] = {};
    for (int i = 0; i < 8; ++i) {
        auto n = numberField(f, keys[i]);
        if (!n || !fitsFloat(*n)) return std::string("missing or bad \"") + keys[i] + "\"";
        v[i] = toFloat(*n);
    }
    frame.rect = Rect(v[0], v[1], v[2], v[3]);
    frame.offset = Vec2(v[4], v[5]);
    frame.originalSize = untrimmedSize(v[6], v[7]);
    return {};
}

// Format 1: "frame", "offset" and "sourceSize" as geometry strings; a rotation flag is not read.
Fault readFormat1Frame(const Dict& f, AtlasFrame& frame) {
    Vec2 source;
    // Each step runs only while no fault is set, so the first problem is the one reported. The
    // frame may then be half filled, which is harmless because readAtlas gives up on the sheet.
    Fault fault = rectField(f, "frame", frame.rect);
    if (fault.empty()) fault = pointField(f, "offset", frame.offset);
    if (fault.empty()) fault = pointField(f, "sourceSize", source);
    if (fault.empty()) frame.originalSize = untrimmedSize(source.x, source.y);
    return fault;
}

// Format 2: format 1 and the "rotated" flag.
Fault readFormat2Frame(const Dict& f, AtlasFrame& frame) {
    Fault fault = readFormat1Frame(f, frame);
    return fault.empty() ? rotatedField(f, "rotated", frame.rotated) : fault;
}

// Format 3: the keys renamed ("textureRect", "spriteOffset", "spriteSourceSize", "textureRotated"), and
// "spriteSize", when present, overriding the rectangle's size. Its aliases are read apart (frameAliases).
Fault readFormat3Frame(const Dict& f, AtlasFrame& frame) {
    Fault fault = rectField(f, "textureRect", frame.rect);
    // With "textureRect" {{10,20},{30,40}} and "spriteSize" {28,38}, the frame stays at 10,20 and
    // becomes 28 by 38. A "spriteSize" that is not a string is ignored, but a malformed string is
    // a fault.
    if (fault.empty() && stringField(f, "spriteSize")) {
        Vec2 size;
        fault = pointField(f, "spriteSize", size);
        if (fault.empty()) frame.rect.size = Size(size.x, size.y);
    }
    Vec2 source;
    if (fault.empty()) fault = pointField(f, "spriteOffset", frame.offset);
    if (fault.empty()) fault = pointField(f, "spriteSourceSize", source);
    if (fault.empty()) frame.originalSize = untrimmedSize(source.x, source.y);
    return fault.empty() ? rotatedField(f, "textureRotated", frame.rotated) : fault;
}

using FrameReader = Fault (*)(const Dict&, AtlasFrame&);
// Indexed by the format number, so the order matters, and the upper bound of 3 in readMetadata has
// to match the last entry.
constexpr FrameReader kFrameReaders[] = {readFormat0Frame, readFormat1Frame, readFormat2Frame,
                                         readFormat3Frame};

// Format 3's other names for a frame; entries that are not strings are skipped.
std::vector<std::string> frameAliases(const Dict& f) {
    std::vector<std::string> names;
    if (const PlistValue* a = find(f, "aliases"); a && a->array())
        for (const PlistValue& alias : *a->array())
            if (alias.string()) names.push_back(*alias.string());
    return names;
}

// The "metadata" dict: the format (0 when absent), the picture's file name and the sheet's size.
Fault readMetadata(const Dict& m, AtlasData& atlas) {
    if (find(m, "format")) {
        auto f = numberField(m, "format");
        // Refuses fractions such as 2.5 as well as values outside 0 to 3; readAtlas uses the
        // result as an array index without checking again.
        if (!f || *f != std::floor(*f) || *f < 0 || *f > 3) return "unsupported format";
        atlas.format = static_cast<int>(*f);
    }
    // "realTextureFileName" is consulted only when this key is absent. If the key is present with
    // another type, the sheet fails even if the other name is usable.
    if (const PlistValue* t = find(m, "textureFileName")) {
        if (!t->string()) return "\"textureFileName\" is not a string";
        atlas.textureFileName = *t->string();
    } else if (const std::string* real = stringField(m, "realTextureFileName")) {
        atlas.textureFileName = *real;
    }
    if (const std::string* text = stringField(m, "size")) {
        auto size = parsePlistPoint(*text);
        if (!size) return "bad metadata size \"" + *text + "\"";
        atlas.size = Size(size->x, size->y);
    }
    return {};
}

// A sheet's top dict: the metadata first, since the format decides how every frame is read. Aliases
// follow the frames, so a name that is both a frame and an alias keeps the frame.
Fault readAtlas(const PlistValue& plist, AtlasData& atlas) {
    const Dict* top = plist.dict();
    if (!top) return "the top value is not a dict";
    if (const PlistValue* meta = find(*top, "metadata")) {
        if (!meta->dict()) return "\"metadata\" is not a dict";
        if (Fault fault = readMetadata(*meta->dict(), atlas); !fault.empty()) return fault;
    }
    const PlistValue* framesValue = find(*top, "frames");
    if (!framesValue) return "no \"frames\" dict";
    const Dict* frames = framesValue->dict();
    if (!frames) return "\"frames\" is not a dict";

    const FrameReader readFrame = kFrameReaders[atlas.format];
    std::vector<AtlasFrame> aliases;
    for (const auto& [name, value] : *frames) {
        const Dict* f = value.dict();
        Fault fault = f ? Fault() : Fault("not a dict");
        AtlasFrame frame;
        frame.name = name;
        // `f` is null when the entry is not a dict; the fault set above keeps it from being
        // dereferenced.
        if (fault.empty()) fault = readFrame(*f, frame);
        // Checked once here for all formats, after any "spriteSize" override. Offsets may be
        // negative.
        if (fault.empty() && (frame.rect.size.width < 0 || frame.rect.size.height < 0 ||
                              frame.rect.origin.x < 0 || frame.rect.origin.y < 0))
            fault = "negative rectangle";
        // One bad frame rejects the whole sheet, and its name is put in front of the reason.
        if (!fault.empty()) return "frame \"" + name + "\": " + fault;
        if (atlas.format == 3) {
            for (std::string& alias : frameAliases(*f)) {
                // An alias is a full copy of the frame under another name, taken before the frame
                // is moved into the list below.
                AtlasFrame copy = frame;
                copy.name = std::move(alias);
                aliases.push_back(std::move(copy));
            }
        }
        atlas.frames.push_back(std::move(frame));
    }
    for (auto& a : aliases)
        atlas.frames.push_back(std::move(a));
    return {};
}

} // namespace

std::optional<AtlasData> parseAtlasPlist(std::string_view xml, std::string* error) {
    auto plist = parsePlist(xml, error);
    if (!plist) return std::nullopt;
    AtlasData atlas;
    // The atlas may be partly filled when a fault comes back, so it is dropped rather than
    // returned.
    if (Fault fault = readAtlas(*plist, atlas); !fault.empty()) {
        setError(error, std::move(fault));
        return std::nullopt;
    }
    return atlas;
}

} // namespace eng
