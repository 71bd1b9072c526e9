/*
 * Checks that operating system errors reach the user as Russian reasons inside a FileError
 * message. One test provokes real failures on disk. Another makes a save fail with a chosen errno
 * through the file set probe, and both read the text back through messageOf. The last covers a
 * code that has no Russian wording. The probe outlives the call it is set for, so it has to be
 * cleared after each save.
 */
#include "base/system_reason.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "base/error.h"
#include "base/file_io.h"
#include "base/file_set.h"
#include "support/file_util.h"
#include "support/temp_dir.h"

namespace korvex {
namespace {

// Catches FileError alone, so an exception of another type still fails the test. When nothing is
// thrown, "no error" matches no expected reason and shows up in the failure output.
std::string messageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const FileError& e) {
    return e.what();
  }
  return "no error";
}

// Failures the system itself reports, read back from the message the user sees.
TEST(SystemReason, RealFailuresAreGivenInRussian) {
  testing::TempDir dir;
  // A regular file, so that a path going through it fails with ENOTDIR rather than ENOENT.
  testing::spit(dir.path() / "plain", "x");
  struct Case {
    const char* name;
    std::filesystem::path path;
    const char* reason;
    bool lock;  // FileLock::take instead of readWholeFile
  };
  const Case cases[] = {
      {"missing file", dir.path() / "none.tsv", "нет такого файла или папки", false},
      {"a file taken for a folder", dir.path() / "plain" / "a.tsv", "часть пути не является папкой",
       false},
      {"lock in a missing folder", dir.path() / "gone" / "lock", "нет такого файла или папки",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string msg = messageOf([&] {
      if (c.lock) {
        FileLock::take(c.path);
      } else {
        readWholeFile(c.path);
      }
    });
    EXPECT_NE(msg.find("«" + c.path.string() + "»: " + c.reason), std::string::npos) << msg;
  }
}

// What a save can meet, each as the system would refuse the first file's creation.
TEST(SystemReason, ASaveRefusedByTheSystemSaysWhyInRussian) {
  testing::TempDir dir;
  const auto file = dir.path() / "main.ini";
  const std::pair<int, const char*> cases[] = {
      {ENOENT, "нет такого файла или папки"},
      {EISDIR, "это папка, а не файл"},
      {ENOTDIR, "часть пути не является папкой"},
      {EACCES, "нет прав доступа"},
      {EPERM, "действие не разрешено"},
      {ENOSPC, "на диске нет места"},
      {EEXIST, "файл уже существует"},
      {EROFS, "файловая система только для чтения"},
  };
  for (const auto& [err, reason] : cases) {
    SCOPED_TRACE(std::strerror(err));
    // Only the "create" step fails; 0 lets the other steps go on. The init-capture copies err
    // because C++17 lambdas cannot capture a structured binding by name.
    setFileSetProbe([err = err](std::string_view step) { return step == "create" ? err : 0; });
    const std::string msg = messageOf([&] { writeFileReplacing(file, "x", "файл настроек"); });
    setFileSetProbe(nullptr);
    EXPECT_NE(msg.find("файл настроек «" + file.string() + "»: " + reason), std::string::npos)
        << msg;
    // The Russian reason must replace the system's own text, not stand beside it.
    EXPECT_EQ(msg.find(std::strerror(err)), std::string::npos) << msg;
    EXPECT_EQ(systemReasonText(std::error_code(err, std::generic_category())), reason);
  }
}

TEST(SystemReason, AnUncommonReasonKeepsTheSystemsWords) {
  EXPECT_EQ(systemReasonText(EXDEV), std::strerror(EXDEV));
}

}  // namespace
}  // namespace korvex
