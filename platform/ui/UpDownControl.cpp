// The up-down control ("msctls_updown32"): a position in a 32-bit range (the 16-bit messages
// take and give 16-bit halves), a buddy window that can show the position as its text and sit
// beside it, wrapping at the ends, and the arrow keys of the buddy. Each step asks the parent
// first with UDN_DELTAPOS (a non-zero answer refuses it), then moves and tells the parent with
// WM_VSCROLL (WM_HSCROLL for UDS_HORZ) and SB_THUMBPOSITION, which a refused step or one at a
// limit sends too, with the position kept; the release of a mouse press ends with SB_ENDSCROLL.
// A held arrow steps by the accelerators (UDM_SETACCEL): each one's increment from its time on.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/gdi/ControlPaint.h"
#include "platform/gdi/Draw.h"
#include "platform/gdi/Edges.h"
#include "platform/gdi/Objects.h"
#include "platform/gdi/WindowDC.h"
#include "platform/text/Number.h"
#include "platform/ui/CommonControlsInternal.h"

namespace qvui {

namespace {

constexpr UINT kFirstRepeat = 250;
constexpr UINT kRepeat = 50;
constexpr UINT_PTR kTimerId = 0x7D01;
constexpr char16_t kBuddyProc[] = u"QvUpDownBuddyProc";
constexpr char16_t kBuddyOwner[] = u"QvUpDownBuddyOwner";

struct UpDown {
  int lower = 100;  // the platform's default range runs from 100 down to 0
  int upper = 0;
  int pos = 0;
  int base = 10;
  HWND buddy = nullptr;
  HFONT font = nullptr;
  int pressed = 0;  // 1 the up (right) arrow, 2 the down (left) one
  bool keyHeld = false;
  std::vector<UDACCEL> accel{{0, 1}};  // ascending in time
  ULONGLONG heldSince = 0;             // when the arrow or key now held went down
};

// The increment of a step: the last accelerator whose time the press has been held for.
int Increment(const UpDown& u) {
  const ULONGLONG seconds = (GetTickCount64() - u.heldSince) / 1000;
  int inc = 1;
  for (const UDACCEL& a : u.accel)
    if (a.nSec <= seconds) inc = static_cast<int>(std::min<UINT>(a.nInc, INT_MAX));
  return inc;
}

bool Horizontal(HWND w) { return (StyleOf(w) & UDS_HORZ) != 0; }

std::u16string Format(int value, int base, bool thousands) {
  if (base == 16) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%04X", static_cast<unsigned>(value));
    return std::u16string(buf, buf + std::strlen(buf));
  }
  const bool negative = value < 0;
  unsigned long long v = negative ? 0ull - static_cast<unsigned long long>(static_cast<long long>(value))
                                  : static_cast<unsigned long long>(value);
  std::u16string digits;
  int n = 0;
  do {
    if (thousands && n > 0 && n % 3 == 0) digits.insert(digits.begin(), u',');
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + v % 10));
    v /= 10;
    ++n;
  } while (v);
  if (negative) digits.insert(digits.begin(), u'-');
  return digits;
}

// The buddy's text as a number (thousands separators and blanks skipped); false when it is none.
bool Parse(const std::u16string& text, int base, int& out) {
  std::u16string clean;
  for (char16_t c : text)
    if (c != u' ' && !(base == 10 && c == u',')) clean.push_back(c);
  if (clean.empty()) return false;
  LPWSTR end = nullptr;
  const LONGLONG v = _wcstoi64(clean.c_str(), &end, base);
  if (!end || *end || end == clean.c_str() || v > INT_MAX || v < INT_MIN) return false;
  out = static_cast<int>(v);
  return true;
}

int Low(const UpDown& u) { return std::min(u.lower, u.upper); }
int High(const UpDown& u) { return std::max(u.lower, u.upper); }

void ShowInBuddy(HWND w, const UpDown& u) {
  if (!u.buddy || !(StyleOf(w) & UDS_SETBUDDYINT) || !IsWindow(u.buddy)) return;
  SetWindowTextW(u.buddy, Format(u.pos, u.base, !(StyleOf(w) & UDS_NOTHOUSANDS)).c_str());
}

// Reads the buddy's number into the position; false when the text is not a number in range.
bool ReadBuddy(HWND w, UpDown& u) {
  if (!u.buddy || !(StyleOf(w) & UDS_SETBUDDYINT) || !IsWindow(u.buddy)) return true;
  std::u16string text(static_cast<size_t>(std::max(0, GetWindowTextLengthW(u.buddy))) + 1, u'\0');
  text.resize(static_cast<size_t>(std::max(0, GetWindowTextW(u.buddy, text.data(), static_cast<int>(text.size())))));
  int v = 0;
  if (!Parse(text, u.base, v) || v < Low(u) || v > High(u)) return false;
  u.pos = v;
  return true;
}

void Align(HWND w, UpDown& u) {
  const DWORD style = StyleOf(w);
  if (!u.buddy || !(style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) || !IsWindow(u.buddy)) return;
  HWND parent = GetParent(w);
  RECT b{};
  GetWindowRect(u.buddy, &b);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&b), 2);
  RECT own{};
  GetWindowRect(w, &own);
  int width = own.right - own.left;
  if (width < 2) width = GetSystemMetrics(SM_CXVSCROLL);
  width = std::min(width, std::max(2, b.right - b.left));
  // The pair fills the buddy's old rectangle: the buddy gives up the arrows' width less the two
  // pixels of border they overlap.
  const int height = b.bottom - b.top;
  if (style & UDS_ALIGNRIGHT) {
    const int buddyRight = b.right - width + 2;
    SetWindowPos(u.buddy, nullptr, 0, 0, buddyRight - b.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(w, nullptr, buddyRight - 2, b.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    const int buddyLeft = b.left + width - 2;
    SetWindowPos(u.buddy, nullptr, buddyLeft, b.top, b.right - buddyLeft, height, SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(w, nullptr, b.left, b.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// One step: +1 for the up (right) arrow, -1 for the other, toward the upper end of the range.
void Step(HWND w, int direction) {
  auto u = ControlState<UpDown>(w);
  ReadBuddy(w, *u);
  NMUPDOWN nm{};
  nm.iPos = u->pos;
  const int inc = Increment(*u);
  nm.iDelta = u->upper < u->lower ? -direction * inc : direction * inc;
  // A refused step, or one at a limit, still tells the parent the position it stays at.
  const auto stay = [w] {
    SendScroll(GetParent(w), !Horizontal(w), SB_THUMBPOSITION, ControlState<UpDown>(w)->pos, w);
  };
  if (NotifyParent(w, UDN_DELTAPOS, &nm.hdr)) {
    if (IsWindow(w)) stay();
    return;
  }
  if (!IsWindow(w)) return;
  u = ControlState<UpDown>(w);
  if (!u) return;
  long long next = static_cast<long long>(u->pos) + nm.iDelta;
  const int low = Low(*u), high = High(*u);
  if (next < low || next > high) {
    if (StyleOf(w) & UDS_WRAP) {
      next = next < low ? high : low;
    } else {
      next = std::clamp<long long>(next, low, high);
    }
  }
  if (static_cast<int>(next) == u->pos) {
    stay();
    return;
  }
  u->pos = static_cast<int>(next);
  ShowInBuddy(w, *u);
  InvalidateRect(w, nullptr, FALSE);
  SendScroll(GetParent(w), !Horizontal(w), SB_THUMBPOSITION, u->pos, w);
}

void EndStep(HWND w) { SendScroll(GetParent(w), !Horizontal(w), SB_ENDSCROLL, ControlState<UpDown>(w)->pos, w); }

// Which arrow is under a client point: 1 up (or right), 2 down (or left).
int ArrowAt(HWND w, POINT p) {
  RECT c{};
  GetClientRect(w, &c);
  if (!PtInRect(&c, p)) return 0;
  if (Horizontal(w)) return p.x >= (c.right - c.left) / 2 ? 1 : 2;
  return p.y < (c.bottom - c.top) / 2 ? 1 : 2;
}

void CALLBACK RepeatTimer(HWND w, UINT, UINT_PTR id, DWORD) {
  auto u = ControlState<UpDown>(w);
  if (!u || !u->pressed) {
    KillTimer(w, id);
    return;
  }
  SetTimer(w, id, kRepeat, RepeatTimer);
  Step(w, u->pressed == 1 ? 1 : -1);
}

LRESULT CALLBACK BuddyProc(HWND b, UINT message, WPARAM wParam, LPARAM lParam) {
  auto old = reinterpret_cast<WNDPROC>(GetPropW(b, kBuddyProc));
  HWND owner = static_cast<HWND>(GetPropW(b, kBuddyOwner));
  if (owner && IsWindow(owner) && (StyleOf(owner) & UDS_ARROWKEYS) && IsWindowEnabled(owner) &&
      (message == WM_KEYDOWN || message == WM_KEYUP) &&
      (wParam == static_cast<WPARAM>(VK_UP) || wParam == static_cast<WPARAM>(VK_DOWN))) {
    // A key's release ends nothing the parent hears of (only a mouse press ends with
    // SB_ENDSCROLL).
    auto u = ControlState<UpDown>(owner);
    if (message == WM_KEYDOWN) {
      if (!u->keyHeld) u->heldSince = GetTickCount64();
      u->keyHeld = true;
      Step(owner, wParam == static_cast<WPARAM>(VK_UP) ? 1 : -1);
    } else {
      u->keyHeld = false;
    }
    return 0;
  }
  if (message == WM_NCDESTROY) {
    RemovePropW(b, kBuddyProc);
    RemovePropW(b, kBuddyOwner);
    if (owner && IsWindow(owner)) {
      if (auto u = ControlState<UpDown>(owner); u && u->buddy == b) u->buddy = nullptr;
    }
    if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(b, GWLP_WNDPROC)) == BuddyProc && old)
      SetWindowLongPtrW(b, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
  }
  return old ? CallWindowProcW(old, b, message, wParam, lParam) : DefWindowProcW(b, message, wParam, lParam);
}

void ReleaseBuddy(HWND buddy) {
  if (!buddy || !IsWindow(buddy)) return;
  auto old = reinterpret_cast<WNDPROC>(GetPropW(buddy, kBuddyProc));
  // Only a buddy whose procedure is still ours gets its own back; under another subclass the
  // chain stays and only the owner is forgotten.
  if (old && reinterpret_cast<WNDPROC>(GetWindowLongPtrW(buddy, GWLP_WNDPROC)) == BuddyProc) {
    SetWindowLongPtrW(buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
    RemovePropW(buddy, kBuddyProc);
  }
  RemovePropW(buddy, kBuddyOwner);
}

HWND SetBuddy(HWND w, HWND buddy) {
  auto u = ControlState<UpDown>(w);
  HWND previous = u->buddy;
  if (previous != buddy) ReleaseBuddy(previous);
  u->buddy = buddy && IsWindow(buddy) ? buddy : nullptr;
  if (u->buddy && previous != buddy) {
    if (!GetPropW(u->buddy, kBuddyProc)) {
      SetPropW(u->buddy, kBuddyProc, reinterpret_cast<HANDLE>(GetWindowLongPtrW(u->buddy, GWLP_WNDPROC)));
      SetWindowLongPtrW(u->buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(BuddyProc));
    }
    SetPropW(u->buddy, kBuddyOwner, w);
  }
  Align(w, *u);
  return previous;
}

void Paint(HWND w, HDC dc) {
  auto u = ControlState<UpDown>(w);
  RECT c{};
  GetClientRect(w, &c);
  const bool enabled = IsWindowEnabled(w) != FALSE;
  RECT first = c, second = c;
  UINT upKind, downKind;
  if (Horizontal(w)) {
    const int mid = (c.right - c.left) / 2;
    second.right = mid;  // left arrow
    first.left = mid;    // right arrow
    upKind = DFCS_SCROLLRIGHT;
    downKind = DFCS_SCROLLLEFT;
  } else {
    const int mid = (c.bottom - c.top) / 2;
    first.bottom = mid;
    second.top = mid;
    upKind = DFCS_SCROLLUP;
    downKind = DFCS_SCROLLDOWN;
  }
  // At an end of the range without wrapping, the arrow toward it is greyed.
  const int low = Low(*u), high = High(*u);
  const bool wrap = (StyleOf(w) & UDS_WRAP) != 0;
  const bool upEnd = !wrap && (u->upper >= u->lower ? u->pos >= high : u->pos <= low);
  const bool downEnd = !wrap && (u->upper >= u->lower ? u->pos <= low : u->pos >= high);
  DrawFrameControl(dc, &first, DFC_SCROLL,
                   upKind | (u->pressed == 1 ? DFCS_PUSHED : 0) | (!enabled || upEnd ? DFCS_INACTIVE : 0));
  DrawFrameControl(dc, &second, DFC_SCROLL,
                   downKind | (u->pressed == 2 ? DFCS_PUSHED : 0) | (!enabled || downEnd ? DFCS_INACTIVE : 0));
}

LRESULT CALLBACK UpDownProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      ControlState<UpDown>(w);
      if (StyleOf(w) & UDS_AUTOBUDDY) SetBuddy(w, GetWindow(w, GW_HWNDPREV));
      return 0;
    case WM_DESTROY: {
      auto u = ControlState<UpDown>(w);
      if (u) ReleaseBuddy(u->buddy);
      return 0;
    }
    case UDM_SETRANGE: {
      auto u = ControlState<UpDown>(w);
      u->upper = static_cast<short>(LOWORD(lParam));
      u->lower = static_cast<short>(HIWORD(lParam));
      InvalidateRect(w, nullptr, FALSE);
      return 0;
    }
    case UDM_GETRANGE: {
      auto u = ControlState<UpDown>(w);
      return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(u->upper), static_cast<WORD>(u->lower)));
    }
    case UDM_SETRANGE32: {
      auto u = ControlState<UpDown>(w);
      u->lower = static_cast<int>(wParam);
      u->upper = static_cast<int>(lParam);
      InvalidateRect(w, nullptr, FALSE);
      return 0;
    }
    case UDM_GETRANGE32: {
      auto u = ControlState<UpDown>(w);
      if (wParam) *reinterpret_cast<int*>(wParam) = u->lower;
      if (lParam) *reinterpret_cast<int*>(lParam) = u->upper;
      return 0;
    }
    case UDM_SETPOS:
    case UDM_SETPOS32: {
      auto u = ControlState<UpDown>(w);
      const int old = u->pos;
      const int value = message == UDM_SETPOS ? static_cast<short>(LOWORD(lParam)) : static_cast<int>(lParam);
      u->pos = std::clamp(value, Low(*u), High(*u));
      ShowInBuddy(w, *u);
      InvalidateRect(w, nullptr, FALSE);
      return message == UDM_SETPOS ? static_cast<LRESULT>(static_cast<short>(old)) : old;
    }
    case UDM_GETPOS:
    case UDM_GETPOS32: {
      auto u = ControlState<UpDown>(w);
      const bool ok = ReadBuddy(w, *u);
      if (message == UDM_GETPOS32) {
        if (lParam) *reinterpret_cast<BOOL*>(lParam) = ok ? FALSE : TRUE;
        return u->pos;
      }
      return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(u->pos), ok ? 0 : 1));
    }
    case UDM_SETBUDDY: return reinterpret_cast<LRESULT>(SetBuddy(w, reinterpret_cast<HWND>(wParam)));
    case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(ControlState<UpDown>(w)->buddy);
    case UDM_SETBASE: {
      auto u = ControlState<UpDown>(w);
      if (wParam != 10 && wParam != 16) return 0;
      const int old = u->base;
      u->base = static_cast<int>(wParam);
      ShowInBuddy(w, *u);
      return old;
    }
    case UDM_GETBASE: return ControlState<UpDown>(w)->base;
    case UDM_SETACCEL: {
      const auto* given = reinterpret_cast<const UDACCEL*>(lParam);
      if (!wParam || !given) return FALSE;
      std::vector<UDACCEL> accel(given, given + wParam);
      std::stable_sort(accel.begin(), accel.end(), [](const UDACCEL& a, const UDACCEL& b) { return a.nSec < b.nSec; });
      ControlState<UpDown>(w)->accel = std::move(accel);
      return TRUE;
    }
    case UDM_GETACCEL: {
      // Copies as many as the buffer holds; answers how many the control has.
      const std::vector<UDACCEL>& accel = ControlState<UpDown>(w)->accel;
      if (lParam) std::copy_n(accel.begin(), std::min<size_t>(wParam, accel.size()), reinterpret_cast<UDACCEL*>(lParam));
      return static_cast<LRESULT>(accel.size());
    }
    case WM_GETDLGCODE: return 0;  // the arrows stay with the dialog manager
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      auto u = ControlState<UpDown>(w);
      const int arrow = ArrowAt(w, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      if (!arrow) return 0;
      if (u->buddy && IsWindow(u->buddy)) SetFocus(u->buddy);
      u->pressed = arrow;
      u->heldSince = GetTickCount64();
      SetCapture(w);
      InvalidateRect(w, nullptr, FALSE);
      Step(w, arrow == 1 ? 1 : -1);
      if (IsWindow(w)) SetTimer(w, kTimerId, kFirstRepeat, RepeatTimer);
      return 0;
    }
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED: {
      auto u = ControlState<UpDown>(w);
      if (message == WM_CAPTURECHANGED && reinterpret_cast<HWND>(lParam) == w) return 0;
      if (!u->pressed) return 0;
      u->pressed = 0;
      KillTimer(w, kTimerId);
      if (message == WM_LBUTTONUP && GetCapture() == w) ReleaseCapture();
      InvalidateRect(w, nullptr, FALSE);
      EndStep(w);
      return 0;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
      if ((StyleOf(w) & UDS_ARROWKEYS) && (wParam == static_cast<WPARAM>(VK_UP) || wParam == static_cast<WPARAM>(VK_DOWN))) {
        auto u = ControlState<UpDown>(w);
        if (message == WM_KEYUP) {
          u->keyHeld = false;
          return 0;
        }
        if (!u->keyHeld) u->heldSince = GetTickCount64();
        u->keyHeld = true;
        Step(w, wParam == static_cast<WPARAM>(VK_UP) ? 1 : -1);
        return 0;
      }
      return DefWindowProcW(w, message, wParam, lParam);
    case WM_ENABLE: InvalidateRect(w, nullptr, FALSE); return 0;
    case WM_SETFONT: ControlState<UpDown>(w)->font = reinterpret_cast<HFONT>(wParam); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(ControlState<UpDown>(w)->font);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return PaintControl(w, Paint);
    default: return DefWindowProcW(w, message, wParam, lParam);
  }
}

}  // namespace

void RegisterUpDownClass() { RegisterSystemClass(UPDOWN_CLASSW, UpDownProc); }

}  // namespace qvui
