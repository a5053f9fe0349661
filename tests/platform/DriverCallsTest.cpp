// The spooler's and the device-mode functions' calls into a printer's driver: with a driver that
// records them (the order and the answers), and with the build's driver (what they leave in the
// store).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver/DevCapabilities.h"
#include "platform/Win.h"
#include "platform/modules/ModulePaths.h"
#include "platform/spooler/Despooler.h"
#include "platform/spooler/DriverCalls.h"
#include "platform/spooler/FaultInjection.h"
#include "platform/spooler/PrinterDC.h"
#include "platform/spooler/Spooler.h"
#include "platform/ui/Desktop.h"
#include "tests/support/BuiltPrinterFixture.h"
#include "tests/support/TestSupport.h"
#include "tools/qvprint/Qvprint.h"

namespace {

const std::string kRecordingDriver = std::string(QV_TEST_MODULE_DIR) + "/RECDRV.DLL";

// A store with the recording driver installed; its module stays loaded for the test so that
// what it recorded survives the layer's own loads and frees.
class RecordingDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(store_.Ok());
    const CStringW path = QvModulePathFromLinux(kRecordingDriver);
    module_ = LoadLibraryW(path);
    ASSERT_TRUE(module_);
    calls_ = reinterpret_cast<const char* (*)()>(GetProcAddress(module_, "RecordingDriverCalls"));
    reset_ = reinterpret_cast<void (*)(BOOL)>(GetProcAddress(module_, "RecordingDriverReset"));
    ASSERT_TRUE(calls_ && reset_);
    reset_(FALSE);
    QvDriverSetup d;
    d.name = u"Recording driver";
    d.driverPath = d.dataFile = d.configFile = path.GetString();
    ASSERT_TRUE(QvAddPrinterDriver(d));
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
  }
  // Adds a printer of the recording driver through the spooler; its handle or null.
  HANDLE Add(const std::u16string& name) {
    std::u16string printer = name, port = u"file:" + CStringW::FromUtf8(store_.Root().File(Utf8(name) + ".prn")).Str();
    std::u16string driver = u"Recording driver";
    PRINTER_INFO_2W info = {};
    info.pPrinterName = printer.data();
    info.pPortName = port.data();
    info.pDriverName = driver.data();
    return AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
  }
  // A printer of the recording driver whose jobs the driver despools, and a printer context on
  // it (null when either cannot be made); the calls recorded so far are cleared.
  HDC AddForPrinting(const std::u16string& name) {
    HANDLE h = Add(name);
    if (!h) return nullptr;
    ClosePrinter(h);
    QvInstallDriverDespooler();
    reset_(FALSE);
    return CreateDCW(nullptr, name.c_str(), nullptr, nullptr);
  }
  std::string Calls() const { return calls_(); }
  // A document "Doc" begun on the context with one page holding "label", the page ended and the
  // document left open; its job id, or 0 when a step fails.
  static int PrintOneLabelPage(HDC dc) {
    DOCINFOW doc = {sizeof(DOCINFOW), u"Doc", nullptr, nullptr, 0};
    const int job = StartDocW(dc, &doc);
    EXPECT_GT(job, 0);
    const bool page = job > 0 && StartPage(dc) > 0 && QvWritePrinterDC(dc, "label", 5) && EndPage(dc) > 0;
    EXPECT_TRUE(page) << "StartPage, the write and EndPage";
    return page ? job : 0;
  }
  static bool Exists(const std::u16string& name) {
    const std::vector<std::u16string> names = QvEnumPrinterNames();
    return std::find(names.begin(), names.end(), name) != names.end();
  }

  qvtest::TestPrinter store_;
  HMODULE module_ = nullptr;
  const char* (*calls_)() = nullptr;
  void (*reset_)(BOOL) = nullptr;
};

TEST_F(RecordingDriver, AddingAPrinterInitializesItOrLeavesNone) {
  HANDLE h = Add(u"Added");
  ASSERT_TRUE(h);
  ClosePrinter(h);
  EXPECT_EQ(Calls(), "printer:3");
  EXPECT_TRUE(Exists(u"Added"));

  reset_(TRUE);
  SetLastError(0);
  EXPECT_EQ(Add(u"Refused"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << "the driver's own error";
  EXPECT_FALSE(Exists(u"Refused"));

  std::u16string name = u"Level 1";
  PRINTER_INFO_2W info = {};
  info.pPrinterName = name.data();
  EXPECT_EQ(AddPrinterW(nullptr, 1, reinterpret_cast<LPBYTE>(&info)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
}

TEST_F(RecordingDriver, ReplacingTheDriverUpgradesItsPrinters) {
  HANDLE h = Add(u"Old");
  ASSERT_TRUE(h);
  ClosePrinter(h);
  reset_(FALSE);
  QvDriverSetup d;
  d.name = u"Recording driver";
  d.driverPath = d.dataFile = d.configFile = QvModulePathFromLinux(kRecordingDriver).GetString();
  ASSERT_TRUE(QvAddPrinterDriver(d));
  EXPECT_EQ(Calls(), "upgrade:1");
}

TEST_F(RecordingDriver, PrinterContextSendsTheDocumentEventsInOrder) {
  HDC dc = AddForPrinting(u"Events");
  ASSERT_TRUE(dc);
  std::vector<BYTE> block;
  ASSERT_TRUE(QvGetPrinterDCDevMode(dc, block));
  ASSERT_EQ(block.size(), sizeof(DEVMODEW) + 4);
  std::vector<BYTE> app;
  ASSERT_TRUE(QvGetPrinterDCAppDevMode(dc, app));
  EXPECT_TRUE(app.empty()) << "made without a device mode";
  EXPECT_EQ(std::string(block.end() - 4, block.end()), "BLK1") << "the driver's block, copied before it was freed";
  DEVMODEW landscape = {};
  landscape.dmSize = sizeof(DEVMODEW);
  landscape.dmOrientation = DMORIENT_LANDSCAPE;
  ASSERT_EQ(ResetDCW(dc, &landscape), dc);
  ASSERT_TRUE(QvGetPrinterDCDevMode(dc, block));
  EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(block.data())->dmOrientation, DMORIENT_LANDSCAPE);

  const int job = PrintOneLabelPage(dc);
  ASSERT_GT(job, 0);
  ASSERT_GT(EndDoc(dc), 0);
  EXPECT_LT(StartPage(dc), 0) << "no document";
  ASSERT_TRUE(DeleteDC(dc));
  // The context's two blocks, the document with the despool inside EndDoc, then the delete.
  EXPECT_EQ(Calls(),
            "event:1 event:2 event:3 event:4 event:5 event:13 event:6 event:7 event:8 query spl:start spl:end "
            "event:12 event:10");
  EXPECT_EQ(qvtest::ReadFile(store_.Root().File("Events.prn")), "label");
  bool printed = false;
  for (const QvJobInfo& j : QvEnumJobs(u"Events"))
    if (j.id == static_cast<DWORD>(job)) printed = (j.status & JOB_STATUS_PRINTED) != 0;
  EXPECT_TRUE(printed);
}

// A job that reached its printer stays printed when the store fails as its records are updated
// (the port job's and the job's own, in one commit): the spooler says it printed and its record
// could not be updated, where the job was reported not printed and printed a second time.
TEST_F(RecordingDriver, AJobThatReachedThePrinterIsPrintedWhenItsRecordCannotBeUpdated) {
  HANDLE h = Add(u"Full");
  ASSERT_TRUE(h);
  ClosePrinter(h);
  QvInstallDriverDespooler();
  for (const char* step : {"UpdateJobRecord"}) {
    SCOPED_TRACE(step);
    const std::string port = store_.Root().File("Full.prn");
    qvtest::WriteFile(port, "");
    HDC dc = CreateDCW(nullptr, u"Full", nullptr, nullptr);
    ASSERT_TRUE(dc);
    const int job = PrintOneLabelPage(dc);
    ASSERT_GT(job, 0);
    QvSpoolerFailNext(step, 1, ERROR_DISK_FULL);
    EndDoc(dc);
    QvSpoolerResetFaults();
    ASSERT_TRUE(DeleteDC(dc));
    EXPECT_EQ(qvtest::ReadFile(port), "label");
    DWORD cause = 0;
    EXPECT_TRUE(QvJobPrintedUnrecorded(static_cast<DWORD>(job), &cause));
    EXPECT_EQ(cause, static_cast<DWORD>(ERROR_DISK_FULL));
    for (const QvJobInfo& j : QvEnumJobs(u"Full"))
      if (j.id == static_cast<DWORD>(job)) EXPECT_FALSE(j.status & JOB_STATUS_ERROR);
  }
  EXPECT_FALSE(QvJobPrintedUnrecorded(999999, nullptr));
}

// A cancel of the job after the driver's last write to its port, before the driver's end of
// document, which the driver then reports with an error of its own or none, ends the job as
// cancelled, never as failed.
TEST_F(RecordingDriver, ACancelOfThePortJobBeforeTheDriversEndLeavesTheJobCancelled) {
  auto atEndDoc = reinterpret_cast<void (*)(BOOL (*)())>(GetProcAddress(module_, "RecordingDriverAtEndDoc"));
  ASSERT_TRUE(atEndDoc);
  struct SCase {
    const char* what;
    BOOL (*endDoc)();
  } cases[] = {
      {"ended with another error", [] {
         for (const QvJobInfo& j : QvEnumJobs(u"Stopped"))
           if (!(j.status & (JOB_STATUS_PRINTED | JOB_STATUS_ERROR | JOB_STATUS_DELETED))) QvCancelJob(u"Stopped", j.id);
         SetLastError(ERROR_GEN_FAILURE);
         return FALSE;
       }},
      {"ended without an error", [] {
         for (const QvJobInfo& j : QvEnumJobs(u"Stopped"))
           if (!(j.status & (JOB_STATUS_PRINTED | JOB_STATUS_ERROR | JOB_STATUS_DELETED))) QvCancelJob(u"Stopped", j.id);
         return TRUE;
       }},
  };
  HDC dc = AddForPrinting(u"Stopped");
  ASSERT_TRUE(dc);
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    const int job = PrintOneLabelPage(dc);
    ASSERT_GT(job, 0);
    atEndDoc(c.endDoc);
    EndDoc(dc);
    reset_(FALSE);
    for (const QvJobInfo& j : QvEnumJobs(u"Stopped"))
      EXPECT_EQ(j.status & (JOB_STATUS_PRINTED | JOB_STATUS_ERROR | JOB_STATUS_DELETED),
                static_cast<DWORD>(JOB_STATUS_DELETED))
          << j.id << " " << Utf8(j.datatype);
  }
  DeleteDC(dc);
}

// A program with a desktop prints: the driver's spooler side, despooling the job on the
// program's own thread, sees none, and the program has its desktop again after the despool.
TEST_F(RecordingDriver, TheDespoolSeesNoDesktopWhereTheProgramHasOne) {
  QvSetDesktopPresent(true);
  HDC dc = AddForPrinting(u"Desktop");
  const bool printed = dc && PrintOneLabelPage(dc) > 0 && EndDoc(dc) > 0;
  const bool desktopAfter = QvIsDesktopPresent();
  QvSetDesktopPresent(false);
  if (dc) DeleteDC(dc);
  ASSERT_TRUE(printed);
  EXPECT_TRUE(desktopAfter);
  EXPECT_NE(Calls().find("spl:start spl:end"), std::string::npos) << Calls();
}

TEST_F(RecordingDriver, RefusalsAndAnOpenDocumentAtDelete) {
  HDC dc = AddForPrinting(u"Refusals");
  ASSERT_TRUE(dc);
  DOCINFOW doc = {sizeof(DOCINFOW), u"Doc", nullptr, nullptr, 0};
  reset_(TRUE);
  EXPECT_EQ(StartDocW(dc, &doc), SP_ERROR) << "the driver refuses the document";
  reset_(FALSE);
  ASSERT_GT(StartDocW(dc, &doc), 0);
  reset_(FALSE);
  ASSERT_TRUE(DeleteDC(dc));
  EXPECT_EQ(Calls(), "event:9 event:10") << "an open document is aborted";
  EXPECT_EQ(CreateDCW(nullptr, u"No such printer", nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));

  // A job the driver refuses to print fails with its error; the module is the one the printer
  // data names, and only inside the driver's folder.
  struct Case {
    BOOL refuse;
    const char16_t* module;
    DWORD error;
  } cases[] = {{TRUE, nullptr, ERROR_NOT_SUPPORTED},
               {FALSE, u"..\\elsewhere\\RECDRV.DLL", ERROR_INVALID_NAME},
               {FALSE, u"/tmp/RECDRV.DLL", ERROR_INVALID_NAME},
               {FALSE, u"RECDRV.DLL", 0}};
  for (const Case& c : cases) {
    HANDLE admin = nullptr;
    PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Refusals"), &admin, &all));
    WCHAR value[] = u"SPLUserModePrinterDriver";
    if (c.module) {
      std::u16string m = c.module;
      SetPrinterDataW(admin, value, REG_SZ, reinterpret_cast<LPBYTE>(m.data()), static_cast<DWORD>((m.size() + 1) * 2));
    }
    ClosePrinter(admin);
    dc = CreateDCW(nullptr, u"Refusals", nullptr, nullptr);
    ASSERT_TRUE(dc);
    const int job = StartDocW(dc, &doc);
    ASSERT_GT(job, 0);
    ASSERT_TRUE(QvWritePrinterDC(dc, "x", 1));
    reset_(c.refuse);
    EXPECT_GT(EndDoc(dc), 0) << "the job ends; whether it prints is its record";
    reset_(FALSE);
    DeleteDC(dc);
    for (const QvJobInfo& j : QvEnumJobs(u"Refusals"))
      if (j.id == static_cast<DWORD>(job)) EXPECT_EQ(j.error, c.error) << Utf8(std::u16string(c.module ? c.module : u""));
  }
}

TEST_F(RecordingDriver, DocumentPropertiesAsksTheDriver) {
  HANDLE h = Add(u"Props");
  ASSERT_TRUE(h);
  reset_(FALSE);
  EXPECT_EQ(DocumentPropertiesW(nullptr, h, nullptr, nullptr, nullptr, 0), static_cast<LONG>(sizeof(DEVMODEW) + 4));
  std::vector<BYTE> out(sizeof(DEVMODEW) + 4);
  DEVMODEW in = {};
  in.dmSize = sizeof(DEVMODEW);
  in.dmCopies = 7;
  EXPECT_EQ(DocumentPropertiesW(nullptr, h, nullptr, reinterpret_cast<DEVMODEW*>(out.data()), &in, DM_COPY | DM_MODIFY), 1);
  EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(out.data())->dmCopies, 7);
  // DM_PROMPT goes to the driver's document sheet: a driver that gives no page shows none.
  EXPECT_EQ(DocumentPropertiesW(nullptr, h, nullptr, reinterpret_cast<DEVMODEW*>(out.data()), nullptr, DM_PROMPT | DM_COPY), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANCELLED)) << "a sheet without pages";
  EXPECT_EQ(DocumentPropertiesW(nullptr, h, nullptr, nullptr, nullptr, DM_COPY), -1) << "no output";
  EXPECT_EQ(Calls(), "props:0 props:0 props:10 props:0 sheet:0 sheet:1 sheet:2 props:0");
  ClosePrinter(h);
}

// The build's driver through the same calls: the store shows what its entry points did.
class BuiltDriverCalls : public qvtest::BuiltPrinterFixture {};

TEST_F(BuiltDriverCalls, AddUpgradeAndQueries) {
  std::u16string name = u"Added labels", driver = printer_.Settings().driver;
  std::u16string port = u"file:" + CStringW::FromUtf8(printer_.Root().File("added.prn")).Str();
  PRINTER_INFO_2W info = {};
  info.pPrinterName = name.data();
  info.pPortName = port.data();
  info.pDriverName = driver.data();
  HANDLE added = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
  ASSERT_TRUE(added);
  auto text = [](HANDLE h, const char16_t* value) {
    std::u16string v = value;
    DWORD type = 0, needed = 0;
    BYTE data[512] = {};
    if (GetPrinterDataW(h, v.data(), &type, data, sizeof(data), &needed) != ERROR_SUCCESS) return std::u16string(u"<none>");
    return std::u16string(reinterpret_cast<const char16_t*>(data));
  };
  EXPECT_EQ(text(added, u"SPLUserModePrinterDriver"), u"qvPDLM11.DLL");
  EXPECT_EQ(text(added, u"DummyData"), u"DummyVal");
  DWORD needed = 0;
  GetPrinterW(added, 2, nullptr, 0, &needed);
  std::vector<BYTE> p2(needed);
  ASSERT_TRUE(GetPrinterW(added, 2, p2.data(), needed, &needed));
  EXPECT_TRUE(reinterpret_cast<const PRINTER_INFO_2W*>(p2.data())->Attributes & PRINTER_ATTRIBUTE_RAW_ONLY);
  const DEVMODEW* stored = reinterpret_cast<const PRINTER_INFO_2W*>(p2.data())->pDevMode;
  ASSERT_TRUE(stored) << "the driver's default device mode is kept";
  EXPECT_EQ(std::u16string(stored->dmDeviceName), u"TL203");
  EXPECT_GT(stored->dmDriverExtra, 0);

  // The fixture's printer was added without its driver: installing the driver again upgrades
  // it, and its settings are written.
  EXPECT_TRUE(QvEnumPrinterData(printer_.Name()).empty());
  InstallDriver(qvtest::DriverDir());
  EXPECT_FALSE(QvEnumPrinterData(printer_.Name()).empty());

  const LONG size = DocumentPropertiesW(nullptr, added, name.data(), nullptr, nullptr, 0);
  ASSERT_GT(size, static_cast<LONG>(sizeof(DEVMODEW)));
  std::vector<BYTE> dm(static_cast<size_t>(size));
  ASSERT_EQ(DocumentPropertiesW(nullptr, added, name.data(), reinterpret_cast<DEVMODEW*>(dm.data()), nullptr, DM_COPY), 1);
  EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(dm.data())->dmSize + reinterpret_cast<const DEVMODEW*>(dm.data())->dmDriverExtra,
            size);
  EXPECT_EQ(DeviceCapabilitiesW(name.c_str(), nullptr, DC_VERSION, nullptr, nullptr), 0x401);
  EXPECT_EQ(DeviceCapabilitiesW(u"No such printer", nullptr, DC_VERSION, nullptr, nullptr), -1);
  ClosePrinter(added);
}

}  // namespace
