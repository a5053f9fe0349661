// The grid's drop-down list bound to the edited cell's value.
#include "grid/CtlGridComboListBox.h"

#include "grid/CtlGridCtl.h"
#include "grid/CtlGridHandlers.h"
#include "util/MulString.h"

// Ties the popup list to the edited cell's binding. FillList gives each entry the item data that
// LoadValue later searches for and StoreValue writes back; with bItemData at 0 both go by the
// entry's text instead. CloseUp stores only on acceptance and hands the focus to the owner, while
// OnKillFocus ends the whole edit when the focus goes anywhere else. Drawing is offered to the
// owner's handler before the base list.
IMPLEMENT_DYNCREATE(CCtlGridComboListBox, CComboListBox)
IMPLEMENT_DYNCREATE(CCtlGridEditComboListBox, CCtlGridComboListBox)
IMPLEMENT_DYNCREATE(CCtlGridStatComboListBox, CCtlGridComboListBox)

BEGIN_MESSAGE_MAP(CCtlGridComboListBox, CComboListBox)
  ON_WM_SETFOCUS()
  ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

void CCtlGridComboListBox::StoreValue(CCtlVal v) {
  // With nothing chosen the value stays as it was.
  const int sel = GetCurSel();
  if (!v.IsBound() || sel < 0) return;
  if (bItemData) {
    v.SetInteger(static_cast<LONGLONG>(static_cast<INT_PTR>(GetItemData(sel))));
  } else {
    CStringW text;
    GetText(sel, text);
    v.SetText(text.GetString());
  }
}

void CCtlGridComboListBox::LoadValue(CCtlVal v) {
  // An empty or text variant matches no entry, so the current selection is left alone.
  if (!v.IsBound() || v.IsEmptyVariant() || v.IsTextVariant()) return;
  if (bItemData) {
    DWORD x = 0;
    v.GetUInt(&x);
    for (int i = 0; i < GetCount(); ++i)
      if (GetItemData(i) == static_cast<DWORD_PTR>(x)) {
        if (i != GetCurSel()) SetCurSel(i);
        return;
      }
    SetCurSel(-1);
  } else {
    CStringW text;
    v.GetText(text);
    if (SelectString(-1, text.GetString()) < 0) SetCurSel(-1);
  }
}

void CCtlGridComboListBox::FillList(int nStringId, const SCtlGridItemTable* pItemData) {
  if (nStringId <= 0) return;
  if (m_hWnd) SendMessage(WM_SETREDRAW, FALSE);
  RemoveAllItems();
  CMulString list;
  if (list.LoadString(static_cast<UINT>(nStringId), AfxGetResourceHandle())) {
    for (int i = 0; i < list.GetCount(); ++i) {
      const CStringW entry(list.GetAt(i), static_cast<int>(list.GetItemLength(i)));
      const int at = AddString(entry.GetString());
      // With 4 entries and a table of 3 values {10, 20, 30}, the entries get 10, 20, 30 and, past
      // the table's end, the index 3.
      const bool inTable = pItemData && pItemData->pItems && i < pItemData->nCount;
      SetItemData(at, inTable ? static_cast<DWORD_PTR>(static_cast<INT_PTR>(pItemData->pItems[i]))
                              : static_cast<DWORD_PTR>(i));
    }
  }
  if (m_hWnd) {
    SendMessage(WM_SETREDRAW, TRUE);
    Invalidate(TRUE);
  }
}

void CCtlGridComboListBox::CloseUp(BOOL bAccept) {
  if (bAccept) {
    StoreValue(val);
    if (pOwner && pOwner->m_hWnd) pOwner->Invalidate(TRUE);
  }
  // The focus goes to the owner before the list closes, so OnKillFocus sees the owner as the new
  // window and leaves the edit open.
  if (pOwner && pOwner->m_hWnd) pOwner->SetFocus();
  CComboListBox::CloseUp(bAccept);
}

void CCtlGridComboListBox::OnKillFocus(CWnd* pNew) {
  ShowWindow(SW_HIDE);
  if (pOwner && (!pNew || pNew->m_hWnd != pOwner->m_hWnd)) pOwner->EndEdit();
}

namespace {
void DrawThroughHandler(CCtlGridComboListBox* list, DRAWITEMSTRUCT* pItem) {
  CCtlGridCtl* owner = list->pOwner;
  if (owner && owner->pHandler && owner->pHandler->DrawListItem(owner, pItem)) return;
  list->CComboListBox::DrawItem(pItem);
}
}  // namespace

void CCtlGridEditComboListBox::DrawItem(DRAWITEMSTRUCT* pItem) { DrawThroughHandler(this, pItem); }
void CCtlGridStatComboListBox::DrawItem(DRAWITEMSTRUCT* pItem) { DrawThroughHandler(this, pItem); }
