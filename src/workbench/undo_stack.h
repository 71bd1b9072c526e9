#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "model/schematic.h"

namespace korvex {

// One element as a step remembers it. The serial names the element across its removal and
// restoration, so that elements that stayed are matched to the ones remembered.
struct ElementState {
  std::uint64_t serial = 0;
  std::string Name;
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::int32_t TimeLH = 0;
  std::int32_t TimeHL = 0;
  bool Selected = false;
};

struct NodeState {
  int depth = 0;
  std::string Text;
  int ImageIndex = 0;
  int SelectedIndex = 0;
  int Data = 0;
  bool operator==(const NodeState&) const = default;
};

// Everything an editing command can change: what the three files hold, the navigator with its
// icons, the oscilloscope channels and the chip numbering. The selections ride along but are
// no change of their own.
struct SchematicState {
  std::vector<ElementState> elements;
  std::vector<TConns> nets;
  std::array<std::int32_t, Schematic::kScopeChannels + 1> scopeSlots{};
  std::int32_t scopeCount = 0;
  std::vector<NodeState> tree;
  std::int32_t chipCounter = 0;
  int selectedNode = -1;  // position in tree order, -1 none

  // Equal in everything but the selections.
  bool sameContent(const SchematicState& other) const;
  // Saving either gives the same bytes.
  bool sameFiles(const SchematicState& other) const;
};

struct UndoStep {
  SchematicState state;  // what undoing (or redoing) the step brings back
  bool resets = false;   // the command resets the simulation, so its undo and redo do too
};

// The steps that can be undone and redone, oldest first; beyond the limit the oldest go.
class UndoStack {
 public:
  static constexpr std::size_t kDefaultLimit = 100;

  explicit UndoStack(std::size_t limit = kDefaultLimit) : limit_(limit) {}

  // A new step: the state before a command. What could be redone is forgotten.
  void record(SchematicState before, bool resets);
  bool canUndo() const { return !undo_.empty(); }
  bool canRedo() const { return !redo_.empty(); }
  // The step to bring back; `current` becomes the step that redoes (or undoes) it.
  UndoStep takeUndo(SchematicState current);
  UndoStep takeRedo(SchematicState current);
  void clear();

  std::size_t undoCount() const { return undo_.size(); }
  std::size_t redoCount() const { return redo_.size(); }
  std::size_t limit() const { return limit_; }
  void setLimit(std::size_t limit);

 private:
  void trim();

  std::size_t limit_;
  std::deque<UndoStep> undo_;
  std::deque<UndoStep> redo_;
};

}  // namespace korvex
