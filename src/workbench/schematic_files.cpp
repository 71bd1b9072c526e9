// Opening a schematic: the decoded records tied to the tree and the library, the elements
// placed from their nodes and the nets resolved through the elements their records placed.
#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "base/text.h"
#include "format/schematic_format.h"
#include "workbench/workbench.h"

namespace korvex {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kShown = 5;

}  // namespace

// The loader works on the workbench it builds aside, from inside.
struct SchematicLoader {
  static void buildTree(Workbench& wb, const std::vector<TreeLine>& lines) {
    std::vector<TreeNode*> atDepth;  // the last node read at each depth
    for (const TreeLine& l : lines) {
      TreeNode* parent = l.depth == 0 ? nullptr : atDepth[l.depth - 1];
      atDepth.resize(l.depth);
      atDepth.push_back(wb.tree_.insert(parent, -1, l.text, kIconGroup));
    }
    for (TreeNode* n : wb.tree_.nodes()) {
      if (!wb.tree_.isTopLevel(n)) n->setIcon(kIconNotPlaced);
    }
    // Chip numbers go on after the highest one in the file.
    const std::string_view chip = kindInfo(ElementKind::Chip).word;
    for (const TreeNode* n : wb.tree_.nodes()) {
      if (wb.tree_.isTopLevel(n) || n->Text.size() <= chip.size() || !n->Text.starts_with(chip))
        continue;
      std::int64_t number = 0;
      std::size_t i = chip.size();
      while (i < n->Text.size() && n->Text[i] >= '0' && n->Text[i] <= '9' && number < INT32_MAX) {
        number = number * 10 + (n->Text[i++] - '0');
      }
      if (i > chip.size() && (i == n->Text.size() || n->Text[i] == '.') &&
          number > wb.chipCounter_ && number <= INT32_MAX) {
        wb.chipCounter_ = static_cast<std::int32_t>(number);
      }
    }
  }

  // Places the element records' nodes; returns, for record k (from 1), the first element it
  // placed or, when its node was placed already, the last element placed (the one it set); 0
  // when it matched no node or its placement was refused.
  static std::vector<int> placeElements(Workbench& wb, const std::vector<ElementRecord>& records,
                                        const fs::path& file, std::vector<std::string>& notes) {
    std::vector<int> placedBy(records.size() + 1, 0);
    std::unordered_map<std::string, std::vector<TreeNode*>> byText;  // in tree order
    for (TreeNode* n : wb.tree_.nodes()) byText[n->Text].push_back(n);
    std::vector<std::string> unmatched, refused, placedNothing;
    Schematic& s = wb.schematic_;
    for (std::size_t k = 1; k <= records.size(); ++k) {
      const ElementRecord& r = records[k - 1];
      const std::string& name = r.name;
      const auto found = byText.find(name);
      if (found == byText.end()) {
        unmatched.push_back("«" + name + "»");
        continue;
      }
      const int before = s.ElementCount;
      bool wasRefused = false;
      for (TreeNode* node : found->second) {
        wb.tree_.selected = node;
        try {
          wb.placeSelectedNode();
        } catch (const Refusal& r) {
          refused.emplace_back(r.what());
          wasRefused = true;
        }
        if (s.ElementCount == 0) continue;
        // A record that placed nothing still sets the last element placed, as it always has.
        TElement& e = s.element(s.ElementCount);
        e.X = r.X;
        e.Y = r.Y;
        e.TimeLH = r.TimeLH;
        e.TimeHL = r.TimeHL;
        if (kindInfo(e.kind()).scopeChannel) ++s.ScopeCount;
      }
      // The element the record's number stands for: the first it placed or, when its node was
      // placed already (a text that came twice), the one it set; none when placement refused.
      if (s.ElementCount > before) {
        placedBy[k] = before + 1;
      } else if (!wasRefused) {
        placedBy[k] = s.ElementCount;
        placedNothing.push_back("«" + name + "»");
      }
    }
    // A record that placed nothing is lost unless another placed its element for it (a text
    // that comes twice places both nodes at its first record).
    if (!placedNothing.empty() && static_cast<std::size_t>(s.ElementCount) < records.size()) {
      notes.push_back("Записи из файла " + quotedFile(file) +
                      " ничего не разместили: их узел в дереве — группа или уже размещён (" +
                      std::to_string(placedNothing.size()) + "): " + firstFewOf(placedNothing));
    }
    if (unmatched.size() == 1) {
      notes.push_back("Элемент " + unmatched[0] + " из файла " + quotedFile(file) +
                      " не найден в дереве и не размещён");
    } else if (!unmatched.empty()) {
      notes.push_back("Элементы из файла " + quotedFile(file) +
                      " не найдены в дереве и не размещены (" + std::to_string(unmatched.size()) +
                      "): " + firstFewOf(unmatched));
    }
    for (std::size_t i = 0; i < refused.size() && i < kShown; ++i) notes.push_back(refused[i]);
    if (refused.size() > kShown) {
      notes.push_back("Не размещены ещё элементы: " + std::to_string(refused.size() - kShown));
    }
    return placedBy;
  }

  // Reads the nets. A member resolves through the element its record placed; members that do
  // not resolve are dropped, and so is a net left with fewer than two members.
  // A member that comes again in the same net adds nothing and is dropped too; that is noted
  // in `repeats`, apart from the notes of what was lost.
  static void readNets(Workbench& wb, const std::vector<std::vector<NetRecordMember>>& nets,
                       const std::vector<int>& placedBy, const fs::path& elementFile,
                       const fs::path& netFile, std::vector<std::string>& notes,
                       std::vector<std::string>& repeats) {
    Schematic& s = wb.schematic_;
    const auto records = static_cast<std::int64_t>(placedBy.size()) - 1;
    std::size_t beyond = 0, unplaced = 0, droppedNets = 0, repeated = 0;
    std::int32_t highest = 0;
    std::vector<std::string> wrong;          // members naming no element or pin
    std::unordered_set<std::uint64_t> seen;  // the net's members so far
    for (const std::vector<NetRecordMember>& members : nets) {
      TConns net;
      seen.clear();
      for (const auto [record, pin] : members) {
        if (record > records) {
          ++beyond;
          highest = std::max(highest, record);
        } else if (record < 0) {
          wrong.push_back("элемент " + std::to_string(record) + " вывод " + std::to_string(pin));
        } else if (placedBy[static_cast<std::size_t>(record)] == 0) {
          ++unplaced;
        } else {
          const TConn m{placedBy[static_cast<std::size_t>(record)], pin};
          if (s.memberPoint(m).X < 0) {
            wrong.push_back("элемент " + std::to_string(record) + " вывод " + std::to_string(pin));
          } else if (!seen.insert(static_cast<std::uint64_t>(static_cast<std::uint32_t>(m.Element))
                                      << 32 |
                                  static_cast<std::uint32_t>(m.Pin))
                          .second) {
            ++repeated;
          } else {
            net.push_back(m);
          }
        }
      }
      if (net.size() >= 2) {
        s.NetList.push_back(std::move(net));
      } else {
        ++droppedNets;
      }
    }
    if (beyond) {
      notes.push_back("Файл " + quotedFile(elementFile) +
                      " короче, чем нужно соединениям: в нём записей " + std::to_string(records) +
                      ", а файл " + quotedFile(netFile) + " ссылается на элементы до " +
                      std::to_string(highest) +
                      "; отброшено участников соединений: " + std::to_string(beyond));
    }
    if (unplaced) {
      notes.push_back("Из файла " + quotedFile(netFile) +
                      " отброшено участников соединений, чьи элементы не размещены: " +
                      std::to_string(unplaced));
    }
    if (!wrong.empty()) {
      notes.push_back("Из файла " + quotedFile(netFile) +
                      " отброшено участников соединений без такого элемента или вывода (" +
                      std::to_string(wrong.size()) + "): " + firstFewOf(wrong));
    }
    if (repeated) {
      repeats.push_back("Из файла " + quotedFile(netFile) +
                        " отброшено повторных участников соединений: " + std::to_string(repeated));
    }
    if (droppedNets) {
      notes.push_back("Из файла " + quotedFile(netFile) +
                      " отброшено соединений, в которых осталось меньше двух участников: " +
                      std::to_string(droppedNets));
    }
  }
};

// Takes over what was loaded into `from`: the commands' own New first, then the tree and the
// elements, each element's picture control made again so that the view learns of it.
void Workbench::adopt(Workbench& from) {
  Workbench& into = *this;
  into.New();
  std::unordered_map<const TreeNode*, TreeNode*> copies;
  const auto copy = [&](const auto& self, TreeNode* parent, const TreeNode& n) -> void {
    TreeNode* c = into.tree_.insert(parent, -1, n.Text, n.ImageIndex);
    c->SelectedIndex = n.SelectedIndex;
    c->Data = n.Data;
    c->Element = n.Element;
    copies[&n] = c;
    for (const auto& child : n.Children) self(self, c, *child);
  };
  for (const auto& top : from.tree_.top()) copy(copy, nullptr, *top);
  if (from.tree_.selected) into.tree_.selected = copies[from.tree_.selected];
  into.chipCounter_ = from.chipCounter_;

  Schematic& to = into.schematic_;
  Schematic& src = from.schematic_;
  for (int i = 1; i <= src.ElementCount; ++i) {
    TElement& e = src.element(i);
    TElement& d = to.element(to.appendElement());
    d.X = e.X;
    d.Y = e.Y;
    d.Width = e.Width;
    d.Height = e.Height;
    d.Pins = std::move(e.Pins);
    d.TimeLH = e.TimeLH;
    d.TimeHL = e.TimeHL;
    d.Selected = e.Selected;
    d.Name = std::move(e.Name);
    d.State = e.State;
    if (e.Script) *d.Script = std::move(*e.Script);
    d.Trace = std::move(e.Trace);
    if (e.Image) {
      ElementImage& img = *d.Image;
      img.Tag = i;
      img.Visible = e.Image->Visible;
      img.Picture = std::move(e.Image->Picture);
    }
  }
  to.NetList = std::move(src.NetList);
  to.ScopeSlots = src.ScopeSlots;
  to.ScopeCount = src.ScopeCount;
  to.changed();
  into.sim_.SimReset();
}

void Workbench::New() {
  tree_.clear();
  schematic_.SelectAll();
  schematic_.RemoveSelected();
  rerouteAndRedraw();
  schematic_.ScopeCount = 0;
  schematic_.ScopeSlots.fill(0);
  if (view_) view_->hideScopes();
}

std::vector<std::string> Workbench::loadSchematic(const fs::path& base) {
  std::vector<std::string> notes;
  lostOnOpen_.clear();
  try {
    const SchematicBytes bytes = readSchematicFiles(base, notes);
    for (std::string& n : loadSchematicBytes(bytes, base)) notes.push_back(std::move(n));
  } catch (const FileError& e) {
    if (notes.empty()) throw;
    throw FileError(notes.front() + ". " + e.what());
  }
  return notes;
}

std::vector<std::string> Workbench::loadSchematicBytes(const SchematicBytes& bytes,
                                                       const fs::path& base) {
  const fs::path elementFile = schematicFile(base, "esv"), netFile = schematicFile(base, "csv");
  lostOnOpen_.clear();
  const DecodedSchematic decoded = decodeSchematic(bytes, base);

  // Everything is built aside; the current schematic is replaced only once that succeeded.
  auto fresh = std::make_unique<Workbench>(library_, pictures_);
  fresh->settings_ = settings_;
  fresh->gridStep_ = gridStep_;
  fresh->schematic_.setPictureStep(gridStep_);
  fresh->prevGridStep_ = prevGridStep_;
  fresh->chipCounter_ = chipCounter_;
  fresh->findFreeCell_ = false;
  // Placed low already; the pictures follow the levels once, when the schematic is taken over.
  fresh->sim_.afterReset = nullptr;
  std::vector<std::string> notes;
  SchematicLoader::buildTree(*fresh, decoded.tree);
  if (decoded.elementsCut) notes.push_back(*decoded.elementsCut);
  const std::vector<int> placedBy =
      SchematicLoader::placeElements(*fresh, decoded.elements, elementFile, notes);
  if (decoded.netsCut) notes.push_back(*decoded.netsCut);
  std::vector<std::string> repeats;
  SchematicLoader::readNets(*fresh, decoded.nets, placedBy, elementFile, netFile, notes, repeats);
  std::vector<std::string> lost = notes;
  for (std::string& n : repeats) notes.push_back(std::move(n));

  adopt(*fresh);
  lostOnOpen_ = std::move(lost);
  rerouteAndRedraw();
  if (view_) view_->RefreshScopeList();
  if (view_) view_->DesktopSetup();
  rerouteAndRedraw();
  return notes;
}

}  // namespace korvex
