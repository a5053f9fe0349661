// The printer properties of a device: the printer settings and one collection of each
// printer-object kind. The settings and collections join as they are loaded and saved.
#pragma once

#include <cstdint>
#include <vector>

#include "driver/CustomCodes.h"
#include "driver/DownloadedFonts.h"
#include "driver/PrnObjects.h"
#include "driver/TailorCodes.h"

class SPrnProp {
 public:
  SPrnProp() = default;
  virtual ~SPrnProp() = default;
  SPrnProp(const SPrnProp&) = default;
  SPrnProp& operator=(const SPrnProp&) = default;

  // The printer-object collections, each stored as the printer-data value of its name.
  CPrnMedia Media;
  CPrnFontMaps FontMaps;
  CPrnSoftFonts SoftFonts;
  CPrnFontCartridges FontCarts;
  CPrnBarcodeFonts BarcodeFonts;
  CPrnCounterFonts CounterFonts;
  CPrnDateFonts DateFonts;
  CDownloadedFontList DownloadedFonts;  // the fonts the printer holds (DownloadedFonts.dat)
  CPrnFormats Formats;
  CPrnPictures Pictures;
  CPrnTailorCodes TailorCodes;

  // The printer settings, each stored as the printer-data value of its name: numbers as REG_SZ
  // decimal text, flags as "1" or "0", texts as REG_SZ. SetDefaultPrinterSettings gives them
  // their defaults before every load.
  int InitializeMode = 0;
  int bInitialize = 0;
  int ResolutionIdx = 0;  // only stored here; the unit conversion falls back to entry 0
  int bHasCutter = 0;
  int MemoryCard = 0;
  int bHasRfIdProgrammer = 0;  // a number, not a flag
  int bRoundPageSizeUp = 0;
  int bUseCodeTailoring = 0;
  int bEditCodeTailoring = 0;
  int bSimulatedJobCut = 0;
  int bEventLogPrintSuccess = 0;
  CStringW DiagLogFileName;
  CStringW DiagOutputFileName;
  CStringW SeparatorPage;
  WCHAR TextEscapeChar = 0;
  uint32_t DocPropImmuneFields = 0;
  uint32_t DocPropExtraImmuneFields = 0;
  // "LastDocProp": the model's device-mode size of bytes, or empty when the model keeps none.
  std::vector<BYTE> pLastDocProp;
  int ExecuteAfterPrint = 0;
  CStringW ExeFilePath;
  CStringW ExeArgs;
  // Not stored: kept while the device lives (see driver/CustomCodes.h).
  SCustomCodeBlock CustomCodes;
};
