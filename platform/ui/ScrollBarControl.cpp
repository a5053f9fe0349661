// Scroll bars: the SCROLLBAR control class and the scroll bars of windows with WS_HSCROLL /
// WS_VSCROLL. Both keep a range, a page, a position and a tracking position; a press on an arrow
// or the shaft sends the line or page code (repeated on the layer's clock while held), dragging
// the thumb sends SB_THUMBTRACK and, at release, SB_THUMBPOSITION, then SB_ENDSCROLL. The bar
// never moves itself: its owner answers the codes with SetScrollPos / SetScrollInfo.
#include <algorithm>

#include "platform/base/LastError.h"
#include "platform/gdi/ControlPaint.h"
#include "platform/gdi/Draw.h"
#include "platform/gdi/Edges.h"
#include "platform/gdi/Objects.h"
#include "platform/gdi/WindowDC.h"
#include "platform/ui/CommonControlsInternal.h"

namespace qvui {

namespace {

// The last error ValuesOf sets when a window has neither the style bit of the bar asked for nor
// stored values.
constexpr DWORD kErrorNoScrollBars = 1447;
// Timer waits in milliseconds: a held arrow or shaft first repeats after 250, then every 50,
// because RepeatTimer rearms itself with kRepeat.
constexpr UINT kFirstRepeat = 250;
constexpr UINT kRepeat = 50;
// The shortest proportional thumb in pixels. A shaft shorter than this gets no thumb at all.
constexpr int kMinThumb = 8;

// The values of a window's own two bars, kept as one attachment of the window and indexed by
// SB_HORZ (0) and SB_VERT (1).
struct WindowBars {
  ScrollValues bars[2];
};

// The state of one SCROLLBAR control. The font is only stored for WM_GETFONT; painting does not
// use it.
struct ScrollBarCtl {
  ScrollValues v{0, 0};
  HFONT font = nullptr;
};

// The press being tracked on this thread.
struct Tracker {
  bool active = false;
  HWND window = nullptr;
  // SB_CTL when the press is on a control. Its mouse input then comes through ScrollBarProc, while
  // SB_HORZ and SB_VERT presses are fed by TrackWindowScrollInput.
  int bar = SB_CTL;
  // As PartAt numbers them: 1 and 2 are the arrows at the start and end, 3 and 4 the shaft before
  // and after the thumb, 5 the thumb, 0 nothing.
  int part = 0;
  // The distance from the thumb's start to the pointer at the press, so that the thumb does not
  // jump under the pointer when the drag begins.
  int thumbOffset = 0;
  // The latest pointer position in screen coordinates. RepeatTimer reads it to see whether the
  // pointer is still over the pressed part.
  POINT last{};
  UINT_PTR timer = 0;
};
thread_local Tracker t_track;

// Gives null when nothing is stored and make is false, or when the handle is no window. The
// window's attachment and the caller share ownership of the values.
std::shared_ptr<WindowBars> BarsOf(HWND window, bool make) {
  auto b = std::static_pointer_cast<WindowBars>(QvGetWindowAttachment(window, QV_ATTACH_SCROLL));
  if (!b && make && IsWindow(window)) {
    b = std::make_shared<WindowBars>();
    QvSetWindowAttachment(window, QV_ATTACH_SCROLL, b);
  }
  return b;
}

bool IsControl(HWND window) {
  WCHAR name[16] = {};
  // The class name has 9 characters. A longer name is cut to 15 by the buffer and still fails the
  // length test, and a bad handle gives length 0, so this also answers false for what is not a
  // window.
  return GetClassNameW(window, name, 16) == 9 && lstrcmpiW(name, WC_SCROLLBARW) == 0;
}

// The values of a bar, or null (with the last error) when there is none to set or read.
ScrollValues* ValuesOf(HWND window, int bar, bool make, std::shared_ptr<void>& keep) {
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (bar == SB_CTL) {
    if (!IsControl(window)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    auto s = ControlState<ScrollBarCtl>(window);
    // The caller holds the state through keep for as long as it uses the returned pointer. Callers
    // send messages in between, and a handler may destroy the window.
    keep = s;
    return &s->v;
  }
  if (bar != SB_HORZ && bar != SB_VERT) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const DWORD bit = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
  // A window that has the style bit gets its values made on first use even when make is false, so
  // reading a bar that was created with the window succeeds.
  auto b = BarsOf(window, make || (StyleOf(window) & bit));
  if (!b) {
    SetLastError(kErrorNoScrollBars);
    return nullptr;
  }
  keep = b;
  return &b->bars[bar];
}

bool Vertical(HWND window, int bar) { return bar == SB_CTL ? (StyleOf(window) & SBS_VERT) != 0 : bar == SB_VERT; }

// The highest position that still shows a full last page. With range 0 to 99 and page 10 it is 99
// - 9 = 90, where the page covers 90 to 99. A page of 0 or 1 leaves the whole range, and the
// result is never below min, which the clamps that use it depend on.
int MaxPos(const ScrollValues& v) { return std::max(v.min, v.max - std::max(static_cast<int>(v.page) - 1, 0)); }

// The SCROLLINFO rules: the range, then the page (at most the range's size), then the position
// kept within the range less the page.
void Apply(ScrollValues& v, const SCROLLINFO& si) {
  if (si.fMask & SIF_RANGE) {
    v.min = si.nMin;
    // A reversed range collapses to the single position nMin.
    v.max = std::max(si.nMin, si.nMax);
  }
  // Computed in 64 bits, since a range from the lowest to the highest int has more positions than
  // an int can hold.
  const long long size = static_cast<long long>(v.max) - v.min + 1;
  if (si.fMask & SIF_PAGE) v.page = static_cast<UINT>(std::min<long long>(si.nPage, size));
  // Needed when only the range was set: a page kept from a larger range is cut down to the new
  // size.
  if (v.page > size) v.page = static_cast<UINT>(size);
  if (si.fMask & SIF_POS) v.pos = si.nPos;
  v.pos = std::clamp(v.pos, v.min, MaxPos(v));
  // During a drag the tracking position belongs to the pointer, so an owner that answers
  // SB_THUMBTRACK with SetScrollPos does not disturb it.
  if (!v.tracking) v.trackPos = v.pos;
}

// Without a page, any range of more than one position needs scrolling. With one, the range must
// exceed it: 0 to 99 with page 100 fits, with page 99 it does not.
bool Needed(const ScrollValues& v) {
  const long long size = static_cast<long long>(v.max) - v.min + 1;
  return v.page == 0 ? v.max > v.min : size > v.page;
}

// The area of a bar in screen coordinates.
RECT AreaOf(HWND window, int bar) {
  RECT r{};
  if (bar == SB_CTL) {
    GetClientRect(window, &r);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  RECT client{};
  GetClientRect(window, &client);
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
  // A window's bars lie just outside its client area, the vertical one to the right and the
  // horizontal one below. Each is only as long as the client side it touches, which leaves the
  // corner between them to neither.
  if (bar == SB_VERT) return RECT{client.right, client.top, client.right + GetSystemMetrics(SM_CXVSCROLL), client.bottom};
  return RECT{client.left, client.bottom, client.right, client.bottom + GetSystemMetrics(SM_CYHSCROLL)};
}

void Redraw(HWND window, int bar) {
  if (bar == SB_CTL) InvalidateRect(window, nullptr, FALSE);
}

// A control reports to its parent and names itself as the sender; a window's own bar reports to
// the window itself, with no sender handle. The receiver may change the values or destroy the
// window before this returns.
void Notify(HWND window, int bar, WORD code, int pos) {
  if (bar == SB_CTL) {
    SendScroll(GetParent(window), Vertical(window, bar), code, pos, window);
  } else {
    SendScroll(window, bar == SB_VERT, code, pos, nullptr);
  }
}

// The code a part sends, or 0xFFFF for the thumb and nothing.
WORD CodeOf(int part) {
  // The left and right codes have the same values as the up and down codes, so one table serves
  // both directions.
  switch (part) {
    case 1: return SB_LINEUP;
    case 2: return SB_LINEDOWN;
    case 3: return SB_PAGEUP;
    case 4: return SB_PAGEDOWN;
    default: return 0xFFFF;
  }
}

// Which part of the bar is under the point (0 none).
int PartAt(const ScrollParts& p, POINT pt, bool vertical) {
  if (PtInRect(&p.first, pt)) return 1;
  if (PtInRect(&p.second, pt)) return 2;
  if (PtInRect(&p.thumb, pt)) return 5;
  if (PtInRect(&p.shaft, pt)) {
    // A shaft without a thumb has nothing to scroll, so a press on it is ignored.
    if (IsRectEmpty(&p.thumb)) return 0;
    const bool before = vertical ? pt.y < p.thumb.top : pt.x < p.thumb.left;
    return before ? 3 : 4;
  }
  return 0;
}

void CALLBACK RepeatTimer(HWND window, UINT, UINT_PTR id, DWORD) {
  // A timer left over from a finished press, or from a press on another window, ends itself here.
  if (!t_track.active || t_track.window != window || t_track.part == 5) {
    KillTimer(window, id);
    return;
  }
  // Setting the same id again replaces the timer, which turns the long first wait into the short
  // repeat.
  if (t_track.timer == id) SetTimer(window, id, kRepeat, RepeatTimer);
  std::shared_ptr<void> keep;
  ScrollValues* v = ValuesOf(window, t_track.bar, false, keep);
  if (!v) return;
  const bool vertical = Vertical(window, t_track.bar);
  // The geometry is worked out anew on each tick, because the owner has usually moved the position
  // since the last one.
  const ScrollParts parts = ScrollGeometry(AreaOf(window, t_track.bar), vertical, *v);
  // A page press repeats while the thumb has not reached the point.
  if (PartAt(parts, t_track.last, vertical) == t_track.part) Notify(window, t_track.bar, CodeOf(t_track.part), 0);
}

// Starts a press at a screen point: finds the part, records it in t_track, takes the capture and,
// except for the thumb, sends the first code at once. Move and Release carry the press on from
// there.
void Press(HWND window, int bar, POINT screen) {
  std::shared_ptr<void> keep;
  ScrollValues* v = ValuesOf(window, bar, false, keep);
  if (!v || !IsWindowEnabled(window)) return;
  const bool vertical = Vertical(window, bar);
  const ScrollParts parts = ScrollGeometry(AreaOf(window, bar), vertical, *v);
  const int part = PartAt(parts, screen, vertical);
  if (part == 0) return;
  // A disabled side blocks both its arrow and paging towards it, but the thumb can still be
  // dragged unless both sides are disabled.
  if ((part == 1 || part == 3) && (v->arrows & ESB_DISABLE_LTUP)) return;
  if ((part == 2 || part == 4) && (v->arrows & ESB_DISABLE_RTDN)) return;
  if (v->arrows == ESB_DISABLE_BOTH) return;
  // Recorded before the capture and the first notification, since both can run window procedures
  // that look at t_track.
  t_track = Tracker{true, window, bar, part, 0, screen, 0};
  v->pressed = part;
  SetCapture(window);
  if (part == 5) {
    t_track.thumbOffset = vertical ? screen.y - parts.thumb.top : screen.x - parts.thumb.left;
    v->tracking = true;
    v->trackPos = v->pos;
  } else {
    Notify(window, bar, CodeOf(part), 0);
    // The owner's answer to the first code may already have ended the press, for example by taking
    // the capture. A timer is started only if the press goes on.
    if (t_track.active) t_track.timer = SetTimer(window, 0x5C01, kFirstRepeat, RepeatTimer);
  }
  Redraw(window, bar);
}

void Move(POINT screen) {
  // Kept for every part, not just the thumb, because the repeat timer tests this point.
  t_track.last = screen;
  if (t_track.part != 5) return;
  HWND window = t_track.window;
  std::shared_ptr<void> keep;
  ScrollValues* v = ValuesOf(window, t_track.bar, false, keep);
  if (!v) return;
  const bool vertical = Vertical(window, t_track.bar);
  const ScrollParts parts = ScrollGeometry(AreaOf(window, t_track.bar), vertical, *v);
  const int shaftStart = vertical ? parts.shaft.top : parts.shaft.left;
  const int shaftLen = vertical ? parts.shaft.bottom - parts.shaft.top : parts.shaft.right - parts.shaft.left;
  const int thumbLen = vertical ? parts.thumb.bottom - parts.thumb.top : parts.thumb.right - parts.thumb.left;
  const int travel = shaftLen - thumbLen;
  const long long span = static_cast<long long>(MaxPos(*v)) - v->min;
  if (travel <= 0 || span <= 0) return;
  // Where the thumb's start would be within the shaft. A pointer beyond either end holds the thumb
  // at that end.
  const int at = std::clamp((vertical ? screen.y : screen.x) - t_track.thumbOffset - shaftStart, 0, travel);
  // Pixels to position, rounded to nearest, the inverse of the step in ScrollGeometry. With min 0,
  // a span of 90 and 152 pixels of travel, at = 76 gives (76 * 90 + 76) / 152 = 45.
  const int pos = v->min + static_cast<int>((at * span + travel / 2) / travel);
  // Pointer moves that stay within one position send nothing.
  if (pos == v->trackPos) return;
  v->trackPos = pos;
  Redraw(window, t_track.bar);
  Notify(window, t_track.bar, SB_THUMBTRACK, pos);
}

// Ends the press, whether the button came up or the capture was lost. A thumb drag sends
// SB_THUMBPOSITION first, and each kind of press ends with SB_ENDSCROLL, provided the window still
// has its values.
void Release() {
  Tracker done = t_track;
  // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED to the window. With the press
  // still active, ScrollBarProc would enter Release a second time.
  t_track.active = false;
  if (done.timer) KillTimer(done.window, done.timer);
  if (GetCapture() == done.window) ReleaseCapture();
  std::shared_ptr<void> keep;
  ScrollValues* v = ValuesOf(done.window, done.bar, false, keep);
  if (!v) return;
  v->pressed = 0;
  if (done.part == 5) {
    const int pos = v->trackPos;
    // Sent while tracking is still set, so an owner that asks for SIF_TRACKPOS in its handler gets
    // the position where the thumb was dropped.
    Notify(done.window, done.bar, SB_THUMBPOSITION, pos);
    // The handler may have destroyed the window, so the values are looked up again.
    if ((v = ValuesOf(done.window, done.bar, false, keep)) == nullptr) return;
    v->tracking = false;
    // The thumb goes back to the real position: if the owner did not set a new one, it returns to
    // where the drag began.
    v->trackPos = v->pos;
  }
  Redraw(done.window, done.bar);
  Notify(done.window, done.bar, SB_ENDSCROLL, 0);
}

POINT ScreenPoint(HWND window, LPARAM lParam) {
  // The coordinates are signed: under capture the pointer can be left of or above the client area,
  // where they are negative.
  POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  ClientToScreen(window, &p);
  return p;
}

// The control's window procedure. Every change of range, page or position goes through Apply, so
// the same limits hold for the old SBM_SETPOS and SBM_SETRANGE messages as for SBM_SETSCROLLINFO.
LRESULT CALLBACK ScrollBarProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Makes the dialog keyboard interface leave the arrow keys to the bar instead of moving the
    // focus.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
    // The second click of a quick pair arrives as a double click and has to scroll like the first.
    case WM_LBUTTONDBLCLK:
      if (GetWindowLongPtrW(w, GWL_STYLE) & WS_TABSTOP) SetFocus(w);
      Press(w, SB_CTL, ScreenPoint(w, lParam));
      return 0;
    case WM_MOUSEMOVE:
      if (t_track.active && t_track.window == w && t_track.bar == SB_CTL) Move(ScreenPoint(w, lParam));
      return 0;
    case WM_LBUTTONUP:
      if (t_track.active && t_track.window == w && t_track.bar == SB_CTL) {
        // Takes in the final pointer position first, so that SB_THUMBPOSITION reports where the
        // button came up.
        Move(ScreenPoint(w, lParam));
        Release();
      }
      return 0;
    case WM_CAPTURECHANGED:
      // Losing the capture to another window ends the press as a release does. A change that names
      // this same window is not a loss.
      if (t_track.active && t_track.window == w && reinterpret_cast<HWND>(lParam) != w) Release();
      return 0;
    case WM_KEYDOWN: {
      // Marks a key that does not scroll. Zero cannot serve, since it is SB_LINEUP.
      WORD code = 0xFFFF;
      switch (static_cast<int>(wParam)) {
        case VK_UP:
        case VK_LEFT: code = SB_LINEUP; break;
        case VK_DOWN:
        case VK_RIGHT: code = SB_LINEDOWN; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
        default: break;
      }
      if (code != 0xFFFF) Notify(w, SB_CTL, code, 0);
      return 0;
    }
    case WM_KEYUP:
      switch (static_cast<int>(wParam)) {
        case VK_UP:
        case VK_LEFT:
        case VK_DOWN:
        case VK_RIGHT:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_HOME:
        // Key repeats send their code again and again; the end is reported once, when the key
        // comes up.
        case VK_END: Notify(w, SB_CTL, SB_ENDSCROLL, 0); return 0;
        default: return DefWindowProcW(w, message, wParam, lParam);
      }
    case WM_ENABLE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS: InvalidateRect(w, nullptr, FALSE); return 0;
    case WM_SETFONT: ControlState<ScrollBarCtl>(w)->font = reinterpret_cast<HFONT>(wParam); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(ControlState<ScrollBarCtl>(w)->font);
    case SBM_SETPOS: {
      const int old = ControlState<ScrollBarCtl>(w)->v.pos;
      SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, static_cast<int>(wParam), 0};
      Apply(ControlState<ScrollBarCtl>(w)->v, si);
      if (lParam) Redraw(w, SB_CTL);
      return old;
    }
    case SBM_GETPOS: return ControlState<ScrollBarCtl>(w)->v.pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
      // The old position is read before Apply, because a narrower range can move it.
      const int old = ControlState<ScrollBarCtl>(w)->v.pos;
      SCROLLINFO si{sizeof si, SIF_RANGE, static_cast<int>(wParam), static_cast<int>(lParam), 0, 0, 0};
      Apply(ControlState<ScrollBarCtl>(w)->v, si);
      if (message == SBM_SETRANGEREDRAW) Redraw(w, SB_CTL);
      return old;
    }
    case SBM_GETRANGE: {
      const ScrollValues& v = ControlState<ScrollBarCtl>(w)->v;
      if (wParam) *reinterpret_cast<LPINT>(wParam) = v.min;
      if (lParam) *reinterpret_cast<LPINT>(lParam) = v.max;
      return 0;
    }
    case SBM_ENABLE_ARROWS: {
      ScrollValues& v = ControlState<ScrollBarCtl>(w)->v;
      const UINT arrows = static_cast<UINT>(wParam) & ESB_DISABLE_BOTH;
      // The result tells whether anything changed, so setting the same state again gives FALSE and
      // no redraw.
      if (v.arrows == arrows) return FALSE;
      v.arrows = arrows;
      Redraw(w, SB_CTL);
      return TRUE;
    }
    case SBM_SETSCROLLINFO: {
      auto* si = reinterpret_cast<const SCROLLINFO*>(lParam);
      ScrollValues& v = ControlState<ScrollBarCtl>(w)->v;
      // Without a record nothing is set and the current position is the answer.
      if (!si) return v.pos;
      Apply(v, *si);
      if (wParam) Redraw(w, SB_CTL);
      return v.pos;
    }
    case SBM_GETSCROLLINFO: {
      auto* si = reinterpret_cast<SCROLLINFO*>(lParam);
      if (!si) return FALSE;
      const ScrollValues& v = ControlState<ScrollBarCtl>(w)->v;
      if (si->fMask & SIF_RANGE) si->nMin = v.min, si->nMax = v.max;
      if (si->fMask & SIF_PAGE) si->nPage = v.page;
      if (si->fMask & SIF_POS) si->nPos = v.pos;
      // Outside a drag the tracking position is simply the position.
      if (si->fMask & SIF_TRACKPOS) si->nTrackPos = v.tracking ? v.trackPos : v.pos;
      return (si->fMask & SIF_ALL) != 0;
    }
    // Reports the background as erased, because WM_PAINT draws the bar itself, shaft included.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      if (HDC dc = BeginPaint(w, &ps)) {
        RECT r{};
        GetClientRect(w, &r);
        // The shaft in the brush the parent answers to WM_CTLCOLORSCROLLBAR.
        HBRUSH shaft = QvColoursFromParent(w, dc, WM_CTLCOLORSCROLLBAR);
        QvPaintScrollBar(dc, r, (StyleOf(w) & SBS_VERT) != 0, ControlState<ScrollBarCtl>(w)->v, IsWindowEnabled(w) != FALSE, shaft);
      }
      EndPaint(w, &ps);
      return 0;
    }
    default: return DefWindowProcW(w, message, wParam, lParam);
  }
}

bool ValidInfo(const SCROLLINFO* si) {
  // Two record sizes are accepted: the full one and the shorter one that ends before nTrackPos. A
  // mask with any other bit is refused.
  return si && (si->cbSize == sizeof(SCROLLINFO) || si->cbSize == offsetof(SCROLLINFO, nTrackPos)) &&
         !(si->fMask & ~(SIF_ALL | SIF_DISABLENOSCROLL));
}

}  // namespace

// Splits a bar into arrows, shaft and thumb, in the coordinates of area. Hit testing, dragging and
// painting all use it, so what is drawn and what reacts to the mouse agree. The thumb is left
// unset when there is nothing to scroll, both arrows are disabled or the shaft is too short.
ScrollParts ScrollGeometry(const RECT& area, bool vertical, const ScrollValues& v) {
  ScrollParts p;
  const int length = vertical ? area.bottom - area.top : area.right - area.left;
  const int thickness = vertical ? area.right - area.left : area.bottom - area.top;
  if (length <= 0 || thickness <= 0) return p;
  // Arrows are square until the bar is too short for two of them, then they share its length: a
  // bar 20 long and 16 thick gets two arrows of 10 and no shaft.
  const int arrow = std::min(thickness, length / 2);
  if (vertical) {
    p.first = RECT{area.left, area.top, area.right, area.top + arrow};
    p.second = RECT{area.left, area.bottom - arrow, area.right, area.bottom};
    p.shaft = RECT{area.left, area.top + arrow, area.right, area.bottom - arrow};
  } else {
    p.first = RECT{area.left, area.top, area.left + arrow, area.bottom};
    p.second = RECT{area.right - arrow, area.top, area.right, area.bottom};
    p.shaft = RECT{area.left + arrow, area.top, area.right - arrow, area.bottom};
  }
  const int shaft = length - 2 * arrow;
  const long long span = static_cast<long long>(MaxPos(v)) - v.min;
  if (span <= 0 || v.arrows == ESB_DISABLE_BOTH) return p;
  // Without a page the thumb is as long as the bar is thick.
  int thumb = thickness;
  if (v.page > 0) {
    const long long size = static_cast<long long>(v.max) - v.min + 1;
    // The thumb takes the page's share of the shaft. A bar 200 long and 16 thick has a shaft of
    // 168; with range 0 to 99 and page 10 the thumb is 168 * 10 / 100 = 16 pixels.
    thumb = static_cast<int>(std::max<long long>(kMinThumb, shaft * static_cast<long long>(v.page) / size));
  }
  if (thumb >= shaft || shaft < kMinThumb) return p;
  const int pos = v.tracking ? v.trackPos : v.pos;
  // Position to pixels, rounded to nearest. In the same bar the thumb has 168 - 16 = 152 pixels of
  // travel over a span of 90, so position 45 starts at (152 * 45 + 45) / 90 = 76. The clamp covers
  // a tracking position that a range change during the drag has left outside.
  const int start = static_cast<int>((static_cast<long long>(shaft - thumb) * (std::clamp(pos, v.min, MaxPos(v)) - v.min) + span / 2) / span);
  if (vertical) {
    p.thumb = RECT{area.left, p.shaft.top + start, area.right, p.shaft.top + start + thumb};
  } else {
    p.thumb = RECT{p.shaft.left + start, area.top, p.shaft.left + start + thumb, area.bottom};
  }
  return p;
}

// Feeds mouse input, in screen coordinates, to a press on a window's own bar. True means the
// message belongs to that press, and this holds for messages other than moves and releases too.
// Presses on controls are left to ScrollBarProc.
bool TrackWindowScrollInput(UINT message, POINT screen) {
  if (!t_track.active || t_track.bar == SB_CTL) return false;
  // The window was destroyed during the press, so the press is dropped without notifications.
  if (!IsWindow(t_track.window)) {
    t_track.active = false;
    return false;
  }
  if (message == WM_MOUSEMOVE) {
    Move(screen);
  } else if (message == WM_LBUTTONUP) {
    Move(screen);
    Release();
  }
  return true;
}

void WindowScrollBarButtonDown(HWND window, int hit, POINT screen) {
  if (hit == HTVSCROLL) Press(window, SB_VERT, screen);
  if (hit == HTHSCROLL) Press(window, SB_HORZ, screen);
}

// Only bars whose style bit is set are tested. The corner between two bars belongs to neither and
// gives HTNOWHERE.
int WindowScrollBarHitTest(HWND window, POINT screen) {
  const DWORD style = StyleOf(window);
  RECT r;
  if (style & WS_VSCROLL) {
    r = AreaOf(window, SB_VERT);
    if (PtInRect(&r, screen)) return HTVSCROLL;
  }
  if (style & WS_HSCROLL) {
    r = AreaOf(window, SB_HORZ);
    if (PtInRect(&r, screen)) return HTHSCROLL;
  }
  return HTNOWHERE;
}

void RegisterScrollBarClass() { RegisterSystemClass(WC_SCROLLBARW, ScrollBarProc); }

}  // namespace qvui

using namespace qvui;

// Returns the position after the limits were applied, which can differ from the one asked for: 95
// in a range of 0 to 99 with page 10 gives 90. A control is reached by message; a window's bar is
// handled here and may appear or vanish as a result.
int SetScrollInfo(HWND window, int bar, LPCSCROLLINFO info, BOOL redraw) {
  if (!ValidInfo(info)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (bar == SB_CTL) {
    if (!IsControl(window)) {
      SetLastError(IsWindow(window) ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    return static_cast<int>(SendMessageW(window, SBM_SETSCROLLINFO, static_cast<WPARAM>(redraw), reinterpret_cast<LPARAM>(info)));
  }
  std::shared_ptr<void> keep;
  ScrollValues* v = ValuesOf(window, bar, true, keep);
  if (!v) return 0;
  Apply(*v, *info);
  // Copied now, because showing or hiding the bar sends messages whose handlers may change the
  // values.
  const int pos = v->pos;
  // A change of position alone never shows, hides or disables a bar.
  if (info->fMask & (SIF_RANGE | SIF_PAGE)) {
    // A window's bar appears when its range needs scrolling and goes when it does not, or, with
    // SIF_DISABLENOSCROLL, stays and is disabled.
    const bool needed = Needed(*v);
    const DWORD bit = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
    const bool shown = (StyleOf(window) & bit) != 0;
    if (needed) {
      // Undoes the disabling done by SIF_DISABLENOSCROLL. A single disabled arrow is left as it
      // is.
      if (v->arrows == ESB_DISABLE_BOTH) v->arrows = ESB_ENABLE_BOTH;
      if (!shown) ShowScrollBar(window, bar, TRUE);
    } else if (info->fMask & SIF_DISABLENOSCROLL) {
      v->arrows = ESB_DISABLE_BOTH;
    } else if (shown) {
      ShowScrollBar(window, bar, FALSE);
    }
  }
  return pos;
}

// Fills only the fields named in the mask and leaves the others untouched.
BOOL GetScrollInfo(HWND window, int bar, LPSCROLLINFO info) {
  if (!ValidInfo(info)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (bar == SB_CTL) {
    if (!IsControl(window)) {
      SetLastError(IsWindow(window) ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    return static_cast<BOOL>(SendMessageW(window, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)));
  }
  std::shared_ptr<void> keep;
  ScrollValues* v = ValuesOf(window, bar, false, keep);
  if (!v) return FALSE;
  if (info->fMask & SIF_RANGE) info->nMin = v->min, info->nMax = v->max;
  if (info->fMask & SIF_PAGE) info->nPage = v->page;
  if (info->fMask & SIF_POS) info->nPos = v->pos;
  // The shorter record ends before nTrackPos, so writing it there would run past the caller's
  // memory.
  if ((info->fMask & SIF_TRACKPOS) && info->cbSize == sizeof(SCROLLINFO)) info->nTrackPos = v->tracking ? v->trackPos : v->pos;
  return (info->fMask & SIF_ALL) != 0;
}

int SetScrollPos(HWND window, int bar, int pos, BOOL redraw) {
  SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
  // For a window's bar a failed read is not the end: SetScrollInfo below makes the values, and the
  // old position counts as 0.
  if (!GetScrollInfo(window, bar, &si) && bar != SB_HORZ && bar != SB_VERT) return 0;
  const int old = si.nPos;
  si.fMask = SIF_POS;
  si.nPos = pos;
  // Clears the error a failed read may have left, so that a caller can tell an old position of 0
  // from a failure.
  SetLastError(ERROR_SUCCESS);
  SetScrollInfo(window, bar, &si, redraw);
  return old;
}

int GetScrollPos(HWND window, int bar) {
  SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
  return GetScrollInfo(window, bar, &si) ? si.nPos : 0;
}

BOOL SetScrollRange(HWND window, int bar, int minPos, int maxPos, BOOL redraw) {
  SCROLLINFO si{sizeof si, SIF_RANGE, minPos, maxPos, 0, 0, 0};
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (bar != SB_CTL && bar != SB_HORZ && bar != SB_VERT) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // SetScrollInfo returns a position, and 0 is a valid one, so failure is recognised by the last
  // error, which must start out clear.
  SetLastError(ERROR_SUCCESS);
  SetScrollInfo(window, bar, &si, redraw);
  return GetLastError() == ERROR_SUCCESS;
}

BOOL GetScrollRange(HWND window, int bar, LPINT minPos, LPINT maxPos) {
  SCROLLINFO si{sizeof si, SIF_RANGE, 0, 0, 0, 0, 0};
  const BOOL ok = GetScrollInfo(window, bar, &si);
  // Either pointer may be null. On failure the caller gets 0 and 0 rather than unset variables.
  if (minPos) *minPos = ok ? si.nMin : 0;
  if (maxPos) *maxPos = ok ? si.nMax : 0;
  return ok;
}

BOOL ShowScrollBar(HWND window, int bar, BOOL show) {
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (bar == SB_CTL) {
    ShowWindow(window, show ? SW_SHOW : SW_HIDE);
    return TRUE;
  }
  DWORD bits = 0;
  if (bar == SB_HORZ || bar == SB_BOTH) bits |= WS_HSCROLL;
  if (bar == SB_VERT || bar == SB_BOTH) bits |= WS_VSCROLL;
  if (!bits) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The values exist before the style changes, so that handlers of the messages sent below find
  // them.
  BarsOf(window, true);
  const DWORD style = StyleOf(window);
  const DWORD next = show ? (style | bits) : (style & ~bits);
  if (next != style) {
    SetWindowLongPtrW(window, GWL_STYLE, static_cast<LONG_PTR>(next));
    // SWP_FRAMECHANGED has the frame worked out again, so the client area gives up or regains the
    // bar's space. Skipped when the style already matches.
    SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }
  return TRUE;
}

BOOL EnableScrollBar(HWND window, UINT bar, UINT arrows) {
  if (bar == SB_CTL) {
    if (!IsControl(window)) {
      SetLastError(IsWindow(window) ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    return static_cast<BOOL>(SendMessageW(window, SBM_ENABLE_ARROWS, arrows, 0));
  }
  if (bar != SB_HORZ && bar != SB_VERT && bar != SB_BOTH) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  BOOL changed = FALSE;
  // Relies on SB_HORZ and SB_VERT being 0 and 1. With SB_BOTH the result is TRUE if at least one
  // of the two bars changed.
  for (int b = SB_HORZ; b <= SB_VERT; ++b) {
    if (bar != SB_BOTH && static_cast<int>(bar) != b) continue;
    std::shared_ptr<void> keep;
    ScrollValues* v = ValuesOf(window, b, true, keep);
    if (!v) return FALSE;
    if (v->arrows != (arrows & ESB_DISABLE_BOTH)) changed = TRUE;
    v->arrows = arrows & ESB_DISABLE_BOTH;
  }
  return changed;
}

void QvPaintScrollBar(HDC dc, const RECT& area, bool vertical, const ScrollValues& v, bool enabled, HBRUSH shaftBrush) {
  const ScrollParts p = ScrollGeometry(area, vertical, v);
  RECT shaft = p.shaft;
  FillRect(dc, &shaft, shaftBrush ? shaftBrush : GetSysColorBrush(COLOR_SCROLLBAR));
  // The part of the shaft held down for paging is drawn dark.
  if ((v.pressed == 3 || v.pressed == 4) && !IsRectEmpty(&p.thumb)) {
    // The dark part runs from the shaft's near end to the thumb when paging back, and from the
    // thumb to the far end when paging forward.
    RECT held = shaft;
    if (v.pressed == 3) {
      (vertical ? held.bottom : held.right) = vertical ? p.thumb.top : p.thumb.left;
    } else {
      (vertical ? held.top : held.left) = vertical ? p.thumb.bottom : p.thumb.right;
    }
    FillRect(dc, &held, GetSysColorBrush(COLOR_3DDKSHADOW));
  }
  // A disabled window or control greys both arrows whatever their own state, and its thumb is not
  // drawn.
  const bool all = !enabled || v.arrows == ESB_DISABLE_BOTH;
  RECT a = p.first, b = p.second;
  DrawFrameControl(dc, &a, DFC_SCROLL,
                   (vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT) | (all || (v.arrows & ESB_DISABLE_LTUP) ? DFCS_INACTIVE : 0) |
                       (v.pressed == 1 ? DFCS_PUSHED | DFCS_FLAT : 0));
  DrawFrameControl(dc, &b, DFC_SCROLL,
                   (vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT) | (all || (v.arrows & ESB_DISABLE_RTDN) ? DFCS_INACTIVE : 0) |
                       (v.pressed == 2 ? DFCS_PUSHED | DFCS_FLAT : 0));
  if (enabled && !IsRectEmpty(&p.thumb)) {
    RECT thumb = p.thumb;
    DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE);
  }
}

void QvPaintWindowScrollBars(HWND window, HDC dc) {
  const DWORD style = StyleOf(window);
  if (!(style & (WS_HSCROLL | WS_VSCROLL))) return;
  RECT outer{};
  GetWindowRect(window, &outer);
  auto bars = BarsOf(window, false);
  const bool enabled = IsWindowEnabled(window) != FALSE;
  for (int bar = SB_HORZ; bar <= SB_VERT; ++bar) {
    if (!(style & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL))) continue;
    RECT r = AreaOf(window, bar);
    // AreaOf gives screen coordinates, while this drawing has its origin at the window's top left
    // corner.
    OffsetRect(&r, -outer.left, -outer.top);
    // A window with the style but no values yet is painted with default ones; painting does not
    // create the attachment.
    QvPaintScrollBar(dc, r, bar == SB_VERT, bars ? bars->bars[bar] : ScrollValues{}, enabled);
  }
  if ((style & WS_HSCROLL) && (style & WS_VSCROLL)) {
    // The corner takes its width from the vertical bar and its height from the horizontal one.
    const RECT v = AreaOf(window, SB_VERT), h = AreaOf(window, SB_HORZ);
    RECT corner{v.left - outer.left, h.top - outer.top, v.right - outer.left, h.bottom - outer.top};
    FillRect(dc, &corner, GetSysColorBrush(COLOR_BTNFACE));
  }
}

// Only the record's size is checked. The classes it asks for are not looked at, and the same
// registration runs for each valid call.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
  if (!init || init->dwSize != sizeof(INITCOMMONCONTROLSEX)) return FALSE;
  RegisterSystemClasses();
  return TRUE;
}

void InitCommonControls() { RegisterSystemClasses(); }
