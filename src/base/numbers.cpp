/*
 * Turns decimal and settings-file text into integers, giving nullopt instead of a partial or
 * clipped value. parseInt32 narrows what parseDecimal accepts, while parseIniInteger has its own
 * digit loop because it also takes blanks and hexadecimal.
 */
#include "base/numbers.h"

#include <charconv>
#include <limits>

namespace korvex {
namespace {

bool allDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string_view trimmed(std::string_view s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

}  // namespace

std::optional<std::int64_t> parseDecimal(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  // Requiring a digit here rejects a lone sign, a second sign as in "+-5", and blanks.
  if (!allDigits(text)) return std::nullopt;
  std::uint64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  // The negative side reaches one further: 9223372036854775808 passes only with a minus.
  if (v > kMax + (negative ? 1 : 0)) return std::nullopt;
  // Negating while still unsigned wraps safely; negating the signed minimum would overflow.
  return negative ? static_cast<std::int64_t>(0 - v) : static_cast<std::int64_t>(v);
}

std::optional<std::int32_t> parseInt32(std::string_view text) {
  const auto v = parseDecimal(text);
  if (!v || *v < std::numeric_limits<std::int32_t>::min() ||
      *v > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(*v);
}

std::optional<std::int64_t> parseIniInteger(std::string_view text) {
  std::string_view s = trimmed(text);
  bool negative = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (!s.empty() && s[0] == '$') {
    base = 16;
    s.remove_prefix(1);
  } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    // A bare "0x" is too short for this branch, stays decimal and fails at the 'x'.
    base = 16;
    s.remove_prefix(2);
  }
  // Leading zeros count towards the 16 digits; a lone "$" ends up empty here.
  if (s.empty() || s.size() > 16) return std::nullopt;
  std::int64_t v = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    v = v * base + d;
    // Sixteen hexadecimal digits would overflow; nothing this large is kept anyway.
    if (v > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  // The sign applies to hexadecimal too: "-$10" gives -16, while "-$FFFFFFFF" falls below the
  // 32-bit minimum and is refused.
  v = negative ? -v : v;
  if (v < std::numeric_limits<std::int32_t>::min() ||
      v > std::numeric_limits<std::uint32_t>::max()) {
    return std::nullopt;
  }
  return v;
}

}  // namespace korvex
