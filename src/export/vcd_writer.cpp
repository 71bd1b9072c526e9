/*
 * Records a simulation run as a Value Change Dump while it goes on. The VcdWriter constructor
 * assigns the variables and composes the header, sample writes the starting levels, and stepMade
 * adds what a step changed; the text gathers in a buffer that flush hands to the stream. VcdFile
 * owns the stream and the writer: it writes to a temporary file, attaches the writer as the
 * simulation's observer, and finish moves the result into place. Destroyed without finish, it
 * discards the file.
 */
#include "export/vcd_writer.h"

#include <algorithm>
#include <cerrno>

#include "base/error.h"
#include "base/system_reason.h"
#include "sim/subcircuit.h"

namespace korvex {
namespace {

constexpr std::size_t kFlushAt = 1 << 16;

std::string spacesToUnderscores(std::string name) {
  for (char& c : name) {
    if (c == ' ') c = '_';
  }
  return name;
}

// Pins with DX 0 are labelled as inputs, the others as outputs: pin 2 of "My gate" with DX 0 is
// "My_gate_in2".
std::string pinLabel(const TElement& e, int pin) {
  const TPin& p = e.Pins[static_cast<std::size_t>(pin)];
  return spacesToUnderscores(e.Name) + (p.DX == 0 ? "_in" : "_out") + std::to_string(p.Number);
}

}  // namespace

VcdWriter::VcdWriter(const Simulation& sim, std::ostream& out)
    : sim_(sim), out_(out), revision_(sim.schematic().revision()) {
  const Schematic& s = sim.schematic();
  varOfNet_.assign(s.NetList.size(), -1);
  // Elements are numbered from 1, hence the extra entry; -1 marks an element without a variable.
  varOfElement_.assign(static_cast<std::size_t>(s.ElementCount) + 1, -1);
  for (std::size_t n = 0; n < s.NetList.size(); ++n) {
    // A net is named after its first pin, so it must have at least one.
    const TConn& m = s.NetList[n].front();
    varOfNet_[n] = static_cast<std::int32_t>(vars_.size());
    // A variable's code is made from its index in vars_. The last value, -1, matches no level, so
    // the first look at the variable writes it.
    vars_.push_back(
        {pinLabel(s.element(m.Element), m.Pin), code(vars_.size()), static_cast<int>(n), 0, -1});
  }
  for (int i = 1; i <= s.ElementCount; ++i) {
    if (kindInfo(s.element(i).kind()).vcdState) {
      varOfElement_[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(vars_.size());
      vars_.push_back({spacesToUnderscores(s.element(i).Name), code(vars_.size()), -1, i, -1});
    }
  }
  buffer_ += "$date korvex-cli $end\n$version Korvex 0.99 $end\n";
  buffer_ += "$comment one simulation time unit is 1 ns $end\n$timescale 100 ps $end\n";
  buffer_ += "$scope module schematic $end\n";
  for (const Var& v : vars_)
    buffer_.append("$var wire 1 ").append(v.code).append(" ").append(v.name).append(" $end\n");
  // Inner scopes appear only if the flat circuit is already built; the constructor does not build
  // it.
  if (const FlatCircuit* flat = sim.builtFlatCircuit(); flat && flat->hasSubcircuits()) {
    // A net inside that is one with an outer net (or with a net of another scope) shares its
    // variable's code.
    const auto scope = [&](auto&& self, const std::string& name,
                           const SubcircuitInstance& inst) -> void {
      buffer_.append("$scope module ").append(spacesToUnderscores(name)).append(" $end\n");
      for (std::size_t j = 0; j < inst.def->nets.size(); ++j) {
        const TConn& m = inst.def->nets[j].front();
        // Element numbers in a definition also start at 1, whereas parts is indexed from 0.
        const TElement& part = inst.parts[static_cast<std::size_t>(m.Element - 1)];
        const std::string label = pinLabel(part, m.Pin);
        const std::size_t v = varOfFlatNet(inst.netOf[j], label);
        buffer_.append("$var wire 1 ")
            .append(vars_[v].code)
            .append(" ")
            .append(label)
            .append(" $end\n");
      }
      for (std::size_t q = 0; q < inst.nested.size(); ++q) {
        // An empty entry is a part with nothing nested inside it.
        if (inst.nested[q]) self(self, inst.parts[q].Name, *inst.nested[q]);
      }
      buffer_ += "$upscope $end\n";
    };
    for (int i = 1; i <= s.ElementCount; ++i) {
      if (const SubcircuitInstance* inst = flat->instance(i))
        scope(scope, s.element(i).Name, *inst);
    }
  }
  buffer_ += "$upscope $end\n$enddefinitions $end\n";
}

// Writes out what is still buffered, so the stream must outlive the writer.
VcdWriter::~VcdWriter() { flush(); }

// Finds the variable of a flat net or appends one. Numbers past the schematic's own nets extend
// the table with -1, and a net met again in another scope keeps its first variable.
std::size_t VcdWriter::varOfFlatNet(std::uint32_t n, const std::string& name) {
  if (varOfNet_.size() <= n) varOfNet_.resize(n + 1, -1);
  if (varOfNet_[n] < 0) {
    varOfNet_[n] = static_cast<std::int32_t>(vars_.size());
    vars_.push_back({name, code(vars_.size()), static_cast<int>(n), 0, -1});
  }
  return static_cast<std::size_t>(varOfNet_[n]);
}

// Base 94 over the printable characters from 33, lowest digit first: 200 leaves 12 and then 2,
// which gives "-#".
std::string VcdWriter::code(std::size_t i) {
  std::string c;
  do {
    c.push_back(static_cast<char>(33 + i % 94));
    i /= 94;
  } while (i);
  return c;
}

int VcdWriter::current(const Var& v) const {
  if (v.net >= 0) {
    const auto& levels = sim_.NetLevels;
    // A net the level table does not reach counts as low.
    return static_cast<std::size_t>(v.net) < levels.size() &&
                   levels[static_cast<std::size_t>(v.net)]
               ? 1
               : 0;
  }
  return sim_.schematic().element(v.element).State ? 1 : 0;
}

void VcdWriter::change(Var& v, std::string& out) {
  const int value = current(v);
  // Calls for an unchanged variable add nothing, so a net listed twice in a step is written once.
  if (value == v.last) return;
  v.last = value;
  out.push_back(value ? '1' : '0');
  out.append(v.code).push_back('\n');
}

void VcdWriter::put(long long stamp, const std::string& changes) {
  if (changes.empty()) return;
  // Changes at the stamp written last continue under its # line.
  if (stamp != stamp_) buffer_.append("#").append(std::to_string(stamp)).push_back('\n');
  buffer_ += changes;
  stamp_ = stamp;
  if (buffer_.size() >= kFlushAt) flush();
}

void VcdWriter::sample(long long stamp, bool initial) {
  changes_.clear();
  for (Var& v : vars_) change(v, changes_);
  // The first sample writes its time and $dumpvars block directly, whereas put would skip an empty
  // set of changes.
  if (initial) {
    buffer_.append("#")
        .append(std::to_string(stamp))
        .append("\n$dumpvars\n")
        .append(changes_)
        .append("$end\n");
    stamp_ = stamp;
  } else {
    put(stamp, changes_);
  }
}

void VcdWriter::stepMade(std::int32_t simTime, int stepOfUnit, std::span<const std::uint32_t> nets,
                         const std::vector<std::int32_t>& elements) {
  // The tables are indexed by the net and element numbers of the revision seen at construction.
  // Once the schematic changes they no longer apply, and recording stops for good.
  if (stale_ || sim_.schematic().revision() != revision_) {
    stale_ = true;
    return;
  }
  // Nets come before the elements among the variables, each in ascending order.
  changes_.clear();
  sortedNets_.assign(nets.begin(), nets.end());
  std::sort(sortedNets_.begin(), sortedNets_.end());
  for (std::uint32_t n : sortedNets_) {
    if (n < varOfNet_.size() && varOfNet_[n] >= 0)
      change(vars_[static_cast<std::size_t>(varOfNet_[n])], changes_);
  }
  for (std::int32_t e : elements) {
    if (static_cast<std::size_t>(e) < varOfElement_.size() &&
        varOfElement_[static_cast<std::size_t>(e)] >= 0) {
      change(vars_[static_cast<std::size_t>(varOfElement_[static_cast<std::size_t>(e)])], changes_);
    }
  }
  // Ten stamps of 100 ps make a unit, and later steps of a unit fall in its middle: time 7 gives
  // 70, then 75. 10LL keeps the product from overflowing 32 bits.
  put(10LL * simTime + (stepOfUnit > 0 ? 5 : 0), changes_);
}

void VcdWriter::flush() {
  if (buffer_.empty()) return;
  // A failed write raises nothing here by default; it stays in the stream's state, which
  // VcdFile::finish checks.
  out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
  buffer_.clear();
}

VcdFile::VcdFile(Simulation& sim, const std::filesystem::path& path)
    : sim_(sim), path_(path), temp_(path.string() + ".part") {
  // A file that cannot be made shows as a failed write at the end, as any other.
  errno = 0;
  file_.open(temp_, std::ios::binary | std::ios::trunc);
  // Kept now because later calls may overwrite errno.
  if (!file_.is_open()) openError_ = errno;
  // The scopes inside subcircuits come from the plan.
  try {
    sim.flatCircuit();
  } catch (...) {
    // The destructor does not run when a constructor throws, so the temporary file is removed
    // here.
    file_.close();
    std::error_code ec;
    std::filesystem::remove(temp_, ec);
    throw;
  }
  writer_ = std::make_unique<VcdWriter>(sim, file_);
  // The starting levels go out before the observer is attached, so no step can come ahead of
  // $dumpvars.
  writer_->sample(0, true);
  sim_.setObserver(writer_.get());
  attached_ = true;
}

VcdFile::~VcdFile() {
  // Comes first so that the simulation drops its pointer before the writer is destroyed.
  detach();
  // Still open means finish did not get as far as closing it: the partial recording is removed and
  // path_ stays untouched.
  if (file_.is_open()) {
    file_.close();
    std::error_code ec;
    std::filesystem::remove(temp_, ec);
  }
}

void VcdFile::detach() {
  // finish and the destructor both call this; the second call must not clear an observer set in
  // between.
  if (!attached_) return;
  sim_.setObserver(nullptr);
  attached_ = false;
}

void VcdFile::finish() {
  detach();
  // The buffer has to reach the stream before close, which may itself fail on the last bytes.
  writer_->flush();
  errno = 0;
  file_.close();
  // The reason where the system gave one: opening, the last writes, or the rename.
  int err = file_ ? 0 : (openError_ ? openError_ : errno);
  std::error_code ec;
  // The rename runs only if all writes succeeded, so a failed recording does not replace an
  // existing file.
  if (!file_ || (std::filesystem::rename(temp_, path_, ec), ec)) {
    // Saved before the removal below reuses ec.
    if (ec) err = ec.value();
    std::filesystem::remove(temp_, ec);
    throw FileError("Не удалось записать файл «" + path_.string() + "»" +
                    (err ? ": " + systemReasonText(err) : std::string()));
  }
}

}  // namespace korvex
