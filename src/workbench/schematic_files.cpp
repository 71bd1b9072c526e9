// The three schematic files: the navigator tree as text, the elements and the nets as
// fixed-size little-endian records.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "base/binary.h"
#include "base/file_io.h"
#include "base/text.h"
#include "workbench/workbench.h"

namespace korvex {
namespace {

constexpr std::size_t kElementRecord = 40;
constexpr std::size_t kNetRecord = 8;
constexpr std::size_t kNameBytes = 20;

std::filesystem::path withEnding(const std::filesystem::path& base, const char* ending) {
  return std::filesystem::path(base.string() + ending);
}

}  // namespace

std::filesystem::path Workbench::baseOf(const std::filesystem::path& chosen) {
  const std::string name = chosen.filename().string();
  const std::size_t n = charCount(name);
  const std::string kept = charSubstr(name, 0, n >= 3 ? n - 3 : 0);
  return chosen.parent_path() / kept;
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

void Workbench::saveAs(const std::filesystem::path& chosen) {
  const std::filesystem::path base = baseOf(chosen);

  std::string treeText;
  for (const TreeNode* n : tree.nodes()) {
    treeText.append(static_cast<std::size_t>(tree.depth(n)), '\t');
    treeText += toCp1251(n->Text);
    treeText += "\r\n";
  }
  writeFileReplacing(withEnding(base, "tsv"), treeText);

  std::string elements;
  char name[kNameBytes] = {};  // reused across records, as the bytes after a name carry no meaning
  for (int i = 1; i <= schematic.ElementCount; ++i) {
    const TElement& e = schematic.element(i);
    const std::string bytes = toCp1251(e.Name).substr(0, kNameBytes);
    std::memcpy(name, bytes.data(), bytes.size());
    putLE32(elements, e.X);
    putLE32(elements, e.Y);
    elements.push_back(static_cast<char>(bytes.size()));
    elements.append(name, kNameBytes);
    elements.append(3, '\0');
    putLE32(elements, e.TimeHL);
    putLE32(elements, e.TimeLH);
  }
  writeFileReplacing(withEnding(base, "esv"), elements);

  std::string nets;
  std::int32_t lastPin = 0;
  for (const TConns& net : schematic.NetList) {
    for (const TConn& m : net) {
      putLE32(nets, m.Element);
      putLE32(nets, m.Pin);
      lastPin = m.Pin;
    }
    putLE32(nets, 0);
    putLE32(nets, lastPin);
  }
  writeFileReplacing(withEnding(base, "csv"), nets);

  if (view_) view_->DesktopSetup();
  rerouteAndRedraw();
}

std::vector<std::string> Workbench::open(const std::filesystem::path& chosen) {
  const std::filesystem::path base = baseOf(chosen);
  New();
  std::vector<std::string> notes;

  // The tree.
  const std::vector<std::string> lines = splitLines(readWholeFile(withEnding(base, "tsv")));
  std::vector<TreeNode*> atDepth;  // the last node read at each depth
  for (const std::string& raw : lines) {
    std::size_t depth = 0;
    while (depth < raw.size() && (raw[depth] == '\t' || raw[depth] == ' ')) ++depth;
    if (depth == raw.size()) continue;  // a blank line is no node
    const std::string text = fromCp1251(raw.substr(depth));
    TreeNode* node;
    if (atDepth.empty()) {
      node = tree.insert(nullptr, -1, text, kIconGroup);
      depth = 0;
    } else if (depth > atDepth.size()) {
      throw FileError("Файл «" + withEnding(base, "tsv").string() + "»: уровень " +
                      std::to_string(depth) + " у строки «" + text +
                      "» больше предыдущего более чем на один");
    } else {
      TreeNode* parent = depth == 0 ? nullptr : atDepth[depth - 1];
      node = tree.insert(parent, -1, text, kIconGroup);
    }
    atDepth.resize(depth);
    atDepth.push_back(node);
  }
  for (TreeNode* n : tree.nodes()) {
    if (!tree.isTopLevel(n)) {
      n->setIcon(kIconNotPlaced);
      tree.iconChanged(n);
    }
  }
  // Chip numbers go on after the highest one in the file.
  for (const TreeNode* n : tree.nodes()) {
    if (tree.isTopLevel(n) || n->Text.size() < 2 || n->Text[0] != 'D') continue;
    std::int64_t number = 0;
    std::size_t i = 1;
    while (i < n->Text.size() && n->Text[i] >= '0' && n->Text[i] <= '9' && number < INT32_MAX) {
      number = number * 10 + (n->Text[i++] - '0');
    }
    if (i > 1 && (i == n->Text.size() || n->Text[i] == '.') && number > ChipCounter && number <= INT32_MAX) {
      ChipCounter = static_cast<std::int32_t>(number);
    }
  }

  // The elements, each placed again from its node.
  const std::string elementBytes = readWholeFile(withEnding(base, "esv"));
  const std::vector<TreeNode*> order = tree.nodes();
  for (std::size_t at = 0; at + kElementRecord <= elementBytes.size(); at += kElementRecord) {
    const std::size_t length = std::min<std::size_t>(static_cast<unsigned char>(elementBytes[at + 8]), kNameBytes);
    const std::string name = fromCp1251(elementBytes.substr(at + 9, length));
    bool matched = false;
    for (TreeNode* node : order) {
      if (node->Text != name) continue;
      matched = true;
      tree.selected = node;
      try {
        placeSelectedNode();
      } catch (const Refusal& r) {
        notes.emplace_back(r.what());
      }
      if (schematic.ElementCount == 0) continue;
      TElement& e = schematic.element(schematic.ElementCount);
      e.X = getLE32(elementBytes, at);
      e.Y = getLE32(elementBytes, at + 4);
      if (e.Image) {
        // A damaged file may hold any position: keep the picture's pixels within reach.
        const auto pixel = [this](std::int32_t cell) {
          const std::int64_t v = static_cast<std::int64_t>(cell) * GridStep + 2;
          return static_cast<int>(std::clamp<std::int64_t>(v, -(1 << 24), 1 << 24));
        };
        e.Image->Left = pixel(e.X);
        e.Image->Top = pixel(e.Y);
      }
      e.TimeLH = getLE32(elementBytes, at + 36);
      e.TimeHL = getLE32(elementBytes, at + 32);
      if (e.kind() == ElementKind::Oscilloscope) ++schematic.ScopeCount;
    }
    if (!matched) notes.push_back("Элемент «" + name + "» из файла не найден в дереве и не размещён");
  }

  // The nets. Members naming an element or pin that is not there are dropped, and so is a
  // net left with fewer than two members.
  const std::string netBytes = readWholeFile(withEnding(base, "csv"));
  std::size_t dropped = 0;
  for (std::size_t at = 0; at + kNetRecord <= netBytes.size();) {
    TConns net;
    while (at + kNetRecord <= netBytes.size()) {
      const TConn m{getLE32(netBytes, at), getLE32(netBytes, at + 4)};
      at += kNetRecord;
      if (m.Element == 0) break;
      if (schematic.memberPoint(m).X < 0) {
        ++dropped;
        continue;
      }
      net.push_back(m);
    }
    if (net.size() >= 2) {
      schematic.NetList.push_back(std::move(net));
    } else if (!net.empty()) {
      ++dropped;
    }
  }
  if (dropped) {
    notes.push_back("Из файла «" + withEnding(base, "csv").string() + "» отброшено соединений: " +
                    std::to_string(dropped));
  }
  schematic.changed();

  rerouteAndRedraw();
  if (view_) view_->RefreshScopeList();
  if (view_) view_->DesktopSetup();
  rerouteAndRedraw();
  return notes;
}

}  // namespace korvex
