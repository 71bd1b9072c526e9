/*
 * Builds one message from a list of notes, clipping each and limiting how many are shown.
 */
#include "workbench/notes.h"

#include "base/text.h"

namespace korvex {

std::string summariseNotes(const std::vector<std::string>& notes) {
  const bool all = notes.size() <= kNotesShown;
  std::string text;
  if (!all)
    text = "Всего замечаний: " + std::to_string(notes.size()) + "; первые " +
           std::to_string(kNotesShown) + ":\n";
  // With 12 notes, 10 are shown and the last line counts 2 more; an empty list gives an empty
  // text.
  const std::size_t shown = all ? notes.size() : kNotesShown;
  for (std::size_t i = 0; i < shown; ++i) {
    text += clipped(notes[i], kNoteChars);
    if (i + 1 < shown) text += '\n';
  }
  if (!all) text += "\n… и ещё " + std::to_string(notes.size() - shown);
  return text;
}

}  // namespace korvex
