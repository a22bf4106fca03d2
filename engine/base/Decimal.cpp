#include "base/Decimal.h"

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>

namespace eng {

std::optional<double> parseDecimal(std::string_view text) {
    double value = 0;
#if defined(__cpp_lib_to_chars)
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
#else
    // Some standard libraries (the wasm build's) have no floating-point from_chars. strtod rounds
    // exactly too, but it reads more forms, so the text is checked to be one from_chars reads first.
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-') ++i;
    bool mantissa = false, point = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            mantissa = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!mantissa) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        bool digits = false;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            digits = true;
        if (!digits) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    std::string copy(text);
    // The program never changes the C locale, so strtod's decimal point is '.'.
    errno = 0;
    char* end = nullptr;
    value = std::strtod(copy.c_str(), &end);
    if (errno == ERANGE || end != copy.c_str() + copy.size()) return std::nullopt;
#endif
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

} // namespace eng
