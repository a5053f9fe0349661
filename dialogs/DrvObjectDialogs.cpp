// The printer-object dialogs behind the page commands.
#include "dialogs/DrvObjectDialogs.h"

#include "dialogs/DrvBarcodeFontsDlg.h"
#include "dialogs/DrvCounterFontsDlg.h"
#include "dialogs/DrvDateFontsDlg.h"
#include "dialogs/DrvFontCartridgesDlg.h"
#include "dialogs/DrvFontMappingDlg.h"
#include "dialogs/DrvLabelAdjust.h"
#include "dialogs/DrvSoftFontsDlg.h"
#include "dialogs/SeparatorPageDlg.h"

INT_PTR CDrvObjectDialogs::FontMapping(CDev* device, CWnd* parent, CPrnFontMaps& workingCopy) {
  CDrvFontMappingDlg dlg(device, parent);
  dlg.m_copy = workingCopy;
  const INT_PTR result = dlg.DoModal();
  if (result == IDOK) workingCopy = dlg.m_copy;
  return result;
}

INT_PTR CDrvObjectDialogs::FontCartridges(CDev* device, CWnd* parent, CPrnFontCartridges& workingCopy) {
  CDrvFontCartridgesDlg dlg(device, parent);
  dlg.m_copy = workingCopy;
  const INT_PTR result = dlg.DoModal();
  if (result == IDOK) workingCopy = dlg.m_copy;
  return result;
}

INT_PTR CDrvObjectDialogs::SoftFonts(CDev* device, CWnd* parent, BOOL trueTypeOnly) {
  CDrvSoftFontsDlg dlg(device, trueTypeOnly, parent);
  return dlg.DoModal();
}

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

void DrvRegisterObjectDialogs() {
  static CDrvObjectDialogs dialogs;
  DrvSetObjectDialogs(&dialogs);
}
