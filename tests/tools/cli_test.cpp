#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

#include "support/workbench_fixture.h"

namespace korvex {
namespace {

struct Result {
  int code;
  std::string out;
};

Result run(const std::string& args) {
  const std::string cmd = std::string(KORVEX_CLI) + " " + args + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  std::array<char, 4096> buf;
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  const int status = pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// What the command writes to stderr (stdout is dropped).
Result runForErrors(const std::string& args) {
  const std::string cmd = std::string(KORVEX_CLI) + " " + args + " 2>&1 >/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  std::array<char, 4096> buf;
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  const int status = pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> lines(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  std::string l;
  while (std::getline(in, l)) out.push_back(l);
  return out;
}

class CliTest : public testing::WorkbenchTest {
 protected:
  void SetUp() override {
    WorkbenchTest::SetUp();
    addChip("К155ЛА3");
    bench->addSpecialNode(SpecialKind::Switch);
    bench->addSpecialNode(SpecialKind::Indicator);
    bench->addSpecialNode(SpecialKind::Oscilloscope);
    const int chip = place("D1.1");
    const int sw = place("Переключатель1");
    const int ind = place("Индикатор1");
    const int osc = place("Осциллограф1");
    auto& s = bench->schematic;
    s.element(chip).X = 20;
    s.element(chip).Y = 20;
    s.element(sw).X = 5;
    s.element(sw).Y = 20;
    s.element(ind).X = 40;
    s.element(ind).Y = 21;
    s.element(osc).X = 40;
    s.element(osc).Y = 40;
    s.NetList = {{{sw, 0}, {chip, 0}, {chip, 1}}, {{chip, 2}, {ind, 0}, {osc, 0}}};
    s.changed();
    file = (dir.path() / "c.tsv").string();
    bench->saveAs(file);
    bases = " --bases " + (dir.path() / "bases").string();
  }
  std::string file, bases;
};

TEST_F(CliTest, RoutePrintsBothGridsRowByRow) {
  const Result r = run("route " + file + bases);
  ASSERT_EQ(r.code, 0);
  const auto l = lines(r.out);
  ASSERT_EQ(l.size(), 2U * 202U);
  EXPECT_EQ(l[0], "WireGrid");
  EXPECT_EQ(l[202], "NetGrid");
  bench->open(file);
  bench->reroute();
  for (int y = 0; y <= 200; ++y) {
    std::string wire, net;
    for (int x = 0; x <= 200; ++x) {
      wire += (x ? " " : "") + std::to_string(bench->router.WireGrid(x, y));
      net += (x ? " " : "") + std::to_string(bench->router.NetGrid(x, y));
    }
    ASSERT_EQ(l[static_cast<std::size_t>(1 + y)], wire) << y;
    ASSERT_EQ(l[static_cast<std::size_t>(203 + y)], net) << y;
  }
}

TEST_F(CliTest, SimulatePrintsStateAndWritesAVcd) {
  const std::string vcd = (dir.path() / "run.vcd").string();
  const Result r = run("simulate " + file + " --time 30 --switch Переключатель1=0 --vcd " + vcd + bases);
  ASSERT_EQ(r.code, 0);
  const auto l = lines(r.out);
  ASSERT_EQ(l.size(), 1U + 4U + 2U);
  EXPECT_EQ(l[0], "SimTime 30");
  // The switch is off: the NAND output, low at the start, rises 11 units after time unit 1.
  EXPECT_EQ(l[1], "1 D1.1 state=0 pins=001 trace=-");
  EXPECT_EQ(l[2], "2 Переключатель1 state=0 pins=0 trace=-");
  EXPECT_EQ(l[3], "3 Индикатор1 state=1 pins=1 trace=-");
  EXPECT_EQ(l[4], "4 Осциллограф1 state=1 pins=1 trace=12");
  EXPECT_EQ(l[5], "net 0 level=0");
  EXPECT_EQ(l[6], "net 1 level=1");
  std::ifstream in(vcd);
  std::stringstream text;
  text << in.rdbuf();
  const std::string v = text.str();
  EXPECT_NE(v.find("$timescale 100 ps $end"), std::string::npos);
  EXPECT_NE(v.find("Переключатель1_out1"), std::string::npos);
  EXPECT_NE(v.find("D1.1_out1"), std::string::npos);
  EXPECT_NE(v.find("$var wire 1 # Индикатор1 $end"), std::string::npos);
  // The output rises in the first step of unit 12; the oscilloscope sees it half a unit later.
  EXPECT_NE(v.find("#120\n1\""), std::string::npos);
  EXPECT_NE(v.find("#125\n1#\n1$"), std::string::npos);
}

TEST_F(CliTest, ErrorsExitNonZeroAndWriteNothing) {
  const std::string vcd = (dir.path() / "bad.vcd").string();
  EXPECT_EQ(run("").code, 2);
  EXPECT_EQ(run("simulate " + file).code, 2);
  EXPECT_EQ(run("simulate " + file + " --time x").code, 2);
  EXPECT_EQ(run("frobnicate " + file).code, 2);
  EXPECT_EQ(run("route /nonexistent.tsv" + bases).code, 1);
  EXPECT_EQ(run("simulate " + file + " --time 3 --switch Нет=1 --vcd " + vcd + bases).code, 1);
  EXPECT_FALSE(std::filesystem::exists(vcd));
}

// Saving what was just opened writes the same bytes again, for schematics the program saved:
// empty, with chips partly placed and numbering gaps, with nets and oscilloscopes.
class CliSaveTest : public CliTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(CliSaveTest, GivesTheSameBytesAgain) {
  const std::filesystem::path in =
      std::filesystem::path(KORVEX_TEST_DATA) / "schematics" / GetParam();
  const std::filesystem::path out = dir.path() / "copy.tsv";
  const Result r = runForErrors("save " + in.string() + ".tsv " + out.string() + bases);
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out, "");  // every element placed, every net kept
  for (const char* ending : {"tsv", "esv", "csv"}) {
    EXPECT_EQ(slurp(dir.path() / (std::string("copy.") + ending)),
              slurp(in.string() + "." + ending))
        << ending;
  }
  // Saving over it again changes nothing and leaves no file of its own behind.
  ASSERT_EQ(run("save " + out.string() + " " + out.string() + bases).code, 0);
  for (const char* ending : {"tsv", "esv", "csv"}) {
    EXPECT_EQ(slurp(dir.path() / (std::string("copy.") + ending)),
              slurp(in.string() + "." + ending))
        << ending;
  }
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = e.path().filename().string();
    EXPECT_TRUE(name == "bases" || name.rfind("c.", 0) == 0 || name.rfind("copy.", 0) == 0) << name;
    EXPECT_EQ(name.find(".part"), std::string::npos) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CliSaveTest,
                         ::testing::Values("empty", "half_adder", "gaps", "scopes"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                           return std::string(i.param);
                         });

TEST_F(CliTest, SaveFailsWithOneLineAndWritesNothing) {
  const auto out = dir.path() / "o.tsv";
  Result r =
      runForErrors("save " + (dir.path() / "none.tsv").string() + " " + out.string() + bases);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(lines(r.out).size(), 1U) << r.out;
  EXPECT_NE(r.out.find("none.tsv"), std::string::npos) << r.out;
  EXPECT_FALSE(std::filesystem::exists(out));

  // OUT's net file cannot be replaced: the previous OUT stays whole.
  ASSERT_EQ(run("save " + file + " " + out.string() + bases).code, 0);
  const std::string tree = slurp(out), elements = slurp(dir.path() / "o.esv");
  std::filesystem::remove(dir.path() / "o.csv");
  std::filesystem::create_directories(dir.path() / "o.csv" / "x");
  bench->New();
  bench->saveAs(dir.path() / "other.tsv");
  r = runForErrors("save " + (dir.path() / "other.tsv").string() + " " + out.string() + bases);
  EXPECT_EQ(r.code, 1);
  ASSERT_EQ(lines(r.out).size(), 1U) << r.out;
  EXPECT_NE(r.out.find("o.csv"), std::string::npos) << r.out;
  EXPECT_EQ(slurp(out), tree);
  EXPECT_EQ(slurp(dir.path() / "o.esv"), elements);

  EXPECT_EQ(run("save " + file).code, 2);  // no OUT
}

}  // namespace
}  // namespace korvex
