/*
 * Advances a schematic by one step in three passes: net levels go to the input pins, the elements
 * act in order of number, and output values go back to the nets. Elements meet only through the
 * nets, so what one puts out reaches another in the next call at the earliest. The caller keeps
 * levels and now between calls.
 */
#pragma once

// The step transcribed straight from the rules, as the yardstick of the real one.
#include <cstdint>
#include <string>
#include <vector>

#include "model/schematic.h"
#include "sim/logic.h"

namespace korvex::testing {

// Straight from the rules: nets to inputs, every element in order, outputs to nets.
inline void referenceStep(Schematic& s, std::vector<std::uint8_t>& levels, std::int32_t now) {
  if (levels.size() < s.NetList.size()) levels.resize(s.NetList.size(), 0);
  for (std::size_t i = 0; i < s.NetList.size(); ++i) {
    for (const TConn& m : s.NetList[i]) {
      TPin& p = s.element(m.Element).Pins[static_cast<std::size_t>(m.Pin)];
      if (p.DX == 0) p.Value = levels[i] != 0;
    }
  }
  for (int i = 1; i <= s.ElementCount; ++i) {
    TElement& e = s.element(i);
    switch (e.kind()) {
      case ElementKind::Chip: {
        const std::string fs = functionString(e.Script->at(0));
        for (TPin& o : e.Pins) {
          if (o.IsInput) continue;
          // A ChangeTime of 0 stands for no change pending, so at time 0 an idle pin matches too
          // and takes its NextValue. A match ends the loop, and later outputs wait for another
          // step.
          if (o.ChangeTime == now) {
            o.Value = o.NextValue;
            o.ChangeTime = 0;
            break;
          }
          if (o.ChangeTime != 0) {
            // The function agrees with the present value again. The pending change is not dropped:
            // the pin waits once more and then takes the value it already has.
            if (Evaluate(fs, e) == o.Value) {
              o.ChangeTime = now + (o.Value ? e.TimeLH : e.TimeHL);
              o.NextValue = o.Value;
            }
            break;
          }
          const bool f = Evaluate(fs, e);
          if (f == o.Value) continue;
          o.ChangeTime = now + (o.Value ? e.TimeHL : e.TimeLH);
          o.NextValue = !o.Value;
        }
        break;
      }
      case ElementKind::Switch:
        e.Pins[0].Value = e.State;
        break;
      case ElementKind::Generator:
        if (e.Pins[0].ChangeTime <= now) {
          e.Pins[0].Value = !e.Pins[0].Value;
          e.Pins[1].Value = !e.Pins[0].Value;
          e.Pins[0].ChangeTime = now + (e.Pins[0].Value ? e.TimeHL : e.TimeLH);
        }
        break;
      case ElementKind::Oscilloscope:
      case ElementKind::Indicator:
        if (e.Pins[0].Value != e.State) {
          e.State = e.Pins[0].Value;
          if (e.kind() == ElementKind::Oscilloscope) e.Trace.push_back(now);
        }
        break;
      case ElementKind::None:
        break;
    }
  }
  for (std::size_t i = 0; i < s.NetList.size(); ++i) {
    for (const TConn& m : s.NetList[i]) {
      // Where several outputs share a net, the last one in member order sets its level.
      const TPin& p = s.element(m.Element).Pins[static_cast<std::size_t>(m.Pin)];
      if (p.DX != 0) levels[i] = p.Value;
    }
  }
}

}  // namespace korvex::testing
