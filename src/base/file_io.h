#pragma once

#include <filesystem>
#include <string>

namespace korvex {

// The system's reason for the last failed call, as a user can read it.
std::string systemReason();

// The whole file. Throws FileError naming the file and the system's reason.
std::string readWholeFile(const std::filesystem::path& path);

// Writes under a temporary name beside the file, flushes it to disk and renames it into
// place (replaceFileSet with one file), so that a failed write leaves the previous file
// whole. Throws FileError naming the file (as `what` «path») and the reason.
void writeFileReplacing(const std::filesystem::path& path, const std::string& bytes,
                        const std::string& what = "файл");

}  // namespace korvex
