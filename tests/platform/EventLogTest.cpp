// Tests of the event log: sources through the registry, records in the store, the syslog mirror.
#include "platform/eventlog/EventLog.h"

#include <gtest/gtest.h>
#include <syslog.h>

#include <string>
#include <vector>

#include "platform/base/LastError.h"
#include "platform/files/Paths.h"
#include "platform/registry/Registry.h"
#include "platform/spooler/FaultInjection.h"
#include "platform/store/Store.h"
#include "tests/support/TestSupport.h"

namespace {

// Checks that a reported event ends up in two places, the persistent store and a mirror callback,
// and that a refused report reaches neither. The fixture points the system root at a temporary
// directory and closes the store singleton, so records and registry keys belong to a single test.
// Capture stands in for the syslog mirror and collects its lines in g_mirrored, which SetUp
// empties. The tests report through a registered handle, then read the records back with
// QvReadEventLog, which filters by log and by source.
std::vector<std::pair<int, std::string>> g_mirrored;
void Capture(int priority, const char* line) { g_mirrored.emplace_back(priority, line); }

class EventLogTest : public ::testing::Test {
 protected:
  // The root is set before the store is closed, so that whatever opens the store next does so with
  // the new root in place. The mirror is installed last, after the list it fills has been emptied.
  void SetUp() override {
    QvSetSystemRoot(root_.Path());
    QvStore::Instance().Close();
    g_mirrored.clear();
    QvSetEventLogMirror(&Capture);
  }
  // Runs before root_ is destroyed, so the store is closed while its directory still exists. The
  // mirror and the injected faults are process-wide and would otherwise carry over into the next
  // test.
  void TearDown() override {
    QvSetEventLogMirror(nullptr);
    QvSpoolerResetFaults();
    QvStore::Instance().Close();
  }
  // Registers the source below a log with a message file, as an installer does.
  static void Register(const char16_t* log, const std::u16string& messageFile, DWORD type = REG_SZ) {
    std::u16string path = std::u16string(u"SYSTEM\\CurrentControlSet\\Services\\EventLog\\") + log + u"\\qvDriver";
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    // The size is in bytes and includes the terminating null, hence one more than the length,
    // times two.
    ASSERT_EQ(RegSetValueExW(k, u"EventMessageFile", 0, type, reinterpret_cast<const BYTE*>(messageFile.c_str()),
                             static_cast<DWORD>((messageFile.size() + 1) * 2)),
              ERROR_SUCCESS);
    DWORD types = 7;
    ASSERT_EQ(RegSetValueExW(k, u"TypesSupported", 0, REG_DWORD, reinterpret_cast<BYTE*>(&types), 4), ERROR_SUCCESS);
    RegCloseKey(k);
  }
  static BOOL Report(HANDLE h, WORD type, const char16_t* text) {
    LPCWSTR strings[] = {text};
    return ReportEventW(h, type, 0, 0, nullptr, 1, 0, strings, nullptr);
  }
  qvtest::TempDir root_;
};

TEST_F(EventLogTest, ReportsAreStoredAndMirrored) {
  HANDLE h = RegisterEventSourceW(nullptr, u"qvDriver");
  ASSERT_NE(h, nullptr);
  ASSERT_TRUE(Report(h, EVENTLOG_WARNING_TYPE, u"Exception in function 'DrvSplStartDoc'"));
  std::u16string success = u"Label\r\nPrint Succeded.\r\nDocument= 'a'\r\nPage(s)= 3";
  ASSERT_TRUE(Report(h, EVENTLOG_INFORMATION_TYPE, success.c_str()));
  ASSERT_TRUE(DeregisterEventSource(h));

  // The source was registered as "qvDriver"; finding it by "QVDRIVER" shows that the filter
  // ignores case, while the record keeps the original spelling.
  auto records = QvReadEventLog(nullptr, u"QVDRIVER");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].type, EVENTLOG_WARNING_TYPE);
  EXPECT_EQ(records[0].log, u"Application");  // an unregistered source writes to the application log
  EXPECT_EQ(records[0].source, u"qvDriver");
  EXPECT_EQ(records[0].strings, std::vector<std::u16string>{u"Exception in function 'DrvSplStartDoc'"});
  EXPECT_FALSE(records[0].messageFileFound);
  EXPECT_EQ(records[1].type, EVENTLOG_INFORMATION_TYPE);
  EXPECT_EQ(records[1].strings.at(0), success);  // kept whole, line breaks included
  // Record numbers grow in the order of reporting, which is also the order in which the records
  // are returned.
  EXPECT_LT(records[0].recordNumber, records[1].recordNumber);

  // The mirror gets one line per record with the matching priority.
  ASSERT_EQ(g_mirrored.size(), 2u);
  EXPECT_EQ(g_mirrored[0].first, LOG_WARNING);
  EXPECT_EQ(g_mirrored[0].second, "qvDriver: Exception in function 'DrvSplStartDoc'");
  EXPECT_EQ(g_mirrored[1].first, LOG_INFO);
  // Only the mirrored line loses its line breaks; the stored string was compared whole above.
  EXPECT_EQ(g_mirrored[1].second.find('\n'), std::string::npos);

  // The log survives the store being reopened.
  QvStore::Instance().Close();
  // The lower-case log name must match "Application", and a null source places no restriction on
  // the records.
  EXPECT_EQ(QvReadEventLog(u"application", nullptr).size(), 2u);
  EXPECT_TRUE(QvReadEventLog(u"System", nullptr).empty());
}

TEST_F(EventLogTest, TheRegistrationChoosesTheLogAndItsMessageFileIsCheckedByExistence) {
  // Lies below the temporary system root, where the C:\Windows paths in the table are looked up.
  // Plain text is enough because only the existence of the file counts.
  qvtest::WriteFile(root_.File("Windows/qvPDLM11.DLL"), "not a module: never loaded");
  struct Case {
    const char16_t* log;
    std::u16string file;
    DWORD type;
    bool found;
  } cases[] = {
      {u"System", u"C:\\Windows\\qvPDLM11.DLL", REG_SZ, true},
      {u"System", u"c:\\windows\\QVPDLM11.dll", REG_SZ, true},  // found ignoring case
      {u"System", u"%SystemRoot%\\qvPDLM11.DLL", REG_EXPAND_SZ, true},
      {u"System", u"C:\\Windows\\moved.dll", REG_SZ, false},
      {u"Application", u"C:\\Windows\\qvPDLM11.DLL", REG_SZ, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(CStringW(c.file).ToUtf8());
    // Without this, the key registered below System by an earlier case would still be there when
    // the last case registers the same source below Application.
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Services\\EventLog");
    // Keeps the count at one record per case, so records[0] is the one just reported.
    QvClearEventLog(nullptr);
    Register(c.log, c.file, c.type);
    // An empty server name means the local machine, just as a null one does in the other tests.
    HANDLE h = RegisterEventSourceW(u"", u"qvDriver");
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(Report(h, EVENTLOG_INFORMATION_TYPE, u"Printer 'x' installed"));
    DeregisterEventSource(h);
    auto records = QvReadEventLog(nullptr, nullptr);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].log, c.log);
    // A missing message file does not make the report fail; it is only noted in the record, as the
    // "moved.dll" case shows.
    EXPECT_EQ(records[0].messageFileFound, c.found);
  }
}

TEST_F(EventLogTest, BadCallsAreRefused) {
  EXPECT_EQ(RegisterEventSourceW(u"\\\\elsewhere", u"qvDriver"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RPC_S_SERVER_UNAVAILABLE));
  EXPECT_EQ(RegisterEventSourceW(nullptr, u""), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  HANDLE h = RegisterEventSourceW(nullptr, u"qvDriver");
  ASSERT_NE(h, nullptr);
  LPCWSTR none[] = {nullptr};
  // One character more than the 31,839 that the Windows API allows for a single string.
  std::u16string huge(31840, u'x');
  LPCWSTR tooLong[] = {huge.c_str()};
  struct Case {
    WORD type;
    WORD count;
    LPCWSTR* strings;
  } cases[] = {{3, 0, nullptr}, {EVENTLOG_WARNING_TYPE, 1, nullptr}, {EVENTLOG_WARNING_TYPE, 1, none},
               {EVENTLOG_WARNING_TYPE, 1, tooLong}};
  for (const Case& c : cases) {
    EXPECT_FALSE(ReportEventW(h, c.type, 0, 0, nullptr, c.count, 0, c.strings, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  // Makes the next report fail with the given error although its arguments are good.
  QvSpoolerFailNext("ReportEventW", 1, ERROR_DISK_FULL);
  EXPECT_FALSE(Report(h, EVENTLOG_WARNING_TYPE, u"lost"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  // Covers the four refused calls as well as the injected failure: none may leave a record or a
  // mirrored line behind.
  EXPECT_TRUE(QvReadEventLog(nullptr, nullptr).empty());
  EXPECT_TRUE(g_mirrored.empty());

  ASSERT_TRUE(DeregisterEventSource(h));
  // The handle is spent after the first call, so both closing it again and reporting through it
  // must give ERROR_INVALID_HANDLE.
  EXPECT_FALSE(DeregisterEventSource(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(Report(h, EVENTLOG_WARNING_TYPE, u"after"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

}  // namespace
