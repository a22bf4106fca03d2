#pragma once

#include <string>
#include <string_view>

namespace eng {

/// `word` in single quotes for a message about bad input: cut to 40 characters ("..." after) and with
/// control bytes shown as '?', so a line of garbage cannot flood or drive the terminal.
inline std::string quotedForMessage(std::string_view word) {
    std::string out;
    for (char c : word.substr(0, 40))
        out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    if (word.size() > 40) out += "...";
    return "'" + out + "'";
}

} // namespace eng
