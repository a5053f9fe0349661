// The bound list box and the check list box.
#include "controls/CtlListBox.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/ui/SystemMetrics.h"
#include "util/WindowHelpers.h"

#include "controls/CtlImageList.h"

namespace {

constexpr SCtlRecordMsgs kListRecordMsgs{LB_ADDSTRING,  LB_INSERTSTRING, LB_GETITEMDATA,     LB_SETITEMDATA,
                                         LB_GETTEXT,    LB_FINDSTRING,   LB_SELECTSTRING,    LB_FINDSTRINGEXACT,
                                         LB_SETCURSEL,  LB_GETCOUNT,     LBS_HASSTRINGS,     LBS_SORT};

}  // namespace

IMPLEMENT_DYNAMIC(CCtlListBox, CListBox)

BEGIN_MESSAGE_MAP(CCtlListBox, CListBox)
  ON_WM_CREATE()
  ON_MESSAGE(WM_SETFONT, OnSetFont)
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK()
  ON_MESSAGE(LB_SETITEMHEIGHT, OnSetItemHeight)
  ON_MESSAGE(LB_ADDSTRING, OnRecordMessage)
  ON_MESSAGE(LB_INSERTSTRING, OnRecordMessage)
  ON_MESSAGE(LB_GETITEMDATA, OnRecordMessage)
  ON_MESSAGE(LB_SETITEMDATA, OnRecordMessage)
  ON_MESSAGE(LB_GETTEXT, OnRecordMessage)
  ON_MESSAGE(LB_FINDSTRING, OnRecordMessage)
  ON_MESSAGE(LB_SELECTSTRING, OnRecordMessage)
  ON_MESSAGE(LB_FINDSTRINGEXACT, OnRecordMessage)
  ON_MESSAGE(WM_CTL_LOAD, OnCtlLoad)
  ON_MESSAGE(QV_WM_DESCRIBECONTENT, OnDescribeContent)
  ON_MESSAGE(QV_WM_GETCELLRECT, OnGetCellRect)
  ON_MESSAGE(WM_CTL_STORE, OnCtlStore)
  ON_CONTROL_REFLECT_EX(LBN_SELCHANGE, OnSelChange)
END_MESSAGE_MAP()

CCtlListBox::CCtlListBox(BOOL bRecords)
    : CCtlItemColumns(bRecords, {kCtlListQueryCodes, LBS_HASSTRINGS, LB_GETTEXTLEN, LB_GETTEXT}) {}

CCtlListBox::~CCtlListBox() = default;

BOOL CCtlListBox::Create(LPCWSTR, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                         LPVOID) {
  return CListBox::Create(u"LISTBOX", lpszWindowName, dwStyle, rect, pParentWnd, nID, nullptr);
}

BOOL CCtlListBox::CtlCreate(CWnd* pParent, SCtlCreateDat& dat, const RECT& rc) {
  auto* self = static_cast<CCtlListBox*>(dat.pWnd);
  self->val = dat.val;
  if (!CtlCreateSystemControl(pParent, dat, rc, u"LISTBOX", u"", WS_EX_CLIENTEDGE)) return FALSE;
  // aParam[2], when given, is the number of entries of the item-data table aParam[1].
  self->SetItemSource(static_cast<int>(dat.aParam[0]), dat.nTextID, reinterpret_cast<const int*>(dat.aParam[1]),
                      dat.aParam[2] > 0 ? static_cast<int>(dat.aParam[2]) : -1);
  return TRUE;
}

// ---- Value and items ----

void CCtlListBox::SetItemSource(int mode, int listId, const int* table, int tableCount) {
  nDataMode = mode;
  nListID = listId;
  pItemData = table;
  nItemDataCount = table ? tableCount : -1;
  FillItems(-1, nullptr);
}

void CCtlListBox::FillItems(int listId, const int* table, int tableCount) {
  if (listId < 0) listId = nListID;
  if (!table) {
    table = pItemData;
    tableCount = nItemDataCount;
  }
  CtlFillFromStringList(this, LB_RESETCONTENT, LB_ADDSTRING, LB_SETITEMDATA, listId, table, tableCount);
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
    v.SetText(CtlItemText(this, LB_GETTEXTLEN, LB_GETTEXT, static_cast<int>(sel)));
  }
}

void CCtlListBox::LoadValue(CCtlVal v) {
  if (!v.IsBound()) return;
  if (!nDataMode) {
    CStringW text;
    v.GetText(text);
    CtlSelectByText(this, LB_FINDSTRINGEXACT, LB_SETCURSEL, LB_SELECTSTRING, text);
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
  CCtlImageList* previous = ReplaceImageList(p, bOwn);
  if (m_hWnd) UpdateItemHeight();
  return previous;
}

BOOL CCtlListBox::IsItemEnabled(int index) {
  return CtlRecordIsEnabled(GetItemRecord(index));
}

BOOL CCtlListBox::EnableItem(int index, BOOL b) {
  return CtlSetRecordEnabled(GetItemRecord(index), b);
}

void* CCtlListBox::GetItemUserData(int index) {
  return CtlRecordUserData(GetItemRecord(index));
}

BOOL CCtlListBox::SetColumnWidths(int n, const int* table) { return SetWidths(n, table); }

BOOL CCtlListBox::SetColumnAlignments(int n, const int* table) { return SetAligns(n, table); }

CStringW CCtlListBox::GetColumnText(int index, int column) {
  CStringW piece;
  if (GetStyle() & LBS_HASSTRINGS) CtlCellPiece(CtlItemText(this, LB_GETTEXTLEN, LB_GETTEXT, index), column, piece);
  return piece;
}

SCtlItemRec* CCtlListBox::GetItemRecord(int index) {
  if (!bItemRecords || !m_hWnd) return nullptr;
  const LRESULT raw = DefWindowProc(LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
  return raw == LB_ERR ? nullptr : reinterpret_cast<SCtlItemRec*>(raw);
}

SCtlItemRec* CCtlListBox::NewItemRecord() {
  SCtlItemInfo info{};
  return CtlAllocItemRecord(static_cast<int>(Query(ECtlItemQuery::ItemRecordSize, &info)));
}

void CCtlListBox::DeleteItemRecord(SCtlItemRec* p) { CtlFreeItemRecord(p); }

// ---- Drawing ----

void CCtlListBox::DrawItem(LPDRAWITEMSTRUCT dis) {
  SCtlItemInfo info{};
  info.dis = *dis;
  Query(ECtlItemQuery::DrawRow, &info);
}

void CCtlListBox::DrawRow(SCtlItemInfo* info) {
  const int n = static_cast<int>(Query(ECtlItemQuery::ColumnCount, info));
  const RECT row = info->dis.rcItem;
  const int x = static_cast<int>(info->dis.itemID) >= 0 ? CtlDrawRowCells(this, info, n) : row.left;
  const UINT state = info->dis.itemState;
  const int colour = !(state & ODS_SELECTED) ? COLOR_WINDOW : (state & ODS_FOCUS) ? COLOR_HIGHLIGHT : COLOR_BTNFACE;
  CtlFillSysColour(info->dis.hDC, RECT{x, row.top, row.right, row.bottom}, colour);
  if (state & ODS_FOCUS) DrawFocusRect(info->dis.hDC, &row);
}

void CCtlListBox::DrawCell(SCtlItemInfo* info) {
  const UINT state = info->dis.itemState;
  COLORREF back;
  COLORREF text;
  if (state & ODS_SELECTED) {
    const bool focus = (state & ODS_FOCUS) != 0;
    back = GetSysColor(focus ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
    text = GetSysColor(focus ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
  } else {
    back = GetSysColor(COLOR_WINDOW);
    const bool grey = !IsWindowEnabled() || !IsItemEnabled(static_cast<int>(info->dis.itemID));
    text = grey ? RGB(128, 128, 128) : GetSysColor(COLOR_WINDOWTEXT);
  }
  CCtlCellColours colours(info->dis.hDC, text, back);
  CtlDrawCellContent(this, info, static_cast<int>(Query(ECtlItemQuery::ColumnCount, info)));
}

int CCtlListBox::MeasureHeight() { return CtlMeasureItemHeight(m_hWnd, pImageList); }

void CCtlListBox::MeasureItem(LPMEASUREITEMSTRUCT mis) { mis->itemHeight = static_cast<UINT>(MeasureHeight()); }

int CCtlListBox::CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }

void CCtlListBox::DeleteItem(LPDELETEITEMSTRUCT) {}

void CCtlListBox::UpdateItemHeight() {
  if (HasStyle(LBS_OWNERDRAWFIXED | LBS_HASSTRINGS)) SendMessage(LB_SETITEMHEIGHT, 0, CtlRowHeight(this, ODT_LISTBOX));
}

BOOL CCtlListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (CtlOwnerDrawNotify(this, bItemRecords, message, lParam, pResult)) return TRUE;
  return CListBox::OnChildNotify(message, wParam, lParam, pResult);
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
  const int top = static_cast<int>(SendMessage(LB_GETTOPINDEX, 0, 0));
  if (pt.y >= 0 && count > 0) {
    if (GetStyle() & LBS_OWNERDRAWFIXED) {
      const int h = static_cast<int>(SendMessage(LB_GETITEMHEIGHT, 0, 0));
      if (h > 0 && pt.y < h * count) item = pt.y / h + top;
    } else {
      int total = 0;
      for (LRESULT i = top; i < count; ++i) {
        total += static_cast<int>(SendMessage(LB_GETITEMHEIGHT, static_cast<WPARAM>(i), 0));
        if (total > pt.y) {
          item = static_cast<int>(i);
          break;
        }
      }
    }
  }
  if (item >= count) item = -1;
  for (int i = 0; item >= 0; ++i) {
    RECT cell{};
    if (!CellRect(item, i, &cell)) break;
    // Open cells: a point on a column boundary (the list's left edge included) hits none.
    if (cell.left < pt.x && pt.x < cell.right) {
      column = i;
      break;
    }
  }
  *pItem = item;
  *pColumn = column;
}

BOOL CCtlListBox::CellRect(int item, int column, RECT* pRect) {
  const LRESULT count = SendMessage(LB_GETCOUNT, 0, 0);
  if (item < 0 || item >= count || column < 0) return FALSE;
  SCtlItemInfo info{};
  info.dis.itemID = static_cast<UINT>(item);
  SendMessage(LB_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&info.dis.rcItem));
  info.dis.itemData = static_cast<ULONG_PTR>(SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(item), 0));
  const int n = static_cast<int>(Query(ECtlItemQuery::ColumnCount, &info));
  const RECT row = info.dis.rcItem;
  int x = 0;
  for (int i = 0; i < n; ++i) {
    info.nColumn = i;
    info.dis.rcItem = row;
    const int end = x + static_cast<int>(Query(ECtlItemQuery::ColumnWidth, &info));
    if (i == column) {
      *pRect = RECT{x, row.top, end, row.bottom};
      return TRUE;
    }
    x = end;
  }
  return FALSE;
}

LRESULT CCtlListBox::OnGetCellRect(WPARAM, LPARAM lParam) {
  auto* cell = reinterpret_cast<QvCellRect*>(lParam);
  return cell && CellRect(cell->row, cell->column, &cell->rect) ? TRUE : FALSE;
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
  const int wanted = std::max(static_cast<int>(LOWORD(lParam)), CtlRowHeight(this, ODT_LISTBOX));
  return DefWindowProc(LB_SETITEMHEIGHT, wParam, MAKELPARAM(wanted, 0));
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
  auto images = std::make_unique<CCtlImageList>();
  images->CreateStripByName(u"IDB_QVLIB1_CHECKLISTBOX", 3);
  SetImageList(images.release(), TRUE);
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
  SendMessage(LB_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&r));
  InvalidateRect(m_hWnd, &r, TRUE);
  OnCheckChanged(item);
}

// The picture's description of the control: its items' cells and the selection.
LRESULT CCtlListBox::OnDescribeContent(WPARAM, LPARAM lParam) {
  if (!lParam) return FALSE;
  *reinterpret_cast<std::string*>(lParam) =
      CtlDescribeItems(this, LB_GETCOUNT, LB_GETITEMDATA, LB_GETCURSEL, LB_GETTEXTLEN, LB_GETTEXT,
                       LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE, "rows");
  return TRUE;
}
