/*
 * Turns schematics into subcircuit definitions, in both directions of travel: saving the schematic
 * of a workbench as a library chip, and rebuilding a definition from the stored bytes when it is
 * asked for. Both ways go through defineSubcircuit, so a schematic refused on loading is refused
 * on saving for the same reasons. Rebuilding loads the bytes into a temporary workbench and
 * descends into nested chips, keeping results in a cache whose entries are compared with the
 * stored rows before reuse. Saving makes its checks first and only then writes its rows.
 */
#include "workbench/subcircuits.h"

#include <algorithm>
#include <set>

#include "base/bmp.h"
#include "base/error.h"
#include "base/text.h"
#include "library/default_library.h"
#include "library/library.h"
#include "workbench/workbench.h"

namespace korvex {
namespace {

// Shows the path that closes a loop: the chain A, B with last A gives «A» → «B» → «A».
std::string chainText(const std::vector<std::string>& chain, const std::string& last) {
  std::string out;
  for (const std::string& n : chain) out += "«" + n + "» → ";
  return out + "«" + last + "»";
}

// The ends named by `order` as part numbers, or those of `all` when the order is empty.
std::vector<int> endsInOrder(const Schematic& s, const std::vector<std::string>& all,
                             const std::vector<std::string>& order, const char* what) {
  const std::vector<std::string>& names = order.empty() ? all : order;
  // Both tests are needed. For the ends A and B, the order A, A has the right size but another
  // set, while A, B, A has the right set but another size.
  if (names.size() != all.size() || std::set<std::string>(names.begin(), names.end()) !=
                                        std::set<std::string>(all.begin(), all.end())) {
    throw Refusal(std::string("Порядок выводов должен назвать каждый ") + what + " схемы один раз");
  }
  std::vector<int> ends;
  for (const std::string& n : names) {
    // Ends are element numbers counted from 1; the first element with the name is taken.
    for (int i = 1; i <= s.ElementCount; ++i) {
      if (s.element(i).Name == n) {
        ends.push_back(i);
        break;
      }
    }
  }
  return ends;
}

}  // namespace

// The break goes between lines and not after the last, so an empty list gives an empty text.
std::string joinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\r\n" : "") + lines[i];
  return out;
}

ChipPins chipPinsOf(const Schematic& s, const Navigator& tree) {
  ChipPins pins;
  for (const TreeNode* n : tree.nodes()) {
    const ElementKind kind = kindOf(n->Text);
    if (kind != ElementKind::Switch && kind != ElementKind::Indicator) continue;
    bool placed = false;
    // A node counts only when an element of that name is placed, so endsInOrder later finds an
    // element for each name collected here.
    for (int i = 1; i <= s.ElementCount && !placed; ++i) placed = s.element(i).Name == n->Text;
    if (!placed) continue;
    (kind == ElementKind::Switch ? pins.inputs : pins.outputs).push_back(n->Text);
  }
  return pins;
}

SubcircuitDef defineSubcircuit(const Schematic& s, const Navigator& tree, const std::string& name,
                               const ChipPins& order) {
  for (int i = 1; i <= s.ElementCount; ++i) {
    const ElementKind kind = s.element(i).kind();
    if (kind == ElementKind::Generator || kind == ElementKind::Oscilloscope) {
      throw Refusal("В схеме микросхемы не может быть генератора или осциллографа (" +
                    s.element(i).Name + ")");
    }
  }
  const ChipPins all = chipPinsOf(s, tree);
  if (all.inputs.empty()) throw Refusal("В схеме микросхемы нет ни одного переключателя (входа)");
  if (all.outputs.empty()) throw Refusal("В схеме микросхемы нет ни одного индикатора (выхода)");
  SubcircuitDef def;
  def.name = name;
  def.inputs = endsInOrder(s, all.inputs, order.inputs, "переключатель");
  def.outputs = endsInOrder(s, all.outputs, order.outputs, "индикатор");
  // Parts are added in element order without gaps, so element i becomes parts[i - 1]. The nets and
  // the ends refer to elements by number and rely on this.
  for (int i = 1; i <= s.ElementCount; ++i) {
    const TElement& e = s.element(i);
    SubcircuitPart part;
    part.name = e.Name;
    part.pins = e.Pins;
    if (e.Script) part.script = *e.Script;
    part.timeLH = e.TimeLH;
    part.timeHL = e.TimeHL;
    def.parts.push_back(std::move(part));
  }
  def.nets = s.NetList;
  return def;
}

std::optional<SubcircuitSource> LibrarySubcircuits::sourceOf(const std::string& name) const {
  // Without a library or an open table the answer is the same as for an element that has no stored
  // schematic.
  if (!library_ || !library_->subcircuits.active()) return std::nullopt;
  const auto r = library_->subcircuits.findRecord("Name", name);
  if (!r) return std::nullopt;
  SubcircuitSource src;
  src.bytes.tree = r->cell("Tree").text;
  src.bytes.elements = r->cell("Elements").text;
  src.bytes.nets = r->cell("Nets").text;
  src.inputs = splitLines(r->asString("Inputs"));
  src.outputs = splitLines(r->asString("Outputs"));
  return src;
}

namespace {

// Holds the full stored contents, not a digest. The zero bytes mark where one field ends, so that
// "ab" then "c" differs from "a" then "bc".
std::string fingerprint(const SubcircuitSource& s) {
  return s.bytes.tree + '\0' + s.bytes.elements + '\0' + s.bytes.nets + '\0' + joinLines(s.inputs) +
         '\0' + joinLines(s.outputs);
}

}  // namespace

// An entry holds only while each source, its own and the nested ones, is still stored with the
// same contents. A deleted row makes it stale as well.
bool LibrarySubcircuits::current(const Cached& c) const {
  for (const auto& [name, print] : c.sources) {
    const auto src = sourceOf(name);
    if (!src || fingerprint(*src) != print) return false;
  }
  return true;
}

std::shared_ptr<const SubcircuitDef> LibrarySubcircuits::definitionOf(const std::string& name) {
  std::vector<std::string> chain;
  return resolve(name, chain);
}

// Builds the definition depth first. `chain` holds the names being built above this call; the
// result is null when `name` has no stored schematic. The entry enters the cache only after its
// nested parts are resolved, so a throw on the way stores nothing for it.
std::shared_ptr<const SubcircuitDef> LibrarySubcircuits::resolve(const std::string& name,
                                                                 std::vector<std::string>& chain) {
  if (std::find(chain.begin(), chain.end(), name) != chain.end()) {
    throw Refusal("микросхема содержит саму себя: " + chainText(chain, name));
  }
  const auto found = cache_.find(name);
  // A stale entry is not erased here; it is overwritten once the rebuilt one is ready.
  if (found != cache_.end() && current(found->second)) return found->second.def;
  const auto src = sourceOf(name);
  if (!src) return nullptr;

  // Only sizes and pins matter here, not how the pictures look.
  PlainPictures pictures;
  // The workbench holds a pointer to `pictures`, which is declared first and therefore destroyed
  // after it.
  Workbench inside(library_, &pictures);
  const std::vector<std::string> notes = inside.openSchematicBytes(src->bytes, name);
  if (!notes.empty()) {
    throw Refusal("схема микросхемы «" + name + "» загружается с ошибками: " + notes.front());
  }
  auto def = std::make_shared<SubcircuitDef>(
      defineSubcircuit(inside.model(), inside.navigator(), name, {src->inputs, src->outputs}));
  Cached entry;
  entry.sources.emplace_back(name, fingerprint(*src));
  // The name is on the chain only while its own parts are resolved. Two parts that use the same
  // chip side by side are therefore no loop; only a chip found inside itself is.
  chain.push_back(name);
  for (SubcircuitPart& part : def->parts) {
    const auto ref = subcircuitReference(part.script);
    if (!ref || kindOf(part.name) != ElementKind::Chip) continue;
    part.inside = resolve(*ref, chain);
    if (part.inside) {
      // A non-null result means that the call has just confirmed or stored the entry for *ref, so
      // at() finds it.
      const Cached& nested = cache_.at(*ref);
      // The nested list already includes everything below it, so this entry notices a change at
      // any depth. A chip used twice is listed twice, which only repeats a comparison.
      entry.sources.insert(entry.sources.end(), nested.sources.begin(), nested.sources.end());
    }
  }
  chain.pop_back();
  entry.def = def;
  // Callers that still hold the former definition keep it alive through their shared pointer.
  cache_[name] = std::move(entry);
  return def;
}

// The refusals come before the first write to a table; a new check belongs above the point where
// the subcircuits table is opened.
void saveAsChip(const Workbench& wb, ComponentLibrary& library, const std::filesystem::path& folder,
                const NewChip& chip) {
  const std::string mark = chip.mark;
  const std::string element = chip.elementName.empty() ? chip.mark : chip.elementName;
  if (mark.empty()) throw Refusal("Не задана маркировка микросхемы");
  if (charCount(mark) > 20) throw Refusal("Маркировка длиннее 20 символов: " + mark);
  if (charCount(element) > 40) throw Refusal("Название элемента длиннее 40 символов: " + element);
  // The subcircuits table is not required here, because it is created or opened further down.
  if (!library.microchips.active() || !library.elements.active() || !library.images.active()) {
    throw Refusal("База данных не открыта: микросхему некуда сохранить");
  }
  if (library.microchips.findRecord("Mark", mark)) {
    throw Refusal("Микросхема с маркировкой «" + mark + "» уже есть в базе");
  }
  if (library.elements.findRecord("Name", element)) {
    throw Refusal("Элемент «" + element + "» уже есть в базе элементов");
  }
  if (library.images.findRecord("Name", element)) {
    throw Refusal("Изображение «" + element + "» уже есть в базе изображений");
  }
  if (library.subcircuits.active() && library.subcircuits.findRecord("Name", element)) {
    throw Refusal("Схема элемента «" + element + "» уже есть в базе");
  }
  const SubcircuitDef def = defineSubcircuit(wb.model(), wb.navigator(), element, chip.order);
  // Nested subcircuits must resolve now, not at the first run.
  {
    // The definitions are thrown away; the calls are made for the refusals they raise, such as a
    // chip that contains itself.
    LibrarySubcircuits catalog(&library);
    for (const SubcircuitPart& part : def.parts) {
      const auto ref = subcircuitReference(part.script);
      if (!ref || kindOf(part.name) != ElementKind::Chip) continue;
      try {
        catalog.definitionOf(*ref);
      } catch (const Error& e) {
        // The part's name is put in front, since the inner message speaks only of the nested
        // schematic.
        throw Refusal("Элемент " + part.name + ": " + e.what());
      }
    }
  }

  const std::size_t inputs = def.inputs.size(), outputs = def.outputs.size();
  // One '1' for each end after the leading '0': two inputs give "011", one output gives "01".
  const std::string inPattern = "0" + std::string(inputs, '1');
  const std::string outPattern = "0" + std::string(outputs, '1');
  const Bitmap picture =
      drawChipBox(element, inPattern, outPattern, chip.inputLabels, chip.outputLabels);
  const ChipPins order =
      chip.order.inputs.empty() && chip.order.outputs.empty() ? ChipPins{} : chip.order;
  const SchematicBytes bytes = encodeSchematic(wb.model(), wb.navigator());

  if (!library.subcircuits.active()) {
    // An existing file in the folder is opened as it is; create runs only when there is none.
    if (!std::filesystem::exists(folder / subcircuitsDef().fileName))
      Table::create(subcircuitsDef(), folder);
    library.subcircuits.open(folder);
  }
  // Rows are written before the rows that name them: the schematic and the picture, then the
  // element, then the chip. If a write fails midway, no chip row has been added that names a
  // missing element.
  library.subcircuits.AppendRecord(element);
  library.subcircuits.setField("Tree", Cell::ofBytes(bytes.tree));
  library.subcircuits.setField("Elements", Cell::ofBytes(bytes.elements));
  library.subcircuits.setField("Nets", Cell::ofBytes(bytes.nets));
  library.subcircuits.setText("Inputs", joinLines(order.inputs));
  library.subcircuits.setText("Outputs", joinLines(order.outputs));
  library.subcircuits.Post();

  library.images.AppendRecord(element);
  library.images.setField("Image", Cell::ofBytes(encodePictureField(encodeBmp24(picture))));
  library.images.Post();

  library.elements.AppendRecord(element);
  library.elements.setText("Int_Define", inPattern);
  library.elements.setText("Ext_Define", outPattern);
  library.elements.setText("Image_Name", element);
  // The script carries the name under which the schematic was stored above, and resolve follows it
  // back to that row.
  library.elements.setText("Script", subcircuitScriptLine(element));
  library.elements.Post();

  library.microchips.AppendRecord(mark);
  library.microchips.setText("Type", "Схема");
  library.microchips.setField("Elem_Count", Cell::ofNumber(1));
  library.microchips.setField("Legs_Count",
                              Cell::ofNumber(static_cast<double>(inputs + outputs + 2)));
  library.microchips.setText("Elem_name", element);
  library.microchips.setField("React_Time_LH", Cell::ofNumber(0));
  library.microchips.setField("React_Time_HL", Cell::ofNumber(0));
  library.microchips.Post();
}

}  // namespace korvex
