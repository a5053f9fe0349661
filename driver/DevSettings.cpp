// The printer settings of a device: their defaults, loading and saving as printer-data values,
// the values that adjust the model descriptor, and the typed accessors of single values.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "driver/Dev.h"
#include "driver/PrinterDataAccess.h"
#include "driver/PrinterDataText.h"

namespace {

constexpr int kTextSettingChars = 1024;  // read buffer of a text setting, terminator included
constexpr WCHAR kDefaultTextEscapeChar = u'@';

struct FreeDeleter {
  void operator()(BYTE* p) const { std::free(p); }
};

}  // namespace

// ---- Defaults, load and save -----------------------------------------------------------------

void CDev::SetDefaultPrinterSettings() {
  SPrnProp& p = *pPrnProp;
  const int initialize = pModel->nInitialize;
  p.InitializeMode = initialize ? 1 : 0;
  p.bInitialize = initialize;
  p.ResolutionIdx = 0;  // the model's first resolution entry
  p.bUseCodeTailoring = 1;
  p.TextEscapeChar = kDefaultTextEscapeChar;
  p.bHasCutter = 0;
  p.MemoryCard = 0;
  p.bHasRfIdProgrammer = 0;
  p.bRoundPageSizeUp = 0;
  p.bEditCodeTailoring = 0;
  p.bSimulatedJobCut = 0;
  p.bEventLogPrintSuccess = 0;
  p.DocPropImmuneFields = 0;
  p.DocPropExtraImmuneFields = 0;
  p.DiagLogFileName.Empty();
  p.DiagOutputFileName.Empty();
  p.SeparatorPage.Empty();
  // "ExecuteAfterPrint", "ExeFilePath" and "ExeArgs" keep their values.

  // The collections that the printer data fills again; their saved flags stay. The barcode,
  // counter and date fonts are not emptied.
  p.Media.RemoveAll();
  p.FontMaps.RemoveAll();
  p.SoftFonts.RemoveAll();
  p.FontCarts.RemoveAll();
  p.Formats.RemoveAll();
  p.Pictures.RemoveAll();

  LoadBuiltInTailorCodes();

  if (initialize) {
    const size_t size = static_cast<size_t>(std::max(pModel->nDevModeSize, 0));
    p.pLastDocProp.assign(size, 0xFF);
  }
}

void CDev::LoadPrinterSettings() {
  BeforeLoadPrinterSettings();
  SPrnProp& p = *pPrnProp;

  // Each value is read with the member's current value as its default, so that a missing or
  // malformed value keeps it.
  p.InitializeMode = GetIntValue(u"InitializeMode", p.InitializeMode);
  p.bInitialize = GetBoolValue(u"bInitialize", p.bInitialize);
  p.ResolutionIdx = GetIntValue(u"ResolutionIdx", p.ResolutionIdx);
  p.bHasCutter = GetBoolValue(u"bHasCutter", p.bHasCutter);
  p.MemoryCard = GetIntValue(u"MemoryCard", p.MemoryCard);
  p.bHasRfIdProgrammer = GetIntValue(u"bHasRfIdProgrammer", p.bHasRfIdProgrammer);
  p.bRoundPageSizeUp = GetBoolValue(u"bRoundPageSizeUp", p.bRoundPageSizeUp);
  p.bUseCodeTailoring = GetBoolValue(u"bUseCodeTailoring", p.bUseCodeTailoring);
  p.bEditCodeTailoring = GetBoolValue(u"bEditCodeTailoring", p.bEditCodeTailoring);
  p.bSimulatedJobCut = GetBoolValue(u"bSimulatedJobCut", p.bSimulatedJobCut);
  p.bEventLogPrintSuccess = GetBoolValue(u"bEventLogPrintSuccess", p.bEventLogPrintSuccess);

  auto readText = [this](LPCWSTR name, CStringW& member) {
    WCHAR buffer[kTextSettingChars];
    const CStringW current(member);
    buffer[0] = 0;
    GetStringValue(name, buffer, kTextSettingChars, current);
    member = buffer;
  };
  readText(u"DiagLogFileName", p.DiagLogFileName);
  readText(u"DiagOutputFileName", p.DiagOutputFileName);
  readText(u"SeparatorPage", p.SeparatorPage);

  p.TextEscapeChar = static_cast<WCHAR>(GetIntValue(u"TextEscapeChar", p.TextEscapeChar) & 0xFFFF);
  p.DocPropImmuneFields = static_cast<uint32_t>(GetIntValue(u"DocPropImmuneFields", static_cast<int>(p.DocPropImmuneFields)));
  p.DocPropExtraImmuneFields =
      static_cast<uint32_t>(GetIntValue(u"DocPropExtraImmuneFields", static_cast<int>(p.DocPropExtraImmuneFields)));

  if (pModel->nInitialize) {
    const size_t size = static_cast<size_t>(std::max(pModel->nDevModeSize, 0));
    if (p.pLastDocProp.size() != size) p.pLastDocProp.assign(size, 0xFF);
    // A stored value larger than the model's device mode leaves the buffer as it is.
    if (size) GetBinaryValue(u"LastDocProp", p.pLastDocProp.data(), static_cast<DWORD>(size));
  }

  if (GetBoolValue(u"bTailorCode", 0) == 1) {
    p.bUseCodeTailoring = 1;
    p.bEditCodeTailoring = 1;
  }

  p.ExecuteAfterPrint = GetBoolValue(u"ExecuteAfterPrint", p.ExecuteAfterPrint);
  readText(u"ExeFilePath", p.ExeFilePath);
  readText(u"ExeArgs", p.ExeArgs);

  LoadMediaList();
  LoadFontMapList();
  LoadSoftFontList();
  LoadCartridgeList();
  LoadBarcodeFontList();
  LoadCounterFontList();
  LoadDateFontList();
  LoadFormatList();
  LoadPictureList();
  LoadTailorCodeList();
}

void CDev::ValidatePrinterSettings() {
  SPrnProp& p = *pPrnProp;
  for (int* flag : {&p.bInitialize, &p.bHasCutter, &p.bRoundPageSizeUp, &p.bUseCodeTailoring, &p.bEditCodeTailoring,
                    &p.bSimulatedJobCut, &p.bEventLogPrintSuccess, &p.ExecuteAfterPrint})
    *flag = *flag ? 1 : 0;
  const int resolutions = pModel->pResolutions ? pModel->nResolutions : 0;
  if (p.ResolutionIdx < 0 || p.ResolutionIdx >= std::max(resolutions, 1)) p.ResolutionIdx = 0;
}

BOOL CDev::SavePrinterSettings() {
  const SPrnProp& p = *pPrnProp;
  // A setting is written where its text differs from what this device read (a value missing or
  // stored in another form is written in this one); one that another program changed since and
  // this device did not is kept. The first write that fails ends the save, so that a store
  // another program holds is waited for once, not once a value; its error is the last error.
  WCHAR number[16];
  auto write = [&](LPCWSTR name, LPCWSTR text) -> BOOL {
    const auto read = StoredTexts.find(name);
    if (read != StoredTexts.end() && read->second && *read->second == text) return TRUE;
    return SetStringValue(name, text);
  };
  auto decimal = [&](LPCWSTR name, int value) {
    _itow(value, number, 10);
    return write(name, number);
  };
  auto flag = [&](LPCWSTR name, int value) { return write(name, value ? u"1" : u"0"); };
  if (!decimal(u"InitializeMode", p.InitializeMode) || !flag(u"bInitialize", p.bInitialize) ||
      !decimal(u"ResolutionIdx", p.ResolutionIdx) || !flag(u"bHasCutter", p.bHasCutter) ||
      !decimal(u"MemoryCard", p.MemoryCard) || !decimal(u"bHasRfIdProgrammer", p.bHasRfIdProgrammer) ||
      !flag(u"bRoundPageSizeUp", p.bRoundPageSizeUp) || !flag(u"bUseCodeTailoring", p.bUseCodeTailoring) ||
      !flag(u"bEditCodeTailoring", p.bEditCodeTailoring) || !flag(u"bSimulatedJobCut", p.bSimulatedJobCut) ||
      !flag(u"bEventLogPrintSuccess", p.bEventLogPrintSuccess) || !write(u"DiagLogFileName", p.DiagLogFileName) ||
      !write(u"DiagOutputFileName", p.DiagOutputFileName) || !write(u"SeparatorPage", p.SeparatorPage) ||
      !decimal(u"TextEscapeChar", p.TextEscapeChar) ||
      !decimal(u"DocPropImmuneFields", static_cast<int>(p.DocPropImmuneFields)) ||
      !decimal(u"DocPropExtraImmuneFields", static_cast<int>(p.DocPropExtraImmuneFields)) ||
      !flag(u"ExecuteAfterPrint", p.ExecuteAfterPrint) || !write(u"ExeFilePath", p.ExeFilePath) ||
      !write(u"ExeArgs", p.ExeArgs))
    return FALSE;
  // Each list writes only when its collection changed; the tailor codes always. The media
  // database is saved by its own command. A list refused for a clash (strSaveConflict names it)
  // leaves the others to be saved; any other failure ends the save.
  CStringW clash;  // the first list refused
  for (BOOL (CDev::*save)() : {&CDev::SaveFontMapList, &CDev::SaveSoftFontList, &CDev::SaveCartridgeList,
                               &CDev::SaveBarcodeFontList, &CDev::SaveCounterFontList, &CDev::SaveDateFontList,
                               &CDev::SaveFormatList, &CDev::SavePictureList, &CDev::SaveTailorCodeList}) {
    strSaveConflict.Empty();
    if ((this->*save)()) continue;
    if (strSaveConflict.IsEmpty()) {
      if (!clash.IsEmpty()) strSaveConflict = clash;
      return FALSE;
    }
    if (clash.IsEmpty()) clash = strSaveConflict;
  }
  strSaveConflict = clash;
  if (clash.IsEmpty()) return TRUE;
  SetLastError(ERROR_LOCK_VIOLATION);
  return FALSE;
}

BOOL CDev::SaveLastDocProp() {
  std::vector<BYTE>& last = pPrnProp->pLastDocProp;
  if (last.empty()) return TRUE;  // the model keeps no last document properties
  const size_t size = std::min(last.size(), static_cast<size_t>(std::max(pModel->nDevModeSize, 0)));
  std::memcpy(last.data(), pDevMode.get(), size);
  return SetBinaryValue(u"LastDocProp", last.data(), static_cast<DWORD>(size));
}

BOOL CDev::EndInitialize() {
  CPrinterDataAccess access(*this, TRUE);
  pPrnProp->bInitialize = 0;
  BOOL ok = SetBoolValue(u"bInitialize", 0);
  if (!SaveLastDocProp()) ok = FALSE;
  return ok;
}

void CDev::ApplyCutterOption() {
  if (!pPrnProp->bHasCutter) pModel->nMaxCutter = 0;
}

void CDev::LoadCustMaxPrintableCy() {
  const int length = GetIntValue(u"CustMaxPrintableCy", 0);
  // A length of nothing or less is no length: the model's own stays.
  nCustMaxPrintableCy = std::max(length, 0);
  ApplyCustMaxPrintableCy();
}

void CDev::ApplyCustMaxPrintableCy() {
  if (nCustMaxPrintableCy <= 0) return;
  pModel->nMaxPrintableLength = nCustMaxPrintableCy;
  pModel->nMaxPaperLength = std::max(pModel->nMaxPaperLength, nCustMaxPrintableCy);
}

int CDev::BeforeLoadPrinterSettings() { return 1; }

// ---- Typed accessors --------------------------------------------------------------------------

int CDev::GetIntValue(LPCWSTR name, int def) {
  CStringW text;
  if (!GetPrinterDataString(name, text)) return def;
  int value = 0;
  return ParsePrinterDataInt(text, value) ? value : def;
}

int CDev::GetBoolValue(LPCWSTR name, int def) {
  CStringW text;
  if (!GetPrinterDataString(name, text)) return def;
  int value = 0;
  if (!ParsePrinterDataInt(text, value)) return def;
  return value != 0 ? 1 : 0;
}

DWORD CDev::GetBinaryValue(LPCWSTR name, LPVOID buffer, DWORD size) {
  if (!buffer) {
    DWORD needed = 0;
    GetPrinterDataBinary(name, nullptr, needed);
    return needed;
  }
  // Read aside first, so that a value of another type or size never touches the caller's bytes.
  std::vector<BYTE> data(size ? size : 1);
  DWORD read = size;
  if (!GetPrinterDataBinary(name, data.data(), read) || read > size) return FALSE;
  if (read) std::memcpy(buffer, data.data(), read);
  return TRUE;
}

BOOL CDev::GetStringValue(LPCWSTR name, LPWSTR buffer, int capacity, LPCWSTR def) {
  if (!buffer || capacity <= 0) return FALSE;
  CStringW text;
  // A value that does not fit the buffer is not taken: cutting a path would name another file.
  if (GetPrinterDataString(name, text) && text.GetLength() < capacity) {
    std::memcpy(buffer, text.GetString(), (static_cast<size_t>(text.GetLength()) + 1) * sizeof(WCHAR));
    return TRUE;
  }
  if (def) {
    const CStringW copy(def);  // the default may lie in the buffer itself
    const size_t chars = std::min(static_cast<size_t>(copy.GetLength()), static_cast<size_t>(capacity) - 1);
    std::memcpy(buffer, copy.GetString(), chars * sizeof(WCHAR));
    buffer[chars] = 0;
  }
  return FALSE;
}

BOOL CDev::GetArchivedValue(LPCWSTR name, CObject& object) {
  const DWORD size = GetBinaryValue(name, nullptr, 0);
  if (size == 0) return FALSE;
  std::vector<BYTE> data(size);
  if (!GetBinaryValue(name, data.data(), size)) return FALSE;
  try {
    CMemFile file;
    file.QvAttachReadOnly(data.data(), size);
    CArchive ar(&file, CArchive::load, 4096);
    object.Serialize(ar);
    ar.Close();
    return TRUE;
  } catch (CException&) {
    return FALSE;
  }
}

BOOL CDev::SetIntValue(LPCWSTR name, int value) {
  WCHAR text[16];
  _itow(value, text, 10);
  return SetStringValue(name, text);
}

BOOL CDev::SetBoolValue(LPCWSTR name, int value) { return SetStringValue(name, value ? u"1" : u"0"); }

BOOL CDev::SetBinaryValue(LPCWSTR name, LPCVOID data, DWORD size) {
  return SetPrinterDataBinary(name, static_cast<const BYTE*>(data), size);
}

BOOL CDev::SetStringValue(LPCWSTR name, LPCWSTR text) { return SetPrinterDataString(name, text); }

BOOL CDev::SetArchivedValue(LPCWSTR name, CObject& object) {
  try {
    CMemFile file(1024);
    {
      CArchive ar(&file, CArchive::store, 4096);
      object.Serialize(ar);
      ar.Close();
    }
    const ULONGLONG length = file.GetLength();
    std::unique_ptr<BYTE, FreeDeleter> bytes(file.Detach());
    return SetBinaryValue(name, bytes.get(), static_cast<DWORD>(length));
  } catch (CException&) {
    return FALSE;
  }
}
