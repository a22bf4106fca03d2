#include "assets/Plist.h"

#include "base/Decimal.h"

#include <pugixml.hpp>

#include <cmath>
#include <cstring>

namespace eng {
namespace {

// Deeper nesting than any sheet needs is refused, so hostile input cannot exhaust the stack.
constexpr int kMaxDepth = 32;

bool setError(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::strchr(" \t\r\n", s.front()))
        s.remove_prefix(1);
    while (!s.empty() && std::strchr(" \t\r\n", s.back()))
        s.remove_suffix(1);
    return s;
}

std::optional<double> parseNumber(std::string_view text) {
    text = trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    return parseDecimal(text);
}

bool parseValue(const pugi::xml_node& node, PlistValue& out, int depth, std::string* error) {
    if (depth > kMaxDepth) return setError(error, "nested too deeply");
    std::string_view tag = node.name();
    if (tag == "dict") {
        PlistValue::Dict dict;
        std::string key;
        bool haveKey = false;
        for (pugi::xml_node child : node.children()) {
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
        out.value = std::string(node.text().get());
    } else if (tag == "integer" || tag == "real") {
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

const PlistValue* find(const PlistValue::Dict& dict, const char* key) {
    auto it = dict.find(key);
    return it == dict.end() ? nullptr : &it->second;
}

// A number given as <real>/<integer>, or as a string holding one (some writers do that).
std::optional<double> numberField(const PlistValue::Dict& dict, const char* key) {
    const PlistValue* v = find(dict, key);
    if (!v) return std::nullopt;
    if (auto n = v->number()) return *n;
    if (auto s = v->string()) return parseNumber(*s);
    return std::nullopt;
}

std::optional<bool> boolField(const PlistValue::Dict& dict, const char* key) {
    const PlistValue* v = find(dict, key);
    if (!v) return std::nullopt;
    if (auto b = v->boolean()) return *b;
    if (auto n = v->number()) return *n != 0;
    return std::nullopt;
}

// Splits "{a,b}" into its two number texts, or "{{a,b},{c,d}}" into its two brace groups.
bool splitPair(std::string_view text, std::string_view& first, std::string_view& second) {
    text = trim(text);
    if (text.size() < 2 || text.front() != '{' || text.back() != '}') return false;
    text = text.substr(1, text.size() - 2);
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
            return second.find(',') == std::string_view::npos || second.front() == '{';
        }
    }
    return false;
}

float toFloat(double v) {
    return static_cast<float>(v);
}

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
    auto origin = parsePlistPoint(a);
    auto size = parsePlistPoint(b);
    if (!origin || !size) return std::nullopt;
    return Rect(origin->x, origin->y, size->x, size->y);
}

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

std::optional<AtlasData> parseAtlasPlist(std::string_view xml, std::string* error) {
    auto plist = parsePlist(xml, error);
    if (!plist) return std::nullopt;
    auto fail = [&](std::string message) -> std::optional<AtlasData> {
        setError(error, std::move(message));
        return std::nullopt;
    };
    const PlistValue::Dict* top = plist->dict();
    if (!top) return fail("the top value is not a dict");

    AtlasData atlas;
    if (const PlistValue* meta = find(*top, "metadata")) {
        const PlistValue::Dict* m = meta->dict();
        if (!m) return fail("\"metadata\" is not a dict");
        if (find(*m, "format")) {
            auto f = numberField(*m, "format");
            if (!f || *f != std::floor(*f) || *f < 0 || *f > 3) return fail("unsupported format");
            atlas.format = static_cast<int>(*f);
        }
        if (const PlistValue* t = find(*m, "textureFileName")) {
            if (!t->string()) return fail("\"textureFileName\" is not a string");
            atlas.textureFileName = *t->string();
        } else if (const PlistValue* t2 = find(*m, "realTextureFileName"); t2 && t2->string()) {
            atlas.textureFileName = *t2->string();
        }
        if (const PlistValue* s = find(*m, "size"); s && s->string()) {
            auto size = parsePlistPoint(*s->string());
            if (!size) return fail("bad metadata size \"" + *s->string() + "\"");
            atlas.size = Size(size->x, size->y);
        }
    }

    const PlistValue* framesValue = find(*top, "frames");
    if (!framesValue) return fail("no \"frames\" dict");
    const PlistValue::Dict* frames = framesValue->dict();
    if (!frames) return fail("\"frames\" is not a dict");

    std::vector<AtlasFrame> aliases;
    for (const auto& entry : *frames) {
        const std::string& name = entry.first;
        const PlistValue& value = entry.second;
        const PlistValue::Dict* f = value.dict();
        auto frameFail = [&](const std::string& what) { return fail("frame \"" + name + "\": " + what); };
        if (!f) return frameFail("not a dict");
        auto stringField = [&](const char* key) -> const std::string* {
            const PlistValue* v = find(*f, key);
            return v ? v->string() : nullptr;
        };
        AtlasFrame frame;
        frame.name = name;
        if (atlas.format == 0) {
            const char* keys[] = {"x",       "y",       "width",         "height",
                                  "offsetX", "offsetY", "originalWidth", "originalHeight"};
            double v[8] = {};
            for (int i = 0; i < 8; ++i) {
                auto n = numberField(*f, keys[i]);
                if (!n || !fitsFloat(*n)) return frameFail(std::string("missing or bad \"") + keys[i] + "\"");
                v[i] = *n;
            }
            frame.rect = Rect(toFloat(v[0]), toFloat(v[1]), toFloat(v[2]), toFloat(v[3]));
            frame.offset = Vec2(toFloat(v[4]), toFloat(v[5]));
            // Some writers store the untrimmed size negated; its magnitude is what counts.
            frame.originalSize = Size(toFloat(std::fabs(v[6])), toFloat(std::fabs(v[7])));
        } else {
            bool v3 = atlas.format == 3;
            const char* rectKey = v3 ? "textureRect" : "frame";
            const char* offsetKey = v3 ? "spriteOffset" : "offset";
            const char* sourceKey = v3 ? "spriteSourceSize" : "sourceSize";
            const std::string* rectText = stringField(rectKey);
            if (!rectText) return frameFail(std::string("missing \"") + rectKey + "\"");
            auto rect = parsePlistRect(*rectText);
            if (!rect) return frameFail(std::string("bad \"") + rectKey + "\" \"" + *rectText + "\"");
            frame.rect = *rect;
            if (v3) {
                if (const std::string* sizeText = stringField("spriteSize")) {
                    auto size = parsePlistPoint(*sizeText);
                    if (!size) return frameFail("bad \"spriteSize\" \"" + *sizeText + "\"");
                    frame.rect.size = Size(size->x, size->y);
                }
            }
            const std::string* offsetText = stringField(offsetKey);
            if (!offsetText) return frameFail(std::string("missing \"") + offsetKey + "\"");
            auto offset = parsePlistPoint(*offsetText);
            if (!offset) return frameFail(std::string("bad \"") + offsetKey + "\" \"" + *offsetText + "\"");
            frame.offset = *offset;
            const std::string* sourceText = stringField(sourceKey);
            if (!sourceText) return frameFail(std::string("missing \"") + sourceKey + "\"");
            auto source = parsePlistPoint(*sourceText);
            if (!source) return frameFail(std::string("bad \"") + sourceKey + "\" \"" + *sourceText + "\"");
            frame.originalSize = Size(std::fabs(source->x), std::fabs(source->y));
            if (atlas.format >= 2) {
                const char* rotatedKey = v3 ? "textureRotated" : "rotated";
                if (find(*f, rotatedKey)) {
                    auto r = boolField(*f, rotatedKey);
                    if (!r) return frameFail(std::string("bad \"") + rotatedKey + "\"");
                    frame.rotated = *r;
                }
            }
        }
        if (frame.rect.size.width < 0 || frame.rect.size.height < 0 || frame.rect.origin.x < 0 ||
            frame.rect.origin.y < 0)
            return frameFail("negative rectangle");
        if (atlas.format == 3) {
            if (const PlistValue* a = find(*f, "aliases"); a && a->array()) {
                for (const PlistValue& alias : *a->array()) {
                    if (!alias.string()) continue;
                    AtlasFrame copy = frame;
                    copy.name = *alias.string();
                    aliases.push_back(std::move(copy));
                }
            }
        }
        atlas.frames.push_back(std::move(frame));
    }
    for (auto& a : aliases)
        atlas.frames.push_back(std::move(a));
    return atlas;
}

} // namespace eng
