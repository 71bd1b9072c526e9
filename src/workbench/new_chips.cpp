#include "workbench/new_chips.h"

#include <algorithm>
#include <optional>
#include <random>
#include <set>
#include <system_error>

#include "base/error.h"
#include "base/text.h"
#include "format/schematic_format.h"
#include "library/default_library.h"
#include "library/library.h"
#include "model/element_kinds.h"
#include "model/subcircuit.h"

namespace korvex {
namespace {

namespace fs = std::filesystem;

bool sameRow(const Record& a, const Record& b, const TableDef& def) {
  for (const FieldDef& f : def.fields) {
    if (a.asString(f.name) != b.asString(f.name)) return false;
  }
  return true;
}

std::optional<Record> find(const Table& t, const std::string& field, const std::string& value) {
  if (!t.active()) return std::nullopt;
  return t.findRecord(field, value);
}

// The rows one chip needs that the library lacks, gathered before anything is written.
class Plan {
 public:
  Plan(const ComponentLibrary& library, const ComponentLibrary& shipped)
      : mine_(library), theirs_(shipped) {}

  // False, with why() saying so, when the chip cannot be added. `needed`: asked for by a
  // subcircuit's inside, where a chip that is there already is what it needs.
  bool chip(const std::string& mark, bool needed) {
    const auto theirs = find(theirs_.microchips, "Mark", mark);
    if (!theirs) return refuse("в базе новой версии нет микросхемы «" + mark + "»");
    const std::string element = theirs->asString("Elem_name");
    if (const auto mine = find(mine_.microchips, "Mark", mark)) {
      if (!needed) return refuse("она уже есть в вашей базе");
      if (mine->asString("Elem_name") != element) {
        return refuse("в вашей базе другая микросхема «" + mark + "»");
      }
    } else if (plannedChips_.insert(mark).second) {
      chips_.push_back(*theirs);
    }
    return this->element(element);
  }

  const std::string& why() const { return why_; }

  // Subcircuits first and chips last: a failure part way leaves no chip without its parts.
  void write(ComponentLibrary& library, const fs::path& folder) const {
    if (!subcircuits_.empty() && !library.subcircuits.active()) {
      if (!fs::exists(folder / subcircuitsDef().fileName)) Table::create(subcircuitsDef(), folder);
      library.subcircuits.open(folder);
    }
    for (const Record& r : subcircuits_) library.subcircuits.appendRow(r.cells());
    for (const Record& r : images_) library.images.appendRow(r.cells());
    for (const Record& r : elements_) library.elements.appendRow(r.cells());
    for (const Record& r : chips_) library.microchips.appendRow(r.cells());
  }

 private:
  bool refuse(std::string why) {
    why_ = std::move(why);
    return false;
  }

  // The shipped row of that name, planned when the library lacks it; none, with why() set,
  // when the shipped library lacks it or the library's differs.
  std::optional<Record> take(const Table& mine, const Table& theirs, std::vector<Record>& into,
                             const std::string& name, const std::string& what,
                             const std::string& other) {
    const auto shipped = find(theirs, "Name", name);
    if (!shipped) {
      refuse("в базе новой версии нет " + what + " «" + name + "»");
      return std::nullopt;
    }
    if (const auto own = find(mine, "Name", name)) {
      if (!sameRow(*own, *shipped, theirs.def())) {
        refuse("в вашей базе " + other + " «" + name + "»");
        return std::nullopt;
      }
      return shipped;
    }
    const bool planned = std::any_of(into.begin(), into.end(),
                                     [&](const Record& r) { return r.asString("Name") == name; });
    if (!planned) into.push_back(*shipped);
    return shipped;
  }

  bool element(const std::string& name) {
    if (std::find(chain_.begin(), chain_.end(), name) != chain_.end()) {
      return refuse("схема элемента «" + name + "» содержит саму себя");
    }
    if (!checked_.insert(name).second) return true;
    const auto row =
        take(mine_.elements, theirs_.elements, elements_, name, "элемента", "другой элемент");
    if (!row) return false;
    if (!take(mine_.images, theirs_.images, images_, row->asString("Image_Name"), "изображения",
              "другое изображение")) {
      return false;
    }
    const auto ref = subcircuitReference(splitLines(row->asString("Script")));
    if (!ref) return true;
    const auto inside = take(mine_.subcircuits, theirs_.subcircuits, subcircuits_, *ref,
                             "схемы элемента", "другая схема элемента");
    if (!inside) return false;
    chain_.push_back(name);
    const bool whole = insideChips(*ref, *inside);
    chain_.pop_back();
    return whole;
  }

  // The chips the navigator of a stored schematic names: groups with a chip node under them.
  bool insideChips(const std::string& name, const Record& inside) {
    DecodedSchematic decoded;
    try {
      decoded = decodeSchematic(
          {inside.cell("Tree").text, inside.cell("Elements").text, inside.cell("Nets").text}, name);
    } catch (const Error& e) {
      return refuse("схема элемента «" + name + "» не читается: " + e.what());
    }
    const std::vector<TreeLine>& tree = decoded.tree;
    for (std::size_t i = 0; i < tree.size(); ++i) {
      if (tree[i].depth != 0) continue;
      bool chipGroup = false;
      for (std::size_t k = i + 1; k < tree.size() && tree[k].depth > 0; ++k) {
        chipGroup |= tree[k].depth == 1 && kindOf(tree[k].text) == ElementKind::Chip;
      }
      if (chipGroup && !chip(tree[i].text, true)) return false;
    }
    return true;
  }

  const ComponentLibrary& mine_;
  const ComponentLibrary& theirs_;
  std::vector<Record> chips_, elements_, images_, subcircuits_;
  std::set<std::string> plannedChips_, checked_;
  std::vector<std::string> chain_;  // the elements whose insides are being gathered
  std::string why_;
};

}  // namespace

std::vector<std::string> missingChips(const ComponentLibrary& library,
                                      const ComponentLibrary& shipped) {
  std::vector<std::string> missing;
  if (!shipped.microchips.active()) return missing;
  for (int row = 0; row < shipped.microchips.RecordCount(); ++row) {
    const std::string mark = shipped.microchips.asStringAt(row, "Mark");
    if (!find(library.microchips, "Mark", mark) &&
        std::find(missing.begin(), missing.end(), mark) == missing.end()) {
      missing.push_back(mark);
    }
  }
  return missing;
}

AddedChips addChips(ComponentLibrary& library, const fs::path& folder,
                    const ComponentLibrary& shipped, const std::vector<std::string>& marks) {
  AddedChips result;
  for (const std::string& mark : marks) {
    // Planned against the library as the chips before left it: parts they brought are reused.
    Plan plan(library, shipped);
    if (!library.microchips.active() || !library.elements.active() || !library.images.active()) {
      result.skipped.push_back(mark);
      result.notes.push_back(mark + " не добавлена: база данных не открыта");
      continue;
    }
    if (!plan.chip(mark, false)) {
      result.skipped.push_back(mark);
      result.notes.push_back(mark + " не добавлена: " + plan.why());
      continue;
    }
    plan.write(library, folder);
    result.added.push_back(mark);
  }
  return result;
}

ShippedLibrary::ShippedLibrary(fs::path seed) : seed_(std::move(seed)) {}

ShippedLibrary::~ShippedLibrary() = default;

const ComponentLibrary& ShippedLibrary::opened() {
  if (library_) return *library_;
  std::error_code ec;
  const bool make = seed_.empty() || !fs::is_directory(seed_, ec);
  fs::path folder = seed_;
  if (make) {
    std::random_device rd;
    folder = fs::temp_directory_path(ec) /
             ("korvex-shipped-" + std::to_string(rd()) + "-" + std::to_string(rd()));
  }
  // The tables are read whole on opening: a made folder goes at once, so that a program that
  // is killed leaves nothing behind.
  const auto removeMade = [&] {
    if (make) fs::remove_all(folder, ec);
  };
  auto library = std::make_unique<ComponentLibrary>();
  std::vector<std::string> errors;
  try {
    if (make) createDefaultLibrary(folder);
    errors = library->open(folder);
  } catch (const std::exception& e) {
    removeMade();
    throw DatabaseError("Библиотека новой версии не создана в «" + folder.string() +
                        "»: " + e.what());
  }
  removeMade();
  // Only read: that it cannot be written does not matter.
  if (!library->microchips.active() || !library->elements.active() || !library->images.active()) {
    throw DatabaseError(errors.empty()
                            ? "Библиотека новой версии «" + folder.string() + "» не открывается"
                            : errors.front());
  }
  library_ = std::move(library);
  return *library_;
}

std::vector<std::string> ShippedLibrary::missingFrom(const ComponentLibrary& library) {
  std::error_code ec;
  if (!library_ && (seed_.empty() || !fs::is_directory(seed_, ec))) {
    // Made only when the user's library lacks one of its chips.
    const std::vector<std::string> marks = defaultChipMarks();
    if (std::all_of(marks.begin(), marks.end(), [&](const std::string& m) {
          return find(library.microchips, "Mark", m).has_value();
        })) {
      return {};
    }
  }
  return missingChips(library, opened());
}

AddedChips ShippedLibrary::addTo(ComponentLibrary& library, const fs::path& folder,
                                 const std::vector<std::string>& marks) {
  return addChips(library, folder, opened(), marks);
}

}  // namespace korvex
