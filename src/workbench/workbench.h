#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "model/navigator.h"
#include "model/schematic.h"
#include "workbench/settings.h"
#include "router/router.h"
#include "sim/simulation.h"

namespace korvex {

class ComponentLibrary;

// Pictures of placed elements. The desktop draws real ones; headless users only need sizes.
class PictureProvider {
 public:
  virtual ~PictureProvider() = default;
  // 0 indicator low, 1 indicator high, 2 switch off, 3 switch on: 21 x 21.
  virtual Bitmap special(int index) = 0;
  virtual Bitmap generator() = 0;     // 71 x 81
  virtual Bitmap oscilloscope() = 0;  // 71 x 81
  // A chip element's picture: the library picture with the element's name on it.
  virtual Bitmap chip(const Bitmap& libraryPicture, const std::string& name) = 0;
};

// Pictures of the right sizes only, white.
class PlainPictures : public PictureProvider {
 public:
  Bitmap special(int) override { return Bitmap(21, 21); }
  Bitmap generator() override { return Bitmap(71, 81); }
  Bitmap oscilloscope() override { return Bitmap(71, 81); }
  Bitmap chip(const Bitmap& picture, const std::string&) override { return picture; }
};

// What the field and the oscilloscopes window do when a command asks them to.
class WorkbenchView {
 public:
  virtual ~WorkbenchView() = default;
  // Erase the wires, rebuild NetPoints and route (Workbench::reroute), draw the wires.
  virtual void rerouteAndRedraw() = 0;
  virtual void DesktopSetup() {}
  virtual bool scopesShowing() { return false; }
  virtual void tickScopeChannel(int /*n*/) {}  // tick channel n and lay out the strips
  virtual void RefreshScopeList() {}
  virtual void hideScopes() {}
};

// The special elements' kinds as the add commands name them.
enum class SpecialKind { Indicator, Switch, Generator, Oscilloscope };

const char* specialWord(SpecialKind kind);

// The schematic with its navigator, router, simulation and editor state, and the commands
// that work on them without any window.
class Workbench {
 public:
  Workbench(ComponentLibrary* library, PictureProvider* pictures);

  Schematic schematic;
  Navigator tree;
  Simulation sim{schematic};
  Router router;
  Settings settings;
  int GridStep = 10;
  int PrevGridStep = 10;
  std::int32_t ChipCounter = 0;

  void setView(WorkbenchView* view) { view_ = view; }
  ComponentLibrary* library() const { return library_; }

  // Rebuilds NetPoints from the nets and the element positions and routes every net.
  void reroute();
  // Through the view when there is one (it erases and draws the wires around reroute).
  void rerouteAndRedraw();

  // Places the selected node's element. Does nothing for an empty tree, no selection or a
  // node already placed or a group; throws Refusal, with nothing changed, when the table is
  // full or the chip, its element, its picture or whole-number delays are not in the library.
  void placeSelectedNode();
  // Selects the selected node's element, or every placed element of a chip group.
  void selectNodeElements();
  // Adds a special element node; returns it, or null when a sixth oscilloscope was asked for.
  TreeNode* addSpecialNode(SpecialKind kind);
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
  // The generator's high and low periods as typed: a text that is no whole number ends the
  // update there, keeping what was stored.
  void setGeneratorPeriods(int e, const std::string& high, const std::string& low);

  // Deletes the selected elements, re-associates the navigator and re-routes.
  void deleteSelectedElements();

  void New();
  // base + "tsv", "esv", "csv" are the three files.
  static std::filesystem::path baseOf(const std::filesystem::path& chosen);
  // Beside the three files while a save replaces them.
  static std::filesystem::path journalOf(const std::filesystem::path& base);

  // The three files' bytes, as saving writes them.
  struct SchematicBytes {
    std::string tree;
    std::string elements;
    std::string nets;
  };
  SchematicBytes schematicBytes() const;
  // Writes the three files at base as one set: afterwards all three are new or, after a
  // failure (FileError naming the file and the reason), all three are as they were.
  // Changes neither the model nor the view.
  void writeSchematic(const std::filesystem::path& base) const;
  // "Сохранить как": writeSchematic, then the field is prepared and redrawn.
  void saveAs(const std::filesystem::path& chosen);

  // "Открыть": loadSchematic at the chosen file's base.
  std::vector<std::string> open(const std::filesystem::path& chosen);
  // Finishes or undoes a save that was cut off there, reads the three files and loads them.
  // Throws FileError, with the schematic and navigator as they were, when a file cannot be
  // read or the tree is malformed. Returns notes for the user: the interrupted save, records
  // cut short, elements not placed, members and nets dropped.
  std::vector<std::string> loadSchematic(const std::filesystem::path& base);
  // The same from bytes already read; base names the files in messages.
  std::vector<std::string> loadSchematicBytes(const SchematicBytes& bytes,
                                              const std::filesystem::path& base);

 private:
  void place(TreeNode* node);

  ComponentLibrary* library_;
  PictureProvider* pictures_;
  WorkbenchView* view_ = nullptr;
};

}  // namespace korvex
