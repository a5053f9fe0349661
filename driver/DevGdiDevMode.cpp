// The device-mode block for the graphics module: the size pass, the header with the model's
// capability words, GDIINFO and DEVINFO, the copy of the application's device mode, and the
// section writers (barcode types, pictures, device fonts and glyph sets, the width callback,
// font substitutions, counter fonts) and the halftone description.
#include <algorithm>
#include <cstring>

#include "abi/GdiDevMode.h"
#include "driver/Dev.h"
#include "driver/DrvPrivateDevMode.h"
#include "driver/EventLog.h"
#include "driver/PrinterDataAccess.h"
#include "platform/base/Math.h"
#include "resources/ResourceIds.h"
#include "spool/BarcodeRec.h"
#include "spool/Halftone.h"
#include "util/Orientation.h"

using namespace gdidm;

namespace {

inline void PutI32(BYTE* at, int32_t v) { PutLe32(at, static_cast<uint32_t>(v)); }

// An offset from the header start as the 64-bit field the block keeps.
inline void PutOffset(BYTE* field, const BYTE* header, const BYTE* at) {
  // Offsets count from the header, not from the start of the block, so they stay valid wherever
  // the block is copied.
  PutLe64(field, static_cast<uint64_t>(at - header));
}

// Wide text into a fixed field of n characters, cut to leave the terminator.
void PutWide(BYTE* at, const WCHAR* text, size_t fieldChars, size_t textChars) {
  // No terminator is written: the field must be zero already, as it is in the zero-filled block. A
  // field of 32 takes at most 31 characters.
  for (size_t i = 0; i + 1 < fieldChars && i < textChars && text[i]; ++i) PutLe16(at + 2 * i, text[i]);
}

// Wide text into an ANSI field of n bytes, cut to leave the terminator.
void PutAnsi(BYTE* at, const WCHAR* text, size_t fieldBytes, size_t textChars) {
  size_t length = 0;
  while (length < textChars && text[length]) ++length;
  if (length == 0) return;
  // Allows two bytes for each character plus one spare. If the conversion fails, the field keeps
  // its zeros and reads as empty.
  std::string bytes(length * 2 + 1, '\0');
  const int n = WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), bytes.data(),
                                    static_cast<int>(bytes.size()), nullptr, nullptr);
  if (n <= 0) return;
  std::memcpy(at, bytes.data(), std::min(static_cast<size_t>(n), fieldBytes - 1));
}

bool SameFace(const WCHAR* a, size_t aChars, const WCHAR* b, size_t bChars) {
  // The search for the terminator stops at the field's length, so a name that fills its whole
  // field is still read correctly.
  CStringW left(a, static_cast<int>(std::find(a, a + aChars, u'\0') - a));
  CStringW right(b, static_cast<int>(std::find(b, b + bChars, u'\0') - b));
  return left.CompareNoCase(right) == 0;
}

// The index of the first database font whose face is the name, ignoring case; 0 when none.
int FindFontByFace(const CFontDatabase* db, const WCHAR* face, size_t faceChars) {
  if (!db) return 0;
  for (int i = 0; i < db->GetSize(); ++i)
    if (SameFace((*db)[i]->lf.lfFaceName, LF_FACESIZE, face, faceChars)) return i;
  return 0;
}

size_t GlyphSetSize(const _FD_GLYPHSET* gs) { return gs ? gs->cjThis : 0; }

// The IFIMETRICS flags for a font's transformation capabilities.
uint32_t FontInfoFlags(const SFontDat& f) {
  static const uint32_t kByCaps[6] = {0x802, 0x300802, 0x818, 0x1200808, 0x2000808, 0x1000808};
  // Capabilities outside 0 to 5 have no table entry and add no flags; the fixed-pitch bit is added
  // in either case.
  uint32_t flags = f.XFormCaps >= 0 && f.XFormCaps <= 5 ? kByCaps[f.XFormCaps] : 0;
  if (!f.bVariablePitch) flags |= 0x400000;
  return flags;
}

// Computed once: the same for every block of this build, different from other builds.
uint32_t ComputeBuildStamp() {
  static const char kBuild[] = __DATE__ " " __TIME__;
  // An FNV-1a hash over the build's date and time.
  uint32_t h = 2166136261u;
  for (const char* p = kBuild; *p; ++p) h = (h ^ static_cast<BYTE>(*p)) * 16777619u;
  // The stamp must not be 0, or a block whose stamp field was left zeroed would pass for one of
  // this build.
  return h ? h : 1;
}

}  // namespace

uint32_t GetBuildStamp() {
  static const uint32_t stamp = ComputeBuildStamp();
  return stamp;
}

// Takes over a block that BuildGdiDevMode allocated as a BYTE array and deletes it as such. Null
// is allowed.
void FreeGdiDevMode(BYTE* block) { std::unique_ptr<BYTE[]> owned(block); }

BOOL CDev::IsGdiDevMode(const DEVMODEW* devMode) { return IsGdiDevModeBlock(devMode); }

BOOL IsGdiDevModeBlock(const DEVMODEW* devMode) {
  // The stamp lies directly behind the public part, so the extra size must be checked before it is
  // read. A block from another build fails the comparison and is handled like an ordinary
  // application device mode.
  if (!devMode || devMode->dmDriverExtra < kHeaderSize) return FALSE;
  uint32_t stamp = 0;
  std::memcpy(&stamp, reinterpret_cast<const BYTE*>(devMode) + devMode->dmSize, sizeof(stamp));
  return stamp == GetBuildStamp();
}

// Works in two passes: the section writers first only count bytes, then fill a block of exactly
// that size. Null means the block would be too large, and blockSize is then 0.
std::unique_ptr<BYTE[]> CDev::BuildGdiDevMode(const DEVMODEW* app, size_t* blockSize) {
  if (blockSize) *blockSize = 0;
  if (IsGdiDevMode(app)) {
    // A block comes back: a byte copy, whose callback is this process's own, never the bytes'.
    const size_t size = size_t{app->dmSize} + app->dmDriverExtra;
    auto copy = std::make_unique<BYTE[]>(size);
    std::memcpy(copy.get(), app, size);
    if (app->dmSize == kPublicSize && size >= kPublicSize + kFixedSize) {
      BYTE* header = copy.get() + kPublicSize;
      size_t slot = 0;
      // The field is cleared first because WriteWidthCallback may leave it untouched, and a
      // pointer copied from another process would then survive.
      PutLe64(header + kHdrWidthCallback, 0);
      WriteWidthCallback(header, header, slot);
    }
    if (blockSize) *blockSize = size;
    return copy;
  }

  // The device's state, as for every request, with the media's forms while the data is open.
  {
    CPrinterDataAccess access(*this, FALSE);
    LoadDeviceState(*this, app);
    RegisterForms(pPrnProp->Media, TRUE);
  }
  SetupPageGeometry();
  // The loaders read the font lists in pPrnProp, so the device state is loaded before them. A
  // database that already exists is used as it is.
  BuildFontDatabase();

  const size_t appSize = app ? size_t{app->dmSize} + app->dmDriverExtra : 0;
  const CFontDatabase* db = pFontDatabase.get();
  // The font database and the settings must stay unchanged from here until the last section is
  // written, since the writers do not check for room.
  const size_t total = GdiDevModeExtraBytes(appSize);
  // dmDriverExtra counts the rest in 16 bits: a block that needs more cannot describe itself.
  // The dialogs refuse what would pass the limit; a printer that passes it anyway (settings
  // written by another program) is named in the event log, where its user looks.
  if (total > kMaxDriverExtra) {
    LogDriverEvent(TRUE, u"The printer '%s' holds more fonts than its description for applications can hold "
                         u"(%u bytes, at most %u): remove soft fonts, barcode, counter or date fonts",
                   strPrinterName.GetString(), static_cast<unsigned>(total), static_cast<unsigned>(kMaxDriverExtra));
    return nullptr;
  }

  // The writers rely on the zeros: text fields get no terminator of their own, and every field
  // that is skipped reads as 0.
  auto block = std::make_unique<BYTE[]>(kPublicSize + total);  // zero-filled
  BYTE* const h = block.get() + kPublicSize;
  const SModelDescriptor& m = *pModel;
  const SPrnProp& prop = *pPrnProp;
  const DEVMODEW* dm = DevModePublic(pDevMode.get());
  const SDrvPrivateDevMode* priv = DevModePrivate(pDevMode.get());
  const int barcodeTypes = std::clamp(m.nBarcodeDefs, 0, kMaxBarcodeTypes);

  // Header: the capability words.
  PutLe64(h + kHdrDevInfoOffset, kDevInfoOffset);
  PutI32(h + kHdrDevInfoSize, kDevInfoSize);
  PutLe64(h + kHdrGdiInfoOffset, kGdiInfoOffset);
  PutI32(h + kHdrGdiInfoSize, kGdiInfoSize);
  // In these words 2 means present and 1 absent, except that the barcode word is a count. A model
  // with bNoBlockCaps leaves all five at 0, which differs from absent.
  if (!m.bNoBlockCaps) {
    bool anyLine = false;
    for (int kind : m.bLineKinds) anyLine = anyLine || kind;
    PutI32(h + kHdrBarcodeCaps, barcodeTypes);
    PutI32(h + kHdrCounterCaps, m.nCounterCapacity > 0 ? 2 : 1);
    PutI32(h + kHdrCutterCaps, prop.bHasCutter ? 2 : 1);
    PutI32(h + kHdrLineCaps, anyLine ? 2 : 1);
    PutI32(h + kHdrPictureCaps, m.nPictureSlots > 0 ? 2 : 1);
  }
  PutI32(h + kHdrSignature, kSignature);
  PutI32(h + kHdrRfIdCaps, prop.bHasRfIdProgrammer ? 2 : 1);
  PutI32(h + kHdrMaxCopies, m.nMaxCopies);
  PutI32(h + kHdrMaxCutter, m.nMaxCutter);
  // An absent line kind gets only the 1 in its first byte; its widths stay 0.
  for (int n = 0; n < 4; ++n) {
    BYTE* kind = h + kHdrLineKinds + kLineKindSize * static_cast<size_t>(n);
    const bool set = m.bLineKinds[n] != 0;
    kind[0] = set ? 2 : 1;
    if (set) {
      kind[1] = 1;
      PutLe16(kind + 2, static_cast<uint16_t>(m.nMinLineWidth));
      PutLe16(kind + 4, static_cast<uint16_t>(m.nMaxLineWidth));
      PutLe16(kind + 6, static_cast<uint16_t>(m.nLineWidthStep));
      kind[8] = static_cast<BYTE>(m.nMaxLineWidth);
    }
  }
  // The third line kind is reported as absent whatever the model says. This must follow the loop,
  // which may have written 2 there.
  h[kHdrLineKinds + 2 * kLineKindSize] = 1;
  BYTE* counterCaps = h + kHdrCounterCapsBlock;
  // The fields of this part are packed without padding, so 32-bit values start at odd offsets.
  // Only the low 16 bits of the model's flags are kept.
  PutLe16(counterCaps + 0, static_cast<uint16_t>(m.dwFlags));
  counterCaps[2] = static_cast<BYTE>(m.nCounterParam);
  PutI32(counterCaps + 3, m.nMaxCounterDecrement);
  PutI32(counterCaps + 7, m.nMaxCounterIncrement);
  PutLe16(counterCaps + 11, static_cast<uint16_t>(m.nMaxCounterRepeat));
  PutLe16(counterCaps + 13, static_cast<uint16_t>(m.nCounterCapacity));
  PutI32(h + kHdrWord154, 256);
  PutI32(h + kHdrWord158, m.nPictureSlots > 0 ? 1 : 0);
  PutI32(h + kHdrWord162, 20);
  PutI32(h + kHdrWord174, -1000);
  PutI32(h + kHdrWord178, 1000);
  // The last three columns are the minimum, the maximum and the default. The gap values are
  // divided by 10 and rounded, so 24 becomes 2. The offsets may reach a full paper width or length
  // either way.
  const int32_t params[4][7] = {
      {1, 1, IDS_LABEL_GAP_PARAMETER, 2, MulDiv(m.nMinGap, 1, 10), MulDiv(m.nMaxGap, 1, 10), MulDiv(m.nDefGap, 1, 10)},
      {2, 1, IDS_GAP_DETECTION_PARAMETER, 4, 0, 1, 0},
      {3, 1, IDS_OFFSET_X_PARAMETER, 2, -dm->dmPaperWidth, dm->dmPaperWidth, 0},
      {4, 1, IDS_OFFSET_Y_PARAMETER, 2, -dm->dmPaperLength, dm->dmPaperLength, 0},
  };
  for (size_t n = 0; n < 4; ++n)
    for (size_t k = 0; k < 7; ++k) PutI32(h + kHdrParameters + kParameterSize * n + 4 * k, params[n][k]);
  PutI32(h + kHdrAskFormat, priv->nFormatMode == 4 ? 1 : 0);
  PutI32(h + kHdrTrueTypeBitmap, dm->dmTTOption == 1 || priv->nTrueTypeDownload == 1 ? 1 : 0);
  PutI32(h + kHdrTrueTypeMode, m.nTrueTypeMode == 1 ? 1 : 0);
  PutI32(h + kHdrTrueTypeOption1027, dm->dmTTOption == 1027 ? 1 : 0);
  PutI32(h + kHdrFontFlags, m.dwFontFlags);
  PutI32(h + kHdrExtraParam1, priv->bExtraParams ? m.nExtraParam1 : 0);
  PutI32(h + kHdrExtraParam2, priv->bExtraParams ? m.nExtraParam2 : 0);
  PutI32(h + kHdrTrailer, 1);
  PutI32(h + kHdrTrailer + 4, prop.bHasRfIdProgrammer ? 4 : 0);

  // The application's device mode: its public part in front, all of it after DEVINFO.
  BYTE* at = h + kFixedSize;
  if (app) {
    // A device mode shorter than the public part leaves the rest of that part at zero. The sizes
    // copied here are the application's and are replaced further down.
    std::memcpy(block.get(), app, std::min<size_t>(appSize, kPublicSize));
    std::memcpy(at, app, appSize);
    PutOffset(h + kHdrAppDevModeOffset, h, at);
    PutI32(h + kHdrAppDevModeSize, static_cast<int32_t>(appSize));
    // Marks all fields as set, but only in the embedded copy; the public part in front keeps the
    // application's dmFields. A device mode too short to have the field is left alone.
    if (appSize >= offsetof(DEVMODEW, dmFields) + 4) PutLe32(at + offsetof(DEVMODEW, dmFields), 0xFFFFFFFFu);
    at += appSize;
  }

  // The sections, each right after the previous one.
  size_t size = 0;
  // Each writer stores its own offsets in the header and reports its length, which moves the
  // position on. The writers called here, and the test for a database, must match
  // GdiDevModeExtraBytes, or the sections run past the end of the block.
  WriteBarcodeTypes(h, at, size);
  at += size;
  WritePictures(h, at, size);
  at += size;
  if (db) {
    WriteDeviceFonts(h, db, at, size);
    at += size;
    WriteGlyphSets(h, db, at, size);
    at += size;
  }
  WriteWidthCallback(h, at, size);
  at += size;
  WriteFontSubstitutions(h, at, size);
  at += size;
  WriteCounterFonts(h, at, size);
  at += size;
  // The halftone data has a fixed place inside the header, so it takes no part in the size pass.
  // Its result is not tested: on failure the fields stay 0.
  WriteHalftoneInfo(h + kHdrHalftone);

  // The public part describes the whole block; the stamp marks it as this build's.
  DEVMODEW publicPart;
  // Must come after the application's public part was copied in, which would overwrite these
  // sizes. The cast of total to 16 bits loses nothing because larger blocks were turned away
  // above.
  std::memcpy(&publicPart, block.get(), kPublicSize);
  publicPart.dmSize = static_cast<WORD>(kPublicSize);
  publicPart.dmDriverExtra = static_cast<WORD>(total);
  std::memcpy(block.get(), &publicPart, kPublicSize);
  PutLe32(h + kHdrBuildStamp, GetBuildStamp());

  // GDIINFO: sizes from the paper less its cut-off margins.
  BYTE* gi = h + kGdiInfoOffset;
  // Paper sizes are in tenths of a millimetre and margins in hundredths; the result is whole
  // millimetres. A width of 1008 with margins of 150 on each side gives 978 / 10 = 97, or 987 / 10
  // = 98 when rounding up.
  const int roundUp = prop.bRoundPageSizeUp ? 9 : 0;
  int horzSize = (dm->dmPaperWidth - (PaperMargins.left + PaperMargins.right) / 10 + roundUp) / 10;
  int vertSize = (dm->dmPaperLength - (PaperMargins.top + PaperMargins.bottom) / 10 + roundUp) / 10;
  // The dots are worked out from the whole millimetres just found, so size and resolution describe
  // the same area.
  int horzRes = MmToDots(SaturateInt(int64_t{horzSize} * 100), 1);
  int vertRes = MmToDots(SaturateInt(int64_t{vertSize} * 100), 0);
  int logX = MmToDots(2540, 1), logY = MmToDots(2540, 0);
  // The axes are crossed on purpose: a pixel is wider where the dots are fewer. At 300 dots per
  // inch across and 600 along, X becomes 60 and Y 30, a pixel twice as wide as it is high.
  int aspectX = MmToDots(254, 0), aspectY = MmToDots(254, 1);
  const int aspectXY = VectorLength(aspectX, aspectY);
  // All four pairs must be swapped together, or size, dots and resolution would belong to
  // different axes. The diagonal is the same either way, so it needs no swap.
  if (dm->dmOrientation == DMORIENT_LANDSCAPE) {
    std::swap(horzSize, vertSize);
    std::swap(horzRes, vertRes);
    std::swap(logX, logY);
    std::swap(aspectX, aspectY);
  }
  PutI32(gi + kGiVersion, 0x4010);
  PutI32(gi + kGiTechnology, 2);
  PutI32(gi + kGiHorzSize, horzSize);
  PutI32(gi + kGiVertSize, vertSize);
  PutI32(gi + kGiHorzRes, horzRes);
  PutI32(gi + kGiVertRes, vertRes);
  // One plane with one bit per pixel and two colours describe a monochrome device.
  PutI32(gi + kGiBitsPixel, 1);
  PutI32(gi + kGiPlanes, 1);
  PutI32(gi + kGiNumColors, 2);
  PutI32(gi + kGiLogPixelsX, logX);
  PutI32(gi + kGiLogPixelsY, logY);
  PutI32(gi + kGiTextCaps, 0x2008);
  PutI32(gi + kGiAspectX, aspectX);
  PutI32(gi + kGiAspectY, aspectY);
  PutI32(gi + kGiAspectXY, aspectXY);
  PutI32(gi + kGiXStyleStep, 1);
  PutI32(gi + kGiYStyleStep, 1);
  PutI32(gi + kGiDenStyleStep, 5);
  // The physical page is given the same dots as the printable area, because the margins have been
  // taken off already.
  PutI32(gi + kGiPhysSizeX, horzRes);
  PutI32(gi + kGiPhysSizeY, vertRes);
  static const int32_t kColorInfo[30] = {6810, 3050, 0,     2260, 6550,  0,     1810, 500,  0,   2000,
                                         2450, 0,    5210,  2100, 0,     4750,  5100, 0,    3324, 3474,
                                         10000, 10000, 10000, 10000, 1422, 952, 787, 495, 324, 248};
  for (size_t i = 0; i < 30; ++i) PutI32(gi + kGiColorInfo + 4 * i, kColorInfo[i]);
  PutI32(gi + kGiPrimaryOrder, 4);
  PutI32(gi + kGiHTPatternSize, 6);
  PutI32(gi + kGiHTOutputFormat, 0);
  PutI32(gi + kGiHTFlags, 2);

  BYTE* di = h + kDevInfoOffset;
  PutI32(di + kDiGraphicsCaps, 0x800030);
  PutLe32(di + kDiFonts, 0xFFFFFFFFu);
  PutI32(di + kDiDitherFormat, 5);
  PutI32(di + kDiCxDither, 8);
  PutI32(di + kDiCyDither, 8);

  if (blockSize) *blockSize = kPublicSize + total;
  return block;
}

// The size pass: with null pointers the writers only report their lengths. The substitution writer
// also reads the device mode, so pDevMode must be loaded before this is called.
size_t CDev::GdiDevModeExtraBytes(size_t appSize) {
  const CFontDatabase* db = pFontDatabase.get();
  size_t barcodes = 0, pictures = 0, fonts = 0, glyphSets = 0, callback = 0, substs = 0, counters = 0;
  WriteBarcodeTypes(nullptr, nullptr, barcodes);
  WritePictures(nullptr, nullptr, pictures);
  if (db) {
    WriteDeviceFonts(nullptr, db, nullptr, fonts);
    WriteGlyphSets(nullptr, db, nullptr, glyphSets);
  }
  WriteWidthCallback(nullptr, nullptr, callback);
  WriteFontSubstitutions(nullptr, nullptr, substs);
  WriteCounterFonts(nullptr, nullptr, counters);
  return appSize + kFixedSize + barcodes + pictures + fonts + glyphSets + callback + substs + counters;
}

// Measures whether the present settings still fit into the 16-bit dmDriverExtra. The font database
// is dropped before and after, so font pointers held by a caller do not survive this call.
BOOL CDev::GdiDevModeFits() {
  // The fonts as they now are, with a device mode of the driver's own size, as a job gets it.
  FreeFontDatabase();
  BuildFontDatabase();
  // A negative size in the model counts as 0, since the cast would otherwise make it huge.
  const size_t total = GdiDevModeExtraBytes(static_cast<size_t>(std::max(pModel->nDevModeSize, 0)));
  FreeFontDatabase();
  return total <= kMaxDriverExtra ? TRUE : FALSE;
}

// Writes each distinct definition once, and types that use the same record share its offset. For
// the definitions A, B, A the section holds two records, and the third offset equals the first.
BOOL CDev::WriteBarcodeTypes(BYTE* header, BYTE* dest, size_t& size) {
  const SModelDescriptor& m = *pModel;
  const int types = std::clamp(m.nBarcodeDefs, 0, kMaxBarcodeTypes);
  size = 0;
  std::vector<const SBarcodeRec*> written;
  std::vector<size_t> writtenAt;
  for (int n = 0; n < types && m.pBarcodeDefs; ++n) {
    const SBarcodeRec* def = m.pBarcodeDefs[n];
    // A type without a definition keeps offset 0 but is still counted below, so the position in
    // the offset table remains the type's number.
    if (!def) continue;
    size_t offset = 0;
    auto same = std::find(written.begin(), written.end(), def);
    if (same != written.end()) {
      offset = writtenAt[static_cast<size_t>(same - written.begin())];
    } else {
      if (dest) {
        std::memcpy(dest + size, def, kBarcodeTypeSize);
        offset = static_cast<size_t>(dest + size - header);
      }
      // Remembered in the size pass too, so both passes find the same duplicates and arrive at the
      // same size. The offsets noted there are 0 and are not used.
      written.push_back(def);
      writtenAt.push_back(offset);
      size += kBarcodeTypeSize;
    }
    if (dest) PutLe64(header + kHdrBarcodeOffsets + 8 * static_cast<size_t>(n), offset);
  }
  if (dest) PutI32(header + kHdrBarcodeCount, types);
  return TRUE;
}

BOOL CDev::WritePictures(BYTE* header, BYTE* dest, size_t& size) {
  const CPrnPictures& pictures = pPrnProp->Pictures;
  // Entries have a fixed length, so the size is known before anything is written.
  size = kPictureSize * static_cast<size_t>(pictures.GetSize());
  if (!dest) return TRUE;
  PutOffset(header + kHdrPicturesOffset, header, dest);
  PutI32(header + kHdrPictureCount, pictures.GetSize());
  for (int i = 0; i < pictures.GetSize(); ++i) {
    const SPrnPicture& p = pictures[i];
    BYTE* e = dest + kPictureSize * static_cast<size_t>(i);
    PutI32(e + kPicTag, 256);
    PutAnsi(e + kPicName, p.szName, 32, 32);
    PutI32(e + kPicId, p.nId);
    PutAnsi(e + kPicPath, p.szPath, 144, 144);
    PutI32(e + kPicWidth, p.nWidth);
    PutI32(e + kPicHeight, p.nHeight);
    PutI32(e + kPicSize, p.nSize);
    PutI32(e + kPicDeletePending, (p.nFlags & 4) ? 1 : 0);
  }
  return TRUE;
}

// The slot's bytes are counted in both passes even though nothing is written into them, which
// keeps the two sizes equal.
BOOL CDev::WriteWidthCallback(BYTE* header, BYTE* dest, size_t& size) {
  // The base device keeps no callback of its own: the field stays 0.
  size = kCallbackSlotSize;
  return TRUE;
}

// Entries differ in length and follow one another without an index; the header knows only the
// first. A reader steps on by the kDfEntrySize of each. They stand in database order, which the
// substitution section relies on for its font numbers.
BOOL CDev::WriteDeviceFonts(BYTE* header, const CFontDatabase* db, BYTE* dest, size_t& size) {
  size = 0;
  if (!db) return TRUE;
  if (dest) {
    PutOffset(header + kHdrFontsOffset, header, dest);
    PutI32(header + kHdrFontCount, db->GetSize());
  }
  for (int i = 0; i < db->GetSize(); ++i) {
    size_t one = 0;
    WriteDeviceFont(header, *(*db)[i], dest ? dest + size : nullptr, one);
    size += one;
  }
  return TRUE;
}

BOOL CDev::WriteDeviceFont(BYTE* header, const SFontDat& f, BYTE* dest, size_t& size) {
  // A count without its array is taken as 0, here and in the fields below, so the size and the
  // contents agree.
  const int mags = f.nMagnifications > 0 && f.pMagnifications ? f.nMagnifications : 0;
  const int widths = f.nWidths > 0 && f.pWidths ? f.nWidths : 0;
  // One magnification takes 8 bytes and one width 2, so a font with 1 magnification and 224 widths
  // adds 8 + 448 bytes to the fixed part.
  size = kDeviceFontSize + 8 * static_cast<size_t>(mags) + 2 * static_cast<size_t>(widths);
  if (!dest) return TRUE;
  BYTE* e = dest;
  const LOGFONTW& lf = f.lf;
  // A cell of 100 with an ascent of 75 has a descent of 25. It is stored as 25 in the Windows
  // field and as -25 where heights are measured from the baseline.
  const int descent = lf.lfHeight - f.Ascent;
  PutI32(e + kDfCjThis, 512);
  PutI32(e + kDfFamilyNameOffset, kDfFamilyName);
  PutI32(e + kDfStyleNameOffset, kDfStyleName);
  PutI32(e + kDfFaceNameOffset, kDfFaceName);
  PutI32(e + kDfUniqueNameOffset, kDfUniqueName);
  e[kDfWinCharSet] = lf.lfCharSet;
  e[kDfWinPitchAndFamily] = lf.lfPitchAndFamily;
  PutLe16(e + kDfWinWeight, static_cast<uint16_t>(lf.lfWeight));
  PutLe32(e + kDfInfo, FontInfoFlags(f));
  PutLe16(e + kDfSelection, lf.lfItalic ? 1 : 0x40);
  PutLe16(e + kDfType, 2);
  // The em is the character height, that is the cell less the internal leading: 100 - 12 = 88.
  PutLe16(e + kDfUnitsPerEm, static_cast<uint16_t>(lf.lfHeight - f.InternalLeading));
  PutLe16(e + kDfWinAscender, static_cast<uint16_t>(f.Ascent));
  PutLe16(e + kDfWinDescender, static_cast<uint16_t>(descent));
  // Each offset starts a group of three 16-bit values: ascender, descender and line gap. Both
  // groups get the same numbers.
  for (size_t at : {size_t{kDfMacAscender}, size_t{kDfTypoAscender}}) {
    PutLe16(e + at, static_cast<uint16_t>(f.Ascent));
    PutLe16(e + at + 2, static_cast<uint16_t>(-descent));
    PutLe16(e + at + 4, static_cast<uint16_t>(f.ExternalLeading));
  }
  PutLe16(e + kDfAveCharWidth, static_cast<uint16_t>(lf.lfWidth));
  PutLe16(e + kDfMaxCharInc, static_cast<uint16_t>(f.nMaxCharWidth));
  PutLe16(e + kDfSubscriptYSize, static_cast<uint16_t>(lf.lfHeight / 2));
  PutLe16(e + kDfSuperscriptYSize, static_cast<uint16_t>(lf.lfHeight / 2));
  PutLe16(e + kDfUnderscoreSize, 1);
  PutLe16(e + kDfUnderscorePosition, static_cast<uint16_t>(-1));
  PutLe16(e + kDfStrikeoutSize, 1);
  PutLe16(e + kDfStrikeoutPosition, static_cast<uint16_t>((f.Ascent - f.InternalLeading) / 2));
  // These byte fields keep only the low 8 bits; the full character range is in the wide fields
  // below.
  e[kDfFirstChar] = static_cast<BYTE>(f.FirstChar);
  e[kDfLastChar] = static_cast<BYTE>(f.LastChar);
  e[kDfDefaultChar] = 32;
  e[kDfBreakChar] = 32;
  PutLe16(e + kDfWcFirstChar, f.FirstChar);
  PutLe16(e + kDfWcLastChar, f.LastChar);
  PutLe16(e + kDfWcDefaultChar, 32);
  PutLe16(e + kDfWcBreakChar, 32);
  PutI32(e + kDfBaseline, 1);
  PutI32(e + kDfAspect, MmToDots(1000, 0));
  PutI32(e + kDfAspect + 4, MmToDots(1000, 1));
  PutI32(e + kDfCaret + 4, 1);
  // The box runs from the ascent down to the negative descent and is as wide as the widest
  // character. Its left edge is not written and stays 0.
  PutI32(e + kDfFontBox + 4, f.Ascent);
  PutI32(e + kDfFontBox + 8, f.nMaxCharWidth);
  PutI32(e + kDfFontBox + 12, -descent);
  e[kDfPanoseProportion] = (lf.lfPitchAndFamily & 1) ? 9 : 0;
  PutWide(e + kDfFamilyName, f.FamilyName, 32, 32);
  PutWide(e + kDfStyleName, f.StyleName, 32, 32);
  PutWide(e + kDfFaceName, lf.lfFaceName, 32, LF_FACESIZE);
  PutWide(e + kDfUniqueName, f.UniqueName, 64, 64);
  PutI32(e + kDfInternalLeading, f.InternalLeading);
  PutI32(e + kDfExternalLeading, f.ExternalLeading);
  PutI32(e + kDfKind, f.nKind);
  // A value outside 0 to 5 is written as 0, in line with FontInfoFlags, which gives it no flags.
  PutI32(e + kDfXFormCaps, f.XFormCaps >= 0 && f.XFormCaps <= 5 ? f.XFormCaps : 0);
  PutI32(e + kDfTranslation, f.Translation);
  PutI32(e + kDfEntrySize, static_cast<int32_t>(size));
  PutI32(e + kDfScaleable, f.bScaleable);
  PutI32(e + kDfMagnificationCount, mags);
  for (size_t i = 0; i < 10; ++i) PutI32(e + kDfParam + 4 * i, f.Param[i]);
  BYTE* tail = e + kDeviceFontSize;
  if (mags > 0) {
    // Offsets inside an entry count from the entry itself, not from the header. The widths follow
    // the magnifications, so with two of them they start 16 bytes further on.
    PutLe64(e + kDfMagnificationsOffset, kDeviceFontSize);
    for (int i = 0; i < mags; ++i) {
      PutI32(tail, f.pMagnifications[i].cx);
      PutI32(tail + 4, f.pMagnifications[i].cy);
      tail += 8;
    }
  }
  if (widths > 0) {
    PutI32(e + kDfFirstWidthChar, f.nFirstWidthChar);
    PutI32(e + kDfWidthCount, widths);
    PutLe64(e + kDfWidthsOffset, static_cast<uint64_t>(tail - e));
    for (int i = 0; i < widths; ++i, tail += 2) PutLe16(tail, f.pWidths[i]);
  }
  return TRUE;
}

// The sets are written in the order of GlyphSets, so the index in a font's kDfTranslation also
// holds within the block.
BOOL CDev::WriteGlyphSets(BYTE* header, const CFontDatabase* db, BYTE* dest, size_t& size) {
  size = 0;
  if (!db) return TRUE;
  if (dest) {
    PutOffset(header + kHdrGlyphSetsOffset, header, dest);
    PutI32(header + kHdrGlyphSetCount, db->GlyphSets.GetSize());
  }
  for (int i = 0; i < db->GlyphSets.GetSize(); ++i) {
    size_t one = 0;
    WriteGlyphSet(header, db->GlyphSets[i], dest ? dest + size : nullptr, one);
    size += one;
  }
  return TRUE;
}

BOOL CDev::WriteGlyphSet(BYTE* header, const _FD_GLYPHSET* gs, BYTE* dest, size_t& size) {
  size = GlyphSetSize(gs);
  if (!dest || !gs) return TRUE;
  // The header and runs as held, then each run's handles, its address replaced by an offset.
  const size_t runs = gs->cRuns;
  const size_t fixed = kGlyphSetHeader + kGlyphRunSize * runs;
  // A set whose stated size cannot even hold its own runs is not written, and with size 0 the next
  // set begins in the same place.
  if (fixed > size) {
    size = 0;
    return TRUE;
  }
  PutLe32(dest + 0, gs->cjThis);
  PutLe32(dest + 4, gs->flAccel);
  PutLe32(dest + 8, gs->cGlyphsSupported);
  PutLe32(dest + 12, gs->cRuns);
  size_t handles = fixed;
  const WCRUN* run = GlyphSetRuns(gs);
  for (size_t r = 0; r < runs; ++r) {
    BYTE* e = dest + kGlyphSetHeader + kGlyphRunSize * r;
    PutLe16(e + 0, run[r].wcLow);
    PutLe16(e + 2, run[r].cGlyphs);
    // A run without handles, or one whose handles would pass the end of the set, keeps 0 in its
    // offset field. Offsets count from the start of the set: after a first run of 3 glyphs the
    // next handles lie 12 bytes further on.
    if (run[r].phg && handles + 4 * size_t{run[r].cGlyphs} <= size) {
      PutLe64(e + 8, handles);
      for (size_t g = 0; g < run[r].cGlyphs; ++g, handles += 4) PutLe32(dest + handles, run[r].phg[g]);
    }
  }
  return TRUE;
}

// Lists the soft fonts first and then the user's font maps. The maps are left out when TrueType
// text is printed as bitmaps. As dmTTOption decides the count, it must be the same in both passes.
BOOL CDev::WriteFontSubstitutions(BYTE* header, BYTE* dest, size_t& size) {
  const CPrnSoftFonts& soft = pPrnProp->SoftFonts;
  const CPrnFontMaps& maps = pPrnProp->FontMaps;
  const bool withMaps = DevModePublic(pDevMode.get())->dmTTOption != DMTT_BITMAP;
  const int count = soft.GetSize() + (withMaps ? maps.GetSize() : 0);
  size = kFontSubstSize * static_cast<size_t>(count);
  if (!dest) return TRUE;
  PutOffset(header + kHdrSubstOffset, header, dest);
  PutI32(header + kHdrSubstCount, count);
  const CFontDatabase* db = pFontDatabase.get();
  BYTE* e = dest;
  for (int i = 0; i < soft.GetSize(); ++i, e += kFontSubstSize) {
    const WCHAR* face = soft[i].lf.lfFaceName;
    PutWide(e + kSubstName, face, 32, LF_FACESIZE);
    // Names the soft font's own place in the database. If it was not loaded the number is 0, which
    // is also the number of the first font.
    PutI32(e + kSubstFont, FindFontByFace(db, face, LF_FACESIZE));
  }
  for (int i = 0; withMaps && i < maps.GetSize(); ++i, e += kFontSubstSize) {
    PutWide(e + kSubstName, maps[i].szWinFace, 32, 32);
    // The entry carries the Windows face as its name and the number of the printer font that
    // replaces it.
    PutI32(e + kSubstFont, FindFontByFace(db, maps[i].szPrinterFont, 32));
  }
  return TRUE;
}

// Entries have a fixed length and hold the device font by name, not by database number.
BOOL CDev::WriteCounterFonts(BYTE* header, BYTE* dest, size_t& size) {
  const CPrnCounterFonts& fonts = pPrnProp->CounterFonts;
  size = kCounterFontSize * static_cast<size_t>(fonts.GetSize());
  if (!dest) return TRUE;
  PutOffset(header + kHdrCounterFontsOffset, header, dest);
  PutI32(header + kHdrCounterFontCount, fonts.GetSize());
  for (int i = 0; i < fonts.GetSize(); ++i) {
    BYTE* e = dest + kCounterFontSize * static_cast<size_t>(i);
    PutWide(e + kCfName, fonts[i].szName, 32, 32);
    PutWide(e + kCfDeviceFont, fonts[i].szDeviceFont, 32, 32);
    PutI32(e + kCfIncrement, fonts[i].nIncrement);
    PutI32(e + kCfRepeat, fonts[i].nRepeat);
  }
  return TRUE;
}

BOOL CDev::WriteHalftoneInfo(BYTE* dest) {
  SHalftoneParams p;
  if (!InitHalftone(&p)) return FALSE;
  // Both methods have a matrix of known length; any other is refused before anything is written.
  if (p.method != kHalftoneOrdered && p.method != kHalftoneErrorDiffusion) return FALSE;
  PutI32(dest + kHtMethod, p.method);
  PutI32(dest + kHtMatrixSize, p.matrixSize);
  const size_t matrixBytes = p.method == kHalftoneOrdered ? 256 : 24;
  // The matrix is read row by row with 16 columns, so byte 35 comes from row 2, column 3. Error
  // diffusion uses only 24 entries, the first row and half of the second.
  for (size_t i = 0; i < matrixBytes; ++i) dest[kHtMatrix + i] = p.matrix[i / 16][i % 16];
  const size_t curves[3] = {kHtRedCurve, kHtGreenCurve, kHtBlueCurve};
  // Each colour has its own gamma, while brightness and contrast are shared by all three curves.
  for (int c = 0; c < 3; ++c) BuildToneCurve(dest + curves[c], p.gamma[c], p.brightness, p.contrast);
  // Entry i holds i / 3. The 768 entries cover every sum of three bytes, and the largest, 765,
  // gives 255.
  for (size_t i = 0; i < 768; ++i) dest[kHtThirds + i] = static_cast<BYTE>(i / 3);
  return TRUE;
}
