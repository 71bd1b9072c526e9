/*
 * Defines the layouts of the four library tables and keeps the cursors of three of them in step. A
 * move in microchips calls chipMoved, which locates the element; that move calls elementMoved,
 * which finds the picture through FindPicture. The links are scroll listeners registered in the
 * constructor, so they already work during open, whose table order decides when the chain can run.
 * The rest are marking searches, with a folding that treats look-alike Latin and Cyrillic letters
 * as one, and the header wrapped around stored pictures.
 */
#include "library/library.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "base/binary.h"
#include "base/bmp.h"
#include "base/file_io.h"
#include "base/text.h"

namespace korvex {

// The key sorts by Mark, then Type, and the two named orders are what setIndexFieldNames accepts
// for this table. The static is built on the first call and the reference stays valid afterwards.
const TableDef& microchipsDef() {
  static const TableDef def{"microchips.db",
                            "microchips",
                            {{"Mark", FieldType::Text, 20},
                             {"Type", FieldType::Text, 40},
                             {"Elem_Count", FieldType::Number, 0},
                             {"Legs_Count", FieldType::Number, 0},
                             {"Elem_name", FieldType::Text, 40},
                             {"Image_name", FieldType::Text, 20},
                             {"React_Time_LH", FieldType::Number, 0},
                             {"React_Time_HL", FieldType::Number, 0},
                             {"Power", FieldType::Number, 0},
                             {"Voltage", FieldType::Number, 0},
                             {"Low_voltage", FieldType::Number, 0},
                             {"High_voltage", FieldType::Number, 0}},
                            {"Mark", "Type"},
                            {{"Mark", {"Mark"}}, {"Type", {"Type"}}},
                            {"CREATE INDEX \"Mark\" ON \"microchips\" (\"Mark\")",
                             "CREATE INDEX \"Type\" ON \"microchips\" (\"Type\")"}};
  return def;
}

const TableDef& elementsDef() {
  static const TableDef def{"elements.db",
                            "elements",
                            {{"Name", FieldType::Text, 40},
                             {"Int_Define", FieldType::Text, 100},
                             {"Ext_Define", FieldType::Text, 100},
                             {"Image_Name", FieldType::Text, 40},
                             {"Script", FieldType::Memo, 0}},
                            {"Name"},
                            {},
                            {}};
  return def;
}

const TableDef& imagesDef() {
  static const TableDef def{
      "elements_images.db",
      "elements_images",
      {{"Name", FieldType::Text, 40}, {"Image", FieldType::Graphic, 0}},
      {"Name"},
      {},
      {"CREATE INDEX \"N\" ON \"elements_images\" (\"Name\" COLLATE NOCASE)"}};
  return def;
}

const TableDef& subcircuitsDef() {
  static const TableDef def{"subcircuits.db",
                            "subcircuits",
                            {{"Name", FieldType::Text, 40},
                             {"Tree", FieldType::Graphic, 0},
                             {"Elements", FieldType::Graphic, 0},
                             {"Nets", FieldType::Graphic, 0},
                             {"Inputs", FieldType::Memo, 0},
                             {"Outputs", FieldType::Memo, 0}},
                            {"Name"},
                            {},
                            {}};
  return def;
}

ComponentLibrary::ComponentLibrary()
    : microchips(microchipsDef()),
      elements(elementsDef()),
      images(imagesDef()),
      subcircuits(subcircuitsDef()) {
  // The listeners capture this, so they are bound to this very object. onImageMoved is looked up
  // at each move and may be set later.
  microchips.addAfterScroll([this] { chipMoved(); });
  elements.addAfterScroll([this] { elementMoved(); });
  images.addAfterScroll([this] {
    if (onImageMoved) onImageMoved();
  });
}

ComponentLibrary::~ComponentLibrary() = default;

std::vector<std::string> ComponentLibrary::open(const std::filesystem::path& folder) {
  std::vector<std::string> errors;
  // microchips comes last because its first move runs the whole chain, which needs the other two
  // open. Each table has its own try, so one failure does not keep the rest closed.
  for (Table* t : {&elements, &images, &microchips}) {
    try {
      t->open(folder);
    } catch (const Error& e) {
      // A table open but refused by a listener of its first move counts as opened.
      errors.emplace_back(e.what());
    }
  }
  // The error_code overload reports a failed check as false instead of throwing, and an absent
  // file gives no message.
  std::error_code missing;
  if (std::filesystem::exists(folder / subcircuitsDef().fileName, missing)) {
    try {
      subcircuits.open(folder);
    } catch (const Error& e) {
      errors.emplace_back(e.what());
    }
  }

  // Pictures that cannot be read would only show up when placed: said at once instead.
  if (images.active()) {
    std::vector<std::string> damaged;
    // asStringAt reads without moving the cursor, so no listener runs during the check.
    for (int row = 0; row < images.RecordCount(); ++row) {
      const std::string field = images.asStringAt(row, "Image");
      if (field.empty()) continue;  // no picture yet
      try {
        // The decoded bitmap is dropped; the call is made only for the PictureError it may throw.
        decodeBmp(decodePictureField(field));
      } catch (const PictureError& e) {
        damaged.push_back("«" + clipped(images.asStringAt(row, "Name")) + "» (" + e.what() + ")");
      }
    }
    if (!damaged.empty()) {
      std::string list;
      // At most five pictures are named and the rest counted: with 7 damaged, five names are
      // followed by "и ещё 2".
      for (std::size_t i = 0; i < damaged.size() && i < 5; ++i)
        list += (i ? ", " : "") + damaged[i];
      if (damaged.size() > 5) list += " и ещё " + std::to_string(damaged.size() - 5);
      errors.push_back("Таблица «" + images.path().string() + "»: не читаются изображения (" +
                       std::to_string(damaged.size()) + "): " + list);
    }
  }

  // Tables that can be read but not changed.
  std::error_code ec;
  // A read-only folder gives one message for all the tables; only otherwise is each open table's
  // file checked.
  if (std::filesystem::is_directory(folder, ec) && !writableByUs(folder)) {
    errors.push_back("Папка «" + folder.string() + "» недоступна для записи (" + systemReason() +
                     "): базы данных нельзя изменять");
  } else {
    for (Table* t : {&elements, &images, &microchips, &subcircuits}) {
      if (t->active() && !writableByUs(t->path())) {
        errors.push_back("Таблица «" + t->path().string() + "» доступна только для чтения (" +
                         systemReason() + "): её нельзя изменять");
      }
    }
  }
  return errors;
}

void ComponentLibrary::chipMoved() {
  if (!elements.active() || microchips.RecordCount() == 0) return;
  if (elements.RecordCount() == 0) {
    elementFound_ = pictureFound_ = false;
    return;
  }
  const std::string wanted = microchips.asString("Elem_name");
  // locate fires elementMoved itself, so the picture has been looked up by the time it returns. It
  // also posts a modified element record first. On a miss the cursor ends on the last element, and
  // the picture shown is that element's.
  elementFound_ = elements.locate([&](const Table& t) { return t.asString("Name") == wanted; });
}

void ComponentLibrary::elementMoved() {
  // While starting up, the images table is not open yet and the chain stops here.
  if (!images.active()) return;
  FindPicture();
  if (onElementMoved) onElementMoved();
}

bool ComponentLibrary::FindPicture() {
  if (images.RecordCount() == 0 || elements.RecordCount() == 0) {
    pictureFound_ = false;
    return false;
  }
  const std::string wanted = elements.asString("Image_Name");
  // Staying put avoids a scan and a needless onImageMoved, and leaves an edit in progress on that
  // picture unposted.
  if (images.asString("Name") == wanted) {
    pictureFound_ = true;
    return true;
  }
  pictureFound_ = images.locate([&](const Table& t) { return t.asString("Name") == wanted; });
  return pictureFound_;
}

// The comparison is exact, including case and alphabet. Even a miss moves the cursor, to the last
// chip, and runs the chain.
bool ComponentLibrary::findChip(const std::string& mark) {
  return microchips.locate([&](const Table& t) { return t.asString("Mark") == mark; });
}

bool ComponentLibrary::searchChip(const std::string& pattern) {
  // An empty string is contained in every marking, so without this test it would match the first
  // chip.
  if (!pattern.empty()) {
    if (microchips.locate([&](const Table& t) {
          return t.asString("Mark").find(pattern) != std::string::npos;
        })) {
      return true;
    }
    // A Latin "K155" misses the Cyrillic marking above but matches here. "LA3" still does not find
    // "ЛА3", since L has no Cyrillic look-alike.
    const std::u32string folded = searchFold(pattern);
    if (microchips.locate([&](const Table& t) {
          return searchFold(t.asString("Mark")).find(folded) != std::u32string::npos;
        })) {
      return true;
    }
  }
  microchips.First();
  return false;
}

std::u32string searchFold(std::string_view text) {
  // Latin capitals A to Z, each as the Cyrillic capital it looks like, or as itself.
  static constexpr char32_t kLatin[26] = {U'А', U'В', U'С', U'D', U'Е', U'F', U'G', U'Н', U'I',
                                          U'J', U'К', U'L', U'М', U'N', U'О', U'Р', U'Q', U'R',
                                          U'S', U'Т', U'U', U'V', U'W', U'Х', U'Y', U'Z'};
  std::u32string out = toUtf32(text);
  for (char32_t& c : out) {
    // Lower case is raised first so that the next test maps it too: p becomes P, then the Cyrillic
    // Р.
    if (c >= U'a' && c <= U'z') c = c - U'a' + U'A';
    if (c >= U'A' && c <= U'Z') {
      c = kLatin[c - U'A'];
    } else if (c >= U'а' && c <= U'я') {
      c = c - U'а' + U'А';
    } else if (c >= 0x450 && c <= 0x45F) {  // ё and the other Cyrillic letters above я
      // These letters lie 0x50 above their capitals: ё, 0x451, becomes Ё, 0x401. It is not merged
      // with Е.
      c -= 0x50;
    }
  }
  return out;
}

std::string encodePictureField(const std::string& bmpFile) {
  std::string out(8, '\0');
  out[0] = 1;  // count
  // The values are little-endian: byte 0 holds the low half of the count and byte 3 the high half
  // of the type. The length replaces the last four bytes, so a 1000-byte bitmap gives a 1008-byte
  // field.
  out[3] = 1;  // type 0x0100
  out.resize(4);
  putLE(out, static_cast<std::uint32_t>(bmpFile.size()));
  return out + bmpFile;
}

std::string decodePictureField(const std::string& field) {
  if (field.size() >= 8) {
    const std::uint32_t count = getLE(field, 0, 2);
    const std::uint32_t type = getLE(field, 2, 2);
    const std::uint32_t length = getLE(field, 4);
    // The header is removed only when all three values fit. A bare bitmap begins with "BM", which
    // is not a count of 1, so it is returned whole, as is a field under 8 bytes.
    if (count == 1 && type == 0x0100 && length == field.size() - 8) return field.substr(8);
  }
  return field;
}

}  // namespace korvex
