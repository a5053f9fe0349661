// The commands of the driver's property pages: each opens one printer-object dialog on the
// page's device (through the registered dialogs) or runs one device operation, and carries the
// result back into the device.
#include "ui/DrvPropertyPage.h"

#include <cwctype>

#include "controls/CtlMessages.h"
#include "driver/App.h"
#include "driver/DataFiles.h"
#include "driver/Dev.h"
#include "driver/DrvPrivateDevMode.h"
#include "driver/ModelDescriptor.h"
#include "driver/PrnProp.h"
#include "platform/files/Files.h"
#include "platform/spooler/Spooler.h"
#include "platform/ui/CommonDialogs.h"
#include "ui/DevModeBinding.h"
#include "ui/DrvAboutDlg.h"
#include "ui/DrvObjectDialogs.h"
#include "ui/DrvSelectLabel.h"
#include "util/FileDialog.h"
#include "util/MsgBox.h"

namespace {

IDrvObjectDialogs* g_objectDialogs = nullptr;

// The message of a command whose dialog this build does not have.
constexpr UINT kNotAvailableMessage = 792;

// The two characters every data file of the module begins with: its own file name's first two.
CStringW ModulePrefix() { return GetModulePath().GetName().Left(2); }

}  // namespace

void DrvSetObjectDialogs(IDrvObjectDialogs* dialogs) { g_objectDialogs = dialogs; }
IDrvObjectDialogs* DrvGetObjectDialogs() { return g_objectDialogs; }

IDrvObjectDialogs* CDrvPropertyPage::ObjectDialogs() {
  if (!g_objectDialogs) RefuseCommand();
  return g_objectDialogs;
}

void CDrvPropertyPage::RefuseCommand() { CtlMsgBoxId(kNotAvailableMessage); }

void CDrvPropertyPage::OnFontMapping() {
  IDrvObjectDialogs* dialogs = ObjectDialogs();
  if (!dialogs) return;
  CPrnFontMaps copy;
  copy = m_pDevice->pPrnProp->FontMaps;
  if (dialogs->FontMapping(m_pDevice, this, copy) == IDOK) m_pDevice->pPrnProp->FontMaps = copy;
}

void CDrvPropertyPage::OnFontCartridges() {
  IDrvObjectDialogs* dialogs = ObjectDialogs();
  if (!dialogs) return;
  CPrnFontCartridges copy;
  copy = m_pDevice->pPrnProp->FontCarts;
  if (dialogs->FontCartridges(m_pDevice, this, copy) != IDOK) return;
  m_pDevice->pPrnProp->FontCarts = copy;
  m_pDevice->FreeFontDatabase();
}

void CDrvPropertyPage::OnSoftFonts() {
  IDrvObjectDialogs* dialogs = ObjectDialogs();
  if (dialogs && dialogs->SoftFonts(m_pDevice, this, m_pDevice->pModel->bTrueTypeSoftFontsOnly) == IDOK)
    m_pDevice->FreeFontDatabase();
}

void CDrvPropertyPage::OnBarcodeFonts() {
  IDrvObjectDialogs* dialogs = ObjectDialogs();
  if (dialogs && dialogs->BarcodeFonts(m_pDevice, this) == IDOK) m_pDevice->FreeFontDatabase();
}

void CDrvPropertyPage::OnCounterFonts() {
  IDrvObjectDialogs* dialogs = ObjectDialogs();
  if (dialogs && dialogs->CounterFonts(m_pDevice, this) == IDOK) m_pDevice->FreeFontDatabase();
}

void CDrvPropertyPage::OnDateFonts() {
  IDrvObjectDialogs* dialogs = ObjectDialogs();
  if (dialogs && dialogs->DateFonts(m_pDevice, this) == IDOK) m_pDevice->FreeFontDatabase();
}

void CDrvPropertyPage::OnLabelAdjust() {
  if (IDrvObjectDialogs* dialogs = ObjectDialogs()) dialogs->LabelAdjust(m_pDevice, this);
}

void CDrvPropertyPage::OnSeparatorPage() {
  IDrvObjectDialogs* dialogs = ObjectDialogs();
  if (!dialogs) return;
  CStringW path = m_pDevice->pPrnProp->SeparatorPage;
  if (dialogs->SeparatorPage(m_pDevice, this, path) == IDOK) m_pDevice->pPrnProp->SeparatorPage = path;
}

void CDrvPropertyPage::OnPictures() {
  if (IDrvObjectDialogs* dialogs = ObjectDialogs()) dialogs->Pictures(m_pDevice, this);
}

void CDrvPropertyPage::OnFormats() {
  IDrvObjectDialogs* dialogs = ObjectDialogs();
  if (!dialogs) return;
  dialogs->Formats(m_pDevice, this);
  // The stored formats may have changed whatever the answer: the page and its panels hear of it.
  CWnd* command = GetDlgItem(230);
  SendMessage(WM_CTL_DATACHANGED, 0, reinterpret_cast<LPARAM>(command ? command->m_hWnd : nullptr));
}

// The media database, custom code and tailor-code dialogs are not part of this build: their
// commands say so rather than doing nothing.
void CDrvPropertyPage::OnMediaDatabase() { RefuseCommand(); }
void CDrvPropertyPage::OnCustomCode() { RefuseCommand(); }
void CDrvPropertyPage::OnTailorProfile() { RefuseCommand(); }
void CDrvPropertyPage::OnTailorCodes() { RefuseCommand(); }

void CDrvPropertyPage::OnPrinterCommand() { m_nLastCommandResult = m_pDevice->SendRawJob(); }

void CDrvPropertyPage::OnAbout() {
  CDrvAboutDlg dlg(m_pDevice, this);
  dlg.DoModal();
}

BOOL CDrvPropertyPage::ApplyMedium(const SPrnMedium& medium) { return DrvApplyMedium(m_pDevice, medium); }

BOOL DrvIsCartridgeFileName(const CStringW& upperName, const CStringW& prefix, const char devType[6]) {
  if (upperName.GetLength() != 12 || upperName.Right(4) != u".CFD") return FALSE;
  if (upperName.Left(2).CompareNoCase(prefix.Left(2)) != 0 || prefix.GetLength() < 2) return FALSE;
  auto up = [](char c) { return static_cast<WCHAR>(std::towupper(static_cast<unsigned char>(c))); };
  if (upperName[2] != up(devType[0]) || upperName[3] != up(devType[1])) return FALSE;
  for (int i = 4; i < 8; ++i)
    if (upperName[i] != u'_' && upperName[i] != up(devType[i - 2])) return FALSE;
  return TRUE;
}

BOOL CDrvPropertyPage::IsPrinterAdministrator() {
  if (m_pDevice->bReadOnly) return FALSE;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
  HANDLE printer = nullptr;
  CStringW name = m_pDevice->strPrinterName;
  if (!OpenPrinterW(name.GetBuffer(), &printer, &defaults)) return FALSE;
  ClosePrinter(printer);
  return TRUE;
}

void CDrvPropertyPage::OnInstallCartridge() {
  // The file lands in the driver's own folder, where every user's sheet reads it.
  if (!IsPrinterAdministrator()) {
    CtlMsgBoxId(789);
    return;
  }
  const CStringW prefix = ModulePrefix();
  const char* devType = m_pDevice->pModel->DevType;
  CStringW chosen = prefix + CStringW(devType, 2) + u"????.cfd";
  if (!BrowseOpenFile(m_hWnd, 534, 0, u"cfd", OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, chosen)) return;
  CFileName parts;
  parts = chosen;
  CStringW name = parts.GetName() + parts.GetExt();
  name.MakeUpper();
  if (!DrvIsCartridgeFileName(name, prefix, devType)) {
    CtlMsgBoxId(535, name.GetString());
    return;
  }
  if (!IsCartridgeDescriptionFile(chosen.GetString())) {
    CtlMsgBoxId(790, chosen.GetString());
    return;
  }
  // Copied beside the target and renamed over it, so that a failed copy leaves the installed
  // description whole.
  const CStringW target = GetModuleFolder().GetDriveDir() + name;
  const CStringW temporary = target + u".new";
  if (!CopyFileW(chosen.GetString(), temporary.GetString(), FALSE) ||
      !MoveFileExW(temporary.GetString(), target.GetString(), MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileW(temporary.GetString());
    CtlMsgBoxId(791, chosen.GetString());
  }
}
