#pragma once

#include <vector>

#include "model/schematic.h"
#include "router/router.h"

namespace korvex {

class Workbench;

// The editor's rules for the mouse, apart from any window. Pixel points are TPoints: field
// pixels (the field image's) or panel pixels (the field's panel, 2 more in each axis, where
// element pictures lie), as each operation says; gridStep is pixels per cell.

// One drag step: the pointer is (dx, dy) pixels from where it pressed element `pressed`.
// When that element is selected, every selected element moves to the cell of its picture's
// (left + dx) div g, and the same for the top, unless the picture would leave the field, in
// which case it keeps that coordinate. Returns the elements moved (none when the pressed
// element is not selected).
std::vector<int> dragSelection(Schematic& s, int pressed, int dx, int dy, int gridStep);

// A left click on element e: with Ctrl it toggles e alone; without, an unselected e becomes
// the only selected element and a selected one keeps the selection (so that it can be
// dragged with the rest).
void selectByClick(Schematic& s, int e, bool ctrl);

// The rubber band released at `end`, pressed at `anchor` (field pixels, compared as they
// are with the pictures' panel pixels). Released at its anchor it clears the selection;
// otherwise it selects every element whose picture lies strictly inside it (full) or has a
// corner strictly inside it (not full). It only adds to the selection.
void selectInBand(Schematic& s, TPoint anchor, TPoint end, bool full, int gridStep);

// The first element, in index order, whose pin zone holds the panel point, with the pin;
// Element 0 when there is none.
TConn pinUnder(const Schematic& s, TPoint panel, int gridStep);

// The grid node nearest to a point, (x + g div 2) div g in each axis; it may lie outside
// 0..200 when the pointer is outside the field.
TPoint nearestNode(TPoint p, int gridStep);

// The net whose wire passes the node nearest the field point, or -1 (none, or outside).
int netUnder(const Router& router, TPoint field, int gridStep);

// Ends a connection drawn from `source`. When the wire of net `wireNet` was marked (not -1),
// the source joins that net's first member; when the release hit pin `target` (Element not
// 0) that is not the source, the source joins it. Each join re-routes and redraws; both are
// one undo step. Returns whether the pin join was made (the number of nets is shown then).
bool dropWire(Workbench& wb, TConn source, int wireNet, TConn target);

}  // namespace korvex
