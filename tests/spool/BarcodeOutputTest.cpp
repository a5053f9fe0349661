// Barcode output of the core device: the symbol width per type, the type rules, the record's
// conversion from metric units, boxing, clipping and turning, the refusal of records whose data
// or blocks do not lie in the bytes given, and barcode-font texts turned into records.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "abi/JobErrors.h"
#include "driver/Dev.h"
#include "resources/ResourceIds.h"
#include "spool/TextData.h"
#include "tests/support/BarcodeDataCases.h"

namespace {

const SResolutionEntry kEightDotsPerMm = {203, 203, 100, 100, 8, 8, 1};

// A little-endian byte writer for building records and blocks.
struct Bytes {
  std::vector<BYTE> b;
  Bytes& Int(size_t at, int32_t v) {
    Grow(at + 4);
    for (size_t i = 0; i < 4; ++i) b[at + i] = static_cast<BYTE>(static_cast<uint32_t>(v) >> (8 * i));
    return *this;
  }
  Bytes& Word(size_t at, uint16_t v) {
    Grow(at + 2);
    b[at] = static_cast<BYTE>(v);
    b[at + 1] = static_cast<BYTE>(v >> 8);
    return *this;
  }
  void Grow(size_t n) {
    if (b.size() < n) b.resize(n, 0);
  }
};

// What the device's barcode output was handed.
struct SDrawn {
  SBarcodeRec rec;
  std::string data;
  SBarcodeExtra extra;
  POINT position;
  RECT box;
  int quadrant;
};

class CBarcodeDev : public CDev {
 public:
  CBarcodeDev()
      : CDev(GetModelDescriptor("XX"), std::make_unique<SPrnProp>(), std::make_unique<BYTE[]>(8192)) {
    pModel->pResolutions = &kEightDotsPerMm;
    pModel->nResolutions = 1;
    std::memset(available_, 0, sizeof(available_));
    available_[0] = 2;
    for (auto& p : defs_) p = reinterpret_cast<const SBarcodeRec*>(available_);
    defs_[0] = nullptr;
    pModel->nBarcodeDefs = 74;
    pModel->pBarcodeDefs = defs_;
    bPageOpen = 1;
    PrintableSize = SIZE{800, 1200};
    PrintableRect = RECT{0, 0, 800, 1200};
    pPrnProp->TextEscapeChar = u'@';
  }
  int DeviceBarcode(const SBarcodeJob& job, const SBarcodeRec&, const SBarcodeExtra* extra, POINT position, RECT* box,
                    int quadrant) override {
    drawn.push_back({job.Rec, std::string(reinterpret_cast<const char*>(job.pData), static_cast<size_t>(job.nData)),
                     *extra, position, *box, quadrant});
    return deviceResult;
  }
  int ClipBarcodes() override { return clip; }
  int OutputBarcodeTextBlock(const BYTE*, DWORD size) override {
    textBlockSize = size;
    return 7;
  }
  BOOL BuildFontDatabase() override {
    if (!pFontDatabase) pFontDatabase = std::make_unique<CFontDatabase>();
    return TRUE;
  }
  void Unavailable(int type) { defs_[type] = nullptr; }

  std::vector<SDrawn> drawn;
  int deviceResult = 1;
  int clip = 1;
  DWORD textBlockSize = 0;

 private:
  BYTE available_[61];
  const SBarcodeRec* defs_[74];
};

// A record of the type in dots with narrow/wide modules and its data after it.
Bytes Record(int type, int x, int y, int height, int narrow, int wide, const std::string& data) {
  Bytes r;
  r.Grow(61);
  r.b[1] = static_cast<BYTE>(type);
  r.Word(2, static_cast<uint16_t>(x)).Word(4, static_cast<uint16_t>(y)).Word(8, static_cast<uint16_t>(height));
  r.b[13] = static_cast<BYTE>(narrow);
  r.b[15] = static_cast<BYTE>(wide);
  r.Word(37, static_cast<uint16_t>(data.size()));
  r.b.insert(r.b.end(), data.begin(), data.end());
  return r;
}

int Output(CBarcodeDev& dev, const Bytes& r) { return dev.OutputBarcode(r.b.data(), static_cast<DWORD>(r.b.size())); }

TEST(BarcodeWidth, FollowsTheFormulaOfEachType) {
  CBarcodeDev dev;
  struct Case {
    int type, narrow, wide, length, symbolChars;  // symbolChars < 0: no 24-byte block
    int width;
  };
  const Case cases[] = {
      {4, 2, 5, 10, -1, 12 * 27 + 11 * 2},  // Code 39 as printed: * 10 characters *, gaps
      {21, 3, 6, 0, -1, 288},   // EAN-8 + 9 modules + 2-digit add-on
      {22, 3, 6, 0, -1, 201 + 27 + 141},
      {49, 2, 5, 0, -1, 241},
      {1, 2, 5, 3, -1, 112},
      {2, 2, 5, 4, -1, (2 * (200 + 120) + 50 + 120 + 5) / 10},
      {7, 2, 5, 10, 3, (3 * 270 + 4 * 20 + 5) / 10},  // symbol characters instead of the data
      {7, 2, 5, 10, -1, 292},
      {8, 2, 4, 3, -1, 92},
      {8, 2, 4, 3, 6, 2 * 55},
      {9, 2, 4, 3, -1, 2 * (3 * 11 + 35)},  // Code 128 as printed: start, 3, check, stop
      {47, 2, 4, 3, 5, 136},
      {19, 2, 4, 10, -1, 6 + 10 * 24 + 8},     // MSI: start, four bars a digit, stop
      {23, 2, 4, 12, -1, 190},
      {29, 3, 6, 0, -1, 153},
      {68, 2, 4, 5, -1, 100},  // a stacked DataBar row: 50 modules
      {0, 2, 4, 5, -1, 1},
      {74, 2, 4, 5, -1, 1},
      {5, 2, 4, 5, -1, 1},
      {4, 0, 5, 10, -1, 0},  // a narrow module of 0 has no ratio and no width, and no division
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " narrow " << c.narrow);
    SBarcodeJob job;
    job.Rec.bNarrow = static_cast<BYTE>(c.narrow);
    job.Rec.bWide = static_cast<BYTE>(c.wide);
    job.Rec.nDataLength = static_cast<uint16_t>(c.length);
    if (c.symbolChars >= 0) {
      job.Extra.bHas24 = 1;
      SetBlockInt(job.Extra.Block24, kBlock24SymbolChars, c.symbolChars);
    }
    EXPECT_EQ(dev.GetBarcodeWidth(c.type, job, &job.Extra), c.width);
  }
}

// Where the printer's symbol is known module for module, the width is the symbol's own (a turned
// barcode is placed from its far end, so an estimate moves it): what the renderer draws for
// Code 128 and Code 39, the standards' module counts for the others.
TEST(BarcodeWidth, IsTheWidthOfThePrintedSymbol) {
  CBarcodeDev dev;
  struct Case {
    int type, narrow, wide;
    std::string data;  // as the record carries it
    int width;
  } cases[] = {
      {9, 2, 4, "0AB120", 158},                          // 79 modules
      {4, 2, 5, "AB12", 172},                            // * A B 1 2 *: 6 x 27 + 5 gaps
      {34, 2, 5, "AB12", 7 * 27 + 6 * 2},                // LOGMARS adds its check character
      {8, 2, 4, "0AB120", 2 * (8 * 9 + 1)},              // Code 93: start, 4, two checks, stop, bar
      {46, 2, 5, "123456", 2 * 23 + 6 * 20 + 7 * 2},     // Codabar: A 1 ... 6 A
      {42, 2, 5, "123", 2 * 16 + 16 + 16 + 16 + 13 + 16 + 6 * 2},  // Code 11 1 2 3, C = - (10), K = 4
      {67, 2, 4, "1234567890123", 192},                 // DataBar: 96 modules
      {23, 2, 4, "400638133393", 190},
      {24, 2, 4, "400638133393 12", 190 + 18 + 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " " << c.data);
    const Bytes r = Record(c.type, 0, 0, 40, c.narrow, c.wide, c.data);
    SBarcodeJob job;
    job.Rec.bType = static_cast<BYTE>(c.type);
    job.Rec.bNarrow = static_cast<BYTE>(c.narrow);
    job.Rec.bWide = static_cast<BYTE>(c.wide);
    job.Rec.nDataLength = static_cast<uint16_t>(c.data.size());
    job.pData = r.b.data() + 61;
    job.nData = static_cast<int>(c.data.size());
    EXPECT_EQ(dev.GetBarcodeWidth(c.type, job, &job.Extra), c.width);
  }
}

TEST(BarcodeTypes, FamiliesLengthsAndQuadrants) {
  CBarcodeDev dev;
  EXPECT_EQ(dev.GetBarcodeDataLength(28, FALSE), 16);
  EXPECT_EQ(dev.GetBarcodeDataLength(28, TRUE), 17);
  EXPECT_EQ(dev.GetBarcodeDataLength(32, TRUE), 5);
  EXPECT_EQ(dev.GetBarcodeDataLength(33, TRUE), 2);
  EXPECT_EQ(dev.GetBarcodeDataLength(4, TRUE), -1);
  std::string fixed, ean, twoD, addOn;
  for (int t = 0; t <= 74; ++t) {
    if (dev.IsFixedRatioBarcode(t)) fixed += std::to_string(t) + " ";
    if (dev.IsEanUpcBarcode(t)) ean += std::to_string(t) + " ";
    if (dev.IsTwoDimensionalBarcode(t)) twoD += std::to_string(t) + " ";
    if (dev.GetAddOnDigits(t)) addOn += std::to_string(t) + ":" + std::to_string(dev.GetAddOnDigits(t)) + " ";
  }
  EXPECT_EQ(fixed, "8 9 10 11 20 21 22 23 24 25 26 27 28 29 30 31 32 33 36 37 38 39 47 48 63 67 68 69 70 71 72 73 ");
  EXPECT_EQ(ean, "20 21 22 23 24 25 26 27 28 29 30 31 32 33 ");
  EXPECT_EQ(twoD, "43 44 45 53 54 55 56 57 58 59 60 62 ");
  EXPECT_EQ(addOn, "21:2 22:5 24:2 25:5 27:2 28:5 30:2 31:5 ");
  EXPECT_TRUE(dev.MayHaveDescenders(9));
  EXPECT_FALSE(dev.MayHaveDescenders(4));
  EXPECT_FALSE(dev.MayHaveDescenders(23));
  EXPECT_EQ(RotationQuadrant(449), 0);
  EXPECT_EQ(RotationQuadrant(450), 1);
  EXPECT_EQ(RotationQuadrant(1349), 1);
  EXPECT_EQ(RotationQuadrant(3150), 0);
}

TEST(BarcodeTypes, DefinitionsAndTheTypeList) {
  CBarcodeDev dev;
  dev.Unavailable(1);
  dev.Unavailable(3);
  SBarcodeRec def;
  dev.GetBarcodeDefinition(3, def);
  EXPECT_EQ(def.bSkip, 1);  // absent
  dev.GetBarcodeDefinition(4, def);
  EXPECT_EQ(def.bSkip, 2);
  dev.GetBarcodeDefinition(74, def);
  EXPECT_EQ(def.bSkip, 1);  // outside the table
  dev.GetBarcodeDefinition(-5, def);
  EXPECT_EQ(def.bSkip, 1);
  int type = 0;
  ASSERT_TRUE(dev.GetBarcodeType(0, &type));
  EXPECT_EQ(type, 2);
  ASSERT_TRUE(dev.EnumBarcodeTypes(1, &type));
  EXPECT_EQ(type, 4);
  EXPECT_TRUE(dev.GetBarcodeType(70, &type));
  EXPECT_FALSE(dev.GetBarcodeType(71, &type));
  EXPECT_TRUE(IsBarcodeControlShown(dev, 4, IDC_BARCODE_RATIO));
  EXPECT_FALSE(IsBarcodeControlShown(dev, 9, IDC_BARCODE_RATIO));  // fixed ratio
  EXPECT_TRUE(IsBarcodeControlShown(dev, 54, IDC_BARCODE_HEIGHT));
  EXPECT_FALSE(IsBarcodeControlShown(dev, 62, IDC_BARCODE_HEIGHT));
  EXPECT_TRUE(IsBarcodeControlShown(dev, 62, IDC_PDF_ROW_HEIGHT));
  EXPECT_FALSE(IsBarcodeControlShown(dev, 61, IDC_BARCODE_HUMAN_READABLE));
}

// A control of the barcode-font dialog and its label change together, and back.
TEST(BarcodeTypes, DialogControlsAreShownAndEnabledTogether) {
  struct CCounting : QvWindow {
    LRESULT OnMessage(UINT message, WPARAM, LPARAM) override {
      if (message == WM_ENABLE) ++enables;
      return 0;
    }
    int enables = 0;
  };
  auto control = std::make_shared<CCounting>();
  auto label = std::make_shared<CCounting>();
  HWND hControl = QvCreateWindowObject(control);
  HWND hLabel = QvCreateWindowObject(label);
  CBarcodeDev dev;
  SPrnBarcodeFont entry = {};
  entry.nType = 9;  // fixed ratio: no ratio field
  dev.EnableBarcodeControls(&entry, IDC_BARCODE_RATIO, hControl, hLabel);
  for (HWND h : {hControl, hLabel}) {
    EXPECT_FALSE(IsWindowVisible(h));
    EXPECT_FALSE(IsWindowEnabled(h));
  }
  entry.nType = 4;
  dev.EnableBarcodeControls(&entry, IDC_BARCODE_RATIO, hControl, nullptr);
  EXPECT_TRUE(IsWindowVisible(hControl));
  EXPECT_TRUE(IsWindowEnabled(hControl));
  EXPECT_FALSE(IsWindowVisible(hLabel));  // no label given: left as it was
  EXPECT_EQ(control->enables, 2);
  EXPECT_EQ(label->enables, 1);
  QvDestroyWindowObject(hControl);
  QvDestroyWindowObject(hLabel);
  // A handle that names no window is refused.
  EXPECT_FALSE(ShowWindow(hControl, SW_SHOW));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST(BarcodeOutput, MetricRecordsAreConvertedOnce) {
  CBarcodeDev dev;
  dev.EscapeOrigin = POINT{10, 20};
  Bytes r = Record(4, 1000, 500, 1000, 0, 0, "ABC");
  r.Word(13, 250).Word(15, 625);  // 0.25 and 0.625 mm
  r.Int(57, 1);
  r.Word(55, kBarcodeBlock42 | kBarcodeBlock56);
  const size_t b42 = r.b.size();
  r.Word(b42, 42).Int(b42 + 2, 1000).Int(b42 + 6, 500);
  const size_t b56 = b42 + 42;
  r.Int(b56, 56).Int(b56 + 4, 500).Int(b56 + 8, 250).Int(b56 + 28, 2000).Int(b56 + 32, 1000);
  r.Grow(b56 + 56);
  ASSERT_EQ(Output(dev, r), 1);
  ASSERT_EQ(dev.drawn.size(), 1u);
  const SDrawn& d = dev.drawn[0];
  EXPECT_EQ(d.position.x, 90);
  EXPECT_EQ(d.position.y, 60);
  EXPECT_EQ(+d.rec.nHeight, 80);
  EXPECT_EQ(+d.rec.bNarrow, 2);
  EXPECT_EQ(+d.rec.bWide, 5);
  EXPECT_EQ(+d.rec.bNarrowHigh, 0);
  EXPECT_EQ(d.rec.nUnitFlags & 1, 0);
  EXPECT_EQ(d.data, "ABC");
  EXPECT_EQ(GetBlockInt(d.extra.Block42, kBlock42Along), 80);
  EXPECT_EQ(GetBlockInt(d.extra.Block42, kBlock42Across), 40);
  EXPECT_EQ(GetBlockInt(d.extra.Block56, kBlock56Module), 4);
  EXPECT_EQ(GetBlockInt(d.extra.Block56, kBlock56LengthY), 20);
  // The two-dimensional block's size gives the box.
  EXPECT_EQ(d.box.right - d.box.left, 160);
  EXPECT_EQ(d.box.bottom - d.box.top, 80);
}

TEST(BarcodeOutput, RecordsThatDoNotFitFailTheJobWhenClipped) {
  // Type 20 with narrow 2 is 134 dots wide; the printable area ends at 800. A model that clips
  // barcodes would leave it out: the job fails rather than print the label without it.
  for (int clip : {1, 0}) {
    SCOPED_TRACE(clip);
    CBarcodeDev dev;
    dev.clip = clip;
    EXPECT_EQ(Output(dev, Record(20, 800 - 134 + 10, 100, 50, 2, 4, "1234567")), clip ? 0 : 1);
    EXPECT_EQ(dev.drawn.size(), clip ? 0u : 1u);
    EXPECT_EQ(dev.dwJobError, clip ? static_cast<DWORD>(QV_ERROR_OFF_LABEL) : 0u);
    dev.dwJobError = 0;
    EXPECT_EQ(Output(dev, Record(20, 800 - 134, 100, 50, 2, 4, "1234567")), 1);
    EXPECT_EQ(dev.drawn.size(), clip ? 1u : 2u);
  }
  // One that fits, moved off by the print offsets (the page origin), up or to the right.
  for (const POINT origin : {POINT{11, 0}, POINT{0, -101}}) {
    CBarcodeDev dev;
    dev.PageOrigin = origin;
    EXPECT_EQ(Output(dev, Record(20, 800 - 145, 100, 50, 2, 4, "1234567")), origin.y ? 0 : 1);
    EXPECT_EQ(Output(dev, Record(20, 800 - 134, 100, 50, 2, 4, "1234567")), 0);
    EXPECT_EQ(dev.dwJobError, static_cast<DWORD>(QV_ERROR_OFF_LABEL));
    EXPECT_EQ(dev.drawn.size(), origin.y ? 0u : 1u);
  }
}

// A record's human-readable line prints too: ten narrow modules under the bars in the symbol's
// turn, and the digits EAN and UPC print before and after the bars. Each case lies one dot past
// an edge with its line and on the label without it.
TEST(BarcodeOutput, TheHumanReadableLineOfARecordMustLieOnTheLabel) {
  struct SCase {
    const char* what;
    int type, x, y, rotation;
    std::string data;
  };
  // Code 128 of "AB12" with narrow 2 is 156 dots wide; EAN-13 190; UPC-A 190. Bars 50 high.
  const SCase cases[] = {
      {"the line under the foot", 9, 100, 1200 - 50 - 20 + 1, 0, "AB12"},
      {"the line over the top, turned over", 9, 300, 68, 1800, "AB12"},
      {"EAN-13's first digit before the left side", 23, 19, 100, 0, "400638133393"},
      {"UPC-A's check digit after the right side", 26, 800 - 190 - 20 + 1, 100, 0, "01234567890"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    for (const int human : {0, 1}) {
      CBarcodeDev dev;
      Bytes r = Record(c.type, c.x, c.y, 50, 2, 4, c.data);
      r.Word(6, static_cast<uint16_t>(c.rotation));
      r.b[22] = static_cast<BYTE>(human);
      EXPECT_EQ(Output(dev, r), human ? 0 : 1) << "human-readable " << human;
      EXPECT_EQ(dev.dwJobError, human ? static_cast<DWORD>(QV_ERROR_OFF_LABEL) : 0u);
    }
  }
}

TEST(BarcodeOutput, PositionBoxAndQuadrantTurnIntoThePrinterOrientation) {
  CBarcodeDev dev;
  dev.PageOrigin = POINT{5, 7};
  dev.nPageRotation = 1;
  Bytes r = Record(20, 100, 200, 50, 2, 4, "1234567");
  r.Word(6, 900);
  ASSERT_EQ(Output(dev, r), 1);
  ASSERT_EQ(dev.drawn.size(), 1u);
  const SDrawn& d = dev.drawn[0];
  EXPECT_EQ(d.quadrant, 2);
  // (105, 207) turned once in an 800 x 1200 frame: (y, w - 1 - x).
  EXPECT_EQ(d.position.x, 207);
  EXPECT_EQ(d.position.y, 800 - 1 - 105);
  // The box: 134 x 50 turned upwards from (105, 207), then into the frame.
  RECT box = {105, 207 - 133, 105 + 50, 208};
  EXPECT_EQ(d.box.left, box.top);
  EXPECT_EQ(d.box.right, box.bottom);
  EXPECT_EQ(d.box.top, 800 - box.right);
  EXPECT_EQ(d.box.bottom, 800 - box.left);
}

TEST(BarcodeOutput, MalformedRecordsAreRefusedWithoutReadingOutside) {
  struct Case {
    const char* what;
    Bytes record;
    size_t cut;  // bytes given (0: all)
  };
  auto with24 = [](int ownLength) {
    Bytes r = Record(4, 10, 10, 50, 2, 5, "AB");
    r.Word(55, kBarcodeBlock24);
    r.Word(r.b.size() + 4, static_cast<uint16_t>(ownLength));
    r.Grow(61 + 2 + 24);
    return r;
  };
  auto with56 = [](int ownLength) {
    Bytes r = Record(4, 10, 10, 50, 2, 5, "AB");
    r.Word(55, kBarcodeBlock56);
    r.Int(r.b.size(), ownLength);
    r.Grow(61 + 2 + 56);
    return r;
  };
  const Case cases[] = {
      {"shorter than the record", Record(4, 10, 10, 50, 2, 5, ""), 60},
      {"data past the end", Record(4, 10, 10, 50, 2, 5, "ABCDEF"), 61 + 5},
      {"block past the end", with24(24), 61 + 2 + 23},
      {"block own length 0", with24(0), 0},
      {"block shorter than itself", with24(10), 0},
      {"block own length huge", with24(0xFFFF), 0},
      {"negative own length", with56(-1), 0},
      {"second block past the end", [] {
         Bytes r = Record(4, 10, 10, 50, 2, 5, "AB");
         r.Word(55, kBarcodeBlock24 | kBarcodeBlock42);
         r.Word(63 + 4, 40);
         r.Grow(63 + 40 + 41);
         return r;
       }(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CBarcodeDev dev;
    const size_t size = c.cut ? c.cut : c.record.b.size();
    // The bytes given are copied alone, so that the sanitizer sees any read past them.
    std::vector<BYTE> exact(c.record.b.begin(), c.record.b.begin() + static_cast<long>(size));
    EXPECT_EQ(dev.OutputBarcode(exact.data(), static_cast<DWORD>(exact.size())), 0);
    EXPECT_TRUE(dev.drawn.empty());
  }
}

TEST(BarcodeOutput, BlocksChainByTheirOwnLengthsAndTheAddressIsIgnored) {
  CBarcodeDev dev;
  Bytes r = Record(9, 10, 10, 50, 2, 4, "0AB0");
  r.Int(29, 0x12345678);  // an address from another process
  r.Word(55, kBarcodeBlock24 | kBarcodeBlock42);
  r.Word(65 + 4, 30).Int(65 + 16, 7);
  r.Word(65 + 30, 99).Int(65 + 30 + 2, 1234);
  r.Grow(65 + 30 + 99);
  ASSERT_EQ(Output(dev, r), 1);
  ASSERT_EQ(dev.drawn.size(), 1u);
  const SDrawn& d = dev.drawn[0];
  EXPECT_EQ(d.data, "0AB0");
  EXPECT_EQ(+d.rec.nDataAddress, 0u);
  EXPECT_EQ(GetBlockInt(d.extra.Block42, kBlock42Along), 1234);
  EXPECT_EQ(GetBlockWord(d.extra.Block42, kBlock42OwnLength), 42);
  EXPECT_EQ(d.box.right - d.box.left, 2 * (11 * 7 + 13));
}

TEST(BarcodeOutput, SkippedUnavailableAndTextBlockRecords) {
  CBarcodeDev dev;
  Bytes skipped = Record(4, 10, 10, 50, 2, 5, "AB");
  skipped.b[0] = 1;
  EXPECT_EQ(Output(dev, skipped), 1);
  dev.Unavailable(4);
  EXPECT_EQ(Output(dev, Record(4, 10, 10, 50, 2, 5, "AB")), 0);
  EXPECT_EQ(Output(dev, Record(2, 10, 10, 50, 0, 5, "12")), 0);  // narrow 0
  EXPECT_EQ(Output(dev, Record(2, 10, 10, 50, 2, 0, "12")), 0);  // wide 0
  EXPECT_EQ(Output(dev, Record(99, 10, 10, 50, 2, 5, "12")), 0);
  EXPECT_TRUE(dev.drawn.empty());
  const Bytes block = Record(51, 10, 10, 50, 2, 5, "AB");
  EXPECT_EQ(Output(dev, block), 7);
  EXPECT_EQ(dev.textBlockSize, block.b.size());
  dev.deviceResult = 0;
  EXPECT_EQ(Output(dev, Record(2, 10, 10, 50, 2, 5, "12")), 0);
}

// A barcode-font text: a barcode font in the database standing for one barcode-font entry.
class BarcodeFontText : public ::testing::Test {
 protected:
  void SetUp() override {
    dev_.BuildFontDatabase();
    SFontDat* font = CFontDatabase::NewFont();
    font->nKind = kFontKindBarcode;
    font->nSourceIndex = 0;
    font->lf.lfHeight = 30;
    font->InternalLeading = 5;
    font->Ascent = 20;
    dev_.pFontDatabase->Add(font);
    SFontDat* plain = CFontDatabase::NewFont();
    plain->nKind = kFontKindResident;
    dev_.pFontDatabase->Add(plain);
    entry_.nType = 9;
    entry_.nNarrow = 250;
    entry_.nRatio = 2500;
    entry_.nHeight = 200;
    entry_.bHumanReadable = 1;
  }
  // The item's text in glyphs from (100, 200), then the barcode it printed.
  int Print(const std::u16string& text, int fontIndex = 0) {
    dev_.pPrnProp->BarcodeFonts.RemoveAll();
    dev_.pPrnProp->BarcodeFonts.AddRecord(entry_);
    STextData item;
    item.nFontIndex = fontIndex;
    item.Scale = item.ScaleBase = POINT{4096, 4096};
    for (size_t i = 0; i < text.size(); ++i) {
      SGlyphData g;
      g.nChar = text[i];
      g.Position = POINT{100 + 10 * static_cast<int>(i), 200};
      item.Glyphs.push_back(g);
    }
    return dev_.OutputBarcodeFontText(&item);
  }
  CBarcodeDev dev_;
  SPrnBarcodeFont entry_ = {};
};

TEST_F(BarcodeFontText, BecomesARecordInDots) {
  ASSERT_EQ(Print(u"ABC"), 1);
  ASSERT_EQ(dev_.drawn.size(), 1u);
  const SDrawn& d = dev_.drawn[0];
  EXPECT_EQ(d.data, "0ABC0");  // type 9 is wrapped in digits 0
  EXPECT_EQ(+d.rec.nX, 100);
  EXPECT_EQ(+d.rec.nY, 180);  // the ascent above the baseline
  EXPECT_EQ(+d.rec.nHeight, 50);  // 200 % of the 25-dot text height
  EXPECT_EQ(+d.rec.bNarrow, 2);
  EXPECT_EQ(+d.rec.bWide, 4);  // fixed ratio
  EXPECT_EQ(+d.rec.bBuilt, 1);
  EXPECT_EQ(+d.rec.bHumanReadable, 1);
  EXPECT_EQ(+d.rec.nCounterDigits, 0);

  entry_.nType = 4;
  ASSERT_EQ(Print(u"ABC"), 1);
  EXPECT_EQ(dev_.drawn.back().data, "ABC");
  EXPECT_EQ(+dev_.drawn.back().rec.bWide, 5);  // the entry's ratio
}

TEST_F(BarcodeFontText, DataIsCheckedAsABarcodeOfTheTypeIs) {
  // EAN-13 takes 12 digits, or 13 with the right check digit; the text fails the job otherwise.
  entry_.nType = 23;
  struct Case {
    std::u16string text;
    bool prints;
  };
  const Case cases[] = {
      {u"400638133393", true}, {u"4006381333931", true}, {u"4006381333932", false},
      {u"ABC", false},         {u"12345678901234567890", false}, {u"40063813339\u00e9", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(CStringW(c.text.c_str()).ToUtf8());
    dev_.drawn.clear();
    dev_.dwJobError = 0;
    EXPECT_EQ(Print(c.text), 1);
    EXPECT_EQ(dev_.drawn.size(), c.prints ? 1u : 0u);
    EXPECT_EQ(dev_.dwJobError, c.prints ? 0u : static_cast<DWORD>(QV_ERROR_BARCODE_DATA));
  }
  // Capitals-only and add-on types by the same rules; a counter prefix is not data.
  entry_.nType = 4;
  dev_.dwJobError = 0;
  Print(u"abc");
  EXPECT_EQ(dev_.dwJobError, static_cast<DWORD>(QV_ERROR_BARCODE_DATA));
  entry_.nType = 32;
  dev_.dwJobError = 0;
  Print(u"@CNT1;1@12345");
  EXPECT_EQ(dev_.dwJobError, 0u);
  Print(u"123456");
  EXPECT_EQ(dev_.dwJobError, static_cast<DWORD>(QV_ERROR_BARCODE_DATA));
}

// Every way a barcode comes (an application's record, a text in a barcode font) passes the same
// data rules of its type: what one refuses fails the job by the other as well, nothing printed.
// The label's barcode items pass them too (LabelTextBarcode.EveryBarcodeItemChecksItsData).
TEST_F(BarcodeFontText, EveryWayABarcodeComesChecksTheDataOfItsType) {
  for (const qvtest::SBarcodeDataCase& c : qvtest::BarcodeDataCases()) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " \"" << c.data << "\"");
    const DWORD refused = c.prints ? 0u : static_cast<DWORD>(QV_ERROR_BARCODE_DATA);
    const bool framed = c.type == 8 || c.type == 9;
    dev_.drawn.clear();
    dev_.dwJobError = 0;
    Output(dev_, Record(c.type, 10, 10, 40, 2, 5, framed ? "0" + c.data + "0" : c.data));
    EXPECT_EQ(dev_.drawn.size(), c.prints ? 1u : 0u) << "a DRAWBARCODE record";
    EXPECT_EQ(dev_.dwJobError, refused) << "a DRAWBARCODE record";

    dev_.drawn.clear();
    dev_.dwJobError = 0;
    entry_.nType = c.type;
    std::u16string text;
    for (const char ch : c.data) text += static_cast<char16_t>(static_cast<unsigned char>(ch));
    Print(text);
    EXPECT_EQ(dev_.drawn.size(), c.prints ? 1u : 0u) << "a text in a barcode font";
    EXPECT_EQ(dev_.dwJobError, refused) << "a text in a barcode font";
  }
}

// A barcode of a type the printer does not print, or with a module of 0, fails the job: the label
// would print without it.
TEST_F(BarcodeFontText, TypesThePrinterDoesNotPrintFailTheJob) {
  dev_.Unavailable(3);
  const Bytes records[] = {
      Record(3, 10, 10, 50, 2, 5, "12"), Record(2, 10, 10, 50, 0, 5, "12"), Record(2, 10, 10, 50, 2, 0, "12"),
      Record(99, 10, 10, 50, 2, 5, "12"),
  };
  for (const Bytes& r : records) {
    dev_.dwJobError = 0;
    EXPECT_EQ(Output(dev_, r), 0);
    EXPECT_EQ(dev_.dwJobError, static_cast<DWORD>(QV_ERROR_BARCODE_TYPE));
  }
  for (const int type : {-1, 3}) {
    SCOPED_TRACE(type);
    entry_.nType = type;
    dev_.dwJobError = 0;
    Print(u"12");
    EXPECT_EQ(dev_.dwJobError, static_cast<DWORD>(QV_ERROR_BARCODE_TYPE));
  }
  // A barcode the device's output refuses fails the job too.
  dev_.deviceResult = 0;
  dev_.dwJobError = 0;
  EXPECT_EQ(Output(dev_, Record(2, 10, 10, 50, 2, 5, "12")), 0);
  EXPECT_NE(dev_.dwJobError, 0u);
  EXPECT_TRUE(dev_.drawn.size() <= 1u);
}

TEST_F(BarcodeFontText, CounterPrefixBecomesTheCounterField) {
  entry_.nType = 4;
  ASSERT_EQ(Print(u"@CNT1;1@1234"), 1);
  ASSERT_EQ(dev_.drawn.size(), 1u);
  EXPECT_EQ(dev_.drawn[0].data, "1234");
  EXPECT_EQ(+dev_.drawn[0].rec.nCounterDigits, 4);
  EXPECT_EQ(+dev_.drawn[0].rec.nCounterRepeat, 1);
  EXPECT_EQ(+dev_.drawn[0].rec.nCounterIncrement, 1);
  ASSERT_EQ(Print(u"@CNT-5;3@000001"), 1);
  EXPECT_EQ(dev_.drawn[1].data, "000001");
  EXPECT_EQ(+dev_.drawn[1].rec.nCounterIncrement, -5);
  EXPECT_EQ(+dev_.drawn[1].rec.nCounterRepeat, 3);
  // A prefix that cannot be carried out (eight characters in all, with no digits behind it; no
  // closing escape; numbers that do not read) fails the job, where it printed as the data.
  for (const std::u16string text : {u"@CNT1;1@", u"@CNT1;11234", u"@CNTX;1@1234"}) {
    SCOPED_TRACE(CStringW(text.c_str()).ToUtf8());
    const size_t drawn = dev_.drawn.size();
    dev_.dwJobError = 0;
    ASSERT_EQ(Print(text), 1);
    EXPECT_EQ(dev_.drawn.size(), drawn);
    EXPECT_EQ(dev_.dwJobError, static_cast<DWORD>(QV_ERROR_SPECIAL_TEXT));
  }
}

TEST_F(BarcodeFontText, TwoDimensionalTypesCarryTheirBlock) {
  entry_.nType = 62;
  for (int i = 0; i < 6; ++i) entry_.aParam[i] = 10 + i;
  ASSERT_EQ(Print(u"DATA"), 1);
  ASSERT_EQ(dev_.drawn.size(), 1u);
  const SBarcodeExtra& e = dev_.drawn[0].extra;
  ASSERT_TRUE(e.bHas56);
  EXPECT_EQ(GetBlockInt(e.Block56, kBlock56Width), 1);
  EXPECT_EQ(GetBlockInt(e.Block56, kBlock56Height), 1);
  EXPECT_EQ(GetBlockInt(e.Block56, kBlock56Param20), 10);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(GetBlockInt(e.Block56, kBlock56Params36 + 4 * i), 11 + i);
}

TEST_F(BarcodeFontText, OnlyNonBlankTextInABarcodeFontCounts) {
  // Blanks in a barcode font are a barcode of no data: taken, and the job fails.
  EXPECT_EQ(Print(u"   "), 1);
  EXPECT_EQ(dev_.dwJobError, static_cast<DWORD>(QV_ERROR_SPECIAL_TEXT));
  dev_.dwJobError = 0;
  EXPECT_EQ(Print(u"ABC", 1), 0);   // a resident font
  EXPECT_EQ(Print(u"ABC", 5), 0);   // no such font
  EXPECT_EQ(Print(u"ABC", -1), 0);
  EXPECT_TRUE(dev_.drawn.empty());
  // A font whose entry is gone is still a barcode-font text, but prints nothing.
  dev_.pFontDatabase->FontAt(0)->nSourceIndex = 3;
  EXPECT_EQ(Print(u"ABC"), 1);
  EXPECT_TRUE(dev_.drawn.empty());
}

}  // namespace
