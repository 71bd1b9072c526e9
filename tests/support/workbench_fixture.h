/*
 * Gives each test a fresh default library on disk and a workbench over it, with helpers that find
 * tree nodes by their text and place elements. A derived fixture that overrides SetUp must call
 * this one first, since bench is null until then.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "library/default_library.h"
#include "library/library.h"
#include "support/temp_dir.h"
#include "support/workbench_internals.h"
#include "workbench/workbench.h"

namespace korvex::testing {

// A workbench over the default library in a folder of its own.
class WorkbenchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    createDefaultLibrary(dir.path() / "bases");
    ASSERT_TRUE(library.open(dir.path() / "bases").empty());
    bench = std::make_unique<Workbench>(&library, &pictures);
  }

  // The first node with this text wins; null when there is none.
  TreeNode* node(const std::string& text) {
    for (TreeNode* n : inside(*bench).tree.nodes()) {
      if (n->Text == text) return n;
    }
    return nullptr;
  }
  void addChip(const std::string& mark) {
    ASSERT_TRUE(library.findChip(mark)) << mark;
    bench->addCurrentChip();
  }
  // Selects the node and double-clicks it; returns the new element's index.
  int place(const std::string& text) {
    inside(*bench).tree.selected = node(text);
    EXPECT_NE(inside(*bench).tree.selected, nullptr) << text;
    bench->placeSelectedNode();
    return inside(*bench).schematic.ElementCount;
  }
  std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (TreeNode* n : inside(*bench).tree.nodes()) out.push_back(n->Text);
    return out;
  }

  // Members are destroyed in reverse order, so the workbench goes before the library and pictures
  // it was given pointers to.
  TempDir dir;
  ComponentLibrary library;
  PlainPictures pictures;
  std::unique_ptr<Workbench> bench;
};

}  // namespace korvex::testing
