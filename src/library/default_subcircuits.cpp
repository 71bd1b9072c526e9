/*
 * Builds five chips of the default library as schematics made of its own gates and returns them
 * with their labels and file bytes. defaultSubcircuits lists the chip rows, then passes each row
 * to a builder that draws one element of the chip on a fresh Sketch. The Sketch grows elements,
 * nets and navigator nodes side by side, so a builder calls in() and out() in the order of the
 * row's labels and finishes with write(). Circuits with feedback create their gates first and feed
 * them afterwards, because a loop needs a gate's output before its inputs exist.
 */
#include "library/default_subcircuits.h"

#include <algorithm>
#include <map>

#include "base/binary.h"
#include "base/text.h"
#include "model/navigator.h"
#include "model/schematic.h"

namespace korvex {
namespace {

// A gate of the default library and the chip it comes from.
struct Gate {
  const char* mark;
  int perChip;
  // Input pins count from 0, so this is also the number of the output pin: 3 for kNand3.
  int inputs;
  int lh, hl;
  int height;  // cells
};
constexpr Gate kNot{"К155ЛН1", 6, 1, 12, 8, 4};
constexpr Gate kNand2{"К155ЛА3", 4, 2, 11, 7, 4};
constexpr Gate kNand3{"К155ЛА4", 3, 3, 11, 7, 4};
constexpr Gate kAnd3{"К155ЛИ3", 3, 3, 18, 12, 4};
constexpr Gate kAnd4{"К155ЛИ6", 2, 4, 18, 12, 6};
constexpr Gate kNand8{"К155ЛА2", 1, 8, 13, 8, 10};
constexpr Gate kXor{"К155ЛП5", 4, 2, 15, 11, 4};

using Sig = TConn;  // an output: element and pin

// A schematic drawn in code as a user would: switches for the inputs in pin order, gates
// taken chip by chip, indicators for the outputs in pin order.
class Sketch {
 public:
  // The switch enters the navigator as it is drawn, so the order of the in() calls becomes the
  // order of the input pins.
  Sig in() {
    ++switches_;
    const int e = add("Переключатель" + std::to_string(switches_), 2, 3 * switches_, 0, 0);
    special(s_.element(e).Name);
    return {e, 0};
  }
  void out(Sig from) {
    ++indicators_;
    const int e = add("Индикатор" + std::to_string(indicators_), 150, 3 * indicators_, 0, 0);
    special(s_.element(e).Name);
    connect(from, e, 0);
  }
  // A gate whose inputs are connected later.
  int gate(const Gate& g) {
    // One chip per marking is open at a time; when its gates are used up the next request starts
    // another. The fourth kNand3 of a sketch opens a second К155ЛА4.
    Chip& c = chips_[g.mark];
    if (!c.group || c.used == g.perChip) {
      c.group = tree_.insert(nullptr, -1, g.mark, kIconGroup);
      c.number = ++chipNumber_;
      c.used = 0;
      // All gates of the chip get a node now, so those never taken stay in the tree. Chip numbers
      // run across all markings, which keeps names such as D2.1 unique.
      for (int k = 1; k <= g.perChip; ++k) {
        tree_.insert(c.group, -1,
                     "D" + std::to_string(c.number) +
                         (g.perChip == 1 ? std::string() : "." + std::to_string(k)),
                     kIconNotPlaced);
      }
    }
    const std::string name = c.group->Children[static_cast<std::size_t>(c.used++)]->Text;
    // Twelve gates fill a column: the thirteenth finds gates_ at 12 and goes to column 1, row 0,
    // which is x 20, y 2.
    const int column = gates_ / 12, row = gates_ % 12;
    ++gates_;
    return add(name, 10 + 10 * column, 2 + 12 * row, g.lh, g.hl);
  }
  Sig gate(const Gate& g, std::vector<Sig> inputs) {
    const int e = gate(g);
    for (std::size_t k = 0; k < inputs.size(); ++k) connect(inputs[k], e, static_cast<int>(k));
    return output(g, e);
  }
  static Sig output(const Gate& g, int e) { return {e, g.inputs}; }
  void connect(Sig from, int element, int pin) {
    // The present size is the index the new net is about to get. A net begins with its source, and
    // later connections from the same pin only append to it.
    auto [it, added] = netOf_.try_emplace({from.Element, from.Pin}, s_.NetList.size());
    if (added) s_.NetList.push_back({from});
    s_.NetList[it->second].push_back({element, pin});
  }
  // The three files' bytes, as saving writes them.
  void write(DefaultSubcircuit& to) const {
    for (const TreeNode* n : tree_.nodes()) {
      to.tree.append(static_cast<std::size_t>(tree_.depth(n)), '\t');
      to.tree += toCp1251(n->Text) + "\r\n";
    }
    for (int i = 1; i <= s_.ElementCount; ++i) {
      const TElement& e = s_.element(i);
      // Cutting after the conversion to a single-byte code page cannot split a character.
      std::string name = toCp1251(e.Name).substr(0, 20);
      putLE32(to.elements, e.X);
      putLE32(to.elements, e.Y);
      to.elements.push_back(static_cast<char>(name.size()));
      name.resize(20, '\0');
      to.elements += name;
      // The padding brings the record to 4 + 4 + 1 + 20 + 3 + 4 + 4 = 40 bytes.
      to.elements.append(3, '\0');
      putLE32(to.elements, e.TimeHL);
      putLE32(to.elements, e.TimeLH);
    }
    for (const TConns& net : s_.NetList) {
      for (const TConn& m : net) {
        putLE32(to.nets, m.Element);
        putLE32(to.nets, m.Pin);
      }
      // Elements are numbered from 1, so element 0 can mark the end of a net.
      putLE32(to.nets, 0);
      putLE32(to.nets, net.back().Pin);
    }
  }

 private:
  struct Chip {
    TreeNode* group = nullptr;
    int number = 0, used = 0;
  };
  int add(const std::string& name, int x, int y, int lh, int hl) {
    const int e = s_.appendElement();
    TElement& el = s_.element(e);
    el.Name = name;
    el.X = x;
    el.Y = y;
    el.TimeLH = lh;
    el.TimeHL = hl;
    return e;
  }
  void special(const std::string& name) {
    if (!specials_) specials_ = tree_.insert(nullptr, -1, "Спец. элементы", kIconGroup);
    tree_.insert(specials_, -1, name, kIconNotPlaced);
  }

  Schematic s_;
  Navigator tree_;
  TreeNode* specials_ = nullptr;
  std::map<std::string, Chip> chips_;
  std::map<std::pair<int, int>, std::size_t> netOf_;
  int chipNumber_ = 0, switches_ = 0, indicators_ = 0, gates_ = 0;
};

// The two gates of every latch below come from chips with different delays (ЛА4 or ЛА3 on
// one side, ЛА1 on the other): two like gates started both low would go up and down together
// for ever.
constexpr Gate kNand4{"К155ЛА1", 2, 4, 12, 8, 6};

// Feeds gate e of kind g from `ins`, the last one again on the pins left over.
void feed(Sketch& k, const Gate& g, int e, const std::vector<Sig>& ins) {
  // Repeating an input does not change a NAND's result, so three signals x, y, z can drive four
  // pins as x, y, z, z. The list must not be empty.
  for (int pin = 0; pin < g.inputs; ++pin) {
    k.connect(ins[static_cast<std::size_t>(std::min(pin, static_cast<int>(ins.size()) - 1))], e,
              pin);
  }
}

// Positive-edge D flip-flop with active-low set and reset: three latches of NANDs.
void dFlipFlop(DefaultSubcircuit& to) {
  Sketch k;
  const Sig s = k.in(), d = k.in(), c = k.in(), r = k.in();
  const int g1 = k.gate(kNand3), g2 = k.gate(kNand4), g3 = k.gate(kNand3), g4 = k.gate(kNand4),
            g5 = k.gate(kNand3), g6 = k.gate(kNand4);
  const auto o3 = [](int g) { return Sketch::output(kNand3, g); };
  const auto o4 = [](int g) { return Sketch::output(kNand4, g); };
  // With c low and s and r high, g2 and g3 are high and the latch g5, g6 holds. When c rises, d =
  // 1 makes g2 fall and sets g5, while d = 0 makes g3 fall and sets g6. Whichever fell blocks the
  // other path, so d has no further effect until c is low again.
  feed(k, kNand3, g1, {s, o4(g4), o4(g2)});
  feed(k, kNand4, g2, {o3(g1), r, c});
  feed(k, kNand3, g3, {o4(g2), c, o4(g4)});
  feed(k, kNand4, g4, {o3(g3), r, d});
  feed(k, kNand3, g5, {s, o4(g2), o4(g6)});
  feed(k, kNand4, g6, {o3(g5), r, o3(g3)});
  k.out(o3(g5));
  k.out(o4(g6));
  k.write(to);
}

// Master-slave JK flip-flop with AND inputs and active-low set and reset.
void jkFlipFlop(DefaultSubcircuit& to) {
  Sketch k;
  const Sig s = k.in(), j1 = k.in(), j2 = k.in(), j3 = k.in(), c = k.in(), k1 = k.in(), k2 = k.in(),
            k3 = k.in(), r = k.in();
  const Sig j = k.gate(kAnd3, {j1, j2, j3});
  const Sig kk = k.gate(kAnd3, {k1, k2, k3});
  const Sig cn = k.gate(kNot, {c});
  const int a = k.gate(kNand3), b = k.gate(kNand3), m = k.gate(kNand3), mn = k.gate(kNand4),
            q = k.gate(kNand3), qn = k.gate(kNand4);
  const auto o3 = [](int g) { return Sketch::output(kNand3, g); };
  const auto o4 = [](int g) { return Sketch::output(kNand4, g); };
  // While c is high the master latch m, mn listens: j counts only with Q low and kk only with Q
  // high, so both high means toggle.
  feed(k, kNand3, a, {j, c, o4(qn)});
  feed(k, kNand3, b, {kk, c, o3(q)});
  feed(k, kNand3, m, {o3(a), o4(mn), s});
  feed(k, kNand4, mn, {o3(b), o3(m), r});
  // The slave copies the master while c is low and a, b are shut, so Q changes on the falling
  // edge.
  const Sig sc = k.gate(kNand2, {o3(m), cn});
  const Sig sd = k.gate(kNand2, {o4(mn), cn});
  feed(k, kNand3, q, {sc, o4(qn), s});
  feed(k, kNand4, qn, {sd, o3(q), r});
  k.out(o3(q));
  k.out(o4(qn));
  k.write(to);
}

// A toggle flip-flop on falling edges of c, cleared while rn is low; returns Q.
Sig toggle(Sketch& k, Sig c, Sig rn) {
  const Sig cn = k.gate(kNot, {c});
  const int a = k.gate(kNand2), b = k.gate(kNand2), m = k.gate(kNand2), mn = k.gate(kNand4),
            q = k.gate(kNand2), qn = k.gate(kNand4);
  const auto o2 = [](int g) { return Sketch::output(kNand2, g); };
  const auto o4 = [](int g) { return Sketch::output(kNand4, g); };
  feed(k, kNand2, a, {c, o4(qn)});
  feed(k, kNand2, b, {c, o2(q)});
  feed(k, kNand2, m, {o2(a), o4(mn)});
  // A low rn holds mn and qn high; sc then settles high at either level of c, which keeps q low.
  feed(k, kNand4, mn, {o2(b), o2(m), rn});
  const Sig sc = k.gate(kNand2, {o2(m), cn});
  const Sig sd = k.gate(kNand2, {o4(mn), cn});
  feed(k, kNand2, q, {sc, o4(qn)});
  feed(k, kNand4, qn, {sd, o2(q), rn});
  return o2(q);
}

// The first stage has its own clock and the other three form a chain on c2, so all four count to
// 16 only when Q1 is joined to C2 outside.
void rippleCounter(DefaultSubcircuit& to) {
  Sketch k;
  const Sig c1 = k.in(), c2 = k.in(), r1 = k.in(), r2 = k.in();
  const Sig rn = k.gate(kNand2, {r1, r2});
  const Sig q1 = toggle(k, c1, rn);
  const Sig q2 = toggle(k, c2, rn);
  const Sig q3 = toggle(k, q2, rn);
  const Sig q4 = toggle(k, q3, rn);
  for (Sig q : {q1, q2, q3, q4}) k.out(q);
  k.write(to);
}

// Adds two 4-bit numbers, lowest bit first, with a rippling carry. For 9 + 8 only bit 0 gives a
// sum of 1 and bit 3 carries out: S1 and C4, 1 + 16 = 17.
void fullAdder4(DefaultSubcircuit& to) {
  Sketch k;
  std::vector<Sig> a, b;
  for (int i = 0; i < 4; ++i) a.push_back(k.in());
  for (int i = 0; i < 4; ++i) b.push_back(k.in());
  Sig carry = k.in();
  std::vector<Sig> sums;
  for (int i = 0; i < 4; ++i) {
    const Sig x = k.gate(kXor, {a[static_cast<std::size_t>(i)], b[static_cast<std::size_t>(i)]});
    sums.push_back(k.gate(kXor, {x, carry}));
    const Sig ab = k.gate(kNand2, {a[static_cast<std::size_t>(i)], b[static_cast<std::size_t>(i)]});
    const Sig cx = k.gate(kNand2, {carry, x});
    // NAND of two NANDs is an OR of ANDs: carry out when a and b are both high, or when one is and
    // a carry comes in. The sum above must be taken before carry is replaced.
    carry = k.gate(kNand2, {ab, cx});
  }
  for (Sig s : sums) k.out(s);
  k.out(carry);
  k.write(to);
}

void multiplexer8(DefaultSubcircuit& to) {
  Sketch k;
  std::vector<Sig> d;
  for (int i = 0; i < 8; ++i) d.push_back(k.in());
  const Sig sa = k.in(), sb = k.in(), sc = k.in(), en = k.in();
  const Sig na = k.gate(kNot, {sa}), nb = k.gate(kNot, {sb}), nc = k.gate(kNot, {sc}),
            e = k.gate(kNot, {en});
  std::vector<Sig> picked;
  for (int i = 0; i < 8; ++i) {
    // Bits 0, 1 and 2 of i choose the true or inverted A, B and C: i = 5 takes sa, nb, sc. A high
    // en makes e low, so no t rises and Y stays low.
    const Sig t = k.gate(kAnd4, {i & 1 ? sa : na, i & 2 ? sb : nb, i & 4 ? sc : nc, e});
    picked.push_back(k.gate(kNand2, {d[static_cast<std::size_t>(i)], t}));
  }
  const Sig y = k.gate(kNand8, picked);
  k.out(y);
  k.out(k.gate(kNot, {y}));
  k.write(to);
}

}  // namespace

std::vector<DefaultSubcircuit> defaultSubcircuits() {
  // Labels match pins by position, so each list follows the in() and out() calls of its builder.
  // The last three strings start empty because write() appends to them.
  std::vector<DefaultSubcircuit> chips = {
      {"К155ТМ2",
       2,
       14,
       "D-триггер",
       {"S\u0304", "D", "C", "R\u0304"},
       {"Q", "Q\u0304"},
       {},
       {},
       {}},
      {"К155ТВ1",
       1,
       14,
       "JK-триггер",
       {"S\u0304", "J1", "J2", "J3", "C", "K1", "K2", "K3", "R\u0304"},
       {"Q", "Q\u0304"},
       {},
       {},
       {}},
      {"К155ИЕ5",
       1,
       14,
       "Счётчик 4",
       {"C1", "C2", "R1", "R2"},
       {"Q1", "Q2", "Q3", "Q4"},
       {},
       {},
       {}},
      {"К155ИМ3",
       1,
       16,
       "Сумматор 4",
       {"A1", "A2", "A3", "A4", "B1", "B2", "B3", "B4", "C0"},
       {"S1", "S2", "S3", "S4", "C4"},
       {},
       {},
       {}},
      {"К155КП7",
       1,
       16,
       "Мультиплексор 8",
       {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7", "A", "B", "C", "E\u0304"},
       {"Y", "W"},
       {},
       {},
       {}},
  };
  // The index ties each builder to its row above; reordering the rows means changing these calls
  // as well.
  dFlipFlop(chips[0]);
  jkFlipFlop(chips[1]);
  rippleCounter(chips[2]);
  fullAdder4(chips[3]);
  multiplexer8(chips[4]);
  return chips;
}

}  // namespace korvex
