#pragma once

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <cstdint>

#include "base/bitmap.h"
#include "model/schematic.h"
#include "router/router.h"

namespace korvex {

// Platform colour 0x00BBGGRR to the image's 0xAARRGGBB, and back.
QRgb toRgb(std::int32_t bgr);
std::int32_t toBgr(QRgb rgb);

// The field image: 200 x gridStep pixels and one more, so that node 200 has its pixel.
QImage makeFieldImage(int gridStep);

// Background and one grid dot per node.
void paintBackground(QImage& field, int gridStep, std::int32_t desktop, std::int32_t grid);

// XORs every wire piece of the grid onto the field; a second call with the same arguments
// removes them exactly. hoverNet's wires take the highlight colour, the colour of pixel
// (1, 1) XOR blue.
void DrawField(QImage& field, const NodeGrid& wires, const NodeGrid& nets, int gridStep,
               int hoverNet);
// The same with the highlight pen given: onto an XOR layer, which holds no desktop colour.
void DrawField(QImage& field, const NodeGrid& wires, const NodeGrid& nets, int gridStep,
               int hoverNet, QRgb highlight);

// The markers below draw onto a field image, or onto a one-byte mark layer
// (Format_Grayscale8), where they only switch pixels on and off.

// The arms of a wire piece's code (west 1, east 2, north 4, south 8), 0 for a junction, -1 for
// a code that draws nothing. The screen and the exports draw pieces from this one table.
int wireArms(std::int32_t code);

// An element's picture as the field shows it: the colour of its bottom-left pixel transparent.
QImage keyedPicture(const Bitmap& picture);

// The field as it stands, for an export: background, grid dots when asked, the wires without
// any highlight, and the element pictures where the field shows them. No editor markers.
struct FieldScene {
  const Schematic& schematic;
  const NodeGrid& wires;
  const NodeGrid& nets;
  int gridStep;
  std::int32_t desktop;
  std::int32_t grid;
  bool withGrid;
};

// The field's image at the scene's zoom, pixel for pixel what the screen shows.
QImage renderField(const FieldScene& scene);

// The same field as SVG: one path per wire piece, one circle per junction, one embedded PNG
// image per element picture, grid dots as a pattern.
QByteArray fieldSvg(const FieldScene& scene);

// XOR dot of the given diameter at a field point (the wiring target marker).
void xorFieldDot(QImage& field, int x, int y, int diameter, QRgb colour);

// XOR outline of the rubber band between two field points, dashed.
void DrawSelectionRectangle(QImage& field, QPoint anchor, QPoint corner);

}  // namespace korvex
