// The print-time prompts for the stored-format mode: one for printers with fewer than two
// format slots (a mode only), one for printers with more (a mode and a format name from the
// printer's stored formats). Both are shown through the layer's prompt service; a spooler with
// nobody to answer gets IDCANCEL at once.
#pragma once

#include "platform/Win.h"

class CDev;

class CDrvAskSingleFormatModeDlg {
 public:
  CDrvAskSingleFormatModeDlg(CDev* device, HWND parent);
  // IDOK with the chosen mode (0 to 3) in nMode, or IDCANCEL with nothing chosen.
  INT_PTR DoModal();

  CDev* m_pDevice;
  HWND m_hParent;
  int nMode = 0;
};

class CDrvAskMultiFormatModeDlg {
 public:
  CDrvAskMultiFormatModeDlg(CDev* device, HWND parent);
  // IDOK with the chosen mode in nMode and the format name in strName (modes 1 and 2 need a
  // name of 1 to 31 characters), or IDCANCEL with nothing chosen.
  INT_PTR DoModal();

  CDev* m_pDevice;
  HWND m_hParent;
  int nMode = 0;
  CStringW strName;
};

// The prompts' names and values in the prompt service.
inline constexpr const char16_t* kAskSingleFormatModePrompt = u"AskSingleFormatMode";
inline constexpr const char16_t* kAskMultiFormatModePrompt = u"AskMultiFormatMode";
inline constexpr const char16_t* kPromptModeValue = u"mode";    // decimal
inline constexpr const char16_t* kPromptNameValue = u"name";
inline constexpr const char16_t* kPromptFormatsValue = u"formats";  // stored format names, one a line
