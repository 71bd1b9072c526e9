#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "model/schematic.h"

namespace korvex {

// Node codes of WireGrid.
namespace code {
inline constexpr std::int32_t kFree = 0;
inline constexpr std::int32_t kBody = 9999999;
inline constexpr std::int32_t kWestEast = 10000;
inline constexpr std::int32_t kNorthSouth = 10001;
inline constexpr std::int32_t kWestNorth = 10002;
inline constexpr std::int32_t kWestSouth = 10003;
inline constexpr std::int32_t kEastNorth = 10004;
inline constexpr std::int32_t kEastSouth = 10005;
inline constexpr std::int32_t kCrossing = 10006;
inline constexpr std::int32_t kJunction = 10010;
}  // namespace code

// A 201 x 201 grid of nodes indexed [column, row], column-major like the drawing expects.
class NodeGrid {
 public:
  static constexpr int kSide = 201;
  static constexpr int kNodes = kSide * kSide;

  explicit NodeGrid(std::int32_t fill = 0) { cells_.fill(fill); }
  static constexpr int index(int x, int y) { return x * kSide + y; }
  static constexpr bool inside(int x, int y) { return x >= 0 && x < kSide && y >= 0 && y < kSide; }

  std::int32_t& operator()(int x, int y) { return cells_[index(x, y)]; }
  std::int32_t operator()(int x, int y) const { return cells_[index(x, y)]; }
  std::int32_t& operator[](int i) { return cells_[static_cast<std::size_t>(i)]; }
  std::int32_t operator[](int i) const { return cells_[static_cast<std::size_t>(i)]; }
  void fill(std::int32_t v) { cells_.fill(v); }
  const std::int32_t* data() const { return cells_.data(); }
  bool operator==(const NodeGrid&) const = default;

 private:
  std::array<std::int32_t, kNodes> cells_;
};

struct RouterStats {
  std::uint64_t routes = 0;      // routes attempted
  std::uint64_t failed = 0;      // routes that laid nothing
  std::uint64_t rejected = 0;    // of those, proven unreachable before or during the wave
  std::uint64_t pops = 0;        // wave queue pops
  std::uint64_t checks = 0;      // reachability searches run
  std::uint64_t traceFailed = 0; // waves that found the goal but whose trace could not return
};

// The wave router. RouteAll is a pure function of the element bodies and NetPoints onto
// WireGrid and NetGrid; the working buffers are kept between runs only to avoid allocation.
class Router {
 public:
  Router();

  NodeGrid WireGrid{0};
  NodeGrid NetGrid{-1};

  void RouteAll(const Schematic& schematic);

  // Empties WireGrid and leaves NetGrid alone, as the field set-up does on a zoom change.
  void clearWires() { WireGrid.fill(code::kFree); }

  const RouterStats& stats() const { return stats_; }
  void resetStats() { stats_ = {}; }

 private:
  struct Undo {
    int index;  // padded index
    std::int32_t wire;
    std::int32_t net;
  };

  bool route(std::int32_t net, int target, int start);
  bool reachable(int start, int startDir, int target, std::int32_t netId);
  bool trace(std::int32_t net, std::int32_t netId, int goal, int goalDir, int expanded,
             int expandedDir, int target, int start);
  void setWire(int index, std::int32_t value);
  void setNet(int index, std::int32_t value);
  void codeNode(int index, int prevDir, int dir, bool last);
  void exportGrids();

  // Growable ring: the wave queue never drops a pending node.
  void push(int index);
  bool pop(int& index);

  // Working grids on a padded 203 x 203 layout, so that no neighbour of a grid node falls
  // outside the arrays. Each word of wire_ and wave_ carries flags above the node's value.
  std::vector<std::int32_t> wire_;  // WireGrid as routed so far, with flags
  std::vector<std::int32_t> net_;   // NetGrid as routed so far
  std::vector<std::int32_t> wave_;  // wire_ plus this route's labels and goal marks
  std::vector<std::vector<int>> netNodes_;  // nodes once given to each net (may be stale)
  std::vector<int> goals_;
  std::vector<Undo> journal_;
  std::vector<std::uint16_t> ring_;
  std::size_t head_ = 0;
  std::size_t tail_ = 0;
  std::vector<std::uint8_t> seenDirs_;
  std::vector<std::uint32_t> seenStamp_;
  std::uint32_t searchGeneration_ = 0;
  std::vector<std::uint32_t> search_;
  RouterStats stats_;
};

}  // namespace korvex
