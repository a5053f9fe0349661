// The spooler-side entry points against a printer on a file port: a job's device and its
// writes, aborts, bad handles, the printer write path with its statistics and failures, and raw
// jobs through the printer-data handle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "abi/JobErrors.h"
#include "driver/Dev.h"
#include "driver/SpoolerSide.h"
#include "modules/grx/RecordWriter.h"
#include "platform/spooler/FaultInjection.h"
#include "spool/CounterData.h"
#include "spool/DstBuffer.h"
#include "spool/EscapeRecords.h"
#include "tests/support/BuiltPrinterFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using qvtest::MakeBaseDevice;

// The job's device is the engine-bound one, which opens only with the model's files.
class SpoolerSideFixture : public qvtest::BuiltPrinterFixture {
 protected:
  HANDLE StartJob(DWORD id) { return SplStartDoc(handle_, id); }
};

TEST_F(SpoolerSideFixture, JobHandleLivesFromStartToClose) {
  EXPECT_EQ(SplSetGrxDrvType(0), 0u);
  HANDLE job = StartJob(7);
  ASSERT_TRUE(job) << GetLastError();
  CDev* dev = SplJobDevice(job);
  EXPECT_EQ(dev->nSpoolerTable, 0);
  EXPECT_EQ(dev->nRecordCapacity, 1024);
  EXPECT_TRUE(SplStartPage(job));
  EXPECT_TRUE(SplEndPage(job));
  DWORD written = 99;
  EXPECT_TRUE(SplWritePrinter(job, nullptr, 0, &written));
  EXPECT_EQ(written, 0u);
  // An ENDPAGE record split over two writes: taken whole, it ends no page of any document, and
  // the job fails.
  const BYTE record[8] = {3, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_TRUE(SplWritePrinter(job, const_cast<BYTE*>(record), 5, &written));
  EXPECT_EQ(dev->nHeaderBytes, 5);
  EXPECT_FALSE(SplWritePrinter(job, const_cast<BYTE*>(record + 5), 3, &written));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(QV_ERROR_RECORD_ORDER));
  EXPECT_EQ(dev->nHeaderBytes, 0);
  EXPECT_FALSE(SplEndDoc(job));
  EXPECT_FALSE(SplClose(job));
  // The handle is gone now: refused, not used.
  EXPECT_FALSE(SplClose(job));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(SplWritePrinter(job, const_cast<BYTE*>(record), 8, &written));

  // The graphics-driver type chooses the application-side table.
  EXPECT_EQ(SplSetGrxDrvType(1), 1u);
  job = SplStartDoc(handle_, 8);
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(SplJobDevice(job)->nSpoolerTable, 1);
  EXPECT_TRUE(SplClose(job));
  SplSetGrxDrvType(0);
}

TEST_F(SpoolerSideFixture, NoDeviceNoJob) {
  EXPECT_EQ(SplStartDoc(nullptr, 1), nullptr);
  ASSERT_TRUE(QvDeletePrinter(printer_.Name()));
  EXPECT_EQ(SplStartDoc(handle_, 1), nullptr);
}

TEST_F(SpoolerSideFixture, AbortSwallowsWrites) {
  HANDLE job = StartJob(1);
  ASSERT_TRUE(job) << GetLastError();
  EXPECT_TRUE(SplAbort(job));
  const BYTE garbage[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  DWORD written = 0;
  EXPECT_TRUE(SplWritePrinter(job, const_cast<BYTE*>(garbage), sizeof(garbage), &written));
  EXPECT_EQ(written, sizeof(garbage));
  EXPECT_EQ(SplJobDevice(job)->nHeaderBytes, 0);
  EXPECT_EQ(SplJobDevice(job)->WriteToPrinter(garbage, 16), 16);
  EXPECT_EQ(SplJobDevice(job)->nBytesWritten, 0);
  EXPECT_TRUE(SplClose(job));
  EXPECT_EQ(qvtest::ReadFile(printer_.PortFile()), "");
}

TEST_F(SpoolerSideFixture, PrinterWritesCountAndFailuresAreReported) {
  StartPortDocument();
  HANDLE job = StartJob(1);
  ASSERT_TRUE(job) << GetLastError();
  CDev* dev = SplJobDevice(job);
  EXPECT_TRUE(dev->BeginJobStatistics());
  const BYTE data[] = "^XA^XZ";
  EXPECT_EQ(dev->WriteToPrinter(data, 6), 6);
  EXPECT_EQ(dev->nBytesWritten, 6);
  EXPECT_TRUE(SplEndDoc(job));

  QvSpoolerFailNext("WritePrinter", 1, ERROR_WRITE_FAULT);
  EXPECT_EQ(dev->WriteToPrinter(data, 6), 0);
  EXPECT_EQ(dev->nBytesWritten, 6);
  EXPECT_FALSE(SplEndDoc(job));
  EXPECT_FALSE(SplClose(job));
  ASSERT_TRUE(EndDocPrinter(handle_));
  EXPECT_EQ(qvtest::ReadFile(printer_.PortFile()), "^XA^XZ");
}

// A record that cannot be interpreted inside a well-formed document fails the job with
// ERROR_INVALID_DATA, as a stream cut short does, instead of printing without its item; so does
// a counter whose file is refused, with its own reason.
TEST_F(SpoolerSideFixture, ADamagedRecordInsideAWholeDocumentFailsTheJob) {
  const std::vector<uint8_t> counter = [] {
    std::vector<uint8_t> d(sizeof(SCounterDefRecord), 0);
    d[offsetof(SCounterDefRecord, nType)] = COUNTER_PERSISTENT;
    d[offsetof(SCounterDefRecord, nFileOffset)] = static_cast<uint8_t>(d.size());
    const std::string names = std::string("..\\x.ini") + '\0' + "Serial" + '\0';
    d[offsetof(SCounterDefRecord, nKeyOffset)] = static_cast<uint8_t>(d.size() + 9);
    d.insert(d.end(), names.begin(), names.end());
    return d;
  }();
  struct Case {
    const char* what;
    uint32_t escape;
    std::vector<uint8_t> input;
    DWORD error;
  } cases[] = {
      {"nothing damaged", 0, {}, ERROR_SUCCESS},
      {"a barcode shorter than its record", ESCAPE_DRAWBARCODE, std::vector<uint8_t>(10, 0), ERROR_INVALID_DATA},
      {"a line shorter than its record", ESCAPE_DRAWLINE, {1, 2, 3}, ERROR_INVALID_DATA},
      {"pass-through bytes beyond the input", ESCAPE_PASSTHROUGH, {200, 0, 'x'}, ERROR_INVALID_DATA},
      {"a counter file outside the counter folder", ESCAPE_DEFINECOUNTER, counter, QV_ERROR_COUNTER_NAME},
  };
  DWORD id = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> stream;
    grx::CRecordWriter w(stream);
    w.StartDoc({}, std::u16string_view(u"doc"));
    w.StartPage();
    if (c.escape) w.Escape(c.escape, c.input, POINT{0, 0});
    w.PageGraphics(RECT{0, 0, 32, 1}, std::vector<uint8_t>(grx::CRecordWriter::GraphicsRowBytes(0, 32), 0));
    w.EndPage();
    w.EndDoc();
    StartPortDocument();
    HANDLE job = StartJob(++id);
    ASSERT_TRUE(job) << GetLastError();
    DWORD written = 0;
    SetLastError(0);
    const BOOL ok = SplWritePrinter(job, stream.data(), static_cast<DWORD>(stream.size()), &written);
    EXPECT_EQ(ok, c.error == ERROR_SUCCESS);
    if (!ok) EXPECT_EQ(GetLastError(), c.error);
    // The undamaged stream's records are all taken; a damaged one ends the job with its reason.
    if (c.error) {
      EXPECT_FALSE(SplEndDoc(job));
      EXPECT_FALSE(SplClose(job));
      EXPECT_EQ(GetLastError(), c.error);
    } else {
      SplEndDoc(job);
      SplClose(job);
    }
    EndDocPrinter(handle_);
  }
}

// A spooler that takes only part of what it is given (TRUE, fewer bytes written) did not print
// the job: the end of the document fails with the write error, and the job is not one whose
// success is logged; the same job written whole ends well.
TEST_F(SpoolerSideFixture, AWriteThePrinterTookOnlyPartOfFailsTheJob) {
  struct SCase {
    size_t limit;  // bytes the port takes a write (0: all)
    int written;
    BOOL ended;
  };
  DWORD id = 40;
  for (const SCase& c : {SCase{0, 6, TRUE}, SCase{4, 4, FALSE}}) {
    SCOPED_TRACE(c.limit);
    StartPortDocument();
    HANDLE job = StartJob(++id);
    ASSERT_TRUE(job) << GetLastError();
    CDev* dev = SplJobDevice(job);
    EXPECT_TRUE(dev->BeginJobStatistics());
    QvSpoolerShortWrites(c.limit);
    const BYTE data[] = "^XA^XZ";
    EXPECT_EQ(dev->WriteToPrinter(data, 6), c.written);
    QvSpoolerShortWrites(0);
    // What the success report asks (its gate is the event log's own test): the job's output
    // reached the printer whole.
    EXPECT_EQ(dev->bWriteFailed == 0, c.ended == TRUE);
    SetLastError(0);
    EXPECT_EQ(SplEndDoc(job), c.ended);
    if (!c.ended) EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_WRITE_FAULT));
    SplClose(job);
    EndDocPrinter(handle_);
  }
}

// A raw job whose bytes the printer took only in part did not reach it: its end says so.
TEST_F(SpoolerSideFixture, ARawJobThePrinterTookOnlyPartOfEndsInFailure) {
  auto dev = MakeBaseDevice();
  ASSERT_TRUE(dev->Open(handle_, 1, 0));
  for (const size_t limit : {size_t{2}, size_t{0}}) {
    SCOPED_TRACE(limit);
    ASSERT_TRUE(dev->StartRawJob(u"Raw commands"));
    QvSpoolerShortWrites(limit);
    const BYTE data[] = "~JA";
    dev->WriteToPrinter(data, 3);
    QvSpoolerShortWrites(0);
    EXPECT_EQ(dev->EndRawJob(), limit == 0 ? TRUE : FALSE);
  }
}

TEST_F(SpoolerSideFixture, RawJobGoesToThePortThroughTheDataHandle) {
  auto dev = MakeBaseDevice();
  ASSERT_TRUE(dev->Open(handle_, 1, 0));
  ASSERT_TRUE(dev->StartRawJob(u"Raw commands"));
  EXPECT_TRUE(dev->IsRawJobOpen());
  EXPECT_NE(dev->hDataPrinter, nullptr);
  EXPECT_EQ(dev->WriteRawJobBody(1), 1);
  const BYTE data[] = "~JA";
  EXPECT_EQ(dev->WriteToPrinter(data, 3), 3);
  EXPECT_TRUE(dev->EndRawJob());
  EXPECT_FALSE(dev->IsRawJobOpen());
  EXPECT_EQ(dev->hDataPrinter, nullptr);
  EXPECT_EQ(qvtest::ReadFile(printer_.PortFile()), "~JA");
  auto jobs = QvEnumJobs(printer_.Name());
  ASSERT_FALSE(jobs.empty());
  EXPECT_EQ(jobs.back().document, u"Raw commands");
}

// The printer-settings command that sends a raw job: a document named by string 162 of the
// resource module, with nothing in it in this driver: dropped, so that no record says it printed.
// One that cannot start fails with the spooler's reason.
TEST_F(SpoolerSideFixture, SendRawJobSendsAnEmptyNamedDocument) {
  HMODULE resources = LoadLibraryW(QvPathFromLinux(qvtest::DriverDir() + "/qvR_LM11.DLL"));
  ASSERT_NE(resources, nullptr);
  const HINSTANCE before = AfxGetResourceHandle();
  AfxSetResourceHandle(resources);
  CStringW name;
  ASSERT_TRUE(name.LoadString(162));
  auto dev = MakeBaseDevice();
  ASSERT_TRUE(dev->Open(handle_, 1, 0));
  const size_t jobs = QvEnumJobs(printer_.Name()).size();
  EXPECT_EQ(dev->SendRawJob(), 1);
  EXPECT_FALSE(dev->IsRawJobOpen());
  EXPECT_EQ(dev->hDataPrinter, nullptr);
  auto after = QvEnumJobs(printer_.Name());
  ASSERT_EQ(after.size(), jobs + 1);
  EXPECT_EQ(CStringW(after.back().document.c_str()), name);
  EXPECT_EQ(qvtest::ReadFile(printer_.PortFile()), "");
  EXPECT_EQ(after.back().status & JOB_STATUS_PRINTED, 0u);
  EXPECT_NE(after.back().status & JOB_STATUS_DELETED, 0u);
  // A raw document that cannot start fails the command, and the data handle closes all the same.
  QvSpoolerFailNext("StartDocPrinterW", 1, ERROR_ACCESS_DENIED);
  EXPECT_EQ(dev->SendRawJob(), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(dev->hDataPrinter, nullptr);
  QvSpoolerResetFaults();
  AfxSetResourceHandle(before);
  FreeLibrary(resources);
}

// A raw job ended as aborted: what its output buffer held never reaches the port, the spooler
// records the job cancelled and not printed, and the data handle closes as at the job's end;
// without a document there is nothing to abort, and the handle closes all the same.
TEST_F(SpoolerSideFixture, AnAbortedRawJobSendsItsBufferNowhereAndIsNotRecordedPrinted) {
  auto dev = MakeBaseDevice();
  ASSERT_TRUE(dev->Open(handle_, 1, 0));
  ASSERT_TRUE(dev->StartRawJob(u"Raw commands"));
  dev->pOutBuffer->WriteData("~JA", 3);
  EXPECT_TRUE(dev->AbortRawJob());
  EXPECT_FALSE(dev->IsRawJobOpen());
  EXPECT_EQ(dev->hDataPrinter, nullptr);
  EXPECT_EQ(dev->pOutBuffer, nullptr);
  EXPECT_EQ(qvtest::ReadFile(printer_.PortFile()), "");
  const auto jobs = QvEnumJobs(printer_.Name());
  ASSERT_FALSE(jobs.empty());
  EXPECT_EQ(jobs.back().document, u"Raw commands");
  EXPECT_EQ(jobs.back().status & JOB_STATUS_PRINTED, 0u);
  EXPECT_NE(jobs.back().status & JOB_STATUS_DELETED, 0u);

  QvSpoolerFailNext("StartDocPrinterW", 1, ERROR_ACCESS_DENIED);
  EXPECT_FALSE(dev->StartRawJob(u"Raw commands"));
  EXPECT_FALSE(dev->AbortRawJob());
  EXPECT_EQ(dev->hDataPrinter, nullptr);
  QvSpoolerResetFaults();
  EXPECT_EQ(QvEnumJobs(printer_.Name()).size(), jobs.size());

  // The device's next raw job is an ordinary one.
  ASSERT_TRUE(dev->StartRawJob(u"Raw commands"));
  dev->pOutBuffer->WriteData("~JB", 3);
  EXPECT_TRUE(dev->EndRawJob());
  EXPECT_EQ(qvtest::ReadFile(printer_.PortFile()), "~JB");
}

TEST_F(SpoolerSideFixture, RawJobSendsNothingWithoutItsDocument) {
  auto dev = MakeBaseDevice();
  ASSERT_TRUE(dev->Open(handle_, 1, 0));
  QvSpoolerFailNext("StartDocPrinterW", 1, ERROR_ACCESS_DENIED);
  EXPECT_FALSE(dev->StartRawJob(u"Raw commands"));
  EXPECT_FALSE(dev->IsRawJobOpen());
  EXPECT_FALSE(dev->EndRawJob());
  EXPECT_EQ(dev->hDataPrinter, nullptr);
  EXPECT_EQ(qvtest::ReadFile(printer_.PortFile()), "");
}

}  // namespace
