// Component bases damaged in the ways files get damaged: each is reported by name at open,
// nothing crashes, and what is whole still works.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "base/binary.h"
#include "base/bmp.h"
#include "library/default_library.h"
#include "library/library.h"
#include "support/file_util.h"
#include "support/temp_dir.h"
#include "support/workbench_internals.h"
#include "workbench/workbench.h"

namespace korvex {
namespace {

namespace fs = std::filesystem;
using testing::slurp;
using testing::spit;

// Replaces the picture named name with bytes, through the table as the images window would.
void setPicture(const fs::path& folder, const std::string& name, const std::string& bytes) {
  // The library lives only inside this helper, so it is gone before the test opens the folder
  // itself. A failed ASSERT here returns from the helper alone; the caller carries on.
  ComponentLibrary lib;
  ASSERT_TRUE(lib.open(folder).empty());
  // locate moves the cursor to the matching record, and the edit below goes to the current record.
  // A miss has to stop here, or another picture would be overwritten.
  ASSERT_TRUE(lib.images.locate([&](const Table& t) { return t.asString("Name") == name; }))
      << name;
  lib.images.Edit();
  lib.images.setField("Image", Cell::ofBytes(bytes));
  lib.images.Post();
}

struct Damage {
  const char* name;
  // A plain function pointer: the lambdas in the list of cases can therefore capture nothing and
  // get all they need from the folder.
  void (*apply)(const fs::path& folder);
  const char* file;     // the file the message names
  const char* message;  // and what it says
  bool chipsPlace;      // whether a К155ЛА3 element can still be placed
};

class DamagedBasesTest : public ::testing::TestWithParam<Damage> {
 protected:
  // Each case damages its own freshly written library, so no case sees the damage of another.
  void SetUp() override { ASSERT_TRUE(createDefaultLibrary(dir.path())); }
  testing::TempDir dir;
};

TEST_P(DamagedBasesTest, AreReportedByNameAndNeverCrash) {
  GetParam().apply(dir.path());
  ComponentLibrary lib;
  const std::vector<std::string> errors = lib.open(dir.path());
  // One damaged table must give exactly one message, without further errors about the tables that
  // are whole. The emptiness test keeps the failure text from reading errors[0] when there is
  // none.
  ASSERT_EQ(errors.size(), 1U) << (errors.empty() ? "" : errors[0]);
  EXPECT_NE(errors[0].find("«" + (dir.path() / GetParam().file).string() + "»"), std::string::npos)
      << errors[0];
  EXPECT_NE(errors[0].find(GetParam().message), std::string::npos) << errors[0];

  // Placement works from whatever opened, or refuses with a reason.
  PlainPictures pictures;
  Workbench wb(&lib, &pictures);
  // A switch is expected to be placed in each case, whichever base is damaged.
  wb.addSpecialNode(ElementKind::Switch);
  inside(wb).tree.selected = inside(wb).tree.top()[0]->Children[0].get();
  wb.placeSelectedNode();
  EXPECT_EQ(inside(wb).schematic.ElementCount, 1);
  // active() comes first because a table that failed to open throws on cursor calls. Chips count
  // as not placeable in two ways: the chip cannot be found at all, or placing it ends in a
  // Refusal.
  if (lib.microchips.active() && lib.findChip("К155ЛА3")) {
    wb.addCurrentChip();
    inside(wb).tree.selected = inside(wb).tree.top()[0]->Children[0].get();
    try {
      wb.placeSelectedNode();
      EXPECT_TRUE(GetParam().chipsPlace);
    } catch (const Refusal& r) {
      EXPECT_FALSE(GetParam().chipsPlace) << r.what();
    }
  } else {
    EXPECT_FALSE(GetParam().chipsPlace);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Bases, DamagedBasesTest,
    ::testing::Values(
        Damage{"TruncatedElements",
               [](const fs::path& f) {
                 // The front half of the file survives, so it is reported as damaged, whereas the
                 // random bytes of the next case are reported as no database at all.
                 fs::resize_file(f / "elements.db", fs::file_size(f / "elements.db") / 2);
               },
               "elements.db", "файл повреждён", false},
        Damage{"GarbageMicrochips",
               [](const fs::path& f) {
                 std::string junk(4096, '\0');
                 // The fixed seed gives the same junk on each run.
                 std::mt19937 rng(7);
                 for (char& c : junk) c = static_cast<char>(rng());
                 spit(f / "microchips.db", junk);
               },
               "microchips.db", "файл не является базой данных", false},
        Damage{"EmptyImagesFile", [](const fs::path& f) { spit(f / "elements_images.db", ""); },
               "elements_images.db", "в файле нет таблицы «elements_images»", false},
        Damage{"MicrochipsWithoutElemName",
               [](const fs::path& f) {
                 fs::remove(f / "microchips.db");
                 TableDef def = microchipsDef();
                 // Removes the fifth field, which has to be Elem_name for the expected message to
                 // hold. Reordering the fields of microchipsDef means changing this offset.
                 def.fields.erase(def.fields.begin() + 4);
                 // An index that names a removed column could not be created, so the index
                 // statements go too.
                 def.indexSql.clear();
                 Table::create(def, f);
               },
               "microchips.db", "нет поля Elem_name", false},
        // The field's header gives a length that is not the field's: read as a bare bitmap,
        // which it is not.
        Damage{"PictureFieldHeaderLiesAboutItsLength",
               [](const fs::path& f) {
                 Bitmap b(61, 41);
                 std::string field = encodePictureField(encodeBmp24(b));
                 // Byte 4 is the low byte of the little-endian length in the eight-byte header.
                 // Adding 100 wraps modulo 256 but can never give the old byte back, so the length
                 // is sure to be wrong.
                 field[4] = static_cast<char>(field[4] + 100);
                 setPicture(f, "2И-НЕ", field);
               },
               "elements_images.db",
               "не читаются изображения (1): «2И-НЕ» (не файл точечного рисунка", false},
        // The bitmap says it is far larger than the data it holds.
        Damage{"BitmapHeaderLiesAboutItsSize",
               [](const fs::path& f) {
                 std::string bmp = encodeBmp24(Bitmap(61, 41));
                 // The width is little-endian from byte 18: 0xE8 + 0x03 * 256 = 232 + 768 = 1000.
                 // Rows of 3000 bytes times 41 would need 123000 bytes, while 61 pixels take 184
                 // padded bytes a row, 7544 in all.
                 bmp[18] = static_cast<char>(0xE8);  // width 1000
                 bmp[19] = 0x03;
                 // The field is encoded after the change, so its own header is right and the error
                 // comes from reading the bitmap.
                 setPicture(f, "2И-НЕ", encodePictureField(bmp));
               },
               "elements_images.db", "«2И-НЕ» (точечный рисунок повреждён: не хватает данных)",
               false}),
    [](const ::testing::TestParamInfo<Damage>& i) { return std::string(i.param.name); });

TEST(DamagedBases, RandomDamageIsReportedAndNeverCrashes) {
  testing::TempDir dir;
  ASSERT_TRUE(createDefaultLibrary(dir.path() / "whole"));
  std::mt19937 rng(2024);
  const char* files[] = {"microchips.db", "elements.db", "elements_images.db"};
  int reported = 0;
  for (int round = 0; round < 150; ++round) {
    const fs::path folder = dir.path() / ("r" + std::to_string(round));
    fs::create_directories(folder);
    for (const char* f : files) fs::copy_file(dir.path() / "whole" / f, folder / f);
    const fs::path victim = folder / files[rng() % 3];
    std::string bytes = slurp(victim);
    if (rng() % 2) {
      // The new length is between 0 and one less than the old, so this branch always shortens the
      // file and may empty it.
      bytes.resize(rng() % bytes.size());
    } else {
      // The limit is at least 1, so one byte or more is written. It is drawn again on each pass
      // and never exceeds 40.
      for (int k = 0; k < 1 + static_cast<int>(rng() % 40); ++k)
        bytes[rng() % bytes.size()] = static_cast<char>(rng());
    }
    spit(victim, bytes);
    ComponentLibrary lib;
    // Damage may fall where opening does not notice it, so a round without errors is accepted. An
    // error that is given must name the folder.
    const auto errors = lib.open(folder);
    reported += errors.empty() ? 0 : 1;
    for (const auto& e : errors) EXPECT_NE(e.find(folder.string()), std::string::npos) << e;
    PlainPictures pictures;
    Workbench wb(&lib, &pictures);
    // A damaged table may open with no records, and then there is no current chip to add.
    if (lib.microchips.active() && lib.microchips.RecordCount() > 0) {
      try {
        wb.addCurrentChip();
        // When the first top node has no children, placing is tried with a null selection.
        inside(wb).tree.selected = inside(wb).tree.top()[0]->Children.empty()
                                       ? nullptr
                                       : inside(wb).tree.top()[0]->Children[0].get();
        wb.placeSelectedNode();
      } catch (const Error&) {
      }
    }
    fs::remove_all(folder);
  }
  // Without this the test would pass even if no round had found any damage.
  EXPECT_GT(reported, 0);
}

// Permission bits do not stop root: the check then runs as an unprivileged user in a child.
int asUnprivileged(const std::function<bool()>& check) {
  // Returns 0 when the check holds, 1 when it does not, 3 when the child could not give up its
  // rights and 4 when it did not exit normally, as after a signal.
  if (::geteuid() != 0) return check() ? 0 : 1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The order matters: once the user is changed, the process may no longer change its groups.
    // _exit ends the child without running the exit handlers and destructors inherited from the
    // test program.
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    ::_exit(check() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 4;
}

TEST(DamagedBases, ReadOnlyFolderOrFileIsReportedAndTheTablesStillRead) {
  testing::TempDir dir;
  const fs::path folder = dir.path() / "bases";
  ASSERT_TRUE(createDefaultLibrary(folder));
  ::chmod(dir.path().c_str(), 0755);
  // The files themselves are writable, which leaves the folder as the only obstacle in the first
  // check.
  for (const auto& e : fs::directory_iterator(folder)) ::chmod(e.path().c_str(), 0666);
  ::chmod(folder.c_str(), 0555);
  const auto check = [&](const std::string& wanted) {
    // wanted is captured by value because the returned lambda outlives this call; folder belongs
    // to the test and can be held by reference.
    return [&folder, wanted] {
      ComponentLibrary lib;
      const auto errors = lib.open(folder);
      return errors.size() == 1 && errors[0].find(wanted) != std::string::npos &&
             lib.microchips.RecordCount() > 0 && lib.findChip("К155ЛА3");
    };
  };
  EXPECT_EQ(asUnprivileged(check("Папка «" + folder.string() + "» недоступна для записи")), 0);
  ::chmod(folder.c_str(), 0777);
  ::chmod((folder / "elements.db").c_str(), 0444);
  EXPECT_EQ(asUnprivileged(check("Таблица «" + (folder / "elements.db").string() +
                                 "» доступна только для чтения")),
            0);
}

}  // namespace
}  // namespace korvex
