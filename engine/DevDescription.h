// The description of a printer's device that `qvprint info` shows, built inside the driver
// module: family and model, engine module, resolution, paper limits and default, paper-support
// codes, capability words, the engine's text, the barcode types, the fonts the engine reports
// and the device's font database.
#pragma once

#include <string>

#include "platform/Win.h"

class CDevVX;

// Lines of text, each ended by a newline.
std::string DescribeDevice(const CStringW& printerName, CDevVX& dev);
