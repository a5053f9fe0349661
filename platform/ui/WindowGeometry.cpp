// Geometry of windows: the fixed non-client frame, window and client rectangles, moving and
// sizing with WM_WINDOWPOSCHANGING / CHANGED, z-order, coordinate mapping, hit testing, the
// update rectangle, and showing and enabling.
#include <algorithm>

#include "platform/base/LastError.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/WindowState.h"

namespace {

// The frame and caption sizes of the layer, fixed so that every window size is reproducible.
constexpr int kCaption = 19;  // caption bar including the line under it
constexpr int kBorder = 1;
constexpr int kDlgFrame = 3;
constexpr int kSizeFrame = 4;
constexpr int kEdge = 2;
constexpr int kScrollBar = 16;

// MoveWindowTo adds these two bits to the WINDOWPOS flags just before WM_WINDOWPOSCHANGED, so the
// receiver can tell that the client size or the client origin stayed the same.
constexpr UINT kNoClientSize = 0x0800;
constexpr UINT kNoClientMove = 0x1000;

// Client rectangles are held relative to the parent's client area, so the screen origin is the sum
// up the WS_CHILD chain. A child client at (10, 20) in a parent client at (100, 150) gives (110,
// 170). The parent of a window without WS_CHILD is not added, because such a window is already in
// screen coordinates.
POINT ClientOrigin(const std::shared_ptr<qvui::Wnd>& w) {
  POINT p{w->client.left, w->client.top};
  if ((w->style & WS_CHILD) && w->parent) {
    if (auto parent = qvui::Find(w->parent)) {
      const POINT o = ClientOrigin(parent);
      p.x += o.x;
      p.y += o.y;
    }
  }
  return p;
}

}  // namespace

namespace qvui {

// Yields border thicknesses, not a rectangle with a position. One base edge is chosen, the widest
// style first, and the extended edges are added on top. WS_CAPTION with WS_THICKFRAME gives 4 on
// each side and 4 + 19 = 23 at the top; WS_EX_CLIENTEDGE raises these to 6 and 25.
RECT FrameOf(DWORD style, DWORD exStyle) {
  int edge = 0;
  if (style & WS_THICKFRAME) {
    edge = kSizeFrame;
  } else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) {
    edge = kDlgFrame;
  } else if (style & WS_BORDER) {
    edge = kBorder;
  }
  if (exStyle & WS_EX_CLIENTEDGE) edge += kEdge;
  if (exStyle & WS_EX_STATICEDGE) edge += kBorder;
  RECT r{edge, edge, edge, edge};
  // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits must be set; a plain nonzero
  // test would give a caption to windows that only have a border.
  if ((style & WS_CAPTION) == WS_CAPTION) r.top += kCaption;
  if (style & WS_VSCROLL) r.right += kScrollBar;
  if (style & WS_HSCROLL) r.bottom += kScrollBar;
  return r;
}

// Common path for moving, sizing, reordering, showing and hiding. The order is: let the window
// adjust the request, set the window rectangle, have it compute the client rectangle, change the
// z-order, change visibility, invalidate, then report the result.
BOOL MoveWindowTo(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  auto w = FindOrFail(window);
  if (!w) return FALSE;
  if (cx < 0) cx = 0;
  if (cy < 0) cy = 0;
  WINDOWPOS wp{window, insertAfter, x, y, cx, cy, flags};
  // Ignored coordinates are replaced by the current ones, so the WM_WINDOWPOSCHANGING handler sees
  // the real position and size.
  if (flags & SWP_NOMOVE) {
    wp.x = w->rect.left;
    wp.y = w->rect.top;
  }
  if (flags & SWP_NOSIZE) {
    wp.cx = w->rect.right - w->rect.left;
    wp.cy = w->rect.bottom - w->rect.top;
  }
  // The handler may rewrite wp, flags included. From here on wp.flags counts, not the flags
  // parameter.
  if (!(flags & SWP_NOSENDCHANGING)) SendMessageToProc(w, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
  // The handler may have destroyed the window. The shared pointer keeps the object alive, but the
  // handle no longer resolves.
  if (!Find(window)) return FALSE;
  const RECT oldRect = w->rect;
  const RECT oldClient = w->client;
  RECT newRect = oldRect;
  if (!(wp.flags & SWP_NOMOVE)) OffsetRect(&newRect, wp.x - oldRect.left, wp.y - oldRect.top);
  if (!(wp.flags & SWP_NOSIZE)) {
    // Clamped a second time because the handler can have put a negative size into wp.
    newRect.right = newRect.left + std::max(wp.cx, 0);
    newRect.bottom = newRect.top + std::max(wp.cy, 0);
  }
  if (!EqualRect(&newRect, &oldRect) || (wp.flags & SWP_FRAMECHANGED)) {
    // On entry the three rectangles are the new window, old window and old client rectangles. On
    // return the first one holds the new client rectangle, in the same parent coordinates.
    // SWP_FRAMECHANGED forces this step even when the rectangle is the same, as after a style
    // change that alters the frame.
    NCCALCSIZE_PARAMS nc{{newRect, oldRect, oldClient}, &wp};
    w->rect = newRect;
    SendMessageToProc(w, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&nc));
    w->client = nc.rgrc[0];
  }
  if (!(wp.flags & SWP_NOZORDER)) {
    // The lock covers only the list change and is released before the next message is sent.
    std::lock_guard<std::recursive_mutex> g(Lock());
    std::vector<HWND>& list = SiblingsOf(*w);
    // Taken out first so that the window is listed once after the insertion below.
    list.erase(std::remove(list.begin(), list.end(), window), list.end());
    HWND after = wp.hwndInsertAfter;
    // The front of the list is the top of the z-order. Topmost and non-topmost requests are both
    // treated as a plain move to the front.
    if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
      list.insert(list.begin(), window);
    } else if (after == HWND_BOTTOM) {
      list.push_back(window);
    } else {
      // The window goes directly behind the given sibling, or to the front if that sibling is not
      // in the list.
      auto it = std::find(list.begin(), list.end(), after);
      list.insert(it == list.end() ? list.begin() : it + 1, window);
    }
  }
  // Read before the flags are applied, so that the redraw test below can recognise a window that
  // has just become visible.
  const bool wasVisible = (w->style & WS_VISIBLE) != 0;
  if (wp.flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
  if (wp.flags & SWP_HIDEWINDOW) w->style &= ~WS_VISIBLE;
  // Compares client extents, not window extents: a pure move does not count as sized and so does
  // not invalidate.
  const bool sized = (w->client.right - w->client.left) != (oldClient.right - oldClient.left) ||
                     (w->client.bottom - w->client.top) != (oldClient.bottom - oldClient.top);
  const bool moved = w->client.left != oldClient.left || w->client.top != oldClient.top;
  if (!(wp.flags & SWP_NOREDRAW) && (w->style & WS_VISIBLE) && (sized || (!wasVisible && (wp.flags & SWP_SHOWWINDOW))))
    InvalidateRect(window, nullptr, TRUE);
  if (!moved) wp.flags |= kNoClientMove;
  if (!sized) wp.flags |= kNoClientSize;
  w->gotPosChanged = true;
  SendMessageToProc(w, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
  return TRUE;
}

}  // namespace qvui

using namespace qvui;

// Frame values come from the same constants as FrameOf, which keeps sizes computed by callers in
// step with the real frame. An index not listed yields 0.
int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN: return 1920;
    case SM_CYSCREEN: return 1080;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return kScrollBar;
    case SM_CYCAPTION: return kCaption;
    case SM_CXBORDER:
    case SM_CYBORDER: return kBorder;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return kDlgFrame;
    case SM_CXFRAME:
    case SM_CYFRAME: return kSizeFrame;
    case SM_CXEDGE:
    case SM_CYEDGE: return kEdge;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CYMENU: return 19;
    // The caption buttons and a scroll bar's thumb.
    case SM_CXSIZE:
    case SM_CYSIZE: return 18;
    case SM_CXHTHUMB: return kScrollBar;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXMINTRACK: return 112;
    case SM_CYMINTRACK: return 27;
    // A maximum-size window may exceed the screen by one sizing frame on each side: 1920 + 2 * 4 =
    // 1928.
    case SM_CXMAXTRACK: return 1920 + 2 * kSizeFrame;
    case SM_CYMAXTRACK: return 1080 + 2 * kSizeFrame;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    default: return 0;
  }
}

// Turns a wanted client rectangle into the window rectangle around it. With WS_CAPTION,
// WS_THICKFRAME and a menu, (0, 0, 200, 100) becomes (-4, -42, 204, 104), the top being 4 + 19 +
// 19.
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Scroll bars are masked out, since this call does not allow for them; callers must add their
  // width themselves.
  const RECT f = FrameOf(style & ~(WS_VSCROLL | WS_HSCROLL), exStyle);
  rect->left -= f.left;
  rect->top -= f.top + (menu ? GetSystemMetrics(SM_CYMENU) : 0);
  rect->right += f.right;
  rect->bottom += f.bottom;
  return TRUE;
}

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom) {
  if (!rect) return FALSE;
  *rect = RECT{left, top, right, bottom};
  return TRUE;
}
BOOL SetRectEmpty(LPRECT rect) { return SetRect(rect, 0, 0, 0, 0); }
// A null pointer counts as empty, and so does a rectangle with reversed edges.
BOOL IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }
// Right and bottom edges are exclusive, so adjoining rectangles do not both claim a point on their
// shared edge.
BOOL PtInRect(const RECT* r, POINT p) {
  return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}
BOOL OffsetRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
  return TRUE;
}
// Negative amounts shrink the rectangle, and nothing stops the edges from crossing.
BOOL InflateRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left -= dx;
  r->right += dx;
  r->top -= dy;
  r->bottom += dy;
  return TRUE;
}
// The result is built in a local first, so out may be the same rectangle as a or b. Rectangles
// that only touch give an empty result and FALSE.
BOOL IntersectRect(LPRECT out, const RECT* a, const RECT* b) {
  if (!out || !a || !b) return FALSE;
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    SetRectEmpty(out);
    return FALSE;
  }
  *out = r;
  return TRUE;
}
// Gives the bounding rectangle, gaps included: (0, 0, 10, 10) and (20, 20, 30, 30) give (0, 0, 30,
// 30). An empty input is ignored, so it does not pull the result towards its own position.
// InvalidateRect relies on out being allowed to equal a.
BOOL UnionRect(LPRECT out, const RECT* a, const RECT* b) {
  if (!out || !a || !b) return FALSE;
  if (IsRectEmpty(a)) {
    *out = IsRectEmpty(b) ? RECT{} : *b;
  } else if (IsRectEmpty(b)) {
    *out = *a;
  } else {
    *out = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
  }
  return !IsRectEmpty(out);
}
BOOL EqualRect(const RECT* a, const RECT* b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
BOOL CopyRect(LPRECT out, const RECT* in) {
  if (!out || !in) return FALSE;
  *out = *in;
  return TRUE;
}

BOOL GetWindowRect(HWND window, LPRECT rect) {
  auto w = FindOrFail(window);
  if (!w || !rect) return FALSE;
  // Starts from the client origin on the screen and steps back by the frame offset. With rect.left
  // 100 and client.left 104 in a top-level window, 104 - 4 gives 100.
  const POINT o = ClientOrigin(w);
  *rect = RECT{o.x - (w->client.left - w->rect.left), o.y - (w->client.top - w->rect.top), 0, 0};
  rect->right = rect->left + (w->rect.right - w->rect.left);
  rect->bottom = rect->top + (w->rect.bottom - w->rect.top);
  return TRUE;
}

BOOL GetClientRect(HWND window, LPRECT rect) {
  auto w = FindOrFail(window);
  if (!w || !rect) return FALSE;
  *rect = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  return TRUE;
}

BOOL ClientToScreen(HWND window, LPPOINT point) {
  auto w = FindOrFail(window);
  if (!w || !point) return FALSE;
  const POINT o = ClientOrigin(w);
  point->x += o.x;
  point->y += o.y;
  return TRUE;
}

BOOL ScreenToClient(HWND window, LPPOINT point) {
  auto w = FindOrFail(window);
  if (!w || !point) return FALSE;
  const POINT o = ClientOrigin(w);
  point->x -= o.x;
  point->y -= o.y;
  return TRUE;
}

// A null window stands for the screen, whose origin is (0, 0). The offset is the difference of the
// two client origins: from (110, 170) to (100, 150) each point moves by (10, 20). The result packs
// dx in the low word and dy in the high word.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  POINT a{0, 0}, b{0, 0};
  if (from && !ClientToScreen(from, &a)) return 0;
  if (to && !ClientToScreen(to, &b)) return 0;
  const int dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  // A zero result is also valid when both origins coincide, so the error code is cleared to let
  // callers tell that from a failure.
  SetLastError(0);
  return MAKELONG(static_cast<WORD>(static_cast<SHORT>(dx)), static_cast<WORD>(static_cast<SHORT>(dy)));
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  return MoveWindowTo(window, insertAfter, x, y, cx, cy, flags);
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
  // SWP_NOZORDER is needed because a null insertAfter equals HWND_TOP and would otherwise raise
  // the window.
  return SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

namespace {

// Descends through the first visible, enabled child that contains the point and does not call
// itself transparent. If there is none, the window itself is the answer.
HWND Deepest(HWND window, POINT screen) {
  auto w = Find(window);
  if (!w) return nullptr;
  for (HWND c : w->children) {
    auto cw = Find(c);
    if (!cw || !(cw->style & WS_VISIBLE) || (cw->style & WS_DISABLED)) continue;
    RECT r;
    GetWindowRect(c, &r);
    if (!PtInRect(&r, screen)) continue;
    // A window of this thread that calls itself transparent there (a group box, a static
    // without SS_NOTIFY) lets the windows beneath it take the point.
    if (GetWindowThreadProcessId(c, nullptr) == GetCurrentThreadId() &&
        SendMessageW(c, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y)) == HTTRANSPARENT)
      continue;
    // The first match decides; siblings later in the list are not tried after it.
    return Deepest(c, screen);
  }
  return window;
}

}  // namespace

HWND WindowFromPoint(POINT point) {
  std::vector<HWND> tops;
  {
    // The list is copied under the lock, so the hit-test messages sent by Deepest run without
    // holding it.
    std::lock_guard<std::recursive_mutex> g(Lock());
    tops = TopLevel();
  }
  for (HWND t : tops) {
    auto w = Find(t);
    if (!w || !(w->style & WS_VISIBLE)) continue;
    RECT r;
    GetWindowRect(t, &r);
    // A disabled top-level window takes the point itself and its children are not searched,
    // whereas Deepest passes over disabled children.
    if (PtInRect(&r, point)) return (w->style & WS_DISABLED) ? t : Deepest(t, point);
  }
  return nullptr;
}

// The point is in the parent's client coordinates. Only direct children are tested, hidden and
// disabled ones included. A point on the parent's frame or on no child returns the parent; one
// outside its window rectangle returns null.
HWND ChildWindowFromPoint(HWND parent, POINT point) {
  auto w = FindOrFail(parent);
  if (!w) return nullptr;
  POINT s = point;
  ClientToScreen(parent, &s);
  RECT pr;
  GetWindowRect(parent, &pr);
  if (!PtInRect(&pr, s)) return nullptr;
  for (HWND c : w->children) {
    RECT r;
    GetWindowRect(c, &r);
    if (PtInRect(&r, s)) return c;
  }
  return parent;
}

BOOL IsIconic(HWND window) {
  auto w = Find(window);
  return w && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND window) {
  auto w = Find(window);
  return w && (w->style & WS_MAXIMIZE) ? TRUE : FALSE;
}

// ---- Update region ----

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
  auto w = FindOrFail(window);
  if (!w) return FALSE;
  // The update rectangle is kept in client coordinates, so additions are clipped to the client
  // area. A rectangle wholly outside it is a success that changes nothing.
  RECT client{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  RECT add = client;
  if (rect && !IntersectRect(&add, rect, &client)) return TRUE;
  UnionRect(&w->update, &w->update, &add);
  // The erase request is sticky: a later call without erase does not withdraw it.
  if (erase) w->erase = true;
  return TRUE;
}

BOOL ValidateRect(HWND window, const RECT* rect) {
  auto w = FindOrFail(window);
  if (!w) return FALSE;
  if (!rect) {
    w->update = RECT{};
    w->erase = false;
    return TRUE;
  }
  // The update area is kept as one rectangle: validating part of it leaves the bounding
  // rectangle of what stays invalid, when that is still a rectangle.
  RECT& u = w->update;
  // A validated band that spans the full width can trim the top or bottom. With (0, 0, 100, 100)
  // invalid, validating (0, 0, 100, 30) moves the top to 30, while a band from 40 to 60 leaves the
  // rectangle as it was.
  if (rect->left <= u.left && rect->right >= u.right) {
    if (rect->top <= u.top && rect->bottom > u.top) u.top = std::min(u.bottom, rect->bottom);
    if (rect->bottom >= u.bottom && rect->top < u.bottom) u.bottom = std::max(u.top, rect->top);
  } else if (rect->top <= u.top && rect->bottom >= u.bottom) {
    if (rect->left <= u.left && rect->right > u.left) u.left = std::min(u.right, rect->right);
    if (rect->right >= u.right && rect->left < u.right) u.right = std::max(u.left, rect->left);
  }
  // An emptied rectangle is reset to zeros so that no stale position remains.
  if (IsRectEmpty(&u)) u = RECT{};
  return TRUE;
}

BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL) {
  auto w = FindOrFail(window);
  if (!w) return FALSE;
  // The rectangle is optional; a caller may pass null and use just the return value to learn
  // whether anything needs painting.
  if (rect) *rect = w->update;
  return IsRectEmpty(&w->update) ? FALSE : TRUE;
}

BOOL UpdateWindow(HWND window) {
  auto w = FindOrFail(window);
  if (!w) return FALSE;
  // A hidden window, or one with a hidden ancestor, keeps its update rectangle for later.
  if (!IsRectEmpty(&w->update) && IsWindowVisible(window)) {
    SendMessageToProc(w, WM_PAINT, 0, 0);
    // Validates even if the WM_PAINT handler did not, so the same area is not painted again by the
    // next call.
    if (Find(window)) ValidateRect(window, nullptr);
  }
  // Children are painted after their parent, from a copy of the list, because a paint handler may
  // create or destroy children.
  for (HWND c : std::vector<HWND>(w->children)) UpdateWindow(c);
  return TRUE;
}

RECT QvGetUpdateRegion(HWND window) {
  auto w = Find(window);
  return w ? w->update : RECT{};
}

bool QvUpdateNeedsErase(HWND window) {
  auto w = Find(window);
  return w && w->erase;
}

// ---- Show and enable ----

BOOL ShowWindow(HWND window, int command) {
  auto w = FindOrFail(window);
  if (!w) return FALSE;
  const bool was = (w->style & WS_VISIBLE) != 0;
  const bool show = command != SW_HIDE;
  // Child windows are not activated here, nor are windows shown with one of the no-activate
  // commands.
  const bool activate = show && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE && command != SW_SHOWMINNOACTIVE &&
                        !(w->style & WS_CHILD);
  if (show != was) {
    // Sent while the old visibility is still in force; the style bit changes in MoveWindowTo
    // below.
    SendMessageToProc(w, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    if (!Find(window)) return was ? TRUE : FALSE;
    MoveWindowTo(window, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    if (!show) {
      // A hidden window must not keep the focus, whether it holds it itself or through a
      // descendant. A child hands it to its parent; other windows clear it.
      ThreadState& t = Current();
      if (t.focus && (t.focus == window || IsChild(window, t.focus)))
        SetFocus((w->style & WS_CHILD) ? w->parent : nullptr);
      if (t.active == window) SetActiveWindow(w->owner && IsWindowVisible(w->owner) ? w->owner : nullptr);
    }
  }
  // Runs even if the window was already visible, so showing it again still activates it.
  if (activate && Find(window)) SetActiveWindow(window);
  return was ? TRUE : FALSE;
}

// Returns whether the window was disabled before the call, not whether the call succeeded.
BOOL EnableWindow(HWND window, BOOL enable) {
  auto w = FindOrFail(window);
  if (!w) return FALSE;
  const bool wasDisabled = (w->style & WS_DISABLED) != 0;
  const bool now = enable != FALSE;
  // The two flags have opposite senses, so equality means a real change: enabling a disabled
  // window or disabling an enabled one.
  if (now == wasDisabled) {
    if (!now) {
      ThreadState& t = Current();
      // Capture is cancelled before the disabled bit is set, so the window can end a drag while
      // still enabled.
      if (t.capture == window) SendMessageToProc(w, WM_CANCELMODE, 0, 0);
      w->style |= WS_DISABLED;
      if (t.focus && (t.focus == window || IsChild(window, t.focus))) SetFocus(nullptr);
    } else {
      w->style &= ~WS_DISABLED;
    }
    if (Find(window)) SendMessageToProc(w, WM_ENABLE, now ? TRUE : FALSE, 0);
  }
  return wasDisabled ? TRUE : FALSE;
}

// A child counts as visible only if its whole parent chain is; a parent that cannot be found gives
// FALSE.
BOOL IsWindowVisible(HWND window) {
  auto w = Find(window);
  while (w) {
    if (!(w->style & WS_VISIBLE)) return FALSE;
    if (!(w->style & WS_CHILD) || !w->parent) return TRUE;
    w = Find(w->parent);
  }
  return FALSE;
}

// Looks only at the window's own style bit; a disabled parent does not affect the answer.
BOOL IsWindowEnabled(HWND window) {
  auto w = Find(window);
  return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}
