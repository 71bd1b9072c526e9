// Undo and redo: each step keeps the state before a command; going back places again the
// elements that were removed, removes the ones that were added and puts back positions,
// delays, nets and the navigator.
#include <algorithm>
#include <unordered_map>
#include <utility>

#include "base/text.h"
#include "workbench/edit_step.h"

namespace korvex {

// Steps may nest when one command calls another. Only the outermost takes the state before the
// command, so the whole becomes a single undo step. Whether the step is active is decided once and
// kept, so the destructor lowers the depth exactly when the constructor raised it.
EditStep::EditStep(Workbench& wb, Simulation sim)
    : wb_(wb), active_(wb.undo_.stack.limit() > 0 && wb.undo_.suspended == 0) {
  if (!active_) return;
  auto& u = wb_.undo_;
  if (u.depth++ == 0) {
    // Changes made so far by an open gesture become a step of their own first. After that the
    // gesture's state is the current one and can be copied instead of captured again.
    wb_.flushGesture();
    u.before = u.gesture ? *u.gesture : wb_.captureState();
    u.resets = false;
  }
  // One nested step that resets the simulation marks the whole outer step.
  if (sim == ResetsSimulation) u.resets = true;
}

EditStep::~EditStep() {
  if (!active_) return;
  auto& u = wb_.undo_;
  if (--u.depth > 0) return;
  // A destructor must not let an exception out, or the program would terminate.
  try {
    SchematicState after = wb_.captureState();
    // A command that changed nothing leaves no step behind.
    const bool changed = u.before && !after.sameContent(*u.before);
    if (changed) u.stack.record(std::move(*u.before), u.resets);
    u.before.reset();
    // The open gesture goes on from the state after the command; otherwise its next flush would
    // record the same change a second time.
    if (u.gesture) u.gesture = std::move(after);
    if (changed) wb_.historyChanged();
  } catch (...) {
    // Out of memory while remembering: the command stays done, only not undoable.
    u.before.reset();
  }
}

// A limit of 0 turns undo off: steps stay inactive and gestures do not begin.
void Workbench::enableUndo(std::size_t steps) { undo_.stack.setLimit(steps); }

// Gives an element an identity that survives removal and restoring, unlike its number or its
// picture. It is found through the picture's id; an element without a picture gets a new serial on
// every call and so never matches a saved state.
std::uint64_t Workbench::serialOf(const TElement& e) {
  if (!e.Image) return undo_.nextSerial++;
  const auto [it, added] = undo_.serials.try_emplace(e.Image->Id, 0);
  if (added) it->second = undo_.nextSerial++;
  return it->second;
}

SchematicState Workbench::captureState() {
  // Picture ids are never reused: the serials of removed elements only take room.
  const auto live = static_cast<std::size_t>(schematic_.ElementCount);
  // Pruning waits until the map is well over the need: with 10 elements it starts above 84
  // entries. Serials of removed elements may go, because the saved states carry them and
  // restoreState enters them again.
  if (undo_.serials.size() > 2 * live + 64) {
    std::unordered_map<std::uint64_t, std::uint64_t> kept;
    for (int i = 1; i <= schematic_.ElementCount; ++i) {
      const TElement& e = schematic_.element(i);
      if (!e.Image) continue;
      const auto it = undo_.serials.find(e.Image->Id);
      if (it != undo_.serials.end()) kept.insert(*it);
    }
    undo_.serials = std::move(kept);
  }

  SchematicState s;
  s.elements.reserve(live);
  for (int i = 1; i <= schematic_.ElementCount; ++i) {
    const TElement& e = schematic_.element(i);
    s.elements.push_back({serialOf(e), e.Name, e.X, e.Y, e.TimeLH, e.TimeHL, e.Selected});
  }
  s.nets = schematic_.NetList;
  s.scopeSlots = schematic_.ScopeSlots;
  s.scopeCount = schematic_.ScopeCount;
  const std::vector<TreeNode*> nodes = tree_.nodes();
  s.tree.reserve(nodes.size());
  for (std::size_t k = 0; k < nodes.size(); ++k) {
    const TreeNode* n = nodes[k];
    s.tree.push_back({tree_.depth(n), n->Text, n->ImageIndex, n->SelectedIndex, n->Data});
    // The selection is kept as a position in the node list, since the pointer would not survive a
    // rebuilt tree.
    if (n == tree_.selected) s.selectedNode = static_cast<int>(k);
  }
  s.chipCounter = chipCounter_;
  return s;
}

// Records what the open gesture has changed since its last saved state and makes the current state
// the new starting point. The gesture stays open, so one long gesture can give several steps.
void Workbench::flushGesture() {
  if (!undo_.gesture) return;
  SchematicState now = captureState();
  const bool changed = !now.sameContent(*undo_.gesture);
  if (changed) undo_.stack.record(std::move(*undo_.gesture), false);
  undo_.gesture = std::move(now);
  if (changed) historyChanged();
}

void Workbench::beginGesture() {
  if (undo_.stack.limit() == 0 || undo_.suspended > 0) return;
  // A gesture still open is closed first, so its changes are not merged with those of the new one.
  endGesture();
  undo_.gesture = captureState();
}

void Workbench::endGesture() {
  if (!undo_.gesture) return;
  flushGesture();
  undo_.gesture.reset();
}

std::vector<std::string> Workbench::undo() { return moveInHistory(true); }

std::vector<std::string> Workbench::redo() { return moveInHistory(false); }

std::vector<std::string> Workbench::moveInHistory(bool back) {
  // Pending gesture changes must be on the stack before canUndo is asked, so that they are the
  // first thing undone.
  flushGesture();
  if (!(back ? canUndo() : canRedo())) return {};
  const UndoStep step =
      back ? undo_.stack.takeUndo(captureState()) : undo_.stack.takeRedo(captureState());
  std::vector<std::string> notes = restoreState(step.state, step.resets);
  // An open gesture restarts from the restored state; with the old one, the next flush would
  // record the undo itself as an edit.
  if (undo_.gesture) undo_.gesture = captureState();
  historyChanged();
  return notes;
}

void Workbench::restoreTree(const SchematicState& state) {
  std::vector<TreeNode*> nodes = tree_.nodes();
  // Only depths and texts are compared, in list order; icons and data may differ and are put right
  // in place.
  bool sameShape = nodes.size() == state.tree.size();
  for (std::size_t k = 0; sameShape && k < nodes.size(); ++k) {
    sameShape =
        tree_.depth(nodes[k]) == state.tree[k].depth && nodes[k]->Text == state.tree[k].Text;
  }
  if (sameShape) {
    // The nodes stay, and with them the navigator's selection and what is unfolded.
    for (std::size_t k = 0; k < nodes.size(); ++k) {
      TreeNode* n = nodes[k];
      const NodeState& want = state.tree[k];
      n->Data = want.Data;
      if (n->ImageIndex != want.ImageIndex || n->SelectedIndex != want.SelectedIndex) {
        n->ImageIndex = want.ImageIndex;
        n->SelectedIndex = want.SelectedIndex;
        tree_.iconChanged(n);
      }
    }
    return;
  }
  tree_.clear();
  std::vector<TreeNode*> atDepth;
  for (const NodeState& want : state.tree) {
    // atDepth holds the latest node at each level, and the parent is the one a level up. The depth
    // is limited to the levels present, so a saved depth that skips a level attaches to the
    // deepest node there is.
    const std::size_t depth =
        std::min(static_cast<std::size_t>(std::max(want.depth, 0)), atDepth.size());
    TreeNode* node =
        tree_.insert(depth == 0 ? nullptr : atDepth[depth - 1], -1, want.Text, want.ImageIndex);
    node->SelectedIndex = want.SelectedIndex;
    node->Data = want.Data;
    // Deeper levels are forgotten: for depths 0, 1, 0, 1 the last node goes under the second root,
    // not the first.
    atDepth.resize(depth);
    atDepth.push_back(node);
  }
  nodes = tree_.nodes();
  if (state.selectedNode >= 0 && static_cast<std::size_t>(state.selectedNode) < nodes.size()) {
    tree_.selected = nodes[static_cast<std::size_t>(state.selectedNode)];
  }
}

// Moves one element towards the front, so `to` must not exceed `from`. From 5 to 2, the elements
// 2, 3, 4, 5 become 5, 2, 3, 4, and the picture tags in that range are rewritten to the new
// numbers.
void Workbench::moveElement(int from, int to) {
  if (from == to) return;
  auto& table = schematic_.ElementTable;
  std::rotate(table.begin() + to, table.begin() + from, table.begin() + from + 1);
  for (int i = to; i <= from; ++i) {
    if (schematic_.element(i).Image) schematic_.element(i).Image->Tag = i;
  }
  schematic_.changed();
}

std::vector<std::string> Workbench::restoreState(const SchematicState& state,
                                                 bool resetSimulation) {
  std::vector<std::string> notes;
  // The tree comes first, because missing elements are placed from its nodes.
  restoreTree(state);

  std::unordered_map<std::uint64_t, std::size_t> wanted;  // serial -> position in the state
  for (std::size_t j = 0; j < state.elements.size(); ++j)
    wanted.emplace(state.elements[j].serial, j);

  // Elements that the state does not hold go. Those that stay keep their order, since
  // elements are only ever added at the end or removed; should that not hold, all go.
  bool doomed = false;
  bool inOrder = true;
  std::size_t lastPosition = 0;
  bool first = true;
  for (int i = 1; i <= schematic_.ElementCount; ++i) {
    const auto it = wanted.find(serialOf(schematic_.element(i)));
    if (it == wanted.end()) {
      doomed = true;
      continue;
    }
    if (!first && it->second <= lastPosition) inOrder = false;
    lastPosition = it->second;
    first = false;
  }
  if (doomed || !inOrder) {
    for (int i = 1; i <= schematic_.ElementCount; ++i) {
      TElement& e = schematic_.element(i);
      if (!inOrder || !wanted.count(serialOf(e))) {
        // Selection serves here as the mark for removal. The current selection is lost by this,
        // and the saved one is set further down.
        schematic_.Select(e);
      } else {
        schematic_.Deselect(e);
      }
    }
    schematic_.RemoveSelected();
  }

  // The missing elements are placed again from their nodes, as Open places them, and moved
  // to their slots.
  std::vector<int> indexOf(state.elements.size(), 0);
  std::unordered_map<std::string, int> sameNameBefore;
  bool placed = false;
  int at = 0;
  for (std::size_t j = 0; j < state.elements.size(); ++j) {
    const ElementState& want = state.elements[j];
    // Counts the earlier elements of the same name, so that the second "A" of the state is placed
    // from the second node "A".
    const int nth = sameNameBefore[want.Name]++;
    // `at` counts the elements already in their final slots. The survivors are in the order of the
    // state, so the next one either is the wanted element or belongs later, and the wanted one is
    // missing.
    if (at < schematic_.ElementCount && serialOf(schematic_.element(at + 1)) == want.serial) {
      indexOf[j] = ++at;
      continue;
    }
    TreeNode* node = nullptr;
    int seen = 0;
    for (TreeNode* n : tree_.nodes()) {
      if (tree_.isTopLevel(n) || n->Text != want.Name) continue;
      // The first node of the name is the fallback when there are fewer than nth + 1 of them.
      if (!node || seen == nth) node = n;
      if (seen++ == nth) break;
    }
    if (!node) {
      notes.push_back("Элемент «" + clipped(want.Name) + "» не восстановлен: его нет в навигаторе");
      continue;
    }
    try {
      place(node);
    } catch (const Refusal& r) {
      notes.emplace_back(r.what());
      // The slot keeps 0 in indexOf, which below means that the element did not come back.
      continue;
    }
    placed = true;
    moveElement(schematic_.ElementCount, at + 1);
    // The new picture takes over the old serial, so other saved states still recognise this
    // element.
    undo_.serials[schematic_.element(at + 1).Image->Id] = want.serial;
    indexOf[j] = ++at;
  }

  for (std::size_t j = 0; j < state.elements.size(); ++j) {
    if (!indexOf[j]) continue;
    const ElementState& want = state.elements[j];
    TElement& e = schematic_.element(indexOf[j]);
    e.X = want.X;
    e.Y = want.Y;
    e.TimeLH = want.TimeLH;
    e.TimeHL = want.TimeHL;
    if (want.Selected) {
      schematic_.Select(e);
    } else {
      schematic_.Deselect(e);
    }
  }

  const bool whole = schematic_.ElementCount == static_cast<int>(state.elements.size());
  // With every element back, the numbers equal those of the saved state and the nets fit
  // unchanged.
  if (whole) {
    schematic_.NetList = state.nets;
    schematic_.ScopeSlots = state.scopeSlots;
  } else {
    // Members of elements that could not come back go, as Open drops them.
    const auto renumber = [&](std::int32_t e) {
      // Saved numbers count from 1. If the second of three elements is missing, indexOf is 1, 0,
      // 2: number 3 becomes 2, and number 2 becomes 0, meaning gone.
      return e >= 1 && static_cast<std::size_t>(e) <= indexOf.size()
                 ? indexOf[static_cast<std::size_t>(e - 1)]
                 : 0;
    };
    schematic_.NetList.clear();
    for (const TConns& net : state.nets) {
      TConns kept;
      for (TConn m : net) {
        m.Element = renumber(m.Element);
        if (m.Element) kept.push_back(m);
      }
      // A net with fewer than two members left joins nothing and is dropped.
      if (kept.size() >= 2) schematic_.NetList.push_back(std::move(kept));
    }
    for (int n = 1; n <= Schematic::kScopeChannels; ++n) {
      schematic_.ScopeSlots[static_cast<std::size_t>(n)] =
          renumber(state.scopeSlots[static_cast<std::size_t>(n)]);
    }
  }
  schematic_.ScopeCount = state.scopeCount;
  chipCounter_ = state.chipCounter;
  AssociateTree();
  schematic_.changed();

  // Elements placed anew call for a reset even when the step itself did not ask for one.
  if (resetSimulation || placed) sim_.SimReset();
  rerouteAndRedraw();
  if (view_ && view_->scopesShowing()) view_->RefreshScopeList();
  return notes;
}

}  // namespace korvex
