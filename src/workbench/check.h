#pragma once

#include <string>
#include <vector>

#include "model/schematic.h"

namespace korvex {

class Workbench;

// What the electrical check finds. A short is a net driven by two or more outputs (chip
// outputs, switches, generators); an unconnected input is an input pin in no net; a missing
// chip is a chip element (placed, or a node not placed) whose chip is not in the library.
enum class FindingKind { Short, UnconnectedInput, MissingChip };

struct Finding {
  FindingKind kind = FindingKind::Short;
  int net = -1;             // Short: the net's index
  std::vector<TConn> pins;  // Short: its outputs; UnconnectedInput: the input
  int element = 0;          // UnconnectedInput, MissingChip: the element, 0 for a node not placed
  std::string name;         // UnconnectedInput, MissingChip: the element's name
  std::string mark;         // MissingChip: the chip's marking
  bool operator==(const Finding&) const = default;
};

// The nets driven by two or more outputs, by index: true for a short.
std::vector<bool> shortedNets(const Schematic& schematic);

// The shorts alone, in net order.
std::vector<Finding> findShorts(const Schematic& schematic);

// Every finding: shorts in net order, then unconnected inputs in element and pin order, then
// missing chips in element order and after them the nodes not placed, in tree order.
std::vector<Finding> checkSchematic(const Workbench& wb);

// A pin as "NAME:inK" or "NAME:outK", numbered among the element's inputs or outputs from 1.
std::string pinLabel(const Schematic& schematic, TConn pin);

// One line for the command line: fields separated by tabs, no line end.
//   short<TAB>NET<TAB>PIN<TAB>PIN...   unconnected<TAB>PIN   missing-chip<TAB>NAME<TAB>MARK
std::string findingLine(const Schematic& schematic, const Finding& f);

// The same for the user, in words.
std::string describeFinding(const Schematic& schematic, const Finding& f);

}  // namespace korvex
