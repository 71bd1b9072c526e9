#pragma once

#include <string>
#include <string_view>

// One input through the program's own readers, for the fuzz targets and for the regression
// tests that replay every input that ever failed. Each returns "" when the input was handled
// (read, or refused with the program's error) and otherwise says what went wrong; memory
// errors and undefined behaviour are left to the sanitizers.
namespace korvex::fuzz {

// The three schematic readers together, as Open runs them over the default library, and the
// routing of what they read. The input is the tree file's length and the element file's
// length (two bytes each, little-endian), the tree file, the element file, and the net file
// as the rest.
std::string schematicFiles(std::string_view input);
std::string packSchematic(std::string_view tree, std::string_view elements, std::string_view nets);

// The settings file as InitCfg reads it; a SaveCfg over it must read back the same values.
std::string settingsFile(std::string_view input);

// A bitmap file as the images window loads it; what it decodes to must survive the
// 24-bit encoder unchanged.
std::string bitmapFile(std::string_view input);

// The images table's picture field as placement reads it.
std::string pictureField(std::string_view input);

}  // namespace korvex::fuzz
