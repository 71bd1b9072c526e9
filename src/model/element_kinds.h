#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace korvex {

// The rows of the kind table, in the order the add menus list the special ones.
enum class ElementKind : std::uint8_t { None, Chip, Indicator, Switch, Generator, Oscilloscope };

// What a double-click on a placed element of the kind does.
enum class DoubleClick : std::uint8_t { None, Toggle, GeneratorDialog, ShowScopes };

// How the simulation steps an element of the kind.
enum class SimRole : std::uint8_t {
  None,      // not stepped
  Gate,      // its outputs follow its script's function after the rise and fall delays
  Level,     // drives its one output at its State, which the user sets
  Clock,     // drives two outputs, the second the inverse of the first, high for TimeHL and
             // low for TimeLH
  Lamp,      // its State follows its one input, and the window shows it
  Recorder,  // its State follows its one input, and each change's time goes to its Trace
};

// One kind of element. A chip's pins, picture and delays come from the library; a special
// element's are here.
struct ElementKindInfo {
  ElementKind kind;
  // How the names of the kind begin (a chip's "D" before its number, a special element's
  // navigator word before its); the first character tells the kind.
  std::string_view word;
  bool special;  // added by "Специальный элемент" and named word + number
  bool schemeMenu;  // also under "Схема" › "Добавить специальный элемент"
  // Leg patterns, as a library element's inputs and outputs.
  std::string_view inputs;
  std::string_view outputs;
  // Size in cells; the picture is 10 pixels a cell and one more.
  int width;
  int height;
  // Delays (a generator's periods) when placed.
  std::int32_t timeLH;
  std::int32_t timeHL;
  DoubleClick doubleClick;
  SimRole role;
  bool vcdState;      // the dump has a signal for its State, named after the element
  bool scopeChannel;  // its number after the word is its channel in the oscilloscopes window
  int maxCount;       // the highest number its nodes get; 0 for no limit
};

// The row of a kind.
const ElementKindInfo& kindInfo(ElementKind kind);

// Every row, None first, in ElementKind's order.
std::span<const ElementKindInfo> elementKinds();

// The kind is told by the first character of the name; None when no row's word starts with it.
ElementKind kindOf(std::string_view name);

}  // namespace korvex
