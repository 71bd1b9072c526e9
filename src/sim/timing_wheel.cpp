/*
 * Does the wheel's rarer work: setting it up, moving the present when entries are left behind or
 * far ones come near, and searching the bitmap when the present's word shows nothing. due_ holds
 * the one true time of an id; the buckets and far_ only name ids, so an entry is checked against
 * due_ before it counts. A bucket with entries has its bit set in bits_, which the searches rely
 * on.
 */
#include "sim/timing_wheel.h"

#include <algorithm>
#include <bit>

namespace korvex {

void TimingWheel::reset(std::size_t ids, std::int64_t now, bool fetchAhead) {
  now_ = now;
  fetchAhead_ = fetchAhead;
  due_.assign(ids, kNever);
  inFar_.assign(ids, 0);
  buckets_.resize(static_cast<std::size_t>(kSpan));
  for (auto& b : buckets_) b.clear();
  bits_.assign(static_cast<std::size_t>(kSpan / 64), 0);
  far_.clear();
  farMin_ = kNever;
  // With an empty ring kNever is a true hint, so nextDue needs no scan of the bitmap.
  hint_ = kNever;
}

void TimingWheel::passOnStorage(std::size_t s) {
  // Within the next two words of the bitmap; further on it would be out of the cache again.
  std::size_t from = s + 1;
  for (int words = 0; words < 2; ++words) {
    from &= static_cast<std::size_t>(kMask);
    const std::uint64_t empty = ~bits_[from >> 6] & (~std::uint64_t{0} << (from & 63));
    if (empty) {
      IdStack& next = buckets_[(from & ~std::size_t{63}) + std::countr_zero(empty)];
      if (next.empty() && next.capacity() < buckets_[s].capacity()) next.swap(buckets_[s]);
      return;
    }
    from = (from | 63) + 1;
  }
}

void TimingWheel::addFar(std::uint32_t id, std::int64_t due) {
  // One entry per id: what it is due at is read when the list is looked at.
  if (!inFar_[id]) {
    inFar_[id] = 1;
    far_.push_back(id);
  }
  if (due < farMin_) farMin_ = due;
}

void TimingWheel::moveToAndGather(std::int64_t now) {
  const std::int64_t was = now_;
  const std::size_t s = slot(was);
  now_ = now;
  if (!buckets_[s].empty()) {
    // Swapped out first because was + kPeriod falls in the same slot: should schedule list it in
    // the ring, it would grow the array being read.
    taking_.swap(buckets_[s]);
    clearBit(s);
    for (const std::uint32_t u : taking_) {
      if (due_[u] != was) continue;
      due_[u] = kNever;
      schedule(u, was + kPeriod);
    }
    taking_.clear();
  }
  if (farMin_ - now_ >= kSpan) return;
  // Something far away came within reach: bring it into the ring.
  std::vector<std::uint32_t> far;
  far.swap(far_);
  farMin_ = kNever;
  for (const std::uint32_t u : far) {
    const std::int64_t due = due_[u];
    inFar_[u] = 0;
    if (due == kNever) continue;
    if (due - now_ < kSpan) {
      listInRing(u, due);
    } else {
      inFar_[u] = 1;
      far_.push_back(u);
      farMin_ = std::min(farMin_, due);
    }
  }
}

std::int64_t TimingWheel::ringNextFar() const {
  const std::size_t cur = slot(now_);
  const auto firstSet = [&](std::size_t from, std::size_t to) {
    while (from < to) {
      const std::size_t w = from >> 6;
      const std::uint64_t word = bits_[w] & (~std::uint64_t{0} << (from & 63));
      if (word) return std::min(to, (w << 6) + static_cast<std::size_t>(std::countr_zero(word)));
      from = (w + 1) << 6;
    }
    return to;
  };
  const auto span = static_cast<std::size_t>(kSpan);
  std::size_t s = firstSet(cur + 1, span);
  if (s < span) return now_ + static_cast<std::int64_t>(s - cur);
  // Wrapped round: with cur 4000 and the first set bit at 100, the distance is 100 + 4096 - 4000 =
  // 196.
  if ((s = firstSet(0, cur)) < cur) return now_ + static_cast<std::int64_t>(s + span - cur);
  return kNever;
}

}  // namespace korvex
