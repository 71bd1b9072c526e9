#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace korvex {

enum class ExportFormat { Png, Svg, Vcd, Verilog };

// What a format is made from.
enum class ExportSource {
  FieldImage,    // the field's pixels as the desktop draws them: only the desktop makes it
  FieldDrawing,  // the field's wires, junctions and pictures: fieldSvg
  Run,           // a simulation run, written as it goes: VcdFile
  Schematic,     // the schematic alone: verilogNetlist
};

struct ExportFormatInfo {
  ExportFormat id;
  std::string_view label;     // in a list of formats
  std::string_view fileKind;  // in a file dialog's filter
  std::string_view ending;    // of the file name, without the dot
  ExportSource source;
  // Its entry in "Файл" › "Экспорт", which formats with one source share; empty for none.
  std::string_view menuEntry;
};

// Every format the program writes, the pictures of the field first, in the order a list of
// them shows.
inline constexpr std::array<ExportFormatInfo, 4> kExportFormats{{
    {ExportFormat::Png, "PNG — рисунок в текущем масштабе", "Рисунок PNG", "png",
     ExportSource::FieldImage, "Изображение..."},
    {ExportFormat::Svg, "SVG — векторный рисунок", "Рисунок SVG", "svg", ExportSource::FieldDrawing,
     "Изображение..."},
    // Written by a run as it goes, when the tool bar's "VCD" is on.
    {ExportFormat::Vcd, "VCD — диаграммы прогона", "Value Change Dump", "vcd", ExportSource::Run,
     ""},
    {ExportFormat::Verilog, "Verilog — список соединений", "Схема Verilog", "v",
     ExportSource::Schematic, "Verilog..."},
}};

constexpr const ExportFormatInfo& exportFormat(ExportFormat id) {
  return kExportFormats[static_cast<std::size_t>(id)];
}

static_assert(
    [] {
      for (std::size_t i = 0; i < kExportFormats.size(); ++i) {
        if (kExportFormats[i].id != static_cast<ExportFormat>(i)) return false;
      }
      return true;
    }(),
    "the table lists the formats in the order of ExportFormat");

// A picture of the field, which "Экспорт изображения" offers.
constexpr bool isFieldPicture(const ExportFormatInfo& f) {
  return f.source == ExportSource::FieldImage || f.source == ExportSource::FieldDrawing;
}

}  // namespace korvex
