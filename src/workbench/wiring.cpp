// Changes of the nets made with the mouse.
#include <algorithm>

#include "workbench/edit_step.h"

namespace korvex {
namespace {

// Gives the index of the first net holding the pin, or nets.size() when there is none, so callers
// compare against the size and not against -1.
int netOf(const std::vector<TConns>& nets, TConn m) {
  for (std::size_t i = 0; i < nets.size(); ++i) {
    if (std::find(nets[i].begin(), nets[i].end(), m) != nets[i].end()) return static_cast<int>(i);
  }
  return static_cast<int>(nets.size());
}

}  // namespace

// Two loose pins start a new net, a loose pin joins the other's net, and two different nets become
// one. Pins already sharing a net leave everything as it is, without a reset.
void Workbench::ConnectPins(int a, int b, int c, int d) {
  auto& nets = schematic_.NetList;
  const EditStep step(*this, EditStep::ResetsSimulation);
  const TConn source{a, b}, target{c, d};
  const int none = static_cast<int>(nets.size());
  const int i = netOf(nets, source), j = netOf(nets, target);
  if (nets.empty() || (i == none && j == none)) {
    nets.push_back({source, target});
  } else if (i == j) {
    return;
  } else if (i == none) {
    nets[static_cast<std::size_t>(j)].push_back(source);
  } else if (j == none) {
    nets[static_cast<std::size_t>(i)].push_back(target);
  } else {
    // Net j is copied into net i before it is erased. The erase shifts later nets down by one, so
    // i and j are not used after it.
    TConns moved = nets[static_cast<std::size_t>(j)];
    auto& into = nets[static_cast<std::size_t>(i)];
    into.insert(into.end(), moved.begin(), moved.end());
    nets.erase(nets.begin() + j);
  }
  schematic_.changed();
  sim_.SimReset();
}

bool Workbench::IsPinConnected(int e, int p) const {
  const auto& nets = schematic_.NetList;
  return netOf(nets, {e, p}) != static_cast<int>(nets.size());
}

void Workbench::disconnectPin(int e, int p) {
  const EditStep step(*this, EditStep::ResetsSimulation);
  auto& nets = schematic_.NetList;
  for (auto& net : nets) net.erase(std::remove(net.begin(), net.end(), TConn{e, p}), net.end());
  // A net needs two pins to connect anything: taking one pin from a pair drops the whole net,
  // while a net of three lives on with two.
  nets.erase(std::remove_if(nets.begin(), nets.end(), [](const TConns& n) { return n.size() < 2; }),
             nets.end());
  schematic_.changed();
  rerouteAndRedraw();
  sim_.SimReset();
}

void Workbench::deleteNet(int n) {
  auto& nets = schematic_.NetList;
  if (n < 0 || n >= static_cast<int>(nets.size())) return;
  const EditStep step(*this, EditStep::ResetsSimulation);
  nets.erase(nets.begin() + n);
  schematic_.changed();
  rerouteAndRedraw();
  sim_.SimReset();
}

void Workbench::toggleSwitch(int e) {
  if (!schematic_.validElement(e)) return;
  TElement& el = schematic_.element(e);
  el.State = !el.State;
  if (el.Image) el.Image->Picture = pictures_->special(el.kind(), el.State);
  // The picture just set carries no highlight, so the selection flag is dropped with it.
  el.Selected = false;
}

}  // namespace korvex
