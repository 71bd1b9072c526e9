/*
 * Drives Settings through real ini files in a temporary folder: each test puts bytes on disk,
 * loads or saves through the object, then checks either the fields or the exact file text. InitCfg
 * fills the fields and falls back to defaults, SaveCfg writes them back, and the remember and
 * forget calls update their own sections of the file at once. Several tests load a second Settings
 * from the same path, so that what they check comes from the disk and not from memory. The last
 * test injects write failures through a process-wide probe, which has to be cleared after each
 * use.
 */
#include "workbench/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "base/error.h"
#include "base/file_set.h"
#include "support/file_util.h"
#include "support/temp_dir.h"

namespace korvex {
namespace {

using testing::slurp;

TEST(Settings, MissingFileGivesTheDefaults) {
  Settings s;
  // Starting from values that differ from the defaults proves that InitCfg resets the fields even
  // when there is no file to read, rather than leaving them alone.
  s.Desktop = 5;
  s.SelConn = false;
  s.InitCfg("/nonexistent/config/main.ini");
  EXPECT_EQ(s.Desktop, 16777215);
  EXPECT_EQ(s.Grid, 0);
  EXPECT_FALSE(s.Full);
  EXPECT_FALSE(s.CreationSelection);
  EXPECT_FALSE(s.DrawConn);
  EXPECT_TRUE(s.SelConn);
  EXPECT_TRUE(s.LockBases);
  EXPECT_EQ(s.RecoveryInterval, 120);
  EXPECT_TRUE(s.RecentFiles.empty());
}

// A pipe or a device in place of the file neither blocks nor fills memory: the defaults hold.
TEST(Settings, ASpecialFileInPlaceOfTheSettingsGivesTheDefaults) {
  testing::TempDir dir;
  // Opening a pipe for reading normally waits for a writer, and none ever comes here, so a
  // regression shows up as a hanging test. The device is the opposite case: it never reaches an
  // end of file.
  ASSERT_EQ(::mkfifo((dir.path() / "fifo.ini").c_str(), 0644), 0);
  std::filesystem::create_symlink("/dev/zero", dir.path() / "zero.ini");
  for (const char* name : {"fifo.ini", "zero.ini"}) {
    Settings s;
    s.Desktop = 5;
    s.InitCfg(dir.path() / name);
    EXPECT_EQ(s.Desktop, 16777215) << name;
    EXPECT_TRUE(s.RecentFiles.empty()) << name;
  }
}

TEST(Settings, ValuesThatAreNoIntegersReadAsTheDefault) {
  testing::TempDir dir;
  const auto file = dir.path() / "main.ini";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before InitCfg reads it.
  std::ofstream(file)
      << "[Selection]\r\nFull=yes\r\nSel_conn=0\r\nDraw_conn=7\r\n[Colors]\r\nDesktop=$FF\r\n"
         "Grid=12x\r\n[Main]\r\nLockBases=0\r\n[creation]\r\nselection=1\r\n";
  Settings s;
  s.InitCfg(file);
  EXPECT_FALSE(s.Full);
  EXPECT_FALSE(s.SelConn);
  EXPECT_TRUE(s.DrawConn);  // any integer but 0 is true
  // A leading $ marks hexadecimal: $FF is 15 * 16 + 15 = 255.
  EXPECT_EQ(s.Desktop, 255);
  // A number with trailing characters is rejected whole: 12x gives the default 0, not 12.
  EXPECT_EQ(s.Grid, 0);
  EXPECT_FALSE(s.LockBases);
  EXPECT_TRUE(s.CreationSelection);  // sections and keys ignore letter case
}

TEST(Settings, SaveWritesTheSixAndKeepsTheLock) {
  testing::TempDir dir;
  const auto file = dir.path() / "config" / "main.ini";  // the folder does not exist yet
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << "[Main]\r\nLockBases=0\r\n";
  Settings s;
  s.InitCfg(file);
  // The file holds decimal: 0xC0 is 192, and 192 * 65536 + 192 * 256 + 192 = 12632256, the text
  // expected below.
  s.Desktop = 0x00C0C0C0;
  s.CreationSelection = true;
  s.SelConn = false;
  s.SaveCfg(file);
  const std::string text = slurp(file);
  EXPECT_NE(text.find("[Main]\r\nLockBases=0\r\n"), std::string::npos);
  EXPECT_NE(text.find("[Colors]\r\nDesktop=12632256\r\nGrid=0\r\n"), std::string::npos);
  EXPECT_NE(text.find("[Creation]\r\nSelection=1\r\n"), std::string::npos);
  EXPECT_NE(text.find("Sel_conn=0\r\n"), std::string::npos);
  Settings back;
  back.InitCfg(file);
  EXPECT_EQ(back.Desktop, 0x00C0C0C0);
  EXPECT_TRUE(back.CreationSelection);
  EXPECT_FALSE(back.SelConn);
  EXPECT_FALSE(back.LockBases);

  const auto fresh = dir.path() / "new" / "config" / "main.ini";
  s.SaveCfg(fresh);  // creates the missing folder
  EXPECT_TRUE(std::filesystem::exists(fresh));
}

TEST(Settings, RecentFilesHaveASectionOfTheirOwnAndEveryOtherByteStays) {
  testing::TempDir dir;
  const auto file = dir.path() / "main.ini";
  const std::string original =
      "[Colors]\r\nDesktop=255\r\n; a comment\r\n\r\n[Main]\r\nLockBases=0\r\n";
  testing::spit(file, original);
  Settings s;
  s.InitCfg(file);
  // Ten names go in but the list holds eight, newest first, so s1 and s2 drop off the end.
  for (int i = 1; i <= 10; ++i) s.rememberRecent(file, "/w/s" + std::to_string(i) + ".tsv");
  std::string expected = original + "\r\n[Recent]\r\n";
  // Builds the expected section from File1=/w/s10.tsv down to File8=/w/s3.tsv. Comparing the whole
  // file also pins the blank line before the new section and the untouched comment.
  for (int i = 10, n = 1; i >= 3; --i, ++n) {
    expected += "File" + std::to_string(n) + "=/w/s" + std::to_string(i) + ".tsv\r\n";
  }
  EXPECT_EQ(slurp(file), expected);
  ASSERT_EQ(s.RecentFiles.size(), Settings::kRecentFiles);
  EXPECT_EQ(s.RecentFiles.front(), "/w/s10.tsv");

  s.rememberRecent(file, "/w/s5.tsv");  // to the top, once
  EXPECT_EQ(s.RecentFiles,
            (std::vector<std::string>{"/w/s5.tsv", "/w/s10.tsv", "/w/s9.tsv", "/w/s8.tsv",
                                      "/w/s7.tsv", "/w/s6.tsv", "/w/s4.tsv", "/w/s3.tsv"}));
  Settings other;  // another run opens a file meanwhile
  other.InitCfg(file);
  other.rememberRecent(file, "/o.tsv");
  // The list in s does not know /o.tsv yet, so rememberRecent must take up the file's current list
  // before adding its own name. The result is s9, o, s5, s10, s8, s7, s6, s4; working from memory
  // alone would lose the other run's entry.
  s.rememberRecent(file, "/w/s9.tsv");
  EXPECT_EQ(s.RecentFiles[1], "/o.tsv");

  s.forgetRecent(file, "/o.tsv");
  EXPECT_EQ(s.RecentFiles.size(), 7U);
  const std::string text = slurp(file);
  // With seven names left, the eighth key must disappear from the file, or a later load would
  // bring back a stale entry.
  EXPECT_EQ(text.find("File8="), std::string::npos);
  // A reverse search from position 0 can match only at the start, so this checks that the file
  // still begins with the original bytes.
  EXPECT_EQ(text.rfind(original, 0), 0U);

  s.SaveCfg(file);  // the settings dialog and the exit keep the list
  Settings back;
  back.InitCfg(file);
  EXPECT_EQ(back.RecentFiles, s.RecentFiles);
}

TEST(Settings, DeclinedChipsAddUpInAKeyOfTheirOwn) {
  testing::TempDir dir;
  const auto file = dir.path() / "main.ini";
  const std::string original = "[Colors]\r\nDesktop=255\r\n";
  testing::spit(file, original);
  Settings s;
  s.InitCfg(file);
  EXPECT_TRUE(s.DeclinedChips.empty());
  s.rememberDeclined(file, {"К155ТМ2", "К155ИЕ5"});
  // Another version's offer, later: the new ones join, what is there stays once; a marking
  // that would break the list or the file is left out.
  s.rememberDeclined(file, {"К155ИЕ5", "К155ЛА9", "К1,55", "К1\r\n[Colors]", " К2"});
  // Of the five markings in the second call only К155ЛА9 joins: one is already listed, one
  // contains the separating comma, one contains line breaks and one starts with a space.
  EXPECT_EQ(slurp(file), original + "\r\n[Library]\r\nDeclined=К155ТМ2,К155ИЕ5,К155ЛА9\r\n");
  const std::vector<std::string> expected = {"К155ТМ2", "К155ИЕ5", "К155ЛА9"};
  EXPECT_EQ(s.DeclinedChips, expected);
  s.SaveCfg(file);
  Settings back;
  back.InitCfg(file);
  EXPECT_EQ(back.DeclinedChips, expected);
  EXPECT_EQ(back.Desktop, 255);
}

TEST(Settings, ARecentNameWithALineBreakWritesNoLinesOfItsOwn) {
  testing::TempDir dir;
  const auto file = dir.path() / "main.ini";
  testing::spit(file, "[Colors]\r\nDesktop=255\r\n");
  Settings s;
  s.InitCfg(file);
  s.rememberRecent(file, "/w/a.tsv");
  const std::string before = slurp(file);
  // Written as it stands, the first name would add a second [Colors] section with Desktop=0. The
  // second covers a lone carriage return. In both cases the file must stay byte for byte the same,
  // keeping the entry that was there.
  for (const char* name : {"/w/x\n[Colors]\nDesktop=0\n.tsv", "/w/y\r.tsv"}) {
    s.rememberRecent(file, name);
    EXPECT_EQ(slurp(file), before);
  }
  Settings back;
  back.InitCfg(file);
  EXPECT_EQ(back.Desktop, 255);
  EXPECT_EQ(back.RecentFiles, std::vector<std::string>{"/w/a.tsv"});
}

TEST(Settings, RecoveryIntervalIsReadButNeverWritten) {
  testing::TempDir dir;
  const auto file = dir.path() / "main.ini";
  testing::spit(file, "[Recovery]\r\nInterval=3\r\n");
  Settings s;
  s.InitCfg(file);
  EXPECT_EQ(s.RecoveryInterval, 3);
  // The value in memory now differs from the one on disk, so finding Interval=3 after the save
  // shows that the existing line was kept and not rewritten.
  s.RecoveryInterval = 60;
  s.SaveCfg(file);
  EXPECT_NE(slurp(file).find("[Recovery]\r\nInterval=3\r\n"), std::string::npos);
  // Without an old file there is no line to keep, so a fresh save must not contain the key at all.
  std::filesystem::remove(file);
  s.SaveCfg(file);
  EXPECT_EQ(slurp(file).find("Interval"), std::string::npos);
}

// Seconds times 1000 must fit a 32-bit timer; none or a negative count would never tick.
TEST(Settings, RecoveryIntervalIsHeldBetweenASecondAndADay) {
  testing::TempDir dir;
  const auto file = dir.path() / "main.ini";
  // Values out of range move to the nearest bound, while text that is no number gives the default
  // 120. 2147484 seconds would be 2147484000 ms, just above the 32-bit signed maximum of
  // 2147483647. $FFFFFFFF must count as a huge positive number: read as -1 it would end up at 1
  // instead of 86400.
  const std::pair<const char*, std::int32_t> cases[] = {
      {"3", 3}, {"86400", 86400}, {"86401", 86400},   {"2147484", 86400}, {"$FFFFFFFF", 86400},
      {"0", 1}, {"-5", 1},        {"-2147483648", 1}, {"soon", 120},
  };
  for (const auto& [text, seconds] : cases) {
    SCOPED_TRACE(text);
    testing::spit(file, std::string("[Recovery]\r\nInterval=") + text + "\r\n");
    Settings s;
    s.InitCfg(file);
    EXPECT_EQ(s.RecoveryInterval, seconds);
  }
}

TEST(Settings, UnwritableFileIsAnErrorNamingIt) {
  testing::TempDir dir;
  // A regular file takes the folder's name, so the folder can neither be created nor entered,
  // whatever rights the test runs with.
  const auto blocker = dir.path() / "config";
  std::ofstream(blocker) << "a file where the folder should be";
  Settings s;
  try {
    s.SaveCfg(blocker / "main.ini");
    FAIL() << "saved";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("main.ini"), std::string::npos);
  }
}

// Saving the settings goes through the same replacing writer as the schematics: a failure at
// any step leaves the previous file as it was and names it with the system's reason.
TEST(Settings, AFailedSaveKeepsThePreviousFileAndSaysWhy) {
  testing::TempDir dir;
  const auto file = dir.path() / "main.ini";
  const std::string before = "[Colors]\r\nDesktop=5\r\n";
  Settings s;
  s.Desktop = 7;
  for (const char* step : {"create", "write", "fsync", "close", "rename"}) {
    SCOPED_TRACE(step);
    testing::spit(file, before);
    // The probe is asked at each named step; a nonzero result makes that step fail with this
    // errno, and 0 lets it proceed. Each round therefore fails at exactly one point of the save.
    setFileSetProbe([step](std::string_view at) { return at == step ? ENOSPC : 0; });
    try {
      s.SaveCfg(file);
      // Unlike FAIL, this does not return from the test, so the probe is still cleared below.
      ADD_FAILURE() << "saved";
    } catch (const FileError& e) {
      EXPECT_NE(std::string(e.what()).find("файл настроек «" + file.string() + "»"),
                std::string::npos)
          << e.what();
      EXPECT_NE(std::string(e.what()).find("на диске нет места"), std::string::npos) << e.what();
    }
    // The probe outlives the loop body, so leaving it set would make later saves in this process
    // fail too.
    setFileSetProbe(nullptr);
    EXPECT_EQ(slurp(file), before);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      names.push_back(e.path().filename().string());
    }
    // The settings file must be the only entry left: a failed save may not leave a partly written
    // file beside it.
    EXPECT_EQ(names, std::vector<std::string>{"main.ini"});
  }
}

}  // namespace
}  // namespace korvex
