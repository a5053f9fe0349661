// The printer-object dialogs behind the page commands.
#include "dialogs/DrvObjectDialogs.h"

#include "dialogs/DrvBarcodeFontsDlg.h"
#include "dialogs/DrvCounterFontsDlg.h"
#include "dialogs/DrvCustomCodeDlg.h"
#include "dialogs/DrvDateFontsDlg.h"
#include "dialogs/DrvFontCartridgesDlg.h"
#include "dialogs/DrvFontMappingDlg.h"
#include "dialogs/DrvLabelAdjust.h"
#include "dialogs/DrvMediaDatabaseDlg.h"
#include "dialogs/DrvPicturesDlg.h"
#include "dialogs/DrvSoftFontsDlg.h"
#include "dialogs/DrvTailorCodesDlg.h"
#include "dialogs/SelectProfileDlg.h"
#include "dialogs/SeparatorPageDlg.h"
#include "resources/ResourceIds.h"

namespace {

// Runs a dialog on a copy of the caller's object, which takes the dialog's back on IDOK only.
template <class TDlg, class T>
INT_PTR RunOnCopy(TDlg& dlg, T& dialogsCopy, T& callersCopy) {
  // The seed has to come before DoModal, since the dialog works on its own member while it runs.
  // Both references stay valid throughout: the dialog object lives in the calling method's frame
  // and outlasts its window.
  dialogsCopy = callersCopy;
  const INT_PTR result = dlg.DoModal();
  // Every result but IDOK leaves the caller's object as it was, including the -1 or 0 that DoModal
  // returns when the window cannot be created.
  if (result == IDOK) callersCopy = dialogsCopy;
  return result;
}

}  // namespace

INT_PTR CDrvObjectDialogs::FontMapping(CDev* device, CWnd* parent, CPrnFontMaps& workingCopy) {
  CDrvFontMappingDlg dlg(device, parent);
  return RunOnCopy(dlg, dlg.m_copy, workingCopy);
}

INT_PTR CDrvObjectDialogs::FontCartridges(CDev* device, CWnd* parent, CPrnFontCartridges& workingCopy) {
  CDrvFontCartridgesDlg dlg(device, parent);
  return RunOnCopy(dlg, dlg.m_copy, workingCopy);
}

// There is no working copy to pass: the dialog takes the device's soft fonts itself and writes
// them back on OK, and its Send Now can change them even before that.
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
// The path goes both ways: the dialog starts from the caller's value and replaces it on IDOK.
INT_PTR CDrvObjectDialogs::SeparatorPage(CDev* device, CWnd* parent, CStringW& path) {
  CSeparatorPageDlg dlg(device, parent);
  return RunOnCopy(dlg, dlg.strPath, path);
}

INT_PTR CDrvObjectDialogs::TailorCodes(CDev* device, CWnd* parent) {
  CDrvTailorCodesDlg dlg(device, parent);
  return dlg.DoModal();
}
// The path is output only: its present value is not handed to the dialog, and it changes on IDOK
// alone.
INT_PTR CDrvObjectDialogs::SelectTailorProfile(CDev* device, CWnd* parent, CStringW& path) {
  CSelectProfileDlg dlg(device, kTailorCodeFileHeader, kTailorCodeFilePattern, IDS_PROFILE_CHOICE_TITLE, parent);
  const INT_PTR result = dlg.DoModal();
  if (result == IDOK) path = dlg.ChosenPath();
  return result;
}

INT_PTR CDrvObjectDialogs::Pictures(CDev* device, CWnd* parent) {
  CDrvPicturesDlg dlg(device, parent);
  return dlg.DoModal();
}
// The formats dialog is declared next to the pictures dialog in DrvPicturesDlg.h, so it has no
// include of its own above.
INT_PTR CDrvObjectDialogs::Formats(CDev* device, CWnd* parent) {
  CDrvFormatsDlg dlg(device, parent);
  return dlg.DoModal();
}

INT_PTR CDrvObjectDialogs::MediaDatabase(CDev* device, CWnd* parent, CPrnMedia& workingCopy, SPrnMedium& chosen) {
  CDrvMediaDatabaseDlg dlg(device, parent);
  const INT_PTR result = RunOnCopy(dlg, dlg.m_copy, workingCopy);
  // RunOnCopy hands back the collection only, so the chosen medium is fetched here under the same
  // condition; the caller sees both change or neither.
  if (result == IDOK) chosen = dlg.m_chosen;
  return result;
}

INT_PTR CDrvObjectDialogs::CustomCode(CDev* device, CWnd* parent, SCustomCodeBlock& slots) {
  CDrvCustomCodeDlg dlg(device, parent);
  return RunOnCopy(dlg, dlg.m_slots, slots);
}

void DrvRegisterObjectDialogs() {
  // The object is built on the first call and then kept, so the pointer given to the pages stays
  // valid after this function returns, and a second call registers the same address again.
  static CDrvObjectDialogs dialogs;
  DrvSetObjectDialogs(&dialogs);
}
