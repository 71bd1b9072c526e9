/*
 * Finds the smallest move that takes a dragged group of elements off the bodies of the others, and
 * applies it when the drag ends. The search marks the nodes covered by elements outside the group,
 * turns the marks into running sums, and tries a fixed list of shifts in order of preference until
 * one fits. The list is built on first use and shared by later searches. When no shift fits, the
 * drop puts the elements back at the cells remembered in dragOrigins_.
 */
#include "workbench/settle.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <tuple>
#include <utility>

#include "router/router.h"
#include "workbench/workbench.h"

namespace korvex {
namespace {

// Every shift that keeps a node on the grid, the nearest first.
const std::vector<CellShift>& shiftsByDistance() {
  static const std::vector<CellShift> shifts = [] {
    constexpr int kMax = NodeGrid::kSide - 1;
    std::vector<CellShift> all;
    all.reserve(static_cast<std::size_t>((2 * kMax + 1) * (2 * kMax + 1)));
    for (int dy = -kMax; dy <= kMax; ++dy) {
      for (int dx = -kMax; dx <= kMax; ++dx) all.push_back({dx, dy});
    }
    // The squared distance orders like the distance itself and stays in integers. Of the four
    // shifts at distance 1, the order is (-1, 0), (1, 0), (0, -1), (0, 1).
    const auto key = [](const CellShift& c) {
      return std::tuple(c.dx * c.dx + c.dy * c.dy, std::abs(c.dy), std::abs(c.dx), c.dy, c.dx);
    };
    std::stable_sort(all.begin(), all.end(),
                     [&](const CellShift& a, const CellShift& b) { return key(a) < key(b); });
    return all;
  }();
  return shifts;
}

}  // namespace

std::optional<CellShift> nearestFreeShift(const Schematic& s, const std::vector<int>& moving) {
  constexpr int kSide = NodeGrid::kSide;
  std::vector<char> isMoving(static_cast<std::size_t>(s.ElementCount + 1), 0);
  int left = kSide, top = kSide, right = -1, bottom = -1;
  for (int k : moving) {
    if (!s.validElement(k)) continue;
    const TElement& e = s.element(k);
    isMoving[static_cast<std::size_t>(k)] = 1;
    left = std::min(left, e.X);
    top = std::min(top, e.Y);
    right = std::max(right, e.X + e.Width);
    bottom = std::max(bottom, e.Y + e.Height);
  }
  if (right < 0) return CellShift{};
  // Bodies of the others, summed so that a rectangle of nodes costs four look-ups.
  std::vector<int> sum(static_cast<std::size_t>((kSide + 1) * (kSide + 1)), 0);
  const auto at = [&](int x, int y) -> int& {
    return sum[static_cast<std::size_t>(y * (kSide + 1) + x)];
  };
  for (int i = 1; i <= s.ElementCount; ++i) {
    const TElement& e = s.element(i);
    if (isMoving[static_cast<std::size_t>(i)] || e.Width < 0 || e.Height < 0) continue;
    const int x0 = std::max(e.X, 0), y0 = std::max(e.Y, 0);
    // The sum is taken in 64 bits so that a large X plus Width cannot overflow before it is
    // clamped to the grid.
    const int x1 = static_cast<int>(std::min<std::int64_t>(std::int64_t{e.X} + e.Width, kSide - 1));
    const int y1 =
        static_cast<int>(std::min<std::int64_t>(std::int64_t{e.Y} + e.Height, kSide - 1));
    for (int y = y0; y <= y1; ++y) {
      // Marks are set, not added, so a node under two bodies still counts once. Index 0 stays zero
      // as the border of the sums.
      for (int x = x0; x <= x1; ++x) at(x + 1, y + 1) = 1;
    }
  }
  for (int y = 1; y <= kSide; ++y) {
    for (int x = 1; x <= kSide; ++x) at(x, y) += at(x - 1, y) + at(x, y - 1) - at(x - 1, y - 1);
  }
  const auto freeAt = [&](int dx, int dy) {
    // This test must come first: it keeps the look-ups below within the table.
    if (left + dx < 0 || top + dy < 0 || right + dx > kSide - 1 || bottom + dy > kSide - 1) {
      return false;
    }
    for (int k : moving) {
      if (!s.validElement(k)) continue;
      const TElement& e = s.element(k);
      // Both edges of a body count, hence the + 1: X = 3, Width = 2, dx = 1 covers columns 4 to 6,
      // so x0 = 4 and x1 = 7.
      const int x0 = e.X + dx, y0 = e.Y + dy, x1 = x0 + e.Width + 1, y1 = y0 + e.Height + 1;
      if (at(x1, y1) - at(x0, y1) - at(x1, y0) + at(x0, y0) != 0) return false;
    }
    return true;
  };
  for (const CellShift& shift : shiftsByDistance()) {
    if (freeAt(shift.dx, shift.dy)) return shift;
  }
  return std::nullopt;
}

bool Workbench::settleDrop() {
  // The flag is consumed here, so a second call without a new drag changes nothing.
  if (!std::exchange(dragged_, false)) return false;
  std::vector<int> moving;
  for (int k = 1; k <= schematic_.ElementCount; ++k) {
    if (schematic_.element(k).Selected) moving.push_back(k);
  }
  const std::optional<CellShift> shift = nearestFreeShift(schematic_, moving);
  // A missing shift does not equal the zero shift, so a full field goes on to the restoring
  // branch.
  if (shift == CellShift{}) return false;
  if (shift) {
    for (int k : moving) {
      schematic_.element(k).X += shift->dx;
      schematic_.element(k).Y += shift->dy;
    }
  } else {
    for (const auto& [k, cell] : dragOrigins_) {
      if (!schematic_.validElement(k)) continue;
      schematic_.element(k).X = cell.X;
      schematic_.element(k).Y = cell.Y;
    }
  }
  return true;
}

}  // namespace korvex
