// The label items that the printer draws itself: text in device fonts (TEXTOUT records), and
// barcodes, lines and boxes (DRAWBARCODE and DRAWLINE escapes), with the fonts and barcode types
// of the render options resolved when the page is written.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "abi/BarcodeData.h"
#include "modules/grx/GrxError.h"
#include "modules/grx/LabelDescription.h"
#include "platform/base/Math.h"

namespace grx {

namespace {

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
  throw CGrxError("label description: " + where + ": " + what);
}

std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

bool SameName(const std::u16string& a, const std::u16string& b) { return SameFaceName(a, b); }

int16_t Coordinate16(const std::string& where, LONG v, const char* what) {
  if (v < -32768 || v > 32767) Fail(where, std::string(what) + " lies beyond the 16-bit range of the printer's records");
  return static_cast<int16_t>(v);
}

std::string Millimetres(LONG dots, int dpi) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.1f", dots * 25.4 / dpi);
  return text;
}

}  // namespace

// The printer leaves out what does not lie on the label whole: such an item is refused, naming
// its box, the label in millimetres and the sides it reaches past.
void RequireItemOnPage(const std::string& where, const char* what, const RECT& box, const CPageGeometry& page) {
  if (box.left >= 0 && box.top >= 0 && box.right <= page.GetWidth() && box.bottom <= page.GetHeight()) return;
  const int dx = page.GetDpiX(), dy = page.GetDpiY();
  std::string sides;
  const auto side = [&sides](bool past, const char* name) {
    if (past) sides += (sides.empty() ? "" : ", ") + std::string(name);
  };
  side(box.left < 0, "its left side");
  side(box.top < 0, "its top");
  side(box.right > page.GetWidth(), "its right side");
  side(box.bottom > page.GetHeight(), "its foot");
  Fail(where, std::string(what) + " (" + Millimetres(box.right - box.left, dx) + " x " +
                  Millimetres(box.bottom - box.top, dy) + " mm at " + Millimetres(box.left, dx) + ", " +
                  Millimetres(box.top, dy) + " mm) does not lie on the " + Millimetres(page.GetWidth(), dx) + " x " +
                  Millimetres(page.GetHeight(), dy) + " mm label: it reaches past " + sides +
                  ", and the printer would cut it or leave it out");
}

namespace {

void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b.at(at) = static_cast<uint8_t>(v);
  b.at(at + 1) = static_cast<uint8_t>(v >> 8);
}

// The most dots a text drawn as graphics may cover (a 4 x 6 inch label at 600 dpi has 8.6
// million): the drawing is held whole while the bands are made.
constexpr int64_t kMaxTrueTypeDots = 16'000'000;

// Offsets of the 61-byte barcode record and the 17-byte line record.
enum : size_t {
  kBcType = 1, kBcX = 2, kBcY = 4, kBcRotation = 6, kBcHeight = 8, kBcBuilt = 12, kBcNarrow = 13, kBcWide = 15,
  kBcHumanReadable = 22, kBcDataLength = 37, kBcRecordSize = 61,
  kLnX1 = 0, kLnY1 = 2, kLnX2 = 4, kLnY2 = 6, kLnKind = 8, kLnWidth = 9, kLnRecordSize = 17,
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Text

namespace {

// The glyphs of a laid-out text and the box they fill.
void PutGlyphs(STextOutData& t, const STextLayout& layout, const std::u16string& text) {
  t.CellBox = layout.Box;
  for (size_t i = 0; i < text.size(); ++i) {
    const POINT p = layout.Positions[i];
    t.Glyphs.push_back({static_cast<int32_t>(text[i]), p.x, p.y, layout.Advances[i]});
  }
}

}  // namespace

std::string BarcodeFontData(const std::u16string& text) {
  // The driver's counter prefix ("@CNT1;1@" before the digits it steps) is not part of the data.
  std::u16string_view t(text);
  if (t.size() > 8 && t.substr(0, 4) == u"@CNT") {
    const size_t close = t.find(u'@', 1);
    if (close != std::u16string_view::npos) t.remove_prefix(close + 1);
  }
  std::string data;
  for (const char16_t c : t) data += c <= 0xFF ? static_cast<char>(c) : '\0';
  return data;
}

// Whether a device font of the face serves the text: a soft font is a TrueType face downloaded
// at one size and style, so it serves only a regular text of its own height, and none when the
// document prints TrueType as graphics; every other text in the face prints as the face does.
bool CTextItem::Serves(const SDeviceFont& font, const std::u16string& face, const CPageGeometry& page,
                       const SRenderOptions& o) const {
  if (!SameName(font.strFace, face)) return false;
  if (!font.bSoft) return true;
  if (o.bTrueTypeAsGraphics) return false;
  const int height = CellHeight(page);
  return font.nWeight < 600 && std::abs(font.nHeight - height) <= 1;
}

// The device font the printer's substitutions print a face in, or -1. A soft font's face is
// substituted by the soft font itself: that substitution holds only where the soft font serves
// the text, as when the face is named directly.
int CTextItem::SubstitutedFont(const std::u16string& face, const CPageGeometry& page, const SRenderOptions& o) const {
  const std::vector<SDeviceFont>& fonts = o.DeviceFonts;
  for (const SFontSubstitution& s : o.FontSubstitutions) {
    if (!SameName(s.strFace, face) || s.nFont < 0 || s.nFont >= static_cast<int>(fonts.size())) continue;
    const SDeviceFont& target = fonts[static_cast<size_t>(s.nFont)];
    if (target.bSoft && !Serves(target, target.strFace, page, o)) continue;
    return s.nFont;
  }
  return -1;
}

int CTextItem::CellHeight(const CPageGeometry& page) const {
  const int height = m_nQuadrant % 2 != 0 ? page.XToDots(m_height) : page.YToDots(m_height);
  if (height < 1) Fail(m_where, "\"height_mm\" is less than one dot");
  return height;
}

CTextItem::SPlaced CTextItem::Place(const CPageGeometry& page, const SRenderOptions& o) const {
  const std::vector<SDeviceFont>& fonts = o.DeviceFonts;
  if (fonts.empty()) Fail(m_where, "the printer's device fonts are not known, so text cannot be placed");
  const int height = CellHeight(page);
  SPlaced placed;
  if (const int* index = std::get_if<int>(&m_font)) {
    if (*index >= static_cast<int>(fonts.size()))
      Fail(m_where, "font " + std::to_string(*index) + " does not exist (the printer has " +
                        std::to_string(fonts.size()) + " device fonts)");
    if (m_nQuadrant != 0 && !CanTurn(fonts[*index]))
      Fail(m_where, "font " + std::to_string(*index) + " (" + Narrow(fonts[*index].strFace) + ") cannot be turned");
    placed.nFontIndex = *index;
    placed.Scale = ScaleFontToHeight(fonts[*index], height, m_nQuadrant);
  } else {
    const std::u16string& named = std::get<std::u16string>(m_font);
    auto hasFace = [&](const std::u16string& face) {
      return std::any_of(fonts.begin(), fonts.end(), [&](const SDeviceFont& f) { return Serves(f, face, page, o); });
    };
    // A face the printer has no device font of: its counter font of that name, then its
    // substitution of that TrueType face.
    std::u16string face = named;
    int substituted = -1;
    if (!hasFace(named)) {
      for (size_t i = 0; i < o.CounterFonts.size() && placed.nCounterFont < 0; ++i)
        if (SameName(o.CounterFonts[i].strName, named)) {
          placed.nCounterFont = static_cast<int>(i);
          face = o.CounterFonts[i].strDeviceFont;
        }
      if (placed.nCounterFont < 0) substituted = SubstitutedFont(named, page, o);
    }
    if (substituted >= 0) {
      if (m_nQuadrant != 0 && !CanTurn(fonts[static_cast<size_t>(substituted)]))
        Fail(m_where, "the device font for \"" + Narrow(named) + "\" cannot be turned");
      placed.nFontIndex = substituted;
      placed.Scale = ScaleFontToHeight(fonts[static_cast<size_t>(substituted)], height, m_nQuadrant);
    } else {
      // Of the fonts of that face, the one that comes nearest the height; ties keep the first.
      int best = -1;
      bool faceFound = false;
      for (size_t i = 0; i < fonts.size(); ++i) {
        if (!Serves(fonts[i], face, page, o)) continue;
        faceFound = true;
        if (m_nQuadrant != 0 && !CanTurn(fonts[i])) continue;
        const STextScale s = ScaleFontToHeight(fonts[i], height, m_nQuadrant);
        if (best < 0 || s.nCost < placed.Scale.nCost) {
          best = static_cast<int>(i);
          placed.Scale = s;
        }
      }
      if (!faceFound)
        Fail(m_where, "the printer has no device font \"" + Narrow(face) + "\", and no TrueType face of that name is installed");
      if (best < 0) Fail(m_where, "no device font \"" + Narrow(face) + "\" can be turned");
      placed.nFontIndex = best;
    }
  }
  const POINT topLeft = {page.XToDots(m_x), page.YToDots(m_y)};
  placed.Layout = LayoutText(fonts[placed.nFontIndex], placed.Scale, m_text, topLeft);
  if (fonts[placed.nFontIndex].Barcode) PlaceBarcode(placed, fonts[placed.nFontIndex], page, topLeft);
  return placed;
}

// A text in a barcode font prints as its barcode: it passes the data rules of the type, and
// the barcode's box (not the text's) lies where the description puts the item.
void CTextItem::PlaceBarcode(SPlaced& placed, const SDeviceFont& font, const CPageGeometry& page, POINT topLeft) const {
  const int type = font.Barcode->nType;
  std::string data = BarcodeFontData(m_text);
  if (const std::string wrong = barcodedata::CheckData(type, data); !wrong.empty())
    Fail(m_where, "the text in barcode font \"" + Narrow(font.strFace) + "\": barcode type " + std::to_string(type) +
                      " " + wrong);
  const SBarcodeFontPlacement bar =
      PlaceBarcodeFontText(font, placed.Scale, placed.Layout.Positions.at(0), data, page.GetDpiY());
  const LONG dx = topLeft.x - bar.Box.left, dy = topLeft.y - bar.Box.top;
  for (POINT& p : placed.Layout.Positions) p = {p.x + dx, p.y + dy};
  placed.Layout.Box = {bar.Box.left + dx, bar.Box.top + dy, bar.Box.right + dx, bar.Box.bottom + dy};
  placed.bBarcode = true;
}

STextOutData CTextItem::BuildRecord(const CPageGeometry& page, const SRenderOptions& o) const {
  const SPlaced placed = Place(page, o);
  // A date item's text is the date its date font makes of it in the driver, which refuses a
  // date off the label (or a date font it lacks): the escape and the font's name say nothing of
  // the date's width.
  if (GetDateFont().first.empty())
    RequireItemOnPage(m_where, placed.bBarcode ? "the barcode of the text" : "the text", placed.Layout.Box, page);
  const SDeviceFont& font = o.DeviceFonts[placed.nFontIndex];
  STextOutData t;
  t.nFontIndex = placed.nFontIndex;
  // Text in a counter font: the driver puts the counter's field before it.
  t.nKind = placed.nCounterFont >= 0 ? kTextKindCounterFont : 0;
  t.nCounterFont = std::max(placed.nCounterFont, 0);
  t.Magnification = placed.Scale.Magnification;
  t.Scale = placed.Scale.Scale;
  t.ScaleBase = {4096, 4096};
  t.nQuadrant = placed.Scale.nQuadrant;
  t.bJustifyMode1 = true;
  t.nBackColor = 0xFFFFFF;
  t.nHeight = ScaledHeight(font, placed.Scale);
  t.nAveWidth = MulDiv(font.nAveWidth, placed.Scale.Scale.x, 4096);
  t.nAscent = ScaledAscent(font, placed.Scale);
  t.nDescent = t.nHeight - t.nAscent;
  PutGlyphs(t, placed.Layout, m_text);
  return t;
}

STextOutData CTextItem::BuildOwnFontRecord(const CPageGeometry& page) const {
  const std::u16string& face = std::get<std::u16string>(m_font);
  const int height = CellHeight(page);
  const std::optional<SDeviceFont> font = TrueTypeFaceAsDeviceFont(face, height, m_text);
  if (!font) Fail(m_where, "the printer has no device font \"" + Narrow(face) + "\", and no TrueType face of that name is installed");
  // The face measured at the text's height needs no scaling: only the turn.
  STextScale scale;
  scale.nQuadrant = m_nQuadrant & 3;
  const STextLayout layout = LayoutText(*font, scale, m_text, {page.XToDots(m_x), page.YToDots(m_y)});
  RequireItemOnPage(m_where, "the text", layout.Box, page);
  STextOutData t;
  t.nFontIndex = -1;
  t.nKind = kTextKindOwnFont;
  t.ScaleBase = {4096, 4096};
  t.nQuadrant = scale.nQuadrant;
  t.bJustifyMode1 = true;
  t.nBackColor = 0xFFFFFF;
  t.nHeight = font->nHeight;
  t.nAveWidth = font->nAveWidth;
  t.nAscent = font->nAscent;
  t.nDescent = font->nHeight - font->nAscent;
  LOGFONTW lf{};
  lf.lfHeight = font->nHeight;  // positive: the cell height
  lf.lfEscapement = lf.lfOrientation = scale.nQuadrant * 900;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = ANSI_CHARSET;
  lf.lfOutPrecision = OUT_TT_PRECIS;
  std::copy_n(face.begin(), std::min<size_t>(face.size(), LF_FACESIZE - 1), lf.lfFaceName);
  t.LogFont = lf;
  PutGlyphs(t, layout, m_text);
  return t;
}

bool CTextItem::PrintsInDeviceFont(const CPageGeometry& page, const SRenderOptions& o) const {
  const std::u16string* named = std::get_if<std::u16string>(&m_font);
  if (!named) return true;
  return std::any_of(o.DeviceFonts.begin(), o.DeviceFonts.end(),
                     [&](const SDeviceFont& f) { return Serves(f, *named, page, o); }) ||
         std::any_of(o.CounterFonts.begin(), o.CounterFonts.end(),
                     [&](const SCounterFont& c) { return SameName(c.strName, *named); }) ||
         SubstitutedFont(*named, page, o) >= 0;
}

void CTextItem::Prepare(const CPageGeometry& page, const SRenderOptions& o) const {
  m_trueType.reset();
  if (PrintsInDeviceFont(page, o) || o.bTrueTypeAsDeviceFonts) return;
  const int height = CellHeight(page);
  // A face that is not installed is left to Place, which refuses it.
  const std::u16string& face = std::get<std::u16string>(m_font);
  auto tooLarge = [&] {
    Fail(m_where, "the text in \"" + Narrow(face) + "\" covers more than " + std::to_string(kMaxTrueTypeDots) +
                      " dots, too many to print as graphics");
  };
  // Letters are seldom narrower than an eighth of their cell: a text too large even so is
  // refused before it is measured (and what is measured stays far inside int).
  if (int64_t{height} * height * static_cast<int64_t>(m_text.size()) > 8 * kMaxTrueTypeDots) tooLarge();
  const POINT topLeft = {page.XToDots(m_x), page.YToDots(m_y)};
  const std::optional<RECT> box = MeasureTrueTypeText(face, height, m_nQuadrant, m_text, topLeft);
  if (!box) return;
  RequireItemOnPage(m_where, "the text", *box, page);
  if (static_cast<int64_t>(box->right - box->left) * (box->bottom - box->top) > kMaxTrueTypeDots) tooLarge();
  m_trueType = DrawTrueTypeText(face, height, m_nQuadrant, m_text, topLeft);
}

void CTextItem::DrawBand(CBandRaster& band, const CPageGeometry&) const {
  if (!m_trueType) return;
  const STrueTypeDots& d = *m_trueType;
  const int from = std::max<int>(band.GetTop(), d.Box.top), to = std::min<int>(band.GetBottom(), d.Box.bottom);
  for (int y = from; y < to; ++y)
    for (int x = 0; x < d.nWidth; ++x)
      if (d.IsBlack(x, y - d.Box.top)) band.SetDot(d.Box.left + x, y, true);
}

std::pair<std::string, std::u16string> CTextItem::GetDateFont() const {
  // The driver's date escape, as a date item writes it.
  const std::u16string_view escape = u"@DATE@";
  if (m_text.size() <= escape.size() || std::u16string_view(m_text).substr(0, escape.size()) != escape) return {};
  return {m_where, m_text.substr(escape.size())};
}

namespace {

// A serial's value `delta` labels on, as the printer steps it: the rightmost run of digits
// within its width, wrapping; blanks before the digits widen the field when the engine sends
// them as zeros shown as blanks (a number without leading zeros, or of one digit).
std::u16string StepSerialText(const std::u16string& s, int64_t delta) {
  const size_t last = s.find_last_of(u"0123456789");
  if (last == std::u16string::npos) return s;
  const size_t end = last + 1;
  size_t first = last;
  while (first > 0 && s[first - 1] >= u'0' && s[first - 1] <= u'9') --first;
  size_t from = first;
  while (from > 0 && s[from - 1] == u' ') --from;
  const bool blanks = from < first && (s[first] != u'0' || end - first == 1);
  if (!blanks) from = first;
  // Past 18 places only the last 18 count: the others never change within a job.
  from = std::max(from, end - std::min<size_t>(end - from, 18));
  first = std::max(first, from);
  int64_t modulo = 1, value = 0;
  for (size_t i = from; i < end; ++i) modulo *= 10;
  for (size_t i = first; i < end; ++i) value = value * 10 + (s[i] - u'0');
  value = ((value + delta % modulo) % modulo + modulo) % modulo;
  std::u16string digits;
  for (const char c : std::to_string(value)) digits += static_cast<char16_t>(c);
  digits.insert(0, end - from - std::min(end - from, digits.size()), blanks ? u' ' : u'0');
  return s.substr(0, from) + digits + s.substr(end);
}

// A whole number of the counter prefix at `at`, with its sign; false when there is none.
bool ReadPrefixNumber(std::u16string_view t, size_t& at, int& out) {
  const bool minus = at < t.size() && t[at] == u'-';
  if (minus) ++at;
  const size_t start = at;
  int64_t v = 0;
  while (at < t.size() && t[at] >= u'0' && t[at] <= u'9' && at - start < 9) v = v * 10 + (t[at++] - u'0');
  if (at == start) return false;
  out = static_cast<int>(minus ? -v : v);
  return true;
}

}  // namespace

std::optional<CTextItem::SSerialText> CTextItem::Serial(const SRenderOptions& o) const {
  // The driver's counter prefix: "@CNT" step ";" labels a step "@", then the digits.
  const std::u16string_view t(m_text);
  if (t.size() > 4 && t.substr(0, 4) == u"@CNT") {
    size_t at = 4;
    SSerialText s;
    s.font = m_font;
    if (!ReadPrefixNumber(t, at, s.step) || at >= t.size() || t[at++] != u';' || !ReadPrefixNumber(t, at, s.perStep) ||
        at >= t.size() || t[at++] != u'@' || at >= t.size() || s.perStep < 1)
      return std::nullopt;  // left for the driver to refuse
    s.value = std::u16string(t.substr(at));
    return s;
  }
  // A counter font: the name of no device font, stepped as the counter font says.
  const std::u16string* named = std::get_if<std::u16string>(&m_font);
  if (!named || std::any_of(o.DeviceFonts.begin(), o.DeviceFonts.end(),
                            [&](const SDeviceFont& f) { return SameName(f.strFace, *named); }))
    return std::nullopt;
  for (const SCounterFont& c : o.CounterFonts)
    if (SameName(c.strName, *named)) return SSerialText{m_text, c.nIncrement, std::max(c.nRepeat, 1), c.strDeviceFont};
  return std::nullopt;
}

int CTextItem::SerialLabelsPerStep(const SRenderOptions& o) const {
  const std::optional<SSerialText> serial = Serial(o);
  return serial ? serial->perStep : 0;
}

void CTextItem::WriteCopyRecords(CRecordWriter& writer, const CPageGeometry& page, const SRenderOptions& o, int copy) const {
  const std::optional<SSerialText> serial = m_nCopies > 1 ? Serial(o) : std::nullopt;
  if (!serial) {
    WritePageRecords(writer, page, o);
    return;
  }
  // The page prints one label: the value the printer would have counted to, a serial that
  // steps after that one label, in the serial's device font (laid out as the value alone).
  std::u16string text = StepSerialText(serial->value, int64_t{serial->step} * (copy / serial->perStep));
  WriteCounterField(writer, text.size(), 1, serial->step);
  CTextItem(m_where, serial->font, m_x, m_y, m_height, m_nQuadrant, std::move(text)).WritePageRecords(writer, page, o);
}

void CTextItem::WritePageRecords(CRecordWriter& writer, const CPageGeometry& page, const SRenderOptions& o) const {
  if (m_trueType) return;  // drawn into the bands
  writer.TextOut(PrintsInDeviceFont(page, o) || !o.bTrueTypeAsDeviceFonts ? BuildRecord(page, o)
                                                                        : BuildOwnFontRecord(page));
}

// ---------------------------------------------------------------------------------------------
// Barcodes

CBarcodeItem::SPlaced CBarcodeItem::Place(const CPageGeometry& page, const SRenderOptions& o) const {
  SPlaced placed;
  if (const int* type = std::get_if<int>(&m_p.type)) {
    placed.nType = *type;
  } else {
    const std::u16string& name = std::get<std::u16string>(m_p.type);
    for (const SBarcodeTypeName& t : o.BarcodeTypeNames)
      if (SameName(t.strName, name)) {
        placed.nType = t.nType;
        break;
      }
    if (placed.nType == 0) Fail(m_where, "the printer has no barcode type \"" + Narrow(name) + "\"");
  }
  const int type = placed.nType;
  // A type is named as the printer names it, beside its number.
  std::string typeText = "barcode type " + std::to_string(type);
  for (const SBarcodeTypeName& t : o.BarcodeTypeNames)
    if (t.nType == type) {
      typeText = "barcode type " + Narrow(t.strName) + " (" + std::to_string(type) + ")";
      break;
    }
  if (!IsKnownBarcodeType(type)) Fail(m_where, typeText + " does not exist");
  if (IsTwoDimensionalBarcode(type))
    Fail(m_where, typeText +
                      " is a two-dimensional symbol, whose size the printer works out from its data: a label "
                      "description cannot place it on the label (print it as a text in a barcode font)");
  if (type == 72 || type == 73)
    Fail(m_where, typeText + (typeText == "barcode type " + std::to_string(type) ? " (RSS14 Expanded)" : "") +
                      " is as wide as the printer encodes its data: a label description cannot "
                      "place it on the label (print it as a text in a barcode font)");
  if (type == 51 || type == 52) Fail(m_where, typeText + " is a text block, not a barcode a label description takes");

  // The data by the type's rules, which every barcode passes; EAN and UPC numbers may carry
  // their check digit, which must be right and is left to the printer.
  if (const std::string wrong = barcodedata::CheckData(type, m_p.strData); !wrong.empty())
    Fail(m_where, typeText + " " + wrong);
  const std::string printed = barcodedata::PrinterData(type, m_p.strData);
  std::string data = printed;
  if (IsFramedBarcode(type)) data = "0" + data + "0";
  placed.strData = data;

  const bool turned = m_p.nQuadrant % 2 != 0;
  // Module widths run across the bars (along x for an upright symbol), the height along them.
  const int dpiAcross = turned ? page.GetDpiY() : page.GetDpiX();
  const int dpiAlong = turned ? page.GetDpiX() : page.GetDpiY();
  auto toDots = [](int64_t thousandths, int dpi) { return static_cast<int>((thousandths * dpi + 12700) / 25400); };
  placed.nNarrow = toDots(m_p.nNarrow, dpiAcross);
  if (placed.nNarrow < 1) Fail(m_where, "\"narrow_mm\" is less than one dot");
  if (placed.nNarrow > 255) Fail(m_where, "\"narrow_mm\" is more than 255 dots");
  if (IsFixedRatioBarcode(type)) {
    if (m_p.nWide || m_p.ratio)
      Fail(m_where, typeText + " has a fixed ratio and takes no \"ratio\" or \"wide_mm\"");
    placed.nWide = 2 * placed.nNarrow;
  } else if (m_p.nWide) {
    placed.nWide = toDots(*m_p.nWide, dpiAcross);
  } else {
    placed.nWide = static_cast<int>(std::lround(placed.nNarrow * m_p.ratio.value_or(2.5)));
  }
  if (placed.nWide <= placed.nNarrow) Fail(m_where, "the wide module is not wider than the narrow one in dots");
  if (placed.nWide > 255) Fail(m_where, "the wide module is more than 255 dots");
  placed.nHeight = static_cast<int>((int64_t{m_p.nHeight} * dpiAlong + 1270) / 2540);
  if (placed.nHeight < 1) Fail(m_where, "\"height_mm\" is less than one dot");
  if (placed.nHeight > 32767) Fail(m_where, "\"height_mm\" is too tall for the printer's records");

  const int width = BarcodeWidth(type, placed.nNarrow, placed.nWide, printed, static_cast<int>(data.size()));
  // The device's box is the symbol's size at the record's corner, turned about it; the corner
  // is chosen so that the box's top-left lies where the description puts it.
  const int q = m_p.nQuadrant & 3;
  const RECT probe = OrientedRect({0, 0}, {width, placed.nHeight}, q);
  const LONG left = page.XToDots(m_p.x), top = page.YToDots(m_p.y);
  placed.Origin = {left - probe.left, top - probe.top};
  placed.Box = OrientedRect(placed.Origin, {width, placed.nHeight}, q);
  // The human-readable line runs under the bars, in the symbol's own turn: font A magnified by
  // the narrow module, nine dots a module and one of space.
  // EAN and UPC print some of its digits before or after the bars, along their run.
  const int human = m_p.bHumanReadable ? 10 * placed.nNarrow : 0;
  const barcodedata::SDigitsOutside outside =
      m_p.bHumanReadable ? barcodedata::DigitsOutsideBars(type) : barcodedata::SDigitsOutside{};
  const int before = outside.nBefore * placed.nNarrow, after = outside.nAfter * placed.nNarrow;
  // The box of the digits and the bars starts `before` modules back along the bars' run.
  static constexpr POINT kRun[4] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};
  placed.Printed = OrientedRect(placed.Origin, {before + width + after, placed.nHeight + human}, q);
  const POINT back = {-kRun[q].x * before, -kRun[q].y * before};
  placed.Printed = {placed.Printed.left + back.x, placed.Printed.top + back.y, placed.Printed.right + back.x,
                    placed.Printed.bottom + back.y};
  placed.nRotation = q * 900;
  return placed;
}

std::vector<uint8_t> CBarcodeItem::BuildRecord(const CPageGeometry& page, const SRenderOptions& o) const {
  const SPlaced placed = Place(page, o);
  RequireItemOnPage(m_where, m_p.bHumanReadable ? "the barcode with its human-readable line" : "the barcode",
                    placed.Printed, page);
  std::vector<uint8_t> rec(kBcRecordSize + placed.strData.size(), 0);
  rec[kBcType] = static_cast<uint8_t>(placed.nType);
  Put16(rec, kBcX, static_cast<uint16_t>(Coordinate16(m_where, placed.Origin.x, "the barcode")));
  Put16(rec, kBcY, static_cast<uint16_t>(Coordinate16(m_where, placed.Origin.y, "the barcode")));
  Put16(rec, kBcRotation, static_cast<uint16_t>(placed.nRotation));
  Put16(rec, kBcHeight, static_cast<uint16_t>(placed.nHeight));
  rec[kBcBuilt] = 1;
  rec[kBcNarrow] = static_cast<uint8_t>(placed.nNarrow);
  rec[kBcWide] = static_cast<uint8_t>(placed.nWide);
  rec[kBcHumanReadable] = m_p.bHumanReadable ? 1 : 0;
  Put16(rec, kBcDataLength, static_cast<uint16_t>(placed.strData.size()));
  std::copy(placed.strData.begin(), placed.strData.end(), rec.begin() + kBcRecordSize);
  return rec;
}

void CBarcodeItem::WritePageRecords(CRecordWriter& writer, const CPageGeometry& page, const SRenderOptions& o) const {
  writer.Escape(kEscapeDrawBarcode, BuildRecord(page, o), POINT{0, 0});
}

// ---------------------------------------------------------------------------------------------
// Lines and boxes

namespace {

struct SLineDots {
  LONG x1, y1, x2, y2;
  int width;
  int kind;  // 1 horizontal, 2 vertical, 3 diagonal, 4 box
};

SLineDots LineDots(const CPageGeometry& page, bool box, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t w) {
  SLineDots d;
  d.x1 = page.XToDots(x1);
  d.y1 = page.YToDots(y1);
  d.x2 = page.XToDots(x2);
  d.y2 = page.YToDots(y2);
  const bool horizontal = d.y1 == d.y2;
  d.width = std::max<int>(1, horizontal || box ? page.YToDots(w) : page.XToDots(w));
  if (box) {
    // The device draws a box's frame from half the width outside the given corners to half
    // inside; corners half a width in from the outer edges keep the frame inside them.
    const int half = d.width / 2;
    d = {d.x1 + half, d.y1 + half, d.x2 - d.width + half, d.y2 - d.width + half, d.width, 4};
  } else {
    d.kind = horizontal ? 1 : d.x1 == d.x2 ? 2 : 3;
    // The device inks a level or upright line's end dots both; the line's dots are those from
    // its first end up to its second, so that it is as long as drawn, to the nearest dot, as a
    // box is. A line one dot long keeps its second dot: with both ends on one dot it is a point,
    // which the device does not draw.
    LONG& a = d.kind == 1 ? d.x1 : d.y1;
    LONG& b = d.kind == 1 ? d.x2 : d.y2;
    if (d.kind != 3 && std::abs(b - a) > 1) (b > a ? b : a) -= 1;
  }
  return d;
}

}  // namespace

std::vector<uint8_t> CLineItem::BuildRecord(const CPageGeometry& page) const {
  const SLineDots d = LineDots(page, m_bBox, m_x1, m_y1, m_x2, m_y2, m_width);
  if (!m_bBox && d.x1 == d.x2 && d.y1 == d.y2) Fail(m_where, "the line is shorter than one dot");
  if (d.width > 65535) Fail(m_where, "the line is too wide");
  std::vector<uint8_t> rec(kLnRecordSize, 0);
  Put16(rec, kLnX1, static_cast<uint16_t>(Coordinate16(m_where, d.x1, "the line")));
  Put16(rec, kLnY1, static_cast<uint16_t>(Coordinate16(m_where, d.y1, "the line")));
  Put16(rec, kLnX2, static_cast<uint16_t>(Coordinate16(m_where, d.x2, "the line")));
  Put16(rec, kLnY2, static_cast<uint16_t>(Coordinate16(m_where, d.y2, "the line")));
  rec[kLnKind] = static_cast<uint8_t>(d.kind);
  Put16(rec, kLnWidth, static_cast<uint16_t>(d.width));
  return rec;
}

RECT CLineItem::GetDotRect(const CPageGeometry& page) const {
  const SLineDots d = LineDots(page, m_bBox, m_x1, m_y1, m_x2, m_y2, m_width);
  const int half = d.width / 2;
  const LONG left = std::min(d.x1, d.x2), right = std::max(d.x1, d.x2);
  const LONG top = std::min(d.y1, d.y2), bottom = std::max(d.y1, d.y2);
  switch (d.kind) {
    case 1: return {left, top - half, right + 1, top - half + d.width};
    case 2: return {left - half, top, left - half + d.width, bottom + 1};
    case 4: return {left - half, top - half, right - half + d.width, bottom - half + d.width};
    default: return {left - half, top - half, right - half + d.width + 1, bottom - half + d.width + 1};
  }
}

void CLineItem::CheckPlacement(const CPageGeometry& page, const SRenderOptions&) const {
  const char* what = m_bBox ? "the box" : IsDiagonal(page) ? "the slanted line" : "the line";
  RequireItemOnPage(m_where, what, GetDotRect(page), page);
}

bool CLineItem::IsDiagonal(const CPageGeometry& page) const {
  return LineDots(page, m_bBox, m_x1, m_y1, m_x2, m_y2, m_width).kind == 3;
}

void CLineItem::DrawBand(CBandRaster& band, const CPageGeometry& page) const {
  if (!IsDiagonal(page)) return;
  // The printer draws no diagonal lines: the line is the band of its width centred on the
  // segment between the end points' dot centres, with square ends. Each row takes the dots whose
  // centres lie between the row centre's crossings of that outline; a row of a line at least a
  // dot wide always crosses it for at least a dot.
  const SLineDots d = LineDots(page, m_bBox, m_x1, m_y1, m_x2, m_y2, m_width);
  const double ax = d.x1 + 0.5, ay = d.y1 + 0.5, bx = d.x2 + 0.5, by = d.y2 + 0.5;
  const double length = std::hypot(bx - ax, by - ay);
  const double nx = -(by - ay) / length * d.width / 2.0, ny = (bx - ax) / length * d.width / 2.0;
  const double corners[4][2] = {{ax + nx, ay + ny}, {bx + nx, by + ny}, {bx - nx, by - ny}, {ax - nx, ay - ny}};
  const RECT bounds = GetDotRect(page);
  const int top = std::max<int>(band.GetTop(), bounds.top), bottom = std::min<int>(band.GetBottom(), bounds.bottom);
  for (int y = top; y < bottom; ++y) {
    const double yc = y + 0.5;
    double lo = 1e18, hi = -1e18;
    for (int i = 0; i < 4; ++i) {
      const double* p = corners[i];
      const double* q = corners[(i + 1) % 4];
      // No edge of a diagonal's outline is level.
      if ((p[1] <= yc && yc <= q[1]) || (q[1] <= yc && yc <= p[1])) {
        const double x = p[0] + (yc - p[1]) * (q[0] - p[0]) / (q[1] - p[1]);
        lo = std::min(lo, x);
        hi = std::max(hi, x);
      }
    }
    if (lo > hi) continue;
    const LONG first = static_cast<LONG>(std::ceil(lo - 0.5)), last = static_cast<LONG>(std::floor(hi - 0.5));
    if (first <= last) band.FillRect(RECT{first, y, last + 1, y + 1}, true);
  }
}

void CLineItem::WritePageRecords(CRecordWriter& writer, const CPageGeometry& page, const SRenderOptions&) const {
  if (IsDiagonal(page)) return;  // drawn into the bands
  writer.Escape(kEscapeDrawLine, BuildRecord(page), POINT{0, 0});
}

}  // namespace grx
