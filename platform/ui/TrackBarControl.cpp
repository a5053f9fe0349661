// The trackbar ("msctls_trackbar32"): a range with a position, line and page sizes, tick marks
// (every n-th value with TBS_AUTOTICKS, or set one by one) and a selection range. The keyboard
// and the mouse move the thumb first and then tell the parent with WM_HSCROLL (WM_VSCROLL for
// TBS_VERT) and a TB_ code; TBM_SETPOS moves it without telling anyone.
#include <algorithm>
#include <vector>

#include "platform/gdi/ControlPaint.h"
#include "platform/gdi/Draw.h"
#include "platform/gdi/Edges.h"
#include "platform/gdi/Objects.h"
#include "platform/gdi/WindowDC.h"
#include "platform/ui/CommonControlsInternal.h"

namespace qvui {

namespace {

// Turns keys, mouse input and TBM_ messages into changes of one TrackBar record per window, from
// which Paint draws. GeometryOf works out the channel and thumb from the client size, style and
// position each time it is needed; PixelOf maps values to pixels and ValueAt maps them back. Keys
// and presses on the channel go through Step, while a drag sets the position in WM_MOUSEMOVE. A
// press starts either dragging or paging, and the release or the loss of the capture ends it with
// the closing notifications.
constexpr int kMargin = 8;      // from the ends of the control to the ends of the channel
constexpr int kThumbAlong = 11;  // the thumb's size along the channel
// Milliseconds from the press on the channel to the first repeated page; later pages follow at
// kRepeat.
constexpr UINT kFirstRepeat = 250;
constexpr UINT kRepeat = 100;
constexpr UINT_PTR kTimerId = 0x7B01;

struct TrackBar {
  int min = 0;
  int max = 100;
  int pos = 0;
  int line = 1;
  int page = 20;
  // Zero or less gives no automatic marks; TBM_CLEARTICS sets 0 for that purpose.
  int ticFreq = 1;
  // Values are kept as DWORD, the type TBM_GETPTICS hands out, but are signed: they must be cast
  // to int before they are compared, or -5 would sort after 5.
  std::vector<DWORD> tics;  // the tick marks set one by one, ascending
  std::vector<DWORD> ptics;
  // The selection is drawn only with TBS_ENABLESELRANGE and while selEnd is greater than selStart.
  // Neither end is clamped when set; PixelOf does that when they are drawn.
  int selStart = 0;
  int selEnd = 0;
  int thumbLength = 0;  // 0: from the control's size
  HFONT font = nullptr;
  bool focused = false;
  bool dragging = false;
  // How far from the thumb's middle the press was, along the channel, so that the thumb does not
  // jump to the pointer when a drag starts.
  int dragOffset = 0;
  int paging = 0;  // -1 page up, +1 page down while the mouse is held on the channel
  // The latest mouse point in client coordinates, kept for PageTimer, which gets no point of its
  // own.
  POINT last{};
};

bool Vertical(HWND w) { return (StyleOf(w) & TBS_VERT) != 0; }

// The tick marks between the ends: with TBS_AUTOTICKS every ticFreq-th value, and the set ones.
std::vector<DWORD> Tics(HWND w, const TrackBar& t) {
  std::vector<DWORD> out = t.tics;
  // The range 0 to 10 with a frequency of 3 gives 3, 6 and 9. The loop counts in 64 bits, so a
  // step past a maximum near the int limit ends it instead of overflowing.
  if ((StyleOf(w) & TBS_AUTOTICKS) && t.ticFreq > 0)
    for (long long v = static_cast<long long>(t.min) + t.ticFreq; v < t.max; v += t.ticFreq)
      out.push_back(static_cast<DWORD>(v));
  std::sort(out.begin(), out.end(), [](DWORD a, DWORD b) { return static_cast<int>(a) < static_cast<int>(b); });
  // A mark set by hand can fall on an automatic one. Equal values are neighbours after the sort,
  // so this leaves one of them and the count stays right.
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

struct Geometry {
  RECT channel{};
  RECT thumb{};
  int start = 0;  // pixel of the minimum along the channel
  int length = 0;
};

// The thumb's size across the channel. The length set by message counts only with TBS_FIXEDLENGTH;
// otherwise it is the control's thickness less 8, held between 6 and 20: 30 gives 20, 20 gives 12
// and 10 gives 6.
int ThumbAcross(HWND w, const TrackBar& t) {
  RECT c{};
  GetClientRect(w, &c);
  const int thick = Vertical(w) ? c.right - c.left : c.bottom - c.top;
  if (t.thumbLength > 0 && (StyleOf(w) & TBS_FIXEDLENGTH)) return t.thumbLength;
  return std::clamp(thick - 8, 6, 20);
}

// Maps a value to its pixel, rounding towards the start. With start 8, length 184 and the range 0
// to 100, the value 50 lands on 100 and 33 on 68. An empty or reversed range gives the start,
// which avoids a division by zero.
int PixelOf(const Geometry& g, const TrackBar& t, int value) {
  if (t.max <= t.min) return g.start;
  return g.start + static_cast<int>((static_cast<long long>(g.length) * (std::clamp(value, t.min, t.max) - t.min)) /
                                    (static_cast<long long>(t.max) - t.min));
}

// In a horizontal control of 200 by 30 with default styles, the channel is 6 to 194 by 10 to 14,
// and at position 50 of 0 to 100 the thumb is 95 to 106 by 2 to 22. The channel's ends lie 2
// pixels beyond the pixels of the minimum and maximum.
Geometry GeometryOf(HWND w, const TrackBar& t) {
  Geometry g;
  RECT c{};
  GetClientRect(w, &c);
  const DWORD style = StyleOf(w);
  const bool vertical = Vertical(w);
  const int along = vertical ? c.bottom - c.top : c.right - c.left;
  const int across = ThumbAcross(w, t);
  // Ticks below (right of) the channel by default, above (left of) it with TBS_TOP, both sides
  // with TBS_BOTH: the thumb starts after the room of the ticks on its near side.
  const bool nearTicks = (style & TBS_BOTH) || (style & TBS_TOP);
  // The 4 pixels hold the longest near mark: with the thumb starting at 6, an end mark takes
  // pixels 1 to 4 and pixel 5 stays free.
  const int offset = 2 + (nearTicks && !(style & TBS_NOTICKS) ? 4 : 0);
  g.start = c.left + kMargin;
  g.length = std::max(0, along - 2 * kMargin);
  const int centre = offset + across / 2;
  if (vertical) {
    g.start = c.top + kMargin;
    g.channel = RECT{centre - 2, g.start - 2, centre + 2, g.start + g.length + 2};
  } else {
    g.channel = RECT{g.start - 2, centre - 2, g.start + g.length + 2, centre + 2};
  }
  // With TBS_NOTHUMB the rectangle stays empty, and Paint takes that as the sign that there is no
  // thumb. start and length must be set by now, because PixelOf reads them.
  if (!(style & TBS_NOTHUMB)) {
    const int at = PixelOf(g, t, t.pos);
    if (vertical) {
      g.thumb = RECT{offset, at - kThumbAlong / 2, offset + across, at - kThumbAlong / 2 + kThumbAlong};
    } else {
      g.thumb = RECT{at - kThumbAlong / 2, offset, at - kThumbAlong / 2 + kThumbAlong, offset + across};
    }
  }
  return g;
}

// Takes 64 bits so that a sum such as position plus page can be limited before it is narrowed to
// int. A maximum below the minimum is replaced by the minimum, since std::clamp needs ordered
// bounds.
int Clamp(const TrackBar& t, long long v) { return static_cast<int>(std::clamp<long long>(v, t.min, std::max(t.min, t.max))); }

// The position goes along with the two thumb codes only; for the others the parent gets 0 and has
// to ask with TBM_GETPOS.
void Notify(HWND w, WORD code, int pos) {
  const bool thumbCode = code == TB_THUMBTRACK || code == TB_THUMBPOSITION;
  SendScroll(GetParent(w), Vertical(w), code, thumbCode ? pos : 0, w);
}

// Moves the thumb for a scroll code, then tells the parent.
void Step(HWND w, WORD code) {
  auto t = ControlState<TrackBar>(w);
  long long next = t->pos;
  switch (code) {
    case TB_LINEUP: next -= t->line; break;
    case TB_LINEDOWN: next += t->line; break;
    case TB_PAGEUP: next -= t->page; break;
    case TB_PAGEDOWN: next += t->page; break;
    case TB_TOP: next = t->min; break;
    case TB_BOTTOM: next = t->max; break;
    default: break;
  }
  // At 95 with a page of 20 and a maximum of 100, page down reaches 115 and is brought back to
  // 100.
  const int pos = Clamp(*t, next);
  if (pos != t->pos) {
    t->pos = pos;
    InvalidateRect(w, nullptr, FALSE);
  }
  // Sent even when the thumb was already at the end and did not move. The new position is stored
  // by then, so the parent can read it.
  Notify(w, code, t->pos);
}

// The reverse of PixelOf for a drag; a pixel beyond either end of the channel gives the end value.
int ValueAt(HWND w, const TrackBar& t, int pixel) {
  const Geometry g = GeometryOf(w, t);
  if (g.length <= 0 || t.max <= t.min) return t.min;
  const long long span = static_cast<long long>(t.max) - t.min;
  const long long at = std::clamp(pixel - g.start, 0, g.length);
  // Half the length is added to round to the nearest value. For 33 drawn at pixel 68, at is 60 and
  // 6092 / 184 gives 33 again, where plain 6000 / 184 would give 32.
  return Clamp(t, t.min + (at * span + g.length / 2) / g.length);
}

void CALLBACK PageTimer(HWND w, UINT, UINT_PTR id, DWORD) {
  auto t = ControlState<TrackBar>(w);
  // Paging is over, so a tick that still arrives after the release stops the timer and moves
  // nothing.
  if (!t || !t->paging) {
    KillTimer(w, id);
    return;
  }
  // Setting the same id again replaces the timer, which changes the first long wait into the
  // shorter repeat.
  SetTimer(w, id, kRepeat, PageTimer);
  // Page on while the thumb has not reached the point held.
  const Geometry g = GeometryOf(w, *t);
  const int point = Vertical(w) ? t->last.y : t->last.x;
  const int thumbStart = Vertical(w) ? g.thumb.top : g.thumb.left;
  const int thumbEnd = Vertical(w) ? g.thumb.bottom : g.thumb.right;
  // With the thumb at 131 to 142 and the mouse held at 150, one more page from 70 to 90 puts the
  // thumb at 168 to 179 and paging pauses. The timer keeps running, so moving the mouse further on
  // in the same direction starts it again.
  if ((t->paging < 0 && point < thumbStart) || (t->paging > 0 && point >= thumbEnd)) Step(w, t->paging < 0 ? TB_PAGEUP : TB_PAGEDOWN);
}

void Paint(HWND w, HDC dc) {
  auto t = ControlState<TrackBar>(w);
  const DWORD style = StyleOf(w);
  const bool vertical = Vertical(w);
  const bool enabled = IsWindowEnabled(w) != FALSE;
  RECT c{};
  GetClientRect(w, &c);
  FillRect(dc, &c, QvColoursFromParent(w, dc, WM_CTLCOLORSTATIC));
  const Geometry g = GeometryOf(w, *t);
  RECT channel = g.channel;
  // BF_ADJUST shrinks the local copy to the inside of the edge, so the fills that follow leave the
  // edge visible; g.channel keeps the outer rectangle.
  DrawEdge(dc, &channel, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  FillRect(dc, &channel, GetSysColorBrush(COLOR_WINDOW));
  if ((style & TBS_ENABLESELRANGE) && t->selEnd > t->selStart) {
    const int a = PixelOf(g, *t, t->selStart), b = PixelOf(g, *t, t->selEnd);
    // Rectangles exclude their right and bottom sides, so b + 1 includes the pixel of selEnd.
    RECT sel = vertical ? RECT{channel.left, a, channel.right, b + 1} : RECT{a, channel.top, b + 1, channel.bottom};
    FillRect(dc, &sel, GetSysColorBrush(COLOR_HIGHLIGHT));
  }
  if (!(style & TBS_NOTICKS)) {
    // The minimum goes first and the maximum last because the loop below gives the longer marks to
    // the first and last entries.
    std::vector<int> values{t->min};
    for (DWORD v : Tics(w, *t)) values.push_back(static_cast<int>(v));
    values.push_back(t->max);
    HBRUSH ink = GetSysColorBrush(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    const int across = ThumbAcross(w, *t);
    const int thumbNear = vertical ? g.thumb.left : g.thumb.top;
    // Without a thumb the marks are placed from the channel's outer edge less 3 pixels instead.
    const int nearEdge = IsRectEmpty(&g.thumb) ? (vertical ? g.channel.left : g.channel.top) - 3 : thumbNear;
    const int farEdge = nearEdge + across;
    // TBS_TOP alone moves the marks to the near side, TBS_BOTH draws them on both, and with
    // neither they are on the far side.
    const bool farSide = !(style & TBS_TOP) || (style & TBS_BOTH);
    const bool nearSide = (style & TBS_TOP) || (style & TBS_BOTH);
    for (size_t i = 0; i < values.size(); ++i) {
      const int at = PixelOf(g, *t, values[i]);
      const int len = (i == 0 || i + 1 == values.size()) ? 4 : 3;
      auto mark = [&](int from) {
        RECT r = vertical ? RECT{from, at, from + len, at + 1} : RECT{at, from, at + 1, from + len};
        FillRect(dc, &r, ink);
      };
      if (farSide) mark(farEdge + 1);
      if (nearSide) mark(nearEdge - 1 - len);
    }
  }
  if (!IsRectEmpty(&g.thumb)) {
    RECT thumb = g.thumb;
    DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT | BF_ADJUST);
    FillRect(dc, &thumb, GetSysColorBrush(t->dragging || !enabled ? COLOR_3DLIGHT : COLOR_BTNFACE));
  }
  if (t->focused) {
    RECT f = c;
    DrawFocusRect(dc, &f);
  }
}

LRESULT CALLBACK TrackBarProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: ControlState<TrackBar>(w); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case TBM_GETPOS: return ControlState<TrackBar>(w)->pos;
    case TBM_GETRANGEMIN: return ControlState<TrackBar>(w)->min;
    case TBM_GETRANGEMAX: return ControlState<TrackBar>(w)->max;
    case TBM_SETPOS: {
      auto t = ControlState<TrackBar>(w);
      // The position is limited to the range and the parent is not told; wParam says whether to
      // redraw.
      t->pos = Clamp(*t, static_cast<int>(lParam));
      if (wParam) InvalidateRect(w, nullptr, FALSE);
      return 0;
    }
    case TBM_SETRANGE:
    case TBM_SETRANGEMIN:
    case TBM_SETRANGEMAX: {
      auto t = ControlState<TrackBar>(w);
      if (message == TBM_SETRANGE) {
        // Both ends travel in one lParam as signed 16-bit halves, so 0xFFF6 means -10. Larger
        // values need TBM_SETRANGEMIN and TBM_SETRANGEMAX.
        t->min = static_cast<short>(LOWORD(lParam));
        t->max = static_cast<short>(HIWORD(lParam));
      } else if (message == TBM_SETRANGEMIN) {
        t->min = static_cast<int>(lParam);
      } else {
        t->max = static_cast<int>(lParam);
      }
      // A new range can leave the old position outside it, so the position is pulled in at once,
      // again without telling the parent.
      t->pos = Clamp(*t, t->pos);
      if (wParam) InvalidateRect(w, nullptr, FALSE);
      return 0;
    }
    case TBM_SETLINESIZE: {
      auto t = ControlState<TrackBar>(w);
      const int old = t->line;
      t->line = static_cast<int>(lParam);
      return old;
    }
    case TBM_GETLINESIZE: return ControlState<TrackBar>(w)->line;
    case TBM_SETPAGESIZE: {
      auto t = ControlState<TrackBar>(w);
      const int old = t->page;
      t->page = static_cast<int>(lParam);
      return old;
    }
    case TBM_GETPAGESIZE: return ControlState<TrackBar>(w)->page;
    case TBM_SETTICFREQ:
      ControlState<TrackBar>(w)->ticFreq = static_cast<int>(wParam);
      InvalidateRect(w, nullptr, FALSE);
      return 0;
    case TBM_SETTIC: {
      auto t = ControlState<TrackBar>(w);
      const int v = static_cast<int>(lParam);
      if (v <= t->min || v >= t->max) return FALSE;  // the ends always have their marks
      // A value that is already set is not added again, and the answer is still TRUE.
      if (std::find(t->tics.begin(), t->tics.end(), static_cast<DWORD>(v)) == t->tics.end()) {
        t->tics.push_back(static_cast<DWORD>(v));
        std::sort(t->tics.begin(), t->tics.end(), [](DWORD a, DWORD b) { return static_cast<int>(a) < static_cast<int>(b); });
      }
      InvalidateRect(w, nullptr, FALSE);
      return TRUE;
    }
    case TBM_CLEARTICS: {
      // Every mark but the two at the ends goes, the automatic ones too.
      auto t = ControlState<TrackBar>(w);
      t->tics.clear();
      t->ticFreq = 0;
      if (wParam) InvalidateRect(w, nullptr, FALSE);
      return 0;
    }
    case TBM_GETNUMTICS: {
      if (StyleOf(w) & TBS_NOTICKS) return 0;
      // The two end marks are not in the result of Tics and are added here: 3, 6 and 9 between 0
      // and 10 count as 5.
      return static_cast<LRESULT>(Tics(w, *ControlState<TrackBar>(w)).size() + 2);
    }
    case TBM_GETTIC: {
      const std::vector<DWORD> tics = Tics(w, *ControlState<TrackBar>(w));
      // Index 0 is the first mark after the minimum, as the end marks are not indexed. wParam is
      // unsigned, so one comparison covers the bounds.
      return wParam < tics.size() ? static_cast<int>(tics[wParam]) : -1;
    }
    case TBM_GETTICPOS: {
      auto t = ControlState<TrackBar>(w);
      const std::vector<DWORD> tics = Tics(w, *t);
      if (wParam >= tics.size()) return -1;
      return PixelOf(GeometryOf(w, *t), *t, static_cast<int>(tics[wParam]));
    }
    case TBM_GETPTICS: {
      // The marks between the ends, in a buffer the control keeps until the next call.
      auto t = ControlState<TrackBar>(w);
      t->ptics = Tics(w, *t);
      // The caller receives a pointer into ptics itself and must not free it; with no marks
      // between the ends the answer is 0.
      return t->ptics.empty() ? 0 : reinterpret_cast<LRESULT>(t->ptics.data());
    }
    case TBM_SETSEL: {
      auto t = ControlState<TrackBar>(w);
      t->selStart = static_cast<short>(LOWORD(lParam));
      t->selEnd = static_cast<short>(HIWORD(lParam));
      if (wParam) InvalidateRect(w, nullptr, FALSE);
      return 0;
    }
    case TBM_SETSELSTART:
      ControlState<TrackBar>(w)->selStart = static_cast<int>(lParam);
      if (wParam) InvalidateRect(w, nullptr, FALSE);
      return 0;
    case TBM_SETSELEND:
      ControlState<TrackBar>(w)->selEnd = static_cast<int>(lParam);
      if (wParam) InvalidateRect(w, nullptr, FALSE);
      return 0;
    case TBM_GETSELSTART: return ControlState<TrackBar>(w)->selStart;
    case TBM_GETSELEND: return ControlState<TrackBar>(w)->selEnd;
    case TBM_CLEARSEL: {
      auto t = ControlState<TrackBar>(w);
      t->selStart = t->selEnd = 0;
      if (wParam) InvalidateRect(w, nullptr, FALSE);
      return 0;
    }
    case TBM_GETTHUMBRECT:
    case TBM_GETCHANNELRECT: {
      if (!lParam) return 0;
      const Geometry g = GeometryOf(w, *ControlState<TrackBar>(w));
      *reinterpret_cast<RECT*>(lParam) = message == TBM_GETTHUMBRECT ? g.thumb : g.channel;
      return 0;
    }
    case TBM_SETTHUMBLENGTH:
      ControlState<TrackBar>(w)->thumbLength = static_cast<int>(wParam);
      InvalidateRect(w, nullptr, FALSE);
      return 0;
    // Answers the size in use, which differs from the stored length when TBS_FIXEDLENGTH is
    // missing or the length is 0.
    case TBM_GETTHUMBLENGTH: return ThumbAcross(w, *ControlState<TrackBar>(w));
    case WM_KEYDOWN: {
      // Marks a key that does not scroll. Zero would not do, because it is the value of TB_LINEUP.
      WORD code = 0xFFFF;
      switch (static_cast<int>(wParam)) {
        case VK_LEFT:
        case VK_UP: code = TB_LINEUP; break;
        case VK_RIGHT:
        case VK_DOWN: code = TB_LINEDOWN; break;
        case VK_PRIOR: code = TB_PAGEUP; break;
        case VK_NEXT: code = TB_PAGEDOWN; break;
        case VK_HOME: code = TB_TOP; break;
        case VK_END: code = TB_BOTTOM; break;
        default: break;
      }
      if (code != 0xFFFF) Step(w, code);
      return 0;
    }
    case WM_KEYUP:
      switch (static_cast<int>(wParam)) {
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_HOME:
        // Closes the series of codes that the held key sent through Step.
        case VK_END: Notify(w, TB_ENDTRACK, 0); return 0;
        default: return DefWindowProcW(w, message, wParam, lParam);
      }
    case WM_LBUTTONDOWN:
    // Handled as another press, so that the second of two quick clicks on the channel pages too.
    case WM_LBUTTONDBLCLK: {
      auto t = ControlState<TrackBar>(w);
      SetFocus(w);
      const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      t->last = p;
      const Geometry g = GeometryOf(w, *t);
      // With the capture, moves and the release still reach the control when the pointer leaves
      // it.
      SetCapture(w);
      if (PtInRect(&g.thumb, p)) {
        t->dragging = true;
        // For a thumb at 95 to 106 the middle is 100, so a press at 103 stores 3 and a later move
        // to 110 is read as pixel 107.
        t->dragOffset = Vertical(w) ? p.y - (g.thumb.top + kThumbAlong / 2) : p.x - (g.thumb.left + kThumbAlong / 2);
        InvalidateRect(w, nullptr, FALSE);
        return 0;
      }
      const int point = Vertical(w) ? p.y : p.x;
      const int thumbStart = Vertical(w) ? g.thumb.top : g.thumb.left;
      t->paging = point < thumbStart ? -1 : 1;
      // The first page moves at once; the timer is for a button that stays down.
      Step(w, t->paging < 0 ? TB_PAGEUP : TB_PAGEDOWN);
      SetTimer(w, kTimerId, kFirstRepeat, PageTimer);
      return 0;
    }
    case WM_MOUSEMOVE: {
      auto t = ControlState<TrackBar>(w);
      // Stored before the test for dragging, because PageTimer needs the point while paging.
      t->last = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (!t->dragging) return 0;
      const int pos = ValueAt(w, *t, (Vertical(w) ? t->last.y : t->last.x) - t->dragOffset);
      // Several pixels can stand for one value, so the parent hears of a change of value and not
      // of each mouse move.
      if (pos != t->pos) {
        t->pos = pos;
        InvalidateRect(w, nullptr, FALSE);
        Notify(w, TB_THUMBTRACK, pos);
      }
      return 0;
    }
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED: {
      auto t = ControlState<TrackBar>(w);
      if (message == WM_CAPTURECHANGED && reinterpret_cast<HWND>(lParam) == w) return 0;
      const bool was = t->dragging || t->paging;
      // Releasing the capture below sends WM_CAPTURECHANGED back to this case. The flags are
      // cleared before that, so the nested message stops here and the parent is told once.
      if (!was) return 0;
      KillTimer(w, kTimerId);
      const bool dragged = t->dragging;
      t->dragging = false;
      t->paging = 0;
      if (message == WM_LBUTTONUP && GetCapture() == w) ReleaseCapture();
      InvalidateRect(w, nullptr, FALSE);
      // After a drag the final position comes first and TB_ENDTRACK follows; paging ends with
      // TB_ENDTRACK alone.
      if (dragged) Notify(w, TB_THUMBPOSITION, t->pos);
      Notify(w, TB_ENDTRACK, 0);
      // The mouse the press held is let go.
      if (IsWindow(w)) NotifyParent(w, NM_RELEASEDCAPTURE, nullptr);
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      ControlState<TrackBar>(w)->focused = message == WM_SETFOCUS;
      InvalidateRect(w, nullptr, FALSE);
      return 0;
    case WM_ENABLE: InvalidateRect(w, nullptr, FALSE); return 0;
    case WM_SETFONT: ControlState<TrackBar>(w)->font = reinterpret_cast<HFONT>(wParam); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(ControlState<TrackBar>(w)->font);
    // Paint fills the whole client area with the parent's brush, so nothing is erased beforehand.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return PaintControl(w, Paint);
    default: return DefWindowProcW(w, message, wParam, lParam);
  }
}

}  // namespace

void RegisterTrackBarClass() { RegisterSystemClass(TRACKBAR_CLASSW, TrackBarProc); }

}  // namespace qvui
