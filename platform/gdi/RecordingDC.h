// A recording device context for tests of owner drawing: it draws like any surface context and
// also keeps every drawing call made on it, one line per call with its arguments, such as
// `FillRect({0,0,60,16}, brush#FFFFFF)` or `ExtTextOutW(2, 1, 6, {0,0,60,16}, "Name")`. Colours
// are written as decimal COLORREF values, brushes as their solid colour (0xRRGGBB) when they
// have one.
#pragma once

#include <string>
#include <vector>

#include "platform/types/WinTypes.h"

// A recording context over a white 32-bit surface of that size; null (ERROR_INVALID_PARAMETER)
// for an unusable size.
HDC QvCreateRecordingDC(int width, int height);
// The calls recorded so far (empty for a context that does not record).
std::vector<std::string> QvRecordedCalls(HDC dc);
void QvClearRecordedCalls(HDC dc);
