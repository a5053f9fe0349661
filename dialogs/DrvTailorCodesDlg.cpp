// The tailor-code dialog and its profile-name prompt.
#include "dialogs/DrvTailorCodesDlg.h"

#include "controls/CtlEdit.h"
#include "dialogs/SelectProfileDlg.h"
#include "driver/App.h"
#include "driver/Dev.h"
#include "driver/PrnProp.h"
#include "platform/ui/CommonDialogs.h"
#include "util/FileDialog.h"
#include "ui/DrvLayout.h"

IMPLEMENT_DYNAMIC(CDrvTailorCodesDlg, CDrvDialog)

namespace {

using namespace drvlayout;
constexpr DWORD kHeader = kHeaderStyle;
constexpr DWORD kList = 0x50210111u;
constexpr DWORD kEdit = kEditStyle;
constexpr DWORD kButton = kButtonStyle;
constexpr DWORD kDefButton = kDefButtonStyle;

constexpr UINT IDS_TITLE = 509;
constexpr UINT IDS_FIRST_PATH = 518;
constexpr UINT IDS_FILTER = 519;
constexpr UINT IDS_NEW_PROFILE_NAME = 524;
constexpr UINT IDS_PROMPT_TITLE = 525;
constexpr UINT IDS_PROMPT = 526;
constexpr UINT IDS_PROMPT_TAKEN = 527;
constexpr UINT IDS_PROFILE_TITLE = 532;
constexpr WCHAR kDefExt[] = u"pcf";

// The profile-name prompt: a text and an edit of the name, OK and Cancel.
class CProfileNamePrompt : public CDrvFastDialog {
 public:
  CProfileNamePrompt(CDev* device, CWnd* parent, UINT textId, const CStringW& name)
      : CDrvFastDialog(device, CSize(240, 70), IDS_PROMPT_TITLE, parent), strName(name) {
    AddControl(SCtlCreateDat(&text, CCtlVal(), kHeader, 101, P, L, 7, P, T, 7, P, R, -7, S, T, 10, static_cast<int>(textId)));
    AddControl(SCtlCreateDat(&edit, CCtlVal(&strName), kEdit, 102, P, L, 7, PREV, B, 3, P, R, -7, S, T, 12));
    AddControl(SCtlCreateDat(&ok, CCtlVal(), kDefButton, IDOK, P, L, 7, S, B, -14, PREF, 50, 999, P, B, -7, 63));
    AddControl(SCtlCreateDat(&cancel, CCtlVal(), kButton, IDCANCEL, PREV, R, 7, PREV, T, 0, PREF, 50, 999, PREV, B, 0, 64));
  }
  BOOL OnInitDialog() override {
    const BOOL r = CDrvFastDialog::OnInitDialog();
    LoadControls();
    ForceEnableControls({IDCANCEL});
    return r;
  }
  void OnOK() override {
    StoreControls();
    CDrvFastDialog::OnOK();
  }
  void OnBeforeLoad() override {}

  CStringW strName;
  CCtlStatic text;
  CCtlEdit edit;
  CCtlButton ok, cancel;
};

}  // namespace

BEGIN_MESSAGE_MAP(CDrvTailorCodesDlg, CDrvDialog)
  ON_BN_CLICKED(106, OnSaveProfile)
  ON_BN_CLICKED(107, OnLoadFile)
  ON_BN_CLICKED(108, OnLoadProfile)
  ON_BN_CLICKED(109, OnDefaults)
END_MESSAGE_MAP()

CDrvTailorCodesDlg::CDrvTailorCodesDlg(CDev* device, CWnd* parent)
    : CDrvDialog(device, kDrvDialogStyle, CSize(410, 160), IDS_TITLE, parent), list(&m_copy), strFolder(GetModuleFolder()) {
  strLastPath.LoadString(IDS_FIRST_PATH);
}

CDrvTailorCodesDlg::~CDrvTailorCodesDlg() = default;

BOOL CDrvTailorCodesDlg::CreateControls() {
  for (CWnd* w : {static_cast<CWnd*>(&headers[0]), static_cast<CWnd*>(&headers[1]), static_cast<CWnd*>(&headers[2]),
                  static_cast<CWnd*>(&headers[3]), static_cast<CWnd*>(&list), static_cast<CWnd*>(&saveButton),
                  static_cast<CWnd*>(&loadFileButton), static_cast<CWnd*>(&loadProfileButton),
                  static_cast<CWnd*>(&defaultsButton), static_cast<CWnd*>(&cancelButton), static_cast<CWnd*>(&okButton)})
    CtlChainOf(w)->AddStandard(TRUE);
  SCtlCreateDat dats[] = {
      {&headers[0], CCtlVal(), kHeader, 101, P, L, 7, P, T, 7, PM, -14, 300, S, T, 10, 504},
      {&headers[1], CCtlVal(), kHeader, 102, PREV, R, 0, PREV, T, 0, PM, -14, 300, PREV, B, 0, 505},
      {&headers[2], CCtlVal(), kHeader, 103, PREV, R, 0, PREV, T, 0, PM, -14, 300, PREV, B, 0, 506},
      {&headers[3], CCtlVal(), kHeader, 104, PREV, R, 0, PREV, T, 0, P, R, -7, PREV, B, 0, 507},
      {&list, CCtlVal(), kList, 105, P, L, 7, PREV, B, 0, P, R, -7, NEXT, T, -7},
      {&saveButton, CCtlVal(), kButton, 106, P, L, 7, S, B, -14, PREF, 50, 999, P, B, -7, 517},
      {&loadFileButton, CCtlVal(), kButton, 107, PREV, R, 7, PREV, T, 0, PREF, 50, 999, PREV, B, 0, 516},
      {&loadProfileButton, CCtlVal(), kButton, 108, PREV, R, 7, PREV, T, 0, PREF, 50, 999, PREV, B, 0, 528},
      {&defaultsButton, CCtlVal(), kButton, 109, PREV, R, 7, PREV, T, 0, PREF, 50, 999, PREV, B, 0, 529},
      {&cancelButton, CCtlVal(), kButton, IDCANCEL, PREF, 50, 999, NEXT, T, 0, NEXT, L, -7, NEXT, B, 0, 64, 244},
      {&okButton, CCtlVal(), kDefButton, IDOK, PREF, 50, 999, S, B, -14, P, R, -7, P, B, -7, 63, 245},
  };
  if (!AddControls(dats)) return FALSE;
  LoadControls();
  ForceEnableControls({IDCANCEL});
  return TRUE;
}

BOOL CDrvTailorCodesDlg::OnInitDialog() {
  const BOOL result = CDrvDialog::OnInitDialog();
  m_copy = m_pDevice->pPrnProp->TailorCodes;
  FillList();
  return result;
}

void CDrvTailorCodesDlg::FillList() {
  if (!list.m_hWnd) return;
  list.SendMessage(WM_SETREDRAW, FALSE, 0);
  list.ResetContent();
  for (int i = 0; i < m_copy.GetSize(); ++i) {
    const int at = static_cast<int>(list.SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(i), 0));
    if (at >= 0) list.SetItemData(at, static_cast<DWORD_PTR>(i));
  }
  list.SendMessage(WM_SETREDRAW, TRUE, 0);
  list.Invalidate();
}

void CDrvTailorCodesDlg::OnOK() {
  // A switched code or a new profile name makes the collection one the printer data lacks.
  CPrnTailorCodes& codes = m_pDevice->pPrnProp->TailorCodes;
  bool changed = codes.GetSize() != m_copy.GetSize() || codes.strProfileName != m_copy.strProfileName;
  for (int i = 0; i < m_copy.GetSize() && !changed; ++i) changed = codes.GetAt(i)->bEnabled != m_copy.GetAt(i)->bEnabled;
  if (changed) m_copy.bSaved = 0;
  codes = m_copy;
  CDrvDialog::OnOK();
}

BOOL CDrvTailorCodesDlg::AskProfileName(CStringW& name) {
  CPrnObjectFiles files(m_pDevice->pModel->DevType, kTailorCodeFileHeader, kTailorCodeFilePattern);
  files.ScanFolder(strFolder);
  CStringW proposal;
  files.MakeUniqueName(proposal, IDS_NEW_PROFILE_NAME);
  UINT textId = IDS_PROMPT;
  for (;;) {
    CProfileNamePrompt prompt(m_pDevice, this, textId, proposal);
    if (prompt.DoModal() != IDOK) return FALSE;
    CStringW typed = prompt.strName;
    typed.TrimLeft();
    typed.TrimRight();
    if (!typed.IsEmpty() && files.FindByName(typed) != 0) {
      name = typed;
      return TRUE;
    }
    // An empty name or one a profile has: ask again with what was typed.
    proposal = prompt.strName;
    textId = IDS_PROMPT_TAKEN;
  }
}

void CDrvTailorCodesDlg::OnSaveProfile() {
  CStringW name = m_copy.strProfileName;
  if (!AskProfileName(name)) return;
  CStringW path = strLastPath;
  if (!DrvChooseFile(this, TRUE, IDS_FILTER, kDefExt, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, path)) return;
  strLastPath = path;
  // The working copy takes the name only with the profile written under it.
  const CStringW previous = m_copy.strProfileName;
  m_copy.strProfileName = name;
  if (!m_pDevice->ExportTailorCodes(m_copy, path.GetString())) m_copy.strProfileName = previous;
}

void CDrvTailorCodesDlg::OnLoadFile() {
  CStringW path = strLastPath;
  if (!DrvChooseFile(this, FALSE, IDS_FILTER, kDefExt, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, path)) return;
  strLastPath = path;
  m_pDevice->ImportTailorCodes(m_copy, path.GetString());
  FillList();
}

void CDrvTailorCodesDlg::OnLoadProfile() {
  CSelectProfileDlg dlg(m_pDevice, kTailorCodeFileHeader, kTailorCodeFilePattern, IDS_PROFILE_TITLE, this);
  dlg.strFolder = strFolder;
  if (dlg.DoModal() != IDOK) return;
  if (dlg.nChosen < 0) {
    m_pDevice->EnableAllTailorCodes(m_copy);
  } else {
    const CStringW path = dlg.ChosenPath();
    if (path.IsEmpty()) return;
    m_pDevice->ImportTailorCodes(m_copy, path.GetString());
    strLastPath = path;
  }
  FillList();
}

void CDrvTailorCodesDlg::OnDefaults() {
  m_pDevice->EnableAllTailorCodes(m_copy);
  FillList();
}
