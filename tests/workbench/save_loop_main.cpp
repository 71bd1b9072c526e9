// Saves two schematics in turn to one place, without end, for the test that kills it at
// random moments. Usage: save_loop BASES A.tsv B.tsv OUT.tsv [PAUSE_US]. Prints "ready" once
// both are loaded, just before the first save; waits PAUSE_US microseconds after each save.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "library/library.h"
#include "workbench/workbench.h"

int main(int argc, char** argv) {
  using namespace korvex;
  if (argc != 5 && argc != 6) return 2;
  const useconds_t pause = argc == 6 ? static_cast<useconds_t>(std::atoi(argv[5])) : 0;
  ComponentLibrary library;
  if (!library.open(argv[1]).empty()) return 3;
  PlainPictures pictures;
  Workbench a(&library, &pictures), b(&library, &pictures);
  try {
    if (!a.openSchematic(argv[2]).empty() || !b.openSchematic(argv[3]).empty()) return 4;
    const std::filesystem::path out = argv[4];
    if (::write(1, "ready\n", 6) != 6) return 5;
    for (;;) {
      a.saveCopy(out);
      if (pause) ::usleep(pause);
      b.saveCopy(out);
      if (pause) ::usleep(pause);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "save_loop: %s\n", e.what());
    return 1;
  }
}
