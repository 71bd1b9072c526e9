/*
 * Routes nets on a 201 by 201 grid in a plain form that yields grids and counters. Element
 * rectangles are blocked first; then, net by net, a wave spreads from a member until it meets the
 * net's first member or a cell of the net already drawn. The path is traced back along falling
 * distances, writing wire codes and net numbers, and is undone if it gets stuck. Routing order
 * matters, because wires already drawn restrict later ones.
 */
#include "router/reference_router.h"

#include <functional>
#include <memory>
#include <queue>
#include <tuple>

namespace korvex::testing {
namespace {

struct Ref {
  std::int32_t Wire[201][201];
  std::int32_t Net[201][201];
  // A label packs direction * 100000 + distance, so 200001 is direction 2 at distance 1.
  // Directions 1 to 4 step to smaller y, larger x, larger y and smaller x; even ones are
  // horizontal.
  std::int32_t Label[201][201];  // 0: not labelled by this wave
  std::uint64_t pops = 0;

  // Offsets per direction in table order: ahead, then d - 1, then d + 1.
  static constexpr int kOff[5][3][2] = {{{0, 0}, {0, 0}, {0, 0}},
                                        {{0, -1}, {-1, 0}, {1, 0}},
                                        {{1, 0}, {0, -1}, {0, 1}},
                                        {{0, 1}, {1, 0}, {-1, 0}},
                                        {{-1, 0}, {0, 1}, {0, -1}}};

  static int rev(int d) {
    int r = d + 2;
    if (r > 4) r -= 4;
    return r;
  }
  static int minus1(int d) { return d - 1 == 0 ? 4 : d - 1; }
  static int plus1(int d) { return d + 1 == 5 ? 1 : d + 1; }

  // Trace state
  int W = 0, Pdir = 0;
  struct Saved {
    int x, y, wire, net;
  };
  std::vector<Saved> saved;
  void save(int x, int y) { saved.push_back({x, y, Wire[x][y], Net[x][y]}); }

  // Chooses the code for a cell entered in direction pdir and left in direction d. Going straight
  // over a cell that already has a net makes a crossing, 10006, but a join, 10010, is kept unless
  // this is the last step. Two turns share each corner code: 21 and 34 both link the smaller-x and
  // smaller-y sides.
  void code(int px, int py, int pdir, int d, bool last) {
    save(px, py);
    if (pdir == d) {
      if (Net[px][py] == -1) {
        Wire[px][py] = (d % 2 == 0) ? 10000 : 10001;
      } else if (last) {
        Wire[px][py] = 10006;
      } else if (Wire[px][py] != 10010) {
        Wire[px][py] = 10006;
      }
      return;
    }
    const int pair = pdir * 10 + d;
    if (pair == 21 || pair == 34) Wire[px][py] = 10002;
    if (pair == 14 || pair == 23) Wire[px][py] = 10003;
    if (pair == 32 || pair == 41) Wire[px][py] = 10004;
    if (pair == 12 || pair == 43) Wire[px][py] = 10005;
  }

  void route(int k, int tx, int ty, int sx, int sy) {
    for (int x = 0; x <= 200; ++x)
      for (int y = 0; y <= 200; ++y) Label[x][y] = 0;
    // With N set, the wave may stop at any cell of that net, not just at the target; the target's
    // net wins over the start's.
    int N = Net[sx][sy];
    if (Net[tx][ty] != -1) N = Net[tx][ty];
    auto isGoal = [&](int x, int y) { return (x == tx && y == ty) || (N != -1 && Net[x][y] == N); };
    int D = 2;
    auto ok = [&](int x, int y) {
      if (x < 0 || x > 200 || y < 0 || y > 200) return false;
      const int v = Wire[x][y];
      return v == 0 || v == 10000 || v == 10001;
    };
    // Later tests override earlier ones, so direction 1 is preferred, then 3, 4 and 2.
    if (ok(sx + 1, sy)) D = 2;
    if (ok(sx - 1, sy)) D = 4;
    if (ok(sx, sy + 1)) D = 3;
    if (ok(sx, sy - 1)) D = 1;

    // Entries (distance, sequence, x, y): the smallest distance first, the oldest among equals.
    using Entry = std::tuple<int, std::uint64_t, int, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> q;
    std::uint64_t seq = 0;
    Label[sx][sy] = D * 100000 + 1;
    q.push({1, seq++, sx, sy});

    auto visit = [&](int x, int y, int dir, int nd) {
      if (x < 1 || x > 199 || y < 1 || y > 199) return;
      // Goals skip the obstacle checks because pins lie on the edge of their element's blocked
      // rectangle.
      if (!isGoal(x, y)) {
        const int c = Wire[x][y];
        if (c == 9999999) return;
        if (c >= 10002 && c <= 10010) return;
        // A wire may be crossed at a right angle but not followed: horizontal 10000 stops even
        // directions, vertical 10001 odd ones.
        if (c == 10000 && dir % 2 == 0) return;
        if (c == 10001 && dir % 2 == 1) return;
      }
      // A larger distance would spill into the direction part of the label.
      if (nd >= 100000) return;
      if (Label[x][y] != 0 && Label[x][y] % 100000 <= nd) return;
      Label[x][y] = dir * 100000 + nd;
      q.push({nd, seq++, x, y});
    };

    bool found = false;
    int gx = 0, gy = 0;
    while (!q.empty()) {
      const auto [distance, order, i, j] = q.top();
      q.pop();
      ++pops;
      // The cell got a cheaper label after this entry was queued; the entry is skipped but still
      // counted in pops.
      if (Label[i][j] % 100000 < distance) continue;
      // The start is excluded because it may itself belong to net N and would end the wave at
      // once.
      if (isGoal(i, j) && !(i == sx && j == sy)) {
        found = true;
        gx = i;
        gy = j;
        break;
      }
      const int d = Label[i][j] / 100000;
      visit(i + kOff[d][0][0], j + kOff[d][0][1], d, distance + 1);
      // A cell with a net can only be passed straight, as no code exists for turning on another
      // wire. Elsewhere a turn costs 6 against 1 for going ahead.
      if (Net[i][j] != -1) continue;
      visit(i + kOff[d][1][0], j + kOff[d][1][1], minus1(d), distance + 6);
      visit(i + kOff[d][2][0], j + kOff[d][2][1], plus1(d), distance + 6);
    }
    if (!found) return;
    D = Label[gx][gy] / 100000;
    const int ci = gx - kOff[D][0][0], cj = gy - kOff[D][0][1];

    saved.clear();
    int cx, cy;
    if (N == -1) {
      W = k;
      cx = tx;
      cy = ty;
      Pdir = rev(D);
    } else {
      W = N;
      cx = ci;
      cy = cj;
      save(gx, gy);
      Wire[gx][gy] = 10010;
      if (cx == sx && cy == sy) {
        Pdir = Label[sx][sy] / 100000;
        finish(cx, cy);
        return;
      }
      D = rev(D);
      Pdir = D;
      // An owned goal keeps its join mark here, while a goal with no net yet gets a plain straight
      // code.
      code(gx, gy, Pdir, D, false);
      save(gx, gy);
      Net[gx][gy] = W;
    }
    for (;;) {
      const int c = Label[cx][cy];
      int best = c % 100000;
      D = rev(c / 100000);
      if (D < 1 || D > 4) break;
      int choice = -1;
      for (int o = 0; o < 3; ++o) {
        const int nx = cx + kOff[D][o][0], ny = cy + kOff[D][o][1];
        if (nx < 0 || nx > 200 || ny < 0 || ny > 200) continue;
        const int v = Label[nx][ny];
        // The strict comparison makes the distance fall at each step, so the trace ends, and lets
        // going ahead win ties.
        if (v != 0 && v % 100000 < best) {
          choice = o;
          best = v % 100000;
        }
      }
      if (choice < 0) break;
      const int a = choice == 0 ? D : (choice == 1 ? minus1(D) : plus1(D));
      const int nx = cx + kOff[D][choice][0], ny = cy + kOff[D][choice][1];
      const bool atStart = nx == sx && ny == sy;
      // This must run before Net is set below, since it reads -1 there to tell a fresh cell from a
      // crossing.
      code(cx, cy, Pdir, a, atStart);
      save(cx, cy);
      Net[cx][cy] = W;
      Pdir = a;
      cx = nx;
      cy = ny;
      if (atStart) {
        finish(cx, cy);
        return;
      }
    }
    ++rollbacks;
    // The goal cell can be saved more than once; undoing from newest to oldest leaves its first
    // saved values in place.
    for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
      Wire[it->x][it->y] = it->wire;
      Net[it->x][it->y] = it->net;
    }
  }

  void finish(int cx, int cy) {
    Wire[cx][cy] = (Pdir % 2 == 0) ? 10000 : 10001;
    Net[cx][cy] = W;
  }

  std::uint64_t rollbacks = 0;
};

}  // namespace

ReferenceGrids referenceRouteAll(const Schematic& s) {
  auto ref = std::make_unique<Ref>();
  for (int x = 0; x <= 200; ++x)
    for (int y = 0; y <= 200; ++y) {
      ref->Wire[x][y] = 0;
      ref->Net[x][y] = -1;
    }
  for (int slot = 1; slot <= 1000; ++slot) {
    const TElement& e = s.element(slot);
    if (e.Width >= 0 && e.Height >= 0) {
      // Both bounds are inclusive, so a 6 by 4 element blocks 7 by 5 cells, pin columns included.
      for (int i = 0; i <= e.Width; ++i)
        for (int j = 0; j <= e.Height; ++j) {
          const long x = static_cast<long>(e.X) + i, y = static_cast<long>(e.Y) + j;
          if (x >= 0 && x <= 200 && y >= 0 && y <= 200) ref->Wire[x][y] = 9999999;
        }
    }
  }
  for (std::size_t k = 0; k < s.NetPoints.size(); ++k) {
    const auto& np = s.NetPoints[k];
    if (np.size() < 2) continue;
    // Members are routed one by one to member 0. Once a first wire exists, later ones may join it
    // anywhere.
    for (std::size_t l = 1; l < np.size(); ++l) {
      const TPoint t = np[0], p = np[l];
      if (t.X < 0 || t.X > 200 || t.Y < 0 || t.Y > 200) continue;
      if (p.X < 0 || p.X > 200 || p.Y < 0 || p.Y > 200) continue;
      ref->route(static_cast<int>(k), t.X, t.Y, p.X, p.Y);
    }
  }
  ReferenceGrids out;
  out.wire.resize(201 * 201);
  out.net.resize(201 * 201);
  for (int x = 0; x <= 200; ++x)
    for (int y = 0; y <= 200; ++y) {
      // Cells are stored column by column: (1, 0) lands at index 201.
      out.wire[x * 201 + y] = ref->Wire[x][y];
      out.net[x * 201 + y] = ref->Net[x][y];
    }
  out.pops = ref->pops;
  out.rollbacks = ref->rollbacks;
  return out;
}

}  // namespace korvex::testing
