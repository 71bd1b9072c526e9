#include "workbench/examples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "support/workbench_fixture.h"

namespace korvex {
namespace {

TEST(ExampleIndex, ReadsFileTitleAndDescriptionSkippingWhatIsNoEntry) {
  const std::string text =
      "# comment\n"
      "\n"
      "a.tsv\tПервая\tОписание\r\n"
      "b.tsv\tВторая\n"
      "c.tsv\n"           // no title
      "\tБез файла\tx\n"  // no file
      "d.tsv\t\tx\n";     // empty title
  const std::vector<ExampleEntry> got = parseExampleIndex(text);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].file, "a.tsv");
  EXPECT_EQ(got[0].title, "Первая");
  EXPECT_EQ(got[0].description, "Описание");
  EXPECT_EQ(got[1].title, "Вторая");
  EXPECT_EQ(got[1].description, "");
  // What is written reads back.
  const std::vector<ExampleEntry> again = parseExampleIndex(formatExampleIndex(got));
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(again[0].description, "Описание");
  EXPECT_TRUE(readExampleIndex("/nonexistent").empty());
}

// The shipped examples: each opens whole over the default library and, run as the run button
// runs it, shows a change on an indicator or an oscilloscope within 20 units (two seconds at
// the default time scale of 100 ms a unit), and every oscilloscope sees its level change
// within 2,000 units.
class ShippedExamples : public testing::WorkbenchTest {};

TEST_F(ShippedExamples, OpenWholeAndShowChangesSoonAfterRun) {
  const std::filesystem::path folder = KORVEX_EXAMPLES;
  const std::vector<ExampleEntry> index = readExampleIndex(folder);
  ASSERT_GE(index.size(), 8u);
  for (const ExampleEntry& x : index) {
    SCOPED_TRACE(x.file);
    const std::vector<std::string> notes = bench->openSchematic(folder / x.file);
    EXPECT_TRUE(notes.empty()) << notes.front();
    const Schematic& s = bench->model();
    ASSERT_GT(s.ScopeCount, 0);
    int scopes = 0;
    for (int e = 1; e <= s.ElementCount; ++e) {
      if (s.element(e).kind() == ElementKind::Oscilloscope) {
        ++scopes;
        EXPECT_TRUE(bench->IsPinConnected(e, 0)) << s.element(e).Name;
      }
    }
    EXPECT_EQ(scopes, s.ScopeCount);
    // Every net is drawn: a net the router found no way for shows no wire at all.
    bench->reroute();
    std::vector<bool> drawn(s.NetList.size(), false);
    for (int x = 0; x < NodeGrid::kSide; ++x) {
      for (int y = 0; y < NodeGrid::kSide; ++y) {
        const std::int32_t n = bench->wires().NetGrid(x, y);
        if (n >= 0 && static_cast<std::size_t>(n) < drawn.size()) {
          drawn[static_cast<std::size_t>(n)] = true;
        }
      }
    }
    for (std::size_t n = 0; n < drawn.size(); ++n) EXPECT_TRUE(drawn[n]) << "net " << n;
    bench->resetSimulation();
    Simulation& sim = const_cast<Simulation&>(bench->simulation());
    std::int32_t firstSeen = -1;
    std::vector<bool> state(static_cast<std::size_t>(s.ElementCount) + 1, false);
    for (std::int32_t t = 0; t < 2000; ++t) {
      sim.advance();
      for (int e = 1; e <= s.ElementCount && firstSeen < 0; ++e) {
        const TElement& el = s.element(e);
        if (el.kind() != ElementKind::Indicator && el.kind() != ElementKind::Oscilloscope) continue;
        if (el.State != state[static_cast<std::size_t>(e)]) firstSeen = t;
      }
    }
    EXPECT_GE(firstSeen, 0);
    EXPECT_LE(firstSeen, 20);
    for (int e = 1; e <= s.ElementCount; ++e) {
      const TElement& el = s.element(e);
      if (el.kind() == ElementKind::Oscilloscope) {
        EXPECT_FALSE(el.Trace.empty()) << el.Name;
      }
    }
  }
}

// The counter example counts the clock's falling edges from 0 to 15 and round again, read on
// its indicators just before each edge (its flip-flops need the reset at the start).
TEST_F(ShippedExamples, CounterCountsToSixteenFromItsStart) {
  const std::filesystem::path folder = KORVEX_EXAMPLES;
  const std::vector<std::string> notes = bench->openSchematic(folder / "counter.tsv");
  ASSERT_TRUE(notes.empty()) << notes.front();
  const Schematic& s = bench->model();
  std::vector<int> q;  // Q1..Q4
  for (int e = 1; e <= s.ElementCount; ++e) {
    if (s.element(e).kind() == ElementKind::Indicator) q.push_back(e);
  }
  ASSERT_EQ(q.size(), 4u);
  bench->resetSimulation();
  Simulation& sim = const_cast<Simulation&>(bench->simulation());
  // The clock is high for 100 units, then low for 100: it falls at 100, 300, ...
  std::int32_t t = 0;
  for (int count = 0; count < 20; ++count) {
    for (; t < 90 + 200 * count; ++t) sim.advance();
    int shown = 0;
    for (int bit = 0; bit < 4; ++bit) shown |= s.element(q[bit]).State ? 1 << bit : 0;
    EXPECT_EQ(shown, count % 16) << "before edge " << count;
  }
}

}  // namespace
}  // namespace korvex
