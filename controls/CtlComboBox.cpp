// The bound combo box.
#include "controls/CtlComboBox.h"

#include <algorithm>

#include "platform/ui/SystemMetrics.h"
#include "util/WindowHelpers.h"

namespace {

constexpr SCtlRecordMsgs kComboRecordMsgs{CB_ADDSTRING,  CB_INSERTSTRING, CB_GETITEMDATA,  CB_SETITEMDATA,
                                          CB_GETLBTEXT,  CB_FINDSTRING,   CB_SELECTSTRING, CB_FINDSTRINGEXACT,
                                          CB_SETCURSEL,  CB_GETCOUNT,     CBS_HASSTRINGS,  CBS_SORT};


}  // namespace

IMPLEMENT_DYNAMIC(CCtlComboBox, CComboBox)

BEGIN_MESSAGE_MAP(CCtlComboBox, CComboBox)
  ON_WM_CREATE()
  ON_MESSAGE(WM_SETFONT, OnSetFont)
  ON_MESSAGE(CB_SETITEMHEIGHT, OnSetItemHeight)
  ON_MESSAGE(CB_ADDSTRING, OnRecordMessage)
  ON_MESSAGE(CB_INSERTSTRING, OnRecordMessage)
  ON_MESSAGE(CB_GETITEMDATA, OnRecordMessage)
  ON_MESSAGE(CB_SETITEMDATA, OnRecordMessage)
  ON_MESSAGE(CB_GETLBTEXT, OnRecordMessage)
  ON_MESSAGE(CB_FINDSTRING, OnRecordMessage)
  ON_MESSAGE(CB_SELECTSTRING, OnRecordMessage)
  ON_MESSAGE(CB_FINDSTRINGEXACT, OnRecordMessage)
  ON_MESSAGE(WM_CTL_LOAD, OnCtlLoad)
  ON_MESSAGE(QV_WM_DESCRIBECONTENT, OnDescribeContent)
  ON_MESSAGE(WM_CTL_STORE, OnCtlStore)
  ON_CONTROL_REFLECT_EX(CBN_SELCHANGE, OnSelChange)
  ON_CONTROL_REFLECT_EX(CBN_KILLFOCUS, OnKillFocusNotify)
  ON_CONTROL_REFLECT_EX(CBN_EDITCHANGE, OnEditChange)
END_MESSAGE_MAP()

CCtlComboBox::CCtlComboBox(BOOL bRecords)
    : CCtlItemColumns(bRecords, {kCtlComboQueryCodes, CBS_HASSTRINGS, CB_GETLBTEXTLEN, CB_GETLBTEXT}) {}

CCtlComboBox::~CCtlComboBox() = default;

BOOL CCtlComboBox::CtlCreate(CWnd* pParent, SCtlCreateDat& dat, const RECT& rc) {
  auto* self = static_cast<CCtlComboBox*>(dat.pWnd);
  self->val = dat.val;
  if (!CtlCreateSystemControl(pParent, dat, rc, u"COMBOBOX", u"")) return FALSE;
  // aParam[2], when given, is the number of entries of the item-data table aParam[1].
  self->SetItemSource(static_cast<int>(dat.aParam[0]), dat.nTextID, reinterpret_cast<const int*>(dat.aParam[1]),
                      dat.aParam[2] > 0 ? static_cast<int>(dat.aParam[2]) : -1);
  return TRUE;
}

BOOL CCtlComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (CtlOwnerDrawNotify(this, bItemRecords, message, lParam, pResult)) return TRUE;
  return CComboBox::OnChildNotify(message, wParam, lParam, pResult);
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
    v.SetText(CtlItemText(this, CB_GETLBTEXTLEN, CB_GETLBTEXT, static_cast<int>(sel)));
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
    CtlSelectByText(this, CB_FINDSTRINGEXACT, CB_SETCURSEL, CB_SELECTSTRING, text);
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
  CCtlImageList* previous = ReplaceImageList(list, bOwn);
  if (m_hWnd) UpdateItemHeight();
  return previous;
}

BOOL CCtlComboBox::IsItemEnabled(int item) {
  return CtlRecordIsEnabled(GetItemRecord(item));
}

BOOL CCtlComboBox::EnableItem(int item, BOOL b) {
  return CtlSetRecordEnabled(GetItemRecord(item), b);
}

void* CCtlComboBox::GetItemUserData(int item) {
  return CtlRecordUserData(GetItemRecord(item));
}

BOOL CCtlComboBox::SetColumnWidths(int n, const int* table) { return SetWidths(n, table); }

BOOL CCtlComboBox::SetColumnAlignments(int n, const int* table) { return SetAligns(n, table); }

CStringW CCtlComboBox::GetColumnText(int item, int column) {
  CStringW piece;
  CtlCellPiece(CtlItemText(this, CB_GETLBTEXTLEN, CB_GETLBTEXT, item), column, piece);
  return piece;
}

SCtlItemRec* CCtlComboBox::GetItemRecord(int item) {
  if (!bItemRecords || !m_hWnd) return nullptr;
  const LRESULT raw = DefWindowProc(CB_GETITEMDATA, static_cast<WPARAM>(item), 0);
  return raw == CB_ERR ? nullptr : reinterpret_cast<SCtlItemRec*>(raw);
}

SCtlItemRec* CCtlComboBox::NewItemRecord() {
  SCtlItemInfo info{};
  return CtlAllocItemRecord(static_cast<int>(Query(ECtlItemQuery::ItemRecordSize, &info)));
}

void CCtlComboBox::DeleteItemRecord(SCtlItemRec* p) { CtlFreeItemRecord(p); }

// ---- The item query only the combo asks ----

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

// ---- Drawing ----

void CCtlComboBox::DrawItem(LPDRAWITEMSTRUCT dis) {
  SCtlItemInfo info{};
  info.dis = *dis;
  Query(ECtlItemQuery::DrawRow, &info);
}

void CCtlComboBox::DrawRow(SCtlItemInfo* info) {
  const int n = static_cast<int>(Query(ECtlItemQuery::ColumnCount, info));
  const RECT row = info->dis.rcItem;
  const int x = static_cast<int>(info->dis.itemID) >= 0 ? CtlDrawRowCells(this, info, n) : row.left;
  const UINT state = info->dis.itemState;
  CtlFillSysColour(info->dis.hDC, RECT{x, row.top, row.right, row.bottom},
                   (state & ODS_SELECTED) ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  if (state & ODS_FOCUS) DrawFocusRect(info->dis.hDC, &row);
}

void CCtlComboBox::DrawCell(SCtlItemInfo* info) {
  const UINT state = info->dis.itemState;
  const bool selected = (state & ODS_SELECTED) != 0;
  const bool disabled = !IsWindowEnabled() || !IsItemEnabled(static_cast<int>(info->dis.itemID));
  const COLORREF back = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  COLORREF text = disabled ? RGB(128, 128, 128) : GetSysColor(COLOR_WINDOWTEXT);
  if (selected) text = GetSysColor(COLOR_HIGHLIGHTTEXT);
  if (text == back) text = RGB(192, 192, 192);
  CCtlCellColours colours(info->dis.hDC, text, back);
  CtlDrawCellContent(this, info, static_cast<int>(Query(ECtlItemQuery::ColumnCount, info)));
}

int CCtlComboBox::MeasureHeight() { return CtlMeasureItemHeight(m_hWnd, pImageList); }

void CCtlComboBox::MeasureItem(LPMEASUREITEMSTRUCT mis) { mis->itemHeight = static_cast<UINT>(MeasureHeight()); }

int CCtlComboBox::CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }

void CCtlComboBox::DeleteItem(LPDELETEITEMSTRUCT) {}

void CCtlComboBox::UpdateItemHeight() {
  if ((GetStyle() & (CBS_OWNERDRAWFIXED | CBS_HASSTRINGS)) == (CBS_OWNERDRAWFIXED | CBS_HASSTRINGS))
    SendMessage(CB_SETITEMHEIGHT, 0, CtlRowHeight(this, ODT_COMBOBOX));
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
  const int wanted = std::max(static_cast<int>(LOWORD(lParam)), CtlRowHeight(this, ODT_COMBOBOX));
  return DefWindowProc(CB_SETITEMHEIGHT, wParam, MAKELPARAM(wanted, 0));
}

LRESULT CCtlComboBox::OnRecordMessage(WPARAM wParam, LPARAM lParam) {
  const MSG* msg = GetCurrentMessage();
  LRESULT r = 0;
  if (bItemRecords && CtlRecordMessage(this, kComboRecordMsgs, msg->message, wParam, lParam, &r)) return r;
  return Default();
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

// The picture's description of the control: its items' cells and the selection.
LRESULT CCtlComboBox::OnDescribeContent(WPARAM, LPARAM lParam) {
  if (!lParam) return FALSE;
  *reinterpret_cast<std::string*>(lParam) =
      CtlDescribeItems(this, CB_GETCOUNT, CB_GETITEMDATA, CB_GETCURSEL, CB_GETLBTEXTLEN, CB_GETLBTEXT,
                       CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE, "items");
  return TRUE;
}
