#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace korvex {

// The settings of config/main.ini. Each number is a member here and one entry of kEntries,
// which gives its section, key and default and which InitCfg and SaveCfg go through; the list
// of recent schematics has a section of its own.
struct Settings {
  std::int32_t Desktop;           // [Colors] Desktop, 0x00BBGGRR
  std::int32_t Grid;              // [Colors] Grid
  bool Full;                      // [Selection] Full
  bool CreationSelection;         // [Creation] Selection
  bool DrawConn;                  // [Selection] Draw_conn
  bool SelConn;                   // [Selection] Sel_conn
  bool LockBases;                 // [Main] LockBases, never written
  std::int32_t RecoveryInterval;  // [Recovery] Interval, 1 to 86400 seconds between copies;
                                  // never written
  std::int32_t TimeScale;         // [Simulation] TimeScale, milliseconds per time unit
  std::int32_t NavigatorWidth;    // [Navigator] Width, pixels of the expanded panel

  struct Entry {
    const char* section;
    const char* key;
    std::int32_t Settings::*number;  // one of the two is set
    bool Settings::*flag;
    std::int64_t byDefault;
    bool saved;
    // A number read outside these bounds is taken as the nearer one.
    std::int64_t lowest = INT64_MIN;
    std::int64_t highest = INT64_MAX;
    void set(Settings& s, std::int64_t v) const;
    std::int64_t get(const Settings& s) const;
  };
  // In the order SaveCfg adds missing keys.
  static const std::array<Entry, 10> kEntries;
  // The entry of [section] key; throws std::out_of_range for a key the table lacks.
  static const Entry& entry(std::string_view section, std::string_view key);

  // [Recent] File1 to File8: the schematics last opened or saved, newest first.
  static constexpr std::size_t kRecentFiles = 8;
  std::vector<std::string> RecentFiles;

  // [Library] Declined: the markings of new chips the user was offered at start and did not
  // take, separated by commas; they are not offered at start again.
  std::vector<std::string> DeclinedChips;

  Settings();  // the defaults

  // Reads the file; anything missing or not an integer keeps its default.
  void InitCfg(const std::filesystem::path& file);
  // Writes the editable settings, creating the folder when needed; keeps every other
  // line of the file. Throws FileError naming the file when it cannot be written.
  void SaveCfg(const std::filesystem::path& file) const;
  // Puts the schematic first in the list that the file holds now (another run may have
  // changed it) and writes that section alone, keeping every other line. A name with a line
  // break is not remembered. Throws FileError.
  void rememberRecent(const std::filesystem::path& file, const std::string& schematic);
  void forgetRecent(const std::filesystem::path& file, const std::string& schematic);
  // Adds the markings to the list the file holds now and writes that key alone. A marking
  // with a comma or a line break is not remembered. Throws FileError.
  void rememberDeclined(const std::filesystem::path& file, const std::vector<std::string>& marks);
};

}  // namespace korvex
