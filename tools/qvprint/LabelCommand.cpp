// qvprint label NAME LABEL.json: renders a label description with the graphics stand-in at the
// printer's resolution, with its default device mode, device fonts and barcode types, then
// spools the record stream as print does, so that the driver turns it into the printer's
// language.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>

#include "driver/Dev.h"
#include "driver/DevCapabilities.h"
#include "driver/DevType.h"
#include "driver/PrinterDataAccess.h"
#include "engine/DevVX.h"
#include "modules/grx/GrxError.h"
#include "modules/grx/LabelDescription.h"
#include "tools/qvprint/DriverBinding.h"
#include "tools/qvprint/Qvprint.h"

namespace {

// The printer's default device mode and resolution, as a device of its driver makes them.
grx::SRenderOptions PrinterRenderOptions(const std::string& printerName) {
  // The driver module is bound only while the device is asked; the job itself goes through the
  // spooler, which loads the module on its own.
  CBoundDevice bound(printerName, PRINTER_ACCESS_USE);
  CDevVX& dev = bound.Device();
  {
    CPrinterDataAccess access(dev, FALSE);
    dev.SetDefaultPrinterSettings();
    dev.LoadPrinterSettings();
    dev.SetDefaultDevMode();
  }
  grx::SRenderOptions options;
  const size_t size = dev.pModel->nDevModeSize > 0 ? static_cast<size_t>(dev.pModel->nDevModeSize) : 0;
  const CDev& base = dev;  // the engine-bound layer has a device-mode member of its own
  options.DevMode.assign(base.pDevMode.get(), base.pDevMode.get() + size);
  const SResolutionEntry& r = dev.Resolution;
  if (r.nUnitsX > 0 && r.nDotsX > 0) options.nDpiX = MulDiv(r.nDotsX, 2540, r.nUnitsX);
  if (r.nUnitsY > 0 && r.nDotsY > 0) options.nDpiY = MulDiv(r.nDotsY, 2540, r.nUnitsY);
  // A driver that makes copies itself gets a label of many copies as one page and its count.
  options.nMaxDeviceCopies = std::max(1, dev.DeviceCapabilities(DC_COPIES, nullptr, nullptr));
  options.DeviceFonts = DeviceFontsOf(dev);
  options.BarcodeTypeNames = BarcodeTypeNamesOf(dev);
  return options;
}

}  // namespace

DWORD PrintLabelFile(const std::string& printerName, const std::string& labelPath, int copies) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(labelPath, ec)) throw CQvprintError(kExitNotFound, "cannot read the label " + labelPath);
  const grx::SRenderOptions options = PrinterRenderOptions(printerName);
  std::optional<grx::CLabelDescription> label;
  try {
    label.emplace(grx::CLabelDescription::LoadFile(labelPath));
  } catch (const grx::CGrxError& e) {
    throw CQvprintError(kExitUsage, "the label " + labelPath + ": " + e.what());
  }
  if (copies > 0) label->SetCopies(copies);
  // The records go into the spooler's job as they are written: a label of many copies is never
  // held whole in memory.
  CSpoolDocument doc(printerName, Wide(labelPath));
  grx::CRecordWriter writer([&](std::span<const uint8_t> bytes) { doc.Write(bytes.data(), bytes.size()); });
  try {
    label->Render(writer, options);
  } catch (const grx::CGrxError& e) {
    throw CQvprintError(kExitUsage, "the label " + labelPath + ": " + e.what());
  }
  std::printf("rendered %s at %dx%d dpi: %llu bytes of records\n", labelPath.c_str(), options.nDpiX, options.nDpiY,
              static_cast<unsigned long long>(writer.GetBytesWritten()));
  // The pictures are drawn: their memory goes before the driver despools the job.
  label.reset();
  return doc.End();
}

int CmdLabel(const SQvprintArgs& args) {
  int copies = 0;
  if (auto it = args.options.find("--copies"); it != args.options.end()) {
    const std::string& v = it->second;
    const bool digits = !v.empty() && v.size() <= 4 && v.find_first_not_of("0123456789") == std::string::npos;
    copies = digits ? std::stoi(v) : 0;
    if (copies < 1 || copies > grx::CLabelDescription::kMaxCopies)
      throw CQvprintError(kExitUsage, "option --copies needs a number of copies (1 to 9999)");
  }
  const DWORD jobId = PrintLabelFile(args.words[0], args.words[1], copies);
  std::printf("printed job %u\n", static_cast<unsigned>(jobId));
  return kExitOk;
}
