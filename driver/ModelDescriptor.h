// The per-model record of identities, limits, defaults and tables. One static record per model,
// filled once per process; every device owns a copy that the engine-bound layer rewrites.
#pragma once

#include <memory>

#include "platform/Win.h"

// One entry of the resolution table: nDotsX dots per nUnitsX hundredths of a millimetre.
struct SResolutionEntry {
  int32_t nId;     // the dmPrintQuality value that selects the entry
  int32_t nIdY;
  int32_t nUnitsX;  // in 0.01 mm
  int32_t nUnitsY;
  int32_t nDotsX;   // dots per that many units
  int32_t nDotsY;
  int32_t bRound;   // conversions round to the nearest dot
};
static_assert(sizeof(SResolutionEntry) == 28);

struct SBarcodeRec;

// A list of allowed values with its default (the list points to static or device-owned data).
struct SModelList {
  int32_t nCount = 0;
  const int* pList = nullptr;
  int32_t nDefault = 0;
};

// Bits of SModelDescriptor::dwFontFlags.
constexpr int32_t kModelFontOwnDialog = 0x200;  // soft fonts are whole TrueType families picked from the driver's own list
// Bits of SModelDescriptor::dwObjectFlags.
constexpr int32_t kModelObjectTargets = 0x100;  // a downloaded font is given a download target
constexpr int32_t kModelObjectNamed = 0x200;    // a downloaded font is given a name

struct SModelDescriptor {
  // The three strings are owned values; every other field, pointers included, copies as is.
  SModelDescriptor() = default;
  SModelDescriptor(const SModelDescriptor&) = default;
  SModelDescriptor& operator=(const SModelDescriptor&) = default;

  // Sizes are in 0.01 mm unless said otherwise.
  char DevType[6] = {};
  uint16_t wDriverVersion = 0;
  uint16_t wPrivateVersion = 0;
  int32_t nDeviceObjectSize = 0;
  int32_t nDevModeSize = 0;
  const WCHAR* pszTechnology = nullptr;
  int32_t nInitialize = 0;
  const SResolutionEntry* pResolutions = nullptr;
  int32_t nResolutions = 0;
  int32_t nEngineModelIndex = 0;
  int32_t bResolutionByPrintQuality = 0;
  // Engine model names, ended by a null entry; null: the model writes no driver profile.
  const WCHAR* const* pEngineNames = nullptr;
  int32_t nHeadWidth = 0;
  int32_t nMaxPrintableLength = 0;
  int32_t nJustification = 0;  // -1 left, 0 centred, 1 right
  int32_t nRotation = 0;
  int32_t nCustomPaperIndex = 0;
  const WCHAR* pszCustomPaperName = nullptr;
  int32_t nMinPaperWidth = 0;
  int32_t nMinPaperLength = 0;
  int32_t nMaxPaperWidth = 0;
  int32_t nMaxPaperLength = 0;
  int32_t nDefPaperWidth = 0;
  int32_t nDefPaperLength = 0;
  int32_t nMinGap = 0;
  int32_t nMaxGap = 0;
  int32_t nDefGap = 0;
  int32_t nDefOrientation = 0;
  int32_t bDefRotate180 = 0;
  int32_t bHasMediaDatabase = 0;
  const WCHAR* pszMediaFileName = nullptr;
  const WCHAR* pszDefMediumName = nullptr;
  int32_t nMinExtra1 = 0, nMaxExtra1 = 0, nDefExtra1 = 0;
  int32_t nMinExtra2 = 0, nMaxExtra2 = 0, nDefExtra2 = 0;
  int32_t nMaxCopies = 0;
  int32_t nMaxExtra3 = 0;
  int32_t nMinCutter = 0;
  int32_t nMaxCutter = 0;
  int32_t nMinExtra4 = 0, nMaxExtra4 = 0;
  int32_t nBitmapRotation = 0;
  int32_t bBitmapRowsForward = 0;
  int32_t bCanOptimizeGraphics = 0;
  int32_t bDefOptimizeGraphics = 0;
  int32_t nSplitThreshold = 0;
  int32_t nSplitCost1 = 0, nSplitCost2 = 0, nSplitCost3 = 0, nSplitCost4 = 0;
  int32_t nDefDitherType = 0;
  int32_t nDefHalftonePattern = 0;
  int32_t nDefBrightness = 0;
  int32_t nTrueTypeMode = 0;
  const WCHAR* pszResidentFontsResource = nullptr;
  int32_t bSoftFonts = 0;
  int32_t bTrueTypeSoftFontsOnly = 0;
  int32_t dwFontFlags = 0;
  int32_t dwObjectFlags = 0;  // what the soft-font picker asks of a downloaded font (kModelObject...)
  int32_t nSoftFontXFormCaps = 0;
  const void* pSoftFontMagnifications = nullptr;  // 8-byte entries
  int32_t nSoftFontMagnifications = 0;
  int32_t nCartridgeSlots = 0;
  int32_t nDefTTOption = 0;
  int32_t nCounterCapacity = 0;
  int32_t dwFlags = 0;
  int32_t nMaxCounterDecrement = 0;
  int32_t nMaxCounterIncrement = 0;
  int32_t nMaxCounterRepeat = 0;
  int32_t nCounterParam = 0;
  int32_t bLineKinds[4] = {};
  int32_t nMinLineWidth = 0;
  int32_t nMaxLineWidth = 0;
  int32_t nLineWidthStep = 0;
  int32_t nLineKind3Mode = 0;
  int32_t nExtraParam1 = 0, nExtraParam2 = 0;
  int32_t nBarcodeDefs = 0;
  const SBarcodeRec* const* pBarcodeDefs = nullptr;  // indexed by barcode type; null: no definition
  int32_t nFormatSlots = 0;
  struct {
    int32_t nCount = 0;
    const int* pList = nullptr;
    int32_t nDefault = 0;
    const WCHAR* pszDefaultName = u"";
    int32_t nItemTextId = 0;  // the string list that names the entries of pList, one each
  } FormatModes;
  int32_t nPictureSlots = 0;
  SModelList ExtraList1;
  SModelList PrintMethods;
  SModelList MediaTypes;
  SModelList ExtraList2;
  int32_t nDefDarkness = 0;
  struct {
    int32_t nDefault = 0;
    int32_t nCount = 0;
    const int* pList = nullptr;
    int32_t nItemTextId = 0;
  } TTDownloadModes;
  int32_t bBarcodeFonts = 0;
  int32_t bCounterFonts = 0;
  CStringW szCounterMaxValue;
  int32_t bDateFonts = 0;
  int32_t bNoBlockCaps = 0;
  int32_t nEngineDevModeSize = 0;
  struct {
    int32_t nCount = 0;
    const int* pList = nullptr;
    int32_t nItemTextId = 0;
    int32_t nDefault = 0;
  } PaperSupports;
  int32_t bEnumerateDeviceFonts = 0;
  CStringW szSeparatorPrefix;
  CStringW szSeparatorPostfix;
  int32_t bClip = 0;
  int32_t nAlignX = 0;
  int32_t nAlignY = 0;
  int32_t nCopyCountMode = 0;
  int32_t bConcatenateSpecialTexts = 0;
  int32_t bUseCustomGetTextExtent = 0;
  int32_t bCanCollate = 0;
  // The string lists that name the entries of the resolution table and of MediaTypes, one each
  // (0: none).
  int32_t nResolutionTextList = 0;
  int32_t nMediaTypeTextList = 0;
};

// The values every model starts from, whatever describes it (the static record or the engine):
// one raster resolution, portrait, no media database, no printer slots, soft fonts or cartridges,
// the halftoning and counter defaults, and the custom paper.
void SetModelDefaults(SModelDescriptor& m);
// The custom paper's place and name, and the paper's justification and rotation.
void SetCustomPaperDefaults(SModelDescriptor& m);
// The line kinds and widths every model offers.
void SetLineDefaults(SModelDescriptor& m);

// A new copy of the static record of the model code (two characters), owned by the caller.
// Only model codes the factory accepts are asked for.
std::unique_ptr<SModelDescriptor> GetModelDescriptor(const char modelCode[2]);
