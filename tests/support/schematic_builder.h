#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "model/schematic.h"

namespace korvex::testing {

// Adds an element with a body of w x h cells at (x, y) and pins from the leg patterns.
int addElement(Schematic& s, const std::string& name, int x, int y, int w, int h,
               const std::string& inputs, const std::string& outputs);

void addNet(Schematic& s, std::vector<TConn> members);

enum class Layout { Typical, Crowded, LongNets };

// A reproducible schematic: gates of 6 x 4 cells, nets of 2 to 4 members. Crowded puts some
// gates right against each other so that their pins are boxed in.
void buildRandom(Schematic& s, std::uint32_t seed, Layout layout, int elements, int nets);

// A 16-bit ripple-carry adder of NAND full adders as a user would draw it: 17 generators in a
// column on the left (the carry in, then A and B of each bit), and 16 blocks of nine 2-input
// gates placed by logic depth, three blocks to a row, the carry running from block to block.
// 161 elements, 160 nets, 288 routes.
void buildAdder(Schematic& s);

}  // namespace korvex::testing
