#pragma once

#include <filesystem>
#include <string>

namespace korvex {

// The system's reason for the last failed call, as a user can read it.
std::string systemReason();

// The whole file. Throws FileError naming the file and the system's reason.
std::string readWholeFile(const std::filesystem::path& path);

// The whole file into `bytes`, for callers that handle the failure themselves: 0, or the
// errno of the call that failed; `opened` tells whether it got past opening the file.
int readFileBytes(const std::filesystem::path& path, std::string& bytes, bool& opened);

// Writes under a temporary name beside the file, flushes it to disk and renames it into
// place (replaceFileSet with one file), so that a failed write leaves the previous file
// whole. Throws FileError naming the file (as `what` «path») and the reason.
void writeFileReplacing(const std::filesystem::path& path, const std::string& bytes,
                        const std::string& what = "файл");

// Whether the process may write into path (a file or a folder); errno tells why not.
bool writableByUs(const std::filesystem::path& path);

// An exclusive advisory lock on a file, held while the object lives (and released by the
// system when the process dies, which is what tells a crashed run from a running one).
class FileLock {
 public:
  FileLock() = default;
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

  // Creates the file when missing and takes the lock. Throws FileError naming the file.
  static FileLock take(const std::filesystem::path& path);
  // True when an existing file's lock is free, that is when no running process holds it.
  static bool isFree(const std::filesystem::path& path);

  bool held() const { return fd_ >= 0; }
  void release();

 private:
  int fd_ = -1;
};

}  // namespace korvex
