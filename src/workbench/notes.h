#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace korvex {

// The notes of a command (what an open skipped or dropped) as one message that fits on a
// screen: all of them while they are few; else how many, the first few and how many more.
// Each note is cut to a line's length.
std::string summariseNotes(const std::vector<std::string>& notes);

inline constexpr std::size_t kNotesShown = 10;
inline constexpr std::size_t kNoteChars = 160;

}  // namespace korvex
