#pragma once

#include <filesystem>

namespace korvex {

// Where the program keeps its settings and its component library.
struct AppFolders {
  std::filesystem::path settingsFile;  // main.ini
  std::filesystem::path bases;         // the library the program opens and edits
  // A library to copy into bases the first time, when bases does not exist yet; empty for none.
  std::filesystem::path seedBases;
  std::filesystem::path documents;  // where the open and save dialogs start
  std::filesystem::path examples;   // the example schematics with their index
  std::filesystem::path guide;      // the user's guide, guide.html with its pictures
};

// Everything beside the executable: config/main.ini and bases/, dialogs starting there too,
// examples/ and doc/ (as the build puts them beside the programs).
AppFolders foldersBeside(const std::filesystem::path& exeFolder);

// The default library an installed program finds: <prefix>/share/korvex/bases for a program
// in <prefix>/bin.
std::filesystem::path installedLibrary(const std::filesystem::path& exeFolder);

// The examples and the guide of an installed program: <prefix>/share/korvex/examples and
// <prefix>/share/doc/korvex for a program in <prefix>/bin.
std::filesystem::path installedExamples(const std::filesystem::path& exeFolder);
std::filesystem::path installedGuide(const std::filesystem::path& exeFolder);

// The user's own folder for the program: $XDG_CONFIG_HOME/korvex, else $HOME/.config/korvex;
// empty when neither variable is set (either may be null or empty).
std::filesystem::path userConfigFolder(const char* xdgConfigHome, const char* home);

// The folders for a program in exeFolder. A program that is installed (an installed library
// lies beside its bin folder) or whose folder is not writable keeps them in userFolder:
// userFolder/main.ini and userFolder/bases, seeded from the installed library or, failing
// that, from exeFolder/bases, with the dialogs starting in home (userFolder when home is
// empty), and the installed examples and guide where they are installed. Any other program, or any
// at all when userFolder is empty, keeps them beside itself.
AppFolders chooseAppFolders(const std::filesystem::path& exeFolder, bool exeFolderWritable,
                            const std::filesystem::path& userFolder,
                            const std::filesystem::path& home);

// Whether a file can be made in folder: tried with a probe that is removed at once.
bool folderWritable(const std::filesystem::path& folder);

// The library a program that only reads it opens: bases once it exists, else the seed.
std::filesystem::path readableLibrary(const AppFolders& folders);

// Copies the seed library's files into bases when bases does not exist yet, so that a user's
// library, once there, is never overwritten. Returns whether it copied; throws FileError naming
// the folder when the copy fails.
bool seedLibrary(const AppFolders& folders);

}  // namespace korvex
