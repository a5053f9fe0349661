// Text runs through the engine: the LOGFONTW and position of each run, the object names, the
// variable records, blank runs, the measuring callback around D_TextOutW and the engine's
// answer, against an engine that records every call it gets.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/DevLM11.h"
#include "engine/LumoraDriverEngine.h"
#include "spool/MeasureFont.h"
#include "spool/TextData.h"

namespace {

// Drives a device's text output, object naming and variable records with a fake engine in place of
// the real one, and checks what arrives there. The fixture points the device at the fake and gives
// it a job handle, a 400 by 300 page and one resident font. Tests build an item by hand, pass a
// run of its glyphs to the device and compare the fake's call log and argument copies. Log entries
// keep call order, so font, name, variable record and text are checked as a sequence. The logs
// grow until a test clears them, which matters wherever one test draws several times.
class CRecordingEngine : public CLumoraDriverEngine {
 public:
  int SelectFontW(HENGINECTX, const LOGFONTW* font) override {
    calls.push_back("font");
    fonts.push_back(*font);
    return 1;
  }
  int EscapeW(HENGINECTX, int code, int size, const void* input, void*) override {
    if (code == ENGINE_ESC_SETOBJECTNAME) {
      // An object name travels as a fixed field of 32 two-byte characters, 64 bytes, whatever its
      // length. The field has to hold its own terminator, because the string below is read up to
      // it.
      EXPECT_EQ(size, 64);
      WCHAR name[32];
      std::memcpy(name, input, sizeof(name));
      calls.push_back("name " + CStringW(name).ToUtf8());
    } else if (code == ENGINE_ESC_SETMEASURECALLBACK) {
      // The record is copied whole, so the fake keeps the function and its context after the call.
      // A record with a null function switches measuring off again and is logged as such, which
      // lets a test see that the callback does not outlast its run.
      EXPECT_EQ(size, 16);
      std::memcpy(&measure, input, sizeof(measure));
      calls.push_back(measure.pfnMeasure ? "measure on" : "measure off");
    } else {
      calls.push_back("escape " + std::to_string(code));
    }
    return 1;
  }
  void SetVarInfo(HENGINECTX, int kind, void*, const SEngineVarInfo* info) override {
    calls.push_back("var " + std::to_string(kind));
    // The record is copied because the pointer is only known to be good during the call. The byte
    // copy also lets a test compare a whole record with memcmp.
    auto copy = std::make_shared<SEngineVarInfo>();
    std::memcpy(copy.get(), info, sizeof(SEngineVarInfo));
    vars.push_back(copy);
  }
  int TextOutW(HENGINECTX, POINT* position, LPCWSTR text, int count, int color, int opaque,
               int background) override {
    // The text is taken by count and not up to a terminator: a run may stop in the middle of the
    // item's string, as with "AB" out of "AB  CD".
    calls.push_back("text " + CStringW(text, count).ToUtf8());
    texts.push_back({*position, CStringW(text, count).ToUtf8(), count, color, opaque, background});
    // The engine measures through the callback while it draws.
    if (measure.pfnMeasure) {
      SIZE box = {};
      measured = measure.pfnMeasure(nullptr, text, count, &box, measure.pContext);
      measuredBox = box;
    }
    return answer;
  }
  void Disable(HENGINECTX) override {}

  struct SText {
    POINT position;
    std::string text;
    int count, color, opaque, background;
  };
  std::vector<std::string> calls;
  std::vector<LOGFONTW> fonts;
  std::vector<std::shared_ptr<SEngineVarInfo>> vars;
  std::vector<SText> texts;
  SEngineMeasureCallback measure = {};
  // Starts at -1 so that a callback that never ran differs from one that answered 0.
  int measured = -1;
  SIZE measuredBox = {};
  // Returned by TextOutW. The device treats values below zero as failure, so 0 still counts as
  // success.
  int answer = 1;
};

// Fixture whose font has round numbers to make scaled results easy to follow: height 24, width 10,
// ascent 20. Each test gets a new device and font database, so changes to the font, the model or
// the counters do not carry over.
class EngineText : public ::testing::Test {
 protected:
  void SetUp() override {
    dev_.pEngine = &engine_;
    // Any handle other than zero will do, as the fake ignores it; it stands for a running engine
    // job.
    dev_.hJob = 7;
    dev_.PrintableSize = SIZE{400, 300};
    dev_.PrintableRect = RECT{0, 0, 400, 300};
    dev_.pFontDatabase = std::make_unique<CFontDatabase>();
    SFontDat* f = CFontDatabase::NewFont();
    lstrcpynW(f->lf.lfFaceName, u"Mono", LF_FACESIZE);
    f->lf.lfHeight = 24;
    f->lf.lfWidth = 10;
    f->lf.lfCharSet = 2;
    f->lf.lfPitchAndFamily = 0x31;
    f->Ascent = 20;
    f->Translation = -1;
    f->nKind = kFontKindResident;
    dev_.pFontDatabase->Add(f);
  }
  // The handle was set by hand and no engine job was ever started, so it is taken back before the
  // device is destroyed.
  void TearDown() override { dev_.hJob = 0; }

  const SFontDat* Font() { return dev_.pFontDatabase->FontAt(0); }
  // An item in the database font at scale 1.0, laid out by hand: glyphs 10 dots apart from the
  // position, boxes hanging from the ascent; strText set as OutputText sets it.
  static STextData MakeItem(const std::u16string& text, POINT at) {
    // Scales are fixed-point numbers with 4096 as 1.0. With the position at (50, 60), glyph 1 sits
    // at (60, 60) and its box is {60, 40, 70, 64}: 10 wide and 24 high, 20 above the baseline and
    // 4 below.
    STextData item;
    item.Magnification = {1, 1};
    item.Scale = {4096, 4096};
    item.ScaleBase = {4096, 4096};
    item.nJustification = 1;
    item.nBackColor = 0xffffff;
    for (size_t i = 0; i < text.size(); ++i) {
      SGlyphData g;
      g.nChar = text[i];
      g.Position = POINT{at.x + 10 * static_cast<int>(i), at.y};
      g.Box = RECT{g.Position.x, at.y - 20, g.Position.x + 10, at.y + 4};
      g.bVisible = 1;
      item.Glyphs.push_back(g);
    }
    item.strText = CStringW(std::u16string_view(text));
    return item;
  }
  static std::string Text8(const std::u16string& text) { return CStringW(std::u16string_view(text)).ToAnsi(); }

  // The engine is declared before the device, so the device is destroyed first and its engine
  // pointer stays valid to the end.
  CRecordingEngine engine_;
  CDevLM11XX dev_{"XX"};
};

// Checks scaling, rotation and emphasis together on a run that starts inside the item.
TEST_F(EngineText, RunDrawnInTheScaledDeviceFont) {
  STextData item = MakeItem(u"ABC", POINT{50, 60});
  // Twice the width and one and a half times the height: width 10 becomes 20, height 24 becomes 36
  // and the ascent of 20 becomes 30.
  item.Scale = {8192, 6144};
  // One quarter turn, which the LOGFONTW carries as 900 tenths of a degree in both escapement and
  // orientation.
  item.nQuadrant = 1;
  item.nBold = 1;
  // A value wider than a byte whose low byte is 1; the font must still show exactly 1.
  item.nItalic = 0x101;
  item.nTextColor = 5;
  // A cell box with an area makes the text opaque. The test of the item's own font leaves the box
  // empty and expects 0.
  item.CellBox = RECT{0, 0, 10, 10};
  SMeasureFont none;
  const std::string t8 = Text8(u"ABC");
  // The last two arguments are the first glyph and the glyph count, so 1 and 2 draw "BC" out of
  // "ABC".
  ASSERT_EQ(dev_.DeviceLogFontText(&item, Font(), &none, t8.c_str(), u"ABC", nullptr, 1, 2), 1);

  ASSERT_EQ(engine_.fonts.size(), 1u);
  const LOGFONTW& lf = engine_.fonts[0];
  EXPECT_EQ(lf.lfHeight, 36);
  EXPECT_EQ(lf.lfWidth, 20);
  EXPECT_EQ(lf.lfEscapement, 900);
  EXPECT_EQ(lf.lfOrientation, 900);
  EXPECT_EQ(lf.lfWeight, 700);
  EXPECT_EQ(lf.lfItalic, 1);
  EXPECT_EQ(lf.lfCharSet, 2);
  EXPECT_EQ(lf.lfPitchAndFamily, 0x31);
  EXPECT_TRUE(CStringW(lf.lfFaceName) == CStringW(u"Mono"));

  ASSERT_EQ(engine_.texts.size(), 1u);
  const auto& t = engine_.texts[0];
  // Glyph 1 at (60, 60), less the ascent scaled to 30 and turned a quarter: (30, 60).
  EXPECT_EQ(t.position.x, 30);
  EXPECT_EQ(t.position.y, 60);
  EXPECT_EQ(t.text, "BC");
  EXPECT_EQ(t.count, 2);
  EXPECT_EQ(t.color, 5);
  EXPECT_EQ(t.opaque, 1);
  EXPECT_EQ(t.background, 0xffffff);
  EXPECT_EQ(engine_.calls, (std::vector<std::string>{"font", "name Text0", "var 0", "text BC"}));
}

// A device font of its own style (a soft font downloaded bold or italic, chosen by its index)
// keeps that style; the record's emphasis adds to it and never takes it away.
TEST_F(EngineText, AFontOfItsOwnStyleKeepsItAndTheRecordsEmphasisAddsToIt) {
  // Each row gives the font's weight and italic, the record's bold and italic, then the expected
  // result. A weight of 300 is raised to 400, and a bold record turns 400 into 700, while a font
  // already at 700 stays there without the record asking for it.
  struct SCase {
    LONG fontWeight;
    BYTE fontItalic;
    int bold, italic;
    LONG weight;
    BYTE italicShown;
  } cases[] = {
      {400, 0, 0, 0, 400, 0}, {700, 0, 0, 0, 700, 0}, {400, 0, 1, 0, 700, 0},
      {300, 0, 0, 0, 400, 0}, {400, 1, 0, 0, 400, 1}, {400, 0, 0, 1, 400, 1},
  };
  // Changes the entry that Font() returns, so each case reaches the device through the database
  // font.
  SFontDat* font = dev_.pFontDatabase->FontAt(0);
  for (const SCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.fontWeight) + " italic " + std::to_string(c.fontItalic) + ", record bold " +
                 std::to_string(c.bold) + " italic " + std::to_string(c.italic));
    font->lf.lfWeight = c.fontWeight;
    font->lf.lfItalic = c.fontItalic;
    // Without this the check of fonts[0] would read the first case's font again.
    engine_.fonts.clear();
    STextData item = MakeItem(u"AB", POINT{50, 60});
    item.nBold = c.bold;
    item.nItalic = c.italic;
    SMeasureFont none;
    ASSERT_EQ(dev_.DeviceLogFontText(&item, Font(), &none, "AB", u"AB", nullptr, 0, 2), 1);
    ASSERT_EQ(engine_.fonts.size(), 1u);
    EXPECT_EQ(engine_.fonts[0].lfWeight, c.weight);
    EXPECT_EQ(engine_.fonts[0].lfItalic, c.italicShown);
  }
}

// An item with its own font passes its LOGFONTW on byte for byte. The weight stays 300 here,
// although a database font of that weight is raised to 400, and no database font is needed.
TEST_F(EngineText, RunDrawnInTheItemsOwnFont) {
  STextData item = MakeItem(u"xy", POINT{50, 60});
  item.nKind = 6;
  item.ScaleBase = {0, 0};  // not read for an own font
  item.LogFont.lfHeight = -17;
  item.LogFont.lfWeight = 300;
  lstrcpynW(item.LogFont.lfFaceName, u"Sans", LF_FACESIZE);
  SMeasureFont own;
  // The ascent of 15 comes from these metrics, so the baseline at 60 gives a text position of 60 -
  // 15 = 45.
  own.FromMetrics(item.LogFont, 20, 15, 5, 8);
  const std::string t8 = Text8(u"xy");
  ASSERT_EQ(dev_.DeviceLogFontText(&item, nullptr, &own, t8.c_str(), u"xy", nullptr, 0, 2), 1);
  ASSERT_EQ(engine_.fonts.size(), 1u);
  EXPECT_EQ(std::memcmp(&engine_.fonts[0], &item.LogFont, sizeof(LOGFONTW)), 0);
  EXPECT_EQ(engine_.texts[0].position.y, 45);
  EXPECT_EQ(engine_.texts[0].opaque, 0);  // no cell box
}

// The number in the object name counts runs over the life of the device, not within one item, so
// the second item gets Text1. A skipped run must not use up a number.
TEST_F(EngineText, ItemsAreNamedInTurnAndBlankRunsSkipped) {
  STextData a = MakeItem(u"AB", POINT{50, 60});
  STextData b = MakeItem(u"CD", POINT{50, 100});
  EXPECT_EQ(dev_.OutputText(&a), 1);
  EXPECT_EQ(dev_.OutputText(&b), 1);
  EXPECT_EQ(engine_.calls, (std::vector<std::string>{"font", "name Text0", "var 0", "text AB", "font", "name Text1",
                                                     "var 0", "text CD"}));
  EXPECT_EQ(dev_.nTextNumber, 2);

  // A run of blanks sends nothing.
  engine_.calls.clear();
  STextData blank = MakeItem(u"A  ", POINT{50, 60});
  SMeasureFont none;
  const std::string t8 = Text8(u"A  ");
  // Starts at glyph 1 and so covers only the two blanks; the "A" before them does not make the run
  // worth drawing.
  EXPECT_EQ(dev_.DeviceLogFontText(&blank, Font(), &none, t8.c_str(), u"A  ", nullptr, 1, 2), 1);
  EXPECT_TRUE(engine_.calls.empty());
  EXPECT_EQ(dev_.nTextNumber, 2);
}

// In variable mode the record has kind 4 and holds the run's own characters and a name. Variable
// names and object names have separate counters, which step together here because each run takes
// one of both.
TEST_F(EngineText, VariableModeDescribesEveryRunAsATextVariable) {
  dev_.bVariableMode = 1;
  SMeasureFont none;
  STextData item = MakeItem(u"AB  CD", POINT{50, 60});
  const std::string t8 = Text8(u"AB  CD");
  dev_.DeviceLogFontText(&item, Font(), &none, t8.c_str(), u"AB  CD", nullptr, 0, 2);
  // Blanks too are drawn and described.
  dev_.DeviceLogFontText(&item, Font(), &none, t8.c_str(), u"AB  CD", nullptr, 2, 2);
  // A run after clipped glyphs carries its own characters.
  dev_.DeviceLogFontText(&item, Font(), &none, t8.c_str(), u"AB  CD", nullptr, 4, 2);
  EXPECT_EQ(engine_.calls,
            (std::vector<std::string>{"font", "name Text0", "var 4", "text AB", "font", "name Text1", "var 4",
                                      "text   ", "font", "name Text2", "var 4", "text CD"}));
  ASSERT_EQ(engine_.vars.size(), 3u);
  const char* names[] = {"V0", "V1", "V2"};
  const char* data[] = {"AB", "  ", "CD"};
  for (size_t i = 0; i < 3; ++i) {
    const SEngineVarInfo& v = *engine_.vars[i];
    EXPECT_EQ(v.wKind, ENGINE_VAR_TEXT);
    EXPECT_EQ(v.nLength, 2);
    EXPECT_EQ(v.bCounter, 0);
    EXPECT_STREQ(v.szName, names[i]);
    EXPECT_STREQ(v.szData, data[i]);
  }
  // Breaks at blanks are left to the engine's variables.
  EXPECT_EQ(dev_.AdjustSpaceAdvances(&item, Font(), 1, 5), 0);
  dev_.bVariableMode = 0;
  EXPECT_EQ(dev_.AdjustSpaceAdvances(&item, Font(), 1, 5), 1);
}

// The callback is set just before the text call and withdrawn just after it, so its context
// pointer is not left with the engine.
TEST_F(EngineText, MeasuringCallbackAnswersTheItemsBoxDuringTheCall) {
  // The measuring calls depend on this model setting; the other tests leave it alone and see no
  // measure entries in their logs.
  dev_.pModel->bUseCustomGetTextExtent = 1;
  struct Case {
    int quadrant;
    SIZE box;
  };
  // Three glyph boxes of 10 by 24 side by side give 30 by 24. A quarter turn swaps the sides to 24
  // by 30.
  for (const Case& c : {Case{0, {30, 24}}, Case{1, {24, 30}}}) {
    engine_.calls.clear();
    STextData item = MakeItem(u"ABC", POINT{50, 60});
    item.nQuadrant = c.quadrant;
    SMeasureFont none;
    const std::string t8 = Text8(u"ABC");
    // Only "A" is drawn, yet the box answered is that of the whole item: 30 wide and not 10.
    dev_.DeviceLogFontText(&item, Font(), &none, t8.c_str(), u"ABC", nullptr, 0, 1);
    // The object number runs on from one case to the next, so the expected name is worked out from
    // the device's counter.
    EXPECT_EQ(engine_.calls,
              (std::vector<std::string>{"font", "name Text" + std::to_string(dev_.nTextNumber - 1), "var 0",
                                        "measure on", "text A", "measure off"}));
    EXPECT_EQ(engine_.measured, 1);
    EXPECT_EQ(engine_.measuredBox.cx, c.box.cx);
    EXPECT_EQ(engine_.measuredBox.cy, c.box.cy);
    EXPECT_EQ(engine_.measure.pContext, nullptr);
  }
  SIZE out = {};
  // Both a missing size to fill and a missing device context are answered with 0.
  EXPECT_EQ(dev_.OnQueryTextBox(nullptr, u"", 0, nullptr), 0);
  EXPECT_EQ(TextBoxQueryCallback(nullptr, u"", 0, &out, nullptr), 0);
  // With a device the extent callback answers what the device measures (with the driver's
  // TrueType table when the program has the driver loaded), without one nothing.
  SIZE direct = {};
  EXPECT_EQ(TextExtentQueryCallback(nullptr, u"", 0, &out, &dev_), dev_.OnQueryTextExtent(nullptr, u"", 0, &direct));
  EXPECT_EQ(TextExtentQueryCallback(nullptr, u"", 0, &out, nullptr), 0);
}

// A failure has two sources: an answer below zero from the engine, or arguments that are rejected
// before the engine is called at all.
TEST_F(EngineText, EngineRefusalAndRunsOutsideTheItemFail) {
  STextData item = MakeItem(u"AB", POINT{50, 60});
  SMeasureFont none;
  const std::string t8 = Text8(u"AB");
  engine_.answer = -1;
  EXPECT_EQ(dev_.DeviceLogFontText(&item, Font(), &none, t8.c_str(), u"AB", nullptr, 0, 2), 0);
  engine_.answer = 0;
  EXPECT_EQ(dev_.DeviceLogFontText(&item, Font(), &none, t8.c_str(), u"AB", nullptr, 0, 2), 1);
  engine_.calls.clear();
  // Glyph 1 with a count of 2 would end at 3, past the item's two glyphs. The next calls try a
  // negative start and a database item without its font; the log must stay empty, so not even a
  // font is selected.
  EXPECT_EQ(dev_.DeviceLogFontText(&item, Font(), &none, t8.c_str(), u"AB", nullptr, 1, 2), 0);
  EXPECT_EQ(dev_.DeviceLogFontText(&item, Font(), &none, t8.c_str(), u"AB", nullptr, -1, 1), 0);
  EXPECT_EQ(dev_.DeviceLogFontText(&item, nullptr, &none, t8.c_str(), u"AB", nullptr, 0, 1), 0);
  EXPECT_TRUE(engine_.calls.empty());
}

TEST_F(EngineText, ObjectNamesAreCutTo31Characters) {
  // The fixed part of the name is already 31 characters long, so the cut removes the whole number.
  // The 32nd place is left for the terminator.
  dev_.NameObject(u"Object-with-a-rather-long-name-%d", 12345);
  ASSERT_EQ(engine_.calls.size(), 1u);
  EXPECT_EQ(engine_.calls[0], "name Object-with-a-rather-long-name-");
  dev_.NameNextCode();
  dev_.NameNextCode();
  // Code names count from 0 on a counter of their own, so the second call gives Code1.
  EXPECT_EQ(engine_.calls.back(), "name Code1");
  EXPECT_EQ(dev_.NewVariableName(), "V0");
  EXPECT_EQ(dev_.NewVariableName(), "V1");
}

// Text data is limited to 1023 characters, and a negative length or a null text gives an empty
// record instead of a failure. Clearing sends a record of zero bytes only.
TEST_F(EngineText, TextVariableDataIsCut) {
  const std::string big(2000, 'x');
  dev_.SetTextVariable(big.c_str(), 2000, "N");
  dev_.SetTextVariable(big.c_str(), -5, "N");
  dev_.SetTextVariable(nullptr, 10, "N");
  ASSERT_EQ(engine_.vars.size(), 3u);
  EXPECT_EQ(engine_.vars[0]->nLength, 1023);
  EXPECT_EQ(std::string(engine_.vars[0]->szData), std::string(1023, 'x'));
  EXPECT_EQ(engine_.vars[1]->nLength, 0);
  EXPECT_EQ(engine_.vars[2]->nLength, 0);
  dev_.ClearVariable();
  const SEngineVarInfo zero = {};
  EXPECT_EQ(std::memcmp(engine_.vars[3].get(), &zero, sizeof(zero)), 0);
}

TEST_F(EngineText, CounterVariableCarriesItsStepping) {
  dev_.pModel->szCounterMaxValue = u"99999999";
  // The data keeps its blanks and its full length of 6, but the maximum is cut to the 4 digits
  // left without them: "99999999" becomes "9999".
  dev_.SetCounterVariable(" 0042 ", 6, -3, 2, "V7");
  ASSERT_EQ(engine_.calls, (std::vector<std::string>{"var 1"}));
  const SEngineVarInfo& v = *engine_.vars[0];
  EXPECT_EQ(v.wKind, ENGINE_VAR_COUNTER);
  EXPECT_EQ(v.nLength, 6);
  EXPECT_EQ(v.bCounter, 1);
  EXPECT_STREQ(v.szName, "V7");
  EXPECT_STREQ(v.szData, " 0042 ");
  EXPECT_STREQ(v.szIncrement, "-3");
  EXPECT_EQ(v.cCounterBase, 'D');
  EXPECT_STREQ(v.szRadix, "10");
  EXPECT_EQ(v.cFill, '0');
  EXPECT_STREQ(v.szRepeat, "2");
  EXPECT_STREQ(v.szStart, "0");
  EXPECT_STREQ(v.szMaxValue, "9999");  // as long as the data without its blanks
  // A maximum shorter than the data stays whole.
  dev_.pModel->szCounterMaxValue = u"99";
  dev_.SetCounterVariable("12345", 5, 1, 1, "V8");
  EXPECT_STREQ(engine_.vars[1]->szMaxValue, "99");
}

TEST_F(EngineText, DateVariableFormatEndsWithItsOffset) {
  // The last two numbers are the offset and its unit. Unit 3 adds the letter d, giving " -2d";
  // unit 0 adds nothing, even with an offset of 4; unit 9 has no letter, so only " +1" follows the
  // format.
  dev_.SetDateVariable("01.02.25", "DD.MM.YY", -2, 3, "V1");
  dev_.SetDateVariable("01.02.25", "DD.MM.YY", 4, 0, "V2");
  dev_.SetDateVariable("x", "F", 1, 9, "V3");
  ASSERT_EQ(engine_.vars.size(), 3u);
  const SEngineVarInfo& v = *engine_.vars[0];
  EXPECT_EQ(v.wKind, ENGINE_VAR_DATE);
  // A date record has a fixed length of 80, not the 8 characters of its data.
  EXPECT_EQ(v.nLength, 80);
  EXPECT_EQ(v.bCounter, 0);
  EXPECT_STREQ(v.szData, "01.02.25");
  // Compares only the tail, so the test leaves open what stands before the caller's format in the
  // field.
  auto endsWith = [](const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
  };
  EXPECT_TRUE(endsWith(v.szDateFormat, "DD.MM.YY -2d")) << v.szDateFormat;
  EXPECT_TRUE(endsWith(engine_.vars[1]->szDateFormat, "DD.MM.YY")) << engine_.vars[1]->szDateFormat;
  EXPECT_TRUE(endsWith(engine_.vars[2]->szDateFormat, "F +1")) << engine_.vars[2]->szDateFormat;
}

}  // namespace
