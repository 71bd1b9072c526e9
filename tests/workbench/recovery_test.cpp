/*
 * Checks the recovery copies that let unsaved work outlive a program that was killed. A
 * RecoveryFolder stands for one run: start() leaves a marker, keep() writes or removes the copy to
 * match the workbench's unsaved changes, and finish() clears up. Tests imitate a killed program by
 * letting the object go out of scope without finish(). A later RecoveryFolder over the same folder
 * then lists what is left, and a second workbench opens it.
 */
#include "workbench/recovery.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "base/error.h"
#include "support/file_util.h"
#include "support/workbench_fixture.h"
#include "support/workbench_internals.h"

namespace korvex {
namespace {

using testing::slurp;
using testing::spit;

class RecoveryTest : public testing::WorkbenchTest {
 protected:
  // Leaves every test with unsaved work: the switch is element 1, the indicator is element 2, and
  // a net joins them. The tests rely on these numbers.
  void SetUp() override {
    WorkbenchTest::SetUp();
    bench->addSpecialNode(ElementKind::Switch);
    bench->addSpecialNode(ElementKind::Indicator);
    place("Переключатель1");
    place("Индикатор1");
    inside(*bench).schematic.element(2).X = 12;
    bench->ConnectPins(1, 0, 2, 0);
  }
  std::filesystem::path folder() const { return dir.path() / "config" / "recovery"; }
  // The files a run keeps in the folder.
  std::vector<std::string> files() const {
    std::vector<std::string> out;
    // With an error code, a folder that does not exist gives an empty list instead of an
    // exception. The names are sorted because directory order is unspecified.
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder(), ec)) {
      out.push_back(e.path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  // A second run over the same library and folder.
  std::unique_ptr<Workbench> another() { return std::make_unique<Workbench>(&library, &pictures); }
};

TEST_F(RecoveryTest, ACopyOfARunThatDidNotEndIsOfferedAndOpensAsUnsavedWork) {
  const auto origin = dir.path() / "work.tsv";
  bench->saveSchematic(origin);
  bench->ConnectPins(1, 0, 1, 0);  // a change after the save
  inside(*bench).schematic.element(1).Y = 7;
  std::string session;
  {
    RecoveryFolder run(folder());
    run.start();
    run.keep(*bench);
    EXPECT_TRUE(run.hasCopy());
    session = run.session();

    RecoveryFolder meanwhile(folder());  // a second program while the first still runs
    meanwhile.start();
    // A copy belonging to a run that is still alive must not be offered, or two programs would
    // work on the same recovered schematic.
    EXPECT_TRUE(meanwhile.leftovers().empty());
    meanwhile.finish();
  }  // the first ends without finish(), as a killed program does

  RecoveryFolder next(folder());
  next.start();
  const std::vector<RecoveryCopy> copies = next.leftovers();
  ASSERT_EQ(copies.size(), 1U);
  EXPECT_EQ(copies[0].session, session);
  EXPECT_EQ(copies[0].origin, origin);

  auto wb = another();
  EXPECT_TRUE(wb->openRecovered(copies[0].file, copies[0].origin).empty());
  EXPECT_EQ(wb->fileName(), origin);
  // The recovered content differs from what the origin file holds, so it counts as modified
  // although it has just been opened; closing it unsaved would lose the work again.
  EXPECT_TRUE(wb->modified());
  EXPECT_FALSE(wb->canUndo());
  ASSERT_EQ(inside(*wb).schematic.ElementCount, 2);
  EXPECT_EQ(inside(*wb).schematic.element(1).Y, 7);
  EXPECT_EQ(inside(*wb).schematic.element(2).X, 12);
  EXPECT_EQ(inside(*wb).schematic.NetList, inside(*bench).schematic.NetList);

  next.discard(session);
  EXPECT_TRUE(next.leftovers().empty());
  next.finish();
  EXPECT_TRUE(files().empty());
}

TEST_F(RecoveryTest, ACopyOlderThanItsFileIsNotOfferedAndGoes) {
  const auto origin = dir.path() / "work.tsv";
  bench->saveSchematic(origin);
  inside(*bench).schematic.element(1).Y = 7;
  {
    RecoveryFolder run(folder());
    run.start();
    run.writeCopy(*bench);
  }
  // The schematic was saved later, by another run.
  std::filesystem::last_write_time(
      origin, std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
  RecoveryFolder next(folder());
  next.start();
  // Asking for the leftovers also deletes the outdated ones, so the next line finds just the
  // marker of the run that asked.
  EXPECT_TRUE(next.leftovers().empty());
  EXPECT_EQ(files(), (std::vector<std::string>{next.session() + ".run"}));
}

TEST_F(RecoveryTest, ACopyOfASchematicNeverSavedIsOffered) {
  {
    RecoveryFolder run(folder());
    run.start();
    run.keep(*bench);
  }
  RecoveryFolder next(folder());
  // No start() comes before this: leftovers() works without it, and this run then has no marker of
  // its own in the folder.
  const auto copies = next.leftovers();
  ASSERT_EQ(copies.size(), 1U);
  EXPECT_TRUE(copies[0].origin.empty());
}

TEST_F(RecoveryTest, TheCopyIsKeptOnlyWhileThereAreUnsavedChanges) {
  RecoveryFolder run(folder());
  run.start();
  // Drops the unsaved work from SetUp, so that the first keep() has nothing to copy.
  bench->newSchematic();
  run.keep(*bench);
  EXPECT_FALSE(run.hasCopy());
  EXPECT_EQ(files().size(), 1U);  // the marker alone

  bench->addSpecialNode(ElementKind::Generator);
  run.keep(*bench);
  EXPECT_TRUE(run.hasCopy());
  EXPECT_EQ(files().size(), 5U);  // marker, index, three files

  bench->saveSchematic(dir.path() / "g.tsv");
  run.keep(*bench);
  EXPECT_FALSE(run.hasCopy());
  EXPECT_EQ(files().size(), 1U);

  bench->addSpecialNode(ElementKind::Generator);
  run.keep(*bench);
  run.finish();  // a normal end
  EXPECT_TRUE(files().empty());
}

TEST_F(RecoveryTest, ACopyCutShortLeavesThePreviousOne) {
  std::string session;
  {
    RecoveryFolder run(folder());
    run.start();
    session = run.session();
    // Copies alternate between slots a and b, and the index that says which one is valid is
    // written last. A write cut short therefore damages the slot the index does not name.
    run.writeCopy(*bench);  // slot a
    // The next copy goes to slot b; the program dies while writing it, before the index.
    spit(folder() / (session + "-b.tsv"), "Спец");
    spit(folder() / (session + "-b.esv"), std::string(17, 'x'));
  }
  RecoveryFolder next(folder());
  const auto copies = next.leftovers();
  ASSERT_EQ(copies.size(), 1U);
  EXPECT_EQ(copies[0].file.filename(), session + "-a.tsv");
  auto wb = another();
  EXPECT_TRUE(wb->openRecovered(copies[0].file, copies[0].origin).empty());
  EXPECT_EQ(inside(*wb).schematic.ElementCount, 2);
  // Discarding by session also removes the half-written slot b, which the index did not mention.
  next.discard(session);
  EXPECT_TRUE(files().empty());
}

TEST_F(RecoveryTest, ARunWithoutACopyLeavesNothingToOffer) {
  {
    RecoveryFolder run(folder());
    run.start();
  }
  RecoveryFolder next(folder());
  EXPECT_TRUE(next.leftovers().empty());
  EXPECT_TRUE(files().empty());  // its marker went
}

TEST_F(RecoveryTest, WritingTheCopyLeavesTheRoutedWiresAsTheyAre) {
  bench->reroute();
  // The move makes the wires out of date on purpose: if writing the copy routed them again, the
  // grid would change and the comparison below would fail.
  inside(*bench).schematic.element(2).X = 40;  // moved, not routed again yet (a drag in progress)
  const NodeGrid wires = inside(*bench).router.WireGrid;
  const SchematicState before = bench->captureState();
  RecoveryFolder run(folder());
  run.start();
  run.writeCopy(*bench);
  EXPECT_EQ(inside(*bench).router.WireGrid, wires);
  EXPECT_TRUE(bench->fileName().empty());
  EXPECT_TRUE(bench->captureState().sameContent(before));
  EXPECT_FALSE(bench->canUndo());
}

TEST_F(RecoveryTest, AFolderThatCannotBeMadeIsAnError) {
  spit(dir.path() / "config", "a file where the folder should be");
  // Constructing the object touches no disk state that could fail here; the error comes from
  // start(), which needs a folder below what is now a plain file.
  RecoveryFolder run(folder());
  EXPECT_THROW(run.start(), FileError);
}

}  // namespace
}  // namespace korvex
