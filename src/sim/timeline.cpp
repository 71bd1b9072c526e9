/*
 * Records oscilloscope channels and chosen nets as lists of level changes while the simulation
 * steps. restart gives every row a fresh history; after that stepMade takes the changed nets and
 * elements, reads their new levels from the simulation and appends them to the rows concerned.
 * Rows hold net and element numbers that an edit can shift, so a new schematic revision has them
 * looked up again, and netShown_ is a cache to be dropped when a row's net may have changed.
 */
#include "sim/timeline.h"

#include <algorithm>

namespace korvex {

std::int64_t tickUnits(double unitWidth, double minPixels) {
  // At 4 pixels a unit and 60 wanted, 10 gives 40 and 20 gives 80, so the answer is 20. The limit
  // on decade ends the loop for a width of zero or less.
  for (std::int64_t decade = 1;; decade *= 10) {
    for (const std::int64_t m : {1, 2, 5}) {
      if (static_cast<double>(m * decade) * unitWidth >= minPixels || decade > std::int64_t{1}
                                                                                   << 40) {
        return m * decade;
      }
    }
  }
}

void LevelHistory::start(std::int64_t stamp, bool level) {
  begin_ = stamp;
  initial_ = level;
  changes_.clear();
}

void LevelHistory::change(std::int64_t stamp, bool level) {
  const bool last = changes_.empty() ? initial_ : changes_.back().level;
  if (level == last) return;
  changes_.push_back({stamp, level});
  // The level set by the dropped change becomes the initial one, so answers from its stamp onwards
  // stay the same; an earlier stamp now gets that level too.
  if (changes_.size() > kMaxChanges) {
    begin_ = changes_.front().stamp;
    initial_ = changes_.front().level;
    changes_.pop_front();
  }
}

bool LevelHistory::levelAt(std::int64_t stamp) const {
  // The last change at or before the stamp.
  const auto after = std::upper_bound(changes_.begin(), changes_.end(), stamp,
                                      [](std::int64_t s, const Change& c) { return s < c.stamp; });
  // The search needs the stamps in ascending order. With low at first, high from 4 and low from 9,
  // stamp 3 gives low, 8 high and 9 low.
  return after == changes_.begin() ? initial_ : std::prev(after)->level;
}

Timeline::Timeline(const Simulation& sim) : sim_(sim) {}

std::int64_t Timeline::begins() const {
  std::int64_t b = end();
  for (const Row& r : rows_) b = std::min(b, r.history.begins());
  return b;
}

int Timeline::netOf(int e, int pin) const {
  const auto& nets = sim_.schematic().NetList;
  for (std::size_t n = 0; n < nets.size(); ++n) {
    for (const TConn& m : nets[n]) {
      if (m.Element == e && m.Pin == pin) return static_cast<int>(n);
    }
  }
  return -1;
}

bool Timeline::levelOf(const Row& r) const {
  const Schematic& s = sim_.schematic();
  if (r.scope) return s.validElement(r.element) && s.element(r.element).State;
  const auto n = static_cast<std::size_t>(r.net);
  return r.net >= 0 && n < sim_.NetLevels.size() && sim_.NetLevels[n] != 0;
}

bool Timeline::addNet(int e, int pin) {
  const int net = netOf(e, pin);
  if (net < 0) return false;
  for (const Row& r : rows_) {
    if (!r.scope && r.net == net) return false;
  }
  const Schematic& s = sim_.schematic();
  Row row;
  const TElement& el = s.element(e);
  // Pins as the element's logic numbers them: inputs and outputs each from 1.
  const bool input = el.Pins[static_cast<std::size_t>(pin)].DX == 0;
  // Counts the pins of the same side up to this one: with DX 0, 0, 12 pin 2 is output 1.
  int number = 0;
  for (int k = 0; k <= pin; ++k) number += (el.Pins[static_cast<std::size_t>(k)].DX == 0) == input;
  row.name = el.Name + (input ? " вход " : " выход ") + std::to_string(number);
  row.element = e;
  row.elementName = el.Name;
  row.pin = pin;
  row.net = net;
  row.history.start(now_, levelOf(row));
  rows_.push_back(std::move(row));
  revision_ = s.revision();
  netsIndexed_ = false;
  return true;
}

void Timeline::removeRow(std::size_t row) {
  if (row < rows_.size()) rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(row));
  netsIndexed_ = false;
}

void Timeline::findNets() {
  const Schematic& s = sim_.schematic();
  for (Row& r : rows_) {
    if (r.scope) continue;
    // By name: deleting an element renumbers the ones after it.
    r.element = 0;
    // Runs to the end, so the last element of that name counts. Without one the row stays with net
    // -1, and its history gets no further changes until a later lookup finds the element.
    for (int e = 1; e <= s.ElementCount; ++e) {
      if (s.element(e).Name == r.elementName) r.element = e;
    }
    r.net = r.element ? netOf(r.element, r.pin) : -1;
  }
  revision_ = s.revision();
  netsIndexed_ = false;
}

void Timeline::indexNets() {
  netShown_.assign(sim_.schematic().NetList.size(), false);
  netRows_ = false;
  for (const Row& r : rows_) {
    if (!r.scope && r.net >= 0 && static_cast<std::size_t>(r.net) < netShown_.size()) {
      netShown_[static_cast<std::size_t>(r.net)] = true;
      netRows_ = true;
    }
  }
  netsIndexed_ = true;
}

void Timeline::refreshScopes() {
  const Schematic& s = sim_.schematic();
  std::vector<Row> scopes;
  for (int n = 1; n <= Schematic::kScopeChannels; ++n) {
    const int e = s.ScopeSlots[static_cast<std::size_t>(n)];
    if (e <= 0 || !s.validElement(e)) continue;
    const auto same = std::find_if(rows_.begin(), rows_.end(), [&](const Row& r) {
      return r.scope && r.name == s.element(e).Name;
    });
    Row r;
    if (same != rows_.end()) {
      // The moved-from row keeps its scope flag, so the erase below removes it along with the
      // channels no longer shown.
      r = std::move(*same);
    } else {
      r.name = s.element(e).Name;
      r.scope = true;
      r.history.start(end(), s.element(e).State);
    }
    r.element = e;
    scopes.push_back(std::move(r));
  }
  std::erase_if(rows_, [](const Row& r) { return r.scope; });
  rows_.insert(rows_.begin(), std::make_move_iterator(scopes.begin()),
               std::make_move_iterator(scopes.end()));
}

void Timeline::restart() {
  // Element and net numbers must be current before levelOf reads the starting levels through them.
  refreshScopes();
  findNets();
  now_ = stampOf(sim_.SimTime, 0);
  for (Row& r : rows_) r.history.start(now_, levelOf(r));
}

void Timeline::stepMade(std::int32_t simTime, int stepOfUnit, std::span<const std::uint32_t> nets,
                        const std::vector<std::int32_t>& elements) {
  const std::int64_t stamp = stampOf(simTime, stepOfUnit);
  // The run was sent back to its start by an edit: a new history from the reset, when every
  // level was low, as each row has been since unless this step changed it.
  if (stamp < now_) {
    refreshScopes();
    findNets();
    for (Row& r : rows_) r.history.start(0, false);
  }
  // The rows' numbers must be right before this step's lists are matched against them. After a
  // fresh start above, findNets has already stored the revision and this is skipped.
  if (sim_.schematic().revision() != revision_) {
    findNets();
    refreshScopes();
  }
  now_ = stamp;
  if (!netsIndexed_) indexNets();
  if (netRows_) {
    for (const std::uint32_t n : nets) {
      if (n >= netShown_.size() || !netShown_[n]) continue;
      // Tries every row, because after an edit findNets can bring two rows to one net although
      // addNet refuses a duplicate.
      for (Row& r : rows_) {
        if (!r.scope && r.net == static_cast<int>(n)) r.history.change(stamp, levelOf(r));
      }
    }
  }
  for (Row& r : rows_) {
    if (r.scope && std::binary_search(elements.begin(), elements.end(), r.element))
      r.history.change(stamp, levelOf(r));
  }
}

}  // namespace korvex
