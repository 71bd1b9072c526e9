#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "model/element.h"

namespace korvex {

struct TConn {
  std::int32_t Element = 0;  // 1-based element index
  std::int32_t Pin = 0;      // 0-based index into the element's Pins
  bool operator==(const TConn&) const = default;
};
using TConns = std::vector<TConn>;

struct TPoint {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  bool operator==(const TPoint&) const = default;
};
using TCons = std::vector<TPoint>;

// Told about changes the desktop must follow: picture controls coming and going and
// oscilloscope channels losing their element.
class SchematicObserver {
 public:
  virtual ~SchematicObserver() = default;
  virtual void imageCreated(ElementImage& /*image*/) {}
  virtual void imageFreed(ElementImage& /*image*/) {}
  virtual void scopeSlotCleared(int /*slot*/) {}
};

// The one schematic: element table, nets and oscilloscope channels.
class Schematic {
 public:
  // The element table's size for the desktop, its files and its commands.
  static constexpr int kMaxElements = 1000;
  static constexpr int kScopeChannels = 5;
  static constexpr int kGridMax = 200;  // nodes are 0..200 in both axes

  // A larger table is for circuits built in code (benchmarks, flattened chips of chips).
  explicit Schematic(int capacity = kMaxElements)
      : ElementTable(static_cast<std::size_t>(capacity) + 1) {}
  Schematic(const Schematic&) = delete;
  Schematic& operator=(const Schematic&) = delete;

  // Slot 0 is never used; slots above ElementCount are empty.
  std::vector<TElement> ElementTable;
  std::int32_t ElementCount = 0;
  std::vector<TConns> NetList;
  std::vector<TCons> NetPoints;
  std::array<std::int32_t, kScopeChannels + 1> ScopeSlots{};  // 1..5 used
  std::int32_t ScopeCount = 0;

  void addObserver(SchematicObserver* o);
  void removeObserver(SchematicObserver* o);

  TElement& element(int index) { return ElementTable[static_cast<std::size_t>(index)]; }
  const TElement& element(int index) const { return ElementTable[static_cast<std::size_t>(index)]; }
  bool validElement(int index) const { return index >= 1 && index <= ElementCount; }
  int capacity() const { return static_cast<int>(ElementTable.size()) - 1; }
  bool full() const { return ElementCount >= capacity(); }

  // Takes the next slot and runs Init on it; returns its index, or 0 with nothing changed
  // when the table is full.
  int appendElement();

  void Init(TElement& e);
  void FreeImage(TElement& e);
  // The selection mark is drawn into the picture at the size the picture shows now, so the
  // schematic knows the pixels per cell the pictures are shown at (10 until told).
  void setPictureStep(int gridStep) { pictureStep_ = gridStep; }
  bool ToggleHighlight(TElement& e);
  void Select(TElement& e);
  void Deselect(TElement& e);
  void SelectAll();
  void DeselectAll();
  void InvertSelection();

  // Removes every selected element, renumbering nets, channels and picture tags.
  void RemoveSelected();

  // Bumped by every change of elements or nets that moves indices or pins, so that
  // derived data (the simulation's compiled plan) knows to rebuild. Code that edits NetList
  // or the element table directly calls changed() afterwards.
  std::uint64_t revision() const { return revision_; }
  void changed() { ++revision_; }

  // Grid point of a net member, or (-1, -1) when the element or pin does not exist.
  TPoint memberPoint(const TConn& m) const;
  void RebuildNetPoints();

 private:
  std::vector<SchematicObserver*> observers_;
  std::uint64_t nextImageId_ = 1;
  std::uint64_t revision_ = 0;
  int pictureStep_ = 10;
};

}  // namespace korvex
