// A label described in JSON, and its rendering into the spool record stream.
//
//   {
//     "document": "Shipping label",              optional document name
//     "width_mm": 101.6, "height_mm": 50.8,      the label as it runs through the printer
//     "orientation": "portrait",                 or "landscape": the page is drawn turned, so
//                                                it is height_mm wide and width_mm tall
//     "copies": 1,                               1 to 9999: one page with that copy count
//                                                for a driver that makes the copies, else
//                                                one page per copy
//                                                (size, orientation and copies left out are
//                                                the printer's: TakeDefaults)
//     "items": [                                 drawn in order, later over earlier
//       { "kind": "image", "file": "logo.png",   PNG or BMP, relative to the description
//         "x_mm": 5, "y_mm": 5,                  top-left corner on the page
//         "width_mm": 30, "height_mm": 30,       optional: without both, one image pixel per
//                                                dot; with one, the other keeps the aspect
//         "render": "threshold", "threshold": 128 },   or "render": "dither" (ordered 8 x 8),
//                                                or "halftone": the document's halftoning
//                                                (method, pattern, brightness) as the
//                                                printer's driver describes it
//       { "kind": "fill", "x_mm": 0, "y_mm": 45, "width_mm": 101.6, "height_mm": 3,
//         "color": "black" },                    or "white"
//       { "kind": "text", "font": 0,             a device font by its index (as "qvprint info"
//                                                lists them) or by its face name, e.g. "Font B";
//                                                a TrueType face the printer substitutes (its
//                                                font mapping) prints in the device font it
//                                                names, any other installed TrueType face as
//                                                graphics, and a counter font's name prints the
//                                                text as that counter's start value
//         "x_mm": 5, "y_mm": 5,                  top-left corner of the text's box on the page
//         "height_mm": 4,                        cell height; the font is magnified or scaled
//                                                as it allows, to the nearest height it reaches
//         "rotation": 0,                         0, 90 (text running up), 180 or 270
//         "text": "Hello" },                     characters U+0020 to U+00FF
//       { "kind": "barcode", "type": "Code 128", by number (1-73) or by the printer's name of it
//         "data": "ABC-123", "x_mm": 5, "y_mm": 20,   top-left corner of the bars' box
//         "narrow_mm": 0.25,                     narrow module (whole dots, at least 1)
//         "ratio": 2.5,                          wide to narrow, 2 to 3 (default 2.5), or
//                                                "wide_mm"; types with a fixed ratio (Code 128,
//                                                EAN, UPC ...) take neither
//         "height_mm": 10, "human_readable": true, "rotation": 0 },
//       { "kind": "counter", "font": "ZPL 0",    a number that steps from label to label, in
//         "x_mm": 5, "y_mm": 30, "height_mm": 4, a device font like a text
//         "rotation": 0, "start": 1, "step": 1, "labels_per_step": 1,
//         "digits": 4, "fill": "0",              places, and the character that fills them
//         "stepped_by": "printer" },             the printer counts (its serial field); or
//                                                "driver", with "file" and "key": the driver
//                                                counts and keeps the value in that counters
//                                                file (a plain name: the file lies in the
//                                                user's counter folder), so that it goes on
//                                                from job to job; "wrap" and "limit" then
//                                                apply too
//       { "kind": "date", "font": "ZPL 0", "x_mm": 5, "y_mm": 35, "height_mm": 4,
//         "date_font": "Best before" },          today's date in the format of the printer's
//                                                date font of that name
//       { "kind": "field", "font": "ZPL 0",      a text placed in a rectangle: "align" left,
//         "x_mm": 5, "y_mm": 38, "width_mm": 40,  center or right, "valign" top, middle or
//         "height_mm": 8, "text_height_mm": 4,   bottom (default left, top); the driver picks
//         "align": "center", "text": "Lot 7" },  the device font of that face and height
//       { "kind": "line", "x1_mm": 5, "y1_mm": 40, "x2_mm": 95, "y2_mm": 40,
//         "width_mm": 0.5 },                     centred on the line between the end points; a
//                                                slanted line is drawn as graphics (the
//                                                printer draws level and upright ones only)
//       { "kind": "box", "x_mm": 2, "y_mm": 2, "width_mm": 97, "height_mm": 46,
//         "line_width_mm": 0.5 }                 outer edges; the frame lies inside them
//     ]
//   }
//
// Lengths are millimetres; the label size is kept in 0.1 mm (the device mode's unit) and item
// positions in 0.01 mm. Unknown keys, unknown item kinds and values out of range are refused
// with a CGrxError that names the place. Items are drawn at the printer's resolution into 1-bit
// graphics bands; the items that print through the printer itself (text in device fonts,
// barcodes, lines and boxes) write their own records after the bands of their page: TEXTOUT
// for text, the DRAWBARCODE and DRAWLINE escapes for barcodes, lines and boxes. Text and
// barcode names are resolved against the printer's fonts and barcode types that the render
// options carry, when the label is rendered.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <utility>
#include <vector>

#include "modules/grx/BandRaster.h"
#include "modules/grx/DeviceFont.h"
#include "modules/grx/GrayImage.h"
#include "modules/grx/RecordWriter.h"
#include "modules/grx/TrueTypeText.h"

namespace grx {

enum class EOrientation { Portrait, Landscape };

// The halftone description of a device-mode block: the method (1 ordered, 2 error diffusion),
// the threshold matrix of the ordered method and the red, green and blue tone curves.
struct SHalftone {
  int nMethod = 1;
  int nMatrixSize = 8;
  uint8_t Matrix[16][16] = {};
  uint8_t Curves[3][256] = {};
};

// How the renderer meets the printer: its resolution, the band height, and the device mode that
// STARTDOC carries (the caller's bytes, e.g. the driver's default device mode, or, when empty, a
// public-only DEVMODEW). The label's orientation, paper size and copy count are written into
// that device mode.
struct SRenderOptions {
  int nDpiX = 203;
  int nDpiY = 203;
  int nBandHeight = 64;
  // The most copies the driver makes of one page (its DC_COPIES answer). A label of no more
  // copies, none of whose items changes from copy to copy, is written as one page with that copy
  // count in the device mode; any other label as one page per copy with a copy count of 1.
  int nMaxDeviceCopies = 1;
  std::vector<uint8_t> DevMode;
  std::u16string strDeviceName;  // dmDeviceName of the public-only device mode
  // The printer's device fonts in font-database order, and its barcode types by name; text
  // items need the fonts, barcode types given by name need the names.
  std::vector<SDeviceFont> DeviceFonts;
  std::vector<SBarcodeTypeName> BarcodeTypeNames;
  // The printer's font substitutions and counter fonts: a text whose face no device font has is
  // printed in the device font a substitution names, or as the counter of a counter font of that
  // name.
  std::vector<SFontSubstitution> FontSubstitutions;
  std::vector<SCounterFont> CounterFonts;
  // How the printer's driver turns grey into dots (the document's halftoning), for images with
  // "render": "halftone"; without it those images are dithered as "dither" is.
  std::optional<SHalftone> Halftone;
  // The printer prints TrueType faces it has no font for in a downloaded copy of the face (the
  // document's TrueType option 1027, or the model's TrueType as device fonts) unless the
  // document asks for TrueType as graphics: such a text is written as a text record that carries
  // its own logical font, not drawn.
  bool bTrueTypeAsDeviceFonts = false;
  // The document asks for TrueType as graphics: not even a soft font of the face prints its text.
  bool bTrueTypeAsGraphics = false;
  // A label with items none of which writes a record or draws a black dot is refused
  // (CGrxError naming them) instead of rendered: printed, it would come out blank.
  bool bRefuseBlank = false;
};

// The page of one rendering in dots, and the conversion from 0.01 mm as the driver does it:
// (|v| x dpi + 1270) / 2540 with the sign of v.
class CPageGeometry {
 public:
  CPageGeometry(int widthDots, int heightDots, int dpiX, int dpiY)
      : m_nWidth(widthDots), m_nHeight(heightDots), m_nDpiX(dpiX), m_nDpiY(dpiY) {}
  int GetWidth() const { return m_nWidth; }
  int GetHeight() const { return m_nHeight; }
  int GetDpiX() const { return m_nDpiX; }
  int GetDpiY() const { return m_nDpiY; }
  LONG XToDots(int64_t hundredthsMm) const { return ToDots(hundredthsMm, m_nDpiX); }
  LONG YToDots(int64_t hundredthsMm) const { return ToDots(hundredthsMm, m_nDpiY); }
  static LONG ToDots(int64_t hundredthsMm, int dpi);

 private:
  int m_nWidth;
  int m_nHeight;
  int m_nDpiX;
  int m_nDpiY;
};

// One item of a label. The raster part is drawn band by band; DrawBand sees each band once.
class CLabelItem {
 public:
  virtual ~CLabelItem() = default;
  virtual const char* GetKind() const = 0;
  virtual void DrawBand(CBandRaster& band, const CPageGeometry& page) const = 0;
  // Called once before the bands of a rendering are drawn.
  virtual void Prepare(const CPageGeometry& page, const SRenderOptions& options) const {}
  // Records of the items the printer draws itself; raster items write none.
  virtual void WritePageRecords(CRecordWriter& writer, const CPageGeometry& page, const SRenderOptions& options) const {}
  // Whether the item's records differ from copy to copy (a number stepped on every label): such
  // a label is written one page per copy, never as one page with a copy count.
  virtual bool VariesPerCopy() const { return false; }
  // Whether the item differs from copy to copy as the driver makes it when it is given the page
  // with its copies (a counter the driver steps that the printer cannot): the driver prints
  // such a page a copy at a time, each copy with its own numbers.
  virtual bool DriverVariesPerCopy() const { return false; }
  // The records of one copy of a label written one page per copy (copy from 0); items whose
  // records are the same on every copy write those of WritePageRecords.
  virtual void WriteCopyRecords(CRecordWriter& writer, const CPageGeometry& page, const SRenderOptions& options,
                                int copy) const {
    WritePageRecords(writer, page, options);
  }
  virtual bool CopyRecordsDiffer(const SRenderOptions& options) const { return false; }
  // After how many labels the printer steps the item's serial when one page serves every copy;
  // 0 for an item without one. The printer steps all serials of a label alike.
  virtual int SerialLabelsPerStep(const SRenderOptions& options) const { return 0; }
  // Refuses (CGrxError) a serial the printer would print outside its digits over the copies.
  virtual void CheckSerials(int copies) const {}
  // Where a date item lies in the description and the date font it names; empty for other items.
  virtual std::pair<std::string, std::u16string> GetDateFont() const { return {}; }
  // Refuses (CGrxError) an item drawn into the bands that would not lie on the label whole,
  // before anything of the label is written; the printer's own items refuse as they are placed.
  virtual void CheckPlacement(const CPageGeometry& page, const SRenderOptions& options) const {}
  // The item as a label that would print blank names it: where it is and what it draws.
  virtual std::string DescribeBlank() const { return GetKind(); }
};

// A rectangle filled black or white.
class CFillItem : public CLabelItem {
 public:
  CFillItem(std::string where, int32_t x, int32_t y, int32_t cx, int32_t cy, bool black)
      : m_where(std::move(where)), m_x(x), m_y(y), m_cx(cx), m_cy(cy), m_bBlack(black) {}
  const char* GetKind() const override { return "fill"; }
  void DrawBand(CBandRaster& band, const CPageGeometry& page) const override;
  std::string DescribeBlank() const override {
    return m_where + (m_bBlack ? ": a black fill, covered by what is drawn after it" : ": a white fill");
  }
  void CheckPlacement(const CPageGeometry& page, const SRenderOptions& options) const override;
  RECT GetDotRect(const CPageGeometry& page) const;

 private:
  std::string m_where;
  int32_t m_x, m_y, m_cx, m_cy;  // 0.01 mm
  bool m_bBlack;
};

// Escape numbers of the printer's own drawing objects.
enum : uint32_t { kEscapeDrawLine = 131, kEscapeDrawBarcode = 143 };

// Text in a device font, as one TEXTOUT record (justification 1: the first glyph's position
// counts, the others follow from the advances); text in a TrueType face the printer has no font
// for (no device font and no font mapping) is drawn as graphics into the bands.
class CTextItem : public CLabelItem {
 public:
  using FontRef = std::variant<int, std::u16string>;  // index or face name
  CTextItem(std::string where, FontRef font, int32_t x, int32_t y, int32_t height, int quadrant, std::u16string text)
      : m_where(std::move(where)), m_font(std::move(font)), m_x(x), m_y(y), m_height(height), m_nQuadrant(quadrant),
        m_text(std::move(text)) {}
  const char* GetKind() const override { return "text"; }
  std::string DescribeBlank() const override { return m_where + ": a text drawn as graphics, which draws no dot"; }
  std::pair<std::string, std::u16string> GetDateFont() const override;
  // A text in a TrueType face the printer has no font for is drawn here, as graphics, unless the
  // printer is to print it in the face itself.
  void Prepare(const CPageGeometry& page, const SRenderOptions& options) const override;
  void DrawBand(CBandRaster& band, const CPageGeometry& page) const override;
  void WritePageRecords(CRecordWriter& writer, const CPageGeometry& page, const SRenderOptions& options) const override;
  // A text the printer steps from label to label (in a counter font, or after the driver's
  // counter prefix "@CNT<step>;<labels a step>@") prints, on a page of its own copy, the value
  // the printer would have counted to on that copy.
  bool CopyRecordsDiffer(const SRenderOptions& options) const override { return Serial(options).has_value(); }
  int SerialLabelsPerStep(const SRenderOptions& options) const override;
  void WriteCopyRecords(CRecordWriter& writer, const CPageGeometry& page, const SRenderOptions& options,
                        int copy) const override;
  // Keeps the copies of the rendering: a label of one copy writes its records as they are.
  void CheckSerials(int copies) const override { m_nCopies = copies; }
  // Whether the printer prints the text in one of its fonts: a device font of the face, a counter
  // font of that name or the device font a font mapping gives the face.
  bool PrintsInDeviceFont(const CPageGeometry& page, const SRenderOptions& options) const;
  // The text's dots when the last Prepare drew it as graphics.
  const std::optional<STrueTypeDots>& GetTrueTypeDots() const { return m_trueType; }

  // The font, its scale and the glyphs on the page; a font the options do not have is refused.
  struct SPlaced {
    int nFontIndex = 0;
    int nCounterFont = -1;  // the counter font the text is in, or -1
    STextScale Scale;
    STextLayout Layout;     // in a barcode font, the box is the barcode's
    bool bBarcode = false;  // the text is in a barcode font
  };
  SPlaced Place(const CPageGeometry& page, const SRenderOptions& options) const;
  STextOutData BuildRecord(const CPageGeometry& page, const SRenderOptions& options) const;
  // The record of a text the printer prints in its TrueType face: kind 6, no device font, the
  // face's logical font and metrics at the text's height; a face not installed is refused.
  STextOutData BuildOwnFontRecord(const CPageGeometry& page) const;
  const std::u16string& GetText() const { return m_text; }

 private:
  std::string m_where;
  FontRef m_font;
  int32_t m_x, m_y, m_height;  // 0.01 mm
  int m_nQuadrant;
  std::u16string m_text;
  mutable std::optional<STrueTypeDots> m_trueType;  // made by Prepare
  mutable int m_nCopies = 1;                        // set by CheckSerials
  int CellHeight(const CPageGeometry& page) const;  // dots across the text's line
  void PlaceBarcode(SPlaced& placed, const SDeviceFont& font, const CPageGeometry& page, POINT topLeft) const;
  bool Serves(const SDeviceFont& font, const std::u16string& face, const CPageGeometry& page,
              const SRenderOptions& options) const;
  struct SSerialText {
    std::u16string value;  // the digits (and what comes before them) of the first label
    int step = 0, perStep = 1;
    FontRef font;          // the device font it prints in
  };
  std::optional<SSerialText> Serial(const SRenderOptions& options) const;
  int SubstitutedFont(const std::u16string& face, const CPageGeometry& page, const SRenderOptions& options) const;
};

// The data of a text in a barcode font: its characters (beyond Latin-1 as NUL, which no type
// takes) without the driver's counter prefix.
std::string BarcodeFontData(const std::u16string& text);

// Refuses an item whose box does not lie on the page whole (the printer would leave it out),
// naming it (where), what of it (what), its box and the label in millimetres.
void RequireItemOnPage(const std::string& where, const char* what, const RECT& box, const CPageGeometry& page);

// The face a font reference names: the face of the options' font of that index, or the name;
// an index the options do not have is refused (where names the item).
std::u16string FaceOf(const CTextItem::FontRef& font, const SRenderOptions& options, const std::string& where);

// A counter. Stepped by the printer: the SETCOUNTERFIELD escape, then the start value as text,
// which the printer takes as its serial field (the same bytes for one copy as for many).
// Stepped by the driver: a DEFINECOUNTER escape on every page with its counters file, from which
// the driver goes on, so that each copy is a page of its own.
class CCounterItem : public CLabelItem {
 public:
  struct SParams {
    CTextItem::FontRef font = 0;
    int32_t x = 0, y = 0, nHeight = 0;  // 0.01 mm
    int nQuadrant = 0;
    int nStart = 1, nStep = 1, nPerStep = 1, nDigits = 1;
    char16_t chFill = u'0';
    bool bDriver = false;
    bool bWrap = false;
    int nLimit = 2147483647;
    std::string strFile, strKey;  // ANSI, driver counters only
  };
  CCounterItem(std::string where, SParams params) : m_where(std::move(where)), m_p(std::move(params)) {}
  const char* GetKind() const override { return "counter"; }
  void DrawBand(CBandRaster&, const CPageGeometry&) const override {}
  void WritePageRecords(CRecordWriter& writer, const CPageGeometry& page, const SRenderOptions& options) const override;
  // The driver steps its counter over the copies of one page as the printer's serial field
  // (as many labels a step as every serial of the label, zeros or blanks as fill, rising, no
  // wrap); any other driver counter makes each copy a page of its own, stepped after each page.
  // So does a counter the printer steps whose fill it cannot show over the copies.
  bool VariesPerCopy() const override {
    if (!m_p.bDriver) return !PrinterShowsFill();
    return m_p.bWrap || (m_p.chFill != u'0' && m_p.chFill != u' ') || m_p.nStep < 0 || m_p.nPerStep > 1;
  }
  bool DriverVariesPerCopy() const override { return m_p.bDriver && VariesPerCopy(); }
  // A counter the printer steps prints, on a page of its own copy, the value that copy has.
  void WriteCopyRecords(CRecordWriter& writer, const CPageGeometry& page, const SRenderOptions& options,
                        int copy) const override;
  bool CopyRecordsDiffer(const SRenderOptions&) const override { return !m_p.bDriver; }
  int SerialLabelsPerStep(const SRenderOptions&) const override { return m_p.bDriver ? 1 : m_p.nPerStep; }
  void CheckSerials(int copies) const override;
  // The start value in its places, as the printer-stepped counter prints it.
  std::u16string StartText() const { return ValueText(m_p.nStart); }
  // A value of the counter in its places.
  std::u16string ValueText(int64_t value) const;
  // The DEFINECOUNTER input of a driver-stepped counter: the 97-byte record and its two names.
  std::vector<uint8_t> BuildDefinition(const SRenderOptions& options, const CPageGeometry& page) const;
  const SParams& GetParams() const { return m_p; }

 private:
  // Whether the printer's serial field shows the fill of every value: it shows leading zeros, or
  // shows them as blanks where the start's text has a blank to grow into, and fills no other
  // way (a falling value that loses a digit would show a 0 in the blank's place).
  bool PrinterShowsFill() const;
  // The character height (0.01 mm) the definition asks the driver for: the height the label's
  // text of the start value has in its font.
  int32_t CharHeight(const CPageGeometry& page, const SRenderOptions& options) const;
  // Where the driver starts the counter's text: the corner of the text before its turn, in dots.
  POINT TextCorner(const CPageGeometry& page, const SRenderOptions& options) const;
  // The printer's serial field: the counter-field escape (the field's digits, its labels per
  // step, its step) and the value's text.
  void WriteSerial(CRecordWriter& writer, const CPageGeometry& page, const SRenderOptions& options, int64_t value,
                   int perStep) const;
  std::string m_where;
  SParams m_p;
};

// Escape numbers of the counter escapes.
enum : uint32_t { kEscapeSetCounterField = 121, kEscapeDefineCounter = 8080 };

// The SETCOUNTERFIELD escape: the next text's last `digits` characters are a serial the printer
// steps by `increment` after `repeat` labels.
void WriteCounterField(CRecordWriter& writer, size_t digits, int repeat, int increment);

// A text field: a text placed in a rectangle with an alignment, in the device font that best
// matches its face and height, as one TEXTFIELD escape in dots.
class CFieldItem : public CLabelItem {
 public:
  struct SParams {
    CTextItem::FontRef font = 0;
    int32_t x = 0, y = 0, cx = 0, cy = 0;  // the field, 0.01 mm
    int32_t nTextHeight = 0;               // 0.01 mm
    int nAlignment = 0;                    // bits 0-1 horizontal (0, 1, 2), bits 2-3 vertical (0, 4, 8)
    std::string strText;                   // ANSI
  };
  CFieldItem(std::string where, SParams params) : m_where(std::move(where)), m_p(std::move(params)) {}
  const char* GetKind() const override { return "field"; }
  void DrawBand(CBandRaster&, const CPageGeometry&) const override {}
  void WritePageRecords(CRecordWriter& writer, const CPageGeometry& page, const SRenderOptions& options) const override;
  // The TEXTFIELD input: the 181-byte record and the text behind it.
  std::vector<uint8_t> BuildRecord(const CPageGeometry& page, const SRenderOptions& options) const;

 private:
  void RequireTextOnPage(const CPageGeometry& page, const SRenderOptions& options, const std::u16string& face,
                         const RECT& field) const;
  std::string m_where;
  SParams m_p;
};

enum : uint32_t { kEscapeTextField = 8001 };

// A barcode the printer draws, as one DRAWBARCODE escape with a 61-byte record in dots.
class CBarcodeItem : public CLabelItem {
 public:
  using TypeRef = std::variant<int, std::u16string>;  // number or name
  struct SParams {
    TypeRef type = 0;
    std::string strData;
    int32_t x = 0, y = 0;          // 0.01 mm
    int32_t nHeight = 0;           // 0.01 mm
    int32_t nNarrow = 0;           // 0.001 mm
    std::optional<int32_t> nWide;  // 0.001 mm
    std::optional<double> ratio;
    bool bHumanReadable = true;
    int nQuadrant = 0;
  };
  CBarcodeItem(std::string where, SParams params) : m_where(std::move(where)), m_p(std::move(params)) {}
  const char* GetKind() const override { return "barcode"; }
  void DrawBand(CBandRaster&, const CPageGeometry&) const override {}
  void WritePageRecords(CRecordWriter& writer, const CPageGeometry& page, const SRenderOptions& options) const override;

  // The record as the device reads it, and where its bars lie on the page.
  struct SPlaced {
    int nType = 0;
    std::string strData;  // as sent (framed types carry a character before and after)
    int nNarrow = 0, nWide = 0, nHeight = 0;  // dots
    POINT Origin = {};                         // the record's corner
    RECT Box = {};                             // the bars' box on the page
    RECT Printed = {};                         // the bars and their human-readable line
    int nRotation = 0;                         // tenths of a degree
  };
  SPlaced Place(const CPageGeometry& page, const SRenderOptions& options) const;
  std::vector<uint8_t> BuildRecord(const CPageGeometry& page, const SRenderOptions& options) const;
  const SParams& GetParams() const { return m_p; }

 private:
  // The printer's serial field: the counter-field escape (the field's digits, its labels per
  // step, its step) and the value's text.
  void WriteSerial(CRecordWriter& writer, const CPageGeometry& page, const SRenderOptions& options, int64_t value,
                   int perStep) const;
  std::string m_where;
  SParams m_p;
};

// A line or a box the printer draws, as one DRAWLINE escape (17-byte record in dots); a diagonal
// line as graphics.
class CLineItem : public CLabelItem {
 public:
  // A line between two points (box false), or a box whose outer edges are the rectangle.
  CLineItem(std::string where, bool box, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width)
      : m_where(std::move(where)), m_bBox(box), m_x1(x1), m_y1(y1), m_x2(x2), m_y2(y2), m_width(width) {}
  const char* GetKind() const override { return m_bBox ? "box" : "line"; }
  // A diagonal line is drawn into the bands (the printer draws no diagonals); the others are
  // the printer's.
  void DrawBand(CBandRaster& band, const CPageGeometry& page) const override;
  void WritePageRecords(CRecordWriter& writer, const CPageGeometry& page, const SRenderOptions& options) const override;
  void CheckPlacement(const CPageGeometry& page, const SRenderOptions& options) const override;
  bool IsDiagonal(const CPageGeometry& page) const;
  std::vector<uint8_t> BuildRecord(const CPageGeometry& page) const;
  // The dots the printer inks, as the device works the area out (right and bottom exclusive).
  RECT GetDotRect(const CPageGeometry& page) const;

 private:
  std::string m_where;
  bool m_bBox;
  int32_t m_x1, m_y1, m_x2, m_y2;  // 0.01 mm; a box's are its left, top, right, bottom
  int32_t m_width;                 // 0.01 mm
};

enum class EImageRender { Threshold, Dither, Halftone };

// A picture scaled into its rectangle (nearest pixel) and made 1-bit by a threshold, by an
// ordered 8 x 8 dither anchored at the page origin, or halftoned as the printer's driver
// describes it (its tone curves, then its ordered matrix or error diffusion over the picture's
// visible part; without a description, as the dither). Pixels at least half transparent leave
// the page as it is; the others are laid over white first.
class CImageItem : public CLabelItem {
 public:
  CImageItem(std::string where, CGrayImage image, int32_t x, int32_t y, std::optional<int32_t> cx,
             std::optional<int32_t> cy, EImageRender render, int threshold)
      : m_where(std::move(where)), m_image(std::move(image)), m_x(x), m_y(y), m_cx(cx), m_cy(cy), m_render(render),
        m_nThreshold(threshold) {}
  const char* GetKind() const override { return "image"; }
  std::string DescribeBlank() const override { return m_where + ": a picture without a black dot where it is drawn"; }
  void DrawBand(CBandRaster& band, const CPageGeometry& page) const override;
  void Prepare(const CPageGeometry& page, const SRenderOptions& options) const override;
  void CheckPlacement(const CPageGeometry& page, const SRenderOptions& options) const override;
  // The item's rectangle on the page, in dots (right and bottom exclusive).
  RECT GetDotRect(const CPageGeometry& page) const;
  // Whether an opaque grey value prints black at page dot (x, y).
  bool IsBlackAt(uint8_t gray, int x, int y) const;

 private:
  std::string m_where;
  CGrayImage m_image;
  int32_t m_x, m_y;                   // 0.01 mm
  std::optional<int32_t> m_cx, m_cy;  // 0.01 mm
  EImageRender m_render;
  int m_nThreshold;  // black below it
  // The halftoned dots of the visible part (0 transparent, 1 white, 2 black), made by Prepare.
  mutable std::vector<uint8_t> m_halftoned;
  mutable RECT m_halftonedRect = {};
};

// Opens an image item's "file" (or hands over its bytes).
using ImageLoader = std::function<CImageFile(const std::string& file)>;

class CLabelDescription {
 public:
  static constexpr int kMaxCopies = 9999;

  static CLabelDescription Parse(std::string_view json, const ImageLoader& loadImage);
  // Image files relative to baseDir (a Linux folder).
  static CLabelDescription Parse(std::string_view json, const std::string& baseDir);
  static CLabelDescription LoadFile(const std::string& path);

  int GetPaperWidth() const { return m_nPaperWidth; }    // 0.1 mm
  int GetPaperLength() const { return m_nPaperLength; }  // 0.1 mm
  EOrientation GetOrientation() const { return m_orientation; }
  int GetCopies() const { return m_nCopies; }
  // The label turned a quarter on its paper: the paper's width and length change places and so
  // does the orientation, so that the page is drawn as before (for a label wider than the
  // printer that fits it lengthwise).
  void Turn();
  // The copies asked for in place of the description's own (1 to kMaxCopies).
  void SetCopies(int copies) {
    m_nCopies = copies < 1 ? 1 : copies > kMaxCopies ? kMaxCopies : copies;
    m_bCopies = true;
  }
  // Whether the description gives its size (both sides), orientation and copies; a label without
  // a size cannot be rendered until it takes one.
  bool HasSize() const { return m_bSize; }
  bool HasOrientation() const { return m_bOrientation; }
  bool HasCopies() const { return m_bCopies; }
  // What the description leaves out, from a device mode (the printer's defaults): the size in
  // 0.1 mm (when both sides are positive), the orientation, the copies (capped at kMaxCopies).
  void TakeDefaults(int paperWidth, int paperLength, EOrientation orientation, int copies);
  const std::optional<std::u16string>& GetDocumentName() const { return m_name; }
  const std::vector<std::unique_ptr<CLabelItem>>& GetItems() const { return m_items; }
  // An item made in code, drawn after the described ones.
  void AddItem(std::unique_ptr<CLabelItem> item) { m_items.push_back(std::move(item)); }

  // The page in dots at the options' resolution (landscape swaps the sides).
  CPageGeometry GetPageGeometry(const SRenderOptions& options) const;
  // The copies the driver makes of each page: all of them, or 1 (see SRenderOptions). A label
  // whose copies differ only in the driver's own counters is one page of its copies, which the
  // driver prints a copy at a time (taking every copy's numbers before the first prints), unless
  // a serial the printer steps is on it too; Render still makes it a page per copy when the
  // page's records are more than the driver keeps to run again (kMaxReplayedPageBytes).
  int GetDeviceCopies(const SRenderOptions& options) const;
  // The device mode that STARTDOC carries (see SRenderOptions).
  std::vector<uint8_t> BuildDevMode(const SRenderOptions& options) const;
  // Draws the page's raster band by band, top to bottom, and hands each band over.
  void DrawBands(const SRenderOptions& options, const std::function<void(const CBandRaster&)>& onBand) const;
  // STARTDOC; per page (copies / device copies of them) STARTPAGE, the inked bands top to
  // bottom, the items' own records, ENDPAGE; then ENDDOC.
  void Render(CRecordWriter& writer, const SRenderOptions& options) const;
  std::vector<uint8_t> Render(const SRenderOptions& options) const;

 private:
  // The device mode with that copy count.
  std::vector<uint8_t> BuildDevMode(const SRenderOptions& options, int copies) const;
  int m_nPaperWidth = 0;
  int m_nPaperLength = 0;
  EOrientation m_orientation = EOrientation::Portrait;
  int m_nCopies = 1;
  bool m_bSize = false, m_bOrientation = false, m_bCopies = false;  // given by the description
  std::optional<std::u16string> m_name;
  std::vector<std::unique_ptr<CLabelItem>> m_items;
};

}  // namespace grx
