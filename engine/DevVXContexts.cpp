// The engine-bound device's engine contexts, the exchange between the driver's device mode and
// the engine's own device mode that travels inside it, the engine's share of device-mode
// defaults and validation, and the capability questions with their cache.
#include <algorithm>
#include <cstring>

#include "driver/DrvPrivateDevMode.h"
#include "driver/EventLog.h"
#include "engine/DateFormatCaps.h"
#include "engine/DevVX.h"
#include "engine/LmString.h"
#include "engine/LumoraDriverEngine.h"
#include "resources/ResourceIds.h"

namespace {

// Little-endian values at byte offsets of a buffer of `size` bytes; a value that would not lie
// wholly inside is neither read (the default comes back) nor written.
template <class T>
T GetAt(const BYTE* buffer, size_t size, size_t offset, T def = T()) {
  // The offset is tested first because size - offset is unsigned and would wrap to a huge number
  // for an offset past the end. With size 70 and offset 68 a WORD still fits, while a DWORD comes
  // back as the default.
  if (offset > size || size - offset < sizeof(T)) return def;
  T v;
  // Copied byte by byte because a value at an arbitrary byte offset need not be aligned for its
  // type.
  std::memcpy(&v, buffer + offset, sizeof(T));
  return v;
}

template <class T>
bool PutAt(BYTE* buffer, size_t size, size_t offset, T value) {
  // The same test as in GetAt. The result tells whether the value was stored, and a refused write
  // leaves the buffer untouched.
  if (offset > size || size - offset < sizeof(T)) return false;
  std::memcpy(buffer + offset, &value, sizeof(T));
  return true;
}

// Offsets of the public fields, so that a plain byte buffer is read and written through GetAt and
// PutAt with their bounds checks instead of through a cast pointer.
constexpr size_t kDmSize = offsetof(SEngineDevMode, dmSize);
constexpr size_t kDmDriverExtra = offsetof(SEngineDevMode, dmDriverExtra);
constexpr size_t kDmFields = offsetof(SEngineDevMode, dmFields);
constexpr size_t kDmPaperLength = offsetof(SEngineDevMode, dmPaperLength);
constexpr size_t kDmPaperWidth = offsetof(SEngineDevMode, dmPaperWidth);
constexpr size_t kDmCollate = offsetof(SEngineDevMode, dmCollate);

// A text into a fixed wide field, cut to capacity - 1 characters.
void CopyCut(WCHAR* field, size_t capacity, const CStringW& text) {
  // The capacity counts characters, not bytes, and must be at least 1, since capacity - 1 is
  // unsigned and the closing NUL needs its place.
  const size_t n = std::min(static_cast<size_t>(text.GetLength()), capacity - 1);
  std::memcpy(field, text.GetString(), n * sizeof(WCHAR));
  field[n] = 0;
}

bool InList(int value, const int* list, int count) {
  // A null list counts as an empty one, so no value is found in it.
  for (int i = 0; list && i < count; ++i)
    if (list[i] == value) return true;
  return false;
}

}  // namespace

// Checks the size the caller states, then the two part sizes the buffer itself states, then
// whether both fit. `available` is the number of bytes that may be read at devMode. `why` may be
// null and is written only on a refusal.
BOOL IsEngineDevModeAcceptable(int size, const BYTE* devMode, size_t available, CStringW* why) {
  auto refuse = [&](LPCWSTR format, int a, int b) {
    if (why) why->Format(format, a, b);
    return FALSE;
  };
  if (size <= 0 || size > kMaxEngineDevModeSize)
    return refuse(u"its device mode of %d bytes is not within 1 to %d bytes", size, kMaxEngineDevModeSize);
  // A buffer too short to hold these fields gives 0 here instead of a read past its end. Both
  // WORDs are widened to int, so their sum below cannot overflow.
  const int publicSize = GetAt<WORD>(devMode, available, kDmSize);
  const int privateSize = GetAt<WORD>(devMode, available, kDmDriverExtra);
  if (publicSize < kMinEnginePublicSize)
    return refuse(u"the public part of its device mode has %d bytes, fewer than %d", publicSize, kMinEnginePublicSize);
  if (privateSize < kMinEnginePrivateSize)
    return refuse(u"the private part of its device mode has %d bytes, fewer than %d", privateSize, kMinEnginePrivateSize);
  // The sum has to fit both the stated size and the bytes at hand: parts of 220 and 500 bytes make
  // 720, which is refused for a stated size of 700 even when 1000 bytes are available.
  if (publicSize + privateSize > size || static_cast<size_t>(publicSize + privateSize) > available)
    return refuse(u"its device mode of %d bytes does not hold its own parts of %d bytes", size, publicSize + privateSize);
  return TRUE;
}

// ---- Contexts -----------------------------------------------------------------------------

CStringW CDevVX::GetEngineProfilePath() {
  CStringW folder;
  LPITEMIDLIST list = nullptr;
  if (SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_PERSONAL, &list)) && list) {
    WCHAR path[MAX_PATH] = {};
    if (SHGetPathFromIDListW(list, path)) folder = path;
    // The shell allocates the item list and the caller owns it, so it is freed whether or not it
    // could be turned into a path.
    ILFree(list);
  }
  return folder + u"\\user.ini";
}

// A negative size becomes 0, and with a capacity of 0 the bounded reads give their defaults and
// the bounded writes do nothing.
int CDevVX::GetEngineDevModeCapacity() const { return std::clamp(nEngineDevModeSize, 0, kMaxEngineDevModeSize); }

std::vector<BYTE> CDevVX::MakeEngineDevMode() {
  // Made at the largest size, not the current capacity, so the copy always has room; bytes beyond
  // the capacity stay zero.
  std::vector<BYTE> engine(kMaxEngineDevModeSize, 0);
  DevModeToEngineDevMode(pDevMode, engine.data());
  return engine;
}

// Returns 0 without an engine or when the engine refuses; deviceInfo is cleared in either case. A
// handle other than 0 belongs to the caller, who gives it back through CloseEngineContext.
HENGINECTX CDevVX::OpenEngineContext(BYTE* engineDevMode, SEngineDeviceInfo& deviceInfo, LPCWSTR output) {
  std::memset(&deviceInfo, 0, sizeof(deviceInfo));
  if (!pEngine) return 0;
  const HENGINECTX handle =
      pEngine->EnableDriverW(reinterpret_cast<SEngineDevMode*>(engineDevMode), &deviceInfo, strModel, output, nullptr);
  // A refused context stops here: no later call receives handle 0 in its place.
  if (!handle) return 0;
  RegisterEngineJob(handle, this);
  RegisterAppEventCallback(handle);
  SendPrinterNames(handle);
  return handle;
}

void CDevVX::CloseEngineContext(HENGINECTX handle) {
  if (!pEngine || !handle) return;
  // The handle stays registered until Disable has returned.
  pEngine->Disable(handle);
  UnregisterEngineJob(handle);
}

void CDevVX::ReportContextFailure(LPCWSTR purpose) {
  LogDriverEvent(TRUE, u"The printer engine of the family '%s' could not open a context for %s (model '%s')",
                 strFamily.GetString(), purpose, strModel.GetString());
}

void CDevVX::OpenInfoContext() {
  // Opened on first need and then kept. A failed attempt leaves the handle at 0, so the next call
  // tries again.
  if (hInfoContext || !pEngine) return;
  std::vector<BYTE> engine = MakeEngineDevMode();
  SEngineDeviceInfo info;
  hInfoContext = OpenEngineContext(engine.data(), info, u"LPT1");
  if (!hInfoContext) {
    ReportContextFailure(u"its capabilities");
    return;
  }
  SetEngineCountry(hInfoContext, nullptr);
}

void CDevVX::CloseInfoContext() {
  CloseEngineContext(hInfoContext);
  // Set to 0 so that OpenInfoContext can open a new context, and so that a second close does
  // nothing.
  hInfoContext = 0;
}

int CDevVX::SendPrinterNames(HENGINECTX handle) {
  if (!pEngine) return 0;
  SEnginePrinterNames names;
  std::memset(&names, 0, sizeof(names));
  // Set after the clearing, which would otherwise wipe it.
  names.cbSize = sizeof(names);
  CopyCut(names.szPrinter, std::size(names.szPrinter), strPrinterName);
  CopyCut(names.szPort, std::size(names.szPort), strPortName);
  return pEngine->EscapeW(handle, ENGINE_ESC_SETPRINTERINFO, sizeof(names), &names, nullptr);
}

void CDevVX::SetEngineCountry(HENGINECTX handle, HWND window) {
  if (!pEngine) return;
  // The country: the first letter of the resource module's language code, counted from 'A'.
  CStringW language;
  language.LoadString(IDS_HELP_LANGUAGE);
  // A language code starting with 'D' gives 3. A missing string gives 0, the same as 'A'.
  const int country = language.IsEmpty() ? 0 : static_cast<int>(language[0]) - 'A';
  // Stays 3 for a length unit other than 1, 2 or 3.
  int measurement = 3;
  switch (static_cast<int>(DevModePrivate(pDevMode)->nLengthUnit)) {
    case 1:
    case 2:
      measurement = 0;
      break;
    case 3:
      measurement = 1;
      break;
  }
  // The engine's dialogs take the window's font in the dialog face; without a window, or on a
  // window without a font, the engine chooses its own. The font stays with the device while
  // the engine may use it, until the next one replaces it or the device goes.
  HFONT font = nullptr;
  if (window) {
    const HFONT windowFont = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
    LOGFONTW logFont = {};
    // Only a complete LOGFONTW is used: GetObjectW answers the number of bytes it stored, and 0 on
    // failure.
    if (windowFont && GetObjectW(windowFont, sizeof(logFont), &logFont) == static_cast<int>(sizeof(logFont))) {
      lstrcpynW(logFont.lfFaceName, u"MS Shell Dlg", LF_FACESIZE);
      font = CreateFontIndirectW(&logFont);
      // The held font is deleted only once its successor exists. If creation fails, it stays with
      // the device and the engine is given null.
      if (font) {
        if (hCountryFont) DeleteObject(hCountryFont);
        hCountryFont = font;
      }
    }
  }
  pEngine->SetCountry(handle, country, measurement, font);
}

// ---- Device modes -------------------------------------------------------------------------

int CDevVX::EngineDevModeToDevMode(const BYTE* engineDevMode, BYTE* driverDevMode) {
  // Stores the engine's device mode inside the driver's and returns the bytes copied, 0 for a null
  // pointer. Bytes of the stored area beyond that number keep their former content.
  if (!engineDevMode || !driverDevMode) return 0;
  const size_t capacity = static_cast<size_t>(GetEngineDevModeCapacity());
  // The length comes from the engine mode's own two size fields and is then cut to the capacity:
  // 220 + 1500 bytes with a capacity of 1000 copies 1000.
  const size_t whole = static_cast<size_t>(GetAt<WORD>(engineDevMode, capacity, kDmSize)) +
                       GetAt<WORD>(engineDevMode, capacity, kDmDriverExtra);
  const size_t n = std::min(whole, capacity);
  std::memmove(driverDevMode + kEngineDevModeOffset, engineDevMode, n);
  return static_cast<int>(n);
}

// The reverse of EngineDevModeToDevMode: the stored engine mode is the base, and the driver's own
// settings are written over it. The target must have room for GetEngineDevModeCapacity() bytes.
void CDevVX::DevModeToEngineDevMode(const BYTE* driverDevMode, BYTE* engineDevMode) {
  if (!driverDevMode || !engineDevMode) return;
  const size_t capacity = static_cast<size_t>(GetEngineDevModeCapacity());
  // The full capacity is copied, whatever the stored size fields say. This has to come first, as
  // it would overwrite the values set below.
  std::memmove(engineDevMode, driverDevMode + kEngineDevModeOffset, capacity);

  const DEVMODEW& dm = *DevModePublic(driverDevMode);
  const SDrvPrivateDevMode& priv = *DevModePrivate(driverDevMode);
  BYTE* e = engineDevMode;

  // Public fields. The public part's size is the engine's own, as its defaults gave it.
  if (pModel->nEngineDevModeSize > 0 && GetAt<WORD>(e, capacity, kDmSize) != pModel->nEngineDevModeSize)
    PutAt<WORD>(e, capacity, kDmSize, static_cast<WORD>(pModel->nEngineDevModeSize));
  PutAt<SHORT>(e, capacity, kDmPaperWidth, dm.dmPaperWidth);
  PutAt<SHORT>(e, capacity, kDmPaperLength, dm.dmPaperLength);
  PutAt<SHORT>(e, capacity, kDmCollate, dm.dmCollate);
  // The collate bit is added to the engine's field bits already there. Without DM_COLLATE in the
  // driver's fields they stay as stored.
  if (dm.dmFields & DM_COLLATE)
    PutAt<DWORD>(e, capacity, kDmFields, GetAt<DWORD>(e, capacity, kDmFields) | ENGINE_DM_COLLATE);

  // Private values, from the start of the engine's private part; none is written outside the
  // engine's device mode, whatever size its public part claims.
  const size_t base = GetAt<WORD>(e, capacity, kDmSize);
  auto put = [&](int offset, int32_t value) { PutAt<int32_t>(e, capacity, base + static_cast<size_t>(offset), value); };
  const int32_t copies = dm.dmCopies;
  // Read back from the engine's fields written above, and widened from SHORT to the 32 bits of the
  // private values.
  const int32_t width = GetAt<SHORT>(e, capacity, kDmPaperWidth);
  const int32_t length = GetAt<SHORT>(e, capacity, kDmPaperLength);
  put(ENGINE_PRIV_FLAG8, 1);
  if (pModel->nCopyCountMode == 1)
    put(ENGINE_PRIV_JOB_COPIES, copies);
  else
    put(ENGINE_PRIV_LABEL_COPIES, copies);
  put(ENGINE_PRIV_FLAG20, 1);
  put(ENGINE_PRIV_PAPER_SUPPORT, priv.nPaperSupport);
  put(ENGINE_PRIV_PAPER_WIDTH, width);
  put(ENGINE_PRIV_PAPER_LENGTH, length);
  put(ENGINE_PRIV_ZERO188, 0);
  put(ENGINE_PRIV_ONE192, 1);
  put(ENGINE_PRIV_ONE196, 1);
  // The end is inclusive: the value at 212 is cleared too.
  for (int offset = ENGINE_PRIV_ZERO200; offset <= 212; offset += 4) put(offset, 0);
  put(ENGINE_PRIV_PAPER_LENGTH2, dm.dmPaperLength);
  put(ENGINE_PRIV_PAPER_WIDTH2, dm.dmPaperWidth);
}

void CDevVX::BuildDefaultDevMode() {
  CDev::BuildDefaultDevMode();
  DevModePrivate(pDevMode)->nPaperSupport = pModel->PaperSupports.nDefault;
  if (!pEngine) return;
  // Starts zeroed: if the engine fills in nothing, both size fields are 0 and
  // EngineDevModeToDevMode copies no bytes.
  std::vector<BYTE> engine(kMaxEngineDevModeSize, 0);
  pEngine->GetDevModeW(nullptr, reinterpret_cast<SEngineDevMode*>(engine.data()), strModel, u"LPT1",
                       GetEngineProfilePath());
  EngineDevModeToDevMode(engine.data(), pDevMode);
}

void CDevVX::CopyDevMode(const DEVMODEW* devMode) {
  CDev::CopyDevMode(devMode);
  // The model's paper limits follow the engine device mode just taken over.
  QueryPaperLimits(0);
}

void CDevVX::ValidateDevMode() {
  CDev::ValidateDevMode();
  SDrvPrivateDevMode& priv = *DevModePrivate(pDevMode);
  const auto& supports = pModel->PaperSupports;
  // A value the model does not list gives way to the model's default, as does any value when the
  // list is empty.
  if (!InList(priv.nPaperSupport, supports.pList, supports.nCount)) priv.nPaperSupport = supports.nDefault;
  // Without this setting, both the TrueType option and the download mode are left as they are.
  if (pConfig->GetInt(u"UI/DocumentProperties/Advanced/TrueTypeDownloadManagement/bShow", 0)) {
    DevModePublic(pDevMode)->dmTTOption = DMTT_SUBDEV;
    const auto& modes = pModel->TTDownloadModes;
    if (!InList(priv.nTrueTypeDownload, modes.pList, modes.nCount)) priv.nTrueTypeDownload = modes.nDefault;
  }
}

// ---- Capabilities and the engine's texts --------------------------------------------------

int CDevVX::GetEngineCaps(unsigned group, unsigned index) {
  // The group fills the upper 32 bits and the index the lower, so two different pairs never share
  // a key: group 2, index 5 gives 0x0000000200000005.
  const ULONGLONG key = (static_cast<ULONGLONG>(group) << 32) | index;
  int value = 0;
  if (CapsCache.Lookup(key, value)) return value;
  // This 0 is not cached, so the question is still open once there is an engine.
  if (!pEngine) return 0;
  // Without the information context the question goes to the engine with handle 0.
  value = pEngine->GetDrvCaps(hInfoContext, static_cast<int>(group), static_cast<int>(index));
  // Any answer is kept, 0 and negative values included, so the engine is not asked again while the
  // entry is in the cache.
  CapsCache.SetAt(key, value);
  return value;
}

namespace {

CStringW QueryEngineText(CLumoraDriverEngine* engine, HENGINECTX handle, int code) {
  // Zeroed so that without an engine, or when the escape writes nothing, the text is empty.
  BYTE buffer[ENGINE_TEXT_ESCAPE_SIZE] = {};
  if (engine) engine->EscapeW(handle, code, 0, nullptr, buffer);
  // Read up to the first 0 or the end of the buffer, whatever the escape answered.
  buffer[ENGINE_TEXT_ESCAPE_SIZE - 1] = 0;
  return CStringW(CDevString(buffer, sizeof(buffer)).Get());
}

}  // namespace

std::string CDevVX::DescribeEngineSettings() {
  if (!pEngine) return {};
  // A context of its own, opened with the current device mode, because the information context
  // keeps the mode it was opened with.
  std::vector<BYTE> engine = MakeEngineDevMode();
  SEngineDeviceInfo info;
  const HENGINECTX context = OpenEngineContext(engine.data(), info, u"LPT1");
  if (!context) {
    ReportContextFailure(u"its settings");
    return {};
  }
  std::string text;
  // Asked twice: a capacity of 0 without a buffer gets the size needed, and the second call
  // fetches the text.
  int capacity = 0;
  const int needed = pEngine->EscapeW(context, ENGINE_ESC_QUERYSETTINGS, sizeof(capacity), &capacity, nullptr);
  if (needed > 1 && needed <= 65536) {
    std::vector<char> buffer(static_cast<size_t>(needed) + 1, 0);
    capacity = needed;
    // The text is taken only if the second answer equals the first; otherwise it stays empty.
    // strnlen ends it at the first NUL, or at the stated size if there is none.
    if (pEngine->EscapeW(context, ENGINE_ESC_QUERYSETTINGS, sizeof(capacity), &capacity, buffer.data()) == needed)
      text.assign(buffer.data(), strnlen(buffer.data(), static_cast<size_t>(needed)));
  }
  CloseEngineContext(context);
  return text;
}

CStringW CDevVX::GetEngineInfoText() {
  // A separate flag marks the text as read, so an empty answer is remembered too and not asked for
  // again.
  if (!bEngineTextRead) {
    strEngineText = QueryEngineText(pEngine, hInfoContext, ENGINE_ESC_QUERYENGINETEXT);
    bEngineTextRead = 1;
  }
  return strEngineText;
}

CStringW CDevVX::GetDateLanguageTags() {
  if (!bDateLanguagesRead) {
    strDateLanguages = QueryEngineText(pEngine, hInfoContext, ENGINE_ESC_QUERYDATELANGUAGES);
    bDateLanguagesRead = 1;
  }
  return strDateLanguages;
}

BOOL CDevVX::GetDateTokenCaps(LPCWSTR token, int& index, int& mask) {
  // Capability questions go through GetEngineCaps, so repeated ones come from its cache. The
  // language tags are passed as a function and are read only if the resolver calls it.
  return ResolveDateTokenCaps(
      token, index, mask, [this](unsigned i) { return GetEngineCaps(kDateCapsGroup, i); },
      [this] { return GetDateLanguageTags(); });
}

BOOL CDevVX::IsDateTokenSupported(int kind) {
  return IsDateTokenKindSupported(kind, [this](unsigned i) { return GetEngineCaps(kDateCapsGroup, i); });
}

BOOL CDevVX::IsDateOffsetUnitSupported(int unit) {
  return IsDateOffsetUnitSupportedBy(unit, [this](unsigned i) { return GetEngineCaps(kDateCapsGroup, i); });
}

BOOL CDevVX::IsDateFormatValid(LPCWSTR format) {
  // Tokens are resolved through GetDateTokenCaps, so they follow the same capabilities and
  // language tags as a single token query.
  return IsDateFormatValidBy(
      format, [this](LPCWSTR token, int& index, int& mask) { return GetDateTokenCaps(token, index, mask); },
      [this](unsigned i) { return GetEngineCaps(kDateCapsGroup, i); });
}
