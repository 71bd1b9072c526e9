// Starting over damaged component bases: the window opens, the damage is reported by file,
// and the database windows stay closed even with the lock off.
#include <random>

#include "gui/gui_fixture.h"
#include "library/library.h"
#include "support/workbench_internals.h"

namespace korvex {
namespace {

namespace fs = std::filesystem;

// damage is run on a freshly created bases folder, and file is the name inside that folder which
// the start-up error has to quote. The library must exist first, since the second case opens it to
// alter one record.
struct StartCase {
  const char* name;
  void (*damage)(const fs::path& bases);
  const char* file;
};

class GuiDamagedBases : public ::testing::TestWithParam<StartCase> {};

TEST_P(GuiDamagedBases, StartWithAMessageAndTheDatabaseCommandsOff) {
  testing::TempDir dir;
  const fs::path bases = dir.path() / "bases";
  createDefaultLibrary(bases);
  GetParam().damage(bases);
  fs::create_directories(dir.path() / "config");
  // With LockBases left at its default the four commands would be off anyway, and the check below
  // would pass for the wrong reason. Set to 0, it leaves the damage as the cause.
  std::ofstream(dir.path() / "config" / "main.ini") << "[Main]\r\nLockBases=0\r\n";

  TForm1 w(dir.path());
  std::vector<std::string> messages;
  w.message = [&](const QString&, const QString& text) { messages.push_back(text.toStdString()); };
  w.show();
  QCoreApplication::processEvents();
  EXPECT_TRUE(w.isVisible());
  // Fatal, because the next check reads element 0; it also holds that one damaged file gives one
  // error, not a chain of them.
  ASSERT_EQ(w.startupErrors().size(), 1U);
  EXPECT_NE(w.startupErrors()[0].find("«" + (bases / GetParam().file).string() + "»"),
            std::string::npos)
      << w.startupErrors()[0];
  for (QAction* a : {w.actImages, w.actElements, w.actChipImages, w.actChips}) {
    EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
  }
  // The editor works; the chip whose picture or table is damaged is refused with a message.
  Workbench& wb = w.workbench();
  wb.addSpecialNode(ElementKind::Indicator);
  // top()[0] is the group made for the special node and its first child the indicator, so the
  // double-click acts on a part that needs no chip record.
  inside(wb).tree.selected = inside(wb).tree.top()[0]->Children[0].get();
  w.TreeView1DblClick();
  EXPECT_EQ(inside(wb).schematic.ElementCount, 1);
  // The chip's nodes are put into the tree by hand, as adding them through the library would
  // depend on the damaged tables. They become top()[1], after the special group.
  inside(wb).tree.insert(nullptr, -1, "К155ЛА3");
  inside(wb).tree.insert(inside(wb).tree.top()[1].get(), -1, "D1.1", kIconNotPlaced);
  inside(wb).tree.selected = inside(wb).tree.top()[1]->Children[0].get();
  w.TreeView1DblClick();
  // Still the one indicator: the refused chip has added nothing to the schematic.
  EXPECT_EQ(inside(wb).schematic.ElementCount, 1);
  ASSERT_EQ(messages.size(), 1U);
  EXPECT_NE(messages[0].find("Элемент D1.1 не размещён"), std::string::npos) << messages[0];
}

INSTANTIATE_TEST_SUITE_P(
    Start, GuiDamagedBases,
    ::testing::Values(StartCase{"GarbageMicrochips",
                                [](const fs::path& b) {
                                  std::string junk(8192, '\0');
                                  // A fixed seed gives the same junk on each run and platform,
                                  // since the standard fixes the output of mt19937.
                                  std::mt19937 rng(3);
                                  for (char& c : junk) c = static_cast<char>(rng());
                                  std::ofstream(b / "microchips.db", std::ios::binary) << junk;
                                },
                                "microchips.db"},
                      StartCase{"PictureLyingAboutItsSize",
                                [](const fs::path& b) {
                                  ComponentLibrary lib;
                                  lib.open(b);
                                  // locate moves the table to the record that setField then
                                  // changes; Post comes last to write the edited record.
                                  lib.images.locate(
                                      [](const Table& t) { return t.asString("Name") == "2И-НЕ"; });
                                  std::string bmp = encodeBmp24(Bitmap(61, 41));
                                  // Offset 22 is where a BMP header keeps its little-endian
                                  // height. The two low bytes become 0x1010, which claims 4112
                                  // rows over pixel data for 41.
                                  bmp[22] = 0x10;  // height 4096 with the rows of 41
                                  bmp[23] = 0x10;
                                  lib.images.setField("Image",
                                                      Cell::ofBytes(encodePictureField(bmp)));
                                  lib.images.Post();
                                },
                                "elements_images.db"}),
    [](const ::testing::TestParamInfo<StartCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace korvex
