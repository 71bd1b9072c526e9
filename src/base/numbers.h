#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace korvex {

// A decimal integer with an optional sign and nothing else around it; none when the text is
// anything else or the value does not fit in 64 bits.
std::optional<std::int64_t> parseDecimal(std::string_view text);

// The same within 32 bits.
std::optional<std::int32_t> parseInt32(std::string_view text);

// A settings file's number: decimal, or hexadecimal after $ or 0x, with an optional sign and
// blanks around it; none outside the range of a 32-bit value, signed or not.
std::optional<std::int64_t> parseIniInteger(std::string_view text);

}  // namespace korvex
