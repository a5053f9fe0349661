// qvprint pages: the printer and document sheets of a printer pictured page by page through the
// layer's sheet host and the installed module, what --apply saves and what is left untouched
// without it, and the failures' exit codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

struct SRun {
  int exitCode;
  std::string output;  // stdout and stderr
};

class QvprintPages : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Run("install").exitCode, 0);
    const SRun r = Run("add-printer Shipping --port file:" + root_.File("out.zpl") + " --model TL203");
    ASSERT_EQ(r.exitCode, 0) << r.output;
  }
  SRun Run(const std::string& args) {
    const std::string cmd = std::string(QV_BINARY_DIR) + "/bin/qvprint --root '" + root_.Path() + "' --driver-dir '" +
                            QV_DRIVER_DIR + "' " + args + " 2>&1";
    SRun r{-1, {}};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p)) r.output.append(buf, n);
    const int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
  }
  std::string Out() const { return root_.File("pictures"); }

  qvtest::TempDir root_;
};

TEST_F(QvprintPages, PicturesEveryPageOfEitherSheetAndChangesNothing) {
  const std::string before = Run("get Shipping").output + Run("defaults Shipping").output;
  struct SCase {
    const char* options;
    std::vector<int> pages;
  };
  for (const SCase& c : {SCase{"", {100}}, SCase{"--document", {300, 400, 500, 700}}}) {
    SCOPED_TRACE(c.options);
    const SRun r = Run(std::string("pages Shipping --out '") + Out() + "' " + c.options);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (int id : c.pages) {
      const fs::path png = fs::path(Out()) / ("page-" + std::to_string(id) + ".png");
      EXPECT_NE(r.output.find(png.string()), std::string::npos) << r.output;
      ASSERT_TRUE(fs::is_regular_file(png));
      std::ifstream json(fs::path(png).replace_extension(".json"));
      ASSERT_TRUE(json.good());
      const nlohmann::json tree = nlohmann::json::parse(json, nullptr, false);
      ASSERT_FALSE(tree.is_discarded());
      // The sheet, its tab row and buttons, and the page shown in it.
      const std::string text = tree.dump();
      EXPECT_NE(text.find("SysTabControl32"), std::string::npos);
      EXPECT_NE(text.find("Apply"), std::string::npos);
    }
  }
  EXPECT_EQ(Run("get Shipping").output + Run("defaults Shipping").output, before);
}

// Links planted in the output folder under the pictures' names are replaced by the pictures;
// the files they point to stay as they were, and nothing else is left in the folder.
TEST_F(QvprintPages, PlantedLinksInTheOutputFolderAreNotFollowed) {
  fs::create_directories(Out());
  const std::string victim = root_.File("victim.txt");
  qvtest::WriteFile(victim, "keep");
  for (const char* name : {"page-100.png", "page-100.json"})
    fs::create_symlink(victim, fs::path(Out()) / name);
  const SRun r = Run("pages Shipping --out '" + Out() + "'");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(qvtest::ReadFile(victim), "keep");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(Out())) {
    names.push_back(e.path().filename());
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(e.path()))) << e.path();
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"page-100.json", "page-100.png"}));
}

TEST_F(QvprintPages, ApplySavesThePrinterSettingsAndWithoutItNothingIsWritten) {
  // A malformed value the settings' save writes back in its own form: it stays as it is while
  // the sheet is cancelled, and is rewritten by --apply.
  ASSERT_EQ(Run("set Shipping InitializeMode garbled").exitCode, 0);
  ASSERT_EQ(Run("pages Shipping --out '" + Out() + "'").exitCode, 0);
  EXPECT_NE(Run("get Shipping InitializeMode").output.find("garbled"), std::string::npos);
  const SRun applied = Run("pages Shipping --out '" + Out() + "' --apply");
  ASSERT_EQ(applied.exitCode, 0) << applied.output;
  EXPECT_NE(applied.output.find("applied: the printer's settings"), std::string::npos);
  EXPECT_EQ(Run("get Shipping InitializeMode").output.find("garbled"), std::string::npos);
  const SRun doc = Run("pages Shipping --out '" + Out() + "' --document --apply");
  ASSERT_EQ(doc.exitCode, 0) << doc.output;
  EXPECT_EQ(Run("defaults Shipping").exitCode, 0);
}

TEST_F(QvprintPages, SetChangesRealControlsAndOnlyApplyStoresThemAsTheDefaults) {
  // Panel ids name the panel's main control (id + 1): the copies edit, the brightness slider and
  // the drawn check box of page 700, each changed by injected input.
  struct SCase {
    const char* sets;
    std::vector<std::string> lines;  // of `qvprint defaults` after --apply
  };
  for (const SCase& c : {SCase{"--set 360=5", {"copies: 5"}},
                         SCase{"--set 430=20 --set 360=12", {"brightness: 20", "copies: 12"}},
                         SCase{"--set 850=1", {"truetype option: 1"}}}) {
    SCOPED_TRACE(c.sets);
    const SRun fresh = Run("add-printer Fresh --port file:" + root_.File("fresh.zpl") + " --model TL203");
    ASSERT_EQ(fresh.exitCode, 0) << fresh.output;
    const std::string before = Run("defaults Fresh").output;
    const std::string pages = "pages Fresh --out '" + Out() + "' --document " + c.sets;
    const SRun cancelled = Run(pages);
    ASSERT_EQ(cancelled.exitCode, 0) << cancelled.output;
    EXPECT_EQ(Run("defaults Fresh").output, before);
    const SRun applied = Run(pages + " --apply");
    ASSERT_EQ(applied.exitCode, 0) << applied.output;
    const std::string after = Run("defaults Fresh").output;
    for (const std::string& line : c.lines) {
      EXPECT_EQ(before.find(line + "\n"), std::string::npos) << before;
      EXPECT_NE(after.find(line + "\n"), std::string::npos) << after;
    }
    ASSERT_EQ(Run("delete-printer Fresh").exitCode, 0);
  }
}

TEST_F(QvprintPages, TheLabelPageTreeListsItsControlsInCreationOrderWhereTheirEdgesPlaceThem) {
  ASSERT_EQ(Run("pages Shipping --out '" + Out() + "' --document").exitCode, 0);
  std::ifstream json(fs::path(Out()) / "page-300.json");
  const nlohmann::json tree = nlohmann::json::parse(json, nullptr, false);
  ASSERT_FALSE(tree.is_discarded());
  const nlohmann::json* page = nullptr;
  for (const nlohmann::json& child : tree["children"])
    if (child["class"] == "#32770" && child["visible"] == true) page = &child;
  ASSERT_TRUE(page);
  // The page is 252 x 217 dialog units; a row stacks on the one before it, the buttons sit 7 units
  // above the page's bottom, 14 high. -1: the control's preferred size decides that edge.
  struct SRow {
    int id;
    int left, top, right, bottom;
  };
  const std::vector<SRow> rows = {
      {-1, 7, 7, 245, 7},        // the anchor
      {1110, 7, 7, 245, 25},     // paper support
      {310, 7, 25, 245, 73},     // label size
      {350, 7, 73, 245, 115},    // orientation
      {360, 7, 115, 245, 133},   // copies
      {1100, 7, 196, -1, 210},   // printer setup
      {1120, -1, 196, -1, 210},  // test print: 7 right of the setup button
      {373, -1, 196, 245, 210},  // about
  };
  const nlohmann::json& children = (*page)["children"];
  ASSERT_EQ(children.size(), rows.size()) << children.dump();
  for (size_t i = 0; i < rows.size(); ++i) {
    const SRow& r = rows[i];
    SCOPED_TRACE(r.id);
    const nlohmann::json& c = children[i];
    EXPECT_EQ(c["id"], r.id);
    const std::vector<int> du = c["dialogUnits"].get<std::vector<int>>();
    ASSERT_EQ(du.size(), 4u);
    for (int k = 0; k < 4; ++k) {
      const int want = k == 0 ? r.left : k == 1 ? r.top : k == 2 ? r.right : r.bottom;
      if (want >= 0) EXPECT_EQ(du[static_cast<size_t>(k)], want) << "edge " << k;
    }
    if (r.id > 1000 || r.id == 373) EXPECT_GE(du[2] - du[0], 50);  // the preferred width's minimum
  }
  EXPECT_EQ(children[6]["dialogUnits"][0].get<int>(), children[5]["dialogUnits"][2].get<int>() + 7);
}

TEST_F(QvprintPages, Failures) {
  struct SCase {
    std::string args;
    int code;
    const char* part;
  };
  for (const SCase& c : {SCase{"pages Nobody --out '" + Out() + "'", 3, "no printer"},
                         SCase{"pages Shipping", 2, "--out"},
                         SCase{"pages Shipping --out '" + Out() + "' --set 99999=1 --apply", 3, "no control 99999"},
                         SCase{"pages Shipping --out '" + Out() + "' --set x=1", 2, "ID=VALUE"},
                         SCase{"pages Shipping --out '" + Out() + "' --apply=1", 2, "takes no value"},
                         SCase{"info Shipping --document", 2, "does not apply"}}) {
    SCOPED_TRACE(c.args);
    const SRun r = Run(c.args);
    EXPECT_EQ(r.exitCode, c.code) << r.output;
    EXPECT_NE(r.output.find(c.part), std::string::npos) << r.output;
  }
}

// The pages changed by --set are pictured again as they are after the change, Apply enabled; a
// width typed beyond the model's, with no focus change before OK, is stored as its maximum.
TEST_F(QvprintPages, ChangedPagesArePicturedAgainWithApplyEnabled) {
  const SRun r = Run("pages Shipping --out '" + Out() + "' --document --set 360=3 --set 321=500 --apply");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const fs::path after = fs::path(Out()) / "page-300-after.png";
  EXPECT_NE(r.output.find(after.string()), std::string::npos) << r.output;
  ASSERT_TRUE(fs::is_regular_file(after));
  // Whether the picture's tree shows Apply enabled, and the text of control 361 (the copies).
  auto read = [](const fs::path& json, bool& apply, std::string& copies) {
    std::ifstream in(json);
    const nlohmann::json tree = nlohmann::json::parse(in, nullptr, false);
    ASSERT_FALSE(tree.is_discarded());
    std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& w) {
      if (w.value("id", 0) == 0x3021) apply = w.value("enabled", false);
      if (w.value("id", 0) == 361) copies = w.value("text", "");
      for (const nlohmann::json& c : w.value("children", nlohmann::json::array())) walk(c);
    };
    walk(tree);
  };
  bool applyBefore = true, applyAfter = false;
  std::string copiesBefore, copiesAfter;
  read(fs::path(Out()) / "page-300.json", applyBefore, copiesBefore);
  read(fs::path(after).replace_extension(".json"), applyAfter, copiesAfter);
  EXPECT_FALSE(applyBefore);
  EXPECT_TRUE(applyAfter);
  EXPECT_EQ(copiesAfter, "3");
  const std::string defaults = Run("defaults Shipping").output;
  EXPECT_NE(defaults.find("copies: 3\n"), std::string::npos) << defaults;
  EXPECT_NE(defaults.find("paper width: 104.1 mm\n"), std::string::npos) << defaults;  // the TL203's widest
}

// Text that is no number, typed into a size, keeps its page: the page says so and nothing of the
// sheet is stored (it stored the smallest width and said "applied"); a number with a unit is
// taken.
TEST_F(QvprintPages, ANonNumberTypedIntoASizeIsRefusedAndNothingIsStored) {
  const std::string before = Run("defaults Shipping").output;
  for (const char* text : {"abc", "12x", "-"}) {
    SCOPED_TRACE(text);
    const SRun r =
        Run("pages Shipping --out '" + Out() + "' --document --set 360=3 --set '321=" + text + "' --apply");
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_NE(r.output.find(std::string("\"") + text + "\" is not a number. Enter a number."), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("nothing was applied"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("applied:"), std::string::npos) << r.output;
    EXPECT_EQ(Run("defaults Shipping").output, before);
  }
  ASSERT_EQ(Run("pages Shipping --out '" + Out() + "' --document --set '321=5 cm' --apply").exitCode, 0);
  const std::string defaults = Run("defaults Shipping").output;
  EXPECT_NE(defaults.find("paper width: 50.0 mm\n"), std::string::npos) << defaults;
}

// The test print of the label page prints: the page the driver draws reaches the port as a
// label, and the box says so; a printer whose port fails gets a box that names the cause.
TEST_F(QvprintPages, TheTestPrintPutsALabelOnThePortAndTellsTheOutcome) {
  const SRun r = Run("pages Shipping --out '" + Out() + "' --document --set 1120=1");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("message: Test Print: The test page was sent to the printer."), std::string::npos) << r.output;
  std::ifstream port(root_.File("out.zpl"), std::ios::binary);
  const std::string zpl((std::istreambuf_iterator<char>(port)), std::istreambuf_iterator<char>());
  EXPECT_EQ(zpl.rfind("^XA", 0), 0u) << zpl.substr(0, 200);
  EXPECT_NE(zpl.find("^GF"), std::string::npos);  // the page's text as graphics
  EXPECT_NE(zpl.find("^XZ"), std::string::npos);

  ASSERT_EQ(Run("add-printer Gone --port socket://127.0.0.1:1 --model TL203").exitCode, 0);
  const SRun failed = Run("pages Gone --out '" + Out() + "' --document --set 1120=1");
  ASSERT_EQ(failed.exitCode, 0) << failed.output;
  EXPECT_NE(failed.output.find("message: Test Print: The test page could not be printed: connection refused"),
            std::string::npos)
      << failed.output;
}

}  // namespace
