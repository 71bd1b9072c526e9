/*
 * Routes small schematics with known answers and checks the codes in the wire grid and the owners
 * in the net grid. Fixture tests either build elements and nets, from which RebuildNetPoints makes
 * the points RouteAll works on, or set those points by hand. A second group compares whole grids
 * with the slow reference router, over seeded layouts and over points on the border. The last
 * group keeps one router across many edits and requires the grids a newly made router gives, so
 * nothing carried over from an earlier run may change a result.
 */
#include "router/router.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

#include "router/reference_router.h"
#include "support/schematic_builder.h"

namespace korvex {
namespace {

using testing::addElement;
using testing::addNet;

int countCode(const NodeGrid& g, std::int32_t value) {
  int n = 0;
  for (int i = 0; i < NodeGrid::kNodes; ++i) n += g[i] == value;
  return n;
}

// Works as a range test because the drawn codes lie together from kWestEast to kJunction. The 0 of
// an empty node and kBody fall outside, so element bodies do not add to a wire count.
bool isWire(std::int32_t c) { return c >= code::kWestEast && c <= code::kJunction; }

int countWires(const NodeGrid& g) {
  int n = 0;
  for (int i = 0; i < NodeGrid::kNodes; ++i) n += isWire(g[i]);
  return n;
}

int countCorners(const NodeGrid& g) {
  int n = 0;
  for (int c = code::kWestNorth; c <= code::kEastSouth; ++c) n += countCode(g, c);
  return n;
}

class RouterTest : public ::testing::Test {
 protected:
  void route() {
    // The points must be rebuilt first: RouteAll reads NetPoints, and edits to NetList or to
    // elements reach it through this step.
    s.RebuildNetPoints();
    r->RouteAll(s);
  }
  // Free points, no bodies: a route between two nodes of open field.
  void routePoints(std::vector<TCons> points) {
    s.NetPoints = std::move(points);
    r->RouteAll(s);
  }
  // A gate whose output pin sits at (13, 12) and whose input pin at (x, y) for the other end.
  int outputAt(int x, int y) { return addElement(s, "D", x - 6, y - 2, 6, 4, "", "01"); }
  // The input pin sits on the element's left column, so its wire arrives from the west and the
  // body begins at x + 1. For x = 30 the node (31, 12) is body.
  int inputAt(int x, int y) { return addElement(s, "D", x, y - 2, 6, 4, "01", ""); }

  Schematic s;
  std::unique_ptr<Router> r = std::make_unique<Router>();
};

// Even without elements the node (0, 0) is marked as body, so 201 * 201 - 1 = 40400 nodes stay
// empty. An unowned node holds -1 in the net grid, since 0 is the first net's index.
TEST_F(RouterTest, EmptySchematicMarksOnlyTheEmptySlotsBodyAtTheOrigin) {
  route();
  EXPECT_EQ(r->WireGrid(0, 0), code::kBody);
  EXPECT_EQ(countCode(r->WireGrid, 0), NodeGrid::kNodes - 1);
  EXPECT_EQ(countCode(r->NetGrid, -1), NodeGrid::kNodes);
}

TEST_F(RouterTest, StraightRunCoversBothPinsInEitherMemberOrder) {
  for (bool reversed : {false, true}) {
    s.NetList.clear();
    if (s.ElementCount == 0) {
      outputAt(13, 12);
      inputAt(30, 12);
    }
    addNet(s, reversed ? TConns{{2, 0}, {1, 0}} : TConns{{1, 0}, {2, 0}});
    route();
    for (int x = 13; x <= 30; ++x) {
      EXPECT_EQ(r->WireGrid(x, 12), code::kWestEast) << x;
      EXPECT_EQ(r->NetGrid(x, 12), 0) << x;
    }
    // Columns 13 to 30 inclusive make 30 - 13 + 1 = 18 nodes, the pins' own nodes among them.
    EXPECT_EQ(countWires(r->WireGrid), 18);
    EXPECT_EQ(r->WireGrid(12, 12), code::kBody);
    EXPECT_EQ(r->WireGrid(31, 12), code::kBody);
  }
}

TEST_F(RouterTest, OneMemberNetLaysNothing) {
  outputAt(13, 12);
  addNet(s, {{1, 0}});
  route();
  EXPECT_EQ(countWires(r->WireGrid), 0);
}

TEST_F(RouterTest, OneBendOnOpenField) {
  // Open ends start north, so the wire goes up from (30, 20) and turns once towards (13, 12).
  routePoints({{{13, 12}, {30, 20}}});
  EXPECT_EQ(countCorners(r->WireGrid), 1);
  EXPECT_EQ(r->WireGrid(30, 12), code::kWestSouth);
  EXPECT_EQ(r->WireGrid(30, 20), code::kNorthSouth);
  EXPECT_EQ(r->WireGrid(13, 12), code::kWestEast);
  // The row gives columns 13 to 29, 17 nodes; the column gives rows 13 to 20, 8 nodes; the bend at
  // (30, 12) is the last one, 26 in all.
  EXPECT_EQ(countWires(r->WireGrid), 17 + 8 + 1);
}

TEST_F(RouterTest, TwoBendsBetweenPinsFacingTheSameWay) {
  outputAt(13, 12);
  inputAt(30, 20);
  addNet(s, {{1, 0}, {2, 0}});
  route();
  EXPECT_EQ(countCorners(r->WireGrid), 2);
  EXPECT_EQ(r->WireGrid(13, 12), code::kWestEast);
  EXPECT_EQ(r->WireGrid(30, 20), code::kWestEast);
  EXPECT_EQ(countCode(r->NetGrid, 0), countWires(r->WireGrid));
}

TEST_F(RouterTest, LaterNetCrossesAnEarlierWireAtARightAngle) {
  outputAt(13, 15);
  inputAt(30, 15);
  s.RebuildNetPoints();
  // Assigned after the rebuild so that these points are the ones routed. Net 0 is a free vertical
  // run at column 20, and net 1 joins the two pins along row 15, meeting it at (20, 15).
  s.NetPoints = {{{20, 5}, {20, 30}}, {{13, 15}, {30, 15}}};
  r->RouteAll(s);
  EXPECT_EQ(r->WireGrid(20, 15), code::kCrossing);
  EXPECT_EQ(r->NetGrid(20, 15), 1);
  for (int y = 5; y <= 30; ++y) {
    if (y != 15) {
      EXPECT_EQ(r->WireGrid(20, y), code::kNorthSouth) << y;
    }
  }
  for (int x = 13; x <= 30; ++x) {
    if (x != 20) {
      EXPECT_EQ(r->WireGrid(x, 15), code::kWestEast) << x;
    }
  }
}

TEST_F(RouterTest, ThirdMemberMeetsTheNetsWireWithAJunction) {
  outputAt(13, 12);
  inputAt(30, 12);
  inputAt(22, 20);
  addNet(s, {{1, 0}, {2, 0}, {3, 0}});
  route();
  ASSERT_EQ(countCode(r->WireGrid, code::kJunction), 1);
  // The -1 stays if the junction lies off row 12 or on a pin's column, and the check after the
  // loop then fails. The exact column between the pins is left open.
  int jx = -1;
  for (int x = 14; x < 30; ++x) {
    if (r->WireGrid(x, 12) == code::kJunction) jx = x;
  }
  ASSERT_GE(jx, 14);
  EXPECT_EQ(r->NetGrid(jx, 12), 0);
  EXPECT_EQ(r->WireGrid(22, 20), code::kWestEast);
  EXPECT_EQ(countCode(r->NetGrid, 0), countWires(r->WireGrid));
}

TEST_F(RouterTest, EnclosedPinConnectsToNothingInEitherRole) {
  outputAt(13, 12);
  inputAt(30, 12);
  addElement(s, "D", 23, 10, 6, 4, "", "");  // its right column boxes in the input pin
  for (bool reversed : {false, true}) {
    s.NetList = {reversed ? TConns{{2, 0}, {1, 0}} : TConns{{1, 0}, {2, 0}}};
    route();
    EXPECT_EQ(countWires(r->WireGrid), 0);
    EXPECT_EQ(countCode(r->NetGrid, -1), NodeGrid::kNodes);
  }
}

TEST_F(RouterTest, InputPinsOfAnElementAtTheOriginCannotBeReached) {
  // The pins are on column 0, so the column to the west from which a wire would have to enter does
  // not exist.
  addElement(s, "D", 0, 0, 6, 4, "01", "");
  outputAt(40, 30);
  for (bool reversed : {false, true}) {
    s.NetList = {reversed ? TConns{{2, 0}, {1, 0}} : TConns{{1, 0}, {2, 0}}};
    route();
    EXPECT_EQ(countWires(r->WireGrid), 0) << reversed;
  }
}

TEST_F(RouterTest, MembersThatDoNotResolveAreSkipped) {
  outputAt(13, 12);
  inputAt(30, 12);
  addElement(s, "D", 195, 198, 10, 10, "1", "");  // mostly off the field
  // There is no element 7, and element 2 has no pin of index 3. Dropping both members leaves the
  // plain run from (13, 12) to (30, 12), 18 nodes.
  addNet(s, {{1, 0}, {7, 0}, {2, 3}, {2, 0}});
  route();
  EXPECT_EQ(countWires(r->WireGrid), 18);
  EXPECT_EQ(r->WireGrid(200, 200), code::kBody);
  // The first two nets each keep only one point on the field, which is too few for a wire. The
  // third still goes by index 2, so skipped nets do not shift the numbering.
  s.NetPoints = {{{-5, 3}, {13, 12}}, {{13, 12}, {400, 12}}, {{13, 12}, {30, 12}}};
  r->RouteAll(s);
  EXPECT_EQ(countCode(r->NetGrid, 2), 18);
}

TEST_F(RouterTest, RemovingAnElementRoutesAsIfItHadNeverBeenThere) {
  outputAt(13, 12);
  inputAt(30, 12);
  addElement(s, "D", 18, 8, 4, 8, "", "");  // blocks the straight run
  addNet(s, {{1, 0}, {2, 0}});
  route();
  EXPECT_GT(countCorners(r->WireGrid), 0);
  // The same router runs before and after the removal, so both the blocker's body and the detour
  // around it must vanish from the grids.
  s.Select(s.element(3));
  s.RemoveSelected();
  route();
  EXPECT_EQ(countCorners(r->WireGrid), 0);
  EXPECT_EQ(countWires(r->WireGrid), 18);
}

TEST_F(RouterTest, ClearWiresKeepsNetGrid) {
  outputAt(13, 12);
  inputAt(30, 12);
  addNet(s, {{1, 0}, {2, 0}});
  route();
  r->clearWires();
  EXPECT_EQ(countCode(r->WireGrid, 0), NodeGrid::kNodes);
  EXPECT_EQ(countCode(r->NetGrid, 0), 18);
}

struct ReferenceCase {
  const char* name;
  void (*build)(Schematic& s, std::uint32_t seed);
  std::uint32_t seeds;
  bool provesFailures;  // the layout boxes pins in, so some routes must be rejected early
};

void PrintTo(const ReferenceCase& c, std::ostream* os) { *os << c.name; }

class RouterMatchesReference : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(RouterMatchesReference, NodeForNode) {
  const ReferenceCase& c = GetParam();
  for (std::uint32_t seed = 1; seed <= c.seeds; ++seed) {
    auto s = std::make_unique<Schematic>();
    c.build(*s, seed);
    Router r;
    r.RouteAll(*s);
    const testing::ReferenceGrids ref = testing::referenceRouteAll(*s);
    int wireDiff = 0, netDiff = 0;
    // Both grids are flat and share the index x * 201 + y, so node i is the same place in each.
    // Differences are counted first, which gives one message per grid and seed.
    for (int i = 0; i < NodeGrid::kNodes; ++i) {
      wireDiff += r.WireGrid[i] != ref.wire[static_cast<std::size_t>(i)];
      netDiff += r.NetGrid[i] != ref.net[static_cast<std::size_t>(i)];
    }
    EXPECT_EQ(wireDiff, 0) << "seed " << seed;
    EXPECT_EQ(netDiff, 0) << "seed " << seed;
    EXPECT_GT(countWires(r.WireGrid), 0) << "seed " << seed;
    // Labels are path costs, so every trace gets back to its start.
    EXPECT_EQ(ref.rollbacks, 0U) << "seed " << seed;
    EXPECT_EQ(r.stats().rollbacks, 0U) << "seed " << seed;
    if (c.provesFailures) {
      EXPECT_GT(r.stats().rejected, 0U) << "seed " << seed;
    }
  }
}

// Layout and sizes are template arguments, so each instantiation is a plain function that fits the
// build pointer of ReferenceCase.
template <testing::Layout layout, int elements, int nets>
void buildRandom(Schematic& s, std::uint32_t seed) {
  testing::buildRandom(s, seed, layout, elements, nets);
}

// The adder, and then the same adder with its nets drawn in other orders, which changes which
// routes see which wires.
void buildAdder(Schematic& s, std::uint32_t seed) {
  testing::buildAdder(s);
  std::mt19937 rng(seed);
  // Seed 1 keeps the adder's own net order; seeds 2 and 3 shuffle it. The points have to be
  // rebuilt afterwards, since they are made from NetList.
  if (seed > 1) std::shuffle(s.NetList.begin(), s.NetList.end(), rng);
  s.RebuildNetPoints();
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, RouterMatchesReference,
    ::testing::Values(
        ReferenceCase{"Typical", buildRandom<testing::Layout::Typical, 40, 60>, 20, false},
        ReferenceCase{"Crowded", buildRandom<testing::Layout::Crowded, 150, 150>, 2, true},
        ReferenceCase{"LongNets", buildRandom<testing::Layout::LongNets, 40, 20>, 3, false},
        ReferenceCase{"Adder", buildAdder, 3, false}),
    [](const ::testing::TestParamInfo<ReferenceCase>& info) { return info.param.name; });

TEST(RouterMatchesReferenceOnTheBorder, PointsAnywhereIncludingEdges) {
  std::mt19937 rng(7);
  for (int round = 0; round < 2; ++round) {
    auto s = std::make_unique<Schematic>();
    testing::buildRandom(*s, 100 + round, testing::Layout::Typical, 25, 0);
    addElement(*s, "D", 0, 0, 6, 4, "01", "01");
    addElement(*s, "D", 194, 196, 6, 4, "01", "01");
    std::uniform_int_distribution<int> coord(0, 200), edge(0, 1);
    for (int k = 0; k < 20; ++k) {
      TCons net;
      for (int m = 0; m < 3; ++m) {
        int x = coord(rng), y = coord(rng);
        // About half of the points are moved to column 0 or column 200; the row stays as drawn.
        if (edge(rng)) x = edge(rng) ? 0 : 200;
        net.push_back({x, y});
      }
      if (k % 5 == 0) net.push_back(net[0]);                    // a member on the target's own node
      // The other member may lie on column 200. Its neighbour is then on column 201, off the
      // field, and the two routers must agree on that as well.
      if (k % 7 == 0) net.push_back({net[1].X + 1, net[1].Y});  // a neighbour of another member
      s->NetPoints.push_back(net);
    }
    Router r;
    r.RouteAll(*s);
    const testing::ReferenceGrids ref = testing::referenceRouteAll(*s);
    EXPECT_TRUE(std::equal(ref.wire.begin(), ref.wire.end(), r.WireGrid.data())) << round;
  }
}

}  // namespace
}  // namespace korvex

namespace korvex {
namespace {

// A router that keeps its previous run must give what a fresh one gives after every edit.
TEST(RouterAfterEdits, MatchesAFreshRouterEveryTime) {
  struct Case {
    testing::Layout layout;
    int elements, nets;
  };
  for (const Case& c :
       {Case{testing::Layout::Typical, 40, 60}, Case{testing::Layout::Crowded, 120, 120}}) {
    auto s = std::make_unique<Schematic>();
    testing::buildRandom(*s, 77, c.layout, c.elements, c.nets);
    auto kept = std::make_unique<Router>();
    std::mt19937 rng(5);
    auto uni = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::uint64_t replayed = 0;
    for (int edit = 0; edit < 80; ++edit) {
      switch (uni(0, 5)) {
        case 0:
        case 1: {  // drag an element a little
          TElement& e = s->element(uni(1, s->ElementCount));
          e.X = std::clamp(e.X + uni(-3, 3), 0, 200 - e.Width);
          e.Y = std::clamp(e.Y + uni(-3, 3), 0, 200 - e.Height);
          break;
        }
        case 2:  // nothing moved, as after a click
          break;
        case 3:  // a net goes
          if (!s->NetList.empty())
            s->NetList.erase(s->NetList.begin() + uni(0, static_cast<int>(s->NetList.size()) - 1));
          break;
        case 4: {  // a new connection
          s->NetList.push_back(
              {{uni(1, s->ElementCount), 2}, {uni(1, s->ElementCount), uni(0, 1)}});
          break;
        }
        default:  // members in another order
          if (!s->NetList.empty()) {
            auto& net = s->NetList[static_cast<std::size_t>(
                uni(0, static_cast<int>(s->NetList.size()) - 1))];
            std::reverse(net.begin(), net.end());
          }
      }
      s->RebuildNetPoints();
      kept->RouteAll(*s);
      auto fresh = std::make_unique<Router>();
      fresh->RouteAll(*s);
      ASSERT_EQ(kept->WireGrid, fresh->WireGrid) << "edit " << edit;
      ASSERT_EQ(kept->NetGrid, fresh->NetGrid) << "edit " << edit;
      // Empties what the kept router has drawn while its net grid stays, so the next run must
      // bring back the wires of nets that did not change.
      if (edit % 10 == 0) kept->clearWires();  // the field set-up empties the drawn grid only
    }
    replayed = kept->stats().replayed;
    EXPECT_GT(replayed, 0U);  // the test did exercise the reuse
  }
}

// The last member first meets its net's wiring in the south. Once another member has moved
// north-east, wiring lies nearer to it, though away from every node its first wave expanded.
TEST(RouterAfterEdits, NoticesItsNetsWiringMoveOutsideWhatItRead) {
  Schematic s;
  s.NetPoints = {{{51, 179}, {107, 130}, {128, 124}, {45, 5}}};
  auto kept = std::make_unique<Router>();
  kept->RouteAll(s);
  // In grid steps, (45, 5) is 180 from (51, 179) and 202 from the third point. Moved to (140, 49),
  // the third point is only 95 + 44 = 139 away, and the last member's route has to take notice of
  // it.
  s.NetPoints[0][2] = {140, 49};
  kept->RouteAll(s);
  auto fresh = std::make_unique<Router>();
  fresh->RouteAll(s);
  EXPECT_EQ(kept->WireGrid, fresh->WireGrid);
  EXPECT_EQ(kept->NetGrid, fresh->NetGrid);
}

}  // namespace
}  // namespace korvex
