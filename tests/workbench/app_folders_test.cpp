/*
 * Checks which folders the program uses for its settings, component library, examples and guide,
 * and how a library installed read-only becomes the user's own copy. The layout cases build
 * directories in a temporary folder, call chooseAppFolders and compare six paths. The SeedLibrary
 * tests start from a seed folder and a target that does not exist yet; what seedLibrary and
 * readableLibrary do turns on whether that target is there.
 */
#include "workbench/app_folders.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "base/error.h"
#include "base/file_io.h"
#include "support/temp_dir.h"

namespace korvex {
namespace {

namespace fs = std::filesystem;

struct FolderCase {
  const char* name;
  const char* exe;  // below the test's folder
  // Passed to chooseAppFolders as its answer about the program's folder; nothing on disk is made
  // read-only.
  bool writable;
  const char* madeDirs;  // created first, ';' between
  bool userFolder;       // whether the user has a configuration folder
  // With a home, root/home is passed but not created, so an expected "home" is a matter of paths
  // alone.
  bool home;
  // Expected, below the test's folder; "user/..." is the user's folder.
  const char* settings;
  const char* bases;
  const char* seed;  // "" for none
  const char* documents;
  const char* examples;
  const char* guide;
};
// Cases print as their names.
void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

class ChooseAppFolders : public ::testing::TestWithParam<FolderCase> {
 protected:
  testing::TempDir dir;
};

TEST_P(ChooseAppFolders, PicksTheFoldersForTheLayout) {
  const FolderCase& c = GetParam();
  const fs::path root = dir.path();
  std::string dirs = c.madeDirs;
  // Splits at ';'. For "usr/bin;usr/share" the first round takes 7 characters from 0 and goes on
  // at 8; the second finds no ';', takes the rest and ends the loop with npos.
  for (std::size_t at = 0; !dirs.empty() && at != std::string::npos;) {
    const std::size_t end = dirs.find(';', at);
    fs::create_directories(root / dirs.substr(at, end == std::string::npos ? end : end - at));
    at = end == std::string::npos ? end : end + 1;
  }
  const fs::path user = c.userFolder ? root / "user" : fs::path();
  const fs::path home = c.home ? root / "home" : fs::path();
  const AppFolders f = chooseAppFolders(root / c.exe, c.writable, user, home);
  // An empty expectation has to stay an empty path, since root / "" would name the root itself.
  // Both sides are normalized as text, so a result spelled with ".." still matches and need not
  // exist.
  const auto expect = [&](const char* rel) {
    return *rel ? (root / rel).lexically_normal() : fs::path();
  };
  EXPECT_EQ(f.settingsFile.lexically_normal(), expect(c.settings));
  EXPECT_EQ(f.bases.lexically_normal(), expect(c.bases));
  EXPECT_EQ(f.seedBases.lexically_normal(), expect(c.seed));
  EXPECT_EQ(f.documents.lexically_normal(), expect(c.documents));
  EXPECT_EQ(f.examples.lexically_normal(), expect(c.examples));
  EXPECT_EQ(f.guide.lexically_normal(), expect(c.guide));
}

// A writable folder alone does not keep everything beside the program: opt/k/bin is writable, yet
// the library in opt/k/share sends settings and bases to the user's folder. Examples come from
// share only where that folder exists, so the same case falls back to opt/k/bin/examples. Without
// a user folder nothing is seeded, even with a library in share.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ChooseAppFolders,
    ::testing::Values(
        FolderCase{"BuildTree", "build/bin", true, "build/bin/bases", true, true,
                   "build/bin/config/main.ini", "build/bin/bases", "", "build/bin",
                   "build/bin/examples", "build/bin/doc"},
        FolderCase{"InstalledSystemWide", "usr/bin", false,
                   "usr/bin;usr/share/korvex/bases;usr/share/korvex/examples;usr/share/doc/korvex",
                   true, true, "user/main.ini", "user/bases", "usr/share/korvex/bases", "home",
                   "usr/share/korvex/examples", "usr/share/doc/korvex"},
        FolderCase{"InstalledUnderAWritablePrefix", "opt/k/bin", true,
                   "opt/k/bin;opt/k/share/korvex/bases", true, true, "user/main.ini", "user/bases",
                   "opt/k/share/korvex/bases", "home", "opt/k/bin/examples", "opt/k/bin/doc"},
        FolderCase{"ReadOnlyCopyWithItsLibrary", "media/k", false, "media/k/bases", true, true,
                   "user/main.ini", "user/bases", "media/k/bases", "home", "media/k/examples",
                   "media/k/doc"},
        FolderCase{"ReadOnlyWithoutAnyLibrary", "media/k", false, "media/k", true, false,
                   "user/main.ini", "user/bases", "", "user", "media/k/examples", "media/k/doc"},
        FolderCase{"NoUserFolderStaysBesideTheProgram", "usr/bin", false,
                   "usr/share/korvex/bases;usr/share/korvex/examples", false, true,
                   "usr/bin/config/main.ini", "usr/bin/bases", "", "usr/bin",
                   "usr/share/korvex/examples", "usr/bin/doc"}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

// A null and an empty XDG value both fall through to the home folder; with neither left, the
// result is the empty path.
TEST(UserConfigFolder, XdgFirstThenHome) {
  EXPECT_EQ(userConfigFolder("/x/cfg", "/home/u"), fs::path("/x/cfg/korvex"));
  EXPECT_EQ(userConfigFolder("", "/home/u"), fs::path("/home/u/.config/korvex"));
  EXPECT_EQ(userConfigFolder(nullptr, "/home/u"), fs::path("/home/u/.config/korvex"));
  EXPECT_EQ(userConfigFolder(nullptr, nullptr), fs::path());
}

class SeedLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir.path() / "share" / "bases");
    for (const char* name : {"microchips.db", "elements.db", "elements_images.db"}) {
      std::ofstream(dir.path() / "share" / "bases" / name) << "installed " << name;
      // Replaces the mode with read only, so the owner's write bit found on the copy later cannot
      // have come from the seed.
      fs::permissions(dir.path() / "share" / "bases" / name,
                      fs::perms::owner_read | fs::perms::group_read, fs::perm_options::replace);
    }
    folders.seedBases = dir.path() / "share" / "bases";
    folders.bases = dir.path() / "user" / "bases";
  }
  testing::TempDir dir;
  AppFolders folders;
};

TEST_F(SeedLibrary, CopiesOnceAndNeverOverTheUsersLibrary) {
  EXPECT_TRUE(seedLibrary(folders));
  EXPECT_EQ(readWholeFile(folders.bases / "elements.db"), "installed elements.db");
  // The copy is the user's to edit.
  EXPECT_NE(fs::status(folders.bases / "microchips.db").permissions() & fs::perms::owner_write,
            fs::perms::none);
  // Edited between the two calls, so a second copy would bring the installed text back.
  writeFileReplacing(folders.bases / "microchips.db", "the user's chips");
  EXPECT_FALSE(seedLibrary(folders));
  EXPECT_EQ(readWholeFile(folders.bases / "microchips.db"), "the user's chips");
  EXPECT_FALSE(fs::exists(dir.path() / "user" / "bases.partial"));
}

TEST_F(SeedLibrary, ReadersTakeTheSeedUntilTheCopyExists) {
  EXPECT_EQ(readableLibrary(folders), folders.seedBases);
  seedLibrary(folders);
  EXPECT_EQ(readableLibrary(folders), folders.bases);
  // No copy was made at dir/bases, yet that path is still the answer.
  EXPECT_EQ(readableLibrary(foldersBeside(dir.path())), dir.path() / "bases");
}

TEST(FolderWritable, ProbesAndLeavesNothingBehind) {
  testing::TempDir dir;
  EXPECT_TRUE(folderWritable(dir.path()));
  EXPECT_TRUE(fs::is_empty(dir.path()));
  EXPECT_FALSE(folderWritable(dir.path() / "missing"));
}

TEST_F(SeedLibrary, NothingToCopyFromLeavesTheFolderAlone) {
  folders.seedBases.clear();
  EXPECT_FALSE(seedLibrary(folders));
  folders.seedBases = dir.path() / "nowhere";
  EXPECT_FALSE(seedLibrary(folders));
  EXPECT_FALSE(fs::exists(folders.bases));
}

TEST_F(SeedLibrary, AFailedCopyNamesTheFoldersAndLeavesNoHalfLibrary) {
  // A plain file named user makes it impossible to create user/bases beneath it, whatever rights
  // the test runs with.
  std::ofstream(dir.path() / "user") << "a file where the folder should be";
  try {
    seedLibrary(folders);
    FAIL() << "no error";
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find(folders.bases.string()), std::string::npos) << e.what();
  }
  EXPECT_FALSE(fs::exists(folders.bases));
}

}  // namespace
}  // namespace korvex
