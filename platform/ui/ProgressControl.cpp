// The progress bar ("msctls_progress32"): a position in a range (0 to 100 at first) moved by
// setting, by a delta or by the step (10 at first; stepping past the top starts again at the
// bottom), drawn as blocks or, with PBS_SMOOTH, as one bar in a sunken frame.
#include <algorithm>

#include "platform/gdi/Draw.h"
#include "platform/gdi/Edges.h"
#include "platform/gdi/Objects.h"
#include "platform/gdi/WindowDC.h"
#include "platform/ui/CommonControlsInternal.h"

namespace qvui {

namespace {

// Keeps a progress bar's state with its window and turns messages into changes of that state
// followed by a repaint. ProgressProc fetches the Progress through ControlState, changes it and
// invalidates the window; the drawing happens later, when WM_PAINT hands Paint to PaintControl.
// Positions pass through Clamp before they are stored, and a new range clamps the old position
// again, which is what lets Paint scale the position without checking it.
struct Progress {
  int low = 0;
  int high = 100;
  int pos = 0;
  int step = 10;
  COLORREF bar = CLR_DEFAULT;
  COLORREF back = CLR_DEFAULT;
  HFONT font = nullptr;
};

// The upper bound is never below the lower one, as std::clamp requires: a range of 50 to 20 puts
// each value at 50. The value comes in as long long so that a sum past the int range is clamped
// and does not wrap.
int Clamp(const Progress& p, long long v) { return static_cast<int>(std::clamp<long long>(v, p.low, std::max(p.low, p.high))); }

LRESULT SetPos(HWND w, long long value) {
  auto p = ControlState<Progress>(w);
  const int old = p->pos;
  p->pos = Clamp(*p, value);
  if (p->pos != old) InvalidateRect(w, nullptr, FALSE);
  return old;
}

void Paint(HWND w, HDC dc) {
  auto p = ControlState<Progress>(w);
  RECT r{};
  GetClientRect(w, &r);
  // BF_ADJUST shrinks the rectangle by the frame, so the fills below stay inside it.
  DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  HBRUSH back = p->back == CLR_DEFAULT ? GetSysColorBrush(COLOR_BTNFACE) : CreateSolidBrush(p->back);
  FillRect(dc, &r, back);
  // Only a brush made here is deleted; the system colour brushes are shared and stay.
  if (p->back != CLR_DEFAULT) DeleteObject(back);
  InflateRect(&r, -1, -1);
  const bool vertical = (StyleOf(w) & PBS_VERTICAL) != 0;
  const long long span = static_cast<long long>(p->high) - p->low;
  const int length = vertical ? r.bottom - r.top : r.right - r.left;
  // An empty or reversed range shows no bar, and the division below never sees zero.
  if (span <= 0 || length <= 0) return;
  // The product is taken in 64 bits, as a wide range would overflow int. A length of 150 at
  // position 30 of 0 to 100 gives 45 pixels.
  const int filled = static_cast<int>(static_cast<long long>(length) * (p->pos - p->low) / span);
  HBRUSH ink = p->bar == CLR_DEFAULT ? GetSysColorBrush(COLOR_HIGHLIGHT) : CreateSolidBrush(p->bar);
  if (StyleOf(w) & PBS_SMOOTH) {
    RECT f = vertical ? RECT{r.left, r.bottom - filled, r.right, r.bottom} : RECT{r.left, r.top, r.left + filled, r.bottom};
    FillRect(dc, &f, ink);
  } else {
    // Blocks two thirds of the bar's thickness wide with a gap of two pixels; the last one
    // partly shown.
    const int thick = vertical ? r.right - r.left : r.bottom - r.top;
    // A thickness of 15 gives blocks of 10, so with 45 pixels filled they run 0 to 10, 12 to 22,
    // 24 to 34 and 36 to 45. The minimum of 2 keeps a thin bar visible.
    const int block = std::max(2, thick * 2 / 3);
    for (int at = 0; at < filled; at += block + 2) {
      const int end = std::min(at + block, filled);
      RECT b = vertical ? RECT{r.left, r.bottom - end, r.right, r.bottom - at} : RECT{r.left + at, r.top, r.left + end, r.bottom};
      FillRect(dc, &b, ink);
    }
  }
  if (p->bar != CLR_DEFAULT) DeleteObject(ink);
}

LRESULT CALLBACK ProgressProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: ControlState<Progress>(w); return 0;
    case PBM_SETRANGE:
    case PBM_SETRANGE32: {
      auto p = ControlState<Progress>(w);
      // The old limits are packed as 16-bit words, so larger ones lose their upper half here;
      // PBM_GETRANGE gives them whole.
      const LRESULT old = MAKELONG(static_cast<WORD>(p->low), static_cast<WORD>(p->high));
      if (message == PBM_SETRANGE) {
        // The cast to short keeps the sign, so 0xFFFF is read as -1.
        p->low = static_cast<short>(LOWORD(lParam));
        p->high = static_cast<short>(HIWORD(lParam));
      } else {
        p->low = static_cast<int>(wParam);
        p->high = static_cast<int>(lParam);
      }
      p->pos = Clamp(*p, p->pos);
      InvalidateRect(w, nullptr, FALSE);
      return old;
    }
    case PBM_GETRANGE: {
      auto p = ControlState<Progress>(w);
      if (lParam) *reinterpret_cast<PBRANGE*>(lParam) = PBRANGE{p->low, p->high};
      return wParam ? p->low : p->high;
    }
    case PBM_SETPOS: return SetPos(w, static_cast<int>(wParam));
    case PBM_DELTAPOS: return SetPos(w, static_cast<long long>(ControlState<Progress>(w)->pos) + static_cast<int>(wParam));
    case PBM_GETPOS: return ControlState<Progress>(w)->pos;
    case PBM_SETSTEP: {
      auto p = ControlState<Progress>(w);
      const int old = p->step;
      p->step = static_cast<int>(wParam);
      return old;
    }
    case PBM_STEPIT: {
      auto p = ControlState<Progress>(w);
      long long next = static_cast<long long>(p->pos) + p->step;
      const int old = p->pos;
      // The overshoot carries over: from 95 a step of 10 reaches 105 and lands on 5. A negative
      // step wraps the other way, from 5 by -10 to 95.
      if (next > p->high) next = p->low + (next - p->high);
      if (next < p->low) next = p->high - (p->low - next);
      p->pos = Clamp(*p, next);
      InvalidateRect(w, nullptr, FALSE);
      return old;
    }
    case PBM_SETBARCOLOR:
    case PBM_SETBKCOLOR: {
      auto p = ControlState<Progress>(w);
      COLORREF& field = message == PBM_SETBARCOLOR ? p->bar : p->back;
      const COLORREF old = field;
      field = static_cast<COLORREF>(lParam);
      InvalidateRect(w, nullptr, FALSE);
      return static_cast<LRESULT>(old);
    }
    case WM_SETFONT: ControlState<Progress>(w)->font = reinterpret_cast<HFONT>(wParam); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(ControlState<Progress>(w)->font);
    case WM_ENABLE: InvalidateRect(w, nullptr, FALSE); return 0;
    // Paint fills the whole client area, so erasing first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return PaintControl(w, Paint);
    default: return DefWindowProcW(w, message, wParam, lParam);
  }
}

}  // namespace

void RegisterProgressClass() { RegisterSystemClass(PROGRESS_CLASSW, ProgressProc); }

}  // namespace qvui
