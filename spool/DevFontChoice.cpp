// Text items the device builds itself for objects that ask for text by a logical font
// (counters, text fields, escape texts, barcode texts): the device font whose face matches and
// whose size comes closest at a scale the font allows, the glyphs of the text, its extent, its
// printing through the ordinary text output, and the font's metrics at the item's scale.
#include <cstdint>
#include <cstdlib>

#include "abi/JobErrors.h"
#include "driver/Dev.h"
#include "driver/DrvPrivateDevMode.h"
#include "driver/EventLog.h"
#include "driver/PrnProp.h"
#include "spool/MeasureFont.h"
#include "spool/TextData.h"
#include "spool/TextMath.h"

using namespace textmath;

namespace {

constexpr int kUnity = 4096;

int ClampToInt(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int>(v);
}

// The integer magnification that brings a font dimension nearest to the wanted one, at least 1;
// 1 for a font without that dimension.
int NearestMagnification(int wanted, int fontSize) {
  if (fontSize <= 0) return 1;
  const int64_t m = (static_cast<int64_t>(wanted) + fontSize / 2) / fontSize;
  return m < 1 ? 1 : ClampToInt(m);
}

// The scale (4096 = 1.0) that brings a font dimension to the wanted one; 1.0 for a font without
// that dimension.
int ScaleTo(int wanted, int fontSize) { return fontSize == 0 ? kUnity : MulDiv(wanted, kUnity, fontSize); }

struct SChoice {
  POINT Magnification = {1, 1};
  POINT Scale = {kUnity, kUnity};
  int nQuadrant = 0;
};

SChoice ChooseTransform(const SFontDat& f, int w, int h, int escapement) {
  SChoice c;
  const int fw = f.lf.lfWidth, fh = f.lf.lfHeight;
  switch (f.XFormCaps) {
    case XFormMagnRot90:
      c.Magnification = {NearestMagnification(w, fw), NearestMagnification(h, fh)};
      c.Scale = {ClampToInt(int64_t{c.Magnification.x} * kUnity), ClampToInt(int64_t{c.Magnification.y} * kUnity)};
      c.nQuadrant = RotationQuadrant(escapement);
      break;
    case XFormScaleRot90:
    case XFormScale:
      c.Scale = {ScaleTo(w, fw), ScaleTo(h, fh)};
      c.nQuadrant = f.XFormCaps == XFormScaleRot90 ? RotationQuadrant(escapement) : 0;
      break;
    case XFormScaleIsoRot90:
    case XFormScaleIso: {
      const int s = ScaleTo(h, fh);
      c.Scale = {s, s};
      c.nQuadrant = f.XFormCaps == XFormScaleIsoRot90 ? RotationQuadrant(escapement) : 0;
      break;
    }
    default:  // XFormNone and values outside the known ones
      break;
  }
  return c;
}

}  // namespace

int CDev::ChooseDeviceFont(STextData* item, const LOGFONTW* wanted) {
  if (!BuildFontDatabase()) return 0;
  int bestFont = 0;
  SChoice best;
  uint64_t bestCost = 2147483647;

  const int fonts = pFontDatabase ? static_cast<int>(pFontDatabase->GetSize()) : 0;
  for (int i = 0; i < fonts; ++i) {
    const SFontDat* f = pFontDatabase->FontAt(i);
    if (!f) continue;
    if (QvCompareNoCaseN(f->lf.lfFaceName, wanted->lfFaceName, LF_FACESIZE) != 0) continue;

    const int fh = f->lf.lfHeight;
    int h = wanted->lfHeight;
    if (h < 0) {
      // A character height: the font's cell height over its character height.
      const int charHeight = Sub(fh, f->InternalLeading);
      h = charHeight == 0 ? Neg(h) : MulDiv(Neg(h), fh, charHeight);
    } else if (h == 0) {
      h = fh;
    }
    const int w = wanted->lfWidth > 0 ? wanted->lfWidth : (fh == 0 ? f->lf.lfWidth : MulDiv(f->lf.lfWidth, h, fh));

    const SChoice c = ChooseTransform(*f, w, h, wanted->lfEscapement);
    const int achieved = MulDiv(fh, c.Scale.y, kUnity);
    const uint64_t cost = static_cast<uint64_t>(std::llabs(int64_t{achieved} - h)) * 10 +
                          static_cast<uint64_t>(int64_t{c.Magnification.y} - 1) * 20;
    if (cost < bestCost) {
      bestCost = cost;
      bestFont = i;
      best = c;
    }
  }

  item->nFontIndex = bestFont;
  item->Magnification = best.Magnification;
  item->Scale = best.Scale;
  item->ScaleBase = POINT{kUnity, kUnity};
  item->nQuadrant = best.nQuadrant;
  item->nAttribute = 0;
  item->nItalic = wanted->lfItalic != 0 ? 1 : 0;
  item->nBold = wanted->lfWeight > 550 ? 1 : 0;
  item->nTextColor = 0;
  item->nBackColor = 0xffffff;
  item->pCounterData = nullptr;
  return 1;
}

int CDev::MapItemFace(LOGFONTW& font, LPCWSTR item) {
  if (!BuildFontDatabase()) return 0;
  auto isPrinterFont = [&](const WCHAR* face) {
    const int fonts = pFontDatabase ? static_cast<int>(pFontDatabase->GetSize()) : 0;
    for (int i = 0; i < fonts; ++i)
      if (const SFontDat* f = pFontDatabase->FontAt(i); f && QvCompareNoCaseN(f->lf.lfFaceName, face, LF_FACESIZE) == 0)
        return true;
    return false;
  };
  if (font.lfFaceName[0] != 0 && isPrinterFont(font.lfFaceName)) return 1;
  // A face the printer lacks prints as its font mapping says, as the application's texts in it
  // do; a document that prints TrueType as graphics maps none, and a text field or counter is
  // never drawn as graphics here.
  const bool mapped = DevModePublic(pDevMode.get())->dmTTOption != DMTT_BITMAP;
  const CPrnFontMaps& maps = pPrnProp->FontMaps;
  for (int i = 0; mapped && font.lfFaceName[0] != 0 && i < maps.GetSize(); ++i) {
    if (QvCompareNoCaseN(maps[i].szWinFace, font.lfFaceName, LF_FACESIZE) != 0 || !isPrinterFont(maps[i].szPrinterFont))
      continue;
    lstrcpynW(font.lfFaceName, maps[i].szPrinterFont, LF_FACESIZE);
    return 1;
  }
  LogDriverEvent(TRUE,
                 u"%s asks for the face \"%s\", which is no font of the printer and which its font mapping does not "
                 u"map: the job is not printed",
                 item, font.lfFaceName);
  FailJob(QV_ERROR_UNKNOWN_FACE);
  return 0;
}

int CDev::SetTextGlyphs(STextData* item, LPCWSTR text, int count, POINT position) {
  if (!BuildFontDatabase()) return 0;
  const SFontDat* font = item->nFontIndex >= 0 && pFontDatabase ? pFontDatabase->FontAt(item->nFontIndex) : nullptr;

  SMeasureFont measure;
  if (item->LogFont.lfFaceName[0] != 0) measure.Create(item->LogFont);

  // Never more glyphs than the text has characters before its end.
  int length = 0;
  if (text) {
    const int limit = count < 1 ? INT32_MAX : count;
    while (length < limit && text[length] != 0) ++length;
  }

  item->CellBox = RECT{};
  item->nJustification = 1;
  item->Glyphs.assign(static_cast<size_t>(length), SGlyphData{});
  if (!item->Glyphs.empty()) item->Glyphs[0].Position = position;
  for (int i = 0; i < length; ++i) {
    SGlyphData& g = item->Glyphs[static_cast<size_t>(i)];
    const WORD ch = static_cast<WORD>(text[i]);
    const DWORD code = font ? TranslateChar(ch, *font) : ch;
    g.nChar = static_cast<int>(code);
    if (!measure.IsEmpty()) {
      SMeasureABC abc;
      measure.GetABCWidths(code, code, &abc);
      g.nAdvance = Mul(Add(Add(abc.A, abc.B), abc.C), 16);
    }
  }
  return 1;
}

void CDev::GetTextExtent(SIZE& out, STextData* item) {
  out = SIZE{0, 0};
  if (!BuildFontDatabase()) return;
  const SFontDat* font = item->nFontIndex >= 0 && pFontDatabase ? pFontDatabase->FontAt(item->nFontIndex) : nullptr;
  if (!ComputeGlyphAdvances(item, font, nullptr) || !ComputeGlyphBoxes(item, font, nullptr)) return;
  RECT r = {};
  GetGlyphRunRect(r, item, 0, static_cast<int>(item->Glyphs.size()));
  out = SIZE{Sub(r.right, r.left), Sub(r.bottom, r.top)};
}

int CDev::PrintTextItem(STextData* item) {
  // The item prints directly: held-text collection leaves it alone.
  struct SDirect {
    STextData* item;
    int saved;
    ~SDirect() { item->bDirect = saved; }
  } direct{item, item->bDirect};
  item->bDirect = 1;
  return OutputText(item);
}

void CDev::GetDeviceFontMetrics(const STextData* item, TEXTMETRICW& out) {
  out = TEXTMETRICW{};
  const SFontDat* f = item->nFontIndex >= 0 && pFontDatabase ? pFontDatabase->FontAt(item->nFontIndex) : nullptr;
  if (!f) return;
  const int sx = item->Scale.x, sy = item->Scale.y;
  out.tmHeight = MulDiv(f->lf.lfHeight, sy, kUnity);
  out.tmAscent = MulDiv(f->Ascent, sy, kUnity);
  out.tmDescent = Sub(out.tmHeight, out.tmAscent);
  out.tmInternalLeading = MulDiv(f->InternalLeading, sy, kUnity);
  out.tmExternalLeading = MulDiv(f->ExternalLeading, sy, kUnity);
  out.tmAveCharWidth = MulDiv(f->lf.lfWidth, sx, kUnity);
  out.tmMaxCharWidth = MulDiv(f->nMaxCharWidth, sx, kUnity);
  out.tmWeight = f->lf.lfWeight;
  out.tmOverhang = 0;
  out.tmDigitizedAspectX = MmToDots(2540, 0);
  out.tmDigitizedAspectY = MmToDots(2540, 1);
  out.tmFirstChar = f->FirstChar;
  out.tmLastChar = f->LastChar;
  out.tmDefaultChar = 32;
  out.tmBreakChar = 32;
  out.tmItalic = f->lf.lfItalic;
  out.tmUnderlined = f->lf.lfUnderline;
  out.tmStruckOut = f->lf.lfStrikeOut;
  out.tmPitchAndFamily = static_cast<BYTE>((f->lf.lfPitchAndFamily & 0xF0) | (f->bVariablePitch ? 1 : 0));
  out.tmCharSet = f->lf.lfCharSet;
}
