#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/schematic.h"
#include "sim/id_stack.h"
#include "sim/logic.h"
#include "sim/simulation.h"
#include "sim/subcircuit.h"
#include "sim/timing_wheel.h"

namespace korvex {

// Flags stored as bool, which unlike bytes cannot alias the rest of the plan, so that the
// compiler keeps the plan's pointers in registers across their stores.
class FlagArray {
 public:
  void assign(std::size_t n, bool v) {
    data_ = std::make_unique<bool[]>(n);
    std::fill(data_.get(), data_.get() + n, v);
  }
  bool& operator[](std::size_t i) { return data_[i]; }
  bool operator[](std::size_t i) const { return data_[i]; }

 private:
  std::unique_ptr<bool[]> data_;
};

// What Simulation keeps behind its interface: the schematic compiled into a plan of flat
// lists, the steps made over it (by the plain rules when the plan cannot take the schematic)
// and what they owe the display and the observer. Each call gets the simulation whose clock
// and net levels it reads and writes.
class FastStepper {
 public:
  void setDisplay(SimDisplay* display) { display_ = display; }
  void setObserver(StepObserver* observer) { observer_ = observer; }
  void setCatalog(SubcircuitCatalog* catalog) {
    catalog_ = catalog;
    planValid_ = false;
  }
  // The circuit of the plan now, or null when there is no plan.
  const FlatCircuit* builtFlat() const { return planValid_ ? flat_.get() : nullptr; }
  // The circuit the plan was built from, built now if it is not.
  const FlatCircuit& flatCircuit(Simulation& sim) {
    ensurePlan(sim);
    return flat(sim);
  }

  // After Simulation::SimReset: the plan is rebuilt and the step of the unit counted afresh.
  void reset() {
    planValid_ = false;
    stepSeen_ = false;
    if (flat_) flat_->resetInside();
  }

  // Simulation::SimStep and Simulation::runUnits.
  void stepOnce(Simulation& sim);
  std::int64_t runUnits(Simulation& sim, std::int64_t units, const RunOptions& options);

 private:
  // Pins, chips, generators and probes (oscilloscopes and indicators) are numbered densely
  // by the plan; pins of one element are consecutive. A chip's record is what its turn reads
  // and writes, in half a cache line: for a chip of one output that output's pending change
  // too, and the net it drives, so that a change costs few dependent reads.
  struct Chip {
    std::uint64_t table;  // the function of inputs 1 to 6; kWide: an index in tables_
    std::int32_t chg;     // one output: its ChangeTime
    // The element's delays (checked at every call) by the output's level: of a change away
    // from it, and of one back. Swapped as the level changes, so that scheduling a change takes
    // no branch on the level, which a chain of inverters makes random. Several outputs: TimeLH,
    // TimeHL.
    std::int32_t away, back;
    std::uint32_t net;  // kOneNet: the one net the output sets
    // Several outputs: the first of outs outputs in outs_; kOneNet: the first of the net's outs
    // deliveries; else unused (chipOut_ has the output).
    std::uint32_t out;
    // kOneNet: the deliveries, with kAloneFan when they go to distinct chips and no probe.
    std::uint16_t outs;
    // Levels of inputs 1 to 8 as bits 0 to 7, the flags above them: not bytes, whose
    // stores the compiler must take to alias the plan's pointers.
    std::uint16_t bits;
  };
  enum : std::uint16_t {
    kInputs = 0xFF,
    kNext = 0x100,      // one output: its NextValue
    kListed = 0x200,    // in visitNow_
    kLazy = 0x400,      // in lazy_
    kWide = 0x800,      // reads input 7 or 8
    kSeveral = 0x1000,  // outputs in pins_, turned by turnOutputs
    kOneNet = 0x2000,   // the output sets exactly one net, of at most kFanCount deliveries
    kValue = 0x4000,    // one output: its level
    kFull = 0x8000,     // listed in visitNow_ for a turn by the general rules
  };
  static constexpr std::uint16_t kAloneFan = 0x8000;
  static constexpr std::uint16_t kFanCount = 0x7FFF;
  struct Generator {
    TElement* element;
    std::uint32_t pin;  // Pins[0]; Pins[1] follows
  };
  struct Special {
    TElement* element;
    std::uint32_t pin;      // Pins[0]
    std::int32_t index;     // element index
    std::int32_t delivery;  // where its input's level is kept, -1: pins_
    bool indicator;
  };
  // An input pin fed by the net it belongs to last: its level, kept here only, and what the
  // level decides.
  struct Delivery {
    std::uint32_t target;  // chip or probe
    std::uint8_t bit;      // chip: the input's bit, 0 when the function does not read it
    std::uint8_t kind;     // kNone, kToChip, kToProbe
    bool val;
  };
  enum : std::uint8_t { kNone, kToChip, kToProbe };
  static constexpr std::int64_t kNoStep = -1;

  void ensurePlan(Simulation& sim);
  FlatCircuit& flat(Simulation& sim) {
    if (!flat_) flat_ = std::make_unique<FlatCircuit>(sim.schematic());
    return *flat_;
  }
  void compile(Simulation& sim);
  // Before a run of steps: notices what others changed since the last one.
  void beginCalls(Simulation& sim);
  // After it: writes out what the plan keeps implicit.
  void endCalls(Simulation& sim);
  // The placed subcircuits' pins and the nets joined into others follow the flat nets.
  void showOutside(Simulation& sim);
  void plainStep(Simulation& sim);
  void fastStep(Simulation& sim);
  void rareWork();
  void collectOutputs();
  void step(Simulation& sim, int stepOfUnit);
  int stepOfUnitFor(std::int32_t t);
  void resync(std::int64_t now);
  bool quiet() const;
  // Units that need neither the first step's rare work nor the step's general bookkeeping:
  // nothing pending from the step before and the clock not at 0.
  bool commonUnitNext(std::int32_t t) const;
  void handOutFetchingAhead(std::int32_t t, std::int64_t now);
  // What the wheel wakes in a common unit, ids past the chips being generators: made, and
  // fetched before it is.
  [[gnu::always_inline]] void fireWoken(std::uint32_t id, std::uint32_t chips, std::int32_t t,
                                        std::int64_t now) {
    if (id < chips) {
      fireChip(id, t, now);
    } else {
      turnGenerator(id - chips, t, now);
    }
  }
  void fetchWoken(std::uint32_t id, std::uint32_t chips) const {
    if (id < chips) __builtin_prefetch(&chips_[id], 1);
  }
  std::int64_t runCommonUnits(Simulation& sim, std::int64_t units, bool skipQuiet,
                              std::int64_t* jumped);

  void turnChip(std::uint32_t c, std::int32_t t, std::int64_t now);
  // The two turns that most changes cost, for a chip of one output that is not lazy; any
  // other case goes to turnChip.
  void fireChip(std::uint32_t c, std::int32_t t, std::int64_t now);
  void turnFedChip(std::uint32_t c, std::int32_t t, std::int64_t now);
  // A unit whose one change is this chip's: its whole second step made at once. False, with
  // nothing done, when the unit needs the common path.
  bool fireAlone(std::uint32_t c, std::int32_t t, std::int64_t now);
  void turnFedLazy(std::uint32_t c, bool disagrees, std::int32_t t, std::int64_t now);
  void holdLevel(std::uint32_t c, bool v, std::int32_t t, std::int64_t now);
  void turnOutputs(std::uint32_t c, bool f, std::int32_t t, std::int64_t now);
  void unlazy(std::uint32_t c);
  void turnGenerator(std::uint32_t g, std::int32_t t, std::int64_t now);
  void turnProbe(std::uint32_t p, std::int32_t t);
  void deliverNet(std::uint32_t n) {
    deliver(nets_[n].inStart, nets_[n + 1].inStart, netLevel_[n]);
  }
  void deliver(std::uint32_t from, std::uint32_t to, bool level);
  void collectNet(std::uint32_t n, bool v);
  void report(std::int32_t t, int stepOfUnit);
  void finishRun(Simulation& sim);
  void wait(std::uint32_t c, std::int32_t changeTime, std::int32_t t, std::int64_t now);
  void goLazy(std::uint32_t c, std::uint32_t out, std::int32_t delay, std::int32_t changeTime,
              std::int64_t now);

  // A new serial for the generators' and probes' marks, which start afresh when it wraps.
  void nextSerial() {
    if (++serial_ == 0) [[unlikely]] {
      std::fill(genMark_.begin(), genMark_.end(), 0);
      std::fill(probeMark_.begin(), probeMark_.end(), 0);
      serial_ = 1;
    }
  }
  // Lists for this step whatever the wheel holds for now.
  void visitDue(std::int64_t now) {
    const auto chips = static_cast<std::uint32_t>(chips_.size());
    wheel_.advance(now, [&](std::uint32_t id) {
      if (id < chips) {
        visitChip(id);
      } else {
        visitGenerator(id - chips);
      }
    });
  }
  // The generators and probes listed for this step, the probes in element order.
  void turnListedSpecials(std::int32_t t, std::int64_t now);
  void visitChip(std::uint32_t c) { visitChip(chips_[c], c); }
  void visitChip(Chip& chip, std::uint32_t c) {
    if (!(chip.bits & kListed)) {
      chip.bits |= kListed;
      visitNow_.push_back(c);
    }
  }
  void visitGenerator(std::uint32_t g) {
    if (genMark_[g] != serial_) {
      genMark_[g] = serial_;
      genNow_.push_back(g);
    }
  }
  void visitProbe(std::uint32_t p) {
    if (probeMark_[p] != serial_) {
      probeMark_[p] = serial_;
      probeNow_.push_back(p);
    }
  }
  void markNet(std::uint32_t n) {
    if (!nets_[n].pending) {
      nets_[n].pending = true;
      pendingNets_.push_back(n);
    }
  }
  // The pins themselves are written at the end of the call.
  void setOut(std::uint32_t pin, bool v) {
    pins_[pin].val = v;
    if (pins_[pin].driven != pins_[pin + 1].driven) dirtyPins_.push_back(pin);
  }
  void setChange(std::uint32_t pin, std::int32_t time, bool next) {
    pins_[pin].chg = time;
    pins_[pin].nxt = next;
  }
  // A chip of one output takes the other level, v: the net it sets follows at once, as no turn of
  // the step reads net levels. In the common units no one else has set the chip's net since
  // the chip did (netMayDiffer false), so the net's level needs no reading.
  void driveChip(std::uint32_t c, bool v, bool netMayDiffer = true) {
    Chip& chip = chips_[c];
    takeOtherLevel(chip);
    if (chip.bits & kOneNet) {
      // Its net's deliveries are read from the chip's record in the next step.
      const std::uint32_t n = chip.net;
      if (netMayDiffer && netLevel_[n] == v) return;
      netLevel_[n] = v;
      drivenBy_.push_back(c);
      if (observer_) [[unlikely]] {
        levels_[n] = v;
        changedNets_.push_back(n);
      }
      return;
    }
    const std::uint32_t out = chipOut_[c];
    if (pins_[out].driven != pins_[out + 1].driven) dirtyPins_.push_back(out);
  }
  // What the nets that changed in the step before deliver.
  [[gnu::always_inline]] void deliverChanged() {
    for (std::uint32_t n : pendingNets_) {
      nets_[n].pending = false;
      deliverNet(n);
    }
    pendingNets_.clear();
    if (fetchAhead_ && drivenBy_.size() >= kFetchAheadFrom) [[unlikely]] {
      deliverDrivenAhead();
    } else {
      for (std::uint32_t c : drivenBy_) deliverDriven(chips_[c]);
    }
    drivenBy_.clear();
  }
  // On a busy step of a large circuit the deliveries and the chips they feed are mostly out
  // of the cache: they are fetched a few chips ahead, and the wheel told to hand out its busy
  // buckets so. In a small one that costs more than it saves.
  static constexpr std::size_t kFetchAheadChips = 4096;
  static constexpr std::size_t kFetchAheadFrom = 16;
  void deliverDrivenAhead();
  // What the net of a chip of kOneNet delivers, the chip having changed it.
  void deliverDriven(const Chip& chip) {
    deliver(chip.out, chip.out + (chip.outs & kFanCount), netLevel_[chip.net]);
  }
  bool nothingToDeliver() const { return pendingNets_.empty() && drivenBy_.empty(); }
  // A chip of one output changes its level only here, so that its delays follow it.
  static void takeOtherLevel(Chip& chip) {
    chip.bits ^= kValue;
    std::swap(chip.away, chip.back);
  }
  static std::int32_t timeLH(const Chip& chip) {
    return (chip.bits & kValue) ? chip.back : chip.away;
  }
  static std::int32_t timeHL(const Chip& chip) {
    return (chip.bits & kValue) ? chip.away : chip.back;
  }
  static void setDelays(Chip& chip, std::int32_t lh, std::int32_t hl) {
    chip.away = (chip.bits & kValue) ? hl : lh;
    chip.back = (chip.bits & kValue) ? lh : hl;
  }
  bool evaluate(const Chip& chip) const {
    if (chip.bits & kWide) [[unlikely]]
      return tables_[static_cast<std::size_t>(chip.table)].at(chip.bits & kInputs);
    return (chip.table >> (chip.bits & kInputs)) & 1;
  }
  // The level an output drives onto its nets.
  bool outLevel(std::uint32_t pin) const {
    const std::int32_t c = outChip_[pin];
    return c >= 0 ? (chips_[static_cast<std::size_t>(c)].bits & kValue) != 0 : pins_[pin].val;
  }
  bool probeLevel(const Special& probe) const {
    return probe.delivery >= 0 ? deliveries_[static_cast<std::size_t>(probe.delivery)].val
                               : pins_[probe.pin].val;
  }
  void dropLazy(std::uint32_t c);
  void materialize(std::uint32_t c);

  SimDisplay* display_ = nullptr;
  StepObserver* observer_ = nullptr;
  bool showEveryStep_ = true;

  // The plan: the schematic compiled into flat lists, rebuilt when it changes or on a reset.
  bool planValid_ = false;
  bool plain_ = false;  // steps made by the plain rules (odd pins, a chip without script)
  std::uint64_t planRevision_ = 0;
  std::int32_t planElements_ = 0;
  std::size_t planNets_ = 0;       // flat nets: the schematic's, then those inside subcircuits
  std::size_t planOuterNets_ = 0;  // the schematic's
  SubcircuitCatalog* catalog_ = nullptr;
  std::unique_ptr<FlatCircuit> flat_;

  // The simulation's NetLevels during a fast step, which nothing resizes meanwhile; kept
  // up to date during a call only for an observer.
  std::uint8_t* levels_ = nullptr;
  // A pin's simulation fields side by side, flags as bool so as not to alias the plan, and
  // where its driven nets start. An input's level fed by a net is kept in its delivery, the
  // pending change of a chip of one output in the chip's record.
  struct PinState {
    std::int32_t chg = 0;
    bool val = false, nxt = false;
    std::uint32_t driven = 0;  // its nets in drivenNets_, up to the next pin's
  };
  // Where the end of a call finds what to write into each pin that a step can change.
  struct WriteBack {
    TPin* pin;
    std::uint32_t from;  // pins_, deliveries_ or chips_
    std::uint8_t kind;   // kFromPin, kFromDelivery, kFromChip
  };
  enum : std::uint8_t { kFromPin, kFromDelivery, kFromChip };
  // A net's deliveries in deliveries_, up to the next net's, and whether it is listed to
  // be delivered.
  struct NetState {
    std::uint32_t inStart = 0;
    bool pending = false;
  };
  std::vector<NetState> nets_;
  std::vector<PinState> pins_;
  std::vector<TPin*> pinRef_;
  std::vector<WriteBack> writeBack_;
  std::vector<std::int32_t> outChip_;   // the chip of one output whose output a pin is, -1
  std::vector<std::uint32_t> chipOut_;  // a chip of one output: its output
  std::vector<Delivery> deliveries_;
  std::vector<std::int32_t> netDriver_;  // the output that sets each net, -1 for none
  std::vector<std::uint32_t> drivenNets_;
  std::vector<TruthTable> tables_;
  std::vector<Chip> chips_;
  std::vector<TElement*> chipElement_;
  std::vector<std::uint32_t> outs_;
  std::vector<Generator> generators_;
  std::vector<Special> switches_;
  std::vector<Special> probes_;  // in element order
  // The plain rules read the chips' functions from here, by element.
  std::vector<std::uint32_t> elementTable_;
  std::vector<std::array<std::int32_t, 8>> elementInputs_;  // pin of input n + 1, -1

  // What the next step has to look at; everything else would stay as it is.
  std::vector<std::uint8_t> known_;  // NetLevels as the last call left them
  FlagArray netLevel_;               // the levels during a call, NetLevels written after it
  IdStack pendingNets_;
  IdStack drivenBy_;  // chips of kOneNet whose net changed, in place of the net
  std::vector<std::uint32_t> recollect_;
  IdStack dirtyPins_;
  IdStack visitNow_, visitNext_;
  std::vector<std::uint32_t> genNow_, genNext_, probeNow_;
  std::vector<std::uint32_t> switchesNow_, probesDue_;
  std::vector<std::uint32_t> genMark_, probeMark_;
  std::uint32_t serial_ = 0;
  bool everything_ = true;  // first step of a plan: every net, element and output
  bool allTimed_ = false;   // every chip and generator, after the clock was set
  bool rare_ = true;        // any of the above, or switches, probes, nets or generators listed
  bool fetchAhead_ = false;

  // An output whose function agrees with its level while a change is pending has its
  // ChangeTime moved to the step's time plus a delay at every step: it is kept as (output,
  // delay) and written out at the end of a call or when the chip moves again.
  std::vector<std::uint32_t> lazy_;
  std::vector<std::int32_t> lazyAt_;  // position in lazy_
  std::vector<std::uint32_t> lazyOut_;
  std::vector<std::int32_t> lazyDelay_;

  // Steps count time without wrapping here; SimTime is its low 32 bits.
  TimingWheel wheel_;
  std::int64_t lastStep_ = kNoStep;

  // The step of the unit as an observer sees it, kept across plan rebuilds.
  bool stepSeen_ = false;
  std::int32_t stepSeenTime_ = 0;
  int stepSeenCount_ = 0;
  // Appended to at every change: a vector's append is a call the compiler does not inline
  // into the step.
  IdStack changedNets_;
  std::vector<std::int32_t> changedElements_;
  std::vector<std::uint32_t> shownIndicators_;  // waiting for the end of a run
  FlagArray indicatorShown_;
  bool statusOwed_ = false;
  std::int32_t statusTime_ = 0;
};

}  // namespace korvex
