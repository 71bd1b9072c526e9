/*
 * Each check sends one input through a reader and its matching writer and compares what comes
 * back, returning the first mismatch as text and an empty string otherwise. A reader may refuse
 * the raw input with its own error, but not bytes the program has just written. Schematics take
 * the longest path: split into three parts, decode alone, load into a workbench, test the model,
 * save, load the copy and compare. The scratch folder, library and two workbenches live as long as
 * the process, so calls must not overlap.
 */
#include "fuzz_checks.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "base/binary.h"
#include "base/bmp.h"
#include "base/error.h"
#include "format/schematic_format.h"
#include "library/default_library.h"
#include "library/library.h"
#include "workbench/settings.h"
#include "workbench/workbench.h"

namespace korvex::fuzz {
namespace {

namespace fs = std::filesystem;

// A folder of the process's own, in memory where the system has one, so that writing a
// file per input costs little.
class Scratch {
 public:
  Scratch() {
    std::error_code ec;
    fs::path root =
        fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (root / "korvex-fuzz-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so pattern holds the real folder name only after this
    // call.
    if (!::mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
  }
  ~Scratch() {
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

Scratch& scratch() {
  static Scratch s;
  return s;
}

// Built on first use. The initializer calls scratch(), so the folder is constructed before the
// library and destroyed after it.
ComponentLibrary& library() {
  static std::unique_ptr<ComponentLibrary> lib = [] {
    createDefaultLibrary(scratch().path() / "bases");
    auto l = std::make_unique<ComponentLibrary>();
    if (!l->open(scratch().path() / "bases").empty()) std::abort();
    return l;
  }();
  return *lib;
}

// The loader's own re-routing is left out: it is done once, after the checks of what was read.
Workbench& workbench(PictureProvider& pictures) {
  // The vector holds pointers, so adding the second workbench may move them but leaves the
  // reference to the first one valid.
  static std::vector<std::unique_ptr<Workbench>> kept;
  kept.push_back(std::make_unique<Workbench>(&library(), &pictures));
  return *kept.back();
}

}  // namespace

std::string packSchematic(std::string_view tree, std::string_view elements, std::string_view nets) {
  std::string out;
  // Each length gets two bytes, so the tree and the elements may have at most 65535 bytes each. A
  // 3-byte tree and 40 bytes of elements start the output with 03 00 28 00.
  putLE(out, static_cast<std::uint32_t>(tree.size()), 2);
  putLE(out, static_cast<std::uint32_t>(elements.size()), 2);
  out.append(tree);
  out.append(elements);
  out.append(nets);
  return out;
}

std::string schematicFiles(std::string_view input) {
  if (input.size() < 4) return {};
  std::size_t treeSize = getLE(input, 0, 2), elementSize = getLE(input, 2, 2);
  std::string_view rest = input.substr(4);
  // Lengths are cut to what is there, the tree first, so the subtraction cannot wrap and no substr
  // starts past the end. With lengths 8 and 40 but only 10 bytes following, the tree gets 8, the
  // elements 2 and the nets none.
  treeSize = std::min(treeSize, rest.size());
  elementSize = std::min(elementSize, rest.size() - treeSize);
  const SchematicBytes bytes{std::string(rest.substr(0, treeSize)),
                             std::string(rest.substr(treeSize, elementSize)),
                             std::string(rest.substr(treeSize + elementSize))};
  // The format alone: records as stored, or the one error a malformed tree gives.
  bool decodes = true;
  try {
    const DecodedSchematic d = decodeSchematic(bytes, "/fuzz/schematic.");
    // Only whole 40-byte records count: 85 bytes must give 2 elements, the last 5 being ignored.
    if (d.elements.size() != bytes.elements.size() / 40) return "element records miscounted";
    for (const auto& net : d.nets) {
      if (net.empty()) return "a net of no members was decoded";
    }
  } catch (const FileError&) {
    // Not a failure yet: the workbench below must refuse the same bytes, and accept them when
    // decoding succeeded.
    decodes = false;
  }
  // Two workbenches kept from run to run, each emptied first: a fresh one costs more than
  // the reading.
  static PlainPictures pictures;
  static Workbench& wb = workbench(pictures);
  static Workbench& again = workbench(pictures);
  wb.newSchematic();
  try {
    wb.openSchematicBytes(bytes, "/fuzz/schematic.");
  } catch (const FileError&) {
    if (decodes) return "a load failed whose files decode";
    return wb.model().ElementCount == 0 && wb.navigator().empty()
               ? ""
               : "a failed load changed the schematic";
  }
  if (!decodes) return "a load succeeded whose files do not decode";
  const Schematic& s = wb.model();
  if (s.ElementCount < 0 || s.ElementCount > Schematic::kMaxElements)
    return "element count out of range";
  for (const TConns& net : s.NetList) {
    // Stricter than the check after decoding, which lets a net of one member pass: the load has to
    // drop such nets.
    if (net.size() < 2) return "a net of fewer than two members was kept";
    for (const TConn& m : net) {
      if (s.memberPoint(m).X < 0) return "a net member names no element or pin";
    }
  }
  for (const TreeNode* n : wb.navigator().nodes()) {
    if (n->ImageIndex != kIconPlaced) continue;
    if (!s.validElement(n->Element) || s.element(n->Element).Name != n->Text) {
      return "a placed node does not point at its element";
    }
  }
  // Open routes what it loaded; positions from a damaged file reach the router.
  for (int i = 0; i < NodeGrid::kNodes; ++i) {
    // A node holds an index into NetList, or -1 for no net; with 3 nets the allowed values are -1
    // to 2.
    const std::int32_t net = wb.wires().NetGrid[i];
    if (net < -1 || net >= static_cast<std::int32_t>(s.NetList.size())) return "a node of no net";
  }
  // What was loaded can be saved, and what is saved loads again.
  const SchematicBytes saved = encodeSchematic(s, wb.navigator());
  if (saved.elements.size() != 40 * static_cast<std::size_t>(s.ElementCount))
    return "element file of the wrong size";
  again.newSchematic();
  try {
    again.openSchematicBytes(saved, "/fuzz/saved.");
  } catch (const FileError& e) {
    return std::string("a saved schematic does not load: ") + e.what();
  }
  // A load that lost nothing gives a copy that loads whole and saves as the same bytes: what
  // korvex-cli save relies on when it writes a copy.
  if (wb.lostOnOpen().empty()) {
    // The comparison is limited to loads without losses. The input's own bytes are not compared,
    // only the first save with the second.
    if (!again.lostOnOpen().empty())
      return "a copy of a load that lost nothing loses: " + again.lostOnOpen().front();
    const SchematicBytes twice = encodeSchematic(again.model(), again.navigator());
    if (twice.tree != saved.tree || twice.elements != saved.elements || twice.nets != saved.nets)
      return "a copy of a load that lost nothing saves other bytes";
  }
  return {};
}

std::string settingsFile(std::string_view input) {
  const fs::path file = scratch().path() / "main.ini";
  {
    // The inner scope closes the stream, so the bytes are in the file before InitCfg opens it.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(input.data(), static_cast<std::streamsize>(input.size()));
  }
  Settings read;
  read.InitCfg(file);
  try {
    // Saving goes over the raw input, not into a new file, so whatever SaveCfg leaves of the old
    // text also takes part in the second read.
    read.SaveCfg(file);
  } catch (const FileError& e) {
    return std::string("saving failed: ") + e.what();
  }
  Settings back;
  back.InitCfg(file);
  for (const Settings::Entry& e : Settings::kEntries) {
    if (e.get(read) != e.get(back)) {
      return std::string("[") + e.section + "] " + e.key + " reads " + std::to_string(e.get(back)) +
             " after saving " + std::to_string(e.get(read));
    }
  }
  return {};
}

std::string bitmapFile(std::string_view input) {
  Bitmap b;
  try {
    b = decodeBmp(input);
  } catch (const PictureError&) {
    return {};
  }
  // The signs are tested first because a negative width would become a huge size_t. The cast also
  // makes the product a size_t, where an int would overflow at 65536 x 65536.
  if (b.width <= 0 || b.height <= 0 ||
      b.pixels.size() != static_cast<std::size_t>(b.width) * b.height) {
    return "a bitmap of impossible size";
  }
  for (std::uint32_t p : b.pixels) {
    // The 24-bit copy has no room for a fourth byte, so a pixel with one could not compare equal
    // below.
    if (p > 0xFFFFFF) return "a pixel outside 0x00RRGGBB";
  }
  try {
    if (decodeBmp(encodeBmp24(b)) != b) return "the 24-bit copy differs";
  } catch (const PictureError& e) {
    return std::string("the 24-bit copy does not decode: ") + e.what();
  }
  return {};
}

std::string pictureField(std::string_view input) {
  const std::string field(input);
  // Here the input stands for the bitmap and need not be a valid one; below, the same bytes are
  // taken as a stored field.
  if (decodePictureField(encodePictureField(field)) != field)
    return "the header does not give back the bitmap";
  try {
    const Bitmap b = decodeBmp(decodePictureField(field));
    if (b.pixels.size() != static_cast<std::size_t>(b.width) * b.height)
      return "a bitmap of impossible size";
  } catch (const PictureError&) {
  }
  return {};
}

}  // namespace korvex::fuzz
