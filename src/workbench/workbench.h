#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "format/schematic_format.h"
#include "model/navigator.h"
#include "model/schematic.h"
#include "router/router.h"
#include "sim/simulation.h"
#include "workbench/run_session.h"
#include "workbench/settings.h"
#include "workbench/subcircuits.h"
#include "workbench/undo_stack.h"

namespace korvex {

class ComponentLibrary;

// Pictures of placed elements. The desktop draws real ones; headless users only need sizes.
class PictureProvider {
 public:
  virtual ~PictureProvider() = default;
  // A special element of the kind with its State low or high, as large as
  // blankSpecialPicture.
  virtual Bitmap special(ElementKind kind, bool high) = 0;
  // A chip element's picture: the library picture with the element's name on it.
  virtual Bitmap chip(const Bitmap& libraryPicture, const std::string& name) = 0;
};

// Pixels of a special element's picture: ten a cell of its row's size, and one more.
inline Bitmap blankSpecialPicture(ElementKind kind) {
  const ElementKindInfo& k = kindInfo(kind);
  return Bitmap(k.width * 10 + 1, k.height * 10 + 1);
}

// Pictures of the right sizes only, white.
class PlainPictures : public PictureProvider {
 public:
  Bitmap special(ElementKind kind, bool) override { return blankSpecialPicture(kind); }
  Bitmap chip(const Bitmap& picture, const std::string&) override { return picture; }
};

// What the windows do when a command asks them to.
class WorkbenchView {
 public:
  virtual ~WorkbenchView() = default;
  virtual void DesktopSetup() {}
  virtual bool scopesShowing() { return false; }
  virtual void tickScopeChannel(int /*n*/) {}  // tick channel n and lay out the strips
  virtual void RefreshScopeList() {}
  virtual void hideScopes() {}
  // A step was recorded, undone or redone, or the schematic was opened, saved or emptied.
  virtual void historyChanged() {}
};

// The field, told around every re-route so that it can erase the wires it drew from the
// grids as they were and draw the new ones.
class WireView {
 public:
  virtual ~WireView() = default;
  virtual void wiresAboutToChange() = 0;
  virtual void wiresChanged() = 0;
};

// Cells of the field from (Left, Top) to (Right, Bottom), both corners included.
struct CellRect {
  int Left = 0, Top = 0, Right = 199, Bottom = 199;
};

// The cells whose top-left node lies in the given rectangle of field pixels (at gridStep
// pixels per cell), clipped to the field's 200 x 200 cells; empty (Right < Left or
// Bottom < Top) when none does.
CellRect visibleCells(int left, int top, int width, int height, int gridStep);

struct GridCell {
  int X = 0, Y = 0;
  bool operator==(const GridCell&) const = default;
};

// Room on the field for new elements. An element's body is the nodes it covers,
// (X .. X + Width) x (Y .. Y + Height), as the router marks them. A new body of width x height
// cells fits at (X, Y) when it ends inside the grid (X >= 0, Y >= 0, X + width <= 200,
// Y + height <= 200) and no node within kPlacementGap nodes of it belongs to another body: one
// free cell stays between neighbours, so that wires can pass between them.
inline constexpr int kPlacementGap = 2;
class FieldRoom {
 public:
  // The bodies of elements 1 .. ElementCount, except those listed in `ignored`.
  explicit FieldRoom(const Schematic& schematic, const std::vector<int>& ignored = {});
  bool fits(int x, int y, int width, int height) const;
  // A body now taken too.
  void take(int x, int y, int width, int height);

 private:
  int bodyNodes(int x0, int y0, int x1, int y1) const;
  void sum();
  std::vector<int> taken_;  // per node, 0 or 1
  std::vector<int> sums_;   // summed over the rectangle from node (0, 0)
};

// Where a new element of width x height cells goes: the first cell of area where it fits,
// scanning its rows from the top and each row from the left; when area has none (or is empty),
// the first of the whole field scanned the same way from (0, 0); when the field has none
// either, area's top-left cell clipped to the field.
GridCell firstFreeCell(const Schematic& schematic, int width, int height, const CellRect& area);

// The cell nearest to `wanted` where such an element fits (the least squared distance, ties
// to the first in row order), or `wanted` clipped to the field when none does.
GridCell nearestFreeCell(const FieldRoom& room, int width, int height, GridCell wanted);

// The text shown over a pin: the element's name and the pin as its logic numbers it ("вход 2",
// "выход 1"), and while a run is on the pin's level. Empty for an element or pin that is not there.
std::string describePin(const Schematic& schematic, int element, int pin, bool running);

// The schematic with its navigator, router, simulation and editor state, and the commands
// that work on them without any window.
class Workbench {
 public:
  Workbench(ComponentLibrary* library, PictureProvider* pictures);

  Workbench(const Workbench&) = delete;
  Workbench& operator=(const Workbench&) = delete;

  // Read-only views; every change goes through an operation below.
  const Schematic& model() const { return schematic_; }
  const Navigator& navigator() const { return tree_; }
  const Simulation& simulation() const { return sim_; }
  // The router's WireGrid and NetGrid as the last re-route left them.
  const Router& wires() const { return router_; }
  const Settings& options() const { return settings_; }
  // Pixels per grid cell now and before the last zoom.
  int gridStep() const { return gridStep_; }
  int prevGridStep() const { return prevGridStep_; }
  std::int32_t chipCounter() const { return chipCounter_; }

  void setView(WorkbenchView* view) { view_ = view; }
  void setWireView(WireView* view) { wireView_ = view; }
  void addSchematicObserver(SchematicObserver* o) { schematic_.addObserver(o); }
  void removeSchematicObserver(SchematicObserver* o) { schematic_.removeObserver(o); }
  void setNavigatorObserver(NavigatorObserver* o) { tree_.setObserver(o); }
  void setSimDisplay(SimDisplay* display) { sim_.setDisplay(display); }
  // Told of every step as the run's recording is (the timeline).
  void watchSteps(StepObserver* o) { sim_.addWatcher(o); }
  void unwatchSteps(StepObserver* o) { sim_.removeWatcher(o); }
  ComponentLibrary* library() const { return library_; }
  // The library's subcircuits as this workbench's simulation resolves them.
  LibrarySubcircuits& subcircuits() { return subcircuits_; }
  // The schematic as the simulation runs it, every placed subcircuit replaced by its gates
  // (built now when the plan is not; throws SimError as a step would).
  const FlatCircuit& flatCircuit() { return sim_.flatCircuit(); }

  // Settings: the file read and written, a setting changed as the settings dialog does, the
  // list of recent schematics, the new chips not taken.
  void loadSettings(const std::filesystem::path& file) { settings_.InitCfg(file); }
  void saveSettings(const std::filesystem::path& file) { settings_.SaveCfg(file); }
  void changeSetting(const Settings::Entry& entry, std::int64_t value) {
    entry.set(settings_, value);
  }
  void rememberRecent(const std::filesystem::path& settingsFile, const std::string& schematic) {
    settings_.rememberRecent(settingsFile, schematic);
  }
  void forgetRecent(const std::filesystem::path& settingsFile, const std::string& schematic) {
    settings_.forgetRecent(settingsFile, schematic);
  }
  void rememberDeclined(const std::filesystem::path& settingsFile,
                        const std::vector<std::string>& marks) {
    settings_.rememberDeclined(settingsFile, marks);
  }

  // Zoom: step pixels per grid cell, the one before kept for moving the pictures.
  void setGridStep(int step) {
    prevGridStep_ = gridStep_;
    gridStep_ = step;
    schematic_.setPictureStep(step);
  }
  // The wires are taken off the grids, as the field looks when its layer is cleared.
  void clearWires() { router_.clearWires(); }

  // Selection of elements (no edit steps: the selection is not part of the history).
  void selectAll() { schematic_.SelectAll(); }
  void deselectAll() { schematic_.DeselectAll(); }
  void invertSelection() { schematic_.InvertSelection(); }
  void deselect(int e) { schematic_.Deselect(schematic_.element(e)); }
  // The given elements become the selection (invalid indices are passed over).
  void selectOnly(const std::vector<int>& elements);
  void selectByClick(int e, bool ctrl);
  void selectInBand(TPoint anchor, TPoint end, bool full);
  // One drag step of the selection (dragSelection); returns the elements moved.
  std::vector<int> dragSelection(int pressed, int dx, int dy);
  // The drop that ends a drag: a selection that lies over other elements moves, as one group,
  // to the nearest place where it covers none (nearestFreeShift), or back where the drag took
  // it from when the field has none. Nothing happens when no drag came before. Returns
  // whether anything moved.
  bool settleDrop();
  // Every selected element moves by (dx, dy) cells, one that would leave the field keeping
  // that coordinate; returns the elements moved. No step of its own: the gesture around it
  // records it.
  std::vector<int> moveSelection(int dx, int dy);
  // The navigator node the commands work on.
  void selectNode(TreeNode* node) { tree_.selected = node; }
  // The element's picture shows a new bitmap (an indicator's level, a recoloured line art).
  void setPicture(int e, Bitmap picture);

  // The simulation back at time 0 (SimReset).
  void resetSimulation() { sim_.SimReset(); }
  // A switch set as a run's input, its picture left as it is.
  void setSwitchState(int e, bool on) { schematic_.element(e).State = on; }
  // The run: stop and pause as the tool bar sets them.
  void requestStop() { sim_.StopRequested = true; }
  void setPaused(bool paused) { sim_.Paused = paused; }
  void togglePause() { sim_.Paused = !sim_.Paused; }
  // The run as the run button starts it, with its recording.
  RunSession& runSession() { return run_; }

  // Rebuilds NetPoints from the nets and the element positions and routes every net.
  void reroute();
  // reroute, with the wire view told before and after.
  void rerouteAndRedraw();

  // Where placement looks for the first free cell (firstFreeCell): the part of the field the
  // user sees. The whole field until set.
  void setPlacementArea(const CellRect& area) { placementArea_ = area; }
  const CellRect& placementArea() const { return placementArea_; }

  // Places the selected node's element. Does nothing for an empty tree, no selection or a
  // node already placed or a group; throws Refusal, with nothing changed, when the table is
  // full or the chip, its element, its picture or whole-number delays are not in the library.
  void placeSelectedNode();
  // The same, at the cell nearest to `cell` where the element fits (a node dragged onto the
  // field and dropped there).
  void placeSelectedNodeAt(GridCell cell);
  // Selects the selected node's element, or every placed element of a chip group.
  void selectNodeElements();
  // Adds a node of a special kind, numbered after the highest of its kind; returns it, or null
  // when the kind has reached its row's maxCount or is not special.
  TreeNode* addSpecialNode(ElementKind kind);
  // Deletes the selected node (a chip group with all its elements) and re-routes.
  void deleteSelectedNode();
  void AssociateTree();
  // Adds the microchips table's current chip to the navigator.
  void addCurrentChip();

  // Wiring: joins pin b of element a (the source) and pin d of element c into one net.
  void ConnectPins(int a, int b, int c, int d);
  bool IsPinConnected(int e, int p) const;
  // "Отсоединить": the pin leaves every net; nets left with one member go.
  void disconnectPin(int e, int p);
  // "Удалить все соединение": net n goes.
  void deleteNet(int n);
  // A switch's double-click: toggles it and shows the other picture.
  void toggleSwitch(int e);
  // After a reset: every indicator and switch picture shows the level it has now.
  void showResetLevels();
  // The generator's high and low periods as typed: a text that is no whole number ends the
  // update there, keeping what was stored.
  void setGeneratorPeriods(int e, const std::string& high, const std::string& low);

  // Deletes the selected elements, re-associates the navigator and re-routes.
  void deleteSelectedElements();

  // Copies (clipboard.cpp). The selected elements with the nets among them, as text.
  std::string copySelection() const;
  // The copy, then the selected elements deleted; one step.
  std::string cutSelection();
  // Pastes a copy: each copied chip becomes a new chip of the navigator, numbered as adding one
  // numbers it, each special element a new node after the highest of its kind; the elements
  // keep their layout, their top-left at the cell nearest to `at` (without it, beside where
  // they were copied) where all of them have room, with their delays and the nets among them,
  // and become the selection. One step. Returns notes on elements that could not be pasted;
  // throws Refusal for text that is no copy.
  std::vector<std::string> paste(const std::string& text, std::optional<GridCell> at);
  // A copy pasted beside the selection, past the clipboard.
  std::vector<std::string> duplicateSelection();

  // Undo and redo of the editing commands (undo.cpp). Nothing is recorded until enableUndo.
  void enableUndo(std::size_t steps = UndoStack::kDefaultLimit);
  const UndoStack& history() const { return undo_.stack; }
  bool canUndo() const { return undo_.stack.canUndo(); }
  bool canRedo() const { return undo_.stack.canRedo(); }
  // Each brings back the state before (after) the step and returns messages about elements
  // that could not be placed again.
  std::vector<std::string> undo();
  std::vector<std::string> redo();
  // What changes between the two is one step (a drag with the mouse).
  void beginGesture();
  void endGesture();
  SchematicState captureState();
  // Makes the schematic, the navigator and the chip numbering what the state remembers,
  // keeping the elements that are in both and placing the others again from their nodes.
  std::vector<std::string> restoreState(const SchematicState& state, bool resetSimulation);

  // The schematic as a document with a file name (document.cpp): the one way to empty,
  // open and save it. New and Open forget the steps; "modified" means saving would give other
  // files than the last open or save.
  const std::filesystem::path& fileName() const { return fileName_; }
  bool modified();
  void newSchematic();
  // "Открыть": finishes or undoes a save that was cut off at the chosen file's base, reads
  // the three files and loads them. Throws FileError, with the schematic and navigator as
  // they were, when a file cannot be read or the tree is malformed. Returns notes for the
  // user: the interrupted save, records cut short, elements not placed, members and nets
  // dropped.
  std::vector<std::string> openSchematic(const std::filesystem::path& file);
  // Of the last Open's notes, those that say what of the files it could not take over
  // (records cut short, elements not placed, members and nets dropped): what a copy saved
  // now would lack. A repeated member that was dropped is not among them.
  const std::vector<std::string>& lostOnOpen() const { return lostOnOpen_; }
  // The same from bytes already read; base names the files in messages and the document
  // gets no file name.
  std::vector<std::string> openSchematicBytes(const SchematicBytes& bytes,
                                              const std::filesystem::path& base);
  // "Сохранить как": writes the three files as one set (afterwards all three are new or,
  // after a FileError naming the file and the reason, all three as they were) and takes the
  // name. Writing touches neither the model nor the view.
  void saveSchematic(const std::filesystem::path& file);
  // A recovery copy, opened as unsaved changes to `origin` (empty for one never saved).
  std::vector<std::string> openRecovered(const std::filesystem::path& copy,
                                         const std::filesystem::path& origin);
  // Writes the three files without touching the name or the saved state.
  void saveCopy(const std::filesystem::path& file) const;

 private:
  void New();
  // Takes over what was loaded into `from`: the commands' own New first, then the tree and
  // the elements, each element's picture control made again so that the view learns of it.
  void adopt(Workbench& from);
  std::vector<std::string> loadSchematic(const std::filesystem::path& base);
  std::vector<std::string> loadSchematicBytes(const SchematicBytes& bytes,
                                              const std::filesystem::path& base);
  // Opens with `load`, keeping undo and the unsaved mark right whatever it does.
  template <typename Load>
  std::vector<std::string> openWith(Load&& load, const std::filesystem::path& name);
  // Undo (back) or redo: the step taken from the history and its state brought back.
  std::vector<std::string> moveInHistory(bool back);
  friend class EditStep;
  void place(TreeNode* node, std::optional<GridCell> at = std::nullopt);
  TreeNode* addChipGroup(const std::string& mark, std::int64_t count);
  void historyChanged() {
    if (view_) view_->historyChanged();
  }
  // The state of an open gesture is brought up to date, recording what it changed so far.
  void flushGesture();
  std::uint64_t serialOf(const TElement& e);
  void restoreTree(const SchematicState& state);
  void moveElement(int from, int to);

  struct UndoRecorder {
    UndoStack stack{0};
    std::unordered_map<std::uint64_t, std::uint64_t> serials;  // picture id -> serial
    std::uint64_t nextSerial = 1;
    int depth = 0;
    int suspended = 0;
    bool resets = false;
    std::optional<SchematicState> before;   // of the command being recorded
    std::optional<SchematicState> gesture;  // of the gesture going on
  } undo_;
  std::filesystem::path fileName_;
  std::vector<std::string> lostOnOpen_;
  std::optional<SchematicState> saved_{SchematicState{}};

  ComponentLibrary* library_;
  PictureProvider* pictures_;
  WorkbenchView* view_ = nullptr;
  WireView* wireView_ = nullptr;

  Schematic schematic_;
  Navigator tree_;
  LibrarySubcircuits subcircuits_;
  Simulation sim_{schematic_};
  Router router_;
  Settings settings_;
  int gridStep_ = 10;
  int prevGridStep_ = 10;
  std::int32_t chipCounter_ = 0;
  RunSession run_{sim_};
  friend struct WorkbenchInternals;
  friend struct SchematicLoader;
  CellRect placementArea_;
  // Off while a schematic is loaded: each element then takes its record's position at once.
  bool findFreeCell_ = true;
  bool dragged_ = false;                               // since the last drop
  std::vector<std::pair<int, GridCell>> dragOrigins_;  // cells of the dragged ones before it
  std::map<std::pair<ElementKind, bool>, Bitmap> levelPictures_;  // showResetLevels' pictures
};

}  // namespace korvex
