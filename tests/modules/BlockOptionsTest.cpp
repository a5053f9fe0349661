// The graphics stand-in's render options read from the device-mode block that the build's driver
// builds for a printer device context: they match what the driver's device model says, and
// pictures halftoned from the block's description keep their greys and follow the brightness.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "abi/GdiDevMode.h"
#include "abi/RecordStream.h"
#include "driver/App.h"
#include "driver/DrvPrivateDevMode.h"
#include "engine/DevVX.h"
#include "modules/grx/BlockOptions.h"
#include "modules/grx/GrxError.h"
#include "platform/spooler/DriverCalls.h"
#include "platform/spooler/PrinterDC.h"
#include "tests/modules/GrxTestStream.h"
#include "tests/support/BuiltPrinterFixture.h"
#include "tests/support/DriverBinding.h"
#include "tools/qvprint/Qvprint.h"

namespace {

// Checks that render options read from a printer's device-mode block agree with the driver's own
// device model and drive halftoning and font choice as expected. Block() builds the bytes by
// merging a changed device mode through the spooler calls and reading it back from a device
// context; RenderOptionsFromBlock then turns them into options. From there the tests compare the
// options with a device bound directly, feed them to StripeDarkness() to measure printed greys, or
// render labels and decode the records. Some tests patch single fields of the finished block
// instead, so that just one value differs. The resource module must stay loaded through each test,
// since the barcode type names come from it.
class BlockOptions : public qvtest::BuiltPrinterFixture {
 protected:
  // The base fixture goes first because the resource path is derived from handle_.
  void SetUp() override {
    qvtest::BuiltPrinterFixture::SetUp();
    resources_ = LoadLibraryW(CQvPD__App::MakeResourceModulePath(DriverModulePath(handle_)));
    ASSERT_TRUE(resources_);
  }
  // Runs even when an assertion in SetUp() failed, hence the null check. The module is released
  // before the base fixture tears down the printer.
  void TearDown() override {
    if (resources_) FreeLibrary(resources_);
    qvtest::BuiltPrinterFixture::TearDown();
  }
  // The block of a device context made with the printer's device mode, halftoning changed.
  std::vector<BYTE> Block(DWORD dither = 0, int brightness = 0, int pattern = 0, short ttOption = 0) {
    // With a mode of 0 the call only returns the size in bytes, which covers the driver's private
    // part as well as the public one.
    const LONG size = DocumentPropertiesW(nullptr, handle_, printer_.Name(), nullptr, nullptr, 0);
    std::vector<BYTE> dm(static_cast<size_t>(size)), merged(dm.size());
    EXPECT_EQ(DocumentPropertiesW(nullptr, handle_, printer_.Name(), reinterpret_cast<DEVMODEW*>(dm.data()), nullptr, DM_COPY), 1);
    auto* pub = reinterpret_cast<DEVMODEW*>(dm.data());
    // 0 leaves the printer's own value. A changed public field also needs its dmFields bit, which
    // tells the driver that the field is set.
    if (dither) {
      pub->dmDitherType = dither;
      pub->dmFields |= DM_DITHERTYPE;
    }
    if (ttOption) {
      pub->dmTTOption = ttOption;
      pub->dmFields |= DM_TTOPTION;
    }
    // Brightness and pattern are written on every call, straight into the private part behind the
    // public one. A pattern of 0 becomes 1, so Block() with no arguments means brightness 0 and
    // pattern 1.
    const int32_t b = brightness, p = pattern ? pattern : 1;
    std::memcpy(dm.data() + kPublicDevModeSize + offsetof(SDrvPrivateDevMode, nBrightness), &b, 4);
    std::memcpy(dm.data() + kPublicDevModeSize + offsetof(SDrvPrivateDevMode, nHalftonePattern), &p, 4);
    // The driver merges the edited mode into a separate buffer, so the device context gets what
    // the driver made of the changes and not the raw edits.
    EXPECT_EQ(DocumentPropertiesW(nullptr, handle_, printer_.Name(), reinterpret_cast<DEVMODEW*>(merged.data()), pub,
                                  DM_COPY | DM_MODIFY),
              1);
    HDC dc = CreateDCW(nullptr, printer_.Name(), nullptr, reinterpret_cast<DEVMODEW*>(merged.data()));
    EXPECT_TRUE(dc);
    std::vector<BYTE> block;
    // The block is copied out while the device context still exists; it is deleted right after.
    QvGetPrinterDCDevMode(dc, block);
    DeleteDC(dc);
    return block;
  }
  // Mean darkness (0 white .. 1 black) of each of the label's grey stripes, halftoned.
  std::vector<double> StripeDarkness(const grx::SRenderOptions& o, const std::vector<uint8_t>& greys) {
    // Each grey becomes a square of 64 x 64 pixels, side by side. Counting takes one pixel as one
    // dot: six greys need 384 dots, which fit the roughly 399 dots of a 50 mm label at 203 dpi.
    const int stripe = 64;
    std::vector<std::vector<uint8_t>> rows(stripe, std::vector<uint8_t>());
    for (auto& row : rows)
      for (uint8_t g : greys) row.insert(row.end(), stripe, g);
    SImages images;
    images.files["ramp.bmp"] = grxtest::GrayBmp(rows);
    const auto label = grx::CLabelDescription::Parse(
        R"({"width_mm": 50, "height_mm": 20, "items": [{"kind": "image", "file": "ramp.bmp", "x_mm": 0, "y_mm": 0,
            "render": "halftone"}]})",
        images.Loader());
    std::vector<double> black(greys.size(), 0);
    // Bands arrive one after another and their counts add up; rows from 64 down are ignored. A
    // black dot at x = 130 belongs to stripe 130 / 64 = 2 and adds 1/4096, so a fully black stripe
    // sums to 1.
    label.DrawBands(o, [&](const grx::CBandRaster& band) {
      for (int y = band.GetTop(); y < std::min(band.GetBottom(), stripe); ++y)
        for (int x = 0; x < stripe * static_cast<int>(greys.size()); ++x)
          if (band.IsBlack(x, y)) black[static_cast<size_t>(x / stripe)] += 1.0 / (stripe * stripe);
    });
    return black;
  }
  // The loader keeps a pointer to this object, so the object must outlive every use of the loader.
  // A file name that is not in the map throws.
  struct SImages {
    std::map<std::string, std::vector<uint8_t>> files;
    grx::ImageLoader Loader() const {
      return [this](const std::string& f) { return files.at(f); };
    }
  };

  HMODULE resources_ = nullptr;
};

TEST_F(BlockOptions, TheBlockDescribesThePrinterAsItsDeviceModelDoes) {
  const grx::SRenderOptions o = grx::RenderOptionsFromBlock(Block(), resources_);
  EXPECT_EQ(o.nDpiX, 203);
  EXPECT_EQ(o.nDpiY, 203);
  EXPECT_GT(o.nMaxDeviceCopies, 1);
  EXPECT_EQ(o.strDeviceName, u"TL203") << "the driver names the model";
  ASSERT_TRUE(o.Halftone);

  // The second source for the comparison: the same printer bound directly, without going through a
  // block.
  CBoundDevice bound(Utf8(std::u16string(printer_.Name())), PRINTER_ACCESS_USE);
  const std::vector<grx::SDeviceFont> model = DeviceFontsOf(bound.Device());
  // Equal sizes are asserted before the loop because it indexes both lists with one counter; a
  // shared empty list would prove nothing, so that is ruled out too.
  ASSERT_EQ(o.DeviceFonts.size(), model.size());
  ASSERT_FALSE(model.empty());
  for (size_t i = 0; i < model.size(); ++i) {
    const grx::SDeviceFont &a = o.DeviceFonts[i], &b = model[i];
    EXPECT_EQ(a.strFace, b.strFace) << i;
    EXPECT_EQ(std::vector<int>({a.nHeight, a.nInternalLeading, a.nAscent, a.nAveWidth, a.nXFormCaps, a.nFirstWidthChar}),
              std::vector<int>({b.nHeight, b.nInternalLeading, b.nAscent, b.nAveWidth, b.nXFormCaps, b.nFirstWidthChar}))
        << Utf8(b.strFace);
    EXPECT_EQ(a.bVariablePitch, b.bVariablePitch) << i;
    EXPECT_EQ(a.Widths, b.Widths) << i;
    ASSERT_EQ(a.Magnifications.size(), b.Magnifications.size()) << i;
    for (size_t m = 0; m < a.Magnifications.size(); ++m)
      EXPECT_TRUE(a.Magnifications[m].x == b.Magnifications[m].x && a.Magnifications[m].y == b.Magnifications[m].y);
  }
  // Only these three names are compared, and each must appear in the options with the same type
  // number. Order and additional entries do not matter.
  for (const grx::SBarcodeTypeName& want : BarcodeTypeNamesOf(bound.Device())) {
    if (want.strName != u"Code 128" && want.strName != u"EAN-13" && want.strName != u"Code 39") continue;
    bool found = false;
    for (const grx::SBarcodeTypeName& t : o.BarcodeTypeNames) found = found || (t.nType == want.nType && t.strName == want.strName);
    EXPECT_TRUE(found) << Utf8(want.strName);
  }
}

TEST_F(BlockOptions, HalftonedGreysKeepTheirDarknessAndFollowTheBrightness) {
  const std::vector<uint8_t> greys = {0, 48, 96, 144, 192, 255};
  struct Case {
    const char* what;
    DWORD dither;
    int pattern;
    double tolerance;  // of each stripe's darkness against the grey's
  } cases[] = {// A clustered screen whose thresholds lie low: it prints lighter than the grey.
               {"pattern 1", DMDITHER_FINE, 1, 0.26},
               {"pattern 2", DMDITHER_FINE, 2, 0.13},
               {"pattern 3", DMDITHER_FINE, 3, 0.12},
               {"error diffusion", DMDITHER_ERRORDIFFUSION, 1, 0.06}};
  for (const Case& c : cases) {
    const grx::SRenderOptions o = grx::RenderOptionsFromBlock(Block(c.dither, 0, c.pattern), resources_);
    ASSERT_TRUE(o.Halftone) << c.what;
    // Error diffusion is method 2 in the description, and the three screen patterns are method 1.
    EXPECT_EQ(o.Halftone->nMethod, c.dither == DMDITHER_ERRORDIFFUSION ? 2 : 1) << c.what;
    // The expected darkness is 1 - grey / 255. Grey 96 gives about 0.624, so pattern 1 with its
    // tolerance of 0.26 may print anything from 0.364 to 0.884.
    const std::vector<double> dark = StripeDarkness(o, greys);
    for (size_t i = 0; i < greys.size(); ++i)
      EXPECT_NEAR(dark[i], 1.0 - greys[i] / 255.0, c.tolerance) << c.what << ", grey " << int(greys[i]);
    // The tolerance alone would let neighbouring greys swap places, as 48 and 96 differ by only
    // 0.19. The greys rise, so darkness must strictly fall from stripe to stripe.
    for (size_t i = 1; i < greys.size(); ++i) EXPECT_LT(dark[i], dark[i - 1]) << c.what << ", grey " << int(greys[i]);

    // Positive brightness means less black. The margin of 0.05 on either side makes sure the
    // setting has a real effect on a mid grey.
    const double lighter = StripeDarkness(grx::RenderOptionsFromBlock(Block(c.dither, 60, c.pattern), resources_), {128})[0];
    const double normal = StripeDarkness(o, {128})[0];
    const double darker = StripeDarkness(grx::RenderOptionsFromBlock(Block(c.dither, -60, c.pattern), resources_), {128})[0];
    EXPECT_LT(lighter, normal - 0.05) << c.what;
    EXPECT_GT(darker, normal + 0.05) << c.what;
  }
  // Without a description the picture is dithered as "dither" is.
  grx::SRenderOptions none = grx::RenderOptionsFromBlock(Block(), resources_);
  // Grey 128 should come out at 1 - 128 / 255, about 0.498, without the halftone description.
  none.Halftone.reset();
  EXPECT_NEAR(StripeDarkness(none, {128})[0], 0.5, 0.05);
}

TEST_F(BlockOptions, BlocksThatDoNotFitAreRefused) {
  const std::vector<BYTE> block = Block();
  // A null resource module is accepted and costs only the barcode type names.
  EXPECT_NO_THROW(grx::RenderOptionsFromBlock(block, nullptr));
  EXPECT_TRUE(grx::RenderOptionsFromBlock(block, nullptr).BarcodeTypeNames.empty()) << "names come from the resources";
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
  } cases[] = {{"empty", {}},
               {"public part only", std::vector<BYTE>(block.begin(), block.begin() + gdidm::kPublicSize)},
               {"cut short", std::vector<BYTE>(block.begin(), block.end() - 1)},
               {"no signature", block},
               {"fonts past the end", block},
               {"substitutions past the end", block},
               {"counter fonts past the end", block}};
  // The indexes follow the order of the table above, so a new row must go at its end or these must
  // change. Each patched copy differs from the valid block in one field, which ties the refusal to
  // that field.
  std::memset(cases[3].bytes.data() + gdidm::kPublicSize + gdidm::kHdrSignature, 0, 4);
  // An offset equal to the block's size points just past its last byte, the smallest offset that
  // leaves no room for any data.
  PutLe64(cases[4].bytes.data() + gdidm::kPublicSize + gdidm::kHdrFontsOffset, block.size());
  // 1048576 entries, far more than the block has bytes for.
  const int32_t many = 1 << 20;
  std::memcpy(cases[5].bytes.data() + gdidm::kPublicSize + gdidm::kHdrSubstCount, &many, 4);
  std::memcpy(cases[6].bytes.data() + gdidm::kPublicSize + gdidm::kHdrCounterFontCount, &many, 4);
  for (const Case& c : cases) EXPECT_THROW(grx::RenderOptionsFromBlock(c.bytes, resources_), grx::CGrxError) << c.what;
}

// The printer's font mapping and counter fonts reach the stand-in through the block: a label's
// text in the mapped TrueType face prints in the printer font the mapping names, and text in the
// counter font's name prints as that counter in its device font.
// TrueType faces print as device fonts by the document's option 1027 or the model's TrueType as
// device fonts, unless the document asks for TrueType as graphics.
TEST_F(BlockOptions, TrueTypePrintsAsDeviceFontsByOption1027OrTheModelsSetting) {
  struct Case {
    short ttOption;
    int32_t modelMode;  // the block's copy of the model's TrueType mode
    bool asDeviceFonts;
  } cases[] = {{DMTT_BITMAP, 0, false}, {DMTT_SUBDEV, 0, false}, {1027, 0, true}, {DMTT_SUBDEV, 1, true},
               {DMTT_BITMAP, 1, false}};
  for (const Case& c : cases) {
    std::vector<BYTE> block = Block(0, 0, 0, c.ttOption);
    // The mode is patched in the block and not in the model, so the rows do not depend on how this
    // printer's model is set. Mode 1 turns device fonts on for DMTT_SUBDEV, but DMTT_BITMAP still
    // wins over it.
    std::memcpy(block.data() + gdidm::kPublicSize + gdidm::kHdrTrueTypeMode, &c.modelMode, 4);
    EXPECT_EQ(grx::RenderOptionsFromBlock(block, resources_).bTrueTypeAsDeviceFonts, c.asDeviceFonts)
        << c.ttOption << " " << c.modelMode;
  }
}

TEST_F(BlockOptions, FontSubstitutionsAndCounterFontsComeFromTheBlock) {
  // Read before the settings change, to pick real device font names for the mapping and the
  // counter font.
  const grx::SRenderOptions plain = grx::RenderOptionsFromBlock(Block(0, 0, 0, DMTT_SUBDEV), resources_);
  ASSERT_GE(plain.DeviceFonts.size(), 2u);
  const std::u16string mapped = plain.DeviceFonts[1].strFace, counted = plain.DeviceFonts.back().strFace;
  {
    // Saving settings needs full access, where the comparison test gets by with use access. The
    // scope releases the device before the next block is built.
    CBoundDevice bound(Utf8(std::u16string(printer_.Name())), PRINTER_ALL_ACCESS);
    CDev& dev = bound.Device();
    SPrnFontMap map = {};
    // Six characters are the five letters and the terminator. The printer font name is copied
    // without one and relies on the zeroed record.
    std::copy_n(u"Arial", 6, map.szWinFace);
    std::copy(mapped.begin(), mapped.end(), map.szPrinterFont);
    dev.pPrnProp->FontMaps.AddRecord(map);
    SPrnCounterFont counter = {};
    std::copy_n(u"Serial", 7, counter.szName);
    std::copy(counted.begin(), counted.end(), counter.szDeviceFont);
    counter.nIncrement = -3;
    counter.nRepeat = 5;
    dev.pPrnProp->CounterFonts.AddRecord(counter);
    dev.pPrnProp->FontMaps.bSaved = dev.pPrnProp->CounterFonts.bSaved = 0;
    dev.WinBeginAccessRegistry(TRUE);
    ASSERT_TRUE(dev.SavePrinterSettings());
    dev.WinEndAccessRegistry();
  }
  // A new block is needed because the earlier options were read before the settings were saved.
  const grx::SRenderOptions o = grx::RenderOptionsFromBlock(Block(0, 0, 0, DMTT_SUBDEV), resources_);
  ASSERT_FALSE(o.FontSubstitutions.empty());
  EXPECT_EQ(o.FontSubstitutions.back().strFace, u"Arial");
  // nFont is an index into DeviceFonts, so its range is checked before it is used.
  const int substituted = o.FontSubstitutions.back().nFont;
  ASSERT_TRUE(substituted >= 0 && substituted < static_cast<int>(o.DeviceFonts.size()));
  EXPECT_EQ(o.DeviceFonts[static_cast<size_t>(substituted)].strFace, mapped);
  ASSERT_EQ(o.CounterFonts.size(), 1u);
  EXPECT_EQ(o.CounterFonts[0].strName, u"Serial");
  EXPECT_EQ(o.CounterFonts[0].strDeviceFont, counted);
  EXPECT_EQ(o.CounterFonts[0].nIncrement, -3);
  EXPECT_EQ(o.CounterFonts[0].nRepeat, 5);

  // Text in the mapped face is expected as kind 0, and text in the counter font's name as kind 5.
  // The label has no images, so its loader just throws.
  for (const auto& [font, kind] : {std::pair<const char*, int>{"Arial", 0}, {"Serial", 5}}) {
    SCOPED_TRACE(font);
    const auto label = grx::CLabelDescription::Parse(
        std::string(R"({"width_mm": 50, "height_mm": 20, "items": [{"kind": "text", "font": ")") + font +
            R"(", "x_mm": 2, "y_mm": 2, "height_mm": 3, "text": "0001"}]})",
        [](const std::string&) -> std::vector<uint8_t> { throw grx::CGrxError("no images"); });
    int texts = 0;
    for (const auto& r : grxtest::SplitStream(label.Render(o))) {
      if (r.nCommand != DRVOUT_TEXTOUT) continue;
      ++texts;
      const auto text = DecodeTextRecord(r.Body);
      ASSERT_TRUE(text);
      const int index = text->Header.nFontIndex;
      ASSERT_GE(index, 0);
      EXPECT_EQ(o.DeviceFonts[static_cast<size_t>(index)].strFace, kind == 5 ? counted : mapped);
      EXPECT_EQ(text->Header.nKind, kind);
      EXPECT_EQ(text->Header.nCounterFont, 0);
    }
    // Without this count a stream holding no text record would pass, as the checks above run only
    // for the text records found.
    EXPECT_EQ(texts, 1);
  }
}

}  // namespace
