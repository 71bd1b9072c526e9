#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/file_io.h"

namespace korvex {

class Workbench;

// A copy of unsaved work left by a run that did not end normally.
struct RecoveryCopy {
  std::string session;
  std::filesystem::path file;    // the copy's tree file; the other two share its base
  std::filesystem::path origin;  // the schematic's own file, empty when it had none
  std::filesystem::file_time_type written;
};

// The recovery folder: while a run lasts it holds a marker of it, locked by the running
// process (a run that ends in any way, a crash too, loses the lock; only a normal end
// removes the marker), and the latest copy of its unsaved work. Each copy goes to one of two
// slots in turn and a small index naming the slot is replaced last, so that a copy cut short
// leaves the previous one.
class RecoveryFolder {
 public:
  explicit RecoveryFolder(std::filesystem::path folder);
  ~RecoveryFolder();  // lets go of the marker, keeping it: only finish() means a normal end
  RecoveryFolder(const RecoveryFolder&) = delete;
  RecoveryFolder& operator=(const RecoveryFolder&) = delete;

  const std::filesystem::path& folder() const { return folder_; }
  const std::string& session() const { return session_; }

  // Creates the folder and this run's marker. Throws FileError when it cannot.
  void start();
  // While the schematic has unsaved changes, writes a copy of it; otherwise removes the copy.
  void keep(Workbench& wb);
  void writeCopy(Workbench& wb);
  void dropCopy();
  bool hasCopy() const;
  // The normal end of the run: the marker and the copy go.
  void finish();

  // Copies left by other runs that ended without finish(), newer than their schematic's own
  // file, newest first. What such runs left and is of no use (no copy, or an older one) is
  // removed.
  std::vector<RecoveryCopy> leftovers();
  // Removes everything that run left.
  void discard(const std::string& session);

 private:
  std::filesystem::path marker(const std::string& session) const;
  std::filesystem::path index(const std::string& session) const;
  std::filesystem::path slotFile(const std::string& session, char slot) const;

  std::filesystem::path folder_;
  std::string session_;
  FileLock lock_;
  char slot_ = 0;  // the slot of the latest copy, 0 none
};

}  // namespace korvex
