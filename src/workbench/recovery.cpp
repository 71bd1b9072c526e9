/*
 * Keeps a copy of unsaved work on disk for each running session and finds the copies that ended
 * sessions left. A session's files share its id as a prefix: a locked marker, an index naming the
 * current slot and the origin, and the copy itself in slot 'a' or 'b'. start() creates the folder
 * and takes the lock, so it comes before keep(); finish() clears the session's files and releases
 * the lock. leftovers() uses the locks to tell ended sessions from running ones.
 */
#include "workbench/recovery.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <utility>

#include "base/error.h"
#include "base/file_io.h"
#include "workbench/workbench.h"

namespace korvex {
namespace {

std::string newSession() {
  std::random_device rd;
  const auto now =
      static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  const std::uint64_t id = (static_cast<std::uint64_t>(rd()) << 32 ^ rd()) ^ now;
  // Sixteen hex digits and the terminator.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(id));
  return text;
}

}  // namespace

RecoveryFolder::RecoveryFolder(std::filesystem::path folder)
    : folder_(std::move(folder)), session_(newSession()) {}

RecoveryFolder::~RecoveryFolder() = default;

std::filesystem::path RecoveryFolder::marker(const std::string& session) const {
  return folder_ / (session + ".run");
}

std::filesystem::path RecoveryFolder::index(const std::string& session) const {
  return folder_ / (session + ".txt");
}

std::filesystem::path RecoveryFolder::slotFile(const std::string& session, char slot) const {
  return folder_ / (session + "-" + slot + ".tsv");
}

void RecoveryFolder::start() {
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  // Held while the session runs, so that leftovers() in another instance passes it over.
  lock_ = FileLock::take(marker(session_));
}

void RecoveryFolder::keep(Workbench& wb) {
  if (wb.modified()) {
    writeCopy(wb);
  } else {
    dropCopy();
  }
}

void RecoveryFolder::writeCopy(Workbench& wb) {
  // Slots alternate, and the first copy, with slot_ at 0, goes to 'a'. The copy the index names is
  // never the one being overwritten.
  const char next = slot_ == 'a' ? 'b' : 'a';
  wb.saveCopy(slotFile(session_, next));
  // Written only after the copy is complete: if saveCopy throws, the index and slot_ still name
  // the previous one.
  writeFileReplacing(index(session_), std::string(1, next) + "\n" + wb.fileName().string() + "\n",
                     "файл восстановления");
  // The old slot's files go last, once the index no longer points to them; on the first copy there
  // are none.
  const char previous = std::exchange(slot_, next);
  if (previous) {
    std::error_code ec;
    const std::string base = session_ + "-" + previous + ".";
    for (const char* ending : {"tsv", "esv", "csv"})
      std::filesystem::remove(folder_ / (base + ending), ec);
  }
}

void RecoveryFolder::dropCopy() {
  if (!slot_) return;
  std::error_code ec;
  std::filesystem::remove(index(session_),
                          ec);  // first, so that no index names a half-removed copy
  const std::string base = session_ + "-" + slot_ + ".";
  for (const char* ending : {"tsv", "esv", "csv"})
    std::filesystem::remove(folder_ / (base + ending), ec);
  slot_ = 0;
}

bool RecoveryFolder::hasCopy() const { return slot_ != 0; }

void RecoveryFolder::finish() {
  dropCopy();
  // dropCopy does nothing without a copy, so this clears whatever else bears the session's prefix,
  // the marker included.
  discard(session_);
  lock_.release();
}

std::vector<RecoveryCopy> RecoveryFolder::leftovers() {
  std::vector<RecoveryCopy> found;
  std::error_code ec;
  // Names are gathered first, because discard() below removes files from the same folder.
  std::vector<std::string> sessions;
  for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
    const std::filesystem::path& p = entry.path();
    if (p.extension() == ".run" && p.stem().string() != session_)
      sessions.push_back(p.stem().string());
  }
  for (const std::string& s : sessions) {
    if (!FileLock::isFree(marker(s))) continue;
    RecoveryCopy copy;
    copy.session = s;
    bool useful = false;
    try {
      const std::string text = readWholeFile(index(s));
      const std::size_t eol = text.find('\n');
      const std::size_t end = text.find('\n', eol == std::string::npos ? text.size() : eol + 1);
      // The first line must be exactly one slot letter. For "a", a line end, "/x/y.tsv" and a line
      // end, eol = 1 and end = 10, so the origin is the 8 characters from position 2.
      if (eol == 1 && (text[0] == 'a' || text[0] == 'b')) {
        copy.file = slotFile(s, text[0]);
        copy.origin = text.substr(2, end == std::string::npos ? std::string::npos : end - 2);
        // Throws when the copy's file is missing, which makes the session useless and has it
        // discarded.
        copy.written = std::filesystem::last_write_time(copy.file);
        std::error_code none;
        // File times are coarse: a copy written in the tick of a save still counts as newer.
        const std::filesystem::path own = schematicBaseOf(copy.origin).string() + "tsv";
        // A copy is worth offering when the schematic had no file name, its file is gone, or that
        // file is not newer than the copy.
        useful = copy.origin.empty() || !std::filesystem::exists(own, none) ||
                 std::filesystem::last_write_time(own, none) <= copy.written;
      }
    } catch (const std::exception&) {
      useful = false;  // no index, or it names no copy
    }
    if (useful) {
      found.push_back(std::move(copy));
    } else {
      discard(s);
    }
  }
  // Newest copy first.
  std::sort(found.begin(), found.end(),
            [](const RecoveryCopy& a, const RecoveryCopy& b) { return a.written > b.written; });
  return found;
}

void RecoveryFolder::discard(const std::string& session) {
  std::error_code ec;
  std::vector<std::filesystem::path> gone;
  for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
    const std::string name = entry.path().filename().string();
    // The character after the id must be a separator, so session "ab" does not match "abc.run";
    // the size test keeps that index in range.
    if (name.size() > session.size() && name.compare(0, session.size(), session) == 0 &&
        (name[session.size()] == '.' || name[session.size()] == '-')) {
      gone.push_back(entry.path());
    }
  }
  // Removed after the walk, since changing a folder while iterating over it gives unspecified
  // results.
  for (const auto& p : gone) std::filesystem::remove(p, ec);
}

}  // namespace korvex
