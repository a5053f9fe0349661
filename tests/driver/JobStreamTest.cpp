// Whole record streams through the spooler-side entry points of a printer of the build's driver
// on a file port: the port's bytes are what the printer got. A stream prints as written or
// fails before anything reaches the port: records out of their document or page, escapes that
// cannot be carried out, records after the document's end, and the bundled sample stream
// damaged at random, none of which may print a label that lacks an item of the sample.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "abi/JobErrors.h"
#include "abi/RecordStream.h"
#include "driver/App.h"
#include "driver/SpoolerSide.h"
#include "modules/grx/BlockOptions.h"
#include "modules/grx/LabelDescription.h"
#include "modules/grx/RecordWriter.h"
#include "platform/spooler/PrinterDC.h"
#include "spool/EscapeRecords.h"
#include "tests/modules/GrxTestStream.h"
#include "tests/support/BuiltPrinterFixture.h"
#include "tests/support/TestSupport.h"
#include "tools/qvprint/Printer.h"

namespace {
namespace jobstream {

using Bytes = std::vector<uint8_t>;
using grxtest::SRecord;

Bytes Join(const std::vector<SRecord>& records) {
  Bytes out;
  for (const SRecord& r : records) {
    const uint32_t header[2] = {r.nCommand, static_cast<uint32_t>(r.Body.size())};
    const auto* h = reinterpret_cast<const uint8_t*>(header);
    out.insert(out.end(), h, h + sizeof(header));
    out.insert(out.end(), r.Body.begin(), r.Body.end());
  }
  return out;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The items of a printed job, by the printer's commands that make them.
struct SItems {
  size_t fields = 0, boxes = 0, graphics = 0, barcodes = 0;
  explicit SItems(const std::string& zpl)
      : fields(Count(zpl, "^FS")), boxes(Count(zpl, "^GB")), graphics(Count(zpl, "^GF")),
        barcodes(Count(zpl, "^B") - Count(zpl, "^BY")) {}
  // Every item of `all` is here (a damaged number may move or change one, never drop it).
  bool HasAllOf(const SItems& all) const {
    return fields >= all.fields && boxes >= all.boxes && barcodes >= all.barcodes && (graphics > 0) == (all.graphics > 0);
  }
};

class JobStream : public qvtest::BuiltPrinterFixture {
 protected:
  struct SJob {
    bool printed = false;  // every entry point succeeded
    DWORD error = 0;       // the first failure's error
    std::string port;      // what reached the port
  };

  // One job of the stream, written whole; the port document ends as the despooler ends it.
  SJob Print(const Bytes& stream) {
    qvtest::WriteFile(printer_.PortFile(), "");
    StartPortDocument();
    SJob r;
    HANDLE job = SplStartDoc(handle_, ++jobId_);
    EXPECT_TRUE(job);
    if (!job) return r;
    DWORD written = 0;
    SetLastError(0);
    bool ok = SplWritePrinter(job, const_cast<uint8_t*>(stream.data()), static_cast<DWORD>(stream.size()), &written);
    if (!ok) r.error = GetLastError();
    SetLastError(0);
    if (!SplEndDoc(job) && ok) {
      ok = false;
      r.error = GetLastError();
    }
    SetLastError(0);
    if (!SplClose(job) && ok) {
      ok = false;
      r.error = GetLastError();
    }
    EndDocPrinter(handle_);
    r.printed = ok;
    r.port = qvtest::ReadFile(printer_.PortFile());
    return r;
  }

  // The bundled sample label's stream, rendered from the block of a device context of the
  // printer, as an application's drawing is.
  std::vector<SRecord> SampleRecords() {
    HDC dc = CreateDCW(nullptr, printer_.Name(), nullptr, nullptr);
    EXPECT_TRUE(dc);
    std::vector<BYTE> block;
    QvGetPrinterDCDevMode(dc, block);
    DeleteDC(dc);
    HMODULE resources = LoadLibraryW(CQvPD__App::MakeResourceModulePath(DriverModulePath(handle_)));
    EXPECT_TRUE(resources);
    const grx::SRenderOptions o = grx::RenderOptionsFromBlock(block, resources);
    if (resources) FreeLibrary(resources);
    const auto label = grx::CLabelDescription::LoadFile(qvtest::SourceDir() + "/modules/grx/samples/sample-label.json");
    return grxtest::SplitStream(label.Render(o));
  }

  // A small document of one page: the records between the page's start and end are `page`.
  static Bytes OnePage(const std::function<void(grx::CRecordWriter&)>& page) {
    Bytes stream;
    grx::CRecordWriter w(stream);
    w.StartDoc({}, std::u16string_view(u"doc"));
    w.StartPage();
    page(w);
    w.EndPage();
    w.EndDoc();
    return stream;
  }

  // The packed 17-byte line record of the DRAWLINE escape.
  static Bytes LineInput(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t kind, uint16_t width) {
    Bytes b(17, 0);
    const int16_t points[4] = {x1, y1, x2, y2};
    std::memcpy(b.data(), points, sizeof(points));
    b[8] = kind;
    std::memcpy(b.data() + 9, &width, sizeof(width));
    return b;
  }

  DWORD jobId_ = 100;
};

size_t IndexOf(const std::vector<SRecord>& records, uint32_t command, bool last = false) {
  size_t found = records.size();
  for (size_t i = 0; i < records.size(); ++i)
    if (records[i].nCommand == command) {
      found = i;
      if (!last) break;
    }
  EXPECT_LT(found, records.size()) << "no record " << command;
  return found;
}

size_t IndexOfEscape(const std::vector<SRecord>& records) {
  for (size_t i = 0; i < records.size(); ++i)
    if (records[i].nCommand == DRVOUT_ESCAPE && grxtest::U32(records[i].Body, 0) == ESCAPE_DRAWLINE) return i;
  ADD_FAILURE() << "no line escape";
  return 0;
}

// The sample stream's own records in another order: each either prints the whole label or
// fails before anything reaches the port, never a label with items missing.
TEST_F(JobStream, RecordsOutOfTheirDocumentOrPageFailBeforeAnythingIsPrinted) {
  const std::vector<SRecord> sample = SampleRecords();
  ASSERT_FALSE(sample.empty());
  const SJob whole = Print(Join(sample));
  ASSERT_TRUE(whole.printed) << whole.error;
  const SItems all(whole.port);
  ASSERT_GE(all.fields, 5u) << whole.port;

  using Edit = std::function<void(std::vector<SRecord>&)>;
  const auto move = [](std::vector<SRecord>& r, size_t from, size_t to) {
    const SRecord moved = r[from];
    r.erase(r.begin() + static_cast<ptrdiff_t>(from));
    r.insert(r.begin() + static_cast<ptrdiff_t>(to), moved);
  };
  const SRecord startPage{DRVOUT_STARTPAGE, {}}, endPage{DRVOUT_ENDPAGE, {}}, endDoc{DRVOUT_ENDDOC, {}};
  struct SCase {
    const char* what;
    Edit edit;
    DWORD error;  // 0: prints whole
  };
  const SCase cases[] = {
      {"as written", [](std::vector<SRecord>&) {}, 0},
      {"the page end before the last text",
       [&](std::vector<SRecord>& r) { move(r, IndexOf(r, DRVOUT_ENDPAGE), IndexOf(r, DRVOUT_TEXTOUT, true)); },
       QV_ERROR_RECORD_ORDER},
      {"the page end right after its start",
       [&](std::vector<SRecord>& r) { move(r, IndexOf(r, DRVOUT_ENDPAGE), IndexOf(r, DRVOUT_STARTPAGE) + 1); },
       QV_ERROR_RECORD_ORDER},
      {"no page start", [&](std::vector<SRecord>& r) { r.erase(r.begin() + static_cast<ptrdiff_t>(IndexOf(r, DRVOUT_STARTPAGE))); },
       QV_ERROR_RECORD_ORDER},
      {"an escape turned into a page start", [&](std::vector<SRecord>& r) { r[IndexOfEscape(r)].nCommand = DRVOUT_STARTPAGE; },
       QV_ERROR_RECORD_ORDER},
      {"an escape turned into a page end", [&](std::vector<SRecord>& r) { r[IndexOfEscape(r)].nCommand = DRVOUT_ENDPAGE; },
       QV_ERROR_RECORD_ORDER},
      {"a graphics band before the document's start",
       [&](std::vector<SRecord>& r) { move(r, IndexOf(r, DRVOUT_PAGEGRAPHICS), 0); }, QV_ERROR_RECORD_ORDER},
      {"a text before any page start", [&](std::vector<SRecord>& r) { move(r, IndexOf(r, DRVOUT_TEXTOUT), IndexOf(r, DRVOUT_STARTPAGE)); },
       QV_ERROR_RECORD_ORDER},
      {"a second document start after the first page",
       [&](std::vector<SRecord>& r) { r.insert(r.begin() + static_cast<ptrdiff_t>(IndexOf(r, DRVOUT_ENDPAGE)) + 1, r.front()); },
       QV_ERROR_RECORD_ORDER},
      {"a page after the document's end",
       [&](std::vector<SRecord>& r) {
         const std::vector<SRecord> page(r.begin() + static_cast<ptrdiff_t>(IndexOf(r, DRVOUT_STARTPAGE)),
                                         r.begin() + static_cast<ptrdiff_t>(IndexOf(r, DRVOUT_ENDPAGE)) + 1);
         r.insert(r.end(), page.begin(), page.end());
       },
       QV_ERROR_RECORD_ORDER},
      {"a page start alone after the end", [&](std::vector<SRecord>& r) { r.push_back(startPage); }, QV_ERROR_RECORD_ORDER},
      {"a second document end", [&](std::vector<SRecord>& r) { r.push_back(endDoc); }, QV_ERROR_RECORD_ORDER},
      {"a page end after the document's end", [&](std::vector<SRecord>& r) { r.push_back(endPage); }, QV_ERROR_RECORD_ORDER},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<SRecord> records = sample;
    c.edit(records);
    const SJob job = Print(Join(records));
    if (c.error == 0) {
      EXPECT_TRUE(job.printed) << job.error;
      EXPECT_EQ(job.port, whole.port);
    } else {
      EXPECT_FALSE(job.printed);
      EXPECT_EQ(job.error, c.error);
      EXPECT_EQ(job.port, "");
    }
  }
}

// A record the driver cannot carry out fails the job; a slanted line, which the printer cannot
// draw, prints as graphics with the page.
TEST_F(JobStream, RecordsThatCannotBeCarriedOutFailTheJob) {
  struct SCase {
    const char* what;
    std::function<void(grx::CRecordWriter&)> page;
    DWORD error;  // 0: prints
    const char* has;
  };
  const POINT slanted[] = {{40, 40}, {240, 40}, {300, 140}};
  const SCase cases[] = {
      {"a level line", [&](grx::CRecordWriter& w) { w.Escape(ESCAPE_DRAWLINE, LineInput(40, 40, 240, 40, 1, 4), {}); }, 0,
       "^GB"},
      {"a line of kind 5", [&](grx::CRecordWriter& w) { w.Escape(ESCAPE_DRAWLINE, LineInput(40, 40, 240, 40, 5, 4), {}); },
       ERROR_INVALID_DATA, nullptr},
      {"a slanted line", [&](grx::CRecordWriter& w) { w.Escape(ESCAPE_DRAWLINE, LineInput(40, 40, 240, 140, 3, 4), {}); }, 0,
       "^GF"},
      {"a polyline with a slanted segment", [&](grx::CRecordWriter& w) { w.Polyline(3, slanted); }, 0, "^GF"},
      {"an escape of no known number", [&](grx::CRecordWriter& w) { w.Escape(0x18f, Bytes(61, 0), {}); }, ERROR_INVALID_DATA,
       nullptr},
      {"a barcode escape with no data", [&](grx::CRecordWriter& w) { w.Escape(ESCAPE_DRAWBARCODE, {}, {}); }, ERROR_INVALID_DATA,
       nullptr},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    const SJob job = Print(OnePage(c.page));
    if (c.error == 0) {
      EXPECT_TRUE(job.printed) << job.error;
      EXPECT_NE(job.port.find(c.has), std::string::npos) << job.port;
    } else {
      EXPECT_FALSE(job.printed);
      EXPECT_EQ(job.error, c.error);
      EXPECT_EQ(job.port, "");
    }
  }
  // The polyline's level segment is the printer's own line beside the graphics.
  const SJob poly = Print(OnePage([&](grx::CRecordWriter& w) { w.Polyline(3, slanted); }));
  EXPECT_EQ(Count(poly.port, "^GB"), 1u) << poly.port;
}

// Pass-through bytes reach the printer where the job sent them: those of page 2 after page 1's
// label and before page 2's.
TEST_F(JobStream, PassThroughBytesKeepTheirPlaceAmongTheLabels) {
  auto passThrough = [](const std::string& text) {
    Bytes b(2 + text.size());
    b[0] = static_cast<uint8_t>(text.size());
    std::memcpy(b.data() + 2, text.data(), text.size());
    return b;
  };
  Bytes stream;
  grx::CRecordWriter w(stream);
  w.StartDoc({}, std::u16string_view(u"doc"));
  w.Escape(ESCAPE_PASSTHROUGH, passThrough("~FIRST"), {});
  for (int page = 1; page <= 2; ++page) {
    w.StartPage();
    if (page == 2) w.Escape(ESCAPE_PASSTHROUGH, passThrough("~SECOND"), {});
    w.Escape(ESCAPE_DRAWLINE, LineInput(40, 40, 240, 40, 1, 4), {});
    w.EndPage();
  }
  w.Escape(ESCAPE_PASSTHROUGH, passThrough("~LAST"), {});
  w.EndDoc();
  const SJob job = Print(stream);
  ASSERT_TRUE(job.printed) << job.error;
  const size_t first = job.port.find("~FIRST"), second = job.port.find("~SECOND"), last = job.port.find("~LAST");
  const size_t label1 = job.port.find("^XA"), label2 = job.port.find("^XA", label1 + 1);
  ASSERT_NE(label2, std::string::npos) << job.port;
  EXPECT_LT(first, label1) << job.port;
  EXPECT_GT(second, job.port.find("^XZ")) << job.port;
  EXPECT_LT(second, label2) << job.port;
  EXPECT_GT(last, job.port.rfind("^XZ")) << job.port;
  EXPECT_NE(last, std::string::npos);
}

// The sample stream damaged at one place at a time (a byte of a record's header or body set to
// a random value): a job that prints carries every item of the sample; any other prints nothing.
// QV_DAMAGED_STREAMS sets how many streams (500 by default).
TEST_F(JobStream, ADamagedStreamPrintsEveryItemOrNothing) {
  const std::vector<SRecord> sample = SampleRecords();
  const Bytes stream = Join(sample);
  const SJob whole = Print(stream);
  ASSERT_TRUE(whole.printed);
  const SItems all(whole.port);
  const char* count = std::getenv("QV_DAMAGED_STREAMS");
  const int n = count ? std::atoi(count) : 500;
  std::mt19937 rng(4242);
  int printed = 0, failed = 0;
  for (int i = 0; i < n; ++i) {
    Bytes damaged = stream;
    const size_t at = rng() % damaged.size();
    damaged[at] = static_cast<uint8_t>(rng());
    const SJob job = Print(damaged);
    if (job.printed) {
      ++printed;
      EXPECT_TRUE(SItems(job.port).HasAllOf(all)) << "byte " << at << " set to " << int(damaged[at]) << ": " << job.port;
    } else {
      ++failed;
      EXPECT_EQ(job.port, "") << "byte " << at << " set to " << int(damaged[at]);
    }
  }
  std::printf("%d damaged streams: %d printed whole, %d failed\n", n, printed, failed);
}

}  // namespace jobstream
}  // namespace
