// The driver's property list.
#include "ui/CtlDrvPropListBox.h"

#include "controls/CtlMessages.h"

IMPLEMENT_DYNCREATE(CCtlDrvPropListBox, CCtlPropListBox)

namespace {

constexpr int kCheckColumn = 2;

void FillBand(HDC dc, int l, int t, int r, int b, int colour) { CtlFillSysColour(dc, RECT{l, t, r, b}, colour); }

}  // namespace

CCtlDrvPropListBox::~CCtlDrvPropListBox() {
  // The strip stays null when no check was ever painted, so there may be nothing to release here.
  if (hCheckBitmap) DeleteObject(hCheckBitmap);
}

int CCtlDrvPropListBox::GetColumnCount(SCtlItemInfo*) { return 3; }

int CCtlDrvPropListBox::GetColumnWidthPercent(SCtlItemInfo* info) {
  // The shares add up to 100 (55 + 39 + 6), so widening one column means narrowing another.
  switch (info->nColumn) {
    case 0: return 55;
    case 1: return 39;
    case 2: return 6;
    default: return 0;
  }
}

int CCtlDrvPropListBox::QueryItemEnabled(SCtlItemInfo*) { return 1; }

// Columns 0 and 1 are left to the base class. The check column is painted here in three parts: a
// one-pixel top line, the middle with the check or a plain band, and a one-pixel bottom line, with
// colours that depend on the selection.
void CCtlDrvPropListBox::DrawCell(SCtlItemInfo* info) {
  if (info->nColumn != kCheckColumn) {
    CCtlPropListBox::DrawCell(info);
    return;
  }
  HDC dc = info->dis.hDC;
  const RECT cell = info->dis.rcItem;
  const bool selected = (info->dis.itemState & ODS_SELECTED) != 0;
  const int band = selected ? COLOR_WINDOW : COLOR_BTNFACE;
  FillBand(dc, cell.left, cell.top, cell.right, cell.top + 1, selected ? COLOR_WINDOWFRAME : COLOR_BTNHIGHLIGHT);
  SCtlPropItem* rec = GetItem(static_cast<int>(info->dis.itemID));
  const int* state = rec ? static_cast<const int*>(rec->pUser) : nullptr;
  if (state) {
    if (!hCheckBitmap) hCheckBitmap = CtlLoadCheckBoxStrip();
    CtlDrawCheckBoxCell(dc, cell, hCheckBitmap, *state != 0, band, true);
  } else {
    FillBand(dc, cell.left, cell.top + 1, cell.right, cell.bottom - 1, band);
  }
  FillBand(dc, cell.left, cell.bottom - 1, cell.right, cell.bottom, selected ? COLOR_BTNFACE : COLOR_BTNSHADOW);
}

BOOL CCtlDrvPropListBox::QueryEdit() {
  int allowed = 1;
  // The parent answers by writing through a pointer to this local, so the message must be sent,
  // not posted: the variable is gone once the method returns.
  if (CWnd* parent = GetParent()) parent->SendMessage(WM_DRV_QUERYEDIT, reinterpret_cast<WPARAM>(&allowed), 0);
  return allowed != 0;
}

void CCtlDrvPropListBox::BeginEdit(int index) {
  if (QueryEdit()) CCtlPropListBox::BeginEdit(index);
}

void CCtlDrvPropListBox::EndEdit(CWnd* p) {
  // The editor ends the edit again as it is destroyed: one closing, one notice.
  if (m_bEnding) {
    CCtlPropListBox::EndEdit(p);
    return;
  }
  // Read before the base class closes the editor, so ending an edit when none was open reports
  // nothing.
  const bool open = nCurItem >= 0;
  // While this is set, a nested call takes the branch above and reaches the base class without
  // posting a second notice.
  m_bEnding = true;
  CCtlPropListBox::EndEdit(p);
  m_bEnding = false;
  if (open) CtlPostDataChanged(this, CTL_CHANGE_DIRECT);
}

void CCtlDrvPropListBox::OnItemClick(UINT, POINT, int item, int column) {
  // The parent is asked last, so clicks outside the check column do not send it a query.
  if (item < 0 || column != kCheckColumn || !QueryEdit()) return;
  SCtlPropItem* rec = GetItem(item);
  int* state = rec ? static_cast<int*>(rec->pUser) : nullptr;
  if (!state) return;
  *state = *state == 0 ? 1 : 0;
  RECT r{};
  SendMessage(LB_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&r));
  InvalidateRect(m_hWnd, &r, TRUE);
  CtlPostDataChanged(this, CTL_CHANGE_DIRECT);
}
