// The print-time prompts for the stored-format mode: one for printers with fewer than two
// format slots (a mode only), one for printers with more (a mode and a format name from the
// printer's stored formats). Where a person's desktop is present they are modal dialog windows,
// owned by the desktop, that come to the foreground and are answered with OK or closed (which
// cancels). Where none is (a despooling service) they never show a window: the layer's prompt
// service answers at once, and a service with nobody to answer gets IDCANCEL.
#pragma once

#include "controls/CtlButton.h"
#include "controls/CtlEdit.h"
#include "platform/Win.h"
#include "ui/CtlObjectLists.h"
#include "ui/DrvDialog.h"

class CDev;
class CPrnFormats;

class CDrvAskSingleFormatModeDlg : public CDrvDialog {
  DECLARE_DYNAMIC(CDrvAskSingleFormatModeDlg)

 public:
  CDrvAskSingleFormatModeDlg(CDev* device, HWND parent);
  ~CDrvAskSingleFormatModeDlg() override;
  // IDOK with the chosen mode (0 to 3) in nMode, or IDCANCEL with nothing chosen.
  INT_PTR DoModal() override;
  BOOL OnInitDialog() override;
  // The invisible anchor, one radio per mode 0 to 3 of the model's list, the group box around
  // them, OK and the hidden Cancel.
  BOOL CreateControls() override;

  HWND m_hParent;
  int nMode = 0;
  CCtlButton anchor;
  CCtlRadioButton radios[4];
  CCtlButton group;
  CCtlButton okButton;
  CCtlButton cancelButton;

 protected:
  DECLARE_MESSAGE_MAP()
};

class CDrvAskMultiFormatModeDlg : public CDrvDialog {
  DECLARE_DYNAMIC(CDrvAskMultiFormatModeDlg)

 public:
  CDrvAskMultiFormatModeDlg(CDev* device, HWND parent);
  ~CDrvAskMultiFormatModeDlg() override;
  // IDOK with the chosen mode in nMode and the format name in strName (modes 1 and 2 need a
  // name of 1 to 31 characters), or IDCANCEL with nothing chosen.
  INT_PTR DoModal() override;
  BOOL OnInitDialog() override;
  // Refuses an empty name for modes 1 and 2 and a name of 32 characters or more, with a
  // message and the focus on the name.
  void OnOK() override;
  // The name to the mode (as the multi-format panel has it).
  void OnBeforeLoad() override;
  // Mode 1 only with stored formats; the name in mode 2, the list in modes 1 and 2.
  void OnAfterLoad() override;
  BOOL CreateControls() override;
  void OnFormatSelChanged();

  HWND m_hParent;
  CPrnFormats* pFormats;  // the device's own list
  int nMode = 0;
  CStringW strName;
  CCtlRadioButton radios[4];
  CCtlButton group;
  CCtlStatic nameLabel;
  CCtlEdit nameEdit;
  CCtlFormatList formatList;
  CCtlButton okButton;
  CCtlButton cancelButton;

 protected:
  DECLARE_MESSAGE_MAP()
};

// The prompts' names and values in the prompt service.
inline constexpr const char16_t* kAskSingleFormatModePrompt = u"AskSingleFormatMode";
inline constexpr const char16_t* kAskMultiFormatModePrompt = u"AskMultiFormatMode";
inline constexpr const char16_t* kPromptModeValue = u"mode";    // decimal
inline constexpr const char16_t* kPromptNameValue = u"name";
inline constexpr const char16_t* kPromptFormatsValue = u"formats";  // stored format names, one a line
