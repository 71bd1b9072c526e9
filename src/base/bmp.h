#pragma once

#include <string>
#include <string_view>

#include "base/bitmap.h"
#include "base/error.h"

namespace korvex {

// Windows bitmap files: 1, 4, 8, 16, 24 and 32 bits per pixel, uncompressed or with bit
// fields. Throws PictureError for anything else or for a damaged file.
Bitmap decodeBmp(std::string_view file);

// A 24-bit bottom-up bitmap file.
std::string encodeBmp24(const Bitmap& bitmap);

}  // namespace korvex
