#include "model/subcircuit.h"

#include "base/text.h"

namespace korvex {
namespace {

constexpr std::string_view kMarker = "@";

}  // namespace

std::string subcircuitScriptLine(std::string_view elementName) {
  return std::string("S=").append(kMarker).append(elementName);
}

std::optional<std::string> subcircuitReference(const std::vector<std::string>& script) {
  if (script.empty()) return std::nullopt;
  // The function string: the line after its first two characters.
  const std::string fs = charSubstr(script.front(), 2, 100);
  if (fs.size() <= kMarker.size() || fs.compare(0, kMarker.size(), kMarker) != 0)
    return std::nullopt;
  return fs.substr(kMarker.size());
}

}  // namespace korvex
