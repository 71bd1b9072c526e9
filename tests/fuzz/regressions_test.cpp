// Every input a fuzz target ever failed on (tests/data/regressions/<target>/) and the seed
// corpus (tests/data/fuzz/<target>/), through the same checks the fuzz targets run.
#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz_checks.h"
#include "support/file_util.h"

namespace korvex {
namespace {

namespace fs = std::filesystem;

struct Target {
  const char* name;
  std::string (*check)(std::string_view input);
};

class FuzzInputs : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzInputs, AreHandled) {
  int inputs = 0;
  for (const char* kind : {"regressions", "fuzz"}) {
    const fs::path folder = fs::path(KORVEX_TEST_DATA) / kind / GetParam().name;
    if (!fs::is_directory(folder)) continue;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (!entry.is_regular_file() || entry.path().filename() == "README.md") continue;
      ++inputs;
      EXPECT_EQ(GetParam().check(testing::slurp(entry.path())), "") << entry.path();
    }
  }
  EXPECT_GT(inputs, 0) << "no seed inputs for " << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzInputs,
                         ::testing::Values(Target{"schematic_files", fuzz::schematicFiles},
                                           Target{"settings_file", fuzz::settingsFile},
                                           Target{"bitmap_file", fuzz::bitmapFile},
                                           Target{"picture_field", fuzz::pictureField}),
                         [](const ::testing::TestParamInfo<Target>& i) {
                           return std::string(i.param.name);
                         });

// The packing the schematic target reads its three files from.
TEST(FuzzInputs, SchematicInputsSplitIntoTheThreeFiles) {
  const std::string packed = fuzz::packSchematic("ab", "cde", "fghi");
  EXPECT_EQ(packed, std::string("\x02\x00\x03\x00", 4) + "abcdefghi");
}

}  // namespace
}  // namespace korvex
