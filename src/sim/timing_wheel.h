#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace korvex {

// Wake-ups keyed by time: at most one per id, a later one replacing the earlier. Times are
// the simulation's units counted without wrapping. Ids due within the next kSpan units sit
// in a ring of buckets, later ones in a list that is looked at only when its earliest entry
// comes within reach. An entry is only an id: it counts while the id's due time is the
// bucket's, so replacing or cancelling a wake-up writes one number and leaves the old entry
// to be passed over.
class TimingWheel {
 public:
  static constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
  // The clock repeats every 2^32 units: a wake-up missed at its time comes back then.
  static constexpr std::int64_t kPeriod = std::int64_t{1} << 32;

  void reset(std::size_t ids, std::int64_t now);

  // Due at `due`, not before the present; replaces what the id had.
  void schedule(std::uint32_t id, std::int64_t due) {
    if (due_[id] == due) return;
    due_[id] = due;
    if (due - now_ < kSpan) {
      const std::size_t s = slot(due);
      buckets_[s].push_back(id);
      setBit(s);
    } else {
      far_.push_back(id);
      if (due < farMin_) farMin_ = due;
      if (far_.size() > 2 * due_.size() + 64) compactFar();
    }
  }
  void cancel(std::uint32_t id) { due_[id] = kNever; }
  std::int64_t due(std::uint32_t id) const { return due_[id]; }
  std::int64_t now() const { return now_; }

  // Moves the present to `now` (not before the present, and not past anything due) and hands
  // every id due then to take(id), its registration cleared. Ids scheduled for the present
  // while it was the present wait for the next period.
  template <typename Take>
  void advance(std::int64_t now, Take&& take) {
    if (now != now_) moveTo(now);
    const std::size_t s = slot(now_);
    if (buckets_[s].empty()) return;
    // Taken out first: take() may schedule for the present again.
    taking_.swap(buckets_[s]);
    clearBit(s);
    if (++pass_ == 0) [[unlikely]] {
      std::fill(taken_.begin(), taken_.end(), 0);
      pass_ = 1;
    }
    for (const std::uint32_t id : taking_) {
      // An id replaced and put back may have two entries here: it is taken once.
      if (due_[id] != now_ || taken_[id] == pass_) continue;
      taken_[id] = pass_;
      due_[id] = kNever;
      take(id);
    }
    taking_.clear();
  }

  // The earliest time after the present at which something is due, or kNever. It may be
  // early (an entry replaced since), never late.
  std::int64_t nextDue() const;

 private:
  static constexpr int kBits = 12;
  static constexpr std::int64_t kSpan = std::int64_t{1} << kBits;
  static constexpr std::int64_t kMask = kSpan - 1;

  static std::size_t slot(std::int64_t t) { return static_cast<std::size_t>(t & kMask); }
  void setBit(std::size_t s) { bits_[s >> 6] |= std::uint64_t{1} << (s & 63); }
  void clearBit(std::size_t s) { bits_[s >> 6] &= ~(std::uint64_t{1} << (s & 63)); }
  void moveTo(std::int64_t now);
  // Drops the far entries that no longer count, so that the list stays within twice the ids.
  void compactFar();

  std::int64_t now_ = 0;
  std::vector<std::int64_t> due_;
  std::vector<std::uint32_t> taken_;  // the pass of advance() that took the id last
  std::uint32_t pass_ = 0;
  std::vector<std::vector<std::uint32_t>> buckets_;  // kSpan of them
  std::vector<std::uint32_t> taking_;
  std::vector<std::uint64_t> bits_;  // buckets that hold an entry
  std::vector<std::uint32_t> far_, farKept_;
  std::vector<bool> farSeen_;
  std::int64_t farMin_ = kNever;
};

}  // namespace korvex
