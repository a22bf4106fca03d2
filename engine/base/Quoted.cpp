/*
 * Makes arbitrary bytes visible by walking the text once, copying printable ASCII and well-formed
 * UTF-8 sequences unchanged and escaping everything else one byte at a time.
 */
#include "base/Quoted.h"

namespace eng {

namespace {

// The length of the well-formed UTF-8 sequence at `s[i]` of two bytes or more, or 0.
std::size_t utf8Sequence(std::string_view s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xbf; // the range of the second byte
    if (c >= 0xc2 && c <= 0xdf) {
        length = 2;
    } else if (c >= 0xe0 && c <= 0xef) {
        length = 3;
        // After e0 a second byte below a0 would be an overlong form: e0 9f bf would spell U+07FF,
        // which fits in two bytes.
        if (c == 0xe0) low = 0xa0;
        if (c == 0xed) high = 0x9f; // no surrogates
    } else if (c >= 0xf0 && c <= 0xf4) {
        length = 4;
        if (c == 0xf0) low = 0x90;
        // f4 8f bf bf is U+10FFFF, the last code point, so a higher second byte is refused.
        if (c == 0xf4) high = 0x8f;
    } else {
        return 0;
    }
    if (i + length > s.size()) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xbf) return 0;
    return length;
}

} // namespace

std::string visibleText(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            if (const std::size_t n = utf8Sequence(text, i)) {
                out.append(text.substr(i, n));
                i += n;
                continue;
            }
        } else if (c >= 0x20 && c != 0x7f) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else
            out += std::string("\\x") + kHex[c >> 4] + kHex[c & 15];
        // A malformed sequence gives up only its first byte, and the scan resumes at the next: c3
        // 28 becomes \xc3 followed by an opening parenthesis.
        ++i;
    }
    return out;
}

} // namespace eng
