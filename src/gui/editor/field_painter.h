#pragma once

#include <QImage>
#include <QPoint>
#include <cstdint>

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
// removes them exactly. hoverNet's wires take the highlight colour.
void DrawField(QImage& field, const NodeGrid& wires, const NodeGrid& nets, int gridStep, int hoverNet);

// XOR dot of the given diameter at a field point (the wiring target marker).
void xorFieldDot(QImage& field, int x, int y, int diameter, QRgb colour);

// XOR outline of the rubber band between two field points, dashed.
void DrawSelectionRectangle(QImage& field, QPoint anchor, QPoint corner);

}  // namespace korvex
