#include "base/file_set.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <thread>

#include "base/error.h"
#include "support/file_util.h"
#include "support/temp_dir.h"

namespace korvex {
namespace {

namespace fs = std::filesystem;
using testing::slurp;
using testing::spit;

// Thrown by the probe to stop a save where a killed process would stop.
struct Killed {};

class FileSetTest : public ::testing::Test {
 protected:
  void TearDown() override { setFileSetProbe(nullptr); }

  fs::path at(const std::string& name) const { return dir.path() / name; }
  fs::path journal() const { return at("s.tsv.journal"); }

  std::vector<FileContent> set(const std::string& tag) const {
    return {{at("s.tsv"), "tree " + tag + "\r\n"},
            {at("s.esv"), std::string(40, tag[0])},
            {at("s.csv"), std::string("\0\0\0\0", 4) + tag}};
  }
  void writeOld() {
    for (const FileContent& f : set("old")) spit(f.path, f.bytes);
  }
  // Whether the three files hold exactly one of the two sets, and which.
  std::string whichSet() const {
    for (const char* tag : {"old", "new"}) {
      bool all = true;
      for (const FileContent& f : set(tag))
        all = all && fs::is_regular_file(f.path) && slurp(f.path) == f.bytes;
      if (all) return tag;
    }
    return "mixed";
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir.path()))
      out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  // The steps a clean save makes, by name.
  std::vector<std::string> stepsOfASave() {
    std::vector<std::string> steps;
    setFileSetProbe([&](std::string_view s) {
      steps.emplace_back(s);
      return 0;
    });
    replaceFileSet(set("new"), journal());
    setFileSetProbe(nullptr);
    return steps;
  }

  testing::TempDir dir;
};

const std::vector<std::string> kThree{"s.csv", "s.esv", "s.tsv"};

TEST_F(FileSetTest, ReplacesAllThreeAndLeavesNothingElse) {
  writeOld();
  ::chmod(at("s.esv").c_str(), 0640);
  replaceFileSet(set("new"), journal());
  EXPECT_EQ(whichSet(), "new");
  EXPECT_EQ(names(), kThree);
  struct stat st;
  ASSERT_EQ(::stat(at("s.esv").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640U);  // the previous file's permissions stay
  // And into an empty folder.
  for (const auto& f : kThree) fs::remove(at(f));
  replaceFileSet(set("new"), journal());
  EXPECT_EQ(whichSet(), "new");
  EXPECT_EQ(names(), kThree);
}

TEST_F(FileSetTest, AThirdFileThatCannotBeReplacedKeepsThePreviousSet) {
  writeOld();
  // The third name is a folder with something in it: no rename can replace it, not even as root.
  fs::remove(at("s.csv"));
  fs::create_directories(at("s.csv") / "inside");
  const std::string tree = slurp(at("s.tsv")), elements = slurp(at("s.esv"));
  try {
    replaceFileSet(set("new"), journal());
    FAIL() << "saved";
  } catch (const FileError& e) {
    const std::string msg = e.what();
    EXPECT_NE(msg.find("«" + at("s.csv").string() + "»"), std::string::npos) << msg;
    EXPECT_NE(msg.find("это папка, а не файл"), std::string::npos) << msg;
  }
  EXPECT_EQ(slurp(at("s.tsv")), tree);
  EXPECT_EQ(slurp(at("s.esv")), elements);
  EXPECT_TRUE(fs::is_directory(at("s.csv") / "inside"));
  EXPECT_EQ(names(), kThree);
}

// Every step of a save failing in turn, as a full disk or a failing device would make it.
TEST_F(FileSetTest, AFailureAtAnyStepKeepsTheOldSetAndGivesTheRealReason) {
  for (const bool withOld : {true, false}) {
    for (const auto& f : kThree) fs::remove(at(f));
    if (withOld) writeOld();
    const std::size_t steps = stepsOfASave().size();
    ASSERT_GT(steps, 15U);
    for (std::size_t failAt = 1; failAt <= steps; ++failAt) {
      SCOPED_TRACE("step " + std::to_string(failAt) +
                   (withOld ? " over an old set" : " into an empty folder"));
      for (const auto& f : kThree) fs::remove(at(f));
      if (withOld) writeOld();
      std::size_t n = 0;
      std::string failedStep;
      setFileSetProbe([&](std::string_view s) {
        if (++n != failAt) return 0;
        failedStep = s;
        return EIO;
      });
      bool threw = false;
      try {
        replaceFileSet(set("new"), journal());
      } catch (const FileError& e) {
        threw = true;
        EXPECT_NE(std::string(e.what()).find("ошибка ввода-вывода"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(dir.path().string()), std::string::npos) << e.what();
      }
      setFileSetProbe(nullptr);
      if (threw) {
        if (withOld) {
          EXPECT_EQ(whichSet(), "old") << failedStep;
          EXPECT_EQ(names(), kThree) << failedStep;
        } else {
          EXPECT_TRUE(names().empty()) << failedStep;
        }
      } else {
        // Only the tidying up after the switch may fail without failing the save.
        EXPECT_EQ(whichSet(), "new") << failedStep;
        EXPECT_TRUE(failedStep == "unlink" || failedStep == "fsync folder") << failedStep;
        recoverFileSet(journal());
        EXPECT_EQ(whichSet(), "new") << failedStep;
      }
    }
  }
}

// A process stopped at any step, then a second one stopped at any step of putting it right:
// the next recovery always ends on one whole set, the old or the new one.
TEST_F(FileSetTest, AKillAtAnyStepLeavesOneWholeSetAfterRecovery) {
  writeOld();
  const std::size_t steps = stepsOfASave().size();
  std::map<std::string, int> outcomes;
  for (std::size_t killAt = 1; killAt <= steps; ++killAt) {
    for (std::size_t recoveryKilledAt = 0; recoveryKilledAt <= 12; ++recoveryKilledAt) {
      SCOPED_TRACE("save stopped at step " + std::to_string(killAt) + ", recovery at " +
                   std::to_string(recoveryKilledAt));
      for (const auto& name : names()) fs::remove_all(at(name));
      writeOld();
      std::size_t n = 0;
      setFileSetProbe([&](std::string_view) -> int {
        if (++n == killAt) throw Killed{};
        return 0;
      });
      try {
        replaceFileSet(set("new"), journal());
      } catch (const Killed&) {
      }
      const bool journalLeft = fs::exists(journal());
      if (recoveryKilledAt) {
        n = 0;
        setFileSetProbe([&](std::string_view) -> int {
          if (++n == recoveryKilledAt) throw Killed{};
          return 0;
        });
        try {
          recoverFileSet(journal());
        } catch (const Killed&) {
        }
      }
      setFileSetProbe(nullptr);
      const SetRecovery r = recoverFileSet(journal());
      const std::string which = whichSet();
      EXPECT_NE(which, "mixed");
      EXPECT_FALSE(fs::exists(journal()));
      for (const auto& f : kThree) EXPECT_FALSE(fs::exists(at(f + ".old"))) << f;
      if (recoveryKilledAt == 0 && journalLeft) {
        EXPECT_EQ(r, SetRecovery::Finished);
      }
      ++outcomes[which];
    }
  }
  // Stopped early the old set stays, stopped late the new one is there.
  EXPECT_GT(outcomes["old"], 0);
  EXPECT_GT(outcomes["new"], 0);
}

TEST_F(FileSetTest, AFailedSwitchStoppedWhileUndoingIsUndoneByRecovery) {
  writeOld();
  // The third file's rename (the fourth, after the journal's) fails; the process is then
  // stopped in the middle of restoring.
  int renames = 0, afterFailure = 0;
  setFileSetProbe([&](std::string_view s) -> int {
    // After the failure: six steps write the journal's new direction, the seventh restores
    // the first file, the eighth would restore the second.
    if (renames >= 4 && ++afterFailure == 8) throw Killed{};
    if (s == "rename" && ++renames == 4) return ENOSPC;
    return 0;
  });
  try {
    replaceFileSet(set("new"), journal());
  } catch (const Killed&) {
  }
  setFileSetProbe(nullptr);
  ASSERT_TRUE(fs::exists(journal()));
  EXPECT_EQ(whichSet(), "mixed");
  EXPECT_EQ(recoverFileSet(journal()), SetRecovery::Undone);
  EXPECT_EQ(whichSet(), "old");
  EXPECT_EQ(names(), kThree);
}

// A failed switch whose journal cannot then be turned to "undo" must not undo at all: a stop
// in the middle of undoing would leave a mix the journal calls "forward". Whether the process
// then goes on or is stopped at any later step, recovery ends on one whole set.
TEST_F(FileSetTest, AFailedSwitchWhoseJournalCannotTurnLeavesItForRecovery) {
  for (int stopAfter = 0; stopAfter <= 12; ++stopAfter) {
    SCOPED_TRACE("stopped " + std::to_string(stopAfter) + " steps after the journal failed");
    for (const auto& name : names()) fs::remove_all(at(name));
    writeOld();
    int renames = 0, afterJournal = -1;
    setFileSetProbe([&](std::string_view s) -> int {
      if (afterJournal >= 0 && ++afterJournal == stopAfter) throw Killed{};
      if (s == "rename" && ++renames == 4) return ENOSPC;  // the third file's
      if (renames >= 4 && afterJournal < 0 && s == "create") {
        afterJournal = 0;
        return EIO;  // the journal's new direction
      }
      return 0;
    });
    try {
      replaceFileSet(set("new"), journal());
      FAIL() << "saved";
    } catch (const Killed&) {
    } catch (const FileError& e) {
      EXPECT_NE(std::string(e.what()).find("на диске нет места"), std::string::npos) << e.what();
    }
    setFileSetProbe(nullptr);
    recoverFileSet(journal());
    EXPECT_NE(whichSet(), "mixed");
    EXPECT_FALSE(fs::exists(journal()));
  }
}

// Every new file in place and the tidy-up begun: recovery keeps the new set even when the
// folder cannot be flushed then.
TEST_F(FileSetTest, ASwitchWithEveryNewFileInPlaceIsFinishedWhateverTheFolderSays) {
  writeOld();
  int renames = 0, unlinks = 0;
  setFileSetProbe([&](std::string_view s) -> int {
    if (s == "rename") ++renames;
    // After the journal's rename and the three files': one backup gone, the next not.
    if (renames == 4 && s == "unlink" && ++unlinks == 2) throw Killed{};
    return 0;
  });
  try {
    replaceFileSet(set("new"), journal());
  } catch (const Killed&) {
  }
  ASSERT_TRUE(fs::exists(journal()));
  setFileSetProbe([](std::string_view s) { return s == "fsync folder" ? EIO : 0; });
  const SetRecovery r = recoverFileSet(journal());
  setFileSetProbe(nullptr);
  EXPECT_EQ(r, SetRecovery::Finished);
  EXPECT_EQ(whichSet(), "new");
}

// Whatever stands under a temporary name (left by a run stopped before its journal, or a
// link to another file) is replaced, never written through.
TEST_F(FileSetTest, WhatStandsUnderATemporaryNameIsReplacedNotWrittenThrough) {
  writeOld();
  spit(at("other"), "someone else's");
  fs::create_symlink(at("other"), temporaryOf(at("s.tsv")));
  spit(temporaryOf(at("s.esv")), "left over");
  ::chmod(temporaryOf(at("s.esv")).c_str(), 0400);
  replaceFileSet(set("new"), journal());
  EXPECT_EQ(whichSet(), "new");
  EXPECT_EQ(slurp(at("other")), "someone else's");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(at("s.tsv"))));
  fs::remove(at("other"));
  EXPECT_EQ(names(), kThree);
}

TEST_F(FileSetTest, ADamagedJournalIsReportedAndTouchesNothing) {
  writeOld();
  spit(journal(), "korvex file set 1\nforward\n1 99 s.tsv\n");
  try {
    recoverFileSet(journal());
    FAIL() << "recovered";
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find(journal().string()), std::string::npos) << e.what();
  }
  EXPECT_EQ(whichSet(), "old");
  EXPECT_EQ(recoverFileSet(at("none.journal")), SetRecovery::None);
}

// While another program holds the set's lock, a save waits for it a little and then fails
// saying so, leaving the previous set; one let go of in time is waited for.
TEST_F(FileSetTest, ASecondSaveWaitsForTheFirstOrSaysThatItRuns) {
  writeOld();
  setFileSetLockWait(std::chrono::milliseconds(50));
  {
    const SetLock first = lockFileSet(journal());
    ASSERT_TRUE(first.held());
    try {
      replaceFileSet(set("new"), journal());
      FAIL() << "saved";
    } catch (const FileError& e) {
      EXPECT_NE(std::string(e.what()).find("«" + at("s.tsv").string() +
                                           "» сейчас сохраняет другая программа"),
                std::string::npos)
          << e.what();
    }
    EXPECT_EQ(whichSet(), "old");
    std::vector<std::string> bytes;
    EXPECT_THROW(readFileSet({at("s.tsv")}, journal(), bytes), FileError);  // nor read it
  }
  EXPECT_EQ(names(), kThree);  // the lock file goes with the lock

  setFileSetLockWait(std::chrono::milliseconds(5000));
  auto first = std::make_unique<SetLock>(lockFileSet(journal()));
  std::thread letGo([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    first.reset();
  });
  EXPECT_NO_THROW(replaceFileSet(set("new"), journal()));
  letGo.join();
  EXPECT_EQ(whichSet(), "new");
  EXPECT_EQ(names(), kThree);
  setFileSetLockWait(std::chrono::milliseconds(3000));
}

TEST_F(FileSetTest, OneFileNeedsNoJournal) {
  spit(at("main.ini"), "old");
  replaceFileSet({{at("main.ini"), "new", "файл настроек"}}, {});
  EXPECT_EQ(slurp(at("main.ini")), "new");
  EXPECT_EQ(names(), std::vector<std::string>{"main.ini"});
  setFileSetProbe([](std::string_view s) { return s == "rename" ? EROFS : 0; });
  try {
    replaceFileSet({{at("main.ini"), "newer", "файл настроек"}}, {});
    FAIL() << "saved";
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find("файл настроек «" + at("main.ini").string() +
                                         "»: файловая система только для чтения"),
              std::string::npos)
        << e.what();
  }
  EXPECT_EQ(slurp(at("main.ini")), "new");
  EXPECT_EQ(names(), std::vector<std::string>{"main.ini"});
}

}  // namespace
}  // namespace korvex
