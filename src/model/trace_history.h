#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace korvex {

// An oscilloscope's Trace: the times at which its input changed since the last reset, oldest
// first, as the simulation step records them (at most one change per step, two per time unit).
//
// The history is bounded so that a run of any length holds the same memory: the newest kKept
// changes are always held; once 2 * kKept are held the oldest kKept are forgotten in one go,
// and only their number is kept. So at most 2 * kKept times (256 KB) per oscilloscope, and the
// level before the oldest time held is still known: the trace starts low and each change flips
// it. kKept changes cover the last 16,383 time units at least, wider than any strip or window
// shows; whoever needs every change of a longer run runs it again and reads the new ones as
// they come (recorded() tells how many came).
class TraceHistory {
 public:
  static constexpr std::size_t kKept = 32768;

  using value_type = std::int32_t;
  using const_iterator = const std::int32_t*;
  using iterator = const_iterator;

  void push_back(std::int32_t time) {
    if (times_.size() == 2 * kKept) {
      times_.erase(times_.begin(), times_.begin() + static_cast<std::ptrdiff_t>(kKept));
      forgotten_ += static_cast<std::int64_t>(kKept);
      ordered_ = ordered_ > kKept ? ordered_ - kKept : 0;
    }
    if (!broken_) {
      if (time >= 0 && (times_.empty() || time >= times_.back())) {
        ++ordered_;
        ++orderedRecorded_;
      } else {
        broken_ = true;
      }
    }
    times_.push_back(time);
  }
  void clear() {
    times_.clear();
    forgotten_ = 0;
    ordered_ = 0;
    orderedRecorded_ = 0;
    broken_ = false;
  }

  // The times held, oldest first.
  const_iterator begin() const { return times_.data(); }
  const_iterator end() const { return times_.data() + times_.size(); }
  std::size_t size() const { return times_.size(); }
  bool empty() const { return times_.empty(); }
  std::int32_t operator[](std::size_t i) const { return times_[i]; }
  std::int32_t back() const { return times_.back(); }

  // Changes recorded since the reset, held or forgotten.
  std::int64_t recorded() const { return forgotten_ + static_cast<std::int64_t>(times_.size()); }
  std::int64_t forgotten() const { return forgotten_; }
  // The level just before the oldest time held.
  bool highBefore() const { return forgotten_ % 2 != 0; }
  // What a plot reads: the times held before the first one that went back (below the one
  // before it, or below 0, as after the clock was set back; also when that one is forgotten),
  // and the level before them, from the changes in order that were forgotten.
  struct Ordered {
    std::span<const std::int32_t> times;
    bool highBefore = false;
  };
  Ordered ordered() const {
    return {{times_.data(), ordered_},
            (orderedRecorded_ - static_cast<std::int64_t>(ordered_)) % 2 != 0};
  }

  bool operator==(const TraceHistory&) const = default;

 private:
  std::vector<std::int32_t> times_;
  std::int64_t forgotten_ = 0;
  std::size_t ordered_ = 0;           // held times before the first that went back
  std::int64_t orderedRecorded_ = 0;  // all times before it, held or forgotten
  bool broken_ = false;
};

}  // namespace korvex
