#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/schematic.h"

namespace korvex {

// A subcircuit is a library element whose behaviour is a schematic of the program's own kind
// instead of a function: a chip row names the element as for any gate, the element row holds
// its leg patterns, its picture and the one-line script subcircuitScriptLine(name), and the
// schematic itself is stored beside it in the library (subcircuitsDef() in library/library.h).
// workbench/subcircuits.h resolves stored schematics into SubcircuitDef and makes new ones;
// sim/subcircuit.h flattens placed ones into the step's plan.
//
// Its inputs are that schematic's switches and its outputs its indicators, in pin order
// (navigator order unless the definition was saved with another one): input k of a placed
// element is joined to the net the k-th switch drives, output k carries the net the k-th
// indicator watches. Every gate inside keeps its own delays; the subcircuit adds none.
// Generators and oscilloscopes are never inside one.

struct SubcircuitDef;

// One element of a definition's schematic as placed there.
struct SubcircuitPart {
  std::string name;        // "D2.1", "Переключатель1"
  std::vector<TPin> pins;  // inputs on the left edge first, as placement builds them
  std::vector<std::string> script;
  std::int32_t timeLH = 0, timeHL = 0;
  // The definition of a part that is itself a subcircuit chip; null for a gate, a switch or
  // an indicator.
  std::shared_ptr<const SubcircuitDef> inside;
};

// A definition resolved for the simulation: its parts and nets as its schematic holds them
// (parts numbered from 1 in the nets, pins from 0), and which parts are its ends.
struct SubcircuitDef {
  std::string name;  // the element's name in the library
  std::vector<SubcircuitPart> parts;
  std::vector<TConns> nets;
  std::vector<int> inputs;   // part number (from 1) of the switch of input k + 1
  std::vector<int> outputs;  // part number of the indicator of output k + 1
};

// The script line by which a chip element names its subcircuit: "S=@" and the element name.
std::string subcircuitScriptLine(std::string_view elementName);
// The element name a script's first line refers to, or none for a gate.
std::optional<std::string> subcircuitReference(const std::vector<std::string>& script);

// Resolves placed subcircuit elements to their definitions.
class SubcircuitCatalog {
 public:
  virtual ~SubcircuitCatalog() = default;
  // The definition of element `elementName`; null when there is no such subcircuit. Throws
  // Error naming the element when its definition cannot be used (it contains itself, holds a
  // generator or an oscilloscope, or cannot be read).
  virtual std::shared_ptr<const SubcircuitDef> definitionOf(const std::string& elementName) = 0;
};

}  // namespace korvex
