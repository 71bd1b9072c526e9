#pragma once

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
// and FileError names the file and the system's reason.
void replaceFileSet(const std::vector<FileContent>& files, const std::filesystem::path& journal);

// What recoverFileSet did.
enum class SetRecovery {
  None,      // no journal: nothing was interrupted
  Finished,  // the new files were all written: the switch was completed
  Undone,    // the switch could not be completed: the previous files are back
};

// Completes, or when that is impossible undoes, a switch that was interrupted while journal
// existed. Throws FileError when the journal is unreadable or the files cannot be put right;
// the journal then stays for a later attempt.
SetRecovery recoverFileSet(const std::filesystem::path& journal);

// The helper's own files beside a target: the new bytes before the switch, and the previous
// file while it runs.
std::filesystem::path temporaryOf(const std::filesystem::path& target);
std::filesystem::path backupOf(const std::filesystem::path& target);

// For tests: called before each system call that changes the disk, with the step's name
// ("create", "write", "fsync", "close", "fsync folder", "link", "rename", "unlink"). A non-zero
// result makes that call fail with that errno value, as if the system had refused it.
void setFileSetProbe(std::function<int(std::string_view step)> probe);

}  // namespace korvex
