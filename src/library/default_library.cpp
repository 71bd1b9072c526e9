/*
 * Draws the pictures and writes the tables of a starter library into a folder. Constant rows
 * describe the simple gates, and defaultSubcircuits() supplies the larger parts; both feed the
 * same tables. Records are joined by name: a chip names its element, and an element names its
 * picture. drawGate() and drawChipBox() place legs from strings of 0 and 1, the same strings that
 * are stored with the elements, so picture and definition agree. createDefaultLibrary() ties this
 * together and leaves a table alone when its file already exists.
 */
#include "library/default_library.h"

#include <algorithm>
#include <array>

#include "base/bmp.h"
#include "base/text.h"
#include "library/default_subcircuits.h"
#include "library/library.h"
#include "model/subcircuit.h"

namespace korvex {
namespace {

constexpr std::uint32_t kInk = 0x000000;

// Fills the whole rectangle between the two corners, ends included and in either order, so it
// gives a line only when the points share an x or a y. Pixels outside the bitmap are skipped,
// which callers may rely on.
void line(Bitmap& b, int x0, int y0, int x1, int y1) {
  for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x) {
    for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y) {
      if (x >= 0 && y >= 0 && x < b.width && y < b.height) b.at(x, y) = kInk;
    }
  }
}

// 5 x 7 glyphs, one row per entry, bit 4 leftmost.
constexpr std::array<std::uint8_t, 7> kAmpersand = {0x0C, 0x12, 0x14, 0x08, 0x15, 0x12, 0x0D};
constexpr std::array<std::uint8_t, 7> kOne = {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E};
constexpr std::array<std::uint8_t, 7> kEquals = {0x00, 0x00, 0x1F, 0x00, 0x1F, 0x00, 0x00};

// Any character other than & and = is drawn as 1, so gate labels can use only these three.
const std::array<std::uint8_t, 7>& glyphOf(char c) {
  switch (c) {
    case '&':
      return kAmpersand;
    case '=':
      return kEquals;
    default:
      return kOne;
  }
}

// Paints set bits only, as scale by scale squares, and leaves the background as it is. Unlike
// line() it does not clip: the caller must keep 5 * scale by 7 * scale pixels inside the bitmap.
void glyph(Bitmap& b, const std::array<std::uint8_t, 7>& g, int left, int top, int scale) {
  for (int r = 0; r < 7; ++r) {
    for (int c = 0; c < 5; ++c) {
      if (!(g[static_cast<std::size_t>(r)] & (0x10 >> c))) continue;
      for (int dy = 0; dy < scale; ++dy) {
        for (int dx = 0; dx < scale; ++dx) b.at(left + c * scale + dx, top + r * scale + dy) = kInk;
      }
    }
  }
}

// 5 x 7 glyphs for names and pin labels, bit 4 leftmost; lower case is drawn as upper case and
// the Cyrillic letters that look like Latin ones as those.
struct Glyph {
  char32_t c;
  std::array<std::uint8_t, 7> rows;
};
constexpr Glyph kFont[] = {
    {U'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {U'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {U'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {U'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {U'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {U'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {U'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {U'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {U'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {U'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {U'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {U'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {U'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {U'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {U'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {U'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {U'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},
    {U'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {U'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {U'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {U'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
    {U'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {U'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
    {U'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {U'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {U'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {U'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}},
    {U'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {U'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {U'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {U'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {U'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {U'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}},
    {U'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {U'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}},
    {U'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {U'Б', {0x1F, 0x10, 0x10, 0x1E, 0x11, 0x11, 0x1E}},
    {U'Г', {0x1F, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10}},
    {U'Д', {0x06, 0x0A, 0x0A, 0x0A, 0x0A, 0x1F, 0x11}},
    {U'Ж', {0x15, 0x15, 0x15, 0x0E, 0x15, 0x15, 0x15}},
    {U'З', {0x0E, 0x11, 0x01, 0x06, 0x01, 0x11, 0x0E}},
    {U'И', {0x11, 0x11, 0x13, 0x15, 0x19, 0x11, 0x11}},
    {U'Й', {0x0A, 0x04, 0x11, 0x13, 0x15, 0x19, 0x11}},
    {U'Л', {0x07, 0x09, 0x09, 0x09, 0x09, 0x09, 0x11}},
    {U'П', {0x1F, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11}},
    {U'У', {0x11, 0x11, 0x11, 0x0F, 0x01, 0x11, 0x0E}},
    {U'Ф', {0x04, 0x0E, 0x15, 0x15, 0x15, 0x0E, 0x04}},
    {U'Ц', {0x12, 0x12, 0x12, 0x12, 0x12, 0x1F, 0x01}},
    {U'Ч', {0x11, 0x11, 0x11, 0x0F, 0x01, 0x01, 0x01}},
    {U'Ш', {0x15, 0x15, 0x15, 0x15, 0x15, 0x15, 0x1F}},
    {U'Щ', {0x15, 0x15, 0x15, 0x15, 0x15, 0x1F, 0x01}},
    {U'Ъ', {0x18, 0x08, 0x08, 0x0E, 0x09, 0x09, 0x0E}},
    {U'Ы', {0x11, 0x11, 0x11, 0x1D, 0x13, 0x13, 0x1D}},
    {U'Ь', {0x10, 0x10, 0x10, 0x1E, 0x11, 0x11, 0x1E}},
    {U'Э', {0x0E, 0x11, 0x01, 0x07, 0x01, 0x11, 0x0E}},
    {U'Ю', {0x12, 0x15, 0x15, 0x1D, 0x15, 0x15, 0x12}},
    {U'Я', {0x0F, 0x11, 0x11, 0x0F, 0x05, 0x09, 0x11}},
    {U'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {U'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {U'_', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F}},
};

// Returns a pointer into the constant font, or null for a character it lacks. Folding to upper
// case must come first, because the look-alike cases list capitals only: Cyrillic 'к' becomes 'К'
// and then Latin 'K'. A new Cyrillic letter needs either a case here or its own row in kFont.
const std::array<std::uint8_t, 7>* fontGlyph(char32_t c) {
  if (c >= U'a' && c <= U'z') c = c - U'a' + U'A';
  if (c >= U'а' && c <= U'я') c = c - U'а' + U'А';
  switch (c) {
    case U'А':
      c = U'A';
      break;
    case U'В':
      c = U'B';
      break;
    case U'Е':
      c = U'E';
      break;
    case U'К':
      c = U'K';
      break;
    case U'М':
      c = U'M';
      break;
    case U'Н':
      c = U'H';
      break;
    case U'О':
      c = U'O';
      break;
    case U'Р':
      c = U'P';
      break;
    case U'С':
      c = U'C';
      break;
    case U'Т':
      c = U'T';
      break;
    case U'Х':
      c = U'X';
      break;
    default:
      break;
  }
  for (const Glyph& g : kFont) {
    if (g.c == c) return &g.rows;
  }
  return nullptr;
}

// Five glyph columns and one blank column.
constexpr int kAdvance = 6;

// U+0304 is the combining macron and U+0305 the combining overline; both follow the character they
// mark.
bool combiningBar(char32_t c) { return c == 0x0304 || c == 0x0305; }

// The body's outline, corners included.
void frame(Bitmap& b, int left, int top, int right, int bottom) {
  line(b, left, top, right, top);
  line(b, left, bottom, right, bottom);
  line(b, left, top, left, bottom);
  line(b, right, top, right, bottom);
}

// Counts characters, not UTF-8 bytes, and leaves out the gap after the last one: three characters
// take 3 * 6 - 1 = 17 pixels, empty text takes 0. Bars add no width, which matches text().
int textWidth(std::string_view text) {
  int n = 0;
  for (char32_t c : toUtf32(text)) n += combiningBar(c) ? 0 : 1;
  return n * kAdvance - (n ? 1 : 0);
}

// Text from (left, top), 7 pixels high; a combining macron or overline bars the glyph before
// it, unknown characters show as a box.
void text(Bitmap& b, std::string_view s, int left, int top) {
  int x = left;
  for (char32_t c : toUtf32(s)) {
    if (combiningBar(c)) {
      // x has already moved past the barred glyph, so x - 6 to x - 2 are its five columns. The bar
      // lies two pixels above the text and needs that room free.
      line(b, x - kAdvance, top - 2, x - 2, top - 2);
      continue;
    }
    if (c != U' ') {
      if (const auto* g = fontGlyph(c)) {
        glyph(b, *g, x, top, 1);
      } else {
        line(b, x, top, x + 4, top);
        line(b, x, top + 6, x + 4, top + 6);
        line(b, x, top, x, top + 6);
        line(b, x + 4, top, x + 4, top + 6);
      }
    }
    // Spaces and boxes advance just like glyphs; otherwise textWidth() would no longer match what
    // is drawn.
    x += kAdvance;
  }
}

// In `inputs` and `outputs` the character at index i stands for the height (i + 1) * 10, and '1'
// puts a leg there: "101" has legs at 10 and 30. `image` must equal the name of an ImageRow.
struct ElementRow {
  const char* name;
  const char* inputs;
  const char* outputs;
  const char* image;
  const char* script;
};

// The leg strings repeat those of the element that uses the picture and must be changed together
// with them. The height leaves room for the last position: 3 positions need 41 pixels, 5 need 61
// and 9 need 101.
struct ImageRow {
  const char* name;
  int width, height;
  const char* inputs;
  const char* outputs;
  const char* label;
  bool inverted;
};

// `element` must equal the name of an ElementRow; lh and hl go into the React_Time_LH and
// React_Time_HL fields.
struct ChipRow {
  const char* mark;
  double count;
  const char* element;
  double lh, hl;
};

// In the scripts a number is an input, ~ negates, & is AND, + is OR and ^ is exclusive OR.
// Inverting gates are written with the negation moved onto the inputs, so 2И-НЕ is ~1+~2 instead
// of a negated 1&2.
constexpr ElementRow kElements[] = {
    {"НЕ", "010", "010", "Инвертор", "Y=~1"},
    {"2И-НЕ", "101", "010", "2И-НЕ", "Y=~1+~2"},
    {"2ИЛИ-НЕ", "101", "010", "2ИЛИ-НЕ", "Y=~1&~2"},
    {"2И", "101", "010", "2И", "Y=1&2"},
    {"2ИЛИ", "101", "010", "2ИЛИ", "Y=1+2"},
    {"4И", "11011", "00100", "4И", "Y=1&2&3&4"},
    {"8И-НЕ", "111101111", "000010000", "8И-НЕ", "Y=~1+~2+~3+~4+~5+~6+~7+~8"},
    {"4И-НЕ", "11011", "00100", "4И-НЕ", "Y=~1+~2+~3+~4"},
    {"3И-НЕ", "111", "010", "3И-НЕ", "Y=~1+~2+~3"},
    {"3ИЛИ-НЕ", "111", "010", "3ИЛИ-НЕ", "Y=~1&~2&~3"},
    {"3И", "111", "010", "3И", "Y=1&2&3"},
    {"2ИСКЛ-ИЛИ", "101", "010", "2ИСКЛ-ИЛИ", "Y=1^2"},
};

constexpr ImageRow kImages[] = {
    {"Инвертор", 61, 41, "010", "010", "1", true},
    {"2И-НЕ", 61, 41, "101", "010", "&", true},
    {"2ИЛИ-НЕ", 61, 41, "101", "010", "1", true},
    {"2И", 61, 41, "101", "010", "&", false},
    {"2ИЛИ", 61, 41, "101", "010", "1", false},
    {"4И", 61, 61, "11011", "00100", "&", false},
    {"8И-НЕ", 61, 101, "111101111", "000010000", "&", true},
    {"4И-НЕ", 61, 61, "11011", "00100", "&", true},
    {"3И-НЕ", 61, 41, "111", "010", "&", true},
    {"3ИЛИ-НЕ", 61, 41, "111", "010", "1", true},
    {"3И", 61, 41, "111", "010", "&", false},
    {"2ИСКЛ-ИЛИ", 61, 41, "101", "010", "=1", false},
};

constexpr ChipRow kChips[] = {
    {"К155ЛА3", 4, "2И-НЕ", 11, 7}, {"К155ЛЕ1", 4, "2ИЛИ-НЕ", 12, 8},
    {"К155ЛН1", 6, "НЕ", 12, 8},    {"К155ЛИ1", 4, "2И", 18, 12},
    {"К155ЛЛ1", 4, "2ИЛИ", 14, 14}, {"К155ЛИ6", 2, "4И", 18, 12},
    {"К155ЛА2", 1, "8И-НЕ", 13, 8}, {"К155ЛА1", 2, "4И-НЕ", 12, 8},
    {"К155ЛА4", 3, "3И-НЕ", 11, 7}, {"К155ЛЕ4", 3, "3ИЛИ-НЕ", 10, 7},
    {"К155ЛИ3", 3, "3И", 18, 12},   {"К155ЛП5", 4, "2ИСКЛ-ИЛИ", 15, 11},
};

}  // namespace

Bitmap drawGate(int width, int height, const std::string& inputs, const std::string& outputs,
                std::string_view label, bool inverted) {
  Bitmap b(width, height, 0xFFFFFF);
  // The body stops 10 pixels short of both sides, and those margins hold the legs. At width 61 it
  // spans x = 10 to 50.
  const int left = 10, right = width - 11, top = 2, bottom = height - 3;
  frame(b, left, top, right, bottom);
  // Glyphs of 10 pixels with 2 between them, centred over the body.
  const int labelWidth = static_cast<int>(label.size()) * 12 - 2;
  for (std::size_t k = 0; k < label.size(); ++k) {
    // The label "=1" is 2 * 12 - 2 = 22 pixels wide, so in a picture 61 wide it starts at 30 - 11
    // = 19. Length is counted in bytes, which suits the one-byte characters glyphOf() knows.
    glyph(b, glyphOf(label[k]), (left + right) / 2 - labelWidth / 2 + static_cast<int>(k) * 12,
          top + 4, 2);
  }
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const int y = static_cast<int>(i + 1) * 10;
    if (inputs[i] == '1') line(b, 0, y, left, y);
  }
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    if (outputs[i] != '1') continue;
    const int y = static_cast<int>(i + 1) * 10;
    int from = right;
    if (inverted) {
      // A small circle just outside the body marks the inverting output.
      const int cx = right + 4, r = 3;
      for (int dy = -r - 1; dy <= r + 1; ++dy) {
        for (int dx = -r - 1; dx <= r + 1; ++dx) {
          const int d2 = dx * dx + dy * dy;
          // Keeps squared distances from 5 to 11, a ring about 3 pixels in radius with an empty
          // middle. Its leftmost pixel is right + 1, so it touches the body without covering the
          // outline.
          if (d2 >= (r - 1) * (r - 1) + 1 && d2 <= r * r + 2) b.at(cx + dx, y + dy) = kInk;
        }
      }
      // The leg starts beyond the circle: at width 61 the centre is 54 and the leg runs from 58 to
      // 60.
      from = cx + r + 1;
    }
    line(b, from, y, width - 1, y);
  }
  return b;
}

// Sizes the box from its texts, unlike drawGate(), whose caller gives the size. Labels are matched
// to legs by counting the '1' characters, not by position; a leg without a label is drawn bare.
Bitmap drawChipBox(std::string_view name, const std::string& inputs, const std::string& outputs,
                   const std::vector<std::string>& inputLabels,
                   const std::vector<std::string>& outputLabels) {
  const auto widest = [](const std::vector<std::string>& labels) {
    int w = 0;
    for (const std::string& l : labels) w = std::max(w, textWidth(l));
    return w;
  };
  // The 8 spare pixels cover the label margins at both sides and a gap between the two columns of
  // labels.
  const int labels = widest(inputLabels) + widest(outputLabels) + 8;
  const int body = std::max({textWidth(name) + 6, labels, 30});
  // Adds the two leg margins and rounds up to a multiple of 10 plus 1, the form of the gate
  // pictures' widths. A body of 34 gives 63 / 10 * 10 + 1 = 61; one of 30 gives 51.
  const int width = (body + 20 + 9) / 10 * 10 + 1;
  const int rows = static_cast<int>(std::max(inputs.size(), outputs.size()));
  // The longer leg string sets the height: four positions give (4 + 3) * 10 + 1 = 71.
  const int height = (rows + 3) * 10 + 1;
  Bitmap b(width, height, 0xFFFFFF);
  const int left = 10, right = width - 11, top = 2, bottom = height - 3;
  frame(b, left, top, right, bottom);
  // The name takes the height of the first leg position, so leg strings should begin with '0', as
  // pattern() in createDefaultLibrary() makes them.
  text(b, name, (left + right + 1) / 2 - textWidth(name) / 2, top + 3);
  int in = 0, out = 0;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (inputs[i] != '1') continue;
    const int y = static_cast<int>(i + 1) * 10;
    line(b, 0, y, left, y);
    // The counter moves on even when labels run out, so label k belongs to the k-th leg from the
    // top. Starting 3 pixels above the leg centres the 7-pixel text on it.
    if (static_cast<std::size_t>(in) < inputLabels.size())
      text(b, inputLabels[static_cast<std::size_t>(in)], left + 3, y - 3);
    ++in;
  }
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    if (outputs[i] != '1') continue;
    const int y = static_cast<int>(i + 1) * 10;
    line(b, right, y, width - 1, y);
    if (static_cast<std::size_t>(out) < outputLabels.size()) {
      const std::string& l = outputLabels[static_cast<std::size_t>(out)];
      // Output labels are aligned to the right, ending just inside the body's edge.
      text(b, l, right - 2 - textWidth(l), y - 3);
    }
    ++out;
  }
  return b;
}

// Lists the same chips that createDefaultLibrary() puts into the microchips table, in the same
// order: gates first, then subcircuits.
std::vector<std::string> defaultChipMarks() {
  std::vector<std::string> marks;
  for (const ChipRow& r : kChips) marks.emplace_back(r.mark);
  for (const DefaultSubcircuit& c : defaultSubcircuits()) marks.push_back(c.mark);
  return marks;
}

// Returns true when at least one table was written. Calling it on a complete folder changes no
// table and returns false, and a missing table is restored without touching the others, except
// that subcircuits depend on the elements table.
bool createDefaultLibrary(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  bool wrote = false;
  // Creates and fills one table's file unless it is already there.
  const auto fill = [&](const TableDef& def, auto&& rows) {
    // Existing files are never overwritten, so a user's edited tables survive.
    if (std::filesystem::exists(folder / def.fileName)) return;
    Table::create(def, folder);
    Table t(def);
    t.open(folder);
    rows(t);
    wrote = true;
  };
  // One list serves all the tables below, and its element names are the keys that link their
  // records.
  const std::vector<DefaultSubcircuit> subcircuits = defaultSubcircuits();
  // pattern(3) is "0111": the leading 0 keeps the row with the chip's name free of legs.
  const auto pattern = [](std::size_t legs) { return "0" + std::string(legs, '1'); };
  // The subcircuits' schematics go only with the elements that name them.
  const bool freshElements = !std::filesystem::exists(folder / elementsDef().fileName);
  fill(elementsDef(), [&](Table& t) {
    for (const ElementRow& r : kElements) {
      t.AppendRecord(r.name);
      t.setText("Int_Define", r.inputs);
      t.setText("Ext_Define", r.outputs);
      t.setText("Image_Name", r.image);
      t.setText("Script", r.script);
      t.Post();
    }
    for (const DefaultSubcircuit& c : subcircuits) {
      t.AppendRecord(c.element);
      t.setText("Int_Define", pattern(c.inputLabels.size()));
      t.setText("Ext_Define", pattern(c.outputLabels.size()));
      // The picture is stored in the images table under the element's own name, so the name serves
      // as the reference too.
      t.setText("Image_Name", c.element);
      t.setText("Script", subcircuitScriptLine(c.element));
      t.Post();
    }
  });
  fill(imagesDef(), [&](Table& t) {
    for (const ImageRow& r : kImages) {
      t.AppendRecord(r.name);
      const Bitmap pic = drawGate(r.width, r.height, r.inputs, r.outputs, r.label, r.inverted);
      // The picture is first encoded as a 24-bit BMP and then wrapped in the form the field
      // stores.
      t.setField("Image", Cell::ofBytes(encodePictureField(encodeBmp24(pic))));
      t.Post();
    }
    for (const DefaultSubcircuit& c : subcircuits) {
      t.AppendRecord(c.element);
      // Uses the same leg patterns as the element records above; a difference would draw legs
      // where the element has none.
      const Bitmap pic = drawChipBox(c.element, pattern(c.inputLabels.size()),
                                     pattern(c.outputLabels.size()), c.inputLabels, c.outputLabels);
      t.setField("Image", Cell::ofBytes(encodePictureField(encodeBmp24(pic))));
      t.Post();
    }
  });
  fill(microchipsDef(), [&](Table& t) {
    for (const ChipRow& r : kChips) {
      t.AppendRecord(r.mark);
      t.setText("Type", "ТТЛ");
      t.setField("Elem_Count", Cell::ofNumber(r.count));
      // The gate chips all get 14 legs here, while subcircuit chips bring their own number.
      t.setField("Legs_Count", Cell::ofNumber(14));
      t.setText("Elem_name", r.element);
      t.setField("React_Time_LH", Cell::ofNumber(r.lh));
      t.setField("React_Time_HL", Cell::ofNumber(r.hl));
      t.Post();
    }
    for (const DefaultSubcircuit& c : subcircuits) {
      t.AppendRecord(c.mark);
      t.setText("Type", "ТТЛ");
      t.setField("Elem_Count", Cell::ofNumber(c.count));
      t.setField("Legs_Count", Cell::ofNumber(c.legs));
      t.setText("Elem_name", c.element);
      t.setField("React_Time_LH", Cell::ofNumber(0));
      t.setField("React_Time_HL", Cell::ofNumber(0));
      t.Post();
    }
  });
  // With an elements table already in place the subcircuits are skipped even if their file is
  // absent, as that table may not name them. fill() still checks for the file itself.
  if (freshElements) {
    fill(subcircuitsDef(), [&](Table& t) {
      for (const DefaultSubcircuit& c : subcircuits) {
        t.AppendRecord(c.element);
        t.setField("Tree", Cell::ofBytes(c.tree));
        t.setField("Elements", Cell::ofBytes(c.elements));
        t.setField("Nets", Cell::ofBytes(c.nets));
        t.Post();
      }
    });
  }
  return wrote;
}

}  // namespace korvex
