// Fills in the device's format-prompt entries with the driver's prompt dialogs. Like the pages'
// registration, this file is compiled into every module and program that links the user
// interface, so the entries are set before the first device asks for a prompt.
#include "dialogs/AskFormatModeDlg.h"
#include "driver/DevUiFactory.h"

namespace {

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
  factory.pAskSingleFormatMode = AskSingleFormatMode;
  factory.pAskMultiFormatMode = AskMultiFormatMode;
  return true;
}();

}  // namespace
