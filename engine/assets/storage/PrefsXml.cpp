#include "assets/storage/PrefsXml.h"

#include <pugixml.hpp>

namespace eng {

const std::string* PrefsElement::attribute(const std::string& name) const {
    for (const auto& [key, value] : attributes)
        if (key == name) return &value;
    return nullptr;
}

namespace {

// Android's entries nest at most two deep (a set of strings); anything far deeper is not a
// preferences file, and refusing it keeps the copy below from recursing without bound.
constexpr int MaxDepth = 32;

bool readElement(const pugi::xml_node& node, int depth, PrefsElement& e) {
    if (depth > MaxDepth) return false;
    e.tag = node.name();
    for (const pugi::xml_attribute& a : node.attributes())
        e.attributes.emplace_back(a.name(), a.value());
    for (const pugi::xml_node& child : node.children()) {
        switch (child.type()) {
        case pugi::node_element:
            e.children.emplace_back();
            if (!readElement(child, depth + 1, e.children.back())) return false;
            break;
        case pugi::node_pcdata:
        case pugi::node_cdata:
            e.text += child.value();
            break;
        default:
            break; // comments and processing instructions carry no data
        }
    }
    return true;
}

// `pretty` is Android's layout: one element per line, four spaces per level. An element holding
// both text and elements (never written by Android) is written without layout inside, because
// indentation there would become part of its text when read back.
void writeElement(std::string& out, const PrefsElement& e, int depth, bool pretty) {
    if (pretty) out.append(static_cast<std::size_t>(depth) * 4, ' ');
    out += '<';
    out += e.tag;
    for (const auto& [key, value] : e.attributes) {
        out += ' ';
        out += key;
        out += "=\"";
        PrefsXml::appendEscaped(out, value);
        out += '"';
    }
    // Android's serializer: a string entry always gets an explicit end tag, even when empty; an
    // element without content closes itself with " />".
    bool explicitEnd = !e.text.empty() || (e.tag == "string" && e.children.empty());
    if (e.children.empty() && !explicitEnd) {
        out += pretty ? " />\n" : " />";
        return;
    }
    out += '>';
    PrefsXml::appendEscaped(out, e.text);
    if (!e.children.empty()) {
        bool childrenPretty = pretty && e.text.empty();
        if (childrenPretty) out += '\n';
        for (const PrefsElement& child : e.children)
            writeElement(out, child, depth + 1, childrenPretty);
        if (childrenPretty) out.append(static_cast<std::size_t>(depth) * 4, ' ');
    }
    out += "</";
    out += e.tag;
    out += pretty ? ">\n" : ">";
}

} // namespace

void PrefsXml::appendEscaped(std::string& out, std::string_view text) {
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20) {
            out += "&#";
            out += std::to_string(u);
            out += ';';
            continue;
        }
        switch (c) {
        case '"':
            out += "&quot;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
}

bool PrefsXml::parse(std::string_view bytes, std::vector<PrefsElement>& entries, std::string& error) {
    pugi::xml_document doc;
    // parse_doctype keeps a DOCTYPE as a node so it can be refused; pugixml never expands entities.
    // parse_ws_pcdata_single keeps a string value made only of spaces.
    unsigned flags = pugi::parse_default | pugi::parse_doctype | pugi::parse_ws_pcdata_single;
    pugi::xml_parse_result result = doc.load_buffer(bytes.data(), bytes.size(), flags, pugi::encoding_utf8);
    if (!result) {
        error = std::string(result.description()) + " at byte " + std::to_string(result.offset);
        return false;
    }
    pugi::xml_node root;
    for (const pugi::xml_node& node : doc.children()) {
        if (node.type() == pugi::node_doctype) {
            error = "a DOCTYPE is not allowed";
            return false;
        }
        if (node.type() == pugi::node_element) {
            root = node;
            break;
        }
    }
    if (!root || std::string_view(root.name()) != "map") {
        error =
            root ? "the root element is <" + std::string(root.name()) + ">, not <map>" : "no root element";
        return false;
    }
    std::vector<PrefsElement> read;
    for (const pugi::xml_node& child : root.children()) {
        if (child.type() != pugi::node_element) continue;
        read.emplace_back();
        if (!readElement(child, 1, read.back())) {
            error = "elements nested more than " + std::to_string(MaxDepth) + " deep";
            return false;
        }
    }
    entries = std::move(read);
    return true;
}

std::string PrefsXml::serialize(const std::vector<PrefsElement>& entries) {
    std::string out = "<?xml version='1.0' encoding='utf-8' standalone='yes' ?>\n";
    if (entries.empty()) {
        out += "<map />\n";
        return out;
    }
    out += "<map>\n";
    for (const PrefsElement& e : entries)
        writeElement(out, e, 1, true);
    out += "</map>\n";
    return out;
}

} // namespace eng
