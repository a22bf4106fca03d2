#pragma once

#include <string>
#include <string_view>

namespace eng {

/// `text` with every byte a message or a comment line could hide or break on written as an escape:
/// `\n`, `\r`, `\t`, and `\xNN` for the other control characters, DEL and bytes that are not UTF-8. The
/// result is one line, and shows what was there (a backslash stays as it is, for commands to read back).
std::string visibleText(std::string_view text);

/// `word` in single quotes for a message about bad input: cut to 40 bytes ("..." after) and escaped as
/// visibleText does, so a line of garbage can neither flood nor drive the terminal, and no byte is hidden.
inline std::string quotedForMessage(std::string_view word) {
    return "'" + visibleText(word.substr(0, 40)) + (word.size() > 40 ? "...'" : "'");
}

} // namespace eng
