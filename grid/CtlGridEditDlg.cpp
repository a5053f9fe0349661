// The grid's text dialog.
#include "grid/CtlGridEditDlg.h"

#include "controls/CtlImpDynLocation.h"

// Edits the owner's value through a second binding to the same data: each EN_CHANGE stores the
// text and passes the change on through the owner's OnValueChanged, so the grid hears of it as if
// the editor itself had changed. OnInitDialog builds the edit, takes the snapshot and places the
// window; OnCancel depends on that snapshot to undo the typing.
IMPLEMENT_DYNAMIC(CCtlGridEditDlg, CCtlDialog)

BEGIN_MESSAGE_MAP(CCtlGridEditDlg, CCtlDialog)
  ON_CONTROL(EN_CHANGE, 1, OnEditChange)
END_MESSAGE_MAP()

namespace {
LPCWSTR AppName() {
  CWinApp* app = AfxGetModuleState()->pApp;
  return app && app->m_pszAppName ? app->m_pszAppName : u"";
}
}  // namespace

CCtlGridEditDlg::CCtlGridEditDlg(CCtlGridCtl* owner)
    : CCtlDialog(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, CSize(120, 60), u"", owner),
      pOwner(owner) {
  m_strTitle = AppName();
}

BOOL CCtlGridEditDlg::OnInitDialog() {
  m_slots.Add(new CCtlImpDynLocationPar(&m_slots.pOwner, &m_slots));
  edit.slots.Add(new CCtlImpDynLocationChd(&edit.slots.pOwner, &edit.slots));
  SCtlCreateDat dat = SCtlCreateDat::Of(&edit).Bound(pOwner ? pOwner->val : CCtlVal())
      .Style(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL).Id(1)
      .Left(CTL_REF_PARENT, CTL_EDGE_LEFT, 0).Top(CTL_REF_PARENT, CTL_EDGE_TOP, 0)
      .Right(CTL_REF_PARENT, CTL_EDGE_RIGHT, 0).Bottom(CTL_REF_PARENT, CTL_EDGE_BOTTOM, 0);
  CreateControl(dat);
  if (pOwner) {
    saved.Take(pOwner->val);
    edit.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(pOwner->hFont), TRUE);
    RECT o{}, d{};
    pOwner->GetWindowRect(&o);
    GetWindowRect(&d);
    const int w = d.right - d.left, h = d.bottom - d.top;
    int left = o.left, top = o.bottom;
    // On a screen 1080 high, an editor from 1030 to 1050 and a dialog 100 high would reach 1150,
    // so the dialog goes above, at 930.
    if (o.bottom + h > GetSystemMetrics(SM_CYSCREEN)) top = o.top - h;
    if (left + w > GetSystemMetrics(SM_CXSCREEN)) left -= left + w - GetSystemMetrics(SM_CXSCREEN);
    SetWindowPos(nullptr, left, top, w, h, SWP_NOZORDER);
  }
  const BOOL r = CCtlDialog::OnInitDialog();
  RECT client{};
  GetClientRect(&client);
  // Sends the current client size by hand, so that the edit, tied to all four edges of the dialog,
  // is laid out to it.
  SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
  return r;
}

void CCtlGridEditDlg::OnEditChange() {
  edit.StoreOwnValue();
  if (pOwner) pOwner->OnValueChanged();
}

void CCtlGridEditDlg::OnCancel() {
  // Esc and the close box put back the text the cell had; Enter keeps what was typed.
  // The edit shows it again first: it stores its text once more when the dialog goes.
  if (pOwner && saved.Restore(pOwner->val)) {
    edit.LoadOwnValue();
    pOwner->OnValueChanged();
  }
  CCtlDialog::OnCancel();
}
