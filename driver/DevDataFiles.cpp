// Model data files beside the module, printer forms made from the media, the printer's own
// default device mode, and the small helpers shared by the driver's parts.
#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include "abi/JobErrors.h"
#include "driver/App.h"
#include "driver/DataFiles.h"
#include "driver/Dev.h"
#include "driver/DrvPrivateDevMode.h"
#include "driver/EventLog.h"
#include "platform/base/ErrorText.h"
#include "resources/ResourceIds.h"
#include "util/MsgBox.h"
#include "util/Orientation.h"

namespace {

bool IsBlank(WCHAR c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f'; }

// Closes a file handle when it goes.
struct SFileCloser {
  void operator()(void* handle) const {
    // A unique_ptr skips its deleter only for null, and a failed CreateFileW yields
    // INVALID_HANDLE_VALUE, which is not null, so that value has to be filtered out here.
    if (handle && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};

// Really opens the file instead of asking whether it exists, so a file that is present but cannot
// be read counts as absent and the search goes on to the next name.
bool OpensForReading(const CStringW& path) {
  std::unique_ptr<void, SFileCloser> file(
      CreateFileW(path.GetString(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return file.get() != INVALID_HANDLE_VALUE && file.get() != nullptr;
}

// LONG has 32 bits on Windows, so the int limits are its limits; larger or smaller values stick at
// the nearest end instead of wrapping.
LONG SaturateToLong(int64_t v) { return static_cast<LONG>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

}  // namespace

// ---- Data files ---------------------------------------------------------------------------------

namespace {

// The names of a model's data file in the order they are tried: the first two characters of the
// module's file name and the device code, then with the code's last 1 to 6 characters '_'.
std::vector<CStringW> ModelDataFileNames(const CFileName& modulePath, const char devType[6], LPCWSTR ext) {
  std::vector<CStringW> names;
  CStringW name = modulePath.GetName().Left(2);
  // Exactly six code characters are read and no terminator is looked for. Going through unsigned
  // char keeps bytes above 0x7F from being sign-extended.
  for (int i = 0; i < 6; ++i) name += static_cast<WCHAR>(static_cast<unsigned char>(devType[i]));
  // Counted from the end, so the position is right even when the module's name has fewer than two
  // characters.
  const int codeStart = name.GetLength() - 6;
  for (int replaced = 0; replaced <= 6; ++replaced) {
    // The name is changed in place, so the underscores add up from pass to pass. With prefix "DR"
    // and code "ABC123" the list runs DRABC123, DRABC12_, DRABC1__ and so on to DR______, seven
    // names in all.
    if (replaced > 0) name.SetAt(codeStart + 6 - replaced, u'_');
    names.push_back(name + (ext ? ext : u""));
  }
  return names;
}

}  // namespace

// The first name that opens wins, so a file for the exact code hides the more general ones. An
// empty name is returned when none opens.
CFileName FindModelDataFile(const CFileName& modulePath, const char devType[6], LPCWSTR ext) {
  // Without a module (a program that did not start it) there is no folder to look in.
  if (!modulePath.HasName() || !devType) return CFileName();
  const CStringW folder = modulePath.GetDriveDir();
  for (const CStringW& name : ModelDataFileNames(modulePath, devType, ext)) {
    const CStringW path = folder + name;
    if (OpensForReading(path)) return CFileName(path);
  }
  return CFileName();
}

// Tells whether a file called `name`, given without folder, would be passed over for another one.
// Empty means no earlier name opens. For DRABC12_ plus extension, an existing DRABC123 plus
// extension is returned; without that file the result is empty, whether or not DRABC12_ itself
// exists yet.
CStringW ModelDataFileReadInstead(const CFileName& modulePath, const char devType[6], LPCWSTR ext, const CStringW& name) {
  if (!modulePath.HasName() || !devType) return CStringW();
  const std::vector<CStringW> names = ModelDataFileNames(modulePath, devType, ext);
  const CStringW folder = modulePath.GetDriveDir();
  for (const CStringW& tried : names) {
    // Tested before opening, so a file is not reported as standing in its own way.
    if (tried.CompareNoCase(name) == 0) return CStringW();
    if (OpensForReading(folder + tried)) return tried;
  }
  // A name that is never tried: the model reads its own, most specific name once it is there.
  return names.front();
}

// `path` is overwritten even on FALSE; it is then empty.
BOOL CDev::FindDataFile(CFileName& path, LPCWSTR ext) {
  path = FindModelDataFile(GetModulePath(), pModel->DevType, ext);
  return !path.IsEmpty();
}

// ---- Printer forms ------------------------------------------------------------------------------

RECT GetMediumMargins(const SPrnMedium& medium) {
  int32_t margins[4];
  static_assert(sizeof(margins) == sizeof(medium.Reserved));
  // The margins lie in the medium's Reserved bytes as four 32-bit integers in the order left, top,
  // right, bottom. Copying them out avoids reading the field through another type.
  std::memcpy(margins, medium.Reserved, sizeof(margins));
  return RECT{margins[0], margins[1], margins[2], margins[3]};
}

// Scales the medium by ten into the form's units and turns margins into edge positions. Width
// 10000 with left margin 500 and right margin 300 gives cx 100000, left 5000 and right 97000.
// Negative sizes count as 0.
void MediumToFormArea(const SPrnMedium& medium, SIZEL& size, RECTL& imageableArea) {
  const int64_t width = std::max(0, medium.nWidth);
  const int64_t length = std::max(0, medium.nLength);
  const RECT margins = GetMediumMargins(medium);
  auto within = [](int64_t v, int64_t limit) { return std::clamp<int64_t>(v, 0, limit); };
  size.cx = SaturateToLong(width * 10);
  size.cy = SaturateToLong(length * 10);
  // Margins that overlap leave an empty area at the left or top margin, never an inverted one.
  const int64_t left = within(margins.left, width), top = within(margins.top, length);
  // With width 1000, left margin 700 and right margin 600, the right edge would be 400; it is
  // raised to 700, which makes the area empty.
  const int64_t right = std::max(left, width - within(margins.right, width));
  const int64_t bottom = std::max(top, length - within(margins.bottom, length));
  imageableArea.left = SaturateToLong(left * 10);
  imageableArea.top = SaturateToLong(top * 10);
  imageableArea.right = SaturateToLong(right * 10);
  imageableArea.bottom = SaturateToLong(bottom * 10);
}

void CDev::RegisterForms(CPrnMedia& media, BOOL onlyWhenMissing) {
  // Forms are published from the application side only, and only for a printer with media.
  if (nSpoolerTable == 0 || media.GetSize() <= 0) return;

  // Shared by every lookup below, so a pointer from existingForm is good only until the next call.
  // The alignment is for the pointer members of FORM_INFO_1W.
  alignas(8) BYTE buffer[1064];
  // The existing form of a name, or null.
  auto existingForm = [&](LPCWSTR name) -> const FORM_INFO_1W* {
    DWORD needed = 0;
    if (!GetFormW(hDataPrinter, const_cast<LPWSTR>(name), 1, buffer, sizeof(buffer), &needed)) return nullptr;
    const FORM_INFO_1W* form = reinterpret_cast<const FORM_INFO_1W*>(buffer);
    // The name that comes back is checked as well, so a form under a different name is not taken
    // for this medium's.
    if (!form->pName || !form->pName[0] || QvCompareNoCase(form->pName, name) != 0) return nullptr;
    return form;
  };

  // Only the first medium is probed; when its form exists, the whole list is taken as published.
  if (onlyWhenMissing && existingForm(media[0].szDisplayName)) return;

  for (int i = 0; i < media.GetSize(); ++i) {
    SPrnMedium& medium = media[i];
    FORM_INFO_1W form = {};
    form.Flags = 0;  // a user form
    form.pName = medium.szDisplayName;
    MediumToFormArea(medium, form.Size, form.ImageableArea);
    if (const FORM_INFO_1W* existing = existingForm(medium.szDisplayName)) {
      // An unchanged form is not written again; only the size and the printable area are compared,
      // since the name has already matched.
      const bool same = existing->Size.cx == form.Size.cx && existing->Size.cy == form.Size.cy &&
                        existing->ImageableArea.left == form.ImageableArea.left &&
                        existing->ImageableArea.top == form.ImageableArea.top &&
                        existing->ImageableArea.right == form.ImageableArea.right &&
                        existing->ImageableArea.bottom == form.ImageableArea.bottom;
      if (!same) SetFormW(hDataPrinter, medium.szDisplayName, 1, reinterpret_cast<LPBYTE>(&form));
    } else {
      AddFormW(hDataPrinter, 1, reinterpret_cast<LPBYTE>(&form));
    }
  }
}

// ---- The printer's default device mode ---------------------------------------------------------

void CDev::LoadPrinterDefaultDevMode() {
  // Owns the whole printer record. pDevMode is used as part of it, so both calls below must be
  // done before this goes out of scope.
  std::unique_ptr<BYTE[]> info;
  if (!GetPrinterInfo(info, 2)) {
    LogDriverEvent(TRUE, kEventNoDefaultDocPropFormat, strPrinterName.GetString());
    return;
  }
  const PRINTER_INFO_2W* printer = reinterpret_cast<const PRINTER_INFO_2W*>(info.get());
  if (printer->pDevMode) {
    KeepCallerDevMode(printer->pDevMode);
    MergeDevMode(printer->pDevMode, TRUE);
  }
}

// ---- Small helpers ------------------------------------------------------------------------------

void DrvTrace(LPCWSTR, ...) {}

CStringW GetMyDocumentsFolder() {
  WCHAR path[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, 0, path))) return CStringW();
  path[MAX_PATH - 1] = 0;
  return CStringW(path);
}

// The value at `a` on the line from (b, d) to (c, e), rounded to nearest by adding half the run.
// For a=15, b=10, c=20, d=100, e=201 it is 100 + (505 + 5) / 10 = 151. The arithmetic is unsigned
// 32-bit, so callers need a >= b, c >= b and e >= d, and a product that fits.
DWORD InterpolateRounded(DWORD a, DWORD b, DWORD c, DWORD d, DWORD e) {
  const DWORD run = c - b;
  if (run == 0) return d;
  return d + ((a - b) * (e - d) + run / 2) / run;
}

int ValueInListOr(int value, int defaultValue, const int* list, int count) {
  return IsValueInList(value, list, count) ? value : defaultValue;
}

BOOL IsValueInList(int value, const int* list, int count) {
  if (!list) return FALSE;
  for (int i = 0; i < count; ++i)
    if (list[i] == value) return TRUE;
  return FALSE;
}

// Accepts blanks around an optional sign and decimal digits, nothing else. `value` is written only
// on success, so a caller's default survives a refusal.
BOOL ParseDecimal(LPCWSTR text, int& value) {
  if (!text) return FALSE;
  size_t begin = 0, end = std::char_traits<char16_t>::length(text);
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  if (begin == end) return FALSE;
  bool negative = false;
  if (text[begin] == u'+' || text[begin] == u'-') negative = text[begin++] == u'-';
  if (begin == end) return FALSE;
  int64_t magnitude = 0;
  for (size_t i = begin; i < end; ++i) {
    if (text[i] < u'0' || text[i] > u'9') return FALSE;
    magnitude = magnitude * 10 + (text[i] - u'0');
    // One more than INT_MAX is let through so that "-2147483648" parses; the check after the sign
    // is applied refuses "2147483648". Stopping inside the loop also keeps long digit strings from
    // overflowing the 64-bit value.
    if (magnitude > static_cast<int64_t>(INT_MAX) + 1) return FALSE;
  }
  const int64_t result = negative ? -magnitude : magnitude;
  if (result > INT_MAX) return FALSE;
  value = static_cast<int>(result);
  return TRUE;
}

BOOL TrimTextField(LPWSTR field, size_t capacity) {
  if (!field || capacity == 0) return FALSE;
  size_t length = 0;
  while (length < capacity && field[length]) ++length;
  // The last character is given up for the terminator, so a completely full field loses one.
  if (length == capacity) field[--length] = 0;  // no terminator: cut to the field
  size_t begin = 0, end = length;
  while (begin < end && IsBlank(field[begin])) ++begin;
  while (end > begin && IsBlank(field[end - 1])) --end;
  // Source and target overlap, hence memmove. For "  ab " the two letters move to the front, and
  // the loop below clears positions 2 to 4.
  if (begin > 0) std::memmove(field, field + begin, (end - begin) * sizeof(WCHAR));
  // Everything after the text, up to its old terminator, is cleared.
  for (size_t i = end - begin; i < length; ++i) field[i] = 0;
  return end > begin;
}

BOOL TrimText(LPWSTR text) {
  if (!text) return FALSE;
  // The capacity includes the terminator, so the cut for unterminated fields cannot happen here.
  return TrimTextField(text, std::char_traits<char16_t>::length(text) + 1);
}

// Errors without a message of their own use `otherwiseId`. Every message gets the path as its
// argument.
void ShowFileError(LPCWSTR path, DWORD error, UINT otherwiseId) {
  UINT message = otherwiseId;
  switch (error) {
    case ERROR_FILE_NOT_FOUND: message = IDS_FILE_MISSING; break;
    case ERROR_PATH_NOT_FOUND: message = IDS_FILE_FOLDER_MISSING; break;
    case ERROR_DIRECTORY: message = IDS_FILE_IS_FOLDER; break;
    case ERROR_CANT_ACCESS_FILE: message = IDS_FILE_NOT_REGULAR; break;
    case ERROR_ACCESS_DENIED: message = IDS_FILE_ACCESS_DENIED; break;
    default: break;
  }
  CtlMsgBoxTypeId(MB_OK | MB_ICONERROR, message, path ? path : u"");
}

int ShowMessageId(HWND, UINT formatId, ...) {
  va_list args;
  va_start(args, formatId);
  const int answer = CtlMsgBoxIdV(MB_OK, formatId, args);
  va_end(args);
  return answer;
}

namespace {

// The text of a format string resource with its arguments, at most 1023 characters.
CStringW FormatTextId(UINT formatId, va_list args) {
  CStringW format;
  format.LoadString(formatId);
  CStringW text;
  text.FormatV(format.GetString(), args);
  if (text.GetLength() > 1023) text = text.Left(1023);
  return text;
}

}  // namespace

int DrvMessageBox(HWND owner, UINT type, UINT formatId, ...) {
  va_list args;
  va_start(args, formatId);
  const CStringW text = FormatTextId(formatId, args);
  va_end(args);
  // Captioned as the framework's boxes are: with the application's name.
  const CWinApp* app = AfxGetApp();
  return MessageBoxW(owner, text.GetString(), app && app->m_pszAppName ? app->m_pszAppName : u"", type);
}

void ReportSaveConflict(CDev& dev) {
  struct SCollectionTitle {
    LPCWSTR value;
    UINT title;
  };
  static const SCollectionTitle kTitles[] = {
      {u"FontMaps", IDS_MAPPING_TITLE},        {u"SoftFonts", IDS_SOFT_TITLE},     {u"FontCarts", IDS_CARTRIDGES_TITLE},
      {u"BarcodeFonts", IDS_BARCODES_TITLE},   {u"CounterFonts", IDS_COUNTERS_TITLE}, {u"DateFonts", IDS_DATES_TITLE},
      {u"Formats", IDS_FORMATS_TITLE},         {u"Pictures", IDS_PICTURES_TITLE},  {u"MediaDB", IDS_MEDIA_TITLE},
  };
  // Starts as the raw value name, which stays in the message when no title in the table matches.
  CStringW name = dev.strSaveConflict;
  for (const SCollectionTitle& t : kTitles)
    if (dev.strSaveConflict.CompareNoCase(t.value) == 0) name.LoadString(t.title);
  DrvMessageBox(nullptr, MB_OK | MB_ICONERROR, IDS_SAVE_CONFLICT, name.GetString());
}

void ReportSaveFailure(DWORD error) {
  // Code 0 would describe success, so it is replaced by a general failure.
  const CStringW why = CStringW::FromUtf8(QvJobErrorText(error ? error : static_cast<DWORD>(ERROR_GEN_FAILURE)));
  DrvMessageBox(nullptr, MB_OK | MB_ICONERROR, IDS_SAVE_FAILED, why.GetString());
}

int ShowMessageAndFocus(CWnd* dialog, CWnd* control, UINT captionId, UINT formatId, ...) {
  va_list args;
  va_start(args, formatId);
  const CStringW text = FormatTextId(formatId, args);
  va_end(args);
  CStringW caption;
  caption.LoadString(captionId);
  // A refusal of what the user entered: the warning icon.
  const int answer = MessageBoxW(dialog ? dialog->m_hWnd : nullptr, text.GetString(), caption.GetString(), MB_OK | MB_ICONWARNING);
  // The box is modal, so the focus is set only after it closes and lands on the field to be
  // corrected.
  if (control && control->m_hWnd) control->SetFocus();
  return answer;
}

CSize GetClientSize(CWnd* window) {
  RECT rc{};
  if (window && window->m_hWnd) window->GetClientRect(&rc);
  return CSize(rc.right - rc.left, rc.bottom - rc.top);
}


// Cuts the text to leave room for a terminator and zeroes the rest, so nothing of the old content
// remains: "ABCDE" into 4 characters becomes "ABC". A null text clears the field.
void CopyTextField(WCHAR* field, size_t capacity, const WCHAR* text) {
  size_t n = 0;
  if (text)
    while (n + 1 < capacity && text[n]) ++n;
  std::memmove(field, text ? text : u"", n * sizeof(WCHAR));
  std::fill(field + n, field + capacity, WCHAR(0));
}

void LogFontAToW(const LOGFONTA& in, LOGFONTW& out) {
  CopyLogFontNumbers(out, in);
  std::memset(out.lfFaceName, 0, sizeof(out.lfFaceName));
  int length = 0;
  while (length < LF_FACESIZE - 1 && in.lfFaceName[length]) ++length;
  if (length > 0) {
    const int written = MultiByteToWideChar(CP_ACP, 0, in.lfFaceName, length, out.lfFaceName, LF_FACESIZE - 1);
    // With an explicit length MultiByteToWideChar adds no terminator, so it is set here. A failed
    // conversion returns 0 and leaves the name empty.
    out.lfFaceName[std::clamp(written, 0, LF_FACESIZE - 1)] = 0;
  }
}

// Folders count too, and a file that cannot be opened may still be reported as existing.
BOOL FileExists(LPCWSTR path) { return path && GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

// Each 64-bit argument packs two factors, x in the low half and y in the high half: numerators
// 0x0000000300000002 multiply x by 2 and y by 3. Scaling comes before the orientation, so the
// factors belong to the unturned axes.
void ScalePoint(POINT& point, uint64_t numerators, uint64_t denominators, int orientation) {
  const auto low = [](uint64_t v) { return static_cast<int>(static_cast<uint32_t>(v)); };
  const auto high = [](uint64_t v) { return static_cast<int>(static_cast<uint32_t>(v >> 32)); };
  point.x = MulDiv(point.x, low(numerators), low(denominators));
  point.y = MulDiv(point.y, high(numerators), high(denominators));
  OrientPoint(point, orientation);
}

BOOL GrantEveryoneAccess(LPCWSTR path) { return QvGrantWorldAccess(path); }
