// The popup list window: its items, geometry with its own font, painting, keys, scroll bar and
// the modal mouse loop. The loop takes the mouse, Esc and its own timer and dispatches the rest.
#include "grid/ComboListBox.h"

#include <algorithm>
#include <cstring>

#include "grid/CtlGridCapture.h"
#include "grid/CtlGridCtl.h"

// Draws and drives a drop-down list as a popup window that keeps its own items, selection and top
// row. Keys, scroll bar and mouse change nCurSel (-1 for none) and nTopIndex; UpdateScrollBar then
// copies nTopIndex to the scroll bar, whose position GetItemRect and PaintItems read back. A
// change to nTopIndex or the item count therefore needs UpdateScrollBar and a repaint, or drawing
// and hit tests work from the old top row. TrackPopup runs the modal mouse pick and returns
// whether it ended on the list.
IMPLEMENT_DYNAMIC(CComboListBox, CWnd)

BEGIN_MESSAGE_MAP(CComboListBox, CWnd)
  ON_WM_SETFOCUS()
  ON_WM_KILLFOCUS()
  ON_WM_KEYDOWN()
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_MESSAGE(WM_VSCROLL, OnVScrollMsg)
  ON_WM_PAINT()
  ON_WM_SIZE()
  ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgndMsg)
END_MESSAGE_MAP()

namespace {

constexpr UINT_PTR kTrackTimer = 1;
constexpr DWORD kLbsSort = 0x2, kLbsOwnerFixed = 0x10, kLbsOwnerVariable = 0x20, kLbsHasStrings = 0x40;

WCHAR* CopyText(const WCHAR* text) {
  size_t n = 0;
  while (text[n]) ++n;
  auto* copy = new WCHAR[n + 1];
  std::memcpy(copy, text, (n + 1) * sizeof(WCHAR));
  return copy;
}

// Exact, case-sensitive match; null never matches, not even null. The loop stops at the first
// difference or at the end of a, so "ab" against "abc" compares 0 with 'c' and fails.
bool SameText(const WCHAR* a, const WCHAR* b) {
  if (!a || !b) return false;
  for (; *a && *a == *b; ++a, ++b) {
  }
  return *a == *b;
}

}  // namespace

CComboListBox::~CComboListBox() {
  RemoveAllItems();
  // Destroyed here and not in the base destructor, so messages sent meanwhile still reach this
  // class's handlers, which then find an empty list.
  if (m_hWnd) DestroyWindow();
}

// Without a window the style counts as 0, so strings are kept. An owner-drawn list keeps them only
// with the has-strings bit; otherwise AddString stores the caller's pointer as item data.
BOOL CComboListBox::KeepsStrings() const {
  const DWORD style = m_hWnd ? GetStyle() : 0;
  return !(style & (kLbsOwnerFixed | kLbsOwnerVariable)) || (style & kLbsHasStrings);
}

void CComboListBox::FreeItem(SComboListDat& item) {
  delete[] item.pszText;
  item.pszText = nullptr;
}

BOOL CComboListBox::Create(DWORD style) {
  // A window of its own on the desktop: a popup, whatever child style the owner asks for.
  style = (style & ~WS_CHILD) | WS_POPUP;
  // A top-level window: the layer's windows on the desktop have no parent handle.
  return CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, CtlGridEditorWindowClass(), u"", style, 0, 0, 0, 0, nullptr,
                  reinterpret_cast<HMENU>(1));
}

int CComboListBox::AddString(const WCHAR* text) {
  if (!text) return -1;
  SComboListDat item;
  if (KeepsStrings())
    item.pszText = CopyText(text);
  else
    item.dwItemData = reinterpret_cast<DWORD_PTR>(text);
  aItems.push_back(item);
  int n = static_cast<int>(aItems.size()) - 1;
  if (m_hWnd && (GetStyle() & kLbsSort)) {
    COMPAREITEMSTRUCT cis{};
    cis.CtlType = ODT_LISTBOX;
    cis.CtlID = static_cast<UINT>(GetDlgCtrlID());
    cis.hwndItem = m_hWnd;
    cis.itemID2 = static_cast<UINT>(n);
    cis.itemData2 = aItems[static_cast<size_t>(n)].dwItemData;
    int i = 0;
    for (; i < n; ++i) {
      cis.itemID1 = static_cast<UINT>(i);
      cis.itemData1 = aItems[static_cast<size_t>(i)].dwItemData;
      // Stops at the first item greater than the new one, so equal texts keep their order of
      // insertion: adding b to a, b, c gives position 2.
      if (CompareItem(&cis) > 0) break;
    }
    if (i != n) {
      const SComboListDat moved = aItems.back();
      aItems.pop_back();
      aItems.insert(aItems.begin() + i, moved);
      n = i;
    }
  }
  // An item put at or before the selection pushes it down one, so the same item stays selected.
  if (nCurSel != -1 && n <= nCurSel) ++nCurSel;
  UpdateScrollBar();
  if (m_hWnd) Invalidate(TRUE);
  return n;
}

int CComboListBox::DeleteString(int index) {
  if (index < 0 || index >= GetCount()) return -1;
  FreeItem(aItems[static_cast<size_t>(index)]);
  aItems.erase(aItems.begin() + index);
  if (index == nCurSel)
    nCurSel = -1;
  else if (index < nCurSel)
    --nCurSel;
  UpdateScrollBar();
  if (m_hWnd) Invalidate(TRUE);
  return 0;
}

void CComboListBox::DeleteItem(DELETEITEMSTRUCT* pItem) {
  if (pItem && pItem->CtlType == ODT_LISTBOX) {
    DeleteString(static_cast<int>(pItem->itemID));
    UpdateScrollBar();
  }
}

int CComboListBox::SetTopIndex(int index) {
  if (index < 0 || index >= GetCount()) return -1;
  nTopIndex = index;
  UpdateScrollBar();
  if (m_hWnd) Invalidate(TRUE);
  return 0;
}

DWORD_PTR CComboListBox::GetItemData(int index) const {
  return index >= 0 && index < GetCount() ? aItems[static_cast<size_t>(index)].dwItemData : 0;
}

void CComboListBox::GetText(int index, CStringW& out) const {
  if (index >= 0 && index < GetCount() && KeepsStrings() && aItems[static_cast<size_t>(index)].pszText)
    out = aItems[static_cast<size_t>(index)].pszText;
}

int CComboListBox::GetItemHeight(int index) {
  // Measured with the list's own font, the one it paints with.
  HDC dc = ::GetDC(m_hWnd);
  HGDIOBJ old = hFont ? SelectObject(dc, hFont) : nullptr;
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  if (hFont) SelectObject(dc, old);
  ::ReleaseDC(m_hWnd, dc);
  // Two pixels over the font height, because DrawItem starts the text one pixel below the row's
  // top.
  int height = tm.tmHeight + 2;
  if (m_hWnd && (GetStyle() & kLbsOwnerVariable)) {
    RECT client{};
    GetClientRect(&client);
    MEASUREITEMSTRUCT mis{ODT_LISTBOX, static_cast<UINT>(GetDlgCtrlID()), static_cast<UINT>(index),
                          static_cast<UINT>(client.right), static_cast<UINT>(height), GetItemData(index)};
    MeasureItem(&mis);
    height = static_cast<int>(mis.itemHeight);
  }
  return height;
}

// Finds a row by adding up heights from the scroll position. A row above that position or below
// the client area gets an empty rectangle and still 0; -1 means a bad index. SelectAtPoint and
// PaintItems rely on the empty ones to skip or stop.
int CComboListBox::GetItemRect(int index, RECT* out) {
  *out = RECT{0, 0, 0, 0};
  if (index < 0 || index >= GetCount()) return -1;
  const int t = m_hWnd ? ::GetScrollPos(m_hWnd, SB_VERT) : nTopIndex;
  if (index < t) return 0;
  RECT client{};
  if (m_hWnd) GetClientRect(&client);
  int y = client.top;
  for (int i = t; i < index && y < client.bottom; ++i) y += GetItemHeight(i);
  if (y >= client.bottom) return 0;
  *out = RECT{client.left, y, client.right, y + GetItemHeight(index)};
  return 0;
}

int CComboListBox::GetIdealHeight() {
  if (aItems.empty()) return 30;
  int h = 1;
  const int n = std::min(GetCount(), nVisibleRows);
  for (int i = 0; i < n; ++i) h += GetItemHeight(i);
  return h;
}

void CComboListBox::RemoveAllItems() {
  for (auto it = aItems.rbegin(); it != aItems.rend(); ++it) FreeItem(*it);
  aItems.clear();
  nCurSel = -1;
  UpdateScrollBar();
  if (m_hWnd) Invalidate(TRUE);
}

// Searches from the item after the given one, -1 for the whole list, and does not wrap round.
int CComboListBox::SelectString(int after, const WCHAR* text) {
  for (int i = std::max(after + 1, 0); i < GetCount(); ++i)
    if (SameText(aItems[static_cast<size_t>(i)].pszText, text)) {
      SetCurSel(i);
      return i;
    }
  return -1;
}

int CComboListBox::SetCurSel(int index) {
  if (index < -1 || index >= GetCount()) return -1;
  // Repaints only on a real change, as SelectAtPoint comes here for every mouse move over an item.
  if (index != nCurSel) {
    nCurSel = index;
    if (m_hWnd) Invalidate(TRUE);
  }
  return 0;
}

int CComboListBox::SetItemData(int index, DWORD_PTR data) {
  if (index < 0 || index >= GetCount()) return -1;
  aItems[static_cast<size_t>(index)].dwItemData = data;
  return 0;
}

void CComboListBox::UpdateScrollBar() {
  if (!m_hWnd) return;
  // The scroll bar counts possible top rows, not items: 20 items with 8 visible rows give 0 to 12.
  // The range is set before the position, because Windows limits the position to the range in
  // force.
  const int m = std::max(GetCount() - nVisibleRows, 0);
  if (m != nScrollMax) {
    nScrollMax = m;
    ::SetScrollRange(m_hWnd, SB_VERT, 0, m, TRUE);
  }
  if (::GetScrollPos(m_hWnd, SB_VERT) != nTopIndex) ::SetScrollPos(m_hWnd, SB_VERT, nTopIndex, TRUE);
}

int CComboListBox::SelectAtPoint(POINT pt) {
  // Items out of view have empty rectangles, which contain no point, so only a visible row can
  // match.
  for (int i = 0; i < GetCount(); ++i) {
    RECT r{};
    GetItemRect(i, &r);
    if (PtInRect(&r, pt)) SetCurSel(i);
  }
  return GetCount();
}

int CComboListBox::CompareItem(COMPAREITEMSTRUCT* pItem) {
  if (!m_hWnd || !(GetStyle() & kLbsHasStrings)) return 0;
  const WCHAR* a = aItems[pItem->itemID1].pszText;
  const WCHAR* b = aItems[pItem->itemID2].pszText;
  if (!a || !b) return 0;
  for (; *a && *a == *b; ++a, ++b) {
  }
  return static_cast<int>(*a) - static_cast<int>(*b);
}

void CComboListBox::DrawItem(DRAWITEMSTRUCT* pItem) {
  const bool selected = (pItem->itemState & ODS_SELECTED) != 0;
  const COLORREF back = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  COLORREF text = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
  if (text == back) text = RGB(0xC0, 0xC0, 0xC0);
  const COLORREF oldBack = SetBkColor(pItem->hDC, back), oldText = SetTextColor(pItem->hDC, text);
  const int index = static_cast<int>(pItem->itemID);
  const WCHAR* s = index >= 0 && index < GetCount() ? aItems[static_cast<size_t>(index)].pszText : nullptr;
  UINT n = 0;
  if (s)
    while (s[n]) ++n;
  // ETO_OPAQUE fills the whole row behind the text, so no separate erase is needed and an item
  // without text still covers its row.
  ExtTextOutW(pItem->hDC, pItem->rcItem.left + 2, pItem->rcItem.top + 1, ETO_CLIPPED | ETO_OPAQUE, &pItem->rcItem,
              s ? s : u"", n, nullptr);
  SetBkColor(pItem->hDC, oldBack);
  SetTextColor(pItem->hDC, oldText);
}

void CComboListBox::DrawItemAt(HDC hdc, int index) {
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_LISTBOX;
  dis.CtlID = static_cast<UINT>(GetDlgCtrlID());
  dis.itemID = static_cast<UINT>(index);
  dis.itemAction = ODA_DRAWENTIRE;
  dis.itemState = (index == nCurSel ? ODS_SELECTED : 0) | (::GetFocus() == m_hWnd ? ODS_FOCUS : 0);
  dis.hwndItem = m_hWnd;
  dis.hDC = hdc;
  GetItemRect(index, &dis.rcItem);
  dis.itemData = GetItemData(index);
  DrawItem(&dis);
}

void CComboListBox::PaintItems(HDC hdc, const RECT*) {
  RECT client{};
  GetClientRect(&client);
  int y = client.top;
  for (int i = std::max(::GetScrollPos(m_hWnd, SB_VERT), 0); i < GetCount(); ++i) {
    RECT r{};
    GetItemRect(i, &r);
    RECT meet{};
    if (IntersectRect(&meet, &r, &client)) {
      DrawItemAt(hdc, i);
      y = r.bottom;
    }
    if (r.top >= client.bottom || IsRectEmpty(&r)) break;
  }
  // Covers what the last drawn row leaves free, or the whole client area when the list is empty.
  if (y < client.bottom) {
    CtlGridFillOpaque(hdc, RECT{client.left, y, client.right, client.bottom});
  }
}

void CComboListBox::OnPaint() {
  CPaintDC dc(this);
  HGDIOBJ old = hFont ? SelectObject(dc, hFont) : nullptr;
  // DrawItem restores the colour it finds, so this one is still set when PaintItems fills the
  // strip below the rows.
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  PaintItems(dc, &dc.m_ps.rcPaint);
  if (hFont) SelectObject(dc, old);
}

void CComboListBox::OnSize(UINT, int, int) {
  Default();
  UpdateScrollBar();
}

void CComboListBox::OnKillFocus(CWnd*) {
  Default();
  CloseUp(FALSE);
}

// Moves one row whatever the size of delta, stops at both ends and repaints nothing; the callers
// do that.
void CComboListBox::MoveSelection(int delta) {
  const int count = GetCount();
  if (delta < 0 && nCurSel > 0) {
    if (nTopIndex == nCurSel) {
      --nTopIndex;
      UpdateScrollBar();
    }
    --nCurSel;
  } else if (delta > 0 && nCurSel < count - 1) {
    // True on the last visible row: with top 0, 8 rows and selection 7, 8 == 8 scrolls to top 1
    // before 8 is selected.
    if (nTopIndex + nVisibleRows == nCurSel + 1) {
      ++nTopIndex;
      UpdateScrollBar();
    }
    ++nCurSel;
  }
}

void CComboListBox::OnKeyDown(UINT key, UINT, UINT) {
  if (::GetCapture() == m_hWnd) return;
  const int count = GetCount();
  switch (key) {
    case VK_RETURN: CloseUp(TRUE); return;
    case VK_ESCAPE: CloseUp(FALSE); return;
    case VK_PRIOR:
      // A page is one row short of the visible rows, so the old selection stays in view: from 10
      // with 8 rows to 3, showing 3 to 10.
      nCurSel = nCurSel > nVisibleRows - 1 ? nCurSel - (nVisibleRows - 1) : 0;
      nTopIndex = nCurSel;
      UpdateScrollBar();
      break;
    case VK_NEXT:
      // nTopIndex must take the old selection before that moves. Of 20 items with 8 rows,
      // selection 5 gives top 5 and selection 12; selection 15 gives top 12 and selection 19.
      if (nCurSel < count - nVisibleRows) {
        nTopIndex = std::max(nCurSel, 0);
        nCurSel = std::max(nCurSel, 0) + nVisibleRows - 1;
      } else {
        nTopIndex = std::max(count - nVisibleRows, 0);
        nCurSel = count - 1;
      }
      UpdateScrollBar();
      break;
    case VK_UP: MoveSelection(-1); break;
    case VK_DOWN: MoveSelection(1); break;
    default: Default(); break;
  }
  // Brings the selection back into view when the scroll bar had moved the rows away from it.
  if (nCurSel >= 0 && (nCurSel < nTopIndex || nCurSel > nTopIndex + nVisibleRows - 1))
    SetTopIndex(nCurSel);
  else
    Invalidate(TRUE);
}

LRESULT CComboListBox::OnVScrollMsg(WPARAM wParam, LPARAM) {
  Default();
  const WORD code = LOWORD(wParam);
  if (code == SB_ENDSCROLL || code == SB_THUMBPOSITION) return 0;
  int p = nTopIndex;
  const int m = nScrollMax;
  switch (code) {
    case SB_LINEUP: p = std::max(p - 1, 0); break;
    case SB_LINEDOWN: p = std::min(p + 1, m); break;
    case SB_PAGEUP: p = p < nVisibleRows ? 0 : p - nVisibleRows; break;
    // With m 12 and 8 visible rows, 3 goes to 11, but 5 goes to 12 instead of 13.
    case SB_PAGEDOWN: p = p > m - nVisibleRows ? m : p + nVisibleRows; break;
    case SB_THUMBTRACK: p = static_cast<short>(HIWORD(wParam)); break;
    case SB_TOP: p = 0; break;
    case SB_BOTTOM: p = m; break;
    default: break;
  }
  nTopIndex = std::max(p, 0);
  UpdateScrollBar();
  Invalidate(TRUE);
  return 0;
}

BOOL CComboListBox::TrackPopup() {
  ::SetCapture(m_hWnd);
  SetTimer(kTrackTimer, 50);
  bTracking = TRUE;
  bool dragging = false;
  BOOL result = FALSE;
  RECT client{};
  GetClientRect(&client);
  auto clientPoint = [&](const MSG& msg) {
    // Signed, because a captured mouse reports negative coordinates left of or above the window.
    CPoint p(static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam)));
    if (msg.hwnd != m_hWnd) ::MapWindowPoints(msg.hwnd, m_hWnd, &p, 1);
    return p;
  };
  // The pick ends with the button released (on an item: picked), a press outside, Esc, the
  // capture lost or WM_QUIT; the mouse selects as it moves, and the timer scrolls while a drag
  // is held above or below the list. Other keys do nothing while the list tracks: dispatched,
  // they would reach the editor under the list, which would close with its list still open.
  CtlGridRunCapture(m_hWnd, [&](const MSG& msg) {
    if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) return ECtlCaptureStep::kTaken;
    if (msg.message == WM_TIMER && msg.hwnd == m_hWnd && msg.wParam == kTrackTimer) {
      if (dragging) {
        // WM_TIMER carries no pointer position, so the one recorded for the message just fetched
        // is used, in screen coordinates.
        const DWORD pos = GetMessagePos();
        CPoint p(static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos)));
        ScreenToClient(&p);
        if (p.y < client.top || p.y >= client.bottom) {
          MoveSelection(p.y < client.top ? -1 : 1);
          Invalidate(TRUE);
          UpdateWindow();
        }
      }
      return ECtlCaptureStep::kTaken;
    }
    if (msg.message == WM_MOUSEMOVE) {
      const CPoint p = clientPoint(msg);
      if (PtInRect(&client, p)) {
        SelectAtPoint(p);
        // Also starts a drag when the button went down outside the list and the pointer was then
        // moved in with it held.
        if (msg.wParam & MK_LBUTTON) dragging = true;
      }
      return ECtlCaptureStep::kTaken;
    }
    if (msg.message == WM_LBUTTONDOWN) {
      CPoint screen = clientPoint(msg);
      ClientToScreen(&screen);
      // Under capture a press on the scroll bar arrives as a client press, so the hit test is
      // asked for by hand.
      if (SendMessage(WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y))) ==
          HTVSCROLL) {
        ::ReleaseCapture();
        // The scroll bar runs its own mouse loop inside this call and needs the capture free. The
        // list takes it back before the step returns, because a lost capture ends the pick.
        SendMessage(WM_NCLBUTTONDOWN, HTVSCROLL, MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)));
        ::SetCapture(m_hWnd);
        return ECtlCaptureStep::kTaken;
      }
      const CPoint p = clientPoint(msg);
      if (!PtInRect(&client, p)) return ECtlCaptureStep::kEnd;
      SelectAtPoint(p);
      dragging = true;
      return ECtlCaptureStep::kTaken;
    }
    if (msg.message == WM_LBUTTONUP) {
      // A release outside leaves the result FALSE, though the selection may already have followed
      // the mouse.
      const CPoint p = clientPoint(msg);
      if (PtInRect(&client, p)) {
        SelectAtPoint(p);
        result = TRUE;
      }
      return ECtlCaptureStep::kEnd;
    }
    return ECtlCaptureStep::kDispatch;
  });
  bTracking = FALSE;
  KillTimer(kTrackTimer);
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  return result;
}
