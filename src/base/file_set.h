#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace korvex {

// One file of a set: where it goes, what it holds, and how messages name it ("файл",
// "файл настроек").
struct FileContent {
  std::filesystem::path path;
  std::string bytes;
  std::string what = "файл";
};

// Replaces the files of one folder as a whole: either every file gets its new bytes or every
// file keeps what it held. Each file is first written under a temporary name beside it
// (temporaryOf) and flushed to disk together with the folder; only then are the old files
// replaced. With more than one file the switch is recorded in a journal beside them, so that
// a process killed in the middle leaves either set for recoverFileSet to complete. A journal
// left by an earlier, interrupted switch is put right first.
//
// On failure the previous files are left as they were (any already replaced are restored)
// and FileError names the file and the system's reason. Whatever stands in the way (a folder
// where a file goes, or under a name the switch uses, or a journal not of this program)
// stops it before anything is written, and the message names what to remove.
void replaceFileSet(const std::vector<FileContent>& files, const std::filesystem::path& journal);

// What recoverFileSet did.
enum class SetRecovery {
  None,      // no journal: nothing was interrupted
  Finished,  // the new files were all written: the switch was completed
  Undone,    // the switch could not be completed: the previous files are back
  Foreign,   // under the journal's name stands something this program did not write: the
             // files are as they stand, and no save can be made until it is removed
};

// Completes, or when that is impossible undoes, a switch that was interrupted while journal
// existed. Throws FileError when the journal is unreadable or damaged or the files cannot be
// put right; the journal then stays for a later attempt.
SetRecovery recoverFileSet(const std::filesystem::path& journal);

// Reads a set as replaceFileSet leaves it: under the set's lock, recovers (recoverFileSet),
// removes what a killed save left (its temporary files), then reads every file into bytes,
// in order. Throws FileError as readWholeFile does.
SetRecovery readFileSet(const std::vector<std::filesystem::path>& files,
                        const std::filesystem::path& journal, std::vector<std::string>& bytes);

// The lock of the set whose journal is given, taken by every save and read of the set so that
// two programs never work on one set at once: a second one waits for the first up to a few
// seconds (setFileSetLockWait), then gets FileError saying that another save is running. The
// lock file beside the journal is removed when the lock is let go. Where it cannot be made (a
// folder the program may not write) there is no lock, as nobody can save there either.
class SetLock {
 public:
  SetLock() = default;
  SetLock(SetLock&& other) noexcept;
  SetLock& operator=(SetLock&& other) noexcept;
  SetLock(const SetLock&) = delete;
  SetLock& operator=(const SetLock&) = delete;
  ~SetLock();
  bool held() const { return fd_ >= 0; }

 private:
  friend SetLock lockFileSet(const std::filesystem::path& journal);
  void release();
  int fd_ = -1;
  std::filesystem::path path_;
};
SetLock lockFileSet(const std::filesystem::path& journal);
std::filesystem::path lockOf(const std::filesystem::path& journal);
// For tests: how long a save waits for another one's lock.
void setFileSetLockWait(std::chrono::milliseconds wait);

// The helper's own files beside a target: the new bytes before the switch, and the previous
// file while it runs.
std::filesystem::path temporaryOf(const std::filesystem::path& target);
std::filesystem::path backupOf(const std::filesystem::path& target);

// For tests: called before each system call that changes the disk, with the step's name
// ("create", "write", "fsync", "close", "fsync folder", "link", "rename", "unlink"). A non-zero
// result makes that call fail with that errno value, as if the system had refused it.
void setFileSetProbe(std::function<int(std::string_view step)> probe);

}  // namespace korvex
