/*
 * Checks that a workbench command can be taken back and repeated without loss. The fixture builds
 * one small wired schematic and starts recording only afterwards, so the step counts in the tests
 * cover just what a test did itself. A table of commands runs through one parameterised test that
 * compares saved bytes and captured state before and after; the remaining fixture tests look at
 * the step limit, drags, simulation resets, missing chips and the modified flag. Coordinates are
 * often written straight into the schematic, and such a move becomes a step of its own only
 * between beginGesture and endGesture. The last test drives UndoStack alone, without a workbench.
 */
#include <gtest/gtest.h>

#include <functional>

#include "support/file_util.h"
#include "support/workbench_fixture.h"
#include "support/workbench_internals.h"
#include "workbench/undo_stack.h"

namespace korvex {
namespace {

using testing::slurp;

// A chip with two of its four elements placed, a generator, an indicator and a switch, wired;
// nodes left to place: D1.3, D1.4, Осциллограф1, Индикатор2. Steps are kept from then on.
class UndoTest : public testing::WorkbenchTest {
 public:
  // For the command table.
  using WorkbenchTest::addChip;
  using WorkbenchTest::bench;
  using WorkbenchTest::node;
  using WorkbenchTest::place;

 protected:
  // Elements are numbered in the order they are placed: 1 is D1.1, 2 is D1.2, 3 the generator, 4
  // the indicator, 5 the switch. The tests use these bare numbers, so changing the order of
  // placement here breaks them.
  void SetUp() override {
    WorkbenchTest::SetUp();
    addChip("К155ЛА3");
    bench->addSpecialNode(ElementKind::Generator);
    bench->addSpecialNode(ElementKind::Indicator);
    bench->addSpecialNode(ElementKind::Indicator);
    bench->addSpecialNode(ElementKind::Switch);
    bench->addSpecialNode(ElementKind::Oscilloscope);
    for (const char* n : {"D1.1", "D1.2", "Генератор1", "Индикатор1", "Переключатель1"}) place(n);
    const std::pair<int, int> cells[] = {{10, 5}, {10, 20}, {1, 8}, {30, 6}, {2, 30}};
    for (int e = 1; e <= 5; ++e) moveTo(e, cells[e - 1].first, cells[e - 1].second);
    bench->ConnectPins(3, 0, 1, 0);  // generator -> D1.1 input 1
    bench->ConnectPins(5, 0, 1, 1);  // switch -> D1.1 input 2
    bench->ConnectPins(1, 2, 2, 0);  // D1.1 output -> D1.2 input 1, and on to the indicator
    // Pin 0 of element 2 is in a net already, so the indicator joins that net instead of starting
    // a fourth. The schematic ends with three nets: {3.0, 1.0}, {5.0, 1.1} and {1.2, 2.0, 4.0}.
    bench->ConnectPins(4, 0, 2, 0);
    inside(*bench).schematic.DeselectAll();
    // Has to stay last: were it called earlier, the placing and wiring above would count as steps,
    // and the tests that expect exactly one step after one command would fail.
    bench->enableUndo();
  }

 public:
  // Writes the coordinates past the workbench, so no step is recorded by the call itself. A test
  // that wants the move to be undoable puts it between beginGesture and endGesture.
  void moveTo(int e, int x, int y) {
    TElement& el = inside(*bench).schematic.element(e);
    el.X = x;
    el.Y = y;
  }
  // Replaces the selection instead of adding to it. The numbers count from 1 and hold only until a
  // deletion renumbers the elements.
  void select(std::initializer_list<int> elements) {
    inside(*bench).schematic.DeselectAll();
    for (int e : elements) inside(*bench).schematic.Select(inside(*bench).schematic.element(e));
  }

 protected:
  // What saving writes, the three files one after the other.
  std::string saved() {
    // A copy is saved, not the schematic itself, so the workbench does not take over this file
    // name; the failed-open test relies on that. Each call overwrites the same three files, which
    // is why their contents are returned as a string.
    const auto file = dir.path() / "s.tsv";
    bench->saveCopy(file);
    return slurp(file) + "|" + slurp(dir.path() / "s.esv") + "|" + slurp(dir.path() / "s.csv");
  }
  // Every element's picture as placement and Open leave it.
  void expectPicturesInPlace() {
    // The ASSERT checks below leave only this function when they fail; the calling test goes on.
    const Schematic& s = inside(*bench).schematic;
    for (int i = 1; i <= s.ElementCount; ++i) {
      const TElement& e = s.element(i);
      ASSERT_TRUE(e.Image) << i;
      EXPECT_EQ(e.Image->Tag, i);
      // Width is in cells and the stored picture has 10 pixels to a cell, so an element 6 cells
      // wide needs a picture of 60 to 69 pixels. This holds at other zooms too, as the stored
      // picture is not scaled.
      EXPECT_EQ(e.Width, e.Image->Picture.width / 10) << e.Name;
      EXPECT_FALSE(e.Pins.empty()) << e.Name;
    }
    // The tree refers to elements by number, and numbers shift when an element is deleted or put
    // back. Comparing names catches a node that still points at its old number.
    for (const TreeNode* n : inside(*bench).tree.nodes()) {
      if (n->ImageIndex != kIconPlaced) continue;
      ASSERT_TRUE(s.validElement(n->Element)) << n->Text;
      EXPECT_EQ(s.element(n->Element).Name, n->Text);
    }
  }
};

// One row of the command table. The function may prepare things through the fixture, but it must
// leave exactly one undo step and change something that is saved.
struct CommandCase {
  const char* name;
  std::function<void(UndoTest&, Workbench&)> run;
};
// Cases print as their names.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class UndoCommandTest : public UndoTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(UndoCommandTest, UndoGivesTheBytesOfBeforeAndRedoThoseOfAfter) {
  const std::string before = saved();
  const SchematicState stateBefore = bench->captureState();
  GetParam().run(*this, *bench);
  const std::string after = saved();
  // Without a difference the comparisons below would pass even if undo did nothing.
  ASSERT_NE(after, before) << "the command changed nothing that is saved";
  ASSERT_EQ(bench->history().undoCount(), 1U);

  // The second round uses steps that undo and redo themselves put on the stack, not the one the
  // command recorded, so a state that loses something on the way back shows up here.
  for (int round = 0; round < 2; ++round) {
    // Undo and redo return notes on what could not be brought back; none are expected while the
    // library is unchanged.
    EXPECT_TRUE(bench->undo().empty());
    EXPECT_EQ(saved(), before);
    EXPECT_TRUE(bench->captureState().sameContent(stateBefore));  // icons, channels, numbering
    expectPicturesInPlace();
    EXPECT_FALSE(bench->canUndo());
    EXPECT_TRUE(bench->redo().empty());
    EXPECT_EQ(saved(), after);
    expectPicturesInPlace();
    EXPECT_FALSE(bench->canRedo());
  }
}

// Pins 2.1 and 2.2 are free in the fixture, so connecting them makes a new net. Taking 2.0 out of
// the three-member net leaves two members, while taking 3.0 out of a pair removes the whole net,
// which undo then has to put back at its old place in the list.
INSTANTIATE_TEST_SUITE_P(
    Commands, UndoCommandTest,
    ::testing::
        Values(
            CommandCase{"PlaceChipElement", [](UndoTest& t, Workbench&) { t.place("D1.3"); }},
            CommandCase{"PlaceOscilloscope",
                        [](UndoTest& t, Workbench& wb) {
                          t.place("Осциллограф1");
                          // Slots are indexed by the number in the oscilloscope's name. Five
                          // elements were placed before it, so this one is the sixth.
                          EXPECT_EQ(inside(wb).schematic.ScopeSlots[1], 6);
                        }},
            CommandCase{"DragTwoElements",
                        [](UndoTest& t, Workbench& wb) {
                          t.select({1, 4});
                          // However many moves of however many elements happen in between, the
                          // pair makes one step.
                          wb.beginGesture();
                          for (int d = 1; d <= 3; ++d) {
                            t.moveTo(1, 10 + d, 5 + d);
                            t.moveTo(4, 30 + d, 6);
                          }
                          wb.endGesture();
                        }},
            CommandCase{"DeleteSelectedElementInTheMiddle",
                        [](UndoTest& t, Workbench& wb) {
                          // Elements 3, 4 and 5 move down to 2, 3 and 4 when this one goes. Undo
                          // has to open the gap again and give nodes and net members their former
                          // numbers.
                          t.select({2});
                          wb.deleteSelectedElements();
                        }},
            CommandCase{"DeleteSelectedFirstAndLast",
                        [](UndoTest& t, Workbench& wb) {
                          // Covers both ends of the numbering at once: taking out the first shifts
                          // all that remain, taking out the last shifts none.
                          t.select({1, 5});
                          wb.deleteSelectedElements();
                        }},
            CommandCase{"DeleteNavigatorElementNode",
                        [](UndoTest& t, Workbench& wb) {
                          inside(wb).tree.selected = t.node("Генератор1");
                          wb.deleteSelectedNode();
                        }},
            CommandCase{"DeleteNavigatorChipGroup",
                        [](UndoTest& t, Workbench& wb) {
                          // The group goes with its placed and its unplaced nodes, so undo must
                          // restore two elements as well as the whole branch of the tree.
                          inside(wb).tree.selected = t.node("К155ЛА3");
                          wb.deleteSelectedNode();
                        }},
            CommandCase{"ConnectTwoFreePins",
                        [](UndoTest&, Workbench& wb) { wb.ConnectPins(2, 1, 2, 2); }},
            CommandCase{"ConnectMergingTwoNets",
                        [](UndoTest&, Workbench& wb) { wb.ConnectPins(4, 0, 3, 1); }},
            CommandCase{"ConnectExtendingANet",
                        [](UndoTest&, Workbench& wb) { wb.ConnectPins(2, 1, 3, 1); }},
            CommandCase{"DisconnectPinOfALargerNet",
                        [](UndoTest&, Workbench& wb) { wb.disconnectPin(2, 0); }},
            CommandCase{"DisconnectPinOfATwoMemberNet",
                        [](UndoTest&, Workbench& wb) { wb.disconnectPin(3, 0); }},
            CommandCase{"DeleteWholeNet", [](UndoTest&, Workbench& wb) { wb.deleteNet(0); }},
            CommandCase{"GeneratorPeriods",
                        [](UndoTest&, Workbench& wb) { wb.setGeneratorPeriods(3, "70", "30"); }},
            CommandCase{
                "AddSpecialNode",
                [](UndoTest&, Workbench& wb) { wb.addSpecialNode(ElementKind::Indicator); }},
            CommandCase{
                "AddChip",
                [](UndoTest& t, Workbench&) {
                  t.addChip("К155ЛА2");
                  // The fixture's chip took number 1. The counter belongs to the captured state,
                  // so undo has to turn it back along with the tree.
                  EXPECT_EQ(inside(*t.bench).ChipCounter, 2);
                }}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

// Each call here is one that would normally record a step, but it ends with the schematic as it
// was, and such calls must not use up the history or offer an empty undo.
TEST_F(UndoTest, CommandsThatChangeNothingLeaveNoStep) {
  bench->ConnectPins(1, 0, 3, 0);  // already in one net
  inside(*bench).schematic.DeselectAll();
  bench->deleteSelectedElements();  // nothing selected
  inside(*bench).tree.selected = node("Индикатор1");
  bench->placeSelectedNode();  // already placed
  bench->beginGesture();       // a click on an element, no move
  bench->endGesture();
  // The fixture has nets 0 to 2, so this index names none.
  bench->deleteNet(9);
  bench->setGeneratorPeriods(3, "", "");
  EXPECT_FALSE(bench->canUndo());
}

TEST_F(UndoTest, TheOldestStepsGoBeyondTheLimit) {
  // The first text is the high period and ends up in TimeHL, so the value read there tells which
  // of the 150 steps was reached.
  for (int i = 1; i <= 150; ++i) bench->setGeneratorPeriods(3, std::to_string(i), "1");
  EXPECT_EQ(bench->history().undoCount(), UndoStack::kDefaultLimit);
  while (bench->canUndo()) bench->undo();
  // The limit works out as 100: 150 steps less the 50 oldest leaves steps 51 to 150, and undoing
  // them all stops at the value step 50 had set.
  EXPECT_EQ(inside(*bench).schematic.element(3).TimeHL, 50);  // the state before step 51
  EXPECT_EQ(bench->history().redoCount(), UndoStack::kDefaultLimit);
}

TEST_F(UndoTest, ANewCommandForgetsWhatCouldBeRedone) {
  bench->disconnectPin(3, 0);
  bench->undo();
  ASSERT_TRUE(bench->canRedo());
  bench->setGeneratorPeriods(3, "5", "5");
  EXPECT_FALSE(bench->canRedo());
  // The undone disconnection is on neither side any more; only the new command is left to undo.
  EXPECT_EQ(bench->history().undoCount(), 1U);
}

TEST_F(UndoTest, ACommandDuringADragIsAStepOfItsOwn) {
  select({1});
  bench->beginGesture();
  moveTo(1, 40, 40);
  // The connection closes the drag so far as a step, records its own, and the gesture carries on
  // from there. Hence the three steps: X from 10 to 40, the new net, X from 40 to 41.
  bench->ConnectPins(2, 1, 2, 2);  // as a release on a pin ends a wire
  moveTo(1, 41, 40);
  bench->endGesture();
  EXPECT_EQ(bench->history().undoCount(), 3U);  // moved, connected, moved on
  bench->undo();
  EXPECT_EQ(inside(*bench).schematic.element(1).X, 40);
  EXPECT_EQ(inside(*bench).schematic.NetList.size(), 4U);
  bench->undo();
  EXPECT_EQ(inside(*bench).schematic.NetList.size(), 3U);
  bench->undo();
  EXPECT_EQ(inside(*bench).schematic.element(1).X, 10);
}

TEST_F(UndoTest, UndoResetsTheSimulationWhereTheCommandDid) {
  // Leaves the clock at 5, so a later 0 can come only from a reset and a later 5 only from its
  // absence.
  const auto run = [&] {
    inside(*bench).sim.SimReset();
    for (int i = 0; i < 5; ++i) inside(*bench).sim.advance();
  };
  select({4});
  bench->beginGesture();
  moveTo(4, 50, 50);
  bench->endGesture();
  run();
  bench->undo();  // a move does not reset
  EXPECT_EQ(inside(*bench).sim.SimTime, 5);
  bench->redo();
  EXPECT_EQ(inside(*bench).sim.SimTime, 5);

  bench->ConnectPins(2, 1, 2, 2);
  run();
  bench->undo();  // connecting resets, and so does its undo
  EXPECT_EQ(inside(*bench).sim.SimTime, 0);
  run();
  bench->redo();
  EXPECT_EQ(inside(*bench).sim.SimTime, 0);

  select({2});
  bench->deleteSelectedElements();
  run();
  bench->undo();  // the element is placed again, and placing resets
  EXPECT_EQ(inside(*bench).sim.SimTime, 0);
  run();
  // One more advance after the five gives 6, which shows that the simulation still runs with an
  // element that undo has rebuilt.
  inside(*bench).sim.advance();  // and the schematic still steps
  EXPECT_EQ(inside(*bench).sim.SimTime, 6);
}

TEST_F(UndoTest, RestoredElementsComeBackSelectedAsTheyWereAtTheCurrentZoom) {
  select({2, 3});
  bench->deleteSelectedElements();
  // Twice the usual step of 10, set while the two elements are gone, so undo has to rebuild their
  // pictures for a zoom they were not deleted at.
  bench->setGridStep(20);  // zoomed in between, as the field does it
  bench->undo();
  ASSERT_EQ(inside(*bench).schematic.ElementCount, 5);
  EXPECT_TRUE(inside(*bench).schematic.element(2).Selected);
  EXPECT_TRUE(inside(*bench).schematic.element(3).Selected);
  EXPECT_FALSE(inside(*bench).schematic.element(1).Selected);
  // Its selection mark is drawn at the size the picture shows now.
  TElement& restored = inside(*bench).schematic.element(3);
  // Copied while the mark is still on it, since Deselect takes the mark off the element's own
  // picture.
  const Bitmap shown = restored.Image->Picture;
  inside(*bench).schematic.Deselect(restored);
  Bitmap plain = restored.Image->Picture;
  // The second argument is the height on screen at step 20: a picture 80 pixels high is shown at
  // 160. A mark kept from step 10 would differ from this one.
  applyHighlight(plain, plain.height * 20 / 10);
  EXPECT_EQ(shown, plain);
  inside(*bench).schematic.Select(restored);
  expectPicturesInPlace();
  // Both the order of the nets and the order within them must be those the fixture made, although
  // deleting 2 and 3 had taken members out of two of them.
  EXPECT_EQ(inside(*bench).schematic.NetList,
            (std::vector<TConns>{{{3, 0}, {1, 0}}, {{5, 0}, {1, 1}}, {{1, 2}, {2, 0}, {4, 0}}}));
}

TEST_F(UndoTest, AChipGoneFromTheLibraryIsReportedAndTheRestComesBack) {
  select({1});
  bench->deleteSelectedElements();
  ASSERT_TRUE(library.findChip("К155ЛА3"));
  // Edit works on the record that findChip has just made current. Renaming it is enough for a
  // later search by the old name to fail.
  library.microchips.Edit();
  library.microchips.setText("Mark", "К155ЛА3-нет");
  library.microchips.Post();
  const auto notes = bench->undo();
  ASSERT_EQ(notes.size(), 1U);
  EXPECT_NE(notes[0].find("D1.1"), std::string::npos);
  // With D1.1 missing the others close up: D1.2 is 1, the generator 2, the indicator 3, the switch
  // 4. The generator's and the switch's nets had D1.1 as their only other member, so they vanish,
  // and the third keeps two of its three.
  ASSERT_EQ(inside(*bench).schematic.ElementCount, 4);
  EXPECT_EQ(inside(*bench).schematic.element(1).Name, "D1.2");
  // The nets keep only members of elements that are there: D1.2 and the indicator.
  EXPECT_EQ(inside(*bench).schematic.NetList, (std::vector<TConns>{{{1, 0}, {3, 0}}}));
  EXPECT_EQ(node("D1.1")->ImageIndex, kIconNotPlaced);
  expectPicturesInPlace();
}

TEST_F(UndoTest, ModifiedFollowsWhatSavingWouldWrite) {
  EXPECT_TRUE(bench->modified());  // the fixture's schematic was never saved
  bench->newSchematic();
  EXPECT_FALSE(bench->modified());
  bench->addSpecialNode(ElementKind::Switch);
  EXPECT_TRUE(bench->modified());
  // Back to the empty schematic, and the flag clears because the content matches again.
  bench->undo();
  EXPECT_FALSE(bench->modified());
  bench->redo();
  const auto file = dir.path() / "a.tsv";
  bench->saveSchematic(file);
  EXPECT_FALSE(bench->modified());
  EXPECT_EQ(bench->fileName(), file);
  place("Переключатель1");
  EXPECT_TRUE(bench->modified());
  moveTo(1, 3, 3);
  moveTo(1, 0, 0);  // back where it was placed: still not what was saved
  EXPECT_TRUE(bench->modified());
  // A single undo takes back the placement, since the two bare moves recorded nothing. What
  // remains is the schematic as saved, with the switch in the tree but not placed.
  bench->undo();
  EXPECT_FALSE(bench->modified());
}

TEST_F(UndoTest, NewAndOpenForgetTheSteps) {
  const auto file = dir.path() / "x.tsv";
  // Saved before the pin is disconnected, so there is an unsaved change and a step to forget when
  // the file is opened again.
  bench->saveSchematic(file);
  bench->disconnectPin(3, 0);
  ASSERT_TRUE(bench->canUndo());
  bench->openSchematic(file);
  EXPECT_FALSE(bench->canUndo());
  EXPECT_FALSE(bench->modified());
  EXPECT_EQ(bench->fileName(), file);
  bench->ConnectPins(2, 1, 2, 2);
  bench->newSchematic();
  EXPECT_FALSE(bench->canUndo());
  EXPECT_FALSE(bench->canRedo());
  EXPECT_TRUE(bench->fileName().empty());
  EXPECT_EQ(inside(*bench).schematic.ElementCount, 0);
}

TEST_F(UndoTest, AFailedOpenLeavesTheSchematicOrCanBeUndone) {
  const std::string before = saved();
  EXPECT_THROW(bench->openSchematic(dir.path() / "missing.tsv"), FileError);
  // Either outcome is accepted: the failed open left the schematic alone, or it changed it and
  // recorded a step that brings everything back.
  if (saved() != before) {
    ASSERT_TRUE(bench->canUndo());
    bench->undo();
  }
  EXPECT_EQ(saved(), before);
  EXPECT_TRUE(bench->fileName().empty());
}

TEST(UndoStack, StepsMoveBetweenTheTwoSidesAndZeroStepsKeepsNone) {
  UndoStack stack(2);
  SchematicState a, b, c;
  a.chipCounter = 1;
  b.chipCounter = 2;
  c.chipCounter = 3;
  stack.record(a, true);
  stack.record(b, false);
  stack.record(c, false);  // a goes
  EXPECT_EQ(stack.undoCount(), 2U);
  SchematicState now;
  now.chipCounter = 4;
  // Taking a step hands out the newest state and stores the one passed in on the other side: c (3)
  // comes out, the current state (4) becomes the one to redo.
  const UndoStep undone = stack.takeUndo(now);
  EXPECT_EQ(undone.state.chipCounter, 3);
  const UndoStep redone = stack.takeRedo(undone.state);
  EXPECT_EQ(redone.state.chipCounter, 4);
  EXPECT_EQ(stack.takeUndo(redone.state).state.chipCounter, 3);
  // Next comes b (2). The first state fell out when the third was recorded on a stack of two, so
  // nothing is left after this, and both steps now wait on the redo side.
  EXPECT_EQ(stack.takeUndo(now).state.chipCounter, 2);
  EXPECT_FALSE(stack.canUndo());
  EXPECT_EQ(stack.redoCount(), 2U);

  UndoStack none(0);
  none.record(a, false);
  EXPECT_FALSE(none.canUndo());
}

}  // namespace
}  // namespace korvex
