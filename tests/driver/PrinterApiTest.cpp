// The spooler function tables, the retry rule in virtual time, opening a device on a printer,
// the device code through the spooler, and the printer-data access bracket with its reads.
#include <gtest/gtest.h>

#include <numeric>
#include <stdexcept>

#include "driver/Dev.h"
#include "driver/DevType.h"
#include "driver/PrinterApi.h"
#include "driver/PrinterDataAccess.h"
#include "driver/PrinterDataText.h"
#include "platform/store/Store.h"
#include "tests/support/TestSupport.h"

namespace {

const char16_t kPrinter[] = u"Shipping Labels";
const char16_t kDriver[] = u"qvLM11 test driver";

// Returned from a function so that the fixture can build printerSetup_ in a single member
// initialiser.
qvtest::TestPrinter::Options MakeOptions() {
  qvtest::TestPrinter::Options o;
  o.printer = kPrinter;
  o.driver = kDriver;
  return o;
}

// The spooler functions take non-const strings. The cast only drops the const, so nothing may
// write through the result.
LPWSTR W(const char16_t* s) { return const_cast<LPWSTR>(s); }

using qvtest::MakeBaseDevice;

// A system root with one driver and one printer, administered by "admin", who runs the test.
class PrinterFixture : public ::testing::Test {
 protected:
  // A failed assertion here makes the framework skip the test body, but TearDown still runs, which
  // is why it checks the handle first.
  void SetUp() override {
    ASSERT_TRUE(printerSetup_.Ok());
    printer_ = printerSetup_.Open();
    ASSERT_TRUE(printer_);
  }
  void TearDown() override {
    if (printer_) ClosePrinter(printer_);
  }
  // Writes one printer-data value directly, as an administrator would.
  void Store(const char16_t* name, DWORD type, const void* data, DWORD size) {
    // A failed assertion returns from this helper alone. The calling test is marked as failed but
    // carries on.
    ASSERT_TRUE(printerSetup_.Store(name, type, data, size));
  }
  void StoreText(const char16_t* name, const std::u16string& text) { ASSERT_TRUE(printerSetup_.StoreText(name, text)); }

  // Must be declared before root_, which binds to it: members are initialised in order of
  // declaration and destroyed in reverse.
  qvtest::TestPrinter printerSetup_{MakeOptions()};
  const qvtest::TempDir& root_ = printerSetup_.Root();
  HANDLE printer_ = nullptr;
  QvScopedClock clock_;  // every retry sleeps in virtual time
};

// ---- Tables -------------------------------------------------------------------------------------

TEST(PrinterApi, TablesBindTheirModules) {
  CPrinterApi& app = GetPrinterApi(1);
  CPrinterApi& spl = GetPrinterApi(0);
  EXPECT_EQ(&GetPrinterApi(7), &app);  // any nonzero selector is the application side
  EXPECT_EQ(CStringW(app.ModuleName()), CStringW(u"winspool.drv"));
  EXPECT_EQ(CStringW(spl.ModuleName()), CStringW(u"spoolss.dll"));
  ASSERT_NE(app.Module(), nullptr);
  ASSERT_NE(spl.Module(), nullptr);
  EXPECT_NE(app.m_pfnOpenPrinterW.load(), nullptr);
  EXPECT_NE(app.m_pfnEndDocPrinter.load(), nullptr);
  EXPECT_NE(app.m_pfnAbortPrinter.load(), nullptr);
  EXPECT_NE(spl.m_pfnAbortPrinter.load(), nullptr);
  // Only the spooler side has the identity switch.
  EXPECT_EQ(app.m_pfnRevertToPrinterSelf.load(), nullptr);
  EXPECT_EQ(app.m_pfnImpersonatePrinterClient.load(), nullptr);
  EXPECT_NE(spl.m_pfnRevertToPrinterSelf.load(), nullptr);
  EXPECT_NE(spl.m_pfnImpersonatePrinterClient.load(), nullptr);

  // A function the module lacks fails instead of being called.
  SetLastError(0);
  // The last error was cleared just before, so the code read next must come from this call.
  EXPECT_EQ(app.RevertToPrinterSelf(), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  // The handle value 1 is only a non-null filler, because the missing function fails the call
  // before a real handle matters.
  EXPECT_FALSE(app.ImpersonatePrinterClient(reinterpret_cast<HANDLE>(1)));

  // Binding again (as each spooler job does) leaves a working table.
  spl.Bind();
  EXPECT_NE(spl.Module(), nullptr);
  EXPECT_NE(spl.m_pfnGetPrinterDriverW.load(), nullptr);
}

// The table object exists even without its module. Each call then reports failure in its
// function's own style: FALSE with a last error, an error code as the result, or job number 0.
TEST(PrinterApi, UnknownModuleLeavesEveryCallFailing) {
  CPrinterApi none(u"no-such-spooler.drv");
  EXPECT_EQ(none.Module(), nullptr);
  HANDLE h = reinterpret_cast<HANDLE>(1);
  DWORD needed = 5;
  EXPECT_FALSE(none.GetPrinterW(h, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  // The printer-data functions return their error code directly, so GetLastError is not consulted
  // here.
  EXPECT_EQ(none.GetPrinterDataW(h, W(u"x"), nullptr, nullptr, 0, &needed), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  EXPECT_EQ(none.SetPrinterDataW(h, W(u"x"), REG_SZ, nullptr, 0), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  // Starts as a non-null handle so that the null seen afterwards proves the failing call cleared
  // it.
  HANDLE out = h;
  EXPECT_FALSE(none.OpenPrinterW(W(kPrinter), &out, nullptr));
  EXPECT_EQ(out, nullptr);
  // The 9 serves the same purpose: a failed write must report 0 bytes, not leave the old count.
  DWORD written = 9;
  EXPECT_FALSE(none.WritePrinter(h, nullptr, 0, &written));
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(none.StartDocPrinterW(h, 1, nullptr), 0u);
  // Earlier calls left this same error behind, so it is cleared to show that AbortPrinter sets it
  // itself.
  SetLastError(0);
  EXPECT_FALSE(none.AbortPrinter(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
}

TEST(PrinterApi, PermanentErrorsAreTheOnesNoWaitCures) {
  for (DWORD e : {ERROR_INVALID_PRINTER_NAME, ERROR_INVALID_HANDLE, ERROR_PRINTER_DELETED, ERROR_INVALID_PARAMETER,
                  ERROR_INVALID_LEVEL, ERROR_PROC_NOT_FOUND, ERROR_ACCESS_DENIED})
    EXPECT_TRUE(IsPermanentSpoolerError(e)) << e;
  // A buffer that is too small counts as passing too, along with the busy and out-of-memory
  // errors, so the retry rule may try again after it.
  for (DWORD e : {ERROR_BUSY, ERROR_NOT_ENOUGH_MEMORY, ERROR_RPC_S_SERVER_UNAVAILABLE, ERROR_TIMEOUT,
                  ERROR_SHARING_VIOLATION, ERROR_INSUFFICIENT_BUFFER})
    EXPECT_FALSE(IsPermanentSpoolerError(e)) << e;
}

// ---- The retry rule -----------------------------------------------------------------------------

TEST(PrinterApi, RetryRuleSleepsFiftyTimesNAndGivesUpAfterAHundred) {
  QvScopedClock clock;
  int calls = 0;
  SetLastError(0);
  EXPECT_FALSE(RetrySpoolerCall([&]() -> BOOL {
    ++calls;
    SetLastError(ERROR_BUSY);
    return FALSE;
  }));
  // The error of the last attempt must survive the retry loop, since callers read it to learn why
  // the call failed.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUSY));
  // One first call plus 100 retries; no wait follows the last failure.
  EXPECT_EQ(calls, 101);
  // Asserted rather than expected, because front() and back() below need a list that is not empty.
  ASSERT_EQ(clock->SleepCount(), 100u);
  EXPECT_EQ(clock->Sleeps().front(), 50u);
  EXPECT_EQ(clock->Sleeps().back(), 5000u);
  // Wait n lasts 50 * n ms, so the sum is 50 * (1 + 2 + ... + 100) = 50 * 5050 = 252500.
  EXPECT_EQ(clock->TotalSleptMs(), 252500u);  // 252.5 seconds in all

  calls = 0;
  // A second clock keeps its own list, so the 100 sleeps above do not show up in it.
  QvScopedClock second;
  // Calls 1 and 2 fail and are followed by waits of 50 and 100 ms; call 3 succeeds. It sets
  // ERROR_BUSY as well, so the result decides and not the last error.
  EXPECT_TRUE(RetrySpoolerCall([&]() -> BOOL {
    SetLastError(ERROR_BUSY);
    return ++calls == 3;
  }));
  EXPECT_EQ(second->Sleeps(), (std::vector<DWORD>{50, 100}));
}

TEST_F(PrinterFixture, OpenReadsTheNamesOfThePrinter) {
  auto dev = MakeBaseDevice();
  // A leftover name shows that Open overwrites the member even when the printer has no server.
  dev->strServerName = u"stale";
  ASSERT_TRUE(dev->Open(printer_, 1, 0));
  // The device works on the caller's handle itself, not on one it opened.
  EXPECT_EQ(dev->hJobPrinter, printer_);
  EXPECT_EQ(dev->nSpoolerTable, 1);
  EXPECT_EQ(dev->strPrinterName, CStringW(kPrinter));
  EXPECT_TRUE(dev->strPortName.Left(5) == CStringW(u"file:"));
  EXPECT_TRUE(dev->strServerName.IsEmpty());  // a local printer has no server name
  EXPECT_EQ(clock_->SleepCount(), 0u);

  // The spooler-side table serves the same printer.
  auto spl = MakeBaseDevice();
  ASSERT_TRUE(spl->Open(printer_, 0, 1));
  EXPECT_EQ(spl->nSpoolerTable, 0);
  EXPECT_EQ(spl->strPrinterName, CStringW(kPrinter));
}

// Faults of the spooler against the information reads: transient errors are retried with the
// rule's sleeps; errors that mean the printer is not there end at once.
TEST_F(PrinterFixture, InformationReadsRetryOnlyWhatCanPass) {
  // One injected fault and its outcome: which function fails, how many times and with what error,
  // whether Open still succeeds, and the exact waits in between.
  struct Case {
    const char* function;
    int failures;
    DWORD error;
    bool opens;
    std::vector<DWORD> sleeps;
  } cases[] = {
      {"GetPrinterW", 0, 0, true, {}},
      {"GetPrinterW", 1, ERROR_BUSY, true, {50}},
      {"GetPrinterW", 3, ERROR_RPC_S_SERVER_UNAVAILABLE, true, {50, 100, 150}},
      {"GetPrinterW", 2, ERROR_NOT_ENOUGH_MEMORY, true, {50, 100}},
      {"GetPrinterW", 1, ERROR_INVALID_PRINTER_NAME, false, {}},
      {"GetPrinterW", 1, ERROR_INVALID_HANDLE, false, {}},
      {"GetPrinterW", 1, ERROR_PRINTER_DELETED, false, {}},
      {"GetPrinterW", 2, ERROR_BUSY, true, {50, 100}},
  };
  for (const Case& c : cases) {
    // A fresh clock for each case, so that the waits of one case are not counted in the next.
    QvScopedClock clock;
    if (c.failures) QvSpoolerFailNext(c.function, c.failures, c.error);
    auto dev = MakeBaseDevice();
    // Comparing with FALSE turns the BOOL into a bool, so that any nonzero result counts as
    // success.
    EXPECT_EQ(dev->Open(printer_, 1, 0) != FALSE, c.opens) << c.failures << " x " << c.error;
    EXPECT_EQ(clock->Sleeps(), c.sleeps) << c.failures << " x " << c.error;
    // Read before the faults are reset, so that it is still the error Open left.
    if (!c.opens) EXPECT_EQ(GetLastError(), c.error);
    QvSpoolerResetFaults();
  }
}

TEST_F(PrinterFixture, InformationReadsGiveUpAfterTheLastRetry) {
  // Far more failures than the 101 attempts of the rule, so the fault cannot run out first.
  QvSpoolerFailNext("GetPrinterW", 100000, ERROR_BUSY);
  auto dev = MakeBaseDevice();
  EXPECT_FALSE(dev->Open(printer_, 1, 0));
  // Exactly one round of waits: Open stops at the first read that gives up, as a second exhausted
  // read would bring the count to 200.
  EXPECT_EQ(clock_->SleepCount(), 100u);
  EXPECT_EQ(clock_->TotalSleptMs(), 252500u);
  EXPECT_TRUE(dev->strPrinterName.IsEmpty());
}

TEST_F(PrinterFixture, APrinterThatIsGoneFailsAtOnce) {
  auto dev = MakeBaseDevice();
  // Deleted while the fixture still holds its handle, so the calls below use a handle whose
  // printer has gone.
  ASSERT_TRUE(QvDeletePrinter(kPrinter));
  EXPECT_FALSE(dev->Open(printer_, 1, 0));
  std::unique_ptr<BYTE[]> info;
  EXPECT_FALSE(dev->GetPrinterDriver(info, 3));
  EXPECT_TRUE(GetDevType(printer_, 1).IsEmpty());
  EXPECT_TRUE(GetDevType(nullptr, 0).IsEmpty());
  // One check for all the calls above: neither the deleted printer nor the null handle caused a
  // wait.
  EXPECT_EQ(clock_->SleepCount(), 0u);
}

TEST_F(PrinterFixture, DriverRecordsThroughEitherTable) {
  auto dev = MakeBaseDevice();
  ASSERT_TRUE(dev->Open(printer_, 0, 0));
  std::unique_ptr<BYTE[]> info;
  ASSERT_TRUE(dev->GetPrinterDriver(info, 3));
  // The strings of the record lie in the same buffer, so info must outlive every use of driver.
  const DRIVER_INFO_3W* driver = reinterpret_cast<const DRIVER_INFO_3W*>(info.get());
  EXPECT_EQ(CStringW(driver->pName), CStringW(kDriver));
  // The record may hold a full path, so just the file name is compared.
  EXPECT_EQ(CFileName(driver->pDataFile).GetFileName(), CStringW(u"qvLM11XX.LMD"));
}

TEST_F(PrinterFixture, DeviceCodeFromTheDataFileWithRetries) {
  for (int selector : {0, 1}) {
    SDevType code = GetDevType(printer_, selector);
    // The device code is taken from the data file name: qvLM11XX.LMD gives LM11XX. The length is
    // given explicitly, so the comparison needs no terminator.
    EXPECT_EQ(std::string(code.code, 6), "LM11XX");
    EXPECT_NE(code.CreateDevice(), nullptr);
  }
  // Transient failures, then the code; the size is asked for again on each attempt.
  QvSpoolerFailNext("GetPrinterDriverW", 3, ERROR_BUSY);
  EXPECT_EQ(std::string(GetDevType(printer_, 1).code, 6), "LM11XX");
  // The loop above caused no waits, so the list holds just the three for the injected failures.
  EXPECT_EQ(clock_->Sleeps(), (std::vector<DWORD>{50, 100, 150}));

  // A driver record that never comes: 101 attempts, 100 waits, then the empty code.
  {
    QvScopedClock giveUp;
    QvSpoolerFailNext("GetPrinterDriverW", 100000, ERROR_BUSY);
    EXPECT_TRUE(GetDevType(printer_, 0).IsEmpty());
    EXPECT_EQ(giveUp->SleepCount(), 100u);
    EXPECT_EQ(giveUp->Sleeps().back(), 5000u);
    EXPECT_EQ(giveUp->TotalSleptMs(), 252500u);
    // Most of the injected failures are still pending and would make the last lookup of this test
    // fail for the wrong reason.
    QvSpoolerResetFaults();
  }

  // A data file whose name does not end in a model code makes no device.
  QvDriverSetup d;
  // The same driver name, so this record replaces the one the printer already uses.
  d.name = kDriver;
  d.driverPath = u"qvPDLM11.DLL";
  d.configFile = u"qvPDLM11.DLL";
  // The model code is there, but the extension is one letter short of LMD.
  d.dataFile = u"LM11XX.LM";
  ASSERT_TRUE(QvAddPrinterDriver(d));
  EXPECT_EQ(GetDevType(printer_, 1).CreateDevice(), nullptr);
}

// ---- The access bracket -------------------------------------------------------------------------

TEST_F(PrinterFixture, BracketSwitchesIdentityAndAlwaysGivesItBack) {
  auto dev = MakeBaseDevice();
  // Opened through the application table, which lacks the identity functions; the bracket below
  // must switch identity all the same.
  ASSERT_TRUE(dev->Open(printer_, 1, 0));
  QvSpoolerClientScope serving(u"client");
  ASSERT_EQ(QvThreadUser(), u"client");
  {
    CPrinterDataAccess access(*dev, TRUE);
    EXPECT_TRUE(access.IsOpen());
    EXPECT_EQ(QvThreadUser(), QV_PRINTER_SELF_USER);  // the printer itself, which may change its data
    // Non-null while the switch is in force; the end of the bracket sets it back to null.
    EXPECT_NE(dev->hRevertToken, nullptr);
    EXPECT_TRUE(dev->SetPrinterDataString(u"Probe", u"1"));
  }
  EXPECT_EQ(QvThreadUser(), u"client");
  EXPECT_EQ(dev->hDataPrinter, nullptr);
  EXPECT_EQ(dev->hRevertToken, nullptr);

  // An exception inside the bracket still ends it.
  try {
    // The destructor ends the bracket while the stack unwinds, so no explicit end call is needed
    // on this path.
    CPrinterDataAccess access(*dev, FALSE);
    throw std::runtime_error("inside");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(QvThreadUser(), u"client");
  EXPECT_EQ(dev->hDataPrinter, nullptr);
}

TEST_F(PrinterFixture, WriteBracketFallsBackToReadingForOtherUsers) {
  // Stored before the switch to "guest", whose own writes are refused further down.
  StoreText(u"Value", u"stored");
  QvSetCurrentUser(u"guest");
  auto dev = MakeBaseDevice();
  ASSERT_TRUE(dev->Open(printer_, 1, 0));
  // Asks for write access. The refusal is not reported here: the bracket opens for reading, and
  // each write then fails by itself.
  CPrinterDataAccess access(*dev, TRUE);
  ASSERT_TRUE(access.IsOpen());
  CStringW text;
  EXPECT_TRUE(dev->GetPrinterDataString(u"Value", text));
  EXPECT_EQ(text, CStringW(u"stored"));
  EXPECT_FALSE(dev->SetPrinterDataString(u"Value", u"changed"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(dev->SetPrinterDataBinary(u"Blob", reinterpret_cast<const BYTE*>("ab"), 2));
  EXPECT_EQ(clock_->SleepCount(), 0u);  // the fallback is no transient failure
}

TEST_F(PrinterFixture, BracketRetriesTheDataHandle) {
  auto dev = MakeBaseDevice();
  ASSERT_TRUE(dev->Open(printer_, 1, 0));
  // Set after the device is open, so the failures hit the opening of the data handle and nothing
  // earlier.
  QvSpoolerFailNext("OpenPrinterW", 2, ERROR_BUSY);
  // Begin and end are called directly, without the scope object, so that the result and the handle
  // can be checked. Each begin is paired with an end, even a failed one.
  EXPECT_TRUE(dev->WinBeginAccessRegistry(FALSE));
  EXPECT_NE(dev->hDataPrinter, nullptr);
  EXPECT_EQ(clock_->Sleeps(), (std::vector<DWORD>{50, 100}));
  dev->WinEndAccessRegistry();

  // A data handle that cannot be had leaves every read and write of the bracket failing.
  QvSpoolerFailNext("OpenPrinterW", 1, ERROR_INVALID_PRINTER_NAME);
  // A permanent error, so a single failure ends the attempt without a retry.
  EXPECT_FALSE(dev->WinBeginAccessRegistry(TRUE));
  EXPECT_EQ(dev->hDataPrinter, nullptr);
  CStringW text;
  EXPECT_FALSE(dev->GetPrinterDataString(u"Value", text));
  EXPECT_FALSE(dev->SetPrinterDataString(u"Value", u"x"));
  dev->WinEndAccessRegistry();
  EXPECT_EQ(dev->hRevertToken, nullptr);

  // A device that was never opened has no printer to open.
  auto unopened = MakeBaseDevice();
  EXPECT_FALSE(unopened->WinBeginAccessRegistry(FALSE));
  unopened->WinEndAccessRegistry();
}

// With a raw job number set, the bracket uses the data handle already in place: begin opens
// nothing and does not switch identity, and end leaves the handle alone.
TEST_F(PrinterFixture, RawJobHandleIsTheDataHandle) {
  auto dev = MakeBaseDevice();
  ASSERT_TRUE(dev->Open(printer_, 1, 0));
  dev->nRawJobId = 7;
  dev->hDataPrinter = printer_;
  EXPECT_TRUE(dev->WinBeginAccessRegistry(TRUE));
  EXPECT_EQ(dev->hDataPrinter, printer_);
  EXPECT_EQ(dev->hRevertToken, nullptr);
  dev->WinEndAccessRegistry();
  EXPECT_EQ(dev->hDataPrinter, printer_);
  // The handle belongs to the fixture, which closes it in TearDown, so the device gives it up
  // here.
  dev->hDataPrinter = nullptr;
  dev->nRawJobId = 0;
}

// ---- Printer-data reads -------------------------------------------------------------------------

TEST_F(PrinterFixture, StringAndBinaryReadsCheckTypeAndSize) {
  StoreText(u"Empty", u"");
  // No data at all, not even a terminator; it must still read as the empty text.
  Store(u"NoBytes", REG_SZ, nullptr, 0);
  const char16_t unterminated[] = {u'a', u'b', u'c'};
  Store(u"Unterminated", REG_SZ, unterminated, 5);  // an odd last byte is no character
  const char16_t inner[] = {u'x', 0, u'y', 0};
  // All 8 bytes are stored, but the read ends at the first null and gives "x".
  Store(u"Inner", REG_SZ, inner, sizeof(inner));
  const BYTE blob[] = {1, 2, 3, 4, 5};
  Store(u"Blob", REG_BINARY, blob, sizeof(blob));
  DWORD number = 5;
  Store(u"Number", REG_DWORD, &number, 4);

  auto dev = MakeBaseDevice();
  ASSERT_TRUE(dev->Open(printer_, 1, 0));
  CPrinterDataAccess access(*dev, FALSE);

  struct Case {
    const char16_t* name;
    bool ok;
    const char16_t* text;
  } strings[] = {
      {u"Empty", true, u""}, {u"NoBytes", true, u""}, {u"Unterminated", true, u"ab"}, {u"Inner", true, u"x"},
      {u"Blob", false, u"-"}, {u"Number", false, u"-"}, {u"Missing", false, u"-"},
  };
  for (const Case& c : strings) {
    // The "-" marks an untouched string: a failed read must leave the caller's text as it was.
    CStringW text(u"-");
    EXPECT_EQ(dev->GetPrinterDataString(c.name, text) != FALSE, c.ok) << CStringW(c.name).ToUtf8();
    EXPECT_EQ(text, CStringW(c.text)) << CStringW(c.name).ToUtf8();
  }

  // The size query answers FALSE with the needed size.
  DWORD size = 0;
  EXPECT_FALSE(dev->GetPrinterDataBinary(u"Blob", nullptr, size));
  EXPECT_EQ(size, 5u);
  BYTE out[8] = {};
  // The size goes in as the room in the buffer and comes back as the bytes of the value, so it is
  // set again before each call.
  size = sizeof(out);
  EXPECT_TRUE(dev->GetPrinterDataBinary(u"Blob", out, size));
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(out[4], 5);
  size = sizeof(out);
  EXPECT_FALSE(dev->GetPrinterDataBinary(u"Empty", out, size));  // a text is no binary value
  size = sizeof(out);
  EXPECT_FALSE(dev->GetPrinterDataBinary(u"Missing", out, size));
  EXPECT_EQ(size, 0u);
}

// The rule: white space around the number is allowed, one sign may stand directly before the
// digits, and digits are decimal. Blank text is 0, anything left over fails, and values out of
// range are clamped, so 99999999999 gives 2147483647.
TEST(PrinterDataText, NumbersFollowTheRuntimeRule) {
  struct Case {
    const char16_t* text;
    bool ok;
    int value;
  } cases[] = {
      {u"2", true, 2},          {u"2 ", true, 2},          {u" \t-3\r\n", true, -3},
      {u"+7", true, 7},         {u"", true, 0},            {u"   ", true, 0},
      {u"2x", false, 0},        {u"x", false, 0},          {u"-", false, 0},
      {u"0x10", false, 0},      {u"1 2", false, 0},        {u"+ 5", false, 0},
      {u"99999999999", true, 2147483647}, {u"-99999999999999999999", true, -2147483647 - 1},
      {u"2147483647", true, 2147483647},  {u"-2147483648", true, -2147483647 - 1},
      {u"007", true, 7},
  };
  for (const Case& c : cases) {
    // The 12345 shows whether the parser wrote anything: after a failure it must still be there.
    int value = 12345;
    EXPECT_EQ(ParsePrinterDataInt(c.text, value) != FALSE, c.ok) << CStringW(c.text).ToUtf8();
    EXPECT_EQ(value, c.ok ? c.value : 12345) << CStringW(c.text).ToUtf8();
  }
  int value = 1;
  EXPECT_FALSE(ParsePrinterDataInt(nullptr, value));
}

}  // namespace
