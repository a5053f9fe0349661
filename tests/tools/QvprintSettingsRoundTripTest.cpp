// The settings round trip: each choice of the pages and dialogs whose value changes what prints,
// set through `qvprint pages ... --apply`, then a label printed and its header read by the tests'
// printer-language reader. For every case the header carries the choice, `qvprint defaults`
// shows what the header carries, and a choice the printer cannot take is refused where it is
// made. The cases run in turn on one printer: each starts from what the one before left.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "resources/ResourceIds.h"
#include "tests/support/InstalledRoot.h"
#include "tests/support/QvprintRun.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ZplLabelReader.h"

namespace settingsroundtrip {

using Steps = std::vector<std::string>;

struct SRun {
  int exitCode;
  std::string output;  // stdout and stderr
};

// The first number of each "name: N ..." line of `qvprint defaults`.
std::map<std::string, long> DefaultsNumbers(const std::string& text) {
  std::map<std::string, long> out;
  static const std::regex line("^([a-z0-9 ]+): (-?[0-9]+)");
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    const std::string one = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    std::smatch m;
    if (std::regex_search(one, m, line)) out[m[1]] = std::stol(m[2]);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out;
}

// Dots of a length in 0.1 mm at 203 dpi, as the printer counts them.
int Dots(long tenths) { return static_cast<int>((tenths * 203 + 127) / 254); }

// What `defaults` shows that the label's header contradicts; empty when none.
std::vector<std::string> Contradictions(const std::string& defaults, const qvtest::SZplLabel& label) {
  const std::map<std::string, long> d = DefaultsNumbers(defaults);
  std::vector<std::string> wrong;
  auto setting = [&](const std::string& command) {
    auto it = label.settings.find(command);
    return it == label.settings.end() ? std::string("(none)") : it->second;
  };
  auto expect = [&](const char* name, const std::string& command, const std::string& want) {
    if (!d.count(name)) {
      wrong.push_back(std::string("defaults shows no ") + name);
      return;
    }
    if (setting(command) != want)
      wrong.push_back(std::string(name) + " " + std::to_string(d.at(name)) + " but " + command + " " + setting(command));
  };
  static const char* const kHandling[] = {"(none)", "Y", "N", "M"};
  static const char* const kMethods[] = {"(none)", "D", "T"};
  static const char* const kModes[] = {"(none)", "T", "P", "C", "R"};
  auto coded = [&](const char* name, const std::string& command, const char* const* codes, long count) {
    const long v = d.count(name) ? d.at(name) : -1;
    expect(name, command, v >= 0 && v < count ? codes[v] : "?");
  };
  coded("media handling", "MN", kHandling, 4);
  coded("print method", "MT", kMethods, 3);
  coded("print mode", "MM", kModes, 5);
  char dark[8] = "(none)";
  if (d.count("darkness") && d.at("darkness") >= 0) std::snprintf(dark, sizeof(dark), "%02ld", d.at("darkness"));
  expect("darkness", "~SD", dark);
  expect("print speed", "PR", d.count("print speed") && d.at("print speed") > 0 ? std::to_string(d.at("print speed")) : "(none)");
  auto number = [&](const char* name, long got) {
    if (!d.count(name) || d.at(name) != got)
      wrong.push_back(std::string(name) + " " + (d.count(name) ? std::to_string(d.at(name)) : "missing") +
                      " but the label has " + std::to_string(got));
  };
  number("label top", label.top);
  number("label shift", label.shift);
  number("copies", label.quantity);
  // The paper sizes in dots; the print width is the paper's when it is 0.
  static const std::regex size("paper (width|length): ([0-9]+)\\.([0-9]) mm");
  std::map<std::string, long> tenths;
  for (std::sregex_iterator it(defaults.begin(), defaults.end(), size), end; it != end; ++it)
    tenths[(*it)[1]] = std::stol((*it)[2]) * 10 + std::stol((*it)[3]);
  const long width = d.count("print width") && d.at("print width") > 0 ? d.at("print width") : Dots(tenths["width"]);
  if (label.width != std::min<long>(width, 832)) wrong.push_back("print width " + std::to_string(width) + " but ^PW" + std::to_string(label.width));
  if (label.length != Dots(tenths["length"]))
    wrong.push_back("paper length " + std::to_string(tenths["length"]) + " but ^LL" + std::to_string(label.length));
  return wrong;
}

// The field whose top left lies within 8 dots of x, y (before ^LS and ^LT); null when none does.
const qvtest::SZplField* FieldAt(const qvtest::SZplLabel& label, int x, int y) {
  for (const qvtest::SZplField& f : label.fields)
    if (std::abs(f.x + label.shift - x) <= 8 && std::abs(f.y - label.top - y) <= 8) return &f;
  return nullptr;
}

class QvprintSettingsRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(qvtest::CopyInstalledRoot(root_.Path(), &why)) << why;
    port_ = root_.File("out.zpl");
    ASSERT_EQ(Run({"add-printer", "P", "--port", "file:" + port_, "--model", "TL203"}).exitCode, 0);
    // A box 1 mm from the corner, a halftoned picture and a text in a TrueType face; the size,
    // orientation and copies come from the defaults.
    label_ = root_.File("label.json");
    std::filesystem::copy_file(QV_SOURCE_DIR "/modules/grx/samples/logo.png", root_.File("logo.png"));
    qvtest::WriteFile(label_, R"({"items": [
        {"kind": "box", "x_mm": 3, "y_mm": 1, "width_mm": 10, "height_mm": 10, "line_width_mm": 0.5},
        {"kind": "image", "file": "logo.png", "x_mm": 15, "y_mm": 1, "width_mm": 10, "height_mm": 10, "render": "halftone"},
        {"kind": "text", "font": "DejaVu Sans", "x_mm": 3, "y_mm": 13, "height_mm": 4, "text": "TT"}]})");
  }
  SRun Run(const std::vector<std::string>& args) {
    const qvtest::SQvprintResult r = qvtest::RunQvprint(root_.Path(), args, root_.File("run"));
    return {r.code, r.out + r.err};
  }
  // qvprint pages with the steps, applied.
  SRun ApplyPages(const Steps& steps) {
    Steps args = {"pages", "P", "--out", root_.File("pics")};
    args.insert(args.end(), steps.begin(), steps.end());
    args.push_back("--apply");
    return Run(args);
  }
  // The label printed now, as the printer reads the job; or, where the settings cut its items
  // (`refusedBy` names the setting), the job refused and nothing read.
  qvtest::SZplLabel PrintLabel(const char* refusedBy = nullptr) {
    std::remove(port_.c_str());
    const SRun printed = Run({"label", "P", label_});
    if (refusedBy) {
      EXPECT_EQ(printed.exitCode, 2) << printed.output;
      EXPECT_NE(printed.output.find(refusedBy), std::string::npos) << printed.output;
      return qvtest::SZplLabel();
    }
    EXPECT_EQ(printed.exitCode, 0) << printed.output;
    job_ = qvtest::ReadFile(port_);
    const qvtest::SZplJob job = qvtest::CZplLabelReader().Read(job_);
    EXPECT_TRUE(job.errors.empty()) << job.errors.front();
    EXPECT_FALSE(job.labels.empty());
    return job.labels.empty() ? qvtest::SZplLabel() : job.labels.front();
  }

  qvtest::TempDir root_;
  std::string port_, label_;
  std::string job_;  // the bytes of the last label printed
};

// The graphic fields of a job as it sends them (^GF up to the next command).
std::string GraphicFields(const std::string& job) {
  std::string out;
  for (size_t at = job.find("^GF"); at != std::string::npos; at = job.find("^GF", at + 3))
    out += job.substr(at, job.find('^', at + 3) - at);
  return out;
}

TEST_F(QvprintSettingsRoundTrip, EveryChoiceReachesTheLabelAndDefaultsShowsWhatItCarries) {
  // The document sheet's steps; those of Printer Setup after the press that opens it.
  auto pages = [](Steps steps) {
    steps.insert(steps.begin(), "--document");
    return steps;
  };
  auto setup = [](Steps steps) {
    steps.insert(steps.begin(), {"--document", "--press", std::to_string(IDC_PRINTER_SETUP)});
    steps.push_back("--ok");
    return steps;
  };
  struct SCase {
    const char* what;
    Steps steps;  // of qvprint pages; none: the new printer
    std::map<std::string, std::string> settings;  // the header's settings ("(none)": not given)
    std::vector<std::string> lines;               // of defaults
    int offset = 0;                               // dots the label adjustment moves the fields by
    // What the picture and the TrueType text print as: a picture different from the case
    // before's, the text as a downloaded face (^A@) rather than graphics.
    bool newPicture = false, downloadedText = false;
    bool turned = false;  // the page is turned on the label: the box lies elsewhere
    // The setting that moves the label's items off what the printer prints: the job is refused
    // naming it, and only defaults is read.
    const char* refusedBy = nullptr;
  } cases[] = {
      {"a new printer", {}, {{"MN", "Y"}, {"MT", "D"}, {"MM", "T"}, {"PR", "4"}, {"~SD", "15"}}, {}},
      {"Printer Setup: darkness, speed, method, cutter, width, top, shift",
       setup({"--set", "201=25", "--set", "202=6 in/s", "--set", "203=Thermal transfer", "--set", "204=Cutter", "--set",
              "206=600", "--set", "207=10", "--set", "208=20"}),
       {{"MT", "T"}, {"MM", "C"}, {"PR", "6"}, {"~SD", "25"}},
       {"print method: 2 (Thermal transfer)", "print mode: 3 (Cutter)", "print width: 600 (dots)"}},
      {"Printer Setup: the printer's own settings, the least top and shift",
       setup({"--set", "201=Printer's setting", "--set", "202=Printer's setting", "--set", "203=Printer's setting",
              "--set", "204=Printer's setting", "--set", "206=0", "--set", "207=-120", "--set", "208=-9999"}),
       {{"MT", "(none)"}, {"MM", "(none)"}, {"PR", "(none)"}, {"~SD", "(none)"}},
       {"darkness: -1 (Printer's setting)"}, 0, false, false, false, "the label shift (-9999 dots)"},
      {"Printer Setup: direct thermal, peel off, the slowest speed, the greatest top and shift",
       setup({"--set", "201=0", "--set", "202=2 in/s", "--set", "203=Direct thermal", "--set", "204=Peel off", "--set",
              "207=120", "--set", "208=9999"}),
       {{"MT", "D"}, {"MM", "P"}, {"PR", "2"}, {"~SD", "00"}}, {}, 0, false, false, false, "the label shift (9999 dots)"},
      {"Printer Setup: rewind, the fastest speed, the darkest",
       setup({"--set", "204=Rewind", "--set", "202=8 in/s", "--set", "201=30", "--set", "207=0", "--set", "208=0"}),
       {{"MM", "R"}, {"PR", "8"}, {"~SD", "30"}}, {}},
      {"label page: continuous, 60 x 40 mm, three copies",
       pages({"--set", "1111=Continuous", "--set", "321=60", "--set", "319=40", "--set", "361=3"}), {{"MN", "N"}},
       {"copies: 3"}},
      {"label page: marks, landscape, turned",
       pages({"--set", "1111=Label with marks", "--set", "353=1", "--set", "354=1", "--set", "361=1"}),
       {{"MN", "M"}}, {"orientation: 2 (landscape)", "turned 180 degrees: yes"}, 0, true, false, true},
      {"label page: gaps, portrait, upright", pages({"--set", "1111=Label with gaps", "--set", "352=1", "--set", "355=1"}),
       {{"MN", "Y"}}, {"orientation: 1 (portrait)", "turned 180 degrees: no"}, 0, true},
      {"media database: two media added, the last one chosen",
       pages({"--command", "371", "--set", "102=Ship", "--set", "106=50", "--set", "108=30", "--press", "116", "--set",
              "102=Tall", "--set", "106=40", "--set", "108=90", "--press", "116", "--ok"}),
       {{"MN", "Y"}}, {"paper width: 40.0 mm", "paper length: 90.0 mm", "(Tall 40 * 90)"}},
      {"media database: a saved medium chosen by selecting it", pages({"--command", "371", "--pick", "115=Ship", "--ok"}), {},
       {"paper width: 50.0 mm", "paper length: 30.0 mm", "(Ship 50 * 30)"}},
      {"label adjustment: 1 mm to the right", pages({"--command", "372", "--set", "102=1", "--ok"}), {},
       {"print offset: 100, 0"}, 8},
      {"graphics page: no dithering", pages({"--set", "422=1"}), {}, {"dither type: 1"}, 8, true},
      {"graphics page: error diffusion", pages({"--set", "424=1"}), {}, {"dither type: 5"}, 8, true},
      {"graphics page: the first pattern, brighter", pages({"--set", "423=1", "--set", "425=1", "--set", "430=40"}), {},
       {"dither type: 3", "halftone pattern: 1", "brightness: 40"}, 8, true},
      {"fonts page: TrueType downloaded", pages({"--set", "514=1"}), {}, {"truetype option: 1027"}, 8, false, true},
      {"fonts page: TrueType as graphics", pages({"--set", "512=1"}), {}, {"truetype option: 1 "}, 8, true},
      {"fonts page: TrueType in device fonts", pages({"--set", "513=1"}), {}, {"truetype option: 3 "}, 8},
  };
  std::string picture;
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.steps.empty()) {
      const SRun applied = ApplyPages(c.steps);
      ASSERT_EQ(applied.exitCode, 0) << applied.output;
    }
    const qvtest::SZplLabel label = PrintLabel(c.refusedBy);
    const std::string defaults = Run({"defaults", "P"}).output;
    if (c.refusedBy) {
      for (const std::string& line : c.lines) EXPECT_NE(defaults.find(line), std::string::npos) << line << "\n" << defaults;
      continue;
    }
    for (const auto& [command, want] : c.settings) {
      const auto it = label.settings.find(command);
      EXPECT_EQ(it == label.settings.end() ? std::string("(none)") : it->second, want) << command;
    }
    for (const std::string& line : c.lines) EXPECT_NE(defaults.find(line), std::string::npos) << line << "\n" << defaults;
    for (const std::string& wrong : Contradictions(defaults, label)) ADD_FAILURE() << wrong;
    // The box where the label puts it; the picture (with the text when that prints as
    // graphics) in the page's graphic field.
    const qvtest::SZplField* box = FieldAt(label, 24 + c.offset, 8);
    if (!c.turned) EXPECT_TRUE(box && box->kind == qvtest::SZplField::Box) << "no box where the label puts it";
    const std::string graphics = GraphicFields(job_);
    bool downloaded = false;
    for (const qvtest::SZplField& f : label.fields)
      downloaded = downloaded || (f.kind == qvtest::SZplField::Text && f.font == '@' && f.data == "TT");
    EXPECT_FALSE(graphics.empty());
    if (!picture.empty()) EXPECT_EQ(graphics != picture, c.newPicture || c.downloadedText);
    picture = graphics;
    EXPECT_EQ(downloaded, c.downloadedText);
  }

  // What this printer cannot take is refused where it is typed, with its range, and changes
  // nothing the next label carries.
  const std::string before = Run({"defaults", "P"}).output;
  struct SRefusal {
    Steps steps;
    const char* part;
  } refusals[] = {
      {setup({"--set", "206=833"}), "Enter a whole number from 0 to 832."},
      {setup({"--set", "207=121"}), "Enter a whole number from -120 to 120."},
      {setup({"--set", "208=-10000"}), "Enter a whole number from -9999 to 9999."},
      {setup({"--set", "201=31"}), "control 201 has no item '31' (its items: 'Printer's setting', '0', '1',"},
      {setup({"--set", "202=6"}), "control 202 has no item '6' (its items: 'Printer's setting', '2 in/s',"},
  };
  for (const SRefusal& r : refusals) {
    SCOPED_TRACE(r.part);
    const SRun refused = ApplyPages(r.steps);
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_NE(refused.output.find(r.part), std::string::npos) << refused.output;
  }
  EXPECT_EQ(Run({"defaults", "P"}).output, before);
  for (const std::string& wrong : Contradictions(before, PrintLabel())) ADD_FAILURE() << wrong;

  // The window tree of Printer Setup gives each combo's items and the one selected.
  std::ifstream json(root_.File("pics") + "/dialog-01.json");
  const nlohmann::json tree = nlohmann::json::parse(json, nullptr, false);
  ASSERT_FALSE(tree.is_discarded());
  std::map<int, nlohmann::json> combos;
  for (const nlohmann::json& child : tree.value("children", nlohmann::json::array()))
    if (child.value("class", "") == "ComboBox") combos[child.value("id", 0)] = child.value("content", nlohmann::json());
  ASSERT_EQ(combos.size(), 5u);
  EXPECT_EQ(combos[202]["items"][5], nlohmann::json::array({"6 in/s"}));
  EXPECT_EQ(combos[203]["items"], nlohmann::json::parse(R"([["Printer's setting"], ["Direct thermal"], ["Thermal transfer"]])"));
  EXPECT_EQ(combos[204]["items"].size(), 5u);
  EXPECT_EQ(combos[204]["selection"], 4);  // Rewind, as the cases left it
}

}  // namespace settingsroundtrip
