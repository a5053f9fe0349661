// The application's path, round trip: record streams generated from a seed by the tests' own
// writer (tests/support/RecordStreamCases.h) print through `qvprint print` to a file port, and
// the printer-language reader expands every label. A case prints every item of every page on
// every label as the stream says (text, data, counter values per copy, position), or fails as
// its case says with nothing at the port; its damaged second stream prints whole (every label
// of a page with all of that page's items) or fails with nothing at the port.
//
// QV_RECORDS_SEED, QV_RECORDS_COUNT (200 cases, each with its damaged stream, shared out over
// the shards), QV_RECORDS_CASE (one case alone), QV_RECORDS_LOG (a line a case: its outcome as
// written, its damage, and how the damaged stream ended) and QV_RECORDS_SHOW (each case's
// printed labels and its records) set a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/InstalledRoot.h"
#include "tests/support/QvprintRun.h"
#include "tests/support/RecordStreamCases.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ZplLabelReader.h"

namespace {

using qvtest::SRecordCase;
using qvtest::SRecordItem;
using qvtest::SRecordPage;
using qvtest::SZplField;
using qvtest::SZplJob;
using qvtest::SZplLabel;

constexpr int kShards = 4;

long long EnvNumber(const char* name, long long fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtoll(v, nullptr, 10) : fallback;
}

bool Near(int a, int b, int slack) { return std::abs(a - b) <= slack; }

// Whether the field is the item as the stream says it.
bool Matches(const SRecordItem& e, const std::string& want, const SZplField& f) {
  switch (e.kind) {
    case SRecordItem::Text:
      return f.kind == SZplField::Text && f.data == want && (!e.font || f.font == e.font) &&
             (e.x < 0 || (Near(f.x, e.x, e.slack) && Near(f.y, e.y, e.slack)));
    case SRecordItem::Barcode:
      return f.kind == SZplField::Barcode && f.symbology == e.symbology && qvtest::BarcodeContent(f) == want &&
             Near(f.x, e.x, e.slack);
    case SRecordItem::Box:
      return f.kind == SZplField::Box && Near(f.x, e.x, e.slack) && Near(f.y, e.y, e.slack) &&
             Near(f.width, e.w, e.slack + 1) && Near(f.height, e.h, e.slack + 1);
    case SRecordItem::Graphic:
      return f.kind == SZplField::Graphic && e.x + e.w / 2 >= f.x && e.x + e.w / 2 < f.x + f.width &&
             e.y + e.h / 2 >= f.y && e.y + e.h / 2 < f.y + f.height;
  }
  return false;
}

SZplField::EKind FieldKind(SRecordItem::EKind kind) {
  switch (kind) {
    case SRecordItem::Text: return SZplField::Text;
    case SRecordItem::Barcode: return SZplField::Barcode;
    case SRecordItem::Box: return SZplField::Box;
    default: return SZplField::Graphic;
  }
}

std::string Show(const SZplLabel& label) {
  std::string s;
  for (const SZplField& f : label.fields)
    s += " [" + std::to_string(f.kind) + " " + std::to_string(f.x) + "," + std::to_string(f.y) + " " +
         std::to_string(f.width) + "x" + std::to_string(f.height) + " '" + f.data + "'" + (f.font ? std::string(1, f.font) : "") + "]";
  return s;
}

// The labels of a stream as written: each page's labels in turn, each with every item.
std::vector<std::string> CheckAsWritten(const SRecordCase& c, const SZplJob& job) {
  std::vector<std::string> problems;
  for (const std::string& e : job.errors) problems.push_back("the printer language: " + e);
  size_t labels = 0;
  for (const SRecordPage& p : c.pages) labels += static_cast<size_t>(p.labels);
  if (job.labels.size() != labels)
    problems.push_back("the job prints " + std::to_string(job.labels.size()) + " labels, not " + std::to_string(labels));
  size_t k = 0;
  for (size_t p = 0; p < c.pages.size(); ++p) {
    const SRecordPage& page = c.pages[p];
    for (int copy = 0; copy < page.labels && k < job.labels.size(); ++copy, ++k) {
      const SZplLabel& label = job.labels[k];
      const std::string at = "label " + std::to_string(k + 1) + " (page " + std::to_string(p + 1) + "): ";
      if ((page.paperWidth && !Near(label.width, page.paperWidth, 2)) || (page.paperLength && !Near(label.length, page.paperLength, 2)))
        problems.push_back(at + "the label is " + std::to_string(label.width) + " x " + std::to_string(label.length) +
                           " dots, not " + std::to_string(page.paperWidth) + " x " + std::to_string(page.paperLength));
      std::vector<bool> used(label.fields.size(), false);
      for (const SRecordItem& e : page.items) {
        const std::string want = e.perLabel.empty() ? "" : e.perLabel[std::min(static_cast<size_t>(copy), e.perLabel.size() - 1)];
        bool found = false;
        // Bands of one page come out as one graphic field: a graphic is covered, not taken.
        for (size_t i = 0; i < label.fields.size() && !found; ++i)
          if ((!used[i] || e.kind == SRecordItem::Graphic) && Matches(e, want, label.fields[i]))
            used[i] = found = true;
        if (!found)
          problems.push_back(at + e.where + " (kind " + std::to_string(e.kind) + " at " + std::to_string(e.x) + "," +
                             std::to_string(e.y) + " " + std::to_string(e.w) + "x" + std::to_string(e.h) + ") \"" + want +
                             "\" is not printed as written:" + Show(label));
      }
    }
  }
  return problems;
}

// Whether a label carries as many fields of each kind as the page has items of it.
bool CarriesThePage(const SRecordPage& page, const SZplLabel& label) {
  std::map<int, int> want, have;
  // Bands may come out as one graphic field.
  for (const SRecordItem& e : page.items) want[FieldKind(e.kind)] = e.kind == SRecordItem::Graphic ? 1 : want[FieldKind(e.kind)] + 1;
  for (const SZplField& f : label.fields) ++have[f.kind];
  for (const auto& [kind, n] : want)
    if (have[kind] < n) return false;
  return true;
}

// The labels of a damaged stream that printed: its pages in order, each on one label or more
// (a damaged copy count may change how many), every label with all of its page's items.
std::string CheckDamagedPrint(SRecordCase c, const SZplJob& job) {
  // What a record the damage dropped or moved draws need not be on its page.
  // Nor what a suppression the damage moved covers.
  for (SRecordPage& page : c.pages)
    std::erase_if(page.items, [&](const SRecordItem& e) {
      return static_cast<long long>(e.record) == c.movedRecord ||
             (c.suppressionMoved && (e.kind == SRecordItem::Text || e.kind == SRecordItem::Graphic));
    });
  const size_t pages = c.pages.size(), labels = job.labels.size();
  if (labels == 0 || pages == 0) return "printed no label";
  // reach[k][p]: labels 0..k can be pages 0..p in order, label k on page p.
  std::vector<std::vector<bool>> reach(labels, std::vector<bool>(pages, false));
  size_t furthest = 0;
  for (size_t k = 0; k < labels; ++k) {
    for (size_t p = 0; p < pages; ++p) {
      const bool before = k == 0 ? p == 0 : (reach[k - 1][p] || (p > 0 && reach[k - 1][p - 1]));
      reach[k][p] = before && CarriesThePage(c.pages[p], job.labels[k]);
      if (reach[k][p]) furthest = k + 1;
    }
    if (furthest <= k)
      return "label " + std::to_string(k + 1) + " is printed with an item of its page missing:" + Show(job.labels[k]);
  }
  if (!reach[labels - 1][pages - 1]) return "printed with a page missing";
  return "";
}

// A persistent counter's value of the stream as written that the job prints on more labels than
// the two jobs' step has, or "".
std::string PrintedAgain(const SRecordCase& c, const SZplJob& job) {
  if (std::find(c.counterRecords.begin(), c.counterRecords.end(), static_cast<size_t>(c.damagedRecord)) !=
      c.counterRecords.end())
    return "";
  std::map<std::string, int> labels = c.counterLabels;
  for (size_t k = 0; k < job.labels.size(); ++k) {
    std::set<std::string> onLabel;  // a counter placed twice is one value of its label
    for (const SZplField& f : job.labels[k].fields)
      if (f.kind == SZplField::Text && labels.count(f.data) && onLabel.insert(f.data).second &&
          ++labels[f.data] > c.counterPerStep)
        return "label " + std::to_string(k + 1) + " prints " + f.data + ", which was on " +
               std::to_string(c.counterLabels.at(f.data)) + " labels of the stream as written (" +
               std::to_string(c.counterPerStep) + " a step)";
  }
  return "";
}

// The failure's reason as qvprint says it, without the job's number and the code.
std::string Reason(const std::string& err) {
  std::string line = err.substr(0, err.find('\n'));
  const size_t failed = line.find(" failed: ");
  if (failed != std::string::npos) line = line.substr(failed + 9);
  const size_t code = line.find(" (error ");
  if (code != std::string::npos) line = line.substr(0, code);
  return line.substr(0, 70);
}

class RecordStreamRoundTrip : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(qvtest::CopyInstalledRoot(Root(), &why)) << why;
    ASSERT_EQ(Run({"add-printer", "Records", "--port", "file:" + Port(), "--model", "TL203"}).code, 0);
    ASSERT_EQ(Run({"pages", "Records", "--out", dir_.File("pages"), "--press", "211", "--pick",
                   std::string("103=") + qvtest::kRecordCaseMappedFace, "--pick", "105=ZPL 0", "--ok", "--apply"})
                  .code,
              0);
  }
  std::string Root() const { return dir_.File("root"); }
  std::string Port() const { return dir_.File("out.prn"); }
  qvtest::SQvprintResult Run(const std::vector<std::string>& args) { return qvtest::RunQvprint(Root(), args, dir_.File("run")); }
  qvtest::SQvprintResult Print(const std::string& bytes, std::string& zpl) {
    qvtest::WriteFile(dir_.File("case.spl"), bytes);
    qvtest::WriteFile(Port(), "");
    const qvtest::SQvprintResult r = Run({"print", "Records", dir_.File("case.spl")});
    zpl = qvtest::ReadFile(Port());
    return r;
  }

  qvtest::TempDir dir_;
};

TEST_P(RecordStreamRoundTrip, Run) {
  const int shard = GetParam();
  const uint64_t seed = static_cast<uint64_t>(EnvNumber("QV_RECORDS_SEED", 20261218));
  const long long count = EnvNumber("QV_RECORDS_COUNT", 200);
  const long long only = EnvNumber("QV_RECORDS_CASE", -1);
  if (only >= 0 && only % kShards != shard) GTEST_SKIP() << "case " << only << " is another shard's";
  const char* logPath = std::getenv("QV_RECORDS_LOG");
  std::map<std::string, int> outcomes;
  int cases = 0;
  for (long long i = shard; i < count; i += kShards) {
    if (only >= 0 && i != only) continue;
    const SRecordCase c = qvtest::GenerateRecordCase(seed, static_cast<int>(i));
    ++cases;
    std::string zpl;
    // As written.
    const qvtest::SQvprintResult r = Print(c.stream, zpl);
    if (std::getenv("QV_RECORDS_SHOW")) {
      std::printf("as written:\n%s\nrecords:", zpl.c_str());
      for (size_t at = 0, n = 0; at + 8 <= c.stream.size(); ++n) {
        uint32_t command, length, escape = 0;
        std::memcpy(&command, c.stream.data() + at, 4);
        std::memcpy(&length, c.stream.data() + at + 4, 4);
        if (command == 8) std::memcpy(&escape, c.stream.data() + at + 8, 4);
        std::printf(" %zu:%u%s", n, command, command == 8 ? ("/" + std::to_string(escape)).c_str() : "");
        at += 8 + length;
      }
      std::printf("\n");
    }
    std::string outcome;
    if (c.expectFailure) {
      if (r.code == 0) ADD_FAILURE() << c.name << ": printed where it must fail (" << c.failureText << ")";
      else if (r.err.find(c.failureText) == std::string::npos) ADD_FAILURE() << c.name << ": " << r.err;
      if (!zpl.empty()) ADD_FAILURE() << c.name << ": the port received " << zpl.size() << " bytes of a failed job";
      outcome = "failed as written: " + Reason(r.err);
    } else if (r.code != 0) {
      ADD_FAILURE() << c.name << ": failed (exit " << r.code << "): " << r.err;
      outcome = "FAILED as written: " + Reason(r.err);
    } else {
      const std::vector<std::string> problems = CheckAsWritten(c, qvtest::CZplLabelReader().Read(zpl));
      std::string all;
      for (const std::string& p : problems) all += "\n  " + p;
      if (!problems.empty()) ADD_FAILURE() << c.name << ":" << all << "\n  printed: " << zpl.substr(0, 3000);
      outcome = problems.empty() ? "printed as written" : "MISPRINTED as written: " + problems.front().substr(0, 60);
    }
    ++outcomes[outcome];
    // Damaged.
    const qvtest::SQvprintResult d = Print(c.damaged, zpl);
    const std::string kind = c.damage.substr(0, c.damage.find(':'));
    std::string damaged;
    if (d.code != 0) {
      damaged = zpl.empty() ? "failed: " + Reason(d.err) : "BYTES AT THE PORT of a failed job";
      if (!zpl.empty()) ADD_FAILURE() << c.name << " damaged (" << c.damage << "): " << zpl.size() << " bytes reached the port";
    } else if (c.expectFailure) {
      damaged = "printed";  // the damage may have taken the item that failed it
    } else {
      const SZplJob job = qvtest::CZplLabelReader().Read(zpl);
      const std::string missing = CheckDamagedPrint(c, job);
      damaged = missing.empty() ? "printed whole" : "PRINTED WITH AN ITEM MISSING";
      if (!missing.empty())
        ADD_FAILURE() << c.name << " damaged (" << c.damage << "): " << missing << "\n  printed: " << zpl.substr(0, 3000);
      // The second job of the stream's persistent counters goes on from their file: no value the
      // first printed prints again (unless the damage made one of them another counter).
      const std::string again = PrintedAgain(c, job);
      if (r.code == 0 && !again.empty()) {
        damaged = "PRINTED A SERIAL AGAIN";
        ADD_FAILURE() << c.name << " damaged (" << c.damage << "), printed after the stream as written: " << again
                      << "\n  printed: " << zpl.substr(0, 3000);
      }
    }
    ++outcomes["damaged " + kind + ", " + damaged];
    if (logPath) {
      std::ofstream log(logPath, std::ios::app);
      log << c.name << "\t" << outcome << "\t" << c.damage << "\t" << damaged << "\n";
    }
  }
  std::printf("shard %d of seed %llu: %d cases, each also damaged\n", shard, static_cast<unsigned long long>(seed), cases);
  for (const auto& [outcome, n] : outcomes) std::printf("  %5d  %s\n", n, outcome.c_str());
}

INSTANTIATE_TEST_SUITE_P(Shards, RecordStreamRoundTrip, ::testing::Range(0, kShards));

}  // namespace
