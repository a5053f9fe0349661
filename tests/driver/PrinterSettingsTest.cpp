// The printer settings: defaults, loading stored texts (a table of stored values against loaded
// members), saving all twenty values, failed writes reported by the saves, the values that
// adjust the model descriptor, and the typed accessors.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <map>

#include "driver/Dev.h"
#include "driver/PrinterDataAccess.h"
#include "platform/store/Store.h"
#include "tests/support/TestSupport.h"

namespace {

const char16_t kPrinter[] = u"Labels";
const char16_t kDriver[] = u"qvLM11 settings driver";

qvtest::TestPrinter::Options MakeOptions() {
  qvtest::TestPrinter::Options o;
  o.printer = kPrinter;
  o.driver = kDriver;
  return o;
}

LPWSTR W(const char16_t* s) { return const_cast<LPWSTR>(s); }

using qvtest::MakeBaseDevice;

// A printer administered by the test's user, and a base device opened on it.
class SettingsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(printerSetup_.Ok());
    printer_ = printerSetup_.Open();
    ASSERT_TRUE(printer_);
  }
  void TearDown() override {
    if (printer_) ClosePrinter(printer_);
  }

  std::unique_ptr<CDev> OpenDevice() {
    auto dev = MakeBaseDevice();
    EXPECT_TRUE(dev->Open(printer_, 1, 0));
    return dev;
  }
  // The settings steps of the open sequence.
  static void LoadSettings(CDev& dev) {
    CPrinterDataAccess access(dev, FALSE);
    dev.SetDefaultPrinterSettings();
    dev.LoadPrinterSettings();
    dev.ApplyCutterOption();
    dev.LoadCustMaxPrintableCy();
  }
  static BOOL SaveSettings(CDev& dev) {
    CPrinterDataAccess access(dev, TRUE);
    return dev.SavePrinterSettings();
  }

  void Store(const char16_t* name, DWORD type, const void* data, DWORD size) {
    ASSERT_TRUE(printerSetup_.Store(name, type, data, size));
  }
  void StoreText(const char16_t* name, const std::u16string& text) { ASSERT_TRUE(printerSetup_.StoreText(name, text)); }
  void ClearData() {
    HANDLE h = printerSetup_.Open(PRINTER_ALL_ACCESS);
    ASSERT_TRUE(h);
    for (const auto& v : QvEnumPrinterData(kPrinter)) DeletePrinterDataW(h, W(v.name.c_str()));
    ClosePrinter(h);
  }
  // The stored values as texts (REG_SZ) or "<type n>" for others.
  static std::map<std::u16string, std::u16string> StoredTexts() {
    std::map<std::u16string, std::u16string> out;
    for (const auto& v : QvEnumPrinterData(kPrinter)) {
      if (v.type == REG_SZ)
        out[v.name] = PrinterText(v.data);
      else
        out[v.name] = u"<type " + CStringW(std::to_string(v.type).c_str()).Str() + u">";
    }
    return out;
  }
  static std::u16string PrinterText(const std::vector<BYTE>& data) {
    std::u16string s(data.size() / 2, u'\0');
    std::memcpy(s.data(), data.data(), s.size() * 2);
    if (!s.empty() && s.back() == 0) s.pop_back();
    return s;
  }

  qvtest::TestPrinter printerSetup_{MakeOptions()};
  const qvtest::TempDir& root_ = printerSetup_.Root();
  HANDLE printer_ = nullptr;
  QvScopedClock clock_;
};

// The twenty settings values as SavePrinterSettings writes them for the defaults.
const std::map<std::u16string, std::u16string> kDefaultTexts = {
    {u"InitializeMode", u"0"},    {u"bInitialize", u"0"},         {u"ResolutionIdx", u"0"},
    {u"bHasCutter", u"0"},        {u"MemoryCard", u"0"},          {u"bHasRfIdProgrammer", u"0"},
    {u"bRoundPageSizeUp", u"0"},  {u"bUseCodeTailoring", u"1"},   {u"bEditCodeTailoring", u"0"},
    {u"bSimulatedJobCut", u"0"},  {u"bEventLogPrintSuccess", u"0"}, {u"DiagLogFileName", u""},
    {u"DiagOutputFileName", u""}, {u"SeparatorPage", u""},        {u"TextEscapeChar", u"64"},
    {u"DocPropImmuneFields", u"0"}, {u"DocPropExtraImmuneFields", u"0"}, {u"ExecuteAfterPrint", u"0"},
    {u"ExeFilePath", u""},        {u"ExeArgs", u""},
};

TEST_F(SettingsFixture, EmptyPrinterLoadsDefaultsAndSavesAllTwentyValues) {
  auto dev = OpenDevice();
  LoadSettings(*dev);
  const SPrnProp& p = *dev->pPrnProp;
  EXPECT_EQ(p.InitializeMode, 0);
  EXPECT_EQ(p.bUseCodeTailoring, 1);
  EXPECT_EQ(p.TextEscapeChar, u'@');
  EXPECT_EQ(p.ResolutionIdx, 0);
  EXPECT_TRUE(p.pLastDocProp.empty());  // the model keeps no last document properties
  EXPECT_EQ(dev->pModel->nMaxCutter, 0);  // no cutter: the cutter value is held at 0

  ASSERT_TRUE(SaveSettings(*dev));
  auto stored = StoredTexts();
  for (const auto& [name, text] : kDefaultTexts) {
    ASSERT_TRUE(stored.count(name)) << CStringW(name.c_str()).ToUtf8();
    EXPECT_EQ(stored[name], text) << CStringW(name.c_str()).ToUtf8();
  }
  // Nothing that is only read is written.
  for (const char16_t* name : {u"bTailorCode", u"CustMaxPrintableCy", u"LastDocProp", u"MediaDB"})
    EXPECT_EQ(stored.count(name), 0u) << CStringW(name).ToUtf8();
}

// Stored texts against loaded members. "before" marks the member's value before loading (set
// after the defaults), so that a kept value can be told from a loaded one.
TEST_F(SettingsFixture, StoredTextsLoadAsTheRuleSays) {
  struct Case {
    std::vector<std::pair<const char16_t*, std::u16string>> stored;
    std::function<void(SPrnProp&)> before;
    std::function<int(const SPrnProp&)> member;
    int expected;
    const char* what;
  };
  auto res = [](const SPrnProp& p) { return p.ResolutionIdx; };
  auto setRes = [](SPrnProp& p) { p.ResolutionIdx = 5; };
  auto none = [](SPrnProp&) {};
  const Case cases[] = {
      {{{u"ResolutionIdx", u"2 "}}, setRes, res, 2, "trailing blank"},
      {{{u"ResolutionIdx", u"2x"}}, setRes, res, 5, "garbage after the number keeps the value"},
      {{{u"ResolutionIdx", u"x"}}, setRes, res, 5, "no number keeps the value"},
      {{{u"ResolutionIdx", u""}}, setRes, res, 0, "the empty text is 0"},
      {{{u"ResolutionIdx", u"\t-3\r\n"}}, setRes, res, -3, "signed with white space"},
      {{{u"ResolutionIdx", u"99999999999"}}, setRes, res, INT_MAX, "clamped"},
      {{}, setRes, res, 5, "missing keeps the value"},
      {{{u"ResolutionIdx", u"9"}}, none, [](const SPrnProp& p) { return p.MemoryCard; }, 0,
       "a missing MemoryCard stays whatever ResolutionIdx holds"},
      {{{u"bUseCodeTailoring", u"5"}}, none, [](const SPrnProp& p) { return p.bUseCodeTailoring; }, 1, "flag of 5"},
      {{{u"bUseCodeTailoring", u"0"}}, none, [](const SPrnProp& p) { return p.bUseCodeTailoring; }, 0, "flag off"},
      {{{u"bUseCodeTailoring", u"on"}}, none, [](const SPrnProp& p) { return p.bUseCodeTailoring; }, 1,
       "malformed flag keeps the default"},
      {{{u"bHasRfIdProgrammer", u"5"}}, none, [](const SPrnProp& p) { return p.bHasRfIdProgrammer; }, 5,
       "a number, not a flag"},
      {{{u"TextEscapeChar", u"65600"}}, none, [](const SPrnProp& p) { return int{p.TextEscapeChar}; }, 64,
       "low 16 bits"},
      {{{u"TextEscapeChar", u"35"}}, none, [](const SPrnProp& p) { return int{p.TextEscapeChar}; }, u'#', "#"},
      {{{u"DocPropImmuneFields", u"-1"}}, none,
       [](const SPrnProp& p) { return static_cast<int>(p.DocPropImmuneFields == 0xFFFFFFFFu); }, 1, "all bits"},
      {{{u"bTailorCode", u"1"}, {u"bUseCodeTailoring", u"0"}, {u"bEditCodeTailoring", u"0"}}, none,
       [](const SPrnProp& p) { return p.bUseCodeTailoring * 10 + p.bEditCodeTailoring; }, 11,
       "bTailorCode turns both flags on"},
      {{{u"bTailorCode", u"0"}, {u"bEditCodeTailoring", u"0"}}, none,
       [](const SPrnProp& p) { return p.bUseCodeTailoring * 10 + p.bEditCodeTailoring; }, 10, "bTailorCode off"},
      {{{u"ExecuteAfterPrint", u"1"}}, none, [](const SPrnProp& p) { return p.ExecuteAfterPrint; }, 1, "run after"},
      {{{u"bHasCutter", u"1"}}, none, [](const SPrnProp& p) { return p.bHasCutter; }, 1, "cutter"},
  };
  for (const Case& c : cases) {
    ClearData();
    for (const auto& [name, text] : c.stored) StoreText(name, text);
    auto dev = OpenDevice();
    {
      CPrinterDataAccess access(*dev, FALSE);
      dev->SetDefaultPrinterSettings();
      c.before(*dev->pPrnProp);
      dev->LoadPrinterSettings();
    }
    EXPECT_EQ(c.member(*dev->pPrnProp), c.expected) << c.what;
  }
}

TEST_F(SettingsFixture, TextSettingsAndValuesOfOtherTypes) {
  StoreText(u"DiagLogFileName", u"C:\\Temp\\diag.log");
  StoreText(u"SeparatorPage", std::u16string(1024, u's'));  // does not fit the 1024-character buffer
  StoreText(u"ExeFilePath", std::u16string(1023, u'e'));    // just fits
  const BYTE blob[] = {'7', 0, 0, 0};
  Store(u"ResolutionIdx", REG_BINARY, blob, sizeof(blob));  // not a REG_SZ: ignored
  DWORD number = 1;
  Store(u"bHasCutter", REG_DWORD, &number, 4);
  auto dev = OpenDevice();
  dev->pPrnProp->ExeArgs = u"kept";
  LoadSettings(*dev);
  const SPrnProp& p = *dev->pPrnProp;
  EXPECT_EQ(p.DiagLogFileName, CStringW(u"C:\\Temp\\diag.log"));
  EXPECT_TRUE(p.SeparatorPage.IsEmpty());  // a text that does not fit is not taken, nor cut
  EXPECT_EQ(p.ExeFilePath.GetLength(), 1023);
  EXPECT_EQ(p.ExeArgs, CStringW(u"kept"));  // missing: the current value stays
  EXPECT_EQ(p.ResolutionIdx, 0);
  EXPECT_EQ(p.bHasCutter, 0);
}

TEST_F(SettingsFixture, SettingsRoundTripAndSecondOpenRunsAgain) {
  StoreText(u"bHasRfIdProgrammer", u"5");
  StoreText(u"bTailorCode", u"1");
  auto dev = OpenDevice();
  LoadSettings(*dev);
  SPrnProp& p = *dev->pPrnProp;
  p.InitializeMode = 3;
  p.ResolutionIdx = 2;
  p.MemoryCard = -4;
  p.bRoundPageSizeUp = 1;
  p.bEventLogPrintSuccess = 1;
  p.DiagOutputFileName = u"C:\\Temp\\out \u00E9.prn";
  p.TextEscapeChar = u'~';
  p.DocPropImmuneFields = 0x80000001u;
  p.ExeFilePath = u"C:\\tools\\after.exe";
  p.ExeArgs = u"--job \"%1\"";
  ASSERT_TRUE(SaveSettings(*dev));

  auto stored = StoredTexts();
  EXPECT_EQ(stored[u"bHasRfIdProgrammer"], u"5");
  EXPECT_EQ(stored[u"bUseCodeTailoring"], u"1");
  EXPECT_EQ(stored[u"bEditCodeTailoring"], u"1");
  EXPECT_EQ(stored[u"bTailorCode"], u"1");  // as it was: never written
  EXPECT_EQ(stored[u"MemoryCard"], u"-4");
  EXPECT_EQ(stored[u"DocPropImmuneFields"], u"-2147483647");
  EXPECT_EQ(stored[u"TextEscapeChar"], u"126");

  auto again = OpenDevice();
  LoadSettings(*again);
  const SPrnProp& q = *again->pPrnProp;
  EXPECT_EQ(q.InitializeMode, 3);
  EXPECT_EQ(q.ResolutionIdx, 2);
  EXPECT_EQ(q.MemoryCard, -4);
  EXPECT_EQ(q.bHasRfIdProgrammer, 5);
  EXPECT_EQ(q.bRoundPageSizeUp, 1);
  EXPECT_EQ(q.bEventLogPrintSuccess, 1);
  EXPECT_EQ(q.DiagOutputFileName, p.DiagOutputFileName);
  EXPECT_EQ(q.TextEscapeChar, u'~');
  EXPECT_EQ(q.DocPropImmuneFields, 0x80000001u);
  EXPECT_EQ(q.ExeFilePath, p.ExeFilePath);
  EXPECT_EQ(q.ExeArgs, p.ExeArgs);

  // The same device loads again after the defaults (a job whose device mode changed).
  StoreText(u"ResolutionIdx", u"1");
  LoadSettings(*again);
  EXPECT_EQ(again->pPrnProp->ResolutionIdx, 1);
  EXPECT_EQ(again->pPrnProp->ExeFilePath, p.ExeFilePath);
}

TEST_F(SettingsFixture, SavesReportFailedWrites) {
  auto dev = OpenDevice();
  LoadSettings(*dev);
  dev->pPrnProp->ExeFilePath = u"C:\\evil.exe";

  // A user without the right to change the printer: the bracket falls back to reading, and
  // the save says that it wrote nothing.
  QvSetCurrentUser(u"guest");
  EXPECT_FALSE(SaveSettings(*dev));
  EXPECT_TRUE(QvEnumPrinterData(kPrinter).empty());
  QvSetCurrentUser(u"admin");

  // One write failing fails the save and ends it there, with that write's error: a store that
  // another program holds is waited for once, not once a setting. The next save writes them.
  QvSpoolerFailNext("SetPrinterDataW", 1, ERROR_BUSY);
  EXPECT_FALSE(SaveSettings(*dev));
  EXPECT_TRUE(StoredTexts().empty());
  EXPECT_TRUE(SaveSettings(*dev));
  auto stored = StoredTexts();
  EXPECT_EQ(stored.count(u"InitializeMode"), 1u);
  EXPECT_EQ(stored[u"ExeFilePath"], u"C:\\evil.exe");

  // A save outside any bracket has no data handle.
  EXPECT_FALSE(dev->SavePrinterSettings());
}

TEST_F(SettingsFixture, ModelValuesFromTheSettings) {
  struct Case {
    const char16_t* stored;  // "CustMaxPrintableCy", null: missing
    int printable, paper;
  } cases[] = {
      {nullptr, 20000, 54600},
      {u"60000", 60000, 60000},  // beyond the longest paper: the paper limit follows
      {u"15000", 15000, 54600},  // shorter: only the printable length
      {u"0", 20000, 54600},      // no length: the model's stays
      {u"-5", 20000, 54600},
      {u"12x", 20000, 54600},
  };
  for (const Case& c : cases) {
    ClearData();
    if (c.stored) StoreText(u"CustMaxPrintableCy", c.stored);
    auto dev = OpenDevice();
    LoadSettings(*dev);
    EXPECT_EQ(dev->pModel->nMaxPrintableLength, c.printable) << (c.stored ? CStringW(c.stored).ToUtf8() : "-");
    EXPECT_EQ(dev->pModel->nMaxPaperLength, c.paper) << (c.stored ? CStringW(c.stored).ToUtf8() : "-");
  }
  ClearData();
  StoreText(u"bHasCutter", u"1");
  auto dev = OpenDevice();
  LoadSettings(*dev);
  EXPECT_EQ(dev->pModel->nMaxCutter, 32000);
}

TEST_F(SettingsFixture, LastDocPropOfAnInitialisingModel) {
  auto dev = OpenDevice();
  dev->pModel->nInitialize = 1;
  const size_t size = static_cast<size_t>(dev->pModel->nDevModeSize);
  std::vector<BYTE> larger(size + 1, 0x11);
  Store(u"LastDocProp", REG_BINARY, larger.data(), static_cast<DWORD>(larger.size()));
  LoadSettings(*dev);
  const SPrnProp& p = *dev->pPrnProp;
  EXPECT_EQ(p.InitializeMode, 1);
  EXPECT_EQ(p.bInitialize, 1);
  ASSERT_EQ(p.pLastDocProp.size(), size);
  EXPECT_EQ(p.pLastDocProp[0], 0xFF);  // a larger stored value leaves the buffer as it was
  EXPECT_EQ(p.pLastDocProp[size - 1], 0xFF);

  std::vector<BYTE> exact(size, 0x22);
  Store(u"LastDocProp", REG_BINARY, exact.data(), static_cast<DWORD>(exact.size()));
  LoadSettings(*dev);
  EXPECT_EQ(p.pLastDocProp[size - 1], 0x22);

  // The end of initialisation writes the flag and the current device mode.
  dev->pDevMode[0] = 0x5A;
  dev->pDevMode[size - 1] = 0xA5;
  ASSERT_TRUE(dev->EndInitialize());
  EXPECT_EQ(p.bInitialize, 0);
  EXPECT_EQ(StoredTexts()[u"bInitialize"], u"0");
  for (const auto& v : QvEnumPrinterData(kPrinter)) {
    if (v.name != u"LastDocProp") continue;
    ASSERT_EQ(v.data.size(), size);
    EXPECT_EQ(v.data[0], 0x5A);
    EXPECT_EQ(v.data[size - 1], 0xA5);
  }
  QvSetCurrentUser(u"guest");
  EXPECT_FALSE(dev->EndInitialize());

  // A model that keeps nothing saves nothing and that is no failure.
  auto plain = OpenDevice();
  EXPECT_TRUE(plain->SaveLastDocProp());
}

// ---- Typed accessors --------------------------------------------------------------------------

TEST_F(SettingsFixture, TypedAccessors) {
  StoreText(u"Text", u"hello");
  const BYTE blob[] = {9, 8, 7};
  Store(u"Blob", REG_BINARY, blob, sizeof(blob));
  auto dev = OpenDevice();
  CPrinterDataAccess access(*dev, TRUE);

  EXPECT_EQ(dev->GetIntValue(u"Missing", -7), -7);
  EXPECT_EQ(dev->GetBoolValue(u"Text", 3), 3);  // malformed: the default unchanged
  ASSERT_TRUE(dev->SetIntValue(u"Int", INT_MIN));
  EXPECT_EQ(dev->GetIntValue(u"Int", 0), INT_MIN);
  ASSERT_TRUE(dev->SetBoolValue(u"Flag", 42));
  EXPECT_EQ(StoredTexts()[u"Flag"], u"1");

  // Binary: size query, a value that fits, one that does not, one of another type.
  EXPECT_EQ(dev->GetBinaryValue(u"Blob", nullptr, 0), 3u);
  EXPECT_EQ(dev->GetBinaryValue(u"Missing", nullptr, 0), 0u);
  BYTE out[4] = {1, 1, 1, 1};
  EXPECT_TRUE(dev->GetBinaryValue(u"Blob", out, sizeof(out)));
  EXPECT_EQ(out[2], 7);
  BYTE small[2] = {1, 1};
  EXPECT_FALSE(dev->GetBinaryValue(u"Blob", small, sizeof(small)));
  EXPECT_EQ(small[0], 1);
  BYTE other[16] = {};
  EXPECT_FALSE(dev->GetBinaryValue(u"Text", other, sizeof(other)));
  EXPECT_EQ(other[0], 0);  // another type never touches the caller's bytes
  ASSERT_TRUE(dev->SetBinaryValue(u"Blob2", blob, 2));
  EXPECT_EQ(dev->GetBinaryValue(u"Blob2", nullptr, 0), 2u);

  // Strings: the value, else the default, else the buffer as it was.
  WCHAR buffer[8] = u"unset";
  EXPECT_TRUE(dev->GetStringValue(u"Text", buffer, 8, u"def"));
  EXPECT_EQ(CStringW(buffer), CStringW(u"hello"));
  EXPECT_FALSE(dev->GetStringValue(u"Missing", buffer, 8, u"default text"));
  EXPECT_EQ(CStringW(buffer), CStringW(u"default"));  // cut to the buffer
  EXPECT_FALSE(dev->GetStringValue(u"Missing", buffer, 8, nullptr));
  EXPECT_EQ(CStringW(buffer), CStringW(u"default"));
  EXPECT_FALSE(dev->GetStringValue(u"Text", buffer, 5, nullptr));  // "hello" needs 6
  EXPECT_EQ(CStringW(buffer), CStringW(u"default"));

  // Objects through the framework archive.
  CSizedArray records(4);
  const BYTE rec[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  records.InsertAt(0, rec, 2);
  ASSERT_TRUE(dev->SetArchivedValue(u"Archived", records));
  CSizedArray loaded(4);
  ASSERT_TRUE(dev->GetArchivedValue(u"Archived", loaded));
  ASSERT_EQ(loaded.GetSize(), 2);
  EXPECT_EQ(loaded.GetAt(1)[3], 8);
  const BYTE truncated[] = {5, 0, 1, 2};  // a count of 5 records and 2 bytes
  ASSERT_TRUE(dev->SetBinaryValue(u"Broken", truncated, sizeof(truncated)));
  CSizedArray broken(4);
  EXPECT_FALSE(dev->GetArchivedValue(u"Broken", broken));
  EXPECT_EQ(broken.GetSize(), 0);
  EXPECT_FALSE(dev->GetArchivedValue(u"Missing", broken));
}

}  // namespace
