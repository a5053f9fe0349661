// What the device makes of the user interface above it: the pages of its property sheets and
// the stored-format prompts at print time. The device library stands below the pages and the
// dialogs, so it calls them through these entries, which the user-interface library fills in
// when the module or program starts (ui/DevUiRegistration.cpp). An entry left empty makes no
// page and answers a prompt as cancelled.
#pragma once

#include "platform/Win.h"

class CDev;
class CDevVX;
class CCtlPropertyPage;

struct SDevUiFactory {
  // A new page object of the engine-bound device's sheet (the caller takes it), or null.
  CCtlPropertyPage* (*pCreatePage)(CDevVX& device, int pageId, int printerPage) = nullptr;
  // The demo's sample page: page 600 with the panels no page shows (the caller takes it), or null.
  CCtlPropertyPage* (*pCreateSamplePage)(CDevVX& device) = nullptr;
  // The stored-format prompts: IDOK with the chosen mode (and, with several format slots, the
  // format name), or IDCANCEL.
  INT_PTR (*pAskSingleFormatMode)(CDev& device, HWND parent, int& mode) = nullptr;
  INT_PTR (*pAskMultiFormatMode)(CDev& device, HWND parent, int& mode, CStringW& name) = nullptr;
};

// The process's one set of entries.
SDevUiFactory& DevUiFactory();
