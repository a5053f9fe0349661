// The printer-object records and their collections. Records are stored in the printer data byte
// for byte, so their layouts are part of the stored format: integers are little-endian 32-bit,
// texts UTF-16 with a terminator inside the field.
#pragma once

#include <cstddef>
#include <cstdint>

#include "driver/PrnObjectArray.h"
#include "platform/Win.h"

class CFastIniFile;

// The text of a fixed text field of a record, read up to its terminator or its capacity,
// whichever comes first: a stored field need not hold a terminator.
template <size_t N>
CStringW PrnFieldText(const WCHAR (&field)[N]) {
  int n = 0;
  while (n < static_cast<int>(N) && field[n]) ++n;
  return CStringW(field, n);
}

// One medium of the media database.
struct SPrnMedium {
  int32_t nFlags;              // 0
  int32_t nId;                 // its index in the collection (renumbered at every load)
  int32_t bUserDefined;        // 1 for a medium the user defined, 0 for one from the model's files
  WCHAR szDisplayName[32];     // the paper name shown to applications
  WCHAR Quality[32];           // quality name
  int32_t bDirectThermal;      // 1 direct thermal, 0 thermal transfer
  int32_t Type;                // 1 continuous, 2 label, 3 ticket with gaps, 4 ticket with marks
  int32_t nWidth;              // 0.01 mm
  int32_t nLength;             // 0.01 mm
  int32_t nGap;                // 0.01 mm
  BYTE Reserved[16];           // 0
  WCHAR HeatList[16];
  WCHAR HeatLabelCode[16];
  WCHAR HeatRibbonCode[16];
  WCHAR HeatLabelConstant[16];
  WCHAR HeatLabelFactor[16];
  WCHAR HeatRibbonConstant[16];
  WCHAR HeatRibbonFactor[16];
  WCHAR HeatNewSupplies[16];
  int32_t DefDarkness;

  // Comparisons for the media-database dialog (with the media database, driver/Media*.cpp):
  // same user flag, quality (ignoring case), print method, media type, heat texts (ignoring
  // case) and darkness; and the same size; and the same display name ignoring case.
  BOOL IsSameQuality(const SPrnMedium& other) const;
  BOOL IsSameSize(const SPrnMedium& other) const;
  BOOL IsSame(const SPrnMedium& other) const;
};
static_assert(sizeof(SPrnMedium) == 436);
static_assert(offsetof(SPrnMedium, nFlags) == 0);
static_assert(offsetof(SPrnMedium, nId) == 4);
static_assert(offsetof(SPrnMedium, bUserDefined) == 8);
static_assert(offsetof(SPrnMedium, szDisplayName) == 12);
static_assert(offsetof(SPrnMedium, Quality) == 76);
static_assert(offsetof(SPrnMedium, bDirectThermal) == 140);
static_assert(offsetof(SPrnMedium, Type) == 144);
static_assert(offsetof(SPrnMedium, nWidth) == 148);
static_assert(offsetof(SPrnMedium, nLength) == 152);
static_assert(offsetof(SPrnMedium, nGap) == 156);
static_assert(offsetof(SPrnMedium, Reserved) == 160);
static_assert(offsetof(SPrnMedium, HeatList) == 176);
static_assert(offsetof(SPrnMedium, HeatLabelCode) == 208);
static_assert(offsetof(SPrnMedium, HeatRibbonCode) == 240);
static_assert(offsetof(SPrnMedium, HeatLabelConstant) == 272);
static_assert(offsetof(SPrnMedium, HeatLabelFactor) == 304);
static_assert(offsetof(SPrnMedium, HeatRibbonConstant) == 336);
static_assert(offsetof(SPrnMedium, HeatRibbonFactor) == 368);
static_assert(offsetof(SPrnMedium, HeatNewSupplies) == 400);
static_assert(offsetof(SPrnMedium, DefDarkness) == 432);

// A Windows face printed in a printer font.
struct SPrnFontMap {
  int32_t nFlags;  // 0
  int32_t nId;     // 0
  WCHAR szWinFace[32];
  WCHAR szPrinterFont[32];
};
static_assert(sizeof(SPrnFontMap) == 136);
static_assert(offsetof(SPrnFontMap, nFlags) == 0);
static_assert(offsetof(SPrnFontMap, nId) == 4);
static_assert(offsetof(SPrnFontMap, szWinFace) == 8);
static_assert(offsetof(SPrnFontMap, szPrinterFont) == 72);

// Soft-font flags.
#define SOFTFONT_ON_PRINTER 1
#define SOFTFONT_PENDING 2
#define SOFTFONT_DELETE 4

// A font downloaded (or to be downloaded) to the printer.
struct SPrnSoftFont {
  int32_t nFlags;  // SOFTFONT_*
  int32_t nId;
  LOGFONTW lf;
  int32_t nDataSize;  // bytes of font data
  WCHAR szTarget[32];
  WCHAR szObjectName[32];
};
static_assert(sizeof(LOGFONTW) == 92);
static_assert(offsetof(LOGFONTW, lfFaceName) == 28);
static_assert(sizeof(SPrnSoftFont) == 232);
static_assert(offsetof(SPrnSoftFont, nFlags) == 0);
static_assert(offsetof(SPrnSoftFont, nId) == 4);
static_assert(offsetof(SPrnSoftFont, lf) == 8);
static_assert(offsetof(SPrnSoftFont, nDataSize) == 100);
static_assert(offsetof(SPrnSoftFont, szTarget) == 104);
static_assert(offsetof(SPrnSoftFont, szObjectName) == 168);

// A font cartridge in a slot.
struct SPrnFontCartridge {
  int32_t nFlags;  // 0
  int32_t nSlot;   // the slot the cartridge is in (0 or more)
  WCHAR szName[32];
};
static_assert(sizeof(SPrnFontCartridge) == 72);
static_assert(offsetof(SPrnFontCartridge, nFlags) == 0);
static_assert(offsetof(SPrnFontCartridge, nSlot) == 4);
static_assert(offsetof(SPrnFontCartridge, szName) == 8);

// A font whose text prints as a barcode.
struct SPrnBarcodeFont {
  int32_t nFlags;  // 0
  int32_t nId;
  WCHAR szName[32];
  int32_t nType;           // barcode type
  int32_t nNarrow;         // narrow module, 0.001 mm
  int32_t nRatio;          // wide to narrow x 1000
  int32_t nHeight;         // bar height, factor of the text height x 100
  int32_t nEngineOption;   // check flag handed to the engine
  int32_t bHumanReadable;
  int32_t aParam[6];       // two-dimensional symbol parameters
};
static_assert(sizeof(SPrnBarcodeFont) == 120);
static_assert(offsetof(SPrnBarcodeFont, nFlags) == 0);
static_assert(offsetof(SPrnBarcodeFont, nId) == 4);
static_assert(offsetof(SPrnBarcodeFont, szName) == 8);
static_assert(offsetof(SPrnBarcodeFont, nType) == 72);
static_assert(offsetof(SPrnBarcodeFont, nNarrow) == 76);
static_assert(offsetof(SPrnBarcodeFont, nRatio) == 80);
static_assert(offsetof(SPrnBarcodeFont, nHeight) == 84);
static_assert(offsetof(SPrnBarcodeFont, nEngineOption) == 88);
static_assert(offsetof(SPrnBarcodeFont, bHumanReadable) == 92);
static_assert(offsetof(SPrnBarcodeFont, aParam) == 96);

// A font whose text prints as a counter.
struct SPrnCounterFont {
  int32_t nFlags;  // 0
  int32_t nId;
  WCHAR szName[32];
  WCHAR szDeviceFont[32];  // printer font face
  int32_t nIncrement;
  int32_t nRepeat;
};
static_assert(sizeof(SPrnCounterFont) == 144);
static_assert(offsetof(SPrnCounterFont, nFlags) == 0);
static_assert(offsetof(SPrnCounterFont, nId) == 4);
static_assert(offsetof(SPrnCounterFont, szName) == 8);
static_assert(offsetof(SPrnCounterFont, szDeviceFont) == 72);
static_assert(offsetof(SPrnCounterFont, nIncrement) == 136);
static_assert(offsetof(SPrnCounterFont, nRepeat) == 140);

// A font whose text prints as the current date.
struct SPrnDateFont {
  int32_t nFlags;  // 0
  int32_t nId;
  WCHAR szName[32];
  WCHAR szFormat[100];   // date-format text
  int32_t nOffset;       // offset amount
  int32_t nOffsetUnit;   // 0 none, 1 years, 2 months, 3 days, 4 hours, 5 minutes, 6 seconds
};
static_assert(sizeof(SPrnDateFont) == 280);
static_assert(offsetof(SPrnDateFont, nFlags) == 0);
static_assert(offsetof(SPrnDateFont, nId) == 4);
static_assert(offsetof(SPrnDateFont, szName) == 8);
static_assert(offsetof(SPrnDateFont, szFormat) == 72);
static_assert(offsetof(SPrnDateFont, nOffset) == 272);
static_assert(offsetof(SPrnDateFont, nOffsetUnit) == 276);

// A format stored in printer memory.
struct SPrnFormat {
  int32_t nFlags;  // 1 stored, bit 2 deletion pending
  int32_t nId;
  WCHAR szName[32];
  int32_t nSize;  // bytes
};
static_assert(sizeof(SPrnFormat) == 76);
static_assert(offsetof(SPrnFormat, nFlags) == 0);
static_assert(offsetof(SPrnFormat, nId) == 4);
static_assert(offsetof(SPrnFormat, szName) == 8);
static_assert(offsetof(SPrnFormat, nSize) == 72);

// A picture stored in printer memory.
struct SPrnPicture {
  int32_t nFlags;  // 1 stored, bit 2 deletion pending
  int32_t nId;
  WCHAR szName[32];
  WCHAR szPath[144];
  int32_t nWidth;     // dots
  int32_t nHeight;    // dots
  int32_t nRotation;  // tenths of a degree, 0 to 3599
  int32_t nSize;      // bytes
};
static_assert(sizeof(SPrnPicture) == 376);
static_assert(offsetof(SPrnPicture, nFlags) == 0);
static_assert(offsetof(SPrnPicture, nId) == 4);
static_assert(offsetof(SPrnPicture, szName) == 8);
static_assert(offsetof(SPrnPicture, szPath) == 72);
static_assert(offsetof(SPrnPicture, nWidth) == 360);
static_assert(offsetof(SPrnPicture, nHeight) == 364);
static_assert(offsetof(SPrnPicture, nRotation) == 368);
static_assert(offsetof(SPrnPicture, nSize) == 372);

// A tailor code: a named group of printer commands that the user can switch off. Never stored
// raw (it holds a pointer); its collection has a stream form of its own (driver/TailorCodes.h).
struct SPrnTailorCode {
  const WCHAR* pszName;  // constant text of the device class
  int32_t nTextId;       // string resource of the code's column texts
  int32_t bEnabled;
};
static_assert(sizeof(SPrnTailorCode) == 16);
static_assert(offsetof(SPrnTailorCode, pszName) == 0);
static_assert(offsetof(SPrnTailorCode, nTextId) == 8);
static_assert(offsetof(SPrnTailorCode, bEnabled) == 12);

// The text fields of each record kind.
#define QV_PRN_TEXT(T, field) \
  SPrnTextField { static_cast<uint16_t>(offsetof(T, field)), static_cast<uint16_t>(sizeof(T::field) / sizeof(WCHAR)) }

namespace qv_prn_detail {
inline constexpr SPrnTextField kMediumTexts[] = {
    QV_PRN_TEXT(SPrnMedium, szDisplayName),     QV_PRN_TEXT(SPrnMedium, Quality),
    QV_PRN_TEXT(SPrnMedium, HeatList),          QV_PRN_TEXT(SPrnMedium, HeatLabelCode),
    QV_PRN_TEXT(SPrnMedium, HeatRibbonCode),    QV_PRN_TEXT(SPrnMedium, HeatLabelConstant),
    QV_PRN_TEXT(SPrnMedium, HeatLabelFactor),   QV_PRN_TEXT(SPrnMedium, HeatRibbonConstant),
    QV_PRN_TEXT(SPrnMedium, HeatRibbonFactor),  QV_PRN_TEXT(SPrnMedium, HeatNewSupplies)};
inline constexpr SPrnTextField kFontMapTexts[] = {QV_PRN_TEXT(SPrnFontMap, szWinFace), QV_PRN_TEXT(SPrnFontMap, szPrinterFont)};
inline constexpr SPrnTextField kSoftFontTexts[] = {
    SPrnTextField{static_cast<uint16_t>(offsetof(SPrnSoftFont, lf) + offsetof(LOGFONTW, lfFaceName)), LF_FACESIZE},
    QV_PRN_TEXT(SPrnSoftFont, szTarget), QV_PRN_TEXT(SPrnSoftFont, szObjectName)};
inline constexpr SPrnTextField kCartridgeTexts[] = {QV_PRN_TEXT(SPrnFontCartridge, szName)};
inline constexpr SPrnTextField kBarcodeFontTexts[] = {QV_PRN_TEXT(SPrnBarcodeFont, szName)};
inline constexpr SPrnTextField kCounterFontTexts[] = {QV_PRN_TEXT(SPrnCounterFont, szName), QV_PRN_TEXT(SPrnCounterFont, szDeviceFont)};
inline constexpr SPrnTextField kDateFontTexts[] = {QV_PRN_TEXT(SPrnDateFont, szName), QV_PRN_TEXT(SPrnDateFont, szFormat)};
inline constexpr SPrnTextField kFormatTexts[] = {QV_PRN_TEXT(SPrnFormat, szName)};
inline constexpr SPrnTextField kPictureTexts[] = {QV_PRN_TEXT(SPrnPicture, szName), QV_PRN_TEXT(SPrnPicture, szPath)};
}  // namespace qv_prn_detail

#define QV_PRN_RECORD_TEXTS(T, table) \
  template <>                         \
  struct SPrnRecordTexts<T> {         \
    static constexpr std::span<const SPrnTextField> Fields() { return qv_prn_detail::table; } \
  };
QV_PRN_RECORD_TEXTS(SPrnMedium, kMediumTexts)
QV_PRN_RECORD_TEXTS(SPrnFontMap, kFontMapTexts)
QV_PRN_RECORD_TEXTS(SPrnSoftFont, kSoftFontTexts)
QV_PRN_RECORD_TEXTS(SPrnFontCartridge, kCartridgeTexts)
QV_PRN_RECORD_TEXTS(SPrnBarcodeFont, kBarcodeFontTexts)
QV_PRN_RECORD_TEXTS(SPrnCounterFont, kCounterFontTexts)
QV_PRN_RECORD_TEXTS(SPrnDateFont, kDateFontTexts)
QV_PRN_RECORD_TEXTS(SPrnFormat, kFormatTexts)
QV_PRN_RECORD_TEXTS(SPrnPicture, kPictureTexts)
#undef QV_PRN_RECORD_TEXTS
#undef QV_PRN_TEXT

// The collections, each with the name of the printer-data value that stores it.

// The media database ("MediaDB"): the model's media first, then the user's. Loading, saving and
// the media files are the media database's (driver/Media*.cpp).
class CPrnMedia : public CTypedPrnObjectArray<SPrnMedium> {
  DECLARE_DYNAMIC(CPrnMedia)
 public:
  CPrnMedia() : CTypedPrnObjectArray(u"MediaDB") {}
  // Reads the quality sections prefix0, prefix1, ... of a media file; 0 when something was
  // malformed.
  BOOL LoadPmd(CFastIniFile& file, LPCWSTR sectionPrefix, int userFlag);
  // Sets the record's display name, unique within the collection.
  void MakeDisplayName(SPrnMedium& record);

 protected:
  // A medium's id is its place in the device's list, numbered again at every load: two sheets
  // that each numbered the media after an addition changed no medium.
  void MergeForm(BYTE* record) const override;
};

class CPrnFontMaps : public CTypedPrnObjectArray<SPrnFontMap> {
  DECLARE_DYNAMIC(CPrnFontMaps)
 public:
  CPrnFontMaps() : CTypedPrnObjectArray(u"FontMaps") {}
};

class CPrnSoftFonts : public CTypedPrnObjectArray<SPrnSoftFont> {
  DECLARE_DYNAMIC(CPrnSoftFonts)
 public:
  CPrnSoftFonts() : CTypedPrnObjectArray(u"SoftFonts") { bUniqueIds = 1; }

 protected:
  // A soft font is its face in its size, weight and slant: two sizes of one face are two fonts.
  std::u16string RecordKey(const BYTE* record) const override;
  // A font not yet on the printer has no id there: it may take another.
  BOOL MayTakeNewId(const BYTE* record) const override;
};

class CPrnFontCartridges : public CTypedPrnObjectArray<SPrnFontCartridge> {
  DECLARE_DYNAMIC(CPrnFontCartridges)
 public:
  CPrnFontCartridges() : CTypedPrnObjectArray(u"FontCarts") {}
};

class CPrnBarcodeFonts : public CTypedPrnObjectArray<SPrnBarcodeFont> {
  DECLARE_DYNAMIC(CPrnBarcodeFonts)
 public:
  CPrnBarcodeFonts() : CTypedPrnObjectArray(u"BarcodeFonts") {}
};

class CPrnCounterFonts : public CTypedPrnObjectArray<SPrnCounterFont> {
  DECLARE_DYNAMIC(CPrnCounterFonts)
 public:
  CPrnCounterFonts() : CTypedPrnObjectArray(u"CounterFonts") {}
};

class CPrnDateFonts : public CTypedPrnObjectArray<SPrnDateFont> {
  DECLARE_DYNAMIC(CPrnDateFonts)
 public:
  CPrnDateFonts() : CTypedPrnObjectArray(u"DateFonts") {}
};

class CPrnFormats : public CTypedPrnObjectArray<SPrnFormat> {
  DECLARE_DYNAMIC(CPrnFormats)
 public:
  CPrnFormats() : CTypedPrnObjectArray(u"Formats") { bUniqueIds = 1; }
};

class CPrnPictures : public CTypedPrnObjectArray<SPrnPicture> {
  DECLARE_DYNAMIC(CPrnPictures)
 public:
  CPrnPictures() : CTypedPrnObjectArray(u"Pictures") { bUniqueIds = 1; }
};
