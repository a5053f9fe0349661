// Scrolling a window's client area, and the metrics and cursors the grid reads: pixels move,
// the strip that comes free is invalidated, a pending update moves along, children move with
// SW_SCROLLCHILDREN, and a bad handle fails.
#include <gtest/gtest.h>

#include "platform/Win.h"
#include "platform/gdi/ScrollWindow.h"
#include "platform/ui/SystemMetrics.h"

namespace {

HWND MakeWindow(HWND parent, int x, int y, int w, int h) {
  return CreateWindowExW(0, u"Static", u"", (parent ? WS_CHILD : WS_POPUP) | WS_VISIBLE, x, y, w, h, parent, nullptr,
                         nullptr, nullptr);
}

TEST(ScrollWindow, PixelsMoveAndTheFreedStripIsInvalidated) {
  HWND w = MakeWindow(nullptr, 0, 0, 100, 80);
  ASSERT_NE(w, nullptr);
  ValidateRect(w, nullptr);
  HDC dc = GetDC(w);
  for (int y = 0; y < 80; ++y) SetPixel(dc, 10, y, RGB(0, 0, y));
  const RECT area{0, 20, 100, 80};  // the top 20 pixels stay (a fixed row)
  RECT freed{};
  EXPECT_EQ(ScrollWindowEx(w, 0, -15, &area, &area, nullptr, &freed, SW_INVALIDATE), SIMPLEREGION);
  EXPECT_EQ(GetPixel(dc, 10, 20), RGB(0, 0, 35));  // the row from 35 moved up to 20
  EXPECT_EQ(GetPixel(dc, 10, 64), RGB(0, 0, 79));
  EXPECT_EQ(GetPixel(dc, 10, 19), RGB(0, 0, 19));  // outside the area: untouched
  EXPECT_EQ(freed.top, 65);
  EXPECT_EQ(freed.bottom, 80);
  const RECT update = QvGetUpdateRegion(w);
  EXPECT_EQ(update.top, 65);
  EXPECT_EQ(update.left, 0);
  // Nothing moves for a zero distance.
  ValidateRect(w, nullptr);
  EXPECT_EQ(ScrollWindowEx(w, 0, 0, nullptr, nullptr, nullptr, &freed, SW_INVALIDATE), NULLREGION);
  EXPECT_TRUE(IsRectEmpty(&freed));
  ReleaseDC(w, dc);
  DestroyWindow(w);
  SetLastError(0);
  EXPECT_EQ(ScrollWindowEx(w, 1, 1, nullptr, nullptr, nullptr, nullptr, 0), ERROR);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST(ScrollWindow, ChildrenAndAPendingUpdateMoveAlong) {
  HWND w = MakeWindow(nullptr, 0, 0, 100, 80);
  HWND inside = MakeWindow(w, 10, 40, 20, 10), outside = MakeWindow(w, 10, 5, 20, 10);
  ValidateRect(w, nullptr);
  const RECT pending{0, 50, 10, 60};
  InvalidateRect(w, &pending, FALSE);
  const RECT area{0, 20, 100, 80};
  ScrollWindowEx(w, 0, -20, &area, &area, nullptr, nullptr, SW_INVALIDATE | SW_SCROLLCHILDREN);
  RECT r{};
  GetWindowRect(inside, &r);
  MapWindowPoints(nullptr, w, reinterpret_cast<LPPOINT>(&r), 2);
  EXPECT_EQ(r.top, 20);
  GetWindowRect(outside, &r);
  MapWindowPoints(nullptr, w, reinterpret_cast<LPPOINT>(&r), 2);
  EXPECT_EQ(r.top, 5);
  const RECT update = QvGetUpdateRegion(w);
  EXPECT_LE(update.top, 30);  // the pending part went up with its pixels
  EXPECT_EQ(update.bottom, 80);
  DestroyWindow(w);
}

TEST(ScrollWindow, TheGridsMetricsAndCursorsExist) {
  EXPECT_GT(GetSystemMetrics(SM_CXSIZE), 0);
  EXPECT_EQ(GetSystemMetrics(SM_CXHTHUMB), GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_GT(GetSystemMetrics(SM_CYMENU), 0);
  for (LPCWSTR c : {IDC_NO, IDC_SIZEWE, IDC_SIZENS}) EXPECT_NE(LoadCursorW(nullptr, c), nullptr);
  HCURSOR no = LoadCursorW(nullptr, IDC_NO);
  SetCursor(no);
  EXPECT_EQ(GetCursor(), no);
}

}  // namespace
