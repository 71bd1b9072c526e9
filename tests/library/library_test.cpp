/*
 * Tests the component library on a freshly generated set of tables. Finding a chip moves the
 * microchips cursor, which brings elements to the record named by Elem_name and images to the one
 * named by Image_Name, and the tests read the result from those cursors. The fixture generates and
 * opens the library, and the search tests add two odd markings to it. Further tests compare
 * pictures and scripts with the leg patterns, run the generator over an existing library and
 * decode bitmaps directly.
 */
#include "library/library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "base/bmp.h"
#include "library/default_library.h"
#include "support/file_util.h"
#include "support/temp_dir.h"

namespace korvex {
namespace {

class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // createDefaultLibrary returns true when it had a table to write, so this also shows that the
    // folder started without a full set.
    ASSERT_TRUE(createDefaultLibrary(dir.path()));
    ASSERT_TRUE(lib.open(dir.path()).empty());
  }
  // Reads whatever record images stands on, so a chip or element has to be selected first. The
  // field header is taken off before the bitmap is decoded.
  Bitmap currentPicture() { return decodeBmp(decodePictureField(lib.images.cell("Image").text)); }
  // Declared before lib and therefore destroyed after it: the library is gone before its folder
  // is.
  testing::TempDir dir;
  ComponentLibrary lib;
};

TEST_F(LibraryTest, StartsOnTheFirstChipWithItsElementAndPicture) {
  EXPECT_EQ(lib.microchips.RecordCount(), 17);
  EXPECT_EQ(lib.elements.RecordCount(), 17);
  EXPECT_EQ(lib.images.RecordCount(), 17);
  EXPECT_EQ(lib.subcircuits.RecordCount(), 5);
  // Nothing has moved the cursor yet: opening alone puts it on the first marking and brings the
  // element and picture along.
  EXPECT_EQ(lib.microchips.asString("Mark"), "К155ИЕ5");
  EXPECT_EQ(lib.elements.asString("Name"), "Счётчик 4");
  EXPECT_EQ(lib.images.asString("Name"), "Счётчик 4");
  EXPECT_TRUE(lib.elementFound());
  EXPECT_TRUE(lib.pictureFound());
}

TEST_F(LibraryTest, ChipLookupRunsTheChain) {
  struct Case {
    const char* mark;
    const char* element;
    const char* inputs;
    const char* outputs;
    const char* script;
    const char* picture;
    int width, height;
    std::int64_t count, lh, hl;
  };
  // К155ЛН1 shows that the links are separate: its element is НЕ, whose picture is named Инвертор.
  // In the scripts ~ inverts an input, so Y=~1+~2 is the same function as the inverse of 1 and 2.
  for (const Case& c :
       {Case{"К155ЛА3", "2И-НЕ", "101", "010", "Y=~1+~2", "2И-НЕ", 61, 41, 4, 11, 7},
        Case{"К155ЛН1", "НЕ", "010", "010", "Y=~1", "Инвертор", 61, 41, 6, 12, 8},
        Case{"К155ЛИ6", "4И", "11011", "00100", "Y=1&2&3&4", "4И", 61, 61, 2, 18, 12},
        Case{"К155ЛА2", "8И-НЕ", "111101111", "000010000", "Y=~1+~2+~3+~4+~5+~6+~7+~8", "8И-НЕ", 61,
             101, 1, 13, 8},
        Case{"К155ЛА1", "4И-НЕ", "11011", "00100", "Y=~1+~2+~3+~4", "4И-НЕ", 61, 61, 2, 12, 8},
        Case{"К155ЛА4", "3И-НЕ", "111", "010", "Y=~1+~2+~3", "3И-НЕ", 61, 41, 3, 11, 7},
        Case{"К155ЛЕ4", "3ИЛИ-НЕ", "111", "010", "Y=~1&~2&~3", "3ИЛИ-НЕ", 61, 41, 3, 10, 7},
        Case{"К155ЛИ3", "3И", "111", "010", "Y=1&2&3", "3И", 61, 41, 3, 18, 12},
        Case{"К155ЛП5", "2ИСКЛ-ИЛИ", "101", "010", "Y=1^2", "2ИСКЛ-ИЛИ", 61, 41, 4, 15, 11}}) {
    ASSERT_TRUE(lib.findChip(c.mark)) << c.mark;
    EXPECT_EQ(lib.microchips.asInteger("Elem_Count"), c.count);
    // Compared as text, so a whole number must print without a fraction: 11 and not 11.0.
    EXPECT_EQ(lib.microchips.asString("React_Time_LH"), std::to_string(c.lh));
    EXPECT_EQ(lib.microchips.asString("React_Time_HL"), std::to_string(c.hl));
    EXPECT_EQ(lib.elements.asString("Name"), c.element);
    EXPECT_EQ(lib.elements.asString("Int_Define"), c.inputs);
    EXPECT_EQ(lib.elements.asString("Ext_Define"), c.outputs);
    EXPECT_EQ(lib.elements.asString("Script"), c.script);
    EXPECT_EQ(lib.images.asString("Name"), c.picture);
    const Bitmap b = currentPicture();
    EXPECT_EQ(b.width, c.width);
    EXPECT_EQ(b.height, c.height);
    // No leg can be here: in a picture 41 high this is row 40, and a pattern of three characters
    // ends at row 30.
    EXPECT_EQ(b.at(0, c.height - 1), 0xFFFFFFu);  // white, the transparent colour
  }
}

TEST_F(LibraryTest, NamesDifferingInCaseDoNotMatchAndMissesAreReported) {
  EXPECT_FALSE(lib.findChip("к155ла3"));
  // A failed lookup does not put the cursor back where it was.
  EXPECT_EQ(lib.microchips.position(), lib.microchips.RecordCount() - 1);  // left on the last
  ASSERT_TRUE(lib.findChip("К155ЛА3"));
  lib.microchips.Edit();
  lib.microchips.setText("Elem_name", "2и-не");
  lib.microchips.Post();
  // The element is looked up when the chip cursor moves. Going to the first chip and back makes
  // the chain run again with the edited name.
  lib.microchips.First();
  ASSERT_TRUE(lib.findChip("К155ЛА3"));
  EXPECT_FALSE(lib.elementFound());
}

TEST_F(LibraryTest, MissingPictureIsReported) {
  ASSERT_TRUE(lib.findChip("К155ЛИ1"));
  lib.elements.Edit();
  // Only the second link is broken, so the element is still found while its picture is not.
  lib.elements.setText("Image_Name", "Нет такой");
  lib.elements.Post();
  lib.microchips.First();
  ASSERT_TRUE(lib.findChip("К155ЛИ1"));
  EXPECT_TRUE(lib.elementFound());
  EXPECT_FALSE(lib.pictureFound());
}

TEST_F(LibraryTest, MarkingSearchIsASubstringTestFromTheFirstChip) {
  EXPECT_TRUE(lib.searchChip("ЛИ"));
  EXPECT_EQ(lib.microchips.asString("Mark"), "К155ЛИ1");
  EXPECT_TRUE(lib.searchChip("ЛИ"));  // again from the first: the same chip
  EXPECT_EQ(lib.microchips.asString("Mark"), "К155ЛИ1");
  // Moves off the first chip, so that position 0 after the failed search shows that the search
  // itself went back there.
  lib.microchips.Next();
  EXPECT_FALSE(lib.searchChip("ЛЖ"));
  EXPECT_EQ(lib.microchips.position(), 0);
  // An empty pattern is a miss, although as a substring it would be in every marking.
  EXPECT_FALSE(lib.searchChip(""));
}

struct SearchCase {
  const char* name;
  const char* pattern;
  const char* found;  // nullptr: not found, the cursor back on the first chip
};
// Cases print as their names.
void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds only the parameter. TestWithParam would bring in a second Test base
// beside the one from LibraryTest.
class ChipSearchTest : public LibraryTest, public ::testing::WithParamInterface<SearchCase> {
 protected:
  void SetUp() override {
    // The base SetUp opens the library, so it has to run before records can be added.
    LibraryTest::SetUp();
    // One marking typed in lower case, one with Latin letters, as users of a library do.
    lib.microchips.AppendRecord("ла3");
    lib.microchips.AppendRecord("K155TM2");  // Latin K, T and M
  }
};

TEST_P(ChipSearchTest, FindsTheFirstMatchingChip) {
  const SearchCase& c = GetParam();
  // Moves the cursor on before the search, as the result must not depend on where it stands.
  lib.microchips.Next();
  EXPECT_EQ(lib.searchChip(c.pattern), c.found != nullptr);
  if (c.found) {
    EXPECT_EQ(lib.microchips.asString("Mark"), c.found);
  } else {
    EXPECT_EQ(lib.microchips.position(), 0);
  }
}

// A match as typed wins over a folded one: "ла3" finds the marking ла3, although К155ЛА3 comes
// earlier and matches once folded. "ЛA" with a Latin A matches nothing as typed, so the first
// folded match, К155ЛА1, is taken.
INSTANTIATE_TEST_SUITE_P(
    Patterns, ChipSearchTest,
    ::testing::Values(SearchCase{"AsTyped", "155ЛН", "К155ЛН1"},
                      SearchCase{"LowerCase", "ли", "К155ЛИ1"},
                      SearchCase{"MixedCase", "лИ6", "К155ЛИ6"},
                      SearchCase{"LatinCapitalLookAlikes", "K155ЛE1", "К155ЛЕ1"},
                      SearchCase{"LatinSmallLookAlikes", "k155лa3", "К155ЛА3"},
                      SearchCase{"CyrillicPatternFindsLatinMarking", "тм2", "K155TM2"},
                      SearchCase{"TypedMatchComesBeforeAFoldedEarlierOne", "ла3", "ла3"},
                      SearchCase{"FoldedMatchIsTheFirstInOrder", "ЛA", "К155ЛА1"},
                      SearchCase{"LatinLetterWithoutLookAlike", "LA3", nullptr},
                      SearchCase{"NoSuchMarking", "ЛЖ", nullptr},
                      SearchCase{"EmptyPattern", "", nullptr}),
    [](const ::testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

TEST(SearchFold, UpperCasesAndMapsLookAlikes) {
  // These eleven Latin letters turn into the Cyrillic capitals that look like them. Other letters
  // are only put in upper case, as "dz" below shows. The result is UTF-32, one unit for each
  // character.
  EXPECT_EQ(searchFold("abcehkmoptx"), U"АВСЕНКМОРТХ");
  EXPECT_EQ(searchFold("ABCEHKMOPTX"), U"АВСЕНКМОРТХ");
  EXPECT_EQ(searchFold("ёлка dz"), U"ЁЛКА DZ");
}

// Every element's picture has its legs exactly at the rows of its leg patterns, is tall enough
// for them, and the function reads exactly the inputs the pattern gives.
TEST_F(LibraryTest, PicturesAndFunctionsMatchTheLegPatterns) {
  // Pictures of the elements already visited; comparing whole bitmaps finds two elements drawn
  // alike.
  std::vector<Bitmap> seen;
  lib.elements.First();
  for (int row = 0; row < lib.elements.RecordCount(); ++row) {
    lib.elements.moveTo(row);
    const std::string in = lib.elements.asString("Int_Define");
    const std::string out = lib.elements.asString("Ext_Define");
    SCOPED_TRACE(lib.elements.asString("Name"));
    ASSERT_TRUE(lib.pictureFound());
    const Bitmap b = currentPicture();
    // Legs are ten pixels apart, starting at row 10, and the last ten rows stay free. A height of
    // 41 gives room for 3 pattern characters, 61 for 5 and 101 for 9.
    EXPECT_LE(in.size(), static_cast<std::size_t>(b.height / 10 - 1));
    EXPECT_LE(out.size(), static_cast<std::size_t>(b.height / 10 - 1));
    // Character i of a pattern stands for row 10 * (i + 1). For "101" there are legs at y 10 and
    // 30 but none at 20. Rows 0 to 9 give index -1 and are turned away by the range test.
    const auto legAt = [](const std::string& pattern, int y) {
      const int i = y / 10 - 1;
      return y % 10 == 0 && i >= 0 && i < static_cast<int>(pattern.size()) &&
             pattern[static_cast<std::size_t>(i)] == '1';
    };
    for (int y = 0; y < b.height; ++y) {
      // Equality works both ways: a missing leg fails, and so does a stray black pixel in the
      // outer column.
      EXPECT_EQ(b.at(0, y) == 0, legAt(in, y)) << "input side, y " << y;
      EXPECT_EQ(b.at(b.width - 1, y) == 0, legAt(out, y)) << "output side, y " << y;
    }
    const std::string script = lib.elements.asString("Script");
    // The function starts after "Y=", so there must be a third character to look at.
    ASSERT_GT(script.size(), 2U);
    if (script[2] == '@') {  // a subcircuit: its schematic is its function
      EXPECT_EQ(std::find(seen.begin(), seen.end(), b), seen.end());
      seen.push_back(b);
      continue;
    }
    std::string named;
    for (const char c : script.substr(2)) {
      // Each input is collected once however often the script uses it, so Y=~1+~2 gives "12".
      if (c >= '1' && c <= '8' && named.find(c) == std::string::npos) named += c;
    }
    std::sort(named.begin(), named.end());
    // Inputs are numbered from 1 without gaps: the pattern 11011 has four legs, so the script must
    // use exactly 1234.
    EXPECT_EQ(named,
              std::string("12345678")
                  .substr(0, static_cast<std::size_t>(std::count(in.begin(), in.end(), '1'))));
    EXPECT_EQ(std::count(out.begin(), out.end(), '1'), 1);
    EXPECT_EQ(std::find(seen.begin(), seen.end(), b), seen.end())
        << "the same picture as another element";
    seen.push_back(b);
  }
}

// The generator never touches a table file that is there: a library a user has changed keeps
// every byte, and only a missing table is written anew.
TEST(DefaultLibrary, ExistingTablesAreLeftByteForByte) {
  struct Case {
    const char* name;
    const char* removed;  // the table file taken away before the generator runs again
  };
  for (const Case& c :
       {Case{"whole library", nullptr}, Case{"without pictures", "elements_images.db"},
        Case{"without chips", "microchips.db"}}) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    ASSERT_TRUE(createDefaultLibrary(dir.path()));
    {
      // The inner scope destroys the library before the bytes of its files are read and the
      // generator runs.
      ComponentLibrary lib;
      ASSERT_TRUE(lib.open(dir.path()).empty());
      ASSERT_TRUE(lib.findChip("К155ЛП5"));
      lib.microchips.Delete();
      lib.microchips.AppendRecord("Моя");
      lib.elements.Edit();
      lib.elements.setText("Script", "Y=1");
      lib.elements.Post();
    }
    if (c.removed) std::filesystem::remove(dir.path() / c.removed);
    // Maps each file name in the folder to its full contents, so two calls can be compared file by
    // file.
    const auto contents = [&] {
      std::map<std::string, std::string> files;
      for (const auto& f : std::filesystem::directory_iterator(dir.path())) {
        files[f.path().filename().string()] = testing::slurp(f.path());
      }
      return files;
    };
    const auto before = contents();
    EXPECT_EQ(createDefaultLibrary(dir.path()), c.removed != nullptr);
    auto after = contents();
    if (c.removed) {
      // erase returning 1 shows that the missing table was written again. Taking it out leaves
      // just the files that must not have changed.
      EXPECT_EQ(after.erase(c.removed), 1U);
    }
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [name, bytes] : before)
      EXPECT_TRUE(after[name] == bytes) << name << " changed";
    ComponentLibrary again;
    ASSERT_TRUE(again.open(dir.path()).empty());
    // The null test has to come first, since a string_view cannot be built from a null pointer.
    const bool chipsKept = !c.removed || std::string_view(c.removed) != "microchips.db";
    // A regenerated chip table has lost the added chip and got the deleted one back; a kept table
    // shows the opposite.
    EXPECT_EQ(again.findChip("Моя"), chipsKept);
    EXPECT_EQ(again.findChip("К155ЛП5"), !chipsKept);
  }
}

TEST(Bmp, TwentyFourBitRoundTripAndPalettedFiles) {
  // 13 pixels make 39 bytes, so each row needs one byte of padding. The largest value, 0xCC1824 at
  // x 12 and y 4, still fits in 24 bits.
  Bitmap b(13, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 13; ++x)
      b.at(x, y) = static_cast<std::uint32_t>(x * 0x010203 + y * 0x300000);
  EXPECT_EQ(decodeBmp(encodeBmp24(b)), b);

  // An 8-bit top-down file with a two-colour palette.
  std::string f = "BM";
  // Appends the low n bytes of v, lowest first, as bitmap headers store numbers.
  auto put = [&](std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) f.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  put(0, 4);
  put(0, 4);
  // Offset of the pixels: 14 bytes of file header, 40 of info header and two palette entries of 4
  // bytes, 62 in all.
  put(14 + 40 + 8, 4);
  put(40, 4);
  put(3, 4);
  // A negative height means that the top row is stored first; here there are two rows.
  put(static_cast<std::uint32_t>(-2), 4);
  put(1, 2);
  put(8, 2);
  put(0, 4);
  put(0, 4);
  put(0, 4);
  put(0, 4);
  put(2, 4);
  put(0, 4);
  put(0x00FF0000, 4);  // index 0: red
  put(0x000000FF, 4);  // index 1: blue
  // Three one-byte indexes and one byte of padding. The explicit length is needed because the
  // literal contains zero bytes.
  f += std::string("\x00\x01\x00\x00", 4);
  f += std::string("\x01\x01\x00\x00", 4);
  const Bitmap p = decodeBmp(f);
  ASSERT_EQ(p.width, 3);
  EXPECT_EQ(p.at(0, 0), 0xFF0000u);
  EXPECT_EQ(p.at(1, 0), 0x0000FFu);
  // Pixel (0, 1) is blue only if the rows are read from the top; reading from the bottom would
  // swap it with the red one at (0, 0).
  EXPECT_EQ(p.at(0, 1), 0x0000FFu);
  // Cutting three bytes leaves one byte of the second row, so the data ends in the middle of it.
  EXPECT_THROW(decodeBmp(f.substr(0, f.size() - 3)), PictureError);
  EXPECT_THROW(decodeBmp("not a picture at all, not at all, no"), PictureError);
}

}  // namespace
}  // namespace korvex
