#pragma once

#include <string>
#include <vector>

namespace korvex {

// A chip of the default library whose element is a subcircuit made of the library's own
// gates: its rows and its schematic.
struct DefaultSubcircuit {
  std::string mark;
  double count;  // elements in the chip
  double legs;
  std::string element;
  std::vector<std::string> inputLabels, outputLabels;
  // Its schematic as the three schematic files hold it.
  std::string tree, elements, nets;
};

// К155ТМ2, К155ТВ1, К155ИЕ5, К155ИМ3 and К155КП7.
std::vector<DefaultSubcircuit> defaultSubcircuits();

}  // namespace korvex
