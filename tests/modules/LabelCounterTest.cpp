// Counter and date items of label descriptions: what they parse to and refuse, and a job of
// five copies with a counter the driver steps through its counters file, printed by qvprint
// through the spooler, the driver and the printer-language engine; a second job goes on.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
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

// One system call of a run traced by strace (-f -y): its name, its arguments as strace printed
// them and what it returned, in the order the calls returned.
struct STracedCall {
  std::string name, args, result;
};

std::vector<STracedCall> ReadTrace(const std::string& path) {
  std::vector<STracedCall> calls;
  std::map<std::string, std::string> unfinished;  // by process
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    const std::string pid = line.substr(0, space);
    std::string rest = line.substr(line.find_first_not_of(' ', space));
    constexpr std::string_view kUnfinished = " <unfinished ...>";
    if (rest.ends_with(kUnfinished)) {
      unfinished[pid] = rest.substr(0, rest.size() - kUnfinished.size());
      continue;
    }
    if (rest.starts_with("<... ")) {
      const size_t end = rest.find("resumed>");
      if (end == std::string::npos) continue;
      rest = unfinished[pid] + rest.substr(end + 8);
      unfinished.erase(pid);
    }
    const size_t open = rest.find('('), close = rest.rfind(") = ");
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    calls.push_back({rest.substr(0, open), rest.substr(open + 1, close - open - 1), rest.substr(close + 4)});
  }
  return calls;
}

// The path strace gives a descriptor ("11</a/b>"), from `at` in the text; empty for none.
std::string TracedPath(const std::string& text, size_t at = 0) {
  const size_t open = text.find('<', at), close = text.find('>', open);
  return open == std::string::npos || close == std::string::npos ? std::string() : text.substr(open + 1, close - open - 1);
}

// The strings of a call's arguments, their escapes undone.
std::vector<std::string> TracedStrings(const std::string& args) {
  std::vector<std::string> out;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] != '"') continue;
    std::string s;
    for (++i; i < args.size() && args[i] != '"'; ++i) {
      if (args[i] != '\\' || i + 1 >= args.size()) {
        s += args[i];
        continue;
      }
      const char e = args[++i];
      if (e == 'n') s += '\n';
      else if (e == 'r') s += '\r';
      else if (e == 't') s += '\t';
      else if (e == 'x' && i + 2 < args.size()) s += static_cast<char>(std::stoi(args.substr(i + 1, 2), nullptr, 16)), i += 2;
      else if (e >= '0' && e <= '7') {
        int v = 0, n = 0;
        for (; n < 3 && i < args.size() && args[i] >= '0' && args[i] <= '7'; ++n, ++i) v = v * 8 + (args[i] - '0');
        --i;
        s += static_cast<char>(v);
      } else s += e;
    }
    out.push_back(s);
  }
  return out;
}

// The files of one folder as a crash of the machine could leave them after the calls applied
// so far: a file holds what a sync brought to the disk, or what was written since; the folder's
// names are those of its last sync, or those after any of the changes since (a file system
// keeps them in order). A file never synced may be empty on the disk whatever it held.
class CCrashDisk {
 public:
  explicit CCrashDisk(const std::string& folder) : m_folder(folder) {}
  void Apply(const STracedCall& c) {
    const std::string path = TracedPath(c.args);
    const bool sync = c.name == "fsync" || c.name == "fdatasync";
    if (sync && path == m_folder) {
      m_syncedNames = m_names;
      m_pending.clear();
    } else if (sync && Inode(path) >= 0) {
      m_synced[Inode(path)] = m_content[Inode(path)];
    } else if (c.name == "openat" && InFolder(TracedPath(c.result))) {
      const std::string name = TracedPath(c.result).substr(m_folder.size() + 1);
      if (!m_names.count(name)) {
        m_names[name] = static_cast<int>(m_content.size());
        m_content.emplace_back();
        m_synced.emplace_back();
        m_pending.push_back(m_names);
      } else if (c.args.find("O_TRUNC") != std::string::npos) {
        m_content[m_names[name]].clear();
      }
    } else if ((c.name == "write" || c.name == "pwrite64") && Inode(path) >= 0) {
      const std::vector<std::string> strings = TracedStrings(c.args);
      if (strings.empty()) return;
      std::string& content = m_content[Inode(path)];
      const size_t at = c.name == "write" ? content.size() : std::stoull(c.args.substr(c.args.rfind(',') + 1));
      if (content.size() < at + strings[0].size()) content.resize(at + strings[0].size());
      content.replace(at, strings[0].size(), strings[0]);
    } else if ((c.name == "renameat" || c.name == "renameat2") && path == m_folder && c.result == "0") {
      const std::vector<std::string> names = TracedStrings(c.args);
      if (names.size() < 2 || !m_names.count(names[0])) return;
      m_names[names[1]] = m_names[names[0]];
      m_names.erase(names[0]);
      m_pending.push_back(m_names);
    } else if (c.name == "unlinkat" && path == m_folder && c.result == "0") {
      const std::vector<std::string> names = TracedStrings(c.args);
      if (names.empty() || !m_names.erase(names[0])) return;
      m_pending.push_back(m_names);
    }
  }
  // Everything the file could hold after a crash now; nullopt where it would not be there.
  std::vector<std::optional<std::string>> Possible(const std::string& name) const {
    std::vector<std::optional<std::string>> out;
    std::vector<const std::map<std::string, int>*> names = {&m_syncedNames};
    for (const auto& pending : m_pending) names.push_back(&pending);
    for (const auto* n : names) {
      const auto it = n->find(name);
      if (it == n->end()) {
        out.push_back(std::nullopt);
        continue;
      }
      out.push_back(m_synced[it->second]);
      out.push_back(m_content[it->second]);
    }
    return out;
  }

 private:
  bool InFolder(const std::string& path) const { return path.starts_with(m_folder + "/"); }
  int Inode(const std::string& path) const {
    if (!InFolder(path)) return -1;
    const auto it = m_names.find(path.substr(m_folder.size() + 1));
    return it == m_names.end() ? -1 : it->second;
  }
  std::string m_folder;
  std::vector<std::string> m_content, m_synced;  // by file
  std::map<std::string, int> m_names, m_syncedNames;
  std::vector<std::map<std::string, int>> m_pending;  // the names after each change since the folder's sync
};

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
  // The DEFINECOUNTER input of a driver counter at the height y (mm), by default "Lot" of
  // serials.ini in 4 digits, as an application sends it with the printer's device font.
  static std::vector<uint8_t> CounterDefinition(int y, const std::string& settings = "");
  // Prints an application's record stream of one page that asks for that many copies (the
  // copy-count escape) and defines these counters; qvprint's exit.
  int PrintThreeCopies(const std::vector<std::vector<uint8_t>>& definitions) { return PrintCopies(3, definitions); }
  int PrintCopies(int32_t copies, const std::vector<std::vector<uint8_t>>& definitions) {
    std::vector<uint8_t> stream;
    grx::CRecordWriter w(stream);
    w.StartDoc({}, std::u16string_view(u"copies"));
    w.StartPage();
    w.Escape(17, std::span(reinterpret_cast<const uint8_t*>(&copies), sizeof(copies)), POINT{0, 0}, 2);
    for (const std::vector<uint8_t>& d : definitions) w.Escape(grx::kEscapeDefineCounter, d, POINT{0, 0});
    w.EndPage();
    w.EndDoc();
    qvtest::WriteFile(dir_.File("copies.spl"), std::string(stream.begin(), stream.end()));
    return Qvprint({"print", "Labels", dir_.File("copies.spl")});
  }
  qvtest::TempDir dir_;
};

// A counter item of a 50 x 30 mm label at the height y (mm), with its settings.
std::string CounterAt(int y, const std::string& settings) {
  return R"({"kind": "counter", "font": "ZPL 0", "x_mm": 5, "height_mm": 4, "y_mm": )" + std::to_string(y) + ", " +
         settings + "}";
}
const std::string kDriver = R"("stepped_by": "driver", "file": "serials.ini", "key": "Lot", )";

std::vector<uint8_t> LabelCounterJob::CounterDefinition(int y, const std::string& settings) {
  const auto label = Parse(Label(CounterAt(y, settings.empty() ? kDriver + R"("digits": 4)" : settings)));
  grx::SRenderOptions options;
  options.DeviceFonts.push_back(grx::SDeviceFont{});
  options.DeviceFonts.back().strFace = u"ZPL 0";
  return dynamic_cast<const grx::CCounterItem&>(*label.GetItems().at(0)).BuildDefinition(options, grx::CPageGeometry(400, 240, 203, 203));
}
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
  ASSERT_EQ(PrintThreeCopies({CounterDefinition(5)}), 0) << Log();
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
  std::vector<uint8_t> stub = CounterDefinition(15);
  stub[78] = 0;  // the fill
  ASSERT_EQ(PrintThreeCopies({CounterDefinition(5), stub}), 0) << Log();
  EXPECT_EQ(LabelTexts(qvtest::ReadFile(port)),
            (std::vector<std::vector<std::string>>{{"0001", "0002", "0003"}, {"0001", "0002", "0003"}}))
      << qvtest::ReadFile(port);
  EXPECT_NE(qvtest::ReadFile(counters).find("Lot=4\r\n"), std::string::npos);
}

// An application's counter that cannot print as it says fails the job naming it and leaves its
// file: one that would step past the largest int (it printed 2147483647 again and again, its
// step held there), and one whose fill is a control character (it was dropped, with every
// counter after it on the page, and the job printed without them).
TEST_F(LabelCounterJob, AnApplicationsCounterThatCannotPrintFailsTheJobNamingIt) {
  const std::string port = dir_.File("limits.prn");
  InstallPrinter(port);
  const std::string counters = UserFolder() + "/serials.ini";
  struct SCase {
    const char* name;
    std::string stored;
    int digits;
    uint8_t fill;
    std::string message;
  };
  const SCase cases[] = {
      {"past the largest int", "2147483645", 10, '0',
       "The counter 'Lot' of the counters file 'serials.ini' reaches 2147483648, past the largest number a counter holds"},
      {"a fill of 1", "7", 4, 1, "The counter 'Lot' of the counters file 'serials.ini' cannot print: its fill character 1"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = "[wamu OLE Counters]\r\nLot=" + c.stored + "\r\n";
    qvtest::WriteFile(counters, before);
    std::filesystem::remove(port);
    std::vector<uint8_t> definition = CounterDefinition(5);
    const int32_t digits = c.digits;
    std::memcpy(definition.data() + 74, &digits, sizeof(digits));
    definition[78] = c.fill;
    EXPECT_EQ(PrintThreeCopies({definition, CounterDefinition(15)}), 2) << Log();
    EXPECT_NE(Log().find(c.message), std::string::npos) << Log();
    EXPECT_EQ(qvtest::ReadFile(counters), before);
    EXPECT_TRUE(LabelTexts(qvtest::ReadFile(port)).empty()) << qvtest::ReadFile(port);
  }
}

// An application's page of copies whose counters the printer cannot step (falling, wrapping,
// steps of more than one label, another fill, counters of different labels a step) prints a
// page a copy, each label its own numbers, as a label description's copies do (the job failed,
// exit 2); the next job finishes a step an earlier one began (it skipped the step's rest), and
// a plain counter beside them counts on over the pages.
TEST_F(LabelCounterJob, AnApplicationsCopiesOfCountersThePrinterCannotStepPrintAPageACopy) {
  const std::string port = dir_.File("pages.prn");
  InstallPrinter(port);
  const std::string counters = UserFolder() + "/serials.ini";
  using Labels = std::vector<std::vector<std::string>>;
  const std::string kFile = R"("stepped_by": "driver", "file": "serials.ini", )";
  struct SCase {
    const char* name;
    std::vector<std::string> settings;  // of each counter, top first
    int copies;
    Labels labels;
    int nextCopies = 0;
    Labels next = {};
  };
  const SCase cases[] = {
      {"falling", {kFile + R"("key": "a", "start": 2, "step": -1, "limit": 0)"}, 3, {{"2", "1", "0"}}, 2, {{"2", "1"}}},
      {"wrapping", {kFile + R"("key": "a", "digits": 2, "start": 10, "step": 5, "limit": 20, "wrap": true)"}, 4,
       {{"10", "15", "20", "10"}}, 2, {{"15", "20"}}},
      {"three labels a step", {kFile + R"("key": "a", "digits": 2, "labels_per_step": 3)"}, 7,
       {{"01", "01", "01", "02", "02", "02", "03"}}, 4, {{"03", "03", "04", "04"}}},
      {"one and two labels a step",
       {kFile + R"("key": "a", "digits": 2)", kFile + R"("key": "b", "digits": 2, "labels_per_step": 2)"}, 4,
       {{"01", "02", "03", "04"}, {"01", "01", "02", "02"}}},
      {"another fill", {kFile + R"("key": "a", "digits": 3, "fill": "*")"}, 3, {{"**1", "**2", "**3"}}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(counters);
    std::vector<std::vector<uint8_t>> definitions;
    for (size_t i = 0; i < c.settings.size(); ++i)
      definitions.push_back(CounterDefinition(5 + 10 * static_cast<int>(i), c.settings[i]));
    std::filesystem::remove(port);
    ASSERT_EQ(PrintCopies(c.copies, definitions), 0) << Log();
    EXPECT_EQ(LabelTexts(qvtest::ReadFile(port)), c.labels) << qvtest::ReadFile(port);
    if (c.nextCopies == 0) continue;
    std::filesystem::remove(port);
    ASSERT_EQ(PrintCopies(c.nextCopies, definitions), 0) << Log();
    EXPECT_EQ(LabelTexts(qvtest::ReadFile(port)), c.next) << qvtest::ReadFile(port);
  }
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

// A serial printed a page a copy makes its numbers durable once a job: at most four syncs (the
// counters file's content before it takes the old file's place, the folder's names before the
// labels go out, the store's journal at the job's end; the job that folds the journal into the
// store syncs the store as well, and the next one the journal's new header), one rename. And a
// crash of the machine at any moment repeats no number: three jobs run under strace, and at
// every call of theirs (a crash just after it) each state the counters file could be left in on
// the disk holds a number past every label that has reached the printer. (Replacements renamed
// into place before their content was synced, as they were, left a name whose content a crash
// could lose: the counter would start again.)
TEST_F(LabelCounterJob, ASerialJobSyncsAtMostFourTimesAndNoCrashRepeatsANumber) {
  ASSERT_EQ(access("/usr/bin/strace", X_OK), 0) << "the test traces qvprint with strace (Debian package strace)";
  const std::string port = dir_.File("serial.prn");
  InstallPrinter(port);
  const std::string folder = UserFolder();
  // The store's journal is made long, so that the first job folds it.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(dir_.File("root/system.db").c_str(), &db), SQLITE_OK);
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  EXPECT_EQ(sqlite3_exec(db, "PRAGMA wal_autocheckpoint=0; CREATE TABLE padding(b); INSERT INTO padding VALUES(zeroblob(1200000))",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);

  constexpr int kCopies = 10;
  qvtest::WriteFile(dir_.File("serial.json"), Label(CounterAt(5, kDriver + R"("digits": 4, "fill": "*")"), kCopies));
  CCrashDisk disk(folder);
  std::string printed;
  int highest = 0;  // the largest number printed so far
  int cuts = 0;
  for (int job = 0; job < 3; ++job) {
    SCOPED_TRACE("job " + std::to_string(job + 1));
    const std::string trace = dir_.File("trace" + std::to_string(job));
    std::vector<std::string> command = {"/usr/bin/strace", "-f", "-qq", "-y", "-s", "1000000", "-o", trace,
                                        "-e", "trace=openat,write,pwrite64,fsync,fdatasync,sync_file_range,syncfs,msync,sync,"
                                              "rename,renameat,renameat2,unlinkat,ftruncate"};
    const std::vector<std::string> qvprint = qvtest::QvprintCommand(dir_.File("root"), {"label", "Labels", dir_.File("serial.json")});
    command.insert(command.end(), qvprint.begin(), qvprint.end());
    // The leak check stops the process's threads by tracing them, which a traced process cannot.
    ASSERT_EQ(qvtest::RunProgramLogged(command, dir_.File("qvprint.log"), {"ASAN_OPTIONS=detect_leaks=0"}).ExitCode(), 0) << Log();
    int syncs = 0, renames = 0;
    bool folded = false;
    for (const STracedCall& c : ReadTrace(trace)) {
      syncs += c.name == "fsync" || c.name == "fdatasync" || c.name == "sync_file_range" || c.name == "syncfs" ||
               c.name == "sync" || (c.name == "msync" && c.args.find("MS_SYNC") != std::string::npos);
      renames += c.name.starts_with("rename") && TracedPath(c.args).starts_with(dir_.File("root/ProgramData"));
      folded = folded || (c.name == "ftruncate" && TracedPath(c.args).ends_with("system.db-wal") && c.args.ends_with(" 0"));
      if ((c.name == "write" || c.name == "pwrite64") && TracedPath(c.args) == port) {
        const std::vector<std::string> bytes = TracedStrings(c.args);
        if (!bytes.empty()) printed += bytes[0];
        // The labels whose number has reached the printer whole.
        for (size_t at = 0; (at = printed.find("^FD", at)) != std::string::npos; at += 3) {
          const size_t end = printed.find("^FS", at);
          if (end == std::string::npos) break;
          const std::string text = printed.substr(at + 3, end - at - 3);
          highest = std::max(highest, std::atoi(text.substr(text.find_first_not_of('*')).c_str()));
        }
      }
      disk.Apply(c);
      ++cuts;
      for (const std::optional<std::string>& content : disk.Possible("serials.ini")) {
        // No file, or no key in it: the counter starts again, at 1.
        int next = 1;
        const size_t key = content ? content->find("Lot=") : std::string::npos;
        if (key != std::string::npos) next = std::atoi(content->c_str() + key + 4);
        ASSERT_GT(next, highest) << "a crash after call " << cuts << " (" << c.name << "(" << c.args.substr(0, 80)
                                 << ")) could leave " << (content ? "'" + *content + "'" : "no counters file")
                                 << ", past which numbers up to " << highest << " have printed";
      }
    }
    EXPECT_LE(syncs, 4);
    EXPECT_EQ(renames, 1);
    // The first job folds the journal (and empties it); the others do not.
    EXPECT_EQ(folded, job == 0);
    EXPECT_EQ(highest, (job + 1) * kCopies);
  }
  EXPECT_EQ(LabelTexts(qvtest::ReadFile(port)).at(0).back(), "**30");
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
