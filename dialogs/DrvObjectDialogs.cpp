// The printer-object dialogs behind the page commands.
#include "dialogs/DrvObjectDialogs.h"

#include "dialogs/DrvBarcodeFontsDlg.h"
#include "dialogs/DrvCounterFontsDlg.h"
#include "dialogs/DrvDateFontsDlg.h"
#include "dialogs/DrvFontMappingDlg.h"
#include "dialogs/DrvLabelAdjust.h"
#include "dialogs/DrvPicturesDlg.h"
#include "dialogs/SeparatorPageDlg.h"
#include "util/MsgBox.h"

namespace {

// A dialog this build does not have yet: the user is told, nothing changes.
INT_PTR NotAvailable() {
  CtlMsgBoxId(792);
  return -1;
}

}  // namespace

INT_PTR CDrvObjectDialogs::FontMapping(CDev* device, CWnd* parent, CPrnFontMaps& workingCopy) {
  CDrvFontMappingDlg dlg(device, parent);
  dlg.m_copy = workingCopy;
  const INT_PTR result = dlg.DoModal();
  if (result == IDOK) workingCopy = dlg.m_copy;
  return result;
}
INT_PTR CDrvObjectDialogs::FontCartridges(CDev*, CWnd*, CPrnFontCartridges&) { return NotAvailable(); }
INT_PTR CDrvObjectDialogs::SoftFonts(CDev*, CWnd*, BOOL) { return NotAvailable(); }

INT_PTR CDrvObjectDialogs::BarcodeFonts(CDev* device, CWnd* parent) {
  CDrvBarcodeFontsDlg dlg(device, parent);
  return dlg.DoModal();
}

INT_PTR CDrvObjectDialogs::CounterFonts(CDev* device, CWnd* parent) {
  CDrvCounterFontsDlg dlg(device, parent);
  return dlg.DoModal();
}
INT_PTR CDrvObjectDialogs::DateFonts(CDev* device, CWnd* parent) {
  CDrvDateFontsDlg dlg(device, parent);
  return dlg.DoModal();
}
INT_PTR CDrvObjectDialogs::LabelAdjust(CDev* device, CWnd* parent) {
  CDrvLabelAdjust dlg(device, parent);
  return dlg.DoModal();
}
INT_PTR CDrvObjectDialogs::SeparatorPage(CDev* device, CWnd* parent, CStringW& path) {
  CSeparatorPageDlg dlg(device, parent);
  dlg.strPath = path;
  const INT_PTR result = dlg.DoModal();
  if (result == IDOK) path = dlg.strPath;
  return result;
}

INT_PTR CDrvObjectDialogs::Pictures(CDev* device, CWnd* parent) {
  CDrvPicturesDlg dlg(device, parent);
  return dlg.DoModal();
}
INT_PTR CDrvObjectDialogs::Formats(CDev* device, CWnd* parent) {
  CDrvFormatsDlg dlg(device, parent);
  return dlg.DoModal();
}

void DrvRegisterObjectDialogs() {
  static CDrvObjectDialogs dialogs;
  DrvSetObjectDialogs(&dialogs);
}
