#pragma once

#include <optional>
#include <string_view>

namespace eng {

/// The whole of `text` read as a finite decimal number, as std::from_chars reads a double (an optional
/// '-', digits with an optional point, an optional exponent; no '+', spaces, hex, inf or nan), in any
/// locale. nullopt when anything is left over or the value is out of range.
std::optional<double> parseDecimal(std::string_view text);

} // namespace eng
