#include "workbench/settings.h"

#include <gtest/gtest.h>

#include "support/file_util.h"

#include <fstream>
#include <sstream>

#include "support/temp_dir.h"

namespace korvex {
namespace {

using testing::slurp;

TEST(Settings, MissingFileGivesTheDefaults) {
  Settings s;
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
}

TEST(Settings, ValuesThatAreNoIntegersReadAsTheDefault) {
  testing::TempDir dir;
  const auto file = dir.path() / "main.ini";
  std::ofstream(file) << "[Selection]\r\nFull=yes\r\nSel_conn=0\r\nDraw_conn=7\r\n[Colors]\r\nDesktop=$FF\r\n"
                         "Grid=12x\r\n[Main]\r\nLockBases=0\r\n[creation]\r\nselection=1\r\n";
  Settings s;
  s.InitCfg(file);
  EXPECT_FALSE(s.Full);
  EXPECT_FALSE(s.SelConn);
  EXPECT_TRUE(s.DrawConn);  // any integer but 0 is true
  EXPECT_EQ(s.Desktop, 255);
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

TEST(Settings, UnwritableFileIsAnErrorNamingIt) {
  testing::TempDir dir;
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

}  // namespace
}  // namespace korvex
