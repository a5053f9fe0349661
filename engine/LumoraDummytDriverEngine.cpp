// The dummy engine: fixed answers in place of an engine module.
#include "engine/LumoraDummytDriverEngine.h"

#include <algorithm>
#include <cstring>

#include "engine/LmString.h"

// Stands in for an engine module: the entry-point operations are overridden with a fixed answer or
// an empty body, so a job can run from EnableDriverW to EndDoc with nothing bound in the base
// class. DevCapsW, EnumFontsW and GetDevModeW also hand data to the caller. The constructor keeps
// the module path, a null one as empty, turns folder switching off and sets the base's dummy mark;
// LoadOwnVersionInfo later reads the version block from that path with the base's reader.
CLumoraDummytDriverEngine::CLumoraDummytDriverEngine(LPCWSTR modulePath) : m_modulePath(modulePath ? modulePath : u"") {
  SetChangeDirectory(0);
  SetDummy(true);
}

CLumoraDummytDriverEngine::~CLumoraDummytDriverEngine() = default;

const VS_FIXEDFILEINFO* CLumoraDummytDriverEngine::GetVersionInfo() { return nullptr; }

int CLumoraDummytDriverEngine::CodeOutW(HENGINECTX, POINT*, LPCWSTR, int, int, int, int) { return 1; }

int CLumoraDummytDriverEngine::DevCapsW(HENGINECTX, LPCWSTR, LPCWSTR, int index, void* output, void*) {
  int extent[2];
  if (index == ENGINE_DC_MINEXTENT) {
    extent[0] = extent[1] = 0;
  } else if (index == ENGINE_DC_MAXEXTENT) {
    extent[0] = extent[1] = 400;
  } else {
    // Leaves output unwritten. The result is 0 for the two known indices as well, so it does not
    // tell whether anything was stored.
    return 0;
  }
  // Writes two ints, so a non-null output needs room for both; null is accepted.
  if (output) std::memcpy(output, extent, sizeof extent);
  return 0;
}

void CLumoraDummytDriverEngine::Disable(HENGINECTX) {}

HENGINECTX CLumoraDummytDriverEngine::EnableDriverW(SEngineDevMode*, SEngineDeviceInfo*, LPCWSTR, LPCWSTR, void*) {
  // Does nothing while the flag has the constructor's 0; a derived class that sets it gets the
  // same switch as with a real module.
  CEngineFolderSwitch folder(GetFolder(), GetChangeDirectory() != 0);
  return kContextHandle;
}

int CLumoraDummytDriverEngine::EndDoc(HENGINECTX) { return 1; }

int CLumoraDummytDriverEngine::EndMultiplePage(HENGINECTX) { return 1; }

int CLumoraDummytDriverEngine::EnumCodesW(HENGINECTX, LPCWSTR, PFN_EngineEnumCode, void*) { return 0; }

int CLumoraDummytDriverEngine::EnumFontsW(HENGINECTX, LPCWSTR, PFN_EngineEnumFont callback, void* context) {
  ENUMLOGFONTEXW font;
  TEXTMETRICW metrics;
  // Cleared first, since the callback is handed both structures whole. They live in this stack
  // frame, so it must copy what it wants to keep.
  std::memset(&font, 0, sizeof font);
  std::memset(&metrics, 0, sizeof metrics);
  font.elfLogFont.lfHeight = 32;
  font.elfLogFont.lfWidth = 16;
  font.elfLogFont.lfPitchAndFamily = 1;
  lstrcpynW(font.elfLogFont.lfFaceName, u"Test Font", LF_FACESIZE);
  lstrcpynW(font.elfFullName, u"Test Font", LF_FULLFACESIZE);
  metrics.tmHeight = 32;
  // Integer arithmetic: ascent 256 / 10 = 25, descent 32 - 25 = 7, so the two add up to the
  // height.
  metrics.tmAscent = 32 * 8 / 10;
  metrics.tmDescent = metrics.tmHeight - metrics.tmAscent;
  metrics.tmInternalLeading = 32 / 10;
  metrics.tmAveCharWidth = 16;
  metrics.tmMaxCharWidth = 16;
  if (callback) callback(&font, &metrics, 2, context);
  return 1;
}

int CLumoraDummytDriverEngine::EscapeW(HENGINECTX, int, int, const void*, void*) { return 1; }

int CLumoraDummytDriverEngine::GetCodeMetricsW(HENGINECTX, SEngineCodeMetrics*) { return 1; }

int CLumoraDummytDriverEngine::GetDevModeW(void*, SEngineDevMode* devMode, LPCWSTR model, LPCWSTR, LPCWSTR) {
  // A null devMode makes this a size query; otherwise the buffer must hold all kDevModeSize bytes,
  // as the whole of it is cleared.
  if (devMode) {
    std::memset(devMode, 0, kDevModeSize);
    devMode->dmSize = kDevModePublicSize;
    devMode->dmDriverExtra = kDevModeSize - kDevModePublicSize;
    if (model) {
      // At most 31 bytes and the terminator.
      CLmString name(model);
      // A 40-byte name is cut to 31 bytes; the 32nd keeps the 0 from the memset, which ends the
      // text.
      const size_t n = std::min<size_t>(static_cast<size_t>(name.GetLength()), ENGINE_DM_NAMESIZE - 1);
      std::memcpy(devMode->dmDeviceName, name.Get(), n);
    }
  }
  return kDevModeSize;
}

int CLumoraDummytDriverEngine::GetDrvCaps(HENGINECTX, int, int) { return 1; }

int CLumoraDummytDriverEngine::GetHumanFontW(HENGINECTX, LOGFONTW*, LPCWSTR) { return 1; }

int CLumoraDummytDriverEngine::GetTextExtW(HENGINECTX, LPCWSTR, int) { return kTextExtent; }

int CLumoraDummytDriverEngine::GetTextMetricsW(HENGINECTX, TEXTMETRICW*) { return 1; }

int CLumoraDummytDriverEngine::Output(HENGINECTX, WORD, WORD, POINT*, int) { return 1; }

int CLumoraDummytDriverEngine::PatBlt(HENGINECTX, POINT*, SIZE*, int) { return 1; }

int CLumoraDummytDriverEngine::PrintDIB(HENGINECTX, POINT*, SIZE*, const void*, int) { return 1; }

int CLumoraDummytDriverEngine::RealizeDMW(void*, void*, void*, void*) { return 1; }

int CLumoraDummytDriverEngine::ResetDriver(HENGINECTX, SEngineDevMode*, SEngineDeviceInfo*) { return 1; }

int CLumoraDummytDriverEngine::SelectCodeW(HENGINECTX, const SEngineCodeInfo*) { return 1; }

int CLumoraDummytDriverEngine::SelectFontW(HENGINECTX, const LOGFONTW*) { return 1; }

int CLumoraDummytDriverEngine::SelectPen(HENGINECTX, const SEnginePen*) { return 1; }

int CLumoraDummytDriverEngine::SetCountry(HENGINECTX, int, int, HFONT) { return 1; }

int CLumoraDummytDriverEngine::SetupDlgW(HENGINECTX, HWND parent, HWND, SEngineDevMode*, LPCWSTR, LPCWSTR) {
  MessageBoxW(parent, u"D_SetupDlg", u"CLumoraDummytDriverEngine", MB_ICONERROR);
  return 1;
}

void CLumoraDummytDriverEngine::SetVarInfo(HENGINECTX, int, void*, const SEngineVarInfo*) {}

int CLumoraDummytDriverEngine::StartDocW(HENGINECTX, const DOCINFOW*) { return 1; }

int CLumoraDummytDriverEngine::StartMultiplePage(HENGINECTX) { return 1; }

int CLumoraDummytDriverEngine::TextOutW(HENGINECTX, POINT*, LPCWSTR, int, int, int, int) { return 1; }

void CLumoraDummytDriverEngine::SetPFMessageBox(void*, void*, void*) {}

void CLumoraDummytDriverEngine::SetPFAppEvent(void*, void*, void*) {}

void CLumoraDummytDriverEngine::SetPFAppEventMT(HENGINECTX, PFN_EngineAppEvent, void*) {}

// The version block comes from the path given at construction, not from folder, which only sets
// what GetFolder and EnableDriverW use. The answer is 1 even when no block could be read.
int CLumoraDummytDriverEngine::LoadOwnVersionInfo(LPCWSTR folder, int) {
  SetFolder(folder ? folder : u"");
  ReadVersionBlock(m_modulePath.GetString());
  return 1;
}
