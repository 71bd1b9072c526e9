/*
 * Keeps the settings in an INI file that is edited as a list of lines. Each write reads the file
 * again, changes only the lines it owns and replaces the file whole, so foreign keys and remarks
 * survive. Numbers and flags pass through the kEntries table, whose bounds apply on the way in;
 * the recent schematics and declined markings are lists with their own reading and writing. A list
 * in memory is replaced only after its write succeeded.
 */
#include "workbench/settings.h"

#include <algorithm>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "base/numbers.h"

namespace korvex {
namespace {

// Folds A to Z alone, whatever the locale; other bytes, such as those of UTF-8 letters, stay as
// they are.
std::string lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r");
  // For a blank string substr() would throw on npos.
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

struct Ini {
  std::vector<std::string> lines;

  static Ini read(const std::filesystem::path& file) {
    Ini ini;
    // Only a regular file of sane size is read: a pipe in its place would block the start and a
    // device would never end. Anything else reads as no file, so the defaults hold.
    std::string bytes;
    bool opened = false;
    if (readFileBytes(file, bytes, opened) != 0) return ini;
    std::istringstream in(bytes);
    std::string line;
    while (std::getline(in, line)) {
      // getline leaves the CR of a CRLF ending, and writeLines adds one again; without this they
      // would pile up with each save.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      ini.lines.push_back(line);
    }
    return ini;
  }

  // Line of the key in the section, or -1; the section's last line in *end (or -1).
  int find(const std::string& section, const std::string& key, int* end = nullptr) const {
    // The first match wins, also when the section appears twice. On a match *end is left
    // untouched, so callers look at it only after -1.
    bool inside = false;
    int last = -1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string t = trim(lines[i]);
      if (!t.empty() && t.front() == '[') {
        const auto close = t.find(']');
        inside =
            close != std::string::npos && lower(trim(t.substr(1, close - 1))) == lower(section);
        if (inside) last = static_cast<int>(i);
        continue;
      }
      if (!inside) continue;
      // Blank lines don't move the end, so a new key lands above the gap before the next section.
      // An empty section ends at its header.
      if (!t.empty()) last = static_cast<int>(i);
      const auto eq = t.find('=');
      if (eq != std::string::npos && lower(trim(t.substr(0, eq))) == lower(key)) {
        return static_cast<int>(i);
      }
    }
    if (end) *end = last;
    return -1;
  }

  std::optional<std::int64_t> integer(const std::string& section, const std::string& key) const {
    const auto t = text(section, key);
    if (!t) return std::nullopt;
    return parseIniInteger(*t);
  }

  std::optional<std::string> text(const std::string& section, const std::string& key) const {
    const int i = find(section, key);
    if (i < 0) return std::nullopt;
    const std::string& l = lines[static_cast<std::size_t>(i)];
    // The value keeps its spaces, since a path may hold them; readDeclined trims its own parts.
    return l.substr(l.find('=') + 1);
  }

  void erase(const std::string& section, const std::string& key) {
    const int i = find(section, key);
    if (i >= 0) lines.erase(lines.begin() + i);
  }

  void set(const std::string& section, const std::string& key, std::int64_t value) {
    setText(section, key, std::to_string(value));
  }

  void setText(const std::string& section, const std::string& key, const std::string& value) {
    const std::string line = key + "=" + value;
    int end = -1;
    const int i = find(section, key, &end);
    if (i >= 0) {
      lines[static_cast<std::size_t>(i)] = line;
    } else if (end >= 0) {
      lines.insert(lines.begin() + end + 1, line);
    } else {
      if (!lines.empty() && !trim(lines.back()).empty()) lines.emplace_back();
      lines.push_back("[" + section + "]");
      lines.push_back(line);
    }
  }
};

constexpr const char* kRecentSection = "Recent";

std::string recentKey(std::size_t n) { return "File" + std::to_string(n); }

std::vector<std::string> readRecent(const Ini& ini) {
  std::vector<std::string> files;
  for (std::size_t n = 1; n <= Settings::kRecentFiles; ++n) {
    const auto t = ini.text(kRecentSection, recentKey(n));
    // Gaps close up: with only File1 and File3 present the list has two names, and the next
    // writeRecent stores them as File1 and File2 and erases File3.
    if (t && !t->empty()) files.push_back(*t);
  }
  return files;
}

void writeLines(const Ini& ini, const std::filesystem::path& file) {
  std::string bytes;
  for (const auto& l : ini.lines) bytes += l + "\r\n";
  std::error_code ec;
  // A failure here is not reported by itself; the write that follows fails if the folder is
  // missing.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  writeFileReplacing(file, bytes, "файл настроек");
}

// Writes the list into the section, removing keys past its end.
void writeRecent(const std::vector<std::string>& files, const std::filesystem::path& file) {
  Ini ini = Ini::read(file);
  for (std::size_t n = 1; n <= Settings::kRecentFiles; ++n) {
    if (n <= files.size()) {
      ini.setText(kRecentSection, recentKey(n), files[n - 1]);
    } else {
      ini.erase(kRecentSection, recentKey(n));
    }
  }
  writeLines(ini, file);
}

constexpr const char* kLibrarySection = "Library";
constexpr const char* kDeclinedKey = "Declined";

std::vector<std::string> readDeclined(const Ini& ini) {
  std::vector<std::string> marks;
  const auto t = ini.text(kLibrarySection, kDeclinedKey);
  if (!t) return marks;
  std::size_t from = 0;
  // For "A,,B" the parts start at 0, 2 and 3; the empty one is skipped, and the last has its end
  // at the text's size, which puts `from` past it and ends the loop.
  while (from <= t->size()) {
    const std::size_t comma = std::min(t->find(',', from), t->size());
    const std::string mark = trim(t->substr(from, comma - from));
    if (!mark.empty()) marks.push_back(mark);
    from = comma + 1;
  }
  return marks;
}

}  // namespace

// A colour is used as stored, whatever it is. A copy at most a day apart; the timer counts
// milliseconds in 32 bits.
const std::array<Settings::Entry, 10> Settings::kEntries{{
    {"Colors", "Desktop", &Settings::Desktop, nullptr, 16777215, true},
    {"Colors", "Grid", &Settings::Grid, nullptr, 0, true},
    {"Selection", "Full", nullptr, &Settings::Full, 0, true},
    {"Creation", "Selection", nullptr, &Settings::CreationSelection, 0, true},
    {"Selection", "Draw_conn", nullptr, &Settings::DrawConn, 0, true},
    {"Selection", "Sel_conn", nullptr, &Settings::SelConn, 1, true},
    {"Main", "LockBases", nullptr, &Settings::LockBases, 1, false},
    {"Recovery", "Interval", &Settings::RecoveryInterval, nullptr, 120, false, 1, 86400},
    {"Simulation", "TimeScale", &Settings::TimeScale, nullptr, 100, true, 0, 1000},
    {"Navigator", "Width", &Settings::NavigatorWidth, nullptr, 150, true, 150, 1000},
}};

const Settings::Entry& Settings::entry(std::string_view section, std::string_view key) {
  for (const Entry& e : kEntries) {
    if (e.section == section && e.key == key) return e;
  }
  throw std::out_of_range("no setting [" + std::string(section) + "] " + std::string(key));
}

// The members have no initialisers of their own, so a new setting without a table entry would
// start undefined.
Settings::Settings() {
  for (const Entry& e : kEntries) e.set(*this, e.byDefault);
}

void Settings::Entry::set(Settings& s, std::int64_t v) const {
  // An Interval of 0 becomes 1 and one of 100000 becomes 86400. Entries without bounds are only
  // narrowed to 32 bits.
  v = std::clamp(v, lowest, highest);
  if (number) s.*number = static_cast<std::int32_t>(v);
  if (flag) s.*flag = v != 0;
}

std::int64_t Settings::Entry::get(const Settings& s) const {
  return number ? s.*number : (s.*flag ? 1 : 0);
}

void Settings::InitCfg(const std::filesystem::path& file) {
  const Ini ini = Ini::read(file);
  for (const Entry& e : kEntries) {
    const auto v = ini.integer(e.section, e.key);
    // The default is set again for a missing key, so that reading a second file keeps nothing of
    // the first.
    e.set(*this, v ? *v : e.byDefault);
  }
  RecentFiles = readRecent(ini);
  DeclinedChips = readDeclined(ini);
}

void Settings::rememberRecent(const std::filesystem::path& file, const std::string& schematic) {
  // A line break in a name would write lines of its own into the file.
  if (schematic.find_first_of("\r\n") != std::string::npos) return;
  std::vector<std::string> files = readRecent(Ini::read(file));
  // Removing the name before inserting it moves a known schematic to the front instead of doubling
  // it. With eight others in the list, the oldest drops off.
  files.erase(std::remove(files.begin(), files.end(), schematic), files.end());
  files.insert(files.begin(), schematic);
  if (files.size() > kRecentFiles) files.resize(kRecentFiles);
  writeRecent(files, file);
  RecentFiles = std::move(files);
}

void Settings::forgetRecent(const std::filesystem::path& file, const std::string& schematic) {
  std::vector<std::string> files = readRecent(Ini::read(file));
  files.erase(std::remove(files.begin(), files.end(), schematic), files.end());
  writeRecent(files, file);
  RecentFiles = std::move(files);
}

void Settings::rememberDeclined(const std::filesystem::path& file,
                                const std::vector<std::string>& marks) {
  Ini ini = Ini::read(file);
  std::vector<std::string> all = readDeclined(ini);
  for (const std::string& m : marks) {
    // A comma would split the marking in two when read back, and outer blanks would be trimmed, so
    // it would no longer equal the marking offered.
    if (m.empty() || m.find_first_of(",\r\n") != std::string::npos || trim(m) != m) continue;
    if (std::find(all.begin(), all.end(), m) == all.end()) all.push_back(m);
  }
  std::string value;
  // No marking is empty, so `value` is empty only before the first one, which therefore gets no
  // comma.
  for (const std::string& m : all) value += (value.empty() ? "" : ",") + m;
  ini.setText(kLibrarySection, kDeclinedKey, value);
  writeLines(ini, file);
  DeclinedChips = std::move(all);
}

void Settings::SaveCfg(const std::filesystem::path& file) const {
  Ini ini = Ini::read(file);
  for (const Entry& e : kEntries) {
    // Entries not marked as saved keep whatever the user typed in the file, even out of bounds;
    // saved ones are written back clamped, so a Width of 50 turns into 150.
    if (e.saved) ini.set(e.section, e.key, e.get(*this));
  }
  writeLines(ini, file);
}

}  // namespace korvex
