#include "router/router.h"

namespace korvex {
namespace {

constexpr int kSide = NodeGrid::kSide;
constexpr int kNodes = NodeGrid::kNodes;
constexpr std::int32_t kDirUnit = 100000;

// Index step of directions 1 north, 2 east, 3 south, 4 west; [0] is unused.
constexpr int kStep[5] = {0, -1, kSide, 1, -kSide};

constexpr int reverseDir(int d) { return d + 2 > 4 ? d - 2 : d + 2; }
constexpr int leftDir(int d) { return d == 1 ? 4 : d - 1; }
constexpr int rightDir(int d) { return d == 4 ? 1 : d + 1; }
constexpr bool even(int d) { return d % 2 == 0; }
constexpr std::int32_t straightCode(int d) {
  return even(d) ? code::kWestEast : code::kNorthSouth;
}
constexpr bool crossable(std::int32_t c) { return c == code::kFree || c == code::kWestEast || c == code::kNorthSouth; }

// Corner code for a back-trace turning from prevDir to dir; 0 for opposite directions.
constexpr std::int32_t cornerCode(int prevDir, int dir) {
  switch (prevDir * 10 + dir) {
    case 21: case 34: return code::kWestNorth;
    case 14: case 23: return code::kWestSouth;
    case 32: case 41: return code::kEastNorth;
    case 12: case 43: return code::kEastSouth;
    default: return 0;
  }
}

// The 0..200 square in index space; neighbours of a node on the border may fall off it.
bool neighbourInGrid(int index, int dir) {
  const int x = index / kSide, y = index % kSide;
  switch (dir) {
    case 1: return y > 0;
    case 2: return x < kSide - 1;
    case 3: return y < kSide - 1;
    default: return x > 0;
  }
}

// Wave pops before a route is also checked for reachability; short successful routes
// never pay for the check.
constexpr std::uint64_t kCheckAfterPops = 4096;

}  // namespace

Router::Router()
    : interior_(kNodes, 0),
      stamp_(kNodes, 0),
      ring_(1 << 16),
      seenDirs_(kNodes, 0),
      seenStamp_(kNodes, 0) {
  for (int x = 1; x < kSide - 1; ++x) {
    for (int y = 1; y < kSide - 1; ++y) interior_[NodeGrid::index(x, y)] = 1;
  }
  touched_.reserve(kNodes);
  journal_.reserve(4096);
  search_.reserve(static_cast<std::size_t>(kNodes) * 4);
}

void Router::push(int index) {
  ring_[tail_] = static_cast<std::uint16_t>(index);
  tail_ = (tail_ + 1) & (ring_.size() - 1);
  if (tail_ == head_) {
    // Full: unroll into a ring twice the size, keeping the order.
    std::vector<std::uint16_t> bigger(ring_.size() * 2);
    std::size_t n = 0;
    for (std::size_t i = head_; n < ring_.size(); i = (i + 1) & (ring_.size() - 1)) {
      bigger[n++] = ring_[i];
    }
    ring_.swap(bigger);
    head_ = 0;
    tail_ = n;
  }
}

bool Router::pop(int& index) {
  if (head_ == tail_) return false;
  index = ring_[head_];
  head_ = (head_ + 1) & (ring_.size() - 1);
  return true;
}

void Router::touch(int index) {
  if (stamp_[static_cast<std::size_t>(index)] != generation_) {
    stamp_[static_cast<std::size_t>(index)] = generation_;
    touched_.push_back(index);
  }
}

void Router::setWire(int index, std::int32_t value) {
  journal_.push_back({index, WireGrid[index], NetGrid[index]});
  WireGrid[index] = value;
}

void Router::setNet(int index, std::int32_t value) {
  journal_.push_back({index, WireGrid[index], NetGrid[index]});
  NetGrid[index] = value;
}

void Router::codeNode(int index, int prevDir, int dir, bool last) {
  if (prevDir == dir) {
    if (NetGrid[index] == -1) {
      setWire(index, straightCode(dir));
    } else if (last || WireGrid[index] != code::kJunction) {
      setWire(index, code::kCrossing);
    }
    return;
  }
  if (const std::int32_t c = cornerCode(prevDir, dir)) setWire(index, c);
}

void Router::RouteAll(const Schematic& schematic) {
  WireGrid.fill(code::kFree);
  NetGrid.fill(-1);

  for (int s = 1; s <= Schematic::kMaxElements; ++s) {
    const TElement& e = schematic.element(s);
    if (e.Width < 0 || e.Height < 0) continue;
    for (std::int64_t i = 0; i <= e.Width; ++i) {
      const std::int64_t x = static_cast<std::int64_t>(e.X) + i;
      if (x < 0 || x >= kSide) continue;
      for (std::int64_t j = 0; j <= e.Height; ++j) {
        const std::int64_t y = static_cast<std::int64_t>(e.Y) + j;
        if (y >= 0 && y < kSide) WireGrid(static_cast<int>(x), static_cast<int>(y)) = code::kBody;
      }
    }
  }
  wave_ = WireGrid;

  const auto& points = schematic.NetPoints;
  for (std::size_t k = 0; k < points.size(); ++k) {
    const TCons& net = points[k];
    if (net.size() < 2) continue;
    const TPoint t = net[0];
    if (!NodeGrid::inside(t.X, t.Y)) continue;
    for (std::size_t l = 1; l < net.size(); ++l) {
      const TPoint s = net[l];
      if (!NodeGrid::inside(s.X, s.Y)) continue;
      route(static_cast<std::int32_t>(k), NodeGrid::index(t.X, t.Y), NodeGrid::index(s.X, s.Y));
    }
  }
}

bool Router::route(std::int32_t net, int target, int start) {
  ++stats_.routes;
  std::int32_t netId = NetGrid[start];
  if (NetGrid[target] != -1) netId = NetGrid[target];

  int startDir = 0;
  static constexpr int kProbe[4] = {2, 4, 3, 1};  // east, west, south, north: last one wins
  for (int d : kProbe) {
    if (neighbourInGrid(start, d) && crossable(wave_[start + kStep[d]])) startDir = d;
  }
  if (startDir == 0) startDir = 2;

  // Without a net to touch, only a neighbour of the target that the wave can stand on
  // leads there.
  if (netId == -1) {
    bool approach = false;
    if (interior_[static_cast<std::size_t>(target)]) {
      for (int d = 1; d <= 4 && !approach; ++d) {
        const int n = target + kStep[d];
        approach = n == start || (interior_[static_cast<std::size_t>(n)] && crossable(WireGrid[n]));
      }
    }
    if (!approach) {
      ++stats_.failed;
      ++stats_.rejected;
      return false;
    }
  }

  ++generation_;
  touched_.clear();
  head_ = tail_ = 0;

  wave_[start] = startDir * kDirUnit + 1;
  touch(start);
  push(start);

  int goal = -1, goalDir = 0, expanded = -1, expandedDir = 0;
  bool checked = false;
  bool unreachable = false;
  std::uint64_t pops = 0;
  int u = 0;
  while (goal < 0 && pop(u)) {
    ++pops;
    if (!checked && pops > kCheckAfterPops) {
      checked = true;
      if (!reachable(start, startDir, target, netId)) {
        unreachable = true;
        break;
      }
    }
    const std::int32_t v = wave_[u];
    std::int32_t distance = v % kDirUnit;
    const int d = v / kDirUnit;
    if (d < 1 || d > 4) continue;

    const auto visit = [&](int dir) {
      // Only the start may lie on the border; stepping off it either leaves the array or
      // wraps onto row 0 or 200, which is never interior.
      const int n = u + kStep[dir];
      if (n < 0 || n >= kNodes || !interior_[static_cast<std::size_t>(n)]) return false;
      const std::int32_t label = dir * kDirUnit + distance + 1;
      if (n == target || (netId != -1 && NetGrid[n] == netId)) {
        wave_[n] = label;
        touch(n);
        goal = n;
        goalDir = dir;
        return true;
      }
      const std::int32_t c = wave_[n];
      if (c == code::kBody || (c >= code::kWestNorth && c <= code::kJunction)) return false;
      if (c == code::kWestEast && even(dir)) return false;
      if (c == code::kNorthSouth && !even(dir)) return false;
      if (c != 0 && c % kDirUnit < distance) return false;
      wave_[n] = label;
      touch(n);
      push(n);
      return false;
    };

    expanded = u;
    expandedDir = d;
    if (visit(d)) break;
    if (NetGrid[u] != -1) continue;
    distance += 5;
    if (visit(leftDir(d))) break;
    if (visit(rightDir(d))) break;
  }
  stats_.pops += pops;

  bool laid = false;
  if (goal >= 0) {
    journal_.clear();
    laid = trace(net, netId, goal, goalDir, expanded, expandedDir, target, start);
    for (const Undo& w : journal_) wave_[w.index] = WireGrid[w.index];
  }
  for (int i : touched_) wave_[i] = WireGrid[i];
  if (!laid) ++stats_.failed;
  if (unreachable) ++stats_.rejected;
  return laid;
}

bool Router::trace(std::int32_t net, std::int32_t netId, int goal, int goalDir, int expanded,
                   int expandedDir, int target, int start) {
  std::int32_t w;
  int c;
  int prevDir;
  if (netId == -1) {
    w = net;
    c = target;
    prevDir = reverseDir(goalDir);
  } else {
    w = netId;
    c = expanded;
    setWire(goal, code::kJunction);
    if (c == start) {
      setWire(start, straightCode(expandedDir));
      setNet(start, w);
      return true;
    }
    prevDir = reverseDir(goalDir);
    codeNode(goal, prevDir, prevDir, false);
    setNet(goal, w);
  }

  for (;;) {
    const std::int32_t label = wave_[c];
    std::int32_t best = label % kDirUnit;
    const int dir = reverseDir(label / kDirUnit);
    if (dir < 1 || dir > 4) break;
    int next = -1, stepDir = 0;
    const int candidates[3] = {dir, leftDir(dir), rightDir(dir)};
    for (int cand : candidates) {
      if (!neighbourInGrid(c, cand)) continue;
      const int n = c + kStep[cand];
      const std::int32_t v = wave_[n];
      if (v != 0 && v % kDirUnit < best) {
        next = n;
        stepDir = cand;
        best = v % kDirUnit;
      }
    }
    if (next < 0) break;
    const bool last = next == start;
    codeNode(c, prevDir, stepDir, last);
    setNet(c, w);
    prevDir = stepDir;
    c = next;
    if (last) {
      setWire(start, straightCode(prevDir));
      setNet(start, w);
      return true;
    }
  }

  // A trace that cannot get back to the start would leave a loose wire: undo it all.
  for (auto it = journal_.rbegin(); it != journal_.rend(); ++it) {
    WireGrid[it->index] = it->wire;
    NetGrid[it->index] = it->net;
  }
  return false;
}

bool Router::reachable(int start, int startDir, int target, std::int32_t netId) {
  // Relaxed wave: any direction into free or crossable nodes, turns only off wires. The
  // wave makes no move this search does not, so "unreachable" here is final.
  ++searchGeneration_;
  search_.clear();
  const auto seen = [&](int n, int d) {
    const auto i = static_cast<std::size_t>(n);
    if (seenStamp_[i] != searchGeneration_) {
      seenStamp_[i] = searchGeneration_;
      seenDirs_[i] = 0;
    }
    const auto bit = static_cast<std::uint8_t>(1u << d);
    if (seenDirs_[i] & bit) return true;
    seenDirs_[i] |= bit;
    return false;
  };
  seen(start, startDir);
  search_.push_back(static_cast<std::uint32_t>(start * 8 + startDir));
  for (std::size_t next = 0; next < search_.size(); ++next) {
    const int u = static_cast<int>(search_[next] / 8);
    const int d = static_cast<int>(search_[next] % 8);
    const int moves[3] = {d, leftDir(d), rightDir(d)};
    const int count = NetGrid[u] == -1 ? 3 : 1;
    for (int m = 0; m < count; ++m) {
      const int dir = moves[m];
      const int n = u + kStep[dir];
      if (n < 0 || n >= kNodes || !interior_[static_cast<std::size_t>(n)]) continue;
      if (n == target || (netId != -1 && NetGrid[n] == netId)) return true;
      if (!crossable(WireGrid[n])) continue;
      if (!seen(n, dir)) search_.push_back(static_cast<std::uint32_t>(n * 8 + dir));
    }
  }
  return false;
}

}  // namespace korvex
