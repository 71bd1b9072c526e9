#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvex {

// Texts are UTF-8 in memory; Windows-1251 appears only where files are read and written.

std::u32string toUtf32(std::string_view utf8);
std::string toUtf8(std::u32string_view text);
std::string toUtf8(char32_t c);

// First code point of a UTF-8 text, 0 for an empty text.
char32_t firstChar(std::string_view utf8);

// Number of code points.
std::size_t charCount(std::string_view utf8);

// Code points [from, from + count) of a UTF-8 text (0-based), clipped to what exists.
std::string charSubstr(std::string_view utf8, std::size_t from,
                       std::size_t count = std::string::npos);

// A text as messages quote it: whole when it has at most `chars` characters, else its first
// chars - 1 and "…", so that a line of a damaged file cannot make a message without end.
inline constexpr std::size_t kQuotedChars = 80;
std::string clipped(std::string_view utf8, std::size_t chars = kQuotedChars);

// Lines ending at CR LF, CR or LF; a last line without an ending counts when not empty.
std::vector<std::string> splitLines(std::string_view text);

// Equal but for the case of the letters A to Z.
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);

// Characters Windows-1251 cannot represent become '?'.
std::string toCp1251(std::string_view utf8);
std::string fromCp1251(std::string_view bytes);

}  // namespace korvex
