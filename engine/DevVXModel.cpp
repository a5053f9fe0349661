// The model description from the engine: the device's copy of the model descriptor filled
// from the engine's device-mode size and defaults, its paper limits, resolution and paper-support
// codes, fixed values and the model configuration; the paper limits asked again when a device
// mode is taken over, and resolution and limits for the current device mode.
#include <algorithm>
#include <cstring>

#include "driver/DrvPrivateDevMode.h"
#include "driver/EventLog.h"
#include "engine/DevVX.h"
#include "engine/EngineCache.h"
#include "engine/LumoraDriverEngine.h"

namespace {

// Paper-support codes an engine may report; a larger count is no answer.
constexpr int kMaxPaperSupportCodes = 1024;

const int kTTDownloadModeList[] = {1, 2, 3};

// The largest paper extent taken from an engine, in 0.1 mm.
constexpr int kMaxPaperExtent = 1000000;

// Topics of the once-per-family reports.
enum { kReportResolution = 1 };

}  // namespace

void CDevVX::SetPaperLimits(const int minAnswer[2], const int maxAnswer[2]) {
  // The engine's answers are held to 0 to 100 m, so that no conversion overflows.
  int minSize[2], maxSize[2];
  for (int i = 0; i < 2; ++i) {
    minSize[i] = std::clamp(minAnswer[i], 0, kMaxPaperExtent);
    maxSize[i] = std::clamp(maxAnswer[i], 0, kMaxPaperExtent);
  }
  SModelDescriptor& m = *pModel;
  m.nHeadWidth = maxSize[0] * 10;
  m.nMaxPrintableLength = maxSize[1] * 10;
  m.nMinPaperWidth = minSize[0] * 10;
  m.nMinPaperLength = minSize[1] * 10;
  m.nMaxPaperWidth = maxSize[0] * 10;
  m.nMaxPaperLength = maxSize[1] * 10;
  m.nDefPaperWidth = MulDiv(maxSize[0] * 10, 80, 100);
  m.nDefPaperLength = MulDiv(maxSize[1] * 10, 80, 100);
  // The printer's own longest label, where its administrator gave one, outlasts the engine's.
  ApplyCustMaxPrintableCy();
}

void CDevVX::SetResolution(const SEngineDeviceInfo& deviceInfo) {
  int dpiX = deviceInfo.nDpiX;
  int dpiY = deviceInfo.nDpiY;
  if (dpiX <= 0 || dpiY <= 0) {
    // An engine that reports no resolution (the dummy leaves the block untouched) would make
    // every unit conversion divide by 0: the other axis's value, else the fallback, is used.
    const int known = dpiX > 0 ? dpiX : dpiY > 0 ? dpiY : kFallbackResolutionDpi;
    if (dpiX <= 0) dpiX = known;
    if (dpiY <= 0) dpiY = known;
    g_engineCache.OncePerFamily(strFamily, kReportResolution, [&] {
      LogDriverEvent(TRUE, u"The printer engine of the family '%s' reports no resolution for the model '%s'; %d x %d dpi is used",
                     strFamily.GetString(), strModel.GetString(), dpiX, dpiY);
    });
  }
  Resolution.nId = dpiX;
  Resolution.nIdY = dpiY;
  Resolution.nUnitsX = 2540;
  Resolution.nUnitsY = 2540;
  Resolution.nDotsX = dpiX;
  Resolution.nDotsY = dpiY;
  Resolution.bRound = 1;
}

void CDevVX::SetModelRanges(HENGINECTX) { SetLineDefaults(*pModel); }

void CDevVX::LoadModelDescription(int) {
  if (!pEngine) return;
  SModelDescriptor& m = *pModel;
  const CStringW profile = GetEngineProfilePath();

  // The engine's device mode: its size (the engine was checked when it was loaded; an answer
  // out of bounds is held to them) and its defaults for the model.
  nEngineDevModeSize = std::clamp(pEngine->GetDevModeW(nullptr, nullptr, nullptr, nullptr, profile), 0,
                                  kMaxEngineDevModeSize);
  std::vector<BYTE> engineDevMode(kMaxEngineDevModeSize, 0);
  pEngine->GetDevModeW(nullptr, reinterpret_cast<SEngineDevMode*>(engineDevMode.data()), strModel, u"LPT1", profile);
  WORD defaultPublicSize = 0;
  std::memcpy(&defaultPublicSize, engineDevMode.data() + offsetof(SEngineDevMode, dmSize), sizeof(defaultPublicSize));

  // The model-description context on those defaults.
  int minSize[2] = {0, 0}, maxSize[2] = {0, 0};
  SEngineDeviceInfo info;
  const HENGINECTX handle = OpenEngineContext(engineDevMode.data(), info, u"LPT1");
  PaperSupportCodes.clear();
  if (handle) {
    pEngine->DevCapsW(handle, strModel, u"LPT1", ENGINE_DC_MINEXTENT, minSize, nullptr);
    pEngine->DevCapsW(handle, strModel, u"LPT1", ENGINE_DC_MAXEXTENT, maxSize, nullptr);
    const int count = pEngine->DevCapsW(handle, strModel, u"LPT1", ENGINE_DC_PAPERSUPPORT, nullptr, nullptr);
    if (count > 0 && count <= kMaxPaperSupportCodes) {
      PaperSupportCodes.assign(static_cast<size_t>(count), 0);
      pEngine->DevCapsW(handle, strModel, u"LPT1", ENGINE_DC_PAPERSUPPORT, PaperSupportCodes.data(), nullptr);
    }
  } else {
    ReportContextFailure(u"the model description");
  }
  SetResolution(info);

  // What the engine does not describe, every model starts from; then what it describes.
  SetModelDefaults(m);

  m.nDeviceObjectSize = 1432;
  m.nDevModeSize = static_cast<int>(kDriverDevModeSize) + nEngineDevModeSize;
  m.pResolutions = &Resolution;
  SetPaperLimits(minSize, maxSize);
  m.nMinGap = m.nMaxGap = m.nDefGap = 0;
  m.nMinExtra1 = m.nMaxExtra1 = m.nDefExtra1 = 0;
  m.nMinExtra2 = m.nMaxExtra2 = m.nDefExtra2 = 0;
  m.nMaxExtra3 = m.nMinCutter = m.nMaxCutter = m.nMinExtra4 = m.nMaxExtra4 = 0;
  m.bCanOptimizeGraphics = pConfig->GetInt(u"Graphics/bCanOptimize", 0);
  m.bDefOptimizeGraphics = pConfig->GetInt(u"Graphics/bDefOptimize", 0);
  m.nSplitThreshold = 256;
  m.pszResidentFontsResource = nullptr;
  // The printer steps every serial field of a label after the same number of labels (one
  // replicate count a label): counter fields that ask for another are refused.
  m.dwFlags = 0x10;
  SetModelRanges(handle);
  if (handle) {
    LoadBarcodeTypes(handle);
  } else {
    // No context, no symbology: the tables stay empty but valid.
    std::memset(BarcodeDefs, 0, sizeof(BarcodeDefs));
    std::memset(BarcodeDefPtrs, 0, sizeof(BarcodeDefPtrs));
    std::memset(BarcodeNames, 0, sizeof(BarcodeNames));
    m.nBarcodeDefs = kBarcodeTypeCount;
    m.pBarcodeDefs = BarcodeDefPtrs;
  }
  if (pConfig->GetInt(u"UI/DocumentProperties/Advanced/TrueTypeDownloadManagement/bShow", 0)) {
    m.TTDownloadModes.nDefault = 2;
    m.TTDownloadModes.nCount = 3;
    m.TTDownloadModes.pList = kTTDownloadModeList;
    m.TTDownloadModes.nItemTextId = 721;
  }
  m.bBarcodeFonts = pConfig->GetInt(u"PrinterObjects/BarcodeFonts/bEnable", 1);
  m.bCounterFonts = pConfig->GetInt(u"PrinterObjects/CounterFonts/bEnable", 1);
  pConfig->GetString(m.szCounterMaxValue, u"PrinterObjects/CounterFonts/MaxValue", u"9999999999");
  m.bDateFonts = pConfig->GetInt(u"PrinterObjects/DateFonts/bEnable", 1);
  m.bNoBlockCaps = 1;
  pConfig->GetString(m.szSeparatorPrefix, u"SeparatorPage/Prefix", u"");
  pConfig->GetString(m.szSeparatorPostfix, u"SeparatorPage/Postfix", u"");
  m.bClip = pConfig->GetInt(u"PrinterObjects/BarcodeFonts/bClip", 1);
  {
    static const int values[] = {0, 1, 2, 5};
    static const LPCWSTR names[] = {u"AlignLeft", u"AlignCenter", u"AligniRight", u"AlignLeftPrefix"};
    m.nAlignX = pConfig->GetEnum(u"PrinterObjects/BarcodeFonts/AlignX", 0, 4, values, names);
  }
  {
    static const int values[] = {0, 1, 2};
    static const LPCWSTR names[] = {u"AlignTop", u"AlignMiddle", u"AlignBottom"};
    m.nAlignY = pConfig->GetEnum(u"PrinterObjects/BarcodeFonts/AlignY", 0, 3, values, names);
  }
  {
    static const int values[] = {0, 1};
    static const LPCWSTR names[] = {u"NbLabelInMultiplePage", u"NbLabelInJob"};
    m.nCopyCountMode = pConfig->GetEnum(u"LmDevice/CopyCountMode", 0, 2, values, names);
  }
  m.bConcatenateSpecialTexts = pConfig->GetInt(u"Fonts/bConcatenateSpecialTexts", 0);
  m.bUseCustomGetTextExtent = pConfig->GetInt(u"Fonts/bUseCustomGetTextExtent", 0);
  m.bCanCollate = pConfig->GetInt(u"Device/CanCollate", 0);
  m.nEngineDevModeSize = defaultPublicSize;
  m.PaperSupports.nCount = static_cast<int32_t>(PaperSupportCodes.size());
  m.PaperSupports.pList = PaperSupportCodes.empty() ? nullptr : PaperSupportCodes.data();
  // Without a code the list is empty and the default 0 names no code.
  m.PaperSupports.nDefault = PaperSupportCodes.empty() ? 0 : PaperSupportCodes[0];
  if (strFamily.CompareNoCase(u"RZV") == 0) {
    m.nDefPaperWidth = 10160;
    m.nDefPaperLength = 15240;
    m.PaperSupports.nDefault = 1;
    m.PaperSupports.nItemTextId = 620;
  }
  {
    static const int values[] = {0, 1};
    static const LPCWSTR names[] = {u"DEFAULT", u"TRUETYPE_AS_DEVICE"};
    m.nTrueTypeMode = pConfig->GetEnum(u"Fonts/TrueTypeMode", m.nTrueTypeMode, 2, values, names);
  }
  m.nDefPaperWidth = pConfig->GetInt(u"Defaults/DocumentProperties/PaperWidth", m.nDefPaperWidth);
  m.nDefPaperLength = pConfig->GetInt(u"Defaults/DocumentProperties/PaperLength", m.nDefPaperLength);
  {
    static const int values[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    static const LPCWSTR names[] = {u"LABELGAP",       u"CONTINUOUS",     u"LABELMARK",   u"LABELHOLE",
                                    u"VARLENGTH",      u"LABELMARKABOVE", u"LABELMARKBELOW", u"LABELNOTCH",
                                    u"FANFOLDINTO",    u"FANFOLDOVER",    u"LOWERDOWN",   u"LOWERUP",
                                    u"UPPERDOWN",      u"UPPERUP",        u"ADVANCEDGAP", u"ADVANCEDNOTCH"};
    m.PaperSupports.nDefault =
        pConfig->GetEnum(u"Defaults/DocumentProperties/PaperSupport", m.PaperSupports.nDefault, 16, values, names);
  }
  m.bEnumerateDeviceFonts = pConfig->GetInt(u"Fonts/DeviceFonts/Enumerate", m.bEnumerateDeviceFonts);

  CloseEngineContext(handle);
}

void CDevVX::QueryPaperLimits(HENGINECTX handle) {
  if (!pEngine) return;
  int minSize[2] = {0, 0}, maxSize[2] = {0, 0};
  if (handle) {
    pEngine->DevCapsW(handle, strModel, u"LPT1", ENGINE_DC_MINEXTENT, minSize, nullptr);
    pEngine->DevCapsW(handle, strModel, u"LPT1", ENGINE_DC_MAXEXTENT, maxSize, nullptr);
  } else {
    std::vector<BYTE> engine = MakeEngineDevMode();
    SEngineDeviceInfo info;
    const HENGINECTX context = OpenEngineContext(engine.data(), info, u"LPT1");
    if (!context) {
      // The limits the device holds stay.
      ReportContextFailure(u"the paper limits");
      return;
    }
    pEngine->DevCapsW(context, strModel, u"LPT1", ENGINE_DC_MINEXTENT, minSize, nullptr);
    pEngine->DevCapsW(context, strModel, u"LPT1", ENGINE_DC_MAXEXTENT, maxSize, nullptr);
    CloseEngineContext(context);
  }
  SetPaperLimits(minSize, maxSize);
  pModel->nDefPaperWidth = pConfig->GetInt(u"Defaults/DocumentProperties/PaperWidth", pModel->nDefPaperWidth);
  pModel->nDefPaperLength = pConfig->GetInt(u"Defaults/DocumentProperties/PaperLength", pModel->nDefPaperLength);
}

void CDevVX::AdjustDevInfoToDocProp() {
  if (!pEngine || !pConfig->GetInt(u"Device/AdjustDevInfoToDocProp", 0)) return;
  nEngineDevModeSize = std::clamp(pEngine->GetDevModeW(nullptr, nullptr, nullptr, nullptr, GetEngineProfilePath()), 0,
                                  kMaxEngineDevModeSize);
  std::vector<BYTE> engine = MakeEngineDevMode();
  SEngineDeviceInfo info;
  const HENGINECTX handle = OpenEngineContext(engine.data(), info, u"LPT1");
  if (!handle) {
    ReportContextFailure(u"the document properties");
    return;
  }
  int minSize[2] = {0, 0}, maxSize[2] = {0, 0};
  pEngine->DevCapsW(handle, strModel, u"LPT1", ENGINE_DC_MINEXTENT, minSize, nullptr);
  pEngine->DevCapsW(handle, strModel, u"LPT1", ENGINE_DC_MAXEXTENT, maxSize, nullptr);
  SetResolution(info);
  SetPaperLimits(minSize, maxSize);
  SetCustomPaperDefaults(*pModel);
  CloseEngineContext(handle);
}
