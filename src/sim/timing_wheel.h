#pragma once

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

#include "sim/id_stack.h"

namespace korvex {

// Wake-ups keyed by time: at most one per id, a later one replacing the earlier. Times are
// the simulation's units counted without wrapping. Ids due within the next kSpan units sit
// in a ring of buckets, later ones in a list that is looked at only when its earliest entry
// comes within reach. A bucket is a plain array of ids, read in order when its time comes,
// so that the ids' records can be fetched ahead; an entry whose id was since given another
// time, or none, is passed over then.
class TimingWheel {
 public:
  static constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
  // The clock repeats every 2^32 units: a wake-up missed at its time comes back then.
  static constexpr std::int64_t kPeriod = std::int64_t{1} << 32;

  // fetchAhead: the plan is large enough that busy buckets are handed out fetching ahead, as
  // its owner decides for its own lists.
  void reset(std::size_t ids, std::int64_t now, bool fetchAhead = false);

  // Due at `due`, not before the present; replaces what the id had, whose entry is then passed
  // over.
  void schedule(std::uint32_t id, std::int64_t due) {
    if (due_[id] != due) scheduleUnscheduled(id, due);
  }
  // The same for an id that has nothing scheduled, without reading what it had.
  void scheduleUnscheduled(std::uint32_t id, std::int64_t due) {
    due_[id] = due;
    if (due - now_ < kSpan) {
      listInRing(id, due);
    } else {
      addFar(id, due);
    }
  }
  void cancel(std::uint32_t id) { due_[id] = kNever; }
  std::int64_t due(std::uint32_t id) const { return due_[id]; }
  std::int64_t now() const { return now_; }
  // Whether anything may have been scheduled for the present since it was handed out.
  bool dueNow() const { return !buckets_[slot(now_)].empty(); }

  // Moves the present to `now` (not before the present, and not past anything due) and hands
  // every id due then to take(id), its registration cleared; take may schedule or cancel
  // that id only. Ids scheduled for the present while it was the present are handed out by
  // the next call for the same present, or wait for the next period.
  template <typename Take>
  void advance(std::int64_t now, Take&& take) {
    advance(now, take, [](std::uint32_t) {});
  }
  // The same, with peek(id) told of every id to be handed out before the first is.
  template <typename Take, typename Peek>
  void advance(std::int64_t now, Take&& take, Peek&& peek) {
    if (now != now_) moveTo(now);
    const std::size_t s = slot(now_);
    IdStack& bucket = buckets_[s];
    const std::size_t listed = bucket.size();
    if (listed == 0) return;
    if (listed == 1) {
      // Mostly so in a quiet circuit: nothing to fetch ahead, and the bucket empty before take.
      std::uint32_t id;
      if (takeOnly(s, id)) take(id);
      return;
    }
    handOut<false>(s, take, peek);
  }

  // The same for a bucket of many ids in a large wheel, whose times and records are then
  // mostly out of the cache. Fetched all before the first is handed out, many would be
  // dropped or gone again before use: each is fetched a few ids ahead of its hand-out, and
  // peek is told of it then.
  template <typename Take, typename Peek>
  void advanceFetchingAhead(std::int64_t now, Take&& take, Peek&& peek) {
    if (now != now_) moveTo(now);
    handOut<true>(slot(now_), take, peek);
  }

  // The same as advance for a present that has at most one id due: 1 and the id when one is,
  // 0 when none is. 2 when more are listed, none taken, for advance to hand out; 3 when so many
  // are listed in a large wheel that advanceFetchingAhead should.
  int takeAlone(std::int64_t now, std::uint32_t& id) {
    if (now != now_) moveTo(now);
    const std::size_t s = slot(now_);
    const std::size_t listed = buckets_[s].size();
    if (listed == 0) return 0;
    if (listed > 1) return fetchAhead_ && listed >= kFetchAheadFrom ? 3 : 2;
    return takeOnly(s, id) ? 1 : 0;
  }

  // The earliest time after the present at which something is due, or kNever. It may be
  // early (an entry passed over, or far away and replaced since), never late.
  std::int64_t nextDue() const {
    if (hint_ > now_) return hint_ < farMin_ ? hint_ : farMin_;
    return std::min(ringNext(), farMin_);
  }
  // Looks for what is due next while the present's wake-ups are being made, before they add
  // their own: nextDue then has no need to read the bitmap they write, which the processor
  // would have to wait for, and the next unit can start before they are done.
  void noteNext() { hint_ = ringNext(); }

 private:
  static constexpr int kBits = 12;
  // From how many entries a large wheel's bucket is busy, and how far ahead such a bucket is
  // fetched.
  static constexpr std::size_t kFetchAheadFrom = 16;
  static constexpr std::size_t kFetchAhead = 8;
  static constexpr std::int64_t kSpan = std::int64_t{1} << kBits;
  static constexpr std::int64_t kMask = kSpan - 1;

  static std::size_t slot(std::int64_t t) { return static_cast<std::size_t>(t & kMask); }
  void setBit(std::size_t s) { bits_[s >> 6] |= std::uint64_t{1} << (s & 63); }
  void clearBit(std::size_t s) { bits_[s >> 6] &= ~(std::uint64_t{1} << (s & 63)); }
  bool takeOnly(std::size_t s, std::uint32_t& id) {
    IdStack& bucket = buckets_[s];
    id = bucket[0];
    bucket.clear();
    clearBit(s);
    if (due_[id] != now_) return false;
    due_[id] = kNever;
    return true;
  }
  // Hands out the ids due now in the bucket s, fetching ahead as advanceFetchingAhead does, or
  // as advance does. The ids first, so that one listed twice is handed out once even if put
  // back at once; what take puts back goes after them.
  template <bool kAhead, typename Take, typename Peek>
  void handOut(std::size_t s, Take& take, Peek& peek) {
    IdStack& bucket = buckets_[s];
    const std::size_t listed = bucket.size();
    std::size_t n = 0;
    for (std::size_t k = 0; k < listed; ++k) {
      if constexpr (kAhead) {
        if (k + kFetchAhead < listed) __builtin_prefetch(&due_[bucket[k + kFetchAhead]], 1);
      }
      const std::uint32_t id = bucket[k];
      if (due_[id] != now_) continue;
      due_[id] = kNever;
      bucket[n++] = id;
      if constexpr (!kAhead) peek(id);
    }
    for (std::size_t k = 0; k < n; ++k) {
      if constexpr (kAhead) {
        if (k + kFetchAhead < n) peek(bucket[k + kFetchAhead]);
      }
      take(bucket[k]);
    }
    bucket.dropFront(listed);
    if (bucket.empty()) {
      clearBit(s);
      if constexpr (kAhead) passOnStorage(s);
    }
  }
  // Lists an id due within the ring's reach in its bucket; due_ has it already.
  void listInRing(std::uint32_t id, std::int64_t due) {
    const std::size_t s = slot(due);
    buckets_[s].push_back(id);
    setBit(s);
    if (due < hint_) hint_ = due;
  }
  void addFar(std::uint32_t id, std::int64_t due);
  // Gives the storage of the emptied bucket s, still in the cache, to the next empty bucket,
  // which is mostly the next to be filled: kept by s, it would be out of the cache when the
  // ring comes round again.
  void passOnStorage(std::size_t s);
  // The earliest time after the present at which something in the ring is due, or kNever.
  std::int64_t ringNext() const {
    // Mostly within the rest of the present's word of the bitmap.
    const std::size_t from = slot(now_) + 1;
    if (from < static_cast<std::size_t>(kSpan)) {
      const std::uint64_t word = bits_[from >> 6] & (~std::uint64_t{0} << (from & 63));
      if (word) {
        return now_ + 1 +
               static_cast<std::int64_t>(((from & ~std::size_t{63}) + std::countr_zero(word)) -
                                         from);
      }
    }
    return ringNextFar();
  }
  std::int64_t ringNextFar() const;
  void moveTo(std::int64_t now) {
    if (buckets_[slot(now_)].empty() && farMin_ - now >= kSpan) {
      now_ = now;
    } else {
      moveToAndGather(now);
    }
  }
  // Puts off what was scheduled for the present while it was the present, and brings into
  // the ring what comes within its reach.
  void moveToAndGather(std::int64_t now);

  std::int64_t now_ = 0;
  std::vector<std::int64_t> due_;
  std::vector<IdStack> buckets_;     // kSpan of them
  IdStack taking_;                   // the bucket being put off
  std::vector<std::uint64_t> bits_;  // buckets with entries
  std::vector<std::uint32_t> far_;
  std::vector<std::uint8_t> inFar_;  // listed in far_
  std::int64_t farMin_ = kNever;
  // No wake-up in the ring is due after the present and before this.
  std::int64_t hint_ = kNever;
  bool fetchAhead_ = false;
};

}  // namespace korvex
