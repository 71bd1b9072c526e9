#pragma once

#include <cstdint>
#include <string>

#include "sim/timeline.h"

namespace korvex {

// The timeline's rows as a Value Change Dump: one variable a row, one time unit 1 ns, the
// second step of a unit half a unit later, from the earliest history kept to the end.
std::string timelineVcd(const Timeline& timeline);

// The rows between two stamps as an SVG picture: the names on the left, `unitWidth` pixels a
// time unit, a time scale along the top.
std::string timelineSvg(const Timeline& timeline, std::int64_t from, std::int64_t to,
                        double unitWidth);

}  // namespace korvex
