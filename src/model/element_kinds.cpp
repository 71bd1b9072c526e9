/*
 * Holds one constant row of properties per element kind and finds it in two ways. A kind's number
 * indexes the table directly, while a name is matched by its first character against the first
 * characters of the rows' words. A name therefore leads to its properties through kindOf and then
 * kindInfo, with the None row standing for whatever isn't recognised.
 */
#include "model/element_kinds.h"

#include <array>

#include "base/text.h"
#include "model/schematic.h"

namespace korvex {
namespace {

// Members a row leaves out are zero, false or empty, so Chip has no leg patterns, size or delays
// here.
constexpr std::array<ElementKindInfo, 6> kKinds = {{
    {.kind = ElementKind::None},
    {.kind = ElementKind::Chip, .word = "D", .role = SimRole::Gate},
    {.kind = ElementKind::Indicator,
     .word = "Индикатор",
     .special = true,
     .schemeMenu = true,
     .inputs = "1",
     .width = 2,
     .height = 2,
     .role = SimRole::Lamp,
     .vcdState = true},
    {.kind = ElementKind::Switch,
     .word = "Переключатель",
     .special = true,
     .schemeMenu = true,
     .outputs = "1",
     .width = 2,
     .height = 2,
     .doubleClick = DoubleClick::Toggle,
     .role = SimRole::Level},
    {.kind = ElementKind::Generator,
     .word = "Генератор",
     .special = true,
     .outputs = "010001",
     .width = 7,
     .height = 8,
     .timeLH = 100,
     .timeHL = 100,
     .doubleClick = DoubleClick::GeneratorDialog,
     .role = SimRole::Clock},
    {.kind = ElementKind::Oscilloscope,
     .word = "Осциллограф",
     .special = true,
     .inputs = "0001",
     .width = 7,
     .height = 8,
     .doubleClick = DoubleClick::ShowScopes,
     .role = SimRole::Recorder,
     .vcdState = true,
     .scopeChannel = true,
     .maxCount = Schematic::kScopeChannels},
}};

constexpr bool inKindOrder() {
  for (std::size_t i = 0; i < kKinds.size(); ++i) {
    if (static_cast<std::size_t>(kKinds[i].kind) != i) return false;
  }
  return true;
}
// Swapping two rows stops the build here instead of giving kinds each other's properties.
static_assert(inKindOrder(), "kindInfo finds a row by its kind's number");

}  // namespace

const ElementKindInfo& kindInfo(ElementKind kind) {
  const auto i = static_cast<std::size_t>(kind);
  // A number past the table, as from a cast, gets the None row rather than reading out of bounds.
  return i < kKinds.size() ? kKinds[i] : kKinds[0];
}

std::span<const ElementKindInfo> elementKinds() { return kKinds; }

ElementKind kindOf(std::string_view name) {
  // The rows' first characters, decoded once: names are told apart on every step.
  static const std::array<char32_t, kKinds.size()> initials = [] {
    std::array<char32_t, kKinds.size()> out{};
    for (std::size_t i = 0; i < kKinds.size(); ++i) out[i] = firstChar(kKinds[i].word);
    return out;
  }();
  const char32_t c = firstChar(name);
  if (c == 0) return ElementKind::None;
  // The first matching row wins, so a new kind's word must begin with a character no other row
  // uses, or its names would be taken for the earlier kind.
  for (std::size_t i = 0; i < kKinds.size(); ++i) {
    if (initials[i] == c) return kKinds[i].kind;
  }
  return ElementKind::None;
}

}  // namespace korvex
