// Counters: definitions from the escape, their text (places, fill, sign), stepping by copies
// with labels per step, wraps and limits, persistent counters continuing through their file in
// the owner's counter folder (refused names, links and other users' files fail the job), the
// plain-file test of application files, the counter field that the next text or barcode takes
// over, the per-page repeat rule, and the counter-font entry check.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "abi/JobErrors.h"
#include "driver/Dev.h"
#include "driver/DrvPrivateDevMode.h"
#include "spool/ClientFile.h"
#include "spool/EscapeRecords.h"
#include "spool/MeasureFont.h"
#include "spool/TextData.h"
#include "tests/support/FontFixture.h"
#include "tests/support/TestSupport.h"

namespace {

struct SPrinted {
  std::u16string text;
  POINT position;
  int digits = -1;  // of the counter data the run carried; -1 without
  int step = 0;
  int perStep = 0;
};

// A base device with one hand-made font whose text runs are recorded.
class CCounterDev : public CDev {
 public:
  explicit CCounterDev(int flags = 0) : CDev(MakeModel(flags), std::make_unique<SPrnProp>(), MakeDevMode()) {
    pFontDatabase = std::make_unique<CFontDatabase>();
    SFontDat* f = qvtest::AddTestFont(*pFontDatabase, u"Mono", 24, 10, 20, kFontKindResident);
    f->FirstChar = 32;
    f->LastChar = 126;
    PrintableSize = SIZE{2000, 2000};
    PrintableRect = RECT{0, 0, 2000, 2000};
    bPageOpen = 1;
  }
  BOOL BuildFontDatabase() override { return TRUE; }
  int MmToDots(int value, int) override { return value / 10; }  // 0.01 mm at 10 dots per mm
  int DeviceLogFontText(STextData* item, const SFontDat*, SMeasureFont*, const char*, LPCWSTR text16, RECT*,
                        int first, int count) override {
    SPrinted p{std::u16string(text16 + first, static_cast<size_t>(count)), item->Glyphs[0].Position};
    if (item->pCounterData) {
      p.digits = item->pCounterData->nDigits;
      p.step = item->pCounterData->nStep;
      p.perStep = item->pCounterData->nPerStep;
    }
    printed.push_back(p);
    return 1;
  }
  std::vector<std::u16string> Texts() const {
    std::vector<std::u16string> out;
    for (const SPrinted& p : printed) out.push_back(p.text);
    return out;
  }
  std::vector<SPrinted> printed;

 private:
  static std::unique_ptr<SModelDescriptor> MakeModel(int flags) {
    auto m = GetModelDescriptor("XX");
    m->dwFlags = flags;
    return m;
  }
  static std::unique_ptr<BYTE[]> MakeDevMode() {
    return std::make_unique<BYTE[]>(static_cast<size_t>(GetModelDescriptor("XX")->nDevModeSize));
  }
};

// A DEFINECOUNTER input with its two names behind the record.
struct SDef {
  int type = COUNTER_PLAIN;
  std::string file, key;
  int digits = 4;
  char fill = '0';
  int start = 1, step = 1, perStep = 1, limit = INT_MAX;
  int wrap = 0;
  int x = 1000, y = 2000;  // 0.01 mm
};
std::vector<BYTE> DefineInput(const SDef& d) {
  std::vector<BYTE> bytes(sizeof(SCounterDefRecord), 0);
  auto put32 = [&](size_t at, int32_t v) { std::memcpy(bytes.data() + at, &v, 4); };
  auto put16 = [&](size_t at, uint16_t v) { std::memcpy(bytes.data() + at, &v, 2); };
  put16(offsetof(SCounterDefRecord, nType), static_cast<uint16_t>(d.type));
  put16(offsetof(SCounterDefRecord, nFileOffset), static_cast<uint16_t>(bytes.size()));
  put16(offsetof(SCounterDefRecord, nKeyOffset), static_cast<uint16_t>(bytes.size() + d.file.size() + 1));
  std::memcpy(bytes.data() + offsetof(SCounterDefRecord, szFaceName), "Mono", 4);
  put32(offsetof(SCounterDefRecord, nCharWidth), 100);
  put32(offsetof(SCounterDefRecord, nCharHeight), 240);
  put32(offsetof(SCounterDefRecord, x), d.x);
  put32(offsetof(SCounterDefRecord, y), d.y);
  put32(offsetof(SCounterDefRecord, nDigits), d.digits);
  bytes[offsetof(SCounterDefRecord, chFill)] = static_cast<BYTE>(d.fill);
  put32(offsetof(SCounterDefRecord, nStart), d.start);
  put32(offsetof(SCounterDefRecord, nStep), d.step);
  put32(offsetof(SCounterDefRecord, nPerStep), d.perStep);
  put16(offsetof(SCounterDefRecord, bWrap), static_cast<uint16_t>(d.wrap));
  put32(offsetof(SCounterDefRecord, nLimit), d.limit);
  bytes.insert(bytes.end(), d.file.begin(), d.file.end());
  bytes.push_back(0);
  bytes.insert(bytes.end(), d.key.begin(), d.key.end());
  bytes.push_back(0);
  return bytes;
}
int Define(CDev& dev, const SDef& d) {
  const auto input = DefineInput(d);
  return dev.Escape(ESCAPE_DEFINECOUNTER, static_cast<DWORD>(input.size()), input.data(), 0, nullptr);
}
// One page end of the counters: numbered, printed, stepped by the copies.
void EndCounterPage(CDev& dev, int copies) {
  DevModePublic(dev.pDevMode.get())->dmCopies = static_cast<short>(copies);
  dev.NumberCounters();
  dev.PrintCounters();
  dev.StepCounters(copies);
}

TEST(Counters, TextPlacesFillAndSign) {
  struct Case {
    int value;
    int digits;
    WCHAR fill;
    const char16_t* expected;
  };
  // A value longer than its places is refused: cut to them it would print a number again.
  const Case cases[] = {
      {-5, 4, u'0', u"-005"}, {-5, 4, u'*', u"**-5"}, {12345, 3, u'0', nullptr}, {7, 3, u'0', u"007"},
      {7, 1, u'0', u"7"},     {12345, 0, u'0', u"12345"}, {INT_MIN, 12, u'0', u"-02147483648"},
      {-10, 2, u'0', nullptr}, {999, 3, u'0', u"999"},
  };
  CCounterDev dev;
  for (const Case& c : cases) {
    SCounterData counter;
    counter.nValue = c.value;
    counter.nDigits = c.digits;
    counter.chFill = c.fill;
    CStringW text;
    EXPECT_EQ(dev.FormatCounter(&counter, text), c.expected ? 1 : 0) << c.value << " in " << c.digits;
    if (c.expected) EXPECT_EQ(text.Str(), std::u16string(c.expected)) << c.value << " in " << c.digits;
  }
  SCounterData wide;
  wide.nValue = 42;
  wide.nDigits = 255;
  wide.chFill = u' ';
  CStringW text;
  ASSERT_EQ(dev.FormatCounter(&wide, text), 1);
  EXPECT_EQ(text.GetLength(), 255);
  EXPECT_EQ(text.Right(2).Str(), u"42");
}

TEST(Counters, SteppingByCopiesWrapsAndLimits) {
  struct Case {
    const char* what;
    int start, step, perStep, wrap, limit, copies;
    std::vector<int> values;  // after each page
    int labelCount;
  };
  const Case cases[] = {
      {"labels per step 3, 7 copies", 1, 1, 3, 0, INT_MAX, 7, {3}, 1},
      {"labels per step 0 steps on every label", 1, 1, 0, 0, INT_MAX, 4, {5}, 0},
      {"rising with wrap", 10, 5, 1, 1, 20, 1, {15, 20, 10, 15}, 0},
      {"rising without wrap passes the limit", 10, 5, 1, 0, 20, 1, {15, 20, 25}, 0},
      {"falling wraps without the flag", 2, -1, 1, 0, 0, 1, {1, 0, 2}, 0},
      {"no copies, no step", 3, 1, 1, 0, INT_MAX, 0, {3}, 0},
      {"negative copies, no step", 3, 1, 1, 0, INT_MAX, -2, {3}, 0},
      {"saturates at the top", INT_MAX - 1, 1000, 1, 0, INT_MAX, 3, {INT_MAX}, 0},
      {"falling past the smallest int returns", INT_MIN + 1, INT_MIN, 1, 0, INT_MIN, 1, {INT_MIN + 1}, 0},
  };
  for (const Case& c : cases) {
    CCounterDev dev;
    SCounterData counter;
    counter.nValue = counter.nRestart = c.start;
    counter.nStep = c.step;
    counter.nPerStep = c.perStep;
    counter.bWrap = c.wrap;
    counter.nLimit = c.limit;
    std::vector<int> values;
    for (size_t page = 0; page < c.values.size(); ++page) {
      dev.StepCounter(&counter, c.copies);
      values.push_back(counter.nValue);
    }
    EXPECT_EQ(values, c.values) << c.what;
    EXPECT_EQ(counter.nLabelCount, c.labelCount) << c.what;
  }
}

TEST(Counters, DefinedCounterPrintsAtItsCornerAndSteps) {
  CCounterDev dev;
  dev.EscapeOrigin = POINT{5, 7};
  SDef d;
  d.start = 9;
  d.perStep = 2;
  ASSERT_EQ(Define(dev, d), 1);
  d.digits = 2;
  d.start = -3;
  d.fill = '#';
  d.x = 0;
  ASSERT_EQ(Define(dev, d), 1);
  ASSERT_EQ(dev.Counters.size(), 2u);
  EXPECT_EQ(dev.Counters[0]->x, 105);
  EXPECT_EQ(dev.Counters[0]->y, 207);

  EndCounterPage(dev, 1);
  ASSERT_EQ(dev.Texts(), (std::vector<std::u16string>{u"0009", u"-3"}));
  EXPECT_EQ(dev.Counters[1]->nNumber, 2);
  // The text hangs from its top left corner: the baseline lies one ascent (20) lower.
  EXPECT_EQ(dev.printed[0].position.x, 105);
  EXPECT_EQ(dev.printed[0].position.y, 227);
  EXPECT_EQ(dev.printed[0].digits, -1) << "a driver counter is plain text";
  // The definitions' own labels per step hold: one of their two labels printed.
  for (const auto& c : dev.Counters) EXPECT_EQ(c->nLabelCount, 1);
  EXPECT_EQ(dev.Counters[0]->nValue, 9);
  EXPECT_EQ(dev.Counters[1]->nValue, -3);
  dev.FreeCounters();
  EXPECT_TRUE(dev.Counters.empty());
}

TEST(Counters, RefusedDefinitionsAndFills) {
  CCounterDev dev;
  // Room for the longest counter: a text is printed whole or not at all.
  dev.PrintableSize = SIZE{4000, 2000};
  dev.PrintableRect = RECT{0, 0, 4000, 2000};
  SDef d;
  d.digits = 100000;
  ASSERT_EQ(Define(dev, d), 1);
  EXPECT_EQ(dev.Counters.back()->nDigits, kMaxCounterDigits);
  // A fill byte above 127 widens to a character the font lacks: the counter is refused, and the
  // counters after it on the page are not printed.
  d.digits = 4;
  d.fill = static_cast<char>(0xB0);
  ASSERT_EQ(Define(dev, d), 1);
  EXPECT_EQ(dev.Counters.back()->chFill, static_cast<WCHAR>(0xFFB0));
  d.fill = '0';
  ASSERT_EQ(Define(dev, d), 1);
  EXPECT_EQ(dev.PrintCounters(), 0);
  EXPECT_EQ(dev.printed.size(), 1u);

  // Inputs shorter than the record or with names outside it change nothing.
  std::vector<BYTE> input = DefineInput(d);
  EXPECT_EQ(dev.Escape(ESCAPE_DEFINECOUNTER, 96, input.data(), 0, nullptr), 0);
  input[offsetof(SCounterDefRecord, nKeyOffset)] = 0xF0;
  EXPECT_EQ(dev.Escape(ESCAPE_DEFINECOUNTER, static_cast<DWORD>(input.size()), input.data(), 0, nullptr), 0);
  EXPECT_EQ(dev.Counters.size(), 3u);
}

// Persistent counters of the job owner "alice", on a system root of the test's own.
class PersistentCounters : public ::testing::Test {
 protected:
  void SetUp() override {
    QvSetSystemRoot(root_.Path());
    ASSERT_EQ(mkdir(Folder().c_str(), 0700) == 0 || errno == EEXIST, true);
  }
  // The user's counter folder, made as the store makes it.
  std::string Folder() const {
    const std::string shared = root_.File("ProgramData/qvdriver/Counters");
    std::filesystem::create_directories(shared);
    chmod(shared.c_str(), 01777);
    return shared + "/alice";
  }
  std::string File(const std::string& name) const { return Folder() + "/" + name; }
  static SDef Persistent(const std::string& file, const std::string& key = "Serial") {
    SDef d;
    d.type = COUNTER_PERSISTENT;
    d.file = file;
    d.key = key;
    d.digits = 3;
    d.start = 1;
    return d;
  }
  // The names in the user's folder.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(Folder())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Every path of the root outside the user's folder, with the contents of its files.
  std::vector<std::string> Outside() const {
    std::vector<std::string> all;
    for (auto it = std::filesystem::recursive_directory_iterator(root_.Path()); it != std::filesystem::end(it); ++it) {
      if (it->path() == Folder()) {
        it.disable_recursion_pending();
        continue;
      }
      const bool file = std::filesystem::is_regular_file(it->symlink_status());
      all.push_back(it->path().string() + (file ? "=" + qvtest::ReadFile(it->path()) : ""));
    }
    std::sort(all.begin(), all.end());
    return all;
  }
  QvSpoolerClientScope client_{u"alice"};
  qvtest::TempDir root_;
};

TEST_F(PersistentCounters, ContinueFromTheFileInTheNextJob) {
  qvtest::WriteFile(File("counters.ini"), "[wamu OLE Counters]\r\nSerial=41\r\n");
  {
    CCounterDev job;
    ASSERT_EQ(Define(job, Persistent("counters.ini")), 1);
    EndCounterPage(job, 1);
    EXPECT_EQ(job.Texts(), std::vector<std::u16string>{u"041"});
  }
  EXPECT_EQ(qvtest::ReadFile(File("counters.ini")), "[wamu OLE Counters]\r\nSerial=42\r\n");
  {
    CCounterDev job;
    ASSERT_EQ(Define(job, Persistent("counters.ini")), 1);
    EndCounterPage(job, 3);
    EXPECT_EQ(job.Texts(), std::vector<std::u16string>{u"042"});
    EXPECT_EQ(job.dwJobError, 0u);
  }
  EXPECT_NE(qvtest::ReadFile(File("counters.ini")).find("Serial=45"), std::string::npos);

  // A missing file leaves the defined start and is made at the step; text after the number is
  // ignored.
  CCounterDev fresh;
  ASSERT_EQ(Define(fresh, Persistent("new.ini")), 1);
  qvtest::WriteFile(File("tail.ini"), "[wamu OLE Counters]\r\nSerial=  -7 pcs\r\n");
  ASSERT_EQ(Define(fresh, Persistent("tail.ini")), 1);
  EndCounterPage(fresh, 1);
  EXPECT_EQ(fresh.Texts(), (std::vector<std::u16string>{u"001", u"-07"}));
  EXPECT_NE(qvtest::ReadFile(File("new.ini")).find("Serial=2"), std::string::npos);
  // A value that is no number (or none an int holds) fails the job and stays as it is: taking
  // the start would print its numbers again (they restarted at 1 and overwrote the file).
  for (const char* value : {"x12", "99999999999", "-", "2147483648"}) {
    SCOPED_TRACE(value);
    const std::string junk = std::string("[wamu OLE Counters]\r\nSerial=") + value + "\r\n";
    qvtest::WriteFile(File("junk.ini"), junk);
    CCounterDev job;
    ASSERT_EQ(Define(job, Persistent("junk.ini")), 1);
    EndCounterPage(job, 1);
    EXPECT_EQ(job.dwJobError, static_cast<DWORD>(QV_ERROR_COUNTER_VALUE));
    EXPECT_TRUE(job.Texts().empty());
    EXPECT_EQ(qvtest::ReadFile(File("junk.ini")), junk);
  }
  // Each value took its file's place whole: no new file is left beside them.
  EXPECT_EQ(Names(), (std::vector<std::string>{"counters.ini", "junk.ini", "new.ini", "tail.ini"}));
}

// A page the printer copies prints a persistent counter as the printer's serial field, one
// value a step as the driver would step it, and the file moves past all copies before the
// page prints; what the printer cannot step so fails the job and leaves the file.
TEST_F(PersistentCounters, APageOfCopiesIsTheSerialFieldThePrinterSteps) {
  struct Case {
    const char* what;
    std::string stored;  // the file's lines after its section line
    int copies, perStep = 1, wrap = 0, limit = INT_MAX;
    char fill = '0';
    const char16_t* text;  // nullptr: the job fails with `error`
    DWORD error;
    std::string storedAfter;
    int digits = 3;  // of the definition
  };
  const Case cases[] = {
      {"three copies", "Serial=41", 3, 1, 0, INT_MAX, '0', u"041", 0, "Serial=44"},
      {"a step begun by an earlier job is skipped", "Serial=5\r\n[wamu OLE Counters Labels]\r\nSerial=1", 4, 2, 0,
       INT_MAX, '0', u"006", 0, "Serial=8"},
      {"one copy keeps its fill", "Serial=5", 1, 1, 0, INT_MAX, '*', u"**5", 0, "Serial=6"},
      {"blanks as fill, shown by the printer as its leading zeros", "Serial=5", 3, 1, 0, INT_MAX, ' ', u"  5", 0,
       "Serial=8"},
      {"another fill", "Serial=5", 2, 1, 0, INT_MAX, '*', nullptr, QV_ERROR_COUNTER_COPIES},
      {"below 0", "Serial=-1", 2, 1, 0, INT_MAX, '0', nullptr, QV_ERROR_COUNTER_COPIES},
      {"a wrap among the copies", "Serial=5", 3, 1, 1, 6, '0', nullptr, QV_ERROR_COUNTER_COPIES},
      {"past its places", "Serial=998", 3, 1, 0, INT_MAX, '0', nullptr, QV_ERROR_COUNTER_OVERFLOW},
      // No places: the field is as wide as the value's text.
      {"digits 0", "Serial=41", 3, 1, 0, INT_MAX, '0', u"41", 0, "Serial=44", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = "[wamu OLE Counters]\r\n" + c.stored + "\r\n";
    qvtest::WriteFile(File("copies.ini"), before);
    CCounterDev job;
    SDef d = Persistent("copies.ini");
    d.perStep = c.perStep;
    d.wrap = c.wrap;
    d.limit = c.limit;
    d.fill = c.fill;
    d.digits = c.digits;
    ASSERT_EQ(Define(job, d), 1);
    EndCounterPage(job, c.copies);
    if (!c.text) {
      EXPECT_EQ(job.dwJobError, c.error);
      EXPECT_TRUE(job.printed.empty());
      EXPECT_EQ(qvtest::ReadFile(File("copies.ini")), before);
      continue;
    }
    EXPECT_EQ(job.dwJobError, 0u);
    ASSERT_EQ(job.Texts(), std::vector<std::u16string>{c.text});
    EXPECT_EQ(job.printed[0].digits, c.copies > 1 ? static_cast<int>(std::u16string(c.text).size()) : -1);
    if (c.copies > 1) EXPECT_EQ(job.printed[0].perStep, c.perStep);
    EXPECT_NE(qvtest::ReadFile(File("copies.ini")).find(c.storedAfter + "\r\n"), std::string::npos);
  }
}

// A job that fails before any of it was written gives its numbers back, unless another job
// moved the counter since; one that printed keeps them taken.
TEST_F(PersistentCounters, AJobThatPrintsNothingGivesItsNumbersBack) {
  const std::string before = "[wamu OLE Counters]\r\nSerial=41\r\n";
  for (const char* then : {"nothing", "another job", "printed", "output failed"}) {
    SCOPED_TRACE(then);
    qvtest::WriteFile(File("back.ini"), before);
    {
      CCounterDev job;
      ASSERT_EQ(Define(job, Persistent("back.ini")), 1);
      EndCounterPage(job, 2);
      ASSERT_EQ(job.Texts(), std::vector<std::u16string>{u"041"});
      ASSERT_NE(qvtest::ReadFile(File("back.ini")).find("Serial=43"), std::string::npos);
      if (std::string(then) == "another job") qvtest::WriteFile(File("back.ini"), "[wamu OLE Counters]\r\nSerial=50\r\n");
      if (std::string(then) == "printed") job.nBytesWritten = 100;
      // A record stream whose document start or end fails marks its output failed, no more.
      if (std::string(then) == "output failed")
        job.bOutputFailed = 1;
      else
        job.FailJob(ERROR_GEN_FAILURE);
    }
    const std::string after = qvtest::ReadFile(File("back.ini"));
    if (std::string(then) == "nothing" || std::string(then) == "output failed") EXPECT_EQ(after, before);
    if (std::string(then) == "another job") EXPECT_NE(after.find("Serial=50"), std::string::npos);
    if (std::string(then) == "printed") EXPECT_NE(after.find("Serial=43"), std::string::npos);
  }
}

TEST_F(PersistentCounters, NamesThatDifferOnlyInCaseAreOneCounter) {
  // serial.ini counts 7 and 8; SERIAL.INI (and Serial.Ini) go on from there, in the same file.
  qvtest::WriteFile(File("serial.ini"), "[wamu OLE Counters]\r\nSerial=7\r\n");
  std::vector<std::u16string> printed;
  for (const char* name : {"serial.ini", "SERIAL.INI", "Serial.Ini"}) {
    CCounterDev job;
    ASSERT_EQ(Define(job, Persistent(name)), 1);
    EndCounterPage(job, 1);
    EXPECT_EQ(job.dwJobError, 0u) << name;
    for (const std::u16string& t : job.Texts()) printed.push_back(t);
  }
  EXPECT_EQ(printed, (std::vector<std::u16string>{u"007", u"008", u"009"}));
  EXPECT_EQ(Names(), std::vector<std::string>{"serial.ini"});
  EXPECT_NE(qvtest::ReadFile(File("serial.ini")).find("Serial=10"), std::string::npos);
  // Of several files that differ only in case, the smallest name by byte order is the one.
  qvtest::WriteFile(File("SERIAL.INI"), "[wamu OLE Counters]\r\nSerial=500\r\n");
  CCounterDev job;
  ASSERT_EQ(Define(job, Persistent("Serial.ini")), 1);
  EndCounterPage(job, 1);
  EXPECT_EQ(job.Texts(), std::vector<std::u16string>{u"500"});
}

// One counter placed twice on a label (the same file and key, in any case: a ticket and its
// stub) prints one value in both places, stepped as its first place steps, and its file moves
// by the labels printed; another key of the file is a counter of its own.
TEST_F(PersistentCounters, ACounterPlacedTwiceOnALabelPrintsOneValue) {
  struct Case {
    const char* what;
    int copies;
    int secondStep;  // the second place's own step (its first place's is 1)
    std::vector<std::u16string> texts;
    std::string storedAfter;
  };
  const Case cases[] = {
      {"one copy", 1, 1, {u"005", u"005", u"001"}, "Serial=6"},
      {"three copies the printer steps", 3, 1, {u"005", u"005", u"001"}, "Serial=8"},
      {"a second place that steps otherwise", 3, 5, {u"005", u"005", u"001"}, "Serial=8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qvtest::WriteFile(File("twice.ini"), "[wamu OLE Counters]\r\nSerial=5\r\n");
    CCounterDev job;
    ASSERT_EQ(Define(job, Persistent("twice.ini")), 1);
    SDef stub = Persistent("TWICE.INI", "serial");
    stub.step = c.secondStep;
    stub.y = 5000;
    ASSERT_EQ(Define(job, stub), 1);
    ASSERT_EQ(Define(job, Persistent("twice.ini", "Other")), 1);
    EndCounterPage(job, c.copies);
    EXPECT_EQ(job.dwJobError, 0u);
    ASSERT_EQ(job.Texts(), c.texts);
    if (c.copies > 1) EXPECT_EQ(job.printed[1].step, job.printed[0].step);
    const std::string after = qvtest::ReadFile(File("twice.ini"));
    EXPECT_NE(after.find(c.storedAfter + "\r\n"), std::string::npos) << after;
    EXPECT_NE(after.find("Other=" + std::to_string(1 + c.copies) + "\r\n"), std::string::npos) << after;
  }
}

// A counter at the end of what it can count: the largest int prints once its file can hold the
// value after it, and then the job fails as one past its places does, its file left; a counter
// whose fill cannot print (a control character, one its font lacks) fails the job too, where a
// fill byte of 0 is the record's default "0".
TEST_F(PersistentCounters, CountersAtTheirLimitsAndFillsThatCannotPrint) {
  const std::string top = "[wamu OLE Counters]\r\nSerial=2147483646\r\n";
  qvtest::WriteFile(File("top.ini"), top);
  SDef d = Persistent("top.ini");
  d.digits = 10;
  std::vector<std::u16string> printed;
  std::vector<DWORD> errors;
  for (int jobs = 0; jobs < 3; ++jobs) {
    CCounterDev job;
    ASSERT_EQ(Define(job, d), 1);
    EndCounterPage(job, 1);
    for (const std::u16string& t : job.Texts()) printed.push_back(t);
    errors.push_back(job.dwJobError);
  }
  EXPECT_EQ(printed, std::vector<std::u16string>{u"2147483646"});
  EXPECT_EQ(errors, (std::vector<DWORD>{0, QV_ERROR_COUNTER_OVERFLOW, QV_ERROR_COUNTER_OVERFLOW}));
  EXPECT_NE(qvtest::ReadFile(File("top.ini")).find("Serial=2147483647\r\n"), std::string::npos);

  struct Fill {
    const char* what;
    char fill;
    const char* face;
    const char16_t* text;  // nullptr: the job fails, its counters file left
  };
  const Fill fills[] = {
      {"fill byte 0", '\0', "Mono", u"007"}, {"fill byte 1", '\1', "Mono", nullptr},
      {"a tab", '\t', "Mono", nullptr},       {"above the font", static_cast<char>(0xB0), "Mono", nullptr},
      {"blank", ' ', "Mono", u"  7"},
  };
  for (const Fill& f : fills) {
    SCOPED_TRACE(f.what);
    const std::string before = "[wamu OLE Counters]\r\nSerial=7\r\n";
    qvtest::WriteFile(File("fill.ini"), before);
    CCounterDev job;
    SDef p = Persistent("fill.ini");
    p.fill = f.fill;
    std::vector<BYTE> input = DefineInput(p);
    std::memset(input.data() + offsetof(SCounterDefRecord, szFaceName), 0, 32);
    std::memcpy(input.data() + offsetof(SCounterDefRecord, szFaceName), f.face, std::strlen(f.face));
    ASSERT_EQ(job.Escape(ESCAPE_DEFINECOUNTER, static_cast<DWORD>(input.size()), input.data(), 0, nullptr), 1);
    // A plain counter after it on the page.
    ASSERT_EQ(Define(job, SDef{}), 1);
    EndCounterPage(job, 1);
    if (!f.text) {
      EXPECT_EQ(job.dwJobError, static_cast<DWORD>(QV_ERROR_COUNTER_UNPRINTABLE));
      EXPECT_TRUE(job.Texts().empty());
      continue;
    }
    EXPECT_EQ(job.dwJobError, 0u);
    EXPECT_EQ(job.Texts(), (std::vector<std::u16string>{f.text, u"0001"}));
  }
}

// A job of many pages takes its labels in blocks that grow as it prints, moving its counters
// file a few times (1, then 3 labels, then 7 ...), and at its end gives back what it did not
// print, unless another job moved the counter since: that job's numbers lie after the block,
// and the block's rest is skipped, never printed twice.
TEST_F(PersistentCounters, AJobTakesItsLabelsInGrowingBlocksAndGivesTheRestBack) {
  auto stored = [&] {
    const std::string text = qvtest::ReadFile(File("blocks.ini"));
    const size_t at = text.find("Serial=");
    return at == std::string::npos ? -1 : std::stoi(text.substr(at + 7));
  };
  auto page = [&](CCounterDev& job) {
    job.FreeCounters();
    job.printed.clear();
    EXPECT_EQ(Define(job, Persistent("blocks.ini")), 1);
    EndCounterPage(job, 1);
    EXPECT_EQ(job.dwJobError, 0u);
    return job.Texts().empty() ? std::u16string() : job.Texts()[0];
  };
  for (const bool another : {false, true}) {
    SCOPED_TRACE(another ? "another job on the counter" : "alone");
    qvtest::WriteFile(File("blocks.ini"), "[wamu OLE Counters]\r\nSerial=1\r\n");
    CCounterDev job;
    std::vector<std::u16string> printed;
    std::vector<int> file;
    for (int i = 0; i < 6; ++i) {
      printed.push_back(page(job));
      file.push_back(stored());
    }
    EXPECT_EQ(file, (std::vector<int>{2, 5, 5, 5, 12, 12}));
    if (another) {
      CCounterDev other;
      EXPECT_EQ(page(other), u"012");
      EXPECT_EQ(other.SyncCounters(), 1);
      printed.push_back(page(job));
    }
    EXPECT_EQ(job.SyncCounters(), 1);
    job.nBytesWritten = 1;
    const std::vector<std::u16string> mine = {u"001", u"002", u"003", u"004", u"005", u"006"};
    std::vector<std::u16string> expected = mine;
    if (another) expected.push_back(u"007");
    EXPECT_EQ(printed, expected);
    EXPECT_EQ(stored(), another ? 13 : 7);
  }
}

// A counter names its file only by a plain name in the owner's folder; names that reach out of
// it, links, things that are no regular file and files of another user are refused, the job
// fails with the reason before its page prints, and nothing outside the folder changes.
TEST_F(PersistentCounters, RefusedFilesFailTheJobAndNothingOutsideChanges) {
  const bool root = geteuid() == 0;
  const std::string outside = root_.File("outside.ini");
  const std::string kept = "[wamu OLE Counters]\nSerial=7\n";
  qvtest::WriteFile(outside, kept);
  ASSERT_EQ(symlink(outside.c_str(), File("link.ini").c_str()), 0);
  ASSERT_EQ(link(outside.c_str(), File("hard.ini").c_str()), 0);
  ASSERT_EQ(mkdir(File("folder.ini").c_str(), 0700), 0);
  ASSERT_EQ(mkfifo(File("fifo.ini").c_str(), 0600), 0);
  qvtest::WriteFile(File("other.ini"), kept);
  if (root) ASSERT_EQ(chown(File("other.ini").c_str(), 65534, 65534), 0);
  qvtest::WriteFile(File("readonly.ini"), kept);
  chmod(File("readonly.ini").c_str(), 0444);
  qvtest::WriteFile(File("big.ini"), std::string(70 * 1024, ';'));
  const std::string outsideName = "..\\..\\..\\..\\outside.ini";
  const std::vector<std::string> outsideBefore = Outside();
  struct Case {
    std::string file, key;
    DWORD error;
    bool needsRoot = false;
  } cases[] = {
      {outsideName, "Serial", QV_ERROR_COUNTER_NAME},
      {"../outside.ini", "Serial", QV_ERROR_COUNTER_NAME},
      {"Z:\\" + outside.substr(1), "Serial", QV_ERROR_COUNTER_NAME},
      {"C:outside.ini", "Serial", QV_ERROR_COUNTER_NAME},
      {"..", "Serial", QV_ERROR_COUNTER_NAME},
      {".hidden", "Serial", QV_ERROR_COUNTER_NAME},
      {"", "Serial", QV_ERROR_COUNTER_NAME},
      {"counters.ini", "a=b", QV_ERROR_COUNTER_NAME},
      {"counters.ini", "", QV_ERROR_COUNTER_NAME},
      {"counters.ini", "[Serial]", QV_ERROR_COUNTER_NAME},
      {"counters.ini", " Serial", QV_ERROR_COUNTER_NAME},
      {"link.ini", "Serial", QV_ERROR_COUNTER_FILE},
      {"hard.ini", "Serial", QV_ERROR_COUNTER_FILE},
      {"folder.ini", "Serial", QV_ERROR_COUNTER_FILE},
      {"fifo.ini", "Serial", QV_ERROR_COUNTER_FILE},
      {"big.ini", "Serial", QV_ERROR_COUNTER_FILE},
      {"other.ini", "Serial", QV_ERROR_COUNTER_FILE, true},
      {"readonly.ini", "Serial", QV_ERROR_COUNTER_READ_ONLY},  // the owner's right holds for root too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " / " + c.key);
    if (c.needsRoot && !root) continue;
    CCounterDev job;
    EXPECT_EQ(Define(job, Persistent(c.file, c.key)), 0);
    EXPECT_EQ(job.dwJobError, c.error);
    EXPECT_EQ(job.bOutputFailed, 1);
    EXPECT_TRUE(job.Counters.empty());
    // The page of a failed job is not printed.
    job.dwJobError = c.error;
    EXPECT_EQ(job.EndPage(), 0);
    EXPECT_TRUE(job.printed.empty());
  }
  EXPECT_EQ(qvtest::ReadFile(outside), kept);
  EXPECT_EQ(qvtest::ReadFile(File("other.ini")), kept);
  EXPECT_EQ(qvtest::ReadFile(File("readonly.ini")), kept);
  EXPECT_EQ(Outside(), outsideBefore);
  EXPECT_EQ(Names(), (std::vector<std::string>{"big.ini", "fifo.ini", "folder.ini", "hard.ini", "link.ini", "other.ini",
                                               "readonly.ini"}));
  if (!root) GTEST_SKIP() << "another user's file needs root to make";
}

// The folder itself must be the user's own: a link in its place or one another user made is
// refused, and so is a shared folder where anyone could take it away.
TEST_F(PersistentCounters, AFolderThatIsNotTheUsersOwnIsRefused) {
  const std::string elsewhere = root_.File("elsewhere");
  ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
  const std::string shared = root_.File("ProgramData/qvdriver/Counters");
  ASSERT_EQ(symlink(elsewhere.c_str(), (shared + "/bob").c_str()), 0);
  ASSERT_EQ(mkdir((shared + "/carol").c_str(), 0777), 0);
  chmod((shared + "/carol").c_str(), 0777);
  for (const char16_t* user : {u"bob", u"carol"}) {
    QvSpoolerClientScope client(user);
    CCounterDev job;
    EXPECT_EQ(Define(job, Persistent("counters.ini")), 0);
    EXPECT_EQ(job.dwJobError, QV_ERROR_COUNTER_FILE);
  }
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
  chmod(shared.c_str(), 0777);  // without the sticky bit
  CCounterDev job;
  EXPECT_EQ(Define(job, Persistent("counters.ini")), 0);
  EXPECT_EQ(job.dwJobError, QV_ERROR_COUNTER_FILE);
}

// A value that cannot be stored fails the job before its page prints, so that no number prints
// twice (the folder's owner right counts for root too).
TEST_F(PersistentCounters, AValueThatCannotBeStoredFailsTheJob) {
  CCounterDev job;
  ASSERT_EQ(Define(job, Persistent("counters.ini")), 1);
  chmod(Folder().c_str(), 0500);
  job.NumberCounters();
  EXPECT_EQ(job.PrintCounters(), 0);
  chmod(Folder().c_str(), 0700);
  EXPECT_EQ(job.dwJobError, QV_ERROR_COUNTER_READ_ONLY);
  EXPECT_TRUE(job.printed.empty());
}

// Application files (the text-escape fields file) are plain files only.
TEST(ClientFiles, OnlyPlainFilesAreTouched) {
  qvtest::TempDir dir;
  const auto path = [&](const std::string& name) { return QvPathFromLinux(dir.File(name)); };
  mkdir(dir.File("folder.ini").c_str(), 0755);
  const CStringW refused[] = {path("folder.ini"), CStringW(u"Z:\\dev\\null"), path("NUL"), path("com1.ini"),
                              CStringW(u"\\\\.\\C:\\x.ini"), path("missing\\counters.ini"), CStringW()};
  for (const CStringW& p : refused) EXPECT_FALSE(IsPlainClientFile(p.GetString(), TRUE)) << p.ToAnsi();
  EXPECT_TRUE(IsPlainClientFile(path("new.ini").GetString(), TRUE));
  EXPECT_FALSE(IsPlainClientFile(path("new.ini").GetString(), FALSE));
}

TEST(ClientIdentity, FilesAreOpenedAsTheJobsOwnerInsideAPrinterBracket) {
  QvSpoolerClientScope client(u"alice");
  CCounterDev dev;
  dev.hRevertToken = RevertToPrinterSelf();  // as a printer-data bracket leaves the thread
  ASSERT_TRUE(dev.hRevertToken);
  ASSERT_EQ(QvThreadUser(), QV_PRINTER_SELF_USER);
  {
    CClientIdentityScope owner(dev);
    EXPECT_EQ(QvThreadUser(), u"alice");
  }
  EXPECT_EQ(QvThreadUser(), QV_PRINTER_SELF_USER);
  ASSERT_TRUE(dev.hRevertToken);
  ImpersonatePrinterClient(dev.hRevertToken);
  dev.hRevertToken = nullptr;
  EXPECT_EQ(QvThreadUser(), u"alice");
  // Outside a bracket nothing changes.
  CClientIdentityScope none(dev);
  EXPECT_EQ(QvThreadUser(), u"alice");
}

SCounterField Field(int digits, int repeat, int increment) {
  SCounterField f = {};
  f.nDigits = static_cast<int16_t>(digits);
  f.nRepeat = static_cast<int16_t>(repeat);
  f.nIncrement = increment;
  return f;
}
std::vector<BYTE> FieldInput(const SCounterField& f) {
  std::vector<BYTE> b(sizeof(f));
  std::memcpy(b.data(), &f, sizeof(f));
  return b;
}

TEST(CounterField, NextTextTakesItOverOnce) {
  CCounterDev dev;
  const auto input = FieldInput(Field(4, 2, 5));
  ASSERT_EQ(dev.Escape(ESCAPE_SETCOUNTERFIELD, static_cast<DWORD>(input.size()), input.data(), 0, nullptr), 1);
  EXPECT_EQ(dev.bCounterFieldPending, 1);
  dev.SelectDateFont(SPendingDateFont{u"dd", 0, 0});

  STextData item;
  LOGFONTW lf = {};
  lstrcpynW(lf.lfFaceName, u"Mono", LF_FACESIZE);
  ASSERT_TRUE(dev.ChooseDeviceFont(&item, &lf));
  dev.SetTextGlyphs(&item, u"0001", 4, POINT{50, 50});
  EXPECT_EQ(dev.OutputText(&item), 1);
  ASSERT_EQ(dev.printed.size(), 1u);
  EXPECT_EQ(dev.printed[0].digits, 4);
  EXPECT_EQ(dev.printed[0].perStep, 2);
  EXPECT_EQ(dev.printed[0].step, 5);
  EXPECT_EQ(item.pCounterData, nullptr) << "the counter record lived for the call";
  EXPECT_EQ(dev.bCounterFieldPending, 0);
  EXPECT_EQ(dev.bDateFontPending, 0);

  dev.SetTextGlyphs(&item, u"0001", 4, POINT{50, 80});
  dev.OutputText(&item);
  EXPECT_EQ(dev.printed[1].digits, -1) << "the next text is plain";

  // A suppressed item leaves the field pending for the next one.
  const SCounterField again = Field(4, 2, 5);
  dev.SetPendingCounter(&again);
  dev.SuppressOutput();
  dev.OutputText(&item);
  EXPECT_EQ(dev.bCounterFieldPending, 1);
}

TEST(CounterField, OneRepeatCountPerPageOnModelsThatAskForIt) {
  const SCounterField three = Field(4, 3, 1), two = Field(4, 2, 1);
  CCounterDev strict(0x10);
  EXPECT_EQ(strict.SetPendingCounter(&three), 1);
  // The printer would step both serials after three labels: the job fails.
  EXPECT_EQ(strict.SetPendingCounter(&two), 0);
  EXPECT_EQ(strict.dwJobError, static_cast<DWORD>(QV_ERROR_COUNTER_REPEAT));
  EXPECT_EQ(strict.PendingCounterField.nRepeat, 3);
  EXPECT_EQ(strict.SetPendingCounter(&three), 1);
  CCounterDev lenient;
  EXPECT_EQ(lenient.SetPendingCounter(&three), 1);
  EXPECT_EQ(lenient.SetPendingCounter(&two), 1);
  // A new page forgets the repeat count.
  strict.bPageOpen = 0;
  strict.StartPage();
  EXPECT_EQ(strict.SetPendingCounter(&two), 1);
}

TEST(CounterFonts, EntriesAreClampedToTheModel) {
  CCounterDev dev;
  dev.pModel->nMaxCounterIncrement = 100;
  dev.pModel->nMaxCounterDecrement = 50;
  dev.pModel->nMaxCounterRepeat = 9;
  struct Case {
    int increment, repeat;
    int changed, expectedIncrement, expectedRepeat;
  };
  const Case cases[] = {
      {5, 2, 0, 5, 2},     {500, 2, 1, 100, 2}, {-80, 2, 1, -50, 2},
      {5, 0, 1, 5, 1},     {5, 10, 1, 5, 9},    {5, -1, 1, 5, 9},  // -1 is above 9 unsigned
  };
  for (const Case& c : cases) {
    SPrnCounterFont entry = {};
    entry.nIncrement = c.increment;
    entry.nRepeat = c.repeat;
    EXPECT_EQ(dev.ValidateCounterFont(entry), c.changed) << c.increment << "/" << c.repeat;
    EXPECT_EQ(entry.nIncrement, c.expectedIncrement);
    EXPECT_EQ(entry.nRepeat, c.expectedRepeat);
  }

  dev.pModel->dwFlags = 0x12345;
  dev.pModel->nCounterParam = 0x1FF;
  dev.pModel->nCounterCapacity = 0x10002;
  BYTE caps[22];
  std::memset(caps, 0xEE, sizeof(caps));
  ASSERT_EQ(dev.GetCounterCaps(caps), 1);
  const BYTE expected[22] = {0x45, 0x23, 0xFF, 50, 0, 0, 0, 100, 0, 0, 0, 9, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(caps, expected, sizeof(caps)), 0);
}

}  // namespace
