/*
 * Turns pointer positions into element moves, selection changes, pin or net hits and new
 * connections. Dragging, band selection and the pin search walk the elements from 1 and pass over
 * those without an Image, since they work on the picture's rectangle. The drag and selection
 * functions change the Schematic directly, while dropWire goes through the Workbench, which also
 * re-routes and redraws.
 */
#include "workbench/editing.h"

#include "workbench/edit_step.h"
#include "workbench/pin_zone.h"
#include "workbench/workbench.h"

namespace korvex {

std::vector<int> dragSelection(Schematic& s, int pressed, int dx, int dy, int g) {
  std::vector<int> placed;
  if (!s.validElement(pressed) || !s.element(pressed).Selected) return placed;
  // The field is 200 cells wide and high: at g = 8 this gives 1600 pixels.
  const int side = g * 2000 / 10;
  for (int k = 1; k <= s.ElementCount; ++k) {
    TElement& e = s.element(k);
    if (!e.Selected || !e.Image) continue;
    const PixelRect img = pictureRect(e, g);
    const int nl = img.Left + dx;
    const int nt = img.Top + dy;
    // Each axis is judged alone, so a picture stopped at one edge still slides along it. With g =
    // 8 and a width of 80, nl = 43 gives cell 5, and nl = 1520 leaves X as it was.
    if (0 < nl && nl < side - img.Width) e.X = nl / g;
    if (0 < nt && nt < side - img.Height) e.Y = nt / g;
    // Listed even when both coordinates were kept.
    placed.push_back(k);
  }
  return placed;
}

void selectByClick(Schematic& s, int e, bool ctrl) {
  if (!s.validElement(e)) return;
  TElement& el = s.element(e);
  if (ctrl) {
    s.ToggleHighlight(el);
  } else if (!el.Selected) {
    // Clearing must come first, or it would also drop the element just toggled on.
    s.DeselectAll();
    s.ToggleHighlight(el);
  }
}

void selectInBand(Schematic& s, TPoint anchor, TPoint end, bool full, int g) {
  if (end == anchor) {
    s.DeselectAll();
    return;
  }
  // The band may be drawn in any direction: anchor (50, 40) and end (10, 90) give l = 10, t = 40,
  // r = 50, b = 90.
  const int l = Min(anchor.X, end.X), t = Min(anchor.Y, end.Y);
  const int r = Max(anchor.X, end.X), b = Max(anchor.Y, end.Y);
  const auto inside = [&](int x, int y) { return l < x && x < r && t < y && y < b; };
  for (int k = 1; k <= s.ElementCount; ++k) {
    TElement& e = s.element(k);
    if (!e.Image) continue;
    const PixelRect img = pictureRect(e, g);
    const int el = img.Left, et = img.Top;
    const int er = el + img.Width, eb = et + img.Height;
    // Without full, only corners count, so a band drawn wholly within a picture does not take it.
    const bool take = full ? (l < el && t < et && er < r && eb < b)
                           : (inside(el, et) || inside(er, et) || inside(er, eb) || inside(el, eb));
    if (take) s.Select(e);
  }
}

TConn pinUnder(const Schematic& s, TPoint p, int g) {
  for (int k = 1; k <= s.ElementCount; ++k) {
    const TElement& e = s.element(k);
    if (!e.Image) continue;
    const PixelRect img = pictureRect(e, g);
    const int hit = pinZoneHit(e, p.X - img.Left, p.Y - img.Top, g);
    // Pin 0 is a valid hit, hence the test against -1.
    if (hit >= 0) return {k, hit};
  }
  return {0, -1};
}

TPoint nearestNode(TPoint p, int g) {
  // Half a cell turns truncation into rounding: at g = 8, 19 goes to node 2 and 20 to node 3.
  const int h = g / 2;
  return {(p.X + h) / g, (p.Y + h) / g};
}

int netUnder(const Router& router, TPoint field, int g) {
  const TPoint n = nearestNode(field, g);
  return NodeGrid::inside(n.X, n.Y) ? router.NetGrid(n.X, n.Y) : -1;
}

bool dropWire(Workbench& wb, TConn source, int wireNet, TConn target) {
  const Schematic& s = wb.model();
  // Both joins of one release are one step.
  const EditStep step(wb, EditStep::ResetsSimulation);
  if (wireNet >= 0 && static_cast<std::size_t>(wireNet) < s.NetList.size()) {
    // Copied by value before ConnectPins is called; the net must have at least one member.
    const TConn first = s.NetList[static_cast<std::size_t>(wireNet)].front();
    wb.ConnectPins(source.Element, source.Pin, first.Element, first.Pin);
    wb.rerouteAndRedraw();
  }
  // A join to the wire alone also ends here with false.
  if (target.Element == 0 || target == source) return false;
  wb.ConnectPins(source.Element, source.Pin, target.Element, target.Pin);
  wb.rerouteAndRedraw();
  return true;
}

}  // namespace korvex
