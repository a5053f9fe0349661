// The bound combo box.
#include "controls/CtlComboBox.h"

#include <algorithm>

#include "util/WindowHelpers.h"

namespace {

// Combo-box messages, styles and notifications this class uses beyond the window system's own.
constexpr UINT kCbFindString = 0x014C;
constexpr UINT kCbSelectString = 0x014D;
constexpr UINT kCbSetItemHeight = 0x0153;
constexpr DWORD kCbsOwnerDrawFixed = 0x0010;
constexpr DWORD kCbsSort = 0x0100;
constexpr DWORD kCbsHasStrings = 0x0200;
constexpr UINT kCbnSelChange = 1;
constexpr UINT kCbnKillFocus = 4;
constexpr UINT kCbnEditChange = 5;
constexpr UINT kOdsSelected = 0x0001;
constexpr UINT kOdsFocus = 0x0010;

constexpr SCtlRecordMsgs kComboRecordMsgs{CB_ADDSTRING,  CB_INSERTSTRING, CB_GETITEMDATA,  CB_SETITEMDATA,
                                          CB_GETLBTEXT,  kCbFindString,   kCbSelectString, CB_FINDSTRINGEXACT,
                                          CB_SETCURSEL,  CB_GETCOUNT,     kCbsHasStrings,  kCbsSort};

CStringW ItemText(CWnd* combo, int item) {
  CStringW text;
  const LRESULT len = combo->SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(item), 0);
  if (len < 0) return text;
  combo->SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(text.GetBuffer(static_cast<int>(len) + 1)));
  text.ReleaseBuffer();
  return text;
}

}  // namespace

IMPLEMENT_DYNAMIC(CCtlComboBox, CWnd)

BEGIN_MESSAGE_MAP(CCtlComboBox, CWnd)
  ON_WM_CREATE()
  ON_MESSAGE(WM_SETFONT, OnSetFont)
  ON_MESSAGE(kCbSetItemHeight, OnSetItemHeight)
  ON_MESSAGE(CB_ADDSTRING, OnRecordMessage)
  ON_MESSAGE(CB_INSERTSTRING, OnRecordMessage)
  ON_MESSAGE(CB_GETITEMDATA, OnRecordMessage)
  ON_MESSAGE(CB_SETITEMDATA, OnRecordMessage)
  ON_MESSAGE(CB_GETLBTEXT, OnRecordMessage)
  ON_MESSAGE(kCbFindString, OnRecordMessage)
  ON_MESSAGE(kCbSelectString, OnRecordMessage)
  ON_MESSAGE(CB_FINDSTRINGEXACT, OnRecordMessage)
  ON_MESSAGE(WM_CTL_LOAD, OnCtlLoad)
  ON_MESSAGE(WM_CTL_STORE, OnCtlStore)
  ON_CONTROL_REFLECT_EX(kCbnSelChange, OnSelChange)
  ON_CONTROL_REFLECT_EX(kCbnKillFocus, OnKillFocusNotify)
  ON_CONTROL_REFLECT_EX(kCbnEditChange, OnEditChange)
END_MESSAGE_MAP()

CCtlComboBox::CCtlComboBox(BOOL bRecords) : bItemRecords(bRecords) { slots.pOwner = this; }

CCtlComboBox::~CCtlComboBox() {
  if (bOwnImageList) CtlDeleteImageList(pImageList);
  delete[] pColumnWidths;
  delete[] pColumnAligns;
}

BOOL CCtlComboBox::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  return CtlDispatchWndMsg<CWnd>(this, slots, message, wParam, lParam, pResult);
}

BOOL CCtlComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (CtlOwnerDrawNotify(this, bItemRecords, message, lParam, pResult)) return TRUE;
  return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

// ---- Value and items ----

void CCtlComboBox::SetItemSource(int mode, int listId, const int* table, int tableCount) {
  nDataMode = mode;
  nListID = listId;
  pItemData = table;
  nItemDataCount = table ? tableCount : -1;
  FillItems();
}

void CCtlComboBox::FillItems() {
  CtlFillFromStringList(this, CB_RESETCONTENT, CB_ADDSTRING, CB_SETITEMDATA, nListID, pItemData, nItemDataCount);
}

void CCtlComboBox::StoreValue(CCtlVal v) {
  if (!v.IsBound()) return;
  if (!IsDropDownList()) {
    CStringW text;
    GetWindowText(text);
    v.SetText(text);
    return;
  }
  if (nDataMode)
    v.SetInteger(-1);
  else
    v.SetText(u"");
  const LRESULT sel = SendMessage(CB_GETCURSEL, 0, 0);
  if (sel < 0) return;
  if (nDataMode)
    v.SetInteger(static_cast<LONGLONG>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(sel), 0)));
  else
    v.SetText(ItemText(this, static_cast<int>(sel)));
}

void CCtlComboBox::LoadValue(CCtlVal v) {
  if (!v.IsBound()) return;
  CStringW text;
  if (!IsDropDownList()) {
    v.GetText(text);
    CStringW shown;
    GetWindowText(shown);
    if (shown != text) SetWindowText(text);
  } else if (nDataMode) {
    const LRESULT found = CtlFindItemByValue(this, CB_GETCOUNT, CB_GETITEMDATA, v);
    if (found < 0 || SendMessage(CB_GETCURSEL, 0, 0) != found) SendMessage(CB_SETCURSEL, static_cast<WPARAM>(found), 0);
  } else {
    v.GetText(text);
    CtlSelectByText(this, CB_FINDSTRINGEXACT, CB_SETCURSEL, kCbSelectString, text);
  }
  Invalidate(TRUE);
}

void CCtlComboBox::Exchange(CDataExchange* pDX, int nID, const CCtlVal& v, int mode, int listId, const int* table) {
  val = v;
  Exchange(pDX, nID, mode, listId, table);
}

void CCtlComboBox::Exchange(CDataExchange* pDX, int nID, int mode, int listId, const int* table) {
  nDataMode = mode;
  nListID = listId;
  pItemData = table;
  nItemDataCount = -1;
  if (!m_hWnd) {
    CtlAttachDlgItem(pDX, nID, this);
    FillItems();
  } else if (pDX && pDX->m_bSaveAndValidate) {
    StoreOwnValue();
    if (!IsDropDownList()) Validate(pDX);
  } else {
    LoadOwnValue();
  }
}

// ---- Images, columns and records ----

CCtlImageList* CCtlComboBox::GetImageList() { return pImageList; }

CCtlImageList* CCtlComboBox::SetImageList(CCtlImageList* list, BOOL bOwn) {
  CCtlImageList* previous = pImageList;
  pImageList = list;
  bOwnImageList = bOwn;
  if (m_hWnd) UpdateItemHeight();
  return previous;
}

BOOL CCtlComboBox::IsItemEnabled(int item) {
  SCtlItemRec* rec = GetItemRecord(item);
  return rec ? rec->bEnabled != 0 : TRUE;
}

BOOL CCtlComboBox::EnableItem(int item, BOOL b) {
  SCtlItemRec* rec = GetItemRecord(item);
  if (!rec) return TRUE;
  const BOOL previous = rec->bEnabled;
  rec->bEnabled = b;
  return previous;
}

void* CCtlComboBox::GetItemUserData(int item) {
  SCtlItemRec* rec = GetItemRecord(item);
  return rec ? reinterpret_cast<BYTE*>(rec) + sizeof(SCtlItemRec) : nullptr;
}

BOOL CCtlComboBox::SetColumnWidths(int n, const int* table) {
  return CtlCopyIntTable(n, table, nColumnWidths, pColumnWidths);
}

BOOL CCtlComboBox::SetColumnAlignments(int n, const int* table) {
  return CtlCopyIntTable(n, table, nColumnAligns, pColumnAligns);
}

CStringW CCtlComboBox::GetColumnText(int item, int column) {
  CStringW piece;
  CtlCellPiece(ItemText(this, item), column, piece);
  return piece;
}

SCtlItemRec* CCtlComboBox::GetItemRecord(int item) {
  if (!bItemRecords || !m_hWnd) return nullptr;
  const LRESULT raw = DefWindowProc(CB_GETITEMDATA, static_cast<WPARAM>(item), 0);
  return raw == CB_ERR ? nullptr : reinterpret_cast<SCtlItemRec*>(raw);
}

SCtlItemRec* CCtlComboBox::NewItemRecord() {
  SCtlItemInfo info{};
  return CtlAllocItemRecord(static_cast<int>(QueryItem(15, &info)));
}

void CCtlComboBox::DeleteItemRecord(SCtlItemRec* p) { CtlFreeItemRecord(p); }

// ---- The item queries ----

LRESULT CCtlComboBox::QueryItem(UINT code, SCtlItemInfo* info) {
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
    case 12: FormatCellText(info); return 0;
    case 13: DrawRow(info); return 0;
    case 14: DrawCell(info); return 0;
    case 15: return GetItemRecordSize(info);
    default: return 0;
  }
}

int CCtlComboBox::GetColumnCount(SCtlItemInfo*) { return pColumnWidths && nColumnWidths > 0 ? nColumnWidths : 1; }

int CCtlComboBox::GetColumnWidth(SCtlItemInfo* info) {
  if (QueryItem(5, info)) {
    const int index = std::max(0, static_cast<int>(QueryItem(9, info)));
    return pImageList ? CtlImageSize(pImageList, index).cx + 2 : 0;
  }
  const RECT& r = info->dis.rcItem;
  return MulDiv(r.right - r.left, static_cast<int>(QueryItem(3, info)), 100);
}

int CCtlComboBox::GetColumnWidthPercent(SCtlItemInfo* info) {
  const int c = info->nColumn;
  return pColumnWidths && c >= 0 && c < nColumnWidths ? pColumnWidths[c] : 100;
}

int CCtlComboBox::QueryItemEnabled(SCtlItemInfo* info) {
  if (!bItemRecords || !info->pRec) return 1;
  return info->pRec->bEnabled;
}

BOOL CCtlComboBox::IsImageColumn(SCtlItemInfo*) { return FALSE; }

int CCtlComboBox::GetColumnAlignment(SCtlItemInfo* info) {
  const int c = info->nColumn;
  return pColumnAligns && c >= 0 && c < nColumnAligns ? pColumnAligns[c] : 0;
}

int CCtlComboBox::GetImageWidth(SCtlItemInfo* info) {
  return pImageList ? CtlImageSize(pImageList, static_cast<int>(QueryItem(9, info))).cx : 0;
}

int CCtlComboBox::GetImageHeight(SCtlItemInfo* info) {
  return pImageList ? CtlImageSize(pImageList, static_cast<int>(QueryItem(9, info))).cy : 0;
}

int CCtlComboBox::GetImageIndex(SCtlItemInfo*) { return -1; }

namespace {

CStringW CellPieceOf(CCtlComboBox* combo, const SCtlItemInfo* info) {
  CStringW piece;
  if (!(combo->GetStyle() & kCbsHasStrings)) return piece;
  CStringW text;
  const int item = static_cast<int>(info->dis.itemID);
  if (item < 0)
    combo->GetWindowText(text);
  else
    text = ItemText(combo, item);
  CtlCellPiece(text, info->nColumn, piece);
  return piece;
}

}  // namespace

void CCtlComboBox::GetCellText(SCtlItemInfo* info) {
  if (!info->pszText || info->cchText <= 0) return;
  CtlCopyCellText(info->pszText, info->cchText, CellPieceOf(this, info));
}

int CCtlComboBox::GetCellTextLength(SCtlItemInfo* info) { return CellPieceOf(this, info).GetLength(); }

void CCtlComboBox::FormatCellText(SCtlItemInfo* info) {
  if (!info->pszText || info->pszText[0] != 0x0001) return;
  DWORD number = static_cast<DWORD>(info->dis.itemData);
  CCtlVal temp(&number, val.nDecimals, val.nUnitKind, val.pConv);
  CStringW valueText;
  temp.GetText(valueText);
  const CStringW result = CtlApplyStringFormat(info->pszText + 1, valueText);
  if (result.GetLength() + 1 > info->cchText) {
    CtlFreeTextBuffer(info->pszText);
    info->cchText = result.GetLength() + 1;
    info->pszText = CtlNewTextBuffer(info->cchText);
  }
  CtlCopyCellText(info->pszText, info->cchText, result);
}

int CCtlComboBox::GetItemRecordSize(SCtlItemInfo*) { return 0; }

// ---- Drawing ----

void CCtlComboBox::DrawItem(LPDRAWITEMSTRUCT dis) {
  SCtlItemInfo info{};
  info.dis = *dis;
  QueryItem(13, &info);
}

void CCtlComboBox::DrawRow(SCtlItemInfo* info) {
  const int n = static_cast<int>(QueryItem(1, info));
  const RECT row = info->dis.rcItem;
  const int x = static_cast<int>(info->dis.itemID) >= 0 ? CtlDrawRowCells(this, info, n, 2, 14) : row.left;
  const UINT state = info->dis.itemState;
  CtlFillSysColour(info->dis.hDC, RECT{x, row.top, row.right, row.bottom},
                   (state & kOdsSelected) ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  if (state & kOdsFocus) DrawFocusRect(info->dis.hDC, &row);
}

void CCtlComboBox::DrawCell(SCtlItemInfo* info) {
  const UINT state = info->dis.itemState;
  const bool selected = (state & kOdsSelected) != 0;
  const bool disabled = !IsWindowEnabled() || !IsItemEnabled(static_cast<int>(info->dis.itemID));
  const COLORREF back = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  COLORREF text = disabled ? RGB(128, 128, 128) : GetSysColor(COLOR_WINDOWTEXT);
  if (selected) text = GetSysColor(COLOR_HIGHLIGHTTEXT);
  if (text == back) text = RGB(192, 192, 192);
  CCtlCellColours colours(info->dis.hDC, text, back);
  CtlDrawCellContent(this, info, kCtlComboQueries, static_cast<int>(QueryItem(1, info)));
}

int CCtlComboBox::MeasureHeight() { return CtlMeasureItemHeight(m_hWnd, pImageList); }

void CCtlComboBox::MeasureItem(LPMEASUREITEMSTRUCT mis) { mis->itemHeight = static_cast<UINT>(MeasureHeight()); }

int CCtlComboBox::CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }

void CCtlComboBox::DeleteItem(LPDELETEITEMSTRUCT) {}

void CCtlComboBox::UpdateItemHeight() {
  if ((GetStyle() & (kCbsOwnerDrawFixed | kCbsHasStrings)) == (kCbsOwnerDrawFixed | kCbsHasStrings))
    SendMessage(kCbSetItemHeight, 0, MeasureHeight());
}

// ---- Messages ----

int CCtlComboBox::OnCreate(LPCREATESTRUCT) {
  if (Default() == -1) return -1;
  UpdateItemHeight();
  return 0;
}

LRESULT CCtlComboBox::OnSetFont(WPARAM, LPARAM) {
  const LRESULT r = Default();
  UpdateItemHeight();
  return r;
}

LRESULT CCtlComboBox::OnSetItemHeight(WPARAM wParam, LPARAM lParam) {
  const int wanted = std::max(static_cast<int>(LOWORD(lParam)), MeasureHeight());
  return DefWindowProc(kCbSetItemHeight, wParam, MAKELPARAM(wanted, 0));
}

LRESULT CCtlComboBox::OnRecordMessage(WPARAM wParam, LPARAM lParam) {
  const MSG* msg = GetCurrentMessage();
  LRESULT r = 0;
  if (bItemRecords && CtlRecordMessage(this, kComboRecordMsgs, msg->message, wParam, lParam, &r)) return r;
  return Default();
}

LRESULT CCtlComboBox::OnCtlLoad(WPARAM wParam, LPARAM) {
  LoadValue(wParam ? *reinterpret_cast<const CCtlVal*>(wParam) : val);
  return 0;
}

LRESULT CCtlComboBox::OnCtlStore(WPARAM wParam, LPARAM) {
  StoreValue(wParam ? *reinterpret_cast<const CCtlVal*>(wParam) : val);
  return 0;
}

BOOL CCtlComboBox::OnSelChange() {
  if (IsDropDownList()) {
    StoreOwnValue();
    CtlPostDataChanged(this, CTL_CHANGE_EDIT);
  }
  return FALSE;
}

BOOL CCtlComboBox::OnKillFocusNotify() {
  if (!IsDropDownList()) {
    StoreOwnValue();
    CtlPostDataChanged(this, CTL_CHANGE_COMBO_TEXT);
  }
  return FALSE;
}

BOOL CCtlComboBox::OnEditChange() {
  if (bImmediate && !IsDropDownList()) {
    StoreOwnValue();
    CtlPostDataChanged(this, CTL_CHANGE_COMBO_TEXT);
  }
  return FALSE;
}
