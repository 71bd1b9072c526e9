// Build step: puts the default component library beside the programs unless one is there.
#include <cstdio>
#include <exception>

#include "library/default_library.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  try {
    if (korvex::createDefaultLibrary(argv[1]))
      std::printf("default library written to %s\n", argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
