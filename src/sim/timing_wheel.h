#pragma once

#include <cstdint>
#include <limits>
#include <vector>

namespace korvex {

// Wake-ups keyed by time: at most one per id, a later one replacing the earlier. Times are
// the simulation's units counted without wrapping. Ids due within the next kSpan units sit
// in a ring of buckets, later ones in a list that is looked at only when its earliest entry
// comes within reach; both are linked through the ids, so nothing is allocated per entry.
class TimingWheel {
 public:
  static constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
  // The clock repeats every 2^32 units: a wake-up missed at its time comes back then.
  static constexpr std::int64_t kPeriod = std::int64_t{1} << 32;

  void reset(std::size_t ids, std::int64_t now);

  // Due at `due`, not before the present; replaces what the id had.
  void schedule(std::uint32_t id, std::int64_t due) {
    Node& n = nodes_[id];
    if (n.due == due) return;
    if (n.due != kNever) unlink(id);
    n.due = due;
    if (due - now_ < kSpan) {
      link(id, static_cast<std::int32_t>(slot(due)));
    } else {
      link(id, kFar);
      if (due < farMin_) farMin_ = due;
    }
  }
  void cancel(std::uint32_t id) {
    if (nodes_[id].due == kNever) return;
    unlink(id);
    nodes_[id].due = kNever;
  }
  std::int64_t due(std::uint32_t id) const { return nodes_[id].due; }
  std::int64_t now() const { return now_; }

  // Moves the present to `now` (not before the present, and not past anything due) and hands
  // every id due then to take(id), its registration cleared. Ids scheduled for the present
  // while it was the present wait for the next period.
  template <typename Take>
  void advance(std::int64_t now, Take&& take) {
    if (now != now_) moveTo(now);
    const std::size_t s = slot(now_);
    std::int32_t id = head_[s];
    if (id < 0) return;
    head_[s] = -1;
    clearBit(s);
    while (id >= 0) {
      const auto u = static_cast<std::uint32_t>(id);
      id = nodes_[u].next;
      nodes_[u].due = kNever;
      take(u);
    }
  }

  // The earliest time after the present at which something is due, or kNever. It may be
  // early (an entry far away that was replaced since), never late.
  std::int64_t nextDue() const;

 private:
  static constexpr int kBits = 12;
  static constexpr std::int64_t kSpan = std::int64_t{1} << kBits;
  static constexpr std::int64_t kMask = kSpan - 1;
  static constexpr std::int32_t kFar = static_cast<std::int32_t>(kSpan);  // the far list

  static std::size_t slot(std::int64_t t) { return static_cast<std::size_t>(t & kMask); }
  void setBit(std::size_t s) { bits_[s >> 6] |= std::uint64_t{1} << (s & 63); }
  void clearBit(std::size_t s) { bits_[s >> 6] &= ~(std::uint64_t{1} << (s & 63)); }
  void link(std::uint32_t id, std::int32_t list) {
    const std::int32_t first = head_[static_cast<std::size_t>(list)];
    Node& n = nodes_[id];
    n.next = first;
    n.prev = -1;
    n.list = list;
    if (first >= 0) nodes_[static_cast<std::size_t>(first)].prev = static_cast<std::int32_t>(id);
    head_[static_cast<std::size_t>(list)] = static_cast<std::int32_t>(id);
    if (list != kFar) setBit(static_cast<std::size_t>(list));
  }
  void unlink(std::uint32_t id) {
    const std::int32_t p = nodes_[id].prev, n = nodes_[id].next;
    const auto list = static_cast<std::size_t>(nodes_[id].list);
    if (p >= 0) {
      nodes_[static_cast<std::size_t>(p)].next = n;
    } else {
      head_[list] = n;
      if (n < 0 && list != static_cast<std::size_t>(kFar)) clearBit(list);
    }
    if (n >= 0) nodes_[static_cast<std::size_t>(n)].prev = p;
  }
  void moveTo(std::int64_t now);

  // One id's registration in one place, so that a move touches one cache line.
  struct Node {
    std::int64_t due = kNever;
    std::int32_t next = -1, prev = -1, list = -1;
  };

  std::int64_t now_ = 0;
  std::vector<Node> nodes_;
  std::vector<std::int32_t> head_;  // kSpan buckets, then the far list
  std::vector<std::uint64_t> bits_;
  std::int64_t farMin_ = kNever;
};

}  // namespace korvex
