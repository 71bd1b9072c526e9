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
  std::uint64_t routes = 0;     // routes attempted
  std::uint64_t failed = 0;     // routes that laid nothing
  std::uint64_t rejected = 0;   // of those, proven unreachable before or during the wave
  std::uint64_t pops = 0;       // wave queue pops
  std::uint64_t checks = 0;     // reachability searches run
  std::uint64_t rollbacks = 0;  // waves that found the goal but whose trace could not return
  std::uint64_t replayed = 0;   // routes taken over from the previous run unchanged
};

// The wave router. RouteAll is a pure function of the element bodies and NetPoints onto
// WireGrid and NetGrid. What a router keeps between runs (buffers, and the routes of the last
// run for reuse) never changes a result, only how fast it comes.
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

  // Drops what is kept of the previous run, so that the next RouteAll computes every route.
  void forgetHistory() { historyValid_ = false; }

 private:
  // One route of the previous run: its inputs, the box of nodes it read and what it wrote.
  // A route whose inputs are the same and whose box saw no change since gives the same
  // result, so it is replayed instead of computed.
  struct Write {
    int index;
    std::int32_t wire;  // with flags
    std::int32_t net;
  };
  struct Box {
    int col0, col1, row0, row1;  // padded coordinates, inclusive
    bool operator==(const Box&) const = default;
  };
  struct RouteRecord {
    std::int32_t net;
    int target;
    int start;
    int col0, col1, row0, row1;  // padded coordinates, inclusive
    Box goals;                   // what the wave's bound was measured from
    bool bounded;                // whether a wave ran, so that the goals' box matters
    bool laid;
    std::size_t firstWrite, writeCount;  // in the run's pool of writes
  };

  // The working buffers, on the first run: a router that never routes (a schematic loaded
  // aside) costs nothing.
  void allocate();
  void markDirty(int index);
  void clearDirty(int index);
  bool isDirty(int index) const;
  // After a route was computed: which of the nodes it or its previous run wrote now differ
  // between the two runs.
  void updateDirty(const RouteRecord* old);
  bool dirtyIn(const RouteRecord& r) const;
  void replay(RouteRecord& r);

  struct Undo {
    int index;  // padded index
    std::int32_t wire;
    std::int32_t net;
  };

  bool route(std::int32_t net, int target, int start);
  std::int32_t routeNetId(int target, int start) const;
  // What the wave's distance at the nearest goal would be on an open field.
  std::uint32_t guessDistance(int target, int start, int startDir) const;
  // The box around the route's goals; marks them when asked.
  Box goalBox(int target, std::int32_t netId, bool mark);
  // One wave bounded by distance plus distance to the goals' box: the goal it ends on, or -1
  // with cut the least sum it left out (0 when it left out nothing).
  int wave(int start, int startDir, std::uint32_t bound, std::uint32_t& cut);
  // Whether the goals lie in a small pocket of the grid that the start is not in.
  bool enclosed(int start);
  bool trace(std::int32_t net, std::int32_t netId, int goal, int goalDir, int expanded,
             int expandedDir, int target, int start);
  void setWire(int index, std::int32_t value);
  void setNet(int index, std::int32_t value);
  void codeNode(int index, int prevDir, int dir, bool last);
  void exportGrids();

  // Working grids on a padded 203 x 203 layout, so that no neighbour of a grid node falls
  // outside the arrays. Each word of wire_ carries flags above the node's value.
  std::vector<std::int32_t> blank_;  // wire_ before any body is marked
  std::vector<std::int32_t> wire_;   // WireGrid as routed so far, with flags
  std::vector<std::int32_t> net_;    // NetGrid as routed so far
  // The wave's labels, tagged with the route's generation so that no route has to clear them.
  std::vector<std::uint32_t> label_;
  std::uint32_t labelGen_ = 0;
  std::vector<std::vector<int>> netNodes_;  // nodes once given to each net (may be stale)
  std::vector<int> goals_;
  std::vector<Undo> journal_;
  std::vector<std::uint16_t> queue_;  // the wave's buckets, by distance modulo 8
  std::vector<std::uint32_t> seenStamp_;
  std::uint32_t searchGeneration_ = 0;
  // The box of the route being computed.
  int boxCol0_ = 0, boxCol1_ = 0, boxRow0_ = 0, boxRow1_ = 0;
  int waveLo_ = 0, waveHi_ = 0, waveRowLo_ = 0, waveRowHi_ = 0;  // of the nodes expanded
  Box goalBox_{};
  bool bounded_ = false;
  // The wave's h, the distance to the goals' box: by column, then by row from 203 on.
  std::array<int, 2 * (NodeGrid::kSide + 2)> towards_{};
  // What is kept of the previous run, and the nodes whose state differs from it so far.
  bool historyValid_ = false;
  struct Rect {
    int col0, col1, row0, row1;  // grid coordinates, inclusive; empty when col1 < col0
    bool operator==(const Rect&) const = default;
  };
  std::vector<Rect> bodies_;  // by element slot, as marked in the last run
  std::vector<RouteRecord> history_, nextHistory_;
  std::vector<Write> writes_, prevWrites_;
  std::vector<std::uint64_t> dirty_;  // four words of row bits per padded column
  int dirtyCol0_ = 0, dirtyCol1_ = -1;
  std::vector<std::uint32_t> oldStamp_, newStamp_;
  std::uint32_t stamp_ = 0;
  std::vector<Write> oldFinal_, newBefore_;  // by node
  std::vector<std::uint32_t> search_;
  RouterStats stats_;
};

}  // namespace korvex
