#include "sim/timing_wheel.h"

#include <algorithm>
#include <bit>

namespace korvex {

void TimingWheel::reset(std::size_t ids, std::int64_t now) {
  now_ = now;
  nodes_.assign(ids, Node{});
  head_.assign(static_cast<std::size_t>(kSpan) + 1, -1);
  bits_.assign(static_cast<std::size_t>(kSpan / 64), 0);
  farMin_ = kNever;
}

void TimingWheel::moveTo(std::int64_t now) {
  const std::size_t s = slot(now_);
  std::int32_t missed = head_[s];
  const std::int64_t was = now_;
  now_ = now;
  if (missed >= 0) {
    head_[s] = -1;
    clearBit(s);
    while (missed >= 0) {
      const auto u = static_cast<std::uint32_t>(missed);
      missed = nodes_[u].next;
      nodes_[u].due = kNever;
      schedule(u, was + kPeriod);
    }
  }
  if (farMin_ - now_ >= kSpan) return;
  // Something far away came within reach: bring it into the ring.
  std::int32_t id = head_[static_cast<std::size_t>(kFar)];
  farMin_ = kNever;
  while (id >= 0) {
    const auto u = static_cast<std::uint32_t>(id);
    id = nodes_[u].next;
    const std::int64_t due = nodes_[u].due;
    if (due - now_ < kSpan) {
      unlink(u);
      link(u, static_cast<std::int32_t>(slot(due)));
    } else {
      farMin_ = std::min(farMin_, due);
    }
  }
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
