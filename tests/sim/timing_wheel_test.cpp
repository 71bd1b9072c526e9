// The timing wheel against a plain map of due times, over random schedules, replacements,
// cancellations and moves of the present, near and far, with and without a look ahead, in
// small wheels and in a large one with busy buckets.
#include "sim/timing_wheel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace korvex {
namespace {

// A wheel of few ids handed out by advance alone; the same by the step's way, a bucket of one
// taken at once; and a large wheel whose buckets are busy, handed out fetching ahead.
struct WheelCase {
  const char* name;
  std::uint32_t ids;
  int schedulesAtOnce;
  bool asTheStep;
  bool large;  // its busy buckets handed out fetching ahead
  int rounds;
};

class TimingWheelRandom : public ::testing::TestWithParam<WheelCase> {};

TEST_P(TimingWheelRandom, HandsOutEveryIdAtItsTimeAsAMapOfDueTimesWould) {
  const WheelCase c = GetParam();
  std::mt19937_64 rng(12);
  auto uni = [&](std::int64_t lo, std::int64_t hi) {
    return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng);
  };
  const std::uint32_t kIds = c.ids;
  bool fetchedAhead = false;
  for (int round = 0; round < c.rounds; ++round) {
    TimingWheel wheel;
    std::int64_t now = TimingWheel::kPeriod + uni(0, 1000);
    wheel.reset(kIds, now, c.large);
    const auto handOut = [&](std::int64_t to, auto&& take) {
      std::uint32_t id;
      switch (c.asTheStep ? wheel.takeAlone(to, id) : 2) {
        case 1:
          take(id);
          break;
        case 2:
          wheel.advance(to, take);
          break;
        case 3:
          fetchedAhead = true;
          wheel.advanceFetchingAhead(to, take, [](std::uint32_t) {});
          break;
        default:
          break;
      }
    };
    std::map<std::uint32_t, std::int64_t> due;  // the model
    for (int op = 0; op < 3000; ++op) {
      const auto id = static_cast<std::uint32_t>(uni(0, kIds - 1));
      switch (uni(0, 9)) {
        case 0:
          wheel.cancel(id);
          due.erase(id);
          break;
        case 1:
        case 2:
        case 3:
        case 4: {
          // Near, the present itself, far, or around the ring's reach.
          static const std::int64_t kReach[] = {30, 0, 1 << 20, 4096};
          const std::int64_t reach = kReach[uni(0, 3)];
          for (int k = 0; k < c.schedulesAtOnce; ++k) {
            const auto one = k == 0 ? id : static_cast<std::uint32_t>(uni(0, kIds - 1));
            const std::int64_t at = now + uni(0, reach);
            wheel.schedule(one, at);
            due[one] = at;
          }
          break;
        }
        default: {
          std::int64_t first = TimingWheel::kNever;
          for (const auto& [i, t] : due) {
            if (t > now) first = std::min(first, t);
          }
          const std::int64_t next = wheel.nextDue();
          ASSERT_GT(next, now);
          ASSERT_LE(next, first);  // it may be early, never late
          // Not past anything due; sometimes to the present again.
          const std::int64_t to =
              uni(0, 5) == 0 ? now : std::min(first, now + 1 + uni(0, uni(0, 1) ? 5 : 9000));
          if (to == TimingWheel::kNever) break;
          if (to != now) {
            // What was scheduled for the present while it was the present comes back a
            // period later.
            for (auto& [i, t] : due) {
              if (t == now) t = now + TimingWheel::kPeriod;
            }
          }
          std::vector<std::uint32_t> taken, expected, putBack;
          for (const auto& [i, t] : due) {
            if (t == to) expected.push_back(i);
          }
          for (std::uint32_t i : expected) due.erase(i);
          // What is taken may be put back for the present at once, as a zero delay does: it
          // comes with the next move or the next look at the same present.
          handOut(to, [&](std::uint32_t i) {
            taken.push_back(i);
            if (uni(0, 3) == 0) {
              wheel.schedule(i, to);
              putBack.push_back(i);
            }
          });
          now = to;
          for (std::uint32_t i : putBack) due[i] = now;
          // As a unit made at once looks ahead before its wake-ups are scheduled.
          if (uni(0, 1) == 0) wheel.noteNext();
          std::sort(taken.begin(), taken.end());
          ASSERT_EQ(taken, expected) << "round " << round << " op " << op;
        }
      }
    }
  }
  EXPECT_EQ(fetchedAhead, c.large) << "a large wheel's busy buckets, and only they";
}

INSTANTIATE_TEST_SUITE_P(Wheels, TimingWheelRandom,
                         ::testing::Values(WheelCase{"FewIdsByAdvance", 40, 1, false, false, 30},
                                           WheelCase{"FewIdsAsTheStep", 40, 1, true, false, 30},
                                           WheelCase{"LargeAndBusy", 5000, 40, true, true, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

// A look ahead made while nothing is near, then a far wake-up brought within reach by a move
// of the present: the look ahead must not hide it, nor a nearer one scheduled after.
TEST(TimingWheel, AFarWakeUpBroughtWithinReachAfterALookAheadIsNext) {
  TimingWheel wheel;
  wheel.reset(2, 0);
  wheel.schedule(0, 10000);
  wheel.noteNext();
  EXPECT_EQ(wheel.nextDue(), 10000);
  wheel.advance(9000, [](std::uint32_t) { FAIL() << "nothing is due yet"; });
  EXPECT_EQ(wheel.nextDue(), 10000);
  wheel.schedule(1, 9500);
  EXPECT_EQ(wheel.nextDue(), 9500);
}

}  // namespace
}  // namespace korvex
