// Window services of the control library.
#include "util/WindowHelpers.h"

#include <cstring>
#include <ctime>

namespace {

// Class names are ASCII: equal when they differ at most in letter case.
bool SameClassName(const char* a, const char* b) {
  // Folds only A to Z, so the comparison does not depend on the locale.
  auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
  for (; *a && *b; ++a, ++b)
    if (lower(static_cast<unsigned char>(*a)) != lower(static_cast<unsigned char>(*b))) return false;
  // The loop stops at the end of the shorter name; both must end there, so "CWnd" does not match
  // "CWndEx".
  return *a == *b;
}

}  // namespace

BOOL IsKindOfByName(const CRuntimeClass* pClass, LPCSTR name) {
  if (!name) return FALSE;
  // Starts at the class itself and follows the base links until they run out, so a derived class
  // also matches its base's name.
  for (const CRuntimeClass* c = pClass; c; c = c->m_pBaseClass)
    if (c->m_lpszClassName && SameClassName(c->m_lpszClassName, name)) return TRUE;
  return FALSE;
}

void SendMessageToChildren(CWnd* pParent, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!pParent || !pParent->m_hWnd) return;
  // The next sibling is taken before the send, so a child that goes away on the message does
  // not end the walk.
  for (HWND child = ::GetWindow(pParent->m_hWnd, GW_CHILD); child;) {
    HWND next = ::GetWindow(child, GW_HWNDNEXT);
    ::SendMessageW(child, msg, wParam, lParam);
    child = next;
  }
}

void ShowEnableControl(BOOL show, BOOL enable, CWnd* control, CWnd* label) {
  // Either pointer may be null or have no window yet; the other one is still handled.
  for (CWnd* w : {label, control}) {
    if (!w || !w->m_hWnd) continue;
    w->ShowWindow(show ? SW_SHOW : SW_HIDE);
    w->EnableWindow(show && enable ? TRUE : FALSE);
  }
}

void EnableDlgItems(CWnd* window, std::initializer_list<int> ids) {
  if (!window || !window->m_hWnd) return;
  if (IsKindOfByName(window->GetRuntimeClass(), "CDrvPanel") && !window->IsWindowEnabled()) window->EnableWindow(TRUE);
  for (int id : ids) {
    // A 0 cuts the list short: {5, 0, 7} enables only item 5.
    if (id == 0) break;
    CWnd* child = window->GetDlgItem(id);
    if (child && child->m_hWnd && !child->IsWindowEnabled()) child->EnableWindow(TRUE);
  }
}

BOOL CtlAttachDlgItem(CDataExchange* pDX, int nID, CWnd* pControl) {
  // A control that already has its window is left alone, so repeated data exchanges do not
  // subclass it twice.
  if (!pDX || !pControl || pControl->m_hWnd) return TRUE;
  HWND item = pDX->m_pDlgWnd ? ::GetDlgItem(pDX->m_pDlgWnd->m_hWnd, nID) : nullptr;
  if (!item || !pControl->SubclassWindow(item)) AfxThrowNotSupportedException();
  return TRUE;
}

BOOL ReplaceDlgItem(CDataExchange* pDX, int nID, CWnd* pNewWnd) {
  if (!pDX || !pDX->m_pDlgWnd || !pNewWnd) return FALSE;
  HWND dialog = pDX->m_pDlgWnd->m_hWnd;
  HWND item = ::GetDlgItem(dialog, nID);
  if (!item) return FALSE;
  // The low 16 bits are left out because their meaning belongs to the old item's window class.
  // Styles and rectangle must be read before the item is destroyed.
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(item, GWL_STYLE)) & 0xFFFF0000u;
  const DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrW(item, GWL_EXSTYLE));
  // The rectangle arrives in screen coordinates and is mapped to the dialog's client area, which
  // is what creating a child window expects.
  RECT rc;
  ::GetWindowRect(item, &rc);
  ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rc), 2);
  ::DestroyWindow(item);
  // For a child window the menu argument carries the control id, so lookups by nID find the new
  // window.
  return pNewWnd->CreateEx(exStyle, nullptr, nullptr, style, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, dialog,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(nID)));
}

void KeepWindowInRect(CWnd* pWnd, const RECT* area) {
  if (!pWnd || !pWnd->m_hWnd) return;
  RECT bounds = area ? *area : RECT{};
  // The fallback is the primary screen, with its origin at (0, 0).
  if (bounds.right <= bounds.left || bounds.bottom <= bounds.top)
    bounds = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  RECT r;
  pWnd->GetWindowRect(&r);
  // Both differences are taken from the rectangle as it was.
  int dx = 0, dy = 0;
  // With bounds 0 to 1000, a window at 900 to 1100 gets dx = -100. One at -50 to 1100 gets -100 +
  // 50 = -50 and ends at -100 to 1050, sticking out on both sides.
  if (r.right > bounds.right) dx -= r.right - bounds.right;
  if (r.left < bounds.left) dx += bounds.left - r.left;
  if (r.bottom > bounds.bottom) dy -= r.bottom - bounds.bottom;
  if (r.top < bounds.top) dy += bounds.top - r.top;
  if (!dx && !dy) return;
  RECT moved = {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
  // A child is positioned relative to its parent's client area, other windows in screen
  // coordinates, so only the child's rectangle is mapped.
  if (GetWindowLongPtrW(pWnd->m_hWnd, GWL_STYLE) & WS_CHILD)
    ::MapWindowPoints(nullptr, ::GetParent(pWnd->m_hWnd), reinterpret_cast<POINT*>(&moved), 2);
  ::SetWindowPos(pWnd->m_hWnd, nullptr, moved.left, moved.top, moved.right - moved.left, moved.bottom - moved.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// The walk begins with the window itself, so a window counts as its own ancestor. GetParent gives
// the owner of an owned popup, so such popups count as well.
BOOL IsWindowOrAncestor(HWND ancestor, HWND window) {
  if (!ancestor) return FALSE;
  for (HWND w = window; w; w = ::GetParent(w))
    if (w == ancestor) return TRUE;
  return FALSE;
}

BOOL ParseDateText(LONGLONG* time, LPCWSTR text) {
  static const char16_t* const kMonths[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                            u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
  // February allows 29 here; the leap year test below rejects that day in other years.
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (!time || !text) return FALSE;
  WCHAR word[32] = {};
  int day = 0, year = 0;
  // The width 31 leaves room for the terminating null in the 32-character word.
  if (swscanf(text, u"%31s %i %i", word, &day, &year) != 3) return FALSE;
  int month = 0;
  for (int i = 0; i < 12 && !month; ++i)
    if (CStringW(word).CompareNoCase(kMonths[i]) == 0) month = i + 1;
  // The month is tested first, so the table is never indexed with -1.
  if (!month || year < 1970 || year > 3000 || day < 1 || day > kDays[month - 1]) return FALSE;
  // So 2000 is a leap year and 2100 is not.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (month == 2 && day == 29 && !leap) return FALSE;
  struct tm local {};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  // Leaves open whether daylight saving applies on that date, instead of asserting either.
  local.tm_isdst = -1;
  *time = QvLocalTmToUnix(local);
  return TRUE;
}

CStringW GetDefaultPrinterName() {
  // Zeroing leaves both handles null, which PD_RETURNDEFAULT requires on entry.
  PRINTDLGW pd{};
  pd.lStructSize = sizeof pd;
  pd.Flags = PD_RETURNDEFAULT;
  CStringW name;
  if (!PrintDlgW(&pd)) return name;
  if (pd.hDevNames) {
    const SIZE_T bytes = GlobalSize(pd.hDevNames);
    if (const auto* names = static_cast<const WCHAR*>(GlobalLock(pd.hDevNames))) {
      // The device name at its offset, counted in characters, within the block.
      const size_t chars = bytes / sizeof(WCHAR);
      WORD offset = 0;
      // Byte 2 of DEVNAMES holds the device name's offset, after the driver's.
      if (bytes >= sizeof(DEVNAMES)) std::memcpy(&offset, reinterpret_cast<const BYTE*>(names) + 2, sizeof offset);
      // The offset must lie past the four-WORD header, so at 4 or more, and inside the block; the
      // scan then stops at the block's end even without a terminating null.
      if (offset >= sizeof(DEVNAMES) / sizeof(WCHAR) && offset < chars) {
        size_t n = 0;
        while (offset + n < chars && names[offset + n]) ++n;
        name = CStringW(names + offset, static_cast<int>(n));
      }
      GlobalUnlock(pd.hDevNames);
    }
    // The dialog call allocated both blocks and leaves them to the caller to free; the name has
    // been copied out by now.
    GlobalFree(pd.hDevNames);
  }
  if (pd.hDevMode) GlobalFree(pd.hDevMode);
  return name;
}
