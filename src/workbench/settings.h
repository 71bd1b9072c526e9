#pragma once

#include <array>
#include <cstdint>
#include <filesystem>

namespace korvex {

// The seven settings of config/main.ini. Each is a member here and one entry of kEntries,
// which gives its section, key and default and which InitCfg and SaveCfg go through.
struct Settings {
  std::int32_t Desktop;    // [Colors] Desktop, 0x00BBGGRR
  std::int32_t Grid;       // [Colors] Grid
  bool Full;               // [Selection] Full
  bool CreationSelection;  // [Creation] Selection
  bool DrawConn;           // [Selection] Draw_conn
  bool SelConn;            // [Selection] Sel_conn
  bool LockBases;          // [Main] LockBases, never written

  struct Entry {
    const char* section;
    const char* key;
    std::int32_t Settings::*number;  // one of the two is set
    bool Settings::*flag;
    std::int64_t byDefault;
    bool saved;
    void set(Settings& s, std::int64_t v) const;
    std::int64_t get(const Settings& s) const;
  };
  // In the order SaveCfg adds missing keys.
  static const std::array<Entry, 7> kEntries;

  Settings();  // the defaults

  // Reads the file; anything missing or not an integer keeps its default.
  void InitCfg(const std::filesystem::path& file);
  // Writes the six editable settings, creating the folder when needed; keeps every other
  // line of the file. Throws FileError naming the file when it cannot be written.
  void SaveCfg(const std::filesystem::path& file) const;
};

}  // namespace korvex
