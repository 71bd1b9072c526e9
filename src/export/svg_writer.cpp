/*
 * Writes a FieldDrawing as one SVG document. fieldSvg goes from back to front, since SVG paints in
 * document order: background, grid dots, wires, junctions, element pictures. It drives XmlWriter,
 * which leaves a start tag open so that attributes can follow and closes it when the next element
 * starts or the parent ends. Attributes must therefore come directly after the start or empty call
 * they belong to. The helpers turn numbers, colours and PNG bytes into attribute text.
 */
#include "export/svg_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

namespace korvex {
namespace {

// Elements indented by four spaces a level, a childless one closed in its start tag. The
// values written here need no escaping: numbers, colours, fixed words and base64.
class XmlWriter {
 public:
  XmlWriter() : out_(R"(<?xml version="1.0" encoding="UTF-8"?>)") {}

  void start(std::string_view tag) {
    // The tag is written before its name joins open_, so it is indented by its ancestors only.
    open(tag);
    open_.emplace_back(tag);
  }
  void empty(std::string_view tag) {
    // The name is not put on open_, so an empty element must get no end() call; one would close
    // its parent instead.
    open(tag);
    emptyOpen_ = true;
  }
  void attribute(std::string_view name, std::string_view value) {
    out_.append(" ").append(name).append("=\"").append(value).append("\"");
  }
  void end() {
    // Needs an open element. The name is moved out first because pop_back destroys its string.
    const std::string tag = std::move(open_.back());
    open_.pop_back();
    // Here the pending tag is this element's own. With emptyOpen_ set it belongs to the last
    // child, and closeTag below finishes that child before the end tag is written.
    if (tagOpen_ && !emptyOpen_) {  // no children
      out_ += "/>";
      tagOpen_ = false;
      return;
    }
    closeTag();
    newLine();
    out_.append("</").append(tag).append(">");
  }
  std::string finish() {
    while (!open_.empty()) end();
    closeTag();
    return std::move(out_) + "\n";
  }

 private:
  void open(std::string_view tag) {
    // Finishes the pending tag of the parent or the previous sibling before a new one begins.
    closeTag();
    newLine();
    out_.append("<").append(tag);
    tagOpen_ = true;
  }
  // Ends a start tag left open for its attributes.
  void closeTag() {
    if (!tagOpen_) return;
    out_ += emptyOpen_ ? "/>" : ">";
    tagOpen_ = emptyOpen_ = false;
  }
  void newLine() {
    out_ += "\n";
    out_.append(4 * open_.size(), ' ');
  }

  std::string out_;
  std::vector<std::string> open_;
  bool tagOpen_ = false;
  bool emptyOpen_ = false;
};

std::string number(double v) {
  char text[32];
  // %.10g drops trailing zeros: 20.0 is written as 20, 10.5 as 10.5.
  std::snprintf(text, sizeof text, "%.10g", v);
  return text;
}

std::string number(int v) { return std::to_string(v); }

// A platform colour 0x00BBGGRR as #rrggbb.
std::string colour(std::int32_t bgr) {
  const auto v = static_cast<std::uint32_t>(bgr);
  char text[8];
  // Red is the lowest byte: 0x00FF8000 becomes #0080ff. The buffer holds exactly '#', six digits
  // and the terminating zero.
  std::snprintf(text, sizeof text, "#%02x%02x%02x", v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
  return text;
}

std::string base64(std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // A short last group is filled up with zero bits, and '=' replaces the digits that carry no
    // data: the single byte 'M', 0x4D, gives 19 and 16, hence "TQ==".
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 3; ++k)
      v = v << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0U);
    for (std::size_t k = 0; k < 4; ++k) out += k <= n ? kDigits[(v >> (18 - 6 * k)) & 0x3F] : '=';
  }
  return out;
}

const std::string_view kXlink = "http://www.w3.org/1999/xlink";

}  // namespace

std::string fieldSvg(const FieldDrawing& field) {
  const int g = field.gridStep;
  const WirePen pen(g);
  const std::string side = number(fieldSide(g));
  const std::string desktop = colour(field.desktop);
  // Wires XOR white onto the desktop colour.
  const std::string ink = colour(field.desktop ^ 0xFFFFFF);

  XmlWriter x;
  x.start("svg");
  x.attribute("xmlns", "http://www.w3.org/2000/svg");
  x.attribute("xmlns:xlink", kXlink);
  x.attribute("version", "1.1");
  x.attribute("width", side);
  x.attribute("height", side);
  x.attribute("viewBox", "0 0 " + side + " " + side);

  x.empty("rect");
  x.attribute("width", side);
  x.attribute("height", side);
  x.attribute("fill", desktop);
  if (field.withGrid) {
    x.start("defs");
    // One tile is a grid step square with a single pixel at its origin, so repeating it puts a dot
    // on each node.
    x.start("pattern");
    x.attribute("id", "grid");
    x.attribute("width", number(g));
    x.attribute("height", number(g));
    x.attribute("patternUnits", "userSpaceOnUse");
    x.empty("rect");
    x.attribute("width", "1");
    x.attribute("height", "1");
    x.attribute("fill", colour(field.grid));
    x.end();
    x.end();
    x.empty("rect");
    x.attribute("id", "dots");
    x.attribute("width", side);
    x.attribute("height", side);
    x.attribute("fill", "url(#grid)");
  }

  // A stroke of the pen's width centred here covers the pixels of the screen's piece.
  const double mid = pen.lo + pen.w / 2.0;
  x.start("g");
  x.attribute("id", "wires");
  x.attribute("fill", "none");
  x.attribute("stroke", ink);
  x.attribute("stroke-width", number(pen.w));
  // Pieces meet end to end: smoothing their ends would show the seams.
  x.attribute("shape-rendering", "crispEdges");
  for (const FieldDrawing::Piece& p : field.pieces) {
    const int arms = p.arms;
    // (px, py) is the corner of the node's pixel, (cx, cy) the middle of the stroke. At step 10
    // mid is 1 and the width 2, so a horizontal stroke covers rows py and py + 1.
    const double px = p.column * g, py = p.row * g, cx = px + mid, cy = py + mid;
    // The end after the node has + 1 to reach the far edge of its last pixel: at step 10 that is
    // px + 5, where the next node's piece begins.
    const std::string west = number(px - pen.h) + " " + number(cy),
                      east = number(px + pen.e + 1) + " " + number(cy);
    const std::string north = number(cx) + " " + number(py - pen.h),
                      south = number(cx) + " " + number(py + pen.e + 1);
    const std::string centre = number(cx) + " " + number(cy);
    std::string d;
    const bool horizontal = (arms & kWestArm) && (arms & kEastArm),
               vertical = (arms & kNorthArm) && (arms & kSouthArm);
    // A crossing has all four arms and gets two separate subpaths.
    if (horizontal) d += "M" + west + " L" + east;
    if (vertical) d += std::string(d.empty() ? "" : " ") + "M" + north + " L" + south;
    // What remains is a corner, one arm from each axis, drawn as a single path so that the strokes
    // join at the centre. West and north at column 3, row 2, step 10 give "M25 21 L31 21 L31 15".
    if (!horizontal && !vertical) {
      d = "M" + ((arms & kWestArm) ? west : east) + " L" + centre + " L" +
          ((arms & kNorthArm) ? north : south);
    }
    x.empty("path");
    x.attribute("d", d);
  }
  x.end();

  x.start("g");
  x.attribute("id", "junctions");
  x.attribute("fill", ink);
  // Half a pixel more on the radius, with the centre in the middle of the node's pixel, makes the
  // circle 2 * junctionRadius + 1 pixels across: 11 at step 10.
  const std::string radius = number(pen.junctionRadius + 0.5);
  for (const FieldDrawing::Node& n : field.junctions) {
    x.empty("circle");
    x.attribute("cx", number(n.column * g + 0.5));
    x.attribute("cy", number(n.row * g + 0.5));
    x.attribute("r", radius);
  }
  x.end();

  x.start("g");
  x.attribute("id", "elements");
  for (const FieldDrawing::Picture& p : field.pictures) {
    x.empty("image");
    x.attribute("x", number(p.x));
    x.attribute("y", number(p.y));
    x.attribute("width", number(p.width));
    x.attribute("height", number(p.height));
    // The bitmap fills the given rectangle exactly, whatever its own proportions.
    x.attribute("preserveAspectRatio", "none");
    x.attribute("style", "image-rendering:pixelated");
    x.attribute("xlink:href", "data:image/png;base64," + base64(p.png));
  }
  x.end();

  x.end();
  return x.finish();
}

}  // namespace korvex
