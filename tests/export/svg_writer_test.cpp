#include "export/svg_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/file_util.h"

namespace korvex {
namespace {

namespace fs = std::filesystem;
using testing::slurp;

const fs::path kData = fs::path(KORVEX_TEST_DATA) / "export";

// A piece of every shape, one at the field's top-left corner where its arms reach outside,
// two junctions, codes that draw nothing, and three pictures whose PNG files end on each of
// base64's three paddings.
FieldDrawing smallField() {
  NodeGrid wires(code::kFree);
  wires(0, 0) = code::kEastSouth;
  wires(1, 0) = code::kWestEast;
  wires(0, 1) = code::kNorthSouth;
  wires(7, 3) = code::kWestEast;
  wires(8, 3) = code::kWestSouth;
  wires(8, 4) = code::kCrossing;
  wires(8, 5) = code::kWestNorth;
  wires(7, 5) = code::kEastNorth;
  wires(7, 4) = code::kJunction;
  wires(9, 4) = code::kBody;
  wires(12, 9) = 42;
  wires(200, 200) = code::kJunction;
  wires(200, 199) = code::kNorthSouth;
  FieldDrawing d;
  addWires(d, wires);
  d.pictures = {{50, 29, 12, 8, slurp(kData / "picture1.png")},
                {100, 78, 7, 9, slurp(kData / "picture2.png")},
                {400, 298, 30, 18, slurp(kData / "picture3.png")}};
  return d;
}

struct SvgCase {
  const char* name;  // also the expected file's
  int gridStep;
  std::int32_t desktop, grid;
  bool withGrid;
  bool empty;  // no wires and no pictures
};

// The expected files are the desktop's SVG export of the same field, byte for byte.
class FieldSvgTest : public ::testing::TestWithParam<SvgCase> {};

TEST_P(FieldSvgTest, WritesTheExpectedFile) {
  const SvgCase& c = GetParam();
  FieldDrawing d = c.empty ? FieldDrawing{} : smallField();
  d.gridStep = c.gridStep;
  d.desktop = c.desktop;
  d.grid = c.grid;
  d.withGrid = c.withGrid;
  const std::string expected = slurp(kData / (std::string(c.name) + ".svg"));
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(fieldSvg(d), expected);
}

// Steps 3, 10, 15 and 20 give pens 1 to 4 pixels thick, centred on a pixel or between two.
INSTANTIATE_TEST_SUITE_P(
    Fields, FieldSvgTest,
    ::testing::Values(SvgCase{"step3_grid", 3, 0xFFFFFF, 0x000000, true, false},
                      SvgCase{"step10_plain", 10, 0xFFFFFF, 0x000000, false, false},
                      SvgCase{"step15_grid_coloured", 15, 0x123456, 0x00AB00, true, false},
                      SvgCase{"step20_plain_coloured", 20, 0xC0FFEE, 0x0000FF, false, false},
                      SvgCase{"nothing_step10_plain", 10, 0xFFFFFF, 0x00AB00, false, true}),
    [](const ::testing::TestParamInfo<SvgCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvex
