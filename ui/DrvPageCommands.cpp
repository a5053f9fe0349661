// The commands of the driver's property pages: each opens one printer-object dialog on the
// page's device (through the registered dialogs) or runs one device operation, and carries the
// result back into the device.
#include "ui/DrvPropertyPage.h"

#include <algorithm>
#include <cwctype>

#include "abi/JobErrors.h"
#include "controls/CtlMessages.h"
#include "driver/App.h"
#include "driver/DataFiles.h"
#include "driver/Dev.h"
#include "driver/DrvPrivateDevMode.h"
#include "driver/Media.h"
#include "driver/ModelDescriptor.h"
#include "driver/PrinterDataAccess.h"
#include "driver/PrnProp.h"
#include "platform/files/Files.h"
#include "platform/files/InstalledFiles.h"
#include "platform/files/Paths.h"
#include "platform/spooler/Spooler.h"
#include "platform/ui/CommonDialogs.h"
#include "resources/ResourceIds.h"
#include "ui/DevModeBinding.h"
#include "ui/DrvAboutDlg.h"
#include "ui/DrvLayout.h"
#include "ui/IDrvObjectDialogs.h"
#include "ui/DrvSelectLabel.h"
#include "util/FileDialog.h"
#include "util/FileName.h"
#include "util/MsgBox.h"

namespace {

IDrvObjectDialogs* g_objectDialogs = nullptr;

// The two characters every data file of the module begins with: its own file name's first two.
CStringW ModulePrefix() { return GetModulePath().GetName().Left(2); }

}  // namespace

void DrvSetObjectDialogs(IDrvObjectDialogs* dialogs) { g_objectDialogs = dialogs; }
IDrvObjectDialogs* DrvGetObjectDialogs() { return g_objectDialogs; }

IDrvObjectDialogs* CDrvPropertyPage::ObjectDialogs() {
  if (!g_objectDialogs) RefuseCommand();
  return g_objectDialogs;
}

void CDrvPropertyPage::RefuseCommand() { CtlMsgBoxId(IDS_NOT_AVAILABLE); }

namespace {

// Which sheet keeps what a command edits. The printer sheet saves the printer settings and the
// collections handed back to the device (fonts, cartridges, mapping, tailor codes, the separator
// page) as it closes; the document sheet saves only its device mode, where the print offsets
// live. Commands not listed keep their work on either sheet: their dialogs save at once (media,
// pictures, formats, the cartridge install), the page's Apply saves it (soft fonts), or nothing
// outlives the device (custom codes, the raw job, the about box).
struct SCommandHome {
  UINT command;
  BOOL printerSheet;  // kept by the printer sheet (TRUE) or the document sheet (FALSE)
  UINT title;         // the dialog's title, which the refusal names
};
constexpr SCommandHome kCommandHomes[] = {
    {IDC_FONT_MAPPING, TRUE, IDS_MAPPING_TITLE},     {IDC_FONT_CARTRIDGES, TRUE, IDS_CARTRIDGES_TITLE},
    {IDC_BARCODE_FONTS, TRUE, IDS_BARCODES_TITLE},   {IDC_COUNTER_FONTS, TRUE, IDS_COUNTERS_TITLE},
    {IDC_DATE_FONTS, TRUE, IDS_DATES_TITLE},         {IDC_TAILOR_PROFILE, TRUE, IDS_PROFILE_CHOICE_TITLE},
    {IDC_TAILOR_CODES, TRUE, IDS_TAILOR_TITLE},      {IDC_SEPARATOR_PAGE, TRUE, IDS_SEPARATOR_TITLE},
    {IDC_LABEL_ADJUST, FALSE, IDS_LABEL_ADJUST_TITLE},
};

}  // namespace

BOOL CDrvPropertyPage::KeptOnThisSheet(UINT command) {
  for (const SCommandHome& home : kCommandHomes) {
    if (home.command != command || (home.printerSheet != FALSE) == (m_bPrinterPage != 0)) continue;
    // A refusal: the warning icon says that what was asked was not done.
    if (!home.printerSheet) {
      CtlMsgBoxTypeId(MB_OK | MB_ICONWARNING, IDS_LABEL_ADJUST_DOCUMENT_ONLY);
    } else {
      CStringW title;
      title.LoadString(home.title);
      CtlMsgBoxTypeId(MB_OK | MB_ICONWARNING, IDS_PRINTER_SHEET_ONLY, title.GetString());
    }
    return FALSE;
  }
  return TRUE;
}

// A notice that names no control: the page validates and reloads, and the sheet's Apply enables.
void CDrvPropertyPage::NoticeCommandChange() {
  if (m_hWnd) SendMessage(WM_CTL_DATACHANGED, 0, 0);
}

// A notice in the name of a command: the panels that refill after it (the stored formats, the
// media) know it by the sender's id. No page has a child of that id, so a hidden one stands in
// while the notice runs.
void CDrvPropertyPage::NoticeCommand(UINT id) {
  if (!m_hWnd) return;
  CStatic sender;
  if (!sender.Create(u"", drvlayout::kHiddenChildStyle, CRect(0, 0, 0, 0), this, id)) {
    NoticeCommandChange();
    return;
  }
  SendMessage(WM_CTL_DATACHANGED, CTL_CHANGE_DIRECT, reinterpret_cast<LPARAM>(sender.m_hWnd));
  sender.DestroyWindow();
}

void CDrvPropertyPage::FontsChanged() {
  m_pDevice->FreeFontDatabase();
  NoticeCommandChange();
}

void CDrvPropertyPage::OnFontMapping() {
  if (!KeptOnThisSheet(IDC_FONT_MAPPING)) return;
  IDrvObjectDialogs* dialogs = ObjectDialogs();
  if (!dialogs) return;
  CPrnFontMaps copy;
  copy = m_pDevice->pPrnProp->FontMaps;
  if (dialogs->FontMapping(m_pDevice, this, copy) != IDOK) return;
  m_pDevice->pPrnProp->FontMaps = copy;
  NoticeCommandChange();
}

void CDrvPropertyPage::OnFontCartridges() {
  if (!KeptOnThisSheet(IDC_FONT_CARTRIDGES)) return;
  IDrvObjectDialogs* dialogs = ObjectDialogs();
  if (!dialogs) return;
  CPrnFontCartridges copy;
  copy = m_pDevice->pPrnProp->FontCarts;
  if (dialogs->FontCartridges(m_pDevice, this, copy) != IDOK) return;
  m_pDevice->pPrnProp->FontCarts = copy;
  FontsChanged();
}

void CDrvPropertyPage::OnSoftFonts() {
  IDrvObjectDialogs* dialogs = ObjectDialogs();
  // The family picker stands in for the font dialog where the model's font flags ask for it;
  // bTrueTypeSoftFontsOnly limits what may be downloaded, not how it is chosen.
  const BOOL ownDialog = (m_pDevice->pModel->dwFontFlags & kModelFontOwnDialog) != 0;
  if (dialogs && dialogs->SoftFonts(m_pDevice, this, ownDialog) == IDOK)
    FontsChanged();
}

void CDrvPropertyPage::OnBarcodeFonts() {
  if (!KeptOnThisSheet(IDC_BARCODE_FONTS)) return;
  IDrvObjectDialogs* dialogs = ObjectDialogs();
  if (dialogs && dialogs->BarcodeFonts(m_pDevice, this) == IDOK) FontsChanged();
}

void CDrvPropertyPage::OnCounterFonts() {
  if (!KeptOnThisSheet(IDC_COUNTER_FONTS)) return;
  IDrvObjectDialogs* dialogs = ObjectDialogs();
  if (dialogs && dialogs->CounterFonts(m_pDevice, this) == IDOK) FontsChanged();
}

void CDrvPropertyPage::OnDateFonts() {
  if (!KeptOnThisSheet(IDC_DATE_FONTS)) return;
  IDrvObjectDialogs* dialogs = ObjectDialogs();
  if (dialogs && dialogs->DateFonts(m_pDevice, this) == IDOK) FontsChanged();
}

void CDrvPropertyPage::OnLabelAdjust() {
  if (!KeptOnThisSheet(IDC_LABEL_ADJUST)) return;
  IDrvObjectDialogs* dialogs = ObjectDialogs();
  if (dialogs && dialogs->LabelAdjust(m_pDevice, this) == IDOK) NoticeCommandChange();
}

void CDrvPropertyPage::OnSeparatorPage() {
  if (!KeptOnThisSheet(IDC_SEPARATOR_PAGE)) return;
  IDrvObjectDialogs* dialogs = ObjectDialogs();
  if (!dialogs) return;
  CStringW path = m_pDevice->pPrnProp->SeparatorPage;
  if (dialogs->SeparatorPage(m_pDevice, this, path) != IDOK) return;
  m_pDevice->pPrnProp->SeparatorPage = path;
  NoticeCommandChange();
}

void CDrvPropertyPage::OnPictures() {
  if (IDrvObjectDialogs* dialogs = ObjectDialogs()) dialogs->Pictures(m_pDevice, this);
}

void CDrvPropertyPage::OnFormats() {
  IDrvObjectDialogs* dialogs = ObjectDialogs();
  if (!dialogs) return;
  dialogs->Formats(m_pDevice, this);
  // The stored formats may have changed whatever the answer: the page and its panels hear of it.
  NoticeCommand(IDC_FORMATS);
}

// The custom codes go back to the device on OK; it keeps them while it lives.
void CDrvPropertyPage::OnCustomCode() {
  IDrvObjectDialogs* dialogs = ObjectDialogs();
  if (!dialogs) return;
  SCustomCodeBlock slots = m_pDevice->pPrnProp->CustomCodes;
  if (dialogs->CustomCode(m_pDevice, this, slots) == IDOK) m_pDevice->pPrnProp->CustomCodes = slots;
}

void CDrvPropertyPage::OnMediaDatabase() {
  IDrvObjectDialogs* dialogs = ObjectDialogs();
  if (!dialogs) return;
  CPrnMedia copy;
  copy = m_pDevice->pPrnProp->Media;
  SPrnMedium chosen{};
  if (dialogs->MediaDatabase(m_pDevice, this, copy, chosen) != IDOK) return;
  CPrnMedia& media = m_pDevice->pPrnProp->Media;
  media = copy;
  // The chosen medium by its id, before the media are numbered again: it may have been deleted.
  int index = -1;
  if (chosen.szDisplayName[0])
    for (int i = 0; i < media.GetSize() && index < 0; ++i)
      if (media[i].nId == chosen.nId) index = i;
  // Numbered as a load numbers them: the ids are unique and each medium's paper size (id + 256)
  // is its place in the device's list of papers.
  NumberMedia(media);
  if (!media.bSaved) {
    BOOL saved;
    DWORD error = 0;
    m_pDevice->strSaveConflict.Empty();
    {
      CPrinterDataAccess access(*m_pDevice, TRUE);
      saved = m_pDevice->SaveMediaList();
      if (saved) m_pDevice->RegisterForms(media, FALSE);
      else error = GetLastError();
    }
    // Media that were not stored stay unsaved, and neither become forms nor the paper: the user
    // is told why.
    if (!saved) {
      if (!m_pDevice->strSaveConflict.IsEmpty()) ReportSaveConflict(*m_pDevice);
      else ReportSaveFailure(error);
      NoticeCommand(IDC_MEDIA_DATABASE);
      return;
    }
    media.bSaved = 1;
  }
  // The chosen medium goes into the device mode, which only the document sheet keeps: the
  // printer sheet says where the choice is made.
  if (index >= 0 && m_bPrinterPage)
    CtlMsgBoxId(IDS_MEDIUM_CHOSEN_ON_DOCUMENT, PrnFieldText(media[index].szDisplayName).GetString());
  else if (index >= 0)
    ApplyMedium(media[index]);
  NoticeCommand(IDC_MEDIA_DATABASE);
}

void CDrvPropertyPage::OnTailorProfile() {
  if (!KeptOnThisSheet(IDC_TAILOR_PROFILE)) return;
  IDrvObjectDialogs* dialogs = ObjectDialogs();
  if (!dialogs) return;
  CStringW path;
  if (dialogs->SelectTailorProfile(m_pDevice, this, path) != IDOK) return;
  CPrnTailorCodes& codes = m_pDevice->pPrnProp->TailorCodes;
  if (path.IsEmpty())
    m_pDevice->EnableAllTailorCodes(codes);
  else
    m_pDevice->ImportTailorCodes(codes, path.GetString());
  NoticeCommandChange();  // the tailor codes are saved with the printer settings
}

void CDrvPropertyPage::OnTailorCodes() {
  if (!KeptOnThisSheet(IDC_TAILOR_CODES)) return;
  IDrvObjectDialogs* dialogs = ObjectDialogs();
  if (dialogs && dialogs->TailorCodes(m_pDevice, this) == IDOK) NoticeCommandChange();
}

void CDrvPropertyPage::OnPrinterCommand() {
  m_nLastCommandResult = m_pDevice->SendRawJob();
  if (m_nLastCommandResult) return;
  const CStringW why = CStringW::FromUtf8(QvJobErrorText(GetLastError()));
  CtlMsgBoxTypeId(MB_OK | MB_ICONERROR, IDS_RAW_JOB_FAILED, why.GetString());
}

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
  // Each refusal is an error box: the install did not happen (or was not recorded).
  // The file lands in the driver's own folder, where every user's sheet reads it.
  if (!IsPrinterAdministrator()) {
    CtlMsgBoxTypeId(MB_OK | MB_ICONERROR, IDS_CARTRIDGE_ADMIN_ONLY);
    return;
  }
  const CStringW prefix = ModulePrefix();
  const char* devType = m_pDevice->pModel->DevType;
  CStringW chosen = prefix + CStringW(devType, 2) + u"????.cfd";
  if (!DrvChooseFile(this, FALSE, IDS_CARTRIDGE_FILTER, u"cfd", OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, chosen)) return;
  // The file name after the last separator, '\\' or '/'.
  const int slash = std::max(chosen.ReverseFind(u'\\'), chosen.ReverseFind(u'/'));
  CStringW name = chosen.Mid(slash + 1);
  name.MakeUpper();
  // A file that is not there (or no regular file: a pipe's open would wait for its other end)
  // is told as such before its name is looked at.
  if (const DWORD unreadable = CFileName(chosen.GetString()).ReadableFileError()) {
    ShowFileError(chosen.GetString(), unreadable, IDS_CARTRIDGE_UNREADABLE);
    return;
  }
  if (!DrvIsCartridgeFileName(name, prefix, devType)) {
    CtlMsgBoxTypeId(MB_OK | MB_ICONERROR, IDS_CARTRIDGE_NAME_UNKNOWN, name.GetString());
    return;
  }
  CFileStatus status;
  if (CFile::GetStatus(chosen.GetString(), status) && static_cast<ULONGLONG>(status.m_size) > kMaxCartridgeDescriptionBytes) {
    CtlMsgBoxTypeId(MB_OK | MB_ICONERROR, IDS_CARTRIDGE_TOO_LARGE, chosen.GetString());
    return;
  }
  if (!IsCartridgeDescriptionFile(chosen.GetString())) {
    CtlMsgBoxTypeId(MB_OK | MB_ICONERROR, IDS_CARTRIDGE_UNREADABLE, chosen.GetString());
    return;
  }
  // A name the model tries only after a description that is there, or never, would not be read.
  CStringW readInstead = ModelDataFileReadInstead(GetModulePath(), devType, u".cfd", name);
  if (!readInstead.IsEmpty()) {
    readInstead.MakeUpper();
    CtlMsgBoxTypeId(MB_OK | MB_ICONERROR, IDS_CARTRIDGE_NOT_READ, name.GetString(), readInstead.GetString());
    return;
  }
  // Copied beside the target and renamed over it, so that a failed copy leaves the installed
  // description whole.
  const CStringW target = GetModuleFolder().GetDriveDir() + name;
  const CStringW temporary = target + u".new";
  if (!CopyFileW(chosen.GetString(), temporary.GetString(), FALSE) ||
      !MoveFileExW(temporary.GetString(), target.GetString(), MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileW(temporary.GetString());
    CtlMsgBoxTypeId(MB_OK | MB_ICONERROR, IDS_CARTRIDGE_NOT_COPIED, chosen.GetString());
    return;
  }
  // The driver wrote the file at an administrator's request: it is recorded as installed, as the
  // installer records what it copies, so the check of the driver's files still refuses it once
  // anyone else changes it.
  DWORD error = 0;
  const std::string linuxPath = QvPathToLinux(target.GetString(), false, &error);
  if (error || linuxPath.empty() || QvRecordInstalledFile(linuxPath) != ERROR_SUCCESS) {
    CtlMsgBoxTypeId(MB_OK | MB_ICONERROR, IDS_CARTRIDGE_NOT_RECORDED, target.GetString());
    return;
  }
  // A description already there under another case of the name was replaced where it is: the
  // printers read it and its record names it. The message names the file as it now is.
  const CStringW installed = GetModuleFolder().GetDriveDir() + CStringW::FromUtf8(linuxPath.substr(linuxPath.rfind('/') + 1));
  CtlMsgBoxTypeId(MB_OK | MB_ICONINFORMATION, IDS_CARTRIDGE_INSTALLED, chosen.GetString(), installed.GetString());
}
