#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "base/bitmap.h"

namespace korvex {

class PictureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Windows bitmap files: 1, 4, 8, 16, 24 and 32 bits per pixel, uncompressed or with bit
// fields. Throws PictureError for anything else or for a damaged file.
Bitmap decodeBmp(std::string_view file);

// A 24-bit bottom-up bitmap file.
std::string encodeBmp24(const Bitmap& bitmap);

}  // namespace korvex
