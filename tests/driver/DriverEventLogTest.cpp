// The driver's event source: registration on first use, rewriting a stale registration, giving
// up for the process when registration fails, the reports' texts and their length limit.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "driver/Dev.h"
#include "driver/DevCapabilities.h"
#include "driver/EventLog.h"
#include "platform/eventlog/EventLog.h"
#include "platform/store/Store.h"
#include "tests/support/TestSupport.h"

namespace {

// A module file that can be registered as the message file.
CStringW MessageFile() { return QvPathFromLinux(std::string(QV_TEST_MODULE_DIR) + "/TestMod.DLL"); }

CStringW RegisteredMessageFile() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kEventSourceKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return u"<none>";
  WCHAR text[1024] = {};
  DWORD size = sizeof(text) - sizeof(WCHAR), type = 0;
  const LONG e = RegQueryValueExW(key, u"EventMessageFile", nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  DWORD types = 0, typesSize = 4;
  RegQueryValueExW(key, u"TypesSupported", nullptr, &type, reinterpret_cast<BYTE*>(&types), &typesSize);
  RegCloseKey(key);
  if (e != ERROR_SUCCESS) return u"<no value>";
  return types == kEventTypesSupported ? CStringW(text) : CStringW(u"<bad types>");
}

std::vector<QvEventRecord> Records() { return QvReadEventLog(u"System", kEventSourceName); }

class DriverEventLog : public ::testing::Test {
 protected:
  void SetUp() override {
    QvSetSystemRoot(root_.Path());
    QvStore::Instance().Close();
    QvSetEventLogMirror(&Discard);
  }
  void TearDown() override {
    QvSpoolerResetFaults();
    QvSetEventLogMirror(nullptr);
    QvStore::Instance().Close();
  }
  static void Discard(int, const char*) {}
  qvtest::TempDir root_;
};

TEST_F(DriverEventLog, FirstReportRegistersThenReportsWithoutOpeningAgain) {
  ASSERT_EQ(RegisteredMessageFile(), CStringW(u"<none>"));
  CEventSource source(MessageFile());
  ASSERT_TRUE(source.Report(TRUE, u"first"));
  EXPECT_EQ(RegisteredMessageFile(), MessageFile());

  // The second report opens nothing: registry and source calls that would fail are not made.
  QvSpoolerFailNext("RegOpenKeyExW", 10, ERROR_ACCESS_DENIED);
  QvSpoolerFailNext("RegCreateKeyExW", 10, ERROR_ACCESS_DENIED);
  QvSpoolerFailNext("RegisterEventSourceW", 10, ERROR_ACCESS_DENIED);
  ASSERT_TRUE(source.Report(FALSE, u"second"));
  QvSpoolerResetFaults();

  auto records = Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].type, EVENTLOG_WARNING_TYPE);
  EXPECT_EQ(records[0].strings, std::vector<std::u16string>{u"first"});
  EXPECT_EQ(records[0].eventId, 0u);
  EXPECT_EQ(records[0].category, 0);
  EXPECT_TRUE(records[0].user.empty());
  EXPECT_TRUE(records[0].data.empty());
  EXPECT_TRUE(records[0].messageFileFound);
  EXPECT_EQ(records[1].type, EVENTLOG_INFORMATION_TYPE);
}

TEST_F(DriverEventLog, StaleRegistrationIsWrittenAgain) {
  ASSERT_TRUE(RegisterEventSourceKey(u"C:\\gone\\qvPDLM11.DLL"));
  EXPECT_FALSE(IsEventSourceRegistered());  // its message file cannot be loaded
  CEventSource source(MessageFile());
  ASSERT_TRUE(source.Report(TRUE, u"after the move"));
  EXPECT_EQ(RegisteredMessageFile(), MessageFile());
  EXPECT_TRUE(IsEventSourceRegistered());

  // A usable registration is kept as it is.
  CEventSource other(u"C:\\elsewhere\\qvPDLM11.DLL");
  ASSERT_TRUE(other.Report(TRUE, u"kept"));
  EXPECT_EQ(RegisteredMessageFile(), MessageFile());
  EXPECT_EQ(Records().size(), 2u);
}

TEST_F(DriverEventLog, FailedRegistrationSilencesTheProcessForGood) {
  QvSpoolerFailNext("RegCreateKeyExW", 1, ERROR_ACCESS_DENIED);
  CEventSource source(MessageFile());
  EXPECT_FALSE(source.Report(TRUE, u"lost"));
  EXPECT_TRUE(source.IsOpeningTried());
  EXPECT_EQ(source.GetHandle(), nullptr);
  EXPECT_FALSE(source.Report(TRUE, u"lost too"));  // never tried again
  EXPECT_TRUE(Records().empty());
  EXPECT_FALSE(RegisterEventSourceKey(u""));  // no message file, no registration
}

// The System log's key is opened, not made: every installed machine has it, and without it the
// source is not registered.
TEST_F(DriverEventLog, RegistrationNeedsTheSystemLogsKey) {
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kEventLogSystemKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
  ASSERT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, kEventLogSystemKey), ERROR_SUCCESS);
  EXPECT_FALSE(RegisterEventSourceKey(MessageFile()));
  EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kEventLogSystemKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(RegisteredMessageFile(), CStringW(u"<none>"));
}

TEST_F(DriverEventLog, ReportTexts) {
  EXPECT_EQ(FormatPrintSuccess(u"Labels", u"Order 17", 3, 1000, 500, 300),
            CStringW(u"Labels\r\nPrint Succeded.\r\nDocument= 'Order 17'\r\nPage(s)= 3\r\nBytes= 1000\r\n"
                     u"Gross Time= 500 ms\r\nNett Time= 300 ms"));
  EXPECT_EQ(CStringW(QvFormat(kEventExceptionFormat, "DrvSplStartDoc").c_str()),
            CStringW(u"Exception in function 'DrvSplStartDoc'"));
  EXPECT_EQ(CStringW(QvFormat(kEventPrinterInstalledFormat, u"Labels").c_str()), CStringW(u"Printer 'Labels' installed"));
  EXPECT_EQ(CStringW(QvFormat(kEventNoDefaultDocPropFormat, u"Labels").c_str()),
            CStringW(u"Labels\r\nCannot get default document properties"));
}

// The process's own source: registered with a loadable message file first, so that this test
// works alone and among the others (the process source is opened once).
TEST_F(DriverEventLog, ProcessSourceFormatsAndCutsItsReports) {
  ASSERT_TRUE(RegisterEventSourceKey(MessageFile()));
  LogDriverEvent(TRUE, kEventExceptionFormat, "DrvDocumentEvent");
  const std::u16string longName(2000, u'n');
  LogDriverEvent(FALSE, kEventPrinterInstalledFormat, longName.c_str());
  LogPrintSuccess(u"Labels", u"Doc", 1, 2, 3, 4);
  auto records = Records();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].strings.at(0), u"Exception in function 'DrvDocumentEvent'");
  EXPECT_EQ(records[0].type, EVENTLOG_WARNING_TYPE);
  EXPECT_EQ(records[1].strings.at(0).size(), static_cast<size_t>(kEventTextChars));
  EXPECT_EQ(records[1].strings.at(0).substr(0, 9), u"Printer '");
  EXPECT_EQ(records[2].type, EVENTLOG_INFORMATION_TYPE);
  EXPECT_EQ(records[2].strings.at(0).substr(0, 24), u"Labels\r\nPrint Succeded.\r");

  // A device's document report: the gross time runs from the start tick to now, the nett time
  // leaves out the time spent in printer writes.
  QvScopedClock clock;
  auto dev = qvtest::MakeBaseDevice();
  dev->strPrinterName = u"Shelf";
  dev->strDocumentName = u"Order 17";
  dev->nPageCount = 3;
  dev->nBytesWritten = 1000;
  dev->dwStartTick = GetTickCount();
  clock->Advance(500);
  dev->nWriteMs = 200;
  dev->ReportPrintSuccess();
  records = Records();
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[3].type, EVENTLOG_INFORMATION_TYPE);
  EXPECT_EQ(records[3].strings.at(0), u"Shelf\r\nPrint Succeded.\r\nDocument= 'Order 17'\r\nPage(s)= 3\r\nBytes= 1000\r\n"
                                      u"Gross Time= 500 ms\r\nNett Time= 300 ms");
  // The tick count wraps between start and end: the difference still counts.
  clock->SetTickMs(0xFFFFFF00ull);
  dev->dwStartTick = GetTickCount();
  clock->Advance(0x200);
  dev->nWriteMs = 0;
  dev->ReportPrintSuccess();
  records = Records();
  ASSERT_EQ(records.size(), 5u);
  EXPECT_NE(records[4].strings.at(0).find(u"Gross Time= 512 ms\r\nNett Time= 512 ms"), std::u16string::npos);

  // The end of a document reports only when the setting asks for it and the output reached the
  // printer whole; it never fails the document.
  struct Gate {
    int setting, writeFailed, outputFailed;
    size_t reports;
  } gates[] = {{0, 0, 0, 0}, {1, 0, 0, 1}, {1, 1, 0, 0}, {1, 0, 1, 0}, {0, 1, 1, 0}};
  for (const Gate& g : gates) {
    const size_t before = Records().size();
    dev->pPrnProp->bEventLogPrintSuccess = g.setting;
    dev->bWriteFailed = g.writeFailed;
    dev->bOutputFailed = g.outputFailed;
    EXPECT_TRUE(dev->LogJobResult());
    EXPECT_EQ(Records().size(), before + g.reports) << g.setting << g.writeFailed << g.outputFailed;
  }
}

// Every exported entry point runs inside one guard: any exception, of the framework or not,
// becomes the warning "Exception in function '<name>'" and the entry point's failure answer; a
// body that returns gives its own answer and reports nothing.
TEST_F(DriverEventLog, ExceptionsOfEntryPointsBecomeWarningsAndFailureAnswers) {
  ASSERT_TRUE(RegisterEventSourceKey(MessageFile()));
  int value = 0;
  HANDLE job = GuardedEntryPoint<HANDLE>("DrvSplStartDoc", nullptr, [&]() -> HANDLE { return &value; });
  EXPECT_EQ(job, &value);
  EXPECT_EQ(GuardedEntryPoint<BOOL>("DrvSplEndDoc", FALSE, [] { return TRUE; }), TRUE);
  EXPECT_TRUE(Records().empty());

  const struct {
    const char* name;
    void (*raise)();
  } cases[] = {
      {"DrvSplStartDoc", [] { AfxThrowMemoryException(); }},
      {"DrvSplWritePrinter", [] { AfxThrowArchiveException(CArchiveException::endOfFile, u"spool"); }},
      {"DrvSplEndPage", [] { throw std::bad_alloc(); }},
      {"DrvSplClose", [] { throw 17; }},
  };
  for (const auto& c : cases) {
    const BOOL answer = GuardedEntryPoint<BOOL>(c.name, FALSE, [&]() -> BOOL {
      c.raise();
      return TRUE;
    });
    EXPECT_EQ(answer, FALSE) << c.name;
  }
  EXPECT_EQ(GuardedEntryPoint<HANDLE>("DrvSplStartDoc", nullptr, []() -> HANDLE { throw std::runtime_error("x"); }), nullptr);

  const auto records = Records();
  ASSERT_EQ(records.size(), 5u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(records[i].type, EVENTLOG_WARNING_TYPE);
    std::u16string name;
    for (const char* p = cases[i].name; *p; ++p) name += static_cast<char16_t>(*p);
    EXPECT_EQ(records[i].strings.at(0), u"Exception in function '" + name + u"'");
  }
  EXPECT_EQ(records[4].strings.at(0), u"Exception in function 'DrvSplStartDoc'");
}

// The capability question guards itself: an exception reports the name as that entry point
// spells it and answers what was known (nothing yet: -1); the next question is answered again.
TEST_F(DriverEventLog, AnExceptionInTheCapabilityQuestionIsReportedUnderItsOwnSpelling) {
  ASSERT_TRUE(RegisterEventSourceKey(MessageFile()));
  ResetDevCapsCache();
  SetDevCapsPreHandler([](HANDLE, LPCWSTR, WORD, void*, const DEVMODEW*, BOOL*, BOOL*) -> int {
    throw std::runtime_error("pre-handler");
  });
  EXPECT_EQ(DeviceCapabilitiesEntry(nullptr, u"P", DC_VERSION, nullptr, nullptr), static_cast<DWORD>(-1));
  SetDevCapsPreHandler(nullptr);
  EXPECT_EQ(DeviceCapabilitiesEntry(nullptr, u"P", DC_VERSION, nullptr, nullptr), 0x401u);
  InstallPaperDevCapsPreHandler();
  ResetDevCapsCache();
  const auto records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].type, EVENTLOG_WARNING_TYPE);
  EXPECT_EQ(records[0].strings.at(0), u"Exception in function 'DrvDeviceCapabilites'");
}

}  // namespace
