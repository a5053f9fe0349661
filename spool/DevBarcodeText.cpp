// The human-readable text of a barcode laid out in the printer's own fonts: the digit groups of
// EAN-8, EAN-13, UPC-A and UPC-E at their module positions (with the check digit the printer
// adds when the data leaves it out), and for every other type one line centred across the
// symbol, from the record's human-readable characters or else its data. Each segment is centred in
// its rectangle of the symbol's frame, turned with the symbol and printed as a text item.
#include <algorithm>
#include <cstdint>
#include <string>

#include "driver/Dev.h"
#include "spool/TextData.h"
#include "spool/TextMath.h"
#include "util/Orientation.h"

using namespace textmath;

namespace {

bool AllDigits(const std::u16string& text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

// The modulo-10 check digit of EAN and UPC: weights 3 and 1 from the rightmost digit.
char16_t CheckDigit(const std::u16string& digits) {
  int sum = 0, weight = 3;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it, weight = 4 - weight) sum += (*it - u'0') * weight;
  return static_cast<char16_t>(u'0' + (10 - sum % 10) % 10);
}

// UPC-E's number system and six digits expanded to the eleven digits of UPC-A, over which its
// check digit is computed.
std::u16string ExpandUpcE(const std::u16string& d) {
  const char16_t s = d[0], d1 = d[1], d2 = d[2], d3 = d[3], d4 = d[4], d5 = d[5], d6 = d[6];
  const std::u16string zeros4(4, u'0'), zeros5(5, u'0');
  if (d6 <= u'2') return std::u16string{s, d1, d2, d6} + zeros4 + std::u16string{d3, d4, d5};
  if (d6 == u'3') return std::u16string{s, d1, d2, d3} + zeros5 + std::u16string{d4, d5};
  if (d6 == u'4') return std::u16string{s, d1, d2, d3, d4} + zeros5 + std::u16string{d5};
  return std::u16string{s, d1, d2, d3, d4, d5} + zeros4 + std::u16string{d6};
}

struct SDigitGroup {
  int nFrom, nTo;  // narrow modules from the symbol's left edge, both included
  int nFirst, nCount;
};

// The wanted font turned with the symbol, so that a font that can turn is chosen at that angle.
LOGFONTW TurnedFont(const LOGFONTW& font, int quadrant) {
  LOGFONTW lf = font;
  lf.lfEscapement = lf.lfOrientation = quadrant * 900;
  return lf;
}

}  // namespace

int CDev::LayoutHumanReadable(const SBarcodeJob& job, const LOGFONTW* font, int options) {
  if (!job.Rec.bHumanReadable) return 1;
  switch (job.Rec.bType) {
    case 20: case 23: case 26: case 29:
      return LayoutEanUpcText(job, font, options);
    default:
      return LayoutBarcodeText(job, font, options);
  }
}

int CDev::LayoutEanUpcText(const SBarcodeJob& job, const LOGFONTW* font, int options) {
  static constexpr SDigitGroup kEan8[] = {{4, 31, 0, 4}, {37, 64, 4, 4}};
  static constexpr SDigitGroup kEan13[] = {{-11, -4, 0, 1}, {4, 45, 1, 6}, {51, 92, 7, 6}};
  static constexpr SDigitGroup kUpcA[] = {{-8, -3, 0, 1}, {11, 45, 1, 5}, {51, 85, 6, 5}, {97, 102, 11, 1}};
  static constexpr SDigitGroup kUpcE[] = {{-9, -4, 0, 1}, {4, 45, 1, 6}, {53, 58, 7, 1}};
  const SBarcodeRec& rec = job.Rec;
  const SDigitGroup* groups = nullptr;
  size_t groupCount = 0;
  switch (rec.bType) {
    case 20: groups = kEan8, groupCount = std::size(kEan8); break;
    case 23: groups = kEan13, groupCount = std::size(kEan13); break;
    case 26: groups = kUpcA, groupCount = std::size(kUpcA); break;
    case 29: groups = kUpcE, groupCount = std::size(kUpcE); break;
    default: return 0;
  }
  if (!font || rec.bNarrow == 0) return 0;
  const int quadrant = Quadrant(RotationQuadrant(rec.nRotation));
  STextData item;
  const LOGFONTW wanted = TurnedFont(*font, quadrant);
  if (!ChooseDeviceFont(&item, &wanted)) return 0;

  std::u16string digits;
  for (int i = 0; job.pData && i < job.nData; ++i) digits.push_back(static_cast<char16_t>(job.pData[i]));
  // The printer completes the symbol with its check digit; the text shows it too.
  if (static_cast<int>(digits.size()) == GetBarcodeDataLength(rec.bType, FALSE) && AllDigits(digits))
    digits.push_back(CheckDigit(rec.bType == 29 ? ExpandUpcE(digits) : digits));

  TEXTMETRICW tm;
  GetDeviceFontMetrics(&item, tm);
  const int n = rec.bNarrow;
  const int top = (options & kHumanReadableAbove) ? Neg(tm.tmAscent) : static_cast<int>(rec.nHeight);
  const int bottom = Add(top, tm.tmAscent);
  const POINT origin{rec.nX, rec.nY};
  int result = 1, printed = 0;
  for (size_t g = 0; g < groupCount; ++g) {
    const SDigitGroup& group = groups[g];
    if (group.nFirst >= static_cast<int>(digits.size())) continue;
    const int count = std::min<int>(group.nCount, static_cast<int>(digits.size()) - group.nFirst);
    const RECT rect{group.nFrom * n, top, (group.nTo + 1) * n, bottom};
    STextData segment;
    segment.CopyFrom(item);
    if (!OutputBarcodeTextPart(&segment, reinterpret_cast<LPCWSTR>(digits.c_str()) + group.nFirst, count, rect, origin,
                               quadrant))
      result = 0;
    ++printed;
  }
  return printed > 0 ? result : 0;
}

int CDev::LayoutBarcodeText(const SBarcodeJob& job, const LOGFONTW* font, int options) {
  const SBarcodeRec& rec = job.Rec;
  const SBarcodeExtra& extra = job.Extra;
  if (!font || rec.bNarrow == 0) return 0;
  const int type = rec.bType;
  std::u16string text;
  if (extra.bHas24 && extra.pBlock24) {
    // The record's own human-readable characters, within the span the block's length gives.
    const int64_t count = GetBlockInt(extra.Block24, kBlock24HumanCount);
    const int64_t offset = GetBlockInt(extra.Block24, kBlock24HumanOffset);
    const int64_t span = GetBlockWord(extra.Block24, kBlock24OwnLength);
    if (count > 0 && offset >= 0 && offset + 2 * count <= span) {
      std::u16string given;
      for (int64_t i = 0; i < count; ++i) {
        const BYTE* at = extra.pBlock24 + offset + 2 * i;
        given.push_back(static_cast<char16_t>(at[0] | (at[1] << 8)));
      }
      // The Code 128 family lists its check character last; it is not shown.
      switch (type) {
        case 9: case 10: case 11: case 36: case 37: case 38: case 47: case 48:
          given.pop_back();
          break;
        default:
          break;
      }
      for (char16_t c : given)
        if (c >= 32 && c <= 127) text.push_back(c);
    }
  } else {
    int first = 0, last = job.pData ? job.nData : 0;
    // These types carry one character before and after their data, which the printer drops.
    switch (type) {
      case 8: case 9: case 10: case 36: case 39: case 47: case 63:
        if (last - first >= 2) ++first, --last;
        break;
      default:
        break;
    }
    for (int i = first; i < last; ++i) text.push_back(static_cast<char16_t>(job.pData[i]));
  }
  if (text.empty()) return 0;

  const int quadrant = Quadrant(RotationQuadrant(rec.nRotation));
  STextData item;
  const LOGFONTW wanted = TurnedFont(*font, quadrant);
  if (!ChooseDeviceFont(&item, &wanted)) return 0;
  TEXTMETRICW tm;
  GetDeviceFontMetrics(&item, tm);
  // Room for descenders only where the type's characters can have them.
  bool descenders = MayHaveDescenders(type) != 0;
  if (descenders && (options & kHumanReadableTestText))
    descenders = text.find(u'g') != std::u16string::npos || text.find(u'y') != std::u16string::npos;
  const int reserve = descenders ? tm.tmHeight : tm.tmAscent;

  int width = 0, height = rec.nHeight;
  if (extra.bHas56) {
    width = GetBlockInt(extra.Block56, kBlock56Width);
    height = GetBlockInt(extra.Block56, kBlock56Height);
  } else {
    width = GetBarcodeWidth(type, job, &extra);
  }
  const int top = (options & kHumanReadableAbove) ? Neg(reserve) : height;
  const RECT rect{0, top, width, Add(top, reserve)};
  return OutputBarcodeTextPart(&item, reinterpret_cast<LPCWSTR>(text.c_str()), static_cast<int>(text.size()), rect,
                               POINT{rec.nX, rec.nY}, quadrant);
}

int CDev::OutputBarcodeTextPart(STextData* item, LPCWSTR text, int count, const RECT& rect, POINT origin,
                                int quadrant) {
  if (!item || !text || count <= 0) return 0;
  // Measured unturned from the origin: the segment's extent, and where its box lies against the
  // first glyph's baseline point.
  item->nQuadrant = 0;
  if (!SetTextGlyphs(item, text, count, POINT{0, 0}) || item->Glyphs.empty()) return 0;
  SIZE extent;
  GetTextExtent(extent, item);
  RECT box = {};
  GetGlyphRunRect(box, item, 0, static_cast<int>(item->Glyphs.size()));
  const int centre = static_cast<int>((int64_t{rect.left} + rect.right) / 2);
  POINT point{Sub(Sub(centre, extent.cx / 2), box.left), Sub(rect.top, box.top)};
  const int q = Quadrant(quadrant);
  OrientPoint(point, q);
  item->Glyphs[0].Position = POINT{Add(origin.x, point.x), Add(origin.y, point.y)};
  item->nQuadrant = q;
  item->nJustification = 1;
  return PrintTextItem(item);
}
