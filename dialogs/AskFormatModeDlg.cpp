// The stored-format mode prompts: their windows, and the prompt service's answer where no
// desktop is there to show them.
#include "dialogs/AskFormatModeDlg.h"

#include <iterator>
#include <optional>
#include <string>

#include "driver/DataFiles.h"
#include "driver/Dev.h"
#include "driver/DrvPrivateDevMode.h"
#include "driver/ModelDescriptor.h"
#include "driver/PrnProp.h"
#include "platform/ui/Desktop.h"
#include "resources/ResourceIds.h"
#include "ui/DrvLayout.h"
#include "ui/DrvMultiFormatMode.h"
#include "ui/HelpIds.h"

// Two modal prompts let the user pick a format mode from 0 to 3, and the second also takes a
// format name. Each DoModal opens the window when a desktop is present; otherwise it passes its
// opening values through a QvPrompt and checks the returned text itself. In the window,
// CreateControls binds the controls to nMode and strName, OnInitDialog sets those members before
// loading them, and the second prompt's OnOK validates them before closing. Both routes leave the
// result in the members and report IDOK or IDCANCEL.
IMPLEMENT_DYNAMIC(CDrvAskSingleFormatModeDlg, CDrvDialog)
IMPLEMENT_DYNAMIC(CDrvAskMultiFormatModeDlg, CDrvDialog)

BEGIN_MESSAGE_MAP(CDrvAskSingleFormatModeDlg, CDrvDialog)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CDrvAskMultiFormatModeDlg, CDrvDialog)
  ON_CONTROL(LBN_SELCHANGE, IDC_FORMAT_LIST, OnFormatSelChanged)
END_MESSAGE_MAP()

namespace {

using namespace drvlayout;

constexpr UINT kGroupId = IDC_FORMAT_MODE_GROUP, kOkId = IDOK;
// Indexed by mode number, so the order must stay none 0, recall 1, store 2, static 3. The kHelp
// arrays and the radio ids counted up from IDC_FORMAT_MODE_FIRST follow the same order.
constexpr int kModeTexts[] = {IDS_FORMAT_MODE_NONE, IDS_FORMAT_MODE_RECALL, IDS_FORMAT_MODE_STORE,
                              IDS_FORMAT_MODE_STATIC};
constexpr UINT kTitle = IDS_FORMAT_PROMPT_TITLE, kCaption = IDS_FORMAT_CAPTION;
constexpr UINT kNameMissing = IDS_FORMAT_NAME_MISSING, kNameTooLong = IDS_FORMAT_NAME_TOO_LONG,
               kNameInvalid = IDS_FORMAT_NAME_INVALID;

// The mode a prompt opens with: the model's default, or the first mode of its list when that
// default is the asking mode itself.
int OpeningMode(const CDev& dev) {
  const auto& modes = dev.pModel->FormatModes;
  int mode = modes.nDefault;
  // Mode 4 has no radio button, so it is replaced here: a default of 4 with the list {2, 1} opens
  // on 2, and with an empty or null list on 0.
  if (mode == 4) mode = modes.nCount > 0 && modes.pList ? modes.pList[0] : 0;
  return mode;
}

// A decimal mode from an answer; nullopt unless it is one of 0 to 3.
std::optional<int> ChosenMode(const std::u16string& text) {
  // Exactly one character is accepted, so "", "12" and "4" all fail, and the subtraction below can
  // only give 0 to 3.
  if (text.size() != 1 || text[0] < u'0' || text[0] > u'3') return std::nullopt;
  return text[0] - u'0';
}

// A missing key reads as an empty string, which ChosenMode rejects, so an answer without a mode
// ends as a cancel.
std::u16string Value(const QvPrompt& prompt, const char16_t* key) {
  auto it = prompt.Values.find(key);
  return it == prompt.Values.end() ? std::u16string() : it->second;
}

// OK and Cancel at the top right, one under the other; Cancel then hidden: the prompts are
// answered with OK or closed through the caption.
[[nodiscard]] BOOL AddPromptButtons(CDrvDialog* dlg, CCtlButton& ok, CCtlButton& cancel) {
  CtlChainOf(&ok)->AddStandard(TRUE);
  CtlChainOf(&cancel)->AddStandard(TRUE);
  SCtlCreateDat okDat = SCtlCreateDat::Of(&ok).Style(kDefButtonStyle).Id(IDOK).Text(IDS_OK).Help(IDH_OK)
      .Left(S, R, -50).Top(P, T, 7).Right(P, R, -7).Bottom(S, T, 14);
  // Cancel is placed relative to PREV, so it must be added straight after OK.
  SCtlCreateDat cancelDat = SCtlCreateDat::Of(&cancel).Style(kButtonStyle).Id(IDCANCEL).Text(IDS_CANCEL)
      .Help(IDH_CANCEL).Left(PREV, L, 0).Top(PREV, B, 7).Right(PREV, R, 0).Bottom(S, T, 14);
  const BOOL made = dlg->AddControl(okDat);
  if (!dlg->AddControl(cancelDat)) return FALSE;
  dlg->EnableControl(FALSE, FALSE, &cancel, nullptr);
  return made;
}

// A prompt runs without a parent window: the desktop owns it, and it comes to the front.
INT_PTR RunPromptWindow(CCtlDialog& dlg) { return dlg.CCtlDialog::DoModal(); }

}  // namespace

// ---- The single prompt ----

CDrvAskSingleFormatModeDlg::CDrvAskSingleFormatModeDlg(CDev* device, HWND parent)
    : CDrvDialog(device, kDrvDialogStyle, CSize(230, device->pModel->FormatModes.nCount > 4 ? 100 : 80), kTitle,
                 nullptr),
      m_hParent(parent) {}

CDrvAskSingleFormatModeDlg::~CDrvAskSingleFormatModeDlg() = default;

// nMode is written only once the prompt service's answer has passed every check; a refused or
// unreadable answer leaves it as it was.
INT_PTR CDrvAskSingleFormatModeDlg::DoModal() {
  // RunPromptWindow names the base class in its call, which bypasses virtual dispatch; a virtual
  // call would land back in this override and recurse.
  if (QvIsDesktopPresent()) return RunPromptWindow(*this);
  QvPrompt prompt;
  prompt.strName = kAskSingleFormatModePrompt;
  // The mask keeps the character within '0' to '3': mode 2 gives '2', and a 4 would give '0'. The
  // answer is read back from the same key.
  prompt.Values[kPromptModeValue] = std::u16string(1, static_cast<char16_t>(u'0' + (OpeningMode(*m_pDevice) & 3)));
  if (QvShowPrompt(m_hParent, prompt) != IDOK) return IDCANCEL;
  const auto mode = ChosenMode(Value(prompt, kPromptModeValue));
  if (!mode) return IDCANCEL;
  nMode = *mode;
  return IDOK;
}

BOOL CDrvAskSingleFormatModeDlg::CreateControls() {
  const auto& modes = m_pDevice->pModel->FormatModes;
  static const int kHelp[] = {IDH_SINGLE_PROMPT_NONE, IDH_SINGLE_PROMPT_RECALL, IDH_SINGLE_PROMPT_STORE,
                              IDH_SINGLE_PROMPT_STATIC};
  // The first radio shown depends on the model's list, yet each radio is placed against PREV. This
  // hidden control goes in first so that whichever radio leads has something to hang from.
  CtlChainOf(&anchor)->AddStandard(TRUE);
  SCtlCreateDat anchorDat = SCtlCreateDat::Of(&anchor).Style(kHiddenChildStyle).Id(static_cast<UINT>(-1))
      .Left(kGroupId, L, 7).Top(kGroupId, T, 3).Right(kGroupId, R, -7).Bottom(S, T, 0);
  BOOL made = AddControl(anchorDat);
  bool radioMade = false;
  for (int mode = 0; mode < 4; ++mode) {
    // The loop runs in mode order, not list order: a list of {2, 0} shows mode 0 above mode 2.
    if (!IsValueInList(mode, modes.pList, modes.nCount)) continue;
    // Mode 0 always opens the radio group; 1 or 2 does so only when no radio came before. With {1,
    // 2}, mode 1 starts the group and mode 2 joins it.
    const bool startsGroup = mode == 0 || ((mode == 1 || mode == 2) && !radioMade);
    CtlChainOf(&radios[mode])->AddStandard(TRUE);
    SCtlCreateDat radio = SCtlCreateDat::Of(&radios[mode])
                              .Bound(CCtlVal(&nMode))
                              .Style(startsGroup ? kFirstRadioStyle : kRadioStyle)
                              .Id(static_cast<UINT>(IDC_FORMAT_MODE_FIRST + mode))
                              .Text(kModeTexts[mode])
                              .Help(kHelp[mode])
                              .Params({mode})
                              .Left(PREV, L, 0).Top(PREV, B, 7).Right(PREV, R, 0).Bottom(S, T, 12);
    // AddControl stands left of the && so that it still runs after an earlier failure, while made
    // remembers that failure.
    made = AddControl(radio) && made;
    radioMade = true;
  }
  CtlChainOf(&group)->AddStandard(TRUE);
  // The box is added after the radios because its bottom edge is taken from PREV, the last radio
  // made.
  SCtlCreateDat box = SCtlCreateDat::Of(&group).Style(kGroupBoxStyle).Id(kGroupId).Text(IDS_FORMAT_MODE_GROUP)
      .Help(IDH_SINGLE_PROMPT_GROUP).Left(P, L, 7).Top(P, T, 7).Right(kOkId, L, -7).Bottom(PREV, B, 7);
  made = AddControl(box) && made;
  return AddPromptButtons(this, okButton, cancelButton) && made;
}

BOOL CDrvAskSingleFormatModeDlg::OnInitDialog() {
  CDrvDialog::OnInitDialog();
  // Must precede LoadControls, which brings the bound value to the radios.
  nMode = OpeningMode(*m_pDevice);
  LoadControls();
  ::SetForegroundWindow(m_hWnd);
  return TRUE;
}

// ---- The multi prompt ----

CDrvAskMultiFormatModeDlg::CDrvAskMultiFormatModeDlg(CDev* device, HWND parent)
    : CDrvDialog(device, kDrvDialogStyle, CSize(230, 180), kTitle, nullptr),
      m_hParent(parent),
      pFormats(&device->pPrnProp->Formats),
      formatList(device) {}

CDrvAskMultiFormatModeDlg::~CDrvAskMultiFormatModeDlg() = default;

INT_PTR CDrvAskMultiFormatModeDlg::DoModal() {
  if (QvIsDesktopPresent()) return RunPromptWindow(*this);
  QvPrompt prompt;
  prompt.strName = kAskMultiFormatModePrompt;
  prompt.Values[kPromptModeValue] = std::u16string(1, static_cast<char16_t>(u'0' + (OpeningMode(*m_pDevice) & 3)));
  const SDrvPrivateDevMode* priv = DevModePrivate(m_pDevice->pDevMode.get());
  prompt.Values[kPromptNameValue] = PrnFieldText(priv->szFormatName).GetString();
  std::u16string formats;
  for (int i = 0; i < pFormats->GetSize(); ++i) {
    // The newline goes between names only, so "A" and "B" become "A\nB" with none at the end.
    if (!formats.empty()) formats += u'\n';
    formats += PrnFieldText((*pFormats)[i].szName).GetString();
  }
  prompt.Values[kPromptFormatsValue] = formats;
  if (QvShowPrompt(m_hParent, prompt) != IDOK) return IDCANCEL;
  const auto mode = ChosenMode(Value(prompt, kPromptModeValue));
  if (!mode) return IDCANCEL;
  const std::u16string name = Value(prompt, kPromptNameValue);
  // Modes that store or recall a format need its name.
  if (*mode != 0 && *mode != 3 && (name.empty() || name.size() > 31)) return IDCANCEL;
  nMode = *mode;
  // Both members are set only after the mode and name checks, so a rejected answer changes
  // neither.
  strName = CStringW(name);
  return IDOK;
}

BOOL CDrvAskMultiFormatModeDlg::CreateControls() {
  static const int kHelp[] = {IDH_MULTI_PROMPT_NONE, IDH_MULTI_PROMPT_RECALL, IDH_MULTI_PROMPT_STORE,
                              IDH_MULTI_PROMPT_STATIC};
  BOOL made = TRUE;
  // All four modes are offered here whatever the model's list holds. Mode 0 is therefore always
  // first and can be placed against the group box directly, without an anchor.
  for (int mode = 0; mode < 4; ++mode) {
    CtlChainOf(&radios[mode])->AddStandard(TRUE);
    SCtlCreateDat radio = SCtlCreateDat::Of(&radios[mode])
                              .Bound(CCtlVal(&nMode))
                              .Id(static_cast<UINT>(IDC_FORMAT_MODE_FIRST + mode))
                              .Text(kModeTexts[mode])
                              .Help(kHelp[mode])
                              .Params({mode});
    if (mode == 0)
      radio.Style(kFirstRadioStyle).Left(kGroupId, L, 7).Top(kGroupId, T, 10).Right(kGroupId, R, -7).Bottom(S, T, 12);
    else
      radio.Style(kRadioStyle).Left(PREV, L, 0).Top(PREV, B, 7).Right(PREV, R, 0).Bottom(S, T, 12);
    made = AddControl(radio) && made;
  }
  for (CWnd* w : {static_cast<CWnd*>(&group), static_cast<CWnd*>(&nameLabel), static_cast<CWnd*>(&nameEdit),
                  static_cast<CWnd*>(&formatList)})
    CtlChainOf(w)->AddStandard(TRUE);
  // The array order is part of the layout. The group takes its bottom from the last radio, the
  // label hangs under the group, the edit sits beside the label and takes its right edge from the
  // group through PREV2, and the list lies below the edit, aligned with the label.
  SCtlCreateDat dats[] = {
      SCtlCreateDat::Of(&group).Style(kGroupBoxStyle).Id(kGroupId).Text(IDS_FORMAT_MODE_GROUP)
          .Help(IDH_MULTI_PROMPT_GROUP).Left(P, L, 7).Top(P, T, 7).Right(kOkId, L, -7).Bottom(PREV, B, 7),
      SCtlCreateDat::Of(&nameLabel).Style(kLabelStyle).Id(IDC_FORMAT_NAME_LABEL).Text(IDS_FORMAT_NAME_LABEL)
          .Help(IDH_MULTI_PROMPT_NAME).Left(PREV, L, 0).Top(PREV, B, 7).Right(PM, 0, 200).Bottom(S, T, 10),
      SCtlCreateDat::Of(&nameEdit).Bound(CCtlVal(&strName)).Style(kEditStyle).Id(IDC_FORMAT_NAME)
          .Help(IDH_MULTI_PROMPT_NAME).Left(PREV, R, 7).Top(PREV, T, 0).Right(PREV2, R, 0).Bottom(S, T, 12),
      SCtlCreateDat::Of(&formatList).Style(kSortedOwnerDrawListStyle).Id(IDC_FORMAT_LIST).Help(IDH_MULTI_PROMPT_LIST)
          .Left(PREV2, L, 0).Top(PREV, B, 7).Right(P, R, -7).Bottom(P, B, -7),
  };
  made = AddControls(dats) && made;
  return AddPromptButtons(this, okButton, cancelButton) && made;
}

BOOL CDrvAskMultiFormatModeDlg::OnInitDialog() {
  CDrvDialog::OnInitDialog();
  nMode = OpeningMode(*m_pDevice);
  strName = PrnFieldText(DevModePrivate(m_pDevice->pDevMode.get())->szFormatName);
  // The list is filled before LoadControls because the load hooks use it: OnBeforeLoad passes it
  // to DrvAdjustFormatName and OnAfterLoad reads its count. Selecting an entry from code sends no
  // LBN_SELCHANGE, so the name taken from the device mode is not overwritten here.
  formatList.Fill(*pFormats);
  formatList.SetCurSel(0);
  LoadControls();
  ::SetForegroundWindow(m_hWnd);
  return TRUE;
}

void CDrvAskMultiFormatModeDlg::OnBeforeLoad() {
  // The base's device-mode check stays: the prompt writes the mode and name into the device mode
  // the job prints with, which must hold values the model allows.
  CDrvDialog::OnBeforeLoad();
  // Adjusted before the load, so that the edit receives the adjusted name.
  strName = DrvAdjustFormatName(nMode, strName, *pFormats, formatList);
}

void CDrvAskMultiFormatModeDlg::OnAfterLoad() {
  // Recall needs an existing format, so its radio is disabled while the list is empty.
  EnableControl(TRUE, formatList.GetCount() > 0, &radios[1], nullptr);
  // Mode 2 allows typing a name and picking one from the list, mode 1 only picking, and modes 0
  // and 3 neither.
  EnableControl(TRUE, nMode == 2, &nameEdit, &nameLabel);
  EnableControl(TRUE, nMode != 0 && nMode != 3, &formatList, nullptr);
}

void CDrvAskMultiFormatModeDlg::OnFormatSelChanged() {
  const CStringW name = DrvFormatListName(*pFormats, formatList);
  // An empty result leaves the current name in place.
  if (!name.IsEmpty()) strName = name;
}

// Values are stored and trimmed before checking, so a name of blanks counts as empty and outer
// blanks do not count towards the length. Each failed check shows its message and leaves the
// dialog open; EndDialog is reached only when all pass.
void CDrvAskMultiFormatModeDlg::OnOK() {
  StoreControls();
  strName.TrimLeft();
  strName.TrimRight();
  int number = 0, error = 0;
  if (nMode != 0 && nMode != 3 && strName.IsEmpty()) {
    ShowMessageAndFocus(this, &nameEdit, kCaption, kNameMissing);
  } else if (strName.GetLength() >= 32) {
    // 31 characters pass and 32 are refused; unlike the empty-name check, this applies in every
    // mode.
    ShowMessageAndFocus(this, &nameEdit, kCaption, kNameTooLong, 31);
  } else if (!m_pDevice->ParseFormatNumber(strName.GetString(), number, error) && error) {
    // A false return alone is no objection; the name is refused only when error is set as well.
    ShowMessageAndFocus(this, &nameEdit, kCaption, kNameInvalid);
  } else {
    EndDialog(IDOK);
  }
}
