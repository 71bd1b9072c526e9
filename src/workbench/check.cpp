/*
 * Checks a schematic for shorted outputs, inputs left in no net and chips absent from the library,
 * and words the findings. A pin is an input when its DX is 0 and an output otherwise; the pin
 * tests rest on that. checkSchematic gathers Finding records from the model, the navigator tree
 * and the library. findingLine and describeFinding turn a record into text by looking its pins up
 * in the schematic again, so they need the schematic the finding was made from.
 */
#include "workbench/check.h"

#include "library/library.h"
#include "workbench/workbench.h"

namespace korvex {
namespace {

// Guards the indexing of Pins for pins that come from a net or a finding. Pins count from 0, while
// the elements are walked from 1.
bool validPin(const Schematic& s, TConn m) {
  return s.validElement(m.Element) && m.Pin >= 0 &&
         static_cast<std::size_t>(m.Pin) < s.element(m.Element).Pins.size();
}

bool isOutput(const Schematic& s, TConn m) {
  return validPin(s, m) && s.element(m.Element).Pins[static_cast<std::size_t>(m.Pin)].DX != 0;
}

// The pin's number among the element's inputs or outputs, as the logic numbers them.
int pinNumber(const TElement& e, int pin) {
  // Counts the pins of the same direction up to and including this one. With DX of 0, 7, 0, pin 2
  // is the second input and gets 2, and pin 1 is the first output and gets 1. The pin must be
  // valid.
  const bool input = e.Pins[static_cast<std::size_t>(pin)].DX == 0;
  int number = 0;
  for (int k = 0; k <= pin; ++k) number += (e.Pins[static_cast<std::size_t>(k)].DX == 0) == input;
  return number;
}

std::vector<TConn> outputsOf(const Schematic& s, const TConns& net) {
  std::vector<TConn> out;
  for (const TConn& m : net) {
    if (!isOutput(s, m)) continue;
    bool seen = false;
    // Keeps the net's own order, with a repeated pin at its first place.
    for (const TConn& o : out) seen = seen || o == m;
    if (!seen) out.push_back(m);
  }
  return out;
}

// Without a library or an active chip table nothing is known, and checkSchematic then reports
// every chip as missing.
bool chipKnown(const ComponentLibrary* library, const std::string& mark) {
  return library && library->microchips.active() &&
         library->microchips.findRecord("Mark", mark).has_value();
}

}  // namespace

std::vector<bool> shortedNets(const Schematic& s) {
  std::vector<bool> shorted(s.NetList.size(), false);
  for (std::size_t n = 0; n < s.NetList.size(); ++n) {
    // The plain count goes first because outputsOf builds a vector; only nets that reach two are
    // looked at again for repeats.
    int drivers = 0;
    for (const TConn& m : s.NetList[n]) drivers += isOutput(s, m);
    // A pin listed twice is still one output.
    shorted[n] = drivers >= 2 && outputsOf(s, s.NetList[n]).size() >= 2;
  }
  return shorted;
}

std::vector<Finding> findShorts(const Schematic& s) {
  std::vector<Finding> found;
  for (std::size_t n = 0; n < s.NetList.size(); ++n) {
    std::vector<TConn> outputs = outputsOf(s, s.NetList[n]);
    if (outputs.size() < 2) continue;
    Finding f;
    f.kind = FindingKind::Short;
    f.net = static_cast<int>(n);
    f.pins = std::move(outputs);
    found.push_back(std::move(f));
  }
  return found;
}

std::vector<Finding> checkSchematic(const Workbench& wb) {
  const Schematic& s = wb.model();
  std::vector<Finding> found = findShorts(s);
  for (int i = 1; i <= s.ElementCount; ++i) {
    const TElement& e = s.element(i);
    for (std::size_t p = 0; p < e.Pins.size(); ++p) {
      const TConn pin{i, static_cast<std::int32_t>(p)};
      if (e.Pins[p].DX != 0 || wb.IsPinConnected(pin.Element, pin.Pin)) continue;
      Finding f;
      f.kind = FindingKind::UnconnectedInput;
      f.pins = {pin};
      f.element = i;
      f.name = e.Name;
      found.push_back(std::move(f));
    }
  }
  const Navigator& tree = wb.navigator();
  // A chip's marking is the text of the group above its node. The first node of that name below
  // the top level decides.
  const auto groupOf = [&](const std::string& name) -> const TreeNode* {
    for (const TreeNode* n : tree.nodes()) {
      if (!tree.isTopLevel(n) && n->Text == name) return tree.parentOf(n);
    }
    return nullptr;
  };
  for (int i = 1; i <= s.ElementCount; ++i) {
    const TElement& e = s.element(i);
    if (e.kind() != ElementKind::Chip) continue;
    const TreeNode* group = groupOf(e.Name);
    // A chip element with no node in the tree gets an empty marking.
    const std::string mark = group ? group->Text : std::string();
    if (chipKnown(wb.library(), mark)) continue;
    found.push_back({FindingKind::MissingChip, -1, {}, i, e.Name, mark});
  }
  for (const TreeNode* n : tree.nodes()) {
    // Placed nodes were covered by the element loop above; these have no element index, hence the
    // 0 in the finding.
    if (tree.isTopLevel(n) || n->ImageIndex != kIconNotPlaced) continue;
    if (kindOf(n->Text) != ElementKind::Chip) continue;
    const TreeNode* group = tree.parentOf(n);
    if (chipKnown(wb.library(), group->Text)) continue;
    found.push_back({FindingKind::MissingChip, -1, {}, 0, n->Text, group->Text});
  }
  return found;
}

std::string pinLabel(const Schematic& s, TConn pin) {
  if (!validPin(s, pin)) return "?";
  const TElement& e = s.element(pin.Element);
  const bool input = e.Pins[static_cast<std::size_t>(pin.Pin)].DX == 0;
  return e.Name + ":" + (input ? "in" : "out") + std::to_string(pinNumber(e, pin.Pin));
}

std::string findingLine(const Schematic& s, const Finding& f) {
  switch (f.kind) {
    case FindingKind::Short: {
      std::string line = "short\t" + std::to_string(f.net);
      for (const TConn& p : f.pins) line += "\t" + pinLabel(s, p);
      return line;
    }
    case FindingKind::UnconnectedInput:
      // front() needs a pin: checkSchematic puts exactly one in such a finding.
      return "unconnected\t" + pinLabel(s, f.pins.front());
    case FindingKind::MissingChip:
      return "missing-chip\t" + f.name + "\t" + f.mark;
  }
  return {};
}

std::string describeFinding(const Schematic& s, const Finding& f) {
  const auto pinWords = [&](TConn p) {
    if (!validPin(s, p)) return std::string("?");
    const TElement& e = s.element(p.Element);
    const bool input = e.Pins[static_cast<std::size_t>(p.Pin)].DX == 0;
    return e.Name + " (" + (input ? "вход " : "выход ") + std::to_string(pinNumber(e, p.Pin)) + ")";
  };
  switch (f.kind) {
    case FindingKind::Short: {
      std::string text = "Замыкание выходов: ";
      for (std::size_t k = 0; k < f.pins.size(); ++k) text += (k ? ", " : "") + pinWords(f.pins[k]);
      return text;
    }
    case FindingKind::UnconnectedInput:
      return "Вход ни к чему не подключён: " + pinWords(f.pins.front());
    case FindingKind::MissingChip:
      return "Микросхемы «" + f.mark + "» нет в базе: " + f.name +
             (f.element ? std::string() : " (не размещён)");
  }
  return {};
}

}  // namespace korvex
