#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace korvex {

// One schematic of the examples folder, as its index lists it.
struct ExampleEntry {
  std::string file;  // the .tsv file's name inside the folder
  std::string title;
  std::string description;
};

// The index of an examples folder: a UTF-8 text, one example a line, its file name, title and
// description separated by tabs; blank lines and lines starting with '#' are skipped, and so
// are lines without a title. The file name of the index.
inline constexpr const char* kExampleIndex = "index.txt";
std::vector<ExampleEntry> parseExampleIndex(const std::string& text);
// The folder's index read; empty when there is none.
std::vector<ExampleEntry> readExampleIndex(const std::filesystem::path& folder);
std::string formatExampleIndex(const std::vector<ExampleEntry>& entries);

}  // namespace korvex
