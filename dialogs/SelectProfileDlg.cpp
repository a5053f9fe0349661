// The profile choice.
#include "dialogs/SelectProfileDlg.h"

#include "driver/App.h"
#include "driver/Dev.h"
#include "driver/ModelDescriptor.h"
#include "resources/ResourceIds.h"
#include "ui/DrvLayout.h"
#include "ui/HelpIds.h"
#include "util/FileName.h"
#include "util/ShownText.h"

// Offers the defaults and the profile files that suit the device, and leaves the pick in nChosen.
// The constructor fixes which profiles match, OnInitDialog scans strFolder and builds the rows,
// and ChosenPath turns the pick into a path. A caller that wants another folder must set strFolder
// before DoModal.
IMPLEMENT_DYNAMIC(CSelectProfileDlg, CDrvDialog)

namespace {

using namespace drvlayout;

// The device code the profiles are matched against ("______" matches only wildcard profiles).
const char* DeviceCode(CDev* device) { return device && device->pModel ? device->pModel->DevType : "______"; }

}  // namespace

CSelectProfileDlg::CSelectProfileDlg(CDev* device, LPCWSTR headerText, LPCWSTR filePattern, UINT titleId, CWnd* parent)
    : CDrvDialog(device, kDrvDialogStyle, CSize(280, 120), titleId, parent),
      files(DeviceCode(device), headerText, filePattern), strFolder(GetModuleFolder()) {}

CSelectProfileDlg::~CSelectProfileDlg() = default;

BOOL CSelectProfileDlg::CreateControls() {
  for (CWnd* w : {static_cast<CWnd*>(&nameHeader), static_cast<CWnd*>(&fileHeader), static_cast<CWnd*>(&list),
                  static_cast<CWnd*>(&cancelButton), static_cast<CWnd*>(&okButton)})
    CtlChainOf(w)->AddStandard(TRUE);
  // The list is bound to nChosen, so loading and storing the controls moves the choice between the
  // two.
  SCtlCreateDat dats[] = {
      SCtlCreateDat::Of(&nameHeader).Style(kLabelStyle).Id(IDC_PROFILE_NAME_HEADER).Text(IDS_PROFILE_NAME_HEADER)
          .Left(P, L, 7).Top(P, T, 7).Right(PM, -14, 500).Bottom(S, T, 10),
      SCtlCreateDat::Of(&fileHeader).Style(kLabelStyle).Id(IDC_PROFILE_FILE_HEADER).Text(IDS_PROFILE_FILE_HEADER)
          .Left(PREV, R, 0).Top(PREV, T, 0).Right(P, R, -7).Bottom(PREV, B, 0),
      SCtlCreateDat::Of(&list).Bound(CCtlVal(&nChosen)).Style(kProfileListStyle).Id(IDC_PROFILE_LIST).Params({1})
          .Left(P, L, 7).Top(PREV, B, 3).Right(P, R, -7).Bottom(NEXT, T, -7),
      CancelLeftOfOk(&cancelButton, 7),
      OkBottomRight(&okButton),
  };
  return AddControlsAndLoad(dats);
}

BOOL CSelectProfileDlg::OnInitDialog() {
  if (!CDrvDialog::OnInitDialog()) return FALSE;
  static const int kWidths[] = {50, 50};
  list.SetColumnWidths(2, kWidths);
  files.ScanFolder(strFolder);
  list.SendMessage(WM_SETREDRAW, FALSE, 0);
  list.ResetContent();
  CStringW defaults;
  defaults.LoadString(IDS_PROFILE_DEFAULTS_ENTRY);
  int at = list.AddString(defaults);
  // The item data holds the index into files, not the row: the defaults take row 0 with -1, so the
  // first file stands in row 1 with 0. The -1 equals the initial nChosen.
  if (at >= 0) list.SetItemData(at, static_cast<DWORD_PTR>(-1));
  for (INT_PTR i = 0; i < files.GetSize(); ++i) {
    CFileName path;
    path = files[i].strPath;
    // A profile's name and its file's name as the two columns, whatever tab or line feed they
    // hold (another program wrote the file and named it).
    const CStringW file = path.GetName() + path.GetExt();
    // The tab added here separates the two columns; each part goes through ShownText on its own,
    // before they are joined.
    at = list.AddString(ShownText(files[i].strProfileName) + u"\t" + ShownText(file));
    if (at >= 0) list.SetItemData(at, static_cast<DWORD_PTR>(i));
  }
  list.SendMessage(WM_SETREDRAW, TRUE, 0);
  list.Invalidate();
  // Loaded only now, because a choice can be selected only once its row exists.
  LoadControls();
  return TRUE;
}

CStringW CSelectProfileDlg::ChosenPath() const {
  // With 3 files, 0 to 2 give a path, while -1 and 3 give an empty string. The path is returned by
  // value and so outlives the dialog.
  if (nChosen < 0 || nChosen >= files.GetSize()) return CStringW();
  return files[nChosen].strPath;
}
