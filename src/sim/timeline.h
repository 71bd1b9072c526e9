#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "sim/simulation.h"

namespace korvex {

// Times on the timeline are half units: stamp = 2 * SimTime + the step of the unit (0, 1).
inline std::int64_t stampOf(std::int32_t simTime, int stepOfUnit) {
  return std::int64_t{simTime} * 2 + stepOfUnit;
}

// The spacing of a time scale's ticks in units (1, 2, 5, 10, 20, 50 ...): the first whose
// ticks stand at least minPixels apart at unitWidth pixels a unit.
std::int64_t tickUnits(double unitWidth, double minPixels = 60);

// One row's levels over a run, kept as its changes. Bounded: past kMaxChanges the oldest
// change is forgotten, and the history then begins at it.
class LevelHistory {
 public:
  static constexpr std::size_t kMaxChanges = 100000;
  struct Change {
    std::int64_t stamp;
    bool level;
  };

  // Forgets everything: from `stamp` on the level is `level`.
  void start(std::int64_t stamp, bool level);
  // The level from `stamp` on; a change to the level it already has is no change.
  void change(std::int64_t stamp, bool level);
  // The level at `stamp`; before the history begins, the level it begins with.
  bool levelAt(std::int64_t stamp) const;
  std::int64_t begins() const { return begin_; }
  bool initialLevel() const { return initial_; }
  const std::deque<Change>& changes() const { return changes_; }

 private:
  std::int64_t begin_ = 0;
  bool initial_ = false;
  std::deque<Change> changes_;
};

// The rows of the timeline over a run: the oscilloscope channels and the nets the user added,
// each recorded from the steps as they are made (a watcher of the simulation). A net row is
// known by a pin of it, so that it survives edits that renumber the nets.
class Timeline : public StepObserver {
 public:
  struct Row {
    std::string name;
    bool scope = false;       // an oscilloscope channel: the element's State
    int element = 0;          // the oscilloscope, or the element of the net's pin
    std::string elementName;  // found again by it when elements are renumbered
    int pin = 0;
    int net = -1;  // the net now; -1 when the pin is in none
    LevelHistory history;
  };

  explicit Timeline(const Simulation& sim);

  // Adds the net of pin `pin` of element `e` (named after it); false when the pin is in no
  // net or its net is a row already.
  bool addNet(int e, int pin);
  void removeRow(std::size_t row);
  // No rows: another schematic was opened or a new one begun.
  void clear() {
    rows_.clear();
    netsIndexed_ = false;
  }
  // A run begins: the oscilloscope rows taken afresh from the channels, the nets found
  // again, every history starting at the simulation's time with the levels it has.
  void restart();
  // The oscilloscope rows made to match the channels, without touching the other histories:
  // a new channel's history begins now.
  void refreshScopes();
  const std::vector<Row>& rows() const { return rows_; }
  // The last stamp a step was made at, or where the run began.
  std::int64_t now() const { return now_; }
  // Where the rows end: the last step made, or the simulation's clock when it is later.
  std::int64_t end() const { return std::max(now_, stampOf(sim_.SimTime, 0)); }
  // Where the earliest history still kept begins.
  std::int64_t begins() const;

  void stepMade(std::int32_t simTime, int stepOfUnit, std::span<const std::uint32_t> nets,
                const std::vector<std::int32_t>& elements) override;

 private:
  bool levelOf(const Row& r) const;
  int netOf(int e, int pin) const;
  void findNets();
  void indexNets();

  const Simulation& sim_;
  std::vector<Row> rows_;
  std::int64_t now_ = 0;
  std::uint64_t revision_ = 0;
  // The nets some row shows, so that a step's changed nets are looked up by their number.
  std::vector<bool> netShown_;
  bool netsIndexed_ = false;
  bool netRows_ = false;
};

}  // namespace korvex
