// The bound list box and the check list box.
#include "controls/CtlListBox.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "util/WindowHelpers.h"

#if __has_include("controls/CtlImageList.h")
#include "controls/CtlImageList.h"
#define QV_CTL_HAVE_IMAGE_LIST 1
#endif

namespace {

// List-box messages, styles and notifications this class uses beyond the window system's own.
constexpr UINT kLbSelectString = 0x018C;
constexpr UINT kLbGetTopIndex = 0x018E;
constexpr UINT kLbGetItemRect = 0x0198;
constexpr UINT kLbSetItemHeight = 0x01A0;
constexpr UINT kLbGetItemHeight = 0x01A1;
constexpr DWORD kLbsSort = 0x0002;
constexpr DWORD kLbsOwnerDrawFixed = 0x0010;
constexpr DWORD kLbsHasStrings = 0x0040;
constexpr UINT kLbnSelChange = 1;
constexpr UINT kOdsSelected = 0x0001;
constexpr UINT kOdsFocus = 0x0010;

constexpr SCtlRecordMsgs kListRecordMsgs{LB_ADDSTRING,  LB_INSERTSTRING, LB_GETITEMDATA,     LB_SETITEMDATA,
                                         LB_GETTEXT,    LB_FINDSTRING,   kLbSelectString,    LB_FINDSTRINGEXACT,
                                         LB_SETCURSEL,  LB_GETCOUNT,     kLbsHasStrings,     kLbsSort};

}  // namespace

IMPLEMENT_DYNAMIC(CCtlListBox, CWnd)

BEGIN_MESSAGE_MAP(CCtlListBox, CWnd)
  ON_WM_CREATE()
  ON_MESSAGE(WM_SETFONT, OnSetFont)
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK()
  ON_MESSAGE(kLbSetItemHeight, OnSetItemHeight)
  ON_MESSAGE(LB_ADDSTRING, OnRecordMessage)
  ON_MESSAGE(LB_INSERTSTRING, OnRecordMessage)
  ON_MESSAGE(LB_GETITEMDATA, OnRecordMessage)
  ON_MESSAGE(LB_SETITEMDATA, OnRecordMessage)
  ON_MESSAGE(LB_GETTEXT, OnRecordMessage)
  ON_MESSAGE(LB_FINDSTRING, OnRecordMessage)
  ON_MESSAGE(kLbSelectString, OnRecordMessage)
  ON_MESSAGE(LB_FINDSTRINGEXACT, OnRecordMessage)
  ON_MESSAGE(WM_CTL_LOAD, OnCtlLoad)
  ON_MESSAGE(WM_CTL_STORE, OnCtlStore)
  ON_CONTROL_REFLECT_EX(kLbnSelChange, OnSelChange)
END_MESSAGE_MAP()

CCtlListBox::CCtlListBox(BOOL bRecords) : bItemRecords(bRecords) { slots.pOwner = this; }

CCtlListBox::~CCtlListBox() {
  if (bOwnImageList) CtlDeleteImageList(pImageList);
  delete[] pColumnWidths;
  delete[] pColumnAligns;
}

BOOL CCtlListBox::Create(LPCWSTR, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                         LPVOID) {
  return CWnd::Create(u"LISTBOX", lpszWindowName, dwStyle, rect, pParentWnd, nID, nullptr);
}

BOOL CCtlListBox::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  return CtlDispatchWndMsg<CWnd>(this, slots, message, wParam, lParam, pResult);
}

// ---- Value and items ----

void CCtlListBox::SetItemSource(int mode, int listId, const int* table, int tableCount) {
  nDataMode = mode;
  nListID = listId;
  pItemData = table;
  nItemDataCount = table ? tableCount : -1;
  FillItems(-1, nullptr);
}

void CCtlListBox::FillItems(int listId, const int* table) {
  if (listId < 0) listId = nListID;
  if (!table) table = pItemData;
  CtlFillFromStringList(this, LB_RESETCONTENT, LB_ADDSTRING, LB_SETITEMDATA, listId, table,
                        table == pItemData ? nItemDataCount : -1);
}

void CCtlListBox::StoreValue(CCtlVal v) {
  if (!v.IsBound()) return;
  if (nDataMode)
    v.SetInteger(-1);
  else
    v.SetText(u"");
  const LRESULT sel = SendMessage(LB_GETCURSEL, 0, 0);
  if (sel < 0) return;
  if (nDataMode) {
    // The data as the caller stored it: an int table entry is sign-extended into the item.
    v.SetInteger(static_cast<LONGLONG>(SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(sel), 0)));
  } else {
    const LRESULT len = SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(sel), 0);
    if (len < 0) return;
    CStringW text;
    SendMessage(LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(text.GetBuffer(static_cast<int>(len) + 1)));
    text.ReleaseBuffer();
    v.SetText(text);
  }
}

void CCtlListBox::LoadValue(CCtlVal v) {
  if (!v.IsBound()) return;
  if (!nDataMode) {
    CStringW text;
    v.GetText(text);
    CtlSelectByText(this, LB_FINDSTRINGEXACT, LB_SETCURSEL, kLbSelectString, text);
    return;
  }
  const LRESULT found = CtlFindItemByValue(this, LB_GETCOUNT, LB_GETITEMDATA, v);
  if (found < 0 || SendMessage(LB_GETCURSEL, 0, 0) != found) SendMessage(LB_SETCURSEL, static_cast<WPARAM>(found), 0);
}

void CCtlListBox::Exchange(CDataExchange* pDX, int nIDC, const CCtlVal& v, int mode, int listId, const int* table) {
  val = v;
  nDataMode = mode;
  Exchange(pDX, nIDC, listId, table);
}

void CCtlListBox::Exchange(CDataExchange* pDX, int nIDC, int listId, const int* table) {
  nListID = listId;
  pItemData = table;
  if (m_hWnd) {
    if (pDX && pDX->m_bSaveAndValidate)
      StoreOwnValue();
    else
      LoadOwnValue();
    return;
  }
  CtlAttachDlgItem(pDX, nIDC, this);
  FillItems(-1, nullptr);
}

// ---- Images, columns and records ----

CCtlImageList* CCtlListBox::GetImageList() { return pImageList; }

CCtlImageList* CCtlListBox::SetImageList(CCtlImageList* p, BOOL bOwn) {
  CCtlImageList* previous = pImageList;
  pImageList = p;
  bOwnImageList = bOwn;
  if (m_hWnd) UpdateItemHeight();
  return previous;
}

BOOL CCtlListBox::IsItemEnabled(int index) {
  SCtlItemRec* rec = GetItemRecord(index);
  return rec ? rec->bEnabled != 0 : TRUE;
}

BOOL CCtlListBox::EnableItem(int index, BOOL b) {
  SCtlItemRec* rec = GetItemRecord(index);
  if (!rec) return TRUE;
  const BOOL previous = rec->bEnabled;
  rec->bEnabled = b;
  return previous;
}

void* CCtlListBox::GetItemUserData(int index) {
  SCtlItemRec* rec = GetItemRecord(index);
  return rec ? reinterpret_cast<BYTE*>(rec) + sizeof(SCtlItemRec) : nullptr;
}

BOOL CCtlListBox::SetColumnWidths(int n, const int* table) { return CtlCopyIntTable(n, table, nColumnWidths, pColumnWidths); }

BOOL CCtlListBox::SetColumnAlignments(int n, const int* table) {
  return CtlCopyIntTable(n, table, nColumnAligns, pColumnAligns);
}

CStringW CCtlListBox::GetColumnText(int index, int column) {
  CStringW text;
  const LRESULT len = SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (len < 0 || !(GetStyle() & kLbsHasStrings)) return CStringW();
  SendMessage(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.GetBuffer(static_cast<int>(len) + 1)));
  text.ReleaseBuffer();
  CStringW piece;
  CtlCellPiece(text, column, piece);
  return piece;
}

SCtlItemRec* CCtlListBox::GetItemRecord(int index) {
  if (!bItemRecords || !m_hWnd) return nullptr;
  const LRESULT raw = DefWindowProc(LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
  return raw == LB_ERR ? nullptr : reinterpret_cast<SCtlItemRec*>(raw);
}

SCtlItemRec* CCtlListBox::NewItemRecord() {
  SCtlItemInfo info{};
  return CtlAllocItemRecord(static_cast<int>(QueryItem(14, &info)));
}

void CCtlListBox::DeleteItemRecord(SCtlItemRec* p) { CtlFreeItemRecord(p); }

// ---- The item queries ----

LRESULT CCtlListBox::QueryItem(int code, SCtlItemInfo* info) {
  switch (code) {
    case 1: return GetColumnCount(info);
    case 2: return GetColumnWidth(info);
    case 3: return GetColumnWidthPercent(info);
    case 4: return QueryItemEnabled(info);
    case 5: return IsImageColumn(info);
    case 6: return GetColumnAlignment(info);
    case 7: return GetImageWidth(info);
    case 8: return GetImageHeight(info);
    case 9: return GetImageIndex(info);
    case 10: return GetCellTextLength(info);
    case 11: GetCellText(info); return 0;
    case 12: DrawRow(info); return 0;
    case 13: DrawCell(info); return 0;
    case 14: return GetItemRecordSize(info);
    default: return 0;
  }
}

int CCtlListBox::GetColumnCount(SCtlItemInfo*) { return pColumnWidths && nColumnWidths > 0 ? nColumnWidths : 1; }

int CCtlListBox::GetColumnWidth(SCtlItemInfo* info) {
  if (QueryItem(5, info)) {
    const int index = std::max(0, static_cast<int>(QueryItem(9, info)));
    return pImageList ? CtlImageSize(pImageList, index).cx + 2 : 0;
  }
  const RECT& r = info->dis.rcItem;
  return MulDiv(r.right - r.left, static_cast<int>(QueryItem(3, info)), 100);
}

int CCtlListBox::GetColumnWidthPercent(SCtlItemInfo* info) {
  const int c = info->nColumn;
  return pColumnWidths && c >= 0 && c < nColumnWidths ? pColumnWidths[c] : 100;
}

int CCtlListBox::QueryItemEnabled(SCtlItemInfo* info) {
  if (!bItemRecords || !info->pRec) return 1;
  return info->pRec->bEnabled;
}

BOOL CCtlListBox::IsImageColumn(SCtlItemInfo*) { return FALSE; }

int CCtlListBox::GetColumnAlignment(SCtlItemInfo* info) {
  const int c = info->nColumn;
  return pColumnAligns && c >= 0 && c < nColumnAligns ? pColumnAligns[c] : 0;
}

int CCtlListBox::GetImageWidth(SCtlItemInfo* info) {
  return pImageList ? CtlImageSize(pImageList, static_cast<int>(QueryItem(9, info))).cx : 0;
}

int CCtlListBox::GetImageHeight(SCtlItemInfo* info) {
  return pImageList ? CtlImageSize(pImageList, static_cast<int>(QueryItem(9, info))).cy : 0;
}

int CCtlListBox::GetImageIndex(SCtlItemInfo*) { return -1; }

namespace {

// The cell text of an item query: the item's (or, below 0, the window's) text split at tabs.
CStringW CellTextOf(CWnd* list, DWORD hasStrings, const SCtlItemInfo* info, UINT getLen, UINT getText) {
  CStringW piece;
  if (!(list->GetStyle() & hasStrings)) return piece;
  CStringW text;
  const int item = static_cast<int>(info->dis.itemID);
  if (item < 0) {
    list->GetWindowText(text);
  } else {
    const LRESULT len = list->SendMessage(getLen, static_cast<WPARAM>(item), 0);
    if (len < 0) return piece;
    list->SendMessage(getText, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(text.GetBuffer(static_cast<int>(len) + 1)));
    text.ReleaseBuffer();
  }
  CtlCellPiece(text, info->nColumn, piece);
  return piece;
}

}  // namespace

void CCtlListBox::GetCellText(SCtlItemInfo* info) {
  if (!info->pszText || info->cchText <= 0) return;
  CtlCopyCellText(info->pszText, info->cchText, CellTextOf(this, kLbsHasStrings, info, LB_GETTEXTLEN, LB_GETTEXT));
}

int CCtlListBox::GetCellTextLength(SCtlItemInfo* info) {
  return CellTextOf(this, kLbsHasStrings, info, LB_GETTEXTLEN, LB_GETTEXT).GetLength();
}

int CCtlListBox::GetItemRecordSize(SCtlItemInfo*) { return 0; }

// ---- Drawing ----

void CCtlListBox::DrawItem(LPDRAWITEMSTRUCT dis) {
  SCtlItemInfo info{};
  info.dis = *dis;
  QueryItem(12, &info);
}

void CCtlListBox::DrawRow(SCtlItemInfo* info) {
  const int n = static_cast<int>(QueryItem(1, info));
  const RECT row = info->dis.rcItem;
  const int x = static_cast<int>(info->dis.itemID) >= 0 ? CtlDrawRowCells(this, info, n, 2, 13) : row.left;
  const UINT state = info->dis.itemState;
  const int colour = !(state & kOdsSelected) ? COLOR_WINDOW : (state & kOdsFocus) ? COLOR_HIGHLIGHT : COLOR_BTNFACE;
  CtlFillSysColour(info->dis.hDC, RECT{x, row.top, row.right, row.bottom}, colour);
  if (state & kOdsFocus) DrawFocusRect(info->dis.hDC, &row);
}

void CCtlListBox::DrawCell(SCtlItemInfo* info) {
  const UINT state = info->dis.itemState;
  COLORREF back;
  COLORREF text;
  if (state & kOdsSelected) {
    const bool focus = (state & kOdsFocus) != 0;
    back = GetSysColor(focus ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
    text = GetSysColor(focus ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
  } else {
    back = GetSysColor(COLOR_WINDOW);
    const bool grey = !IsWindowEnabled() || !IsItemEnabled(static_cast<int>(info->dis.itemID));
    text = grey ? RGB(128, 128, 128) : GetSysColor(COLOR_WINDOWTEXT);
  }
  CCtlCellColours colours(info->dis.hDC, text, back);
  CtlDrawCellContent(this, info, kCtlListQueries, static_cast<int>(QueryItem(1, info)));
}

int CCtlListBox::MeasureHeight() { return CtlMeasureItemHeight(m_hWnd, pImageList); }

void CCtlListBox::MeasureItem(LPMEASUREITEMSTRUCT mis) { mis->itemHeight = static_cast<UINT>(MeasureHeight()); }

int CCtlListBox::CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }

void CCtlListBox::DeleteItem(LPDELETEITEMSTRUCT) {}

void CCtlListBox::UpdateItemHeight() {
  if (HasStyle(kLbsOwnerDrawFixed | kLbsHasStrings)) SendMessage(kLbSetItemHeight, 0, MeasureHeight());
}

BOOL CCtlListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (CtlOwnerDrawNotify(this, bItemRecords, message, lParam, pResult)) return TRUE;
  return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

// ---- Messages ----

int CCtlListBox::OnCreate(LPCREATESTRUCT) {
  if (Default() == -1) return -1;
  UpdateItemHeight();
  return 0;
}

LRESULT CCtlListBox::OnSetFont(WPARAM, LPARAM) {
  const LRESULT r = Default();
  UpdateItemHeight();
  return r;
}

void CCtlListBox::HitTest(POINT pt, int* pItem, int* pColumn) {
  int item = -1;
  int column = -1;
  const LRESULT count = SendMessage(LB_GETCOUNT, 0, 0);
  const int top = static_cast<int>(SendMessage(kLbGetTopIndex, 0, 0));
  if (pt.y >= 0 && count > 0) {
    if (GetStyle() & kLbsOwnerDrawFixed) {
      const int h = static_cast<int>(SendMessage(kLbGetItemHeight, 0, 0));
      if (h > 0 && pt.y < h * count) item = pt.y / h + top;
    } else {
      int total = 0;
      for (LRESULT i = top; i < count; ++i) {
        total += static_cast<int>(SendMessage(kLbGetItemHeight, static_cast<WPARAM>(i), 0));
        if (total > pt.y) {
          item = static_cast<int>(i);
          break;
        }
      }
    }
  }
  if (item >= count) item = -1;
  if (item >= 0) {
    SCtlItemInfo info{};
    info.dis.itemID = static_cast<UINT>(item);
    SendMessage(kLbGetItemRect, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&info.dis.rcItem));
    info.dis.itemData = static_cast<ULONG_PTR>(SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(item), 0));
    const int n = static_cast<int>(QueryItem(1, &info));
    const RECT row = info.dis.rcItem;
    int x = 0;
    for (int i = 0; i < n; ++i) {
      info.nColumn = i;
      info.dis.rcItem = row;
      const int end = x + static_cast<int>(QueryItem(2, &info));
      // Half-open cells: x = 0 lies in the first column, a boundary in the column it starts.
      if (x <= pt.x && pt.x < end) {
        column = i;
        break;
      }
      x = end;
    }
  }
  *pItem = item;
  *pColumn = column;
}

void CCtlListBox::OnLButtonDown(UINT flags, CPoint pt) {
  SetFocus();
  int item = -1;
  int column = -1;
  HitTest(pt, &item, &column);
  OnItemClick(flags, pt, item, column);
  Default();
}

void CCtlListBox::OnLButtonDblClk(UINT flags, CPoint pt) {
  int item = -1;
  int column = -1;
  HitTest(pt, &item, &column);
  OnItemDblClick(flags, pt, item, column);
  Default();
}

void CCtlListBox::OnItemClick(UINT, POINT, int, int) {}

void CCtlListBox::OnItemDblClick(UINT, POINT, int, int) {}

LRESULT CCtlListBox::OnSetItemHeight(WPARAM wParam, LPARAM lParam) {
  const int wanted = std::max(static_cast<int>(LOWORD(lParam)), MeasureHeight());
  return DefWindowProc(kLbSetItemHeight, wParam, MAKELPARAM(wanted, 0));
}

LRESULT CCtlListBox::OnRecordMessage(WPARAM wParam, LPARAM lParam) {
  const MSG* msg = GetCurrentMessage();
  LRESULT r = 0;
  if (bItemRecords && CtlRecordMessage(this, kListRecordMsgs, msg->message, wParam, lParam, &r)) return r;
  return Default();
}

LRESULT CCtlListBox::OnCtlLoad(WPARAM, LPARAM) {
  LoadOwnValue();
  return 0;
}

LRESULT CCtlListBox::OnCtlStore(WPARAM, LPARAM) {
  StoreOwnValue();
  return 0;
}

BOOL CCtlListBox::OnSelChange() {
  StoreOwnValue();
  CtlPostDataChanged(this, CTL_CHANGE_EDIT);
  return FALSE;
}

// ---- The check list box ----

IMPLEMENT_DYNCREATE(CCtlCheckListBox, CCtlListBox)

CCtlCheckListBox::CCtlCheckListBox() : CCtlListBox(FALSE) {
#ifdef QV_CTL_HAVE_IMAGE_LIST
  auto images = std::make_unique<CCtlImageList>();
  images->CreateStripByName(u"IDB_QVLIB1_CHECKLISTBOX", 3);
  SetImageList(images.release(), TRUE);
#endif
}

void CCtlCheckListBox::SetCheck(int index, int state) {
  SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(state));
}

int CCtlCheckListBox::GetCheck(int index) {
  return static_cast<int>(SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}

int CCtlCheckListBox::GetColumnCount(SCtlItemInfo*) { return 2; }

BOOL CCtlCheckListBox::IsImageColumn(SCtlItemInfo* info) { return info->nColumn == 0; }

int CCtlCheckListBox::GetImageIndex(SCtlItemInfo* info) {
  return info->nColumn == 0 ? GetCheck(static_cast<int>(info->dis.itemID)) : 0;
}

void CCtlCheckListBox::OnItemClick(UINT, POINT, int item, int column) {
  if (item < 0 || column != 0) return;
  const int state = (GetCheck(item) + 1) % (bThreeState ? 3 : 2);
  SetCheck(item, state);
  RECT r{};
  SendMessage(kLbGetItemRect, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&r));
  InvalidateRect(m_hWnd, &r, TRUE);
  OnCheckChanged(item);
}
