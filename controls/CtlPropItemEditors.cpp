// The property list's in-place editors and the handlers that open them.
#include "controls/CtlPropItemEditors.h"

namespace {

// The steps every handler takes after making its editor's window: the list's font, the value
// through the editor's own binding, the focus, and the list keeps the object.
template <class Editor>
void OpenEditor(CCtlPropListBox* pList, std::unique_ptr<Editor> editor) {
  // The editor must already have its window, binding and pList. Taking the focus makes a
  // previously focused editor store and end itself before SetEditor hands the new one to the list;
  // until then the unique_ptr owns it.
  editor->SendMessage(WM_SETFONT, static_cast<WPARAM>(pList->SendMessage(WM_GETFONT)), TRUE);
  editor->LoadOwnValue();
  editor->SetFocus();
  pList->SetEditor(editor.release());
}

// Ends the edit once: destroying the window makes it lose the focus again.
template <class Editor>
void StoreAndEndOnce(Editor* self, bool& ending) {
  if (ending) return;
  ending = true;
  // The value is read while the editor's window still exists, so it must come before EndEdit. The
  // flag is a member of the editor and is written again afterwards, so the object has to outlive
  // that call.
  self->StoreOwnValue();
  if (self->pList) self->pList->EndEdit(self);
  ending = false;
}

}  // namespace

IMPLEMENT_DYNAMIC(CCtlPropItemEdit, CCtlEdit)
IMPLEMENT_DYNAMIC(CCtlPropItemCombo, CCtlComboBox)
IMPLEMENT_DYNAMIC(CCtlPropItemCheckBox, CCtlCheckBox)

BEGIN_MESSAGE_MAP(CCtlPropItemEdit, CCtlEdit)
  ON_MESSAGE(WM_ACTIVATE, OnEndingMessage)
  ON_MESSAGE(WM_KILLFOCUS, OnEndingMessage)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CCtlPropItemCombo, CCtlComboBox)
  ON_MESSAGE(WM_ACTIVATE, OnEndingMessage)
  ON_MESSAGE(WM_KILLFOCUS, OnEndingMessage)
  ON_MESSAGE(WM_CLOSE, OnClose)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CCtlPropItemCheckBox, CCtlCheckBox)
  ON_MESSAGE(WM_ACTIVATE, OnEndingMessage)
  ON_MESSAGE(WM_KILLFOCUS, OnEndingMessage)
  ON_WM_KEYDOWN()
  ON_WM_PAINT()
END_MESSAGE_MAP()

void CCtlPropItemEdit::StoreAndEnd() { StoreAndEndOnce(this, ending_); }

LRESULT CCtlPropItemEdit::OnEndingMessage(WPARAM, LPARAM) {
  // The control finishes its own handling first, because StoreAndEnd may destroy the window; the
  // result is kept to be returned afterwards.
  const LRESULT r = Default();
  StoreAndEnd();
  return r;
}

void CCtlPropItemCombo::StoreAndEnd() { StoreAndEndOnce(this, ending_); }

void CCtlPropItemCombo::MeasureItem(LPMEASUREITEMSTRUCT mis) {
  CCtlComboBox::MeasureItem(mis);
  // Added to the height the base class sets, so the base call has to come first.
  mis->itemHeight += 1;
}

LRESULT CCtlPropItemCombo::OnEndingMessage(WPARAM, LPARAM) {
  const LRESULT r = Default();
  StoreAndEnd();
  return r;
}

CCtlPropItemCheckBox::~CCtlPropItemCheckBox() {
  if (hBitmap) DeleteObject(hBitmap);
}

void CCtlPropItemCheckBox::StoreAndEnd() { StoreAndEndOnce(this, ending_); }

LRESULT CCtlPropItemCheckBox::OnEndingMessage(WPARAM, LPARAM) {
  const LRESULT r = Default();
  StoreAndEnd();
  return r;
}

void CCtlPropItemCheckBox::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if ((nChar == VK_UP || nChar == VK_DOWN) && pList) {
    // Up and Down go to the list instead of the button. The lParam is rebuilt with the repeat
    // count low and the flags high: 1 and 0x150 give 0x01500001.
    pList->SendMessage(WM_KEYDOWN, nChar, MAKELPARAM(nRepCnt, nFlags));
    return;
  }
  Default();
}

void CCtlPropItemCheckBox::OnPaint() {
  CPaintDC dc(m_hWnd);
  RECT client{};
  GetClientRect(&client);
  // Loaded at the first paint and reused until the destructor deletes it.
  if (!hBitmap) hBitmap = CtlLoadCheckBoxStrip();
  CtlFillSysColour(dc, RECT{client.left, client.top, client.right, client.top + 1}, COLOR_WINDOWFRAME);
  CtlFillSysColour(dc, RECT{client.left, client.bottom - 1, client.right, client.bottom}, COLOR_BTNFACE);
  const bool checked = SendMessage(BM_GETCHECK, 0, 0) == BST_CHECKED;
  CtlDrawCheckBoxCell(dc, client, hBitmap, checked, COLOR_WINDOW);
}

// ---- The handlers that open them ----

void CCtlPropEditHandler::BeginEdit(CCtlPropListBox* pList, int index, RECT* pRect) {
  SCtlPropItem* rec = pList->GetItem(index);
  if (!rec) return;
  auto editor = std::make_unique<CCtlPropItemEdit>();
  // The binding must be in place before OpenEditor loads the value. If creating the window fails,
  // the early return frees the editor and the list is not told of it.
  editor->val = rec->val;
  editor->pList = pList;
  RECT r = *pRect;
  r.top += 3;
  if (!editor->CWnd::Create(u"EDIT", u"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, r, pList, 1)) return;
  OpenEditor(pList, std::move(editor));
}

void CCtlPropComboHandler::BeginEdit(CCtlPropListBox* pList, int index, RECT* pRect) {
  SCtlPropItem* rec = pList->GetItem(index);
  if (!rec) return;
  auto editor = std::make_unique<CCtlPropItemCombo>();
  editor->val = rec->val;
  editor->pList = pList;
  RECT r = *pRect;
  // Taken before the top moves, to add five rows for the drop-down part, which counts towards a
  // combo box's height: 40 to 58 becomes 38 to 148.
  const int height = r.bottom - r.top;
  r.top -= 2;
  r.bottom += 5 * height;
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS;
  if (!editor->CWnd::Create(u"COMBOBOX", u"", style, r, pList, 1)) return;
  // Set before OpenEditor loads the value, since a CBS_DROPDOWNLIST box can show just what is
  // among its items.
  editor->SetItemSource(rec->nDataMode, rec->nListID, rec->pItemData);
  OpenEditor(pList, std::move(editor));
}

void CCtlPropCheckBoxHandler::BeginEdit(CCtlPropListBox* pList, int index, RECT* pRect) {
  SCtlPropItem* rec = pList->GetItem(index);
  if (!rec) return;
  auto editor = std::make_unique<CCtlPropItemCheckBox>();
  editor->val = rec->val;
  editor->pList = pList;
  RECT r = *pRect;
  // One pixel more on each side makes room for the lines OnPaint draws: a cell from 40 to 58
  // becomes 39 to 59, with the lines in rows 39 and 58.
  r.top -= 1;
  r.bottom += 1;
  if (!editor->CWnd::Create(u"BUTTON", u"", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, r, pList, 1)) return;
  OpenEditor(pList, std::move(editor));
}
