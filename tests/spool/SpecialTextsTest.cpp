// Special texts: the escape character's instructions (counter field, date, fields file and its
// numbered fields), counter-font texts, the keyword tests, and pieces held and joined on one
// baseline before the device decides what they are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "abi/JobErrors.h"
#include "driver/Dev.h"
#include "spool/MeasureFont.h"
#include "spool/TextData.h"
#include "tests/support/FontFixture.h"
#include "tests/support/TestSupport.h"

namespace {

struct SPrinted {
  std::u16string text;
  POINT position;
  int digits = -1, step = 0, perStep = 0;  // of the counter data the run carried
  std::u16string dateFormat;               // of the pending date-font selection
};

class CSpecialDev : public CDev {
 public:
  CSpecialDev() : CDev(GetModelDescriptor("XX"), std::make_unique<SPrnProp>(), MakeDevMode()) {
    pModel->bCounterFonts = 1;
    pModel->bDateFonts = 1;
    pPrnProp->TextEscapeChar = u'@';
    pFontDatabase = std::make_unique<CFontDatabase>();
    qvtest::AddTestFont(*pFontDatabase, u"Mono", 24, 10, 20, kFontKindResident);
    PrintableSize = SIZE{4000, 4000};
    PrintableRect = RECT{0, 0, 4000, 4000};
    bPageOpen = 1;
  }
  BOOL BuildFontDatabase() override { return TRUE; }
  int ConcatenateSpecialTexts() override { return concatenate; }
  int DeviceLogFontText(STextData* item, const SFontDat*, SMeasureFont*, const char*, LPCWSTR text16, RECT*,
                        int first, int count) override {
    SPrinted p{std::u16string(text16 + first, static_cast<size_t>(count)), item->Glyphs[0].Position};
    if (item->pCounterData) {
      p.digits = item->pCounterData->nDigits;
      p.step = item->pCounterData->nStep;
      p.perStep = item->pCounterData->nPerStep;
    }
    if (bDateFontPending) p.dateFormat = PendingDateFont.strFormat.Str();
    printed.push_back(p);
    return 1;
  }
  std::vector<std::u16string> Texts() const {
    std::vector<std::u16string> out;
    for (const SPrinted& p : printed) out.push_back(p.text);
    return out;
  }
  // A text in font 0 at scale 1.0, its glyphs 10 dots apart on the baseline y.
  int Print(const std::u16string& text, int x = 100, int y = 200, int kind = 0, int counterFont = 0) {
    STextData item = Item(text, x, y, kind, counterFont);
    return OutputText(&item);
  }
  static STextData Item(const std::u16string& text, int x, int y, int kind = 0, int counterFont = 0) {
    STextData item;
    item.nKind = kind;
    item.nCounterFont = counterFont;
    item.Magnification = {1, 1};
    item.Scale = item.ScaleBase = {4096, 4096};
    item.nJustification = 2;
    for (size_t i = 0; i < text.size(); ++i) {
      SGlyphData g;
      g.nChar = text[i];
      g.Position = POINT{x + 10 * static_cast<int>(i), y};
      item.Glyphs.push_back(g);
    }
    item.strText = CStringW(std::u16string_view(text));
    return item;
  }

  int concatenate = 0;
  std::vector<SPrinted> printed;

 private:
  static std::unique_ptr<BYTE[]> MakeDevMode() {
    return std::make_unique<BYTE[]>(static_cast<size_t>(GetModelDescriptor("XX")->nDevModeSize));
  }
};

TEST(SpecialTexts, CounterEscapeHandsItsDigitsToThePrinter) {
  CSpecialDev dev;
  ASSERT_EQ(dev.Print(u"@CNT5;2@0001", 100, 200), 1);
  ASSERT_EQ(dev.Texts(), std::vector<std::u16string>{u"0001"});
  EXPECT_EQ(dev.printed[0].digits, 4);
  EXPECT_EQ(dev.printed[0].perStep, 2);
  EXPECT_EQ(dev.printed[0].step, 5);
  EXPECT_EQ(dev.printed[0].position.x, 100) << "the digits print where the escape began";
  EXPECT_EQ(dev.PendingCounterField.nDigits, 4);
  EXPECT_EQ(dev.bCounterFieldPending, 0) << "taken over by the digits";

  // Numbers as %i reads them; a malformed escape prints nothing and fails the job, which would
  // otherwise print without its counter.
  struct Case {
    std::u16string text;
    std::vector<std::u16string> printed;
  };
  const Case cases[] = {
      {u"@CNT0x10;-1@7", {u"7"}},  {u"@CNTx;2@01", {}},          {u"@CNT5;2 01", {}},
      {u"@CNT5@01", {}},           {u"@CNT99999999999;1@1", {}}, {u"@CNT 5; 2@", {}},
      {u"@CNT1;1@   ", {}},  // blanks would print nothing
  };
  for (const Case& c : cases) {
    CSpecialDev d;
    EXPECT_EQ(d.Print(c.text), 1);
    EXPECT_EQ(d.Texts(), c.printed) << CStringW(std::u16string_view(c.text)).ToAnsi();
    EXPECT_EQ(d.dwJobError, c.printed.empty() ? static_cast<DWORD>(QV_ERROR_SPECIAL_TEXT) : 0u)
        << CStringW(std::u16string_view(c.text)).ToAnsi();
  }
  CSpecialDev hex;
  hex.Print(u"@CNT0x10;-1@7");
  EXPECT_EQ(hex.printed[0].step, 16);
  EXPECT_EQ(hex.printed[0].perStep, -1);

  // Models without counter or date fonts print the escapes as they stand.
  CSpecialDev plain;
  plain.pModel->bCounterFonts = 0;
  plain.pModel->bDateFonts = 0;
  plain.Print(u"@CNT5;2@0001");
  plain.Print(u"@DATE@Best");
  EXPECT_EQ(plain.Texts(), (std::vector<std::u16string>{u"@CNT5;2@0001", u"@DATE@Best"}));

  // Escapes inside escapes are followed only a few levels deep.
  std::u16string nested;
  for (int i = 0; i < 200; ++i) nested += u"@CNT1;1@";
  CSpecialDev deep;
  deep.PrintableSize = SIZE{20000, 4000};  // room for the whole text
  deep.PrintableRect = RECT{0, 0, 20000, 4000};
  EXPECT_EQ(deep.Print(nested + u"9"), 1);
  ASSERT_EQ(deep.printed.size(), 1u);
  EXPECT_EQ(deep.printed[0].text.substr(0, 8), u"@CNT1;1@");
}

TEST(SpecialTexts, DateEscapePrintsTheDateFontsFormat) {
  QvScopedClock clock;
  clock->SetLocalOffsetSeconds(0);
  clock->SetNowUnixMs(int64_t{1709596800} * 1000);  // 2024-03-05 00:00
  CSpecialDev dev;
  SPrnDateFont entry = {};
  lstrcpynW(entry.szName, u"Best before", 32);
  lstrcpynW(entry.szFormat, u"dd.mm.yyyy", 100);
  entry.nOffset = 3;
  entry.nOffsetUnit = 3;
  dev.pPrnProp->DateFonts.AddRecord(entry);

  EXPECT_EQ(dev.Print(u"@DATE@  best BEFORE "), 1);
  // A date font the printer lacks fails the job, rather than the label printing without it.
  EXPECT_EQ(dev.Print(u"@DATE@Unknown"), 1);
  EXPECT_EQ(dev.dwJobError, QV_ERROR_UNKNOWN_DATE_FONT);
  dev.dwJobError = 0;
  // So does a date font whose offset moves the date beyond the calendar: nothing of it prints.
  for (const int days : {-21000, 1000000}) {
    CSpecialDev far;
    SPrnDateFont moved = entry;
    moved.nOffset = days;
    far.pPrnProp->DateFonts.AddRecord(moved);
    far.Print(u"@DATE@Best before");
    EXPECT_EQ(far.dwJobError, QV_ERROR_DATE_OUT_OF_RANGE) << days;
    EXPECT_TRUE(far.Texts().empty()) << days;
  }
  // And one whose format holds characters the printer's fonts lack.
  CSpecialDev foreign;
  SPrnDateFont japanese = entry;
  lstrcpynW(japanese.szFormat, u"\u65e5\u672c dd", 100);
  foreign.pPrnProp->DateFonts.AddRecord(japanese);
  foreign.Print(u"@DATE@Best before");
  EXPECT_EQ(foreign.dwJobError, QV_ERROR_DATE_UNPRINTABLE);
  EXPECT_TRUE(foreign.Texts().empty());
  EXPECT_EQ(dev.Print(u"@DATEBest before"), 1);  // no closing esc: a field escape without a file
  ASSERT_EQ(dev.Texts(), (std::vector<std::u16string>{u"08.03.2024", u"@DATEBest before"}));
  EXPECT_EQ(dev.printed[0].dateFormat, u"dd.mm.yyyy") << "the printer gets the selection with the text";
  EXPECT_EQ(dev.printed[1].dateFormat, u"");
  EXPECT_EQ(dev.bDateFontPending, 0);
}

TEST(SpecialTexts, FieldsFileAndNumberedFields) {
  qvtest::TempDir dir;
  qvtest::WriteFile(dir.File("fields.ini"),
                    "[TextEscapeFields]\r\nField12=|C|Lot 42|1|3\r\nField3=|C|x|1\r\nField4=;T;y;1;1\r\n"
                    "Field5=;C;semi;-2;7\r\nField6=|C|ABC|x|y\r\n");
  CSpecialDev dev;
  EXPECT_EQ(dev.Print(u"@12"), 1);  // no file yet: plain text
  const std::u16string path = QvPathFromLinux(dir.File("fields.ini")).Str();
  EXPECT_EQ(dev.Print(u"@@" + path), 1);
  EXPECT_EQ(dev.strTextEscapePath.Str(), path);
  for (const char16_t* t : {u"@12", u"@5b"}) EXPECT_EQ(dev.Print(t), 1);
  ASSERT_EQ(dev.Texts(), (std::vector<std::u16string>{u"@12", u"Lot 42", u"semi"}));
  EXPECT_EQ(dev.printed[1].digits, 0);
  EXPECT_EQ(dev.printed[1].step, 1);
  EXPECT_EQ(dev.printed[1].perStep, 3);
  EXPECT_EQ(dev.printed[2].step, -2);
  EXPECT_EQ(dev.dwJobError, 0u);

  // A field that cannot print fails the job (the label would lack it): a "C" field of three
  // items, a field of another kind, a field the file lacks, a fields file that is missing, no
  // plain file or a folder.
  const std::u16string missing = QvPathFromLinux(dir.File("missing.ini")).Str();
  const struct {
    std::u16string file, text;
  } failing[] = {{path, u"@3"}, {path, u"@4"}, {path, u"@99"}, {path, u"@6"}, {missing, u"@12"},
                 {u"Z:\\dev\\zero", u"@12"}, {QvPathFromLinux(dir.Path()).Str(), u"@12"}, {u"home: 12 Main St", u"@12"}};
  for (const auto& f : failing) {
    CSpecialDev other;
    other.Print(u"@@" + f.file);
    EXPECT_EQ(other.Print(f.text), 1);
    EXPECT_TRUE(other.printed.empty());
    EXPECT_EQ(other.dwJobError, static_cast<DWORD>(QV_ERROR_SPECIAL_TEXT)) << CStringW(std::u16string_view(f.text)).ToAnsi();
  }

  // With another escape character such a text is text.
  CSpecialDev literal;
  literal.pPrnProp->TextEscapeChar = u'~';
  EXPECT_EQ(literal.Print(u"@@home: 12 Main St"), 1);
  EXPECT_EQ(literal.Texts(), (std::vector<std::u16string>{u"@@home: 12 Main St"}));
  EXPECT_EQ(literal.dwJobError, 0u);

  // A new page forgets the file.
  dev.bPageOpen = 0;
  dev.StartPage();
  EXPECT_TRUE(dev.strTextEscapePath.IsEmpty());
}

TEST(SpecialTexts, CounterFontTextTakesTheFontsCounter) {
  CSpecialDev dev;
  SPrnCounterFont font = {};
  lstrcpynW(font.szName, u"Serial", 32);
  font.nIncrement = 2;
  font.nRepeat = 3;
  dev.pPrnProp->CounterFonts.AddRecord(font);
  dev.Print(u"0007", 100, 200, 5, 0);
  dev.Print(u"0008", 100, 300, 5, 1);  // no such counter font: plain text
  ASSERT_EQ(dev.Texts(), (std::vector<std::u16string>{u"0007", u"0008"}));
  EXPECT_EQ(dev.printed[0].step, 2);
  EXPECT_EQ(dev.printed[0].perStep, 3);
  EXPECT_EQ(dev.printed[1].digits, -1);
}

TEST(SpecialTexts, KeywordTests) {
  CSpecialDev dev;
  struct Case {
    std::u16string text;
    int partialCounter, partialDate, counter, date;
  };
  const Case cases[] = {
      {u"@", 1, 1, 0, 0},         {u"@C", 1, 0, 0, 0},       {u"@CNT", 1, 0, 1, 0},   {u"@CNT5", 1, 0, 1, 0},
      {u"@CX", 0, 0, 0, 0},       {u"@DATE", 0, 1, 0, 0},    {u"@DATE@x", 0, 1, 0, 1}, {u"@DATEx", 0, 0, 0, 0},
      {u"@DATE@", 0, 1, 0, 1},    {u"CNT", 0, 0, 0, 0},      {u"", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const STextData item = CSpecialDev::Item(c.text, 0, 0);
    const std::string what = CStringW(std::u16string_view(c.text)).ToAnsi();
    EXPECT_EQ(dev.IsPartialCounterEscape(&item), c.partialCounter) << what;
    EXPECT_EQ(dev.IsPartialDateEscape(&item), c.partialDate) << what;
    EXPECT_EQ(dev.IsCounterEscape(&item), c.counter) << what;
    EXPECT_EQ(dev.IsDateEscape(&item), c.date) << what;
  }
}

TEST(SpecialTexts, SplitPiecesAreJoinedOnOneBaseline) {
  // The graphics module cut one counter escape into three pieces.
  for (int concatenate : {1, 0}) {
    CSpecialDev dev;
    dev.concatenate = concatenate;
    dev.Print(u"@CN", 100, 200);
    dev.Print(u"T5;2@", 130, 200);
    dev.Print(u"0001  ", 180, 200);
    EXPECT_EQ(dev.CollectTextItem(nullptr), 0);  // the page end flushes
    if (concatenate) {
      ASSERT_EQ(dev.Texts(), std::vector<std::u16string>{u"0001"}) << "trailing blanks go before it prints";
      EXPECT_EQ(dev.printed[0].digits, 4);
      EXPECT_EQ(dev.printed[0].step, 5);
    } else {
      EXPECT_EQ(dev.Texts(), (std::vector<std::u16string>{u"@CN", u"T5;2@", u"0001  "}));
    }
    EXPECT_TRUE(dev.PendingTexts.empty());
  }

  // A held piece followed by text on another baseline is flushed first, as plain text.
  CSpecialDev dev;
  dev.concatenate = 1;
  dev.Print(u"@C", 100, 200);
  EXPECT_TRUE(dev.printed.empty());
  dev.Print(u"NT1;1@5", 120, 260);
  dev.Print(u"plain", 100, 400);
  EXPECT_EQ(dev.Texts(), (std::vector<std::u16string>{u"@C", u"NT1;1@5", u"plain"}));

  // Different attributes do not join either; a page start drops what is held.
  CSpecialDev other;
  other.concatenate = 1;
  other.Print(u"@CNT", 100, 200);
  STextData bold = CSpecialDev::Item(u"1;1@7", 140, 200);
  bold.nBold = 1;
  other.OutputText(&bold);
  // The held "@CNT" is a counter escape without its numbers (it fails the job); the bold piece
  // starts nothing and prints as it stands.
  EXPECT_EQ(other.Texts(), std::vector<std::u16string>{u"1;1@7"});
  EXPECT_EQ(other.dwJobError, static_cast<DWORD>(QV_ERROR_SPECIAL_TEXT));
  other.Print(u"@DATE", 100, 300);
  other.bPageOpen = 0;
  other.StartPage();
  EXPECT_TRUE(other.PendingTexts.empty());
}

}  // namespace
