#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <cstdint>
#include <vector>

#include "base/bitmap.h"
#include "export/field_drawing.h"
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
// The same with the nets marked in `warned` (by index) in the warning pen, over the highlight.
void DrawField(QImage& field, const NodeGrid& wires, const NodeGrid& nets, int gridStep,
               int hoverNet, QRgb highlight, const std::vector<bool>& warned, QRgb warning);
// The same, its pixels inside `clip` only: there exactly what the whole call gives, outside
// nothing changed.
void DrawField(QImage& field, const NodeGrid& wires, const NodeGrid& nets, int gridStep,
               int hoverNet, QRgb highlight, const std::vector<bool>& warned, QRgb warning,
               const QRect& clip);
// Field pixels that the wires of nets a and b can reach (-1 for none): where a change of the
// highlight from one to the other changes anything.
QRect netsArea(const NodeGrid& nets, int gridStep, int a, int b);

// The markers below draw onto a field image, or onto a one-byte mark layer
// (Format_Grayscale8), where they only switch pixels on and off.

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

// The same field for the exports that draw it themselves (fieldSvg): the wires, and each
// element picture where the field shows it, encoded as PNG.
FieldDrawing fieldDrawing(const FieldScene& scene);

// XOR dot of the given diameter at a field point (the wiring target marker).
void xorFieldDot(QImage& field, int x, int y, int diameter, QRgb colour);

// XOR outline of the rubber band between two field points, dashed.
void DrawSelectionRectangle(QImage& field, QPoint anchor, QPoint corner);

}  // namespace korvex
