/*
 * Carries out the editing commands on the schematic and the navigator tree, and finds room on the
 * grid for new elements. A placement gathers pictures, pins and delays from the library or the
 * built-in kinds, picks a cell through FieldRoom, appends the element and ties its index to the
 * tree node. Tree nodes hold element indices, so commands that remove elements rebind the nodes by
 * name and then reroute the wires. Commands that are to be undoable open an EditStep before they
 * touch the schematic or the tree. A simulation reset comes back here through a callback, which
 * redraws lamps and level indicators.
 */
#include "workbench/workbench.h"

#include <algorithm>

#include "base/bmp.h"
#include "base/numbers.h"
#include "base/text.h"
#include "library/library.h"
#include "workbench/edit_step.h"
#include "workbench/editing.h"

namespace korvex {
namespace {

// A whole number as the delay fields must hold: optional sign, digits, nothing else.
bool wholeNumber(const std::string& s, std::int32_t& out) {
  const auto v = parseInt32(s);
  // On failure out keeps its old value, so callers may preset a default.
  if (v) out = *v;
  return v.has_value();
}

// The number written by up to two characters: "" or anything else that is not a number
// reads as none.
int twoDigitNumber(const std::string& text, std::size_t fromChar) {
  // Counted in characters, not bytes, since the words before the number are Cyrillic. The result
  // may be negative for a signed number, so callers check the lower bound too.
  const std::string digits = charSubstr(text, fromChar, 2);
  std::int32_t v = 0;
  return wholeNumber(digits, v) ? v : -1;
}

}  // namespace

// Gives the grid cells whose origin lies inside the pixel window, ends included. With a step of
// 10, left 25 and width 100 the last pixel is 124, so the cells run from 3 to 12. A window wholly
// beyond the field gives Left above Right, an empty range that a scan passes over.
CellRect visibleCells(int left, int top, int width, int height, int gridStep) {
  const int g = std::max(1, gridStep);
  // Ceiling and floor division that also hold for negative pixels.
  const auto ceilDiv = [g](int v) { return v >= 0 ? (v + g - 1) / g : -((-v) / g); };
  const auto floorDiv = [g](int v) { return v >= 0 ? v / g : -((-v + g - 1) / g); };
  CellRect r;
  r.Left = std::max(0, ceilDiv(left));
  r.Top = std::max(0, ceilDiv(top));
  r.Right = std::min(199, floorDiv(left + width - 1));
  r.Bottom = std::min(199, floorDiv(top + height - 1));
  return r;
}

namespace {
constexpr int kSide = NodeGrid::kSide;
// Row 0 and column 0 are a border of zeros, so node (x, y) of the field is stored at (x + 1, y +
// 1) and the sums need no special case at the edges.
std::size_t nodeAt(int x, int y) { return static_cast<std::size_t>(y * (kSide + 1) + x); }
}  // namespace

FieldRoom::FieldRoom(const Schematic& schematic, const std::vector<int>& ignored)
    : taken_(static_cast<std::size_t>((kSide + 1) * (kSide + 1)), 0) {
  for (int i = 1; i <= schematic.ElementCount; ++i) {
    if (std::find(ignored.begin(), ignored.end(), i) != ignored.end()) continue;
    const TElement& e = schematic.element(i);
    if (e.Width < 0 || e.Height < 0) continue;
    // Added up in 64 bits, since position plus size could overflow 32, then cut to the field. Both
    // ends belong to the body: X = 3 with Width = 2 takes nodes 3, 4 and 5.
    const std::int64_t x0 = std::max<std::int64_t>(e.X, 0);
    const std::int64_t y0 = std::max<std::int64_t>(e.Y, 0);
    const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{e.X} + e.Width, kSide - 1);
    const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{e.Y} + e.Height, kSide - 1);
    for (std::int64_t y = y0; y <= y1; ++y) {
      for (std::int64_t x = x0; x <= x1; ++x) {
        taken_[nodeAt(static_cast<int>(x) + 1, static_cast<int>(y) + 1)] = 1;
      }
    }
  }
  sum();
}

void FieldRoom::sum() {
  // Bodies counted per node and summed, so that any rectangle of nodes costs four look-ups.
  sums_ = taken_;
  for (int y = 1; y <= kSide; ++y) {
    for (int x = 1; x <= kSide; ++x) {
      // The entry above and the one to the left both contain the diagonal one, so it is subtracted
      // once. Both must be final already, which the ascending loops ensure.
      sums_[nodeAt(x, y)] +=
          sums_[nodeAt(x - 1, y)] + sums_[nodeAt(x, y - 1)] - sums_[nodeAt(x - 1, y - 1)];
    }
  }
}

void FieldRoom::take(int x, int y, int width, int height) {
  for (int ny = std::max(0, y); ny <= std::min(kSide - 1, y + height); ++ny) {
    for (int nx = std::max(0, x); nx <= std::min(kSide - 1, x + width); ++nx) {
      taken_[nodeAt(nx + 1, ny + 1)] = 1;
    }
  }
  // The sums are rebuilt as a whole, so the next fits() sees the new body; each call costs a pass
  // over the entire field.
  sum();
}

// Counts the taken nodes in a rectangle with both ends included, after cutting it to the field;
// nothing left counts as 0.
int FieldRoom::bodyNodes(int x0, int y0, int x1, int y1) const {
  x0 = std::max(0, x0);
  y0 = std::max(0, y0);
  x1 = std::min(kSide - 1, x1);
  y1 = std::min(kSide - 1, y1);
  if (x1 < x0 || y1 < y0) return 0;
  // The far corner is shifted by one for the border, the near one is not. For x from 2 to 4 the
  // difference of columns 5 and 2 leaves stored columns 3 to 5, which are nodes 2 to 4.
  return sums_[nodeAt(x1 + 1, y1 + 1)] - sums_[nodeAt(x0, y1 + 1)] - sums_[nodeAt(x1 + 1, y0)] +
         sums_[nodeAt(x0, y0)];
}

bool FieldRoom::fits(int x, int y, int width, int height) const {
  if (width < 0 || height < 0 || x < 0 || y < 0) return false;
  if (x + width > kSide - 1 || y + height > kSide - 1) return false;
  const int g = kPlacementGap;
  // Only the body itself must lie inside the field. The gap around it may reach past the edge,
  // where bodyNodes cuts it off, so an element can sit right at the border.
  return bodyNodes(x - g, y - g, x + width + g, y + height + g) == 0;
}

// Scans row by row from the top left, first inside the given area and then, if that has no room,
// over the default CellRect. When both fail the area's clamped corner is returned, where the
// element may overlap others.
GridCell firstFreeCell(const Schematic& schematic, int width, int height, const CellRect& area) {
  const GridCell fallback{std::clamp(area.Left, 0, 199), std::clamp(area.Top, 0, 199)};
  if (width < 0 || height < 0) return fallback;
  const FieldRoom room(schematic);
  const auto scan = [&](const CellRect& r, GridCell& found) {
    for (int y = std::max(0, r.Top); y <= std::min(199, r.Bottom); ++y) {
      for (int x = std::max(0, r.Left); x <= std::min(199, r.Right); ++x) {
        if (room.fits(x, y, width, height)) {
          found = {x, y};
          return true;
        }
      }
    }
    return false;
  };
  GridCell found;
  if (scan(area, found) || scan(CellRect{}, found)) return found;
  return fallback;
}

// Takes the wanted cell if the element fits there, otherwise tries the whole grid for the closest
// one that does. If none fits, the clipped cell comes back although it is not free.
GridCell nearestFreeCell(const FieldRoom& room, int width, int height, GridCell wanted) {
  const GridCell clipped{std::clamp(wanted.X, 0, std::max(0, 200 - width)),
                         std::clamp(wanted.Y, 0, std::max(0, 200 - height))};
  if (room.fits(clipped.X, clipped.Y, width, height)) return clipped;
  GridCell best = clipped;
  std::int64_t bestDistance = -1;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 200; ++x) {
      const std::int64_t dx = x - wanted.X, dy = y - wanted.Y;
      const std::int64_t d = dx * dx + dy * dy;
      // The cheap distance test runs before fits(). Being strict, it lets the first cell scanned
      // win a tie: for a wanted (5, 5), a free (5, 4) beats a free (4, 5), because row 4 comes
      // first.
      if (bestDistance >= 0 && d >= bestDistance) continue;
      if (!room.fits(x, y, width, height)) continue;
      best = {x, y};
      bestDistance = d;
    }
  }
  return best;
}

std::string describePin(const Schematic& schematic, int element, int pin, bool running) {
  if (!schematic.validElement(element)) return {};
  const TElement& e = schematic.element(element);
  if (pin < 0 || static_cast<std::size_t>(pin) >= e.Pins.size()) return {};
  // Numbered as the reset numbers them: inputs (left edge) and outputs apart, from 1.
  const bool input = e.Pins[static_cast<std::size_t>(pin)].DX == 0;
  int number = 0;
  // Counts the pins of the same side up to and including this one. With DX values 0, 0, 4, 0 pin 3
  // is input 3 and pin 2 is output 1.
  for (int k = 0; k <= pin; ++k) number += (e.Pins[static_cast<std::size_t>(k)].DX == 0) == input;
  std::string text = e.Name + ", " + (input ? "вход " : "выход ") + std::to_string(number);
  if (running)
    text += std::string(", уровень ") + (e.Pins[static_cast<std::size_t>(pin)].Value ? "1" : "0");
  return text;
}

Workbench::Workbench(ComponentLibrary* library, PictureProvider* pictures)
    : library_(library), pictures_(pictures), subcircuits_(library) {
  sim_.setCatalog(&subcircuits_);
  // The simulator now holds a pointer to subcircuits_ and a callback holding this, so the
  // workbench must stay at its address for as long as sim_ is used.
  sim_.afterReset = [this] { showResetLevels(); };
}

void Workbench::showResetLevels() {
  if (!pictures_) return;
  for (int i = 1; i <= schematic_.ElementCount; ++i) {
    TElement& e = schematic_.element(i);
    const SimRole role = kindInfo(e.kind()).role;
    if (!e.Image || (role != SimRole::Lamp && role != SimRole::Level)) continue;
    // Drawn once per kind and level: a reset comes with every placement and connection.
    auto [it, added] = levelPictures_.try_emplace({e.kind(), e.State});
    if (added) it->second = pictures_->special(e.kind(), e.State);
    // An unselected element already showing the right picture is left alone. A selected one is set
    // again in any case, as its highlight has to be put on the fresh picture.
    if (!e.Selected && e.Image->Picture == it->second) continue;
    e.Image->Picture = it->second;
    // The new bitmap has no highlight yet; a selected element keeps its look.
    if (e.Selected) {
      e.Selected = false;
      schematic_.Select(e);
    }
  }
}

void Workbench::reroute() {
  schematic_.RebuildNetPoints();
  router_.RouteAll(schematic_);
}

void Workbench::rerouteAndRedraw() {
  // The view hears of the change while the old routes still exist and again once the new ones are
  // in place, so reroute() must stay between the two calls.
  if (wireView_) wireView_->wiresAboutToChange();
  reroute();
  if (wireView_) wireView_->wiresChanged();
}

void Workbench::selectByClick(int e, bool ctrl) { korvex::selectByClick(schematic_, e, ctrl); }

void Workbench::selectOnly(const std::vector<int>& elements) {
  schematic_.DeselectAll();
  // Indices that are not valid are passed over, and an empty list simply clears the selection.
  for (const int e : elements) {
    if (schematic_.validElement(e)) schematic_.Select(schematic_.element(e));
  }
}

void Workbench::selectInBand(TPoint anchor, TPoint end, bool full) {
  korvex::selectInBand(schematic_, anchor, end, full, gridStep_);
}

std::vector<int> Workbench::dragSelection(int pressed, int dx, int dy) {
  // Until something has really moved, each call records the origins afresh, before the move. From
  // the first real move on they stay frozen, so they hold the positions from before the drag.
  if (!dragged_) {
    dragOrigins_.clear();
    for (int k = 1; k <= schematic_.ElementCount; ++k) {
      const TElement& e = schematic_.element(k);
      if (e.Selected) dragOrigins_.push_back({k, GridCell{e.X, e.Y}});
    }
  }
  std::vector<int> moved = korvex::dragSelection(schematic_, pressed, dx, dy, gridStep_);
  if (!moved.empty()) dragged_ = true;
  return moved;
}

// Each element and each axis is tested by itself. With dx = -1, elements at X = 0 and X = 5 end at
// 0 and 4, so the selection can close up against an edge, and an element stopped on one axis may
// still move on the other. The wires are not rerouted here; the returned indices tell the caller
// what moved.
std::vector<int> Workbench::moveSelection(int dx, int dy) {
  std::vector<int> moved;
  for (int k = 1; k <= schematic_.ElementCount; ++k) {
    TElement& e = schematic_.element(k);
    if (!e.Selected) continue;
    const int x = e.X + dx, y = e.Y + dy;
    bool changed = false;
    if (dx && x >= 0 && x + e.Width <= Schematic::kGridMax) {
      e.X = x;
      changed = true;
    }
    if (dy && y >= 0 && y + e.Height <= Schematic::kGridMax) {
      e.Y = y;
      changed = true;
    }
    if (changed) moved.push_back(k);
  }
  if (!moved.empty()) schematic_.changed();
  return moved;
}

void Workbench::setPicture(int e, Bitmap picture) {
  if (ElementImage* img = schematic_.element(e).Image.get()) img->Picture = std::move(picture);
}

void Workbench::placeSelectedNode() {
  if (tree_.empty() || !tree_.selected || tree_.selected->ImageIndex < kIconNotPlaced) return;
  const EditStep step(*this, EditStep::ResetsSimulation);
  place(tree_.selected);
}

void Workbench::placeSelectedNodeAt(GridCell cell) {
  if (tree_.empty() || !tree_.selected || tree_.selected->ImageIndex < kIconNotPlaced) return;
  // Opened before place(), so that the step starts from the state before the command. place() may
  // still throw a Refusal, which then leaves through this scope.
  const EditStep step(*this, EditStep::ResetsSimulation);
  place(tree_.selected, cell);
}

// Puts the element of a node on the schematic. A chip is followed from its parent node's text to
// the microchip record, on to its element record and from there to its image; special kinds take
// their data from kindInfo. A Refusal is thrown before appendElement, so a refused placement
// leaves the table and the node as they were.
void Workbench::place(TreeNode* node, std::optional<GridCell> at) {
  const std::string text = node->Text;
  const ElementKind kind = kindOf(text);
  const ElementKindInfo& info = kindInfo(kind);
  const auto refusal = [&](const std::string& why) {
    return Refusal("Элемент " + clipped(text) + " не размещён: " + why);
  };
  if (schematic_.full()) {
    throw refusal("на схеме уже " + std::to_string(Schematic::kMaxElements) + " элементов");
  }

  // Everything the element needs is gathered before the table changes.
  Bitmap bitmap;
  std::string inputs, outputs;
  std::int32_t timeLH = 0, timeHL = 0;
  bool state = false;
  std::vector<std::string> script;
  if (kind == ElementKind::Chip) {
    const TreeNode* group = tree_.parentOf(node);
    const std::string mark = group ? group->Text : std::string();
    if (!library_ || !library_->microchips.active()) {
      throw refusal("база микросхем не открыта");
    }
    // Looked up by value: the shared cursors, and the grids bound to them, stay where they are.
    const auto chip = library_->microchips.findRecord("Mark", mark);
    if (!chip) {
      throw refusal("микросхемы «" + clipped(mark) + "» нет в базе");
    }
    const std::string elementName = chip->asString("Elem_name");
    const auto element = library_->elements.active()
                             ? library_->elements.findRecord("Name", elementName)
                             : std::nullopt;
    if (!element) {
      throw refusal("элемента «" + clipped(elementName) + "» микросхемы " + clipped(mark) +
                    " нет в базе элементов");
    }
    const std::string pictureName = element->asString("Image_Name");
    const auto picture =
        library_->images.active() ? library_->images.findRecord("Name", pictureName) : std::nullopt;
    if (!picture) {
      throw refusal("изображения «" + clipped(pictureName) + "» нет в базе изображений");
    }
    // A picture that cannot be decoded becomes a Refusal naming the image, like the other reasons,
    // so callers have one exception type to handle for them.
    try {
      bitmap = decodeBmp(decodePictureField(picture->cell("Image").text));
    } catch (const PictureError& e) {
      throw refusal("изображение «" + clipped(pictureName) + "»: " + e.what());
    }
    for (const auto& [field, target] :
         {std::pair{"React_Time_LH", &timeLH}, std::pair{"React_Time_HL", &timeHL}}) {
      const std::string value = chip->asString(field);
      // The delay is written straight into timeLH or timeHL; a field that is not a whole number
      // refuses the placement instead of leaving the delay at 0.
      if (!wholeNumber(value, *target)) {
        throw refusal("задержка " + std::string(field) + " микросхемы " + clipped(mark) + " («" +
                      clipped(value) + "») не является целым числом");
      }
    }
    script = splitLines(element->asString("Script"));
    bitmap = pictures_->chip(bitmap, text);
    inputs = element->asString("Int_Define");
    outputs = element->asString("Ext_Define");
  } else if (info.special) {
    bitmap = pictures_->special(kind, false);
    inputs = info.inputs;
    outputs = info.outputs;
    timeLH = info.timeLH;
    timeHL = info.timeHL;
  }
  // A special element's script is never used; it gets the current element's, as it always has.
  if (kind != ElementKind::Chip && library_ && library_->elements.active() &&
      library_->elements.RecordCount() > 0) {
    script = splitLines(library_->elements.asString("Script"));
  }

  // Before the new element joins the table, so that it is no obstacle to itself.
  const int width = bitmap.width / 10, height = bitmap.height / 10;
  // With the search switched off the element goes to the default cell. Otherwise a given cell
  // draws it to the nearest free one, and without a given cell it takes the first free one in the
  // placement area.
  const GridCell origin = !findFreeCell_ ? GridCell{}
                          : at ? nearestFreeCell(FieldRoom(schematic_), width, height, *at)
                               : firstFreeCell(schematic_, width, height, placementArea_);
  const int index = schematic_.appendElement();
  TElement& e = schematic_.element(index);
  e.State = state;
  e.TimeLH = timeLH;
  e.TimeHL = timeHL;
  if (info.scopeChannel) {
    // The channel number follows the kind's word in the node text. Slots count from 1, so a
    // missing number, read as -1, or one above kScopeChannels leaves the slots unchanged.
    const int n = twoDigitNumber(text, charCount(info.word));
    if (n >= 1 && n <= Schematic::kScopeChannels) {
      schematic_.ScopeSlots[static_cast<std::size_t>(n)] = index;
      if (view_ && view_->scopesShowing()) view_->tickScopeChannel(n);
    }
  }
  node->setIcon(kIconPlaced);
  // The node keeps the table index, which holds only until elements are removed; AssociateTree
  // then finds it anew.
  node->Element = index;
  tree_.iconChanged(node);
  *e.Script = std::move(script);
  e.Name = text;
  ElementImage& img = *e.Image;
  img.Tag = index;
  img.Picture = std::move(bitmap);
  img.Visible = true;
  e.Width = img.Picture.width / 10;
  e.Height = img.Picture.height / 10;
  e.X = origin.X;
  e.Y = origin.Y;
  // Selected only after the picture and the size are set, because selecting highlights the
  // picture.
  if (settings_.CreationSelection) schematic_.Select(e);
  buildPins(e, inputs, outputs);
  schematic_.changed();
  // Comes last, because the callback after the reset goes through the elements and may replace the
  // new element's picture.
  sim_.SimReset();
}

void Workbench::selectNodeElements() {
  if (tree_.empty() || !tree_.selected) return;
  schematic_.DeselectAll();
  const TreeNode* n = tree_.selected;
  if (n->ImageIndex == kIconPlaced && schematic_.validElement(n->Element)) {
    schematic_.Select(schematic_.element(n->Element));
  } else if (n->ImageIndex == kIconGroup && firstChar(n->Text) != U'С') {
    for (const auto& c : n->Children) {
      if (c->ImageIndex == kIconPlaced && schematic_.validElement(c->Element)) {
        schematic_.Select(schematic_.element(c->Element));
      }
    }
  }
}

// Adds the next numbered node of a special kind and returns it, or null if the kind is not special
// or its limit is reached. The node is only entered in the tree; placing it on the schematic is a
// separate command.
TreeNode* Workbench::addSpecialNode(ElementKind kind) {
  const ElementKindInfo& info = kindInfo(kind);
  if (!info.special) return nullptr;
  const EditStep step(*this, EditStep::KeepsSimulation);
  static const std::string kGroup = "Спец. элементы";
  const std::string word(info.word);
  const std::size_t length = charCount(word);

  std::vector<TreeNode*> all = tree_.nodes();
  TreeNode* group = nullptr;
  for (TreeNode* n : all) {
    if (n->Text == kGroup) {
      group = n;
      break;
    }
  }
  if (!group) {
    group = tree_.insert(nullptr, -1, kGroup, kIconGroup);
    all = tree_.nodes();
  }
  int highest = 0;
  TreeNode* last = nullptr;
  for (std::size_t i = 1; i < all.size(); ++i) {
    TreeNode* n = all[i];
    if (n->Text.rfind(word, 0) != 0) continue;
    // Numbers continue from the highest one and gaps are not filled: nodes 1 and 3 lead to 4. A
    // node without a readable number gives -1 and does not count here, but it can still be the
    // last of its kind.
    highest = std::max(highest, twoDigitNumber(n->Text, length));
    last = n;
  }
  // A maxCount of 0 means no limit.
  if (info.maxCount > 0 && last && highest == info.maxCount) return nullptr;

  TreeNode* added;
  const std::string numbered = word + std::to_string(last ? highest + 1 : 1);
  if (!last) {
    added = tree_.insert(group, -1, numbered, kIconNotPlaced);
  } else if (TreeNode* following = tree_.next(last)) {
    // The new node takes the row of the one following the last of its kind, which keeps nodes of
    // one kind together.
    added = tree_.insert(tree_.parentOf(following), following->row(), numbered, kIconNotPlaced);
  } else {
    added = tree_.insert(tree_.parentOf(last), -1, numbered, kIconNotPlaced);
  }
  if (info.scopeChannel) {
    schematic_.ScopeCount = last ? highest + 1 : 1;
    if (view_ && view_->scopesShowing()) view_->RefreshScopeList();
  }
  return added;
}

void Workbench::deleteSelectedElements() {
  const EditStep step(*this, EditStep::KeepsSimulation);
  schematic_.RemoveSelected();
  // Removal can shift the indices held by the nodes, so they are rebound before anything uses
  // them.
  AssociateTree();
  rerouteAndRedraw();
}

void Workbench::setGeneratorPeriods(int e, const std::string& high, const std::string& low) {
  if (!schematic_.validElement(e)) return;
  const EditStep step(*this, EditStep::KeepsSimulation);
  TElement& gen = schematic_.element(e);
  // An unreadable high period leaves both values alone, while an unreadable low one still lets the
  // high one through: "5" and "x" set TimeHL to 5 and keep TimeLH.
  const auto h = parseInt32(high);
  if (!h) return;
  gen.TimeHL = *h;
  if (const auto l = parseInt32(low)) gen.TimeLH = *l;
}

// A top-level node goes away together with the elements of its placed children. A placed node
// further down loses only its element and stays in the tree, ready to be placed again. The
// selection serves as the list of what to remove, so the user's own selection is cleared first.
void Workbench::deleteSelectedNode() {
  if (tree_.empty() || !tree_.selected) return;
  const EditStep step(*this, EditStep::KeepsSimulation);
  TreeNode* n = tree_.selected;
  if (tree_.isTopLevel(n)) {
    schematic_.DeselectAll();
    for (const auto& c : n->Children) {
      if (c->ImageIndex == kIconPlaced && schematic_.validElement(c->Element)) {
        schematic_.Select(schematic_.element(c->Element));
      }
    }
    schematic_.RemoveSelected();
    tree_.remove(n);
    AssociateTree();
  } else if (n->ImageIndex == kIconPlaced) {
    schematic_.DeselectAll();
    if (schematic_.validElement(n->Element)) schematic_.Select(schematic_.element(n->Element));
    schematic_.RemoveSelected();
    // Set before AssociateTree, which looks only at placed nodes; otherwise this node could be
    // tied to another element of the same name.
    n->setIcon(kIconNotPlaced);
    tree_.iconChanged(n);
    AssociateTree();
  }
  rerouteAndRedraw();
}

// Ties each placed node to the first element bearing its text as name, and marks it not placed if
// there is none. Nodes with the same text therefore share the lowest matching index, and nodes not
// marked as placed are never promoted.
void Workbench::AssociateTree() {
  for (TreeNode* n : tree_.nodes()) {
    if (n->ImageIndex != kIconPlaced) continue;
    int found = 0;
    for (int i = 1; i <= schematic_.ElementCount && !found; ++i) {
      if (schematic_.element(i).Name == n->Text) found = i;
    }
    if (found) {
      n->Element = found;
    } else {
      n->setIcon(kIconNotPlaced);
      tree_.iconChanged(n);
    }
  }
}

void Workbench::addCurrentChip() {
  if (!library_) throw Refusal("База микросхем не открыта");
  const EditStep step(*this, EditStep::KeepsSimulation);
  Table& chips = library_->microchips;
  // Reads the record the shared microchip cursor stands on, so the result depends on where that
  // cursor was left. An empty table hands on an empty mark and a count of 0.
  const std::string mark = chips.RecordCount() > 0 ? chips.asString("Mark") : std::string();
  const std::int64_t count = chips.RecordCount() > 0 ? chips.asInteger("Elem_Count") : 0;
  addChipGroup(mark, count);
}

}  // namespace korvex
