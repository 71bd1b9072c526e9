#include "router/router.h"

#include <algorithm>
#include <cstring>

namespace korvex {
namespace {

constexpr int kSide = NodeGrid::kSide;
constexpr int kPad = kSide + 2;
constexpr int kPadded = kPad * kPad;
constexpr std::int32_t kDirUnit = 100000;

// Flags above a node's value in the working grids.
constexpr std::int32_t kBorder = 1 << 28;  // row or column 0 or 200, or padding: never entered
constexpr std::int32_t kOnNet = 1 << 29;   // NetGrid is not -1
constexpr std::int32_t kFlags = kBorder | kOnNet;
constexpr std::int32_t kValue = kBorder - 1;

// Index step of directions 1 north, 2 east, 3 south, 4 west; [0] is unused.
constexpr int kStep[5] = {0, -1, kPad, 1, -kPad};

constexpr int padded(int x, int y) { return (x + 1) * kPad + (y + 1); }
constexpr int columnOf(int p) { return p / kPad - 1; }
constexpr int rowOf(int p) { return p % kPad - 1; }

constexpr int reverseDir(int d) { return d + 2 > 4 ? d - 2 : d + 2; }
constexpr int leftDir(int d) { return d == 1 ? 4 : d - 1; }
constexpr int rightDir(int d) { return d == 4 ? 1 : d + 1; }
constexpr bool even(int d) { return d % 2 == 0; }
constexpr std::int32_t straightCode(int d) { return even(d) ? code::kWestEast : code::kNorthSouth; }
constexpr bool crossable(std::int32_t value) {
  return value == code::kFree || value == code::kWestEast || value == code::kNorthSouth;
}

// Corner code for a back-trace turning from prevDir to dir; 0 for opposite directions.
constexpr std::int32_t cornerCode(int prevDir, int dir) {
  switch (prevDir * 10 + dir) {
    case 21:
    case 34:
      return code::kWestNorth;
    case 14:
    case 23:
      return code::kWestSouth;
    case 32:
    case 41:
      return code::kEastNorth;
    case 12:
    case 43:
      return code::kEastSouth;
    default:
      return 0;
  }
}

bool neighbourInGrid(int p, int dir) {
  const int x = columnOf(p) + (dir == 2) - (dir == 4);
  const int y = rowOf(p) + (dir == 3) - (dir == 1);
  return NodeGrid::inside(x, y);
}

constexpr int kTurnCost = 6;

// A label word: generation, distance, direction. Distances stay below 100000 < 2^17.
constexpr int kDistShift = 3;
constexpr std::uint32_t kDirMask = 7;
constexpr std::uint32_t kDistBits = (1u << 17) - 1;
constexpr int kGenShift = 20;
constexpr std::uint32_t kGenerations = 1u << (32 - kGenShift);  // the top one fills the grid
constexpr std::uint32_t kBucketMask = 7;

// Wave pops after which a route is also checked for reachability: only waves that flood
// far pay for the check.
constexpr std::uint64_t kCheckAfterPops = 1u << 30;

}  // namespace

Router::Router()
    : wire_(kPadded, 0),
      net_(kPadded, -1),
      label_(kPadded, ~std::uint32_t{0}),
      goal_(kPadded, 0),
      seenDirs_(kPadded, 0),
      seenStamp_(kPadded, 0) {
  journal_.reserve(4096);
  goals_.reserve(4096);
  for (auto& b : buckets_) b.reserve(8192);
  search_.reserve(static_cast<std::size_t>(kPadded) * 4);
}

void Router::setWire(int index, std::int32_t value) {
  auto& w = wire_[static_cast<std::size_t>(index)];
  journal_.push_back({index, w, net_[static_cast<std::size_t>(index)]});
  w = (w & kFlags) | value;
}

void Router::setNet(int index, std::int32_t value) {
  auto& w = wire_[static_cast<std::size_t>(index)];
  auto& n = net_[static_cast<std::size_t>(index)];
  journal_.push_back({index, w, n});
  n = value;
  w = value != -1 ? (w | kOnNet) : (w & ~kOnNet);
  if (value >= 0 && static_cast<std::size_t>(value) < netNodes_.size()) {
    netNodes_[static_cast<std::size_t>(value)].push_back(index);
  }
}

void Router::codeNode(int index, int prevDir, int dir, bool last) {
  const auto i = static_cast<std::size_t>(index);
  if (prevDir == dir) {
    if (net_[i] == -1) {
      setWire(index, straightCode(dir));
    } else if (last || (wire_[i] & kValue) != code::kJunction) {
      setWire(index, code::kCrossing);
    }
    return;
  }
  if (const std::int32_t c = cornerCode(prevDir, dir)) setWire(index, c);
}

void Router::RouteAll(const Schematic& schematic) {
  std::fill(wire_.begin(), wire_.end(), kBorder);
  std::fill(net_.begin(), net_.end(), -1);
  for (int x = 1; x < kSide - 1; ++x) {
    std::fill_n(wire_.begin() + padded(x, 1), kSide - 2, 0);
  }

  for (int s = 1; s <= Schematic::kMaxElements; ++s) {
    const TElement& e = schematic.element(s);
    if (e.Width < 0 || e.Height < 0) continue;
    const std::int64_t x0 = std::max<std::int64_t>(e.X, 0);
    const std::int64_t x1 =
        std::min<std::int64_t>(static_cast<std::int64_t>(e.X) + e.Width, kSide - 1);
    const std::int64_t y0 = std::max<std::int64_t>(e.Y, 0);
    const std::int64_t y1 =
        std::min<std::int64_t>(static_cast<std::int64_t>(e.Y) + e.Height, kSide - 1);
    for (std::int64_t x = x0; x <= x1; ++x) {
      for (std::int64_t y = y0; y <= y1; ++y) {
        auto& w = wire_[static_cast<std::size_t>(padded(static_cast<int>(x), static_cast<int>(y)))];
        w = (w & kFlags) | code::kBody;
      }
    }
  }

  // What changed since the last run: first the element bodies.
  const bool fresh = !historyValid_ || prevBodies_.size() != wire_.size();
  dirty_.assign(static_cast<std::size_t>(kPad) * 4, 0);
  dirtyCol0_ = kPad;
  dirtyCol1_ = -1;
  if (!fresh) {
    for (int p = 0; p < kPadded; ++p) {
      if (wire_[static_cast<std::size_t>(p)] != prevBodies_[static_cast<std::size_t>(p)])
        markDirty(p);
    }
  }
  prevBodies_ = wire_;

  const auto& points = schematic.NetPoints;
  netNodes_.resize(points.size());
  for (auto& nodes : netNodes_) nodes.clear();
  std::vector<RouteRecord> done;
  done.reserve(history_.size());
  std::size_t seq = 0;
  for (std::size_t k = 0; k < points.size(); ++k) {
    const TCons& net = points[k];
    if (net.size() < 2) continue;
    const TPoint t = net[0];
    if (!NodeGrid::inside(t.X, t.Y)) continue;
    for (std::size_t l = 1; l < net.size(); ++l) {
      const TPoint s = net[l];
      if (!NodeGrid::inside(s.X, s.Y)) continue;
      const auto netIndex = static_cast<std::int32_t>(k);
      const int target = padded(t.X, t.Y), start = padded(s.X, s.Y);
      RouteRecord* old = !fresh && seq < history_.size() ? &history_[seq] : nullptr;
      ++seq;
      if (old && old->net == netIndex && old->target == target && old->start == start &&
          !dirtyIn(*old)) {
        replay(*old);
        done.push_back(std::move(*old));
        continue;
      }
      RouteRecord rec{netIndex, target, start, 0, 0, 0, 0, false, {}};
      journal_.clear();
      rec.laid = route(netIndex, target, start);
      rec.col0 = boxCol0_;
      rec.col1 = boxCol1_;
      rec.row0 = boxRow0_;
      rec.row1 = boxRow1_;
      rec.writes.reserve(journal_.size());
      for (const Undo& u : journal_) {
        rec.writes.push_back({u.index, wire_[static_cast<std::size_t>(u.index)],
                              net_[static_cast<std::size_t>(u.index)]});
      }
      if (fresh) {
        for (const Write& w : rec.writes) markDirty(w.index);
      } else {
        updateDirty(old);
      }
      done.push_back(std::move(rec));
    }
  }
  history_ = std::move(done);
  historyValid_ = true;
  exportGrids();
}

void Router::exportGrids() {
  for (int x = 0; x < kSide; ++x) {
    for (int y = 0; y < kSide; ++y) {
      const auto p = static_cast<std::size_t>(padded(x, y));
      WireGrid(x, y) = wire_[p] & kValue;
      NetGrid(x, y) = net_[p];
    }
  }
}

void Router::markDirty(int index) {
  const int col = index / kPad, row = index % kPad;
  dirty_[static_cast<std::size_t>(col * 4 + row / 64)] |= std::uint64_t{1} << (row % 64);
  dirtyCol0_ = std::min(dirtyCol0_, col);
  dirtyCol1_ = std::max(dirtyCol1_, col);
}

void Router::clearDirty(int index) {
  const int col = index / kPad, row = index % kPad;
  dirty_[static_cast<std::size_t>(col * 4 + row / 64)] &= ~(std::uint64_t{1} << (row % 64));
}

bool Router::isDirty(int index) const {
  const int col = index / kPad, row = index % kPad;
  return (dirty_[static_cast<std::size_t>(col * 4 + row / 64)] >> (row % 64)) & 1;
}

void Router::updateDirty(const RouteRecord* old) {
  if (oldStamp_.empty()) {
    oldStamp_.assign(kPadded, 0);
    newStamp_.assign(kPadded, 0);
    oldFinal_.assign(kPadded, {});
    newBefore_.assign(kPadded, {});
  }
  ++stamp_;
  if (old) {
    for (const Write& w : old->writes) {
      oldStamp_[static_cast<std::size_t>(w.index)] = stamp_;
      oldFinal_[static_cast<std::size_t>(w.index)] = w;  // the last write is the final value
    }
    for (const Write& w : old->writes) {
      const auto i = static_cast<std::size_t>(w.index);
      const Write& f = oldFinal_[i];
      if (wire_[i] != f.wire || net_[i] != f.net) {
        markDirty(w.index);
      } else {
        clearDirty(w.index);  // both runs agree here now
      }
    }
  }
  for (const Undo& u : journal_) {
    const auto i = static_cast<std::size_t>(u.index);
    if (newStamp_[i] == stamp_) continue;
    newStamp_[i] = stamp_;
    if (oldStamp_[i] == stamp_ || isDirty(u.index)) continue;
    // Both runs had the same value here before this route; only this run wrote it.
    if (wire_[i] != u.wire || net_[i] != u.net) markDirty(u.index);
  }
}

bool Router::dirtyIn(const RouteRecord& r) const {
  const int c0 = std::max(r.col0, dirtyCol0_), c1 = std::min(r.col1, dirtyCol1_);
  for (int c = c0; c <= c1; ++c) {
    for (int w = r.row0 / 64; w <= r.row1 / 64; ++w) {
      const int from = std::max(r.row0, w * 64) - w * 64,
                to = std::min(r.row1, w * 64 + 63) - w * 64;
      const std::uint64_t mask =
          (to == 63 ? ~std::uint64_t{0} : ((std::uint64_t{1} << (to + 1)) - 1)) &
          ~((std::uint64_t{1} << from) - 1);
      if (dirty_[static_cast<std::size_t>(c * 4 + w)] & mask) return true;
    }
  }
  return false;
}

void Router::replay(const RouteRecord& r) {
  ++stats_.routes;
  ++stats_.replayed;
  if (!r.laid) ++stats_.failed;
  for (const Write& w : r.writes) {
    const auto i = static_cast<std::size_t>(w.index);
    wire_[i] = w.wire;
    net_[i] = w.net;
    if (w.net >= 0 && static_cast<std::size_t>(w.net) < netNodes_.size()) {
      netNodes_[static_cast<std::size_t>(w.net)].push_back(w.index);
    }
  }
}

bool Router::route(std::int32_t net, int target, int start) {
  ++stats_.routes;
  // Everything this route reads lies within one node of the start, the target and the
  // nodes its wave expands, or among the nodes the reachability search looks at.
  boxCol0_ = std::min(start / kPad, target / kPad) - 1;
  boxCol1_ = std::max(start / kPad, target / kPad) + 1;
  boxRow0_ = std::min(start % kPad, target % kPad) - 1;
  boxRow1_ = std::max(start % kPad, target % kPad) + 1;
  const std::int32_t* const wire = wire_.data();
  std::int32_t netId = net_[static_cast<std::size_t>(start)];
  if (net_[static_cast<std::size_t>(target)] != -1) netId = net_[static_cast<std::size_t>(target)];

  int startDir = 0;
  static constexpr int kProbe[4] = {2, 4, 3, 1};  // east, west, south, north: last one wins
  for (int d : kProbe) {
    if (neighbourInGrid(start, d) && crossable(wire[start + kStep[d]] & kValue)) startDir = d;
  }
  if (startDir == 0) startDir = 2;

  const bool targetReachable = !(wire[target] & kBorder);
  if (netId == -1) {
    // The target is the only goal, and the start never counts as one; without a net to touch
    // the wave can only get to the target from a neighbour it stands on.
    bool approach = false;
    for (int d = 1; d <= 4 && targetReachable && target != start && !approach; ++d) {
      const int n = target + kStep[d];
      const std::int32_t c = wire[n];
      approach = n == start || (!(c & kBorder) && crossable(c & kValue));
    }
    if (!approach) {
      ++stats_.failed;
      ++stats_.rejected;
      return false;
    }
  }

  std::uint8_t* const goal = goal_.data();
  goals_.clear();
  if (targetReachable) {
    goal[target] = 1;
    goals_.push_back(target);
  }
  if (netId != -1) {
    for (int p : netNodes_[static_cast<std::size_t>(netId)]) {
      if (net_[static_cast<std::size_t>(p)] == netId && !(wire[p] & kBorder) && !goal[p]) {
        goal[p] = 1;
        goals_.push_back(p);
      }
    }
  }

  // A new generation of labels: the previous route's read as unlabelled, with an infinite
  // distance, because they carry a larger generation.
  if (labelGen_ == 0) {
    std::fill(label_.begin(), label_.end(), ~std::uint32_t{0});
    labelGen_ = kGenerations - 1;
  }
  --labelGen_;
  const std::uint32_t gen = labelGen_ << kGenShift;
  std::uint32_t* const label = label_.data();

  // Buckets by distance, each first in, first out; a step costs at most 6, so the pending
  // distances span at most 7 consecutive values and 8 buckets taken round suffice.
  std::size_t pending = 0;
  const auto visit = [&](int n, int dir, std::uint32_t nd) {
    const std::int32_t c = wire[n];
    if (!goal[n]) {
      const std::int32_t v = c & ~kOnNet;  // the border flag stays and refuses the node
      if (v != code::kFree && !(v == code::kWestEast && !even(dir)) &&
          !(v == code::kNorthSouth && even(dir))) {
        return;
      }
    }
    if (nd >= static_cast<std::uint32_t>(kDirUnit)) return;
    const std::uint32_t key = gen | (nd << kDistShift);
    if ((key | kDirMask) >= label[n]) return;
    label[n] = key | static_cast<std::uint32_t>(dir);
    buckets_[nd & kBucketMask].push_back(static_cast<std::uint16_t>(n));
    ++pending;
  };

  label[start] = gen | (1u << kDistShift) | static_cast<std::uint32_t>(startDir);
  buckets_[1].push_back(static_cast<std::uint16_t>(start));
  pending = 1;
  int lo = start, hi = start;
  int rowLo = start % kPad, rowHi = start % kPad;
  int found = -1;
  bool checked = false, unreachable = false;
  std::uint64_t pops = 0;
  std::uint32_t distance = 1;
  std::size_t next = 0;  // read position in the current bucket
  while (pending > 0) {
    std::vector<std::uint16_t>& bucket = buckets_[distance & kBucketMask];
    if (next == bucket.size()) {
      bucket.clear();
      next = 0;
      ++distance;
      continue;
    }
    const int u = bucket[next++];
    --pending;
    ++pops;
    const std::uint32_t cell = label[u];
    if (((cell >> kDistShift) & kDistBits) != distance) continue;  // labelled better since
    if (goal[u] && u != start) {
      found = u;
      break;
    }
    if (!checked && pops > kCheckAfterPops) {
      checked = true;
      ++stats_.checks;
      if (!reachable(start, startDir, target, netId)) {
        unreachable = true;
        break;
      }
    }
    lo = std::min(lo, u);
    hi = std::max(hi, u);
    const int row = u % kPad;
    rowLo = std::min(rowLo, row);
    rowHi = std::max(rowHi, row);
    const int d = static_cast<int>(cell & kDirMask);
    visit(u + kStep[d], d, distance + 1);
    if (wire[u] & kOnNet) continue;
    visit(u + kStep[leftDir(d)], leftDir(d), distance + kTurnCost);
    visit(u + kStep[rightDir(d)], rightDir(d), distance + kTurnCost);
  }
  for (auto& b : buckets_) b.clear();
  for (int p : goals_) goal[p] = 0;
  stats_.pops += pops;
  if (found >= 0) {
    lo = std::min(lo, found);
    hi = std::max(hi, found);
    rowLo = std::min(rowLo, found % kPad);
    rowHi = std::max(rowHi, found % kPad);
  }
  boxCol0_ = std::min(boxCol0_, lo / kPad - 1);
  boxCol1_ = std::max(boxCol1_, hi / kPad + 1);
  boxRow0_ = std::min(boxRow0_, rowLo - 1);
  boxRow1_ = std::max(boxRow1_, rowHi + 1);

  bool laid = false;
  journal_.clear();
  if (found >= 0) {
    const int goalDir = static_cast<int>(label[found] & kDirMask);
    const int expanded = found - kStep[goalDir];
    const int expandedDir = static_cast<int>(label[expanded] & kDirMask);
    laid = trace(net, netId, found, goalDir, expanded, expandedDir, target, start);
    if (!laid) ++stats_.rollbacks;
  }
  if (!laid) ++stats_.failed;
  if (unreachable) ++stats_.rejected;
  return laid;
}

bool Router::trace(std::int32_t net, std::int32_t netId, int goal, int goalDir, int expanded,
                   int expandedDir, int target, int start) {
  // Only what this wave labelled counts; whatever else a node holds is no candidate.
  const std::uint32_t gen = labelGen_;
  const auto label = [this, gen](int p) -> std::int32_t {
    const std::uint32_t cell = label_[static_cast<std::size_t>(p)];
    if ((cell >> kGenShift) != gen) return 0;
    return static_cast<std::int32_t>(cell & kDirMask) * kDirUnit +
           static_cast<std::int32_t>((cell >> kDistShift) & kDistBits);
  };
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
    const std::int32_t here = label(c);
    std::int32_t best = here % kDirUnit;
    if (here == 0) break;
    const int dir = reverseDir(here / kDirUnit);
    int next = -1, stepDir = 0;
    for (int cand : {dir, leftDir(dir), rightDir(dir)}) {
      if (!neighbourInGrid(c, cand)) continue;
      const int n = c + kStep[cand];
      const std::int32_t v = label(n);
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
    wire_[static_cast<std::size_t>(it->index)] = it->wire;
    net_[static_cast<std::size_t>(it->index)] = it->net;
  }
  return false;
}

bool Router::reachable(int start, int startDir, int target, std::int32_t netId) {
  // Relaxed wave on the grid as the route found it: any direction into free or crossable
  // nodes, turns only off wires. The wave makes no move this search does not, so
  // "unreachable" here is final.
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
    const int count = net_[static_cast<std::size_t>(u)] == -1 ? 3 : 1;
    for (int m = 0; m < count; ++m) {
      const int dir = moves[m];
      const int n = u + kStep[dir];
      // The search reads this node: the route's box grows to it.
      boxCol0_ = std::min(boxCol0_, n / kPad);
      boxCol1_ = std::max(boxCol1_, n / kPad);
      boxRow0_ = std::min(boxRow0_, n % kPad);
      boxRow1_ = std::max(boxRow1_, n % kPad);
      const std::int32_t c = wire_[static_cast<std::size_t>(n)];
      if (c & kBorder) continue;
      if (n == target || (netId != -1 && net_[static_cast<std::size_t>(n)] == netId)) return true;
      if (!crossable(c & kValue)) continue;
      if (!seen(n, dir)) search_.push_back(static_cast<std::uint32_t>(n * 8 + dir));
    }
  }
  return false;
}

}  // namespace korvex
