// Device text output: a text item laid out in device dots (advances, justification, glyph
// boxes), moved by the page origin, clipped against the printable area, turned into the
// printer's orientation and handed to the device's run output, one run at a time.
#include <algorithm>
#include <string>
#include <vector>

#include "abi/JobErrors.h"
#include "driver/Dev.h"
#include "spool/MeasureFont.h"
#include "spool/TextData.h"
#include "spool/TextMath.h"
#include "util/Orientation.h"

using namespace textmath;

namespace {

bool HasGivenAdvances(const SMeasureFont* measure) { return measure && !measure->IsEmpty(); }

// The ascent the layout hangs the glyphs from: the measuring font's with given advances, else
// the device font's (none: 0).
int LayoutAscent(const SFontDat* font, const SMeasureFont* measure) {
  if (HasGivenAdvances(measure)) return measure->Metrics.tmAscent;
  return font ? font->Ascent : 0;
}

}  // namespace

int CDev::OutputText(STextData* item) {
  if (!item) return 0;
  // Output suppressed: the item is dropped, and what is pending stays pending.
  if (nSuppressCount > 0) return 1;

  int result = 0;
  SCounterData taken;  // the pending counter field, for this call only
  SCounterData* const previousCounter = item->pCounterData;
  if (BuildFontDatabase()) {
    // Special texts first: held for joining, barcode-font text, escape text, counter-font text.
    if (CollectTextItem(item) || OutputBarcodeFontText(item) || OutputEscapeText(item) ||
        HandleCounterFontText(item)) {
      result = 1;
    } else {
      // A pending counter field becomes the item's printer counter for this call.
      if (bCounterFieldPending) {
        taken.nDigits = PendingCounterField.nDigits;
        taken.nPerStep = PendingCounterField.nRepeat;
        taken.nStep = PendingCounterField.nIncrement;
        taken.nRestart = -1;
        item->pCounterData = &taken;
        SPageSerial serial;
        for (const SGlyphData& g : item->Glyphs) serial.strText += static_cast<WCHAR>(g.nChar & 0xFFFF);
        serial.nStep = taken.nStep;
        serial.nPerStep = std::max(taken.nPerStep, 1);
        PageSerials.push_back(serial);
      }
      result = 1;
      if (!item->Glyphs.empty()) {
        const SFontDat* font = nullptr;
        if (item->nKind != kTextKindOwnFont && item->nFontIndex >= 0 && pFontDatabase) font = pFontDatabase->FontAt(item->nFontIndex);
        // A font index the database does not hold names no font: the text cannot print.
        const bool noFont = item->nKind != kTextKindOwnFont && item->nFontIndex >= 0 && !font;
        SMeasureFont measure;
        if (item->nKind == kTextKindOwnFont)
          measure.FromMetrics(item->LogFont, item->nHeight, item->nAscent, item->nDescent, item->nAveWidth);

        if (noFont || !ComputeGlyphAdvances(item, font, &measure) || !ComputeGlyphBoxes(item, font, &measure) ||
            !OffsetTextToPage(item) || !ClipTextToPrintable(item, font, &measure) || !RotateTextToPage(item)) {
          result = 0;
        } else {
          const size_t n = item->Glyphs.size();
          std::string text8(n, '\0');
          std::u16string text16(n, u'\0');
          for (size_t i = 0; i < n; ++i) {
            text8[i] = static_cast<char>(item->Glyphs[i].nChar & 0xFF);
            text16[i] = static_cast<char16_t>(item->Glyphs[i].nChar & 0xFFFF);
          }
          item->strText = CStringW(std::u16string_view(text16));

          // A text is never cut: one with a glyph off the label (the print offsets may have
          // moved it there) is not printed without it.
          const bool cut = (font || item->nKind == kTextKindOwnFont) &&
                           std::any_of(item->Glyphs.begin(), item->Glyphs.end(), [](const SGlyphData& g) { return !g.bVisible; });
          if (cut) {
            RECT box = {};
            GetGlyphRunRect(box, item, 0, static_cast<int>(n));
            RefuseOffPrintableArea(box, QuotedItem(u"the text", text16));
            result = 0;
          }
          // Only the first stretch of visible glyphs prints.
          size_t start = 0;
          while (start < n && !item->Glyphs[start].bVisible) ++start;
          size_t end = start;
          while (end < n && item->Glyphs[end].bVisible) ++end;

          if (!cut && (font || item->nKind == kTextKindOwnFont)) {
            size_t runStart = start;
            for (size_t i = start; i < end; ++i) {
              if (!item->Glyphs[i].bBreakAfter && i + 1 != end) continue;
              const int first = static_cast<int>(runStart);
              const int count = static_cast<int>(i + 1 - runStart);
              RECT box = {};
              GetGlyphRunRect(box, item, first, count);
              // A run the device fails to draw does not stop the others.
              if (DeviceLogFontText(item, font, &measure, text8.c_str(), text16.c_str(), &box, first, count) &&
                  !IsBlankRange(item, text16.c_str(), first, count))
                NotePageInk();
              runStart = i + 1;
            }
          }
        }
      }
    }
  }
  // The pending counter field and the date-font selection apply to one object only.
  item->pCounterData = previousCounter;
  ClearPendingFieldData();
  return result;
}

int CDev::ComputeGlyphAdvances(STextData* item, const SFontDat* font, SMeasureFont* measure) {
  std::vector<SGlyphData>& glyphs = item->Glyphs;
  if (glyphs.empty()) return item->nJustification == 1 || item->nJustification == 2;
  const bool given = HasGivenAdvances(measure);
  const int quadrant = Quadrant(item->nQuadrant);

  // Glyph tops one or two dots above the page edge move down by 2.
  if (quadrant == 0) {
    const int ascent = LayoutAscent(font, measure);
    const int d = Sub(glyphs[0].Position.y, Scale(ascent, item->Scale.y, item->ScaleBase.y));
    if (d == -2 || d == -1) {
      if (item->nJustification == 2) {
        for (SGlyphData& g : glyphs) g.Position.y = Add(g.Position.y, 2);
      } else {
        glyphs[0].Position.y = Add(glyphs[0].Position.y, 2);
      }
    }
  }

  for (SGlyphData& g : glyphs) {
    if (given || !font)
      g.nWidth = g.nAdvance;
    else
      g.nWidth = GetCharAdvance(g.nChar, *font, item->nFontIndex, CSize(item->Scale.x, item->Scale.y),
                                CSize(item->Magnification.x, item->Magnification.y))
                     .cx;
    g.bBreakAfter = 0;
  }

  if (item->nJustification != 1 && item->nJustification != 2) return 0;

  // Positions follow in sixteenths of a dot so that rounding does not accumulate.
  POINT p = {Mul(glyphs[0].Position.x, 16), Mul(glyphs[0].Position.y, 16)};
  for (size_t i = 0; i + 1 < glyphs.size(); ++i) {
    SIZE step = {glyphs[i].nWidth, 0};
    OrientSize(step, quadrant);
    p.x = Add(p.x, step.cx);
    p.y = Add(p.y, step.cy);
    const POINT q = {SixteenthsToDots(p.x), SixteenthsToDots(p.y)};
    if (item->nJustification == 1) {
      glyphs[i + 1].Position = q;
      continue;
    }
    const POINT g = glyphs[i + 1].Position;
    const int gap = VectorLength(Sub(q.x, g.x), Sub(q.y, g.y));
    const bool blank = glyphs[i].nChar == 32 || glyphs[i + 1].nChar == 32;
    if (gap > 2 && blank && AdjustSpaceAdvances(item, font, static_cast<int>(i), gap)) {
      // The run restarts at the given position.
      glyphs[i].bBreakAfter = 1;
      p = POINT{Mul(g.x, 16), Mul(g.y, 16)};
    } else {
      glyphs[i + 1].Position = q;
    }
  }
  return 1;
}

int CDev::AdjustSpaceAdvances(STextData*, const SFontDat*, int, int) { return 1; }

int CDev::ComputeGlyphBoxes(STextData* item, const SFontDat* font, SMeasureFont* measure) {
  const bool given = HasGivenAdvances(measure);
  const int quadrant = Quadrant(item->nQuadrant);
  const int ascent = LayoutAscent(font, measure);
  POINT offset = {0, Neg(ascent)};
  if (!given) {
    offset.x = Scale(offset.x, item->Scale.x, item->ScaleBase.x);
    offset.y = Scale(offset.y, item->Scale.y, item->ScaleBase.y);
  }
  OrientPoint(offset, quadrant);

  for (SGlyphData& g : item->Glyphs) {
    const POINT corner = AddPoint(g.Position, offset);
    SIZE size16 = {g.nAdvance, 0};
    if (given) {
      size16 = SIZE{g.nAdvance, Mul(measure->Metrics.tmHeight, 16)};
    } else if (font) {
      size16 = GetCharAdvance(g.nChar, *font, item->nFontIndex, CSize(item->Scale.x, item->Scale.y),
                              CSize(item->Magnification.x, item->Magnification.y));
    }
    const SIZE size = {SixteenthsToDots(size16.cx), SixteenthsToDots(size16.cy)};
    MakeOrientedRect(g.Box, corner, size, quadrant);
  }
  return 1;
}

int CDev::OffsetTextToPage(STextData* item) {
  const POINT o = PageOrigin;
  auto move = [o](RECT& r) {
    r.left = Add(r.left, o.x);
    r.right = Add(r.right, o.x);
    r.top = Add(r.top, o.y);
    r.bottom = Add(r.bottom, o.y);
  };
  move(item->CellBox);
  for (SGlyphData& g : item->Glyphs) {
    g.Position = AddPoint(g.Position, o);
    move(g.Box);
  }
  return 1;
}

int CDev::RotateTextToPage(STextData* item) {
  const int rotation = nPageRotation;
  item->nQuadrant = Quadrant(Add(item->nQuadrant, rotation));
  OrientRectInFrame(item->CellBox, rotation, PrintableSize);
  for (SGlyphData& g : item->Glyphs) {
    OrientRectInFrame(g.Box, rotation, PrintableSize);
    OrientPointInFrame(g.Position, rotation, PrintableSize);
  }
  return 1;
}

int CDev::ClipTextToPrintable(STextData* item, const SFontDat* font, SMeasureFont*) {
  // The model may let the printer's own fonts run past the printable area.
  if (font && font->nKind >= kFontKindResident && font->nKind <= kFontKindSoft && pModel &&
      (pModel->dwFontFlags & 0x400) != 0) {
    for (SGlyphData& g : item->Glyphs) g.bVisible = 1;
    return 1;
  }
  const RECT bounds = {Sub(PrintableRect.left, 3), Sub(PrintableRect.top, 3), Add(PrintableRect.right, 3),
                       Add(PrintableRect.bottom, 3)};
  ClipRect(item->CellBox, bounds);
  for (SGlyphData& g : item->Glyphs) g.bVisible = ClipRect(g.Box, bounds) == CLIPRECT_INSIDE ? 1 : 0;
  return 1;
}

int CDev::GetGlyphRunRect(RECT& rect, const STextData* item, int first, int count) {
  rect = RECT{};
  const int n = static_cast<int>(item->Glyphs.size());
  if (first < 0 || first >= n || count < 1) return 0;
  const int last = count > n - first ? n : first + count;
  rect = item->Glyphs[first].Box;
  for (int i = first + 1; i < last; ++i) rect = Union(rect, item->Glyphs[i].Box);
  return IsEmptyRect(rect) ? 0 : 1;
}

int CDev::IsBlankRange(const STextData*, LPCWSTR text, int first, int count) {
  if (count <= 0) return 1;
  if (!text || first < 0) return 0;
  // The text ends at its NUL: nothing past it is read.
  for (int i = 0; i < first; ++i)
    if (text[i] == 0) return 0;
  for (int i = 0; i < count; ++i)
    if (text[first + i] != 32) return 0;
  return 1;
}

int CDev::DeviceLogFontText(STextData*, const SFontDat*, SMeasureFont*, const char*, LPCWSTR, RECT*, int, int) {
  return 1;
}

int CDev::DeviceFontText(STextData*, const SFontDat*, const char*, LPCWSTR, RECT*, int, int) { return 1; }
