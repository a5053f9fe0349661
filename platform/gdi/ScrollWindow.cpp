// Scrolling a window's client area: the pixels already drawn move, the strip that comes free is
// invalidated, a pending update moves along, and the children may move with them.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/base/LastError.h"
#include "platform/gdi/Draw.h"
#include "platform/gdi/Fonts.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Paint.h"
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

// Moves the pixels of from (client coordinates) onto target, a rectangle of the same size, on the
// backing surface of the window's top-level window, within what of the window its parents show.
void MovePixels(HWND window, const RECT& from, const RECT& target) {
  HDC dc = GetDC(window);
  if (!dc) return;
  {
    std::lock_guard<std::recursive_mutex> g(QvGdiMutex());
    std::shared_ptr<QvDeviceContext> object = QvLookupDC(dc);
    if (object && object->surface) {
      QvSurface& surface = *object->surface;
      const POINT o = object->origin;
      RECT onSurface{target.left + o.x, target.top + o.y, target.right + o.x, target.bottom + o.y};
      RECT shown{0, 0, surface.Width(), surface.Height()};
      if (object->systemClip) shown = Intersection(shown, object->systemClip->Box());
      // Only pixels whose source and target both lie in what is shown move.
      const int dx = target.left - from.left, dy = target.top - from.top;
      onSurface = Intersection(onSurface, Intersection(shown, Shifted(shown, dx, dy)));
      const int width = onSurface.right - onSurface.left;
      if (width > 0) {
        auto copyRow = [&](int y) {
          std::memmove(surface.Row(y) + onSurface.left, surface.Row(y - dy) + onSurface.left - dx,
                       static_cast<size_t>(width) * sizeof(uint32_t));
        };
        // Rows in the order that reads each source row before it is overwritten.
        if (dy > 0)
          for (int y = onSurface.bottom - 1; y >= onSurface.top; --y) copyRow(y);
        else
          for (int y = onSurface.top; y < onSurface.bottom; ++y) copyRow(y);
      }
    }
  }
  ReleaseDC(window, dc);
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
  if ((dx || dy) && !IsRectEmpty(&target)) MovePixels(window, from, target);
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
