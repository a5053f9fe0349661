// The grid's plain edit, the editor base and the check box editor.
#include "grid/CtlGridCtl.h"

#include <cwctype>

#include "grid/CtlGridHandlers.h"

// Runs the in-place editing protocol twice, once over a Windows edit control and once over the
// self-painted editor base from which the check box derives. A change is stored in the binding
// first and then reported to the grid, which may ask for the value to be loaded again. Leaving
// stores or checks the value, reports the close, and only then posts the navigation key to the
// grid. The counters nLoading, nClosing and nBusy keep the text changes and focus losses that this
// work itself causes from being taken for the user's.
IMPLEMENT_DYNAMIC(CCtlGridEdit, CCtlEdit)
IMPLEMENT_DYNAMIC(CCtlGridCtl, CWnd)
IMPLEMENT_DYNCREATE(CCtlGridCheckBox, CCtlGridCtl)

LPCWSTR CtlGridEditorWindowClass() {
  static const LPCWSTR name = CtlGridWindowClass(u"QvCtlGridPopup", 0);
  return name;
}

// ---- Helpers ----

void CCtlGridSnapshot::Take(const CCtlVal& val) {
  taken_ = val.IsBound() != FALSE;
  if (taken_) val.GetVariant(value_);
}

BOOL CCtlGridSnapshot::Restore(CCtlVal val) const {
  if (!taken_ || !val.IsBound()) return FALSE;
  val.SetVariant(value_);
  return TRUE;
}

// Decides in steps: a binding that is no number, or has a converter, takes anything; otherwise
// blanks, one sign, digits with at most one point, and blanks are read, and what is left must be a
// unit the binding knows. "-1.5" passes, "-" fails for want of a digit, and "1.2.3" stops at the
// second point, leaving ".3" to be looked up as a unit.
BOOL CtlGridAcceptsText(const CCtlVal& val, const WCHAR* text) {
  const bool number = (val.nType >= CTL_VT_UINT8 && val.nType <= CTL_VT_DOUBLE) ||
                      (val.nType == CTL_VT_VARIANT && (val.nUnitKind != 0 || val.nDecimals != 0));
  if (!number || val.pConv) return TRUE;
  if (!text) return FALSE;
  const WCHAR sep = CtlGetDecimalSeparator();
  const WCHAR* p = text;
  while (*p == u' ' || *p == u'\t') ++p;
  if (*p == u'+' || *p == u'-') ++p;
  int digits = 0;
  bool point = false;
  for (; *p; ++p) {
    if (*p >= u'0' && *p <= u'9') {
      ++digits;
    } else if ((*p == sep || *p == u'.') && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return FALSE;
  while (*p == u' ' || *p == u'\t') ++p;
  if (!*p) return TRUE;
  // A unit's name may follow the number.
  CStringW unit(p);
  unit.TrimRight();
  int id = 0;
  double factor = 1;
  return val.nUnitKind != 0 && val.FindUnit(unit.GetString(), id, factor);
}

void CtlGridPostKey(CCtlGrid* pGrid, UINT key, UINT repeat, UINT flags, BOOL bReopen) {
  if (!pGrid || !pGrid->m_hWnd) return;
  // Packed as WM_KEYDOWN carries it: the repeat count in the low word, the flags in the high word.
  // Posting lets the editor's handler return before the grid acts on the key.
  pGrid->PostMessage(WM_KEYDOWN, key, static_cast<LPARAM>(repeat | (static_cast<DWORD>(flags) << 16)));
  if (bReopen) pGrid->PostMessage(WM_CTL_GRIDEDIT, 0, 0);
}

// ---- The plain edit ----

BEGIN_MESSAGE_MAP(CCtlGridEdit, CCtlEdit)
  ON_WM_KILLFOCUS()
  ON_CONTROL_REFLECT_EX(EN_CHANGE, OnChange)
  ON_WM_KEYDOWN()
  ON_MESSAGE(WM_GETDLGCODE, OnGetDlgCodeMsg)
END_MESSAGE_MAP()

CCtlGridEdit::~CCtlGridEdit() {
  if (m_hWnd) DestroyWindow();
  if (hFont) DeleteObject(hFont);
}

LRESULT CCtlGridEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Holds the editor for the length of the message: a handler may make the grid let go of it, and
  // it must not be freed while its own code still runs.
  const CUse use(this);
  return CCtlEdit::WindowProc(message, wParam, lParam);
}

void CCtlGridEdit::LoadValue(CCtlVal binding) {
  // Setting the text raises EN_CHANGE, and without the count OnChange would store the value
  // straight back.
  ++nLoading;
  if (binding.IsTextVariant()) {
    CStringW text;
    binding.GetText(text);
    CCtlEdit::LoadValue(CCtlVal(&text));
  } else {
    CCtlEdit::LoadValue(binding);
  }
  --nLoading;
}

BOOL CCtlGridEdit::OnChange() {
  if (nLoading) return FALSE;
  // Text a number cannot take is not stored: the value keeps its last number.
  if (!CtlGridAcceptsText(val, CtlWindowText(m_hWnd).GetString())) return FALSE;
  StoreOwnValue();
  int reload = 0;
  if (pGrid) pGrid->OnEditorChanged(this, &reload);
  if (reload) LoadOwnValue();
  return FALSE;
}

void CCtlGridEdit::Close() {
  const CStringW text = CtlWindowText(m_hWnd);
  if (!CtlGridAcceptsText(val, text.GetString())) {
    // Text a number cannot take is refused. A number typed before it (a slip after "12") stays
    // stored; an edit that leaves no digit at all (emptied, "-") is refused whole: the cell
    // keeps the value it had.
    MessageBeep(MB_ICONWARNING);
    bool digits = false;
    for (int i = 0; i < text.GetLength(); ++i) digits = digits || (text[i] >= u'0' && text[i] <= u'9');
    if (!digits) saved.Restore(val);
  }
  if (pGrid) pGrid->OnEditorClosed(this);
}

void CCtlGridEdit::OnKillFocus(CWnd*) {
  // Closing can take the focus away again, so the flag is set first and the edit closes once.
  if (nClosing == 0) {
    nClosing = 1;
    Close();
  }
}

void CCtlGridEdit::OnKeyDown(UINT key, UINT repeat, UINT flags) {
  CCtlGrid* grid = pGrid;
  DWORD start = 0, end = 0;
  SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  const bool noSelection = start == end;
  const DWORD length = static_cast<DWORD>(GetWindowTextLength());
  bool reopen = true;
  switch (key) {
    case VK_ESCAPE: {
      // Esc puts back the value the cell had when the edit opened.
      nClosing = 1;
      saved.Restore(val);
      int reload = 0;
      if (grid) grid->OnEditorChanged(this, &reload);
      if (grid) grid->OnEditorClosed(this);
      CtlGridPostKey(grid, key, repeat, flags, FALSE);
      return;
    }
    case VK_RETURN: reopen = false; break;
    case VK_TAB:
    case VK_UP:
    case VK_DOWN: break;
    case VK_LEFT:
      // Left leaves the cell only with the caret at the very start and nothing selected; otherwise
      // it moves within the text.
      if (noSelection && start == 0) break;
      Default();
      return;
    case VK_RIGHT:
    case VK_INSERT:
      // In a text of 5 characters the key leaves the cell at caret position 5 and stays in the
      // edit at position 3.
      if (noSelection && end >= length) break;
      Default();
      return;
    default: Default(); return;
  }
  nClosing = 1;
  Close();
  CtlGridPostKey(grid, key, repeat, flags, reopen);
}

BOOL CCtlGridEdit::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN && pMsg->hwnd == m_hWnd) {
    const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0, shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    if (pMsg->wParam == VK_INSERT && ctrl) SendMessage(WM_COPY);
    else if (pMsg->wParam == VK_INSERT && shift) SendMessage(WM_PASTE);
    else if (pMsg->wParam == VK_DELETE && shift) SendMessage(WM_CUT);
  }
  return CCtlEdit::PreTranslateMessage(pMsg);
}

// ---- The editor base ----

BEGIN_MESSAGE_MAP(CCtlGridCtl, CWnd)
  ON_WM_SETFOCUS()
  ON_WM_KILLFOCUS()
  ON_WM_PAINT()
  ON_WM_KEYDOWN()
  ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgndMsg)
  ON_MESSAGE(WM_GETDLGCODE, OnGetDlgCodeMsg)
END_MESSAGE_MAP()

CCtlGridCtl::~CCtlGridCtl() {
  if (m_hWnd) {
    // The focus loss while the window is destroyed must not run EndEdit on an object being torn
    // down.
    ++nBusy;
    DestroyWindow();
  }
  if (hFont) DeleteObject(hFont);
}

LRESULT CCtlGridCtl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const CUse use(this);
  return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CCtlGridCtl::Create(RECT* r, CWnd* pParent, UINT nID) {
  return CreateEx(0, CtlGridEditorWindowClass(), u"", WS_CHILD | WS_VISIBLE, r->left, r->top, r->right - r->left,
                  r->bottom - r->top, pParent ? pParent->m_hWnd : nullptr,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)));
}

void CCtlGridCtl::EndEdit() {
  if (!m_hWnd) return;
  StoreValue(val);
  // Closing for good: the focus loss while the window goes must not close it again.
  ++nBusy;
  if (pGrid) pGrid->OnEditorClosed(this);
}

void CCtlGridCtl::OnValueChanged() {
  ++nBusy;
  int reload = 0;
  if (pGrid) pGrid->OnEditorChanged(this, &reload);
  // The grid may have altered the value: the editor shows it and reports once more, and a second
  // request to reload is not followed.
  if (reload) {
    LoadValue(val);
    reload = 0;
    if (pGrid) pGrid->OnEditorChanged(this, &reload);
  }
  --nBusy;
  // The focus comes back here unless another window (a dialog the editor opened) holds it.
  HWND focus = ::GetFocus();
  if (m_hWnd && (!focus || ::GetAncestor(focus, GA_ROOT) == ::GetAncestor(m_hWnd, GA_ROOT))) SetFocus();
}

void CCtlGridCtl::OnKillFocus(CWnd*) {
  Default();
  if (nBusy == 0) EndEdit();
}

void CCtlGridCtl::OnPaint() {
  CPaintDC dc(this);
  HGDIOBJ old = SelectObject(dc, hFont);
  Paint(dc);
  SelectObject(dc, old);
}

void CCtlGridCtl::CancelEdit(UINT repeat, UINT flags) {
  saved.Restore(val);
  // EndEdit stores what the editor holds, so the restored value must be loaded first or the
  // rejected one would be written over it.
  LoadValue(val);
  int reload = 0;
  if (pGrid) pGrid->OnEditorChanged(this, &reload);
  CCtlGrid* grid = pGrid;
  EndEdit();
  CtlGridPostKey(grid, VK_ESCAPE, repeat, flags, FALSE);
}

void CCtlGridCtl::OnKeyDown(UINT key, UINT repeat, UINT flags) {
  if (key == VK_TAB || key == VK_UP || key == VK_DOWN) {
    CCtlGrid* grid = pGrid;
    ++nBusy;
    EndEdit();
    CtlGridPostKey(grid, key, repeat, flags, TRUE);
    return;
  }
  if (key == VK_ESCAPE) {
    CancelEdit(repeat, flags);
    return;
  }
  Default();
}

// ---- The check box ----

BEGIN_MESSAGE_MAP(CCtlGridCheckBox, CCtlGridCtl)
  ON_WM_LBUTTONDOWN()
  ON_WM_KEYDOWN()
END_MESSAGE_MAP()

void CCtlGridCheckBox::LoadValue(CCtlVal v) {
  if (v.IsEmptyVariant() || v.IsTextVariant()) {
    nState = 2;
  } else {
    short s = 0;
    v.GetShort(&s);
    nState = s != 0 ? 1 : 0;
  }
  if (m_hWnd) {
    Invalidate(TRUE);
    UpdateWindow();
  }
}

void CCtlGridCheckBox::StoreValue(CCtlVal v) {
  // The third state stands for an empty or text value and is not written, so closing an untouched
  // editor leaves such a value as it was.
  if (nState == 0 || nState == 1) v.SetInteger(nState);
}

void CCtlGridCheckBox::Toggle() {
  // Both clear and indeterminate turn into ticked; 1 alone turns into 0.
  nState = nState == 1 ? 0 : 1;
  val.SetInteger(nState);
  Invalidate(TRUE);
  UpdateWindow();
  OnValueChanged();
}

void CCtlGridCheckBox::OnLButtonDown(UINT, CPoint) {
  Toggle();
  Default();
}

void CCtlGridCheckBox::OnKeyDown(UINT key, UINT repeat, UINT flags) {
  if (key == VK_SPACE) {
    Toggle();
    return;
  }
  CCtlGridCtl::OnKeyDown(key, repeat, flags);
}

void CCtlGridCheckBox::Paint(HDC hdc) {
  if (!pHandler) return;
  RECT client{};
  GetClientRect(&client);
  int state = nState;
  CCtlVariant empty;
  CCtlVal shown(&state);
  if (nState == 2) {
    // The third state is painted as the grid paints it: indeterminate, not ticked.
    if (val.IsTextVariant()) {
      shown = val;
    } else {
      shown = CCtlVal();
      shown.nType = CTL_VT_VARIANT;
      shown.pData = &empty;
    }
  }
  pHandler->Draw(pGrid, shown, hdc, &client, colors, nAlign, TRUE, TRUE, args);
}
