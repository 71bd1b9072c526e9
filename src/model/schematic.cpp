/*
 * Edits the element table and keeps nets, oscilloscope channels, picture tags and observers in
 * step with it. Elements are known by their 1-based index, so a removal shifts all later ones and
 * must renumber whatever refers to them. Selection is a flag plus a mark in the picture, and both
 * change in ToggleHighlight. NetPoints follows NetList only when RebuildNetPoints runs.
 */
#include "model/schematic.h"

#include <algorithm>
#include <cstdint>

namespace korvex {

void Schematic::addObserver(SchematicObserver* o) { observers_.push_back(o); }

void Schematic::removeObserver(SchematicObserver* o) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), o), observers_.end());
}

int Schematic::appendElement() {
  if (full()) return 0;
  ++ElementCount;
  Init(element(ElementCount));
  changed();
  return ElementCount;
}

// Image ids count up from 1 and are not reused after a removal, unlike element indices.
void Schematic::Init(TElement& e) {
  e.Selected = false;
  e.Image = std::make_unique<ElementImage>();
  e.Image->Id = nextImageId_++;
  e.Script = std::make_unique<std::vector<std::string>>();
  for (auto* o : observers_) o->imageCreated(*e.Image);
}

void Schematic::FreeImage(TElement& e) {
  if (!e.Image) return;
  // Observers are told first, while the image still exists.
  for (auto* o : observers_) o->imageFreed(*e.Image);
  e.Image.reset();
}

bool Schematic::ToggleHighlight(TElement& e) {
  // Selecting and deselecting make this same call. At step 10 the height passes unchanged; at step
  // 20, 40 becomes 80.
  if (e.Image) applyHighlight(e.Image->Picture, e.Image->Picture.height * pictureStep_ / 10);
  e.Selected = !e.Selected;
  return e.Selected;
}

void Schematic::Select(TElement& e) {
  if (!e.Selected) ToggleHighlight(e);
}

void Schematic::Deselect(TElement& e) {
  if (e.Selected) ToggleHighlight(e);
}

void Schematic::SelectAll() {
  for (int i = 1; i <= ElementCount; ++i) Select(element(i));
}

void Schematic::DeselectAll() {
  for (int i = 1; i <= ElementCount; ++i) Deselect(element(i));
}

void Schematic::InvertSelection() {
  for (int i = 1; i <= ElementCount; ++i) ToggleHighlight(element(i));
}

void Schematic::RemoveSelected() {
  int i = 1;
  // After a removal i stays put: with 2 of 4 removed, old 3 is now 2 and is tested next.
  while (i <= ElementCount) {
    TElement& e = element(i);
    if (!e.Selected) {
      ++i;
      continue;
    }
    FreeImage(e);
    e.Script.reset();

    for (int s = 1; s <= kScopeChannels; ++s) {
      if (ScopeSlots[s] == i) {
        ScopeSlots[s] = 0;
        for (auto* o : observers_) o->scopeSlotCleared(s);
      }
    }
    for (auto& net : NetList) {
      net.erase(
          std::remove_if(net.begin(), net.end(), [i](const TConn& m) { return m.Element == i; }),
          net.end());
    }
    NetList.erase(std::remove_if(NetList.begin(), NetList.end(),
                                 [](const TConns& n) { return n.size() < 2; }),
                  NetList.end());
    // Must follow the erasing above, or members of i + 1, renumbered to i, would be erased too.
    for (auto& net : NetList) {
      for (auto& m : net) {
        if (m.Element > i) --m.Element;
      }
    }
    for (int s = 1; s <= kScopeChannels; ++s) {
      if (ScopeSlots[s] > i) --ScopeSlots[s];
    }
    for (int k = i + 1; k <= ElementCount; ++k) {
      element(k - 1) = std::move(element(k));
      if (element(k - 1).Image) --element(k - 1).Image->Tag;
    }
    // The move leaves plain numbers such as Width behind, and the router also scans slots above
    // ElementCount.
    element(ElementCount) = TElement{};
    --ElementCount;
    changed();
  }
}

TPoint Schematic::memberPoint(const TConn& m) const {
  if (!validElement(m.Element)) return {-1, -1};
  const TElement& e = element(m.Element);
  if (m.Pin < 0 || static_cast<std::size_t>(m.Pin) >= e.Pins.size()) return {-1, -1};
  const TPin& p = e.Pins[static_cast<std::size_t>(m.Pin)];
  // Positions read from a damaged file may be anywhere; such a point lies off the grid.
  const auto sum = [](std::int32_t a, std::int32_t b) {
    // Summed in 64 bits, so INT32_MAX + 1 clamps to INT32_MAX instead of overflowing.
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(static_cast<std::int64_t>(a) + b, INT32_MIN, INT32_MAX));
  };
  return {sum(e.X, p.DX), sum(e.Y, p.DY)};
}

void Schematic::RebuildNetPoints() {
  NetPoints.resize(NetList.size());
  for (std::size_t n = 0; n < NetList.size(); ++n) {
    NetPoints[n].resize(NetList[n].size());
    for (std::size_t k = 0; k < NetList[n].size(); ++k) {
      // Missing pins keep their (-1, -1) entry, so both lists share indices.
      NetPoints[n][k] = memberPoint(NetList[n][k]);
    }
  }
}

}  // namespace korvex
