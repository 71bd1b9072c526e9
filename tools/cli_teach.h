#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace korvex::cli {

// The library folder for --bases (empty: the one the desktop program uses).
using LibraryFolder = std::function<std::filesystem::path(const std::filesystem::path& bases)>;

// `test CASES FILE.tsv...` and `verilog FILE.tsv [-o OUT.v]`, with --bases anywhere; args
// start at the command. Return the exit code: 0 pass, 1 failure, 2 usage error (the line
// saying what is wrong, then `usage`, on stderr).
int testCommand(const std::vector<std::string>& args, const LibraryFolder& library,
                const char* usage);
int verilogCommand(const std::vector<std::string>& args, const LibraryFolder& library,
                   const char* usage);

}  // namespace korvex::cli
