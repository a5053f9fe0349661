// qvprint info: opens a device on a printer, as the driver module does, and prints the model
// description its engine gave: family and model, engine module, resolution, paper limits and
// default, paper-support codes, capability words, the engine's text, the barcode types and the
// fonts the engine reports.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "driver/App.h"
#include "driver/DevType.h"
#include "engine/DevVX.h"
#include "engine/LumoraDriverEngine.h"
#include "engine/LumoraDummytDriverEngine.h"
#include "tools/qvprint/Qvprint.h"

namespace {

LPWSTR W(const CStringW& s) { return const_cast<LPWSTR>(s.GetString()); }

class CInfoPrinter {
 public:
  explicit CInfoPrinter(const CStringW& name) {
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_READ};
    if (OpenPrinterW(W(name), &m_h, &defaults)) return;
    const DWORD error = GetLastError();
    m_h = nullptr;
    if (error == ERROR_INVALID_PRINTER_NAME) throw CQvprintError(kExitNotFound, "no printer '" + Utf8(name) + "'");
    throw CQvprintError(kExitFailed, "cannot open the printer '" + Utf8(name) + "': " + ErrorText(error));
  }
  ~CInfoPrinter() {
    if (m_h) ClosePrinter(m_h);
  }
  CInfoPrinter(const CInfoPrinter&) = delete;
  CInfoPrinter& operator=(const CInfoPrinter&) = delete;
  HANDLE Get() const { return m_h; }

 private:
  HANDLE m_h = nullptr;
};

// The printer's driver module taken as this program's own module, so that the device finds its
// model files, engines and texts beside it, as it does inside the module.
class CDriverModuleBinding {
 public:
  explicit CDriverModuleBinding(const CStringW& modulePath) {
    m_module = LoadLibraryW(modulePath);
    if (!m_module)
      throw CQvprintError(kExitModule, "cannot load the driver module " + Utf8(modulePath) + ": " + ErrorText(GetLastError()));
    m_app = std::make_unique<CQvPD__App>();
    m_app->m_hInstance = m_module;
    if (!m_app->InitInstance()) {
      m_app->ExitInstance();
      FreeLibrary(m_module);
      throw CQvprintError(kExitModule, "the driver module " + Utf8(modulePath) + " refuses to start");
    }
  }
  ~CDriverModuleBinding() {
    m_app->ExitInstance();
    m_app.reset();
    FreeLibrary(m_module);
  }
  CDriverModuleBinding(const CDriverModuleBinding&) = delete;
  CDriverModuleBinding& operator=(const CDriverModuleBinding&) = delete;

 private:
  HMODULE m_module = nullptr;
  std::unique_ptr<CQvPD__App> m_app;
};

// The configuration module of the printer's driver: the driver module itself.
CStringW DriverModulePath(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  if (needed < sizeof(DRIVER_INFO_2W))
    throw CQvprintError(kExitNoDriver, "cannot read the printer's driver: " + ErrorText(GetLastError()));
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterDriverW(printer, nullptr, 2, buffer.data(), needed, &needed))
    throw CQvprintError(kExitNoDriver, "cannot read the printer's driver: " + ErrorText(GetLastError()));
  const DRIVER_INFO_2W* info = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data());
  if (!info->pConfigFile || !*info->pConfigFile) throw CQvprintError(kExitNoDriver, "the printer's driver names no module");
  return CStringW(info->pConfigFile);
}

std::string Mm(int hundredths) {
  char text[32];
  std::snprintf(text, sizeof(text), "%s%d.%02d mm", hundredths < 0 ? "-" : "", std::abs(hundredths) / 100,
                std::abs(hundredths) % 100);
  return text;
}

const char* PaperSupportName(int code) {
  static const char* const kNames[] = {"LABELGAP",       "CONTINUOUS",     "LABELMARK", "LABELHOLE",  "VARLENGTH",
                                       "LABELMARKABOVE", "LABELMARKBELOW", "LABELNOTCH", "FANFOLDINTO", "FANFOLDOVER",
                                       "LOWERDOWN",      "LOWERUP",        "UPPERDOWN", "UPPERUP",    "ADVANCEDGAP",
                                       "ADVANCEDNOTCH"};
  return code >= 1 && code <= 16 ? kNames[code - 1] : "?";
}

struct SEngineFont {
  std::string face;
  int height, width, type;
};

int CollectFont(const ENUMLOGFONTEXW* font, const TEXTMETRICW* metrics, int fontType, void* context) {
  if (!font || !context) return 1;
  WCHAR face[LF_FACESIZE + 1] = {};
  for (int i = 0; i < LF_FACESIZE && font->elfLogFont.lfFaceName[i]; ++i) face[i] = font->elfLogFont.lfFaceName[i];
  static_cast<std::vector<SEngineFont>*>(context)->push_back(
      {Utf8(CStringW(face)), metrics ? static_cast<int>(metrics->tmHeight) : 0,
       metrics ? static_cast<int>(metrics->tmAveCharWidth) : 0, fontType});
  return 1;
}

// The fonts the engine reports, asked on a context of their own (families first, then the sizes
// of each raster face).
std::vector<SEngineFont> EngineFonts(CDevVX& dev) {
  std::vector<SEngineFont> fonts;
  std::vector<BYTE> engineDevMode = dev.MakeEngineDevMode();
  SEngineDeviceInfo info;
  const HENGINECTX handle = dev.OpenEngineContext(engineDevMode.data(), info, u"LPT1");
  if (!handle) return fonts;
  dev.pEngine->EnumFontsW(handle, nullptr, &CollectFont, &fonts);
  std::vector<SEngineFont> families;
  families.swap(fonts);
  for (const SEngineFont& f : families) {
    if (!(f.type & RASTER_FONTTYPE)) {
      fonts.push_back(f);
      continue;
    }
    std::vector<SEngineFont> sizes;
    dev.pEngine->EnumFontsW(handle, Wide(f.face), &CollectFont, &sizes);
    if (sizes.empty()) sizes.push_back(f);
    fonts.insert(fonts.end(), sizes.begin(), sizes.end());
  }
  dev.CloseEngineContext(handle);
  return fonts;
}

void PrintDescription(const CStringW& printerName, CDevVX& dev) {
  const SModelDescriptor& m = *dev.pModel;
  std::printf("Printer: %s\n", Utf8(printerName).c_str());
  std::printf("Family: %s\n", Utf8(dev.strFamily).c_str());
  std::printf("Model: %s\n", Utf8(dev.strModel).c_str());
  std::printf("Model file: %s\n", Utf8(dev.strModelFile).c_str());
  if (dynamic_cast<CLumoraDummytDriverEngine*>(dev.pEngine)) {
    std::printf("Engine: none could be loaded; the stand-in engine answers and jobs print nothing\n");
  } else {
    WCHAR path[MAX_PATH] = {};
    GetModuleFileNameW(dev.pEngine->GetModule(), path, MAX_PATH);
    std::string version;
    if (const VS_FIXEDFILEINFO* v = dev.pEngine->GetVersionInfo()) {
      char text[64];
      std::snprintf(text, sizeof(text), ", version %u.%u.%u.%u", v->dwFileVersionMS >> 16, v->dwFileVersionMS & 0xFFFF,
                    v->dwFileVersionLS >> 16, v->dwFileVersionLS & 0xFFFF);
      version = text;
    }
    std::printf("Engine: %s%s\n", Utf8(CStringW(path)).c_str(), version.c_str());
  }
  std::printf("Resolution: %d x %d dpi\n", dev.Resolution.nDotsX, dev.Resolution.nDotsY);
  std::printf("Paper width: %s to %s, default %s\n", Mm(m.nMinPaperWidth).c_str(), Mm(m.nMaxPaperWidth).c_str(),
              Mm(m.nDefPaperWidth).c_str());
  std::printf("Paper length: %s to %s, default %s\n", Mm(m.nMinPaperLength).c_str(), Mm(m.nMaxPaperLength).c_str(),
              Mm(m.nDefPaperLength).c_str());
  std::printf("Paper support:");
  if (m.PaperSupports.nCount == 0) std::printf(" none reported");
  for (int i = 0; i < m.PaperSupports.nCount; ++i)
    std::printf("%s %d %s", i ? "," : "", m.PaperSupports.pList[i], PaperSupportName(m.PaperSupports.pList[i]));
  std::printf("; default %d\n", m.PaperSupports.nDefault);
  std::printf("Engine device mode: %d bytes\n", dev.nEngineDevModeSize);
  std::printf("Capability words:");
  for (unsigned index = 0; index < 4; ++index) std::printf(" 0/%u=0x%08X", index, static_cast<unsigned>(dev.GetEngineCaps(0, index)));
  for (unsigned index = 0; index < 6; ++index) std::printf(" 5/%u=0x%08X", index, static_cast<unsigned>(dev.GetEngineCaps(5, index)));
  std::printf("\n");
  std::printf("Engine text: %s\n", Utf8(dev.GetEngineInfoText()).c_str());

  int offered = 0;
  for (int t = 1; t < kBarcodeTypeCount; ++t) offered += m.pBarcodeDefs && m.pBarcodeDefs[t] ? 1 : 0;
  std::printf("Barcode types: %d\n", offered);
  for (int t = 1; t < kBarcodeTypeCount; ++t)
    if (m.pBarcodeDefs && m.pBarcodeDefs[t]) std::printf("  %2d %s\n", t, Utf8(dev.GetRecordedBarcodeName(t)).c_str());

  const std::vector<SEngineFont> fonts = EngineFonts(dev);
  std::printf("Engine fonts: %zu\n", fonts.size());
  for (const SEngineFont& f : fonts)
    std::printf("  %s, %s, height %d, width %d\n", f.face.c_str(), (f.type & RASTER_FONTTYPE) ? "raster" : "scalable",
                f.height, f.width);
}

}  // namespace

int CmdInfo(const SQvprintArgs& args) {
  const CStringW name = Wide(args.words[0]);
  CInfoPrinter printer(name);
  const CStringW modulePath = DriverModulePath(printer.Get());
  const SDevType type = GetDevType(printer.Get(), 1);
  if (type.IsEmpty()) throw CQvprintError(kExitNoDriver, "the printer '" + args.words[0] + "' is not one of this driver");
  CDriverModuleBinding binding(modulePath);
  std::unique_ptr<CDev> dev = type.CreateDevice();
  CDevVX* vx = dynamic_cast<CDevVX*>(dev.get());
  if (!vx) throw CQvprintError(kExitNoDriver, "the printer '" + args.words[0] + "' has a device code this driver does not know");
  if (!vx->Open(printer.Get(), 1, 0) || !vx->pEngine)
    throw CQvprintError(kExitNoDriver, "cannot open a device on '" + args.words[0] +
                                           "': its driver has no usable model file (..LM11XX_FAMILY_MODEL.LMD)");
  PrintDescription(name, *vx);
  return kExitOk;
}
