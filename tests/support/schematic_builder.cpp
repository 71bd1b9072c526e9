#include "support/schematic_builder.h"

#include <algorithm>
#include <cstdlib>

namespace korvex::testing {

int addElement(Schematic& s, const std::string& name, int x, int y, int w, int h,
               const std::string& inputs, const std::string& outputs) {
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
  e.Image->Width = e.Image->Picture.width;
  e.Image->Height = e.Image->Picture.height;
  buildPins(e, inputs, outputs);
  return i;
}

void addNet(Schematic& s, std::vector<TConn> members) { s.NetList.push_back(std::move(members)); }

namespace {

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
  for (int tries = 0; s.ElementCount < elements && tries < elements * 200; ++tries) {
    int x = uni(1, span - kW), y = uni(1, span - kH);
    if (layout == Layout::Crowded && s.ElementCount > 0 && uni(0, 3) == 0) {
      // Right against an earlier gate, so its inputs face that gate's body.
      const TElement& o = s.element(uni(1, s.ElementCount));
      x = o.X + o.Width + 1;
      y = o.Y + uni(-1, 1);
      if (x + kW > 199 || y < 1 || y + kH > 199 || overlaps(s, x, y, kW, kH, 0)) continue;
    } else if (overlaps(s, x, y, kW, kH, 1)) {
      continue;
    }
    addElement(s, "D" + std::to_string(++names), x, y, kW, kH, "101", "010");
  }
  const int n = s.ElementCount;
  if (n < 2) return;
  for (int k = 0; k < nets; ++k) {
    const int members = uni(2, 4);
    std::vector<TConn> net;
    const int src = uni(1, n);
    net.push_back({src, 2});
    for (int m = 1; m < members; ++m) {
      int dst = src;
      if (layout == Layout::LongNets) {
        dst = uni(1, n);
      } else {
        // One of the nearest gates keeps nets short.
        std::vector<std::pair<int, int>> near;
        const TElement& a = s.element(src);
        for (int i = 1; i <= n; ++i) {
          if (i == src) continue;
          const TElement& b = s.element(i);
          near.push_back({std::abs(a.X - b.X) + std::abs(a.Y - b.Y), i});
        }
        std::partial_sort(near.begin(), near.begin() + std::min<int>(5, near.size()), near.end());
        dst = near[static_cast<std::size_t>(uni(0, std::min<int>(5, near.size()) - 1))].second;
      }
      if (dst == src) dst = src % n + 1;
      net.push_back({dst, uni(0, 1)});
    }
    addNet(s, std::move(net));
  }
  s.RebuildNetPoints();
}

}  // namespace korvex::testing
