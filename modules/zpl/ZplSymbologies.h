// The barcode symbologies of the ZPL engine by their engine letters, with their names and
// properties, and the fields that draw a barcode of a selection record.
#pragma once

#include <string>
#include <string_view>

#include "abi/EngineApi.h"

enum class EZplSymbol {
  Code11, Interleaved2of5, Code39, Ean8, UpcE, Code93, Code128, Ean13, Industrial2of5, Codabar,
  Logmars, Msi, Plessey, UpcA, Itf14, Qr, Pdf417, DataMatrix, DataBar,
  Ean8Add2, Ean8Add5, Ean13Add2, Ean13Add5, UpcAAdd2, UpcAAdd5, UpcEAdd2, UpcEAdd5,
};

struct SZplSymbology {
  char16_t wLetter;
  EZplSymbol eSymbol;
  const char16_t* pszName;
  bool bTwoDimensional;
  bool bVariableRatio;  // the wide-to-narrow ratio can be chosen
  int nCheck;           // check character: 0 none, 1 optional, 2 always
  int nHuman;           // human-readable text: 0 never, 1 optional, 2 always
  bool bNeedsRssModule; // offered only when the engine was loaded with the RSS barcode module
};

class CZplSymbologies {
 public:
  static int Count();
  static const SZplSymbology& At(int index);
  static const SZplSymbology* Find(WORD letter);
  // The code record D_EnumCodesW reports for a symbology.
  static void Describe(const SZplSymbology& symbology, SEngineCodeInfo& record);
  // What the engine really draws for a selection record.
  static void Metrics(const SZplSymbology& symbology, const SEngineCodeInfo& code, SEngineCodeMetrics& out);
  // The commands that draw the data with the selection; position is the symbol's top-left
  // corner in its own orientation (the corner that the rotation turns about).
  // A serial field (`^SN...^FS`) given stands for the field data: the printer steps it.
  static std::string Fields(const SZplSymbology& symbology, const SEngineCodeInfo& code, POINT position,
                            std::string_view utf8, std::string_view serial = {});
  // Whether the symbology's field takes a serial number (one field of data: not the add-on
  // symbols, whose data makes two fields, nor the two-dimensional ones).
  static bool TakesSerial(const SZplSymbology& symbology);
  // The narrow module width in dots that the selection draws with (1-10).
  static int Narrow(const SEngineCodeInfo& code);
};
