/*
 * Checks whole-file writing and reading in a real temporary folder: a second write replaces the
 * first byte for byte, failures arrive as exceptions naming the path, and no ".part" sibling
 * remains after success or failure.
 */
#include "base/file_io.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/error.h"
#include "support/temp_dir.h"

namespace korvex {
namespace {

TEST(WriteFileReplacing, ReplacesWholeAndLeavesNoTemporary) {
  testing::TempDir dir;
  const auto file = dir.path() / "a.bin";
  writeFileReplacing(file, "old");
  // The explicit length 3 keeps the zero byte and the w; from the bare literal the string would
  // end after n.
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
    // "Success" is how glibc words errno 0, so finding it would mean the rename's error code was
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

}  // namespace
}  // namespace korvex
