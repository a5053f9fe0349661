// Scrolling a window's client area: the pixels already drawn move, the strip that comes free is
// invalidated, a pending update moves along, and the children may move with them.
#include <algorithm>
#include <vector>

#include "platform/base/LastError.h"
#include "platform/gdi/Draw.h"
#include "platform/gdi/Fonts.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Region.h"
#include "platform/gdi/ScrollWindow.h"
#include "platform/gdi/WindowDC.h"
#include "platform/ui/Window.h"

namespace {

RECT Intersection(const RECT& a, const RECT& b) {
  RECT r{};
  if (!IntersectRect(&r, &a, &b)) SetRectEmpty(&r);
  return r;
}

RECT Shifted(RECT r, int dx, int dy) {
  OffsetRect(&r, dx, dy);
  return r;
}

}  // namespace

int ScrollWindowEx(HWND window, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN updateRegion, LPRECT update,
                   UINT flags) {
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return ERROR;
  }
  RECT client{};
  GetClientRect(window, &client);
  const RECT area = scroll ? Intersection(*scroll, client) : client;
  const RECT bounds = clip ? Intersection(*clip, client) : client;
  // Where the pixels land that move: what of the area stays inside the bounds after the move.
  const RECT source = Intersection(area, bounds);
  const RECT target = Intersection(Shifted(source, dx, dy), bounds);
  const RECT from = Shifted(target, -dx, -dy);
  if ((dx || dy) && !IsRectEmpty(&target)) {
    // Through a copy: source and target overlap.
    HDC dc = GetDC(window);
    const int w = target.right - target.left, h = target.bottom - target.top;
    HDC copy = QvCreateSurfaceDC(w, h);
    if (dc && copy) {
      BitBlt(copy, 0, 0, w, h, dc, from.left, from.top, SRCCOPY);
      BitBlt(dc, target.left, target.top, w, h, copy, 0, 0, SRCCOPY);
    }
    if (copy) DeleteDC(copy);
    if (dc) ReleaseDC(window, dc);
  }
  // The uncovered part: the bounds within the area minus the moved pixels.
  const QvRegionData uncovered = QvRegionData::Combine(QvRegionData(source), QvRegionData(target), RGN_DIFF);
  RECT freed = uncovered.Box();
  if (!(dx || dy)) SetRectEmpty(&freed);
  if (flags & SW_INVALIDATE) {
    // A pending update inside the scrolled area is drawn where its pixels went.
    RECT pending = QvGetUpdateRegion(window);
    const RECT moved = Intersection(Shifted(Intersection(pending, source), dx, dy), bounds);
    if (!IsRectEmpty(&moved)) InvalidateRect(window, &moved, (flags & SW_ERASE) != 0);
    if (!IsRectEmpty(&freed)) InvalidateRect(window, &freed, (flags & SW_ERASE) != 0);
  }
  if ((flags & SW_SCROLLCHILDREN) && (dx || dy)) {
    std::vector<HWND> children;
    for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) children.push_back(c);
    for (HWND c : children) {
      RECT r{};
      GetWindowRect(c, &r);
      MapWindowPoints(nullptr, window, reinterpret_cast<LPPOINT>(&r), 2);
      const RECT meets = Intersection(r, area);
      if (scroll && IsRectEmpty(&meets)) continue;
      SetWindowPos(c, nullptr, r.left + dx, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  if (update) *update = freed;
  (void)updateRegion;
  return IsRectEmpty(&freed) ? NULLREGION : uncovered.Kind();
}
