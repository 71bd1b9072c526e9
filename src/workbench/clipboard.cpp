// Copies of elements with the nets among them, as text that goes through the clipboard.
#include <algorithm>
#include <map>
#include <sstream>

#include "base/numbers.h"
#include "base/text.h"
#include "library/library.h"
#include "workbench/edit_step.h"

namespace korvex {
namespace {

// The exact first line: copySelection writes it and parseFragment refuses text without it, which
// turns away unrelated clipboard contents.
constexpr const char* kHeader = "Korvex fragment 1";

// The fields stand in the order of an E line, since parseFragment fills them by position.
struct CopiedElement {
  std::string name, mark;
  std::int32_t X = 0, Y = 0, TimeLH = 0, TimeHL = 0;
};

struct Fragment {
  std::vector<CopiedElement> elements;
  std::vector<TConns> nets;  // Element: 1-based position in elements
};

// Empty fields are kept, because an element that is not a chip has an empty mark and its line must
// still count seven fields. Even an empty line gives one field, so the first can be read
// unchecked.
std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::size_t from = 0;
  while (true) {
    const std::size_t tab = line.find('\t', from);
    out.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
    if (tab == std::string::npos) return out;
    from = tab + 1;
  }
}

// Either the whole text is understood or Refusal is thrown. Only the form is checked here:
// positions and pins in the nets may still be out of range, and paste sifts them.
Fragment parseFragment(const std::string& text) {
  const std::vector<std::string> lines = splitLines(text);
  if (lines.empty() || lines.front() != kHeader)
    throw Refusal("В буфере обмена нет элементов схемы");
  const auto number = [](const std::string& s) {
    const auto v = parseInt32(s);
    if (!v) throw Refusal("Элементы в буфере обмена повреждены: «" + s + "» не число");
    return *v;
  };
  Fragment f;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    const std::vector<std::string> v = fields(lines[i]);
    if (v[0] == "E" && v.size() == 7) {
      f.elements.push_back({v[1], v[2], number(v[3]), number(v[4]), number(v[5]), number(v[6])});
    } else if (v[0] == "N") {
      TConns net;
      for (std::size_t k = 1; k < v.size(); ++k) {
        const std::size_t colon = v[k].find(':');
        if (colon == std::string::npos) throw Refusal("Элементы в буфере обмена повреждены");
        net.push_back({number(v[k].substr(0, colon)), number(v[k].substr(colon + 1))});
      }
      f.nets.push_back(std::move(net));
    } else {
      // The header is at index 0, so i + 1 is the line number counted from 1. An E line without
      // exactly seven fields ends here too.
      throw Refusal("Элементы в буфере обмена повреждены: строка " + std::to_string(i + 1));
    }
  }
  return f;
}

}  // namespace

// Nets refer to elements by their position in the copy, not by their index, so the text does not
// depend on this schematic. With nothing selected the header stands alone, and paste does nothing
// with it.
std::string Workbench::copySelection() const {
  std::ostringstream out;
  out << kHeader << "\n";
  std::map<int, int> position;  // element index -> 1-based position in the copy
  for (int i = 1; i <= schematic_.ElementCount; ++i) {
    const TElement& e = schematic_.element(i);
    if (!e.Selected) continue;
    std::string mark;
    if (e.kind() == ElementKind::Chip) {
      for (const TreeNode* n : tree_.nodes()) {
        if (!tree_.isTopLevel(n) && n->Text == e.Name) {
          mark = tree_.parentOf(n)->Text;
          break;
        }
      }
    }
    const int at = static_cast<int>(position.size()) + 1;
    position[i] = at;
    out << "E\t" << e.Name << "\t" << mark << "\t" << e.X << "\t" << e.Y << "\t" << e.TimeLH << "\t"
        << e.TimeHL << "\n";
  }
  for (const TConns& net : schematic_.NetList) {
    std::string line;
    int members = 0;
    for (const TConn& m : net) {
      // Pins of elements outside the copy are dropped. A net of 3:0, 7:2 and 9:1 with only 3 and 9
      // selected becomes 1:0 and 2:1; a net left with one pin connects nothing and is not written.
      const auto it = position.find(m.Element);
      if (it == position.end()) continue;
      line += "\t" + std::to_string(it->second) + ":" + std::to_string(m.Pin);
      ++members;
    }
    if (members >= 2) out << "N" << line << "\n";
  }
  return out.str();
}

std::string Workbench::cutSelection() {
  // The text has to be taken first, while the selected elements are still there to read.
  std::string text = copySelection();
  deleteSelectedElements();
  return text;
}

std::vector<std::string> Workbench::duplicateSelection() {
  // Uses the same text as the clipboard without touching the clipboard itself.
  return paste(copySelection(), std::nullopt);
}

// Adds a group titled with the marking and a node not yet placed for each of its elements. The
// number comes from chipCounter_; a single element bears it alone, several get .1, .2 and so on. A
// count of 0 leaves the group without children.
TreeNode* Workbench::addChipGroup(const std::string& mark, std::int64_t count) {
  ++chipCounter_;
  TreeNode* group = tree_.insert(nullptr, 0, mark, kIconGroup);
  group->Data = chipCounter_;
  const std::string number =
      std::string(kindInfo(ElementKind::Chip).word) + std::to_string(group->Data);
  for (std::int64_t k = 1; k <= count && k <= Schematic::kMaxElements; ++k) {
    tree_.insert(group, -1, count == 1 ? number : number + "." + std::to_string(k), kIconNotPlaced);
  }
  return group;
}

std::vector<std::string> Workbench::paste(const std::string& text, std::optional<GridCell> at) {
  // Parsed before the edit step begins, so damaged text is refused with the schematic and tree
  // untouched.
  const Fragment f = parseFragment(text);
  std::vector<std::string> notes;
  if (f.elements.empty()) return notes;
  const EditStep step(*this, EditStep::ResetsSimulation);

  // New nodes first: a new chip for every chip copied, numbered as adding one numbers it, and
  // each special element after the highest of its kind.
  std::vector<TreeNode*> nodes(f.elements.size(), nullptr);
  std::map<std::pair<std::string, std::string>, TreeNode*> newChips;  // (mark, old number)
  for (std::size_t k = 0; k < f.elements.size(); ++k) {
    const CopiedElement& c = f.elements[k];
    const ElementKind kind = kindOf(c.name);
    if (kind == ElementKind::Chip) {
      const std::size_t dot = c.name.find('.');
      // One leading byte is skipped. If 12.3 follows it, the dot is at 3, so substr(1, 2) gives 12
      // and the element is 3; a name without a dot means element 1.
      const std::string chipNumber = c.name.substr(1, dot == std::string::npos ? dot : dot - 1);
      const std::string element = dot == std::string::npos ? "1" : c.name.substr(dot + 1);
      // Elements copied from one chip share a key and so land in one new chip. A chip missing from
      // the library is not entered, so each of its elements gets its own note.
      auto it = newChips.find({c.mark, chipNumber});
      if (it == newChips.end()) {
        const auto chip = library_ && library_->microchips.active()
                              ? library_->microchips.findRecord("Mark", c.mark)
                              : std::nullopt;
        if (!chip) {
          notes.push_back("Элемент " + c.name + " не вставлен: микросхемы «" + c.mark +
                          "» нет в базе");
          continue;
        }
        // An unreadable count becomes 0: the group then has no children and the element is noted
        // as not pasted.
        const auto count = parseInt32(chip->asString("Elem_Count"));
        it = newChips
                 .emplace(std::pair{c.mark, chipNumber}, addChipGroup(c.mark, count ? *count : 0))
                 .first;
      }
      const TreeNode* group = it->second;
      const std::size_t children = group->Children.size();
      const auto wanted = parseInt32(element);
      // Element numbers count from 1, children from 0.
      if (wanted && *wanted >= 1 && static_cast<std::size_t>(*wanted) <= children) {
        nodes[k] = group->Children[static_cast<std::size_t>(*wanted - 1)].get();
      }
      if (!nodes[k]) notes.push_back("Элемент " + c.name + " не вставлен: у микросхемы нет такого");
    } else if (kindInfo(kind).special) {
      nodes[k] = addSpecialNode(kind);
      if (!nodes[k]) {
        notes.push_back("Элемент " + c.name +
                        " не вставлен: больше элементов этого вида нет места");
      }
    } else {
      notes.push_back("Элемент «" + c.name + "» не вставлен: неизвестный вид элемента");
    }
  }

  // The copies keep their layout, at the free place nearest to the one wanted.
  int left = 200, top = 200, right = 0;
  for (const CopiedElement& c : f.elements) {
    left = std::min(left, c.X);
    top = std::min(top, c.Y);
  }
  std::vector<std::pair<int, int>> sizes(f.elements.size(), {0, 0});
  std::vector<int> placed(f.elements.size(), 0);
  for (std::size_t k = 0; k < f.elements.size(); ++k) {
    if (!nodes[k]) continue;
    // One element refused does not stop the others: its entry in placed stays 0, and the later
    // steps pass over it.
    try {
      place(nodes[k]);
    } catch (const Refusal& r) {
      notes.emplace_back(r.what());
      continue;
    }
    placed[k] = schematic_.ElementCount;
    const TElement& e = schematic_.element(placed[k]);
    sizes[k] = {e.Width, e.Height};
    right = std::max(right, f.elements[k].X + e.Width);
  }
  std::vector<int> pasted;
  for (const int p : placed) {
    if (p) pasted.push_back(p);
  }
  const FieldRoom room(schematic_, pasted);
  // Without a given cell the copies go to the right of where the originals stood, level with their
  // top.
  const GridCell wanted = at ? *at : GridCell{right + 1 + kPlacementGap, top};
  const auto fitsAt = [&](int dx, int dy) {
    for (std::size_t k = 0; k < f.elements.size(); ++k) {
      if (placed[k] &&
          !room.fits(f.elements[k].X + dx, f.elements[k].Y + dy, sizes[k].first, sizes[k].second)) {
        return false;
      }
    }
    return true;
  };
  // One offset moves all the copies. If it does not fit, every offset in the field is tried and
  // the smallest squared distance wins; on a tie the first found stays, the upper row before the
  // left column. If none fits, the wanted offset remains.
  int bestDx = wanted.X - left, bestDy = wanted.Y - top;
  std::int64_t best = -1;
  if (!fitsAt(bestDx, bestDy)) {
    for (int oy = -top; oy <= 200; ++oy) {
      for (int ox = -left; ox <= 200; ++ox) {
        const std::int64_t ddx = ox - (wanted.X - left), ddy = oy - (wanted.Y - top);
        const std::int64_t d = ddx * ddx + ddy * ddy;
        // The cheap distance test spares most offsets the check of every element.
        if (best >= 0 && d >= best) continue;
        if (!fitsAt(ox, oy)) continue;
        best = d;
        bestDx = ox;
        bestDy = oy;
      }
    }
  }
  schematic_.DeselectAll();
  for (std::size_t k = 0; k < f.elements.size(); ++k) {
    if (!placed[k]) continue;
    TElement& e = schematic_.element(placed[k]);
    // Keeps a copy inside the field of 200 even when no free offset was found; the copies may then
    // lose their layout.
    e.X = std::clamp(f.elements[k].X + bestDx, 0, std::max(0, 200 - e.Width));
    e.Y = std::clamp(f.elements[k].Y + bestDy, 0, std::max(0, 200 - e.Height));
    e.TimeLH = f.elements[k].TimeLH;
    e.TimeHL = f.elements[k].TimeHL;
    schematic_.Select(e);
  }
  for (const TConns& net : f.nets) {
    // Positions in the copy are turned into indices through placed: if the second element was
    // placed as 17, pin 2:0 becomes 17:0. Pins that are out of range, repeated or of elements not
    // placed are dropped, and a net needs two left to be added.
    TConns kept;
    for (const TConn& m : net) {
      if (m.Element < 1 || static_cast<std::size_t>(m.Element) > placed.size()) continue;
      const int e = placed[static_cast<std::size_t>(m.Element - 1)];
      if (!e || m.Pin < 0 || static_cast<std::size_t>(m.Pin) >= schematic_.element(e).Pins.size())
        continue;
      if (std::find(kept.begin(), kept.end(), TConn{e, m.Pin}) == kept.end())
        kept.push_back({e, m.Pin});
    }
    if (kept.size() >= 2) schematic_.NetList.push_back(std::move(kept));
  }
  // Comes after the last net is added, so that the reset and the routing work on the finished
  // schematic.
  schematic_.changed();
  sim_.SimReset();
  rerouteAndRedraw();
  if (view_ && view_->scopesShowing()) view_->RefreshScopeList();
  return notes;
}

}  // namespace korvex
