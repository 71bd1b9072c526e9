/*
 * Fills a Schematic with test circuits, from single elements and nets up to whole layouts. Both
 * layout builders place their gates first, because nets refer to elements by the indices that
 * addElement returns, and then append nets through addNet. Net points are rebuilt once at the end,
 * so code that calls addNet by itself has to do that too.
 */
#include "support/schematic_builder.h"

#include <algorithm>
#include <cstdlib>

namespace korvex::testing {

int addElement(Schematic& s, const std::string& name, int x, int y, int w, int h,
               const std::string& inputs, const std::string& outputs) {
  // Indices start at 1, so 0 can mean that nothing was appended; callers get that 0 back and no
  // pins are built.
  const int i = s.appendElement();
  if (i == 0) return 0;
  TElement& e = s.element(i);
  e.Name = name;
  e.X = x;
  e.Y = y;
  e.Width = w;
  e.Height = h;
  e.Image->Tag = i;
  e.Image->Picture = Bitmap(w * 10 + 1, h * 10 + 1);
  buildPins(e, inputs, outputs);
  return i;
}

void addNet(Schematic& s, std::vector<TConn> members) { s.NetList.push_back(std::move(members)); }

namespace {

// The comparisons are inclusive, so with margin 0 shared edges count as an overlap. A gate at x =
// 10 of width 6 blocks x = 16 but allows x = 17; margin 1 blocks 17 too and allows 18.
bool overlaps(const Schematic& s, int x, int y, int w, int h, int margin) {
  for (int i = 1; i <= s.ElementCount; ++i) {
    const TElement& e = s.element(i);
    if (x - margin <= e.X + e.Width && e.X - margin <= x + w && y - margin <= e.Y + e.Height &&
        e.Y - margin <= y + h)
      return true;
  }
  return false;
}

}  // namespace

void buildRandom(Schematic& s, std::uint32_t seed, Layout layout, int elements, int nets) {
  std::mt19937 rng(seed);
  constexpr int kW = 6, kH = 4;
  const int span = layout == Layout::Typical ? 190 : 130;
  auto uni = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  int names = 0;
  // The cap on tries ends the loop when the sheet is too full, so fewer elements than asked for
  // may result.
  for (int tries = 0; s.ElementCount < elements && tries < elements * 200; ++tries) {
    int x = uni(1, span - kW), y = uni(1, span - kH);
    // The count is tested before the draw because the pick below needs a range that starts at 1
    // and is not empty.
    if (layout == Layout::Crowded && s.ElementCount > 0 && uni(0, 3) == 0) {
      // Right against an earlier gate, so its inputs face that gate's body.
      const TElement& o = s.element(uni(1, s.ElementCount));
      x = o.X + o.Width + 1;
      y = o.Y + uni(-1, 1);
      if (x + kW > 199 || y < 1 || y + kH > 199 || overlaps(s, x, y, kW, kH, 0)) continue;
    } else if (overlaps(s, x, y, kW, kH, 1)) {
      continue;
    }
    addElement(s, std::string("D").append(std::to_string(++names)), x, y, kW, kH, "101", "010");
  }
  const int n = s.ElementCount;
  if (n < 2) return;
  // Each gate drives at most one net from its output and each input joins at most one net,
  // as in a drawn circuit.
  std::vector<std::uint8_t> inputUsed(static_cast<std::size_t>(n + 1) * 2, 0);
  std::vector<std::uint8_t> outputUsed(static_cast<std::size_t>(n + 1), 0);
  for (int k = 0, tries = 0; k < nets && tries < nets * 50; ++tries) {
    const int src = uni(1, n);
    if (outputUsed[static_cast<std::size_t>(src)]) continue;
    std::vector<int> candidates;
    if (layout == Layout::LongNets) {
      for (int i = 1; i <= n; ++i) candidates.push_back(i);
      std::shuffle(candidates.begin(), candidates.end(), rng);
    } else {
      // The nearest gates keep nets short.
      std::vector<std::pair<int, int>> near;
      const TElement& a = s.element(src);
      for (int i = 1; i <= n; ++i) {
        const TElement& b = s.element(i);
        near.push_back({std::abs(a.X - b.X) + std::abs(a.Y - b.Y), i});
      }
      std::sort(near.begin(), near.end());
      // The source itself sorts first at distance 0 and is skipped later, so at most five other
      // gates are offered.
      for (std::size_t i = 0; i < near.size() && i < 6; ++i) candidates.push_back(near[i].second);
    }
    std::vector<TConn> net{{src, 2}};
    // The count includes the driver, so a net aims at one to three inputs and may get fewer when
    // those are taken.
    const int members = uni(2, 4);
    for (int dst : candidates) {
      if (static_cast<int>(net.size()) == members) break;
      if (dst == src) continue;
      const int pin = uni(0, 1);
      auto& used = inputUsed[static_cast<std::size_t>(dst) * 2 + static_cast<std::size_t>(pin)];
      if (used) continue;
      used = 1;
      net.push_back({dst, pin});
    }
    // A net with only its driver has claimed no input, so dropping it leaves nothing to undo and
    // the source may be drawn again.
    if (net.size() < 2) continue;
    outputUsed[static_cast<std::size_t>(src)] = 1;
    addNet(s, std::move(net));
    ++k;
  }
  s.RebuildNetPoints();
}

void buildAdder(Schematic& s) {
  constexpr int kBits = 16;
  // Pins of a gate: inputs 0 and 1, output 2.
  constexpr int kIn0 = 0, kIn1 = 1, kOut = 2;
  std::vector<int> generators;
  for (int g = 0; g <= kBits; ++g) {
    generators.push_back(
        addElement(s, "Г" + std::to_string(g + 1), 2, 3 + 11 * g, 7, 8, "", "010001"));
  }
  // Gates of one block by (column, row); columns follow the logic depth.
  enum Gate { N1, N2, N3, N4, N5, N6, N7, Carry, Sum, kGates };
  // A block spans 56 by 20 units, within the 59 by 32 pitch below. Bit 4 starts at (81, 36), so
  // its N5 sits at (111, 44).
  static constexpr int kPlace[kGates][2] = {{0, 1}, {1, 0}, {1, 2}, {2, 1}, {3, 1},
                                            {4, 0}, {4, 1}, {4, 2}, {5, 1}};
  int names = 0;
  // Generator 0 supplies the first carry; bit b takes A and B from generator b + 1, hence one
  // generator more than bits.
  TConn carry{generators[0], 0};
  for (int bit = 0; bit < kBits; ++bit) {
    const int ox = 22 + 59 * (bit % 3), oy = 4 + 32 * (bit / 3);
    int g[kGates];
    for (int i = 0; i < kGates; ++i) {
      g[i] = addElement(s, "D" + std::to_string(++names), ox + 10 * kPlace[i][0],
                        oy + 8 * kPlace[i][1], 6, 4, "101", "010");
    }
    const int gen = generators[static_cast<std::size_t>(bit + 1)];
    addNet(s, {{gen, 0}, {g[N1], kIn0}, {g[N2], kIn0}});  // A
    addNet(s, {{gen, 1}, {g[N1], kIn1}, {g[N3], kIn1}});  // B
    addNet(s, {{g[N1], kOut}, {g[N2], kIn1}, {g[N3], kIn0}, {g[Carry], kIn0}});
    addNet(s, {{g[N2], kOut}, {g[N4], kIn0}});
    addNet(s, {{g[N3], kOut}, {g[N4], kIn1}});
    addNet(s, {{g[N4], kOut}, {g[N5], kIn0}, {g[N6], kIn0}});  // A xor B
    addNet(s, {carry, {g[N5], kIn1}, {g[N7], kIn1}});          // carry in
    addNet(s, {{g[N5], kOut}, {g[N6], kIn1}, {g[N7], kIn0}, {g[Carry], kIn1}});
    addNet(s, {{g[N6], kOut}, {g[Sum], kIn0}});
    addNet(s, {{g[N7], kOut}, {g[Sum], kIn1}});
    // The next bit's carry net starts from this pin; after the last bit it joins no net.
    carry = {g[Carry], kOut};
  }
  s.RebuildNetPoints();
}

}  // namespace korvex::testing
