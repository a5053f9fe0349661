// The property list box, its row handlers' drawing and texts.
#include "controls/CtlPropListBox.h"

#include <algorithm>

#include "util/MulString.h"

namespace {

// Keeps labelled values as list rows, draws them and opens an editor over the value cell of the
// chosen row. AddRow ties a record to the list item it adds, and GetItem turns an index back into
// that record for drawing, texts and editing. GetHandler finds the code that serves a row; what a
// handler declines falls back to the list's own drawing or the binding's text. Focus, selection,
// scrolling and clicks lead to BeginEdit, which stores and closes the open editor before the next
// one opens. nCurItem, pEditor and bBusy carry the editing state between these calls.
CCtlPropItemHandler* SharedHandler(INT_PTR kind) {
  // One instance per kind for the whole module, made on first use.
  static CCtlPropEditHandler edit;
  static CCtlPropComboHandler combo;
  static CCtlPropCheckBoxHandler check;
  switch (kind) {
    case 1: return &edit;
    case 2: return &combo;
    case 3: return &check;
    default: return nullptr;
  }
}

void FillBand(HDC dc, int l, int t, int r, int b, int colour) { CtlFillSysColour(dc, RECT{l, t, r, b}, colour); }

}  // namespace

IMPLEMENT_DYNAMIC(CCtlPropItemHandler, CObject)
IMPLEMENT_DYNAMIC(CCtlPropEditHandler, CCtlPropItemHandler)
IMPLEMENT_DYNAMIC(CCtlPropComboHandler, CCtlPropItemHandler)
IMPLEMENT_DYNAMIC(CCtlPropCheckBoxHandler, CCtlPropItemHandler)
IMPLEMENT_DYNCREATE(CCtlPropListBox, CCtlListBox)

BEGIN_MESSAGE_MAP(CCtlPropListBox, CCtlListBox)
  ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
  ON_WM_SETFOCUS()
  ON_CONTROL_REFLECT_EX(LBN_SELCHANGE, OnSelChangeEdit)
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_MESSAGE(WM_VSCROLL, OnVScroll)
END_MESSAGE_MAP()

CCtlPropListBox::CCtlPropListBox() : CCtlListBox(FALSE) {}

CCtlPropListBox::~CCtlPropListBox() = default;

// ---- Rows ----

int CCtlPropListBox::AddRow(int nLabelID, INT_PTR kind, const CCtlVal& v, int nValue, void* pUser) {
  CStringW label;
  if (nLabelID > 0) label.LoadString(static_cast<UINT>(nLabelID));
  // make_unique zeroes the members not set here, so a row that is not a combo has no data mode,
  // list or table.
  auto rec = std::make_unique<SCtlPropItem>();
  rec->nKind = kind;
  rec->val = v;
  rec->nValue = nValue;
  rec->pUser = pUser;
  const LRESULT index = SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label.GetString()));
  // A negative index is the list box's error code; it goes back to the caller, and the record is
  // freed on return.
  if (index < 0) return static_cast<int>(index);
  SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rec.get()));
  // Moving the pointer does not move the record, so the address stored as item data stays valid,
  // also when the vector grows.
  m_rows.push_back(std::move(rec));
  return static_cast<int>(index);
}

int CCtlPropListBox::AddEditItem(int nLabelID, const CCtlVal& v, int nValue, void* pUser) {
  return AddRow(nLabelID, 1, v, nValue, pUser);
}

int CCtlPropListBox::AddCheckItem(int nLabelID, const CCtlVal& v, int nValue, void* pUser) {
  return AddRow(nLabelID, 3, v, nValue, pUser);
}

int CCtlPropListBox::AddComboItem(int nLabelID, const CCtlVal& v, int nValue, void* pUser, int mode, int listId,
                                  const int* table) {
  const int index = AddRow(nLabelID, 2, v, nValue, pUser);
  // After a failed add the index is negative, GetItem gives null and the error code is passed on
  // unchanged.
  if (SCtlPropItem* rec = GetItem(index)) {
    rec->nDataMode = mode;
    rec->nListID = listId;
    rec->pItemData = table;
  }
  return index;
}

int CCtlPropListBox::AddHandlerItem(int nLabelID, const CCtlVal& v, int nValue, void* pUser,
                                    CCtlPropItemHandler* pHandler) {
  return AddRow(nLabelID, reinterpret_cast<INT_PTR>(pHandler), v, nValue, pUser);
}

// The item data is only compared with the records in m_rows and not dereferenced before a match.
// Null means no such item, no data or foreign data.
SCtlPropItem* CCtlPropListBox::GetItem(int index) {
  const LRESULT data = SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
  if (data == LB_ERR || data == 0) return nullptr;
  // Only records this list made count as rows: item data set by others is not a row.
  auto* rec = reinterpret_cast<SCtlPropItem*>(data);
  for (const auto& row : m_rows)
    if (row.get() == rec) return rec;
  return nullptr;
}

void CCtlPropListBox::DeleteItem(LPDELETEITEMSTRUCT dis) {
  auto* rec = reinterpret_cast<SCtlPropItem*>(dis->itemData);
  // This has to come before the erase, because GetItem no longer knows the record once it has left
  // m_rows.
  if (rec && nCurItem >= 0 && GetItem(nCurItem) == rec) nCurItem = -1;
  std::erase_if(m_rows, [rec](const std::unique_ptr<SCtlPropItem>& row) { return row.get() == rec; });
}

// A kind of 1, 2 or 3 selects a shared handler; another value is itself the handler's address. A
// kind of 0 therefore gives null, which callers must check.
CCtlPropItemHandler* CCtlPropListBox::GetHandler(SCtlPropItem* rec) {
  if (!rec) return nullptr;
  if (CCtlPropItemHandler* shared = SharedHandler(rec->nKind)) return shared;
  return reinterpret_cast<CCtlPropItemHandler*>(rec->nKind);
}

// The value cell starts where column 0 ends: with a row from 0 to 200 and widths of 120 and 80 it
// spans 120 to 200, in client coordinates.
CRect CCtlPropListBox::GetValueRect(int index) {
  CRect row;
  SendMessage(LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&row));
  SCtlItemInfo info{};
  info.dis.itemID = static_cast<UINT>(index);
  info.dis.rcItem = row;
  info.nColumn = 0;
  const int w0 = static_cast<int>(Query(ECtlItemQuery::ColumnWidth, &info));
  info.nColumn = 1;
  info.dis.rcItem = row;
  const int w1 = static_cast<int>(Query(ECtlItemQuery::ColumnWidth, &info));
  row.left += w0;
  row.right = row.left + w1;
  return row;
}

// ---- Editors ----

void CCtlPropListBox::SetEditor(CWnd* p) {
  pRetiredEditor = std::move(pEditor);
  pEditor.reset(p);
}

// Destroys the window but leaves the object in pEditor, so code that uses the editor tests m_hWnd
// as well as the pointer. With no current row, a later BeginEdit can open the same row again.
void CCtlPropListBox::EndEdit(CWnd* p) {
  if (p && p->m_hWnd) p->DestroyWindow();
  nCurItem = -1;
}

void CCtlPropListBox::BeginEdit(int index) {
  const BOOL wasBusy = bBusy;
  // Destroying or creating an editor can move the focus to the list; the flag stops OnSetFocus
  // from starting another edit meanwhile. The old value is put back at the end because calls can
  // nest.
  bBusy = TRUE;
  if (index != nCurItem) {
    if (nCurItem >= 0 && pEditor && pEditor->m_hWnd) {
      // The store must come first, since the editor's content is gone once its window is
      // destroyed.
      pEditor->SendMessage(WM_CTL_STORE, 0, 0);
      EndEdit(pEditor.get());
    }
    SCtlPropItem* rec = GetItem(index);
    CCtlPropItemHandler* handler = GetHandler(rec);
    if (rec && handler) {
      CRect r = GetValueRect(index);
      // Leaves the cell's top and bottom pixel lines, drawn by DrawCell, uncovered: a row from 20
      // to 40 gets an editor from 21 to 39.
      r.top += 1;
      r.bottom -= 1;
      handler->BeginEdit(this, index, &r);
      nCurItem = index;
    }
  }
  bBusy = wasBusy;
}

void CCtlPropListBox::BeginEditOfSelection() {
  const LRESULT sel = SendMessage(LB_GETCURSEL, 0, 0);
  if (sel >= 0) BeginEdit(static_cast<int>(sel));
}

// ---- Queries and drawing ----

void CCtlPropListBox::MeasureItem(LPMEASUREITEMSTRUCT mis) {
  CCtlListBox::MeasureItem(mis);
  // Rows are 1.6 times the base height, rounded to the nearest pixel: 15 becomes 24 and 13 becomes
  // 21.
  mis->itemHeight = static_cast<UINT>(MulDiv(static_cast<int>(mis->itemHeight), 160, 100));
}

// The caller's width table counts only when both the pointer and the count are set; otherwise
// there are two columns, split 60 to 40.
int CCtlPropListBox::GetColumnCount(SCtlItemInfo*) { return pColumnWidths && nColumnWidths > 0 ? nColumnWidths : 2; }

int CCtlPropListBox::GetColumnWidthPercent(SCtlItemInfo* info) {
  if (pColumnWidths && nColumnWidths > 0) return CCtlListBox::GetColumnWidthPercent(info);
  return info->nColumn == 0 ? 60 : 40;
}

void CCtlPropListBox::GetCellText(SCtlItemInfo* info) {
  if (info->nColumn == 0) {
    CCtlListBox::GetCellText(info);
    return;
  }
  if (!info->pszText || info->cchText <= 0) return;
  SCtlPropItem* rec = GetItem(static_cast<int>(info->dis.itemID));
  if (!rec) {
    info->pszText[0] = 0;
    return;
  }
  CCtlPropItemHandler* handler = GetHandler(rec);
  // The handler has the first say; on FALSE the bound value's own text is shown.
  if (handler && handler->GetValueText(this, info)) return;
  CStringW text;
  rec->val.GetText(text);
  CtlCopyCellText(info->pszText, info->cchText, text);
}

int CCtlPropListBox::GetCellTextLength(SCtlItemInfo* info) {
  // The value's length is not measured: columns other than 0 report 64 whatever they hold.
  return info->nColumn == 0 ? CCtlListBox::GetCellTextLength(info) : 64;
}

void CCtlPropListBox::DrawRow(SCtlItemInfo* info) {
  const int n = static_cast<int>(Query(ECtlItemQuery::ColumnCount, info));
  const RECT row = info->dis.rcItem;
  // An item ID of -1 means there is no row to draw, so the fill below starts at the left edge and
  // covers the whole rectangle.
  const int x = static_cast<int>(info->dis.itemID) >= 0 ? CtlDrawRowCells(this, info, n) : row.left;
  CtlFillSysColour(info->dis.hDC, RECT{x, row.top, row.right, row.bottom},
                   (info->dis.itemState & ODS_SELECTED) ? COLOR_WINDOW : COLOR_BTNFACE);
}

void CCtlPropListBox::DrawCell(SCtlItemInfo* info) {
  HDC dc = info->dis.hDC;
  const int item = static_cast<int>(info->dis.itemID);
  SCtlPropItem* rec = GetItem(item);
  CCtlPropItemHandler* handler = GetHandler(rec);
  const COLORREF oldText = GetTextColor(dc);
  const COLORREF oldBack = GetBkColor(dc);
  const bool disabled = !IsWindowEnabled() || !IsItemEnabled(item);
  const bool selected = (info->dis.itemState & ODS_SELECTED) != 0;
  const RECT cell = info->dis.rcItem;
  FillBand(dc, cell.left, cell.top, cell.right, cell.top + 1, selected ? COLOR_WINDOWFRAME : COLOR_BTNHIGHLIGHT);
  // A row without a handler, or a handler that returns FALSE, gets the standard cell; the handler
  // receives the full cell rectangle.
  if (!handler || !handler->DrawValue(this, info)) {
    const COLORREF back = GetSysColor(selected ? COLOR_WINDOW : COLOR_BTNFACE);
    const COLORREF text = selected && disabled ? RGB(128, 128, 128) : GetSysColor(COLOR_WINDOWTEXT);
    CCtlCellColours colours(dc, text, back);
    // The content is kept off the one-pixel lines at top and bottom; info gets its full rectangle
    // back afterwards because the caller still holds it.
    info->dis.rcItem = RECT{cell.left, cell.top + 1, cell.right, cell.bottom - 1};
    DrawCellContent(info);
    info->dis.rcItem = cell;
  }
  FillBand(dc, cell.left, cell.bottom - 1, cell.right, cell.bottom, selected ? COLOR_BTNFACE : COLOR_BTNSHADOW);
  SetTextColor(dc, oldText);
  SetBkColor(dc, oldBack);
}

// ---- Messages ----

LRESULT CCtlPropListBox::OnEraseBkgnd(WPARAM wParam, LPARAM) {
  RECT client{};
  GetClientRect(&client);
  FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_BTNFACE));
  return TRUE;
}

void CCtlPropListBox::OnSetFocus(CWnd*) {
  Default();
  // While bBusy is set, the focus change is a side effect of a click or an editor switch, and
  // opening an editor here would interfere.
  if (bBusy || SendMessage(LB_GETCOUNT, 0, 0) <= 0) return;
  // LB_SETCURSEL sends no LBN_SELCHANGE, so the edit has to be started explicitly below.
  if (SendMessage(LB_GETCURSEL, 0, 0) < 0) SendMessage(LB_SETCURSEL, 0, 0);
  BeginEditOfSelection();
}

BOOL CCtlPropListBox::OnSelChangeEdit() {
  BeginEditOfSelection();
  // FALSE lets the notification go on to the parent window as well.
  return FALSE;
}

void CCtlPropListBox::OnLButtonDown(UINT flags, CPoint pt) {
  const BOOL wasBusy = bBusy;
  // The click may give the list the focus before the selection has moved; without the flag
  // OnSetFocus would open the previously selected row.
  bBusy = TRUE;
  CCtlListBox::OnLButtonDown(flags, pt);
  bBusy = wasBusy;
}

void CCtlPropListBox::OnLButtonUp(UINT flags, CPoint pt) {
  Default();
  int item = -1;
  int column = -1;
  HitTest(pt, &item, &column);
  if (column != 1 || !pEditor) return;
  // Does nothing if this row is already being edited. It can also replace or close the editor,
  // hence the second check of pEditor.
  BeginEdit(item);
  if (!pEditor || !pEditor->m_hWnd) return;
  POINT at = pt;
  MapWindowPoints(pEditor.get(), &at, 1);
  const LPARAM where = MAKELPARAM(at.x, at.y);
  // The click is replayed inside the editor, in its own coordinates, so one click both opens and
  // operates it. The button is already up, so MK_LBUTTON is added for the press.
  pEditor->SendMessage(WM_LBUTTONDOWN, flags | MK_LBUTTON, where);
  pEditor->SendMessage(WM_LBUTTONUP, flags, where);
}

LRESULT CCtlPropListBox::OnVScroll(WPARAM, LPARAM) {
  const LRESULT r = Default();
  BeginEditOfSelection();
  return r;
}

// ---- Handlers ----

BOOL CCtlPropComboHandler::GetValueText(CCtlPropListBox* pList, SCtlItemInfo* info) {
  SCtlPropItem* rec = pList->GetItem(static_cast<int>(info->dis.itemID));
  if (!rec || !info->pszText || info->cchText <= 0) return FALSE;
  CStringW text;
  if (rec->nDataMode) {
    // Without a string list the number cannot be translated, and FALSE lets the list show it as it
    // is.
    if (rec->nListID == 0) return FALSE;
    CMulString parts;
    parts.LoadString(static_cast<UINT>(rec->nListID), nullptr);
    DWORD index = 0;
    rec->val.GetUInt(&index);
    // The bound value is a zero-based index: with three strings, 1 shows the second and 3 leaves
    // the cell blank.
    if (index < static_cast<DWORD>(parts.GetCount())) text = parts.GetAt(static_cast<int>(index));
  } else {
    rec->val.GetText(text);
  }
  CtlCopyCellText(info->pszText, info->cchText, text);
  return TRUE;
}

CCtlPropCheckBoxHandler::~CCtlPropCheckBoxHandler() {
  if (hBitmap) DeleteObject(hBitmap);
}

BOOL CCtlPropCheckBoxHandler::DrawValue(CCtlPropListBox* pList, SCtlItemInfo* info) {
  if (info->nColumn != 1) return FALSE;
  SCtlPropItem* rec = pList->GetItem(static_cast<int>(info->dis.itemID));
  // After a failed load the handle stays null, so the next draw tries again and this one goes on
  // without an image.
  if (!hBitmap) hBitmap = CtlLoadCheckBoxStrip();
  DWORD value = 0;
  if (rec) rec->val.GetUInt(&value);
  const bool selected = (info->dis.itemState & ODS_SELECTED) != 0;
  CtlDrawCheckBoxCell(info->dis.hDC, info->dis.rcItem, hBitmap, value != 0, selected ? COLOR_WINDOW : COLOR_BTNFACE);
  return TRUE;
}

// The caller owns the bitmap and must release it with DeleteObject.
HBITMAP CtlLoadCheckBoxStrip() { return LoadBitmapW(AfxGetResourceHandle(), u"IDB_QVLIB1_CHECKBOX"); }

void CtlDrawCheckBoxCell(HDC dc, const RECT& cell, HBITMAP strip, bool checked, int bandColour, bool centred) {
  const RECT rect{cell.left, cell.top + 1, cell.right, cell.bottom - 1};
  BITMAP bm{};
  // Without a usable strip a 39 by 13 bitmap is assumed, which keeps the box at 13 by 13.
  if (!strip || !GetObjectW(strip, sizeof bm, &bm)) bm = BITMAP{0, 39, 13, 0, 1, 1, nullptr};
  // The strip holds three images (clear, ticked, indeterminate); the list uses the first two.
  const int w = bm.bmWidth / 3;
  const int h = bm.bmHeight;
  // A cell from (100, 20) to (180, 40) with 13-pixel images gets its box at (102, 23) to (115,
  // 36); the two frames widen it to (100, 21) to (117, 38).
  RECT box{centred ? (rect.left + rect.right - w) / 2 : rect.left + 2, (rect.top + rect.bottom - h) / 2, 0, 0};
  box.right = box.left + w;
  box.bottom = box.top + h;
  if (strip) {
    // A monochrome strip takes the destination's text and background colours.
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, strip);
    const COLORREF oldText = SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    const COLORREF oldBack = SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    BitBlt(dc, box.left, box.top, w, h, memory, checked ? w : 0, 0, SRCCOPY);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
    // The strip must be out of the memory DC before that is deleted; it still belongs to the
    // caller.
    SelectObject(memory, old);
    DeleteDC(memory);
  }
  RECT inner = box;
  InflateRect(&inner, 1, 1);
  DrawEdge(dc, &inner, BDR_SUNKENINNER, BF_RECT);
  RECT outer = inner;
  InflateRect(&outer, 1, 1);
  DrawEdge(dc, &outer, BDR_SUNKENOUTER, BF_RECT);
  // Four bands surround the outer frame, so the finished box is not painted over.
  FillBand(dc, rect.left, rect.top, rect.right, outer.top, bandColour);
  FillBand(dc, rect.left, outer.bottom, rect.right, rect.bottom, bandColour);
  FillBand(dc, rect.left, outer.top, outer.left, outer.bottom, bandColour);
  FillBand(dc, outer.right, outer.top, rect.right, outer.bottom, bandColour);
}
