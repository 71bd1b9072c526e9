// Build step: draws the example schematics with the workbench's own commands, as a user would
// place and wire them, and writes them with their index into a folder.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "library/library.h"
#include "workbench/examples.h"
#include "workbench/workbench.h"

namespace korvex {
namespace {

namespace fs = std::filesystem;

// Pins of the library's elements and of the special ones.
constexpr int kIn0 = 0, kIn1 = 1, kGateOut = 2;  // a two-input gate
constexpr int kInvIn = 0, kInvOut = 1;           // an inverter
// A generator starts with kGenOut high and kGenInverse low, so the inverse output serves where a
// circuit needs an active-low pulse at time 0.
constexpr int kGenOut = 0, kGenInverse = 1;      // a generator
constexpr int kInput = 0;                        // an indicator or an oscilloscope
constexpr int kSwitchOut = 0;

// Wraps one workbench and one new schematic. An example adds chips to the navigator, places their
// elements by cell, joins pins with wire(), and calls for routing only once, in save(). The int
// that gate(), only(), special() and generator() return is the element's number in the model,
// which wire() expects; the int from chip() is a chip number and goes only to gate() and only().
class Drawing {
 public:
  explicit Drawing(ComponentLibrary& library) : wb_(&library, &pictures_), library_(library) {
    wb_.newSchematic();
  }

  // Adds a chip to the navigator; returns its number n, its elements being "Dn.k".
  int chip(const std::string& mark) {
    // addCurrentChip() takes no mark: it works on the library's current chip, which findChip() has
    // just selected. The two calls must stay together and in this order.
    if (!library_.findChip(mark)) throw std::runtime_error("нет микросхемы " + mark);
    wb_.addCurrentChip();
    return wb_.chipCounter();
  }
  // Places the chip element k of chip n with its body's top-left corner in cell (x, y).
  int gate(int n, int k, int x, int y) {
    return place("D" + std::to_string(n) + "." + std::to_string(k), x, y);
  }
  // The element of a one-element chip n, named "Dn".
  int only(int n, int x, int y) { return place("D" + std::to_string(n), x, y); }
  // Adds a navigator node for the kind and places it at once. The node is looked up again in
  // place() by its text, so special parts and chip elements share one path; a null node means that
  // no more parts of this kind can be added.
  int special(ElementKind kind, int x, int y) {
    TreeNode* node = wb_.addSpecialNode(kind);
    if (!node) throw std::runtime_error("слишком много элементов одного вида");
    return place(node->Text, x, y);
  }
  // high and low are the lengths of the two levels in simulation units, high first: 20 and 140
  // give a period of 160 that begins with 20 units high. The workbench takes them as text, as a
  // user would type them.
  int generator(int x, int y, int high, int low) {
    const int e = special(ElementKind::Generator, x, y);
    wb_.setGeneratorPeriods(e, std::to_string(high), std::to_string(low));
    return e;
  }
  // From an output pin to an input pin.
  void wire(int from, int outPin, int to, int inPin) { wb_.ConnectPins(from, outPin, to, inPin); }

  // wire() only records connections, so the routes are made here, after the last part and
  // connection are in, and before the file is written.
  void save(const fs::path& file) {
    wb_.reroute();
    wb_.saveSchematic(file);
  }

 private:
  // Places the navigator node with this text so that its body's top-left corner is exactly in cell
  // (x, y), and returns the element's number. It throws rather than accept another cell, because
  // the coordinates in the examples are chosen to fit together.
  int place(const std::string& text, int x, int y) {
    TreeNode* node = nullptr;
    for (TreeNode* n : wb_.navigator().nodes()) {
      // The search does not stop at a match, so if two nodes had the same text the later one would
      // be taken.
      if (n->Text == text) node = n;
    }
    // Reached when the text names nothing in the navigator, for example an element number k that
    // the chip does not have.
    if (!node) throw std::runtime_error("нет узла " + text);
    wb_.selectNode(node);
    // An area of a single cell: both corners are (x, y), which asks for this position and leaves
    // the search no range to choose from.
    wb_.setPlacementArea({x, y, x, y});
    wb_.placeSelectedNode();
    // 0 means that the node was not placed; the tests below check for it before they use the
    // element's position.
    const int e = node->Element;
    // A reference into the model, not a copy: after the move below, el.X and el.Y hold the new
    // position, and the last test relies on that.
    const TElement& el = wb_.model().element(e);
    // Placement keeps a free cell to each neighbour; an example may set parts closer, as a
    // user does by moving them.
    if (e != 0 && (el.X != x || el.Y != y)) {
      // moveSelection() shifts whatever is selected, so the selection is emptied first and e is
      // the one part that moves. The shift is relative: an element put at (24, 4) but wanted at
      // (22, 4) moves by (-2, 0). The second deselectAll() leaves nothing selected for the next
      // placement.
      wb_.deselectAll();
      wb_.selectByClick(e, false);
      wb_.moveSelection(x - el.X, y - el.Y);
      wb_.deselectAll();
    }
    // Catches both a failed placement and a move that was refused or stopped short, so a layout
    // mistake ends the build step instead of giving a schematic with misplaced parts.
    if (e == 0 || el.X != x || el.Y != y) {
      throw std::runtime_error(text + " не помещается в клетку " + std::to_string(x) + ", " +
                               std::to_string(y));
    }
    return e;
  }

  // Must be declared before wb_: the workbench is given its address in the constructor and is
  // destroyed first, so the pictures outlive it.
  PlainPictures pictures_;
  Workbench wb_;
  // The same library the workbench uses, not owned; the caller keeps it alive longer than the
  // drawing.
  ComponentLibrary& library_;
};

using Kind = ElementKind;

// Two separate circuits: a switch that lights a lamp, and a generator that drives a lamp and an
// oscilloscope. An output feeds several inputs through one wire() call per input.
void firstSteps(Drawing& d) {
  const int sw = d.special(Kind::Switch, 4, 4);
  const int lamp = d.special(Kind::Indicator, 20, 4);
  d.wire(sw, kSwitchOut, lamp, kInput);
  const int gen = d.generator(2, 14, 10, 10);
  const int lamp2 = d.special(Kind::Indicator, 20, 15);
  const int scope = d.special(Kind::Oscilloscope, 30, 12);
  d.wire(gen, kGenOut, lamp2, kInput);
  d.wire(gen, kGenOut, scope, kInput);
}

void gates(Drawing& d) {
  // The second generator is half as fast as the first, so in 80 units the pair (a, b) goes through
  // 11, 01, 10, 00, each for 20 units.
  const int a = d.generator(2, 2, 20, 20);
  const int b = d.generator(2, 24, 40, 40);
  const int andChip = d.chip("К155ЛИ1"), orChip = d.chip("К155ЛЛ1");
  const int nandChip = d.chip("К155ЛА3"), xorChip = d.chip("К155ЛП5");
  // The gates stand 10 rows apart, at y = 2, 12, 22 and 32; the loop puts each indicator one row
  // lower, at 3 + 10 * i, and depends on this spacing.
  const int g[4] = {d.gate(andChip, 1, 22, 2), d.gate(orChip, 1, 22, 12),
                    d.gate(nandChip, 1, 22, 22), d.gate(xorChip, 1, 22, 32)};
  for (int i = 0; i < 4; ++i) {
    d.wire(a, kGenOut, g[i], kIn0);
    d.wire(b, kGenOut, g[i], kIn1);
    d.wire(g[i], kGateOut, d.special(Kind::Indicator, 36, 3 + 10 * i), kInput);
  }
  d.wire(a, kGenOut, d.special(Kind::Oscilloscope, 46, 0), kInput);
  d.wire(b, kGenOut, d.special(Kind::Oscilloscope, 46, 10), kInput);
  // The oscilloscopes show both inputs and the AND, OR and XOR outputs; the NAND gate, g[2], has
  // an indicator only.
  d.wire(g[0], kGateOut, d.special(Kind::Oscilloscope, 46, 20), kInput);
  d.wire(g[1], kGateOut, d.special(Kind::Oscilloscope, 46, 30), kInput);
  d.wire(g[3], kGateOut, d.special(Kind::Oscilloscope, 46, 40), kInput);
}

void rsLatch(Drawing& d) {
  // Set pulses every 80 units, reset pulses every 160: a repeated set changes nothing. The
  // pulses are longer than the gates' delays, or the gates would not follow them.
  const int set = d.generator(2, 2, 60, 20);
  // The latch's inputs are active low. Set is low at 60..80 and 140..160, reset, taken from the
  // inverse output, at 0..20 and 160..180. So Q is set at 60, the pulse at 140 repeats the set,
  // and the reset comes at 160. The two inputs are not low at the same time with these periods;
  // other values must keep that.
  const int reset = d.generator(2, 16, 20, 140);
  const int n = d.chip("К155ЛА3");
  const int q = d.gate(n, 1, 22, 4), nq = d.gate(n, 2, 22, 16);
  d.wire(set, kGenOut, q, kIn0);
  d.wire(reset, kGenInverse, nq, kIn1);
  // The cross connection that makes the memory: each gate's output holds the other gate in its
  // state once both outer inputs are high again.
  d.wire(q, kGateOut, nq, kIn0);
  d.wire(nq, kGateOut, q, kIn1);
  d.wire(q, kGateOut, d.special(Kind::Indicator, 38, 5), kInput);
  d.wire(nq, kGateOut, d.special(Kind::Indicator, 38, 17), kInput);
  d.wire(set, kGenOut, d.special(Kind::Oscilloscope, 48, 0), kInput);
  d.wire(reset, kGenInverse, d.special(Kind::Oscilloscope, 48, 10), kInput);
  d.wire(q, kGateOut, d.special(Kind::Oscilloscope, 48, 20), kInput);
  d.wire(nq, kGateOut, d.special(Kind::Oscilloscope, 48, 30), kInput);
}

void dLatch(Drawing& d) {
  const int data = d.generator(2, 2, 70, 70);
  // Enable is high at 0..30, 90..120 and 180..210, while the data is high at 0..70 and 140..210.
  // So Q keeps its high level after the data falls at 70 and drops only after 90; it ignores the
  // rise at 140 until 180.
  const int enable = d.generator(2, 18, 30, 60);
  const int n = d.chip("К155ЛА3");
  const int n1 = d.gate(n, 1, 20, 2), n2 = d.gate(n, 2, 20, 14);
  const int q = d.gate(n, 3, 34, 2), nq = d.gate(n, 4, 34, 14);
  d.wire(data, kGenOut, n1, kIn0);
  d.wire(enable, kGenOut, n1, kIn1);
  // n2 gets n1's output instead of inverted data. While enable is high, n1 is the inverse of the
  // data, so no separate inverter is needed and one four-gate chip is enough. While enable is low,
  // n1 and n2 are both high and the pair q, nq holds its state.
  d.wire(n1, kGateOut, n2, kIn0);
  d.wire(enable, kGenOut, n2, kIn1);
  d.wire(n1, kGateOut, q, kIn0);
  d.wire(nq, kGateOut, q, kIn1);
  d.wire(n2, kGateOut, nq, kIn1);
  d.wire(q, kGateOut, nq, kIn0);
  d.wire(q, kGateOut, d.special(Kind::Indicator, 48, 3), kInput);
  d.wire(data, kGenOut, d.special(Kind::Oscilloscope, 58, 0), kInput);
  d.wire(enable, kGenOut, d.special(Kind::Oscilloscope, 58, 10), kInput);
  d.wire(q, kGateOut, d.special(Kind::Oscilloscope, 58, 20), kInput);
  d.wire(nq, kGateOut, d.special(Kind::Oscilloscope, 58, 30), kInput);
}

// A NAND gate and two inverters make three inversions, an odd number, so the loop has no stable
// state while the enable level is high. While it is low the NAND output stays high, which gives
// every gate in the loop a defined level before it starts.
void ring(Drawing& d) {
  // The inverse output is low for the first 20 units: the ring settles, then runs for 400.
  const int enable = d.generator(2, 2, 20, 400);
  const int nand = d.gate(d.chip("К155ЛА3"), 1, 18, 4);
  const int inv = d.chip("К155ЛН1");
  const int i1 = d.gate(inv, 1, 30, 4), i2 = d.gate(inv, 2, 42, 4);
  d.wire(enable, kGenInverse, nand, kIn0);
  d.wire(nand, kGateOut, i1, kInvIn);
  d.wire(i1, kInvOut, i2, kInvIn);
  // Closes the ring. Adding or removing a single inverter would make the number of inversions
  // even, and the ring would hold a level instead of oscillating.
  d.wire(i2, kInvOut, nand, kIn1);
  d.wire(i2, kInvOut, d.special(Kind::Indicator, 56, 5), kInput);
  d.wire(enable, kGenInverse, d.special(Kind::Oscilloscope, 4, 16), kInput);
  d.wire(nand, kGateOut, d.special(Kind::Oscilloscope, 16, 16), kInput);
  d.wire(i1, kInvOut, d.special(Kind::Oscilloscope, 28, 16), kInput);
  d.wire(i2, kInvOut, d.special(Kind::Oscilloscope, 40, 16), kInput);
}

void trafficLight(Drawing& d) {
  // Two generators count 0..3 (Q1 Q0 = 11, 10, 01, 00): red, red and yellow, green, yellow.
  const int q0 = d.generator(2, 2, 50, 50);
  // Each phase lasts 50 units. Red is Q1, high at 0..100; yellow is the inverse of Q0, high at
  // 50..100 and 150..200; green is Q0 without Q1, high at 100..150. The whole cycle takes 200
  // units.
  const int q1 = d.generator(2, 16, 100, 100);
  const int green = d.gate(d.chip("К155ЛИ1"), 1, 22, 20);
  d.wire(q1, kGenInverse, green, kIn0);
  d.wire(q0, kGenOut, green, kIn1);
  const int red = d.special(Kind::Indicator, 36, 4);
  const int yellow = d.special(Kind::Indicator, 36, 12);
  const int lit = d.special(Kind::Indicator, 36, 20);
  d.wire(q1, kGenOut, red, kInput);
  d.wire(q0, kGenInverse, yellow, kInput);
  d.wire(green, kGateOut, lit, kInput);
  d.wire(q0, kGenOut, d.special(Kind::Oscilloscope, 48, 0), kInput);
  d.wire(q1, kGenOut, d.special(Kind::Oscilloscope, 48, 10), kInput);
  // Q1 is shown twice: in the first column as a counter bit, and here as the red lamp, above
  // yellow and green.
  d.wire(q1, kGenOut, d.special(Kind::Oscilloscope, 60, 0), kInput);
  d.wire(q0, kGenInverse, d.special(Kind::Oscilloscope, 60, 10), kInput);
  d.wire(green, kGateOut, d.special(Kind::Oscilloscope, 60, 20), kInput);
}

// The inputs (a, b) go through 11, 01, 10, 00 in steps of 20 units, so apart from the gates'
// delays the pair (carry, sum) reads 10, 01, 01, 00.
void halfAdder(Drawing& d) {
  const int a = d.generator(2, 2, 20, 20);
  const int b = d.generator(2, 16, 40, 40);
  const int sum = d.gate(d.chip("К155ЛП5"), 1, 22, 4);
  const int carry = d.gate(d.chip("К155ЛИ1"), 1, 22, 16);
  for (const int g : {sum, carry}) {
    d.wire(a, kGenOut, g, kIn0);
    d.wire(b, kGenOut, g, kIn1);
  }
  d.wire(sum, kGateOut, d.special(Kind::Indicator, 36, 5), kInput);
  d.wire(carry, kGateOut, d.special(Kind::Indicator, 36, 17), kInput);
  d.wire(a, kGenOut, d.special(Kind::Oscilloscope, 46, 0), kInput);
  d.wire(b, kGenOut, d.special(Kind::Oscilloscope, 46, 10), kInput);
  d.wire(sum, kGateOut, d.special(Kind::Oscilloscope, 46, 20), kInput);
  d.wire(carry, kGateOut, d.special(Kind::Oscilloscope, 46, 30), kInput);
}

void fullAdder(Drawing& d) {
  const int a = d.generator(2, 2, 20, 20);
  const int b = d.generator(2, 14, 40, 40);
  // Each generator is twice as slow as the one before, so the eight input combinations take 160
  // units. The first is 111, where sum and carry are both 1, that is 3.
  const int c = d.generator(2, 26, 80, 80);
  const int x = d.chip("К155ЛП5"), y = d.chip("К155ЛИ1");
  const int x1 = d.gate(x, 1, 20, 4), x2 = d.gate(x, 2, 34, 6);
  const int a1 = d.gate(y, 1, 20, 30), a2 = d.gate(y, 2, 34, 22);
  const int cout = d.gate(d.chip("К155ЛЛ1"), 1, 50, 24);
  d.wire(a, kGenOut, x1, kIn0);
  d.wire(b, kGenOut, x1, kIn1);
  d.wire(x1, kGateOut, x2, kIn0);
  d.wire(c, kGenOut, x2, kIn1);
  d.wire(a, kGenOut, a1, kIn0);
  d.wire(b, kGenOut, a1, kIn1);
  // The second AND gate reuses a XOR b from x1. It and a1 cannot both be high in a settled
  // circuit, since a = b = 1 makes x1 low, so a plain OR joins the two carries.
  d.wire(x1, kGateOut, a2, kIn0);
  d.wire(c, kGenOut, a2, kIn1);
  d.wire(a2, kGateOut, cout, kIn0);
  d.wire(a1, kGateOut, cout, kIn1);
  d.wire(x2, kGateOut, d.special(Kind::Indicator, 50, 7), kInput);
  d.wire(cout, kGateOut, d.special(Kind::Indicator, 58, 27), kInput);
  d.wire(a, kGenOut, d.special(Kind::Oscilloscope, 66, 0), kInput);
  d.wire(b, kGenOut, d.special(Kind::Oscilloscope, 66, 10), kInput);
  d.wire(c, kGenOut, d.special(Kind::Oscilloscope, 66, 20), kInput);
  d.wire(x2, kGateOut, d.special(Kind::Oscilloscope, 78, 0), kInput);
  d.wire(cout, kGateOut, d.special(Kind::Oscilloscope, 78, 20), kInput);
}

void multiplexer(Drawing& d) {
  const int a = d.generator(2, 2, 10, 10);
  const int b = d.generator(2, 14, 30, 30);
  // The select level starts high, so the first 100 units pass b and the next 100 pass a. The
  // inputs change every 30 and every 10 units, which makes it easy to see on the oscilloscope
  // which one is at the output.
  const int s = d.generator(2, 26, 100, 100);
  const int notS = d.gate(d.chip("К155ЛН1"), 1, 16, 30);
  const int n = d.chip("К155ЛА3");
  const int n1 = d.gate(n, 1, 28, 4), n2 = d.gate(n, 2, 28, 16), y = d.gate(n, 3, 42, 10);
  d.wire(s, kGenOut, notS, kInvIn);
  d.wire(a, kGenOut, n1, kIn0);
  d.wire(notS, kInvOut, n1, kIn1);
  d.wire(b, kGenOut, n2, kIn0);
  d.wire(s, kGenOut, n2, kIn1);
  // NAND of the two NANDs gives (a and not s) or (b and s). The gate whose select level is low
  // stays high and leaves the other in control of y.
  d.wire(n1, kGateOut, y, kIn0);
  d.wire(n2, kGateOut, y, kIn1);
  d.wire(y, kGateOut, d.special(Kind::Indicator, 54, 11), kInput);
  d.wire(a, kGenOut, d.special(Kind::Oscilloscope, 62, 0), kInput);
  d.wire(b, kGenOut, d.special(Kind::Oscilloscope, 62, 10), kInput);
  d.wire(s, kGenOut, d.special(Kind::Oscilloscope, 62, 20), kInput);
  d.wire(y, kGateOut, d.special(Kind::Oscilloscope, 62, 30), kInput);
}

void edgePulse(Drawing& d) {
  const int a = d.generator(2, 2, 50, 50);
  const int inv = d.chip("К155ЛН1");
  // The chain's current end: it begins at the generator's output and moves on to each new
  // inverter, whose output is another pin number, so the pin is kept too.
  int last = a, lastPin = kGenOut;
  for (int k = 1; k <= 5; ++k) {
    // Inverters 1 to 5 stand 12 columns apart, at x = 16, 28, 40, 52 and 64.
    const int i = d.gate(inv, k, 4 + 12 * k, 14);
    d.wire(last, lastPin, i, kInvIn);
    last = i;
    lastPin = kInvOut;
  }
  const int y = d.gate(d.chip("К155ЛИ1"), 1, 74, 3);
  d.wire(a, kGenOut, y, kIn0);
  // Five inversions leave the delayed signal inverted. When a rises, the chain's end is still
  // high, and y is high until the change has passed all five inverters. When a falls, its low
  // level closes the AND gate before the chain's end rises, so there is no pulse. An even number
  // of inverters would not give this.
  d.wire(last, kInvOut, y, kIn1);
  d.wire(y, kGateOut, d.special(Kind::Indicator, 86, 4), kInput);
  d.wire(a, kGenOut, d.special(Kind::Oscilloscope, 10, 24), kInput);
  d.wire(last, kInvOut, d.special(Kind::Oscilloscope, 24, 24), kInput);
  d.wire(y, kGateOut, d.special(Kind::Oscilloscope, 38, 24), kInput);
}

// Inputs and outputs of the library's subcircuit chips, in pin order.
namespace tm2 {
constexpr int kSet = 0, kD = 1, kC = 2, kReset = 3, kQ = 4, kNotQ = 5;
}
namespace ie5 {
// Q2 to Q4 follow Q1 as pins 5 to 7; counter() reaches them as kQ1 + k.
constexpr int kC1 = 0, kC2 = 1, kR1 = 2, kR2 = 3, kQ1 = 4;
}
namespace im3 {
constexpr int kA1 = 0, kB1 = 4, kC0 = 8, kS1 = 9;  // S1..S4, then C4
}
namespace kp7 {
// D0 to D7 are pins 0 to 7 and the select inputs A, B, C are pins 8 to 10, reached as kD0 + k and
// kA + k.
constexpr int kD0 = 0, kA = 8, kStrobe = 11, kY = 12, kW = 13;
}

// A switch seen through an inverter: off gives the high level that an active-low input needs
// to stay idle, on pulls it low.
int activeLow(Drawing& d, int inverterChip, int k, int x, int y) {
  const int sw = d.special(Kind::Switch, x, y);
  const int inv = d.gate(inverterChip, k, x + 10, y);
  d.wire(sw, kSwitchOut, inv, kInvIn);
  return inv;
}

void dFlipFlop(Drawing& d) {
  // The data changes out of step with the clock, so Q shows D as it was at each rising edge.
  const int clock = d.generator(2, 2, 50, 50);
  // The clock rises at 100, 200, 300, 400 and 500; the data is high at 0..170 and 280..450. Q
  // therefore takes 1, 0, 1, 1, 0: it falls after the edge at 200, not when the data falls at 170.
  // The example's text calls the clock Генератор1 and the data Генератор2, the order of creation
  // here.
  const int data = d.generator(2, 16, 170, 110);
  const int ff = d.gate(d.chip("К155ТМ2"), 1, 30, 6);
  const int inv = d.chip("К155ЛН1");
  const int set = activeLow(d, inv, 1, 2, 30);
  const int reset = activeLow(d, inv, 2, 2, 38);
  d.wire(set, kInvOut, ff, tm2::kSet);
  d.wire(data, kGenOut, ff, tm2::kD);
  d.wire(clock, kGenOut, ff, tm2::kC);
  d.wire(reset, kInvOut, ff, tm2::kReset);
  d.wire(ff, tm2::kQ, d.special(Kind::Indicator, 48, 7), kInput);
  d.wire(ff, tm2::kNotQ, d.special(Kind::Indicator, 48, 15), kInput);
  d.wire(clock, kGenOut, d.special(Kind::Oscilloscope, 58, 0), kInput);
  d.wire(data, kGenOut, d.special(Kind::Oscilloscope, 58, 10), kInput);
  d.wire(ff, tm2::kQ, d.special(Kind::Oscilloscope, 58, 20), kInput);
  d.wire(ff, tm2::kNotQ, d.special(Kind::Oscilloscope, 58, 30), kInput);
}

void counter(Drawing& d) {
  // The counter's flip-flops start in no defined state, as a real chip's do at power-up: a
  // short pulse at the start (Генератор2) clears them, the switch clears them at will. A
  // count lasts longer than the carry takes to ripple from Q1 to Q4.
  const int ct = d.only(d.chip("К155ИЕ5"), 30, 4);
  const int clock = d.generator(2, 0, 100, 100);
  // High for 40 units, then low for 100000, which makes it a single pulse for a run of ordinary
  // length. In a longer run it comes again at 100040 and clears the counter once more.
  const int powerOn = d.generator(2, 12, 40, 100000);
  const int manual = d.special(Kind::Switch, 6, 24);
  const int reset = d.gate(d.chip("К155ЛЛ1"), 1, 16, 14);
  d.wire(powerOn, kGenOut, reset, kIn0);
  d.wire(manual, kSwitchOut, reset, kIn1);
  d.wire(clock, kGenOut, ct, ie5::kC1);
  // Joins the chip's first flip-flop to its other three, giving one count of 16. The clock falls
  // every 200 units, at 100, 300 and so on, and each fall adds one.
  d.wire(ct, ie5::kQ1, ct, ie5::kC2);
  // Both reset inputs get the same signal, because the chip clears only when R1 and R2 are high
  // together.
  d.wire(reset, kGateOut, ct, ie5::kR1);
  d.wire(reset, kGateOut, ct, ie5::kR2);
  d.wire(clock, kGenOut, d.special(Kind::Oscilloscope, 56, 0), kInput);
  for (int k = 0; k < 4; ++k) {
    d.wire(ct, ie5::kQ1 + k, d.special(Kind::Indicator, 44, 2 + 4 * k), kInput);
    d.wire(ct, ie5::kQ1 + k, d.special(Kind::Oscilloscope, 56, 10 + 10 * k), kInput);
  }
}

void adder(Drawing& d) {
  // The switches give A; the generators count B down from 15, a sum every 200 units: the
  // carry takes some 90 units to ripple through the chip. The carry in is high for the
  // first 16 sums and low for the next 16.
  const int ad = d.only(d.chip("К155ИМ3"), 34, 4);
  for (int k = 0; k < 4; ++k) {
    d.wire(d.special(Kind::Switch, 24, 1 + 3 * k), kSwitchOut, ad, im3::kA1 + k);
  }
  for (int k = 0; k < 4; ++k) {
    // Bit k keeps each level for 200 << k units: 200, 400, 800 and 1600. All four start high, so B
    // begins at 15 and goes down by one every 200 units, through all 16 values in 3200.
    const int b = d.generator(2, 8 + 10 * k, 200 << k, 200 << k);
    d.wire(b, kGenOut, ad, im3::kB1 + k);
  }
  // Each level lasts one whole pass of B. With every switch off, the first sum is 0 + 15 + 1 = 16,
  // which shows as S = 0 with C4 high.
  const int carry = d.generator(2, 48, 3200, 3200);
  d.wire(carry, kGenOut, ad, im3::kC0);
  // Five outputs, not four: k = 4 reaches C4, the pin after S4.
  for (int k = 0; k < 5; ++k) {
    d.wire(ad, im3::kS1 + k, d.special(Kind::Indicator, 50, 2 + 4 * k), kInput);
    d.wire(ad, im3::kS1 + k, d.special(Kind::Oscilloscope, 60, 10 * k), kInput);
  }
}

void multiplexer8(Drawing& d) {
  // Three generators count the select inputs through 0..7, one slot every 100 units: longer
  // than the chip's own delay, so that Y shows each input in its own slot.
  const int mux = d.only(d.chip("К155КП7"), 32, 8);
  for (int k = 0; k < 7; ++k) {
    d.wire(d.special(Kind::Switch, 22, 2 + 3 * k), kSwitchOut, mux, kp7::kD0 + k);
  }
  // A schematic opens with every switch off: the last input comes from a slow generator, so
  // that Y moves before any switch is touched.
  const int last = d.generator(2, 22, 800, 800);
  d.wire(last, kGenOut, mux, kp7::kD0 + 7);
  int select[3];
  for (int k = 0; k < 3; ++k) {
    // The select bits hold their levels for 100, 200 and 400 units and start high, so the address
    // begins at 7 and steps down to 0.
    select[k] = d.generator(2, 32 + 10 * k, 100 << k, 100 << k);
    d.wire(select[k], kGenOut, mux, kp7::kA + k);
  }
  // The strobe blocks the chip when it is high, so a switch that is off leaves the multiplexer
  // working.
  const int strobe = d.special(Kind::Switch, 24, 26);
  d.wire(strobe, kSwitchOut, mux, kp7::kStrobe);
  d.wire(mux, kp7::kY, d.special(Kind::Indicator, 50, 6), kInput);
  d.wire(mux, kp7::kW, d.special(Kind::Indicator, 50, 11), kInput);
  for (int k = 0; k < 3; ++k) {
    d.wire(select[k], kGenOut, d.special(Kind::Oscilloscope, 60, 10 * k), kInput);
  }
  d.wire(mux, kp7::kY, d.special(Kind::Oscilloscope, 60, 30), kInput);
  d.wire(last, kGenOut, d.special(Kind::Oscilloscope, 60, 40), kInput);
}

// Pairs an index entry with the function that draws it. The entry's file name is used both to save
// the schematic and in the index, so the two agree.
struct Example {
  ExampleEntry entry;
  std::function<void(Drawing&)> draw;
};

// The order here is the order of the index. File names must differ, because every example is saved
// into the same folder. To add an example, write its drawing function and add an entry here.
const std::vector<Example>& examples() {
  static const std::vector<Example> list = {
      {{"first-steps.tsv", "Первая схема",
        "Переключатель с индикатором и генератор с индикатором и осциллографом. Дважды щёлкните "
        "переключатель, чтобы его переключить."},
       firstSteps},
      {{"gates.tsv", "Логические элементы И, ИЛИ, И-НЕ, исключающее ИЛИ",
        "Два генератора перебирают все сочетания входов; осциллографы показывают входы и "
        "выходы."},
       gates},
      {{"rs-latch.tsv", "RS-триггер на К155ЛА3",
        "Два элемента 2И-НЕ с перекрёстными связями. Низкий уровень на входе S устанавливает "
        "триггер, на входе R сбрасывает; повторная установка ничего не меняет."},
       rsLatch},
      {{"d-latch.tsv", "D-защёлка на К155ЛА3",
        "Четыре элемента 2И-НЕ. Пока вход разрешения (Генератор2) высокий, выход повторяет "
        "вход D; при низком хранит последнее значение."},
       dLatch},
      {{"d-flip-flop.tsv", "D-триггер К155ТМ2",
        "Триггер запоминает уровень входа D (Генератор2) по фронту импульса на входе C "
        "(Генератор1). Включённый Переключатель1 устанавливает триггер, Переключатель2 "
        "сбрасывает: инверторы К155ЛН1 подают на входы S и R низкий уровень."},
       dFlipFlop},
      {{"counter.tsv", "Четырёхразрядный счётчик К155ИЕ5",
        "Выход Q1 соединён со входом C2, и счётчик считает спады импульсов Генератора1 до 16. "
        "Генератор2 сбрасывает счётчик при пуске, включённый переключатель держит его в 0."},
       counter},
      {{"ring-oscillator.tsv", "Кольцевой генератор",
        "Элемент 2И-НЕ и два инвертора в кольце. Генератор1 разрешает работу кольца; период "
        "колебаний равен сумме задержек элементов."},
       ring},
      {{"traffic-light.tsv", "Светофор",
        "Два генератора работают как двухразрядный счётчик; его состояния дают фазы красный, "
        "красный и жёлтый, зелёный, жёлтый (индикаторы 1, 2 и 3)."},
       trafficLight},
      {{"half-adder.tsv", "Полусумматор",
        "Сумма — исключающее ИЛИ (К155ЛП5), перенос — И (К155ЛИ1) двух входов от генераторов."},
       halfAdder},
      {{"full-adder.tsv", "Полный сумматор на логических элементах",
        "Два исключающих ИЛИ, два И и одно ИЛИ; три генератора перебирают все восемь "
        "сочетаний входов."},
       fullAdder},
      {{"adder.tsv", "Четырёхразрядный сумматор К155ИМ3",
        "Переключатели задают число A, генераторы 1–4 перебирают число B, Генератор5 "
        "даёт входной перенос C0. Индикаторы показывают сумму S1–S4 и перенос C4."},
       adder},
      {{"multiplexer.tsv", "Мультиплексор 2 в 1 на элементах 2И-НЕ",
        "Генератор3 выбирает, какой из входов (Генератор1 или Генератор2) проходит на выход."},
       multiplexer},
      {{"multiplexer8.tsv", "Мультиплексор 8 в 1 К155КП7",
        "Генераторы 1–3 перебирают адрес на входах A, B, C, и выход Y по очереди повторяет "
        "входы D0–D7: D0–D6 задают переключатели 1–7, D7 — Генератор4. Включите переключатели "
        "и посмотрите на осциллограф Y. Переключатель8 на входе строба запрещает выход."},
       multiplexer8},
      {{"edge-pulse.tsv", "Формирователь импульса по фронту",
        "Задержка пяти инверторов даёт на выходе элемента И короткий импульс при каждом "
        "переходе генератора из низкого уровня в высокий."},
       edgePulse},
  };
  return list;
}

// Opens the library once, draws and saves each example, then writes the index; returns the number
// of examples. Any failure comes out as an exception.
int makeExamples(const fs::path& bases, const fs::path& folder) {
  ComponentLibrary library;
  for (const std::string& e : library.open(bases)) {
    // Only a library that cannot be read matters here; read-only is fine.
    if (!library.microchips.active() || !library.elements.active() || !library.images.active()) {
      throw std::runtime_error(e);
    }
  }
  std::error_code ec;
  // Deletes the folder with everything in it, so that files of examples no longer in the list do
  // not stay; FOLDER must hold nothing else of value. An error here is dropped, while
  // create_directories() below throws if the folder cannot be made.
  fs::remove_all(folder, ec);
  fs::create_directories(folder);
  std::vector<ExampleEntry> index;
  for (const Example& x : examples()) {
    // A new workbench and schematic for each example, so nothing drawn for one reaches the next;
    // only the opened library is shared.
    Drawing d(library);
    x.draw(d);
    d.save(folder / x.entry.file);
    index.push_back(x.entry);
  }
  // Written last: if an example fails, the exception leaves the folder without an index instead of
  // with one that names unsaved files.
  writeFileReplacing(folder / kExampleIndex, formatExampleIndex(index));
  return static_cast<int>(index.size());
}

}  // namespace
}  // namespace korvex

// Returns 0 on success, 2 for a wrong number of arguments and 1 for any failure, so that a build
// that runs this step stops on an error.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s BASES FOLDER\n", argv[0]);
    return 2;
  }
  try {
    const int n = korvex::makeExamples(argv[1], argv[2]);
    std::printf("%d examples written to %s\n", n, argv[2]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
