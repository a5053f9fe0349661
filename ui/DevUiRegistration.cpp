// Fills in the device's page entries with the driver's pages and the demo's sample page; the format prompts are registered the
// same way by dialogs/FormatPromptRegistration.cpp. This file is compiled into every module and
// program that links the user-interface library (not into the library itself, where nothing would
// pull it in), so the entry is set before the first device asks for a page.
#include <memory>

#include "driver/DevUiFactory.h"
#include "ui/DrvPropertyPage.h"
#include "ui/DrvSamplePage.h"

namespace {

CCtlPropertyPage* CreateDevicePage(CDevVX& device, int pageId, int printerPage) {
  // The device's caller takes the page and deletes it through its virtual destructor.
  return std::make_unique<CDrvPropertyPageVX>(&device, pageId, printerPage).release();
}

CCtlPropertyPage* CreateSamplePage(CDevVX& device) { return std::make_unique<CDrvSamplePage>(&device).release(); }

const bool g_registered = [] {
  SDevUiFactory& factory = DevUiFactory();
  factory.pCreatePage = CreateDevicePage;
  factory.pCreateSamplePage = CreateSamplePage;
  return true;
}();

}  // namespace
