/*
 * Converts the examples index between text and entries. Reading takes the file's bytes as they are
 * and leaves the line rules to the parser, which drops unusable lines without reporting them.
 */
#include "workbench/examples.h"

#include <fstream>
#include <sstream>

namespace korvex {

std::vector<ExampleEntry> parseExampleIndex(const std::string& text) {
  std::vector<ExampleEntry> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // The file is opened in binary mode, so a CR before the line end is still here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const std::size_t a = line.find('\t');
    if (a == std::string::npos || a == 0) continue;
    const std::size_t b = line.find('\t', a + 1);
    ExampleEntry e;
    e.file = line.substr(0, a);
    // For "a.tsv", "Timer" and a description, a = 5 and b = 11, so the title is 5 characters from
    // position 6. Further tabs stay in the description.
    e.title = line.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
    if (b != std::string::npos) e.description = line.substr(b + 1);
    if (e.title.empty()) continue;
    out.push_back(std::move(e));
  }
  return out;
}

std::vector<ExampleEntry> readExampleIndex(const std::filesystem::path& folder) {
  std::ifstream in(folder / kExampleIndex, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return parseExampleIndex(text.str());
}

std::string formatExampleIndex(const std::vector<ExampleEntry>& entries) {
  // The leading '#' makes the parser skip this line.
  std::string out = "# Примеры: файл, название, описание (через табуляцию)\n";
  for (const ExampleEntry& e : entries) {
    out += e.file + '\t' + e.title + '\t' + e.description + '\n';
  }
  return out;
}

}  // namespace korvex
