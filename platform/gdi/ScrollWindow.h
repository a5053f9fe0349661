// Scrolling a window's client area (ScrollWindowEx): the pixels already drawn move, the area
// that comes free is invalidated, and children can move along.
#pragma once

#include "platform/gdi/Gdi.h"
#include "platform/types/WinTypes.h"

// ScrollWindowEx flags.
constexpr UINT SW_SCROLLCHILDREN = 0x0001;
constexpr UINT SW_INVALIDATE = 0x0002;
constexpr UINT SW_ERASE = 0x0004;
// Moves the pixels of a window's client area (or of scroll, when given) by dx, dy, keeping them
// inside clip (the client area when null); with SW_INVALIDATE the part of that area that no moved
// pixel covers is invalidated (erasing with SW_ERASE), and a pending update inside it moves
// along. SW_SCROLLCHILDREN moves the children whose windows meet the scrolled area (all of them
// when scroll is null). Answers the kind of the uncovered area (NULLREGION, SIMPLEREGION,
// COMPLEXREGION) and gives its bounding rectangle through update; ERROR with
// ERROR_INVALID_WINDOW_HANDLE for a handle that names no window. The layer keeps no region for
// updateRegion: it is left as it is.
int ScrollWindowEx(HWND window, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN updateRegion, LPRECT update,
                   UINT flags);
