/*
 * Checks writing a file by replacement and reading one whole, against real files in a temporary
 * folder that each test makes for itself. The write tests look at the bytes that end up in place
 * and at the ".part" name beside the target, which must be gone after success and failure alike.
 * The read tests expect a refusal as an exception whose text names the path, and in the last test
 * the reason too.
 */
#include "base/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>

#include "base/error.h"
#include "base/system_reason.h"
#include "support/temp_dir.h"

namespace korvex {
namespace {

TEST(WriteFileReplacing, ReplacesWholeAndLeavesNoTemporary) {
  testing::TempDir dir;
  const auto file = dir.path() / "a.bin";
  writeFileReplacing(file, "old");
  // The explicit length 3 keeps the zero byte and the "w" after it; built from the literal alone,
  // the string would end at "n".
  writeFileReplacing(file, std::string("n\0w", 3));
  EXPECT_EQ(readWholeFile(file), std::string("n\0w", 3));
  EXPECT_FALSE(std::filesystem::exists(file.string() + ".part"));
}

TEST(WriteFileReplacing, AFailedRenameGivesItsRealReasonAndKeepsTheOldFile) {
  testing::TempDir dir;
  // A folder where the file should be: the rename into place fails.
  const auto target = dir.path() / "taken";
  std::filesystem::create_directories(target / "inside");
  try {
    writeFileReplacing(target, "bytes", "файл настроек");
    FAIL() << "no error";
  } catch (const FileError& e) {
    const std::string msg = e.what();
    EXPECT_NE(msg.find("файл настроек «" + target.string() + "»"), std::string::npos) << msg;
    // "Success" is the system's text for errno 0, so finding it would mean the rename's error was
    // lost before the message was built.
    EXPECT_EQ(msg.find("Success"), std::string::npos) << msg;
  }
  EXPECT_TRUE(std::filesystem::is_directory(target / "inside"));
  EXPECT_FALSE(std::filesystem::exists(target.string() + ".part"));
}

TEST(ReadWholeFile, AMissingFileNamesItself) {
  testing::TempDir dir;
  try {
    readWholeFile(dir.path() / "none.bin");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), Error::Kind::File);
    EXPECT_NE(std::string(e.what()).find("none.bin"), std::string::npos);
  }
}

// Only regular files are read: a pipe would block for ever, a device never ends. Each is
// refused at once, naming the file.
TEST(ReadWholeFile, OnlyRegularFilesOfSaneSizeAreRead) {
  testing::TempDir dir;
  const auto at = [&](const char* name) { return dir.path() / name; };
  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0644), 0);
  std::filesystem::create_symlink("/dev/zero", at("zero"));
  std::filesystem::create_symlink("/dev/urandom", at("random"));
  // A relative target is resolved from the link's own folder, so this reaches the fifo above.
  std::filesystem::create_symlink("fifo", at("to-fifo"));
  std::filesystem::create_directory(at("folder"));
  // The temporary stream creates the empty file that resize_file needs; extending it writes no
  // data.
  std::filesystem::resize_file((std::ofstream(at("huge")), at("huge")), kMaxReadBytes + 1);
  std::filesystem::resize_file((std::ofstream(at("limit")), at("limit")), kMaxReadBytes);
  const std::pair<const char*, std::string> cases[] = {
      {"fifo", "не обычный файл"},          {"to-fifo", "не обычный файл"},
      {"zero", "не обычный файл"},          {"random", "не обычный файл"},
      {"folder", systemReasonText(EISDIR)}, {"huge", "больше 64 МБ"},
  };
  for (const auto& [name, why] : cases) {
    SCOPED_TRACE(name);
    try {
      readWholeFile(at(name));
      // Unlike FAIL, this does not return, so the remaining cases still run.
      ADD_FAILURE() << "read";
    } catch (const FileError& e) {
      const std::string msg = e.what();
      EXPECT_NE(msg.find("«" + at(name).string() + "»: "), std::string::npos) << msg;
      EXPECT_NE(msg.find(why), std::string::npos) << msg;
    }
  }
  // The limit is inclusive: exactly kMaxReadBytes is read, one byte more is refused.
  EXPECT_EQ(readWholeFile(at("limit")).size(), static_cast<std::size_t>(kMaxReadBytes));
}

}  // namespace
}  // namespace korvex
