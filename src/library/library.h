#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "library/table.h"

namespace korvex {

const TableDef& microchipsDef();
const TableDef& elementsDef();
const TableDef& imagesDef();
// The schematics of subcircuit elements (model/subcircuit.h), one record per element: Name
// (the element's Name), the three schematic files' bytes in Tree, Elements and Nets, and the
// pin order in Inputs and Outputs (the names of the switches and of the indicators, one a
// line; empty: navigator order). A library without the file has no subcircuits.
const TableDef& subcircuitsDef();

// The three component tables with the lookup chain between their cursors: a move of the
// microchips cursor puts the elements cursor on the chip's element, and a move of that
// puts the images cursor on the element's picture.
class ComponentLibrary {
 public:
  ComponentLibrary();
  ~ComponentLibrary();

  Table microchips;
  Table elements;
  Table images;
  Table subcircuits;  // closed in a library that has none

  // Opens the tables from folder in the order elements, images, microchips, then the
  // subcircuits table when its file is there. Every table
  // that cannot be opened stays closed; the messages, one per such table, are returned,
  // followed by one for pictures that cannot be read and one for tables that cannot be
  // written (a read-only folder or file). No message: the library is whole and can be edited.
  std::vector<std::string> open(const std::filesystem::path& folder);

  // Outcome of the last run of each step of the chain: false when no record had the name
  // and the cursor was left on the last record.
  bool elementFound() const { return elementFound_; }
  bool pictureFound() const { return pictureFound_; }

  // Name lookup of a chip by marking, first match in the current order.
  bool findChip(const std::string& mark);

  // Picture of the current element; does nothing when the images cursor already stands on it.
  bool FindPicture();

  // First chip whose marking contains pattern as typed; when none does, the first whose
  // marking contains it with both folded by searchFold. Without either the cursor goes back to
  // the first chip. An empty pattern never matches.
  bool searchChip(const std::string& pattern);

  // Called after the chain has moved the elements cursor (the elements window redraws its
  // preview here) and after the images cursor moved.
  std::function<void()> onElementMoved;
  std::function<void()> onImageMoved;

 private:
  void chipMoved();
  void elementMoved();

  bool elementFound_ = false;
  bool pictureFound_ = false;
};

// A text for the lenient marking search: letters in upper case, and the Latin letters that
// look like Cyrillic ones (A B C E H K M O P T X, either case) as those Cyrillic letters.
std::u32string searchFold(std::string_view text);

// The picture field: an 8-byte header (count 1, type 0x0100, length) before the bitmap
// file image. Reading also takes a bare bitmap.
std::string encodePictureField(const std::string& bmpFile);
std::string decodePictureField(const std::string& field);

}  // namespace korvex
