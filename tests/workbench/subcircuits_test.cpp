/*
 * Builds small schematics on a workbench, simulates them and compares the indicator levels with
 * what each chip should do. ChipRig wires up one library chip at a time. MadeChips turns a
 * schematic into a library chip with saveAsChip, then places that chip in a fresh schematic, alone
 * or nested, to test simulation, refusals, saving and reopening, changed definitions and the
 * recorded dump. Both follow the same order: place, connect, reset the simulation, set switches,
 * run a fixed number of units, read. The last test works on a copied older library folder and
 * compares its files and rows before and after use.
 */
#include "workbench/subcircuits.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "library/default_subcircuits.h"
#include "sim/subcircuit.h"
#include "support/file_util.h"
#include "support/workbench_fixture.h"

namespace korvex {
namespace {

using namespace korvex::testing;
namespace fs = std::filesystem;

// One chip of the default library on the field, a switch on each input and an indicator on
// each output, driven and read by the simulation.
class ChipRig : public WorkbenchTest {
 protected:
  // Pins count from 0 with the inputs first, so output k is pin inputs + k: with 4 inputs and 2
  // outputs the indicators sit on pins 4 and 5. The two vectors are appended to, not replaced, so
  // a second build in one test must clear them first.
  void build(const std::string& mark, const std::string& elementNode, int inputs, int outputs) {
    addChip(mark);
    chip = place(elementNode);
    for (int k = 0; k < inputs; ++k) {
      TreeNode* n = bench->addSpecialNode(ElementKind::Switch);
      switches.push_back(place(n->Text));
      bench->ConnectPins(switches.back(), 0, chip, k);
    }
    for (int k = 0; k < outputs; ++k) {
      TreeNode* n = bench->addSpecialNode(ElementKind::Indicator);
      indicators.push_back(place(n->Text));
      bench->ConnectPins(chip, inputs + k, indicators.back(), 0);
    }
    // Comes after the last connection, so that the run starts from the finished wiring.
    bench->resetSimulation();
  }
  // Sets input k (from 0) and lets the levels settle.
  void set(std::size_t k, bool on) {
    bench->setSwitchState(switches[k], on);
    settle();
  }
  // A fixed budget rather than a wait for quiet: a circuit needing more than 400 units would be
  // read while still changing.
  void settle() { bench->runSession().runUnits(400); }
  bool out(std::size_t k) const { return bench->model().element(indicators[k]).State; }
  // Bit k drives switch k. Every switch is changed before the single settle, so the chip sees one
  // new input pattern and not a series of partial ones.
  void setAll(unsigned bits) {
    for (std::size_t k = 0; k < switches.size(); ++k)
      bench->setSwitchState(switches[k], (bits >> k) & 1U);
    settle();
  }

  int chip = 0;
  std::vector<int> switches, indicators;
};

TEST_F(ChipRig, TM2IsAPositiveEdgeDFlipFlopWithAsynchronousSetAndReset) {
  build("К155ТМ2", "D1.1", 4, 2);
  // The values are the input pin numbers, and so the indexes into switches; the order must match
  // the chip's pins.
  enum { S, D, C, R };
  struct Step {
    int input;
    bool level;
    bool q;
    const char* what;
  };
  // Each step changes one input and keeps the others from the steps before, so the order matters.
  // All switches start low, which is why raising S alone leaves R low and gives "reset held".
  const Step steps[] = {
      {S, true, false, "reset held"},
      {R, true, false, "released: holds 0"},
      {D, true, false, "D alone changes nothing"},
      {C, true, true, "rising edge takes D = 1"},
      {D, false, true, "D while C is high"},
      {C, false, true, "falling edge"},
      {C, true, false, "rising edge takes D = 0"},
      {S, false, true, "set"},
      {S, true, true, "released: holds 1"},
      {C, false, true, "falling edge"},
      {R, false, false, "reset"},
      {R, true, false, "released: holds 0"},
  };
  for (const Step& st : steps) {
    set(static_cast<std::size_t>(st.input), st.level);
    EXPECT_EQ(out(0), st.q) << st.what;
    EXPECT_EQ(out(1), !st.q) << st.what;
  }
}

TEST_F(ChipRig, TV1IsAMasterSlaveJKFlipFlopChangingOnTheFallingEdge) {
  build("К155ТВ1", "D1", 9, 2);
  // S is 0, C is 4 and R is 8, as wired by build. Raising S first while R is still low brings the
  // flip-flop to a known 0 before R is released.
  enum { S, J1, J2, J3, C, K1, K2, K3, R };
  set(S, true);
  EXPECT_FALSE(out(0));
  EXPECT_TRUE(out(1));
  set(R, true);
  // Moves all three J and all three K inputs before settling once. It is called with the clock
  // low, as pulse leaves it.
  const auto jk = [&](bool j, bool k) {
    for (int i : {J1, J2, J3}) bench->setSwitchState(switches[static_cast<std::size_t>(i)], j);
    for (int i : {K1, K2, K3}) bench->setSwitchState(switches[static_cast<std::size_t>(i)], k);
    settle();
  };
  // The first expected value is the state from before the pulse, since the output must not move
  // until C falls; the second is the state after the fall.
  const auto pulse = [&](bool expectedWhileHigh, bool expectedAfter, const char* what) {
    set(C, true);
    EXPECT_EQ(out(0), expectedWhileHigh) << what << ", clock high";
    set(C, false);
    EXPECT_EQ(out(0), expectedAfter) << what;
    EXPECT_EQ(out(1), !expectedAfter) << what;
  };
  // Q goes 0, 1, 1, 0, 1, 0 through the five pulses, so each expectedWhileHigh equals the
  // expectedAfter of the pulse before it.
  jk(true, false);
  pulse(false, true, "J sets");
  jk(false, false);
  pulse(true, true, "J = K = 0 holds");
  jk(false, true);
  pulse(true, false, "K resets");
  jk(true, true);
  pulse(false, true, "J = K = 1 toggles");
  pulse(true, false, "toggles back");
  // One input of the AND low is J low.
  jk(true, false);
  set(J2, false);
  // J is 1 AND 0 AND 1 = 0 and K is 0, so Q holds the 0 left by the last toggle. If the J inputs
  // were not ANDed, this pulse would set it.
  pulse(false, false, "J1 J2 J3 not all high");
  set(S, false);
  // No clock pulse is given here: S low alone must raise Q, and R low alone must clear it below.
  EXPECT_TRUE(out(0));
  set(S, true);
  set(R, false);
  EXPECT_FALSE(out(0));
}

TEST_F(ChipRig, IE5WithQ1JoinedToC2CountsToSixteenOnFallingEdges) {
  build("К155ИЕ5", "D1", 4, 4);
  // build has tied a switch to C2, so that pin is freed before Q1 takes it over; switches[1] then
  // no longer drives the chip. Pin 4 is the first output after the four inputs. The reset is
  // repeated because build made its own before the rewiring.
  bench->disconnectPin(chip, 1);
  bench->ConnectPins(chip, 4, chip, 1);  // Q1 to C2
  bench->resetSimulation();
  enum { C1, C2, R1, R2 };
  set(R1, true);
  set(R2, true);
  // Output 0 is the lowest bit: with outputs 0 and 2 high the count is 1 + 4 = 5.
  const auto count = [&] {
    return int(out(0)) | int(out(1)) << 1 | int(out(2)) << 2 | int(out(3)) << 3;
  };
  EXPECT_EQ(count(), 0);
  set(R1, false);
  set(R2, false);
  // Twenty pulses go past the wrap: pulse 16 gives 0 and pulse 20 gives 4. The count must stay put
  // on the rising edge. The falling edge uses ASSERT, since after one miscount all later numbers
  // would be off as well.
  for (int n = 1; n <= 20; ++n) {
    set(C1, true);
    EXPECT_EQ(count(), (n - 1) % 16) << "rising edge " << n;
    set(C1, false);
    ASSERT_EQ(count(), n % 16) << "falling edge " << n;
  }
  set(R1, true);
  // The loop ended on 20 % 16 = 4, and that count must survive until both reset inputs are high.
  EXPECT_EQ(count(), 4) << "one reset input alone";
  set(R2, true);
  EXPECT_EQ(count(), 0);
}

// Started with set and reset released (and the clocks low), every flip-flop settles into a
// state and stays there: no latch inside keeps swinging.
TEST_F(ChipRig, FlipFlopsSettleFromTheStartWithoutAReset) {
  struct Case {
    const char* mark;
    const char* node;
    int inputs, outputs;
    std::vector<int> high;  // inputs held high
  };
  // Inputs 0 and 3, or 0 and 8, are set and reset, which act when low and so are held high. The
  // counter's resets act when high, so nothing is raised for it.
  for (const Case& c : {Case{"К155ТМ2", "D1.1", 4, 2, {0, 3}}, Case{"К155ТВ1", "D1", 9, 2, {0, 8}},
                        Case{"К155ИЕ5", "D1", 4, 4, {}}}) {
    SCOPED_TRACE(c.mark);
    // A new bench for each chip. The stored switch and indicator numbers belong to the old one and
    // must go before build appends the new ones.
    bench = std::make_unique<Workbench>(&library, &pictures);
    switches.clear();
    indicators.clear();
    build(c.mark, c.node, c.inputs, c.outputs);
    for (int k : c.high) bench->setSwitchState(switches[static_cast<std::size_t>(k)], true);
    bench->runSession().runUnits(300);
    const std::vector<std::uint8_t> settled = bench->simulation().NetLevels;
    // Compares every net after each single unit. A look only at the end could miss a swing that
    // happened to be back at its starting phase.
    for (int t = 0; t < 300; ++t) {
      bench->runSession().runUnits(1);
      ASSERT_EQ(bench->simulation().NetLevels, settled) << "unit " << 300 + t;
    }
  }
}

TEST_F(ChipRig, IM3AddsEveryPairOfNibblesWithTheCarry) {
  build("К155ИМ3", "D1", 9, 5);
  // 512 is two to the ninth, one pass for each setting of the nine inputs. Bits 0 to 3 are a, bits
  // 4 to 7 are b and bit 8 is the carry in. The largest, 511, gives 15 + 15 + 1 = 31, all five
  // outputs high.
  for (unsigned v = 0; v < 512; ++v) {
    setAll(v);
    const unsigned a = v & 15, b = (v >> 4) & 15, c = v >> 8, sum = a + b + c;
    unsigned got = 0;
    for (unsigned k = 0; k < 5; ++k) got |= unsigned(out(k)) << k;
    ASSERT_EQ(got, sum) << a << " + " << b << " + " << c;
  }
}

TEST_F(ChipRig, KP7SelectsEveryInputAndTheStrobeForcesLow) {
  build("К155КП7", "D1", 12, 2);
  for (unsigned sel = 0; sel < 8; ++sel) {
    for (bool level : {false, true}) {
      // The selected input at `level`, every other at the opposite.
      unsigned d = level ? 0U : 0xFFU;
      // Flips only the selected bit: for select 2, d becomes 0x04 when level is high and 0xFB when
      // it is low. A chip reading a wrong input would therefore show the opposite level.
      d ^= 1U << sel;
      // Switches 0 to 7 are data, 8 to 10 the select and 11 the strobe. The shift binds tighter
      // than the OR, so select 2 with d = 0x04 gives 0x204.
      setAll(d | sel << 8);
      EXPECT_EQ(out(0), level) << "select " << sel;
      EXPECT_EQ(out(1), !level) << "select " << sel;
      setAll(d | sel << 8 | 1U << 11);
      EXPECT_FALSE(out(0)) << "strobe high, select " << sel;
      EXPECT_TRUE(out(1)) << "strobe high, select " << sel;
    }
  }
}

// Chips made from schematics with saveAsChip and placed in other schematics.
class MadeChips : public WorkbenchTest {
 protected:
  fs::path bases() const { return dir.path() / "bases"; }
  // A fresh schematic on the bench.
  void clear() { bench = std::make_unique<Workbench>(&library, &pictures); }
  // Switches, then `gates` of mark's element in a chain (each taking the one before on all
  // its inputs), then an indicator on the last.
  void chain(const std::string& mark, const std::string& node, int gates, int inputs) {
    clear();
    addChip(mark);
    const int sw = place(bench->addSpecialNode(ElementKind::Switch)->Text);
    // from and fromPin name the output that feeds the next gate: first the switch's pin 0, then
    // the output of each gate placed.
    int from = sw, fromPin = 0;
    for (int g = 0; g < gates; ++g) {
      if (g > 0) addChip(mark);
      // Each gate comes from a chip of its own, so only the designator's number changes: "D1.1"
      // becomes "D2.1" and "D1" becomes "D2". The substr drops two characters, so node must start
      // with a one-digit designator.
      const std::string text = g == 0 ? node : "D" + std::to_string(g + 1) + node.substr(2);
      const int e = place(text);
      for (int k = 0; k < inputs; ++k) bench->ConnectPins(from, fromPin, e, k);
      from = e;
      // The output pin follows the inputs, so this suits only elements whose first output is the
      // one wanted.
      fromPin = inputs;
    }
    const int ind = place(bench->addSpecialNode(ElementKind::Indicator)->Text);
    bench->ConnectPins(from, fromPin, ind, 0);
  }
  void save(const std::string& mark, const std::string& name = {}) {
    saveAsChip(*bench, library, bases(), {mark, name, {}, {}, {}});
  }
  // A new schematic: a switch into the chip's single element, an indicator on its output.
  void useChip(const std::string& mark) {
    // Replaces the bench, so element numbers kept from the schematic before are no longer valid;
    // chip, sw and ind are set anew. The wiring expects input on pin 0 and output on pin 1.
    clear();
    addChip(mark);
    chip = place("D1");
    sw = place(bench->addSpecialNode(ElementKind::Switch)->Text);
    ind = place(bench->addSpecialNode(ElementKind::Indicator)->Text);
    bench->ConnectPins(sw, 0, chip, 0);
    bench->ConnectPins(chip, 1, ind, 0);
    bench->resetSimulation();
  }
  // Does not reset, so the state carries over from one call to the next.
  bool run(bool in) {
    bench->setSwitchState(sw, in);
    bench->runSession().runUnits(300);
    return bench->model().element(ind).State;
  }
  int chip = 0, sw = 0, ind = 0;
};

TEST_F(MadeChips, ASavedSchematicIsAChipThatSimulatesAsItsGates) {
  chain("К155ЛН1", "D1.1", 1, 1);
  save("МОЙ1", "Инвертор схемой");
  ASSERT_TRUE(library.findChip("МОЙ1"));
  EXPECT_EQ(library.elements.asString("Int_Define"), "01");
  EXPECT_EQ(library.elements.asString("Ext_Define"), "01");
  // The element's script is built from the name given at saving, not from the marking.
  EXPECT_EQ(library.elements.asString("Script"), subcircuitScriptLine("Инвертор схемой"));
  useChip("МОЙ1");
  EXPECT_EQ(bench->model().element(chip).Pins.size(), 2U);
  EXPECT_TRUE(run(false));
  EXPECT_FALSE(run(true));
  EXPECT_TRUE(run(false));
}

TEST_F(MadeChips, ChipsNestTwoDeep) {
  chain("К155ЛН1", "D1.1", 1, 1);
  save("НЕ1");
  chain("НЕ1", "D1", 3, 1);  // three inverters made of subcircuits: an inverter
  save("НЕ3");
  chain("НЕ3", "D1", 2, 1);  // two of those: a buffer
  save("БУФ");
  useChip("БУФ");
  EXPECT_FALSE(run(false));
  EXPECT_TRUE(run(true));
  // Six inverters inside, each with its own delays: ЛН1 rises after 12 and falls after 8.
  const FlatCircuit& flat = bench->flatCircuit();
  // The model has three elements: chip, switch and indicator. The flat circuit adds the 2 x 3 = 6
  // innermost inverters and makes 9; the chips nested between add none of their own.
  EXPECT_EQ(flat.count(), bench->model().ElementCount + 6);
  const SubcircuitInstance* outer = flat.instance(chip);
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(outer->def->name, "БУФ");
}

TEST_F(MadeChips, ADefinitionThatContainsItselfIsRefusedNamingTheChain) {
  chain("К155ЛН1", "D1.1", 1, 1);
  save("А1");
  chain("А1", "D1", 1, 1);
  save("Б1");
  // А1's schematic replaced by one that uses Б1: А1 → Б1 → А1.
  chain("Б1", "D1", 1, 1);
  // The loop is put straight into the table row, because saving under А1 again would be refused as
  // a taken marking. The row is found by the marking, as no element name was given at saving.
  const SchematicBytes loop = encodeSchematic(bench->model(), bench->navigator());
  ASSERT_TRUE(
      library.subcircuits.locate([](const Table& t) { return t.asString("Name") == "А1"; }));
  library.subcircuits.Edit();
  library.subcircuits.setField("Tree", Cell::ofBytes(loop.tree));
  library.subcircuits.setField("Elements", Cell::ofBytes(loop.elements));
  library.subcircuits.setField("Nets", Cell::ofBytes(loop.nets));
  library.subcircuits.Post();
  // The reset inside useChip must not throw: it stands outside the try, and the error is expected
  // from the run.
  useChip("Б1");
  try {
    run(true);
    FAIL() << "the run went on";
  } catch (const SimError& e) {
    EXPECT_NE(std::string(e.what()).find("«Б1» → «А1» → «Б1»"), std::string::npos) << e.what();
  }
  // Making a chip from a schematic that holds the loop is refused too, with nothing added.
  const int chips = library.microchips.RecordCount();
  // The bench still holds Б1, so this save meets the same loop.
  EXPECT_THROW(save("В1"), Refusal);
  EXPECT_EQ(library.microchips.RecordCount(), chips);
}

struct RefusalCase {
  const char* name;
  const char* mark;
  const char* element;
  std::vector<ElementKind> specials;  // placed besides the gate
  const char* says;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

// MadeChips is already a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class ChipRefusals : public MadeChips, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ChipRefusals, SaysWhyAndAddsNothing) {
  const RefusalCase& c = GetParam();
  clear();
  addChip("К155ЛН1");
  place("D1.1");
  for (ElementKind k : c.specials) place(bench->addSpecialNode(k)->Text);
  // Taken before the attempt, so that a save refused halfway would show up as an extra row in one
  // of the four tables.
  const int counts[] = {library.microchips.RecordCount(), library.elements.RecordCount(),
                        library.images.RecordCount(), library.subcircuits.RecordCount()};
  try {
    save(c.mark, c.element);
    FAIL() << "saved";
  } catch (const Refusal& e) {
    EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
  }
  EXPECT_EQ(library.microchips.RecordCount(), counts[0]);
  EXPECT_EQ(library.elements.RecordCount(), counts[1]);
  EXPECT_EQ(library.images.RecordCount(), counts[2]);
  EXPECT_EQ(library.subcircuits.RecordCount(), counts[3]);
}

constexpr ElementKind kSw = ElementKind::Switch, kInd = ElementKind::Indicator;
// Each case breaks one rule and keeps the others: the generator and oscilloscope cases still have
// a switch and an indicator, so only the forbidden element can cause the refusal. The names become
// test names and must stay plain letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChipRefusals,
    ::testing::Values(
        RefusalCase{"MarkingTaken", "К155ЛА3", "", {kSw, kInd}, "уже есть в базе"},
        RefusalCase{"ElementNameTaken", "НОВАЯ", "НЕ", {kSw, kInd}, "Элемент «НЕ» уже есть"},
        RefusalCase{"Generator", "НОВАЯ", "", {kSw, kInd, ElementKind::Generator}, "генератора"},
        RefusalCase{
            "Oscilloscope", "НОВАЯ", "", {kSw, kInd, ElementKind::Oscilloscope}, "осциллографа"},
        RefusalCase{"NoSwitch", "НОВАЯ", "", {kInd}, "нет ни одного переключателя"},
        RefusalCase{"NoIndicator", "НОВАЯ", "", {kSw}, "нет ни одного индикатора"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MadeChips, PinOrderChosenAtSavingDecidesWhichSwitchIsInputOne) {
  // Переключатель1 into an inverter, Переключатель2 straight on: output 1 follows input 1.
  clear();
  addChip("К155ЛИ1");
  const int s1 = place(bench->addSpecialNode(ElementKind::Switch)->Text);
  const int s2 = place(bench->addSpecialNode(ElementKind::Switch)->Text);
  const int gate = place("D1.1");
  const int i1 = place(bench->addSpecialNode(ElementKind::Indicator)->Text);
  // Both gate inputs come from s1, so the indicator shows s1's level. s2 is left unconnected and
  // is there only to take a place in the pin order.
  bench->ConnectPins(s1, 0, gate, 0);
  bench->ConnectPins(s1, 0, gate, 1);
  bench->ConnectPins(gate, 2, i1, 0);
  (void)s2;
  // Listing the second switch first makes it input pin 0 and moves the connected one to pin 1.
  saveAsChip(*bench, library, bases(),
             {"ПОРЯДОК", "", {{"Переключатель2", "Переключатель1"}, {}}, {}, {}});
  clear();
  addChip("ПОРЯДОК");
  chip = place("D1");
  const int a = place(bench->addSpecialNode(ElementKind::Switch)->Text);
  const int b = place(bench->addSpecialNode(ElementKind::Switch)->Text);
  ind = place(bench->addSpecialNode(ElementKind::Indicator)->Text);
  bench->ConnectPins(a, 0, chip, 0);
  bench->ConnectPins(b, 0, chip, 1);
  bench->ConnectPins(chip, 2, ind, 0);
  bench->resetSimulation();
  sw = b;  // input 2 is the first switch of the inside
  // First only b is high, then only a. The output must follow b both times, which the default
  // order would fail.
  EXPECT_TRUE(run(true));
  bench->setSwitchState(a, true);
  EXPECT_FALSE(run(false));
  // The bench has two switches here and the order names just one, so it is refused.
  EXPECT_THROW(
      saveAsChip(*bench, library, bases(), {"ПЛОХО", "", {{"Переключатель1"}, {}}, {}, {}}),
      Refusal);
}

TEST_F(MadeChips, ASchematicUsingSubcircuitsSavesAndOpensAgainTheSame) {
  clear();
  addChip("К155ТМ2");
  const int ff = place("D1.1");
  const int other = place("D1.2");
  std::vector<int> sws;
  for (int k = 0; k < 4; ++k) {
    sws.push_back(place(bench->addSpecialNode(ElementKind::Switch)->Text));
    bench->ConnectPins(sws.back(), 0, ff, k);
  }
  bench->ConnectPins(ff, 4, other, 1);  // Q into the second flip-flop's D
  bench->ConnectPins(ff, 5, other, 2);  // Q̄ clocks it
  const fs::path file = dir.path() / "uses.tsv";
  bench->saveSchematic(file);
  const std::string tree = slurp(dir.path() / "uses.tsv"), esv = slurp(dir.path() / "uses.esv"),
                    csv = slurp(dir.path() / "uses.csv");

  Workbench again(&library, &pictures);
  EXPECT_TRUE(again.openSchematic(file).empty());
  ASSERT_EQ(again.model().ElementCount, bench->model().ElementCount);
  for (int i = 1; i <= again.model().ElementCount; ++i) {
    EXPECT_EQ(again.model().element(i).Name, bench->model().element(i).Name);
    EXPECT_EQ(again.model().element(i).Pins, bench->model().element(i).Pins);
  }
  EXPECT_EQ(again.model().NetList, bench->model().NetList);
  const fs::path copy = dir.path() / "copy.tsv";
  // Writes the reopened schematic out again; equal bytes in all three files show that nothing was
  // lost or reordered on the way through.
  again.saveCopy(copy);
  EXPECT_EQ(slurp(copy), tree);
  EXPECT_EQ(slurp(dir.path() / "copy.esv"), esv);
  EXPECT_EQ(slurp(dir.path() / "copy.csv"), csv);

  // Both run alike: S̄ and R̄ high, D high, a clock edge.
  for (Workbench* w : {bench.get(), &again}) {
    // sws holds numbers from the first bench. They fit the second as well, because the loop above
    // found the same elements in the same order. The clock rises only after D has settled, so both
    // take D = 1.
    w->resetSimulation();
    for (int k : {0, 1, 3}) w->setSwitchState(sws[static_cast<std::size_t>(k)], true);
    w->runSession().runUnits(300);
    w->setSwitchState(sws[2], true);
    w->runSession().runUnits(300);
  }
  EXPECT_EQ(again.simulation().NetLevels, bench->simulation().NetLevels);
  EXPECT_TRUE(again.model().element(ff).Pins[4].Value);  // Q shows its net's level
}

TEST_F(MadeChips, AChangedDefinitionIsTakenAtTheNextReset) {
  chain("К155ЛН1", "D1.1", 1, 1);
  save("МОЯ");
  chain("К155ЛН1", "D1.1", 2, 1);  // two inverters: a buffer
  // Must be encoded before useChip replaces the bench.
  const SchematicBytes buffer = encodeSchematic(bench->model(), bench->navigator());
  useChip("МОЯ");
  EXPECT_TRUE(run(false));
  ASSERT_TRUE(
      library.subcircuits.locate([](const Table& t) { return t.asString("Name") == "МОЯ"; }));
  library.subcircuits.Edit();
  library.subcircuits.setField("Tree", Cell::ofBytes(buffer.tree));
  library.subcircuits.setField("Elements", Cell::ofBytes(buffer.elements));
  library.subcircuits.setField("Nets", Cell::ofBytes(buffer.nets));
  library.subcircuits.Post();
  // The placed chip stays as it is and only the library row has changed. For a low input the old
  // inverter would give high and the new buffer gives low.
  bench->resetSimulation();
  EXPECT_FALSE(run(false));
  EXPECT_TRUE(run(true));
}

TEST_F(MadeChips, TheDumpHasAScopePerPlacedSubcircuitWithTheNetsInside) {
  chain("К155ЛН1", "D1.1", 1, 1);
  save("НЕ1");
  chain("НЕ1", "D1", 3, 1);
  save("НЕ3");
  useChip("НЕ3");
  const fs::path vcd = dir.path() / "run.vcd";
  bench->runSession().recordTo(vcd);
  bench->setSwitchState(sw, true);
  bench->runSession().runUnits(300);
  // Finished before the file is read, so that the text is complete.
  bench->runSession().finishRecording();
  const std::string text = slurp(vcd);
  const auto count = [&](const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; ++at) ++n;
    return n;
  };
  EXPECT_EQ(count("$scope module schematic $end"), 1U);
  EXPECT_EQ(count("$scope module D1 $end"), 2U);  // the placed one, and its first part
  EXPECT_EQ(count("$scope module D2 $end"), 1U);
  EXPECT_EQ(count("$scope module D3 $end"), 1U);
  // One for the schematic, one for the placed chip and three for its parts: 1 + 1 + 3 = 5.
  EXPECT_EQ(count("$upscope $end"), 5U);
  // Each inverter inside has its own output net; the last one's is the placed chip's output.
  EXPECT_EQ(count(" D1.1_out1 $end"), 3U);
  // The inside's variables change with the run: every inverter's output went from high to low
  // or back, so more than the outer nets change.
  const std::size_t body = text.find("$enddefinitions");
  ASSERT_NE(body, std::string::npos);
  std::set<std::string> changed;
  std::istringstream lines(text.substr(body));
  for (std::string l; std::getline(lines, l);) {
    // A change line is the level followed by the variable's code, so cutting the first character
    // leaves the code. The set keeps each code once, however often it changes.
    if (!l.empty() && (l[0] == '0' || l[0] == '1')) changed.insert(l.substr(1));
  }
  EXPECT_GE(changed.size(), 5U);
}

TEST(PreviousLibrary, OpensAndRunsUnchangedAndGainsChipsOnlyAsRows) {
  TempDir dir;
  const fs::path bases = dir.path() / "bases";
  fs::create_directories(bases);
  std::map<std::string, std::string> before;
  for (const auto& f : fs::directory_iterator(fs::path(KORVEX_TEST_DATA) / "bases_previous")) {
    if (f.path().extension() != ".db") continue;
    fs::copy_file(f.path(), bases / f.path().filename());
    before[f.path().filename().string()] = slurp(f.path());
  }
  {
    // The inner block destroys the bench and library before the files are compared, so a write
    // made on closing would be caught too.
    ComponentLibrary library;
    EXPECT_TRUE(library.open(bases).empty());
    EXPECT_FALSE(library.subcircuits.active());
    PlainPictures pictures;
    Workbench wb(&library, &pictures);
    const fs::path schematic = fs::path(KORVEX_TEST_DATA) / "schematics" / "half_adder.tsv";
    EXPECT_TRUE(wb.openSchematic(schematic).empty());
    wb.resetSimulation();
    wb.runSession().runUnits(500);
    EXPECT_FALSE(wb.flatCircuit().hasSubcircuits());
  }
  for (const auto& [name, bytes] : before) EXPECT_EQ(slurp(bases / name), bytes) << name;
  EXPECT_FALSE(fs::exists(bases / "subcircuits.db"));

  // A chip saved into it adds rows and the subcircuits table; the old rows stay as they were.
  ComponentLibrary library;
  ASSERT_TRUE(library.open(bases).empty());
  // Joins the fields of each row into one string, so that whole rows can be compared and searched
  // for.
  const auto rows = [](Table& t) {
    std::vector<std::string> out;
    for (int r = 0; r < t.RecordCount(); ++r) {
      std::string line;
      for (const FieldDef& f : t.def().fields) line += t.asStringAt(r, f.name) + "|";
      out.push_back(line);
    }
    return out;
  };
  const auto chipsBefore = rows(library.microchips), elementsBefore = rows(library.elements);
  PlainPictures pictures;
  Workbench wb(&library, &pictures);
  ASSERT_TRUE(library.findChip("К155ЛН1"));
  wb.addCurrentChip();
  // The gate is placed first and becomes element 1; the loop then adds the switch as 2 and the
  // indicator as 3, the numbers used for the connections.
  wb.selectNode(wb.navigator().nodes()[1]);
  wb.placeSelectedNode();
  for (ElementKind k : {ElementKind::Switch, ElementKind::Indicator}) {
    wb.selectNode(wb.addSpecialNode(k));
    wb.placeSelectedNode();
  }
  wb.ConnectPins(2, 0, 1, 0);
  wb.ConnectPins(1, 1, 3, 0);
  saveAsChip(wb, library, bases, {"НОВАЯ", "", {}, {}, {}});
  EXPECT_TRUE(fs::exists(bases / "subcircuits.db"));
  auto chipsAfter = rows(library.microchips), elementsAfter = rows(library.elements);
  // Old rows are looked up by content, so they may change position but not value. The size checks
  // below allow exactly one new row.
  for (const std::string& r : chipsBefore)
    EXPECT_NE(std::find(chipsAfter.begin(), chipsAfter.end(), r), chipsAfter.end()) << r;
  for (const std::string& r : elementsBefore)
    EXPECT_NE(std::find(elementsAfter.begin(), elementsAfter.end(), r), elementsAfter.end()) << r;
  EXPECT_EQ(chipsAfter.size(), chipsBefore.size() + 1);
  EXPECT_EQ(elementsAfter.size(), elementsBefore.size() + 1);
}

}  // namespace
}  // namespace korvex
