// `qvprint print` of record streams as applications write them, written by the tests' own
// writer: escapes the printer declines by design keep the job printing, a text field's or a
// counter's face prints as a text in that face does or fails the job naming the item, a text that
// takes a counter field over is the printer's serial or fails the job naming it, a failed
// job leaves no earlier job's diagnostic output, a printer-language file is sent as the
// spooler's raw job, a record that carries something it would not draw fails the job before any
// byte reaches the port, and a long file is checked as it is spooled.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/spooler/Spooler.h"
#include "platform/store/Store.h"
#include "tests/support/InstalledRoot.h"
#include "tests/support/QvprintRun.h"
#include "tests/support/TestRecordStream.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ZplLabelReader.h"

namespace {

using qvtest::CTestRecordStream;
using qvtest::SQvprintResult;
using R = CTestRecordStream;

class QvprintRecordStream : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(qvtest::CopyInstalledRoot(Root(), &why)) << why;
    ASSERT_EQ(Run({"add-printer", "Labels", "--port", "file:" + Port()}).code, 0);
  }
  std::string Root() const { return dir_.File("root"); }
  std::string Port() const { return dir_.File("out.prn"); }
  SQvprintResult Run(const std::vector<std::string>& args) { return qvtest::RunQvprint(Root(), args, dir_.File("run")); }
  // Prints the file's bytes; the port is emptied first.
  SQvprintResult PrintBytes(const std::string& bytes, const std::string& name = "job.spl") {
    qvtest::WriteFile(dir_.File(name), bytes);
    qvtest::WriteFile(Port(), "");
    return Run({"print", "Labels", dir_.File(name)});
  }
  SQvprintResult Print(const CTestRecordStream& s) { return PrintBytes(s.Bytes()); }
  std::string Printed() const { return qvtest::ReadFile(Port()); }

  // A document of one page: what `draw` writes, then a text "LOT 7" in the printer's font A.
  template <class F>
  static CTestRecordStream Page(F&& draw) {
    CTestRecordStream s;
    s.StartDoc(0, {}, std::u16string(u"page"));
    s.StartPage();
    draw(s);
    s.DeviceText(0, 40, 300, "LOT 7", 6, 9, 7);
    s.EndPage();
    s.EndDoc();
    return s;
  }
  // The printed labels' texts and fields, as the printer-language reader reads them.
  static qvtest::SZplJob Read(const std::string& zpl) { return qvtest::CZplLabelReader().Read(zpl); }
  // The job has one label a text and label i carries texts[i] as a text field.
  void ExpectLabelsCarry(const qvtest::SZplJob& job, const std::vector<std::string>& texts) const {
    ASSERT_EQ(job.labels.size(), texts.size()) << Printed();
    for (size_t i = 0; i < texts.size(); ++i) {
      bool found = false;
      for (const auto& f : job.labels[i].fields) found |= f.kind == qvtest::SZplField::Text && f.data == texts[i];
      EXPECT_TRUE(found) << "label " << i + 1 << ": " << Printed();
    }
  }
  static bool HasText(const qvtest::SZplJob& job, const std::string& text) {
    for (const auto& label : job.labels)
      for (const auto& f : label.fields)
        if (f.kind == qvtest::SZplField::Text && f.data == text) return true;
    return false;
  }

  qvtest::TempDir dir_;
};

// A picture bracket on a printer without picture slots, a picture inside a picture, and the
// other escapes whose answer is 0 or that change nothing on this printer: the page prints with
// its drawing as the application drew it.
TEST_F(QvprintRecordStream, EscapesThePrinterDeclinesKeepTheJobPrinting) {
  const auto logo = R::PictureInput("Logo", 500, 500, 800, 200);
  struct SCase {
    const char* what;
    std::function<void(CTestRecordStream&)> draw;
  } cases[] = {
      {"a picture bracket",
       [&](CTestRecordStream& s) {
         s.Escape(qvtest::kEscBeginPicture, logo);
         s.BlackBand(64, 40, 128, 56);
         s.Escape(qvtest::kEscEndPicture, logo);
       }},
      {"a picture inside a picture",
       [&](CTestRecordStream& s) {
         s.Escape(qvtest::kEscBeginPicture, logo);
         s.Escape(qvtest::kEscBeginPicture, logo);
         s.BlackBand(64, 40, 128, 56);
         s.Escape(qvtest::kEscEndPicture, logo);
         s.Escape(qvtest::kEscEndPicture, logo);
       }},
      {"a support query of an escape not announced",
       [&](CTestRecordStream& s) {
         s.Escape(qvtest::kEscQuerySupport, {0x70, 0x1F});  // 8048: none
         s.BlackBand(64, 40, 128, 56);
       }},
      {"a cutter on a printer without one, a stored format none, copies, suppression and the null escape",
       [&](CTestRecordStream& s) {
         s.Escape(qvtest::kEscCutter, R::Int32Input(3), 0, 0, 4);
         s.Escape(qvtest::kEscSelectFormat, R::FormatInput(0, 1));
         s.Escape(qvtest::kEscCopyCount, R::Int32Input(1), 0, 0, 4);
         s.Escape(qvtest::kEscBeginSuppress, {1});
         s.Escape(qvtest::kEscEndSuppress, {});
         s.Escape(qvtest::kEscNull, {});
         s.BlackBand(64, 40, 128, 56);
       }},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    const SQvprintResult r = Print(Page(c.draw));
    ASSERT_EQ(r.code, 0) << r.err;
    const qvtest::SZplJob job = Read(Printed());
    ASSERT_EQ(job.labels.size(), 1u) << Printed();
    EXPECT_TRUE(HasText(job, "LOT 7")) << Printed();
    bool band = false;
    for (const auto& f : job.labels[0].fields)
      band = band || (f.kind == qvtest::SZplField::Graphic && f.x <= 64 && f.x + f.width >= 128 && f.y <= 40);
    EXPECT_TRUE(band) << "the band is not printed: " << Printed();
  }
}

// A text field or a counter in a face prints in a printer font of that face, or in the one the
// font mapping maps the face to; a face that is neither fails the job (exit 2) naming the item
// and its face, and nothing reaches the port.
TEST_F(QvprintRecordStream, ATextFieldOrACounterPrintsInItsFaceOrFailsNamingIt) {
  ASSERT_EQ(Run({"pages", "Labels", "--out", dir_.File("pages"), "--press", "211", "--pick", "103=DejaVu Sans", "--pick",
                 "105=ZPL 0", "--ok", "--apply"})
                .code,
            0);
  // 40 dots high: 5 mm at 203 dpi; counters in 0.01 mm.
  struct SCase {
    const char* what;
    std::vector<uint8_t> escape;
    bool counter;
    const char* printed;  // the text printed in font 0, 40 dots high; null: the job fails
    const char* named;
  } cases[] = {
      {"a text field in a printer font", R::TextFieldInput("In ZPL 0", "ZPL 0", 40, 20, 100, 400, 150), false,
       "In ZPL 0", nullptr},
      {"a text field in a mapped face", R::TextFieldInput("Mapped", "DejaVu Sans", 40, 20, 100, 400, 150), false,
       "Mapped", nullptr},
      {"a text field in a face the printer lacks", R::TextFieldInput("Arial field", "Arial", 40, 20, 100, 400, 150),
       false, nullptr, "The text field \"Arial field\" asks for the face \"Arial\""},
      {"a counter in a mapped face", R::CounterInput("dejavu sans", 500, 300, 2000, 4, '0', 42, 1, 1), true, "0042",
       nullptr},
      {"a counter in a face the printer lacks", R::CounterInput("Nope", 300, 300, 2000, 4, '0', 42, 1, 1), true,
       nullptr, "The counter number 1 of the page asks for the face \"Nope\""},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    const SQvprintResult r = Print(Page([&](CTestRecordStream& s) {
      s.Escape(c.counter ? qvtest::kEscDefineCounter : qvtest::kEscTextField, c.escape);
    }));
    if (!c.printed) {
      qvtest::ExpectQvprintError(r, 2, c.named);
      EXPECT_EQ(Printed(), "");
      continue;
    }
    ASSERT_EQ(r.code, 0) << r.err;
    bool found = false;
    const qvtest::SZplJob job = Read(Printed());
    ASSERT_EQ(job.labels.size(), 1u) << Printed();
    for (const auto& f : job.labels[0].fields)
      if (f.kind == qvtest::SZplField::Text && f.data == c.printed) {
        found = true;
        EXPECT_EQ(f.font, '0') << Printed();
        EXPECT_NEAR(f.fontHeight, 40, 2) << Printed();
      }
    EXPECT_TRUE(found) << Printed();
  }
}

// A page of copies whose counters start below 0 prints a page a copy, each label its own value
// (the printer's serial counts from 0 up only; the job failed, exit 2): rising through 0 with
// zeros as fill (the sign before them) and with blanks.
TEST_F(QvprintRecordStream, CountersBelowZeroOnAPageOfCopiesPrintEachLabelsValue) {
  struct SCase {
    const char* what;
    char fill;
    int start, step;
    std::vector<std::string> labels;
  } cases[] = {
      {"zeros", '0', -2, 1, {"-02", "-01", "000"}},
      {"blanks", ' ', -1, 2, {" -1", "  1", "  3"}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    const SQvprintResult r = Print(Page([&](CTestRecordStream& s) {
      s.Escape(qvtest::kEscCopyCount, R::Int32Input(3), 0, 0, 4);
      s.Escape(qvtest::kEscDefineCounter, R::CounterInput("ZPL 0", 300, 300, 2000, 3, c.fill, c.start, c.step, 1));
    }));
    ASSERT_EQ(r.code, 0) << r.err;
    const qvtest::SZplJob job = Read(Printed());
    ExpectLabelsCarry(job, c.labels);
  }
}

// A text that takes a counter field over is the serial the printer steps over the page's copies:
// its rightmost number (in its places, the blanks before it among them) steps by the field's
// increment after the field's labels, marks of the printer language and all; one that would pass
// its places or fall below 0 over the copies, or has no number, would print a number again: the
// job fails (exit 2) naming it, and nothing reaches the port.
TEST_F(QvprintRecordStream, ATextThatTakesACounterFieldIsTheSerialThePrinterSteps) {
  struct SCase {
    const char* what;
    std::string text;
    int repeat, increment, copies;
    std::vector<std::string> labels;  // none: the job fails naming the text
    const char* refusal = "";
  } cases[] = {
      {"rising", "AB0001", 1, 1, 3, {"AB0001", "AB0002", "AB0003"}},
      {"two labels a step", "N10", 2, 5, 4, {"N10", "N10", "N15", "N15"}},
      {"falling to its last", "K07X", 1, -3, 3, {"K07X", "K04X", "K01X"}},
      {"filled with blanks", "  8", 1, 1, 3, {"  8", "  9", " 10"}},
      {"marks of the printer language before its number", "A^B,~01", 1, 1, 2, {"A^B,~01", "A^B,~02"}},
      {"letters above ASCII", "\xC4\xE9 01", 1, 1, 2, {"\xC3\x84\xC3\xA9 01", "\xC3\x84\xC3\xA9 02"}},
      {"marks before a number at its last", "A^B,~9", 1, 1, 2, {}, "reaches 10 over 2 copies"},
      {"one past its places", "AB98", 1, 1, 3, {}, "reaches 100 over 3 copies, which does not fit its 2 places"},
      {"below 0", "AB02", 2, -1, 7, {}, "reaches -1 over 7 copies"},
      {"no number", "ABC", 1, 1, 3, {}, "has no number"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    const SQvprintResult r = Print(Page([&](CTestRecordStream& s) {
      s.Escape(qvtest::kEscCopyCount, R::Int32Input(c.copies), 0, 0, 4);
      s.Escape(qvtest::kEscCounterField, R::CounterFieldInput(0, c.repeat, c.increment));
      s.DeviceText(2, 40, 100, c.text, 12, 18, 14);
    }));
    if (c.labels.empty()) {
      qvtest::ExpectQvprintError(r, 2, c.refusal);
      EXPECT_EQ(Printed(), "");
      continue;
    }
    ASSERT_EQ(r.code, 0) << r.err;
    const qvtest::SZplJob job = Read(Printed());
    ExpectLabelsCarry(job, c.labels);
  }
}

// The diagnostic output file holds the output of the job that printed last, and of no job
// before a job that failed.
TEST_F(QvprintRecordStream, AFailedJobLeavesNoEarlierJobsDiagnosticOutput) {
  const std::string diag = dir_.File("diag.prn");
  std::string platform = diag;
  std::replace(platform.begin(), platform.end(), '/', '\\');
  ASSERT_EQ(Run({"set", "Labels", "DiagOutputFileName", "Z:" + platform}).code, 0);
  ASSERT_EQ(Print(Page([](CTestRecordStream&) {})).code, 0);
  EXPECT_NE(qvtest::ReadFile(diag).find("^FDLOT 7"), std::string::npos);
  const SQvprintResult failed = Print(Page([](CTestRecordStream& s) {
    s.Escape(qvtest::kEscLine, R::LineInput(20, 100, 200, 100, 5, 3));  // a line of no kind
  }));
  EXPECT_EQ(failed.code, 10) << failed.err;
  EXPECT_EQ(qvtest::ReadFile(diag), "");
}

// A record that would draw nothing where it carries something to draw fails the job (exit 10)
// and nothing reaches the port, and so does a page whose output stays suppressed to its end
// (what it drew after the suppression would be lost); the legal cases beside them (a restart
// between pages, a polyline of one point, a line from a point to itself, a barcode record that
// says it is not printed, a suppression the page ends) print the page.
TEST_F(QvprintRecordStream, ARecordThatWouldDropWhatItCarriesFailsTheJob) {
  const auto barcode = R::BarcodeInput(23, 40, 120, 60, 2, 4, "400638133393", true);
  auto withFirstByte = [&](uint8_t b) {
    auto input = barcode;
    input[0] = b;
    return input;
  };
  struct SCase {
    const char* what;
    std::function<void(CTestRecordStream&)> draw;
    int code;
  } cases[] = {
      {"a document restart inside an open page", [](CTestRecordStream& s) { s.StartDoc(1, {}, std::nullopt); }, 10},
      {"a polyline whose count lost points",
       [](CTestRecordStream& s) {
         s.Polyline(2, {{10, 400}, {100, 400}, {100, 450}});
         s.Records().back().body[8] = 1;
       },
       10},
      {"a polyline of one point", [](CTestRecordStream& s) { s.Polyline(2, {{10, 400}}); }, 0},
      {"a box of no size", [](CTestRecordStream& s) { s.Escape(qvtest::kEscLine, R::LineInput(50, 50, 50, 50, 4, 2)); }, 10},
      {"a line from a point to itself",
       [](CTestRecordStream& s) { s.Escape(qvtest::kEscLine, R::LineInput(50, 50, 50, 50, 1, 2)); }, 0},
      {"a point of a line of no kind",
       [](CTestRecordStream& s) { s.Escape(qvtest::kEscLine, R::LineInput(50, 50, 50, 50, 0, 2)); }, 10},
      {"a barcode escape whose input slot is 0",
       [&](CTestRecordStream& s) {
         s.Escape(qvtest::kEscBarcode, barcode);
         std::fill_n(s.Records().back().body.begin() + 16, 4, 0);
       },
       10},
      {"a polyline whose points slot lies in its fixed part",
       [](CTestRecordStream& s) {
         s.Polyline(2, {{10, 400}, {100, 400}});
         s.Records().back().body[12] = 4;
       },
       10},
      {"a barcode record whose first byte is damaged",
       [&](CTestRecordStream& s) { s.Escape(qvtest::kEscBarcode, withFirstByte(0x55)); }, 10},
      {"a barcode record that says it is not printed",
       [&](CTestRecordStream& s) { s.Escape(qvtest::kEscBarcode, withFirstByte(1)); }, 0},
      // Plessey as long as its bits make it (its box was a dot wide): across the label's right
      // side (812 dots) the job fails.
      {"a Plessey barcode reaching across the label's right side",
       [](CTestRecordStream& s) { s.Escape(qvtest::kEscBarcode, R::BarcodeInput(35, 700, 120, 60, 2, 4, "12AB", false)); }, 2},
      {"a Plessey barcode inside it",
       [](CTestRecordStream& s) { s.Escape(qvtest::kEscBarcode, R::BarcodeInput(35, 500, 120, 60, 2, 4, "12AB", false)); }, 0},
      {"a barcode record read as a counter field",
       [&](CTestRecordStream& s) { s.Escape(qvtest::kEscCounterField, barcode); }, 10},
      {"a line record read as a counter field",
       [](CTestRecordStream& s) { s.Escape(qvtest::kEscCounterField, R::LineInput(50, 50, 150, 50, 1, 2)); }, 10},
      {"a counter field the text takes over",
       [](CTestRecordStream& s) { s.Escape(qvtest::kEscCounterField, R::CounterFieldInput(1, 1, 1)); }, 0},
      {"a suppression of output that the page does not end", [](CTestRecordStream& s) { s.Escape(qvtest::kEscBeginSuppress, {1}); }, 10},
      {"a suppression the page ends", [](CTestRecordStream& s) {
         s.Escape(qvtest::kEscBeginSuppress, {1});
         s.Escape(qvtest::kEscEndSuppress, {});
       }, 0},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    const SQvprintResult r = Print(Page(c.draw));
    if (c.code == 0) {
      ASSERT_EQ(r.code, 0) << r.err;
      EXPECT_TRUE(HasText(Read(Printed()), "LOT 7")) << Printed();
    } else {
      qvtest::ExpectQvprintError(r, c.code, "");
      EXPECT_EQ(Printed(), "");
    }
  }
  // A restart between pages, and a document's end with its page still open.
  CTestRecordStream between = Page([](CTestRecordStream&) {});
  auto& records = between.Records();
  CTestRecordStream restart;
  restart.StartDoc(1, qvtest::TestDevMode(800, 500, 1), std::nullopt);
  records.insert(records.end() - 1, restart.Records().front());
  records.insert(records.end() - 1, records[1]);
  records.insert(records.end() - 1, records[2]);
  records.insert(records.end() - 1, records[3]);
  const SQvprintResult two = Print(between);
  ASSERT_EQ(two.code, 0) << two.err;
  EXPECT_EQ(Read(Printed()).labels.size(), 2u) << Printed();
  CTestRecordStream open = Page([](CTestRecordStream&) {});
  open.Records().erase(open.Records().end() - 2);
  qvtest::ExpectQvprintError(Print(open), 10, "out of order");
  EXPECT_EQ(Printed(), "");
}

// A ready printer-language file goes to the port as it is, as the spooler's raw job: one job,
// recorded printed with its bytes; a file that is neither such a file nor a record stream is
// refused saying what print takes, and no job is made.
TEST_F(QvprintRecordStream, APrinterLanguageFilePrintsAsARawJob) {
  const std::string zpl = "\n^XA^FO20,20^A0N,30,30^FDRaw label^FS^XZ\n";
  const SQvprintResult r = PrintBytes(zpl, "label.zpl");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Printed(), zpl);
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, '\0');
  qvtest::ExpectQvprintError(PrintBytes(png, "logo.png"), 2,
                             "neither a record stream nor a file in the printer's language; print takes");
  EXPECT_EQ(Printed(), "");
  QvSetSystemRoot(Root());
  QvStore::Instance().Close();
  const std::vector<QvJobInfo> jobs = QvEnumJobs(u"Labels");
  QvStore::Instance().Close();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_TRUE(jobs[0].status & JOB_STATUS_PRINTED);
  EXPECT_EQ(jobs[0].datatype, u"RAW");
}

// A long file is read and checked as it is spooled: a file of zeros fails at its first record
// (its command 0) without being stored, a record announcing more than a record may hold fails
// the job saying so; and the space a large job's data took in the store is given back when the
// data goes with the job's end.
TEST_F(QvprintRecordStream, ALongFileIsCheckedAsItIsSpooledAndItsSpaceGivenBack) {
  const auto storeSize = [&] {
    std::error_code ec;
    uintmax_t size = 0;
    for (const char* name : {"/system.db", "/system.db-wal"}) {
      const uintmax_t n = std::filesystem::file_size(Root() + name, ec);
      if (!ec) size += n;
    }
    return size;
  };
  const std::string zeros = dir_.File("zeros.spl");
  qvtest::WriteFile(zeros, "");
  std::filesystem::resize_file(zeros, uintmax_t{256} << 20);  // sparse: no disk is used
  const uintmax_t before = storeSize();
  qvtest::ExpectQvprintError(Run({"print", "Labels", zeros}), 10, "out of order");
  EXPECT_LE(storeSize(), before + (256 << 10));

  std::string tooLong = std::string("\x01\0\0\0", 4) + std::string("\x00\x00\x00\x05", 4);  // 80 MiB
  qvtest::ExpectQvprintError(PrintBytes(tooLong + std::string(4096, 'x')), 10,
                             "the record at byte 0 announces a body of 83886080 bytes, more than the 64 MiB");

  // A document start carrying 8 MiB: the job prints, and its data goes with its end.
  CTestRecordStream large = Page([](CTestRecordStream&) {});
  large.Records().front().body.resize(size_t{8} << 20, 'x');
  const uintmax_t beforeLarge = storeSize();
  const SQvprintResult printed = Print(large);
  ASSERT_EQ(printed.code, 0) << printed.err;
  EXPECT_LE(storeSize(), beforeLarge + (1 << 20));
  EXPECT_EQ(Print(Page([](CTestRecordStream&) {})).code, 0);
}

}  // namespace
