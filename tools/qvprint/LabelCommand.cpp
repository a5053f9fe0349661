// qvprint label NAME LABEL.json [--brightness B] [--dither D] [--pattern P]: prints a label
// description as a printing application does. What the description leaves out (size,
// orientation, copies) comes from the printer's default device mode. With halftoning options the
// printer's device mode comes from its driver (DocumentPropertiesW) with them set in it; a device context of the
// printer has the driver build the block that the graphics stand-in renders from (resolution,
// device fonts, barcode types, halftoning: nothing of the driver's device model is read); the
// records go into the context's document, which the spooler hands to the driver at its end.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <span>

#include "abi/JobErrors.h"
#include "abi/ModuleNames.h"
#include "modules/grx/BlockOptions.h"
#include "modules/grx/GrxError.h"
#include "modules/grx/LabelDescription.h"
#include "platform/spooler/DriverCalls.h"
#include "platform/spooler/DriverInterface.h"
#include "platform/spooler/PrinterDC.h"
#include "platform/spooler/Spooler.h"
#include "tools/qvprint/LoadedModule.h"
#include "tools/qvprint/Printer.h"
#include "tools/qvprint/Qvprint.h"

namespace {

// A printer device context, deleted on every way out (an open document is aborted).
class CPrinterContext {
 public:
  CPrinterContext(const CStringW& printer, const std::vector<BYTE>& devMode)
      : m_dc(CreateDCW(nullptr, printer, nullptr,
                       devMode.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(devMode.data()))) {
    if (!m_dc)
      throw CQvprintError(kExitFailed, "cannot make a device context of '" + Utf8(printer) + "': " + ErrorText(GetLastError()));
  }
  ~CPrinterContext() { DeleteDC(m_dc); }
  CPrinterContext(const CPrinterContext&) = delete;
  CPrinterContext& operator=(const CPrinterContext&) = delete;
  HDC Get() const { return m_dc; }

 private:
  HDC m_dc;
};

// The printer's default device mode as its driver gives it.
std::vector<BYTE> PrinterDevMode(HANDLE printer, const CStringW& name) {
  LPWSTR device = const_cast<LPWSTR>(name.GetString());
  const LONG size = DocumentPropertiesW(nullptr, printer, device, nullptr, nullptr, 0);
  if (size < static_cast<LONG>(sizeof(DEVMODEW)))
    throw CQvprintError(kExitNoDriver, "the driver of '" + Utf8(name) + "' gives no device mode: " + ErrorText(GetLastError()));
  std::vector<BYTE> devMode(static_cast<size_t>(size));
  auto* dm = reinterpret_cast<DEVMODEW*>(devMode.data());
  if (DocumentPropertiesW(nullptr, printer, device, dm, nullptr, DM_COPY) != 1)
    throw CQvprintError(kExitNoDriver, "the driver of '" + Utf8(name) + "' gives no device mode: " + ErrorText(GetLastError()));
  return devMode;
}

bool HasHalftoning(const SLabelHalftoning& halftoning) {
  return halftoning.brightness || halftoning.dither || halftoning.pattern;
}

// The printer's device mode with the document's halftoning written in, the driver's own values
// by its export; the driver merges and validates it when it builds the context's block.
std::vector<BYTE> WithHalftoning(std::vector<BYTE> devMode, const SLabelHalftoning& halftoning, HMODULE driver) {
  auto* dm = reinterpret_cast<DEVMODEW*>(devMode.data());
  if (halftoning.dither) {
    dm->dmDitherType = *halftoning.dither;
    dm->dmFields |= DM_DITHERTYPE;
  }
  if (!halftoning.brightness && !halftoning.pattern) return devMode;
  using SetHalftoningProc = BOOL (*)(DEVMODEW*, DWORD, const LONG*, const LONG*);
  const auto set = reinterpret_cast<SetHalftoningProc>(GetProcAddress(driver, "QvDrvSetHalftoning"));
  if (!set) throw CQvprintError(kExitModule, "the driver module lacks QvDrvSetHalftoning");
  const std::optional<LONG> brightness = halftoning.brightness ? std::optional<LONG>(*halftoning.brightness) : std::nullopt;
  const std::optional<LONG> pattern = halftoning.pattern ? std::optional<LONG>(*halftoning.pattern) : std::nullopt;
  if (!set(dm, static_cast<DWORD>(devMode.size()), brightness ? &*brightness : nullptr, pattern ? &*pattern : nullptr))
    throw CQvprintError(kExitNoDriver, "the driver does not take the halftoning into its device mode: " +
                                           ErrorText(GetLastError()));
  return devMode;
}

int IntOption(const SQvprintArgs& args, const char* option, int low, int high) {
  const std::string& v = args.options.at(option);
  size_t used = 0;
  int n = 0;
  try {
    n = std::stoi(v, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != v.size() || v.empty() || n < low || n > high)
    throw CQvprintError(kExitUsage, std::string("label: ") + option + " needs a number from " + std::to_string(low) + " to " +
                                        std::to_string(high));
  return n;
}

std::string Millimetres(int tenths) {
  char text[32];
  std::snprintf(text, sizeof(text), "%d.%d mm", tenths / 10, tenths % 10);
  return text;
}

// The driver cuts a page to the printer's largest paper (DC_MAXEXTENT, 0.1 mm) and widens one
// below its least (DC_MINEXTENT) to that: a label wider than the printhead that fits lengthwise
// is printed turned, its page drawn as it is; any other label that does not fit, larger or
// smaller, is refused with both limits before anything is spooled, never printed in part or on
// a label of another size.
void FitLabelToPrinter(grx::CLabelDescription& label, const std::string& labelPath, HMODULE driver, HANDLE printer,
                       const CStringW& name) {
  const auto caps = reinterpret_cast<PFN_DrvDeviceCapabilities>(GetProcAddress(driver, "DrvDeviceCapabilities"));
  if (!caps) throw CQvprintError(kExitModule, "the driver module of '" + Utf8(name) + "' lacks DrvDeviceCapabilities");
  const DWORD extent = caps(printer, const_cast<LPWSTR>(name.GetString()), DC_MAXEXTENT, nullptr, nullptr);
  const DWORD least = caps(printer, const_cast<LPWSTR>(name.GetString()), DC_MINEXTENT, nullptr, nullptr);
  // A driver that names no limit of a kind takes any size of that kind.
  const int maxWidth = extent == 0xFFFFFFFFu ? INT_MAX : LOWORD(extent);
  const int maxLength = extent == 0xFFFFFFFFu ? INT_MAX : HIWORD(extent);
  const int minWidth = least == 0xFFFFFFFFu ? 0 : LOWORD(least), minLength = least == 0xFFFFFFFFu ? 0 : HIWORD(least);
  const int width = label.GetPaperWidth(), length = label.GetPaperLength();
  const bool large = width > maxWidth || length > maxLength;
  if (!large && width >= minWidth && length >= minLength) return;
  if (width > maxWidth && length <= maxWidth && width <= maxLength && length >= minWidth && width >= minLength) {
    label.Turn();
    std::printf("the label is %s wide, wider than '%s' prints (%s): printed turned, %s wide and %s long\n",
                Millimetres(width).c_str(), Utf8(name).c_str(), Millimetres(maxWidth).c_str(), Millimetres(length).c_str(),
                Millimetres(width).c_str());
    return;
  }
  std::string limits;
  if (least != 0xFFFFFFFFu) limits = "at least " + Millimetres(minWidth) + " wide and " + Millimetres(minLength) + " long";
  if (extent != 0xFFFFFFFFu)
    limits += (limits.empty() ? "" : ", and ") + std::string("at most ") + Millimetres(maxWidth) + " wide and " +
              Millimetres(maxLength) + " long";
  throw CQvprintError(kExitUsage, "the label " + labelPath + " is " + Millimetres(width) + " wide and " +
                                      Millimetres(length) + " long, " + (large ? "larger" : "smaller") + " than '" +
                                      Utf8(name) + "' prints: it prints labels of " + limits);
}

// A word as a shell reads it back: quoted when it holds anything but plain characters.
std::string ShellWord(const std::string& word) {
  if (!word.empty() && word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789=._/-") ==
                           std::string::npos)
    return word;
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

DWORD PrintLabelFile(const std::string& printerName, const std::string& labelPath, const SLabelHalftoning& halftoning,
                     int copies) {
  std::error_code ec;
  const auto type = std::filesystem::status(labelPath, ec).type();
  if (ec == std::errc::permission_denied || (type == std::filesystem::file_type::regular && access(labelPath.c_str(), R_OK) != 0))
    throw CQvprintError(kExitDenied, "access denied: cannot read the label " + labelPath);
  if (type != std::filesystem::file_type::regular) throw CQvprintError(kExitNotFound, "cannot read the label " + labelPath);
  std::optional<grx::CLabelDescription> label;
  try {
    label.emplace(grx::CLabelDescription::LoadFile(labelPath));
  } catch (const grx::CGrxError& e) {
    throw CQvprintError(kExitUsage, "the label " + labelPath + ": " + e.what());
  }
  // A label without items would print blank: most likely the wrong file, or one cut short.
  if (label->GetItems().empty())
    throw CQvprintError(kExitUsage, "the label " + labelPath + " has no items: a blank label is not printed");
  if (copies > 0) label->SetCopies(copies);
  const CStringW name = Wide(printerName);
  CQvprintPrinter printer(name, PRINTER_ACCESS_USE);
  // The driver module is bound once for the whole label: the spooler's and the context's own
  // loads of it only count references.
  const CStringW modulePath = DriverModulePath(printer.Get());
  CLoadedModule driver(modulePath);
  if (!driver.Get())
    throw CQvprintError(kExitModule, "cannot load the driver module " + Utf8(modulePath) + ": " + ErrorText(GetLastError()));
  CLoadedModule resources(QvResourceModulePath(modulePath));
  // What the description leaves out (its size, orientation, copies) is the printer's, as for an
  // application that prints with the printer's defaults; what it gives wins. The printer's
  // device mode is asked for only when it is needed: otherwise the context takes the printer's own.
  const bool silent = !label->HasSize() || !label->HasOrientation() || !label->HasCopies();
  const std::vector<BYTE> defaults =
      silent || HasHalftoning(halftoning) ? PrinterDevMode(printer.Get(), name) : std::vector<BYTE>();
  if (silent) {
    const auto* dm = reinterpret_cast<const DEVMODEW*>(defaults.data());
    label->TakeDefaults(dm->dmPaperWidth, dm->dmPaperLength,
                        dm->dmOrientation == DMORIENT_LANDSCAPE ? grx::EOrientation::Landscape : grx::EOrientation::Portrait,
                        dm->dmCopies);
  }
  FitLabelToPrinter(*label, labelPath, driver.Get(), printer.Get(), name);
  const std::vector<BYTE> devMode = HasHalftoning(halftoning) ? WithHalftoning(defaults, halftoning, driver.Get()) : std::vector<BYTE>();
  PrepareSpooling();
  CPrinterContext dc(name, devMode);
  std::vector<BYTE> block;
  QvGetPrinterDCDevMode(dc.Get(), block);
  grx::SRenderOptions options;
  try {
    options = grx::RenderOptionsFromBlock(block, resources.Get());
    options.bRefuseBlank = true;
  } catch (const grx::CGrxError& e) {
    throw CQvprintError(kExitNoDriver, std::string("the driver's device mode for the graphics module: ") + e.what());
  }

  const CStringW document = Wide(labelPath);
  DOCINFOW doc = {sizeof(DOCINFOW), document.GetString(), nullptr, nullptr, 0};
  const int job = StartDocW(dc.Get(), &doc);
  if (job <= 0) throw DocumentStartError(GetLastError());
  SetActiveJob(name, static_cast<DWORD>(job));
  NoteJobStart();
  if (StartPage(dc.Get()) <= 0) throw CQvprintError(kExitFailed, "cannot start the page: " + ErrorText(GetLastError()));
  // The records go into the job as they are written: a label of many copies is never held
  // whole in memory.
  bool written = true;
  DWORD writeError = 0;
  grx::CRecordWriter writer([&](std::span<const uint8_t> bytes) {
    if (written && !QvWritePrinterDC(dc.Get(), bytes.data(), static_cast<DWORD>(bytes.size()))) {
      written = false;
      writeError = GetLastError();
    }
  });
  try {
    label->Render(writer, options);
  } catch (const grx::CGrxError& e) {
    // Refused by this program, not cancelled by anyone: the job's record says it failed, and why.
    QvFailDoc(dc.Get(), QV_ERROR_LABEL_REFUSED);
    throw CQvprintError(kExitUsage, "the label " + labelPath + ": " + e.what());
  }
  if (!written) throw CQvprintError(kExitFailed, "cannot spool the document: " + ErrorText(writeError));
  std::printf("rendered %s at %dx%d dpi: %llu bytes of records\n", labelPath.c_str(), options.nDpiX, options.nDpiY,
              static_cast<unsigned long long>(writer.GetBytesWritten()));
  // The date items, to be named when their dates cannot be printed.
  std::string dateItems, dateFont;
  for (const auto& item : label->GetItems())
    if (const auto [where, font] = item->GetDateFont(); !where.empty()) {
      dateItems += (dateItems.empty() ? "" : ", ") + where + " (date font \"" + Utf8(font) + "\")";
      if (dateFont.empty()) dateFont = Utf8(font);
    }
  // The pictures are drawn: their memory goes before the driver despools the job.
  label.reset();
  EndPage(dc.Get());
  const auto withDateItems = [&](const CQvprintError& e, DWORD error) {
    const bool date = error == QV_ERROR_UNKNOWN_DATE_FONT || error == QV_ERROR_DATE_OUT_OF_RANGE ||
                      error == QV_ERROR_DATE_UNPRINTABLE;
    if (date && !dateItems.empty()) {
      std::string text = std::string(e.what()) + "; the label's date items: " + dateItems;
      // How the printer gets the date font: Date Fonts... on its printer sheet, Add.
      if (error == QV_ERROR_UNKNOWN_DATE_FONT)
        text += "; add the date font with Date Fonts... on the printer sheet (Add), or: qvprint pages " +
                ShellWord(printerName) + " --out DIR --press 260 --press 102 --set " + ShellWord("101=" + dateFont) +
                " --ok --ok --apply";
      return CQvprintError(e.Code(), text);
    }
    return e;
  };
  if (EndDoc(dc.Get()) <= 0) {
    const DWORD error = GetLastError();
    ReportJobWarnings(error);
    throw withDateItems(CQvprintError(JobFailureExit(error), "cannot end the document: " + JobFailureText(name, error)), error);
  }
  try {
    CheckJobPrinted(name, static_cast<DWORD>(job));
  } catch (const CQvprintError& e) {
    QvJobInfo info;
    throw withDateItems(e, QvGetJob(static_cast<DWORD>(job), info) ? info.error : 0);
  }
  return static_cast<DWORD>(job);
}

int CmdLabel(const SQvprintArgs& args) {
  SLabelHalftoning halftoning;
  if (args.options.count("--brightness")) halftoning.brightness = IntOption(args, "--brightness", -100, 100);
  if (args.options.count("--pattern")) halftoning.pattern = IntOption(args, "--pattern", 1, 3);
  if (auto d = args.options.find("--dither"); d != args.options.end()) {
    if (d->second == "none")
      halftoning.dither = DMDITHER_NONE;
    else if (d->second == "pattern")
      halftoning.dither = DMDITHER_FINE;
    else if (d->second == "diffusion")
      halftoning.dither = DMDITHER_ERRORDIFFUSION;
    else
      throw CQvprintError(kExitUsage, "label: --dither needs none, pattern or diffusion");
  }
  int copies = 0;
  if (auto it = args.options.find("--copies"); it != args.options.end()) {
    const std::string& v = it->second;
    const bool digits = !v.empty() && v.size() <= 4 && v.find_first_not_of("0123456789") == std::string::npos;
    copies = digits ? std::stoi(v) : 0;
    if (copies < 1 || copies > grx::CLabelDescription::kMaxCopies)
      throw CQvprintError(kExitUsage, "option --copies needs a number of copies (1 to 9999)");
  }
  const DWORD jobId = PrintLabelFile(args.words[0], args.words[1], halftoning, copies);
  std::printf("printed job %u\n", static_cast<unsigned>(jobId));
  return kExitOk;
}
