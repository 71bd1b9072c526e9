#pragma once

#include <string>

#include "export/field_drawing.h"

namespace korvex {

// The field as SVG: one path per wire piece, one circle per junction, one embedded PNG image
// per element picture, grid dots as a pattern. A stroke covers the pixels the screen's piece
// covers, pixel (x, y) being the square [x, x + 1) x [y, y + 1).
std::string fieldSvg(const FieldDrawing& field);

}  // namespace korvex
