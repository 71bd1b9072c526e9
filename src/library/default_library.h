#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/bitmap.h"

namespace korvex {

// Writes the library a fresh install starts with into folder (created if needed). Files
// that already exist are left alone; returns whether anything was written.
bool createDefaultLibrary(const std::filesystem::path& folder);

// The markings of the chips createDefaultLibrary writes, without writing anything.
std::vector<std::string> defaultChipMarks();

// A gate symbol on the 10-pixel grid: body, its label ("&", "1", "=1"), an inversion circle
// when inverting, legs on the left and right borders at the rows of the leg patterns.
Bitmap drawGate(int width, int height, const std::string& inputs, const std::string& outputs,
                std::string_view label, bool inverted);

// A subcircuit chip's symbol: a rectangle with the name at its top, legs on the left and right
// borders at the rows of the leg patterns, each labelled inside the body with its entry of
// the label lists (missing or empty entries leave a leg unlabelled), and two free rows at the
// bottom where the placed element's name goes.
Bitmap drawChipBox(std::string_view name, const std::string& inputs, const std::string& outputs,
                   const std::vector<std::string>& inputLabels,
                   const std::vector<std::string>& outputLabels);

}  // namespace korvex
