// The separator-page dialog.
#include "dialogs/SeparatorPageDlg.h"

#include <string>

#include "driver/Dev.h"
#include "driver/EventLog.h"
#include "platform/ui/CommonDialogs.h"
#include "resources/ResourceIds.h"
#include "ui/DrvLayout.h"
#include "ui/HelpIds.h"
#include "util/FileDialog.h"
#include "util/FileName.h"
#include "util/MsgBox.h"

IMPLEMENT_DYNAMIC(CSeparatorPageDlg, CDrvDialog)

namespace {

using namespace drvlayout;

// The full path of what the user named: the spooler reads the file from wherever it runs, so a
// name relative to this process's folder is resolved now. A text that is no path stays as it is.
CStringW FullPath(const CStringW& path) {
  WCHAR full[MAX_PATH];
  const DWORD n = GetFullPathNameW(path.GetString(), MAX_PATH, full, nullptr);
  return n > 0 && n < MAX_PATH ? CStringW(full) : path;
}

}  // namespace

BEGIN_MESSAGE_MAP(CSeparatorPageDlg, CDrvDialog)
  ON_BN_CLICKED(IDC_SEPARATOR_BROWSE, OnBrowse)
END_MESSAGE_MAP()

CSeparatorPageDlg::CSeparatorPageDlg(CDev* device, CWnd* parent)
    : CDrvDialog(device, kDrvDialogStyle, CSize(280, 80), IDS_SEPARATOR_TITLE, parent) {}

CSeparatorPageDlg::~CSeparatorPageDlg() = default;

BOOL CSeparatorPageDlg::CreateControls() {
  for (CWnd* w : {static_cast<CWnd*>(&label), static_cast<CWnd*>(&pathEdit), static_cast<CWnd*>(&browseButton),
                  static_cast<CWnd*>(&cancelButton), static_cast<CWnd*>(&okButton)})
    CtlChainOf(w)->AddStandard(TRUE);
  SCtlCreateDat dats[] = {
      SCtlCreateDat::Of(&label).Style(kLabelStyle).Id(IDC_SEPARATOR_LABEL).Text(IDS_SEPARATOR_LABEL)
          .Left(P, L, 7).Top(P, T, 7).Right(P, R, -7).Bottom(S, T, 10),
      SCtlCreateDat::Of(&pathEdit).Bound(CCtlVal(&strPath)).Style(kEditStyle).Id(IDC_SEPARATOR_PATH)
          .Left(P, L, 7).Top(PREV, B, 7).Right(NEXT, L, -7).Bottom(S, T, 12),
      SCtlCreateDat::Of(&browseButton).Style(kButtonStyle).Id(IDC_SEPARATOR_BROWSE).Text(IDS_BROWSE_SHORT)
          .Left(S, R, -25).Top(PREV, T, 0).Right(P, R, -7).Bottom(S, T, 14),
      CancelLeftOfOk(&cancelButton, 7),
      OkBottomRight(&okButton),
  };
  return AddControlsAndLoad(dats);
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
  const CStringW full = strPath.IsEmpty() ? strPath : FullPath(strPath);
  // Taken only as a job takes it: a file the job would not send is refused with the job's reason.
  std::string page;
  const DWORD error = full.IsEmpty() ? ERROR_SUCCESS : m_pDevice->ReadSeparatorPageFile(full, page);
  if (!error) {
    strPath = full;
    CDrvDialog::OnOK();
    return;
  }
  LoadControls();
  if (LPCWSTR why = SeparatorPageRefusal(error))
    CtlMsgBoxTypeId(MB_OK | MB_ICONWARNING, IDS_SEPARATOR_REFUSED, full.GetString(), why);
  else
    CtlMsgBoxTypeId(MB_OK | MB_ICONWARNING, IDS_SEPARATOR_UNREADABLE, full.GetString());
}

void CSeparatorPageDlg::OnBrowse() {
  pathEdit.SendMessage(WM_CTL_STORE, 0, 0);
  CStringW chosen = strPath;
  if (!DrvChooseFile(this, FALSE, IDS_SEPARATOR_FILTER, u"prn", OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, chosen,
                     IDS_SEPARATOR_CHOOSE_TITLE))
    return;
  strPath = FullPath(chosen);
  pathEdit.SendMessage(WM_CTL_LOAD, 0, 0);
}
