// Barcodes through the engine: the selection record's bytes, the data edits for the engine's
// symbologies, the alignment offsets and the measuring callback around the drawing call, the
// variable of variable mode, the type names, the clip flag, and the adjustment of a
// barcode-font entry to the engine's metrics.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/DevLM11.h"
#include "engine/LumoraDriverEngine.h"

namespace {

// Checks a CDevLM11XX barcode call by call, with an engine that draws nothing. The engine's
// overrides copy what the device passes and answer from public fields a test sets beforehand. The
// fixture plugs it into the device, and Draw builds a job for DeviceBarcode, so a test calls Draw
// and then reads what was recorded. The recorded vectors grow over the calls of one test: either
// clear them between calls or use the index of the call.
class CRecordingEngine : public CLumoraDriverEngine {
 public:
  struct SDraw {
    POINT position;
    std::u16string data;
    int count, color, flag, background;
  };
  int SelectCodeW(HENGINECTX, const SEngineCodeInfo* code) override {
    codes.push_back(*code);
    return 1;
  }
  // Reads data[count] as well, so the device must pass a terminated buffer one character longer
  // than count. The flag stays set once raised, which lets a test check it after many draws.
  int CodeOutW(HENGINECTX, POINT* position, LPCWSTR data, int count, int color, int flag, int background) override {
    draws.push_back({*position, std::u16string(data, static_cast<size_t>(count)), count, color, flag, background});
    if (data[count] != 0) unterminated = true;
    log += "code;";
    return drawAnswer;
  }
  // The request is copied before the height is changed: humanAsked shows what the device asked
  // for, while the device goes on with a font of height 20.
  int GetHumanFontW(HENGINECTX, LOGFONTW* font, LPCWSTR) override {
    humanAsked = *font;
    font->lfHeight = 20;
    return 1;
  }
  int SelectFontW(HENGINECTX, const LOGFONTW* font) override {
    selectedFontHeight = font->lfHeight;
    return 1;
  }
  int GetTextExtW(HENGINECTX, LPCWSTR text, int count) override {
    measured = std::u16string(text, static_cast<size_t>(count));
    return extentAnswer;
  }
  // Logs only the setting and clearing of the measuring callback, a null pfnMeasure meaning
  // cleared, so other escapes do not disturb the order kept in log.
  int EscapeW(HENGINECTX, int code, int, const void* input, void*) override {
    if (code == ENGINE_ESC_SETMEASURECALLBACK) {
      SEngineMeasureCallback cb;
      std::memcpy(&cb, input, sizeof(cb));
      log += cb.pfnMeasure ? "callback;" : "nocallback;";
    }
    return 1;
  }
  void SetVarInfo(HENGINECTX, int kind, void*, const SEngineVarInfo* info) override {
    varKinds.push_back(kind);
    varData.push_back(info->szData);
  }
  int GetCodeMetricsW(HENGINECTX, SEngineCodeMetrics* metrics) override {
    if (metricsAnswer >= 0) *metrics = metricsOut;
    return metricsAnswer;
  }
  void Disable(HENGINECTX) override {}

  std::vector<SEngineCodeInfo> codes;
  std::vector<SDraw> draws;
  std::vector<int> varKinds;
  std::vector<std::string> varData;
  LOGFONTW humanAsked = {};
  int selectedFontHeight = 0;
  std::u16string measured;
  std::string log;
  bool unterminated = false;
  int drawAnswer = 1;
  int extentAnswer = 0;
  int metricsAnswer = 1;
  SEngineCodeMetrics metricsOut = {};
};

class EngineBarcode : public ::testing::Test {
 protected:
  void SetUp() override {
    dev_.pEngine = &engine_;
    dev_.hJob = 7;
    dev_.hInfoContext = 9;
  }
  void TearDown() override {
    // The handles 7 and 9 are made up. They are zeroed before dev_ is destroyed, so that the
    // device has no job or context left open.
    dev_.hJob = 0;
    dev_.hInfoContext = 0;
  }
  // Draws a barcode of the type with the data at (100, 50).
  int Draw(int type, const std::string& data, int quadrant = 0, int narrow = 2, int wide = 5, int height = 80,
           int human = 0) {
    data_ = data;
    SBarcodeJob job;
    job.Rec.bType = static_cast<BYTE>(type);
    job.Rec.bNarrow = static_cast<BYTE>(narrow);
    job.Rec.bWide = static_cast<BYTE>(wide);
    job.Rec.nHeight = static_cast<uint16_t>(height);
    job.Rec.bHumanReadable = static_cast<BYTE>(human);
    job.Rec.nColor = 0x123;
    job.Rec.nDataLength = static_cast<uint16_t>(data.size());
    job.pData = reinterpret_cast<const BYTE*>(data_.data());
    job.nData = static_cast<int>(data_.size());
    SBarcodeRec def = {};
    RECT box = {};
    return dev_.DeviceBarcode(job, def, &job.Extra, POINT{100, 50}, &box, quadrant);
  }
  // Declared before dev_, so it is destroyed after the device that holds its address.
  CRecordingEngine engine_;
  CDevLM11XX dev_{"XX"};
  std::string data_;
};

TEST_F(EngineBarcode, SelectionRecordDescribesTheBarcode) {
  ASSERT_EQ(Draw(23, "123456789012", 1, 2, 5, 80, 1), 1);
  ASSERT_EQ(engine_.codes.size(), 1u);
  SEngineCodeInfo expected;
  // The record is compared as raw bytes below, so padding and the fields not named here must be
  // zero too.
  std::memset(&expected, 0, sizeof(expected));
  expected.wLetter = u'E';
  expected.bSelect = 1;
  expected.nHeight = 80;
  expected.nNarrow = 2;
  // Ten times wide over narrow: 5 * 10 / 2 = 25.
  expected.bRatio = 25;
  expected.nNarrow2 = 2;
  expected.nRotation = 900;
  expected.bCheck = 1;
  expected.bHumanReadable = 1;
  expected.bEanUpc = 1;
  expected.bOne40 = 1;
  expected.nNarrow3 = 2;
  EXPECT_EQ(std::memcmp(&engine_.codes[0], &expected, sizeof(expected)), 0);
  // The human-readable font is asked for with device precision and proof quality.
  EXPECT_EQ(engine_.humanAsked.lfWeight, 400);
  EXPECT_EQ(engine_.humanAsked.lfOutPrecision, 5);
  EXPECT_EQ(engine_.humanAsked.lfQuality, 2);
  ASSERT_EQ(engine_.draws.size(), 1u);
  EXPECT_EQ(engine_.draws[0].color, 0x123);
  EXPECT_EQ(engine_.draws[0].flag, 1);
  EXPECT_EQ(engine_.draws[0].background, 0xffffff);

  ASSERT_EQ(Draw(70, "1234567890123", 0, 3, 7), 1);
  EXPECT_EQ(engine_.codes[1].wLetter, u'|');
  EXPECT_EQ(engine_.codes[1].nSubType, 4);
  EXPECT_EQ(engine_.codes[1].bRatio, 23);  // MulDiv (7, 10, 3)
  EXPECT_EQ(engine_.codes[1].bCheck, 0);
  EXPECT_EQ(engine_.codes[1].bHumanReadable, 0);
  ASSERT_EQ(Draw(3, "12"), 1);
  EXPECT_EQ(engine_.codes[2].wLetter, 0);  // a type without a letter
  // A narrow module of 0: the ratio is what MulDiv answers for a zero divisor (-1).
  ASSERT_EQ(Draw(70, "1234567890123", 0, 0, 7), 1);
  // The ratio is one byte, which turns -1 into 0xFF.
  EXPECT_EQ(engine_.codes[3].bRatio, 0xFF);
}

TEST_F(EngineBarcode, DataIsEditedForTheEngine) {
  struct Case {
    int type;
    std::string data, sent;
  };
  // Type 46 is framed with @A even when empty. Types 9 and 63 lose their first and last character,
  // so 01234 becomes 123, while type 4 keeps both. Type 22 loses its hyphen and type 21 its space.
  const Case cases[] = {
      {46, "12", "@A12@A"},
      {46, "", "@A@A"},
      {9, "0ABC0", "ABC"},
      {63, "01234", "123"},
      {8, "X", "X"},
      {4, "0ABC0", "0ABC0"},
      {22, "123456789012-12345", "12345678901212345"},
      {22, "12345", "12345"},
      {21, "1234567 12", "123456712"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.data);
    engine_.draws.clear();
    ASSERT_EQ(Draw(c.type, c.data), 1);
    ASSERT_EQ(engine_.draws.size(), 1u);
    EXPECT_EQ(CStringW(engine_.draws[0].data.c_str()).ToUtf8(), c.sent);
    EXPECT_EQ(engine_.draws[0].count, static_cast<int>(c.sent.size()));
  }
  EXPECT_FALSE(engine_.unterminated);
  // Bytes of the system code page become their characters.
  ASSERT_EQ(Draw(4, "\x80\xE9"), 1);
  // 0x80 becomes U+20AC and 0xE9 becomes U+00E9, the mapping of code page 1252, so the expectation
  // holds for that system code page.
  EXPECT_EQ(engine_.draws.back().data, u"\u20AC\u00E9");
}

TEST_F(EngineBarcode, AlignmentMovesThePositionInTheDrawingQuadrant) {
  struct Case {
    int alignX, alignY, type, human, quadrant;
    POINT position;
  };
  engine_.extentAnswer = 0x10012;  // the low 16 bits count: 18
  // With nAlignX 5 the shift is the digit's 18 plus 4. nAlignY 1 raises the position by half the
  // height, 50 - 40 = 10, and 2 by all of it, 50 - 80 = -30. The shift is then turned with the
  // quadrant: one turn takes (x, y) to (y, -x), so (22, -40) becomes (-40, -22), and two turns
  // take (0, -80) to (0, 80), giving y 130.
  const Case cases[] = {
      {5, 0, 23, 1, 0, {100 + 18 + 4, 50}},
      {5, 0, 23, 0, 0, {100, 50}},  // no human-readable text
      {5, 0, 20, 1, 0, {100, 50}},  // EAN-8 has no digit outside the bars
      {0, 1, 4, 0, 0, {100, 10}},
      {0, 2, 4, 0, 0, {100, -30}},
      {5, 1, 26, 1, 1, {100 - 40, 50 - 22}},  // (22, -40) turned once
      {0, 2, 4, 0, 2, {100, 130}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.alignX << "/" << c.alignY << " type " << c.type << " q " << c.quadrant);
    dev_.pModel->nAlignX = c.alignX;
    dev_.pModel->nAlignY = c.alignY;
    engine_.draws.clear();
    ASSERT_EQ(Draw(c.type, "123456789012", c.quadrant, 2, 4, 80, c.human), 1);
    ASSERT_EQ(engine_.draws.size(), 1u);
    EXPECT_EQ(engine_.draws[0].position.x, c.position.x);
    EXPECT_EQ(engine_.draws[0].position.y, c.position.y);
  }
  // The first digit is measured in the human-readable font.
  EXPECT_EQ(engine_.measured, u"1");
  // 20 is the height GetHumanFontW wrote, so the device selected the font the engine returned and
  // not its own request.
  EXPECT_EQ(engine_.selectedFontHeight, 20);
}

TEST_F(EngineBarcode, MeasuringCallbackBracketsTheDrawingCall) {
  dev_.pModel->bUseCustomGetTextExtent = 1;
  ASSERT_EQ(Draw(4, "AB"), 1);
  EXPECT_EQ(engine_.log, "callback;code;nocallback;");
  dev_.pModel->bUseCustomGetTextExtent = 0;
  engine_.log.clear();
  ASSERT_EQ(Draw(4, "AB"), 1);
  EXPECT_EQ(engine_.log, "code;");
}

TEST_F(EngineBarcode, VariableModeDescribesTheEditedData) {
  dev_.bVariableMode = 1;
  ASSERT_EQ(Draw(9, "0XYZ0"), 1);
  ASSERT_FALSE(engine_.varKinds.empty());
  EXPECT_EQ(engine_.varKinds.back(), ENGINE_VAR_TEXT);
  // Type 9 drops the outer zeros, so XYZ shows that the variable is described after the edit.
  EXPECT_EQ(engine_.varData.back(), "XYZ");
  dev_.bVariableMode = 0;
  ASSERT_EQ(Draw(9, "0XYZ0"), 1);
  // The last kind changes from text to none, so the device calls SetVarInfo with the mode off too.
  EXPECT_EQ(engine_.varKinds.back(), ENGINE_VAR_NONE);
}

// An engine answer of -1 becomes 0 and an answer of 0 becomes 1, so a zero from CodeOutW counts as
// success.
TEST_F(EngineBarcode, TheEngineAnswerIsTheResult) {
  engine_.drawAnswer = -1;
  EXPECT_EQ(Draw(4, "AB"), 0);
  engine_.drawAnswer = 0;
  EXPECT_EQ(Draw(4, "AB"), 1);
}

TEST_F(EngineBarcode, NamesAndClipFlagComeFromTheEngineSide) {
  const char16_t name[] = u"Code 39";
  std::memcpy(dev_.BarcodeNames[4], name, sizeof(name));
  CStringW out;
  dev_.GetBarcodeTypeName(4, out);
  EXPECT_EQ(out, CStringW(u"Code 39"));
  // out still holds Code 39 here, so the empty result shows that the call clears it for type 74.
  dev_.GetBarcodeTypeName(74, out);
  EXPECT_TRUE(out.IsEmpty());
  dev_.GetBarcodeTypeName(0, out);
  EXPECT_TRUE(out.IsEmpty());
  dev_.pModel->bClip = 0;
  EXPECT_EQ(dev_.ClipBarcodes(), 0);
  dev_.pModel->bClip = 1;
  EXPECT_EQ(dev_.ClipBarcodes(), 1);
}

TEST_F(EngineBarcode, BarcodeFontEntriesFollowTheEngineMetrics) {
  SPrnBarcodeFont entry = {};
  // The entry's units are finer than the record's: 250 is asked for as MmToDots(25, 1) and ratio
  // 2500 as 25. The answer goes back the same way, ratio 30 becoming 3000.
  entry.nType = 4;
  entry.nNarrow = 250;
  entry.nRatio = 2500;
  entry.nEngineOption = 2;
  entry.bHumanReadable = 1;
  engine_.metricsOut.nNarrow = 3;
  engine_.metricsOut.bRatio = 30;
  engine_.metricsOut.bCheck = 1;
  engine_.metricsOut.bHumanReadable = 0;
  EXPECT_TRUE(dev_.AdjustBarcodeFont(entry));
  ASSERT_EQ(engine_.codes.size(), 1u);
  // Refers into the vector, so it must not be used after the next AdjustBarcodeFont, whose
  // recorded selection may move the elements.
  const SEngineCodeInfo& asked = engine_.codes[0];
  EXPECT_EQ(asked.wLetter, u'3');
  EXPECT_EQ(asked.bSelect, 1);
  EXPECT_EQ(asked.nHeight, dev_.MmToDots(1000, 0));
  EXPECT_EQ(asked.nNarrow, dev_.MmToDots(25, 1));
  EXPECT_EQ(asked.bRatio, 25);
  EXPECT_EQ(asked.bCheck, 1);
  EXPECT_EQ(asked.bHumanReadable, 1);
  EXPECT_EQ(entry.nNarrow, dev_.DotsToMm(3, 1) * 10);
  EXPECT_EQ(entry.nRatio, 3000);
  EXPECT_EQ(entry.nEngineOption, 2);  // still set: compared as true or false
  EXPECT_EQ(entry.bHumanReadable, 0);
  // The entry already holds what the same metrics convert to, so a second pass reports no change.
  EXPECT_FALSE(dev_.AdjustBarcodeFont(entry));  // nothing left to change

  // An engine that cannot answer for the type leaves the entry as it is.
  engine_.metricsAnswer = -1;
  SPrnBarcodeFont kept = entry;
  kept.nType = 3;
  const SPrnBarcodeFont before = kept;
  EXPECT_FALSE(dev_.AdjustBarcodeFont(kept));
  EXPECT_EQ(std::memcmp(&kept, &before, sizeof(kept)), 0);
}

}  // namespace
