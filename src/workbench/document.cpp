// The schematic as a document: its file name, whether it changed since it was opened or
// saved, and a copy written aside.
#include "workbench/workbench.h"

namespace korvex {

bool Workbench::modified() { return !saved_ || !captureState().sameFiles(*saved_); }

void Workbench::newSchematic() {
  undo_.gesture.reset();
  New();
  undo_.stack.clear();
  fileName_.clear();
  saved_ = captureState();
  historyChanged();
}

template <typename Load>
std::vector<std::string> Workbench::openWith(Load&& load, const std::filesystem::path& name) {
  endGesture();
  SchematicState before = captureState();
  std::vector<std::string> notes;
  ++undo_.suspended;
  try {
    notes = load();
  } catch (...) {
    --undo_.suspended;
    // Whatever a failed Open changed can be undone, and is no longer what the file holds, so
    // "Сохранить" must not write it there.
    if (!captureState().sameContent(before)) {
      undo_.stack.record(std::move(before), true);
      fileName_.clear();
      saved_.reset();
    }
    historyChanged();
    throw;
  }
  --undo_.suspended;
  undo_.stack.clear();
  fileName_ = name;
  saved_ = captureState();
  historyChanged();
  return notes;
}

std::vector<std::string> Workbench::openSchematic(const std::filesystem::path& file) {
  return openWith([&] { return loadSchematic(schematicBaseOf(file)); }, file);
}

std::vector<std::string> Workbench::openSchematicBytes(const SchematicBytes& bytes,
                                                       const std::filesystem::path& base) {
  return openWith([&] { return loadSchematicBytes(bytes, base); }, {});
}

void Workbench::saveSchematic(const std::filesystem::path& file) {
  saveCopy(file);
  fileName_ = file;
  saved_ = captureState();
  historyChanged();
}

std::vector<std::string> Workbench::openRecovered(const std::filesystem::path& copy,
                                                  const std::filesystem::path& origin) {
  std::vector<std::string> notes = openSchematic(copy);
  fileName_ = origin;
  saved_.reset();  // unsaved until it is saved
  historyChanged();
  return notes;
}

void Workbench::saveCopy(const std::filesystem::path& file) const {
  writeSchematicFiles(schematicSaveBaseOf(file), encodeSchematic(schematic_, tree_));
}

}  // namespace korvex
