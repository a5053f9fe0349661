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

BOOL CDrvObjectListDlg::CreateControls() {
  CCtlObjectRowsList& list = List();
  for (CWnd* w : {static_cast<CWnd*>(&caption), static_cast<CWnd*>(&list), static_cast<CWnd*>(&addButton),
                  static_cast<CWnd*>(&deleteButton), static_cast<CWnd*>(&editButton),
                  static_cast<CWnd*>(&cancelButton), static_cast<CWnd*>(&okButton)})
    CtlChainOf(w)->AddStandard(TRUE);
  const SDrvObjectListIds& d = m_ids;
  SCtlCreateDat c1(&caption, CCtlVal(), kCaptionStyle, d.nCaptionId, P, L, 7, P, T, 7, P, R, -7, S, T, 10,
                   static_cast<int>(d.nCaptionText), static_cast<int>(d.nCaptionHelp));
  SCtlCreateDat c2(&list, CCtlVal(), kListStyle, d.nListId, PREV, L, 0, PREV, B, 2, PREV, R, 0, NEXT, T, -7, 0,
                   static_cast<int>(d.nListHelp));
  SCtlCreateDat c3(&addButton, CCtlVal(), kButtonStyle, d.nAddId, PREF, 50, 999, NEXT, T, 0, NEXT, L, -7, NEXT, B, 0,
                   67, static_cast<int>(d.nAddHelp));
  SCtlCreateDat c4(&deleteButton, CCtlVal(), kButtonStyle, d.nDeleteId, PREF, 50, 999, NEXT, T, 0, NEXT, L, -7, NEXT,
                   B, 0, 68, static_cast<int>(d.nDeleteHelp));
  SCtlCreateDat c5(&editButton, CCtlVal(), kButtonStyle, d.nEditId, PREF, 50, 999, S, B, -14, P, R, -7, NEXT, T, -7,
                   400, static_cast<int>(d.nEditHelp));
  SCtlCreateDat c6(&cancelButton, CCtlVal(), kButtonStyle, IDCANCEL, PREF, 50, 999, NEXT, T, 0, NEXT, L, -7, NEXT, B,
                   0, 64, 244);
  SCtlCreateDat c7(&okButton, CCtlVal(), kDefButtonStyle, IDOK, S, R, -50, S, B, -14, P, R, -7, P, B, -7, 63, 245);
  for (SCtlCreateDat* dat : {&c1, &c2, &c3, &c4, &c5, &c6, &c7})
    if (!AddControl(*dat)) return FALSE;
  ForceEnableControls({static_cast<int>(d.nListId), IDCANCEL});
  return TRUE;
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
