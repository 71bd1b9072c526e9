#pragma once

#include <memory>

#include "workbench/workbench.h"

namespace korvex::bench {

// 1000 elements (switches and indicators in turn) on a 40 x 25 raster with their 1000
// navigator nodes, and 500 nets: each switch drives the indicator beside it, and every tenth
// one the next indicator too.
std::unique_ptr<Workbench> thousandElements(PlainPictures& pictures);

}  // namespace korvex::bench
