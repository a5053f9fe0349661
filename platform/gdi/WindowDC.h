// Device contexts of windows. Each top-level window has a surface of its window's size (its
// backing store); a window's context draws on it at the window's client origin (the window's
// origin for GetWindowDC), clipped to what of the window its parents show and, between
// BeginPaint and EndPaint, to the update rectangle.
#pragma once

#include <memory>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Surface.h"
#include "platform/types/WinTypes.h"

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};
typedef PAINTSTRUCT* LPPAINTSTRUCT;
static_assert(sizeof(PAINTSTRUCT) == 72 && offsetof(PAINTSTRUCT, fErase) == 8 && offsetof(PAINTSTRUCT, rcPaint) == 12 &&
              offsetof(PAINTSTRUCT, fRestore) == 28 && offsetof(PAINTSTRUCT, rgbReserved) == 36);

// A context for the whole window, its frame included; null with ERROR_INVALID_WINDOW_HANDLE.
[[nodiscard]] HDC GetWindowDC(HWND window);
// Prepares a window for painting: a context clipped to the update rectangle, the background
// erased first (WM_ERASEBKGND) when the update asks for it, and the update rectangle validated.
// ps->fErase is TRUE when the window did not erase it. Null for a window handle that names none.
HDC BeginPaint(HWND window, LPPAINTSTRUCT ps);
BOOL EndPaint(HWND window, const PAINTSTRUCT* ps);

// The backing surface of a top-level window at its current size (made or resized as needed);
// null for a handle that names no window.
std::shared_ptr<QvSurface> QvWindowSurface(HWND topLevel);
