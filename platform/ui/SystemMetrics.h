// Further parts of the window interface: the system metrics of caption buttons and scroll-bar
// thumbs, the "no" cursor and the cursor the thread set last, and the message by which a window
// describes what it draws inside itself to a picture of it, and where a list's cell lies.
#pragma once

#include <string>

#include "platform/ui/Window.h"

// GetSystemMetrics indexes.
constexpr int SM_CXHTHUMB = 10;  // a scroll-bar thumb's width
constexpr int SM_CXSIZE = 30;    // a caption button's width and height
constexpr int SM_CYSIZE = 31;

// Virtual keys.
constexpr int VK_F2 = 0x71;

#define IDC_NO MAKEINTRESOURCEW(32648)
// The cursor the thread set last with SetCursor (null before any).
HCURSOR GetCursor();

// What a window shows inside itself that its children do not (the cells of a grid, say), as the
// description of a picture gives it: the layer sends it to each window of the tree with wParam 0
// and lParam a std::string* that a window may fill with one JSON value and answer TRUE; the
// value appears as the window's "content". Every other window answers 0.
constexpr UINT QV_WM_DESCRIBECONTENT = 0x03F9;

// Where one cell of a list whose rows are divided into columns lies, so that a scripted user can
// click it: sent with wParam 0 and lParam a QvCellRect* that names the row and the column (each
// from 0); a list that draws such cells fills `rect` in its client coordinates and answers TRUE.
// Every other window answers 0.
struct QvCellRect {
  int row;
  int column;
  RECT rect;
};
constexpr UINT QV_WM_GETCELLRECT = 0x03FA;
