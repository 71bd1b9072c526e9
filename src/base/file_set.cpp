#include "base/file_set.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

#include "base/error.h"
#include "base/file_io.h"
#include "base/system_reason.h"

namespace korvex {
namespace {

namespace fs = std::filesystem;

std::function<int(std::string_view)>& probe() {
  static std::function<int(std::string_view)> p;
  return p;
}

// False, with errno set, when the test probe refuses the step.
bool allowed(std::string_view step) {
  const auto& p = probe();
  if (!p) return true;
  if (const int e = p(step)) {
    errno = e;
    return false;
  }
  return true;
}

std::string reason(int err) { return readFailureReason(err); }

fs::path folderOf(const fs::path& file) {
  return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

bool present(const fs::path& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

// 0 or the errno of the failed call. The file is created or truncated and flushed to disk.
int writeDurably(const fs::path& path, const std::string& bytes, const struct stat* like) {
  if (!allowed("create")) return errno;
  // A temporary left by a run killed before its journal may be read-only: start afresh.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return errno;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  int err = 0;
  if (like) (void)::fchmod(fd, like->st_mode & 07777);  // keep the previous file's permissions
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0 && !err) {
    if (!allowed("write")) {
      err = errno;
      break;
    }
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno != EINTR) err = errno;
      continue;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (!err && (!allowed("fsync") || ::fsync(fd) != 0)) err = errno;
  if (!err && !allowed("close")) err = errno;
  if (::close(fd) != 0 && !err) err = errno;
  return err;
}

// Flushes the folder's entries (new names, renames, removals) to disk.
int syncFolder(const fs::path& folder) {
  if (!allowed("fsync folder")) return errno;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int err = 0;
  // Some file systems cannot flush a folder; their renames are as durable as they get.
  if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP) err = errno;
  ::close(fd);
  return err;
}

int renameFile(const fs::path& from, const fs::path& to) {
  if (!allowed("rename") || ::rename(from.c_str(), to.c_str()) != 0) return errno;
  return 0;
}

// 0 also when there was nothing to remove.
int removeFile(const fs::path& p) {
  if (!allowed("unlink")) return errno;
  if (::unlink(p.c_str()) != 0 && errno != ENOENT) return errno;
  return 0;
}

// The previous file under the backup name, sharing its data where the file system allows.
int makeBackup(const fs::path& target, const fs::path& backup) {
  if (const int e = removeFile(backup)) return e;
  if (!allowed("link")) return errno;
  if (::link(target.c_str(), backup.c_str()) == 0) return 0;
  if (errno != EPERM && errno != ENOTSUP && errno != EMLINK && errno != EXDEV) return errno;
  std::string bytes;
  bool opened = false;
  if (const int e = readFileBytes(target, bytes, opened)) return e;
  // A copy cut short must never pass for the previous file: it appears under its name whole.
  const fs::path temp = fs::path(backup.string() + ".part");
  struct stat st;
  if (const int e = writeDurably(temp, bytes, ::stat(target.c_str(), &st) == 0 ? &st : nullptr)) {
    removeFile(temp);
    return e;
  }
  if (const int e = renameFile(temp, backup)) {
    removeFile(temp);
    return e;
  }
  return 0;
}

struct Entry {
  fs::path target;
  fs::path temp;
  fs::path backup;
  bool hadOld = false;
};

Entry entryFor(const fs::path& target, bool hadOld) {
  return {target, temporaryOf(target), backupOf(target), hadOld};
}

constexpr const char* kJournalTitle = "korvex file set 1";

// Text: a title line, the direction, then one line per file: "1 9 adder.tsv" (whether a
// previous file existed, the name's length in bytes, the name).
std::string journalText(bool undo, const std::vector<Entry>& entries) {
  std::string s = std::string(kJournalTitle) + "\n" + (undo ? "undo" : "forward") + "\n";
  for (const Entry& e : entries) {
    const std::string name = e.target.filename().string();
    s += (e.hadOld ? "1 " : "0 ") + std::to_string(name.size()) + " " + name + "\n";
  }
  return s;
}

// False when the text is not a journal this program wrote.
bool parseJournal(const std::string& text, const fs::path& folder, bool& undo,
                  std::vector<Entry>& entries) {
  std::size_t at = 0;
  const auto line = [&](std::string& out) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos) return false;
    out = text.substr(at, end - at);
    at = end + 1;
    return true;
  };
  std::string title, direction;
  if (!line(title) || title != kJournalTitle || !line(direction)) return false;
  if (direction != "forward" && direction != "undo") return false;
  undo = direction == "undo";
  entries.clear();
  while (at < text.size()) {
    if (text.size() - at < 4 || (text[at] != '0' && text[at] != '1') || text[at + 1] != ' ')
      return false;
    const bool hadOld = text[at] == '1';
    at += 2;
    std::size_t length = 0, digits = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 6) {
      length = length * 10 + static_cast<std::size_t>(text[at++] - '0');
      ++digits;
    }
    if (digits == 0 || at >= text.size() || text[at] != ' ') return false;
    ++at;
    if (length == 0 || text.size() - at < length + 1 || text[at + length] != '\n') return false;
    const std::string name = text.substr(at, length);
    at += length + 1;
    if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos ||
        name == "." || name == "..") {
      return false;
    }
    entries.push_back(entryFor(folder / name, hadOld));
  }
  return !entries.empty();
}

// 0 or the errno; the journal is replaced atomically.
int writeJournal(const fs::path& journal, bool undo, const std::vector<Entry>& entries) {
  const fs::path temp = temporaryOf(journal);
  if (const int e = writeDurably(temp, journalText(undo, entries), nullptr)) {
    removeFile(temp);
    return e;
  }
  if (const int e = renameFile(temp, journal)) {
    removeFile(temp);
    return e;
  }
  return syncFolder(folderOf(journal));
}

std::string named(const Entry& e) { return "«" + e.target.string() + "»"; }

// Puts the previous files back. "" or what could not be restored.
std::string undoSwitch(const std::vector<Entry>& entries) {
  std::string problem;
  const auto note = [&](const std::string& what) {
    if (problem.empty()) problem = what;
  };
  for (const Entry& e : entries) {
    if (present(e.temp)) {
      // Never switched: the target still holds the previous bytes.
      if (const int err = removeFile(e.temp))
        note("не удалён временный файл «" + e.temp.string() + "»: " + reason(err));
      if (const int err = removeFile(e.backup))
        note("не удалена копия «" + e.backup.string() + "»: " + reason(err));
    } else if (e.hadOld) {
      if (present(e.backup)) {
        if (const int err = renameFile(e.backup, e.target)) {
          note("не восстановлен прежний файл " + named(e) + " из «" + e.backup.string() +
               "»: " + reason(err));
        }
      }
    } else if (const int err = removeFile(e.target)) {
      note("не удалён новый файл " + named(e) + ": " + reason(err));
    }
  }
  if (const int err = syncFolder(folderOf(entries.front().target))) {
    note("папка «" + folderOf(entries.front().target).string() +
         "» не записана на диск: " + reason(err));
  }
  return problem;
}

// Moves every remaining new file into place. "" or what failed; backups are made first, so
// that an undo is still possible after a failure here.
std::string finishSwitch(const std::vector<Entry>& entries) {
  const fs::path folder = folderOf(entries.front().target);
  if (std::none_of(entries.begin(), entries.end(),
                   [](const Entry& e) { return present(e.temp); })) {
    // Every new file is in place (the tidy-up may have begun): the new set stands, whatever
    // flushing the folder says now.
    syncFolder(folder);
    for (const Entry& e : entries) removeFile(e.backup);
    return {};
  }
  for (const Entry& e : entries) {
    if (e.hadOld && present(e.temp) && !present(e.backup) && present(e.target)) {
      if (const int err = makeBackup(e.target, e.backup)) {
        return "не сохранена прежняя копия файла " + named(e) + ": " + reason(err);
      }
    }
  }
  if (const int err = syncFolder(folder))
    return "папка «" + folder.string() + "» не записана на диск: " + reason(err);
  for (const Entry& e : entries) {
    if (!present(e.temp)) continue;
    if (const int err = renameFile(e.temp, e.target))
      return "не записан файл " + named(e) + ": " + reason(err);
  }
  if (const int err = syncFolder(folder))
    return "папка «" + folder.string() + "» не записана на диск: " + reason(err);
  for (const Entry& e : entries) removeFile(e.backup);
  return {};
}

void removeJournal(const fs::path& journal) {
  removeFile(journal);
  syncFolder(folderOf(journal));
}

}  // namespace

fs::path temporaryOf(const fs::path& target) { return fs::path(target.string() + ".part"); }

fs::path backupOf(const fs::path& target) { return fs::path(target.string() + ".old"); }

void setFileSetProbe(std::function<int(std::string_view)> p) { probe() = std::move(p); }

namespace {

// recoverFileSet with the set's lock held.
SetRecovery recoverHeld(const fs::path& journal) {
  if (journal.empty()) return SetRecovery::None;
  struct stat st;
  if (::lstat(journal.c_str(), &st) != 0) {
    // Cut off while the journal itself was written: nothing was switched.
    removeFile(temporaryOf(journal));
    return SetRecovery::None;
  }
  // The program only ever renames a regular file of its own to the journal's name.
  if (!S_ISREG(st.st_mode)) return SetRecovery::Foreign;
  std::string text;
  bool opened = false;
  if (const int err = readFileBytes(journal, text, opened)) {
    if (err == kFileTooLarge) return SetRecovery::Foreign;
    throw FileError("Не удалось прочитать журнал сохранения «" + journal.string() +
                    "»: " + reason(err));
  }
  if (text.rfind(std::string(kJournalTitle) + "\n", 0) != 0) return SetRecovery::Foreign;
  bool undo = false;
  std::vector<Entry> entries;
  if (!parseJournal(text, folderOf(journal), undo, entries)) {
    throw FileError("Журнал сохранения «" + journal.string() +
                    "» повреждён: прерванное сохранение нельзя ни завершить, ни отменить");
  }
  if (!undo) {
    if (finishSwitch(entries).empty()) {
      removeJournal(journal);
      return SetRecovery::Finished;
    }
    // Undoing without the journal saying so could leave a mix if cut off: leave it all for
    // the next try.
    if (const int err = writeJournal(journal, true, entries)) {
      throw FileError("Не удалось завершить прерванное сохранение (журнал «" + journal.string() +
                      "»): " + reason(err));
    }
  }
  const std::string problem = undoSwitch(entries);
  if (!problem.empty()) {
    throw FileError("Не удалось отменить прерванное сохранение (журнал «" + journal.string() +
                    "»): " + problem);
  }
  removeJournal(journal);
  return SetRecovery::Undone;
}

bool isRegular(const fs::path& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// With no switch under way (the lock held, recovery done), the helper's temporary files of
// the set can only be what a killed save left. Only regular files under its own names go.
void removeLeftovers(const std::vector<fs::path>& targets, const fs::path& journal) {
  std::vector<fs::path> names;
  for (const fs::path& t : targets) {
    names.push_back(temporaryOf(t));
    names.push_back(temporaryOf(backupOf(t)));
  }
  if (!journal.empty()) names.push_back(temporaryOf(journal));
  for (const fs::path& p : names) {
    if (isRegular(p)) ::unlink(p.c_str());
  }
}

std::string foreignJournal(const fs::path& journal) {
  return "под именем журнала сохранения «" + journal.string() +
         "» лежит чужой файл или папка; уберите его";
}

std::mutex& waitMutex() {
  static std::mutex m;
  return m;
}

std::chrono::milliseconds& lockWait() {
  static std::chrono::milliseconds wait{3000};
  return wait;
}

}  // namespace

fs::path lockOf(const fs::path& journal) { return fs::path(journal).replace_extension(".lock"); }

void setFileSetLockWait(std::chrono::milliseconds wait) {
  const std::lock_guard<std::mutex> guard(waitMutex());
  lockWait() = wait;
}

SetLock::SetLock(SetLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

SetLock& SetLock::operator=(SetLock&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

SetLock::~SetLock() { release(); }

void SetLock::release() {
  if (fd_ < 0) return;
  // Removed while still held: whoever opened it meanwhile sees that it is gone and tries anew.
  ::unlink(path_.c_str());
  ::close(fd_);
  fd_ = -1;
}

SetLock lockFileSet(const fs::path& journal) {
  SetLock lock;
  if (journal.empty()) return lock;
  const fs::path path = lockOf(journal);
  std::chrono::milliseconds wait;
  {
    const std::lock_guard<std::mutex> guard(waitMutex());
    wait = lockWait();
  }
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    const int fd =
        ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EINTR) continue;
      // Cannot be made here (a read-only folder, something else under its name): a read goes
      // on without it, a save says what is wrong.
      return lock;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int err = errno;
      ::close(fd);
      if (err == EINTR) continue;
      if (err != EWOULDBLOCK) return lock;  // a file system without locks
      if (std::chrono::steady_clock::now() >= deadline) {
        throw FileError("Схему «" + fs::path(journal).replace_extension().string() +
                        "» сейчас сохраняет другая программа; попробуйте ещё раз, когда она "
                        "закончит");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    struct stat held, named;
    // Removed by the one that held it before: try the new one. A removed file has no link
    // left, which tells it apart even when its number is given again to the new one.
    if (::fstat(fd, &held) != 0 || held.st_nlink == 0 || ::lstat(path.c_str(), &named) != 0 ||
        held.st_ino != named.st_ino || held.st_dev != named.st_dev) {
      ::close(fd);
      continue;
    }
    lock.fd_ = fd;
    lock.path_ = path;
    return lock;
  }
}

SetRecovery recoverFileSet(const fs::path& journal) {
  const SetLock lock = lockFileSet(journal);
  return recoverHeld(journal);
}

SetRecovery readFileSet(const std::vector<fs::path>& files, const fs::path& journal,
                        std::vector<std::string>& bytes) {
  const SetLock lock = lockFileSet(journal);
  const SetRecovery r = recoverHeld(journal);
  if (r != SetRecovery::Foreign) removeLeftovers(files, journal);
  bytes.clear();
  for (const fs::path& f : files) bytes.push_back(readWholeFile(f));
  return r;
}

void replaceFileSet(const std::vector<FileContent>& files, const fs::path& journal) {
  if (files.empty()) return;
  const fs::path folder = folderOf(files.front().path);
  for (const FileContent& f : files) {
    if (folderOf(f.path) != folder)
      throw std::invalid_argument("replaceFileSet: files in different folders");
  }
  const SetLock lock = lockFileSet(journal);
  const auto fail = [&](std::size_t i, int err) {
    return FileError("Не удалось записать " + files[i].what + " «" + files[i].path.string() +
                     "»: " + reason(err));
  };
  if (recoverHeld(journal) == SetRecovery::Foreign)
    throw FileError("Не удалось записать " + files[0].what + " «" + files[0].path.string() +
                    "»: " + foreignJournal(journal));
  std::vector<fs::path> targets;
  for (const FileContent& f : files) targets.push_back(f.path);
  removeLeftovers(targets, journal);
  // What stands in the way is named before anything is written: a folder, a pipe or a device
  // under a name the switch uses would stop it half-way.
  for (std::size_t i = 0; i < files.size(); ++i) {
    const fs::path& t = files[i].path;
    std::vector<fs::path> helpers = {temporaryOf(t), backupOf(t), temporaryOf(backupOf(t))};
    if (!journal.empty() && i == 0) {
      helpers.push_back(temporaryOf(journal));
      helpers.push_back(lockOf(journal));
    }
    for (const fs::path& h : helpers) {
      struct stat st;
      if (::lstat(h.c_str(), &st) == 0 && !S_ISREG(st.st_mode) &&
          (!S_ISLNK(st.st_mode) || h == lockOf(journal))) {
        throw FileError("Не удалось записать " + files[i].what + " «" + t.string() + "»: мешает «" +
                        h.string() + "» (" + (S_ISDIR(st.st_mode) ? "папка" : "не обычный файл") +
                        "); уберите его");
      }
    }
  }
  const auto folderFailed = [&](int err) {
    return FileError("Не удалось записать на диск папку «" + folder.string() + "»: " + reason(err));
  };
  std::vector<Entry> entries;
  std::vector<struct stat> previous(files.size());
  std::vector<bool> keepMode(files.size(), false);
  for (std::size_t i = 0; i < files.size(); ++i) {
    struct stat st;
    bool hadOld = false;
    if (::lstat(files[i].path.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) {
        throw FileError(std::string(fail(i, EISDIR).what()) + "; уберите папку «" +
                        files[i].path.string() + "» или выберите другое имя");
      }
      hadOld = true;
      keepMode[i] = ::stat(files[i].path.c_str(), &previous[i]) == 0;
    } else if (errno != ENOENT) {
      throw fail(i, errno);
    }
    entries.push_back(entryFor(files[i].path, hadOld));
  }

  // The new bytes, all on disk before anything is replaced.
  const auto dropTemporaries = [&](std::size_t upTo) {
    for (std::size_t k = 0; k <= upTo && k < entries.size(); ++k) removeFile(entries[k].temp);
  };
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (const int err =
            writeDurably(entries[i].temp, files[i].bytes, keepMode[i] ? &previous[i] : nullptr)) {
      dropTemporaries(i);
      throw fail(i, err);
    }
  }
  if (const int err = syncFolder(folder)) {
    dropTemporaries(files.size());
    throw folderFailed(err);
  }

  if (files.size() == 1 && journal.empty()) {
    // One rename replaces one file atomically.
    if (const int err = renameFile(entries[0].temp, entries[0].target)) {
      dropTemporaries(0);
      throw fail(0, err);
    }
    syncFolder(folder);
    return;
  }
  if (journal.empty()) throw std::invalid_argument("replaceFileSet: several files need a journal");

  if (const int err = writeJournal(journal, false, entries)) {
    removeJournal(journal);
    dropTemporaries(files.size());
    throw FileError("Не удалось записать журнал сохранения «" + journal.string() +
                    "»: " + reason(err));
  }
  // From here on every failure goes back to the previous files, the journal first saying so.
  const auto rollBack = [&](FileError error) {
    if (const int err = writeJournal(journal, true, entries)) {
      // Without the journal saying "undo", undoing could leave a mix if cut off; as it stands
      // it says "forward", and the next Open finishes the switch to the new set.
      throw FileError(std::string(error.what()) +
                      "; прежние файлы не восстановлены: не записан журнал «" + journal.string() +
                      "»: " + reason(err) + "; сохранение будет завершено при открытии");
    }
    const std::string problem = undoSwitch(entries);
    if (!problem.empty()) {
      throw FileError(std::string(error.what()) + "; прежние файлы не восстановлены: " + problem);
    }
    removeJournal(journal);
    throw error;
  };
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!entries[i].hadOld) continue;
    if (const int err = makeBackup(entries[i].target, entries[i].backup)) rollBack(fail(i, err));
  }
  if (const int err = syncFolder(folder)) rollBack(folderFailed(err));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (const int err = renameFile(entries[i].temp, entries[i].target)) rollBack(fail(i, err));
  }
  if (const int err = syncFolder(folder)) rollBack(folderFailed(err));

  // The new set is whole and on disk: what follows only tidies up.
  for (const Entry& e : entries) removeFile(e.backup);
  removeJournal(journal);
}

}  // namespace korvex
