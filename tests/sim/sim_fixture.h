/*
 * Gives the simulation tests a display that records what it is told, and builders for small
 * elements with fixed bodies and leg patterns. The builders go through addElement and return the
 * new element's index, which tests use in nets and with Schematic::element.
 */
#pragma once

#include <string>
#include <vector>

#include "sim/simulation.h"
#include "support/schematic_builder.h"

namespace korvex::testing {

class RecordingDisplay : public SimDisplay {
 public:
  std::vector<std::string> statuses;
  // The name is copied at the time of the call, so a record stays valid if the element is later
  // removed.
  std::vector<std::pair<std::string, bool>> indicators;
  void showStatus(const std::string& text) override { statuses.push_back(text); }
  void showIndicator(TElement& e, bool high) override { indicators.push_back({e.Name, high}); }
};

inline int addChip(Schematic& s, const std::string& name, const std::string& inputs,
                   const std::string& outputs, const std::string& scriptLine, int lh, int hl) {
  // The body is one cell taller than the longer leg pattern: "01" gives a height of 3. Pins count
  // inputs first, so an inverter's input is pin 0 and its output pin 1.
  const int i =
      addElement(s, name, 0, 0, 6, static_cast<int>(std::max(inputs.size(), outputs.size())) + 1,
                 inputs, outputs);
  TElement& e = s.element(i);
  e.Script->push_back(scriptLine);
  e.TimeLH = lh;
  e.TimeHL = hl;
  return i;
}

inline int addSwitch(Schematic& s, const std::string& name) {
  return addElement(s, name, 0, 0, 2, 2, "", "1");
}
inline int addIndicator(Schematic& s, const std::string& name) {
  return addElement(s, name, 0, 0, 2, 2, "1", "");
}
inline int addScope(Schematic& s, const std::string& name) {
  return addElement(s, name, 0, 0, 7, 8, "0001", "");
}
inline int addGenerator(Schematic& s, const std::string& name, int low, int high) {
  // Two outputs: pin 0 is the direct one and pin 1 its inverse.
  const int i = addElement(s, name, 0, 0, 7, 8, "", "010001");
  s.element(i).TimeLH = low;
  s.element(i).TimeHL = high;
  return i;
}

}  // namespace korvex::testing
