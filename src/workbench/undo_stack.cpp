/*
 * Compares remembered states and keeps them on two stacks, one to undo and one to redo. Recording
 * takes the state before a command and empties the redo side. Taking a step hands out the newest
 * one of its side and pushes the caller's current state on the other, so a change can go back and
 * forth. The newest steps sit at the back, and trimming drops from the front.
 */
#include "workbench/undo_stack.h"

#include <utility>

namespace korvex {

bool SchematicState::sameContent(const SchematicState& o) const {
  if (elements.size() != o.elements.size()) return false;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const ElementState &a = elements[i], &b = o.elements[i];
    if (a.serial != b.serial || a.Name != b.Name || a.X != b.X || a.Y != b.Y ||
        a.TimeLH != b.TimeLH || a.TimeHL != b.TimeHL) {
      return false;
    }
  }
  return nets == o.nets && scopeSlots == o.scopeSlots && scopeCount == o.scopeCount &&
         tree == o.tree && chipCounter == o.chipCounter;
}

// Serials are left out, so an element removed and placed again alike counts as the same here but
// not in sameContent.
bool SchematicState::sameFiles(const SchematicState& o) const {
  if (elements.size() != o.elements.size() || tree.size() != o.tree.size() || nets != o.nets) {
    return false;
  }
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const ElementState &a = elements[i], &b = o.elements[i];
    if (a.Name != b.Name || a.X != b.X || a.Y != b.Y || a.TimeLH != b.TimeLH ||
        a.TimeHL != b.TimeHL) {
      return false;
    }
  }
  for (std::size_t i = 0; i < tree.size(); ++i) {
    if (tree[i].depth != o.tree[i].depth || tree[i].Text != o.tree[i].Text) return false;
  }
  return true;
}

void UndoStack::record(SchematicState before, bool resets) {
  if (limit_ == 0) return;
  undo_.push_back({std::move(before), resets});
  redo_.clear();
  trim();
}

// Needs a step to take, as back() on an empty deque is undefined; moveInHistory asks canUndo
// first.
UndoStep UndoStack::takeUndo(SchematicState current) {
  UndoStep step = std::move(undo_.back());
  undo_.pop_back();
  redo_.push_back({std::move(current), step.resets});
  return step;
}

UndoStep UndoStack::takeRedo(SchematicState current) {
  UndoStep step = std::move(redo_.back());
  redo_.pop_back();
  undo_.push_back({std::move(current), step.resets});
  trim();
  return step;
}

void UndoStack::clear() {
  undo_.clear();
  redo_.clear();
}

void UndoStack::setLimit(std::size_t limit) {
  limit_ = limit;
  trim();
  while (redo_.size() > limit_) redo_.pop_front();
}

void UndoStack::trim() {
  while (undo_.size() > limit_) undo_.pop_front();
}

}  // namespace korvex
