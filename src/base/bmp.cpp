/*
 * Converts between BMP file bytes and the plain pixel Bitmap. Decoding settles the header, the
 * channel masks and the palette in that order, then checks that all rows lie within the file
 * before it reads a pixel, so the pixel loop needs no bounds checks of its own. Encoding writes
 * one fixed form, which the decoder reads back.
 */
#include "base/bmp.h"

#include <cstdint>

#include "base/binary.h"

namespace korvex {
namespace {

// The number of zero bits below the mask: 0x03E0 gives 5. A zero mask gives 0 instead of looping
// forever.
int shiftOf(std::uint32_t mask) {
  int n = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++n;
  }
  return n;
}

std::uint32_t scaleChannel(std::uint32_t pixel, std::uint32_t mask) {
  if (!mask) return 0;
  const std::uint32_t v = (pixel & mask) >> shiftOf(mask);
  const std::uint32_t max = mask >> shiftOf(mask);
  // Stretches the channel to 0..255 with rounding: 16 of 31 gives (4080 + 15) / 31 = 132. A
  // channel without a mask is 0.
  return max ? (v * 255 + max / 2) / max : 0;
}

}  // namespace

Bitmap decodeBmp(std::string_view f) {
  // 26 bytes are the 14-byte file header and the smallest info header of 12, so the reads up to
  // offset 25 are in range.
  if (f.size() < 26 || f[0] != 'B' || f[1] != 'M')
    throw PictureError("не файл точечного рисунка (BMP)");
  const std::uint32_t offBits = getLE(f, 10, 4);
  const std::uint32_t headerSize = getLE(f, 14, 4);
  std::int64_t width, height;
  std::uint32_t bits, compression = 0, colorsUsed = 0;
  std::size_t paletteAt, paletteEntry;
  // The 12-byte header has 16-bit sides and palette entries of 3 bytes; the longer ones have
  // 32-bit sides and entries of 4.
  if (headerSize == 12) {
    width = getLE(f, 18, 2);
    height = static_cast<std::int16_t>(getLE(f, 20, 2));
    bits = getLE(f, 24, 2);
    paletteAt = 26;
    paletteEntry = 3;
  } else if (headerSize >= 40 && f.size() >= 14 + 40) {
    width = static_cast<std::int32_t>(getLE(f, 18, 4));
    height = static_cast<std::int32_t>(getLE(f, 22, 4));
    bits = getLE(f, 28, 2);
    compression = getLE(f, 30, 4);
    colorsUsed = getLE(f, 46, 4);
    paletteAt = 14 + headerSize;
    paletteEntry = 4;
  } else {
    throw PictureError("неизвестный заголовок точечного рисунка");
  }
  const bool topDown = height < 0;
  // Negative height means rows stored from the top. In 64 bits even the lowest 32-bit value can be
  // negated.
  if (topDown) height = -height;
  // The limit also bounds the size arithmetic below: at 32 bits per pixel the rows take at most
  // 65536 * 16384 bytes, that is 2^30.
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
    throw PictureError("недопустимый размер точечного рисунка");
  }
  std::uint32_t rMask = 0x00FF0000, gMask = 0x0000FF00, bMask = 0x000000FF;
  if (bits == 16) {
    rMask = 0x7C00;
    gMask = 0x03E0;
    bMask = 0x001F;
  }
  if (compression == 3 && (bits == 16 || bits == 32)) {
    // Headers of 52 bytes or more contain the masks at offset 54; after a shorter one they follow
    // the header.
    const std::size_t at = headerSize >= 52 ? 14 + 40 : 14 + headerSize;
    if (f.size() < at + 12) throw PictureError("точечный рисунок повреждён");
    rMask = getLE(f, at, 4);
    gMask = getLE(f, at + 4, 4);
    bMask = getLE(f, at + 8, 4);
    if (headerSize < 52) paletteAt = at + 12;
  } else if (compression != 0) {
    throw PictureError("сжатые точечные рисунки не поддерживаются");
  }
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
    throw PictureError("неподдерживаемая глубина цвета точечного рисунка");
  }
  std::vector<std::uint32_t> palette;
  if (bits <= 8) {
    // Zero colours used means the full palette, 16 entries for 4 bits.
    std::size_t n = colorsUsed ? colorsUsed : (1u << bits);
    if (n > 256) n = 256;
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t at = paletteAt + i * paletteEntry;
      // A palette cut short by the end of the file is kept as far as it goes; pixels with an index
      // beyond it turn black.
      if (at + 3 > f.size()) break;
      palette.push_back(getLE(f, at, 3) & 0xFFFFFF);  // stored B, G, R: read as 0x00RRGGBB
    }
  }
  // Rows are padded to 4 bytes: 5 pixels of 24 bits take 15 bytes, stride 16.
  const std::size_t stride = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
  // offBits is compared first, so the unsigned subtraction cannot wrap.
  if (offBits > f.size() || f.size() - offBits < stride * static_cast<std::size_t>(height)) {
    throw PictureError("точечный рисунок повреждён: не хватает данных");
  }
  Bitmap b(static_cast<int>(width), static_cast<int>(height), 0);
  for (int y = 0; y < b.height; ++y) {
    const std::size_t row =
        offBits + stride * static_cast<std::size_t>(topDown ? y : b.height - 1 - y);
    for (int x = 0; x < b.width; ++x) {
      std::uint32_t rgb = 0;
      const auto ux = static_cast<std::size_t>(x);
      switch (bits) {
        case 1:
        case 4:
        case 8: {
          const std::size_t bit = ux * bits;
          const auto byte = static_cast<unsigned char>(f[row + bit / 8]);
          // The leftmost pixel sits in the highest bits. With 4 bits, x = 2 takes the high half of
          // byte 1 (shift 4) and x = 3 the low half (shift 0).
          const std::uint32_t idx = (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
          rgb = idx < palette.size() ? palette[idx] : 0;
          break;
        }
        case 24:
          rgb = getLE(f, row + ux * 3, 3);
          break;
        default: {
          const std::uint32_t px = getLE(f, row + ux * (bits / 8), static_cast<int>(bits / 8));
          rgb = (scaleChannel(px, rMask) << 16) | (scaleChannel(px, gMask) << 8) |
                scaleChannel(px, bMask);
        }
      }
      b.at(x, y) = rgb;
    }
  }
  return b;
}

std::string encodeBmp24(const Bitmap& b) {
  const std::size_t stride = ((static_cast<std::size_t>(b.width) * 24 + 31) / 32) * 4;
  const auto dataSize = static_cast<std::uint32_t>(stride * static_cast<std::size_t>(b.height));
  std::string s;
  s.reserve(54 + dataSize);
  s += "BM";
  putLE(s, 54 + dataSize, 4);
  putLE(s, 0, 4);
  putLE(s, 54, 4);
  putLE(s, 40, 4);
  putLE(s, static_cast<std::uint32_t>(b.width), 4);
  // A positive height declares bottom-up rows, matching the loop below that starts with the last
  // one.
  putLE(s, static_cast<std::uint32_t>(b.height), 4);
  putLE(s, 1, 2);
  putLE(s, 24, 2);
  putLE(s, 0, 4);
  putLE(s, dataSize, 4);
  putLE(s, 2835, 4);
  putLE(s, 2835, 4);
  putLE(s, 0, 4);
  putLE(s, 0, 4);
  for (int y = b.height - 1; y >= 0; --y) {
    // Padding is counted from the row's start, because the 54 bytes of headers are not a multiple
    // of 4.
    const std::size_t start = s.size();
    for (int x = 0; x < b.width; ++x) putLE(s, b.at(x, y), 3);
    while (s.size() - start < stride) s.push_back('\0');
  }
  return s;
}

}  // namespace korvex
