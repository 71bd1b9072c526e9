#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>

#include "base/text.h"
#include "export/vcd_writer.h"
#include "sim/simulation.h"
#include "support/file_util.h"
#include "support/vcd_compare.h"
#include "support/workbench_fixture.h"
#include "support/workbench_internals.h"
#include "workbench/test_vectors.h"

namespace korvex {
namespace {

struct Result {
  int code;
  std::string out;
};

// Runs a shell command; what it leaves on its stdout is the result's text.
Result runCommand(const std::string& cmd) {
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  std::array<char, 4096> buf;
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  const int status = pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// Runs korvex-cli through the shell with `redirect` after the arguments; it runs in `folder`
// when one is given, behind `wrapper` (such as "timeout 20 ") when one is given.
Result runShell(const std::string& args, const char* redirect, const std::string& folder = {},
                const std::string& wrapper = {}) {
  return runCommand((folder.empty() ? "" : "cd " + folder + " && ") + wrapper +
                    std::string(KORVEX_CLI) + " " + args + " " + redirect);
}

Result run(const std::string& args) { return runShell(args, "2>/dev/null"); }

// What the command writes to stderr (stdout is dropped).
Result runForErrors(const std::string& args) { return runShell(args, "2>&1 >/dev/null"); }

using testing::slurp;

// A final newline adds no empty line, so the size is the number of lines printed.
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
    bench->addSpecialNode(ElementKind::Switch);
    bench->addSpecialNode(ElementKind::Indicator);
    bench->addSpecialNode(ElementKind::Oscilloscope);
    const int chip = place("D1.1");
    const int sw = place("Переключатель1");
    const int ind = place("Индикатор1");
    const int osc = place("Осциллограф1");
    auto& s = inside(*bench).schematic;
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
    bench->saveSchematic(file);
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
  bench->openSchematic(file);
  bench->reroute();
  for (int y = 0; y <= 200; ++y) {
    std::string wire, net;
    for (int x = 0; x <= 200; ++x) {
      wire += (x ? " " : "") + std::to_string(inside(*bench).router.WireGrid(x, y));
      net += (x ? " " : "") + std::to_string(inside(*bench).router.NetGrid(x, y));
    }
    ASSERT_EQ(l[static_cast<std::size_t>(1 + y)], wire) << y;
    ASSERT_EQ(l[static_cast<std::size_t>(203 + y)], net) << y;
  }
}

TEST_F(CliTest, SimulatePrintsStateAndWritesAVcd) {
  const std::string vcd = (dir.path() / "run.vcd").string();
  const Result r =
      run("simulate " + file + " --time 30 --switch Переключатель1=0 --vcd " + vcd + bases);
  ASSERT_EQ(r.code, 0);
  const auto l = lines(r.out);
  // The time, four elements and two nets.
  ASSERT_EQ(l.size(), 1U + 4U + 2U);
  EXPECT_EQ(l[0], "SimTime 30");
  // The switch is off: the NAND output, low at the start, rises 11 units after time unit 1.
  EXPECT_EQ(l[1], "1 D1.1 state=0 pins=001 trace=-");
  EXPECT_EQ(l[2], "2 Переключатель1 state=0 pins=0 trace=-");
  EXPECT_EQ(l[3], "3 Индикатор1 state=1 pins=1 trace=-");
  // The rise is seen in unit 12, which is 1 + 11, and the trace holds that one change.
  EXPECT_EQ(l[4], "4 Осциллограф1 state=1 pins=1 trace=12");
  EXPECT_EQ(l[5], "net 0 level=0");
  EXPECT_EQ(l[6], "net 1 level=1");
  const std::string v = slurp(vcd);
  EXPECT_NE(v.find("$timescale 100 ps $end"), std::string::npos);
  EXPECT_NE(v.find("Переключатель1_out1"), std::string::npos);
  EXPECT_NE(v.find("D1.1_out1"), std::string::npos);
  EXPECT_NE(v.find("$var wire 1 # Индикатор1 $end"), std::string::npos);
  // The output rises in the first step of unit 12; the oscilloscope sees it half a unit later.
  EXPECT_NE(v.find("#120\n1\""), std::string::npos);
  // At 100 ps a tick a time unit is 10 ticks, so unit 12 starts at 120 and its second step is at
  // 125. The mark # is the indicator, as declared above, and $ the oscilloscope.
  EXPECT_NE(v.find("#125\n1#\n1$"), std::string::npos);
}

// A generator of period 2 (one change every unit) drives five oscilloscopes.
class LongRunTest : public testing::WorkbenchTest {
 protected:
  void SetUp() override {
    WorkbenchTest::SetUp();
    bench->addSpecialNode(ElementKind::Generator);
    for (int n = 0; n < 5; ++n) bench->addSpecialNode(ElementKind::Oscilloscope);
    auto& s = inside(*bench).schematic;
    const int gen = place("Генератор1");
    s.element(gen).TimeHL = 1;
    s.element(gen).TimeLH = 1;
    TConns net{{gen, 0}};
    for (int n = 1; n <= 5; ++n) {
      const int osc = place("Осциллограф" + std::to_string(n));
      s.element(osc).X = 20;
      s.element(osc).Y = 8 * n;
      net.push_back({osc, 0});
    }
    s.NetList = {net};
    s.changed();
    file = (dir.path() / "scopes5.tsv").string();
    bench->saveSchematic(file);
    bases = " --bases " + (dir.path() / "bases").string();
  }
  std::string file, bases;
};

// Far more changes than a trace holds: every one is printed, streamed, in the same format;
// the short run's lines are the long run's beginning.
TEST_F(LongRunTest, SimulatePrintsEveryChangeOfARunLongerThanTheHistory) {
  const long units = 3 * static_cast<long>(TraceHistory::kKept) + 77;
  const Result r = run("simulate " + file + " --time " + std::to_string(units) + bases);
  ASSERT_EQ(r.code, 0);
  const auto l = lines(r.out);
  ASSERT_EQ(l.size(), 1U + 6U + 1U);
  EXPECT_EQ(l[0], "SimTime " + std::to_string(units));
  const Result brief = run("simulate " + file + " --time 5" + bases);
  ASSERT_EQ(brief.code, 0);
  const auto b = lines(brief.out);
  ASSERT_EQ(b.size(), l.size());
  for (int n = 1; n <= 5; ++n) {
    const std::string& line = l[static_cast<std::size_t>(1 + n)];
    const std::string head = std::to_string(1 + n) + " Осциллограф" + std::to_string(n) + " state=";
    ASSERT_EQ(line.rfind(head, 0), 0U) << line.substr(0, 80);
    std::string expected = " trace=";
    for (long t = 0; t < units; ++t) expected += (t ? "," : "") + std::to_string(t);
    EXPECT_EQ(line.substr(line.find(" trace=")), expected) << n;
    const std::string& shortLine = b[static_cast<std::size_t>(1 + n)];
    EXPECT_EQ(shortLine.substr(shortLine.find(" trace=")), " trace=0,1,2,3,4");
  }
}

// Three million units print 114 MB; the run and its output fit in 100 MB of address space.
TEST_F(LongRunTest, ALongRunsMemoryDoesNotGrowWithItsLength) {
  const Result r =
      runCommand("(ulimit -v 100000; " + std::string(KORVEX_CLI) + " simulate " + file +
                 " --time 3000000" + bases + " 2>&1; echo \" exit=$?\") | tail -c 60");
  ASSERT_EQ(r.code, 0);
  EXPECT_NE(r.out.find(",2999998,2999999\nnet 0 level="), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" exit=0\n"), std::string::npos) << r.out;
}

// A full disk under stdout was a silent success.
TEST_F(CliTest, AnOutputThatCannotBeWrittenIsAnError) {
  for (const std::string& args :
       {"simulate " + file + " --time 30", "route " + file, std::string("library")}) {
    SCOPED_TRACE(args);
    const Result r = runShell(args + bases, "2>&1 >/dev/full");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "korvex-cli: Не удалось записать вывод: на диске нет места\n");
  }
}

TEST_F(CliTest, ErrorsExitNonZeroAndWriteNothing) {
  const std::string vcd = (dir.path() / "bad.vcd").string();
  EXPECT_EQ(run("").code, 2);
  // Correct but for the missing --time, so this is a usage error and not a failure of the command.
  EXPECT_EQ(run("simulate " + file).code, 2);
  EXPECT_EQ(run("simulate " + file + " --time x").code, 2);
  EXPECT_EQ(run("frobnicate " + file).code, 2);
  EXPECT_EQ(run("route /nonexistent.tsv" + bases).code, 1);
  // The switch name does not exist in the schematic; the run fails before the VCD file is created.
  EXPECT_EQ(run("simulate " + file + " --time 3 --switch Нет=1 --vcd " + vcd + bases).code, 1);
  EXPECT_FALSE(std::filesystem::exists(vcd));
}

// A dump that cannot be written says why, as the system tells it.
TEST_F(CliTest, ADumpThatCannotBeWrittenSaysWhy) {
  testing::spit(dir.path() / "plain", "x");
  const std::pair<std::filesystem::path, const char*> cases[] = {
      {dir.path() / "none" / "run.vcd", "нет такого файла или папки"},
      {dir.path() / "plain" / "run.vcd", "часть пути не является папкой"},
  };
  for (const auto& [vcd, reason] : cases) {
    const Result r = runForErrors("simulate " + file + " --time 3 --vcd " + vcd.string() + bases);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out,
              "korvex-cli: Не удалось записать файл «" + vcd.string() + "»: " + reason + "\n");
  }
}

// The check prints nothing for a sound schematic; a short makes it exit 1, with the inputs
// left free and a chip node whose chip the library lacks listed after it.
TEST_F(CliTest, CheckListsFindingsOneALineAndExitsOneOnAShort) {
  Result r = run("check " + file + bases);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "");

  auto& s = inside(*bench).schematic;
  s.NetList = {{{1, 2}, {3, 0}, {4, 0}, {2, 0}}};
  s.changed();
  TreeNode* group = inside(*bench).tree.insert(nullptr, 0, "К155ЛА99", kIconGroup);
  inside(*bench).tree.insert(group, -1, "D9", kIconNotPlaced);
  const std::string bad = (dir.path() / "bad.tsv").string();
  bench->saveSchematic(bad);
  r = run("check " + bad + bases);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out,
            "short\t0\tD1.1:out1\tПереключатель1:out1\n"
            "unconnected\tD1.1:in1\n"
            "unconnected\tD1.1:in2\n"
            "missing-chip\tD9\tК155ЛА99\n");

  EXPECT_EQ(run("check /nonexistent.tsv" + bases).code, 2);
  EXPECT_EQ(run("check").code, 2);
}

// Saving what was just opened writes the same bytes again, for schematics the program saved:
// empty, with chips partly placed and numbering gaps, with nets and oscilloscopes.
class CliSaveTest : public CliTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(CliSaveTest, GivesTheSameBytesAgain) {
  // The parameter is a base name without an ending, since a schematic is three files: tsv, esv and
  // csv.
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
    // Besides the library folder, the directory may hold just the fixture's files, which start
    // with "c.", and the copies.
    EXPECT_TRUE(name == "bases" || name.rfind("c.", 0) == 0 || name.rfind("copy.", 0) == 0) << name;
    EXPECT_EQ(name.find(".part"), std::string::npos) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CliSaveTest,
                         ::testing::Values("empty", "half_adder", "gaps", "scopes"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                           // Test names may hold only letters, digits and underscores, so new data
                           // files should be named that way.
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
  bench->newSchematic();
  bench->saveSchematic(dir.path() / "other.tsv");
  r = runForErrors("save " + (dir.path() / "other.tsv").string() + " " + out.string() + bases);
  EXPECT_EQ(r.code, 1);
  ASSERT_EQ(lines(r.out).size(), 1U) << r.out;
  EXPECT_NE(r.out.find("o.csv"), std::string::npos) << r.out;
  EXPECT_EQ(slurp(out), tree);
  EXPECT_EQ(slurp(dir.path() / "o.esv"), elements);

  EXPECT_EQ(run("save " + file).code, 2);  // no OUT
}

std::string le32(std::int32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i)
    s.push_back(static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF));
  return s;
}

// A copy that lost part of the schematic is no copy: a save whose load had to drop anything
// writes nothing, names what would be lost and fails. A repeated member is no loss.
TEST_F(CliTest, SaveWritesNothingWhenTheLoadDroppedAnything) {
  struct Case {
    const char* name;
    const char* ending;  // the file that is changed
    std::string appended;
    const char* lost;  // in the message, or null when the save goes ahead
  };
  const auto record = [](const std::string& name) {
    return le32(1) + le32(1) + std::string(1, static_cast<char>(name.size())) + name +
           std::string(31 - name.size(), '\0');
  };
  const std::vector<Case> cases = {
      {"unplaced", "esv", record("None"), "не найден в дереве"},
      {"group", "esv", record(toCp1251("К155ЛА3")), "ничего не разместили"},
      {"cut", "csv", "abc", "обрывается посреди записи"},
      {"beyond", "csv", le32(9) + le32(0) + le32(1) + le32(0) + le32(0) + le32(0),
       "короче, чем нужно соединениям"},
      {"repeated", "csv",
       le32(1) + le32(0) + le32(1) + le32(0) + le32(2) + le32(0) + le32(0) + le32(0), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path in = dir.path() / (std::string(c.name) + ".tsv");
    for (const char* e : {"tsv", "esv", "csv"}) {
      std::string bytes = slurp(dir.path() / (std::string("c.") + e));
      if (std::string(e) == c.ending) bytes += c.appended;
      testing::spit(dir.path() / (std::string(c.name) + "." + e), bytes);
    }
    const std::filesystem::path out = dir.path() / (std::string(c.name) + "-copy.tsv");
    const Result r = runForErrors("save " + in.string() + " " + out.string() + bases);
    const std::vector<std::string> said = lines(r.out);
    if (!c.lost) {
      EXPECT_EQ(r.code, 0) << r.out;
      ASSERT_EQ(said.size(), 1U) << r.out;
      EXPECT_NE(said[0].find("warning: Из файла"), std::string::npos) << r.out;
      EXPECT_NE(said[0].find("повторных участников соединений: 1"), std::string::npos) << r.out;
      // The copy holds the net once: its two other members.
      EXPECT_EQ(
          slurp(dir.path() / (std::string(c.name) + "-copy.csv")),
          slurp(dir.path() / "c.csv") + le32(1) + le32(0) + le32(2) + le32(0) + le32(0) + le32(0));
      continue;
    }
    EXPECT_EQ(r.code, 1);
    ASSERT_GE(said.size(), 2U) << r.out;
    EXPECT_NE(r.out.find(c.lost), std::string::npos) << r.out;
    EXPECT_NE(said.back().find("«" + out.string() + "» не записан"), std::string::npos) << r.out;
    for (const char* e : {"tsv", "esv", "csv", "tsv.journal"}) {
      EXPECT_FALSE(std::filesystem::exists(dir.path() / (std::string(c.name) + "-copy." + e))) << e;
    }
  }
}

// A pipe or a device as one of the three files is refused at once, naming it; the pipe
// would block for ever, the device would be read until memory ran out.
TEST_F(CliTest, SpecialFilesAreRefusedNamingThem) {
  for (const char* ending : {"tsv", "esv", "csv"}) {
    for (const char* special : {"fifo", "/dev/zero"}) {
      SCOPED_TRACE(std::string(ending) + " " + special);
      const auto base = dir.path() / "sp.";
      for (const char* e : {"tsv", "esv", "csv"}) {
        std::filesystem::remove(base.string() + e);
        std::filesystem::copy_file(dir.path() / (std::string("c.") + e), base.string() + e);
      }
      const std::string target = base.string() + ending;
      std::filesystem::remove(target);
      if (std::string(special) == "fifo") {
        ASSERT_EQ(::mkfifo(target.c_str(), 0644), 0);
      } else {
        std::filesystem::create_symlink(special, target);
      }
      const Result r =
          runShell("route " + base.string() + "tsv" + bases, "2>&1 >/dev/null", {}, "timeout 20 ");
      EXPECT_EQ(r.code, 1) << r.out;
      EXPECT_EQ(lines(r.out).size(), 1U) << r.out;
      EXPECT_NE(r.out.find("«" + target + "»: это не обычный файл"), std::string::npos) << r.out;
    }
  }
}

// An OUT that names no file, or too short to keep a base before the ending, would write files
// called "tsv", "esv" and "csv".
TEST_F(CliTest, SaveToANameThatNamesNoSchematicFileIsRefused) {
  const std::filesystem::path sub = dir.path() / "sub";
  std::filesystem::create_directory(sub);
  for (const std::string& out : {std::string("''"), sub.string() + "/", sub.string() + "/.",
                                 sub.string() + "/..", sub.string() + "/ab"}) {
    const Result r = runShell("save " + file + " " + out + bases, "2>&1 >/dev/null", sub.string());
    EXPECT_EQ(r.code, 1) << out;
    EXPECT_NE(r.out.find("не называет файл схемы"), std::string::npos) << r.out;
    EXPECT_TRUE(std::filesystem::is_empty(sub)) << out;
  }
  for (const char* f : {"tsv", "esv", "csv"})
    EXPECT_FALSE(std::filesystem::exists(dir.path() / f)) << f;
}

struct Output {
  int code;
  std::string out, err;
};

// Runs korvex-cli with args, FILE and BASES replaced by the fixture's schematic and library.
Output runIn(const std::filesystem::path& dir, std::string args, const std::string& file,
             const std::string& bases) {
  for (const auto& [word, value] : {std::pair{"FILE", file}, std::pair{"BASES", bases}}) {
    // The search goes on after the inserted value, so a path that holds the placeholder word is
    // not replaced again without end.
    for (std::size_t at = 0; (at = args.find(word, at)) != std::string::npos; at += value.size()) {
      args.replace(at, std::string_view(word).size(), value);
    }
  }
  // A file of its own keeps stderr apart from stdout, so a test can check both from one run.
  const auto err = dir / "stderr.txt";
  const Result r = runShell(args, ("2>" + err.string()).c_str());
  return {r.code, r.out, slurp(err)};
}

class CliLibraryTest : public CliTest {
 protected:
  Output cli(const std::string& args) {
    return runIn(dir.path(), args, file, (dir.path() / "bases").string());
  }
};

TEST_F(CliLibraryTest, ListsEveryChipWithItsElementFunctionAndDelays) {
  // A chip of the user's: spaces, a fractional count, no delays, an element that is missing.
  library.microchips.AppendRecord("Моя серия");
  library.microchips.setText("Type", "КМОП\tбыстрая");
  library.microchips.setField("Elem_Count", Cell::ofNumber(2.5));
  library.microchips.setText("Elem_name", "Нет такого");
  library.microchips.Post();
  // Only line 0 of a script is the function.
  ASSERT_TRUE(library.findChip("К155ЛИ1"));
  library.elements.Edit();
  library.elements.setText("Script", "Y=1&2\r\nвторая строка");
  library.elements.Post();

  const Output r = cli("library --bases BASES");
  ASSERT_EQ(r.code, 0) << r.err;
  const auto l = lines(r.out);
  ASSERT_EQ(l.size(), 1U + 18U);
  EXPECT_EQ(l[0],
            "Mark\tType\tElem_Count\tElem_name\tInt_Define\tExt_Define\tFunction\tReact_Time_"
            "LH\tReact_Time_HL");
  EXPECT_EQ(l[4], "К155ЛА1\tТТЛ\t2\t4И-НЕ\t11011\t00100\t~1+~2+~3+~4\t12\t8");
  EXPECT_EQ(l[6], "К155ЛА3\tТТЛ\t4\t2И-НЕ\t101\t010\t~1+~2\t11\t7");
  EXPECT_EQ(l[10], "К155ЛИ1\tТТЛ\t4\t2И\t101\t010\t1&2\t18\t12");
  EXPECT_EQ(l[15], "К155ЛП5\tТТЛ\t4\t2ИСКЛ-ИЛИ\t101\t010\t1^2\t15\t11");
  // A subcircuit chip: its element names itself after "@".
  EXPECT_EQ(l[17], "К155ТМ2\tТТЛ\t2\tD-триггер\t01111\t011\t@D-триггер\t0\t0");
  EXPECT_EQ(l[18], "Моя серия\tКМОП быстрая\t2.5\tНет такого\t\t\t\t\t");
  for (std::size_t i = 1; i < l.size(); ++i) {
    EXPECT_EQ(std::count(l[i].begin(), l[i].end(), '\t'), 8) << l[i];
    if (i > 1) {
      EXPECT_LT(l[i - 1], l[i]);  // by marking
    }
  }
  EXPECT_EQ(r.err, "warning: элемента «Нет такого» микросхемы Моя серия нет в базе элементов\n");
}

struct BasesCase {
  const char* name;
  const char* args;
  const char* canonical;  // the same command with --bases last
  const char* shows;      // a line only the test's library gives
};

// gtest finds this by the type's namespace and prints the case's name in messages instead of the
// raw bytes of the struct.
void PrintTo(const BasesCase& c, std::ostream* os) { *os << c.name; }

class CliBasesTest : public CliLibraryTest, public ::testing::WithParamInterface<BasesCase> {};

// The test's library differs from the one beside the program: its two-input NAND is an AND.
TEST_P(CliBasesTest, EveryCommandTakesTheLibraryFolderAnywhere) {
  // Moves the element table to 2И-НЕ, whose function is then changed for the chips that use it.
  ASSERT_TRUE(library.findChip("К155ЛА3"));
  library.elements.Edit();
  library.elements.setText("Script", "Y=1&2");
  library.elements.Post();
  const Output r = cli(GetParam().args);
  ASSERT_EQ(r.code, 0) << r.err;
  // The position of --bases must not change the output by a single byte.
  EXPECT_EQ(r.out, cli(GetParam().canonical).out);
  const auto l = lines(r.out);
  // In the simulate cases the switch is off: an AND keeps the oscilloscope low with an empty
  // trace, where the NAND would give state=1 and trace=12.
  EXPECT_NE(std::find(l.begin(), l.end(), GetParam().shows), l.end()) << r.out.substr(0, 300);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, CliBasesTest,
    ::testing::Values(
        BasesCase{"LibraryLast", "library --bases BASES", "library --bases BASES",
                  "К155ЛА3\tТТЛ\t4\t2И-НЕ\t101\t010\t1&2\t11\t7"},
        BasesCase{"LibraryFirst", "--bases BASES library", "library --bases BASES",
                  "К155ЛА3\tТТЛ\t4\t2И-НЕ\t101\t010\t1&2\t11\t7"},
        BasesCase{"SimulateFirst", "--bases BASES simulate FILE --time 30",
                  "simulate FILE --time 30 --bases BASES", "4 Осциллограф1 state=0 pins=0 trace=-"},
        BasesCase{"SimulateBetweenOptions",
                  "simulate FILE --time 30 --bases BASES --switch Переключатель1=0",
                  "simulate FILE --time 30 --switch Переключатель1=0 --bases BASES",
                  "4 Осциллограф1 state=0 pins=0 trace=-"},
        BasesCase{"RouteFirst", "--bases BASES route FILE", "route FILE --bases BASES", "WireGrid"},
        BasesCase{"RouteBeforeTheFile", "route --bases BASES FILE", "route FILE --bases BASES",
                  "WireGrid"}),
    [](const ::testing::TestParamInfo<BasesCase>& info) { return std::string(info.param.name); });

// The fixture's schematic holds an oscilloscope; without it it makes a chip: the switch into
// a NAND with both inputs, its output on the indicator.
TEST_F(CliLibraryTest, ChipAddsASchematicToTheLibraryOrSaysWhyNot) {
  const Output osc = cli("chip FILE --mark МОЯ --bases BASES");
  EXPECT_EQ(osc.code, 1);
  EXPECT_NE(osc.err.find("осциллограф"), std::string::npos) << osc.err;

  bench->selectNode(node("Осциллограф1"));
  bench->deleteSelectedNode();
  bench->saveSchematic(file);
  const Output made = cli("chip FILE --mark МОЯ --name \"Мой элемент\" --bases BASES");
  ASSERT_EQ(made.code, 0) << made.err;
  const Output listed = cli("library --bases BASES");
  EXPECT_NE(listed.out.find("МОЯ\tСхема\t1\tМой элемент\t01\t01\t@Мой элемент\t0\t0\n"),
            std::string::npos)
      << listed.out;

  const Output again = cli("chip FILE --mark МОЯ --name Другой --bases BASES");
  EXPECT_EQ(again.code, 1);
  EXPECT_NE(again.err.find("«МОЯ» уже есть"), std::string::npos) << again.err;
  EXPECT_EQ(cli("chip FILE --bases BASES").code, 2);

  // No indicator, then no switch.
  bench->selectNode(node("Индикатор1"));
  bench->deleteSelectedNode();
  bench->saveSchematic(file);
  const Output noIndicator = cli("chip FILE --mark ДРУГАЯ --bases BASES");
  EXPECT_EQ(noIndicator.code, 1);
  EXPECT_NE(noIndicator.err.find("индикатора"), std::string::npos) << noIndicator.err;
  bench->selectNode(node("Переключатель1"));
  bench->deleteSelectedNode();
  bench->saveSchematic(file);
  const Output noSwitch = cli("chip FILE --mark ДРУГАЯ --bases BASES");
  EXPECT_EQ(noSwitch.code, 1);
  EXPECT_NE(noSwitch.err.find("переключателя"), std::string::npos) << noSwitch.err;
}

// A usage error gives its line and then the usage, as it always has; a failure one line.
TEST_F(CliLibraryTest, ErrorsGiveTheirExitCodeAndMessage) {
  struct Case {
    const char* args;
    int code;
    const char* message;  // the first line
  };
  // Taken from the program itself, so the checks below follow the help text when it changes; its
  // first line alone is fixed here.
  const std::string usage = cli("--help").out;
  ASSERT_EQ(usage.rfind("usage: korvex-cli route FILE.tsv [--bases DIR]\n", 0), 0U) << usage;
  for (const Case& c :
       {Case{"", 2, "korvex-cli: a command and a file are needed"},
        Case{"route", 2, "korvex-cli: a command and a file are needed"},
        Case{"--bases BASES", 2, "korvex-cli: a command and a file are needed"},
        Case{"library extra --bases BASES", 2,
             "korvex-cli: library takes no other argument: extra"},
        Case{"library --bases", 2, "korvex-cli: --bases needs a value"},
        Case{"frobnicate FILE --bases BASES", 2, "korvex-cli: unknown command frobnicate"},
        Case{"simulate FILE --bases BASES", 2, "korvex-cli: simulate needs --time N"},
        Case{"library --bases /nonexistent", 1, nullptr},
        Case{"route /nonexistent.tsv --bases BASES", 1, nullptr}}) {
    const Output r = cli(c.args);
    EXPECT_EQ(r.code, c.code) << c.args;
    EXPECT_EQ(r.out, "") << c.args;
    if (c.message) {
      // Compares the whole of stderr: the message, a newline and the usage, with nothing before or
      // after.
      EXPECT_EQ(r.err, c.message + std::string("\n") + usage) << c.args;
    } else {
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.args << ": " << r.err;
      EXPECT_EQ(r.err.rfind("korvex-cli: ", 0), 0U) << c.args << ": " << r.err;
    }
  }
  // Comes after the loop, because the cases there share this library folder.
  std::filesystem::remove(dir.path() / "bases" / "microchips.db");
  const Output r = cli("library --bases BASES");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("microchips.db"), std::string::npos) << r.err;
  // Help needs neither a file nor a library and is not an error.
  EXPECT_EQ(cli("--help").code, 0);
}

// The half adder of the test data: Переключатель1 and Переключатель2 in, the sum on Индикатор1
// and the carry on Индикатор2.
class CliTableTest : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    adder = (std::filesystem::path(KORVEX_TEST_DATA) / "schematics" / "half_adder.tsv").string();
  }
  std::string table(const std::string& name, const std::string& text) {
    const auto path = dir.path() / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  std::string adder;
};

TEST_F(CliTableTest, APassingTablePrintsOnlyItsSummary) {
  const std::string cases = table("pass.txt",
                                  "# half adder\n"
                                  "Переключатель1 Переключатель2 | Индикатор1 Индикатор2\n"
                                  "0 0 | 0 0\n"
                                  "0\t1 |\t1 0\n"
                                  "\n"
                                  "1 0|1 0\n"
                                  "1 1 | 0 1 @60\n"
                                  "1 1 | x 1\n");
  const Result r = run("test " + cases + " " + adder + bases);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, adder + ": ok, 0 of 5 cases failed\n");
}

// Each case starts where the one before left the circuit: five units are too few for the carry
// to fall, so the case after "1 1" still shows it.
TEST_F(CliTableTest, AFailingTablePrintsEachFailingRowAsWrittenWithWhatItShowed) {
  const std::string cases = table("fail.txt",
                                  "Переключатель1 Переключатель2 | Индикатор1 Индикатор2\n"
                                  "1 1 | 0 1\n"
                                  "0 1 | 1 0 @5\n"
                                  "1 0 | 0 0\n"
                                  "0 0 | 0 x\n");
  const Result r = run("test " + cases + " " + adder + bases);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, adder + ":3: 0 1 | 1 0 @5  got 0 1\n" + adder + ":4: 1 0 | 0 0  got 1 0\n" +
                       adder + ": FAIL, 2 of 4 cases failed\n");
}

TEST_F(CliTableTest, SeveralFilesGiveOneSummaryEachAndFailWhenAnyFails) {
  const std::string cases = table("pass.txt",
                                  "Переключатель1 Переключатель2 | Индикатор1 Индикатор2\n"
                                  "1 1 | 0 1\n");
  Result r = run("test " + cases + " " + adder + " " + adder + bases);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(lines(r.out), (std::vector<std::string>{adder + ": ok, 0 of 1 cases failed",
                                                    adder + ": ok, 0 of 1 cases failed"}));
  // The fixture's circuit has no Переключатель2 and no Индикатор2; a missing file says so too.
  const std::string missing = (dir.path() / "none.tsv").string();
  r = run("test " + cases + " " + file + " " + adder + " " + missing + bases);
  EXPECT_EQ(r.code, 1);
  const auto l = lines(r.out);
  ASSERT_EQ(l.size(), 3U) << r.out;
  EXPECT_EQ(l[0].rfind(file + ": FAIL, ", 0), 0U) << l[0];
  EXPECT_NE(l[0].find("Переключатель2"), std::string::npos) << l[0];
  EXPECT_EQ(l[1], adder + ": ok, 0 of 1 cases failed");
  EXPECT_EQ(l[2].rfind(missing + ": FAIL, ", 0), 0U) << l[2];
}

TEST_F(CliTableTest, UsageAndTableErrorsExitWithTwoAndRunNothing) {
  const std::string good = table("good.txt", "Переключатель1 | Индикатор1\n1 | 1\n");
  for (const auto& [args, says] : std::vector<std::pair<std::string, std::string>>{
           {"test", "test needs CASES and at least one FILE.tsv"},
           {"test " + good, "test needs CASES and at least one FILE.tsv"},
           {"test " + good + " " + adder + " --frob", "unknown option --frob"},
           {"test " + good + " " + adder + " --bases", "--bases needs a value"},
           {"test " + (dir.path() / "none.txt").string() + " " + adder, "none.txt"},
           {"test " + table("t1.txt", "# only a comment\n") + " " + adder, "нет строки"},
           {"test " + table("t2.txt", "A B | C\n0 1 | 1 1\n") + " " + adder, "строка 2"},
           {"test " + table("t3.txt", "A | C\n2 | 1\n") + " " + adder, "строка 2"},
           {"test " + table("t4.txt", "A | C\n1 | 1 @x\n") + " " + adder, "строка 2"},
           {"test " + table("t5.txt", "A C\n") + " " + adder, "строка 1"},
           {"verilog", "verilog needs one FILE.tsv"},
           {"verilog " + adder + " -o", "-o needs a value"}}) {
    const Result r = runShell(bases + " " + args, "2>&1");
    EXPECT_EQ(r.code, 2) << args << ": " << r.out;
    EXPECT_NE(r.out.find(says), std::string::npos) << args << ": " << r.out;
  }
}

TEST_F(CliTableTest, TheLibraryFolderMayComeFirst) {
  const std::string cases =
      table("pass.txt", "Переключатель1 Переключатель2 | Индикатор2\n1 1 | 1\n");
  EXPECT_EQ(run(bases + " test " + cases + " " + adder).out,
            run("test " + cases + " " + adder + bases).out);
  EXPECT_EQ(run(bases + " verilog " + adder).out, run("verilog " + adder + bases).out);
}

// The netlist Icarus Verilog runs beside `simulate --vcd`: a generator and a switch through
// three NANDs, the switch's level given to Icarus as the bench's parameter. After the start-up
// (outputs start low in the step, unknown in Verilog) the wires change at the same times.
TEST_F(CliTableTest, VerilogRunsInIcarusAsSimulateRunsIt) {
  const std::string out = (dir.path() / "adder.v").string();
  ASSERT_EQ(run("verilog " + adder + " -o " + out + bases).code, 0);
  const std::string v = slurp(out);
  EXPECT_EQ(run("verilog " + adder + bases).out, v);
  EXPECT_NE(v.find("`timescale 1ns/1ns"), std::string::npos);
  EXPECT_NE(v.find("module half_adder(\n  input wire e1_out1,  // Переключатель1\n"),
            std::string::npos)
      << v;
  EXPECT_NE(v.find("  wire e3_out1;  // D1.1\n"), std::string::npos) << v;
  EXPECT_NE(v.find("nand #(11, 7) g3_out1(e3_out1, e1_out1, e2_out1);"), std::string::npos) << v;
  EXPECT_EQ(runForErrors("verilog " + (dir.path() / "none.tsv").string() + bases).code, 1);
  if (!testing::icarusInstalled()) GTEST_SKIP() << "Icarus Verilog is not installed";

  bench->addSpecialNode(ElementKind::Generator);
  const int gen = place("Генератор1");
  const int second = place("D1.2"), third = place("D1.3");
  auto& sch = inside(*bench).schematic;
  // The fixture's NAND (element 1) gets the generator and the switch (element 2), the next
  // NAND inverts it, and the third takes it and the switch again.
  sch.NetList = {{{gen, 0}, {1, 0}},
                 {{2, 0}, {1, 1}, {third, 1}},
                 {{1, 2}, {second, 0}, {second, 1}},
                 {{second, 2}, {third, 0}},
                 {{third, 2}, {3, 0}, {4, 0}}};
  sch.changed();
  const std::string circuit = (dir.path() / "gen.tsv").string();
  bench->saveSchematic(circuit);
  ASSERT_EQ(run("verilog " + circuit + " -o " + out + bases).code, 0);
  const std::string d = dir.path().string(), units = "1000";
  ASSERT_EQ(testing::shell("iverilog -Pgen_bench.e2_level=1 -o " + d + "/a.vvp " + out), 0)
      << slurp(out);
  ASSERT_EQ(testing::shell("vvp -n " + d + "/a.vvp +units=" + units + " +vcd=" + d +
                           "/icarus.vcd >/dev/null"),
            0);
  ASSERT_EQ(run("simulate " + circuit + " --time " + units + " --switch Переключатель1=1 --vcd " +
                d + "/korvex.vcd" + bases)
                .code,
            0);
  bench->openSchematic(circuit);
  const Schematic& s = bench->model();
  const auto korvex = testing::readVcd(slurp(d + "/korvex.vcd"));
  const auto icarus = testing::readVcd(slurp(d + "/icarus.vcd"));
  ASSERT_GE(korvex.size(), s.NetList.size());
  const std::vector<testing::VcdVar> nets(
      korvex.begin(), korvex.begin() + static_cast<std::ptrdiff_t>(s.NetList.size()));
  ASSERT_EQ(testing::firstShortPulse(s, nets, 0), std::numeric_limits<double>::infinity());
  const auto from = static_cast<double>(settleUnits(s));
  int compared = 0;
  for (std::size_t n = 0; n < nets.size(); ++n) {
    const std::string wire = testing::driverWire(s, static_cast<int>(n));
    const testing::VcdVar* w = testing::findVar(icarus, wire);
    ASSERT_NE(w, nullptr) << wire;
    EXPECT_EQ(testing::compareWaves(nets[n].wave, w->wave, 1.0, from, 1000), "") << wire;
    compared += nets[n].wave.size() > 4 ? 1 : 0;
  }
  EXPECT_EQ(compared, 4);
}

// Schematics with subcircuits; as netlists, each definition a module of its own and each
// placed one an instance, run by Icarus beside `simulate --vcd`.
class CliSubcircuitTest : public testing::WorkbenchTest {
 protected:
  void SetUp() override {
    WorkbenchTest::SetUp();
    bases = " --bases " + (dir.path() / "bases").string();
  }
  int generator(int high, int low) {
    const int e = place(bench->addSpecialNode(ElementKind::Generator)->Text);
    bench->setGeneratorPeriods(e, std::to_string(high), std::to_string(low));
    return e;
  }
  int special(ElementKind kind) { return place(bench->addSpecialNode(kind)->Text); }
  std::string save(const std::string& name) {
    const std::string file = (dir.path() / (name + ".tsv")).string();
    bench->saveSchematic(file);
    return file;
  }
  // The netlist of `file`, with its module and its bench.
  std::string netlist(const std::string& file) {
    const Result r = run("verilog " + file + bases);
    EXPECT_EQ(r.code, 0) << file;
    return r.out;
  }

  // Runs `file` (every switch on) for `units` units both ways and expects each net's driving
  // wire to change at the same times from `from` on, once the start-up from low outputs (which
  // Verilog starts unknown) is over, and the run to have no function pulse shorter than a
  // gate's delay from then on, inside the subcircuits too; the same for the nets inside each
  // placed subcircuit, in its scope of both dumps. Returns how many of the schematic's wires
  // changed more than twice.
  int compareWithIcarus(const std::string& file, int units, double from) {
    const std::string d = dir.path().string(), n = std::to_string(units);
    const std::string top = std::filesystem::path(file).stem().string();
    std::ofstream(d + "/n.v", std::ios::binary) << netlist(file);
    bench->openSchematic(file);
    const Schematic& s = bench->model();
    std::string levels, switches;
    for (int i = 1; i <= s.ElementCount; ++i) {
      if (s.element(i).kind() != ElementKind::Switch) continue;
      levels += " -P" + top + "_bench.e" + std::to_string(i) + "_level=1";
      switches += " --switch " + s.element(i).Name + "=1";
    }
    EXPECT_EQ(testing::shell("iverilog" + levels + " -o " + d + "/n.vvp " + d + "/n.v"), 0)
        << slurp(d + "/n.v");
    EXPECT_EQ(testing::shell("vvp -n " + d + "/n.vvp +units=" + n + " +vcd=" + d +
                             "/icarus.vcd >/dev/null"),
              0);
    EXPECT_EQ(
        run("simulate " + file + " --time " + n + switches + " --vcd " + d + "/korvex.vcd" + bases)
            .code,
        0);

    // The gates the step runs, run again on their own for their functions' pulses.
    const auto flat = testing::flatCopy(bench->flatCircuit());
    Simulation sim{*flat};
    sim.SimReset();
    for (int i = 1; i <= flat->ElementCount; ++i) {
      if (flat->element(i).kind() == ElementKind::Switch) flat->element(i).State = true;
    }
    {
      VcdFile vcd(sim, d + "/flat.vcd");
      sim.runUnits(units);
      vcd.finish();
    }
    auto flatNets = testing::readVcd(slurp(d + "/flat.vcd"));
    flatNets.resize(flat->NetList.size());
    EXPECT_EQ(testing::firstShortPulse(*flat, flatNets, from),
              std::numeric_limits<double>::infinity());

    const auto korvex = testing::readVcd(slurp(d + "/korvex.vcd"));
    const auto icarus = testing::readVcd(slurp(d + "/icarus.vcd"));
    EXPECT_GE(korvex.size(), s.NetList.size());
    int compared = 0;
    for (std::size_t k = 0; k < s.NetList.size() && k < korvex.size(); ++k) {
      const std::string wire = testing::driverWire(s, static_cast<int>(k));
      if (wire.empty()) continue;
      const testing::VcdVar* w = testing::findVar(icarus, wire, top + "_bench.dut");
      EXPECT_NE(w, nullptr) << wire;
      if (!w) continue;
      EXPECT_EQ(testing::compareWaves(korvex[k].wave, w->wave, 1.0, from, units), "") << wire;
      compared += korvex[k].wave.size() > 2 ? 1 : 0;
    }

    // The nets inside each placed subcircuit, listed in its scope of the dump in the order of
    // its definition's nets, against the wires of its instance.
    const auto underscores = [](std::string name) {
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    };
    const auto inside = [&](auto&& self, const SubcircuitDef& def, const std::string& ours,
                            const std::string& theirs) -> void {
      std::vector<const testing::VcdVar*> vars;
      for (const testing::VcdVar& v : korvex) {
        if (v.scope == ours) vars.push_back(&v);
      }
      EXPECT_EQ(vars.size(), def.nets.size()) << ours;
      for (std::size_t j = 0; j < def.nets.size() && j < vars.size(); ++j) {
        std::string wire;
        for (const TConn& m : def.nets[j]) {
          const std::vector<TPin>& pins = def.parts[static_cast<std::size_t>(m.Element - 1)].pins;
          if (pins[static_cast<std::size_t>(m.Pin)].DX == 0) continue;
          const auto k = std::count_if(pins.begin(), pins.begin() + m.Pin + 1,
                                       [](const TPin& p) { return p.DX != 0; });
          wire = "e" + std::to_string(m.Element) + "_out" + std::to_string(k);
        }
        if (wire.empty()) continue;
        const testing::VcdVar* w = testing::findVar(icarus, wire, theirs);
        EXPECT_NE(w, nullptr) << theirs << "." << wire;
        if (!w) continue;
        EXPECT_EQ(testing::compareWaves(vars[j]->wave, w->wave, 1.0, from, units), "")
            << ours << " " << vars[j]->name << ", " << theirs << "." << wire;
        insideChanged += vars[j]->wave.size() > 2 ? 1 : 0;
      }
      for (std::size_t q = 0; q < def.parts.size(); ++q) {
        if (def.parts[q].inside)
          self(self, *def.parts[q].inside, ours + "." + underscores(def.parts[q].name),
               theirs + ".u" + std::to_string(q + 1));
      }
    };
    for (int i = 1; i <= s.ElementCount; ++i) {
      if (const SubcircuitInstance* inst = bench->flatCircuit().instance(i))
        inside(inside, *inst->def, "schematic." + underscores(s.element(i).Name),
               top + "_bench.dut.u" + std::to_string(i));
    }
    return compared;
  }
  std::string bases;
  int insideChanged = 0;  // nets inside subcircuits compared that changed more than twice
};

// A К155ТМ2 flip-flop whose clock, data and reset come from generators, its set held high by a
// switch, its outputs on indicators and one of them on a NAND with the clock.
TEST_F(CliSubcircuitTest, ADFlipFlopOnGeneratorsIsAModuleIcarusRunsAsSimulateRunsIt) {
  addChip("К155ЛА3");
  const int nand = place("D1.1");
  addChip("К155ТМ2");
  const int ff = place("D2.1");
  const int clock = generator(160, 160), data = generator(440, 480);
  // Low for the first 100 units, so that the flip-flop starts from a level and not from a
  // race of its latches, then high for good.
  const int reset = generator(100, 100000);
  const int hold = special(ElementKind::Switch);
  const int q = special(ElementKind::Indicator), qn = special(ElementKind::Indicator);
  const int out = special(ElementKind::Indicator);
  enum { S, D, C, R, Q, Qn };
  bench->ConnectPins(hold, 0, ff, S);
  bench->ConnectPins(reset, 1, ff, R);
  bench->ConnectPins(data, 0, ff, D);
  bench->ConnectPins(clock, 0, ff, C);
  bench->ConnectPins(ff, Q, q, 0);
  bench->ConnectPins(ff, Qn, qn, 0);
  bench->ConnectPins(ff, Q, nand, 0);
  bench->ConnectPins(clock, 1, nand, 1);
  bench->ConnectPins(nand, 2, out, 0);
  const std::string file = save("dff");

  const std::string v = netlist(file);
  // The definition once, before the schematic's module.
  EXPECT_EQ(v.find("module D_trigger("), v.rfind("module D_trigger(")) << v;
  EXPECT_LT(v.find("// D-триггер\nmodule D_trigger("), v.find("module dff(")) << v;
  EXPECT_NE(v.find("  nand #(11, 7) g5_out1(e5_out1, e1_out1, e8_out1, e6_out1);"),
            std::string::npos)
      << v;
  // Inputs S, D, C, R are the switches 1 to 4 inside, outputs Q and Q̄ the indicators 11, 12.
  EXPECT_NE(v.find("  D_trigger u" + std::to_string(ff) + "(.e1_out1(e" + std::to_string(hold) +
                   "_out1), .e2_out1(e" + std::to_string(data) + "_out1), .e3_out1(e" +
                   std::to_string(clock) + "_out1), .e4_out1(e" + std::to_string(reset) +
                   "_out2), .e11_in1(e2_out1), .e12_in1(e2_out2));  // D2.1\n"),
            std::string::npos)
      << v;
  if (!testing::icarusInstalled()) GTEST_SKIP() << "Icarus Verilog is not installed";
  EXPECT_EQ(compareWithIcarus(file, 3000, 200), 6);
  // Inside, every net but those of set and reset.
  EXPECT_EQ(insideChanged, 8);
}

// A majority gate made a chip, used inside another chip with a К155ТМ2 and beside it: each
// definition is one module, nested ones instances inside their user's.
TEST_F(CliSubcircuitTest, NestedUserSubcircuitsAreModulesIcarusRunsAsSimulateRunsThem) {
  const auto makeChip = [&](const std::string& name, const std::string& mark,
                            const std::string& element) {
    const std::string file = save(name);
    ASSERT_EQ(run("chip " + file + " --mark " + mark + " --name '" + element + "'" + bases).code,
              0);
    ASSERT_TRUE(library.open(dir.path() / "bases").empty());
    bench = std::make_unique<Workbench>(&library, &pictures);
  };
  // The chip's first element: the first element node not placed yet after the chip's group.
  const auto placeChip = [&](const std::string& mark) {
    addChip(mark);
    for (TreeNode* n : inside(*bench).tree.nodes()) {
      if (n->Parent && n->Parent->Text == mark && n->Element == 0) return place(n->Text);
    }
    ADD_FAILURE() << mark;
    return 0;
  };
  enum { A, B, C, Out };
  {
    addChip("К155ЛА3");
    const int ab = place("D1.1"), bc = place("D1.2"), ac = place("D1.3");
    addChip("К155ЛА4");
    const int any = place("D2.1");
    const int a = special(ElementKind::Switch), b = special(ElementKind::Switch),
              c = special(ElementKind::Switch);
    const int m = special(ElementKind::Indicator);
    for (const auto& [from, to, pin] : std::vector<std::array<int, 3>>{
             {a, ab, 0}, {b, ab, 1}, {b, bc, 0}, {c, bc, 1}, {a, ac, 0}, {c, ac, 1}}) {
      bench->ConnectPins(from, 0, to, pin);
    }
    bench->ConnectPins(ab, 2, any, 0);
    bench->ConnectPins(bc, 2, any, 1);
    bench->ConnectPins(ac, 2, any, 2);
    bench->ConnectPins(any, 3, m, 0);
    makeChip("majority", "МАЖ3", "Мажоритарный элемент");
  }
  enum { S, D, Clock, R, Q };
  {
    const int first = placeChip("МАЖ3");
    addChip("К155ТМ2");
    const int ff = place("D2.1");
    const int second = placeChip("МАЖ3");
    std::vector<int> in;
    for (int k = 0; k < 6; ++k) in.push_back(special(ElementKind::Switch));
    const int q = special(ElementKind::Indicator), m = special(ElementKind::Indicator);
    bench->ConnectPins(in[0], 0, first, A);
    bench->ConnectPins(in[1], 0, first, B);
    bench->ConnectPins(in[2], 0, first, C);
    bench->ConnectPins(first, Out, ff, D);
    bench->ConnectPins(in[3], 0, ff, Clock);
    bench->ConnectPins(in[4], 0, ff, S);
    bench->ConnectPins(in[5], 0, ff, R);
    bench->ConnectPins(ff, Q, q, 0);
    bench->ConnectPins(ff, Q, second, A);
    bench->ConnectPins(in[0], 0, second, B);
    bench->ConnectPins(in[1], 0, second, C);
    bench->ConnectPins(second, Out, m, 0);
    makeChip("stage", "УЗЕЛ1", "Узел");
  }
  const int stage = placeChip("УЗЕЛ1");
  const int beside = placeChip("МАЖ3");
  const int a = generator(570, 500), b = generator(630, 560), clock = generator(250, 250);
  const int reset = generator(100, 100000);
  const int hold = special(ElementKind::Switch);
  std::vector<int> shown;
  for (int k = 0; k < 3; ++k) shown.push_back(special(ElementKind::Indicator));
  bench->ConnectPins(a, 0, stage, 0);
  bench->ConnectPins(b, 0, stage, 1);
  bench->ConnectPins(hold, 0, stage, 2);
  bench->ConnectPins(clock, 0, stage, 3);
  bench->ConnectPins(hold, 0, stage, 4);
  bench->ConnectPins(reset, 1, stage, 5);
  bench->ConnectPins(stage, 6, shown[0], 0);
  bench->ConnectPins(stage, 7, shown[1], 0);
  bench->ConnectPins(stage, 6, beside, A);
  bench->ConnectPins(b, 1, beside, B);
  bench->ConnectPins(a, 0, beside, C);
  bench->ConnectPins(beside, Out, shown[2], 0);
  const std::string file = save("nested");

  const std::string v = netlist(file);
  for (const char* module : {"module Mazhoritarnyy_element(", "module Uzel(", "module D_trigger("})
    EXPECT_EQ(v.find(module), v.rfind(module)) << module << "\n" << v;
  // Nested ones first, the schematic's own module last before its bench.
  EXPECT_LT(v.find("module Mazhoritarnyy_element("), v.find("module Uzel(")) << v;
  EXPECT_LT(v.find("module D_trigger("), v.find("module Uzel(")) << v;
  EXPECT_LT(v.find("module Uzel("), v.find("module nested(")) << v;
  EXPECT_NE(v.find("  Uzel u" + std::to_string(stage) + "("), std::string::npos) << v;
  EXPECT_NE(v.find("  Mazhoritarnyy_element u" + std::to_string(beside) + "("), std::string::npos)
      << v;
  EXPECT_NE(v.find("  nand #(11, 7) g4_out1(e4_out1, e1_out1, e2_out1, e3_out1);"),
            std::string::npos)
      << v;
  if (!testing::icarusInstalled()) GTEST_SKIP() << "Icarus Verilog is not installed";
  EXPECT_EQ(compareWithIcarus(file, 3000, 600), 7);
  EXPECT_GT(insideChanged, 30);
}

// Each case of a table on a К155ИМ3 runs long enough by default for the carry to ripple
// through the gates inside (the chip's own row has no delays).
TEST_F(CliSubcircuitTest, TheDefaultSettleTimeCountsTheGatesInsideSubcircuits) {
  addChip("К155ИМ3");
  const int adder = place("D1");
  std::string names;
  for (int k = 0; k < 9; ++k) {
    const int sw = special(ElementKind::Switch);
    bench->ConnectPins(sw, 0, adder, k);
    names += bench->model().element(sw).Name + " ";
  }
  names += "|";
  for (int k = 0; k < 5; ++k) {
    const int ind = special(ElementKind::Indicator);
    bench->ConnectPins(adder, 9 + k, ind, 0);
    names += " " + bench->model().element(ind).Name;
  }
  const std::string file = save("adder4");
  // A1-A4 B1-B4 C0 | S1-S4 C4, each case from where the one before left the adder.
  const std::string cases = (dir.path() / "adder.txt").string();
  std::ofstream(cases) << names << "\n"
                       << "1 1 1 1 1 0 0 0 0 | 0 0 0 0 1\n"
                          "1 1 1 1 0 0 0 0 0 | 1 1 1 1 0\n"
                          "1 1 1 1 0 0 0 0 1 | 0 0 0 0 1\n"
                          "0 0 0 0 0 0 0 0 1 | 1 0 0 0 0\n"
                          "1 0 1 0 1 1 1 1 1 | 1 0 1 0 1\n";
  EXPECT_EQ(run("test " + cases + " " + file + bases).out, file + ": ok, 0 of 5 cases failed\n");
}

// Every schematic of the test data, the empty one included, as a netlist Icarus compiles and
// runs.
TEST_F(CliTableTest, EveryFixtureIsANetlistIcarusRuns) {
  if (!testing::icarusInstalled()) GTEST_SKIP() << "Icarus Verilog is not installed";
  const std::string d = dir.path().string();
  for (const char* name : {"empty", "half_adder", "gaps", "scopes"}) {
    const std::string in =
        (std::filesystem::path(KORVEX_TEST_DATA) / "schematics" / name).string() + ".tsv";
    ASSERT_EQ(run("verilog " + in + " -o " + d + "/f.v" + bases).code, 0) << name;
    EXPECT_EQ(testing::shell("iverilog -o " + d + "/f.vvp " + d + "/f.v && vvp -n " + d +
                             "/f.vvp +units=100 >/dev/null"),
              0)
        << name << "\n"
        << slurp(d + "/f.v");
  }
}

}  // namespace
}  // namespace korvex
