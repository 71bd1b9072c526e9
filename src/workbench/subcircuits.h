#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "format/schematic_format.h"
#include "model/navigator.h"
#include "model/subcircuit.h"

namespace korvex {

class ComponentLibrary;
class Workbench;

// A subcircuit's schematic as the library keeps it.
struct SubcircuitSource {
  SchematicBytes bytes;
  // Names of the switches (indicators) in pin order; empty: navigator order.
  std::vector<std::string> inputs, outputs;
};

// The switches and indicators of a schematic by name, in navigator order.
struct ChipPins {
  std::vector<std::string> inputs, outputs;
};
ChipPins chipPinsOf(const Schematic& schematic, const Navigator& tree);

// The definition of a loaded schematic as a subcircuit named `name`, its ends in the given
// orders (names of switches and indicators; empty for navigator order). Nested subcircuit
// parts are left without their insides. Throws Refusal for a generator or an oscilloscope,
// for no switch or no indicator, and for an order that does not name each end once.
SubcircuitDef defineSubcircuit(const Schematic& schematic, const Navigator& tree,
                               const std::string& name, const ChipPins& order);

// The library's subcircuits, resolved with their nested ones and kept until their stored
// schematics change.
class LibrarySubcircuits : public SubcircuitCatalog {
 public:
  explicit LibrarySubcircuits(ComponentLibrary* library) : library_(library) {}

  std::shared_ptr<const SubcircuitDef> definitionOf(const std::string& elementName) override;

  // The stored schematic of element `name`, or none when it is no subcircuit.
  std::optional<SubcircuitSource> sourceOf(const std::string& name) const;

 private:
  std::shared_ptr<const SubcircuitDef> resolve(const std::string& name,
                                               std::vector<std::string>& chain);
  struct Cached {
    std::shared_ptr<const SubcircuitDef> def;
    // Every definition it was built from, with the stored bytes it was built from.
    std::vector<std::pair<std::string, std::string>> sources;
  };
  bool current(const Cached& c) const;

  ComponentLibrary* library_;
  std::map<std::string, Cached> cache_;
};

// A new subcircuit chip: its marking, its element's name and its pin order and labels.
struct NewChip {
  std::string mark;
  std::string elementName;  // the marking when empty
  ChipPins order;           // empty lists: navigator order
  // Written beside the legs of the generated picture; empty: none.
  std::vector<std::string> inputLabels, outputLabels;
};

// Adds the schematic of `wb` to the library as a chip with one subcircuit element: rows in
// the microchips, elements and images tables (a generated picture) and the subcircuits table
// (created in `folder` when the library has none). Throws Refusal, with nothing added, when the
// marking or the element's name is taken, or defineSubcircuit refuses the schematic.
void saveAsChip(const Workbench& wb, ComponentLibrary& library, const std::filesystem::path& folder,
                const NewChip& chip);

// The pin order stored for a subcircuit, one name a line.
std::string joinLines(const std::vector<std::string>& lines);

}  // namespace korvex
