#include "router/router.h"

#include <algorithm>
#include <cstdlib>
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
constexpr std::int32_t kGoal = 1 << 30;  // a goal of the route being computed
// Derived from the code and the border: a wave moving east or west (even), or north or south
// (odd), may not enter the node unless it is a goal.
constexpr std::int32_t kBlockEven = 1 << 26;
constexpr std::int32_t kBlockOdd = 1 << 27;
constexpr std::int32_t kValue = (1 << 24) - 1;
constexpr std::int32_t kBlockFor[5] = {0, kBlockOdd, kBlockEven, kBlockOdd, kBlockEven};

// A working word from its persistent flags and its code.
constexpr std::int32_t withCode(std::int32_t flags, std::int32_t value) {
  std::int32_t blocks = kBlockEven | kBlockOdd;
  if (!(flags & kBorder)) {
    if (value == code::kFree) blocks = 0;
    if (value == code::kWestEast) blocks = kBlockEven;
    if (value == code::kNorthSouth) blocks = kBlockOdd;
  }
  return flags | blocks | value;
}
constexpr std::int32_t kBorderWord = withCode(kBorder, code::kFree);

// Index step of directions 1 north, 2 east, 3 south, 4 west; [0] is unused.
constexpr int kStep[5] = {0, -1, kPad, 1, -kPad};
constexpr int kColStep[5] = {0, 0, 1, 0, -1};
constexpr int kRowStep[5] = {0, -1, 0, 1, 0};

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

// What a step of the wave adds to the distance: straight on, or turned left or right.
constexpr int kStepCost = 1;
constexpr int kTurnCost = 6;

// A label word: generation, distance, direction. Distances stay below 100000 < 2^17.
constexpr int kDistShift = 3;
constexpr std::uint32_t kDirMask = 7;
constexpr std::uint32_t kDistBits = (1u << 17) - 1;
constexpr int kGenShift = 20;
constexpr std::uint32_t kGenerations = 1u << (32 - kGenShift);  // the top one fills the grid
constexpr std::uint32_t kBuckets = 8;
constexpr std::uint32_t kBucketMask = kBuckets - 1;
// A step's node goes its cost in buckets ahead; at the ring's size that would wrap round.
static_assert(kStepCost < static_cast<int>(kBuckets) && kTurnCost < static_cast<int>(kBuckets));
// A step must not land in the bucket being popped, nor both kinds of step in one bucket.
static_assert(0 < kStepCost && kStepCost < kTurnCost);
constexpr std::uint32_t kBucketSlots = kPadded + 1;

// The first bound of a route's wave lies this far above the least distance it could have;
// each failed try doubles the margin and adds a step. Tuned on the benchmark schematics.
constexpr std::uint32_t kFirstSlack = 4;
constexpr std::uint32_t kSlackStep = 2;
// Failed tries after which the route's goals are checked for being enclosed.
constexpr int kAttemptsBeforeCheck = 3;
// Nodes the search for an enclosed goal looks at before it gives up.
constexpr std::size_t kEnclosureLimit = 400;

}  // namespace

Router::Router() = default;

void Router::allocate() {
  blank_.assign(kPadded, kBorderWord);
  wire_.assign(kPadded, 0);
  net_.assign(kPadded, -1);
  label_.assign(kPadded, ~std::uint32_t{0});
  seenStamp_.assign(kPadded, 0);
  for (int x = 1; x < kSide - 1; ++x) {
    std::fill_n(blank_.begin() + padded(x, 1), kSide - 2, code::kFree);
  }
  bodies_.assign(Schematic::kMaxElements + 1, Rect{0, -1, 0, -1});
  journal_.reserve(4096);
  goals_.reserve(4096);
  queue_.assign(static_cast<std::size_t>(kBuckets) * kBucketSlots, 0);
  search_.reserve(kEnclosureLimit + 4);
}

void Router::setWire(int index, std::int32_t value) {
  auto& w = wire_[static_cast<std::size_t>(index)];
  journal_.push_back({index, w, net_[static_cast<std::size_t>(index)]});
  w = withCode(w & kFlags, value);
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
  if (wire_.empty()) allocate();
  std::copy(blank_.begin(), blank_.end(), wire_.begin());
  std::fill(net_.begin(), net_.end(), -1);

  // What changed since the last run: first the element bodies.
  const bool fresh = !historyValid_;
  dirty_.assign(static_cast<std::size_t>(kPad) * 4, 0);
  dirtyCol0_ = kPad;
  dirtyCol1_ = -1;
  const auto markBody = [this](const Rect& r) {
    for (int x = r.col0; x <= r.col1; ++x) {
      for (int y = r.row0; y <= r.row1; ++y) markDirty(padded(x, y));
    }
  };
  for (int s = 1; s <= Schematic::kMaxElements; ++s) {
    const TElement& e = schematic.element(s);
    Rect body{0, -1, 0, -1};
    if (e.Width >= 0 && e.Height >= 0) {
      body.col0 = static_cast<int>(std::max<std::int64_t>(e.X, 0));
      body.col1 = static_cast<int>(
          std::min<std::int64_t>(static_cast<std::int64_t>(e.X) + e.Width, kSide - 1));
      body.row0 = static_cast<int>(std::max<std::int64_t>(e.Y, 0));
      body.row1 = static_cast<int>(
          std::min<std::int64_t>(static_cast<std::int64_t>(e.Y) + e.Height, kSide - 1));
    }
    for (int x = body.col0; x <= body.col1; ++x) {
      for (int y = body.row0; y <= body.row1; ++y) {
        auto& w = wire_[static_cast<std::size_t>(padded(x, y))];
        w = withCode(w & kFlags, code::kBody);
      }
    }
    Rect& before = bodies_[static_cast<std::size_t>(s)];
    if (!fresh && !(before == body)) {
      // Marking a node that is a body in both runs as changed only costs a recomputation.
      markBody(before);
      markBody(body);
    }
    before = body;
  }

  const auto& points = schematic.NetPoints;
  netNodes_.resize(points.size());
  for (auto& nodes : netNodes_) nodes.clear();
  std::vector<RouteRecord>& done = nextHistory_;
  done.clear();
  writes_.swap(prevWrites_);  // the previous run's records point into prevWrites_ now
  writes_.clear();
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
          !dirtyIn(*old) &&
          (!old->bounded || goalBox(target, routeNetId(target, start), false) == old->goals)) {
        replay(*old);
        done.push_back(*old);
        continue;
      }
      RouteRecord rec{netIndex, target, start, 0, 0, 0, 0, {}, false, false, 0, 0};
      journal_.clear();
      rec.laid = route(netIndex, target, start);
      rec.goals = goalBox_;
      rec.bounded = bounded_;
      rec.col0 = boxCol0_;
      rec.col1 = boxCol1_;
      rec.row0 = boxRow0_;
      rec.row1 = boxRow1_;
      rec.firstWrite = writes_.size();
      rec.writeCount = journal_.size();
      for (const Undo& u : journal_) {
        writes_.push_back({u.index, wire_[static_cast<std::size_t>(u.index)],
                           net_[static_cast<std::size_t>(u.index)]});
      }
      if (!fresh) updateDirty(old);
      done.push_back(rec);
    }
  }
  history_.swap(nextHistory_);
  historyValid_ = true;
  exportGrids();
}

void Router::exportGrids() {
  for (int x = 0; x < kSide; ++x) {
    const std::int32_t* const wire = wire_.data() + padded(x, 0);
    const std::int32_t* const net = net_.data() + padded(x, 0);
    std::int32_t* const wireOut = &WireGrid(x, 0);
    std::int32_t* const netOut = &NetGrid(x, 0);
    for (int y = 0; y < kSide; ++y) {
      wireOut[y] = wire[y] & kValue;
      netOut[y] = net[y];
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
    const auto first = prevWrites_.begin() + static_cast<std::ptrdiff_t>(old->firstWrite);
    const auto last = first + static_cast<std::ptrdiff_t>(old->writeCount);
    for (auto it = first; it != last; ++it) {
      oldStamp_[static_cast<std::size_t>(it->index)] = stamp_;
      oldFinal_[static_cast<std::size_t>(it->index)] = *it;  // the last write is the final one
    }
    for (auto it = first; it != last; ++it) {
      const Write& w = *it;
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

void Router::replay(RouteRecord& r) {
  ++stats_.routes;
  ++stats_.replayed;
  if (!r.laid) ++stats_.failed;
  const auto first = prevWrites_.begin() + static_cast<std::ptrdiff_t>(r.firstWrite);
  r.firstWrite = writes_.size();
  writes_.insert(writes_.end(), first, first + static_cast<std::ptrdiff_t>(r.writeCount));
  for (auto it = first; it != first + static_cast<std::ptrdiff_t>(r.writeCount); ++it) {
    const Write& w = *it;
    const auto i = static_cast<std::size_t>(w.index);
    wire_[i] = w.wire;
    net_[i] = w.net;
    if (w.net >= 0 && static_cast<std::size_t>(w.net) < netNodes_.size()) {
      netNodes_[static_cast<std::size_t>(w.net)].push_back(w.index);
    }
  }
}

Router::Box Router::goalBox(int target, std::int32_t netId, bool mark) {
  Box box{kPad, -1, kPad, -1};
  const auto take = [&](int p) {
    box.col0 = std::min(box.col0, p / kPad);
    box.col1 = std::max(box.col1, p / kPad);
    box.row0 = std::min(box.row0, p % kPad);
    box.row1 = std::max(box.row1, p % kPad);
    if (mark) {
      wire_[static_cast<std::size_t>(p)] |= kGoal;
      goals_.push_back(p);
    }
  };
  if (mark) goals_.clear();
  if (!(wire_[static_cast<std::size_t>(target)] & kBorder)) take(target);
  if (netId != -1) {
    for (int p : netNodes_[static_cast<std::size_t>(netId)]) {
      const auto i = static_cast<std::size_t>(p);
      if (net_[i] == netId && !(wire_[i] & kBorder) && !(wire_[i] & kGoal)) take(p);
    }
  }
  return box;
}

std::int32_t Router::routeNetId(int target, int start) const {
  const std::int32_t atTarget = net_[static_cast<std::size_t>(target)];
  return atTarget != -1 ? atTarget : net_[static_cast<std::size_t>(start)];
}

namespace {

// What the wave's distance at a goal would be on an open field, as a guess for its first
// bound: 1 + the node distance + what the turns and detours add, looked up from a table made
// once by a search of the open field from a start heading east. Beyond 3 nodes in either
// axis the addition no longer changes.
class OpenField {
 public:
  static constexpr int kNear = 3;

  OpenField() {
    constexpr int kReach = kNear + 6;
    constexpr int kSide = 2 * kReach + 1;
    std::vector<int> dist(static_cast<std::size_t>(kSide * kSide * 5), 1 << 30);
    const auto at = [&](int x, int y, int d) -> int& {
      return dist[static_cast<std::size_t>(((x + kReach) * kSide + (y + kReach)) * 5 + d)];
    };
    // Distances are small and steps cost kStepCost or kTurnCost: plain relaxation to a fixed
    // point suffices.
    at(0, 0, 2) = 1;
    for (bool changed = true; changed;) {
      changed = false;
      for (int x = -kReach; x <= kReach; ++x) {
        for (int y = -kReach; y <= kReach; ++y) {
          for (int d = 1; d <= 4; ++d) {
            const int here = at(x, y, d);
            if (here >= 1 << 30) continue;
            for (int m : {d, leftDir(d), rightDir(d)}) {
              const int nx = x + kColStep[m], ny = y + kRowStep[m];
              if (std::abs(nx) > kReach || std::abs(ny) > kReach) continue;
              const int cost = here + (m == d ? kStepCost : kTurnCost);
              if (cost < at(nx, ny, m)) {
                at(nx, ny, m) = cost;
                changed = true;
              }
            }
          }
        }
      }
    }
    for (int x = -kNear; x <= kNear; ++x) {
      for (int y = -kNear; y <= kNear; ++y) {
        int any = 1 << 30;
        for (int d = 1; d <= 4; ++d) {
          extra_[index(x, y, d)] = at(x, y, d) - 1 - std::abs(x) - std::abs(y);
          any = std::min(any, at(x, y, d));
        }
        extra_[index(x, y, 0)] = any - 1 - std::abs(x) - std::abs(y);
      }
    }
  }

  // From a start heading startDir to a node dx, dy away, entered moving in arrive (0: any).
  int distance(int dx, int dy, int startDir, int arrive) const {
    // Turn the picture clockwise until the start heads east.
    for (int d = startDir; d != 2; d = rightDir(d)) {
      const int x = dx;
      dx = -dy;
      dy = x;
      if (arrive) arrive = rightDir(arrive);
    }
    const int x = std::clamp(dx, -kNear, kNear), y = std::clamp(dy, -kNear, kNear);
    return 1 + std::abs(dx) + std::abs(dy) + extra_[index(x, y, arrive)];
  }

 private:
  static std::size_t index(int x, int y, int d) {
    return static_cast<std::size_t>(((x + kNear) * (2 * kNear + 1) + (y + kNear)) * 5 + d);
  }
  std::array<int, (2 * kNear + 1) * (2 * kNear + 1) * 5> extra_{};
};

const OpenField& openField() {
  static const OpenField field;
  return field;
}

}  // namespace

std::uint32_t Router::guessDistance(int target, int start, int startDir) const {
  const OpenField& field = openField();
  const int col = start / kPad, row = start % kPad;
  const auto guess = [&](int p, int arrive) {
    return field.distance(p / kPad - col, p % kPad - row, startDir, arrive);
  };
  int best = 1 << 30;
  for (int p : goals_) {
    if (p == start) continue;
    int arrive = 0;
    if (p == target) {
      // A target with one way in is entered moving that way.
      int ways = 0;
      for (int d = 1; d <= 4; ++d) {
        const int from = p - kStep[d];
        const std::int32_t c = wire_[static_cast<std::size_t>(from)] & ~kGoal;
        if (from == start || (!(c & kBorder) && crossable(c & kValue))) {
          arrive = d;
          ++ways;
        }
      }
      if (ways != 1) arrive = 0;
    }
    best = std::min(best, guess(p, arrive));
  }
  return static_cast<std::uint32_t>(best);
}

bool Router::route(std::int32_t net, int target, int start) {
  ++stats_.routes;
  // Everything this route reads lies within one node of the start, the target and the
  // nodes its waves expand, or among the nodes the reachability search looks at.
  boxCol0_ = std::min(start / kPad, target / kPad) - 1;
  boxCol1_ = std::max(start / kPad, target / kPad) + 1;
  boxRow0_ = std::min(start % kPad, target % kPad) - 1;
  boxRow1_ = std::max(start % kPad, target % kPad) + 1;
  bounded_ = false;
  const std::int32_t* const wire = wire_.data();
  const std::int32_t netId = routeNetId(target, start);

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

  goalBox_ = goalBox(target, netId, true);
  bounded_ = true;
  const Box& goals = goalBox_;
  for (int i = 0; i < kPad; ++i) {
    towards_[static_cast<std::size_t>(i)] = std::max({0, goals.col0 - i, i - goals.col1});
    towards_[static_cast<std::size_t>(kPad + i)] = std::max({0, goals.row0 - i, i - goals.row1});
  }
  // A wave that leaves out every node whose distance plus its distance to the goals' box
  // exceeds a bound gives the full wave's result whenever it finds a goal (see wave()); a
  // failed bounded wave is tried again with a larger bound, until nothing was left out.
  const std::uint32_t least =
      1 + static_cast<std::uint32_t>(towards_[static_cast<std::size_t>(start / kPad)] +
                                     towards_[static_cast<std::size_t>(kPad + start % kPad)]);
  const std::uint32_t floor =
      goals_.empty() ? least : std::max(least, guessDistance(target, start, startDir));
  std::uint32_t slack = kFirstSlack;
  std::uint32_t bound = floor + slack;
  waveLo_ = waveHi_ = start;
  waveRowLo_ = waveRowHi_ = start % kPad;
  int found = -1;
  bool unreachable = false;
  for (int attempt = 0;; ++attempt) {
    std::uint32_t cut = 0;
    found = goals_.empty() ? -1 : wave(start, startDir, bound, cut);
    if (found >= 0 || cut == 0) break;
    if (attempt == kAttemptsBeforeCheck) {
      ++stats_.checks;
      if (enclosed(start)) {
        unreachable = true;
        break;
      }
    }
    slack = slack * 2 + kSlackStep;
    bound = std::max(cut, floor + slack);
  }
  for (int p : goals_) wire_[static_cast<std::size_t>(p)] &= ~kGoal;
  boxCol0_ = std::min(boxCol0_, waveLo_ / kPad - 1);
  boxCol1_ = std::max(boxCol1_, waveHi_ / kPad + 1);
  boxRow0_ = std::min(boxRow0_, waveRowLo_ - 1);
  boxRow1_ = std::max(boxRow1_, waveRowHi_ + 1);

  bool laid = false;
  journal_.clear();
  if (found >= 0) {
    const std::uint32_t* const label = label_.data();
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

// The wave with the goals marked. Leaving out the nodes with distance + h > bound, where h is
// the distance to the goals' box (0 on every goal, and changing by at most 1 per step while a
// step costs at least 1), leaves out everything those nodes would label, and nothing else:
// what remains is the full wave's pops in the same order with the same labels. So a goal it
// pops is the full wave's goal, and the trace, whose distance falls by at least 1 per step
// while h grows by at most 1, stays among the nodes it labelled.
int Router::wave(int start, int startDir, std::uint32_t bound, std::uint32_t& cut) {
  // A new generation of labels: the previous wave's read as unlabelled, with an infinite
  // distance, because they carry a larger generation.
  if (labelGen_ == 0) {
    std::fill(label_.begin(), label_.end(), ~std::uint32_t{0});
    labelGen_ = kGenerations - 1;
  }
  --labelGen_;
  const std::uint32_t gen = labelGen_ << kGenShift;
  std::uint32_t* const label = label_.data();
  const std::int32_t* const wire = wire_.data();

  // Buckets by distance, each first in, first out; a step costs at most kTurnCost, so the
  // pending distances span at most kTurnCost + 1 consecutive values and kBuckets buckets taken
  // round suffice. A node enters a bucket at most once, so none holds more than a grid.
  std::uint16_t* const queue = queue_.data();
  std::uint16_t* tail[kBuckets];
  for (std::uint32_t i = 0; i < kBuckets; ++i) tail[i] = queue + i * kBucketSlots;
  std::uint32_t leastCut = ~std::uint32_t{0};
  const int* const towards = towards_.data();  // by column, then by row from kPad on

  label[start] = gen | (1u << kDistShift) | static_cast<std::uint32_t>(startDir);
  *tail[1]++ = static_cast<std::uint16_t>(start);
  int lo = waveLo_, hi = waveHi_, rowLo = waveRowLo_, rowHi = waveRowHi_;
  int found = -1;
  std::uint64_t pops = 0;
  for (std::uint32_t distance = 1;; ++distance) {
    std::uint16_t* const head = queue + (distance & kBucketMask) * kBucketSlots;
    const std::uint16_t* const end = tail[distance & kBucketMask];
    // Steps from this bucket go to the next one and to the one a turn further on, never back
    // into this one.
    std::uint16_t* ahead = tail[(distance + kStepCost) & kBucketMask];
    std::uint16_t* turned = tail[(distance + kTurnCost) & kBucketMask];
    const std::uint32_t keyAhead = gen | ((distance + kStepCost) << kDistShift);
    const std::uint32_t keyTurned = gen | ((distance + kTurnCost) << kDistShift);
    const bool turns = distance + kTurnCost < static_cast<std::uint32_t>(kDirUnit);
    const bool straight = distance + kStepCost < static_cast<std::uint32_t>(kDirUnit);
    const std::uint16_t* at = head;
    for (; at != end; ++at) {
      const int u = *at;
      const std::uint32_t cell = label[u];
      if (((cell >> kDistShift) & kDistBits) != distance) continue;  // labelled better since
      const int col = u / kPad, row = u % kPad;
      lo = std::min(lo, u);
      hi = std::max(hi, u);
      rowLo = std::min(rowLo, row);
      rowHi = std::max(rowHi, row);
      const std::int32_t here = wire[u];
      if ((here & kGoal) && u != start) {
        found = u;
        break;
      }
      const int* const towardsHere = towards + col;  // h by column at [0], by row at [kPad]
      const auto visit = [&]<int dir>(std::uint32_t key, std::uint32_t nd, std::uint16_t*& bucket) {
        const int n = u + kStep[dir];
        const std::int32_t c = wire[n];
        if ((c & kBlockFor[dir]) && !(c & kGoal)) return;
        if ((key | kDirMask) >= label[n]) return;
        const std::uint32_t sum =
            nd + static_cast<std::uint32_t>(towardsHere[kColStep[dir]] +
                                            towards[kPad + row + kRowStep[dir]]);
        if (sum > bound) {
          leastCut = std::min(leastCut, sum);
          return;
        }
        label[n] = key | static_cast<std::uint32_t>(dir);
        *bucket++ = static_cast<std::uint16_t>(n);
      };
      const auto expand = [&]<int dir>() {
        if (!straight) return;
        visit.template operator()<dir>(keyAhead, distance + kStepCost, ahead);
        if ((here & kOnNet) || !turns) return;
        visit.template operator()<leftDir(dir)>(keyTurned, distance + kTurnCost, turned);
        visit.template operator()<rightDir(dir)>(keyTurned, distance + kTurnCost, turned);
      };
      switch (cell & kDirMask) {
        case 1:
          expand.template operator()<1>();
          break;
        case 2:
          expand.template operator()<2>();
          break;
        case 3:
          expand.template operator()<3>();
          break;
        default:
          expand.template operator()<4>();
          break;
      }
    }
    tail[(distance + kStepCost) & kBucketMask] = ahead;
    tail[(distance + kTurnCost) & kBucketMask] = turned;
    if (found >= 0) {
      pops += static_cast<std::uint64_t>(at - head) + 1;
      break;
    }
    pops += static_cast<std::uint64_t>(end - head);
    tail[distance & kBucketMask] = head;
    bool pending = false;
    for (std::uint32_t i = 0; i < kBuckets; ++i) pending |= tail[i] != queue + i * kBucketSlots;
    if (!pending) break;
  }
  stats_.pops += pops;
  waveLo_ = lo;
  waveHi_ = hi;
  waveRowLo_ = rowLo;
  waveRowHi_ = rowHi;
  cut = found >= 0 || leastCut == ~std::uint32_t{0} ? 0 : leastCut;
  return found;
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
    // The trace stands on nodes the wave entered, all within rows and columns 1 to 199, so
    // their neighbours are inside the grid.
    for (int cand : {dir, leftDir(dir), rightDir(dir)}) {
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

bool Router::enclosed(int start) {
  // The wave labels only the start, goals and free or crossable nodes, each next to one it
  // labelled before, so a goal it reaches is joined to the start through free or crossable
  // nodes. A search from the goals over those nodes that runs out without meeting the start
  // proves the route fails; one that grows large proves nothing and is given up.
  ++searchGeneration_;
  search_.clear();
  for (int p : goals_) {
    if (p == start) continue;
    seenStamp_[static_cast<std::size_t>(p)] = searchGeneration_;
    search_.push_back(static_cast<std::uint32_t>(p));
  }
  int col0 = kPad, col1 = -1, row0 = kPad, row1 = -1;
  for (std::size_t next = 0; next < search_.size(); ++next) {
    if (search_.size() > kEnclosureLimit) return false;
    const int u = static_cast<int>(search_[next]);
    col0 = std::min(col0, u / kPad);
    col1 = std::max(col1, u / kPad);
    row0 = std::min(row0, u % kPad);
    row1 = std::max(row1, u % kPad);
    for (int d = 1; d <= 4; ++d) {
      const int n = u + kStep[d];
      if (n == start) return false;
      const std::int32_t c = wire_[static_cast<std::size_t>(n)];
      if ((c & kBorder) || !crossable(c & kValue)) continue;
      auto& seen = seenStamp_[static_cast<std::size_t>(n)];
      if (seen == searchGeneration_) continue;
      seen = searchGeneration_;
      search_.push_back(static_cast<std::uint32_t>(n));
    }
  }
  // The failure rests on these nodes and their neighbours.
  boxCol0_ = std::min(boxCol0_, col0 - 1);
  boxCol1_ = std::max(boxCol1_, col1 + 1);
  boxRow0_ = std::min(boxRow0_, row0 - 1);
  boxRow1_ = std::max(boxRow1_, row1 + 1);
  return true;
}

}  // namespace korvex
