// Label descriptions: refused JSON (a table), image decoding (PNG and BMP, with their refusals),
// placement, scaling, thresholding, dithering and transparency on tiny images, the page and
// device mode per orientation, banding, and the bundled sample.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <map>
#include <string>
#include <vector>

#include "modules/grx/GrxError.h"
#include "modules/grx/ImageFile.h"
#include "modules/grx/LabelDescription.h"
#include "platform/spooler/DevMode.h"
#include "tests/modules/GrxTestStream.h"
#include "tests/support/TestSupport.h"

using grx::CGrayImage;
using grx::CGrxError;
using grx::CLabelDescription;
using Bytes = std::vector<uint8_t>;
using grxtest::GrayBmp;

namespace {

// A grey-and-alpha PNG, pixels as {grey, alpha} pairs, rows top to bottom.
Bytes GrayAlphaPng(int w, int h, const Bytes& ga) {
  png_image img;
  std::memset(&img, 0, sizeof(img));
  img.version = PNG_IMAGE_VERSION;
  img.width = w;
  img.height = h;
  img.format = PNG_FORMAT_GA;
  png_alloc_size_t size = 0;
  EXPECT_TRUE(png_image_write_to_memory(&img, nullptr, &size, 0, ga.data(), 0, nullptr));
  Bytes out(size);
  EXPECT_TRUE(png_image_write_to_memory(&img, out.data(), &size, 0, ga.data(), 0, nullptr));
  out.resize(size);
  return out;
}

// Images by file name, for descriptions parsed in memory.
struct SImages {
  std::map<std::string, Bytes> files;
  grx::ImageLoader Loader() const {
    return [this](const std::string& name) {
      auto it = files.find(name);
      if (it == files.end()) throw CGrxError("no such file");
      return it->second;
    };
  }
};

grx::SRenderOptions Dpi254() {  // 10 dots per millimetre exactly
  grx::SRenderOptions o;
  o.nDpiX = o.nDpiY = 254;
  return o;
}

// Renders the label and paints its bands into a page of the label's size.
grxtest::CTestPage RenderPage(const CLabelDescription& label, const grx::SRenderOptions& o,
                              std::vector<grxtest::SRecord>* records = nullptr) {
  const grx::CPageGeometry g = label.GetPageGeometry(o);
  grxtest::CTestPage page(g.GetWidth(), g.GetHeight());
  const auto recs = grxtest::SplitStream(label.Render(o));
  for (const auto& r : recs)
    if (r.nCommand == grx::DRVOUT_PAGEGRAPHICS) page.Paint(r.Body);
  if (records) *records = recs;
  return page;
}

// The page the label's bands draw, with nothing refused: as a page of a program's own drawing
// (qvprint pages) is drawn, whatever of it lies past the page's edges.
grxtest::CTestPage BandsPage(const CLabelDescription& label, const grx::SRenderOptions& o) {
  const grx::CPageGeometry g = label.GetPageGeometry(o);
  grxtest::CTestPage page(g.GetWidth(), g.GetHeight());
  std::vector<uint8_t> bands;
  grx::CRecordWriter writer(bands);
  label.DrawBands(o, [&writer](const grx::CBandRaster& band) {
    for (const RECT& ink : band.GetInkRuns(grx::CRecordWriter::kGraphicsRecordOverhead))
      writer.PageGraphics(ink, band.GetRows(ink));
  });
  for (const auto& r : grxtest::SplitStream(bands))
    if (r.nCommand == grx::DRVOUT_PAGEGRAPHICS) page.Paint(r.Body);
  return page;
}

std::string Label(const std::string& size, const std::string& items) {
  return "{" + size + ", \"items\": [" + items + "]}";
}

}  // namespace

TEST(LabelDescription, RefusedDescriptionsNameTheProblem) {
  SImages images;
  images.files["logo.png"] = GrayBmp({{0}});
  images.files["junk.png"] = {'n', 'o', 'p', 'e'};
  const std::string size = R"("width_mm": 50, "height_mm": 30)";
  const std::string fill = R"("kind": "fill", "x_mm": 1, "y_mm": 1, "width_mm": 2, "height_mm": 2)";
  const std::string image = R"("kind": "image", "x_mm": 1, "y_mm": 1)";
  struct SCase {
    std::string json;
    std::string message;
  } cases[] = {
      {"{\"width_mm\": 50,", "not valid JSON"},
      {"[1, 2]", "must be an object, not an array"},
      {R"({"height_mm": 30})", "\"width_mm\" is needed with height_mm"},
      {R"({"width_mm": 30})", "\"height_mm\" is needed with width_mm"},
      {R"({"width_mm": "50", "height_mm": 30})", "\"width_mm\" must be a number from 1 to 3000 mm, not a string"},
      {R"({"width_mm": 0.5, "height_mm": 30})", "\"width_mm\" must be a number from 1 to 3000 mm"},
      {R"({"width_mm": 3000.5, "height_mm": 30})", "\"width_mm\" must be a number"},
      {R"({"width_mm": 50, "height_mm": true})", "\"height_mm\" must be a number from 1 to 3000 mm, not a boolean"},
      {"{" + size + R"(, "colour": 1})", "unknown key \"colour\""},
      {"{" + size + R"(, "orientation": "sideways"})", "\"orientation\" must be \"portrait\" or \"landscape\""},
      {"{" + size + R"(, "copies": 0})", "\"copies\" must be a whole number from 1 to 9999"},
      {"{" + size + R"(, "copies": 1.5})", "\"copies\" must be a whole number from 1 to 9999, not a number"},
      {"{" + size + R"(, "copies": 18446744073709551615})", "\"copies\" must be a whole number"},
      {"{" + size + R"(, "document": 7})", "\"document\" must be a string, not a number"},
      {"{" + size + R"(, "document": "a\u0000b"})", "\"document\" must not contain a NUL character"},
      {"{" + size + R"(, "items": {}})", "\"items\" must be an array, not an object"},
      {Label(size, "3"), "items[0]: must be an object, not a number"},
      {Label(size, R"({"x_mm": 1})"), "items[0]: \"kind\" is missing"},
      {Label(size, R"({"kind": 4})"), "items[0]: \"kind\" must be a string"},
      {Label(size, "{" + fill + "}, {\"kind\": \"circle\"}"),
       "items[1]: unknown item kind \"circle\" (known: barcode, box, counter, date, field, fill, image, line, text)"},
      {Label(size, R"({"kind": "fill", "y_mm": 1, "width_mm": 2, "height_mm": 2})"),
       "items[0] (fill): \"x_mm\" is missing"},
      {Label(size, "{" + fill + R"(, "x_mm": -1})"), "\"x_mm\" must be a number from 0 to 3000 mm"},
      {Label(size, R"({"kind": "fill", "x_mm": 1, "y_mm": 1, "width_mm": 0, "height_mm": 2})"),
       "items[0] (fill): \"width_mm\" must be a number above 0 to 3000 mm"},
      {Label(size, R"({"kind": "fill", "x_mm": 1, "y_mm": 1, "width_mm": 0.001, "height_mm": 2})"),
       "\"width_mm\" rounds to nothing"},
      {Label(size, "{" + fill + R"(, "color": "red"})"), "\"color\" must be \"black\" or \"white\""},
      {Label(size, "{" + fill + R"(, "file": "x"})"), "items[0] (fill): unknown key \"file\""},
      {Label(size, "{" + image + "}"), "items[0] (image): \"file\" is missing"},
      {Label(size, "{" + image + R"(, "file": ""})"), "\"file\" is empty"},
      {Label(size, "{" + image + R"(, "file": "gone.png"})"), "items[0] (image): gone.png: no such file"},
      {Label(size, "{" + image + R"(, "file": "junk.png"})"), "junk.png: image is neither PNG nor BMP"},
      {Label(size, "{" + image + R"(, "file": "logo.png", "render": "posterize"})"),
       "\"render\" must be \"threshold\" or \"dither\" or \"halftone\""},
      {Label(size, "{" + image + R"(, "file": "logo.png", "threshold": 256})"),
       "\"threshold\" must be a whole number from 0 to 255"},
      {Label(size, "{" + image + R"(, "file": "logo.png", "render": "dither", "threshold": 9})"),
       "\"threshold\" applies to \"render\": \"threshold\" only"},
  };
  for (const auto& c : cases) {
    try {
      CLabelDescription::Parse(c.json, images.Loader());
      ADD_FAILURE() << "accepted: " << c.json;
    } catch (const CGrxError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.json << "\n  gave: " << e.what() << "\n  want: " << c.message;
    }
  }
}

TEST(LabelDescription, ValuesAndDefaults) {
  const auto label = CLabelDescription::Parse(R"({"width_mm": 101.64, "height_mm": 50.8})", SImages().Loader());
  EXPECT_EQ(label.GetPaperWidth(), 1016);  // kept in 0.1 mm, rounded
  EXPECT_EQ(label.GetPaperLength(), 508);
  EXPECT_EQ(label.GetOrientation(), grx::EOrientation::Portrait);
  EXPECT_EQ(label.GetCopies(), 1);
  EXPECT_FALSE(label.GetDocumentName());
  EXPECT_TRUE(label.GetItems().empty());

  const auto named = CLabelDescription::Parse(
      R"({"width_mm": 10, "height_mm": 10, "document": "Gr\u00fc\u00dfe \ud83d\ude00", "copies": 9999})",
      SImages().Loader());
  EXPECT_EQ(*named.GetDocumentName(), u"Gr\u00fc\u00dfe \U0001F600");
  EXPECT_EQ(named.GetCopies(), 9999);
}

TEST(LabelDescription, WhatTheDescriptionLeavesOutIsThePrinters) {
  struct SCase {
    const char* json;
    int width, length;
    grx::EOrientation orientation;
    int copies;
  } cases[] = {
      // Silent: the printer's size, orientation and copies.
      {"{}", 1016, 1524, grx::EOrientation::Landscape, 3},
      // What the description gives wins.
      {R"({"width_mm": 50, "height_mm": 30, "orientation": "portrait", "copies": 2})", 500, 300,
       grx::EOrientation::Portrait, 2},
      {R"({"copies": 7})", 1016, 1524, grx::EOrientation::Landscape, 7},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.json);
    auto label = CLabelDescription::Parse(c.json, SImages().Loader());
    label.TakeDefaults(1016, 1524, grx::EOrientation::Landscape, 3);
    EXPECT_EQ(label.GetPaperWidth(), c.width);
    EXPECT_EQ(label.GetPaperLength(), c.length);
    EXPECT_EQ(label.GetOrientation(), c.orientation);
    EXPECT_EQ(label.GetCopies(), c.copies);
  }
  // A label that still has no size is refused when it is rendered.
  const auto sizeless = CLabelDescription::Parse("{}", SImages().Loader());
  EXPECT_THROW(sizeless.Render(grx::SRenderOptions{}), grx::CGrxError);
}

TEST(LabelDescription, ImagePlacementScalingAndThreshold) {
  SImages images;
  images.files["g.bmp"] = GrayBmp({{0, 100, 150, 255}, {255, 150, 100, 0}});
  struct SCase {
    const char* item;
    const char* picture;  // dots 8..18 x 4..10 of the page
  } cases[] = {
      // One pixel per dot at (10, 5); black below 128.
      {R"("x_mm": 1, "y_mm": 0.5)",
       "..........\n"
       "..##......\n"
       "....##....\n"
       "..........\n"
       "..........\n"
       "..........\n"},
      // A higher threshold takes the 150 pixels too.
      {R"("x_mm": 1, "y_mm": 0.5, "threshold": 200)",
       "..........\n"
       "..###.....\n"
       "...###....\n"
       "..........\n"
       "..........\n"
       "..........\n"},
      // Width given: the height keeps the aspect ratio, each pixel 2 x 2 dots.
      {R"("x_mm": 0.8, "y_mm": 0.4, "width_mm": 0.8)",
       "####......\n"
       "####......\n"
       "....####..\n"
       "....####..\n"
       "..........\n"
       "..........\n"},
      // Both given: stretched to 4 x 6 dots (1 x 3 dots per pixel).
      {R"("x_mm": 0.8, "y_mm": 0.4, "width_mm": 0.4, "height_mm": 0.6)",
       "##........\n"
       "##........\n"
       "##........\n"
       "..##......\n"
       "..##......\n"
       "..##......\n"},
  };
  for (const auto& c : cases) {
    const auto label =
        CLabelDescription::Parse(Label(R"("width_mm": 3, "height_mm": 1.5)",
                                       std::string(R"({"kind": "image", "file": "g.bmp", )") + c.item + "}"),
                                 images.Loader());
    const auto page = RenderPage(label, Dpi254());
    EXPECT_EQ(page.Picture(8, 4, 18, 10), c.picture) << c.item;
    EXPECT_EQ(page.CountBlack(), int(std::count(c.picture, c.picture + std::strlen(c.picture), '#'))) << c.item;
  }
}

TEST(LabelDescription, ImageClippedAtThePageEdges) {
  SImages images;
  images.files["black.bmp"] = GrayBmp(std::vector<std::vector<uint8_t>>(6, std::vector<uint8_t>(6, 0)));
  const auto label = CLabelDescription::Parse(
      Label(R"("width_mm": 1, "height_mm": 1)", R"({"kind": "image", "file": "black.bmp", "x_mm": 0.7, "y_mm": 0.8})"),
      images.Loader());
  // A label asks for its picture whole: one past the page's edge is refused, naming it.
  try {
    label.Render(Dpi254());
    ADD_FAILURE() << "rendered";
  } catch (const grx::CGrxError& e) {
    EXPECT_NE(std::string(e.what()).find("items[0] (image): the picture (0.6 x 0.6 mm at 0.7, 0.8 mm) does not lie on "
                                         "the 1.0 x 1.0 mm label: it reaches past its right side, its foot"),
              std::string::npos)
        << e.what();
  }
  // Its bands are cut at the page's edges.
  const auto page = BandsPage(label, Dpi254());
  EXPECT_EQ(page.CountBlack(), 3 * 2);  // dots 7..9 x 8..9 of the 10 x 10 page
  EXPECT_TRUE(page.Black(9, 9));
}

TEST(LabelDescription, OrderedDitherGivesTheGreyShare) {
  struct SCase {
    uint8_t gray;
    int black;  // of the 64 dots of an 8 x 8 image
  } cases[] = {{0, 64}, {255, 0}, {128, 32}, {64, 48}, {192, 16}};
  for (const auto& c : cases) {
    SImages images;
    images.files["g.bmp"] = GrayBmp(std::vector<std::vector<uint8_t>>(8, std::vector<uint8_t>(8, c.gray)));
    const auto label = CLabelDescription::Parse(
        Label(R"("width_mm": 1, "height_mm": 1)",
              R"({"kind": "image", "file": "g.bmp", "x_mm": 0, "y_mm": 0, "render": "dither"})"),
        images.Loader());
    EXPECT_EQ(RenderPage(label, Dpi254()).CountBlack(), c.black) << int(c.gray);
  }
}

TEST(LabelDescription, TransparentPixelsLeaveThePage) {
  // Over a black fill: a transparent pixel keeps black, opaque white clears; grey 64 at alpha
  // 160 is laid over white first (grey 135, white), black at alpha 200 stays black (grey 55).
  SImages images;
  images.files["a.png"] = GrayAlphaPng(4, 1, {0, 0, 255, 255, 64, 160, 0, 200});
  const auto label =
      CLabelDescription::Parse(Label(R"("width_mm": 1, "height_mm": 1)",
                                     R"({"kind": "fill", "x_mm": 0, "y_mm": 0, "width_mm": 1, "height_mm": 0.1},
               {"kind": "image", "file": "a.png", "x_mm": 0, "y_mm": 0})"),
                               images.Loader());
  EXPECT_EQ(RenderPage(label, Dpi254()).Picture(0, 0, 10, 1), "#..#######\n");
}

TEST(LabelDescription, WhiteFillCutsLaterOverEarlier) {
  const auto label =
      CLabelDescription::Parse(Label(R"("width_mm": 2, "height_mm": 1)",
                                     R"({"kind": "fill", "x_mm": 0, "y_mm": 0, "width_mm": 2, "height_mm": 0.1},
               {"kind": "fill", "x_mm": 0.3, "y_mm": 0, "width_mm": 1.1, "height_mm": 0.1, "color": "white"},
               {"kind": "fill", "x_mm": 0.5, "y_mm": 0, "width_mm": 0.1, "height_mm": 0.1})"),
                               SImages().Loader());
  EXPECT_EQ(RenderPage(label, Dpi254()).Picture(0, 0, 20, 1), "###..#........######\n");
}

TEST(LabelDescription, BandsCoverOnlyInkAndRunTopToBottom) {
  // A 10 x 10-dot page in bands of 4 rows; ink in rows 3..5 and 9 makes three bands, each cut to
  // its inked rows and bytes; band 4..7 is also cut at row 5.
  const auto label =
      CLabelDescription::Parse(Label(R"("width_mm": 2, "height_mm": 1)",
                                     R"({"kind": "fill", "x_mm": 0.9, "y_mm": 0.3, "width_mm": 0.2, "height_mm": 0.3},
               {"kind": "fill", "x_mm": 1.9, "y_mm": 0.9, "width_mm": 0.1, "height_mm": 0.1})"),
                               SImages().Loader());
  grx::SRenderOptions o = Dpi254();
  o.nBandHeight = 4;
  std::vector<grxtest::SRecord> recs;
  const auto page = RenderPage(label, o, &recs);
  std::vector<std::vector<int32_t>> bands;
  for (const auto& r : recs)
    if (r.nCommand == grx::DRVOUT_PAGEGRAPHICS)
      bands.push_back(
          {grxtest::I32(r.Body, 0), grxtest::I32(r.Body, 4), grxtest::I32(r.Body, 8), grxtest::I32(r.Body, 12)});
  // Dots 9..10: bytes 1 (8..15); dot 19 lies in byte 2, whose right edge is the page width 20.
  EXPECT_EQ(bands, (std::vector<std::vector<int32_t>>{{8, 3, 16, 4}, {8, 4, 16, 6}, {16, 9, 20, 10}}));
  EXPECT_EQ(page.CountBlack(), 2 * 3 + 1);
  EXPECT_EQ(grxtest::Commands(recs), (std::vector<uint32_t>{1, 2, 5, 5, 5, 3, 4}));
}

// A band's records hold the runs of its ink: a frame's two edges are two narrow records in each
// band between its top and bottom edges, not one of the frame's width; inked columns whose white
// gap costs less than a record of its own stay one record. The records paint the page the bands
// draw, dot for dot.
TEST(LabelDescription, BandsRecordTheRunsOfTheirInk) {
  struct SCase {
    const char* what;
    std::string items;
    int bandRecords;  // the records of the band of rows 64-127
    int widest;       // the widest of them at most, bytes
  };
  const SCase cases[] = {
      {"a frame", R"({"kind": "fill", "x_mm": 1, "y_mm": 1, "width_mm": 38, "height_mm": 0.5},
          {"kind": "fill", "x_mm": 1, "y_mm": 18.5, "width_mm": 38, "height_mm": 0.5},
          {"kind": "fill", "x_mm": 1, "y_mm": 1, "width_mm": 0.5, "height_mm": 18},
          {"kind": "fill", "x_mm": 38.5, "y_mm": 1, "width_mm": 0.5, "height_mm": 18})", 2, 2},
      // Two rows of a white byte between them cost less than a record.
      {"two bars a byte apart", R"({"kind": "fill", "x_mm": 1.6, "y_mm": 7, "width_mm": 0.8, "height_mm": 0.2},
          {"kind": "fill", "x_mm": 3.2, "y_mm": 7, "width_mm": 0.8, "height_mm": 0.2})", 1, 3},
      {"two bars far apart", R"({"kind": "fill", "x_mm": 1.6, "y_mm": 7, "width_mm": 0.8, "height_mm": 0.2},
          {"kind": "fill", "x_mm": 30.4, "y_mm": 7, "width_mm": 0.8, "height_mm": 0.2})", 2, 1},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto label = CLabelDescription::Parse(Label(R"("width_mm": 40, "height_mm": 20)", c.items), SImages().Loader());
    const grx::SRenderOptions o = Dpi254();
    std::vector<grxtest::SRecord> recs;
    const auto page = RenderPage(label, o, &recs);
    int inBand = 0, widest = 0;
    for (const auto& r : recs) {
      if (r.nCommand != grx::DRVOUT_PAGEGRAPHICS || grxtest::I32(r.Body, 4) < 64 || grxtest::I32(r.Body, 4) >= 128) continue;
      ++inBand;
      widest = std::max(widest, (grxtest::I32(r.Body, 8) + 7) / 8 - grxtest::I32(r.Body, 0) / 8);
    }
    EXPECT_EQ(inBand, c.bandRecords);
    EXPECT_LE(widest, c.widest);
    EXPECT_GE(widest, 1);
    // The page the bands draw, dot for dot.
    const grx::CPageGeometry g = label.GetPageGeometry(o);
    int differ = 0;
    label.DrawBands(o, [&](const grx::CBandRaster& band) {
      for (int y = band.GetTop(); y < band.GetBottom(); ++y)
        for (int x = 0; x < g.GetWidth(); ++x) differ += band.IsBlack(x, y) != page.Black(x, y);
    });
    EXPECT_EQ(differ, 0);
  }
}

TEST(LabelDescription, OrientationSetsPageAndDeviceMode) {
  struct SCase {
    const char* orientation;
    int width, height;  // dots at 203 dpi
    uint16_t dmOrientation;
  } cases[] = {{"portrait", 812, 406, DMORIENT_PORTRAIT}, {"landscape", 406, 812, DMORIENT_LANDSCAPE}};
  for (const auto& c : cases) {
    const auto label = CLabelDescription::Parse(
        std::string(R"({"width_mm": 101.6, "height_mm": 50.8, "copies": 3, "orientation": ")") + c.orientation + "\"}",
        SImages().Loader());
    const grx::SRenderOptions o;
    const grx::CPageGeometry g = label.GetPageGeometry(o);
    EXPECT_EQ(g.GetWidth(), c.width) << c.orientation;
    EXPECT_EQ(g.GetHeight(), c.height) << c.orientation;
    const Bytes dm = label.BuildDevMode(o);
    ASSERT_EQ(dm.size(), sizeof(DEVMODEW));
    EXPECT_EQ(grxtest::U16(dm, offsetof(DEVMODEW, dmOrientation)), c.dmOrientation);
    EXPECT_EQ(grxtest::U16(dm, offsetof(DEVMODEW, dmPaperWidth)), 1016);
    EXPECT_EQ(grxtest::U16(dm, offsetof(DEVMODEW, dmPaperLength)), 508);
    EXPECT_EQ(grxtest::U16(dm, offsetof(DEVMODEW, dmCopies)), 1);  // copies are pages
    // An empty label still has its pages: one per copy.
    const auto recs = grxtest::SplitStream(label.Render(o));
    EXPECT_EQ(grxtest::Commands(recs), (std::vector<uint32_t>{1, 2, 3, 2, 3, 2, 3, 4}));
  }
}

// An item whose records change from copy to copy, as a number stepped on every label.
class CVaryingItem : public grx::CLabelItem {
 public:
  const char* GetKind() const override { return "varying"; }
  void DrawBand(grx::CBandRaster&, const grx::CPageGeometry&) const override {}
  bool VariesPerCopy() const override { return true; }
};

// A driver that makes copies gets the page once with the copy count; one that makes fewer than
// the label has, or a label whose copies differ, gets a page per copy with a count of 1.
TEST(LabelDescription, CopiesAreOnePageWhenTheDriverMakesThem) {
  struct SCase {
    int copies, maxDeviceCopies;
    bool varying;
    int pages, dmCopies;
  } cases[] = {{3, 1, false, 3, 1},     {3, 32000, false, 1, 3}, {3, 3, false, 1, 3},
               {3, 2, false, 3, 1},     {3, 32000, true, 3, 1},  {1, 32000, false, 1, 1},
               {9999, 9999, false, 1, 9999}};
  for (const auto& c : cases) {
    auto label = CLabelDescription::Parse(
        R"({"width_mm": 10, "height_mm": 5, "copies": )" + std::to_string(c.copies) +
            R"(, "items": [{"kind": "fill", "x_mm": 1, "y_mm": 1, "width_mm": 2, "height_mm": 2}]})",
        SImages().Loader());
    if (c.varying) label.AddItem(std::make_unique<CVaryingItem>());
    grx::SRenderOptions o;
    o.nMaxDeviceCopies = c.maxDeviceCopies;
    const std::string what = std::to_string(c.copies) + " copies, driver makes " + std::to_string(c.maxDeviceCopies);
    EXPECT_EQ(label.GetDeviceCopies(o), c.dmCopies) << what;
    const auto recs = grxtest::SplitStream(label.Render(o));
    ASSERT_FALSE(recs.empty());
    const Bytes& doc = recs[0].Body;
    EXPECT_EQ(grxtest::U16(doc, grxtest::U32(doc, 72) + offsetof(DEVMODEW, dmCopies)), c.dmCopies) << what;
    const auto commands = grxtest::Commands(recs);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), uint32_t{grx::DRVOUT_STARTPAGE}), c.pages) << what;
    EXPECT_EQ(std::count(commands.begin(), commands.end(), uint32_t{grx::DRVOUT_PAGEGRAPHICS}), c.pages) << what;
  }
}

TEST(LabelDescription, CallersDeviceModeIsPatchedAndKept) {
  const auto label =
      CLabelDescription::Parse(R"({"width_mm": 60, "height_mm": 40, "orientation": "landscape"})", SImages().Loader());
  grx::SRenderOptions o;
  o.DevMode.assign(sizeof(DEVMODEW) + 6, 0xAB);
  auto put16 = [&](size_t off, uint16_t v) {
    o.DevMode[off] = uint8_t(v);
    o.DevMode[off + 1] = uint8_t(v >> 8);
  };
  put16(offsetof(DEVMODEW, dmSize), sizeof(DEVMODEW));
  put16(offsetof(DEVMODEW, dmDriverExtra), 6);
  const Bytes dm = label.BuildDevMode(o);
  ASSERT_EQ(dm.size(), o.DevMode.size());
  EXPECT_EQ(grxtest::U32(dm, offsetof(DEVMODEW, dmFields)), 0xABABABABu | 0x10Fu);
  EXPECT_EQ(grxtest::U16(dm, offsetof(DEVMODEW, dmOrientation)), DMORIENT_LANDSCAPE);
  EXPECT_EQ(grxtest::U16(dm, offsetof(DEVMODEW, dmPaperSize)), DMPAPER_USER);
  EXPECT_EQ(grxtest::U16(dm, offsetof(DEVMODEW, dmPaperWidth)), 600);
  EXPECT_EQ(grxtest::U16(dm, offsetof(DEVMODEW, dmPaperLength)), 400);
  EXPECT_EQ(grxtest::U16(dm, offsetof(DEVMODEW, dmCopies)), 1);
  EXPECT_EQ(Bytes(dm.begin() + 88, dm.end()), Bytes(o.DevMode.begin() + 88, o.DevMode.end()));
  // The STARTDOC record carries exactly these bytes.
  const auto recs = grxtest::SplitStream(label.Render(o));
  const Bytes& doc = recs.at(0).Body;
  const uint32_t at = grxtest::U32(doc, 72);
  ASSERT_LE(at + dm.size(), doc.size());
  EXPECT_EQ(Bytes(doc.begin() + at, doc.begin() + at + dm.size()), dm);

  // Sizes that do not add up, or too short to hold the fields, are refused.
  for (size_t size : {size_t(60), sizeof(DEVMODEW) + 5, sizeof(DEVMODEW) + 7}) {
    grx::SRenderOptions bad = o;
    bad.DevMode.resize(size);
    EXPECT_THROW(label.BuildDevMode(bad), CGrxError) << size;
  }
  grx::SRenderOptions badDpi;
  badDpi.nDpiX = 0;
  EXPECT_THROW(label.Render(badDpi), CGrxError);
}

TEST(GrayImage, BmpVariantsDecode) {
  // 1-bit, top-down, two-colour table (white, black): rows "#." and ".#".
  Bytes b(14 + 40 + 8 + 8, 0);
  auto u32 = [&](size_t off, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[off + i] = uint8_t(v >> (8 * i));
  };
  b[0] = 'B', b[1] = 'M', u32(10, 62), u32(14, 40), u32(18, 2), u32(22, uint32_t(-2));
  b[26] = 1, b[28] = 1;
  u32(54, 0xFFFFFF), u32(58, 0);
  b[62] = 0x40;  // top row: indexes 0, 1
  b[66] = 0x80;  // bottom row: indexes 1, 0
  const CGrayImage one = CGrayImage::Decode(b);
  ASSERT_EQ(one.GetWidth(), 2);
  EXPECT_EQ(one.GetGray(0, 0), 255);
  EXPECT_EQ(one.GetGray(1, 0), 0);
  EXPECT_EQ(one.GetGray(0, 1), 0);
  EXPECT_EQ(one.GetGray(1, 1), 255);

  // 24-bit bottom-up: pure red, green and blue give their luma.
  Bytes c(14 + 40 + 12, 0);
  auto v32 = [&](size_t off, uint32_t v) {
    for (int i = 0; i < 4; ++i) c[off + i] = uint8_t(v >> (8 * i));
  };
  c[0] = 'B', c[1] = 'M', v32(10, 54), v32(14, 40), v32(18, 3), v32(22, 1);
  c[26] = 1, c[28] = 24;
  const uint8_t px[] = {0, 0, 255, 0, 255, 0, 255, 0, 0};  // blue, green, red order per pixel
  std::copy(px, px + 9, c.begin() + 54);
  const CGrayImage rgb = CGrayImage::Decode(c);
  EXPECT_EQ(rgb.GetGray(0, 0), 76);   // red
  EXPECT_EQ(rgb.GetGray(1, 0), 150);  // green
  EXPECT_EQ(rgb.GetGray(2, 0), 29);   // blue
}

TEST(GrayImage, DamagedImagesAreRefused) {
  const Bytes good = GrayBmp({{1, 2}, {3, 4}});
  auto patched = [&](size_t off, std::initializer_list<uint8_t> bytes) {
    Bytes b = good;
    for (uint8_t v : bytes) b.at(off++) = v;
    return b;
  };
  Bytes truncated = good;
  truncated.resize(truncated.size() - 1);
  Bytes palette16 = patched(46, {16});  // 16 colours, but a pixel uses index 1..4 only: fine
  struct SCase {
    const char* name;
    Bytes bytes;
    const char* message;
  } cases[] = {
      {"empty", {}, "neither PNG nor BMP"},
      {"header only", Bytes(good.begin(), good.begin() + 20), "truncated"},
      {"pixels cut", truncated, "truncated"},
      {"header size", patched(14, {41}), "unknown header of 41 bytes"},
      {"planes", patched(26, {2}), "2 planes"},
      {"16 bits", patched(28, {16}), "16 bits per pixel is not supported"},
      {"compressed", patched(30, {1}), "compressed BMP images are not supported"},
      {"zero width", patched(18, {0}), "no pixels"},
      {"too large", patched(18, {0, 0, 1, 0}), "too large"},
      {"too many colours", patched(46, {1, 1, 0, 0}), "257 colours for 8 bits"},
      {"index outside the table", patched(46, {3}), "outside its colour table"},
      {"pixels inside the header", patched(10, {20, 0}), "inside its header"},
      {"bad PNG", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13}, "PNG image refused"},
  };
  for (const auto& c : cases) {
    try {
      CGrayImage::Decode(c.bytes);
      ADD_FAILURE() << "accepted: " << c.name;
    } catch (const CGrxError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
    }
  }
  EXPECT_EQ(CGrayImage::Decode(palette16).GetGray(1, 1), 4);
}

// A grey PNG written by hand: `bits` per pixel (16-bit values high byte first), row y filtered
// with filter y % 5, the image data split over two IDAT chunks, and `extra` chunks (type and
// data) before the data.
Bytes HandPng(int w, int h, int bits, const std::vector<int>& values,
              const std::vector<std::pair<std::string, Bytes>>& extra = {}) {
  auto be = [](Bytes& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
  };
  auto chunk = [&](Bytes& out, const std::string& type, const Bytes& data) {
    be(out, uint32_t(data.size()));
    Bytes body(type.begin(), type.end());
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    be(out, uint32_t(crc32(0, body.data(), uInt(body.size()))));
  };
  const size_t stride = (size_t(w) * bits + 7) / 8, back = bits == 16 ? 2 : 1;
  Bytes raw, prior(stride, 0);
  for (int y = 0; y < h; ++y) {
    Bytes row(stride, 0);
    for (int x = 0; x < w; ++x) {
      const int v = values[size_t(y) * w + x];
      if (bits == 16) row[2 * size_t(x)] = uint8_t(v >> 8), row[2 * size_t(x) + 1] = uint8_t(v);
      else row[size_t(x) * bits / 8] |= uint8_t(v << (8 - bits - (x * bits) % 8));
    }
    const int filter = y % 5;
    raw.push_back(uint8_t(filter));
    for (size_t i = 0; i < stride; ++i) {
      const int a = i >= back ? row[i - back] : 0, b = prior[i], c = i >= back ? prior[i - back] : 0;
      const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
      const int predict[5] = {0, a, b, (a + b) / 2, pa <= pb && pa <= pc ? a : pb <= pc ? b : c};
      raw.push_back(uint8_t(row[i] - predict[filter]));
    }
    prior = row;
  }
  uLongf size = compressBound(uLong(raw.size()));
  Bytes packed(size);
  compress2(packed.data(), &size, raw.data(), uLong(raw.size()), 9);
  packed.resize(size);
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  be(header, uint32_t(w));
  be(header, uint32_t(h));
  header.insert(header.end(), {uint8_t(bits), 0, 0, 0, 0});
  chunk(out, "IHDR", header);
  for (const auto& [type, data] : extra) chunk(out, type, data);
  const size_t half = packed.size() / 2;
  chunk(out, "IDAT", Bytes(packed.begin(), packed.begin() + half));
  chunk(out, "IDAT", Bytes(packed.begin() + half, packed.end()));
  chunk(out, "IEND", {});
  return out;
}

// Grey PNGs of every depth and filter read a row at a time give the grey libpng gives for the
// same file (a transparency chunk that no pixel matches sends it to libpng; 16-bit ones carry the
// display's gamma, which libpng then leaves as it is), in order and out of order; damaged files
// are refused when opened or when the damaged row is read.
TEST(GrayImage, GreyPngRowsAreStreamedAsLibpngDecodesThem) {
  const int w = 13, h = 7;
  const Bytes displayGamma = {0, 0, 0xB1, 0x8F};  // 45455
  for (int bits : {1, 2, 4, 8, 16}) {
    SCOPED_TRACE(bits);
    std::vector<int> values(size_t(w) * h);
    for (size_t i = 0; i < values.size(); ++i) values[i] = int((i * 37 + i / 5) * (bits == 16 ? 719 : 1) % (1u << bits));
    std::vector<std::pair<std::string, Bytes>> extra;
    if (bits == 16) extra.emplace_back("gAMA", displayGamma);
    const Bytes file = HandPng(w, h, bits, values, extra);
    int unused = 0;  // a grey no pixel has (every one has at 1 bit: those pixels are skipped)
    while (unused + 1 < (1 << bits) && std::count(values.begin(), values.end(), unused)) ++unused;
    extra.emplace_back("tRNS", Bytes{uint8_t(unused >> 8), uint8_t(unused)});
    const Bytes viaLibpng = HandPng(w, h, bits, values, extra);
    const CGrayImage streamed = CGrayImage::Decode(file);
    CGrayImage whole = CGrayImage::Decode(viaLibpng);
    ASSERT_EQ(streamed.GetHeight(), h);
    for (int y : {0, 1, 2, 3, 4, 5, 6, 2, 0, 6})
      for (int x = 0; x < w; ++x) {
        if (whole.GetAlpha(x, y) != 255) continue;
        ASSERT_EQ(streamed.GetGrayRow(y)[x], whole.GetGray(x, y)) << x << "," << y;
      }
  }
  std::vector<int> values(size_t(w) * h, 100);
  Bytes good = HandPng(w, h, 8, values);
  Bytes badCrc = good;
  badCrc[30] ^= 1;  // inside IHDR's checksum
  EXPECT_THROW(CGrayImage::Decode(badCrc), CGrxError);
  // The data of a row that is not there, a row of an unknown filter and damaged data fail when
  // their row is read.
  auto zlibOf = [&](const Bytes& raw) {
    uLongf size = compressBound(uLong(raw.size()));
    Bytes packed(size);
    compress2(packed.data(), &size, raw.data(), uLong(raw.size()), 9);
    packed.resize(size);
    return packed;
  };
  Bytes rows;
  for (int y = 0; y < h; ++y) {
    rows.push_back(y == 4 ? 7 : 0);
    rows.insert(rows.end(), w, 100);
  }
  struct SCase {
    const char* name;
    Bytes data;
    int row;
    const char* message;
  } cases[] = {{"short data", zlibOf(Bytes(rows.begin(), rows.begin() + 3 * (w + 1))), 3, "ends too soon"},
               {"unknown filter", zlibOf(rows), 4, "unknown filter"},
               {"damaged data", Bytes(40, 0x55), 0, "damaged"}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes png(good.begin(), good.begin() + 33);  // signature and IHDR
    auto be = [&](uint32_t v) {
      for (int i = 3; i >= 0; --i) png.push_back(uint8_t(v >> (8 * i)));
    };
    be(uint32_t(c.data.size()));
    Bytes body = {'I', 'D', 'A', 'T'};
    body.insert(body.end(), c.data.begin(), c.data.end());
    png.insert(png.end(), body.begin(), body.end());
    be(uint32_t(crc32(0, body.data(), uInt(body.size()))));
    png.insert(png.end(), {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82});
    const CGrayImage image = CGrayImage::Decode(png);
    for (int y = 0; y < c.row; ++y) EXPECT_EQ(image.GetGray(0, y), 100);
    try {
      image.GetGrayRow(c.row);
      ADD_FAILURE() << "read";
    } catch (const CGrxError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// A picture of more than a block of the file and too large to be inflated whole (two image
// chunks of about 140 KB, larger at 16 bits) is read from its file a block at a time and gives
// libpng's grey of the 8-bit picture: a
// 16-bit one without a gamma is its 8-bit picture (each value v x 257 plus less than half a step
// of 8 bits). A file cut short once opened is refused when a row beyond its end is read, never
// read past.
TEST(GrayImage, PngFilesAreStreamedABlockAtATime) {
  const int w = 600, h = 460;
  std::vector<int> values(size_t(w) * h), deep(values.size());
  uint32_t seed = 7;
  for (size_t i = 0; i < values.size(); ++i) {
    values[i] = int((seed = seed * 1103515245 + 12345) >> 16) % 255;  // 255 is unused
    deep[i] = values[i] * 257 + int(seed >> 9) % 128;
  }
  const CGrayImage whole = CGrayImage::Decode(HandPng(w, h, 8, values, {{"tRNS", {0, 255}}}));
  for (int bits : {8, 16}) {
    SCOPED_TRACE(bits);
    qvtest::TempDir dir;
    const std::string path = dir.File("big.png");
    const Bytes file = HandPng(w, h, bits, bits == 16 ? deep : values);
    ASSERT_GT(file.size(), size_t{2 * 65536});
    qvtest::WriteFile(path, std::string(file.begin(), file.end()));
    {
      const CGrayImage streamed = CGrayImage::Decode(grx::CImageFile::Open(path, "image", size_t{1} << 20));
      int wrong = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) wrong += streamed.GetGrayRow(y)[x] != whole.GetGray(x, y);
      EXPECT_EQ(wrong, 0);
    }
    const CGrayImage cut = CGrayImage::Decode(grx::CImageFile::Open(path, "image", size_t{1} << 20));
    ASSERT_EQ(truncate(path.c_str(), off_t(file.size() / 2)), 0);
    try {
      for (int y = 0; y < h; ++y) cut.GetGrayRow(y);
      ADD_FAILURE() << "read past the end";
    } catch (const CGrxError& e) {
      EXPECT_NE(std::string(e.what()).find("truncated"), std::string::npos) << e.what();
    }
  }
}

// Pictures at one pixel a dot are drawn eight dots at a time, 1-bit ones straight from their
// packed rows: every dot is what the dot-by-dot rule (CImageItem::IsBlackAt on the nearest
// pixel) makes it, wherever in a byte the picture starts, scaled or not, cut at the page's right
// edge, for 1-bit and 8-bit pictures, thresholded, dithered and at the thresholds' ends.
TEST(LabelDescription, PicturesDrawAsTheirPixelsWhereverTheyStart) {
  const int w = 21, h = 5, pageWidth = 50, pageHeight = 12, top = 2;
  struct SRender {
    const char* json;
    grx::EImageRender render;
    int threshold;
  } renders[] = {{R"("render": "threshold")", grx::EImageRender::Threshold, 128},
                 {R"("render": "dither")", grx::EImageRender::Dither, 128},
                 {R"("threshold": 0)", grx::EImageRender::Threshold, 0},
                 {R"("threshold": 200)", grx::EImageRender::Threshold, 200}};
  for (int bits : {1, 8}) {
    std::vector<int> values(size_t(w) * h);
    for (size_t i = 0; i < values.size(); ++i) values[i] = bits == 1 ? int((i * 7 + i / 3) % 3 != 0) : int((i * 97 + 13) % 256);
    SImages images;
    images.files["p.png"] = HandPng(w, h, bits, values);
    for (int left : {0, 3, 8, 13, 40})  // at 40 the page's edge cuts the picture
      for (bool scaled : {false, true})   // 21 pixels over 32 dots, 5 over 8
        for (const SRender& r : renders) {
          SCOPED_TRACE(std::to_string(bits) + " bits at " + std::to_string(left) + (scaled ? ", scaled, " : ", ") + r.json);
          const std::string item = R"({"kind": "image", "file": "p.png", "x_mm": )" + std::to_string(left / 10.0) +
                                   R"(, "y_mm": 0.2, )" + (scaled ? R"("width_mm": 3.2, )" : "") + r.json + "}";
          const auto label = CLabelDescription::Parse(Label(R"("width_mm": 5, "height_mm": 1.2)", item), images.Loader());
          const auto page = BandsPage(label, Dpi254());
          const grx::CImageItem rule("items[0]", CGrayImage(), 0, 0, std::nullopt, std::nullopt, r.render, r.threshold);
          const int dw = scaled ? 32 : w, dh = scaled ? 8 : h;
          int wrong = 0;
          for (int y = 0; y < pageHeight; ++y)
            for (int x = 0; x < pageWidth; ++x) {
              bool black = false;
              if (x >= left && x < left + dw && y >= top && y < top + dh) {
                const int sx = ((x - left) * 2 + 1) * w / (2 * dw), sy = ((y - top) * 2 + 1) * h / (2 * dh);
                const int value = values[size_t(sy) * w + sx];
                black = rule.IsBlackAt(uint8_t(bits == 1 ? value * 255 : value), x, y);
              }
              wrong += page.Black(x, y) != black;
            }
          EXPECT_EQ(wrong, 0);
        }
  }
}

TEST(LabelDescription, BundledSampleRenders) {
  const auto label = CLabelDescription::LoadFile(qvtest::SourceDir() + "/modules/grx/samples/sample-label.json");
  EXPECT_EQ(label.GetPaperWidth(), 1016);
  EXPECT_EQ(label.GetPaperLength(), 508);
  std::map<std::string, int> kinds;
  for (const auto& item : label.GetItems()) ++kinds[item->GetKind()];
  EXPECT_EQ(kinds, (std::map<std::string, int>{{"box", 1}, {"image", 1}, {"text", 3}, {"line", 1}, {"barcode", 2}}));

  // Text and barcode names are the printer's: without its fonts the sample cannot be placed.
  EXPECT_THROW(label.Render(grx::SRenderOptions()), grx::CGrxError);
  grx::SRenderOptions o;
  for (const char16_t* face : {u"ZPL D", u"ZPL 0"}) {
    grx::SDeviceFont f;
    f.strFace = face;
    f.nHeight = face[4] == u'D' ? 18 : 1000;
    f.nAscent = face[4] == u'D' ? 15 : 800;
    f.nAveWidth = face[4] == u'D' ? 12 : 440;
    f.nXFormCaps = face[4] == u'D' ? grx::kXFormMagnRot90 : grx::kXFormScaleIsoRot90;
    o.DeviceFonts.push_back(f);
  }
  o.BarcodeTypeNames = {{9, u"Code 128"}, {23, u"EAN-13"}};

  qvtest::TempDir dir;
  {
    grx::CRecordWriter w(dir.File("sample.spl"));
    label.Render(w, o);
    w.Close();
  }
  const std::string file = qvtest::ReadFile(dir.File("sample.spl"));
  const Bytes stream(file.begin(), file.end());
  EXPECT_EQ(stream, label.Render(o));
  std::vector<grxtest::SRecord> recs;
  const auto page = RenderPage(label, o, &recs);
  std::map<uint32_t, int> commands;
  for (const auto& r : recs) ++commands[r.nCommand];
  EXPECT_EQ(commands[grx::DRVOUT_TEXTOUT], 3);
  EXPECT_EQ(commands[grx::DRVOUT_ESCAPE], 4);  // the box, the line and two barcodes
  EXPECT_EQ(recs.front().nCommand, grx::DRVOUT_STARTDOC);
  EXPECT_EQ(recs.back().nCommand, grx::DRVOUT_ENDDOC);
  // Only the logo is raster: its ink lies in its 16 mm square from (4 mm, 4 mm).
  int inside = 0;
  for (int y = 0; y < 406; ++y)
    for (int x = 0; x < 812; ++x)
      if (page.Black(x, y)) {
        EXPECT_TRUE(x >= 32 && x < 160 && y >= 32 && y < 160) << x << "," << y;
        ++inside;
      }
  EXPECT_GT(inside, 1000);
}
