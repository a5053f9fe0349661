// The control factory's seam to the grid, which stands above this library: the grid registers
// how its windows (the grid and the property grid) are made; until it has, those rows fail.
#pragma once

#include "controls/CtlFactory.h"

void CtlSetGridFactory(CtlFactoryCreateFn pfnCreate);
