// The picture of the sample grid that the demo leaves for people to look at: a grid with a fixed
// header row and column, one column of each built-in cell handler, a row in the third check
// state, a scrolled position and an open editor, above a property grid with one property of
// each kind.
#pragma once

#include <string>

#include "platform/Win.h"

namespace qvsample {

// Draws it into pngPath (with its window tree beside it), taking the texts and pictures from the
// resource module in driverDir.
BOOL RenderSampleGrid(const std::string& pngPath, const std::string& driverDir);

}  // namespace qvsample
