// The engine-bound device's resident fonts: the engine's font list enumerated on a context of
// its own and turned into resident-font records, with the width tables of proportional fonts and
// the magnifications of raster fonts; and the character advances of device fonts.
#include "engine/DevVXFonts.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/DevVX.h"
#include "engine/LumoraDriverEngine.h"

namespace {

// Upper bound on the width table of one font; characters past the first 256 of its range are not
// measured.
constexpr int kMaxEngineWidths = 256;
constexpr int kMaxEngineMagnifications = 4;

// Runs a device handler for an engine callback and keeps a memory exception from passing through
// the engine's own frames. The failure is kept in m_enumOutOfMemory and 0 is returned to stop the
// enumeration; LoadResidentFonts throws again later. While the flag is set, further callbacks
// return 0 at once, so a failure inside a per-face pass also ends the family pass around it.
template <class F>
int Guarded(void* context, F f) {
  auto* dev = static_cast<CDevVX*>(context);
  if (!dev || dev->m_enumOutOfMemory) return 0;
  try {
    return f(dev);
  } catch (const CMemoryException&) {
    dev->m_enumOutOfMemory = true;
    return 0;
  }
}

}  // namespace

int EnumFontFamilyCallback(const ENUMLOGFONTEXW* font, const TEXTMETRICW* metrics, int fontType, void* context) {
  return Guarded(context, [&](CDevVX* dev) { return dev->OnEnumFontFamily(font, metrics, fontType); });
}

int EnumFontCallback(const ENUMLOGFONTEXW* font, const TEXTMETRICW* metrics, int fontType, void* context) {
  return Guarded(context, [&](CDevVX* dev) { return dev->OnEnumFont(font, metrics, fontType); });
}

// Without bEnumerateDeviceFonts only the target database is remembered, and neither engine nor
// database is checked. Otherwise hFontContext and pFontTarget must be set before EnumFontsW,
// because the callbacks receive only the device and read both from it.
BOOL CDevVX::LoadResidentFonts(CFontDatabase* database) {
  if (!pModel->bEnumerateDeviceFonts) {
    pFontTarget = database;
    return TRUE;
  }
  if (!pEngine || !database) return FALSE;
  std::vector<BYTE> engine = MakeEngineDevMode();
  SEngineDeviceInfo info;
  hFontContext = OpenEngineContext(engine.data(), info, u"LPT1");
  if (!hFontContext) return FALSE;
  SetEngineCountry(hFontContext, nullptr);
  pFontTarget = database;
  m_enumOutOfMemory = false;
  pEngine->EnumFontsW(hFontContext, nullptr, EnumFontFamilyCallback, this);
  CloseEngineContext(hFontContext);
  hFontContext = 0;
  // Thrown only after the context is closed, so the failure does not leak it.
  if (m_enumOutOfMemory) {
    m_enumOutOfMemory = false;
    AfxThrowMemoryException();
  }
  return TRUE;
}

// A scalable font becomes one record directly; a raster face starts a nested enumeration on the
// same context, which yields one record per size. Returning 1 keeps the enumeration going, even
// for an entry without data.
int CDevVX::OnEnumFontFamily(const ENUMLOGFONTEXW* font, const TEXTMETRICW* metrics, int fontType) {
  if (!font || !metrics) return 1;
  if (fontType & RASTER_FONTTYPE) {
    // Each size of a raster face comes from the pass over that face.
    WCHAR face[LF_FACESIZE];
    std::memcpy(face, font->elfLogFont.lfFaceName, sizeof(face));
    face[LF_FACESIZE - 1] = 0;
    if (pEngine) pEngine->EnumFontsW(hFontContext, face, EnumFontCallback, this);
  } else {
    AddEngineFont(font, metrics, fontType);
  }
  return 1;
}

int CDevVX::OnEnumFont(const ENUMLOGFONTEXW* font, const TEXTMETRICW* metrics, int fontType) {
  if (font && metrics) AddEngineFont(font, metrics, fontType);
  return 1;
}

void CDevVX::AddEngineFont(const ENUMLOGFONTEXW* font, const TEXTMETRICW* metrics, int fontType) {
  if (!font || !metrics || !pFontTarget) return;
  // Only fonts reported with character set 0 (ANSI_CHARSET) become records.
  if (font->elfLogFont.lfCharSet != 0) return;
  SFontDatPtr record = MakeFontDat();
  record->nKind = kFontKindResident;
  SFontDatKeys keys;
  FillEngineFont(font, metrics, fontType, pFontTarget, *record, keys);
  if (!CompleteFontDescription(pFontTarget, *record, keys)) return;
  SFontDat* added = record.get();
  // The record stays owned here until Add has returned, so an exception frees it; release() then
  // leaves it to the database.
  QvGuardAllocation([&] { return pFontTarget->Add(added); });
  record.release();
}

void CDevVX::FillEngineFont(const ENUMLOGFONTEXW* font, const TEXTMETRICW* metrics, int fontType,
                            CFontDatabase* database, SFontDat& out, SFontDatKeys& keys) {
  const LOGFONTW& lf = font->elfLogFont;
  const TEXTMETRICW& tm = *metrics;
  const bool scalable = (fontType & RASTER_FONTTYPE) == 0;
  // A scalable font's metrics are given per 1000 of its height.
  auto scaled = [&](int m) { return scalable ? MulDivSat(m, tm.tmHeight, 1000) : m; };

  out.bScaleable = scalable ? 1 : 0;
  keys.Set(kKeyScaleable);

  LOGFONTW selected = lf;
  selected.lfWidth = scaled(tm.tmAveCharWidth);
  // GetTextExtW below measures with the font selected in the context, so this has to come first.
  if (pEngine) pEngine->SelectFontW(hFontContext, &selected);

  // A proportional font (bit 0 of the pitch clear) is measured character by character.
  std::vector<WORD> widths;
  if (!(tm.tmPitchAndFamily & 1) && tm.tmLastChar >= tm.tmFirstChar && pEngine) {
    // A range of 32 to 255 gives 224 entries; entry i belongs to character tmFirstChar + i.
    const int count = std::min(static_cast<int>(tm.tmLastChar) - tm.tmFirstChar + 1, kMaxEngineWidths);
    QvGuardAllocation([&] { widths.resize(static_cast<size_t>(count)); });
    for (int i = 0; i < count; ++i) {
      const WCHAR ch = static_cast<WCHAR>(tm.tmFirstChar + i);
      // The low 16 bits of the extent hold the width.
      widths[static_cast<size_t>(i)] =
          static_cast<WORD>(static_cast<uint32_t>(pEngine->GetTextExtW(hFontContext, &ch, 1)) & 0xFFFF);
    }
  }
  const bool hasTable = !widths.empty();

  SetFontFromMetrics(out, keys, lf, tm, hasTable, scaled);
  out.XFormCaps = scalable ? XFormScaleIsoRot90 : XFormMagnRot90;
  keys.Set(kKeyXFormCaps);

  if (hasTable && database) {
    // The widths vector ends with this method, so the record must point to the database's copy.
    out.pWidths = database->CopyBlock(widths.data(), widths.size());
    out.nWidths = static_cast<int>(widths.size());
    out.nFirstWidthChar = tm.tmFirstChar;
    keys.Set(kKeyWidthTable);
  }

  if (!scalable && database) {
    const int xMask = pEngine ? pEngine->GetDrvCaps(hFontContext, ENGINE_CAPS_FONTS, 2) : 0;
    const int yMask = pEngine ? pEngine->GetDrvCaps(hFontContext, ENGINE_CAPS_FONTS, 3) : 0;
    CSize pairs[kMaxEngineMagnifications];
    int count = 0;
    // At most four rounds, so pairs cannot overflow; the first -1 from either mask ends the list.
    for (int j = 1; j <= kMaxEngineMagnifications; ++j) {
      const int y = GetNthCapValue(yMask, j);
      if (y == -1) break;
      const int x = GetCapValueAtMost(xMask, y);
      if (x == -1) break;
      pairs[count++] = CSize(x, y);
    }
    // A raster font has at least the 1 by 1 magnification, also when there is no engine and both
    // masks are 0.
    if (count == 0) pairs[count++] = CSize(1, 1);
    out.pMagnifications = database->CopyBlock(pairs, static_cast<size_t>(count));
    out.nMagnifications = count;
    keys.Set(kKeyMagnifications);
  }
}

// The advance follows from the character, the font record and the scale alone; fontIndex and
// magnification do not affect it.
CSize CDevVX::GetCharAdvance(int ch, const SFontDat& font, int fontIndex, CSize scale, CSize magnification) {
  return ComputeCharAdvance(ch, font, scale);
}
