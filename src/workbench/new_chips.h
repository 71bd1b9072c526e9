#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace korvex {

class ComponentLibrary;

// The chips of `shipped` whose markings `library` lacks, in the order of shipped's table.
std::vector<std::string> missingChips(const ComponentLibrary& library,
                                      const ComponentLibrary& shipped);

struct AddedChips {
  std::vector<std::string> added;    // markings
  std::vector<std::string> skipped;  // markings left out
  std::vector<std::string> notes;    // one per chip left out, saying why
};

// Copies the chips `marks` of `shipped` into `library` as new rows: the chip, its element, the
// element's picture and subcircuit, and whatever chips the subcircuit's inside names, each only
// when `library` lacks a row of that name. A row that is there and the same is used as it is;
// no row is ever changed or removed. A chip that would need a row whose name `library` holds
// with other contents is left out with a note, and so is one that is there already. The
// subcircuits table is created in `folder` when the library has none.
AddedChips addChips(ComponentLibrary& library, const std::filesystem::path& folder,
                    const ComponentLibrary& shipped, const std::vector<std::string>& marks);

// The library this version of the program comes with: the seed library the user's was copied
// from when there is one, else the default library made afresh in a temporary folder, removed
// once its tables are read. Opened, or made, only when needed.
class ShippedLibrary {
 public:
  explicit ShippedLibrary(std::filesystem::path seed);
  ~ShippedLibrary();
  ShippedLibrary(const ShippedLibrary&) = delete;
  ShippedLibrary& operator=(const ShippedLibrary&) = delete;

  // missingChips against it. Throws Error when it cannot be opened or made.
  std::vector<std::string> missingFrom(const ComponentLibrary& library);
  // addChips from it; throws as missingFrom.
  AddedChips addTo(ComponentLibrary& library, const std::filesystem::path& folder,
                   const std::vector<std::string>& marks);

 private:
  const ComponentLibrary& opened();

  std::filesystem::path seed_;
  std::unique_ptr<ComponentLibrary> library_;
};

}  // namespace korvex
