// The printer-object dialogs as the page commands run them: registered with the pages when the
// module or a tool starts.
#pragma once

#include "ui/IDrvObjectDialogs.h"

class CDrvObjectDialogs : public IDrvObjectDialogs {
 public:
  INT_PTR FontMapping(CDev* device, CWnd* parent, CPrnFontMaps& workingCopy) override;
  INT_PTR FontCartridges(CDev* device, CWnd* parent, CPrnFontCartridges& workingCopy) override;
  INT_PTR SoftFonts(CDev* device, CWnd* parent, BOOL trueTypeOnly) override;
  INT_PTR BarcodeFonts(CDev* device, CWnd* parent) override;
  INT_PTR CounterFonts(CDev* device, CWnd* parent) override;
  INT_PTR DateFonts(CDev* device, CWnd* parent) override;
  INT_PTR LabelAdjust(CDev* device, CWnd* parent) override;
  INT_PTR SeparatorPage(CDev* device, CWnd* parent, CStringW& path) override;
  INT_PTR Pictures(CDev* device, CWnd* parent) override;
  INT_PTR Formats(CDev* device, CWnd* parent) override;
  INT_PTR TailorCodes(CDev* device, CWnd* parent) override;
  INT_PTR SelectTailorProfile(CDev* device, CWnd* parent, CStringW& path) override;
  INT_PTR MediaDatabase(CDev* device, CWnd* parent, CPrnMedia& workingCopy, SPrnMedium& chosen) override;
  INT_PTR CustomCode(CDev* device, CWnd* parent, SCustomCodeBlock& slots) override;
};

// Registers the one object of the process with the pages (idempotent).
void DrvRegisterObjectDialogs();
