// korvex-cli: loads a schematic as the desktop's Open does, then routes or simulates it; or
// lists the component library.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/file_io.h"
#include "base/numbers.h"
#include "base/text.h"
#include "cli_teach.h"
#include "library/library.h"
#include "sim/logic.h"
#include "sim/run_loop.h"
#include "workbench/app_folders.h"
#include "workbench/check.h"
#include "workbench/workbench.h"

namespace fs = std::filesystem;
using namespace korvex;

namespace {

constexpr const char* kUsage =
    "usage: korvex-cli route FILE.tsv [--bases DIR]\n"
    "       korvex-cli simulate FILE.tsv --time N [--switch NAME=0|1]... [--vcd OUT.vcd] [--bases "
    "DIR]\n"
    "       korvex-cli save IN.tsv OUT.tsv [--bases DIR]\n"
    "       korvex-cli library [--bases DIR]\n"
    "       korvex-cli test CASES FILE.tsv [FILE.tsv ...] [--bases DIR]\n"
    "       korvex-cli verilog FILE.tsv [-o OUT.v] [--bases DIR]\n"
    "       korvex-cli check FILE.tsv [--bases DIR]\n"
    "       korvex-cli chip SCHEMATIC.tsv --mark MARK [--name ELEMENT_NAME] [--bases DIR]\n";

// Kept apart from other runtime errors so that main can answer a bad command line with the usage
// text and status 2, while failures during the work give one message and status 1.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Options {
  std::string command;
  fs::path file;
  fs::path out;  // save
  fs::path bases;
  long time = -1;
  std::vector<std::pair<std::string, bool>> switches;
  fs::path vcd;
  std::string mark, name;  // chip
};

Options parse(int argc, char** argv) {
  Options o;
  // --bases belongs to every command and may stand anywhere; the values of the other options
  // are passed over so that a switch or a file may be called "--bases".
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (i > 0 && a == "--bases") {
      if (i + 1 >= argc) throw UsageError(a + " needs a value");
      o.bases = argv[++i];
      continue;
    }
    args.push_back(argv[i]);
    if ((a == "--time" || a == "--switch" || a == "--vcd" || a == "--mark" || a == "--name") &&
        i + 1 < argc)
      args.push_back(argv[++i]);
  }
  argc = static_cast<int>(args.size());
  argv = args.data();
  if (argc < 2) throw UsageError("a command and a file are needed");
  o.command = argv[1];
  if (o.command == "library") {
    if (argc > 2) throw UsageError(std::string("library takes no other argument: ") + argv[2]);
    return o;
  }
  if (argc < 3) throw UsageError("a command and a file are needed");
  if (o.command != "route" && o.command != "simulate" && o.command != "save" &&
      o.command != "check" && o.command != "chip")
    throw UsageError("unknown command " + o.command);
  o.file = argv[2];
  int first = 3;
  if (o.command == "save") {
    if (argc < 4) throw UsageError("save needs IN.tsv and OUT.tsv");
    o.out = argv[first++];
  }
  for (int i = first; i < argc; ++i) {
    const std::string a = argv[i];
    const auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw UsageError(a + " needs a value");
      return argv[++i];
    };
    if (a == "--time" && o.command == "simulate") {
      const std::string v = value();
      const auto t = parseDecimal(v);
      if (!t || *t < 0 || *t > 100000000) throw UsageError("bad --time " + v);
      o.time = static_cast<decltype(o.time)>(*t);
    } else if (a == "--switch" && o.command == "simulate") {
      const std::string v = value();
      const auto eq = v.rfind('=');
      if (eq == std::string::npos || eq == 0 ||
          (v.substr(eq + 1) != "0" && v.substr(eq + 1) != "1")) {
        throw UsageError("bad --switch " + v + " (NAME=0 or NAME=1)");
      }
      o.switches.push_back({v.substr(0, eq), v.substr(eq + 1) == "1"});
    } else if (a == "--mark" && o.command == "chip") {
      o.mark = value();
    } else if (a == "--name" && o.command == "chip") {
      o.name = value();
    } else if (a == "--vcd" && o.command == "simulate") {
      o.vcd = value();
    } else {
      throw UsageError("unknown option " + a);
    }
  }
  if (o.command == "simulate" && o.time < 0) throw UsageError("simulate needs --time N");
  if (o.command == "chip" && o.mark.empty()) throw UsageError("chip needs --mark MARK");
  return o;
}

// An output that did not reach its file is a failure, not a success.
void finishOutput() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout))
    throw FileError("Не удалось записать вывод: " + systemReason());
}

// stdout in large writes, so that an output of any length takes no more memory than its
// buffer. Throws when stdout cannot take it.
class Output {
 public:
  void put(std::string_view text) {
    buf_.append(text);
    if (buf_.size() >= kFlushAt) flush();
  }
  void number(std::int64_t v) {
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, v);
    put(std::string_view(digits, static_cast<std::size_t>(r.ptr - digits)));
  }
  void finish() {
    flush();
    finishOutput();
  }

 private:
  static constexpr std::size_t kFlushAt = 1 << 16;
  void flush() {
    if (!buf_.empty() && std::fwrite(buf_.data(), 1, buf_.size(), stdout) != buf_.size())
      throw FileError("Не удалось записать вывод: " + systemReason());
    buf_.clear();
  }
  std::string buf_;
};

fs::path executableFolder(const char* argv0) {
  std::error_code ec;
  // The Linux link to the running binary works however the program was started. Where it can't be
  // read, argv[0] is resolved against the current directory.
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) return self.parent_path();
  return fs::absolute(argv0).parent_path();
}

// Whether there is anything at path; what it is and whether it can be read the reader says.
bool present(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec) || ec;
}

void printGrid(const char* title, const NodeGrid& g) {
  std::string out = title;
  out += '\n';
  // One text line per y, with x running across it.
  for (int y = 0; y < NodeGrid::kSide; ++y) {
    for (int x = 0; x < NodeGrid::kSide; ++x) {
      if (x) out += ' ';
      out += std::to_string(g(x, y));
    }
    out += '\n';
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
}

// A header and one line per chip in the chips table's order: the chip's fields and its
// element's, separated by tabs.
int listLibrary(const fs::path& bases) {
  ComponentLibrary library;
  // A listing without the chips or their elements would be wrong, not partial: no warnings here.
  library.elements.open(bases);
  library.microchips.open(bases);
  std::string out;
  // Each field is taken by value, so cleaning changes only the copy. Tabs and line breaks inside a
  // field become spaces, otherwise one chip could spread over extra columns or lines.
  const auto line = [&out](std::initializer_list<std::string> fields) {
    bool first = true;
    for (std::string v : fields) {
      for (char& c : v) {
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
      }
      out += (first ? "" : "\t") + v;
      first = false;
    }
    out += '\n';
  };
  // The rows below must pass their nine values in this same order.
  line({"Mark", "Type", "Elem_Count", "Elem_name", "Int_Define", "Ext_Define", "Function",
        "React_Time_LH", "React_Time_HL"});
  Table& chips = library.microchips;
  Table& elements = library.elements;
  for (int row = 0; row < chips.RecordCount(); ++row) {
    chips.moveTo(row);  // the lookup chain finds the chip's element
    const std::string mark = chips.asString("Mark"), element = chips.asString("Elem_name");
    std::string inputs, outputs, function;
    // A chip without its element still gets a full row, with the three element columns empty. The
    // warning goes to stderr, so stdout holds only the table.
    if (library.elementFound()) {
      inputs = elements.asString("Int_Define");
      outputs = elements.asString("Ext_Define");
      const std::vector<std::string> script = splitLines(elements.asString("Script"));
      if (!script.empty()) function = functionString(script.front());
    } else {
      std::fprintf(stderr, "warning: элемента «%s» микросхемы %s нет в базе элементов\n",
                   element.c_str(), mark.c_str());
    }
    line({mark, chips.asString("Type"), chips.asString("Elem_Count"), element, inputs, outputs,
          function, chips.asString("React_Time_LH"), chips.asString("React_Time_HL")});
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

// Without --bases: the library the desktop program uses (beside it, or the user's own, or
// the installed one), for every command alike.
fs::path libraryFolder(const fs::path& given, const char* argv0) {
  if (!given.empty()) return given;
  const fs::path exe = executableFolder(argv0);
  return readableLibrary(
      chooseAppFolders(exe, folderWritable(exe),
                       userConfigFolder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")), {}));
}

int run(const Options& o, const char* argv0) {
  const fs::path bases = libraryFolder(o.bases, argv0);
  if (o.command == "library") return listLibrary(bases);
  ComponentLibrary library;
  for (const std::string& e : library.open(bases)) std::fprintf(stderr, "warning: %s\n", e.c_str());
  PlainPictures pictures;
  Workbench wb(&library, &pictures);
  if (!present(o.file)) throw FileError("Файл «" + o.file.string() + "» не найден");
  for (const std::string& note : wb.openSchematic(o.file))
    std::fprintf(stderr, "warning: %s\n", note.c_str());

  if (o.command == "check") {
    std::string out;
    bool shorted = false;
    for (const Finding& f : checkSchematic(wb)) {
      out += findingLine(wb.model(), f) + "\n";
      shorted = shorted || f.kind == FindingKind::Short;
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return shorted ? 1 : 0;
  }

  if (o.command == "chip") {
    saveAsChip(wb, library, bases, {o.mark, o.name, {}, {}, {}});
    std::printf("Микросхема %s добавлена в базу %s\n", o.mark.c_str(), bases.string().c_str());
    return 0;
  }

  if (o.command == "route") {
    wb.reroute();
    printGrid("WireGrid", wb.wires().WireGrid);
    printGrid("NetGrid", wb.wires().NetGrid);
    return 0;
  }

  const Schematic& s = wb.model();
  // A run goes on from the levels the schematic holds, so a run made again starts from the
  // file again.
  const auto start = [&](bool again) {
    if (again) wb.openSchematic(o.file);
    wb.resetSimulation();
    for (const auto& [name, on] : o.switches) {
      int found = 0;
      for (int i = 1; i <= s.ElementCount && !found; ++i) {
        if (s.element(i).Name == name && s.element(i).kind() == ElementKind::Switch) found = i;
      }
      if (!found) throw std::runtime_error("no switch named " + name);
      wb.setSwitchState(found, on);
    }
  };
  start(false);
  // The dump goes to the file as the run makes it, under a temporary name until it is whole.
  RunSession& run = wb.runSession();
  run.recordTo(o.vcd);
  run.runUnits(o.time);
  run.finishRecording();
  run.recordTo({});

  const Simulation& sim = wb.simulation();
  Output out;
  out.put("SimTime ");
  out.number(sim.SimTime);
  out.put("\n");
  for (int i = 1; i <= s.ElementCount; ++i) {
    const TElement& e = s.element(i);
    out.number(i);
    out.put(" ");
    out.put(e.Name);
    out.put(e.State ? " state=1 pins=" : " state=0 pins=");
    if (e.Pins.empty()) out.put("-");
    for (const TPin& p : e.Pins) out.put(p.Value ? "1" : "0");
    out.put(" trace=");
    if (e.Trace.empty()) out.put("-");
    if (e.Trace.forgotten() == 0) {
      for (std::size_t k = 0; k < e.Trace.size(); ++k) {
        if (k) out.put(",");
        out.number(e.Trace[k]);
      }
    } else {
      // The run held only the newest changes: it is made again in parts short enough that no
      // change is forgotten before it is printed; it ends where the first one ended.
      const std::int64_t recorded = e.Trace.recorded();
      start(true);
      const TraceHistory& trace = s.element(i).Trace;
      constexpr std::int64_t kPart = TraceHistory::kKept / 2;
      std::int64_t printed = 0;
      for (std::int64_t done = 0; done < o.time;) {
        const std::int64_t units = std::min<std::int64_t>(kPart, o.time - done);
        run.runUnits(units);
        done += units;
        for (std::size_t k = trace.size() - static_cast<std::size_t>(trace.recorded() - printed);
             k < trace.size(); ++k, ++printed) {
          if (printed) out.put(",");
          out.number(trace[k]);
        }
      }
      if (printed != recorded) throw std::runtime_error("повторный прогон разошёлся с первым");
    }
    out.put("\n");
  }
  for (std::size_t n = 0; n < s.NetList.size(); ++n) {
    const bool level = n < sim.NetLevels.size() && sim.NetLevels[n];
    out.put("net ");
    out.number(static_cast<std::int64_t>(n));
    out.put(level ? " level=1\n" : " level=0\n");
  }
  out.finish();
  return 0;
}

std::string oneLine(std::string line) {
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return line;
}

// Loads as the desktop's Open does and saves as its "Сохранить как" does: the three files
// are replaced as one set, so a failure leaves OUT's previous files as they were. A load that
// could not take over everything writes nothing: the lines before the last one name what the
// copy would lack. Other notes from loading are printed only when the save succeeded; any
// other failure is one line.
int saveCommand(const Options& o, const char* argv0) {
  std::vector<std::string> warnings;
  try {
    ComponentLibrary library;
    warnings = library.open(libraryFolder(o.bases, argv0));
    PlainPictures pictures;
    Workbench wb(&library, &pictures);
    if (!present(o.file)) throw FileError("Файл «" + o.file.string() + "» не найден");
    for (std::string& note : wb.openSchematic(o.file)) warnings.push_back(std::move(note));
    if (!wb.lostOnOpen().empty()) {
      for (const std::string& w : warnings) {
        const auto& lost = wb.lostOnOpen();
        const bool isLoss = std::find(lost.begin(), lost.end(), w) != lost.end();
        std::fprintf(stderr, "%s%s\n", isLoss ? "korvex-cli: " : "warning: ", oneLine(w).c_str());
      }
      std::fprintf(stderr,
                   "korvex-cli: «%s» не записан: в копии не было бы того, что названо выше\n",
                   o.out.string().c_str());
      return 1;
    }
    wb.saveCopy(o.out);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "korvex-cli: %s\n", oneLine(e.what()).c_str());
    return 1;
  }
  for (const std::string& w : warnings) std::fprintf(stderr, "warning: %s\n", w.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // The commands that take several files parse their own line; --bases may come first.
  int at = 1;
  while (at + 1 < argc && std::strcmp(argv[at], "--bases") == 0) at += 2;
  if (at < argc && (std::strcmp(argv[at], "test") == 0 || std::strcmp(argv[at], "verilog") == 0)) {
    std::vector<std::string> args{argv[at]};
    for (int i = 1; i < argc; ++i) {
      if (i != at) args.push_back(argv[i]);
    }
    const auto library = [&](const fs::path& given) { return libraryFolder(given, argv[0]); };
    return std::strcmp(argv[at], "test") == 0 ? cli::testCommand(args, library, kUsage)
                                              : cli::verilogCommand(args, library, kUsage);
  }
  Options o;
  try {
    o = parse(argc, argv);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "korvex-cli: %s\n%s", e.what(), kUsage);
    return 2;
  }
  if (o.command == "save") return saveCommand(o, argv[0]);
  try {
    const int code = run(o, argv[0]);
    finishOutput();
    return code;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "korvex-cli: %s\n", e.what());
    // check answers 1 for a short; a check that could not be made is told apart from it.
    return o.command == "check" ? 2 : 1;
  }
}
