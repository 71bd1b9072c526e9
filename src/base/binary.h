/*
 * Reads and writes little-endian integers in byte strings, independent of the machine's byte
 * order. Reading does not check bounds: the caller makes sure that at + bytes lies within the
 * string.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvex {

// Little-endian unsigned fields of 1 to 4 bytes, as the file formats store them.
inline std::uint32_t getLE(std::string_view s, std::size_t at, int bytes = 4) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) {
    // Bytes 34 12 give 0x12, then 0x1234. The unsigned cast keeps a byte from 0x80 up from setting
    // the higher bits.
    v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
  }
  return v;
}

inline void putLE(std::string& out, std::uint32_t v, int bytes = 4) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

inline std::int32_t getLE32(std::string_view s, std::size_t at) {
  return static_cast<std::int32_t>(getLE(s, at, 4));
}

inline void putLE32(std::string& out, std::int32_t v) { putLE(out, static_cast<std::uint32_t>(v)); }

}  // namespace korvex
