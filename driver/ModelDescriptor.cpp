// The static model descriptor of model code "XX" and the copies handed to devices.
#include "driver/ModelDescriptor.h"

#include <cstring>
#include <mutex>

#include "engine/DevLM11.h"

namespace {

// Builds one process-wide descriptor record and hands out heap copies of it. The first
// GetModelDescriptor call runs FillModelXX, which lays down the shared defaults, then the model's
// own limits and tables, and takes the line settings from SetLineDefaults. Fields that none of
// these functions assign keep their in-class initial values. The tables here have static lifetime
// because the record and its copies point to them.
const SResolutionEntry kResolutionsXX[] = {{203, 203, 50, 50, 4, 4, 1}};
const int kPaperSupportsXX[] = {0};

void FillModelXX(SModelDescriptor& m) {
  // Runs first so that an assignment further down can replace a shared default.
  SetModelDefaults(m);
  // Copies exactly the six characters that fill DevType; there is no terminating null, so readers
  // must limit themselves to its size.
  std::memcpy(m.DevType, "LM11XX", 6);
  m.wDriverVersion = 0x103;
  m.wPrivateVersion = 0x101;
  m.nDeviceObjectSize = static_cast<int32_t>(sizeof(CDevLM11XX));
  m.nDevModeSize = 4836;
  // The table's one entry matches the nResolutions of 1 from SetModelDefaults. It gives 4 dots per
  // 50 units (0.5 mm), so the head width of 10400 spans 10400 * 4 / 50 = 832 dots.
  m.pResolutions = kResolutionsXX;
  m.pEngineNames = nullptr;
  m.nHeadWidth = 10400;
  m.nMaxPrintableLength = 20000;
  m.nMinPaperWidth = 1200;
  m.nMinPaperLength = 500;
  m.nMaxPaperWidth = 11600;
  m.nMaxPaperLength = 54600;
  m.nDefPaperWidth = 6000;
  m.nDefPaperLength = 4000;
  m.nMinGap = 0;
  m.nMaxGap = 5000;
  m.nDefGap = 200;
  m.nMinExtra1 = 6600;
  m.nMaxExtra1 = 20000;
  m.nDefExtra1 = 6600;
  m.nMinExtra2 = 6600;
  m.nMaxExtra2 = 20000;
  m.nDefExtra2 = 6600;
  m.nMaxExtra3 = 1;
  m.nMinCutter = 0;
  m.nMaxCutter = 32000;
  m.nMinExtra4 = 0;
  m.nMaxExtra4 = 5000;
  m.bBitmapRowsForward = 1;
  m.bCanOptimizeGraphics = 1;
  m.bDefOptimizeGraphics = 0;
  m.nSplitThreshold = 20;
  m.nTrueTypeMode = 0;
  m.pszResidentFontsResource = u"ResidentFonts";
  m.pSoftFontMagnifications = nullptr;
  m.nSoftFontMagnifications = 0;
  m.dwFlags = 1;
  // SetModelDefaults leaves the line fields alone, so without this call the widths and their step
  // would stay 0.
  SetLineDefaults(m);
  m.nBarcodeDefs = 0;
  m.pBarcodeDefs = nullptr;
  m.bBarcodeFonts = 1;
  m.bCounterFonts = 1;
  // Held as text: ten nines exceed what an int32_t can store.
  m.szCounterMaxValue = u"9999999999";
  m.bDateFonts = 1;
  m.bNoBlockCaps = 0;
  m.nEngineDevModeSize = 0;
  // Must equal the length of kPaperSupportsXX; nItemTextId keeps its value from SetModelDefaults.
  m.PaperSupports.nCount = 1;
  m.PaperSupports.pList = kPaperSupportsXX;
  m.PaperSupports.nDefault = 0;
  m.bEnumerateDeviceFonts = 1;
  m.szSeparatorPrefix.Empty();
  m.szSeparatorPostfix.Empty();
  m.bClip = 0;
  m.nAlignX = 0;
  m.nAlignY = 0;
  m.nCopyCountMode = 0;
  m.bConcatenateSpecialTexts = 0;
  m.bUseCustomGetTextExtent = 0;
  m.bCanCollate = 0;
}

}  // namespace

// Also resets justification and rotation, so a model's own values for these must be set after this
// call.
void SetCustomPaperDefaults(SModelDescriptor& m) {
  m.nJustification = -1;
  m.nRotation = 0;
  m.nCustomPaperIndex = 256;
  m.pszCustomPaperName = u"Driver custom size";
}

void SetLineDefaults(SModelDescriptor& m) {
  m.bLineKinds[0] = 1;
  m.bLineKinds[1] = 1;
  m.bLineKinds[2] = 0;
  m.bLineKinds[3] = 1;
  m.nMinLineWidth = 1;
  m.nMaxLineWidth = 32000;
  m.nLineWidthStep = 1;
  m.nLineKind3Mode = 0;
  m.nExtraParam1 = 0;
  m.nExtraParam2 = 0;
}

void SetModelDefaults(SModelDescriptor& m) {
  m.pszTechnology = u"Raster Printer";
  m.nInitialize = 0;
  // pResolutions is not set here, so the caller must supply a table with at least this many
  // entries.
  m.nResolutions = 1;
  m.nEngineModelIndex = 0;
  m.bResolutionByPrintQuality = 0;
  m.nDefOrientation = 1;
  m.bDefRotate180 = 0;
  m.bHasMediaDatabase = 0;
  m.pszMediaFileName = nullptr;
  m.pszDefMediumName = nullptr;
  m.nMaxCopies = 32000;
  m.nBitmapRotation = 0;
  m.nSplitCost1 = 128;
  m.nSplitCost2 = 0;
  m.nSplitCost3 = 0;
  m.nSplitCost4 = 32;
  m.nDefDitherType = 3;
  m.nDefHalftonePattern = 3;
  m.nDefBrightness = 0;
  m.bSoftFonts = 0;
  m.bTrueTypeSoftFontsOnly = 0;
  m.dwFontFlags = 0;
  m.dwObjectFlags = 0;
  m.nSoftFontXFormCaps = 0;
  m.nCartridgeSlots = 0;
  m.nDefTTOption = 3;
  m.nCounterCapacity = 0x7FFFFFFF;
  m.nMaxCounterDecrement = 0x7FFFFFFF;
  m.nMaxCounterIncrement = 0x7FFFFFFF;
  m.nMaxCounterRepeat = 32000;
  m.nCounterParam = 100;
  m.nFormatSlots = 0;
  m.FormatModes.nCount = 0;
  m.FormatModes.pList = nullptr;
  m.FormatModes.nDefault = 0;
  m.FormatModes.pszDefaultName = u"";
  m.nPictureSlots = 0;
  // The braces follow SModelList's order: count, list, default. The list is empty, yet its default
  // is 1.
  m.ExtraList1 = {0, nullptr, 1};
  m.PrintMethods = {0, nullptr, 2};
  m.MediaTypes = {0, nullptr, 2};
  m.ExtraList2 = {0, nullptr, 1};
  m.nDefDarkness = 0;
  m.TTDownloadModes.nDefault = 0;
  m.TTDownloadModes.nCount = 0;
  m.TTDownloadModes.pList = nullptr;
  m.TTDownloadModes.nItemTextId = 0;
  m.PaperSupports.nItemTextId = 612;
  SetCustomPaperDefaults(m);
}

std::unique_ptr<SModelDescriptor> GetModelDescriptor(const char modelCode[2]) {
  // The static record is filled exactly once, even when the first calls come on several threads.
  static const SModelDescriptor* const s_modelXX = [] {
    static SModelDescriptor record;
    FillModelXX(record);
    return &record;
  }();
  (void)modelCode;  // "XX" is the only model code the factory accepts
  // The strings are duplicated but the pointers still lead to the shared static tables, so a
  // device may reassign its own fields without changing the record.
  return std::make_unique<SModelDescriptor>(*s_modelXX);
}
