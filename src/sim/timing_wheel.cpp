#include "sim/timing_wheel.h"

#include <algorithm>
#include <bit>

namespace korvex {

void TimingWheel::reset(std::size_t ids, std::int64_t now) {
  now_ = now;
  due_.assign(ids, kNever);
  taken_.assign(ids, 0);
  pass_ = 0;
  buckets_.resize(static_cast<std::size_t>(kSpan));
  for (std::vector<std::uint32_t>& b : buckets_) b.clear();
  taking_.clear();
  bits_.assign(static_cast<std::size_t>(kSpan / 64), 0);
  far_.clear();
  farKept_.clear();
  farMin_ = kNever;
}

void TimingWheel::moveTo(std::int64_t now) {
  const std::size_t s = slot(now_);
  const std::int64_t was = now_;
  now_ = now;
  if (!buckets_[s].empty()) {
    taking_.swap(buckets_[s]);
    clearBit(s);
    for (const std::uint32_t id : taking_) {
      if (due_[id] != was) continue;
      due_[id] = kNever;
      schedule(id, was + kPeriod);
    }
    taking_.clear();
  }
  if (farMin_ - now_ >= kSpan) return;
  // Something far away came within reach: bring it into the ring.
  farKept_.swap(far_);
  far_.clear();
  farMin_ = kNever;
  for (const std::uint32_t id : farKept_) {
    const std::int64_t due = due_[id];
    if (due == kNever) continue;
    if (due - now_ < kSpan) {
      const std::size_t to = slot(due);
      buckets_[to].push_back(id);
      setBit(to);
    } else {
      far_.push_back(id);
      farMin_ = std::min(farMin_, due);
    }
  }
  farKept_.clear();
}

void TimingWheel::compactFar() {
  farSeen_.assign(due_.size(), false);
  farKept_.clear();
  for (const std::uint32_t id : far_) {
    if (due_[id] == kNever || farSeen_[id]) continue;
    farSeen_[id] = true;
    farKept_.push_back(id);
  }
  far_.swap(farKept_);
  farKept_.clear();
}

std::int64_t TimingWheel::nextDue() const {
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
  std::int64_t best = farMin_;
  const auto span = static_cast<std::size_t>(kSpan);
  std::size_t s = firstSet(cur + 1, span);
  if (s < span) {
    best = std::min(best, now_ + static_cast<std::int64_t>(s - cur));
  } else if ((s = firstSet(0, cur)) < cur) {
    best = std::min(best, now_ + static_cast<std::int64_t>(s + span - cur));
  }
  return best;
}

}  // namespace korvex
