#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "sim/simulation.h"

namespace korvex {

// Value Change Dump of the nets, oscilloscopes and indicators, written to a stream as the
// run goes: one simulation time unit is one nanosecond, the second step of a unit lands half
// a unit after the first. The variables are those of the schematic when the writer is made
// (after the reset that starts the run); a writer whose schematic changed since stops
// writing and says so in stale().
class VcdWriter : public StepObserver {
 public:
  // Writes the header.
  VcdWriter(const Simulation& sim, std::ostream& out);
  ~VcdWriter() override;

  // Writes the variables that changed since they were last written, at `stamp` in units of
  // 100 ps; `initial` writes them all as the $dumpvars block.
  void sample(long long stamp, bool initial);

  // Samples after every step that changed something, at 10 stamps per time unit.
  void stepMade(std::int32_t simTime, int stepOfUnit, const std::vector<std::uint32_t>& nets,
                const std::vector<std::int32_t>& elements) override;

  // Hands what is buffered to the stream.
  void flush();
  bool stale() const { return stale_; }

 private:
  struct Var {
    std::string name;
    std::string code;
    int net;
    int element;
    int last;
  };

  static std::string code(std::size_t i);
  int current(const Var& v) const;
  void change(Var& v, std::string& out);
  void put(long long stamp, const std::string& changes);

  const Simulation& sim_;
  std::ostream& out_;
  std::uint64_t revision_;
  std::vector<Var> vars_;
  std::vector<std::int32_t> varOfNet_;
  std::vector<std::int32_t> varOfElement_;
  std::string buffer_;
  std::string changes_;
  long long stamp_ = -1;
  bool stale_ = false;
};

}  // namespace korvex
