/*
 * Carries out two commands of the command-line tool: one runs a table of test cases against
 * schematics, the other writes a schematic as a Verilog netlist. Both split their arguments, open
 * the component library and load the schematic into a workbench that has only plain pictures.
 * Results go to standard output, or to the file given with -o, while warnings and usage errors go
 * to standard error. Exit code 2 means wrong usage or an unusable case table, 1 a failure in the
 * work itself.
 */
#include "cli_teach.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>

#include "export/verilog_netlist.h"
#include "library/library.h"
#include "workbench/test_vectors.h"
#include "workbench/workbench.h"

namespace fs = std::filesystem;

namespace korvex::cli {
namespace {

struct Parsed {
  std::vector<std::string> positional;
  fs::path bases;
  fs::path out;
};

// Returns false after printing the usage error.
bool split(const std::vector<std::string>& args, bool takesOut, Parsed& p, const char* usage) {
  // Starts at 1, as the first argument is not an operand.
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Where -o is not taken it falls through to the next branch and is reported as an unknown
    // option.
    if (a == "--bases" || (takesOut && a == "-o")) {
      if (i + 1 >= args.size()) {
        std::fprintf(stderr, "korvex-cli: %s needs a value\n%s", a.c_str(), usage);
        return false;
      }
      (a == "-o" ? p.out : p.bases) = args[++i];
    } else if (a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "korvex-cli: unknown option %s\n%s", a.c_str(), usage);
      return false;
    } else {
      // A lone "-" lands here too, since an option needs at least two characters.
      p.positional.push_back(a);
    }
  }
  return true;
}

// Keeps a message that contains line breaks on one output line, with a space for each break.
std::string oneLine(std::string s) {
  for (char& c : s) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return s;
}

std::string readAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw FileError("Файл «" + file.string() + "» не открывается");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void openInto(Workbench& wb, const fs::path& file, bool warn) {
  // Refuses a missing path or a directory before the workbench is asked to load anything.
  if (!fs::is_regular_file(file)) throw FileError("Файл «" + file.string() + "» не найден");
  const std::vector<std::string> notes = wb.openSchematic(file);
  if (warn) {
    for (const std::string& note : notes) std::fprintf(stderr, "warning: %s\n", note.c_str());
  }
}

}  // namespace

int testCommand(const std::vector<std::string>& args, const LibraryFolder& libraryFolder,
                const char* usage) {
  Parsed p;
  if (!split(args, false, p, usage)) return 2;
  if (p.positional.size() < 2) {
    std::fprintf(stderr, "korvex-cli: test needs CASES and at least one FILE.tsv\n%s", usage);
    return 2;
  }
  TestTable table;
  try {
    // Parsed once, before the library is opened, and then used for all the schematics.
    table = parseTestTable(readAll(p.positional[0]));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "korvex-cli: %s: %s\n", p.positional[0].c_str(),
                 oneLine(e.what()).c_str());
    return 2;
  }
  ComponentLibrary library;
  try {
    for (const std::string& w : library.open(libraryFolder(p.bases)))
      std::fprintf(stderr, "warning: %s\n", w.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "korvex-cli: %s\n", oneLine(e.what()).c_str());
    return 1;
  }
  bool allPassed = true;
  // Position 0 is the case table; the schematics follow it.
  for (std::size_t f = 1; f < p.positional.size(); ++f) {
    const std::string& file = p.positional[f];
    // A file's lines go out together, so that runs side by side do not mix them.
    std::string out;
    // The try is inside the loop, so a schematic that cannot be opened counts as failed and the
    // rest still run.
    try {
      // Declared before the workbench, which is given a pointer to it: locals are destroyed in
      // reverse order, so the pictures outlive their user. A new pair for each file keeps state
      // from carrying over.
      PlainPictures pictures;
      Workbench wb(&library, &pictures);
      openInto(wb, file, false);
      const TestOutcome r = runTestTable(wb, table);
      for (const CaseResult& c : r.results) {
        if (!c.passed)
          out += file + ":" + std::to_string(c.row->line) + ": " + c.row->text + "  " +
                 seenText(c) + "\n";
      }
      const std::size_t failed = r.failed();
      // With 2 failures in 8 cases the line ends "FAIL, 2 of 8 cases failed"; with none it reads
      // "ok, 0 of 8 cases failed".
      out += file + ": " + (failed ? "FAIL" : "ok") + ", " + std::to_string(failed) + " of " +
             std::to_string(r.results.size()) + " cases failed\n";
      if (failed) allPassed = false;
    } catch (const std::exception& e) {
      out += file + ": FAIL, " + oneLine(e.what()) + "\n";
      allPassed = false;
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
  }
  return allPassed ? 0 : 1;
}

int verilogCommand(const std::vector<std::string>& args, const LibraryFolder& libraryFolder,
                   const char* usage) {
  Parsed p;
  if (!split(args, true, p, usage)) return 2;
  if (p.positional.size() != 1) {
    std::fprintf(stderr, "korvex-cli: verilog needs one FILE.tsv\n%s", usage);
    return 2;
  }
  try {
    ComponentLibrary library;
    for (const std::string& w : library.open(libraryFolder(p.bases)))
      std::fprintf(stderr, "warning: %s\n", w.c_str());
    PlainPictures pictures;
    Workbench wb(&library, &pictures);
    const fs::path file = p.positional[0];
    openInto(wb, file, true);
    const std::string text = verilogNetlist(wb.model(), verilogModuleName(file.stem().string()),
                                            verilogRunControl(), &wb.subcircuits());
    if (p.out.empty()) {
      std::fwrite(text.data(), 1, text.size(), stdout);
    } else {
      std::ofstream o(p.out, std::ios::binary);
      o << text;
      // Closed before the check, because buffered text may reach the disk only now. A file that
      // could not be opened is caught by the same test, as the stream stays in its failed state.
      o.close();
      if (!o) throw FileError("Файл «" + p.out.string() + "» не записывается");
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "korvex-cli: %s\n", oneLine(e.what()).c_str());
    return 1;
  }
  return 0;
}

}  // namespace korvex::cli
