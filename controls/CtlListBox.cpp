// The bound list box and the check list box.
#include "controls/CtlListBox.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/ui/SystemMetrics.h"
#include "util/WindowHelpers.h"

#include "controls/CtlImageList.h"

// Ties a list box's selection to a bound value and resolves mouse points to cells, with a variant
// that keeps a check state per item. The first Exchange attaches the window and fills it; later
// calls load or store the value. A mouse press goes through HitTest, which tries columns with
// CellRect, to OnItemClick and then to the system list box. The check list uses the item data as
// both state and image index.
IMPLEMENT_DYNAMIC(CCtlListBox, CListBox)

BEGIN_MESSAGE_MAP(CCtlListBox, CCtlItemControl<CListBox>)
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK()
  ON_MESSAGE(QV_WM_GETCELLRECT, OnGetCellRect)
  ON_CONTROL_REFLECT_EX(LBN_SELCHANGE, OnSelChange)
END_MESSAGE_MAP()

CCtlListBox::CCtlListBox(BOOL bRecords) : CCtlItemControl(bRecords) {}

BOOL CCtlListBox::Create(LPCWSTR, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                         LPVOID) {
  return CListBox::Create(u"LISTBOX", lpszWindowName, dwStyle, rect, pParentWnd, nID, nullptr);
}

// ---- Value and items ----

void CCtlListBox::FillItems(int listId, const int* table, int tableCount) {
  // A negative id and a null table fall back to the recorded ones independently. The count changes
  // with the table, since it describes that table.
  if (listId < 0) listId = nListID;
  if (!table) {
    table = pItemData;
    tableCount = nItemDataCount;
  }
  CtlFillFromStringList(this, LB_RESETCONTENT, LB_ADDSTRING, LB_SETITEMDATA, listId, table, tableCount);
}

void CCtlListBox::Exchange(CDataExchange* pDX, int nIDC, const CCtlVal& v, int mode, int listId, const int* table) {
  val = v;
  nDataMode = mode;
  Exchange(pDX, nIDC, listId, table);
}

void CCtlListBox::Exchange(CDataExchange* pDX, int nIDC, int listId, const int* table) {
  nListID = listId;
  pItemData = table;
  // With a window already there, the call just moves the value: to the variable when saving,
  // otherwise to the control, also when pDX is null.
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

// ---- Drawing ----

int CCtlListBox::RowColour(UINT state) {
  return !(state & ODS_SELECTED) ? COLOR_WINDOW : (state & ODS_FOCUS) ? COLOR_HIGHLIGHT : COLOR_BTNFACE;
}

void CCtlListBox::CellColours(UINT state, int item, COLORREF& text, COLORREF& back) {
  if (state & ODS_SELECTED) {
    const bool focus = (state & ODS_FOCUS) != 0;
    back = GetSysColor(focus ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
    text = GetSysColor(focus ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
  } else {
    back = GetSysColor(COLOR_WINDOW);
    // Grey is for unselected items alone; a disabled item that is selected keeps the selection's
    // text colour.
    const bool grey = !IsWindowEnabled() || !IsItemEnabled(item);
    text = grey ? RGB(128, 128, 128) : GetSysColor(COLOR_WINDOWTEXT);
  }
}

// ---- Hit testing ----

void CCtlListBox::HitTest(POINT pt, int* pItem, int* pColumn) {
  int item = -1;
  int column = -1;
  const LRESULT count = SendMessage(LB_GETCOUNT, 0, 0);
  const int top = static_cast<int>(SendMessage(LB_GETTOPINDEX, 0, 0));
  if (pt.y >= 0 && count > 0) {
    if (GetStyle() & LBS_OWNERDRAWFIXED) {
      const int h = static_cast<int>(SendMessage(LB_GETITEMHEIGHT, 0, 0));
      // With height 16, top index 5 and y 40, 40 / 16 + 5 gives item 7. The bound ignores
      // scrolling, so the result can pass the last item; the check against count below catches
      // that.
      if (h > 0 && pt.y < h * count) item = pt.y / h + top;
    } else {
      // Heights may differ, so they are summed from the first visible item: heights 10 and 20 with
      // y 15 give totals 10 and 30, hitting the second.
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
  // CellRect ends this loop by returning FALSE past the last column; the item then stands with
  // column -1.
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
    // Each width query starts from the full row. Columns lie end to end from 0: widths 16 and 100
    // put column 1 at 16 to 116.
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

// ---- Messages ----

LRESULT CCtlListBox::OnGetCellRect(WPARAM, LPARAM lParam) {
  auto* cell = reinterpret_cast<QvCellRect*>(lParam);
  return cell && CellRect(cell->row, cell->column, &cell->rect) ? TRUE : FALSE;
}

void CCtlListBox::OnLButtonDown(UINT flags, CPoint pt) {
  // Taking the focus first lets the window that loses it finish its handling before the hit test.
  // OnItemClick runs before Default, so the list box has not yet moved its selection for this
  // press.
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

LRESULT CCtlListBox::OnCtlLoad(WPARAM, LPARAM) {
  LoadOwnValue();
  return 0;
}

LRESULT CCtlListBox::OnCtlStore(WPARAM, LPARAM) {
  StoreOwnValue();
  return 0;
}

BOOL CCtlListBox::OnSelChange() {
  // Storing first means the variable is current when the posted notice arrives. FALSE lets the
  // parent receive LBN_SELCHANGE too.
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
  // Two states run 0, 1, 0 and three run 0, 1, 2, 0. A 2 left after three-state is switched off
  // becomes (2 + 1) % 2 = 1.
  const int state = (GetCheck(item) + 1) % (bThreeState ? 3 : 2);
  SetCheck(item, state);
  RECT r{};
  SendMessage(LB_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&r));
  // Setting item data does not repaint a list box, so the row is invalidated here. Direct callers
  // of SetCheck must do that themselves and get no OnCheckChanged.
  InvalidateRect(m_hWnd, &r, TRUE);
  OnCheckChanged(item);
}
