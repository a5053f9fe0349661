// Fills in the device's user-interface entries with the driver's pages and format prompts. This
// file is compiled into every module and program that links the user-interface library (not
// into the library itself, where nothing would pull it in), so the entries are set before the
// first device asks for a page or a prompt.
#include <memory>

#include "dialogs/AskFormatModeDlg.h"
#include "driver/DevUiFactory.h"
#include "ui/DrvPropertyPage.h"

namespace {

CCtlPropertyPage* CreateDevicePage(CDevVX& device, int pageId, int printerPage) {
  // The device's caller takes the page and deletes it through its virtual destructor.
  return std::make_unique<CDrvPropertyPageVX>(&device, pageId, printerPage).release();
}

INT_PTR AskSingleFormatMode(CDev& device, HWND parent, int& mode) {
  CDrvAskSingleFormatModeDlg dialog(&device, parent);
  const INT_PTR result = dialog.DoModal();
  if (result == IDOK) mode = dialog.nMode;
  return result;
}

INT_PTR AskMultiFormatMode(CDev& device, HWND parent, int& mode, CStringW& name) {
  CDrvAskMultiFormatModeDlg dialog(&device, parent);
  const INT_PTR result = dialog.DoModal();
  if (result == IDOK) {
    mode = dialog.nMode;
    name = dialog.strName;
  }
  return result;
}

const bool g_registered = [] {
  SDevUiFactory& factory = DevUiFactory();
  factory.pCreatePage = CreateDevicePage;
  factory.pAskSingleFormatMode = AskSingleFormatMode;
  factory.pAskMultiFormatMode = AskMultiFormatMode;
  return true;
}();

}  // namespace
