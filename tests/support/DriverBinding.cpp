// Opening a printer's device with its driver module bound, and reading the device's fonts and
// barcode types for the graphics stand-in (tests and benchmarks).
#include "tests/support/DriverBinding.h"

#include "driver/DevType.h"
#include "driver/FontDatabase.h"
#include "engine/DevVX.h"
#include "tools/qvprint/Qvprint.h"

namespace {

// Stops at the first NUL or after chars characters, so a field filled to its end without a
// terminator is not read past.
std::u16string FixedText(const WCHAR* text, size_t chars) {
  std::u16string s;
  for (size_t i = 0; i < chars && text[i]; ++i) s += text[i];
  return s;
}

}  // namespace

CDriverModuleBinding::CDriverModuleBinding(const CStringW& modulePath) {
  m_module = LoadLibraryW(modulePath);
  if (!m_module)
    throw CQvprintError(kExitModule, "cannot load the driver module " + Utf8(modulePath) + ": " + ErrorText(GetLastError()));
  m_app = std::make_unique<CQvPD__App>();
  m_app->m_hInstance = m_module;
  // A constructor that throws gets no destructor call, so the steps of the destructor are repeated
  // here before the throw.
  if (!m_app->InitInstance()) {
    m_app->ExitInstance();
    m_app.reset();
    FreeLibrary(m_module);
    throw CQvprintError(kExitModule, "the driver module " + Utf8(modulePath) + " refuses to start");
  }
}

// The application object goes before the module it was started with is unloaded.
CDriverModuleBinding::~CDriverModuleBinding() {
  m_app->ExitInstance();
  m_app.reset();
  FreeLibrary(m_module);
}

// The module is bound before the device is created. m_vx is only a view of the object m_dev owns,
// and is null for another device class. Open may succeed without an engine, so pEngine is checked
// as well.
CBoundDevice::CBoundDevice(const std::string& printerName, DWORD access) : m_printer(Wide(printerName), access) {
  const CStringW modulePath = DriverModulePath(m_printer.Get());
  const SDevType type = GetDevType(m_printer.Get(), 1);
  if (type.IsEmpty()) throw CQvprintError(kExitNoDriver, "the printer '" + printerName + "' is not one of this driver");
  m_binding = std::make_unique<CDriverModuleBinding>(modulePath);
  m_dev = type.CreateDevice();
  m_vx = dynamic_cast<CDevVX*>(m_dev.get());
  if (!m_vx) throw CQvprintError(kExitNoDriver, "the printer '" + printerName + "' has a device code this driver does not know");
  if (!m_vx->Open(m_printer.Get(), 1, 0) || !m_vx->pEngine)
    throw CQvprintError(kExitNoDriver, "cannot open a device on '" + printerName +
                                           "': its driver has no usable model file (..LM11XX_FAMILY_MODEL.LMD)");
}

// The device must be destroyed while its module is still loaded.
CBoundDevice::~CBoundDevice() {
  m_dev.reset();
  m_binding.reset();
}

// Without a database the list is empty. Otherwise entry i stands for database index i: a null font
// still adds a default entry, so later positions do not shift.
std::vector<grx::SDeviceFont> DeviceFontsOf(CDev& dev) {
  std::vector<grx::SDeviceFont> fonts;
  if (!dev.BuildFontDatabase() || !dev.pFontDatabase) return fonts;
  const CFontDatabase& db = *dev.pFontDatabase;
  for (int i = 0; i < static_cast<int>(db.GetSize()); ++i) {
    const SFontDat* f = db.FontAt(i);
    grx::SDeviceFont d;
    if (f) {
      d.strFace = FixedText(f->lf.lfFaceName, LF_FACESIZE);
      d.nHeight = f->lf.lfHeight;
      d.nInternalLeading = f->InternalLeading;
      d.nAscent = f->Ascent;
      d.nAveWidth = f->lf.lfWidth;
      d.nXFormCaps = f->XFormCaps;
      for (int m = 0; f->pMagnifications && m < f->nMagnifications; ++m)
        d.Magnifications.push_back({f->pMagnifications[m].cx, f->pMagnifications[m].cy});
      // Bit 2 of lfPitchAndFamily is VARIABLE_PITCH.
      d.bVariablePitch = (f->lf.lfPitchAndFamily & 2) != 0;
      d.nFirstWidthChar = f->nFirstWidthChar;
      if (f->pWidths && f->nWidths > 0) d.Widths.assign(f->pWidths, f->pWidths + f->nWidths);
    }
    fonts.push_back(std::move(d));
  }
  return fonts;
}

// Types without a name are skipped, so a position in the list is not the type number; each entry
// carries its own.
std::vector<grx::SBarcodeTypeName> BarcodeTypeNamesOf(CDev& dev) {
  std::vector<grx::SBarcodeTypeName> names;
  for (int t = 1; t <= 73; ++t) {
    // Declared inside the loop so that no name carries over from the type before.
    CStringW name;
    dev.GetBarcodeTypeName(t, name);
    if (!name.IsEmpty()) names.push_back({t, std::u16string(name.GetString())});
  }
  return names;
}
