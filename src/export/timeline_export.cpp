/*
 * Writes a recorded timeline either as a Value Change Dump or as an SVG chart. Both functions read
 * each row's LevelHistory, a first level and the changes after it, with stamps counted in half
 * units. The dump regroups the changes of all rows by stamp, while the chart goes row by row and
 * turns each history into one stepped line. Neither keeps state between calls.
 */
#include "export/timeline_export.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace korvex {
namespace {

// White space separates the fields of a $var line, so a name containing it would be read as
// several.
std::string vcdName(const std::string& name) {
  std::string out;
  for (const char c : name) out += (c == ' ' || c == '\t') ? '_' : c;
  return out;
}

// Numbers in base 94 over the printable characters '!' to '~', lowest digit first: 0 gives "!", 93
// gives "~", and 94 is the first to take two characters. Different rows get different codes.
std::string vcdCode(std::size_t i) {
  std::string code;
  do {
    code += static_cast<char>('!' + i % 94);
    i /= 94;
  } while (i > 0);
  return code;
}

// Quotes stay as they are, so the result fits element content but not an attribute value.
std::string xmlText(const std::string& s) {
  std::string out;
  for (const char c : s) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

}  // namespace

std::string timelineVcd(const Timeline& t) {
  const auto& rows = t.rows();
  std::string out =
      "$comment Korvex timeline $end\n$timescale 100ps $end\n$scope module timeline $end\n";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    out += "$var wire 1 " + vcdCode(i) + " " + vcdName(rows[i].name) + " $end\n";
  }
  out += "$upscope $end\n$enddefinitions $end\n";
  const std::int64_t begin = t.begins();
  // Sorted by stamp, as a dump's times must ascend; changes of several rows at one stamp share a
  // single # line.
  std::map<std::int64_t, std::string> changes;
  std::string initial;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const LevelHistory& h = rows[i].history;
    if (h.begins() > begin) {
      // A row added later, or one whose oldest changes were forgotten: unknown until then.
      initial += "x" + vcdCode(i) + "\n";
      changes[h.begins()] += std::string(h.initialLevel() ? "1" : "0") + vcdCode(i) + "\n";
    } else {
      initial += std::string(h.levelAt(begin) ? "1" : "0") + vcdCode(i) + "\n";
    }
    for (const LevelHistory::Change& c : h.changes()) {
      // The value in $dumpvars already stands for these.
      if (c.stamp <= begin) continue;
      changes[c.stamp] += std::string(c.level ? "1" : "0") + vcdCode(i) + "\n";
    }
  }
  // A stamp is half a unit: 5 of 100 ps.
  out += "#" + std::to_string(begin * 5) + "\n$dumpvars\n" + initial + "$end\n";
  for (const auto& [stamp, text] : changes) out += "#" + std::to_string(stamp * 5) + "\n" + text;
  // A closing time without changes makes the dump last to the end of the timeline.
  out += "#" + std::to_string(t.end() * 5) + "\n";
  return out;
}

std::string timelineSvg(const Timeline& t, std::int64_t from, std::int64_t to, double unitWidth) {
  constexpr int kNames = 150, kRow = 30, kTop = 24, kHigh = 6, kLow = 24;
  // A reversed range becomes an empty one: names are drawn, lines are not.
  if (to < from) to = from;
  // Two stamps make a unit, so each takes half its width.
  const double perStamp = unitWidth / 2;
  const double width = kNames + static_cast<double>(to - from) * perStamp + 10;
  const auto& rows = t.rows();
  const int height = kTop + static_cast<int>(rows.size()) * kRow + 4;
  const auto xOf = [&](std::int64_t s) {
    return kNames + static_cast<double>(std::clamp(s, from, to) - from) * perStamp;
  };
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
      "width=\"" +
      number(width) + "\" height=\"" + std::to_string(height) +
      "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  out += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  // Ticks every so many units that they stand at least 60 pixels apart.
  const std::int64_t tick = tickUnits(unitWidth);
  // Starts at `from` in units, rounded up to a multiple of the tick: with from 14 and tick 5, (7 +
  // 4) / 5 * 5 is 10.
  for (std::int64_t u = (from / 2 + tick - 1) / tick * tick; u * 2 <= to; u += tick) {
    const double x = xOf(u * 2);
    out += "<line x1=\"" + number(x) + "\" y1=\"16\" x2=\"" + number(x) + "\" y2=\"" +
           std::to_string(height) + "\" stroke=\"#dddddd\"/>\n";
    out += "<text x=\"" + number(x + 2) + "\" y=\"12\" fill=\"#555555\">" + std::to_string(u) +
           "</text>\n";
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int top = kTop + static_cast<int>(i) * kRow;
    const LevelHistory& h = rows[i].history;
    out += "<text x=\"4\" y=\"" + std::to_string(top + 18) + "\">" + xmlText(rows[i].name) +
           "</text>\n";
    const std::int64_t start = std::max(from, h.begins());
    // The row has no history inside the range; its name is already written.
    if (start >= to) continue;
    bool level = h.levelAt(start);
    std::string points = number(xOf(start)) + "," + std::to_string(top + (level ? kHigh : kLow));
    for (const LevelHistory::Change& c : h.changes()) {
      if (c.stamp <= start) continue;
      // Relies on the changes being in ascending order of stamp.
      if (c.stamp > to) break;
      const double x = xOf(c.stamp);
      // Two points at the same x, the old level and then the new, draw the vertical edge. In the
      // top row, with from 0 and unitWidth 20, a rise at stamp 4 adds 190.00,48 and 190.00,30.
      points += " " + number(x) + "," + std::to_string(top + (level ? kHigh : kLow));
      level = c.level;
      points += " " + number(x) + "," + std::to_string(top + (level ? kHigh : kLow));
    }
    // Carries the last level on to the right edge.
    points += " " + number(xOf(to)) + "," + std::to_string(top + (level ? kHigh : kLow));
    out += "<polyline fill=\"none\" stroke=\"#006400\" stroke-width=\"1.5\" points=\"" + points +
           "\"/>\n";
  }
  out += "</svg>\n";
  return out;
}

}  // namespace korvex
