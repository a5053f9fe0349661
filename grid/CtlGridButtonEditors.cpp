// The grid's button editors: the button helper, the inner edit, the edit-based and read-only
// editors with their drop-down and dialog buttons, and the lone dialog button.
#include "grid/CtlGridButtonEditors.h"

#include <algorithm>

#include "grid/CtlGridCapture.h"
#include "grid/CtlGridHandlers.h"
#include "util/MulString.h"

// Provides the in-place editors of grid cells whose handler offers a text field, a drop-down list
// or a dialog. On creation an editor places its button faces from what the handler reports, then
// makes the inner edit and the hidden list, which both work on the editor's val. A mouse press
// goes to the button helper, whose capture loop decides whether it counts; after that the list or
// the handler's dialog runs. The counters nLoading, nClosing, nDropBusy and nBusy are raised
// around steps that rewrite text or move the focus; the first three keep the resulting
// notifications from being taken for the user's own actions.
IMPLEMENT_DYNAMIC(CCtlGridButtonHelper, CObject)
IMPLEMENT_DYNCREATE(CCtlGridComboEdit, CCtlEdit)
IMPLEMENT_DYNCREATE(CCtlGridEditBase, CCtlGridCtl)
IMPLEMENT_DYNCREATE(CCtlGridStatBase, CCtlGridCtl)
IMPLEMENT_DYNCREATE(CCtlGridButton, CCtlGridStatBase)

void CtlGridCloseListWithEditor(CComboListBox* list) {
  if (!list || !list->m_hWnd) return;
  // A list that is still tracking holds the mouse capture, so it gives that up before it is
  // hidden.
  if (::GetCapture() == list->m_hWnd) ::ReleaseCapture();
  list->ShowWindow(SW_HIDE);
}

// The list goes below w only if its bottom stays short of the screen height, otherwise above. On a
// 768 high screen, w from 680 to 700 with h 100 would reach 800, so the list takes 580 to 680.
RECT CtlGridDropRect(const RECT& w, int h) {
  if (w.bottom + h < GetSystemMetrics(SM_CYSCREEN)) return RECT{w.left, w.bottom, w.right, w.bottom + h};
  return RECT{w.left, w.top - h, w.right, w.top};
}

namespace {

// The two button faces at the right of an editor of width x height: the dialog button at the
// far right when the handler has one, the drop-down button left of it when it has a list.
void PlaceButtons(CCtlGridCtl* editor, CCtlGridButtonHelper& drop, CCtlGridButtonHelper& dialog, RECT& text,
                  int width, int height) {
  // A missing button keeps a rectangle of zero width, which painting skips and PtInRect never
  // hits. With width 100 and b 16, both buttons give dialog 84..100, drop 68..84 and text 0..68;
  // without a dialog button the drop-down moves to 84..100.
  const int b = CtlGridButtonWidth();
  const RECT client{0, 0, width, height};
  dialog.nKind = 2;
  dialog.rcButton = RECT{client.right, client.top, client.right, client.bottom};
  if (editor->pHandler && editor->pHandler->HasDialogButton()) dialog.rcButton.left = width - b;
  drop.nKind = 1;
  drop.rcButton = RECT{dialog.rcButton.left, client.top, dialog.rcButton.left, client.bottom};
  if (editor->pHandler && editor->pHandler->ListClass()) drop.rcButton.left -= b;
  text = RECT{client.left, client.top, drop.rcButton.left, client.bottom};
}

// Makes the editor's drop-down list: a hidden popup that draws with the editor's font.
std::unique_ptr<CCtlGridComboListBox> MakeList(CCtlGridCtl* editor) {
  // Callers must accept null: an editor without a list still works, only its drop-down does
  // nothing.
  auto list = CtlGridMakeFromClass<CCtlGridComboListBox>(editor->pHandler ? editor->pHandler->ListClass() : nullptr);
  if (!list) return nullptr;
  list->pOwner = editor;
  if (!list->Create(WS_CHILD | WS_CLIPSIBLINGS | WS_BORDER)) return nullptr;
  list->hFont = editor->hFont;
  // Parameters 1 to 3 mean the same here as in CCtlGridComboEdit::StoreValue: 2 is the string
  // resource with the entries, 3 the table that turns an entry's index into its number.
  list->bItemData = editor->args.v[1] != 0;
  list->val = editor->val;
  list->FillList(static_cast<int>(editor->args.v[2]), reinterpret_cast<const SCtlGridItemTable*>(editor->args.v[3]));
  list->LoadValue(list->val);
  return list;
}

// Shows the list under the editor and lets the user pick; TRUE when an entry was taken.
BOOL RunDropDown(CCtlGridCtl* editor, CCtlGridComboListBox* list, CCtlGridButtonHelper& drop, CPoint point,
                 CWnd* focusTarget) {
  const int h = list->GetIdealHeight();
  RECT w{};
  editor->GetWindowRect(&w);
  const RECT at = CtlGridDropRect(w, h);
  list->SetWindowPos(nullptr, at.left, at.top, at.right - at.left, at.bottom - at.top, SWP_NOZORDER | SWP_NOACTIVATE);
  // Shown without activation, so that opening the list does not by itself take the focus from the
  // editor.
  list->ShowWindow(SW_SHOWNA);
  ::SetWindowPos(list->m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  RECT client{};
  list->GetClientRect(&client);
  ::MapWindowPoints(list->m_hWnd, editor->m_hWnd, reinterpret_cast<LPPOINT>(&client), 2);
  // Track compares mouse points in the editor's client coordinates, so the drop area has to be
  // converted to them first.
  drop.rcDrop = client;
  // The inner edit loses the focus to its own editor here, which its OnKillFocus does not treat as
  // the end of editing.
  if (focusTarget) focusTarget->SetFocus();
  BOOL ok = FALSE;
  // The press on the button comes first; only when Track accepts it does the list take over the
  // mouse.
  if (drop.Track(point)) {
    ok = list->TrackPopup();
    list->CloseUp(ok);
  } else {
    list->CloseUp(FALSE);
  }
  // An empty area keeps a later press from ending on the place where this list was.
  drop.rcDrop = RECT{0, 0, 0, 0};
  return ok;
}

}  // namespace

// ---- The button helper ----

CCtlGridButtonHelper::~CCtlGridButtonHelper() {
  // The helper owns both bitmaps; Draw loads each one the first time its kind of button is
  // painted.
  if (bmpCombo) DeleteObject(bmpCombo);
  if (bmpDialog) DeleteObject(bmpDialog);
}

void CCtlGridButtonHelper::Draw(HDC hdc, const COLORREF* colors, int) {
  RECT r = rcButton;
  const COLORREF oldBack = GetBkColor(hdc), oldText = GetTextColor(hdc);
  if (bFillBorder) {
    InflateRect(&r, -2, -2);
    SetBkColor(hdc, colors[4]);
    CCtlGridDataHandler::FillRectFrame(hdc, rcButton, r);
  }
  // Two one-pixel rings make the bevel, and the pressed state swaps raised for sunken in both.
  const UINT inner = bPressed ? BDR_SUNKENINNER : BDR_RAISEDINNER, outer = bPressed ? BDR_SUNKENOUTER : BDR_RAISEDOUTER;
  DrawEdge(hdc, &r, inner, BF_TOPLEFT);
  DrawEdge(hdc, &r, outer, BF_BOTTOMRIGHT);
  InflateRect(&r, -1, -1);
  DrawEdge(hdc, &r, outer, BF_TOPLEFT);
  DrawEdge(hdc, &r, inner, BF_BOTTOMRIGHT);
  InflateRect(&r, -1, -1);
  SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(hdc, GetSysColor(COLOR_BTNFACE));
  HBITMAP image = nullptr;
  if (nKind == 1) {
    if (!bmpCombo) bmpCombo = CCtlGridDataHandler::LoadLibraryBitmap(u"IDB_QVLIB1_COMBOBTN");
    image = bmpCombo;
  } else if (nKind == 2) {
    if (!bmpDialog) bmpDialog = CCtlGridDataHandler::LoadLibraryBitmap(u"IDB_QVLIB1_DIALOGBTN");
    image = bmpDialog;
  }
  CCtlGridDataHandler::DrawStripImage(hdc, r, image, 1, 0, POINT{-1, -1});
  SetBkColor(hdc, oldBack);
  SetTextColor(hdc, oldText);
}

void CCtlGridButtonHelper::Repaint() {
  if (!pOwner || !pOwner->m_hWnd) return;
  ::InvalidateRect(pOwner->m_hWnd, &rcButton, TRUE);
  // Painting at once lets the button face follow the mouse during the capture loop.
  pOwner->UpdateWindow();
}

// Returns TRUE when the press counts. A cancelled loop leaves result at FALSE, because only the
// mouse branches below set it.
BOOL CCtlGridButtonHelper::Track(POINT) {
  BOOL result = FALSE;
  if (!pOwner || !pOwner->m_hWnd) return FALSE;
  HWND owner = pOwner->m_hWnd;
  ::SetCapture(owner);
  bPressed = !bPressed;
  Repaint();
  // The button shows pressed while the mouse is over it; the release (or, for the drop-down
  // button, reaching the drop-down area) ends the press. Esc, the capture lost or WM_QUIT end it
  // unpressed.
  CtlGridRunCapture(owner, [&](const MSG& msg) {
    if (msg.message != WM_MOUSEMOVE && msg.message != WM_LBUTTONUP) return ECtlCaptureStep::kDispatch;
    // The casts keep the sign: with the capture held, a point left of or above the window is
    // negative, and 0xFFFF has to read as -1, not 65535.
    POINT p{static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam))};
    if (msg.hwnd != owner) ::MapWindowPoints(msg.hwnd, owner, &p, 1);
    bPressed = PtInRect(&rcButton, p);
    Repaint();
    // Dragging from the button into the open list ends the press with the mouse button still down,
    // so the list can go on with the same drag.
    if (nKind == 1 && PtInRect(&rcDrop, p)) {
      result = TRUE;
      return ECtlCaptureStep::kEnd;
    }
    if (msg.message == WM_LBUTTONUP) {
      // The drop-down button accepts a release anywhere, so a plain click opens the list; the
      // dialog button needs the release over its face.
      result = nKind == 1 || bPressed;
      return ECtlCaptureStep::kEnd;
    }
    return ECtlCaptureStep::kTaken;
  });
  bPressed = 0;
  // The capture may have gone to another window meanwhile, and that one must keep it.
  if (::GetCapture() == owner) ::ReleaseCapture();
  Repaint();
  return result;
}

// ---- The inner edit ----

BEGIN_MESSAGE_MAP(CCtlGridComboEdit, CCtlEdit)
  ON_WM_KILLFOCUS()
  ON_CONTROL_REFLECT_EX(EN_CHANGE, OnChange)
  ON_WM_KEYDOWN()
  ON_MESSAGE(WM_GETDLGCODE, OnGetDlgCodeMsg)
END_MESSAGE_MAP()

void CCtlGridComboEdit::StoreValue(CCtlVal v) {
  if (!v.IsBound() || !pOwner) return;
  const CStringW text = CtlWindowText(m_hWnd);
  // An empty variant with no text typed stays empty instead of turning into an empty string.
  if (v.IsEmptyVariant() && text.IsEmpty()) return;
  const SCtlGridHandlerArgs& args = pOwner->args;
  // For a list cell the typed text is looked up among the entries and its number is stored. With
  // entries Low and High and the table {10, 20}, High stores 20; without a table, or with one of a
  // single item, it stores the index 1. Text that matches no entry falls through to the plain text
  // store.
  if (args.v[1] && args.v[2]) {
    CMulString list;
    if (list.LoadString(static_cast<UINT>(args.v[2]), AfxGetResourceHandle())) {
      const auto* table = reinterpret_cast<const SCtlGridItemTable*>(args.v[3]);
      for (int i = 0; i < list.GetCount(); ++i) {
        if (CStringW(list.GetAt(i), static_cast<int>(list.GetItemLength(i))) != text) continue;
        const bool inTable = table && table->pItems && i < table->nCount;
        v.SetInteger(inTable ? table->pItems[i] : i);
        return;
      }
    }
  }
  // A number cell refuses text that makes no number: the value keeps its last number.
  if (CtlGridAcceptsText(v, text.GetString())) v.SetText(text.GetString());
}

void CCtlGridComboEdit::LoadValue(CCtlVal v) {
  if (!v.IsBound() || !pOwner || !pOwner->pHandler) return;
  // Setting the window text raises EN_CHANGE, and OnChange would store the formatted text back
  // into the value; the counter stops that.
  ++nLoading;
  CStringW shown;
  CCtlVal source = v;
  if (v.IsTextVariant()) {
    v.GetText(shown);
    // The handler formats a local copy of the text. The new value points at shown, so shown must
    // live until Format returns.
    source = CCtlVal(&shown);
  }
  CStringW text;
  pOwner->pHandler->Format(source, &text, pOwner->args);
  CtlSetTextIfChanged(m_hWnd, text);
  --nLoading;
}

BOOL CCtlGridComboEdit::OnChange() {
  if (nLoading || !pOwner) return FALSE;
  StoreValue(pOwner->val);
  pOwner->OnValueChanged();
  // FALSE lets the reflected notification go on to the parent window.
  return FALSE;
}

void CCtlGridComboEdit::OnKillFocus(CWnd* pNew) {
  // Focus going anywhere but to the editor ends the edit, also when pNew is null. A raised
  // nClosing means that a key is already closing the editor or a dialog is open.
  if (nClosing == 0 && pOwner && (!pNew || pNew->m_hWnd != pOwner->m_hWnd)) pOwner->EndEdit();
}

void CCtlGridComboEdit::OnKeyDown(UINT key, UINT repeat, UINT flags) {
  if (!pOwner) {
    Default();
    return;
  }
  CCtlGrid* grid = pOwner->pGrid;
  // These keys finish the edit and are then posted to the grid, which acts on them as if it had
  // received them itself. The grid pointer is fetched beforehand, so nothing after EndEdit goes
  // through pOwner.
  if (key == VK_TAB || key == VK_UP || key == VK_DOWN) {
    ++nClosing;
    pOwner->EndEdit();
    CtlGridPostKey(grid, key, repeat, flags, TRUE);
    return;
  }
  if (key == VK_ESCAPE) {
    // Esc puts back the value the cell had when the editor opened, into this edit too, so that
    // the editor's last store keeps it.
    ++nClosing;
    pOwner->CancelEdit(repeat, flags);
    return;
  }
  Default();
}

// ---- The edit-based editor ----

BEGIN_MESSAGE_MAP(CCtlGridEditBase, CCtlGridCtl)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_LBUTTONDOWN()
  ON_WM_SETFOCUS()
END_MESSAGE_MAP()

CCtlGridEditBase::CCtlGridEditBase() { btnDrop.pOwner = btnDialog.pOwner = this; }

// The handler, arguments, value, font and alignment must be set before the window is created,
// since everything here is built from them.
int CCtlGridEditBase::OnCreate(LPCREATESTRUCT cs) {
  PlaceButtons(this, btnDrop, btnDialog, rcText, cs->cx, cs->cy);
  const CRuntimeClass* editClass = pHandler ? pHandler->EditClass() : nullptr;
  if (editClass) {
    pEdit = CtlGridMakeFromClass<CCtlGridComboEdit>(editClass);
    if (pEdit) {
      rcText.left += 6;
      // Centres one line of text: in a height of 20 with a 14 high font the field starts at 3.
      rcText.top = (rcText.top + rcText.bottom - CtlGridTextHeight(hFont)) / 2;
      pEdit->pOwner = this;
      const DWORD align = nAlign == 2 ? ES_CENTER : nAlign == 3 ? ES_RIGHT : ES_LEFT;
      if (!pEdit->CreateEx(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | align, rcText.left, rcText.top,
                           rcText.right - rcText.left, rcText.bottom - rcText.top, m_hWnd, reinterpret_cast<HMENU>(1))) {
        // Without its text field the editor works as one of a handler that has none.
        pEdit.reset();
      }
    }
    if (pEdit) {
      pEdit->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(hFont), TRUE);
      pEdit->LoadValue(val);
      // With all text selected, the first key typed replaces the old content.
      pEdit->SendMessage(EM_SETSEL, 0, -1);
      ++nBusy;
      pEdit->SetFocus();
      --nBusy;
    }
  }
  pList = MakeList(this);
  return 0;
}

void CCtlGridEditBase::OnDestroy() {
  // The list is a popup of its own, so it is taken off the screen before the editor goes.
  CtlGridCloseListWithEditor(pList.get());
  Default();
}

void CCtlGridEditBase::LoadValue(CCtlVal v) {
  if (pEdit && pEdit->m_hWnd) pEdit->LoadValue(v);
  if (pList) pList->LoadValue(v);
}

void CCtlGridEditBase::StoreValue(CCtlVal v) {
  if (pEdit && pEdit->m_hWnd) pEdit->StoreValue(v);
}

void CCtlGridEditBase::ReloadEdit() {
  if (!pEdit || !pEdit->m_hWnd) return;
  // Loading goes through nLoading, so this refresh does not count as another change.
  pEdit->LoadValue(val);
  pEdit->SendMessage(EM_SETSEL, 0, -1);
}

void CCtlGridEditBase::Paint(HDC hdc) {
  if (pHandler) {
    RECT r = rcText;
    pHandler->Draw(pGrid, val, hdc, &r, colors, nAlign, TRUE, TRUE, args);
  }
  if (!IsRectEmpty(&btnDrop.rcButton)) btnDrop.Draw(hdc, colors);
  if (!IsRectEmpty(&btnDialog.rcButton)) btnDialog.Draw(hdc, colors);
}

void CCtlGridEditBase::DropDown() {
  if (!pList) return;
  const CUse use(this);  // called outside a message too: the editor stays while its list tracks
  // Must be raised before RunDropDown gives this window the focus; otherwise OnSetFocus would hand
  // it straight back to the inner edit.
  ++nDropBusy;
  ++nBusy;
  if (pEdit) pEdit->SendMessage(EM_SETSEL, 0, -1);
  const BOOL ok = RunDropDown(this, pList.get(), btnDrop, CPoint(btnDrop.rcButton.left, btnDrop.rcButton.top), this);
  if (ok) {
    // The change is reported before the edit reloads, so the text field then shows the value as it
    // stands after the report.
    OnValueChanged();
    ReloadEdit();
  }
  // The focus returns to the text field while both counters are still raised.
  if (pEdit && pEdit->m_hWnd) pEdit->SetFocus();
  --nDropBusy;
  --nBusy;
}

void CCtlGridEditBase::OnLButtonDown(UINT, CPoint point) {
  Default();
  if (PtInRect(&btnDialog.rcButton, point)) {
    if (btnDialog.Track(point)) {
      ++nBusy;
      // A dialog takes the focus from the inner edit; without this its OnKillFocus would end the
      // edit while the dialog runs.
      if (pEdit) ++pEdit->nClosing;
      pHandler->OnDialog(this);
      OnValueChanged();
      ReloadEdit();
      if (pEdit) --pEdit->nClosing;
      --nBusy;
    }
  } else if (PtInRect(&btnDrop.rcButton, point)) {
    DropDown();
  }
}

void CCtlGridEditBase::OnSetFocus(CWnd*) {
  // While the list is open the focus stays on the editor itself.
  if (nDropBusy) return;
  ++nBusy;
  if (pEdit && pEdit->m_hWnd) pEdit->SetFocus();
  --nBusy;
}

// ---- The read-only editor ----

BEGIN_MESSAGE_MAP(CCtlGridStatBase, CCtlGridCtl)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CCtlGridStatBase::CCtlGridStatBase() { btnDrop.pOwner = btnDialog.pOwner = this; }

int CCtlGridStatBase::OnCreate(LPCREATESTRUCT cs) {
  PlaceButtons(this, btnDrop, btnDialog, rcText, cs->cx, cs->cy);
  pList = MakeList(this);
  return 0;
}

void CCtlGridStatBase::OnDestroy() {
  CtlGridCloseListWithEditor(pList.get());
  Default();
}

void CCtlGridStatBase::LoadValue(CCtlVal v) {
  if (pList) pList->LoadValue(v);
  if (m_hWnd) Invalidate(TRUE);
}

void CCtlGridStatBase::Paint(HDC hdc) {
  // The lone button leaves rcText empty, so its handler draws no cell content.
  if (pHandler && !IsRectEmpty(&rcText)) {
    RECT r = rcText;
    pHandler->Draw(pGrid, val, hdc, &r, colors, nAlign, TRUE, TRUE, args);
  }
  if (!IsRectEmpty(&btnDrop.rcButton)) btnDrop.Draw(hdc, colors);
  if (!IsRectEmpty(&btnDialog.rcButton)) btnDialog.Draw(hdc, colors);
}

void CCtlGridStatBase::OnLButtonDown(UINT, CPoint point) {
  Default();
  if (PtInRect(&btnDialog.rcButton, point)) {
    if (btnDialog.Track(point) && pHandler) {
      ++nBusy;
      pHandler->OnDialog(this);
      --nBusy;
    }
  } else if (PtInRect(&btnDrop.rcButton, point) && pList) {
    ++nBusy;
    // There is no text field here, so no focus target is passed and the focus stays where it is.
    if (RunDropDown(this, pList.get(), btnDrop, point, nullptr)) {
      OnValueChanged();
      Invalidate(TRUE);
    }
    --nBusy;
  }
}

// ---- The lone button ----

BEGIN_MESSAGE_MAP(CCtlGridButton, CCtlGridStatBase)
  ON_WM_CREATE()
END_MESSAGE_MAP()

int CCtlGridButton::OnCreate(LPCREATESTRUCT cs) {
  const int b = CtlGridButtonWidth();
  int left = 0;
  if (nAlign == 2) left = (cs->cx - b) / 2;
  if (nAlign == 3) left = cs->cx - b;
  btnDialog.nKind = 2;
  btnDialog.rcButton = RECT{left, 0, left + b, cs->cy};
  btnDrop.nKind = 1;
  btnDrop.rcButton = RECT{0, 0, 0, 0};
  rcText = RECT{0, 0, 0, 0};
  return 0;
}
