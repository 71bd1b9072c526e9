#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "sim/simulation.h"

namespace korvex {

// Value Change Dump of the nets, oscilloscopes and indicators, and in a scope per placed
// subcircuit element (as the simulation's plan has them) the nets inside it, written to a stream as
// the run goes: one simulation time unit is one nanosecond, the second step of a unit lands half a
// unit after the first. The variables are those of the schematic when the writer is made (after the
// reset that starts the run); a writer whose schematic changed since stops writing and says so in
// stale().
class VcdWriter : public StepObserver {
 public:
  // Writes the header.
  VcdWriter(const Simulation& sim, std::ostream& out);
  ~VcdWriter() override;

  // Writes the variables that changed since they were last written, at `stamp` in units of
  // 100 ps; `initial` writes them all as the $dumpvars block.
  void sample(long long stamp, bool initial);

  // Samples after every step that changed something, at 10 stamps per time unit.
  void stepMade(std::int32_t simTime, int stepOfUnit, std::span<const std::uint32_t> nets,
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
  // The variable of flat net n, made when it has none.
  std::size_t varOfFlatNet(std::uint32_t n, const std::string& name);

  const Simulation& sim_;
  std::ostream& out_;
  std::uint64_t revision_;
  std::vector<Var> vars_;
  std::vector<std::int32_t> varOfNet_;
  std::vector<std::int32_t> varOfElement_;
  std::string buffer_;
  std::string changes_;
  std::vector<std::uint32_t> sortedNets_;
  long long stamp_ = -1;
  bool stale_ = false;
};

// A run's dump in a file: attached to the simulation from the state it has now (call it
// after the reset that starts the run) and written as the run goes, under the name with
// ".part" added until finish() puts it in place.
class VcdFile {
 public:
  VcdFile(Simulation& sim, const std::filesystem::path& path);
  // Detaches; a file not finished is removed.
  ~VcdFile();
  VcdFile(const VcdFile&) = delete;
  VcdFile& operator=(const VcdFile&) = delete;

  // Detaches and puts the whole file in place. Throws FileError naming the file.
  void finish();
  const std::filesystem::path& path() const { return path_; }
  // The schematic changed under the run: the dump ends where it did.
  bool stale() const { return writer_->stale(); }

 private:
  void detach();

  Simulation& sim_;
  std::filesystem::path path_, temp_;
  std::ofstream file_;
  std::unique_ptr<VcdWriter> writer_;
  bool attached_ = false;
  int openError_ = 0;
};

}  // namespace korvex
