// Counter and date items of label descriptions: what they parse to and refuse, and a job of
// five copies with a counter the driver steps through its counters file, printed by qvprint
// through the spooler, the driver and the printer-language engine; a second job goes on.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "modules/grx/GrxError.h"
#include "modules/grx/LabelDescription.h"
#include "modules/grx/RecordWriter.h"
#include "tests/support/InstalledRoot.h"
#include "tests/support/QvprintRun.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TestSupport.h"

namespace {

std::string Label(const std::string& item, int copies = 1) {
  return R"({"width_mm": 50, "height_mm": 30, "copies": )" + std::to_string(copies) + R"(, "items": [)" + item + "]}";
}
grx::CLabelDescription Parse(const std::string& json) {
  return grx::CLabelDescription::Parse(json, [](const std::string&) { return std::vector<uint8_t>(); });
}
const std::string kPlace = R"("font": "ZPL 0", "x_mm": 5, "y_mm": 5, "height_mm": 4, )";

TEST(LabelCounterItems, ParseAndRefuse) {
  const auto printer = Parse(Label("{\"kind\": \"counter\", " + kPlace + R"("start": 7, "digits": 4, "step": 2})"));
  const auto& counter = dynamic_cast<const grx::CCounterItem&>(*printer.GetItems().at(0));
  EXPECT_EQ(counter.StartText(), u"0007");
  EXPECT_FALSE(counter.VariesPerCopy()) << "the printer counts: one page serves every copy";

  const auto driver = Parse(Label("{\"kind\": \"counter\", " + kPlace +
                                  R"("stepped_by": "driver", "file": "c.ini", "key": "Serial", "fill": "*"})"));
  const auto& stepped = dynamic_cast<const grx::CCounterItem&>(*driver.GetItems().at(0));
  EXPECT_TRUE(stepped.VariesPerCopy());
  grx::SRenderOptions o;
  // A counter the driver steps prints in a device font of its face, which the printer must have.
  const grx::CPageGeometry page(400, 240, 203, 203);
  EXPECT_THROW(stepped.BuildDefinition(o, page), grx::CGrxError);
  o.DeviceFonts.push_back(grx::SDeviceFont{u"ZPL 0"});
  const std::vector<uint8_t> def = stepped.BuildDefinition(o, page);
  ASSERT_EQ(def.size(), 97u + 6 + 7);
  EXPECT_EQ(std::string(def.begin() + 97, def.end()), std::string("c.ini\0Serial\0", 13));
  EXPECT_EQ(def[78], '*');

  const auto date = Parse(Label("{\"kind\": \"date\", " + kPlace + R"("date_font": "Best before"})"));
  EXPECT_EQ(dynamic_cast<const grx::CTextItem&>(*date.GetItems().at(0)).GetText(), u"@DATE@Best before");

  const std::string refused[] = {
      "{\"kind\": \"counter\", " + kPlace + R"("digits": 10})",
      "{\"kind\": \"counter\", " + kPlace + R"("fill": "00"})",
      "{\"kind\": \"counter\", " + kPlace + R"("labels_per_step": 0})",
      "{\"kind\": \"counter\", " + kPlace + R"("stepped_by": "driver", "key": "k"})",
      "{\"kind\": \"counter\", " + kPlace + R"("stepped_by": "driver", "file": "f", "key": "\u00e9"})",
      "{\"kind\": \"counter\", " + kPlace + R"("wrap": true})",
      "{\"kind\": \"date\", " + kPlace + R"("date_font": ""})",
      "{\"kind\": \"date\", " + kPlace + "}",
  };
  for (const std::string& item : refused) EXPECT_THROW(Parse(Label(item)), grx::CGrxError) << item;
}

class LabelCounterJob : public ::testing::Test {
 protected:
  int Qvprint(std::vector<std::string> args) {
    args.insert(args.begin(), {QV_BINARY_DIR "/bin/qvprint", "--root", dir_.File("root")});
    return qvtest::RunProgramLogged(args, dir_.File("qvprint.log")).ExitCode();
  }
  std::string Log() { return qvtest::ReadFile(dir_.File("qvprint.log")); }
  // A label of a counter the driver steps in that counters file.
  static std::string CounterLabel(const std::string& file, int copies) {
    return Label("{\"kind\": \"counter\", " + kPlace + R"("digits": 4, "stepped_by": "driver", "file": ")" + file +
                     R"(", "key": "Serial"})",
                 copies);
  }
  // The counter folder of the user running the test, made as the driver makes it.
  std::string UserFolder() const {
    const std::string shared = dir_.File("root/ProgramData/qvdriver/Counters");
    std::filesystem::create_directories(shared);
    chmod(shared.c_str(), 01777);
    const passwd* user = getpwuid(geteuid());
    const std::string folder = shared + "/" + (user ? user->pw_name : "user");
    mkdir(folder.c_str(), 0700);
    return folder;
  }
  // What each label of a job prints in its text fields, read as the printer reads the
  // language: per format, the ^PQ quantity of labels; a ^SN field counts from its start by its
  // step, one step after as many labels as ^PQ's replicates, in the start's places (zeros
  // before, or blanks where it says N); a ^FD field is its text. Keyed by the fields'
  // baselines, top first.
  static std::vector<std::vector<std::string>> LabelTexts(const std::string& zpl) {
    std::map<int, std::vector<std::string>> byLine;
    for (size_t at = 0; (at = zpl.find("^XA", at)) != std::string::npos;) {
      const size_t end = zpl.find("^XZ", at);
      const std::string format = zpl.substr(at, end == std::string::npos ? std::string::npos : end - at);
      at = end == std::string::npos ? zpl.size() : end;
      struct SField {
        int y;
        bool serial;
        std::string text;
        long long step;
        bool zeros;
      };
      std::vector<SField> fields;
      std::istringstream lines(format);
      const std::regex serial(R"(^\^FT\d+,(\d+).*\^SN(-?\d+),(-?\d+),([YN])\^FS$)"), text(R"(^\^FT\d+,(\d+).*?\^FD([^^]*)\^FS$)");
      std::smatch m;
      for (std::string line; std::getline(lines, line);) {
        if (std::regex_match(line, m, serial))
          fields.push_back({std::stoi(m[1]), true, m[2], std::stoll(m[3]), m[4] == "Y"});
        else if (std::regex_match(line, m, text))
          fields.push_back({std::stoi(m[1]), false, m[2], 0, true});
      }
      long long quantity = 1, replicates = 1;
      if (std::regex_search(format, m, std::regex(R"(\^PQ(\d+),\d+,(\d+),Y)"))) {
        quantity = std::stoll(m[1]);
        replicates = std::max(1LL, std::stoll(m[2]));
      }
      for (long long label = 0; label < quantity; ++label)
        for (const SField& f : fields) {
          std::string shown = f.text;
          if (f.serial) {
            const long long value = std::stoll(f.text) + f.step * (label / replicates);
            shown = std::to_string(value);
            if (value >= 0 && shown.size() < f.text.size()) shown.insert(0, f.text.size() - shown.size(), f.zeros ? '0' : ' ');
          }
          byLine[f.y].push_back(shown);
        }
    }
    std::vector<std::vector<std::string>> out;
    for (auto& [y, texts] : byLine) out.push_back(texts);
    return out;
  }
  // A printer on a file port in a root installed as `qvprint install` installs it.
  void InstallPrinter(const std::string& port) {
    std::string why;
    ASSERT_TRUE(qvtest::CopyInstalledRoot(dir_.File("root"), &why)) << why;
    ASSERT_EQ(Qvprint({"add-printer", "Labels", "--port", "file:" + port}), 0) << Log();
  }
  qvtest::TempDir dir_;
};

// A counter item of a 50 x 30 mm label at the height y (mm), with its settings.
std::string CounterAt(int y, const std::string& settings) {
  return R"({"kind": "counter", "font": "ZPL 0", "x_mm": 5, "height_mm": 4, "y_mm": )" + std::to_string(y) + ", " +
         settings + "}";
}
const std::string kDriver = R"("stepped_by": "driver", "file": "serials.ini", "key": "Lot", )";
// A text in ZPL 0 of a 50 x 30 mm label at the height y (mm).
std::string TextAt(int y, const std::string& text) {
  return R"({"kind": "text", "font": "ZPL 0", "x_mm": 5, "height_mm": 4, "y_mm": )" + std::to_string(y) + R"(, "text": ")" +
         text + "\"}";
}

// Every way a serial is made (stepped by the driver, by the printer, both on one label), over
// copies, labels per step, digits, fill and restart: each label of the job, read back from
// what reached the printer, carries the number its counter gives it, and the counters file
// goes on from there in the next job. (Printer serials beside a driver counter printed their
// start on every copy; labels per step above 1 never stepped; two printer serials took one
// labels-per-step; a falling counter without a limit returned to its start at every label.)
TEST_F(LabelCounterJob, EverySerialOfEveryLabelIsItsOwn) {
  const std::string port = dir_.File("serials.prn");
  InstallPrinter(port);
  const std::string counters = UserFolder() + "/serials.ini";
  using Labels = std::vector<std::vector<std::string>>;
  struct SCase {
    const char* name;
    std::string items;
    int copies;
    std::string stored;  // the counters file before the job; empty for none
    Labels labels;       // per counter, top first: each label's text
    std::string storedAfter;
    int nextCopies = 0;  // a second job of that many copies, and its labels
    Labels next = {};
  };
  const SCase cases[] = {
      {"driver, from its file", CounterAt(5, kDriver + R"("digits": 4)"), 5, "41",
       {{"0041", "0042", "0043", "0044", "0045"}}, "Lot=46", 2, {{"0046", "0047"}}},
      {"driver, three labels a step", CounterAt(5, kDriver + R"("digits": 2, "labels_per_step": 3)"), 7, "",
       {{"01", "01", "01", "02", "02", "02", "03"}}, "Lot=3", 4, {{"03", "03", "04", "04"}}},
      {"driver, up to its last digits", CounterAt(5, kDriver + R"("digits": 4, "step": 2)"), 3, "9994",
       {{"9994", "9996", "9998"}}, "Lot=10000"},
      {"driver, wrapping at its limit", CounterAt(5, kDriver + R"("digits": 2, "start": 10, "step": 5, "limit": 20, "wrap": true)"),
       5, "", {{"10", "15", "20", "10", "15"}}, "Lot=20"},
      {"driver, falling without a limit", CounterAt(5, kDriver + R"("start": 3, "step": -1)"), 3, "", {{"3", "2", "1"}},
       "Lot=0"},
      {"driver, another fill", CounterAt(5, kDriver + R"("digits": 3, "fill": "*")"), 2, "", {{"**1", "**2"}}, "Lot=3"},
      // One counter placed twice (a ticket and its stub): both places carry one value, and the
      // file moves by the labels (it printed 1 and 2 on one label, and moved by two a label).
      {"driver, one counter placed twice", CounterAt(5, kDriver + R"("digits": 4)") + ", " + CounterAt(15, kDriver + R"("digits": 4)"),
       3, "5", {{"0005", "0006", "0007"}, {"0005", "0006", "0007"}}, "Lot=8", 1, {{"0008"}, {"0008"}}},
      {"driver, one counter placed twice, a page a copy",
       CounterAt(5, kDriver + R"("digits": 3, "fill": "*")") + ", " + CounterAt(15, kDriver + R"("digits": 2, "fill": "*")"), 2,
       "", {{"**1", "**2"}, {"*1", "*2"}}, "Lot=3"},
      {"driver, blanks as fill, one page of copies", CounterAt(5, kDriver + R"("digits": 3, "fill": " ")"), 4, "8",
       {{"  8", "  9", " 10", " 11"}}, "Lot=12", 2, {{" 12", " 13"}}},
      {"printer, two labels a step", CounterAt(5, R"("digits": 3, "start": 7, "labels_per_step": 2)"), 5, "",
       {{"007", "007", "008", "008", "009"}}, ""},
      {"printer, blanks as fill, growing into them", CounterAt(5, R"("digits": 3, "start": 8, "fill": " ")"), 4, "",
       {{"  8", "  9", " 10", " 11"}}, ""},
      {"printer, blanks as fill, falling", CounterAt(5, R"("digits": 4, "start": 10, "step": -1, "fill": " ")"), 2, "",
       {{"  10", "   9"}}, ""},
      {"printer, blanks as fill, falling from its full width",
       CounterAt(5, R"("digits": 2, "start": 13, "step": -3, "fill": " ")"), 5, "", {{"13", "10", " 7", " 4", " 1"}}, ""},
      {"printer beside driver",
       CounterAt(5, R"("digits": 4, "start": 100)") + ", " + CounterAt(15, kDriver + R"("digits": 4)"), 3, "",
       {{"0100", "0101", "0102"}, {"0001", "0002", "0003"}}, "Lot=4"},
      {"printer beside driver, three labels a step",
       CounterAt(5, R"("digits": 2, "start": 1, "labels_per_step": 3)") + ", " +
           CounterAt(15, kDriver + R"("digits": 2, "labels_per_step": 2)"),
       4, "", {{"01", "01", "01", "02"}, {"01", "01", "02", "02"}}, "Lot=3"},
      {"two printer serials, their own labels a step",
       CounterAt(5, R"("digits": 2, "start": 10, "step": -2, "labels_per_step": 2)") + ", " +
           CounterAt(15, R"("digits": 2, "start": 10, "step": -2)"),
       4, "", {{"10", "10", "08", "08"}, {"10", "08", "06", "04"}}, ""},
      {"two printer serials, their own labels a step, one copy",
       CounterAt(5, R"("digits": 2, "start": 29, "labels_per_step": 3)") + ", " + CounterAt(15, R"("digits": 3, "start": 417)"),
       1, "", {{"29"}, {"417"}}, ""},
      // A text behind the driver's counter prefix is a printer serial too (it printed its start
      // on every page a copy; beside a serial of other labels a step the job failed).
      {"a counter-prefix text beside a driver counter of three labels a step",
       CounterAt(5, kDriver + R"("digits": 2, "labels_per_step": 3)") + ", " + TextAt(15, "@CNT2;1@0045"), 4, "",
       {{"01", "01", "01", "02"}, {"0045", "0047", "0049", "0051"}}, "Lot=2"},
      {"a counter-prefix text beside a printer serial of three labels a step",
       CounterAt(5, R"("digits": 2, "start": 1, "labels_per_step": 3)") + ", " + TextAt(15, "@CNT-1;2@ 10"), 4, "",
       {{"01", "01", "01", "02"}, {" 10", " 10", "  9", "  9"}}, ""},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(counters);
    if (!c.stored.empty()) qvtest::WriteFile(counters, "[wamu OLE Counters]\r\nLot=" + c.stored + "\r\n");
    qvtest::WriteFile(dir_.File("label.json"), Label(c.items, c.copies));
    std::filesystem::remove(port);
    ASSERT_EQ(Qvprint({"label", "Labels", dir_.File("label.json")}), 0) << Log();
    EXPECT_EQ(LabelTexts(qvtest::ReadFile(port)), c.labels) << qvtest::ReadFile(port);
    if (!c.storedAfter.empty()) EXPECT_NE(qvtest::ReadFile(counters).find(c.storedAfter + "\r\n"), std::string::npos);
    if (c.nextCopies == 0) continue;
    std::filesystem::remove(port);
    ASSERT_EQ(Qvprint({"label", "Labels", dir_.File("label.json"), "--copies", std::to_string(c.nextCopies)}), 0) << Log();
    EXPECT_EQ(LabelTexts(qvtest::ReadFile(port)), c.next) << qvtest::ReadFile(port);
  }
}

// A serial that would not print as its counter says fails the job before a label reaches the
// printer, naming the counter, and leaves its counters file as it was: a value that is no
// number (it restarted the numbers and overwrote the file), one that outgrows its digits (it
// printed its leftmost digits: 9998 9999 1000 1000); a printer serial that outgrows them is
// refused with the label.
TEST_F(LabelCounterJob, ASerialThatCannotPrintAsItsCounterSaysFailsTheJob) {
  const std::string port = dir_.File("refused.prn");
  InstallPrinter(port);
  const std::string counters = UserFolder() + "/serials.ini";
  struct SCase {
    const char* name;
    std::string item;
    int copies;
    std::string stored;
    int exit;
    std::string message;
  };
  const SCase cases[] = {
      {"no number", CounterAt(5, kDriver + R"("digits": 4)"), 2, "abc", 5, "holds a value that is no number"},
      {"no int", CounterAt(5, kDriver + R"("digits": 4)"), 2, "99999999999", 5, "holds a value that is no number"},
      {"past its digits", CounterAt(5, kDriver + R"("digits": 4)"), 4, "9998", 2,
       "The counter 'Lot' of the counters file 'serials.ini' reaches 10000, which does not fit its 4 places"},
      {"past its digits, a page a copy", CounterAt(5, kDriver + R"("digits": 4, "fill": "*")"), 4, "9998", 2,
       "reaches 10000, which does not fit its 4 places"},
      {"a printer serial past its digits", CounterAt(5, R"("digits": 4, "start": 9998)"), 4, "", 2,
       "items[0] (counter): the serial reaches 10001 in 4 copies, which does not fit its 4 digits"},
      {"a printer serial one past its digits", CounterAt(5, R"("digits": 4, "start": 9997)"), 4, "", 2,
       "items[0] (counter): the serial reaches 10000 in 4 copies, which does not fit its 4 digits"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = "[wamu OLE Counters]\r\nLot=" + c.stored + "\r\n";
    qvtest::WriteFile(counters, before);
    qvtest::WriteFile(dir_.File("label.json"), Label(c.item, c.copies));
    std::filesystem::remove(port);
    const qvtest::SQvprintResult run =
        qvtest::RunQvprint(dir_.File("root"), {"label", "Labels", dir_.File("label.json")}, dir_.File("run"));
    qvtest::ExpectQvprintError(run, c.exit, c.message);
    EXPECT_EQ(qvtest::ReadFile(counters), before);
    EXPECT_TRUE(LabelTexts(qvtest::ReadFile(port)).empty()) << qvtest::ReadFile(port);
  }
}

// A document that asks for copies with the copy-count escape prints that many labels, each its
// own serial, and its counter steps by as many (it printed one label and skipped two numbers).
TEST_F(LabelCounterJob, ACopyCountEscapePrintsTheCopiesItsCountersStepBy) {
  const std::string port = dir_.File("copies.prn");
  InstallPrinter(port);
  const std::string counters = UserFolder() + "/serials.ini";
  const auto label = Parse(Label(CounterAt(5, kDriver + R"("digits": 4)")));
  const auto& counter = dynamic_cast<const grx::CCounterItem&>(*label.GetItems().at(0));
  std::vector<uint8_t> stream;
  grx::CRecordWriter w(stream);
  w.StartDoc({}, std::u16string_view(u"copies"));
  w.StartPage();
  const int32_t three = 3;
  w.Escape(17, std::span(reinterpret_cast<const uint8_t*>(&three), sizeof(three)), POINT{0, 0}, 2);
  // The printer's device font the counter names, as a printer's options hold it.
  grx::SRenderOptions options;
  options.DeviceFonts.push_back(grx::SDeviceFont{});
  options.DeviceFonts.back().strFace = u"ZPL 0";
  w.Escape(grx::kEscapeDefineCounter, counter.BuildDefinition(options, grx::CPageGeometry(400, 240, 203, 203)), POINT{0, 0});
  w.EndPage();
  w.EndDoc();
  qvtest::WriteFile(dir_.File("copies.spl"), std::string(stream.begin(), stream.end()));
  ASSERT_EQ(Qvprint({"print", "Labels", dir_.File("copies.spl")}), 0) << Log();
  EXPECT_EQ(LabelTexts(qvtest::ReadFile(port)), (std::vector<std::vector<std::string>>{{"0001", "0002", "0003"}}))
      << qvtest::ReadFile(port);
  EXPECT_NE(qvtest::ReadFile(counters).find("Lot=4\r\n"), std::string::npos);
}

// An application's record stream with one counter defined twice on its page (the second with a
// fill byte of 0, the record's default "0") and a copy count of 3: both places carry one value
// on every label (they printed 0001 and 0004), and the file moves by the three labels.
TEST_F(LabelCounterJob, ACounterDefinedTwiceByAnApplicationPrintsOneValue) {
  const std::string port = dir_.File("twice.prn");
  InstallPrinter(port);
  const std::string counters = UserFolder() + "/serials.ini";
  grx::SRenderOptions options;
  options.DeviceFonts.push_back(grx::SDeviceFont{});
  options.DeviceFonts.back().strFace = u"ZPL 0";
  const grx::CPageGeometry page(400, 240, 203, 203);
  auto definition = [&](int y) {
    const auto label = Parse(Label(CounterAt(y, kDriver + R"("digits": 4)")));
    return dynamic_cast<const grx::CCounterItem&>(*label.GetItems().at(0)).BuildDefinition(options, page);
  };
  std::vector<uint8_t> stub = definition(15);
  stub[78] = 0;  // the fill
  std::vector<uint8_t> stream;
  grx::CRecordWriter w(stream);
  w.StartDoc({}, std::u16string_view(u"twice"));
  w.StartPage();
  const int32_t three = 3;
  w.Escape(17, std::span(reinterpret_cast<const uint8_t*>(&three), sizeof(three)), POINT{0, 0}, 2);
  w.Escape(grx::kEscapeDefineCounter, definition(5), POINT{0, 0});
  w.Escape(grx::kEscapeDefineCounter, stub, POINT{0, 0});
  w.EndPage();
  w.EndDoc();
  qvtest::WriteFile(dir_.File("twice.spl"), std::string(stream.begin(), stream.end()));
  ASSERT_EQ(Qvprint({"print", "Labels", dir_.File("twice.spl")}), 0) << Log();
  EXPECT_EQ(LabelTexts(qvtest::ReadFile(port)),
            (std::vector<std::vector<std::string>>{{"0001", "0002", "0003"}, {"0001", "0002", "0003"}}))
      << qvtest::ReadFile(port);
  EXPECT_NE(qvtest::ReadFile(counters).find("Lot=4\r\n"), std::string::npos);
}

// Two jobs at once on one counter take numbers of their own: every label of both carries a
// number no other label carries, and the file ends past all of them. Each job prints a page a
// copy (a fill of blanks), so the two take their numbers page by page, side by side.
TEST_F(LabelCounterJob, TwoJobsAtOnceOnOneCounterNeverShareANumber) {
  InstallPrinter(dir_.File("first.prn"));
  ASSERT_EQ(Qvprint({"add-printer", "Second", "--port", "file:" + dir_.File("second.prn")}), 0) << Log();
  const std::string counters = UserFolder() + "/serials.ini";
  constexpr int kCopies = 40;
  qvtest::WriteFile(dir_.File("label.json"), Label(CounterAt(5, kDriver + R"("digits": 4, "fill": " ")"), kCopies));
  std::vector<pid_t> jobs;
  for (const char* printer : {"Labels", "Second"}) {
    int error = 0;
    const std::string log = dir_.File(printer);
    jobs.push_back(qvtest::StartProgram(
        qvtest::QvprintCommand(dir_.File("root"), {"label", printer, dir_.File("label.json")}), log + ".out",
        log + ".err", &error));
    ASSERT_NE(jobs.back(), 0) << error;
  }
  for (const pid_t pid : jobs) EXPECT_EQ(qvtest::WaitProgram(pid).ExitCode(), 0);
  std::set<int> numbers;
  size_t labels = 0;
  for (const char* port : {"first.prn", "second.prn"}) {
    const auto texts = LabelTexts(qvtest::ReadFile(dir_.File(port)));
    ASSERT_EQ(texts.size(), 1u) << port;
    EXPECT_EQ(texts[0].size(), static_cast<size_t>(kCopies)) << port;
    labels += texts[0].size();
    for (const std::string& t : texts[0]) numbers.insert(std::stoi(t));
  }
  EXPECT_EQ(numbers.size(), labels) << "a number printed twice";
  // Each job takes its numbers in blocks: where the two took turns, the rest of a block the
  // other job passed is skipped, and the file ends past every number printed.
  EXPECT_GE(*numbers.rbegin(), 2 * kCopies);
  const std::string after = qvtest::ReadFile(counters);
  const size_t at = after.find("Lot=");
  ASSERT_NE(at, std::string::npos) << after;
  EXPECT_GT(std::stoi(after.substr(at + 4)), *numbers.rbegin()) << after;
}

// A job killed halfway (SIGKILL, its counters file moved past the labels it took) printed
// nothing, and the job printed again after it takes numbers past those: a crash may skip
// numbers, never print one twice.
TEST_F(LabelCounterJob, AJobKilledHalfwayAndPrintedAgainRepeatsNoNumber) {
  const std::string port = dir_.File("killed.prn");
  InstallPrinter(port);
  const std::string counters = UserFolder() + "/serials.ini";
  qvtest::WriteFile(counters, "[wamu OLE Counters]\r\nLot=1\r\n");
  auto stored = [&] {
    const std::string text = qvtest::ReadFile(counters);
    const size_t at = text.find("Lot=");
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + 4);
  };
  // A page a copy (another fill), long enough to be killed on its way.
  qvtest::WriteFile(dir_.File("long.json"), Label(CounterAt(5, kDriver + R"("digits": 5, "fill": "*")"), 3000));
  int error = 0;
  const pid_t job = qvtest::StartProgram(qvtest::QvprintCommand(dir_.File("root"), {"label", "Labels", dir_.File("long.json")}),
                                         dir_.File("long.out"), dir_.File("long.err"), &error);
  ASSERT_NE(job, 0) << error;
  // The kill comes once the job has moved its file past its second block (bounded wait).
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (stored() < 5 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  kill(job, SIGKILL);
  const qvtest::SProgramRun killed = qvtest::WaitProgram(job);
  ASSERT_TRUE(WIFSIGNALED(killed.status)) << "the job ended before it was killed";
  const int after = stored();
  ASSERT_GE(after, 5);
  EXPECT_TRUE(LabelTexts(qvtest::ReadFile(port)).empty()) << "the killed job printed";

  qvtest::WriteFile(dir_.File("again.json"), Label(CounterAt(5, kDriver + R"("digits": 5, "fill": "*")"), 3));
  ASSERT_EQ(Qvprint({"label", "Labels", dir_.File("again.json")}), 0) << Log();
  auto star = [](int n) {
    std::string t = std::to_string(n);
    return std::string(5 - t.size(), '*') + t;
  };
  EXPECT_EQ(LabelTexts(qvtest::ReadFile(port)),
            (std::vector<std::vector<std::string>>{{star(after), star(after + 1), star(after + 2)}}));
  EXPECT_EQ(stored(), after + 3);
}

TEST_F(LabelCounterJob, DriverCounterNumbersEveryCopyAndGoesOnInTheNextJob) {
  const std::string port = dir_.File("labels.prn");
  ASSERT_EQ(Qvprint({"install"}), 0) << Log();
  ASSERT_EQ(Qvprint({"add-printer", "Labels", "--port", "file:" + port}), 0) << Log();
  const std::string counters = UserFolder() + "/counters.ini";
  qvtest::WriteFile(counters, "[wamu OLE Counters]\r\nSerial=41\r\n");
  qvtest::WriteFile(dir_.File("label.json"), CounterLabel("counters.ini", 5));
  ASSERT_EQ(Qvprint({"label", "Labels", dir_.File("label.json")}), 0) << Log();
  EXPECT_EQ(LabelTexts(qvtest::ReadFile(port)),
            (std::vector<std::vector<std::string>>{{"0041", "0042", "0043", "0044", "0045"}}));
  EXPECT_NE(qvtest::ReadFile(counters).find("Serial=46"), std::string::npos);

  // The next job, of three copies in place of the description's five, goes on.
  ASSERT_EQ(Qvprint({"label", "Labels", dir_.File("label.json"), "--copies", "3"}), 0) << Log();
  const auto all = LabelTexts(qvtest::ReadFile(port));
  ASSERT_EQ(all.size(), 1u);
  ASSERT_EQ(all[0].size(), 8u);
  EXPECT_EQ(all[0][5], "0046");
  EXPECT_EQ(all[0][7], "0048");
  EXPECT_NE(Qvprint({"label", "Labels", dir_.File("label.json"), "--copies", "0"}), 0);
  EXPECT_NE(Qvprint({"label", "Labels", dir_.File("label.json"), "--copies", "10000"}), 0);
}

// A counters file that is a link to another file fails the job with its reason: the printer
// gets no label and the other file stays as it was; so does a path in place of a name.
TEST_F(LabelCounterJob, ACounterFileThatIsALinkFailsTheJob) {
  const std::string port = dir_.File("labels.prn");
  ASSERT_EQ(Qvprint({"install"}), 0) << Log();
  ASSERT_EQ(Qvprint({"add-printer", "Labels", "--port", "file:" + port}), 0) << Log();
  const std::string target = dir_.File("system.conf");
  qvtest::WriteFile(target, "keep=1\n");
  ASSERT_EQ(symlink(target.c_str(), (UserFolder() + "/linked.ini").c_str()), 0);
  qvtest::WriteFile(dir_.File("linked.json"), CounterLabel("linked.ini", 2));
  EXPECT_EQ(Qvprint({"label", "Labels", dir_.File("linked.json")}), 5) << Log();
  EXPECT_NE(Log().find("counter"), std::string::npos) << Log();
  qvtest::WriteFile(dir_.File("path.json"), CounterLabel(target, 2));
  EXPECT_EQ(Qvprint({"label", "Labels", dir_.File("path.json")}), 10) << Log();
  EXPECT_NE(Log().find("plain name"), std::string::npos) << Log();
  EXPECT_EQ(qvtest::ReadFile(target), "keep=1\n");
  EXPECT_TRUE(LabelTexts(qvtest::ReadFile(port)).empty());
}

// A counter the driver steps, turned or not, prints where a text of its value in its font would
// and in its size: the corner of the description is the top-left corner of the turned text's
// box in both. (Turned by 90 degrees it ran up off the label, by 180 above its box; at a height
// half way between two magnifications of a bitmap font it printed at the larger.)
TEST_F(LabelCounterJob, ATurnedDriverCounterPrintsWhereItsTextWould) {
  const std::string port = dir_.File("turned.prn"), port300 = dir_.File("turned300.prn");
  InstallPrinter(port);
  ASSERT_EQ(Qvprint({"add-printer", "Labels300", "--port", "file:" + port300, "--model", "TL300"}), 0) << Log();
  UserFolder();
  // The field's line: its origin and font, without its data.
  auto field = [&](const std::string& printer, const std::string& item) {
    const std::string& out = printer == "Labels" ? port : port300;
    qvtest::WriteFile(dir_.File("label.json"), Label(item));
    std::filesystem::remove(out);
    EXPECT_EQ(Qvprint({"label", printer, dir_.File("label.json")}), 0) << Log();
    const std::string zpl = qvtest::ReadFile(out);
    const size_t at = zpl.find("^FT");
    return at == std::string::npos ? zpl : zpl.substr(at, zpl.find("^FD", at) - at);
  };
  // ZPL D at 2.25 mm on 300 dpi is 26.6 dots, half way between the font's 18 and 36: the
  // counter printed at 36, its text at 18 (and, turned, off the label).
  struct SFont {
    const char* printer;
    const char* font;
    const char* height;
    std::vector<int> turns;
  };
  const SFont fonts[] = {{"Labels", "ZPL E", "3.5", {0, 90, 180, 270}},
                         {"Labels", "ZPL 0", "3.5", {0, 90, 180, 270}},
                         {"Labels300", "ZPL D", "2.25", {0, 90}}};
  for (const SFont& f : fonts)
    for (const int turn : f.turns) {
      const std::string place = std::string(R"("font": ")") + f.font + R"(", "x_mm": 20, "y_mm": 6, "height_mm": )" + f.height +
                                R"(, "rotation": )" + std::to_string(turn);
      SCOPED_TRACE(std::string(f.printer) + ": " + f.font + " turned " + std::to_string(turn));
      EXPECT_EQ(field(f.printer, R"({"kind": "counter", )" + place + R"(, "start": 902, "digits": 3, )" + kDriver + R"("fill": "0"})"),
                field(f.printer, R"({"kind": "text", )" + place + R"(, "text": "902"})"));
    }
}

TEST_F(LabelCounterJob, FieldPrintsItsTextPlacedInItsRectangle) {
  const std::string port = dir_.File("field.prn");
  ASSERT_EQ(Qvprint({"install"}), 0) << Log();
  ASSERT_EQ(Qvprint({"add-printer", "Fields", "--port", "file:" + port}), 0) << Log();
  // A 40 mm field from x 5 mm, its 4 mm text right-aligned: the text ends at 45 mm.
  qvtest::WriteFile(dir_.File("field.json"),
                    Label(R"({"kind": "field", "font": "ZPL 0", "x_mm": 5, "y_mm": 5, "width_mm": 40, "height_mm": 10,
                              "text_height_mm": 4, "align": "right", "valign": "middle", "text": "Lot 7"})"));
  ASSERT_EQ(Qvprint({"label", "Fields", dir_.File("field.json")}), 0) << Log();
  const std::string zpl = qvtest::ReadFile(port);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(zpl, m, std::regex(R"(\^FT(\d+),(\d+)\^A0N,32,32\^FDLot 7\^FS)"))) << zpl;
  // At 8 dots a millimetre the field spans x 40..360 and y 40..120: the text starts in its
  // right half and stands on a baseline below the field's middle.
  const int x = std::stoi(m[1]), y = std::stoi(m[2]);
  EXPECT_GT(x, 200) << zpl;
  EXPECT_LT(x, 360) << zpl;
  EXPECT_GT(y, 80) << zpl;
  EXPECT_LT(y, 120) << zpl;

  EXPECT_THROW(Parse(Label(R"({"kind": "field", "font": 0, "x_mm": 1, "y_mm": 1, "width_mm": 5, "height_mm": 5,
                                "text_height_mm": 2, "align": "middle", "text": "x"})")),
               grx::CGrxError);
}

TEST_F(LabelCounterJob, PrinterCounterBecomesASerialField) {
  const std::string port = dir_.File("serial.prn");
  ASSERT_EQ(Qvprint({"install"}), 0) << Log();
  ASSERT_EQ(Qvprint({"add-printer", "Serial", "--port", "file:" + port}), 0) << Log();
  qvtest::WriteFile(dir_.File("serial.json"),
                    Label("{\"kind\": \"counter\", " + kPlace + R"("start": 1, "digits": 4, "step": 1})"));
  ASSERT_EQ(Qvprint({"label", "Serial", dir_.File("serial.json")}), 0) << Log();
  const std::string zpl = qvtest::ReadFile(port);
  EXPECT_NE(zpl.find("^SN0001,1,Y^FS"), std::string::npos) << zpl;
}

}  // namespace
