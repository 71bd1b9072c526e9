#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "router/router.h"

namespace korvex {

// The arms of a wire piece.
enum WireArm : int { kWestArm = 1, kEastArm = 2, kNorthArm = 4, kSouthArm = 8 };

// The arms of a wire piece's code, 0 for a junction, -1 for a code that draws nothing. The
// screen and the exports draw pieces from this one table.
int wireArms(std::int32_t code);

// The wire pen at a grid step, in field pixels around a node's pixel.
struct WirePen {
  explicit WirePen(int gridStep);
  int h;       // pixels before the node
  int e;       // pixels after it: reaches the next node's half, also at odd steps
  int w;       // thickness
  int lo, hi;  // thickness around the line
  int junctionRadius;
};

// The field's side in pixels at a grid step: node 200 has its pixel.
int fieldSide(int gridStep);

// The field as a picture shows it, in field pixels: no editor markers, no highlight.
struct FieldDrawing {
  struct Piece {
    int column, row;
    int arms;  // WireArm bits
  };
  struct Node {
    int column, row;
  };
  // An element picture, already encoded as a PNG file, at its place and shown size.
  struct Picture {
    int x, y, width, height;
    std::string png;
  };

  int gridStep = 10;
  std::int32_t desktop = 0xFFFFFF;  // colours as the settings hold them, 0x00BBGGRR
  std::int32_t grid = 0;
  bool withGrid = true;
  std::vector<Piece> pieces;
  std::vector<Node> junctions;
  std::vector<Picture> pictures;  // the first drawn first
};

// Adds the wire grid's pieces and junctions, column by column.
void addWires(FieldDrawing& drawing, const NodeGrid& wires);

}  // namespace korvex
