// The separator-page dialog.
#include "dialogs/SeparatorPageDlg.h"

#include "platform/files/Files.h"
#include "platform/ui/CommonDialogs.h"
#include "util/FileDialog.h"
#include "util/MsgBox.h"

IMPLEMENT_DYNAMIC(CSeparatorPageDlg, CDrvDialog)

namespace {

constexpr LONGLONG P = CTL_REF_PARENT, S = CTL_REF_SELF, PREV = CTL_REF_PREV, NEXT = CTL_REF_NEXT,
                   PREF = CTL_REF_PREFSIZE;
constexpr int L = CTL_EDGE_LEFT, T = CTL_EDGE_TOP, R = CTL_EDGE_RIGHT, B = CTL_EDGE_BOTTOM;
constexpr DWORD kLabel = WS_CHILD | WS_VISIBLE | WS_GROUP;
constexpr DWORD kEdit = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
constexpr DWORD kButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP;

}  // namespace

BOOL IsReadableRegularFile(LPCWSTR path) {
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return FALSE;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  CloseHandle(file);
  return TRUE;
}

BEGIN_MESSAGE_MAP(CSeparatorPageDlg, CDrvDialog)
  ON_BN_CLICKED(103, OnBrowse)
END_MESSAGE_MAP()

CSeparatorPageDlg::CSeparatorPageDlg(CDev* device, CWnd* parent)
    : CDrvDialog(device, kDrvDialogStyle, CSize(280, 80), 707, parent) {}

CSeparatorPageDlg::~CSeparatorPageDlg() = default;

BOOL CSeparatorPageDlg::CreateControls() {
  for (CWnd* w : {static_cast<CWnd*>(&label), static_cast<CWnd*>(&pathEdit), static_cast<CWnd*>(&browseButton),
                  static_cast<CWnd*>(&cancelButton), static_cast<CWnd*>(&okButton)})
    CtlChainOf(w)->AddStandard(TRUE);
  SCtlCreateDat dats[] = {
      {&label, CCtlVal(), kLabel, 101, P, L, 7, P, T, 7, P, R, -7, S, T, 10, 308},
      {&pathEdit, CCtlVal(&strPath), kEdit, 102, P, L, 7, PREV, B, 7, NEXT, L, -7, S, T, 12},
      {&browseButton, CCtlVal(), kButton, 103, S, R, -25, PREV, T, 0, P, R, -7, S, T, 14, 309},
      {&cancelButton, CCtlVal(), kButton, IDCANCEL, PREF, 50, 999, NEXT, T, 0, NEXT, L, -7, NEXT, B, 0, 64, 244},
      {&okButton, CCtlVal(), kButton | BS_DEFPUSHBUTTON, IDOK, PREF, 50, 999, S, B, -14, P, R, -7, P, B, -7, 63, 245},
  };
  if (!AddControls(dats)) return FALSE;
  OnDataChanged(nullptr);
  ForceEnableControls({IDCANCEL});
  return TRUE;
}

BOOL CSeparatorPageDlg::OnInitDialog() {
  if (!CDrvDialog::OnInitDialog()) return FALSE;
  LoadControls();
  return TRUE;
}

void CSeparatorPageDlg::OnOK() {
  StoreControls();
  strPath.TrimRight();
  strPath.TrimLeft();
  if (strPath.IsEmpty() || IsReadableRegularFile(strPath.GetString())) {
    CDrvDialog::OnOK();
    return;
  }
  LoadControls();
  CtlMsgBoxId(710, strPath.GetString());
}

void CSeparatorPageDlg::OnBrowse() {
  pathEdit.SendMessage(WM_CTL_STORE, 0, 0);
  CStringW chosen = strPath;
  if (!DrvChooseFile(this, FALSE, 708, u"prn", OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, chosen, 709)) return;
  strPath = chosen;
  pathEdit.SendMessage(WM_CTL_LOAD, 0, 0);
}
