// Stored formats and the stored-format mode: what each page prints in modes 0 to 4 on a model
// with format slots, the print-time prompts (scripted, and cancelled when nobody answers), the
// format stored at the end of the first page, recall ids, marked formats, "@" numbers; and the
// real model, which never prompts and prints everything.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dialogs/AskFormatModeDlg.h"
#include "driver/Dev.h"
#include "driver/DrvPrivateDevMode.h"
#include "spool/EscapeRecords.h"

namespace {

class CFormatDev : public CDev {
 public:
  explicit CFormatDev(int slots, int mode = 0, const char16_t* name = u"")
      : CDev(MakeModel(slots), std::make_unique<SPrnProp>(), MakeDevMode()) {
    SDrvPrivateDevMode* priv = DevModePrivate(pDevMode.get());
    priv->nFormatMode = mode;
    std::memset(priv->szFormatName, 0, sizeof(priv->szFormatName));
    std::memcpy(priv->szFormatName, name, std::char_traits<char16_t>::length(name) * sizeof(WCHAR));
    PrintableSize = SIZE{400, 300};
    PrintableRect = RECT{0, 0, 400, 300};
    OpenOutput(FALSE);
  }
  ~CFormatDev() override { CloseOutput(); }
  int WriteToPrinter(const BYTE*, int count) override { return count; }
  BOOL SaveFormatList() override {
    ++saves;
    pPrnProp->Formats.bSaved = 1;
    return TRUE;
  }
  int DeviceDeleteFormat(const SPrnFormat& entry) override {
    deleted.push_back(entry.nId);
    return entry.nId != failDelete;
  }
  int DeviceLine(RECT&, int, int, int, int, int) override { return ++lines, 1; }

  // One page: started, what it prints asked, some printer output, ended.
  struct SPage {
    int graphics, line, staticBarcode, variableBarcode, staticField, variableField;
  };
  SPage RunPage(int bytes = 0) {
    StartPage();
    std::vector<BYTE> barcode(61, 0);
    SPage p;
    p.graphics = IsPageGraphicsPrinted();
    p.line = IsLinePrinted(SLineRecord{});
    p.variableBarcode = IsBarcodePrinted(barcode.data(), static_cast<DWORD>(barcode.size()));
    barcode[54] = 1;
    p.staticBarcode = IsBarcodePrinted(barcode.data(), static_cast<DWORD>(barcode.size()));
    STextFieldRecord field = {};
    p.variableField = IsTextFieldPrinted(field);
    field.bStatic = 1;
    p.staticField = IsTextFieldPrinted(field);
    const std::vector<BYTE> data(static_cast<size_t>(bytes), 'x');
    if (bytes > 0) pOutBuffer->WriteData(data.data(), bytes);
    EndPage();
    return p;
  }

  int saves = 0;
  int lines = 0;
  int failDelete = -1;
  std::vector<int> deleted;

 private:
  static std::unique_ptr<SModelDescriptor> MakeModel(int slots) {
    auto m = GetModelDescriptor("XX");
    m->nFormatSlots = slots;
    return m;
  }
  static std::unique_ptr<BYTE[]> MakeDevMode() {
    return std::make_unique<BYTE[]>(static_cast<size_t>(GetModelDescriptor("XX")->nDevModeSize));
  }
};

SPrnFormat Format(int id, const char16_t* name, int flags = 1) {
  SPrnFormat f = {};
  f.nFlags = flags;
  f.nId = id;
  std::memcpy(f.szName, name, std::char_traits<char16_t>::length(name) * sizeof(WCHAR));
  return f;
}

class FormatMode : public ::testing::Test {
 protected:
  void SetUp() override {
    QvClearPromptLog();
    QvScriptPromptAnswers({});
  }
  void TearDown() override { QvScriptPromptAnswers({}); }
};

TEST_F(FormatMode, StaticContentByModeAndPage) {
  const struct {
    int mode;
    std::vector<QvPromptAnswer> script;
    int page1, page2;  // static content printed
  } cases[] = {
      {0, {}, 1, 1},
      {1, {}, 0, 0},
      {2, {}, 1, 1},
      {3, {}, 1, 0},
      {4, {{IDOK, {{u"mode", u"3"}}}}, 1, 0},
      {4, {{IDOK, {{u"mode", u"1"}}}}, 0, 0},
  };
  for (const auto& c : cases) {
    CFormatDev dev(1, c.mode);
    QvScriptPromptAnswers(c.script);
    ASSERT_EQ(dev.CheckFormatMode(), 1) << c.mode;
    const auto p1 = dev.RunPage();
    const auto p2 = dev.RunPage();
    EXPECT_EQ(p1.graphics, c.page1) << c.mode;
    EXPECT_EQ(p1.line, c.page1);
    EXPECT_EQ(p1.staticBarcode, c.page1);
    EXPECT_EQ(p1.staticField, c.page1);
    EXPECT_EQ(p2.graphics, c.page2) << c.mode;
    EXPECT_EQ(p2.staticBarcode, c.page2);
    // Variable objects print on every page.
    EXPECT_EQ(p1.variableBarcode + p2.variableBarcode + p1.variableField + p2.variableField, 4);
  }
  // A mode outside 0 to 4 fails each page start.
  CFormatDev bad(1, 7);
  EXPECT_EQ(bad.StartPage(), 0);
}

TEST_F(FormatMode, ThirdModeLeavesLinesOffLaterPages) {
  CFormatDev dev(2, 3);
  const std::vector<BYTE> line = [] {
    // The packed record: a level line from (10, 10) to (50, 10), 2 dots wide.
    std::vector<BYTE> out(17, 0);
    out[0] = out[2] = out[6] = 10;
    out[4] = 50;
    out[8] = LINE_HORIZONTAL;
    out[9] = 2;
    return out;
  }();
  for (int page = 0; page < 3; ++page) {
    dev.StartPage();
    dev.Escape(ESCAPE_DRAWLINE, static_cast<DWORD>(line.size()), line.data(), 0, nullptr);
    dev.EndPage();
  }
  EXPECT_EQ(dev.lines, 1);
}

TEST_F(FormatMode, PromptsAnswerOrCancel) {
  // Nobody answers a spooler's prompt: cancelled at once, and the document does not start.
  CFormatDev unanswered(1, 4);
  EXPECT_EQ(unanswered.CheckFormatMode(), 0);
  ASSERT_EQ(QvPromptLog().size(), 1u);
  EXPECT_EQ(QvPromptLog()[0].strName, kAskSingleFormatModePrompt);
  EXPECT_EQ(QvPromptLog()[0].nResult, IDCANCEL);

  // The multi-format prompt offers the stored formats and takes a mode with a name.
  CFormatDev multi(2, 4, u"Shelf");
  multi.pPrnProp->Formats.AddRecord(Format(3, u"Shelf"));
  multi.pPrnProp->Formats.AddRecord(Format(4, u"Crate"));
  QvClearPromptLog();
  QvScriptPromptAnswers({{IDOK, {{u"mode", u"2"}, {u"name", u"Crate"}}}});
  EXPECT_EQ(multi.CheckFormatMode(), 1);
  EXPECT_EQ(multi.nAskedFormatMode, 2);
  EXPECT_EQ(std::u16string(multi.szAskedFormatName), u"Crate");
  ASSERT_EQ(QvPromptLog().size(), 1u);
  EXPECT_EQ(QvPromptLog()[0].Opened.at(u"formats"), u"Shelf\nCrate");
  EXPECT_EQ(QvPromptLog()[0].Opened.at(u"name"), u"Shelf");

  // A store or recall without a name, a name too long, or a mode outside 0 to 3 is not taken.
  const std::vector<std::map<std::u16string, std::u16string>> refused = {
      {{u"mode", u"1"}, {u"name", u""}},
      {{u"mode", u"2"}, {u"name", std::u16string(32, u'n')}},
      {{u"mode", u"4"}, {u"name", u"Shelf"}},
  };
  for (const auto& values : refused) {
    CFormatDev dev(2, 4);
    QvScriptPromptAnswers({{IDOK, values}});
    EXPECT_EQ(dev.CheckFormatMode(), 0);
  }
  // Modes 0 and 3 need no name.
  CFormatDev noName(2, 4);
  QvScriptPromptAnswers({{IDOK, {{u"mode", u"3"}, {u"name", u""}}}});
  EXPECT_EQ(noName.CheckFormatMode(), 1);
  EXPECT_EQ(noName.nAskedFormatMode, 3);
}

TEST_F(FormatMode, FirstPageIsStoredUnderItsNameOrNumber) {
  // An existing name keeps its entry: id and size replaced.
  CFormatDev named(2, 2, u"shelf");
  named.pPrnProp->Formats.AddRecord(Format(7, u"Shelf"));
  named.pPrnProp->Formats.AddRecord(Format(0, u"Other"));
  named.RunPage(123);
  ASSERT_EQ(named.pPrnProp->Formats.GetSize(), 2);
  EXPECT_EQ(named.pPrnProp->Formats[0].nId, 7);
  EXPECT_EQ(named.pPrnProp->Formats[0].nSize, 123);
  EXPECT_EQ(named.saves, 1);
  // Later pages recall it and store nothing more.
  named.RunPage(10);
  EXPECT_EQ(named.nFormatId, 7);
  EXPECT_EQ(named.saves, 1);

  // "@15" is format 15 without a look at the list; a new name gets a free id.
  CFormatDev numbered(2, 2, u"@15");
  numbered.RunPage(5);
  ASSERT_EQ(numbered.pPrnProp->Formats.GetSize(), 1);
  EXPECT_EQ(numbered.pPrnProp->Formats[0].nId, 15);
  CFormatDev fresh(2, 2, u"New");
  fresh.pPrnProp->Formats.AddRecord(Format(0, u"Old"));
  fresh.RunPage(5);
  ASSERT_EQ(fresh.pPrnProp->Formats.GetSize(), 2);
  EXPECT_EQ(fresh.pPrnProp->Formats[1].nId, 1);

  // Recall: "@x" is looked up as a name, and a name that is not there recalls -1.
  CFormatDev recall(2, 1, u"@x");
  recall.pPrnProp->Formats.AddRecord(Format(9, u"@x"));
  recall.RunPage();
  EXPECT_EQ(recall.nFormatId, 9);
  CFormatDev missing(2, 1, u"Nowhere");
  missing.RunPage();
  EXPECT_EQ(missing.nFormatId, -1);
  EXPECT_EQ(missing.saves, 0);
}

TEST_F(FormatMode, NumbersAndMarkedFormats) {
  CFormatDev dev(2);
  const struct {
    const char16_t* name;
    int result, number;
  } cases[] = {{u"@15", 1, 15}, {u"@7x", 1, 7}, {u"@x", 0, -1}, {u"15", 0, -1}, {u"@", 0, -1}, {u"@99999999999", 1, 2147483647}};
  for (const auto& c : cases) {
    int number = -1, flag = 1;
    EXPECT_EQ(dev.ParseFormatNumber(reinterpret_cast<LPCWSTR>(c.name), number, flag), c.result);
    EXPECT_EQ(number, c.number);
    EXPECT_EQ(flag, 0);
  }

  dev.pPrnProp->Formats.AddRecord(Format(1, u"A", 1 | 4));
  dev.pPrnProp->Formats.AddRecord(Format(2, u"B"));
  dev.pPrnProp->Formats.AddRecord(Format(3, u"C", 1 | 4));
  dev.failDelete = 1;
  EXPECT_EQ(dev.DeleteMarkedFormats(dev.pPrnProp->Formats), 0);
  EXPECT_EQ(dev.deleted, (std::vector<int>{3, 1}));
  ASSERT_EQ(dev.pPrnProp->Formats.GetSize(), 1);
  EXPECT_EQ(dev.pPrnProp->Formats[0].nId, 2);
}

TEST_F(FormatMode, TheRealModelNeverPromptsAndPrintsEverything) {
  for (int mode = 0; mode <= 4; ++mode) {
    CFormatDev dev(GetModelDescriptor("XX")->nFormatSlots, mode, u"Shelf");
    EXPECT_EQ(dev.CheckFormatMode(), 1);
    dev.pPrnProp->Formats.AddRecord(Format(1, u"Shelf", 1 | 4));
    dev.DeleteMarkedFormats(dev.pPrnProp->Formats);
    EXPECT_TRUE(dev.deleted.empty());
    for (int page = 0; page < 2; ++page) {
      const auto p = dev.RunPage(10);
      EXPECT_EQ(p.graphics + p.line + p.staticBarcode + p.staticField, 4) << mode;
    }
    EXPECT_EQ(dev.saves, 0);
  }
  EXPECT_TRUE(QvPromptLog().empty());
}

}  // namespace
