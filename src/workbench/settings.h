#pragma once

#include <cstdint>
#include <filesystem>

namespace korvex {

// The seven settings of config/main.ini, with their defaults.
struct Settings {
  std::int32_t Desktop = 16777215;  // [Colors] Desktop, 0x00BBGGRR
  std::int32_t Grid = 0;            // [Colors] Grid
  bool Full = false;                // [Selection] Full
  bool CreationSelection = false;   // [Creation] Selection
  bool DrawConn = false;            // [Selection] Draw_conn
  bool SelConn = true;              // [Selection] Sel_conn
  bool LockBases = true;            // [Main] LockBases, never written

  // Reads the file; anything missing or not an integer keeps its default.
  void InitCfg(const std::filesystem::path& file);
  // Writes the six editable settings, creating the folder when needed; keeps every other
  // line of the file. Throws std::runtime_error naming the file when it cannot be written.
  void SaveCfg(const std::filesystem::path& file) const;
};

}  // namespace korvex
