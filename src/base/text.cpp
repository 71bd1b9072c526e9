/*
 * Converts text between UTF-8, UTF-32 and Windows-1251, and measures, cuts and splits it. The
 * UTF-8 readers move a byte index through decodeOne one character at a time, so callers count in
 * code points while cuts fall on byte offsets between characters. Malformed input raises no error:
 * it decodes to U+FFFD and becomes '?' in Windows-1251, whereas the substring functions copy the
 * original bytes.
 */
#include "base/text.h"

#include <array>

namespace korvex {
namespace {

// Code points of bytes 0x80..0xBF; 0x98 has none and round-trips as U+0098.
constexpr std::array<char16_t, 64> kCp1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409,
    0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0,
    0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB,
    0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6,
    0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

// Decodes one code point at s[i], advancing i; malformed input gives U+FFFD.
char32_t decodeOne(std::string_view s, std::size_t& i) {
  // The index moves before any check, so each call consumes at least one byte and the callers'
  // loops end on any input.
  const auto b0 = static_cast<unsigned char>(s[i++]);
  if (b0 < 0x80) return b0;
  int extra = 0;
  char32_t cp = 0;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    cp = b0 & 0x07;
  } else {
    // A continuation byte with no lead, or a byte from 0xF8 up, is consumed alone.
    return 0xFFFD;
  }
  for (int k = 0; k < extra; ++k) {
    if (i >= s.size()) return 0xFFFD;
    const auto b = static_cast<unsigned char>(s[i]);
    // The byte that breaks the sequence is not consumed and starts the next character: D0 41 gives
    // U+FFFD, then 'A'.
    if ((b & 0xC0) != 0x80) return 0xFFFD;
    // Six bits a byte: for D0 96, 0x10 << 6 | 0x16 is U+0416, 'Ж'.
    cp = (cp << 6) | (b & 0x3F);
    ++i;
  }
  return cp;
}

}  // namespace

std::u32string toUtf32(std::string_view utf8) {
  std::u32string out;
  // A code point takes at least one byte, so the byte count is enough room.
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) out.push_back(decodeOne(utf8, i));
  return out;
}

std::string toUtf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  return out;
}

std::string toUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) out += toUtf8(c);
  return out;
}

char32_t firstChar(std::string_view utf8) {
  if (utf8.empty()) return 0;
  std::size_t i = 0;
  return decodeOne(utf8, i);
}

std::size_t charCount(std::string_view utf8) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < utf8.size(); ++n) decodeOne(utf8, i);
  return n;
}

std::string charSubstr(std::string_view utf8, std::size_t from, std::size_t count) {
  std::size_t i = 0;
  for (std::size_t k = 0; k < from && i < utf8.size(); ++k) decodeOne(utf8, i);
  // Both loops stop at the end of the text, so a `from` past it gives an empty string and a count
  // of npos takes the rest.
  const std::size_t start = i;
  for (std::size_t k = 0; k < count && i < utf8.size(); ++k) decodeOne(utf8, i);
  return std::string(utf8.substr(start, i - start));
}

std::string clipped(std::string_view utf8, std::size_t chars) {
  std::size_t i = 0, kept = 0;
  for (std::size_t k = 0; k < chars && i < utf8.size(); ++k) {
    // Remembers where the last allowed character begins, the place "…" takes if the text proves
    // too long. With chars 3 and "абвг", kept is 4 and the result is "аб…".
    if (k + 1 == chars) kept = i;
    decodeOne(utf8, i);
  }
  // The walk reached the end, so the whole text fits. With chars 0 a text that is not empty
  // becomes "…" alone.
  if (i >= utf8.size()) return std::string(utf8);
  return std::string(utf8.substr(0, chars ? kept : 0)) + "…";
}

std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  // Going byte by byte is enough: CR and LF never occur inside a multi-byte UTF-8 sequence.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      // Steps over the LF of a CR LF pair, which would otherwise add an empty line.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line.push_back(c);
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string toCp1251(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const char32_t c = decodeOne(utf8, i);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c >= 0x0410 && c <= 0x044F) {
      // А to я are contiguous in both encodings: 'Я', U+042F, becomes 0xC0 + 0x1F = 0xDF.
      out.push_back(static_cast<char>(0xC0 + (c - 0x0410)));
    } else {
      char byte = '?';
      for (std::size_t k = 0; k < kCp1251High.size(); ++k) {
        if (kCp1251High[k] == c) {
          byte = static_cast<char>(0x80 + k);
          break;
        }
      }
      out.push_back(byte);
    }
  }
  return out;
}

std::string fromCp1251(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x80) {
      out.push_back(ch);
    } else if (b >= 0xC0) {
      out += toUtf8(static_cast<char32_t>(0x0410 + (b - 0xC0)));
    } else {
      out += toUtf8(static_cast<char32_t>(kCp1251High[b - 0x80]));
    }
  }
  return out;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Unlike std::tolower this ignores the locale and leaves the bytes of non-ASCII characters
  // alone.
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace korvex
