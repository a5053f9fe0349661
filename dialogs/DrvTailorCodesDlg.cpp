// The tailor-code dialog and its profile-name prompt.
#include "dialogs/DrvTailorCodesDlg.h"

#include "controls/CtlEdit.h"
#include "dialogs/SelectProfileDlg.h"
#include "driver/App.h"
#include "driver/Dev.h"
#include "driver/PrnProp.h"
#include "platform/ui/CommonDialogs.h"
#include "resources/ResourceIds.h"
#include "util/FileDialog.h"
#include "ui/DrvLayout.h"
#include "ui/HelpIds.h"

// Edits a private copy of the device's tailor codes and hands it over only on OK. OnInitDialog
// fills m_copy from the device; the load, save and defaults commands then work on that copy, and
// those that can change its rows call FillList so that the list matches it again. Saving takes a
// name from AskProfileName, which repeats CProfileNamePrompt until the name is usable, and then a
// path. The file commands share strLastPath, while strFolder is the place scanned for existing
// profiles.
IMPLEMENT_DYNAMIC(CDrvTailorCodesDlg, CDrvDialog)

namespace {

using namespace drvlayout;

// Without the dot, the form in which the common file dialogs take a default extension.
constexpr WCHAR kDefExt[] = u"pcf";

// The profile-name prompt: a text and an edit of the name, OK and Cancel.
class CProfileNamePrompt : public CDrvFastDialog {
 public:
  CProfileNamePrompt(CDev* device, CWnd* parent, UINT textId, const CStringW& name)
      : CDrvFastDialog(device, CSize(240, 70), IDS_PROFILE_PROMPT_TITLE, parent), strName(name) {
    // The offsets stack the controls downwards: the text runs from 7 to 17, the edit starts 3
    // below it and runs from 20 to 32, and the buttons stand between 49 and 63 of the 70 units.
    // Entries tied to PREV depend on the order of these calls.
    AddControl(SCtlCreateDat::Of(&text).Style(kLabelStyle).Id(IDC_PROFILE_PROMPT_TEXT).Text(static_cast<int>(textId))
        .Left(P, L, 7).Top(P, T, 7).Right(P, R, -7).Bottom(S, T, 10));
    AddControl(SCtlCreateDat::Of(&edit).Bound(CCtlVal(&strName)).Style(kEditStyle).Id(IDC_PROFILE_PROMPT_NAME)
        .Left(P, L, 7).Top(PREV, B, 3).Right(P, R, -7).Bottom(S, T, 12));
    AddControl(SCtlCreateDat::Of(&ok).Style(kDefButtonStyle).Id(IDOK).Text(IDS_OK)
        .Left(P, L, 7).Top(S, B, -14).Right(PREF, 50, 999).Bottom(P, B, -7));
    AddControl(SCtlCreateDat::Of(&cancel).Style(kButtonStyle).Id(IDCANCEL).Text(IDS_CANCEL)
        .Left(PREV, R, 7).Top(PREV, T, 0).Right(PREF, 50, 999).Bottom(PREV, B, 0));
  }
  BOOL OnInitDialog() override {
    const BOOL r = CDrvFastDialog::OnInitDialog();
    // Puts strName, set by the constructor, into the edit as the proposal.
    LoadControls();
    ForceEnableControls({IDCANCEL});
    return r;
  }
  void OnOK() override {
    // Must come before the base call ends the dialog: the caller reads strName after DoModal, when
    // the edit's window is gone.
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
  ON_BN_CLICKED(IDC_TAILOR_SAVE_PROFILE, OnSaveProfile)
  ON_BN_CLICKED(IDC_TAILOR_LOAD_FILE, OnLoadFile)
  ON_BN_CLICKED(IDC_TAILOR_LOAD_PROFILE, OnLoadProfile)
  ON_BN_CLICKED(IDC_TAILOR_DEFAULTS, OnDefaults)
END_MESSAGE_MAP()

// 410 units wide: the row of six buttons, four of them with long texts ("Save as Profile...",
// "Load from File..."), does not fit into 380 with their gaps.
CDrvTailorCodesDlg::CDrvTailorCodesDlg(CDev* device, CWnd* parent)
    : CDrvDialog(device, kDrvDialogStyle, CSize(410, 160), IDS_TAILOR_TITLE, parent),
      list(&m_copy),
      strFolder(GetModuleFolder()) {
  // The starting value comes from the resources; from then on a file picked in one command is the
  // proposal of the next.
  strLastPath.LoadString(IDS_TAILOR_FIRST_PATH);
}

CDrvTailorCodesDlg::~CDrvTailorCodesDlg() = default;

BOOL CDrvTailorCodesDlg::CreateControls() {
  // The casts give the braced list a single element type; the controls are of different classes
  // and the loop would not compile without them. A new control needs an entry here as well as in
  // the array below.
  for (CWnd* w : {static_cast<CWnd*>(&headers[0]), static_cast<CWnd*>(&headers[1]), static_cast<CWnd*>(&headers[2]),
                  static_cast<CWnd*>(&headers[3]), static_cast<CWnd*>(&list), static_cast<CWnd*>(&saveButton),
                  static_cast<CWnd*>(&loadFileButton), static_cast<CWnd*>(&loadProfileButton),
                  static_cast<CWnd*>(&defaultsButton), static_cast<CWnd*>(&cancelButton), static_cast<CWnd*>(&okButton)})
    CtlChainOf(w)->AddStandard(TRUE);
  // The order of the entries is part of the layout, since PREV and NEXT refer to neighbours. The
  // list, for example, ends 7 above the save button that follows it: in a height of 160 the button
  // spans 139 to 153, so the list ends at 132.
  SCtlCreateDat dats[] = {
      SCtlCreateDat::Of(&headers[0]).Style(kLabelStyle).Id(IDC_TAILOR_CODE_HEADER).Text(IDS_TAILOR_CODE_HEADER)
          .Left(P, L, 7).Top(P, T, 7).Right(PM, -14, 300).Bottom(S, T, 10),
      SCtlCreateDat::Of(&headers[1]).Style(kLabelStyle).Id(IDC_TAILOR_GROUP_HEADER).Text(IDS_TAILOR_GROUP_HEADER)
          .Left(PREV, R, 0).Top(PREV, T, 0).Right(PM, -14, 300).Bottom(PREV, B, 0),
      SCtlCreateDat::Of(&headers[2]).Style(kLabelStyle).Id(IDC_TAILOR_DESCRIPTION_HEADER)
          .Text(IDS_TAILOR_DESCRIPTION_HEADER).Left(PREV, R, 0).Top(PREV, T, 0).Right(PM, -14, 300).Bottom(PREV, B, 0),
      SCtlCreateDat::Of(&headers[3]).Style(kLabelStyle).Id(IDC_TAILOR_ON_HEADER).Text(IDS_TAILOR_ON_HEADER)
          .Left(PREV, R, 0).Top(PREV, T, 0).Right(P, R, -7).Bottom(PREV, B, 0),
      SCtlCreateDat::Of(&list).Style(kTailorListStyle).Id(IDC_TAILOR_LIST)
          .Left(P, L, 7).Top(PREV, B, 0).Right(P, R, -7).Bottom(NEXT, T, -7),
      SCtlCreateDat::Of(&saveButton).Style(kButtonStyle).Id(IDC_TAILOR_SAVE_PROFILE).Text(IDS_TAILOR_SAVE_PROFILE)
          .Left(P, L, 7).Top(S, B, -14).Right(PREF, 50, 999).Bottom(P, B, -7),
      SCtlCreateDat::Of(&loadFileButton).Style(kButtonStyle).Id(IDC_TAILOR_LOAD_FILE).Text(IDS_TAILOR_LOAD_FILE)
          .Left(PREV, R, 7).Top(PREV, T, 0).Right(PREF, 50, 999).Bottom(PREV, B, 0),
      SCtlCreateDat::Of(&loadProfileButton).Style(kButtonStyle).Id(IDC_TAILOR_LOAD_PROFILE)
          .Text(IDS_TAILOR_LOAD_PROFILE).Left(PREV, R, 7).Top(PREV, T, 0).Right(PREF, 50, 999).Bottom(PREV, B, 0),
      SCtlCreateDat::Of(&defaultsButton).Style(kButtonStyle).Id(IDC_TAILOR_DEFAULTS).Text(IDS_TAILOR_DEFAULTS)
          .Left(PREV, R, 7).Top(PREV, T, 0).Right(PREF, 50, 999).Bottom(PREV, B, 0),
      CancelLeftOfOk(&cancelButton, 7),
      OkBottomRight(&okButton),
  };
  return AddControlsAndLoad(dats);
}

BOOL CDrvTailorCodesDlg::OnInitDialog() {
  const BOOL result = CDrvDialog::OnInitDialog();
  // Assigned in place, because the list was constructed with the address of m_copy. The rows are
  // built only after this, as their number comes from the copy.
  m_copy = m_pDevice->pPrnProp->TailorCodes;
  FillList();
  return result;
}

void CDrvTailorCodesDlg::FillList() {
  if (!list.m_hWnd) return;
  list.SendMessage(WM_SETREDRAW, FALSE, 0);
  list.ResetContent();
  for (int i = 0; i < m_copy.GetSize(); ++i) {
    // The row gets no text, only its position. The item data ties it to the code of the same index
    // in m_copy; a negative result means that the insertion failed and there is no row to mark.
    const int at = static_cast<int>(list.SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(i), 0));
    if (at >= 0) list.SetItemData(at, static_cast<DWORD_PTR>(i));
  }
  list.SendMessage(WM_SETREDRAW, TRUE, 0);
  list.Invalidate();
}

void CDrvTailorCodesDlg::OnOK() {
  // A switched code or a new profile name makes the collection one the printer data lacks.
  CPrnTailorCodes& codes = m_pDevice->pPrnProp->TailorCodes;
  // Comparing the sizes first also protects the loop: with 5 codes in the copy and 3 in the
  // device, changed is already TRUE and GetAt(3) is not reached on the shorter collection.
  bool changed = codes.GetSize() != m_copy.GetSize() || codes.strProfileName != m_copy.strProfileName;
  for (int i = 0; i < m_copy.GetSize() && !changed; ++i) changed = codes.GetAt(i)->bEnabled != m_copy.GetAt(i)->bEnabled;
  // Cleared in the copy before the assignment, so that the mark reaches the device together with
  // the codes.
  if (changed) m_copy.bSaved = 0;
  codes = m_copy;
  CDrvDialog::OnOK();
}

BOOL CDrvTailorCodesDlg::AskProfileName(CStringW& name) {
  CPrnObjectFiles files(m_pDevice->pModel->DevType, kTailorCodeFileHeader, kTailorCodeFilePattern);
  // The scan has to precede MakeUniqueName and FindByName, which both work on the profiles it
  // found.
  files.ScanFolder(strFolder);
  CStringW proposal;
  files.MakeUniqueName(proposal, IDS_PROFILE_NEW_NAME);
  UINT textId = IDS_PROFILE_PROMPT;
  for (;;) {
    // A new prompt for each round, carrying the current message and proposal. Cancel returns
    // before name is written.
    CProfileNamePrompt prompt(m_pDevice, this, textId, proposal);
    if (prompt.DoModal() != IDOK) return FALSE;
    // The test and the result use the trimmed text, so "  Draft " is checked and returned as
    // "Draft", and a name of blanks counts as empty.
    CStringW typed = prompt.strName;
    typed.TrimLeft();
    typed.TrimRight();
    if (!typed.IsEmpty() && files.FindByName(typed) != 0) {
      name = typed;
      return TRUE;
    }
    // An empty name or one a profile has: ask again with what was typed.
    proposal = prompt.strName;
    textId = IDS_PROFILE_PROMPT_TAKEN;
  }
}

void CDrvTailorCodesDlg::OnSaveProfile() {
  CStringW name = m_copy.strProfileName;
  if (!AskProfileName(name)) return;
  // The file dialog works on a local path, so cancelling it leaves strLastPath alone.
  CStringW path = strLastPath;
  if (!DrvChooseFile(this, TRUE, IDS_TAILOR_FILTER, kDefExt, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, path)) return;
  strLastPath = path;
  // The working copy takes the name only with the profile written under it.
  const CStringW previous = m_copy.strProfileName;
  // The name has to be in the copy before the export, which is given the whole collection; a
  // failed export puts the previous one back.
  m_copy.strProfileName = name;
  if (!m_pDevice->ExportTailorCodes(m_copy, path.GetString())) m_copy.strProfileName = previous;
}

void CDrvTailorCodesDlg::OnLoadFile() {
  CStringW path = strLastPath;
  if (!DrvChooseFile(this, FALSE, IDS_TAILOR_FILTER, kDefExt, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, path)) return;
  strLastPath = path;
  m_pDevice->ImportTailorCodes(m_copy, path.GetString());
  // Rebuilt after the import because the number of codes may differ, and the rows' item data must
  // stay valid indexes into m_copy.
  FillList();
}

void CDrvTailorCodesDlg::OnLoadProfile() {
  CSelectProfileDlg dlg(m_pDevice, kTailorCodeFileHeader, kTailorCodeFilePattern, IDS_PROFILE_CHOICE_TITLE, this);
  // Set before DoModal, since the dialog scans the folder while it initialises.
  dlg.strFolder = strFolder;
  if (dlg.DoModal() != IDOK) return;
  if (dlg.nChosen < 0) {
    m_pDevice->EnableAllTailorCodes(m_copy);
  } else {
    // Taken while dlg still exists, as the path comes from its own file list. An empty path leaves
    // the working copy and strLastPath untouched.
    const CStringW path = dlg.ChosenPath();
    if (path.IsEmpty()) return;
    m_pDevice->ImportTailorCodes(m_copy, path.GetString());
    strLastPath = path;
  }
  FillList();
}

void CDrvTailorCodesDlg::OnDefaults() {
  // The same step as choosing the defaults entry in OnLoadProfile; the device keeps its codes
  // until OK.
  m_pDevice->EnableAllTailorCodes(m_copy);
  FillList();
}
