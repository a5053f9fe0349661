// Reading the render options out of the device-mode block, through its bounds-checked reader.
#include "modules/grx/BlockOptions.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "abi/GdiDevMode.h"
#include "modules/grx/GrxError.h"

namespace grx {

namespace {

using namespace gdidm;

// A field that does not fit in the part reads as 0, the same as a stored 0, so callers must
// range-check whatever may not be 0. A missing resolution, for one, is caught by the limits in
// RenderOptionsFromBlock.
int32_t I32At(std::span<const BYTE> part, size_t offset) {
  return CRecordReader(part).I32(offset).value_or(0);
}
uint16_t U16At(std::span<const BYTE> part, size_t offset) {
  return CRecordReader(part).U16(offset).value_or(0);
}

// The face-name subspan and the pitch byte are taken without a bounds check, so Entry must be a
// complete font entry. The other numbers fall back to 0 through I32At and U16At.
SDeviceFont FontOf(const SGdiFontView& view) {
  const std::span<const BYTE> e = view.Entry;
  SDeviceFont f;
  f.strFace = GdiFieldText(e.subspan(kDfFaceName, 64));
  f.nInternalLeading = I32At(e, kDfInternalLeading);
  // The em height is the cell height less the internal leading.
  f.nHeight = U16At(e, kDfUnitsPerEm) + f.nInternalLeading;
  // Read as unsigned 16 bits and reinterpreted as signed, so a stored 0xFFFF becomes -1 and not
  // 65535.
  f.nAscent = static_cast<int16_t>(U16At(e, kDfWinAscender));
  f.nAveWidth = static_cast<int16_t>(U16At(e, kDfAveCharWidth));
  const int caps = I32At(e, kDfXFormCaps);
  // An unknown transformation becomes kXFormNone: ScaleFontToHeight then leaves the font at its
  // own size and unturned.
  f.nXFormCaps = caps >= kXFormNone && caps <= kXFormScaleIso ? caps : kXFormNone;
  f.bVariablePitch = (e[kDfWinPitchAndFamily] & 2) != 0;
  CRecordReader mags(view.Magnifications);
  // Pairs of 32-bit x and y. A trailing partial pair is dropped: 20 bytes give two magnifications.
  for (size_t at = 0; at + 8 <= view.Magnifications.size(); at += 8)
    f.Magnifications.push_back({mags.I32(at).value_or(1), mags.I32(at + 4).value_or(1)});
  const int kind = I32At(e, kDfKind);
  f.bSoft = kind == kDeviceFontKindSoft;
  f.nWeight = U16At(e, kDfWinWeight);
  // Only this kind fills Barcode, and PlaceBarcodeFontText returns an empty placement for a font
  // without it.
  if (kind == kDeviceFontKindBarcode)
    f.Barcode = SBarcodeFont{I32At(e, kDfBarcodeType), I32At(e, kDfBarcodeNarrow), I32At(e, kDfBarcodeRatio),
                             I32At(e, kDfBarcodeHeight)};
  // Widths[i] is the advance of character nFirstWidthChar + i, so the two are set together.
  // Without a table CharAdvance16 uses the average width.
  if (!view.Widths.empty()) {
    f.nFirstWidthChar = I32At(e, kDfFirstWidthChar);
    CRecordReader widths(view.Widths);
    for (size_t at = 0; at + 2 <= view.Widths.size(); at += 2) f.Widths.push_back(widths.U16(at).value_or(0));
  }
  return f;
}

// Returns nothing for a description that is too short or has unusable values. The size test has to
// come first, because the matrix and curve copies below index the bytes directly.
std::optional<SHalftone> HalftoneOf(std::span<const BYTE> ht) {
  if (ht.size() < kHalftoneSize) return std::nullopt;
  SHalftone h;
  h.nMethod = I32At(ht, kHtMethod);
  h.nMatrixSize = I32At(ht, kHtMatrixSize);
  if (h.nMethod != 1 && h.nMethod != 2) return std::nullopt;
  // The matrix size is checked for method 1 only; method 2 passes with whatever value is stored.
  if (h.nMethod == 1 && (h.nMatrixSize < 1 || h.nMatrixSize > 16)) return std::nullopt;
  // The 256 matrix bytes are copied row by row, 16 to a row, whatever nMatrixSize says: byte 35
  // lands in Matrix[2][3].
  for (size_t i = 0; i < 256; ++i) h.Matrix[i / 16][i % 16] = ht[kHtMatrix + i];
  const size_t curves[3] = {kHtRedCurve, kHtGreenCurve, kHtBlueCurve};
  for (int c = 0; c < 3; ++c) std::memcpy(h.Curves[c], ht.data() + curves[c], 256);
  return h;
}

}  // namespace

SRenderOptions RenderOptionsFromBlock(std::span<const uint8_t> block, HMODULE resources) {
  const CGdiDevModeReader reader(block);
  if (!reader.Valid()) throw CGrxError("the device mode is not the driver's block for the graphics module");
  SRenderOptions o;
  const std::span<const BYTE> gdiInfo = reader.HeaderPart(kGdiInfoOffset, kGdiInfoSize);
  if (gdiInfo.empty()) throw CGrxError("the device-mode block has no GDIINFO");
  o.nDpiX = I32At(gdiInfo, kGiLogPixelsX);
  o.nDpiY = I32At(gdiInfo, kGiLogPixelsY);
  o.DevMode.assign(reader.AppDevMode().begin(), reader.AppDevMode().end());
  if (o.DevMode.size() >= offsetof(DEVMODEW, dmOrientation) + 2) {
    // GDIINFO describes the page as drawn: a landscape page has its axes swapped.
    DEVMODEW publicPart = {};
    // The application's device mode may be shorter than DEVMODEW, so only the bytes present are
    // copied over a zeroed structure. The test above ensures that dmOrientation is among them.
    std::memcpy(&publicPart, o.DevMode.data(), std::min(o.DevMode.size(), sizeof(publicPart)));
    if (publicPart.dmOrientation == DMORIENT_LANDSCAPE) std::swap(o.nDpiX, o.nDpiY);
  }
  // Also catches resolution fields that were missing, since I32At turned those into 0.
  if (o.nDpiX <= 0 || o.nDpiY <= 0 || o.nDpiX > 2400 || o.nDpiY > 2400)
    throw CGrxError("the device-mode block gives no usable resolution");
  o.strDeviceName = GdiFieldText(block.subspan(offsetof(DEVMODEW, dmDeviceName), 64));
  o.nMaxDeviceCopies = std::max(1, reader.HeaderI32(kHdrMaxCopies).value_or(1));

  if (reader.HeaderI32(kHdrFontCount).value_or(0) != reader.FontCount())
    throw CGrxError("the device fonts do not fit in the device-mode block");
  // Fonts are added in block order and none is skipped, because a font's place in DeviceFonts is
  // its index, which the substitutions below refer to. One unreadable font therefore refuses the
  // whole block.
  for (int i = 0; i < reader.FontCount(); ++i) {
    const std::optional<SGdiFontView> view = reader.Font(i);
    if (!view) throw CGrxError("device font " + std::to_string(i) + " does not fit in the device-mode block");
    o.DeviceFonts.push_back(FontOf(*view));
  }

  // The barcode types the printer defines (a definition at the type's place of the header's
  // table), by the names of the resource module.
  const int types = std::clamp(reader.HeaderI32(kHdrBarcodeCount).value_or(0), 0, kMaxBarcodeTypes);
  // Type 0 is not looked up and the count is exclusive: a count of 74 reaches type 73. Without a
  // resource module no names are collected.
  for (int type = 1; type < types && type <= kLastNamedBarcodeType && resources; ++type) {
    if (reader.BarcodeType(type).empty()) continue;
    WCHAR name[128] = {};
    // Type 66 gives text 626 + 66 = 692, and type 67 gives 696 + 67 = 763.
    const UINT base = type <= kNamedBarcodeTypes ? kBarcodeNameTextBase : kRss14NameTextBase;
    if (LoadStringW(resources, base + static_cast<UINT>(type), name, 128) > 0)
      o.BarcodeTypeNames.push_back({type, std::u16string(name)});
  }
  // An unusable halftone leaves the option empty and does not refuse the block, unlike fonts,
  // substitutions and counter fonts.
  o.Halftone = HalftoneOf(reader.Halftone());
  // TrueType as graphics (the document's choice) comes before either way of printing it as a
  // device font.
  o.bTrueTypeAsGraphics = reader.HeaderI32(kHdrTrueTypeBitmap).value_or(0) != 0;
  o.bTrueTypeAsDeviceFonts = !o.bTrueTypeAsGraphics &&
                             (reader.HeaderI32(kHdrTrueTypeMode).value_or(0) != 0 ||
                              reader.HeaderI32(kHdrTrueTypeOption1027).value_or(0) != 0);

  // The font substitutions (TrueType face, device-font index) and the counter fonts.
  const auto substs = reader.Section(kHdrSubstOffset, kHdrSubstCount, kFontSubstSize);
  // No value means the section does not fit and is an error; an empty section just adds no
  // substitutions.
  if (!substs) throw CGrxError("the font substitutions do not fit in the device-mode block");
  for (size_t at = 0; at + kFontSubstSize <= substs->size(); at += kFontSubstSize) {
    const std::span<const BYTE> e = substs->subspan(at, kFontSubstSize);
    o.FontSubstitutions.push_back({GdiFieldText(e.subspan(kSubstName, 64)), I32At(e, kSubstFont)});
  }
  const auto counters = reader.Section(kHdrCounterFontsOffset, kHdrCounterFontCount, kCounterFontSize);
  if (!counters) throw CGrxError("the counter fonts do not fit in the device-mode block");
  for (size_t at = 0; at + kCounterFontSize <= counters->size(); at += kCounterFontSize) {
    const std::span<const BYTE> e = counters->subspan(at, kCounterFontSize);
    o.CounterFonts.push_back({GdiFieldText(e.subspan(kCfName, 64)), GdiFieldText(e.subspan(kCfDeviceFont, 64)),
                              I32At(e, kCfIncrement), I32At(e, kCfRepeat)});
  }
  return o;
}

}  // namespace grx
