/*
 * Turns a schematic into the bytes of its three files and back, and reads or replaces those files
 * as one set under a journal. A save runs encodeSchematic and then writeSchematicFiles; a load
 * runs readSchematicFiles, which first settles an interrupted save, and then decodeSchematic,
 * which works on bytes alone and uses the base only to name files in messages. The base normally
 * still ends in the dot of the chosen name, so the endings are added without one.
 */
#include "format/schematic_format.h"

#include <algorithm>
#include <cstring>

#include "base/binary.h"
#include "base/error.h"
#include "base/file_io.h"
#include "base/file_set.h"
#include "base/text.h"

namespace korvex {
namespace {

namespace fs = std::filesystem;

// An element record is X at 0, Y at 4, the name's length at 8, its 20 bytes at 9, three zero bytes
// at 29, TimeHL at 32 and TimeLH at 36; encodeSchematic and decodeSchematic both rely on these
// places.
constexpr std::size_t kElementRecord = 40;
constexpr std::size_t kNetRecord = 8;
constexpr std::size_t kNameBytes = 20;
constexpr std::size_t kShown = 5;

// The tree file's lines with their depths.
std::vector<TreeLine> readTree(const std::string& bytes, const fs::path& file) {
  std::vector<TreeLine> out;
  std::size_t previous = 0;
  for (const std::string& raw : splitLines(bytes)) {
    std::size_t depth = 0;
    while (depth < raw.size() && (raw[depth] == '\t' || raw[depth] == ' ')) ++depth;
    if (depth == raw.size()) {
      // A blank line is a node of blank text, as a chip of empty marking is written: its tabs
      // are its depth and what follows them its text, so that the lines under it stay its own.
      depth = 0;
      while (depth < raw.size() && raw[depth] == '\t') ++depth;
    }
    std::string text = fromCp1251(raw.substr(depth));
    // Depths 0, 1, 3 are refused at the third line, while 0, 1, 2, 0 pass, as a line may go back
    // up by several levels at once.
    if (out.empty()) {
      depth = 0;  // the first line is a top-level node whatever its depth
    } else if (depth > previous + 1) {
      throw FileError("Файл " + quotedFile(file) + ": уровень " + std::to_string(depth) +
                      " у строки «" + clipped(text) + "» больше предыдущего более чем на один");
    }
    previous = depth;
    out.push_back({depth, std::move(text)});
  }
  return out;
}

std::optional<std::string> cutRecord(const std::string& bytes, std::size_t record,
                                     const fs::path& file) {
  // With 40-byte records, 85 bytes leave a tail of 5: the two whole records are still read and the
  // text returned tells of the rest.
  const std::size_t tail = bytes.size() % record;
  if (!tail) return std::nullopt;
  return "Файл " + quotedFile(file) + " обрывается посреди записи: последние " +
         std::to_string(tail) + " байт (неполная запись из " + std::to_string(record) +
         ") пропущены";
}

}  // namespace

std::string quotedFile(const fs::path& p) { return "«" + p.string() + "»"; }

std::string firstFewOf(const std::vector<std::string>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size() && i < kShown; ++i) out += (i ? ", " : "") + items[i];
  if (items.size() > kShown) out += " и ещё " + std::to_string(items.size() - kShown);
  return out;
}

fs::path schematicBaseOf(const fs::path& chosen) {
  const std::string name = chosen.filename().string();
  // Counted in characters, as a Cyrillic letter may take more than one byte: «схема.tsv» has 9 and
  // keeps the 6 of «схема.». A name under three characters keeps nothing, where the subtraction
  // would wrap below zero.
  const std::size_t n = charCount(name);
  const std::string kept = charSubstr(name, 0, n >= 3 ? n - 3 : 0);
  return chosen.parent_path() / kept;
}

fs::path schematicSaveBaseOf(const fs::path& chosen) {
  const std::string name = chosen.filename().string();
  const std::size_t n = charCount(name);
  const std::string kept = charSubstr(name, 0, n >= 3 ? n - 3 : 0);
  // True for an empty rest as well as for dots alone: ".." leaves nothing and ".tsv" leaves ".".
  if (kept.find_first_not_of('.') == std::string::npos) {
    throw Refusal("«" + clipped(chosen.string()) +
                  "» не называет файл схемы: нужно имя файла, например «схема.tsv»");
  }
  return schematicBaseOf(chosen);
}

fs::path schematicFile(const fs::path& base, const char* ending) {
  // Joined as text: the / operator would make the ending a file inside a folder named like the
  // base.
  return fs::path(base.string() + ending);
}

fs::path schematicJournalOf(const fs::path& base) { return schematicFile(base, "tsv.journal"); }

SchematicBytes encodeSchematic(const Schematic& schematic, const Navigator& tree) {
  SchematicBytes out;
  for (const TreeNode* n : tree.nodes()) {
    out.tree.append(static_cast<std::size_t>(tree.depth(n)), '\t');
    out.tree += toCp1251(n->Text);
    out.tree += "\r\n";
  }

  char name[kNameBytes] = {};  // reused across records, as the bytes after a name carry no meaning
  // Elements go out in number order from 1, so that a record's place in the file is the number by
  // which net members refer to it.
  for (int i = 1; i <= schematic.ElementCount; ++i) {
    const TElement& e = schematic.element(i);
    // Cut after the conversion, where a character is one byte, so the cut splits none and the copy
    // below fits the buffer.
    const std::string bytes = toCp1251(e.Name).substr(0, kNameBytes);
    std::memcpy(name, bytes.data(), bytes.size());
    putLE32(out.elements, e.X);
    putLE32(out.elements, e.Y);
    out.elements.push_back(static_cast<char>(bytes.size()));
    out.elements.append(name, kNameBytes);
    out.elements.append(3, '\0');
    putLE32(out.elements, e.TimeHL);
    putLE32(out.elements, e.TimeLH);
  }

  // Kept outside the loop over nets, so a net without members closes with the pin last written
  // before it; decodeSchematic ignores the pin of a closing record.
  std::int32_t lastPin = 0;
  for (const TConns& net : schematic.NetList) {
    for (const TConn& m : net) {
      putLE32(out.nets, m.Element);
      putLE32(out.nets, m.Pin);
      lastPin = m.Pin;
    }
    // A zero element number closes the net: members (1,2) and (3,1) become the records (1,2),
    // (3,1), (0,1), 24 bytes.
    putLE32(out.nets, 0);
    putLE32(out.nets, lastPin);
  }
  return out;
}

void writeSchematicFiles(const fs::path& base, SchematicBytes bytes) {
  replaceFileSet({{schematicFile(base, "tsv"), std::move(bytes.tree)},
                  {schematicFile(base, "esv"), std::move(bytes.elements)},
                  {schematicFile(base, "csv"), std::move(bytes.nets)}},
                 schematicJournalOf(base));
}

SchematicBytes readSchematicFiles(const fs::path& base, std::vector<std::string>& notes) {
  const fs::path treeFile = schematicFile(base, "tsv"), journal = schematicJournalOf(base);
  std::vector<std::string> bytes;
  switch (readFileSet({treeFile, schematicFile(base, "esv"), schematicFile(base, "csv")}, journal,
                      bytes)) {
    case SetRecovery::None:
      break;
    case SetRecovery::Finished:
      notes.push_back("Сохранение схемы " + quotedFile(treeFile) +
                      " было прервано; оно завершено, открыта новая версия");
      break;
    case SetRecovery::Undone:
      notes.push_back("Сохранение схемы " + quotedFile(treeFile) +
                      " было прервано; оно отменено, открыта прежняя версия");
      break;
    case SetRecovery::Foreign:
      notes.push_back("Под именем журнала сохранения " + quotedFile(journal) +
                      " лежит чужой файл или папка; схема открыта как есть, но сохранить её "
                      "здесь нельзя, пока его не убрать");
      break;
  }
  return {std::move(bytes[0]), std::move(bytes[1]), std::move(bytes[2])};
}

DecodedSchematic decodeSchematic(const SchematicBytes& bytes, const fs::path& base) {
  DecodedSchematic out;
  out.tree = readTree(bytes.tree, schematicFile(base, "tsv"));

  out.elementsCut = cutRecord(bytes.elements, kElementRecord, schematicFile(base, "esv"));
  const std::size_t records = bytes.elements.size() / kElementRecord;
  out.elements.reserve(records);
  for (std::size_t k = 0; k < records; ++k) {
    const std::size_t at = k * kElementRecord;
    // A stored length over 20 counts as 20, so the name never reaches into the bytes behind its
    // field.
    const std::size_t length =
        std::min<std::size_t>(static_cast<unsigned char>(bytes.elements[at + 8]), kNameBytes);
    ElementRecord r;
    r.X = getLE32(bytes.elements, at);
    r.Y = getLE32(bytes.elements, at + 4);
    r.name = fromCp1251(bytes.elements.substr(at + 9, length));
    r.TimeHL = getLE32(bytes.elements, at + 32);
    r.TimeLH = getLE32(bytes.elements, at + 36);
    out.elements.push_back(std::move(r));
  }

  out.netsCut = cutRecord(bytes.nets, kNetRecord, schematicFile(base, "csv"));
  for (std::size_t at = 0; at + kNetRecord <= bytes.nets.size();) {
    std::vector<NetRecordMember> net;
    while (at + kNetRecord <= bytes.nets.size()) {
      const std::int32_t record = getLE32(bytes.nets, at);
      const std::int32_t pin = getLE32(bytes.nets, at + 4);
      at += kNetRecord;
      // The closing record is already stepped over here, so the next net starts behind it; a last
      // net that the file ends without closing is kept all the same.
      if (record == 0) break;
      net.push_back({record, pin});
    }
    if (!net.empty()) out.nets.push_back(std::move(net));
  }
  return out;
}

}  // namespace korvex
