// The separator-page dialog.
#include "dialogs/SeparatorPageDlg.h"

#include "platform/ui/CommonDialogs.h"
#include "resources/ResourceIds.h"
#include "util/FileDialog.h"
#include "util/FileName.h"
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
      SCtlCreateDat::Of(&label).Style(kLabel).Id(101).Text(308)
          .Left(P, L, 7).Top(P, T, 7).Right(P, R, -7).Bottom(S, T, 10),
      SCtlCreateDat::Of(&pathEdit).Bound(CCtlVal(&strPath)).Style(kEdit).Id(102)
          .Left(P, L, 7).Top(PREV, B, 7).Right(NEXT, L, -7).Bottom(S, T, 12),
      SCtlCreateDat::Of(&browseButton).Style(kButton).Id(103).Text(309)
          .Left(S, R, -25).Top(PREV, T, 0).Right(P, R, -7).Bottom(S, T, 14),
      SCtlCreateDat::Of(&cancelButton).Style(kButton).Id(IDCANCEL).Text(IDS_CANCEL).Help(244)
          .Left(PREF, 50, 999).Top(NEXT, T, 0).Right(NEXT, L, -7).Bottom(NEXT, B, 0),
      SCtlCreateDat::Of(&okButton).Style(kButton | BS_DEFPUSHBUTTON).Id(IDOK).Text(IDS_OK).Help(245)
          .Left(PREF, 50, 999).Top(S, B, -14).Right(P, R, -7).Bottom(P, B, -7),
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
  if (strPath.IsEmpty() || CFileName(strPath.GetString()).IsReadableFile()) {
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
