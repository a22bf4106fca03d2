#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace eng {

/// One element of a preferences file, kept as read so types the engine does not use (long, float,
/// string, set, null, anything newer) survive a save.
struct PrefsElement {
    std::string tag;
    std::vector<std::pair<std::string, std::string>> attributes; // in file order
    std::string text;
    std::vector<PrefsElement> children;

    /// The value of attribute `name`, or nullptr when the element has none.
    const std::string* attribute(const std::string& name) const;
    bool operator==(const PrefsElement&) const = default;
};

/// The XML format of Android's SharedPreferences: a `<map>` root whose children are the entries.
class PrefsXml {
public:
    /// Parses a whole file. False (with a reason in `error`) when it is not well-formed XML, holds a
    /// DOCTYPE, or its root is not `<map>`; entries are filled only on success.
    static bool parse(std::string_view bytes, std::vector<PrefsElement>& entries, std::string& error);
    /// Writes entries exactly as Android does: its XML declaration, four-space indents, `" />` for
    /// empty elements and `&quot; &amp; &lt; &gt; &#N;` (N below 32) escaping in names and text.
    static std::string serialize(const std::vector<PrefsElement>& entries);
    /// Android's escaping of one attribute value or text run.
    static void appendEscaped(std::string& out, std::string_view text);
};

} // namespace eng
