// Fills in the device's page entry with the driver's pages; the format prompts are registered the
// same way by dialogs/FormatPromptRegistration.cpp. This file is compiled into every module and
// program that links the user-interface library (not into the library itself, where nothing would
// pull it in), so the entry is set before the first device asks for a page.
#include <memory>

#include "driver/DevUiFactory.h"
#include "ui/DrvPropertyPage.h"

namespace {

CCtlPropertyPage* CreateDevicePage(CDevVX& device, int pageId, int printerPage) {
  // The device's caller takes the page and deletes it through its virtual destructor.
  return std::make_unique<CDrvPropertyPageVX>(&device, pageId, printerPage).release();
}

const bool g_registered = [] {
  SDevUiFactory& factory = DevUiFactory();
  factory.pCreatePage = CreateDevicePage;
  return true;
}();

}  // namespace
