/*
 * Decides where settings, library, examples and guide live, and gives the user a first copy of the
 * library. chooseAppFolders starts from foldersBeside and redirects what an installation or a
 * read-only folder requires; its result serves seedLibrary, which fills bases, and
 * readableLibrary, which only picks a folder to read. Directory tests take an error_code, so one
 * that fails counts as no directory instead of throwing.
 */
#include "workbench/app_folders.h"

#include <fstream>
#include <random>
#include <string>
#include <system_error>

#include "base/error.h"
#include "base/system_reason.h"

namespace korvex {

namespace fs = std::filesystem;

AppFolders foldersBeside(const fs::path& exeFolder) {
  // In the order of AppFolders' fields: the empty third is seedBases, so seedLibrary has nothing
  // to copy.
  return {exeFolder / "config" / "main.ini",
          exeFolder / "bases",
          {},
          exeFolder,
          exeFolder / "examples",
          exeFolder / "doc"};
}

fs::path installedExamples(const fs::path& exeFolder) {
  // Worked out as text alone, without touching the disk: /opt/k/bin gives
  // /opt/k/share/korvex/examples, whether or not that exists.
  return (exeFolder / ".." / "share" / "korvex" / "examples").lexically_normal();
}

fs::path installedGuide(const fs::path& exeFolder) {
  return (exeFolder / ".." / "share" / "doc" / "korvex").lexically_normal();
}

fs::path installedLibrary(const fs::path& exeFolder) {
  return (exeFolder / ".." / "share" / "korvex" / "bases").lexically_normal();
}

fs::path userConfigFolder(const char* xdgConfigHome, const char* home) {
  if (xdgConfigHome && *xdgConfigHome) return fs::path(xdgConfigHome) / "korvex";
  if (home && *home) return fs::path(home) / ".config" / "korvex";
  return {};
}

AppFolders chooseAppFolders(const fs::path& exeFolder, bool exeFolderWritable,
                            const fs::path& userFolder, const fs::path& home) {
  std::error_code ec;
  const fs::path installed = installedLibrary(exeFolder);
  const bool isInstalled = fs::is_directory(installed, ec);
  AppFolders f = foldersBeside(exeFolder);
  if (fs::is_directory(installedExamples(exeFolder), ec)) f.examples = installedExamples(exeFolder);
  if (fs::is_directory(installedGuide(exeFolder), ec)) f.guide = installedGuide(exeFolder);
  // An installed library outweighs a writable folder, so an installed program started with full
  // rights still uses the user's folder.
  if (userFolder.empty() || (exeFolderWritable && !isInstalled)) return f;
  f.settingsFile = userFolder / "main.ini";
  f.bases = userFolder / "bases";
  if (isInstalled) {
    f.seedBases = installed;
  } else if (fs::is_directory(exeFolder / "bases", ec)) {
    f.seedBases = exeFolder / "bases";
  }
  f.documents = home.empty() ? userFolder : home;
  return f;
}

bool folderWritable(const fs::path& folder) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return false;
  std::random_device rd;
  // The random number keeps two programs probing the same folder at once from sharing a file.
  const fs::path probe = folder / (".korvex-probe-" + std::to_string(rd()));
  bool made = false;
  {
    // The inner block closes the file before it is removed; some systems refuse to delete an open
    // one.
    std::ofstream out(probe, std::ios::binary);
    made = static_cast<bool>(out);
  }
  if (made) fs::remove(probe, ec);
  return made;
}

fs::path readableLibrary(const AppFolders& folders) {
  std::error_code ec;
  if (folders.seedBases.empty() || fs::exists(folders.bases, ec)) return folders.bases;
  return folders.seedBases;
}

bool seedLibrary(const AppFolders& folders) {
  std::error_code ec;
  if (folders.seedBases.empty() || fs::exists(folders.bases, ec) ||
      !fs::is_directory(folders.seedBases, ec)) {
    return false;
  }
  // Copied under a temporary name first, so that a failed copy leaves no half library to keep.
  fs::path partial = folders.bases;
  // A sibling of bases, so that the rename at the end stays within one parent folder.
  partial += ".partial";
  fs::remove_all(partial, ec);
  // Makes the parent folders too, which a first run may not have yet.
  fs::create_directories(partial, ec);
  if (!ec) fs::copy(folders.seedBases, partial, fs::copy_options::recursive, ec);
  // The user edits the copy, whatever rights the installed files had.
  for (auto it = fs::recursive_directory_iterator(partial, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    fs::permissions(it->path(), fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::add, ec);
  }
  if (!ec) fs::rename(partial, folders.bases, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove_all(partial, ignored);
    throw FileError("Библиотека элементов не скопирована из «" + folders.seedBases.string() +
                    "» в «" + folders.bases.string() + "»: " + systemReasonText(ec));
  }
  return true;
}

}  // namespace korvex
