#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "model/navigator.h"
#include "model/schematic.h"

namespace korvex {

// The three files of a schematic: the navigator tree as cp1251 text with a tab per level,
// the elements as 40-byte and the nets as 8-byte little-endian records. Reading gives records
// as the files hold them; tying them to the library and the tree is the loader's job.

// The three files' bytes.
struct SchematicBytes {
  std::string tree;
  std::string elements;
  std::string nets;
};

// base + "tsv", "esv", "csv" are the three files; the base is the chosen name without its
// last three characters.
std::filesystem::path schematicBaseOf(const std::filesystem::path& chosen);
// The base of a name a schematic may be saved under. Throws Refusal for a name that names no
// file (empty, ".", "..", a folder) or keeps nothing but dots before its ending, which would
// give files called just "tsv", "esv" and "csv" (or ".tsv", a folder's own name and a dot).
std::filesystem::path schematicSaveBaseOf(const std::filesystem::path& chosen);
std::filesystem::path schematicFile(const std::filesystem::path& base, const char* ending);
// Beside the three files while a save replaces them.
std::filesystem::path schematicJournalOf(const std::filesystem::path& base);

SchematicBytes encodeSchematic(const Schematic& schematic, const Navigator& tree);

// Writes the three files at base as one set: afterwards all three are new or, after a
// failure (FileError naming the file and the reason), all three are as they were.
void writeSchematicFiles(const std::filesystem::path& base, SchematicBytes bytes);

// Finishes or undoes a save that was cut off at base and reads the three files. Notes say
// what was done about an interrupted save; throws FileError when a file cannot be read.
SchematicBytes readSchematicFiles(const std::filesystem::path& base,
                                  std::vector<std::string>& notes);

// A tree line: its leading tabs and spaces are its depth, the rest its text; a line of blanks
// only is a node of blank text whose tabs are its depth.
struct TreeLine {
  std::size_t depth;
  std::string text;
};

struct ElementRecord {
  std::int32_t X = 0, Y = 0;
  std::string name;
  std::int32_t TimeLH = 0, TimeHL = 0;
};

// A member as stored: the element's record number (from 1) and the pin.
struct NetRecordMember {
  std::int32_t record = 0;
  std::int32_t pin = 0;
};

struct DecodedSchematic {
  std::vector<TreeLine> tree;
  std::vector<ElementRecord> elements;
  // Each net's members as stored, none of them 0; a net without members is no net.
  std::vector<std::vector<NetRecordMember>> nets;
  // Set when the elements (nets) file ends inside a record.
  std::optional<std::string> elementsCut, netsCut;
};

// Throws FileError, naming the tree file, for a tree line more than one level deeper than
// the one before; base names the files in messages.
DecodedSchematic decodeSchematic(const SchematicBytes& bytes, const std::filesystem::path& base);

// Lists in notes show this many items and then a count of the rest: "a, b, c и ещё 4".
std::string firstFewOf(const std::vector<std::string>& items);
// A file's name as messages quote it.
std::string quotedFile(const std::filesystem::path& file);

}  // namespace korvex
