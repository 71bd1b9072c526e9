// The three schematic files: the navigator tree as text, the elements and the nets as
// fixed-size little-endian records.
#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "base/binary.h"
#include "base/file_io.h"
#include "base/file_set.h"
#include "base/text.h"
#include "workbench/workbench.h"

namespace korvex {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kElementRecord = 40;
constexpr std::size_t kNetRecord = 8;
constexpr std::size_t kNameBytes = 20;
// Lists in messages show this many items and then a count of the rest.
constexpr std::size_t kShown = 5;

fs::path withEnding(const fs::path& base, const char* ending) {
  return fs::path(base.string() + ending);
}

std::string quoted(const fs::path& p) { return "«" + p.string() + "»"; }

// "a, b, c и ещё 4": the first few items and how many more there are.
std::string firstFew(const std::vector<std::string>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size() && i < kShown; ++i) out += (i ? ", " : "") + items[i];
  if (items.size() > kShown) out += " и ещё " + std::to_string(items.size() - kShown);
  return out;
}

struct TreeLine {
  std::size_t depth;
  std::string text;
};

// The tree file's lines with their depths; throws FileError for a line more than one level
// deeper than the one before.
std::vector<TreeLine> readTree(const std::string& bytes, const fs::path& file) {
  std::vector<TreeLine> out;
  std::size_t previous = 0;
  for (const std::string& raw : splitLines(bytes)) {
    std::size_t depth = 0;
    while (depth < raw.size() && (raw[depth] == '\t' || raw[depth] == ' ')) ++depth;
    if (depth == raw.size()) continue;  // a blank line is no node
    std::string text = fromCp1251(raw.substr(depth));
    if (out.empty()) {
      depth = 0;  // the first line is a top-level node whatever its depth
    } else if (depth > previous + 1) {
      throw FileError("Файл " + quoted(file) + ": уровень " + std::to_string(depth) +
                      " у строки «" + text + "» больше предыдущего более чем на один");
    }
    previous = depth;
    out.push_back({depth, std::move(text)});
  }
  return out;
}

void buildTree(Workbench& wb, const std::vector<TreeLine>& lines) {
  std::vector<TreeNode*> atDepth;  // the last node read at each depth
  for (const TreeLine& l : lines) {
    TreeNode* parent = l.depth == 0 ? nullptr : atDepth[l.depth - 1];
    atDepth.resize(l.depth);
    atDepth.push_back(wb.tree.insert(parent, -1, l.text, kIconGroup));
  }
  for (TreeNode* n : wb.tree.nodes()) {
    if (!wb.tree.isTopLevel(n)) n->setIcon(kIconNotPlaced);
  }
  // Chip numbers go on after the highest one in the file.
  for (const TreeNode* n : wb.tree.nodes()) {
    if (wb.tree.isTopLevel(n) || n->Text.size() < 2 || n->Text[0] != 'D') continue;
    std::int64_t number = 0;
    std::size_t i = 1;
    while (i < n->Text.size() && n->Text[i] >= '0' && n->Text[i] <= '9' && number < INT32_MAX) {
      number = number * 10 + (n->Text[i++] - '0');
    }
    if (i > 1 && (i == n->Text.size() || n->Text[i] == '.') && number > wb.ChipCounter &&
        number <= INT32_MAX) {
      wb.ChipCounter = static_cast<std::int32_t>(number);
    }
  }
}

// Places the element records' nodes; returns, for record k (from 1), the first element it
// placed or, when its node was placed already, the last element placed (the one it set); 0
// when it matched no node or its placement was refused.
std::vector<int> placeElements(Workbench& wb, const std::string& bytes, const fs::path& file,
                               std::vector<std::string>& notes) {
  const std::size_t records = bytes.size() / kElementRecord;
  std::vector<int> placedBy(records + 1, 0);
  std::unordered_map<std::string, std::vector<TreeNode*>> byText;  // in tree order
  for (TreeNode* n : wb.tree.nodes()) byText[n->Text].push_back(n);
  std::vector<std::string> unmatched, refused;
  Schematic& s = wb.schematic;
  for (std::size_t k = 1; k <= records; ++k) {
    const std::size_t at = (k - 1) * kElementRecord;
    const std::size_t length =
        std::min<std::size_t>(static_cast<unsigned char>(bytes[at + 8]), kNameBytes);
    const std::string name = fromCp1251(bytes.substr(at + 9, length));
    const auto found = byText.find(name);
    if (found == byText.end()) {
      unmatched.push_back("«" + name + "»");
      continue;
    }
    const int before = s.ElementCount;
    bool wasRefused = false;
    for (TreeNode* node : found->second) {
      wb.tree.selected = node;
      try {
        wb.placeSelectedNode();
      } catch (const Refusal& r) {
        refused.emplace_back(r.what());
        wasRefused = true;
      }
      if (s.ElementCount == 0) continue;
      // A record that placed nothing still sets the last element placed, as it always has.
      TElement& e = s.element(s.ElementCount);
      e.X = getLE32(bytes, at);
      e.Y = getLE32(bytes, at + 4);
      if (e.Image) {
        // A damaged file may hold any position: keep the picture's pixels within reach.
        const auto pixel = [&wb](std::int32_t cell) {
          const std::int64_t v = static_cast<std::int64_t>(cell) * wb.GridStep + 2;
          return static_cast<int>(std::clamp<std::int64_t>(v, -(1 << 24), 1 << 24));
        };
        e.Image->Left = pixel(e.X);
        e.Image->Top = pixel(e.Y);
      }
      e.TimeLH = getLE32(bytes, at + 36);
      e.TimeHL = getLE32(bytes, at + 32);
      if (e.kind() == ElementKind::Oscilloscope) ++s.ScopeCount;
    }
    // The element the record's number stands for: the first it placed or, when its node was
    // placed already (a text that came twice), the one it set; none when placement refused.
    if (s.ElementCount > before) {
      placedBy[k] = before + 1;
    } else if (!wasRefused) {
      placedBy[k] = s.ElementCount;
    }
  }
  if (unmatched.size() == 1) {
    notes.push_back("Элемент " + unmatched[0] + " из файла " + quoted(file) +
                    " не найден в дереве и не размещён");
  } else if (!unmatched.empty()) {
    notes.push_back("Элементы из файла " + quoted(file) + " не найдены в дереве и не размещены (" +
                    std::to_string(unmatched.size()) + "): " + firstFew(unmatched));
  }
  for (std::size_t i = 0; i < refused.size() && i < kShown; ++i) notes.push_back(refused[i]);
  if (refused.size() > kShown) {
    notes.push_back("Не размещены ещё элементы: " + std::to_string(refused.size() - kShown));
  }
  return placedBy;
}

// Reads the nets. A member resolves through the element its record placed; members that do
// not resolve are dropped, and so is a net left with fewer than two members.
void readNets(Workbench& wb, const std::string& bytes, const std::vector<int>& placedBy,
              const fs::path& elementFile, const fs::path& netFile,
              std::vector<std::string>& notes) {
  Schematic& s = wb.schematic;
  const auto records = static_cast<std::int64_t>(placedBy.size()) - 1;
  std::size_t beyond = 0, unplaced = 0, droppedNets = 0;
  std::int32_t highest = 0;
  std::vector<std::string> wrong;  // members naming no element or pin
  for (std::size_t at = 0; at + kNetRecord <= bytes.size();) {
    TConns net;
    bool hadMembers = false;
    while (at + kNetRecord <= bytes.size()) {
      const std::int32_t record = getLE32(bytes, at);
      const std::int32_t pin = getLE32(bytes, at + 4);
      at += kNetRecord;
      if (record == 0) break;
      hadMembers = true;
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
        } else {
          net.push_back(m);
        }
      }
    }
    if (net.size() >= 2) {
      s.NetList.push_back(std::move(net));
    } else if (hadMembers) {
      ++droppedNets;
    }
  }
  if (beyond) {
    notes.push_back(
        "Файл " + quoted(elementFile) + " короче, чем нужно соединениям: в нём записей " +
        std::to_string(records) + ", а файл " + quoted(netFile) + " ссылается на элементы до " +
        std::to_string(highest) + "; отброшено участников соединений: " + std::to_string(beyond));
  }
  if (unplaced) {
    notes.push_back(
        "Из файла " + quoted(netFile) +
        " отброшено участников соединений, чьи элементы не размещены: " + std::to_string(unplaced));
  }
  if (!wrong.empty()) {
    notes.push_back("Из файла " + quoted(netFile) +
                    " отброшено участников соединений без такого элемента или вывода (" +
                    std::to_string(wrong.size()) + "): " + firstFew(wrong));
  }
  if (droppedNets) {
    notes.push_back("Из файла " + quoted(netFile) +
                    " отброшено соединений, в которых осталось меньше двух участников: " +
                    std::to_string(droppedNets));
  }
}

void noteCutRecord(const std::string& bytes, std::size_t record, const fs::path& file,
                   std::vector<std::string>& notes) {
  if (const std::size_t tail = bytes.size() % record) {
    notes.push_back("Файл " + quoted(file) + " обрывается посреди записи: последние " +
                    std::to_string(tail) + " байт (неполная запись из " + std::to_string(record) +
                    ") пропущены");
  }
}

// Takes over what was loaded into `from`: the commands' own New first, then the tree and the
// elements, each element's picture control made again so that the view learns of it.
void adopt(Workbench& into, Workbench& from) {
  into.New();
  std::unordered_map<const TreeNode*, TreeNode*> copies;
  const auto copy = [&](const auto& self, TreeNode* parent, const TreeNode& n) -> void {
    TreeNode* c = into.tree.insert(parent, -1, n.Text, n.ImageIndex);
    c->SelectedIndex = n.SelectedIndex;
    c->Data = n.Data;
    c->Element = n.Element;
    copies[&n] = c;
    for (const auto& child : n.Children) self(self, c, *child);
  };
  for (const auto& top : from.tree.top()) copy(copy, nullptr, *top);
  if (from.tree.selected) into.tree.selected = copies[from.tree.selected];
  into.ChipCounter = from.ChipCounter;

  Schematic& to = into.schematic;
  Schematic& src = from.schematic;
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
      img.Left = e.Image->Left;
      img.Top = e.Image->Top;
      img.Width = e.Image->Width;
      img.Height = e.Image->Height;
      img.Visible = e.Image->Visible;
      img.Picture = std::move(e.Image->Picture);
    }
  }
  to.NetList = std::move(src.NetList);
  to.ScopeSlots = src.ScopeSlots;
  to.ScopeCount = src.ScopeCount;
  to.changed();
  into.sim.SimReset();
}

}  // namespace

fs::path Workbench::baseOf(const fs::path& chosen) {
  const std::string name = chosen.filename().string();
  const std::size_t n = charCount(name);
  const std::string kept = charSubstr(name, 0, n >= 3 ? n - 3 : 0);
  return chosen.parent_path() / kept;
}

fs::path Workbench::journalOf(const fs::path& base) {
  return fs::path(base.string() + "tsv.journal");
}

void Workbench::New() {
  tree.clear();
  schematic.SelectAll();
  schematic.RemoveSelected();
  rerouteAndRedraw();
  schematic.ScopeCount = 0;
  schematic.ScopeSlots.fill(0);
  if (view_) view_->hideScopes();
}

Workbench::SchematicBytes Workbench::schematicBytes() const {
  SchematicBytes out;
  for (const TreeNode* n : tree.nodes()) {
    out.tree.append(static_cast<std::size_t>(tree.depth(n)), '\t');
    out.tree += toCp1251(n->Text);
    out.tree += "\r\n";
  }

  char name[kNameBytes] = {};  // reused across records, as the bytes after a name carry no meaning
  for (int i = 1; i <= schematic.ElementCount; ++i) {
    const TElement& e = schematic.element(i);
    const std::string bytes = toCp1251(e.Name).substr(0, kNameBytes);
    std::memcpy(name, bytes.data(), bytes.size());
    putLE32(out.elements, e.X);
    putLE32(out.elements, e.Y);
    out.elements.push_back(static_cast<char>(bytes.size()));
    out.elements.append(name, kNameBytes);
    out.elements.append(3, '\0');
    putLE32(out.elements, e.TimeHL);
    putLE32(out.elements, e.TimeLH);
  }

  std::int32_t lastPin = 0;
  for (const TConns& net : schematic.NetList) {
    for (const TConn& m : net) {
      putLE32(out.nets, m.Element);
      putLE32(out.nets, m.Pin);
      lastPin = m.Pin;
    }
    putLE32(out.nets, 0);
    putLE32(out.nets, lastPin);
  }
  return out;
}

void Workbench::writeSchematic(const fs::path& base) const {
  SchematicBytes b = schematicBytes();
  replaceFileSet({{withEnding(base, "tsv"), std::move(b.tree)},
                  {withEnding(base, "esv"), std::move(b.elements)},
                  {withEnding(base, "csv"), std::move(b.nets)}},
                 journalOf(base));
}

void Workbench::saveAs(const fs::path& chosen) {
  writeSchematic(baseOf(chosen));
  if (view_) view_->DesktopSetup();
  rerouteAndRedraw();
}

std::vector<std::string> Workbench::open(const fs::path& chosen) {
  return loadSchematic(baseOf(chosen));
}

std::vector<std::string> Workbench::loadSchematic(const fs::path& base) {
  std::vector<std::string> notes;
  const fs::path treeFile = withEnding(base, "tsv");
  switch (recoverFileSet(journalOf(base))) {
    case SetRecovery::None:
      break;
    case SetRecovery::Finished:
      notes.push_back("Сохранение схемы " + quoted(treeFile) +
                      " было прервано; оно завершено, открыта новая версия");
      break;
    case SetRecovery::Undone:
      notes.push_back("Сохранение схемы " + quoted(treeFile) +
                      " было прервано; оно отменено, открыта прежняя версия");
      break;
  }
  try {
    const SchematicBytes bytes{readWholeFile(treeFile), readWholeFile(withEnding(base, "esv")),
                               readWholeFile(withEnding(base, "csv"))};
    for (std::string& n : loadSchematicBytes(bytes, base)) notes.push_back(std::move(n));
  } catch (const FileError& e) {
    if (notes.empty()) throw;
    throw FileError(notes.front() + ". " + e.what());
  }
  return notes;
}

std::vector<std::string> Workbench::loadSchematicBytes(const SchematicBytes& bytes,
                                                       const fs::path& base) {
  const fs::path elementFile = withEnding(base, "esv"), netFile = withEnding(base, "csv");
  const std::vector<TreeLine> lines = readTree(bytes.tree, withEnding(base, "tsv"));

  // Everything is built aside; the current schematic is replaced only once that succeeded.
  auto fresh = std::make_unique<Workbench>(library_, pictures_);
  fresh->settings = settings;
  fresh->GridStep = GridStep;
  fresh->PrevGridStep = PrevGridStep;
  fresh->ChipCounter = ChipCounter;
  fresh->findFreeCell_ = false;
  std::vector<std::string> notes;
  buildTree(*fresh, lines);
  noteCutRecord(bytes.elements, kElementRecord, elementFile, notes);
  const std::vector<int> placedBy = placeElements(*fresh, bytes.elements, elementFile, notes);
  noteCutRecord(bytes.nets, kNetRecord, netFile, notes);
  readNets(*fresh, bytes.nets, placedBy, elementFile, netFile, notes);

  adopt(*this, *fresh);
  rerouteAndRedraw();
  if (view_) view_->RefreshScopeList();
  if (view_) view_->DesktopSetup();
  rerouteAndRedraw();
  return notes;
}

}  // namespace korvex
