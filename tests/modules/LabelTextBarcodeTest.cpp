// Text, barcode, line and box items of label descriptions: the font scale they choose, the
// records they write (read back with the despooler's decoders), the boxes the despooling device
// works out from those records (which must be where the description puts the items), the
// refusals, and the whole way through qvprint, the driver and the ZPL engine to a picture drawn
// by an independent renderer, whose barcodes an independent decoder reads; the printer objects a
// user makes in the sheet's dialogs (`qvprint pages`) reach the labels the same way.
//
// The end-to-end checks need Node.js with the renderer's packages (see ZplRenderCheckTest) and
// zbarimg (Debian zbar-tools); without them they fail, unless QV_SKIP_NODE=1.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "driver/Dev.h"
#include "driver/DownloadedFonts.h"
#include "driver/FontDatabase.h"
#include "driver/ModelDescriptor.h"
#include "modules/grx/DeviceFont.h"
#include "modules/grx/GrxError.h"
#include "modules/grx/LabelDescription.h"
#include "spool/BarcodeRec.h"
#include "abi/RecordStream.h"
#include "spool/TextData.h"
#include "tests/modules/GrxTestStream.h"
#include "tests/support/BarcodeDataCases.h"
#include "tests/support/PgmPicture.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ZplRenderer.h"

extern char** environ;

namespace {

using grx::CLabelDescription;
using grx::SDeviceFont;
using grx::STextScale;

// Fonts like the ZPL engine's: a magnified bitmap font and a proportional scalable one, and a
// font that can neither be scaled nor turned.
std::vector<SDeviceFont> TestFonts() {
  SDeviceFont d;
  d.strFace = u"ZPL D";
  d.nHeight = 18;
  d.nAscent = 15;
  d.nAveWidth = 12;
  d.nXFormCaps = grx::kXFormMagnRot90;
  d.Magnifications = {{1, 1}, {2, 2}, {3, 3}, {4, 4}};
  SDeviceFont z;
  z.strFace = u"ZPL 0";
  z.nHeight = 1000;
  z.nAscent = 800;
  z.nAveWidth = 440;
  z.nXFormCaps = grx::kXFormScaleIsoRot90;
  z.bVariablePitch = true;
  z.nFirstWidthChar = 32;
  for (int c = 32; c < 128; ++c) z.Widths.push_back(static_cast<uint16_t>(c == 'W' ? 900 : c == 'i' ? 230 : 500));
  SDeviceFont fixed;
  fixed.strFace = u"Fixed";
  fixed.nHeight = 20;
  fixed.nAscent = 16;
  fixed.nAveWidth = 10;
  fixed.nXFormCaps = grx::kXFormNone;
  return {d, z, fixed};
}

grx::SRenderOptions TestOptions() {
  grx::SRenderOptions o;
  o.DeviceFonts = TestFonts();
  o.BarcodeTypeNames = {{4, u"Code 39"}, {9, u"Code 128"}, {23, u"EAN-13"}};
  return o;
}

std::string Label(const std::string& items) {
  return R"({"width_mm": 101.6, "height_mm": 50.8, "items": [)" + items + "]}";
}

CLabelDescription Parse(const std::string& json) {
  return CLabelDescription::Parse(json, [](const std::string&) -> std::vector<uint8_t> {
    throw grx::CGrxError("no images here");
  });
}

// ---------------------------------------------------------------------------------------------
// The device side: a base device with the test fonts in its database that records what its
// output operations receive, fed the records the way the record reader executes them.

class CCaptureDev : public CDev {
 public:
  CCaptureDev() : CDev(GetModelDescriptor("XX"), std::make_unique<SPrnProp>(), MakeDevMode()) {
    PrintableSize = {812, 406};
    PrintableRect = {0, 0, 812, 406};
    bPageOpen = 1;
    pModel->bLineKinds[0] = pModel->bLineKinds[1] = pModel->bLineKinds[2] = pModel->bLineKinds[3] = 1;
    pModel->nMinLineWidth = 1;
    pModel->nMaxLineWidth = 200;
    std::memset(&m_def, 0, sizeof(m_def));
    m_def.bSkip = 2;  // byte 0 = 2: the type is available
    for (auto& p : m_defs) p = &m_def;
    pModel->nBarcodeDefs = 74;
    pModel->pBarcodeDefs = m_defs;
    pFontDatabase = std::make_unique<CFontDatabase>();
    for (const SDeviceFont& f : TestFonts()) {
      SFontDat* d = CFontDatabase::NewFont();
      for (size_t i = 0; i < f.strFace.size(); ++i) d->lf.lfFaceName[i] = f.strFace[i];
      d->lf.lfHeight = f.nHeight;
      d->lf.lfWidth = f.nAveWidth;
      d->Ascent = f.nAscent;
      d->XFormCaps = f.nXFormCaps;
      d->lf.lfPitchAndFamily = f.bVariablePitch ? 2 : 1;
      d->nFirstWidthChar = f.nFirstWidthChar;
      if (!f.Widths.empty()) {
        d->nWidths = static_cast<int>(f.Widths.size());
        d->pWidths = static_cast<WORD*>(pFontDatabase->NewBlock(f.Widths.size() * sizeof(WORD)));
        std::memcpy(d->pWidths, f.Widths.data(), f.Widths.size() * sizeof(WORD));
      }
      d->nKind = kFontKindResident;
      d->Translation = -1;
      pFontDatabase->Add(d);
    }
  }

  int DeviceLogFontText(STextData* item, const SFontDat*, SMeasureFont*, const char* text8, LPCWSTR, RECT* runBox,
                        int first, int count) override {
    Runs.push_back({*runBox, std::string(text8 + first, static_cast<size_t>(count)), item->nQuadrant});
    return 1;
  }
  int DeviceBarcode(const SBarcodeJob& job, const SBarcodeRec&, const SBarcodeExtra*, POINT position, RECT* box,
                    int quadrant) override {
    Barcodes.push_back({job.Rec, std::string(reinterpret_cast<const char*>(job.pData), static_cast<size_t>(job.nData)),
                        position, *box, quadrant});
    return 1;
  }
  int DeviceLine(RECT& rect, int kind, int width, int, int, int) override {
    Lines.push_back({rect, kind, width});
    return 1;
  }

  // Executes the TEXTOUT and ESCAPE records of a stream; every one must be accepted.
  void Execute(const std::vector<uint8_t>& stream) {
    for (const grxtest::SRecord& r : grxtest::SplitStream(stream)) {
      if (r.nCommand == DRVOUT_TEXTOUT) {
        const auto body = DecodeTextRecord(r.Body);
        ASSERT_TRUE(body);
        STextData item;
        LoadTextData(item, *body);
        EXPECT_EQ(OutputText(&item), 1);
      } else if (r.nCommand == DRVOUT_ESCAPE) {
        const auto esc = DecodeEscapeRecord(r.Body);
        ASSERT_TRUE(esc);
        EXPECT_EQ(Escape(static_cast<int>(esc->nEscape), esc->nInputSize, esc->pInput, 0, nullptr), 1) << esc->nEscape;
      }
    }
  }

  struct SRun {
    RECT box;
    std::string text;
    int quadrant;
  };
  struct SBarcode {
    SBarcodeRec rec;
    std::string data;
    POINT position;
    RECT box;
    int quadrant;
  };
  struct SLine {
    RECT rect;
    int kind, width;
  };
  std::vector<SRun> Runs;
  std::vector<SBarcode> Barcodes;
  std::vector<SLine> Lines;

 private:
  static std::unique_ptr<BYTE[]> MakeDevMode() {
    auto model = GetModelDescriptor("XX");
    return std::make_unique<BYTE[]>(static_cast<size_t>(model->nDevModeSize));
  }
  SBarcodeRec m_def;
  const SBarcodeRec* m_defs[74] = {};
};

std::string Str(const RECT& r) {
  return "{" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
         std::to_string(r.bottom) + "}";
}

// ---------------------------------------------------------------------------------------------

TEST(LabelTextBarcode, FontScaleFollowsTheFontsTransformations) {
  const auto fonts = TestFonts();
  struct Case {
    SDeviceFont font;
    int height, quadrant;
    POINT mag, scale;
    int quadrantOut;
  };
  SDeviceFont magNoList = fonts[0];
  magNoList.Magnifications.clear();
  magNoList.nHeight = 10;
  magNoList.nAveWidth = 10;
  SDeviceFont scaled = fonts[1];
  scaled.nXFormCaps = grx::kXFormScaleRot90;
  SDeviceFont scaleOnly = fonts[1];
  scaleOnly.nXFormCaps = grx::kXFormScaleIso;
  const Case cases[] = {
      // 24 on a 10-dot font: magnification (24 + 5) / 10 = 2.
      {magNoList, 24, 1, {2, 2}, {8192, 8192}, 1},
      // 90 dots on an 18-dot font would be 5, but the font allows at most 4.
      {fonts[0], 90, 0, {4, 4}, {16384, 16384}, 0},
      {fonts[0], 36, 3, {2, 2}, {8192, 8192}, 3},
      // Scalable: 48 of 1000 is 196.6 / 4096 (rounded), isotropic.
      {fonts[1], 48, 2, {1, 1}, {197, 197}, 2},
      // Anisotropic scaling: the width follows the average width at that height.
      {scaled, 50, 1, {1, 1}, {205, 205}, 1},
      // Fonts that cannot be turned stay upright.
      {scaleOnly, 50, 1, {1, 1}, {205, 205}, 0},
      {fonts[2], 40, 0, {1, 1}, {4096, 4096}, 0},
  };
  for (const Case& c : cases) {
    const STextScale s = grx::ScaleFontToHeight(c.font, c.height, c.quadrant);
    EXPECT_EQ(s.Magnification.x, c.mag.x) << c.height;
    EXPECT_EQ(s.Magnification.y, c.mag.y) << c.height;
    EXPECT_EQ(s.Scale.x, c.scale.x) << c.height;
    EXPECT_EQ(s.Scale.y, c.scale.y) << c.height;
    EXPECT_EQ(s.nQuadrant, c.quadrantOut) << c.height;
  }
  // The cost as the device's font choice reckons it: 24 wanted, 20 reached at magnification 2.
  EXPECT_EQ(grx::ScaleFontToHeight(magNoList, 24, 0).nCost, 40 + 20);
}

TEST(LabelTextBarcode, TextRecordsCarryTheFontScaleAndGlyphs) {
  const auto label = Parse(Label(R"({"kind": "text", "font": "zpl d", "x_mm": 10, "y_mm": 5, "height_mm": 4.5,
                                     "text": "AB c"})"));
  const auto recs = grxtest::SplitStream(label.Render(TestOptions()));
  std::vector<STextRecordBody> texts;
  for (const auto& r : recs)
    if (r.nCommand == DRVOUT_TEXTOUT) texts.push_back(*DecodeTextRecord(r.Body));
  ASSERT_EQ(texts.size(), 1u);
  const STextRecord& h = texts[0].Header;
  EXPECT_EQ(h.nFontIndex, 0);  // the face is matched ignoring case
  EXPECT_EQ(h.nKind, 0);
  EXPECT_EQ(h.nFlags & 1, 1u);  // justification 1
  EXPECT_EQ(h.Magnification[0], 2);
  EXPECT_EQ(h.Magnification[1], 2);
  EXPECT_EQ(h.Scale[1], 8192);
  EXPECT_EQ(h.ScaleBase[0], 4096);
  EXPECT_EQ(h.ScaleBase[1], 4096);
  EXPECT_EQ(h.nQuadrant, 0);
  EXPECT_EQ(h.nBackColor, 0xFFFFFF);
  ASSERT_EQ(h.nGlyphs, 4u);
  // First glyph on the baseline: top (5 mm = 40 dots) + ascent 15 x 2; advances 12 x 2 dots.
  for (uint32_t i = 0; i < 4; ++i) {
    SGlyphRecord g;
    std::memcpy(&g, texts[0].Glyphs.data() + i * sizeof(g), sizeof(g));
    EXPECT_EQ(g.nChar, std::string("AB c")[i]);
    EXPECT_EQ(g.x, 80 + 24 * static_cast<int>(i));
    EXPECT_EQ(g.y, 40 + 30);
    EXPECT_EQ(g.nAdvance, 24 * 16);
  }
  EXPECT_EQ(h.CellBox[0], 80);
  EXPECT_EQ(h.CellBox[1], 40);
  EXPECT_EQ(h.CellBox[2], 80 + 4 * 24);
  EXPECT_EQ(h.CellBox[3], 40 + 36);
}

// A face the printer has no device font of prints in the device font the printer substitutes
// for it, or, when it names a counter font, as that counter (kind 5) in the counter's device
// font; a face known nowhere is refused.
TEST(LabelTextBarcode, SubstitutedFacesAndCounterFontsPrintInTheirDeviceFonts) {
  grx::SRenderOptions o = TestOptions();
  o.FontSubstitutions = {{u"Times", 0}, {u"Arial", 2}, {u"Broken", 7}};
  o.CounterFonts = {{u"Tally", u"ZPL D", 1, 1}, {u"Serial", u"zpl 0", -3, 5}};
  const struct {
    const char* font;
    int index, kind, counter;
  } cases[] = {{"arial", 2, 0, 0}, {"Times", 0, 0, 0}, {"Serial", 1, 5, 1}, {"ZPL 0", 1, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.font);
    const auto label = Parse(Label(std::string(R"({"kind": "text", "font": ")") + c.font +
                                   R"(", "x_mm": 10, "y_mm": 5, "height_mm": 4, "text": "0001"})"));
    std::vector<STextRecordBody> texts;
    for (const auto& r : grxtest::SplitStream(label.Render(o)))
      if (r.nCommand == DRVOUT_TEXTOUT) texts.push_back(*DecodeTextRecord(r.Body));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].Header.nFontIndex, c.index);
    EXPECT_EQ(texts[0].Header.nKind, c.kind);
    EXPECT_EQ(texts[0].Header.nCounterFont, c.counter);
  }
  for (const char* font : {"Broken", "Courier"}) {
    const auto label = Parse(Label(std::string(R"({"kind": "text", "font": ")") + font +
                                   R"(", "x_mm": 10, "y_mm": 5, "height_mm": 4, "text": "x"})"));
    EXPECT_THROW(label.Render(o), grx::CGrxError) << font;
  }
}

// A TrueType face the printer has no font for (no device font of it, no mapping) is drawn as
// graphics where the text's box lies, in its turn; no text record is written for it.
TEST(LabelTextBarcode, AFaceThePrinterHasNoFontForPrintsAsGraphics) {
  ASSERT_TRUE(grx::IsTrueTypeFaceInstalled(u"DejaVu Sans")) << "fonts-dejavu-core is not installed";
  const grx::SRenderOptions o = TestOptions();
  for (int rotation : {0, 90}) {
    SCOPED_TRACE(rotation);
    const auto label = Parse(Label(R"({"kind": "text", "font": "DejaVu Sans", "x_mm": 10, "y_mm": 5, "height_mm": 4,
                                       "text": "Hello", "rotation": )" + std::to_string(rotation) + "}"));
    const grx::CPageGeometry page = label.GetPageGeometry(o);
    size_t texts = 0;
    for (const auto& r : grxtest::SplitStream(label.Render(o))) texts += r.nCommand == DRVOUT_TEXTOUT;
    EXPECT_EQ(texts, 0u);
    RECT ink{page.GetWidth(), page.GetHeight(), 0, 0};
    label.DrawBands(o, [&](const grx::CBandRaster& band) {
      for (int y = band.GetTop(); y < band.GetBottom(); ++y)
        for (int x = 0; x < page.GetWidth(); ++x)
          if (band.IsBlack(x, y)) ink = {std::min<LONG>(ink.left, x), std::min<LONG>(ink.top, y),
                                         std::max<LONG>(ink.right, x + 1), std::max<LONG>(ink.bottom, y + 1)};
    });
    // The box starts at (80, 40); 4 mm of cell height is 32 dots across the text's line.
    const auto* item = dynamic_cast<const grx::CTextItem*>(label.GetItems()[0].get());
    ASSERT_TRUE(item->GetTrueTypeDots());
    const RECT box = item->GetTrueTypeDots()->Box;
    EXPECT_EQ(box.left, 80);
    EXPECT_EQ(box.top, 40);
    EXPECT_EQ(rotation ? box.right - box.left : box.bottom - box.top, 32);
    EXPECT_GT(rotation ? box.bottom - box.top : box.right - box.left, 32);  // five letters along it
    EXPECT_TRUE(ink.left >= box.left && ink.top >= box.top && ink.right <= box.right && ink.bottom <= box.bottom) << Str(ink);
    EXPECT_GT((ink.right - ink.left) * (ink.bottom - ink.top), 200);
  }
  // Mapped, the same face prints in the device font the mapping names.
  grx::SRenderOptions mapped = o;
  mapped.FontSubstitutions = {{u"DejaVu Sans", 1}};
  const auto label = Parse(Label(R"({"kind": "text", "font": "dejavu sans", "x_mm": 10, "y_mm": 5, "height_mm": 4, "text": "Hello"})"));
  std::vector<STextRecordBody> texts;
  for (const auto& r : grxtest::SplitStream(label.Render(mapped)))
    if (r.nCommand == DRVOUT_TEXTOUT) texts.push_back(*DecodeTextRecord(r.Body));
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].Header.nFontIndex, 1);
  // Drawn whole before the bands are made, a text as graphics is bounded in size.
  const auto huge = Parse(R"({"width_mm": 1000, "height_mm": 1000, "items": [{"kind": "text", "font": "DejaVu Sans",
                             "x_mm": 0, "y_mm": 0, "height_mm": 900, "text": "W"}]})");
  try {
    huge.Render(o);
    ADD_FAILURE() << "a text of 900 mm was drawn";
  } catch (const grx::CGrxError& e) {
    EXPECT_NE(std::string(e.what()).find("too many to print as graphics"), std::string::npos) << e.what();
  }
}

// With TrueType as device fonts (the document's option 1027, or the model's setting), a face the
// printer has no font for goes to the printer with its text, for the printer to print in the face:
// a text record of kind 6 that carries the logical font and the face's metrics, and no dots. The
// device lays the run out in the box the description gives, in every turn; a mapped face keeps
// its device font, and a face that is not installed is refused.
// A soft font is a face downloaded at one size and style: it prints only a regular text of its
// own height, and none when the document prints TrueType as graphics; any other text in the face
// is the face's own (graphics here). The printer's device mode lists each soft font as a mapping
// of its face to it, ahead of the user's font mapping: that entry serves no more than the soft
// font does, and a mapping of the face after it takes the other texts.
TEST(LabelTextBarcode, ASoftFontServesOnlyTextsOfItsOwnSizeAndStyle) {
  ASSERT_TRUE(grx::IsTrueTypeFaceInstalled(u"DejaVu Sans")) << "fonts-dejavu-core is not installed";
  grx::SRenderOptions o = TestOptions();
  SDeviceFont soft;
  soft.strFace = u"DejaVu Sans";
  soft.nHeight = 48;  // 6 mm at 203 dpi
  soft.nAscent = 38;
  soft.nAveWidth = 24;
  soft.bSoft = true;
  o.DeviceFonts.push_back(soft);
  const int softIndex = static_cast<int>(o.DeviceFonts.size()) - 1;
  struct Case {
    const char* what;
    double height;
    int weight;
    bool asGraphics;
    bool inSoftFont;
  } cases[] = {
      {"its own height", 6, 400, false, true},     {"3 mm", 3, 400, false, false},
      {"20 mm", 20, 400, false, false},            {"a bold soft font", 6, 700, false, false},
      {"TrueType as graphics", 6, 400, true, false},
  };
  // The font mappings: none; the soft font's own entry, as the device mode lists it; that entry
  // and the user's mapping of the face to device font 1 after it.
  const std::vector<std::vector<grx::SFontSubstitution>> mappings = {
      {}, {{u"DejaVu Sans", softIndex}}, {{u"DejaVu Sans", softIndex}, {u"DejaVu Sans", 1}}};
  for (const auto& mapping : mappings) {
    o.FontSubstitutions = mapping;
    const bool mapped = mapping.size() > 1;
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << ", " << mapping.size() << " mappings");
      o.DeviceFonts[static_cast<size_t>(softIndex)].nWeight = c.weight;
      o.bTrueTypeAsGraphics = c.asGraphics;
      const auto label = Parse(Label(R"({"kind": "text", "font": "DejaVu Sans", "x_mm": 2, "y_mm": 2, "height_mm": )" +
                                     std::to_string(c.height) + R"(, "text": "Hello"})"));
      int font = -2;
      for (const auto& r : grxtest::SplitStream(label.Render(o)))
        if (r.nCommand == DRVOUT_TEXTOUT) font = DecodeTextRecord(r.Body)->Header.nFontIndex;
      const auto* item = dynamic_cast<const grx::CTextItem*>(label.GetItems()[0].get());
      EXPECT_EQ(font, c.inSoftFont ? softIndex : mapped ? 1 : -2);
      EXPECT_EQ(item->GetTrueTypeDots().has_value(), !c.inSoftFont && !mapped);
    }
  }
}

// A text in a barcode font is the barcode: its box is the barcode's (whose width does not follow
// the text's height), placed where the description puts the item, and the text passes the data
// rules of the barcode's type.
TEST(LabelTextBarcode, ATextInABarcodeFontIsMeasuredAsItsBarcode) {
  grx::SRenderOptions o = TestOptions();
  SDeviceFont bar;
  bar.strFace = u"Ship128";
  bar.nHeight = 34;
  bar.nInternalLeading = 6;
  bar.nAscent = 27;
  bar.nAveWidth = 40;
  bar.nXFormCaps = grx::kXFormScaleIsoRot90;
  bar.Barcode = grx::SBarcodeFont{9, 300, 2000, 100};
  o.DeviceFonts.push_back(bar);
  // 0.3 mm is 2 dots: 12 characters of Code 128 are 2 x (12 x 11 + 35) = 334 dots, 41.8 mm.
  for (int rotation : {0, 90, 180, 270}) {
    for (double height : {2.0, 6.0}) {
      SCOPED_TRACE(testing::Message() << rotation << " degrees, " << height << " mm");
      const auto label = Parse(Label(R"({"kind": "text", "font": "Ship128", "x_mm": 10, "y_mm": 5, "text": "ABCDEFGHIJ12",
                                         "height_mm": )" + std::to_string(height) + R"(, "rotation": )" +
                                     std::to_string(rotation) + "}"));
      const auto* item = dynamic_cast<const grx::CTextItem*>(label.GetItems()[0].get());
      const grx::CPageGeometry page = label.GetPageGeometry(o);
      const RECT box = item->Place(page, o).Layout.Box;
      EXPECT_EQ(box.left, 80);
      EXPECT_EQ(box.top, 40);
      EXPECT_EQ(rotation % 180 == 0 ? box.right - box.left : box.bottom - box.top, 334) << Str(box);
      EXPECT_NO_THROW(label.Render(o));
    }
  }
  // Too wide for a 40 mm label: refused naming the item and the barcode's box.
  const std::string narrow = R"({"width_mm": 40, "height_mm": 20, "items": [{"kind": "text", "font": "Ship128",
      "x_mm": 1, "y_mm": 1, "height_mm": 6, "text": "ABCDEFGHIJ12"}]})";
  try {
    Parse(narrow).Render(o);
    ADD_FAILURE() << "rendered";
  } catch (const grx::CGrxError& e) {
    EXPECT_NE(std::string(e.what()).find("items[0] (text): the barcode of the text (41.8 x "), std::string::npos) << e.what();
  }
  EXPECT_THROW(Parse(Label(R"({"kind": "text", "font": "Ship128", "x_mm": 1, "y_mm": 1, "height_mm": 6, "text": "AB\u00e9"})"))
                   .Render(o),
               grx::CGrxError);
}

TEST(LabelTextBarcode, WithTrueTypeAsDeviceFontsAFaceTravelsWithItsText) {
  ASSERT_TRUE(grx::IsTrueTypeFaceInstalled(u"DejaVu Sans")) << "fonts-dejavu-core is not installed";
  grx::SRenderOptions o = TestOptions();
  o.bTrueTypeAsDeviceFonts = true;
  for (int rotation : {0, 90, 180, 270}) {
    SCOPED_TRACE(rotation);
    const auto label = Parse(Label(R"({"kind": "text", "font": "DejaVu Sans", "x_mm": 10, "y_mm": 5, "height_mm": 4,
                                       "text": "Hello", "rotation": )" + std::to_string(rotation) + "}"));
    const std::vector<uint8_t> stream = label.Render(o);
    // The decoded records point into the records' bodies, which are kept.
    const std::vector<grxtest::SRecord> records = grxtest::SplitStream(stream);
    std::vector<STextRecordBody> texts;
    for (const auto& r : records)
      if (r.nCommand == DRVOUT_TEXTOUT) texts.push_back(*DecodeTextRecord(r.Body));
    ASSERT_EQ(texts.size(), 1u);
    const STextRecord& h = texts[0].Header;
    EXPECT_EQ(h.nKind, 6);
    EXPECT_EQ(h.nFontIndex, -1);
    EXPECT_EQ(h.nQuadrant, rotation / 90);
    ASSERT_EQ(texts[0].LogFont.size(), sizeof(LOGFONTW));
    LOGFONTW lf{};
    std::memcpy(&lf, texts[0].LogFont.data(), sizeof(lf));
    EXPECT_EQ(CStringW(lf.lfFaceName), CStringW(u"DejaVu Sans"));
    EXPECT_EQ(lf.lfEscapement, rotation * 10);
    EXPECT_NEAR(lf.lfHeight, 32, 1);  // 4 mm of cell height
    EXPECT_EQ(h.nHeight, lf.lfHeight);
    EXPECT_EQ(h.nAscent + h.nDescent, h.nHeight);
    EXPECT_GT(h.nAscent, h.nDescent);
    // Nothing is drawn: the printer prints the text.
    const auto* item = dynamic_cast<const grx::CTextItem*>(label.GetItems()[0].get());
    EXPECT_FALSE(item->GetTrueTypeDots());
    CCaptureDev dev;
    dev.Execute(stream);
    ASSERT_EQ(dev.Runs.size(), 1u);
    EXPECT_EQ(dev.Runs[0].text, "Hello");
    EXPECT_EQ(dev.Runs[0].quadrant, rotation / 90);
    EXPECT_EQ(Str(dev.Runs[0].box), Str(RECT{h.CellBox[0], h.CellBox[1], h.CellBox[2], h.CellBox[3]}));
    EXPECT_EQ(dev.Runs[0].box.left, 80);  // 10 mm
    EXPECT_EQ(dev.Runs[0].box.top, 40);   // 5 mm
    const LONG along = rotation % 180 ? dev.Runs[0].box.bottom - 40 : dev.Runs[0].box.right - 80;
    EXPECT_GT(along, 32);  // five letters
  }
  // A mapping still names the printer's font; a face that is not installed is refused.
  grx::SRenderOptions mapped = o;
  mapped.FontSubstitutions = {{u"DejaVu Sans", 1}};
  const auto label = Parse(Label(R"({"kind": "text", "font": "DejaVu Sans", "x_mm": 10, "y_mm": 5, "height_mm": 4, "text": "Hi"})"));
  for (const auto& r : grxtest::SplitStream(label.Render(mapped)))
    if (r.nCommand == DRVOUT_TEXTOUT) EXPECT_EQ(DecodeTextRecord(r.Body)->Header.nFontIndex, 1);
  try {
    Parse(Label(R"({"kind": "text", "font": "No Such Face", "x_mm": 10, "y_mm": 5, "height_mm": 4, "text": "Hi"})")).Render(o);
    ADD_FAILURE() << "a face that is not installed was written";
  } catch (const grx::CGrxError& e) {
    EXPECT_NE(std::string(e.what()).find("no TrueType face of that name is installed"), std::string::npos) << e.what();
  }
}

// For every turn and both kinds of font, the run the device prints has its box exactly where
// the description puts the text's top-left corner, and the text as written.
TEST(LabelTextBarcode, DeviceLaysTextOutWhereTheDescriptionPutsIt) {
  for (const char* font : {"0", "1"})
    for (int rotation : {0, 90, 180, 270}) {
      SCOPED_TRACE(std::string("font ") + font + ", rotation " + std::to_string(rotation));
      const auto label = Parse(Label(std::string(R"({"kind": "text", "font": )") + font +
                                     R"(, "x_mm": 30, "y_mm": 12, "height_mm": 5, "rotation": )" +
                                     std::to_string(rotation) + R"(, "text": "Wit W"})"));
      const grx::SRenderOptions o = TestOptions();
      const auto* item = dynamic_cast<const grx::CTextItem*>(label.GetItems()[0].get());
      ASSERT_NE(item, nullptr);
      const auto placed = item->Place(label.GetPageGeometry(o), o);
      CCaptureDev dev;
      dev.Execute(label.Render(o));
      ASSERT_EQ(dev.Runs.size(), 1u);
      EXPECT_EQ(dev.Runs[0].text, "Wit W");
      EXPECT_EQ(dev.Runs[0].quadrant, rotation / 90);
      EXPECT_EQ(Str(dev.Runs[0].box), Str(placed.Layout.Box));
      EXPECT_EQ(dev.Runs[0].box.left, 240);  // 30 mm
      EXPECT_EQ(dev.Runs[0].box.top, 96);    // 12 mm
      // 5 mm of cell height: 40 dots scaled, 36 at the bitmap font's nearest magnification.
      const LONG across = rotation % 180 ? dev.Runs[0].box.right - 240 : dev.Runs[0].box.bottom - 96;
      EXPECT_NEAR(across, font[0] == '0' ? 36 : 40, 1);
    }
}

TEST(LabelTextBarcode, DeviceDrawsBarcodesLinesAndBoxesWhereTheDescriptionPutsThem) {
  const auto label = Parse(Label(R"(
      {"kind": "barcode", "type": "code 128", "data": "QV-1", "x_mm": 5, "y_mm": 10, "narrow_mm": 0.25,
       "height_mm": 10},
      {"kind": "barcode", "type": 23, "data": "4006381333931", "x_mm": 50, "y_mm": 4, "narrow_mm": 0.375,
       "height_mm": 12, "rotation": 90, "human_readable": false},
      {"kind": "barcode", "type": "Code 39", "data": "AB1", "x_mm": 5, "y_mm": 30, "narrow_mm": 0.25,
       "ratio": 3, "height_mm": 5},
      {"kind": "line", "x1_mm": 10, "y1_mm": 45, "x2_mm": 60, "y2_mm": 45, "width_mm": 0.5},
      {"kind": "line", "x1_mm": 70, "y1_mm": 5, "x2_mm": 70, "y2_mm": 45, "width_mm": 0.25},
      {"kind": "box", "x_mm": 1, "y_mm": 1, "width_mm": 99, "height_mm": 48, "line_width_mm": 0.5})"));
  const grx::SRenderOptions o = TestOptions();
  const grx::CPageGeometry page = label.GetPageGeometry(o);
  CCaptureDev dev;
  dev.Execute(label.Render(o));

  ASSERT_EQ(dev.Barcodes.size(), 3u);
  const auto& c128 = dev.Barcodes[0];
  EXPECT_EQ(c128.rec.bType, 9);
  EXPECT_EQ(c128.rec.bNarrow, 2);
  EXPECT_EQ(c128.rec.bWide, 4);  // fixed ratio
  EXPECT_EQ(c128.rec.nHeight, 80);
  EXPECT_EQ(c128.rec.bHumanReadable, 1);
  EXPECT_EQ(c128.data, "0QV-10");  // framed: the engine-bound device drops the first and last
  EXPECT_EQ(c128.box.left, 40);
  EXPECT_EQ(c128.box.top, 80);
  EXPECT_EQ(c128.box.bottom, 160);
  const auto& ean = dev.Barcodes[1];
  EXPECT_EQ(ean.rec.bType, 23);
  EXPECT_EQ(ean.data, "400638133393");  // the right check digit is left to the printer
  EXPECT_EQ(ean.quadrant, 1);
  EXPECT_EQ(ean.rec.bHumanReadable, 0);
  EXPECT_EQ(Str(ean.box), Str(RECT{400, 32, 400 + 96, 32 + 95 * 3}));
  EXPECT_EQ(dev.Barcodes[2].rec.bWide, 6);
  for (size_t i = 0; i < dev.Barcodes.size(); ++i) {
    const auto* item = dynamic_cast<const grx::CBarcodeItem*>(label.GetItems()[i].get());
    EXPECT_EQ(Str(dev.Barcodes[i].box), Str(item->Place(page, o).Box)) << i;
  }

  // The record as written: 61 packed bytes in dots, then the data.
  std::vector<uint8_t> rec = dynamic_cast<const grx::CBarcodeItem&>(*label.GetItems()[1]).BuildRecord(page, o);
  ASSERT_EQ(rec.size(), 61u + 12u);
  SBarcodeRec r;
  std::memcpy(&r, rec.data(), sizeof(r));
  const int rotation = r.nRotation, units = r.nUnitFlags, length = r.nDataLength, blocks = r.wBlockFlags;
  const uint64_t address = r.nDataAddress;
  EXPECT_EQ(rotation, 900);
  EXPECT_EQ(units, 0);
  EXPECT_EQ(length, 12);
  EXPECT_EQ(address, 0u);
  EXPECT_EQ(blocks, 0);

  ASSERT_EQ(dev.Lines.size(), 3u);
  EXPECT_EQ(dev.Lines[0].kind, 1);
  EXPECT_EQ(dev.Lines[1].kind, 2);
  EXPECT_EQ(dev.Lines[2].kind, 4);
  for (size_t i = 0; i < 3; ++i) {
    const auto* item = dynamic_cast<const grx::CLineItem*>(label.GetItems()[3 + i].get());
    EXPECT_EQ(Str(dev.Lines[i].rect), Str(item->GetDotRect(page))) << i;
  }
  // The box's outer edges are the description's, and so are the lines' ends: 10 to 60 mm and
  // 5 to 45 mm, to the nearest dot (the device inks both end dots of the record).
  EXPECT_EQ(Str(dev.Lines[2].rect), Str(RECT{8, 8, 799, 392}));  // 1 mm to 100 mm and 49 mm
  EXPECT_EQ(Str(dev.Lines[0].rect), Str(RECT{80, 358, 480, 362}));
  EXPECT_EQ(Str(dev.Lines[1].rect), Str(RECT{558, 40, 560, 360}));
}

// A level or an upright line one dot long is the printer's line of two end dots, never a point,
// which the device would not draw.
TEST(LabelTextBarcode, ALineOneDotLongIsDrawn) {
  const auto label = Parse(Label(R"(
      {"kind": "line", "x1_mm": 10, "y1_mm": 20, "x2_mm": 10.125, "y2_mm": 20, "width_mm": 0.5},
      {"kind": "line", "x1_mm": 30, "y1_mm": 20, "x2_mm": 30, "y2_mm": 20.125, "width_mm": 0.5})"));
  CCaptureDev dev;
  dev.Execute(label.Render(TestOptions()));
  ASSERT_EQ(dev.Lines.size(), 2u);
  EXPECT_EQ(dev.Lines[0].kind, 1);
  EXPECT_EQ(dev.Lines[0].rect.right - dev.Lines[0].rect.left, 2);
  EXPECT_EQ(dev.Lines[1].kind, 2);
  EXPECT_EQ(dev.Lines[1].rect.bottom - dev.Lines[1].rect.top, 2);
}

// A slanted line is drawn as graphics, as wide as asked along its whole length, since the printer
// draws level and upright lines only: no line escape is written for it.
TEST(LabelTextBarcode, ASlantedLinePrintsAsGraphics) {
  const auto label = Parse(Label(R"({"kind": "line", "x1_mm": 10, "y1_mm": 5, "x2_mm": 60, "y2_mm": 40, "width_mm": 1})"));
  const grx::SRenderOptions o = TestOptions();
  const grx::CPageGeometry page = label.GetPageGeometry(o);
  CCaptureDev dev;
  dev.Execute(label.Render(o));
  EXPECT_TRUE(dev.Lines.empty());
  std::vector<std::vector<bool>> dots(static_cast<size_t>(page.GetHeight()), std::vector<bool>(static_cast<size_t>(page.GetWidth())));
  size_t black = 0;
  label.DrawBands(o, [&](const grx::CBandRaster& band) {
    for (int y = band.GetTop(); y < band.GetBottom(); ++y)
      for (int x = 0; x < page.GetWidth(); ++x)
        if (band.IsBlack(x, y)) dots[static_cast<size_t>(y)][static_cast<size_t>(x)] = true, ++black;
  });
  // From (80, 40) to (480, 320) in dots, 8 dots wide: every dot within 3.5 dots of the segment is
  // black, none farther than 4.5 dots, and the area is the length times the width.
  const double ax = 80.5, ay = 40.5, bx = 480.5, by = 320.5, length = std::hypot(bx - ax, by - ay);
  for (int y = 0; y < page.GetHeight(); ++y)
    for (int x = 0; x < page.GetWidth(); ++x) {
      const double px = x + 0.5 - ax, py = y + 0.5 - ay;
      const double along = (px * (bx - ax) + py * (by - ay)) / length, across = std::abs(px * (by - ay) - py * (bx - ax)) / length;
      if (along < 1 || along > length - 1) continue;
      if (across < 3.5) EXPECT_TRUE(dots[static_cast<size_t>(y)][static_cast<size_t>(x)]) << x << "," << y;
      if (across > 4.5) EXPECT_FALSE(dots[static_cast<size_t>(y)][static_cast<size_t>(x)]) << x << "," << y;
    }
  EXPECT_NEAR(static_cast<double>(black), length * 8, length * 0.2);
}

// A label's barcode items pass the data rules every barcode passes (the device's table of the
// same cases: BarcodeFontText.EveryWayABarcodeComesChecksTheDataOfItsType).
TEST(LabelTextBarcode, EveryBarcodeItemChecksItsData) {
  for (const qvtest::SBarcodeDataCase& c : qvtest::BarcodeDataCases()) {
    std::string json;
    for (const char ch : c.data) {
      char u[8];
      std::snprintf(u, sizeof(u), "\\u%04x", static_cast<unsigned char>(ch));
      json += ch >= 0x20 && ch < 0x7F && ch != '"' && ch != '\\' ? std::string(1, ch) : std::string(u);
    }
    SCOPED_TRACE(testing::Message() << "type " << c.type << " \"" << json << "\"");
    const std::string item = R"({"kind": "barcode", "x_mm": 5, "y_mm": 1, "height_mm": 5, "narrow_mm": 0.25, "type": )" +
                             std::to_string(c.type) + R"(, "data": ")" + json + R"("})";
    try {
      Parse(Label(item)).Render(TestOptions());
      EXPECT_TRUE(c.prints) << "rendered";
    } catch (const grx::CGrxError& e) {
      EXPECT_FALSE(c.prints) << e.what();
      if (!c.prints && std::string(c.why) != "NUL" && std::string(c.why) != "printable ASCII")
        EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
    }
  }
}

TEST(LabelTextBarcode, RefusesWhatThePrinterCannotPrint) {
  const std::string text = R"("kind": "text", "x_mm": 1, "y_mm": 1, "height_mm": 3, )";
  const std::string bar = R"("kind": "barcode", "x_mm": 1, "y_mm": 1, "height_mm": 5, "narrow_mm": 0.25, )";
  struct Case {
    std::string item;
    const char* message;
  } parseCases[] = {
      {"{" + text + R"("font": 0})", "\"text\" is missing"},
      {"{" + text + R"("font": 0, "text": ""})", "\"text\" is empty"},
      {"{" + text + R"("font": 0, "text": "a\u20acb"})", "holds the character U+20AC"},
      {"{" + text + R"("font": 0, "text": "x", "rotation": 45})", "\"rotation\" must be 0, 90, 180 or 270"},
      {"{" + text + R"("font": [1], "text": "x"})", "\"font\" must be a font index or a face name"},
      {"{" + bar + R"("type": 0, "data": "1"})", "\"type\" must be a barcode type from 1 to 73"},
      {"{" + bar + R"("type": 4, "data": "A", "ratio": 3.5})", "\"ratio\" must be a number from 2 to 3"},
      {"{" + bar + R"("type": 4, "data": "A", "ratio": 2.5, "wide_mm": 1})", "not both"},
      {"{" + bar + R"("type": 4, "data": "A\tB"})", "printable ASCII"},
      {R"({"kind": "line", "x1_mm": 1, "y1_mm": 1, "x2_mm": 1, "y2_mm": 1, "width_mm": 1})", "same point"},
      {R"({"kind": "box", "x_mm": 1, "y_mm": 1, "width_mm": 1, "height_mm": 5, "line_width_mm": 2})",
       "wider than the box"},
  };
  for (const Case& c : parseCases) {
    try {
      Parse(Label(c.item));
      ADD_FAILURE() << "accepted " << c.item;
    } catch (const grx::CGrxError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // Refused when rendered, against the printer's fonts and types.
  Case renderCases[] = {
      {"{" + text + R"("font": 3, "text": "x"})", "font 3 does not exist (the printer has 3 device fonts)"},
      {"{" + text + R"("font": "Nope", "text": "x"})", "no device font \"Nope\""},
      {"{" + text + R"("font": "Fixed", "text": "x", "rotation": 90})", "no device font \"Fixed\" can be turned"},
      {"{" + text + R"("font": 2, "text": "x", "rotation": 270})", "cannot be turned"},
      {"{" + bar + R"("type": "Aztec", "data": "1"})", "no barcode type \"Aztec\""},
      {"{" + bar + R"("type": 23, "data": "4006381333932"})", "check digit of 4006381333932 is wrong"},
      {"{" + bar + R"("type": 23, "data": "12345"})", "takes 12 digits (or 13 with the check digit), not 5"},
      {"{" + bar + R"("type": 23, "data": "12345678901A"})", "takes digits only"},
      {"{" + bar + R"("type": "code 128", "data": "x", "ratio": 2.5})", "has a fixed ratio"},
      {"{" + bar + R"("type": 4, "data": "ab"})", "takes no small letters"},
      {"{" + bar + R"("type": 4, "data": "a"})", "takes no small letters"},
      {"{" + bar + R"("type": 4, "data": "Z9z"})", "takes no small letters"},
      {"{" + bar + R"("type": 34, "data": "Ab"})", "takes no small letters"},
      {"{" + bar + R"("type": 54, "data": "x"})", "is a two-dimensional symbol"},
      {"{" + bar + R"("type": 72, "data": "0101234567890128"})", "(RSS14 Expanded) is as wide as the printer encodes"},
      // Fields and the counters the driver steps print in the printer's fonts: a face it lacks,
      // and a field's text longer than the label, are refused as texts are.
      {R"({"kind": "field", "font": "Nope", "x_mm": 5, "y_mm": 5, "width_mm": 40, "height_mm": 8,
           "text_height_mm": 4, "text": "Lot 7"})",
       "the printer has no device font \"Nope\" (a field"},
      {R"({"kind": "counter", "font": "Nope", "x_mm": 5, "y_mm": 5, "height_mm": 4, "stepped_by": "driver",
           "file": "c.ini", "key": "k"})",
       "the printer has no device font \"Nope\""},
      {R"({"kind": "field", "font": "ZPL 0", "x_mm": 5, "y_mm": 5, "width_mm": 40, "height_mm": 8,
           "text_height_mm": 4, "text": ")" + std::string(60, 'W') + R"("})",
       "the field's text ("},
      // What the printer would leave out without a word: a barcode wider than the label, a text
      // taller than it, a text that runs past its edge.
      {"{" + bar + R"("type": "code 128", "data": ")" + std::string(80, '7') + R"("})",
       "the barcode with its human-readable line (229.0 x 7.5 mm at 1.0, 1.0 mm) does not lie on the 101.6 x 50.8 mm label"},
      // The human-readable line under the bars (above them when the symbol is turned over) is
      // part of what prints.
      {R"({"kind": "barcode", "x_mm": 1, "y_mm": 45, "height_mm": 5, "narrow_mm": 0.25, "type": "code 128", "data": "AB12"})",
       "the barcode with its human-readable line (19.8 x 7.5 mm at 1.0, 45.0 mm) does not lie on the 101.6 x 50.8 mm label"},
      {R"({"kind": "barcode", "x_mm": 1, "y_mm": 1, "height_mm": 5, "narrow_mm": 0.25, "type": "code 128", "data": "AB12",
           "rotation": 180})",
       "the barcode with its human-readable line (19.8 x 7.5 mm at 1.0, -1.5 mm) does not lie"},
      {R"({"kind": "text", "x_mm": 1, "y_mm": 1, "height_mm": 200, "font": 1, "text": "Hi"})",
       "the text (146.0 x 199.9 mm at 1.0, 1.0 mm) does not lie on the 101.6 x 50.8 mm label"},
      {R"({"kind": "text", "x_mm": 90, "y_mm": 1, "height_mm": 3, "font": 1, "text": "Running off"})",
       "does not lie on the 101.6 x 50.8 mm label: it reaches past its right side, and the printer would cut it"},
      // The digits EAN and UPC print outside their bars: EAN-13's first before them, UPC-A's
      // check digit after them.
      {R"({"kind": "barcode", "x_mm": 0, "y_mm": 1, "height_mm": 5, "narrow_mm": 0.25, "type": 23, "data": "400638133393"})",
       "the barcode with its human-readable line (26.3 x 7.5 mm at -2.5, 1.0 mm) does not lie on the 101.6 x 50.8 mm "
       "label: it reaches past its left side"},
      {R"({"kind": "barcode", "x_mm": 77.5, "y_mm": 1, "height_mm": 5, "narrow_mm": 0.25, "type": 26, "data": "01234567890"})",
       "(28.8 x 7.5 mm at 74.9, 1.0 mm) does not lie on the 101.6 x 50.8 mm label: it reaches past its right side"},
      // Items drawn into the bands are refused as whole items too, naming the edge.
      {R"({"kind": "fill", "x_mm": 95, "y_mm": 10, "width_mm": 16, "height_mm": 16})",
       "the fill (16.0 x 16.0 mm at 95.0, 10.0 mm) does not lie on the 101.6 x 50.8 mm label: it reaches past its right side"},
      {R"({"kind": "fill", "x_mm": 10, "y_mm": 45, "width_mm": 16, "height_mm": 16})", "it reaches past its foot"},
      {R"({"kind": "line", "x1_mm": 10, "y1_mm": 10, "x2_mm": 110, "y2_mm": 30, "width_mm": 0.5})",
       "the slanted line (100.6 x 20.6 mm at 9.8, 9.8 mm) does not lie on the 101.6 x 50.8 mm label: it reaches past "
       "its right side"},
      {R"({"kind": "line", "x1_mm": 90, "y1_mm": 10, "x2_mm": 110, "y2_mm": 10, "width_mm": 0.5})",
       "the line (20.0 x 0.5 mm at 90.0, 9.8 mm) does not lie"},
      {R"({"kind": "box", "x_mm": 0, "y_mm": 0, "width_mm": 102, "height_mm": 51, "line_width_mm": 0.5})",
       "the box (102.0 x 51.1 mm at 0.0, 0.0 mm) does not lie on the 101.6 x 50.8 mm label: it reaches past its right "
       "side, its foot"},
  };
  for (const Case& c : renderCases) {
    const auto label = Parse(Label(c.item));
    try {
      label.Render(TestOptions());
      ADD_FAILURE() << "rendered " << c.item;
    } catch (const grx::CGrxError& e) {
      EXPECT_NE(std::string(e.what()).find("items[0]"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // Without its human-readable line the same barcode lies on the label.
  EXPECT_NO_THROW(Parse(Label(R"({"kind": "barcode", "x_mm": 1, "y_mm": 45, "height_mm": 5, "narrow_mm": 0.25,
                                  "type": "code 128", "data": "AB12", "human_readable": false})"))
                      .Render(TestOptions()));
  // Without the printer's fonts text cannot be placed at all.
  EXPECT_THROW(Parse(Label("{" + text + R"("font": 0, "text": "x"})")).Render(grx::SRenderOptions()), grx::CGrxError);
}

// ---------------------------------------------------------------------------------------------
// End to end: qvprint renders and prints the sample label on a printer of the built driver; the
// ZPL it reaches the port with is drawn by zpl-renderer-js and read by zbarimg.

using qvtest::FindOnPath;

using qvtest::NodeModules;

// Runs a program with stdout and stderr into `log` (with NODE_PATH at the renderer's packages
// when nodePath); its exit status, or -1.
int RunProgram(std::vector<std::string> args, const std::string& log, bool nodePath = false) {
  if (!nodePath) return qvtest::RunProgramLogged(std::move(args), log).ExitCode();
  return qvtest::RunProgramLogged(std::move(args), log, {"NODE_PATH=" + NodeModules()}, {"NODE_PATH="}).ExitCode();
}

using SPicture = qvtest::SPgmPicture;
using qvtest::ReadPgm;

bool WritePng(const std::string& path, const SPicture& p) {
  png_image img;
  std::memset(&img, 0, sizeof(img));
  img.version = PNG_IMAGE_VERSION;
  img.width = static_cast<png_uint_32>(p.width);
  img.height = static_cast<png_uint_32>(p.height);
  img.format = PNG_FORMAT_GRAY;
  return png_image_write_to_file(&img, path.c_str(), 0, p.grey.data(), 0, nullptr) != 0;
}

// The device fonts as "qvprint info" lists them ("  7 ZPL 0, height 1000, width 440, ascent 800,
// resident, scalable, ...").
std::vector<SDeviceFont> ParseInfoFonts(const std::string& info) {
  std::vector<SDeviceFont> fonts;
  const size_t at = info.find("Device fonts: ");
  if (at == std::string::npos) return fonts;
  std::istringstream lines(info.substr(at));
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    int index = 0, height = 0, width = 0, ascent = 0;
    char face[64] = {};
    if (std::sscanf(line.c_str(), " %d %63[^,], height %d, width %d, ascent %d", &index, face, &height, &width,
                    &ascent) != 5)
      break;
    SDeviceFont f;
    for (const char* c = face; *c; ++c) f.strFace += static_cast<char16_t>(*c);
    f.nHeight = height;
    f.nAveWidth = width;
    f.nAscent = ascent;
    const bool scalable = line.find("scalable") != std::string::npos;
    f.nXFormCaps = scalable ? grx::kXFormScaleIsoRot90 : grx::kXFormMagnRot90;
    if (!scalable) f.Magnifications = {{1, 1}, {2, 2}, {3, 3}, {4, 4}};
    fonts.push_back(f);
  }
  return fonts;
}

class LabelEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    node_ = FindOnPath("node");
    zbar_ = FindOnPath("zbarimg");
    struct stat st;
    const bool haveModules = stat((NodeModules() + "/zpl-renderer-js").c_str(), &st) == 0;
    if (node_.empty() || zbar_.empty() || !haveModules) {
      const char* skip = std::getenv("QV_SKIP_NODE");
      if (skip && std::strcmp(skip, "1") == 0)
        GTEST_SKIP() << "QV_SKIP_NODE=1 and the renderer or the decoder is missing: the end-to-end check is skipped";
      ASSERT_FALSE(node_.empty()) << "node (Node.js) is not on PATH (or set QV_SKIP_NODE=1)";
      ASSERT_TRUE(haveModules) << "the renderer's packages are not in " << NodeModules();
      ASSERT_FALSE(zbar_.empty()) << "zbarimg is not on PATH: apt-get install zbar-tools (or set QV_SKIP_NODE=1)";
    }
  }

  int Qvprint(std::vector<std::string> args, std::string* out = nullptr) {
    args.insert(args.begin(), {QV_BINARY_DIR "/bin/qvprint", "--root", dir_.File("root")});
    const int rc = RunProgram(args, dir_.File("qvprint.log"));
    if (out) *out = qvtest::ReadFile(dir_.File("qvprint.log"));
    return rc;
  }

  // Prints a label on a new printer and returns the bytes that reached its port.
  std::string PrintLabel(const std::string& printer, const std::string& labelPath) {
    const std::string port = dir_.File(printer + ".prn");
    std::string log;
    EXPECT_EQ(Qvprint({"add-printer", printer, "--port", "file:" + port}, &log), 0) << log;
    EXPECT_EQ(Qvprint({"label", printer, labelPath}, &log), 0) << log;
    return qvtest::ReadFile(port);
  }

  bool Render(const std::string& zplPath, const std::string& pgmPath, SPicture& picture) {
    // The label's 812 x 406 dots as inches at 8 dots per millimetre.
    const qvtest::SRenderResult r =
        qvtest::RenderZpl(node_, zplPath, pgmPath, 8, qvtest::DotsAsInches(812, 8), qvtest::DotsAsInches(406, 8));
    EXPECT_TRUE(r.ok) << r.message;
    return r.ok && ReadPgm(qvtest::ReadFile(pgmPath), picture);
  }

  qvtest::TempDir dir_;
  std::string node_, zbar_;
};

TEST_F(LabelEndToEnd, SampleLabelPrintsTextAndBarcodesWhereItsDescriptionPutsThem) {
  std::string log;
  ASSERT_EQ(Qvprint({"install"}, &log), 0) << log;
  const std::string samplePath = qvtest::SourceDir() + "/modules/grx/samples/sample-label.json";
  const std::string zpl = PrintLabel("Sample", samplePath);
  ASSERT_EQ(zpl.rfind("^XA", 0), 0u) << zpl.substr(0, 200);
  EXPECT_NE(zpl.find("^A0N,48,48^FDSample label"), std::string::npos) << zpl;
  EXPECT_NE(zpl.find("^BC"), std::string::npos);
  EXPECT_NE(zpl.find("^BE"), std::string::npos);
  qvtest::WriteFile(dir_.File("sample.zpl"), zpl);
  SPicture pic;
  ASSERT_TRUE(Render(dir_.File("sample.zpl"), dir_.File("sample.pgm"), pic));
  ASSERT_EQ(pic.width, 812);
  ASSERT_EQ(pic.height, 406);

  // Where each item should be, from the description and the printer's fonts.
  std::string info;
  ASSERT_EQ(Qvprint({"info", "Sample"}, &info), 0) << info;
  grx::SRenderOptions o;
  o.DeviceFonts = ParseInfoFonts(info);
  ASSERT_GE(o.DeviceFonts.size(), 2u) << info;
  o.BarcodeTypeNames = {{9, u"Code 128"}, {23, u"EAN-13"}};
  const auto label = CLabelDescription::LoadFile(samplePath);
  const grx::CPageGeometry page = label.GetPageGeometry(o);
  struct SRegion {
    std::string what;
    RECT inner;  // must hold ink
    RECT outer;  // all ink of the item lies inside
  };
  std::vector<SRegion> regions;
  auto grow = [](RECT r, int l, int t, int rr, int b) { return RECT{r.left - l, r.top - t, r.right + rr, r.bottom + b}; };
  for (const auto& item : label.GetItems()) {
    if (const auto* t = dynamic_cast<const grx::CTextItem*>(item.get())) {
      const RECT box = t->Place(page, o).Layout.Box;
      // The renderer's glyphs are its own: the text may run a quarter longer or shorter.
      const bool upright = (box.right - box.left) > (box.bottom - box.top);
      const int slackX = upright ? (box.right - box.left) / 4 : 0, slackY = upright ? 0 : (box.bottom - box.top) / 4;
      regions.push_back({"text " + std::string(t->GetText().begin(), t->GetText().end()), box,
                         grow(box, 4 + slackX, 4 + slackY, 4 + slackX, 4 + slackY)});
    } else if (const auto* b = dynamic_cast<const grx::CBarcodeItem*>(item.get())) {
      const RECT box = b->Place(page, o).Box;
      // Human-readable text under the bars; EAN's first digit left of them; Code 128 may come
      // out shorter than the device reckons.
      regions.push_back({"barcode " + b->GetParams().strData, grow(box, 0, 0, -box.right + box.left + 40, 0),
                         grow(box, 24, 4, 8, 36)});
    } else if (const auto* l = dynamic_cast<const grx::CLineItem*>(item.get())) {
      const RECT r = l->GetDotRect(page);
      regions.push_back({l->GetKind(), r, grow(r, 2, 2, 2, 2)});
    } else if (const auto* img = dynamic_cast<const grx::CImageItem*>(item.get())) {
      const RECT r = img->GetDotRect(page);
      regions.push_back({"image", r, grow(r, 1, 1, 1, 1)});
    }
  }
  ASSERT_EQ(regions.size(), 8u);
  for (const SRegion& r : regions) {
    int ink = 0;
    for (int y = std::max<LONG>(r.inner.top, 0); y < std::min<LONG>(r.inner.bottom, pic.height); ++y)
      for (int x = std::max<LONG>(r.inner.left, 0); x < std::min<LONG>(r.inner.right, pic.width); ++x) ink += pic.Black(x, y);
    EXPECT_GT(ink, 20) << r.what << " prints nothing inside " << Str(r.inner);
  }
  int stray = 0;
  std::string firstStray;
  for (int y = 0; y < pic.height; ++y)
    for (int x = 0; x < pic.width; ++x) {
      if (!pic.Black(x, y)) continue;
      bool inside = false;
      for (const SRegion& r : regions)
        inside = inside || (x >= r.outer.left && x < r.outer.right && y >= r.outer.top && y < r.outer.bottom);
      if (!inside && stray++ == 0) firstStray = std::to_string(x) + "," + std::to_string(y);
    }
  EXPECT_EQ(stray, 0) << "ink outside every item, first at " << firstStray;

  // The barcodes read back as their data (EAN-13 with its check digit).
  ASSERT_TRUE(WritePng(dir_.File("sample.png"), pic));
  RunProgram({zbar_, "--quiet", dir_.File("sample.png")}, dir_.File("zbar.log"));
  const std::string decoded = qvtest::ReadFile(dir_.File("zbar.log"));
  EXPECT_NE(decoded.find("CODE-128:QV-12345\n"), std::string::npos) << decoded;
  EXPECT_NE(decoded.find("EAN-13:4006381333931\n"), std::string::npos) << decoded;

  // The same label as one picture: what the port receives when nothing is left to the printer.
  std::string bitmapLabel = R"({"document": "Sample label as a picture", "width_mm": 101.6, "height_mm": 50.8,
      "items": [{"kind": "image", "file": ")" + dir_.File("sample.png") +
                            R"(", "x_mm": 0, "y_mm": 0, "render": "threshold"}]})";
  qvtest::WriteFile(dir_.File("bitmap.json"), bitmapLabel);
  const std::string bitmapZpl = PrintLabel("Bitmap", dir_.File("bitmap.json"));
  ASSERT_EQ(bitmapZpl.rfind("^XA", 0), 0u);
  const double ratio = static_cast<double>(bitmapZpl.size()) / static_cast<double>(zpl.size());
  std::printf("bytes on the wire: sample label %zu, as a bitmap %zu (%.1fx)\n", zpl.size(), bitmapZpl.size(), ratio);
  RecordProperty("SampleBytes", static_cast<int>(zpl.size()));
  RecordProperty("BitmapBytes", static_cast<int>(bitmapZpl.size()));
  EXPECT_GT(ratio, 2.0);
}

// The printer objects a user makes in the printer sheet's dialogs, through `qvprint pages` as the
// user's clicks: a barcode font added in Barcode Fonts... prints its text as that barcode, a date
// font added in Date Fonts... the date in its format, a face mapped in Font Mapping... in the
// printer font chosen (a face without a mapping as graphics), the separator page set in
// Separator Page... goes before the next job; Cancel in each dialog leaves the printer data as it
// was.
TEST_F(LabelEndToEnd, PrinterObjectsMadeInTheSheetsDialogsReachTheLabels) {
  std::string log;
  ASSERT_EQ(Qvprint({"install"}, &log), 0) << log;
  const std::string port = dir_.File("shop.prn");
  ASSERT_EQ(Qvprint({"add-printer", "Shop", "--port", "file:" + port}, &log), 0) << log;
  const std::string pics = dir_.File("pics");
  auto pages = [&](std::vector<std::string> steps) {
    steps.insert(steps.begin(), {"pages", "Shop", "--out", pics});
    std::string out;
    EXPECT_EQ(Qvprint(steps, &out), 0) << out;
  };
  auto data = [&] {
    std::string out;
    EXPECT_EQ(Qvprint({"get", "Shop"}, &out), 0) << out;
    return out;
  };
  // Cancel in each dialog, after a change: nothing of it reaches the printer data (the sheet's
  // own OK writes the printer's settings: they are written once first).
  pages({"--apply"});
  const std::string untouched = data();
  pages({"--press", "212", "--press", "103", "--set", "102=Ship128", "--ok", "--cancel", "--apply"});
  pages({"--press", "260", "--press", "102", "--set", "101=Stamp", "--ok", "--cancel", "--apply"});
  pages({"--press", "1210", "--set", "102=" + port, "--cancel", "--apply"});
  pages({"--press", "211", "--pick", "103=DejaVu Sans", "--pick", "105=ZPL 0", "--cancel", "--apply"});
  EXPECT_EQ(data(), untouched);

  // Today's date as the ISO format's row shows it (the dialog's sample is the date now).
  char today[16];
  const std::time_t now = std::time(nullptr);
  std::strftime(today, sizeof today, "%Y-%m-%d", std::localtime(&now));
  const std::string separator = dir_.File("separator.zpl");
  qvtest::WriteFile(separator, "^XA^FO10,10^A0N,20,20^FDSEPARATOR^FS^XZ\n");
  pages({"--press", "212", "--press", "103", "--set", "102=Ship128", "--set", "104=Code 128", "--ok", "--ok", "--apply"});
  pages({"--press", "260", "--press", "102", "--set", "101=Stamp", "--pick", std::string("103=") + today, "--ok", "--ok",
         "--apply"});
  pages({"--press", "1210", "--file", separator, "--press", "103", "--ok", "--apply"});
  pages({"--press", "211", "--pick", "103=DejaVu Sans", "--pick", "105=ZPL 0", "--ok", "--apply"});
  // The barcode font's row is listed when its dialog opens again.
  pages({"--press", "212"});
  EXPECT_NE(qvtest::ReadFile(pics + "/dialog-01.json").find("Ship128"), std::string::npos);

  qvtest::WriteFile(dir_.File("objects.json"), R"({"width_mm": 101.6, "height_mm": 50.8, "items": [
      {"kind": "text", "font": "Ship128", "x_mm": 5, "y_mm": 5, "height_mm": 12, "text": "QV-777"},
      {"kind": "date", "font": "ZPL 0", "x_mm": 5, "y_mm": 35, "height_mm": 4, "date_font": "Stamp"},
      {"kind": "text", "font": "DejaVu Sans", "x_mm": 50, "y_mm": 35, "height_mm": 4, "text": "Mapped"},
      {"kind": "text", "font": "DejaVu Serif", "x_mm": 50, "y_mm": 42, "height_mm": 4, "text": "Drawn"}]})");
  ASSERT_EQ(Qvprint({"label", "Shop", dir_.File("objects.json")}, &log), 0) << log;
  const std::string zpl = qvtest::ReadFile(port);
  // The separator page first, then the label with its barcode and its date.
  ASSERT_EQ(zpl.rfind("^XA^FO10,10^A0N,20,20^FDSEPARATOR", 0), 0u) << zpl.substr(0, 200);
  const size_t label = zpl.find("^XA", 1);
  ASSERT_NE(label, std::string::npos) << zpl;
  EXPECT_NE(zpl.find("^BC", label), std::string::npos) << zpl;
  EXPECT_NE(zpl.find(today, label), std::string::npos) << zpl;
  // The mapped TrueType face in the printer font "ZPL 0"; the face without a mapping as graphics.
  EXPECT_NE(zpl.find("^A0N", label), std::string::npos) << zpl;
  EXPECT_NE(zpl.find("^FDMapped", label), std::string::npos) << zpl;
  EXPECT_EQ(zpl.find("Drawn", label), std::string::npos) << zpl;
  EXPECT_NE(zpl.find("^GF", label), std::string::npos) << zpl;
  qvtest::WriteFile(dir_.File("objects.zpl"), zpl.substr(label));
  SPicture pic;
  ASSERT_TRUE(Render(dir_.File("objects.zpl"), dir_.File("objects.pgm"), pic));
  ASSERT_TRUE(WritePng(dir_.File("objects.png"), pic));
  RunProgram({zbar_, "--quiet", dir_.File("objects.png")}, dir_.File("zbar.log"));
  const std::string decoded = qvtest::ReadFile(dir_.File("zbar.log"));
  EXPECT_NE(decoded.find("CODE-128:QV-777\n"), std::string::npos) << decoded;
  // The drawn text's ink lies where its box is (50 mm, 42 mm: dots 400, 336).
  int ink = 0;
  for (int y = 336; y < 336 + 40; ++y)
    for (int x = 400; x < 600; ++x) ink += pic.Black(x, y);
  EXPECT_GT(ink, 100);

  // With the document's TrueType option "Use printer fonts, download the rest" (1027), the face
  // without a mapping goes to the printer: its file before the label, its text printed in it.
  pages({"--document", "--set", "514=1", "--apply"});
  ASSERT_EQ(Qvprint({"label", "Shop", dir_.File("objects.json")}, &log), 0) << log;
  // This job from its separator page on.
  std::string job = qvtest::ReadFile(port);
  ASSERT_NE(job.rfind("^XA^FO10,10^A0N,20,20^FDSEPARATOR"), std::string::npos);
  job = job.substr(job.rfind("^XA^FO10,10^A0N,20,20^FDSEPARATOR"));
  const size_t download = job.find("~DYE:DEJA");
  const size_t label2 = job.find("^XA", 1);
  ASSERT_NE(download, std::string::npos) << job.substr(0, 300);
  EXPECT_LT(download, label2);
  const std::string object = job.substr(download + 3, job.find(',', download) - download - 3) + ".TTF";
  EXPECT_NE(job.find("," + object + "^FDDrawn^FS", label2), std::string::npos) << job.substr(label2);
  EXPECT_NE(job.find("^FDMapped", label2), std::string::npos);
  EXPECT_EQ(job.find("^GF", label2), std::string::npos) << "nothing is drawn as graphics";
}

// With the model's TrueType download management, the faces a job downloads are kept in the
// printer's list of downloaded fonts: once each, whatever the number of jobs. A document that
// prints TrueType as bitmaps (mode 1), and a model without the management (mode 0), keep none.
TEST_F(LabelEndToEnd, TheFacesAJobDownloadsAreListedOnceAsThePrinterHoldsThem) {
  // A model of the family with the management shown and TrueType printed as device fonts.
  const std::string source = dir_.File("driver");
  std::filesystem::copy(qvtest::DriverDir(), source, std::filesystem::copy_options::recursive);
  std::string model = qvtest::ReadFile(source + "/QVLM11XX_ZPL_TL300.LMD");
  for (auto [from, to] : {std::pair<std::string, std::string>{"<TrueTypeDownloadManagement><bShow>0", "<TrueTypeDownloadManagement><bShow>1"},
                          {"<TrueTypeMode>DEFAULT", "<TrueTypeMode>TRUETYPE_AS_DEVICE"}}) {
    const size_t at = model.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    model.replace(at, from.size(), to);
  }
  qvtest::WriteFile(source + "/QVLM11XX_ZPL_TL300.LMD", model);
  std::string log;
  ASSERT_EQ(Qvprint({"--driver-dir", source, "install"}, &log), 0) << log;
  qvtest::WriteFile(dir_.File("serif.json"), R"({"width_mm": 101.6, "height_mm": 50.8, "items": [
      {"kind": "text", "font": "DejaVu Serif", "x_mm": 5, "y_mm": 5, "height_mm": 6, "text": "Served"}]})");
  // The list file of a printer (nothing when there is none), and a job's bytes.
  auto listed = [&](const std::string& printer) {
    std::vector<std::string> names;
    const std::string file = dir_.File("root/ProgramData/Printer Drivers/" + printer + "/DownloadedFonts.dat");
    if (!std::filesystem::exists(file)) return names;
    const std::string bytes = qvtest::ReadFile(file);
    CDownloadedFontList list;
    EXPECT_TRUE(ParseDownloadedFonts(std::span(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size()), list));
    for (const SPrnDownloadedFont& f : list) names.push_back(CStringW(f.szName).ToUtf8());
    return names;
  };
  auto job = [&](const std::string& printer) {
    const std::string port = dir_.File(printer + ".prn");
    std::filesystem::remove(port);
    std::string out;
    EXPECT_EQ(Qvprint({"label", printer, dir_.File("serif.json")}, &out), 0) << out;
    return qvtest::ReadFile(port);
  };
  for (const char* printer : {"Outlines", "Bitmaps"})
    ASSERT_EQ(Qvprint({"add-printer", printer, "--port", "file:" + dir_.File(std::string(printer) + ".prn"), "--model",
                       "TL300"},
                      &log),
              0)
        << log;
  ASSERT_EQ(Qvprint({"add-printer", "Plain", "--port", "file:" + dir_.File("Plain.prn")}, &log), 0) << log;

  // The default mode downloads outlines: the face goes to the printer and into its list, once.
  for (int round = 0; round < 2; ++round) {
    EXPECT_NE(job("Outlines").find("~DYE:DEJA"), std::string::npos);
    EXPECT_EQ(listed("Outlines"), std::vector<std::string>{"DejaVu Serif"}) << round;
  }
  // TrueType as bitmaps: no download, no list.
  ASSERT_EQ(Qvprint({"pages", "Bitmaps", "--out", dir_.File("pics"), "--document", "--set", "860=Download as bitmaps",
                     "--apply"},
                    &log),
            0)
      << log;
  EXPECT_EQ(job("Bitmaps").find("~DY"), std::string::npos);
  EXPECT_TRUE(listed("Bitmaps").empty());
  // A model without the management: the face is downloaded by the document's option, and no
  // list is kept.
  ASSERT_EQ(Qvprint({"pages", "Plain", "--out", dir_.File("pics"), "--document", "--set", "514=1", "--apply"}, &log), 0)
      << log;
  EXPECT_NE(job("Plain").find("~DYE:DEJA"), std::string::npos);
  EXPECT_TRUE(listed("Plain").empty());
}

}  // namespace

namespace {

// The ink's box in rows [top, bottom) of a picture; empty when there is none.
RECT InkIn(const SPicture& pic, int top, int bottom) {
  RECT ink{pic.width, pic.height, -1, -1};
  for (int y = std::max(top, 0); y < std::min(bottom, pic.height); ++y)
    for (int x = 0; x < pic.width; ++x)
      if (pic.Black(x, y))
        ink = {std::min<LONG>(ink.left, x), std::min<LONG>(ink.top, y), std::max<LONG>(ink.right, x + 1),
               std::max<LONG>(ink.bottom, y + 1)};
  return ink;
}

}  // namespace

// Every barcode type the renderer draws, at every turn, lands with its bars' corner where the
// label puts it (the symbols placed from their far end at 90 and 180 degrees as well) and reads
// back as the label's data; the add-on types print the main number the label gives (with its
// check digit, a separator or neither) and their add-on in a field of its own.
TEST_F(LabelEndToEnd, BarcodesPrintTheirDataWhereTheLabelPutsThemAtEveryTurn) {
  std::string log;
  ASSERT_EQ(Qvprint({"install"}, &log), 0) << log;
  struct SBar {
    int type;
    const char* data;
    const char* decoded;
    bool placed;  // the renderer draws the whole symbol (not the add-ons)
  } bars[] = {
      {2, "123456", "I2/5:123456", true},
      {4, "AB12", "CODE-39:AB12", true},
      {9, "AB12", "CODE-128:AB12", true},
      {23, "4006381333931", "EAN-13:4006381333931", true},
      {24, "400638133393112", "EAN-13:4006381333931", false},
      {49, "1234567890123", "I2/5:12345678901231", true},
  };
  const int count = static_cast<int>(std::size(bars));
  const int spacing = 60;  // mm
  const int heightMm = 10 + spacing * count;
  const int widthDots = static_cast<int>(grx::CPageGeometry::ToDots(10000, 203));
  const int heightDots = static_cast<int>(grx::CPageGeometry::ToDots(heightMm * 100, 203));
  for (int rotation : {0, 90, 180, 270}) {
    SCOPED_TRACE(testing::Message() << rotation << " degrees");
    std::string items;
    for (int i = 0; i < count; ++i)
      items += std::string(i ? "," : "") + R"({"kind": "barcode", "type": )" + std::to_string(bars[i].type) +
               R"(, "data": ")" + bars[i].data + R"(", "x_mm": 20, "y_mm": )" + std::to_string(10 + spacing * i) +
               R"(, "narrow_mm": 0.25, "height_mm": 10, "human_readable": false, "rotation": )" +
               std::to_string(rotation) + "}";
    const std::string path = dir_.File("turn" + std::to_string(rotation) + ".json");
    qvtest::WriteFile(path, R"({"width_mm": 100, "height_mm": )" + std::to_string(heightMm) + R"(, "items": [)" + items + "]}");
    const std::string zpl = PrintLabel("Turn" + std::to_string(rotation), path);
    // The add-on's main number goes without its check digit (the printer draws its own).
    EXPECT_NE(zpl.find("^FD400638133393^FS"), std::string::npos) << zpl;
    EXPECT_NE(zpl.find("^FD12^FS"), std::string::npos) << zpl;
    const std::string zplPath = dir_.File("turn.zpl"), pgm = dir_.File("turn.pgm");
    qvtest::WriteFile(zplPath, zpl);
    const qvtest::SRenderResult r = qvtest::RenderZpl(node_, zplPath, pgm, 8, qvtest::DotsAsInches(widthDots, 8),
                                                      qvtest::DotsAsInches(heightDots, 8));
    ASSERT_TRUE(r.ok) << r.message;
    SPicture pic;
    ASSERT_TRUE(ReadPgm(qvtest::ReadFile(pgm), pic));
    for (int i = 0; i < count; ++i) {
      if (!bars[i].placed) continue;
      SCOPED_TRACE(bars[i].data);
      const int top = static_cast<int>(grx::CPageGeometry::ToDots((10 + spacing * i) * 100, 203));
      const RECT ink = InkIn(pic, top - 40, top + 440);
      // The renderer draws EAN's guard bars 10 dots longer than the others.
      const int slack = bars[i].type == 23 ? 12 : 2;
      EXPECT_NEAR(ink.left, 160, slack) << Str(ink);
      EXPECT_NEAR(ink.top, top, slack) << Str(ink);
    }
    ASSERT_TRUE(WritePng(dir_.File("turn.png"), pic));
    RunProgram({zbar_, "--quiet", dir_.File("turn.png")}, dir_.File("zbar.log"));
    const std::string decoded = qvtest::ReadFile(dir_.File("zbar.log"));
    for (const SBar& b : bars) EXPECT_NE(decoded.find(std::string(b.decoded) + "\n"), std::string::npos) << b.decoded << "\n" << decoded;
  }
}

// Through qvprint as a user prints: a text in a barcode font the user made is measured as its
// barcode, a serial number inside it steps from copy to copy, data its type does not take fails
// the job; the fonts `info` lists are those the labels count; a field's text longer than the
// label is refused naming it; a printer whose engine module will not load fails its job naming
// the module.
TEST_F(LabelEndToEnd, BarcodeFontsFieldsAndTheEngineModuleThroughQvprint) {
  std::string log;
  ASSERT_EQ(Qvprint({"install"}, &log), 0) << log;
  const std::string port = dir_.File("ship.prn");
  ASSERT_EQ(Qvprint({"add-printer", "Ship", "--port", "file:" + port}, &log), 0) << log;
  ASSERT_EQ(Qvprint({"pages", "Ship", "--out", dir_.File("pics"), "--press", "212", "--press", "103", "--set",
                     "102=Ship128", "--set", "104=Code 128", "--set", "106=0.3", "--ok", "--ok", "--apply"},
                    &log),
            0)
      << log;
  std::string info;
  ASSERT_EQ(Qvprint({"info", "Ship"}, &info), 0) << info;
  EXPECT_NE(info.find("Device fonts: 9\n"), std::string::npos) << info;
  EXPECT_NE(info.find("   8 Ship128, "), std::string::npos) << info;
  EXPECT_NE(info.find("barcode font"), std::string::npos) << info;

  auto label = [&](const std::string& name, int width, const std::string& item, std::vector<std::string> extra = {}) {
    const std::string path = dir_.File(name + ".json");
    qvtest::WriteFile(path, R"({"width_mm": )" + std::to_string(width) + R"(, "height_mm": 30, "items": [)" + item + "]}");
    std::remove(port.c_str());
    std::vector<std::string> args = {"label", "Ship", path};
    args.insert(args.end(), extra.begin(), extra.end());
    const int rc = Qvprint(args, &log);
    return rc;
  };
  // 0.3 mm modules of 2 dots: "ABCDEFGHIJ12" is a 41.8 mm Code 128 at any text height.
  const std::string text = R"({"kind": "text", "font": "Ship128", "x_mm": 2, "y_mm": 2, "height_mm": 6, "text": )";
  EXPECT_EQ(label("fits", 50, text + R"("ABCDEFGHIJ12"})"), 0) << log;
  EXPECT_NE(qvtest::ReadFile(port).find("^FDABCDEFGHIJ12^FS"), std::string::npos) << qvtest::ReadFile(port);
  EXPECT_EQ(label("wide", 40, text + R"("ABCDEFGHIJ12"})"), 2) << log;
  EXPECT_NE(log.find("items[0] (text): the barcode of the text (41.8 x "), std::string::npos) << log;
  EXPECT_NE(log.find("40.0 x 30.0 mm label"), std::string::npos) << log;
  // A serial number in the barcode: the printer steps it on each of the three copies.
  EXPECT_EQ(label("serial", 50, text + R"("@CNT1;1@12345"})", {"--copies", "3"}), 0) << log;
  const std::string serial = qvtest::ReadFile(port);
  EXPECT_NE(serial.find("N,N,N^SN12345,1,Y^FS"), std::string::npos) << serial;
  EXPECT_EQ(serial.find("^FD12345"), std::string::npos) << serial;
  EXPECT_NE(serial.find("^PQ3,"), std::string::npos) << serial;
  // A type the printer does not print (Code 2 of 5, 3, has no symbology in this engine) fails
  // the job: the label would print without it.
  EXPECT_EQ(label("type3", 50, R"({"kind": "barcode", "type": 3, "data": "1234", "x_mm": 2, "y_mm": 2,
                                   "narrow_mm": 0.25, "height_mm": 5})"),
            2)
      << log;
  EXPECT_NE(log.find("is of a type the printer does not print"), std::string::npos) << log;
  EXPECT_TRUE(qvtest::ReadFile(port).empty());
  // A type by the name `info` lists (the RSS14 types have names of their own).
  EXPECT_EQ(label("rss", 50, R"({"kind": "barcode", "type": "RSS14 Truncated", "data": "1234567890123", "x_mm": 2,
                                 "y_mm": 2, "narrow_mm": 0.25, "height_mm": 5})"),
            0)
      << log;
  EXPECT_NE(qvtest::ReadFile(port).find("^BRN,2,2,1,"), std::string::npos) << qvtest::ReadFile(port);
  // Characters Code 128 does not take fail the job as a barcode item of that data is refused.
  EXPECT_EQ(label("latin", 50, text + R"("AB\u00e9"})"), 2) << log;
  EXPECT_TRUE(qvtest::ReadFile(port).empty());

  // A field's text longer than the label: named with its box and the label.
  EXPECT_EQ(label("field", 50, R"({"kind": "field", "font": "ZPL 0", "x_mm": 5, "y_mm": 5, "width_mm": 40, "height_mm": 8,
                                   "text_height_mm": 4, "text": "A long long long long long text for this label"})"),
            2)
      << log;
  EXPECT_NE(log.find("items[0] (field): the field's text ("), std::string::npos) << log;
  EXPECT_NE(log.find("does not lie on the 50.0 x 30.0 mm label"), std::string::npos) << log;

  // A model of a family that has no engine module: its job fails naming the module (exit 8).
  const std::string drivers = dir_.File("drivers"), root = dir_.File("epl-root");
  std::filesystem::copy(QV_BINARY_DIR "/driver-files", drivers, std::filesystem::copy_options::recursive);
  std::filesystem::copy_file(drivers + "/QVLM11XX_ZPL_TL203.LMD", drivers + "/QVLM11XX_EPL_TL203.LMD");
  auto epl = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {QV_BINARY_DIR "/bin/qvprint", "--root", root});
    return RunProgram(args, dir_.File("epl.log"));
  };
  ASSERT_EQ(epl({"install", "--driver-dir", drivers}), 0) << qvtest::ReadFile(dir_.File("epl.log"));
  ASSERT_EQ(epl({"add-printer", "Epl", "--port", "file:" + dir_.File("epl.prn"), "--model", "QVLM11XX_EPL_TL203.LMD"}), 0)
      << qvtest::ReadFile(dir_.File("epl.log"));
  qvtest::WriteFile(dir_.File("box.json"), R"({"width_mm": 30, "height_mm": 30, "items": [
      {"kind": "box", "x_mm": 1, "y_mm": 1, "width_mm": 20, "height_mm": 10, "line_width_mm": 0.5}]})");
  EXPECT_EQ(epl({"label", "Epl", dir_.File("box.json")}), 8);
  const std::string eplLog = qvtest::ReadFile(dir_.File("epl.log"));
  EXPECT_NE(eplLog.find("the printer's engine module C:\\Windows\\System32\\spool\\DRIVERS\\x64\\3\\EPL.DLL would not load"),
            std::string::npos)
      << eplLog;
}
