// Stored formats and the stored-format mode: per document the mode (from the device mode, the
// SELECTFORMAT escape or the print-time prompt), per page whether the static content is printed
// and which stored format is stored or recalled, and the "Formats" list kept up to date.
#include <algorithm>
#include <climits>
#include <cstring>

#include "driver/Dev.h"
#include "driver/DevUiFactory.h"
#include "driver/DrvPrivateDevMode.h"
#include "driver/PrinterDataAccess.h"
#include "spool/BarcodeRec.h"
#include "spool/MarkedDeletions.h"

namespace {

// Byte offset of the static flag in a barcode record, so a record needs at least 55 bytes to carry
// it.
constexpr size_t kBarcodeStaticFlag = 54;

// Without a model the count is 0, which switches stored formats off everywhere below.
int FormatSlots(const CDev& dev) { return dev.pModel ? dev.pModel->nFormatSlots : 0; }

int DevModeFormatMode(const CDev& dev) { return static_cast<int32_t>(DevModePrivate(dev.pDevMode.get())->nFormatMode); }

// The mode in effect: the one chosen at the prompt when the device mode asks.
int EffectiveFormatMode(const CDev& dev) {
  const int mode = DevModeFormatMode(dev);
  return mode == 4 ? dev.nAskedFormatMode : mode;
}

// The format name in effect, terminated within its 32 characters.
CStringW FormatName(const CDev& dev) {
  WCHAR name[32] = {};
  if (DevModeFormatMode(dev) == 4)
    std::memcpy(name, dev.szAskedFormatName, sizeof(name));
  else
    std::memcpy(name, DevModePrivate(dev.pDevMode.get())->szFormatName, sizeof(name));
  name[31] = 0;
  return CStringW(name);
}

void SetNameField(WCHAR* field, size_t capacity, const CStringW& name) {
  std::memset(field, 0, capacity * sizeof(WCHAR));
  // Longer names are cut so that the last character stays 0: with a capacity of 32, a 40-character
  // name keeps its first 31.
  const size_t n = std::min(static_cast<size_t>(name.GetLength()), capacity - 1);
  std::memcpy(field, name.GetString(), n * sizeof(WCHAR));
}

}  // namespace

int CDev::DeleteMarkedFormats(CPrnFormats& formats) {
  // Only numbered slots can be deleted one by one.
  return DeleteMarkedRecords(formats, FormatSlots(*this) >= 2, [&](const SPrnFormat& f) { return DeviceDeleteFormat(f); });
}

// StartDoc calls this before the separator page is sent, so a prompt not confirmed ends the job
// with none of that page written.
int CDev::CheckFormatMode() {
  if (FormatSlots(*this) >= 1 && DevModeFormatMode(*this) == 4) return AskFormatMode();
  return 1;
}

int CDev::AskFormatMode() {
  const SDevUiFactory& ui = DevUiFactory();
  int mode = 0;
  // With a single slot no name is asked for; BeginFormatPage returns before it would need one.
  if (FormatSlots(*this) < 2) {
    if (!ui.pAskSingleFormatMode || ui.pAskSingleFormatMode(*this, GetDesktopWindow(), mode) != IDOK) return 0;
    nAskedFormatMode = mode;
    return 1;
  }
  CStringW name;
  if (!ui.pAskMultiFormatMode || ui.pAskMultiFormatMode(*this, GetDesktopWindow(), mode, name) != IDOK) return 0;
  nAskedFormatMode = mode;
  SetNameField(szAskedFormatName, std::size(szAskedFormatName), name);
  return 1;
}

// Turns the mode into the two per-page switches and, with two or more slots, the format number.
// Mode 0 prints everything, 1 leaves static content to the stored format, 2 prints static content
// and uses a stored format, 3 prints static content on the first page only. Any other mode fails
// the page.
int CDev::BeginFormatPage() {
  const int slots = FormatSlots(*this);
  if (slots < 1) {
    bPrintStatic = 1;
    bNoStoredFormat = 1;
    return 1;
  }
  const int mode = EffectiveFormatMode(*this);
  // StartPage raises the page count before calling this, so the first page is 1, not 0.
  const bool firstPage = nPageCount == 1;
  switch (mode) {
    case 0: bPrintStatic = 1; bNoStoredFormat = 1; break;
    case 1: bPrintStatic = 0; bNoStoredFormat = 0; break;
    case 2: bPrintStatic = 1; bNoStoredFormat = 0; break;
    case 3: bPrintStatic = firstPage ? 1 : 0; bNoStoredFormat = 1; break;
    default: return 0;
  }
  // Output length before the page's own output; EndFormatPage subtracts it to get the format's
  // size. An end of -1 means not yet noted.
  nFormatStartSize = pOutBuffer ? pOutBuffer->GetTotalLength() : 0;
  nFormatEndSize = -1;
  if (slots < 2) return 1;

  const CStringW name = FormatName(*this);
  int number = 0, flag = 0;
  const bool numbered = ParseFormatNumber(name.GetString(), number, flag) != 0;
  CPrnFormats& formats = pPrnProp->Formats;
  // A name such as "@12" gives the number itself, so the list is searched only for other,
  // non-empty names.
  const SPrnFormat* entry = numbered || name.IsEmpty() ? nullptr : formats.FindByName(name.GetString());
  if (mode == 2 && firstPage) {
    // Storing under a name not yet listed takes a free number, while a listed name keeps its
    // number and is replaced.
    nFormatId = numbered ? number : entry ? entry->nId : formats.FindFreeId(0, INT_MAX);
  } else if (!bNoStoredFormat) {
    // Mode 1, or mode 2 after its first page, must use a number that already exists; a name not in
    // the list gives -1.
    nFormatId = numbered ? number : entry ? entry->nId : -1;
  }
  return 1;
}

// Only the first page of a mode 2 job with two or more slots adds to the list. StartPage must have
// run BeginFormatPage first, as the number and start size come from there.
int CDev::EndFormatPage() {
  if (FormatSlots(*this) < 2 || EffectiveFormatMode(*this) != 2 || nPageCount != 1) return 1;
  // An end noted earlier during the page is kept; otherwise the whole page's output counts.
  if (pOutBuffer && nFormatEndSize == -1) nFormatEndSize = pOutBuffer->GetTotalLength();
  SPrnFormat format = {};
  format.nFlags = 1;
  format.nId = nFormatId;
  SetNameField(format.szName, std::size(format.szName), FormatName(*this));
  // The size cannot go negative: start 500 and end 1700 give 1200, while an end still at -1 gives
  // 0.
  format.nSize = std::max(nFormatEndSize, nFormatStartSize) - nFormatStartSize;
  CPrnFormats& formats = pPrnProp->Formats;
  // An entry of the same name is overwritten, so storing a format again adds no second entry.
  if (SPrnFormat* same = formats.FindByName(format.szName))
    *same = format;
  else
    formats.AddRecord(format);
  formats.bSaved = 0;
  CPrinterDataAccess access(*this, TRUE);
  SaveFormatList();
  return 1;
}

int CDev::IsPageGraphicsPrinted() { return bPrintStatic; }

// Lines are treated as static content whatever their record holds.
int CDev::IsLinePrinted(const SLineRecord&) { return bPrintStatic; }

int CDev::IsBarcodePrinted(const BYTE* record, DWORD size) {
  // A missing record, one too short for the flag, or a flag of 0 counts as variable content and
  // prints in every mode.
  if (!record || size <= kBarcodeStaticFlag || record[kBarcodeStaticFlag] == 0) return 1;
  return bPrintStatic;
}

int CDev::IsTextFieldPrinted(const STextFieldRecord& record) { return record.bStatic == 0 ? 1 : bPrintStatic; }

// Accepts "@" followed by at least one digit and ignores what follows the digits, so "@12abc"
// gives 12. On failure the number is left as the caller set it.
int CDev::ParseFormatNumber(LPCWSTR name, int& number, int& flag) {
  flag = 0;
  if (!name || name[0] != u'@' || name[1] < u'0' || name[1] > u'9') return 0;
  int64_t value = 0;
  // Limiting the value at each digit keeps the 64-bit sum from overflowing however long the name
  // is: "@99999999999" gives 2147483647.
  for (LPCWSTR p = name + 1; *p >= u'0' && *p <= u'9'; ++p) value = std::min<int64_t>(value * 10 + (*p - u'0'), INT_MAX);
  number = static_cast<int>(value);
  return 1;
}
