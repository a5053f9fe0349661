// The diagnostic entry points of the module.
#include "driver/DiagnosticEntry.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "driver/DevType.h"
#include "driver/DrvConfig.h"
#include "driver/DrvPrivateDevMode.h"
#include "driver/EventLog.h"
#include "driver/PrinterApi.h"
#include "driver/PrinterDataAccess.h"
#include "driver/VersionStamp.h"
#include "engine/DevDescription.h"
#include "engine/DevVX.h"

namespace {

// Declared apart from its definition because the format attribute belongs on a declaration; it
// lets the compiler check each argument against the format string, which is argument 2, with the
// values from argument 3 on.
void AppendFormat(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendFormat(std::string& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The measuring pass uses up args, so the writing pass needs its own copy, taken before the
  // first vsnprintf.
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  // An empty result or a formatting error (negative length) leaves out as it was.
  if (length > 0) {
    const size_t at = out.size();
    // vsnprintf also writes a terminator, so the string grows by one extra character that the
    // second resize cuts off: adding "ab" to 3 characters goes to 6, then back to 5.
    out.resize(at + static_cast<size_t>(length) + 1);
    std::vsnprintf(out.data() + at, static_cast<size_t>(length) + 1, format, again);
    out.resize(at + static_cast<size_t>(length));
  }
  va_end(again);
}

// A fixed-size text field up to its first terminator (never past its end).
std::string FixedText(const WCHAR* text, size_t chars) {
  // The field may be full with no terminator in it, so the characters are gathered into a
  // terminated string before CStringW reads them.
  std::u16string s;
  for (size_t i = 0; i < chars && text[i]; ++i) s += text[i];
  return CStringW(s.c_str()).ToUtf8();
}

// One line for a stamp. The id is bounded by its field size, as it may fill the field without a
// terminator; the converted texts are temporaries that live until the AppendFormat call returns.
void AppendStamp(std::string& out, const char* what, const SVersionStamp& stamp) {
  const std::string id(stamp.szId, strnlen(stamp.szId, sizeof(stamp.szId)));
  AppendFormat(out, "%-22s %s version 0x%x size %u %s %s %s\n", what, id.c_str(), stamp.dwVersion, stamp.dwSize,
               FixedText(stamp.szPlatform, 32).c_str(), FixedText(stamp.szMaker, 32).c_str(),
               FixedText(stamp.szVariant, 32).c_str());
}

// The text with its terminator into the caller's buffer, under the needed-size protocol.
BOOL GiveText(const std::string& value, LPSTR text, DWORD size, LPDWORD needed) {
  *needed = static_cast<DWORD>(value.size() + 1);
  if (!text || size < *needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(text, value.c_str(), value.size() + 1);
  return TRUE;
}

// Opens the printer and a device of this driver on it with its engine, runs use on it, and closes
// both. FALSE with ERROR_INVALID_PRINTER_NAME or ERROR_UNKNOWN_PRINTER_DRIVER when either does not
// open; otherwise what use gives.
BOOL WithPrinterDevice(LPWSTR printerName, DWORD access, const std::function<BOOL(CDevVX&)>& use) {
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
  if (!GetPrinterApi(1).OpenPrinterW(printerName, &printer, &defaults)) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return FALSE;
  }
  // Closes the printer on every way out, exceptions included. It is declared before the device, so
  // the device is destroyed first, while the handle it was opened on is still open.
  struct SClose {
    HANDLE h;
    ~SClose() { GetPrinterApi(1).ClosePrinter(h); }
  } close{printer};
  // An unknown model code gives a null device, and dynamic_cast of null is null, so the one test
  // below covers no device, a device of another class, a failed open and a missing engine.
  std::unique_ptr<CDev> dev = GetDevType(printer, 1).CreateDevice();
  auto* vx = dynamic_cast<CDevVX*>(dev.get());
  if (!vx || !vx->Open(printer, 1, 0) || !vx->pEngine) {
    SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
    return FALSE;
  }
  // The device and the handle end with this return, so use must copy out what it wants to keep and
  // must not store the reference.
  return use(*vx);
}

// The printer's settings as the device loads them.
void LoadSettings(CDev& dev) {
  // The access object spans the whole load and ends with this function. It is made with FALSE here
  // and with TRUE in AddDateFontEntry, which writes.
  CPrinterDataAccess access(dev, FALSE);
  LoadPrinterSettingsSteps(dev);
}

// Reads pPrnProp and pModel without a null test, so the device must be open and have been through
// LoadSettings. The code has no terminator, hence the %.6s.
std::string SettingsText(CDev& dev, const SDevType& code) {
  std::string out;
  AppendFormat(out, "settings of '%s' (device %.6s, port %s):\n", dev.strPrinterName.ToUtf8().c_str(), code.code,
               dev.strPortName.ToUtf8().c_str());
  const SPrnProp& p = *dev.pPrnProp;
  // Both helpers end in this one format, so names and values line up whatever the type; num widens
  // each number to long long first.
  auto line = [&](const char* name, const std::string& value) { AppendFormat(out, "  %-26s %s\n", name, value.c_str()); };
  auto num = [&](const char* name, long long value) { line(name, std::to_string(value)); };
  num("InitializeMode", p.InitializeMode);
  num("bInitialize", p.bInitialize);
  num("ResolutionIdx", p.ResolutionIdx);
  num("bHasCutter", p.bHasCutter);
  num("MemoryCard", p.MemoryCard);
  num("bHasRfIdProgrammer", p.bHasRfIdProgrammer);
  num("bRoundPageSizeUp", p.bRoundPageSizeUp);
  num("bUseCodeTailoring", p.bUseCodeTailoring);
  num("bEditCodeTailoring", p.bEditCodeTailoring);
  num("bSimulatedJobCut", p.bSimulatedJobCut);
  num("bEventLogPrintSuccess", p.bEventLogPrintSuccess);
  line("DiagLogFileName", p.DiagLogFileName.ToUtf8());
  line("DiagOutputFileName", p.DiagOutputFileName.ToUtf8());
  line("SeparatorPage", p.SeparatorPage.ToUtf8());
  num("TextEscapeChar", p.TextEscapeChar);
  num("DocPropImmuneFields", p.DocPropImmuneFields);
  num("DocPropExtraImmuneFields", p.DocPropExtraImmuneFields);
  num("ExecuteAfterPrint", p.ExecuteAfterPrint);
  line("ExeFilePath", p.ExeFilePath.ToUtf8());
  line("ExeArgs", p.ExeArgs.ToUtf8());
  // These two come from the model, not from the printer's settings record.
  num("max printable length", dev.pModel->nMaxPrintableLength);
  num("max cutter value", dev.pModel->nMaxCutter);
  return out;
}

// What the device mode's private part and the engine's part within it make of a job: the driver's
// values that reach a label, then the engine's lines.
std::string DevModeText(CDevVX& vx) {
  const SDrvPrivateDevMode& priv = *DevModePrivate(vx.pDevMode);
  std::string out;
  AppendFormat(out, "turned 180 degrees: %s\n", priv.bRotate180 != 0 ? "yes" : "no");
  AppendFormat(out, "halftone pattern: %d\n", static_cast<int>(priv.nHalftonePattern));
  AppendFormat(out, "brightness: %d\n", static_cast<int>(priv.nBrightness));
  AppendFormat(out, "print offset: %d, %d (0.01 mm)\n", static_cast<int>(priv.nPrintOffsetX),
               static_cast<int>(priv.nPrintOffsetY));
  const int unit = priv.nLengthUnit;
  // The number is always printed, the name only for the three known units: 2 gives "2 (cm)", while
  // 7 gives a bare "7".
  AppendFormat(out, "length unit: %d%s\n", unit, unit == 1 ? " (mm)" : unit == 2 ? " (cm)" : unit == 3 ? " (inches)" : "");
  const int mode = priv.nFormatMode;
  AppendFormat(out, "stored-format mode: %d%s\n", mode, mode == 4 ? " (ask at print time)" : "");
  return out + vx.DescribeEngineSettings();
}

// Characters of text before its terminator, or limit when there is none before limit.
size_t BoundedLength(LPCWSTR text, size_t limit) {
  // A result equal to limit tells the caller that the text does not fit; nothing at or past limit
  // is read.
  size_t n = 0;
  while (n < limit && text[n]) ++n;
  return n;
}

}  // namespace

BOOL DescribePrinterEntry(LPWSTR printerName, LPSTR text, DWORD size, LPDWORD needed) {
  return GuardedEntryPoint<BOOL>("QvDrvDescribePrinter", FALSE, [&]() -> BOOL {
    if (!printerName || !needed) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    std::string description;
    if (!WithPrinterDevice(printerName, PRINTER_READ, [&](CDevVX& vx) {
          // The fonts as a job counts them: the printer's soft fonts and barcode fonts as well.
          LoadSettings(vx);
          // Runs after the settings are loaded and before the description, so that a font database
          // built earlier is not the one described.
          vx.FreeFontDatabase();
          description = DescribeDevice(CStringW(printerName), vx);
          return TRUE;
        }))
      return FALSE;
    // The device opened but gave nothing to describe, which is reported like a printer of another
    // driver.
    if (description.empty()) {
      SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
      return FALSE;
    }
    return GiveText(description, text, size, needed);
  });
}

BOOL DescribeModuleEntry(LPCWSTR dataFile, LPSTR text, DWORD size, LPDWORD needed) {
  return GuardedEntryPoint<BOOL>("QvDrvDescribeModule", FALSE, [&]() -> BOOL {
    if (!dataFile || !needed) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    std::string out;
    AppendStamp(out, "common version stamp:", GetCommonVersionStamp());
    AppendStamp(out, "app version stamp:", GetApplicationVersionStamp());
    AppendFormat(out, "version stamps match:  %s\n",
                 VersionStampsMatch(GetCommonVersionStamp(), GetApplicationVersionStamp()) ? "yes" : "no");
    // Works from the file name alone and opens no printer. A code without a device is still a
    // successful answer, with "no device" in the line.
    const SDevType code = DevTypeFromDataFile(dataFile);
    std::unique_ptr<CDev> device = code.CreateDevice();
    AppendFormat(out, "device code of %s: %.6s (%s)\n", CStringW(dataFile).ToUtf8().c_str(), code.code,
                 device ? device->GetRuntimeClass()->m_lpszClassName : "no device");
    return GiveText(out, text, size, needed);
  });
}

BOOL DescribeSettingsEntry(LPWSTR printerName, LPSTR text, DWORD size, LPDWORD needed) {
  return GuardedEntryPoint<BOOL>("QvDrvDescribeSettings", FALSE, [&]() -> BOOL {
    if (!printerName || !needed) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    std::string out;
    if (!WithPrinterDevice(printerName, PRINTER_ACCESS_USE, [&](CDevVX& vx) {
          LoadSettings(vx);
          // WithPrinterDevice does not hand on the code it found, so it is read again through the
          // device's own printer handle.
          out = SettingsText(vx, GetDevType(vx.hJobPrinter, 1));
          return TRUE;
        }))
      return FALSE;
    return GiveText(out, text, size, needed);
  });
}

BOOL DescribeDevModeEntry(LPWSTR printerName, const DEVMODEW* devMode, LPSTR text, DWORD size, LPDWORD needed) {
  return GuardedEntryPoint<BOOL>("QvDrvDescribeDevMode", FALSE, [&]() -> BOOL {
    if (!printerName || !needed) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    std::string out;
    if (!WithPrinterDevice(printerName, PRINTER_READ, [&](CDevVX& vx) {
          // As a job takes it: over the printer's default device mode, merged and validated.
          {
            CPrinterDataAccess access(vx, FALSE);
            LoadSettingsAndDefaultDevMode(vx);
          }
          // The order matters: the defaults must be loaded before the caller's device mode is laid
          // over them, and validation must see the merged result, since DevModeText prints what is
          // left after it.
          vx.MergeDevMode(devMode, FALSE);
          ValidateDeviceState(vx);
          out = DevModeText(vx);
          return TRUE;
        }))
      return FALSE;
    return GiveText(out, text, size, needed);
  });
}

BOOL SetHalftoningEntry(DEVMODEW* devMode, DWORD size, const LONG* brightness, const LONG* pattern) {
  // The size test stands first so that dmSize and dmDriverExtra are read only from a buffer large
  // enough to hold them. Both values are checked before either is written, so a refused call
  // changes nothing.
  return GuardedEntryPoint<BOOL>("QvDrvSetHalftoning", FALSE, [&]() -> BOOL {
    // Only a device mode that holds this driver's private part whole.
    if (!devMode || size < kPublicDevModeSize + sizeof(SDrvPrivateDevMode) || devMode->dmSize != kPublicDevModeSize ||
        static_cast<DWORD>(devMode->dmSize) + devMode->dmDriverExtra > size ||
        devMode->dmDriverExtra < sizeof(SDrvPrivateDevMode) || (brightness && (*brightness < -100 || *brightness > 100)) ||
        (pattern && (*pattern < 1 || *pattern > 3))) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    SDrvPrivateDevMode& priv = *DevModePrivate(reinterpret_cast<BYTE*>(devMode));
    if (brightness) priv.nBrightness = *brightness;
    if (pattern) priv.nHalftonePattern = *pattern;
    return TRUE;
  });
}

BOOL AddDateFontEntry(LPWSTR printerName, LPCWSTR name, LPCWSTR format, LONG offset, LONG unit) {
  return GuardedEntryPoint<BOOL>("QvDrvAddDateFont", FALSE, [&]() -> BOOL {
    // The field sizes in characters, terminator included, taken from the record so that the checks
    // follow a change to it.
    constexpr size_t kNameChars = sizeof(SPrnDateFont::szName) / sizeof(WCHAR);
    constexpr size_t kFormatChars = sizeof(SPrnDateFont::szFormat) / sizeof(WCHAR);
    // The texts must fit their fields with the terminator: a longer one would be cut silently.
    const size_t nameLength = name ? BoundedLength(name, kNameChars) : 0;
    // A null text counts as length 0 and is refused like an empty one. For a field of 32
    // characters, 31 would be the longest length taken, and 32 would mean no terminator was found
    // in time.
    const size_t formatLength = format ? BoundedLength(format, kFormatChars) : 0;
    if (!printerName || nameLength == 0 || nameLength >= kNameChars || formatLength == 0 ||
        formatLength >= kFormatChars || unit < 0 || unit > 6) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // Zeroed first, because the copies below leave out the terminator; the length checks guarantee
    // at least one zero after each text.
    SPrnDateFont font = {};
    std::memcpy(font.szName, name, nameLength * sizeof(WCHAR));
    std::memcpy(font.szFormat, format, formatLength * sizeof(WCHAR));
    font.nOffset = offset;
    font.nOffsetUnit = unit;
    return WithPrinterDevice(printerName, PRINTER_ACCESS_USE, [&](CDevVX& vx) -> BOOL {
      // Asked before the settings are loaded, so a unit or format the device refuses ends the call
      // with the stored list untouched.
      if (!vx.IsDateOffsetUnitSupported(unit) || !vx.IsDateFormatValid(font.szFormat)) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
      }
      // The list is written whole: the settings bring the printer's own date fonts, which stay.
      LoadSettings(vx);
      CPrinterDataAccess access(vx, TRUE);
      // For a name already in the list, the new format, offset and unit are dropped; the list is
      // still saved and the call can succeed.
      if (!vx.pPrnProp->DateFonts.FindByName(font.szName)) vx.pPrnProp->DateFonts.AddRecord(font);
      vx.pPrnProp->DateFonts.bSaved = 0;
      // Cleared so that an old error is not taken for the save's own: if the save fails without
      // setting one, ERROR_WRITE_FAULT is reported instead.
      SetLastError(ERROR_SUCCESS);
      if (!vx.SaveDateFontList()) {
        if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_WRITE_FAULT);
        return FALSE;
      }
      return TRUE;
    });
  });
}

BOOL CheckModelFileEntry(LPCWSTR path) {
  return GuardedEntryPoint<BOOL>("QvDrvCheckModelFile", FALSE, [&]() -> BOOL {
    if (!path) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    const DWORD attributes = GetFileAttributesW(path);
    // Returns with the error GetFileAttributesW set, so a missing file is told apart from one
    // whose content does not read.
    if (attributes == INVALID_FILE_ATTRIBUTES) return FALSE;
    // Only receives the parsed configuration; the answer is whether reading succeeded, and the
    // content is dropped.
    CDrvConfig config;
    if (ReadModelFile(path, config)) return TRUE;
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  });
}
