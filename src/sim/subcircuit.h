#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/schematic.h"
#include "model/subcircuit.h"

namespace korvex {

// The simulation's state of one placed subcircuit: its gates, its nested subcircuits and
// where its nets went in the flat circuit. Lives as long as the element it belongs to.
struct SubcircuitInstance {
  std::shared_ptr<const SubcircuitDef> def;
  std::vector<TElement> parts;  // as def->parts; only the gates are simulated
  std::vector<std::unique_ptr<SubcircuitInstance>> nested;  // by part, for subcircuit parts
  std::vector<std::uint32_t> netOf;                         // flat net of each of def->nets
  std::vector<std::uint8_t> kept;  // their levels while the flat circuit is rebuilt
};

// The schematic as the simulation's plan takes it: every placed subcircuit replaced by its
// gates, its inputs' nets joined to those its switches drive and its outputs' nets to those
// its indicators watch. Elements 1 to ElementCount keep their indices (a subcircuit's own
// slot holds an element without pins) and nets 0 to NetList.size() - 1 theirs; the gates
// inside and the nets inside follow.
class FlatCircuit {
 public:
  explicit FlatCircuit(Schematic& schematic) : schematic_(schematic) {}

  void setCatalog(SubcircuitCatalog* catalog) { catalog_ = catalog; }
  SubcircuitCatalog* catalog() const { return catalog_; }

  // Rebuilds from the schematic. Levels of nets inside that survive keep their value in
  // `levels`, which is resized to the flat nets. Throws SimError when a placed subcircuit's
  // definition cannot be used.
  void build(std::vector<std::uint8_t>& levels);
  // What the reset does to the schematic's elements, done to the gates inside.
  void resetInside();
  // After steps: the placed subcircuits' pins show the levels of their nets, and outer nets
  // joined into another net take its level.
  void showOutside(std::vector<std::uint8_t>& levels);

  int count() const { return static_cast<int>(elements_.size()) - 1; }
  bool valid(int i) const { return i >= 1 && i <= count(); }
  TElement& element(int i) { return *elements_[static_cast<std::size_t>(i)]; }
  const TElement& element(int i) const { return *elements_[static_cast<std::size_t>(i)]; }
  const std::vector<TConns>& nets() const { return subcircuits_ ? nets_ : schematic_.NetList; }
  bool hasSubcircuits() const { return subcircuits_; }
  // Outer nets that another one took in, with the net they follow.
  const std::vector<std::pair<std::uint32_t, std::uint32_t>>& aliases() const { return aliases_; }

  // The state inside placed element i, or null when it is no subcircuit (as of the last build).
  const SubcircuitInstance* instance(int i) const;

 private:
  struct Pending;
  std::unique_ptr<SubcircuitInstance> makeInstance(std::shared_ptr<const SubcircuitDef> def);

  Schematic& schematic_;
  SubcircuitCatalog* catalog_ = nullptr;
  bool subcircuits_ = false;
  std::vector<TElement*> elements_{nullptr};
  std::vector<TConns> nets_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> aliases_;
  std::unordered_map<std::uint64_t, std::unique_ptr<SubcircuitInstance>>
      instances_;                                            // by picture id
  std::vector<std::pair<int, SubcircuitInstance*>> placed_;  // element index, instance
  std::vector<TElement> holders_;  // the pinless elements standing in the subcircuits' slots
  // Placed subcircuit pins and the flat net whose level each shows.
  std::vector<std::pair<TPin*, std::uint32_t>> shownPins_;
};

}  // namespace korvex
