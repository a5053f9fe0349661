// The object-list dialogs and the checks of their record dialogs.
#include "dialogs/DrvObjectListDlg.h"

#include "controls/CtlMessages.h"
#include "driver/Dev.h"

IMPLEMENT_DYNAMIC(CDrvObjectListDlg, CDrvDialog)

namespace {

constexpr LONGLONG P = CTL_REF_PARENT, S = CTL_REF_SELF, PREV = CTL_REF_PREV, NEXT = CTL_REF_NEXT,
                   PREF = CTL_REF_PREFSIZE;
constexpr int L = CTL_EDGE_LEFT, T = CTL_EDGE_TOP, R = CTL_EDGE_RIGHT, B = CTL_EDGE_BOTTOM;
constexpr DWORD kCaptionStyle = 0x50020000u;
constexpr DWORD kListStyle = 0x50210153u;
constexpr DWORD kButtonStyle = 0x50010000u;
constexpr DWORD kDefButtonStyle = 0x50010001u;

}  // namespace

CDrvObjectListDlg::CDrvObjectListDlg(CDev* device, CWnd* parent, const SDrvObjectListIds& ids)
    : CDrvDialog(device, kDrvDialogStyle, CSize(260, 160), ids.nTitle, parent), m_ids(ids) {}

BOOL DrvCreateObjectListLayout(CDrvDialog* dlg, CCtlStatic& caption, UINT captionId, int captionText, int captionHelp,
                               CWnd& list, UINT listId, int listHelp, const SDrvListButton (&buttons)[3],
                               CCtlButton& cancel, CCtlButton& ok, BOOL bFixedWidth) {
  CWnd* const all[] = {&caption, &list, buttons[0].pButton, buttons[1].pButton, buttons[2].pButton, &cancel, &ok};
  for (CWnd* w : all) CtlChainOf(w)->AddStandard(TRUE);
  // Each button's left edge: its own right less 50, or its preferred width from 50 on.
  const LONGLONG widthRef = bFixedWidth ? S : PREF;
  const int widthEdge = bFixedWidth ? R : 50, widthOffset = bFixedWidth ? -50 : 999;
  SCtlCreateDat dats[] = {
      {&caption, CCtlVal(), kCaptionStyle, captionId, P, L, 7, P, T, 7, P, R, -7, S, T, 10, captionText, captionHelp},
      {&list, CCtlVal(), kListStyle, listId, PREV, L, 0, PREV, B, 2, PREV, R, 0, NEXT, T, -7, 0, listHelp},
      {buttons[0].pButton, CCtlVal(), kButtonStyle, buttons[0].nID, widthRef, widthEdge, widthOffset, NEXT, T, 0, NEXT,
       L, -7, NEXT, B, 0, buttons[0].nTextID, buttons[0].nHelpID},
      {buttons[1].pButton, CCtlVal(), kButtonStyle, buttons[1].nID, widthRef, widthEdge, widthOffset, NEXT, T, 0, NEXT,
       L, -7, NEXT, B, 0, buttons[1].nTextID, buttons[1].nHelpID},
      {buttons[2].pButton, CCtlVal(), kButtonStyle, buttons[2].nID, widthRef, widthEdge, widthOffset, S, B, -14, P, R,
       -7, NEXT, T, -7, buttons[2].nTextID, buttons[2].nHelpID},
      {&cancel, CCtlVal(), kButtonStyle, IDCANCEL, widthRef, widthEdge, widthOffset, NEXT, T, 0, NEXT, L, -7, NEXT, B, 0,
       64, 244},
      {&ok, CCtlVal(), kDefButtonStyle, IDOK, S, R, -50, S, B, -14, P, R, -7, P, B, -7, 63, 245},
  };
  for (SCtlCreateDat& dat : dats)
    if (!dlg->AddControl(dat)) return FALSE;
  dlg->ForceEnableControls({static_cast<int>(listId), IDCANCEL});
  return TRUE;
}

BOOL CDrvObjectListDlg::CreateControls() {
  const SDrvObjectListIds& d = m_ids;
  const SDrvListButton buttons[3] = {{&addButton, d.nAddId, 67, static_cast<int>(d.nAddHelp)},
                                     {&deleteButton, d.nDeleteId, 68, static_cast<int>(d.nDeleteHelp)},
                                     {&editButton, d.nEditId, 400, static_cast<int>(d.nEditHelp)}};
  return DrvCreateObjectListLayout(this, caption, d.nCaptionId, static_cast<int>(d.nCaptionText),
                                   static_cast<int>(d.nCaptionHelp), List(), d.nListId, static_cast<int>(d.nListHelp),
                                   buttons, cancelButton, okButton, FALSE);
}

BOOL CDrvObjectListDlg::OnInitDialog() {
  const BOOL result = CDrvDialog::OnInitDialog();
  TakeDeviceCollection();
  FillList();
  return result;
}

void CDrvObjectListDlg::OnOK() {
  GiveDeviceCollection();
  CDrvDialog::OnOK();
}

CStringW CDrvObjectListDlg::MakeNewName() {
  return DrvFirstFreeName(m_ids.nNewNameFormat, RecordCount(), [this](const CStringW& name) {
    for (int i = 0; i < RecordCount(); ++i)
      if (RecordName(i).CompareNoCase(name) == 0) return true;
    return false;
  });
}

BOOL CDrvObjectListDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED) {
    const UINT id = LOWORD(wParam);
    if (id == m_ids.nAddId) return OnAdd(), TRUE;
    if (id == m_ids.nDeleteId) return OnDelete(), TRUE;
    if (id == m_ids.nEditId) return OnEdit(), TRUE;
  }
  return CDrvDialog::OnCommand(wParam, lParam);
}

void CDrvObjectListDlg::OnAdd() {
  if (!RunRecordDialog(-1)) return;
  MarkWorkingCopyUnsaved();
  FillList();
}

void CDrvObjectListDlg::OnDelete() {
  const int index = CtlObjectListSelectedIndex(&List());
  if (index < 0 || index >= RecordCount()) return;
  RemoveRecord(index);
  MarkWorkingCopyUnsaved();
  FillList();
  CtlSendDataChanged(this, GetDlgItem(static_cast<int>(m_ids.nDeleteId)), 0);
}

void CDrvObjectListDlg::OnEdit() {
  const int index = CtlObjectListSelectedIndex(&List());
  if (index < 0 || index >= RecordCount()) return;
  if (!RunRecordDialog(index)) return;
  MarkWorkingCopyUnsaved();
  FillList();
}

BOOL DrvCheckRange(CDrvDialog* dlg, CWnd* control, const CCtlVal& binding, UINT caption, int value, int min, int max) {
  if (value >= min && value <= max) return TRUE;
  auto text = [&](int v) {
    CCtlVal shown = binding;
    int copy = v;
    shown.pData = &copy;
    CStringW t;
    shown.GetText(t);
    return t;
  };
  ShowMessageAndFocus(dlg, control, caption, 783, text(min).GetString(), text(max).GetString());
  return FALSE;
}
