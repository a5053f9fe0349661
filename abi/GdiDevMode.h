// The device-mode block that the driver builds when an application creates a device context and
// that the graphics module renders from: a 220-byte public device mode, a 3416-byte header, the
// graphics-driver records GDIINFO and DEVINFO, a copy of the application's device mode, then the
// barcode types, stored pictures, device fonts, glyph sets, the callback slot, font
// substitutions and counter fonts. Every value is little-endian at a fixed byte offset; section
// offsets in the header count from the start of the header (byte 220 of the block).
//
// The block is written and read byte by byte at the named offsets below, never through structs
// laid over its bytes. Readers take nothing on trust: every offset, count and size is checked
// against the block's length (CGdiDevModeReader).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "abi/RecordStream.h"
#include "platform/types/WinTypes.h"

namespace gdidm {

// ---- Parts of the block -----------------------------------------------------------------------
inline constexpr size_t kPublicSize = 220;
inline constexpr size_t kHeaderSize = 3416;
inline constexpr size_t kGdiInfoSize = 320;
inline constexpr size_t kDevInfoSize = 312;
inline constexpr size_t kGdiInfoOffset = kHeaderSize;                 // from the header start
inline constexpr size_t kDevInfoOffset = kHeaderSize + kGdiInfoSize;  // 3736
inline constexpr size_t kFixedSize = kHeaderSize + kGdiInfoSize + kDevInfoSize;
static_assert(kDevInfoOffset == 3736 && kFixedSize == 4048);
inline constexpr size_t kBarcodeTypeSize = 61;
inline constexpr size_t kPictureSize = 200;
inline constexpr size_t kDeviceFontSize = 608;
inline constexpr size_t kCallbackSlotSize = 8;
inline constexpr size_t kFontSubstSize = 68;
inline constexpr size_t kCounterFontSize = 136;
inline constexpr size_t kHalftoneSize = 1800;
// The part after the public part is counted by the 16-bit dmDriverExtra.
inline constexpr size_t kMaxDriverExtra = 0xFFFF;
// Barcode types the header has offsets for.
inline constexpr int kMaxBarcodeTypes = 100;
inline constexpr int32_t kSignature = 0x4321;

// ---- Header (offsets from its start) ---------------------------------------------------------
enum HeaderOffset : size_t {
  kHdrBuildStamp = 0,
  kHdrDevInfoOffset = 8,
  kHdrDevInfoSize = 16,
  kHdrGdiInfoOffset = 24,
  kHdrGdiInfoSize = 32,
  kHdrBarcodeCaps = 36,
  kHdrCounterCaps = 40,
  kHdrCutterCaps = 44,
  kHdrLineCaps = 48,
  kHdrPictureCaps = 52,
  kHdrSignature = 56,
  kHdrRfIdCaps = 60,
  kHdrMaxCopies = 64,
  kHdrMaxCutter = 68,
  kHdrLineKinds = 72,  // 4 x 15
  kHdrCounterCapsBlock = 132,  // 22
  kHdrWord154 = 154,  // unaligned int32s at 154, 158, 162, 166, 170, 174, 178
  kHdrWord158 = 158,
  kHdrWord162 = 162,
  kHdrWord166 = 166,
  kHdrWord170 = 170,
  kHdrWord174 = 174,
  kHdrWord178 = 178,
  kHdrWord184 = 184,
  kHdrWord188 = 188,
  kHdrHalftone = 192,  // 1800
  kHdrParameters = 1992,  // 4 x 28
  kHdrAskFormat = 2440,
  kHdrTrueTypeBitmap = 2444,
  kHdrTrueTypeMode = 2448,
  kHdrTrueTypeOption1027 = 2452,
  kHdrFontFlags = 2456,
  kHdrExtraParam1 = 2460,
  kHdrExtraParam2 = 2464,
  kHdrAppDevModeOffset = 2472,
  kHdrAppDevModeSize = 2480,
  kHdrBarcodeOffsets = 2488,  // 100 x int64
  kHdrBarcodeCount = 3288,
  kHdrPicturesOffset = 3296,
  kHdrPictureCount = 3304,
  kHdrFontsOffset = 3312,
  kHdrFontCount = 3320,
  kHdrGlyphSetsOffset = 3328,
  kHdrGlyphSetCount = 3336,
  kHdrWidthCallback = 3344,
  kHdrSubstOffset = 3352,
  kHdrSubstCount = 3360,
  kHdrCounterFontsOffset = 3368,
  kHdrCounterFontCount = 3376,
  kHdrTrailer = 3380,  // 8 x int32
};
static_assert(kHdrBarcodeOffsets + 8 * kMaxBarcodeTypes == kHdrBarcodeCount);
static_assert(kHdrHalftone + kHalftoneSize == kHdrParameters && kHdrParameters + 4 * 28 <= kHdrAskFormat);
static_assert(kHdrTrailer + 8 * 4 <= kHeaderSize);

inline constexpr size_t kLineKindSize = 15;
inline constexpr size_t kCounterCapsSize = 22;
inline constexpr size_t kParameterSize = 28;
static_assert(kHdrLineKinds + 4 * kLineKindSize == kHdrCounterCapsBlock);
static_assert(kHdrCounterCapsBlock + kCounterCapsSize == kHdrWord154);

// ---- Halftone description (offsets from its start) -------------------------------------------
enum HalftoneOffset : size_t {
  kHtMethod = 0,      // 1 ordered, 2 error diffusion, 0 none
  kHtMatrixSize = 4,
  kHtMatrix = 8,      // 16 x 16 (method 2: only the first 24 bytes)
  kHtRedCurve = 264,
  kHtGreenCurve = 520,
  kHtBlueCurve = 776,
  kHtThirds = 1032,   // 768 bytes, byte i = i / 3
};
static_assert(kHtMatrix + 256 == kHtRedCurve && kHtThirds + 768 == kHalftoneSize);

// ---- GDIINFO (64-bit layout) -----------------------------------------------------------------
enum GdiInfoOffset : size_t {
  kGiVersion = 0,
  kGiTechnology = 4,
  kGiHorzSize = 8,
  kGiVertSize = 12,
  kGiHorzRes = 16,
  kGiVertRes = 20,
  kGiBitsPixel = 24,
  kGiPlanes = 28,
  kGiNumColors = 32,
  kGiRaster = 36,
  kGiLogPixelsX = 40,
  kGiLogPixelsY = 44,
  kGiTextCaps = 48,
  kGiAspectX = 64,
  kGiAspectY = 68,
  kGiAspectXY = 72,
  kGiXStyleStep = 76,
  kGiYStyleStep = 80,
  kGiDenStyleStep = 84,
  kGiPhysOffsetX = 88,
  kGiPhysOffsetY = 92,
  kGiPhysSizeX = 96,
  kGiPhysSizeY = 100,
  kGiNumPalReg = 104,
  kGiColorInfo = 108,  // 30 x int32
  kGiDevicePelsDpi = 228,
  kGiPrimaryOrder = 232,
  kGiHTPatternSize = 236,
  kGiHTOutputFormat = 240,
  kGiHTFlags = 244,
};
static_assert(kGiColorInfo + 30 * 4 == kGiDevicePelsDpi);

// ---- DEVINFO (64-bit layout) -----------------------------------------------------------------
enum DevInfoOffset : size_t {
  kDiGraphicsCaps = 0,
  kDiDefaultFont = 4,    // three LOGFONTW of 92 bytes
  kDiFonts = 280,
  kDiDitherFormat = 284,
  kDiCxDither = 288,
  kDiCyDither = 292,
  kDiPalette = 296,      // 8
  kDiGraphicsCaps2 = 304,
};
static_assert(kDiDefaultFont + 3 * 92 == kDiFonts && kDiGraphicsCaps2 + 4 + 4 == kDevInfoSize);

// ---- One stored picture ----------------------------------------------------------------------
enum PictureOffset : size_t {
  kPicTag = 0,  // 256
  kPicName = 4,  // 32 ANSI bytes
  kPicId = 36,
  kPicPath = 40,  // 144 ANSI bytes
  kPicWidth = 184,
  kPicHeight = 188,
  kPicSize = 192,
  kPicDeletePending = 196,
};
static_assert(kPicDeletePending + 4 == kPictureSize);

// ---- One device font (offsets from the entry's start) ----------------------------------------
enum DeviceFontOffset : size_t {
  kDfCjThis = 0,
  kDfCjIfiExtra = 4,
  kDfFamilyNameOffset = 8,
  kDfStyleNameOffset = 12,
  kDfFaceNameOffset = 16,
  kDfUniqueNameOffset = 20,
  kDfWinCharSet = 44,
  kDfWinPitchAndFamily = 45,
  kDfWinWeight = 46,
  kDfInfo = 48,
  kDfSelection = 52,
  kDfType = 54,
  kDfUnitsPerEm = 56,
  kDfLowestPPEm = 58,
  kDfWinAscender = 60,
  kDfWinDescender = 62,
  kDfMacAscender = 64,
  kDfMacDescender = 66,
  kDfMacLineGap = 68,
  kDfTypoAscender = 70,
  kDfTypoDescender = 72,
  kDfTypoLineGap = 74,
  kDfAveCharWidth = 76,
  kDfMaxCharInc = 78,
  kDfSubscriptYSize = 86,
  kDfSuperscriptYSize = 94,
  kDfUnderscoreSize = 100,
  kDfUnderscorePosition = 102,
  kDfStrikeoutSize = 104,
  kDfStrikeoutPosition = 106,
  kDfFirstChar = 108,
  kDfLastChar = 109,
  kDfDefaultChar = 110,
  kDfBreakChar = 111,
  kDfWcFirstChar = 112,
  kDfWcLastChar = 114,
  kDfWcDefaultChar = 116,
  kDfWcBreakChar = 118,
  kDfBaseline = 120,
  kDfAspect = 128,
  kDfCaret = 136,
  kDfFontBox = 144,
  kDfPanoseProportion = 175,
  kDfFamilyName = 192,  // WCHAR[32]
  kDfStyleName = 256,   // WCHAR[32]
  kDfFaceName = 320,    // WCHAR[32]
  kDfUniqueName = 384,  // WCHAR[64]
  kDfInternalLeading = 512,
  kDfExternalLeading = 516,
  kDfKind = 520,
  kDfXFormCaps = 524,
  kDfTranslation = 528,
  kDfEntrySize = 532,
  kDfScaleable = 536,
  kDfMagnificationCount = 540,
  kDfParam = 544,  // 10 x int32
  kDfMagnificationsOffset = 584,
  kDfFirstWidthChar = 592,
  kDfWidthCount = 596,
  kDfWidthsOffset = 600,
};
static_assert(kDfUniqueName + 128 == 512 && kDfParam + 40 == kDfMagnificationsOffset &&
              kDfWidthsOffset + 8 == kDeviceFontSize);
// The font kinds of kDfKind, and the barcode a barcode font's entry stands for, in its first
// parameters: the type, the narrow module (0.001 mm), the wide-to-narrow ratio x 1000 and the
// bar height as a percentage of the text height.
inline constexpr int kDeviceFontKindSoft = 3;
inline constexpr int kDeviceFontKindBarcode = 4;
enum DeviceFontBarcodeOffset : size_t {
  kDfBarcodeType = kDfParam,
  kDfBarcodeNarrow = kDfParam + 4,
  kDfBarcodeRatio = kDfParam + 8,
  kDfBarcodeHeight = kDfParam + 12,
};

// ---- Font substitution, counter font ----------------------------------------------------------
inline constexpr size_t kSubstName = 0;    // WCHAR[32]
inline constexpr size_t kSubstFont = 64;   // int32 device-font index
inline constexpr size_t kCfName = 0;       // WCHAR[32]
inline constexpr size_t kCfDeviceFont = 64;  // WCHAR[32]
inline constexpr size_t kCfIncrement = 128;
inline constexpr size_t kCfRepeat = 132;
static_assert(kSubstFont + 4 == kFontSubstSize && kCfRepeat + 4 == kCounterFontSize);

// ---- Glyph sets -------------------------------------------------------------------------------
inline constexpr size_t kGlyphSetHeader = 16;  // cjThis, flAccel, cGlyphsSupported, cRuns
inline constexpr size_t kGlyphRunSize = 16;    // wcLow (16), cGlyphs (16), pad, phg (offset, 64)

// The glyph-width callback the block's header names: (ignored, character, device-font entry as
// the caller holds it in memory with the width table's address in its 8 bytes at 600, ignored,
// scale pair with x in the low and y in the high 32 bits, 4096 = 1.0, ignored, out {advance,
// height} in sixteenths of a dot) -> 0.
typedef int (*PFN_GlyphWidthCallback)(WORD, WORD character, const BYTE* entry, int, uint64_t scale, void*,
                                      int* out);

}  // namespace gdidm

// ---- Little-endian writers into a byte buffer -------------------------------------------------
// The caller has sized the buffer; each writer is a plain byte copy at the offset.
inline void PutLe16(BYTE* at, uint16_t v) {
  at[0] = static_cast<BYTE>(v);
  at[1] = static_cast<BYTE>(v >> 8);
}
inline void PutLe32(BYTE* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<BYTE>(v >> (8 * i));
}
inline void PutLe64(BYTE* at, uint64_t v) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<BYTE>(v >> (8 * i));
}

// ---- Reading a block --------------------------------------------------------------------------

// One device font of a block, checked to lie in it.
struct SGdiFontView {
  std::span<const BYTE> Entry;        // the whole entry (entry size bytes)
  std::span<const BYTE> Magnifications;  // 8 per magnification
  std::span<const BYTE> Widths;       // 2 per width
};

// A bounds-checked view of a block: the public part, the header and the sections, each offset
// and count checked against the block's own length (220 + dmDriverExtra, and no more than the
// bytes given). Accessors answer nullopt or an empty part for anything that does not fit.
class CGdiDevModeReader {
 public:
  // Takes the bytes as given; Valid() says whether they hold a block.
  explicit CGdiDevModeReader(std::span<const BYTE> bytes);
  // The public part says it is followed by a whole header with the signature.
  bool Valid() const { return m_valid; }
  // Little-endian reads in the header (offset from the header start).
  std::optional<uint32_t> HeaderU32(size_t offset) const { return m_header.U32(offset); }
  std::optional<int32_t> HeaderI32(size_t offset) const { return m_header.I32(offset); }
  std::optional<uint64_t> HeaderU64(size_t offset) const;
  std::span<const BYTE> HeaderPart(size_t offset, size_t size) const;
  // A section of count x elementSize bytes at the header's offset field; nullopt when the offset
  // or the count is out of the block.
  std::optional<std::span<const BYTE>> Section(size_t offsetField, size_t countField, size_t elementSize) const;
  // The copy of the application's device mode, empty when none or when it does not fit.
  std::span<const BYTE> AppDevMode() const;
  // The barcode definition of type n (61 bytes), empty when none or out of the block.
  std::span<const BYTE> BarcodeType(int type) const;
  // Device fonts, walked entry by entry: each entry's own size, magnification and width parts
  // are checked; nullopt when an entry does not fit.
  int FontCount() const;
  std::optional<SGdiFontView> Font(int index) const;
  // The halftone description (1800 bytes of the header).
  std::span<const BYTE> Halftone() const { return HeaderPart(gdidm::kHdrHalftone, gdidm::kHalftoneSize); }

  // The part after the public part (dmDriverExtra bytes).
  std::span<const BYTE> Body() const { return m_body; }

 private:
  std::span<const BYTE> m_body;
  CRecordReader m_header{{}};
  bool m_valid = false;
  std::vector<size_t> m_fontOffsets;  // header-relative, computed once
};

// The UTF-16 text of a fixed field of n characters (cut at its first NUL).
std::u16string GdiFieldText(std::span<const BYTE> field);
