// korvex-cli: loads a schematic as the desktop's Open does, then routes or simulates it; or
// lists the component library.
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
#include <vector>

#include "base/numbers.h"
#include "base/text.h"
#include "library/library.h"
#include "sim/logic.h"
#include "sim/run_loop.h"
#include "workbench/app_folders.h"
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
    "       korvex-cli chip SCHEMATIC.tsv --mark MARK [--name ELEMENT_NAME] [--bases DIR]\n";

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
  if (o.command != "route" && o.command != "simulate" && o.command != "save" && o.command != "chip")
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

fs::path executableFolder(const char* argv0) {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) return self.parent_path();
  return fs::absolute(argv0).parent_path();
}

void printGrid(const char* title, const NodeGrid& g) {
  std::string out = title;
  out += '\n';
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
  line({"Mark", "Type", "Elem_Count", "Elem_name", "Int_Define", "Ext_Define", "Function",
        "React_Time_LH", "React_Time_HL"});
  Table& chips = library.microchips;
  Table& elements = library.elements;
  for (int row = 0; row < chips.RecordCount(); ++row) {
    chips.moveTo(row);  // the lookup chain finds the chip's element
    const std::string mark = chips.asString("Mark"), element = chips.asString("Elem_name");
    std::string inputs, outputs, function;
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

int run(const Options& o, const char* argv0) {
  // Without --bases: the library the desktop program uses (beside it, or the user's own).
  const fs::path exe = executableFolder(argv0);
  const fs::path bases =
      o.bases.empty()
          ? readableLibrary(chooseAppFolders(
                exe, folderWritable(exe),
                userConfigFolder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")), {}))
          : o.bases;
  if (o.command == "library") return listLibrary(bases);
  ComponentLibrary library;
  for (const std::string& e : library.open(bases)) std::fprintf(stderr, "warning: %s\n", e.c_str());
  PlainPictures pictures;
  Workbench wb(&library, &pictures);
  if (!fs::is_regular_file(o.file)) throw FileError("Файл «" + o.file.string() + "» не найден");
  for (const std::string& note : wb.openSchematic(o.file))
    std::fprintf(stderr, "warning: %s\n", note.c_str());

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
  wb.resetSimulation();
  for (const auto& [name, on] : o.switches) {
    int found = 0;
    for (int i = 1; i <= s.ElementCount && !found; ++i) {
      if (s.element(i).Name == name && s.element(i).kind() == ElementKind::Switch) found = i;
    }
    if (!found) throw std::runtime_error("no switch named " + name);
    wb.setSwitchState(found, on);
  }
  // The dump goes to the file as the run makes it, under a temporary name until it is whole.
  RunSession& run = wb.runSession();
  run.recordTo(o.vcd);
  run.runUnits(o.time);

  const Simulation& sim = wb.simulation();
  std::string out = "SimTime " + std::to_string(sim.SimTime) + "\n";
  for (int i = 1; i <= s.ElementCount; ++i) {
    const TElement& e = s.element(i);
    out += std::to_string(i) + " " + e.Name + " state=" + (e.State ? "1" : "0") + " pins=";
    if (e.Pins.empty()) out += "-";
    for (const TPin& p : e.Pins) out += p.Value ? '1' : '0';
    out += " trace=";
    if (e.Trace.empty()) out += "-";
    for (std::size_t k = 0; k < e.Trace.size(); ++k)
      out += (k ? "," : "") + std::to_string(e.Trace[k]);
    out += "\n";
  }
  for (std::size_t n = 0; n < s.NetList.size(); ++n) {
    const bool level = n < sim.NetLevels.size() && sim.NetLevels[n];
    out += "net " + std::to_string(n) + " level=" + (level ? "1" : "0") + "\n";
  }
  run.finishRecording();
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

// Loads as the desktop's Open does and saves as its "Сохранить как" does: the three files
// are replaced as one set, so a failure leaves OUT's previous files as they were. Notes from
// loading are printed only when the save succeeded; a failure is one line.
int saveCommand(const Options& o, const char* argv0) {
  std::vector<std::string> warnings;
  try {
    ComponentLibrary library;
    const fs::path bases = o.bases.empty() ? executableFolder(argv0) / "bases" : o.bases;
    warnings = library.open(bases);
    PlainPictures pictures;
    Workbench wb(&library, &pictures);
    if (!fs::is_regular_file(o.file)) throw FileError("Файл «" + o.file.string() + "» не найден");
    for (std::string& note : wb.openSchematic(o.file)) warnings.push_back(std::move(note));
    wb.saveCopy(o.out);
  } catch (const std::exception& e) {
    std::string line = e.what();
    for (char& c : line) {
      if (c == '\n' || c == '\r') c = ' ';
    }
    std::fprintf(stderr, "korvex-cli: %s\n", line.c_str());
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
  Options o;
  try {
    o = parse(argc, argv);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "korvex-cli: %s\n%s", e.what(), kUsage);
    return 2;
  }
  if (o.command == "save") return saveCommand(o, argv[0]);
  try {
    return run(o, argv[0]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "korvex-cli: %s\n", e.what());
    return 1;
  }
}
