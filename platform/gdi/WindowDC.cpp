// Window device contexts over the backing surfaces of the top-level windows.
#include "platform/gdi/WindowDC.h"

#include <map>

#include "platform/base/LastError.h"
#include "platform/gdi/Draw.h"
#include "platform/gdi/Fonts.h"
#include "platform/gdi/Paint.h"
#include "platform/ui/Window.h"

namespace {

// Hands out device contexts that draw into one in-memory surface per top-level window, kept in a
// process-wide map. GetDC, GetWindowDC and BeginPaint all go through MakeWindowDC, which finds the
// root's surface, works out the visible part in screen coordinates and shifts it to surface
// coordinates. Each context shares ownership of its surface, so a context made before a resize
// keeps drawing on the old one. ReleaseDC ends contexts marked fromGetDC, and EndPaint ends the
// one BeginPaint stored in the PAINTSTRUCT.
struct Backing {
  std::shared_ptr<QvSurface> surface;
};

std::map<HWND, Backing>& Surfaces() {
  static auto* m = new std::map<HWND, Backing>;  // lives to process exit
  return *m;
}

HWND RootOf(HWND window) {
  HWND root = GetAncestor(window, GA_ROOT);
  return root ? root : window;
}

// Rectangles that only touch count as disjoint: {0,0,10,10} with {10,0,20,10} gives left 10 and
// right 10, so the result is all zeros. A zero rectangle stays empty through further
// intersections.
RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.left >= r.right || r.top >= r.bottom) r = RECT{0, 0, 0, 0};
  return r;
}

// The client rectangle starts at 0,0, so its right and bottom are the width and height to add to
// the origin on the screen.
RECT ClientOnScreen(HWND window) {
  RECT c{};
  GetClientRect(window, &c);
  POINT o{0, 0};
  ClientToScreen(window, &o);
  return RECT{o.x, o.y, o.x + c.right, o.y + c.bottom};
}

// A context over the window's part of its top-level surface; `update` (client coordinates)
// narrows it further.
HDC MakeWindowDC(HWND window, bool whole, const RECT* update, bool fromGetDC) {
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  const HWND root = RootOf(window);
  std::shared_ptr<QvSurface> surface = QvWindowSurface(root);
  RECT rootRect{};
  GetWindowRect(root, &rootRect);
  RECT own{};
  GetWindowRect(window, &own);
  const RECT client = ClientOnScreen(window);
  RECT visible = whole ? own : client;
  // What the parents' client areas show of it.
  for (HWND p = GetAncestor(window, GA_PARENT); p && p != GetDesktopWindow() && (GetWindowLongW(window, GWL_STYLE) & WS_CHILD);
       p = GetAncestor(p, GA_PARENT)) {
    // Only a window with WS_CHILD is narrowed by its ancestors, one client area at a time up to
    // and including the root's.
    visible = Intersect(visible, ClientOnScreen(p));
    if (p == root) break;
  }
  if (update) {
    const RECT u{client.left + update->left, client.top + update->top, client.left + update->right, client.top + update->bottom};
    visible = Intersect(visible, u);
  }
  auto dc = std::make_shared<QvDeviceContext>(OBJ_DC, surface);
  const RECT from = whole ? own : client;
  // With the root at (100,50) on the screen and the client at (104,70), drawing at 0,0 lands on
  // the surface at (4,20).
  dc->origin = POINT{from.left - rootRect.left, from.top - rootRect.top};
  RECT onSurface{visible.left - rootRect.left, visible.top - rootRect.top, visible.right - rootRect.left,
                 visible.bottom - rootRect.top};
  // An empty rectangle is zero in screen coordinates, and the subtraction above would have moved
  // it off zero.
  if (visible.right <= visible.left) onSurface = RECT{0, 0, 0, 0};
  dc->systemClip = std::make_shared<const QvRegionData>(onSurface);
  dc->window = window;
  dc->fromGetDC = fromGetDC;
  return reinterpret_cast<HDC>(QvMakeGdiHandle(std::move(dc)));
}

}  // namespace

std::shared_ptr<QvSurface> QvWindowSurface(HWND topLevel) {
  if (!IsWindow(topLevel)) return nullptr;
  RECT r{};
  GetWindowRect(topLevel, &r);
  const int w = std::max<LONG>(0, r.right - r.left), h = std::max<LONG>(0, r.bottom - r.top);
  std::lock_guard<std::recursive_mutex> g(QvGdiMutex());
  // Forget the surfaces of windows that are gone.
  for (auto it = Surfaces().begin(); it != Surfaces().end();) it = IsWindow(it->first) ? std::next(it) : Surfaces().erase(it);
  Backing& b = Surfaces()[topLevel];
  // A new size means a new surface, so what was drawn before is lost until the window paints
  // again.
  if (!b.surface || b.surface->Width() != w || b.surface->Height() != h)
    b.surface = std::make_shared<QvSurface>(w, h, false, GetSysColor(COLOR_BTNFACE));
  return b.surface;
}

HDC GetDC(HWND window) {
  if (!window) {
    // The screen: a context of the screen's size that draws nowhere.
    auto object = std::make_shared<QvDeviceContext>(OBJ_DC, std::make_shared<QvSurface>(1, 1, false, RGB(255, 255, 255)));
    object->fromGetDC = true;
    object->state.caps[HORZRES] = QV_SCREEN_WIDTH;
    object->state.caps[VERTRES] = QV_SCREEN_HEIGHT;
    return reinterpret_cast<HDC>(QvMakeGdiHandle(std::move(object)));
  }
  return MakeWindowDC(window, false, nullptr, true);
}

HDC GetWindowDC(HWND window) { return MakeWindowDC(window, true, nullptr, true); }

int ReleaseDC(HWND window, HDC dc) {
  std::lock_guard<std::recursive_mutex> g(QvGdiMutex());
  std::shared_ptr<QvDeviceContext> object = QvLookupDC(dc);
  // A context from BeginPaint has fromGetDC false and is refused here, as is one made for another
  // window.
  if (!object || !object->fromGetDC || object->window != window) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return QvReleaseGdiHandle(reinterpret_cast<HGDIOBJ>(dc)) ? 1 : 0;
}

HDC BeginPaint(HWND window, LPPAINTSTRUCT ps) {
  if (!ps || !IsWindow(window)) {
    SetLastError(ps ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  *ps = PAINTSTRUCT{};
  RECT update{};
  // FALSE keeps this call from sending the erase message itself. The rectangle and the erase flag
  // must both be read before ValidateRect clears the update.
  GetUpdateRect(window, &update, FALSE);
  const bool erase = QvUpdateNeedsErase(window);
  ValidateRect(window, nullptr);
  HDC dc = MakeWindowDC(window, false, &update, false);
  ps->hdc = dc;
  ps->rcPaint = update;
  ps->fErase = TRUE;
  // The erase message gets the context already clipped to the update rectangle, and a nonzero
  // answer means the window did the erasing.
  if (erase) ps->fErase = SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
  return dc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* ps) {
  if (!ps) return FALSE;
  std::lock_guard<std::recursive_mutex> g(QvGdiMutex());
  std::shared_ptr<QvDeviceContext> object = QvLookupDC(ps->hdc);
  if (!object || object->window != window) return FALSE;
  return QvReleaseGdiHandle(reinterpret_cast<HGDIOBJ>(ps->hdc));
}
