// qvprint pages: the printer and document sheets of a printer pictured page by page through the
// layer's sheet host and the installed module, what --apply saves and what is left untouched
// without it, and the failures' exit codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/files/Paths.h"
#include "platform/spooler/Spooler.h"
#include "platform/store/Store.h"
#include "platform/ui/PropertySheet.h"
#include "resources/ResourceIds.h"
#include "tests/support/InstalledRoot.h"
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
    std::string why;
    ASSERT_TRUE(qvtest::CopyInstalledRoot(root_.Path(), &why)) << why;
    const SRun r = Run("add-printer Shipping --port file:" + root_.File("out.zpl") + " --model TL203");
    ASSERT_EQ(r.exitCode, 0) << r.output;
  }
  // qvprint with these arguments (a shell's words), run in the folder `in` when one is given.
  SRun Run(const std::string& args, const std::string& in = {}) { return Finish(Start(args, in)); }
  // The same on another root, with another driver folder to install from.
  static SRun RunOn(const std::string& root, const std::string& drivers, const std::string& args,
                    const std::string& in = {}) {
    const std::string cmd = (in.empty() ? std::string() : "cd '" + in + "' && ") + std::string(QV_BINARY_DIR) +
                            "/bin/qvprint --root '" + root + "' --driver-dir '" + drivers + "' " + args + " 2>&1";
    return Finish(popen(cmd.c_str(), "r"));
  }
  // Started, and later finished: several runs at once.
  FILE* Start(const std::string& args, const std::string& in = {}) {
    const std::string cmd = (in.empty() ? std::string() : "cd '" + in + "' && ") + Qvprint() + " " + args + " 2>&1";
    return popen(cmd.c_str(), "r");
  }
  static SRun Finish(FILE* p) {
    SRun r{-1, {}};
    if (!p) return r;
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p)) r.output.append(buf, n);
    const int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
  }
  std::string Qvprint() const {
    return std::string(QV_BINARY_DIR) + "/bin/qvprint --root '" + root_.Path() + "' --driver-dir '" + QV_DRIVER_DIR + "'";
  }
  std::string Out() const { return root_.File("pictures"); }

 public:
  FILE* StartRun(const std::string& args) { return Start(args); }
  static SRun FinishRun(FILE* p) { return Finish(p); }
  // Runs of pages, each with its steps, into a folder of its own (made, so that it can be
  // watched), and the picture of its first page: made once its sheet has read what is stored.
  std::vector<std::pair<std::string, std::string>> Runs(const std::vector<std::string>& steps) {
    std::vector<std::pair<std::string, std::string>> r;
    for (size_t i = 0; i < steps.size(); ++i) {
      const std::string out = root_.File("run" + std::to_string(i));
      fs::remove_all(out);
      fs::create_directories(out);
      const bool document = steps[i].find("--document") != std::string::npos;
      r.push_back({"pages Shipping --out '" + out + "' " + steps[i], out + (document ? "/page-300.png" : "/page-100.png")});
    }
    return r;
  }
  static std::vector<int> SortedExits(const std::vector<SRun>& results) {
    std::vector<int> codes;
    for (const SRun& r : results) codes.push_back(r.exitCode);
    std::sort(codes.begin(), codes.end());
    return codes;
  }

 protected:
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
  // (qvprint set refuses it: it is written as another program could.)
  {
    QvSetSystemRoot(root_.Path());
    QvStore::Instance().Close();
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Shipping"), &printer, &all));
    char16_t garbled[] = u"garbled";
    EXPECT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"InitializeMode"), REG_SZ, reinterpret_cast<LPBYTE>(garbled),
                              sizeof(garbled)),
              static_cast<DWORD>(ERROR_SUCCESS));
    ClosePrinter(printer);
    QvStore::Instance().Close();
  }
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
                         SCase{"--set 850=1", {"truetype option: 1 (TrueType prints as graphics)"}}}) {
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
      {IDC_PAPER_SUPPORT, 7, 7, 245, 25},
      {IDC_LABEL_SIZE, 7, 25, 245, 73},
      {IDC_ORIENTATION, 7, 73, 245, 115},
      {IDC_COPIES, 7, 115, 245, 133},
      {IDC_PRINTER_SETUP, 7, 196, -1, 210},
      {IDC_TEST_PRINT, -1, 196, -1, 210},  // 7 right of the setup button
      {IDC_ABOUT, -1, 196, 245, 210},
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
    if (r.id == IDC_PAPER_SUPPORT || r.id == IDC_PRINTER_SETUP || r.id == IDC_TEST_PRINT || r.id == IDC_ABOUT)
      EXPECT_GE(du[2] - du[0], 50);  // the preferred width's minimum
  }
  EXPECT_EQ(children[6]["dialogUnits"][0].get<int>(), children[5]["dialogUnits"][2].get<int>() + 7);
}

// The content of control id in a picture's tree (null when it has none).
nlohmann::json ContentOf(const fs::path& json, int id) {
  std::ifstream in(json);
  const nlohmann::json tree = nlohmann::json::parse(in, nullptr, false);
  nlohmann::json found;
  std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& w) {
    if (w.value("id", 0) == id && w.contains("content")) found = w["content"];
    for (const nlohmann::json& c : w.value("children", nlohmann::json::array())) walk(c);
  };
  if (!tree.is_discarded()) walk(tree);
  return found;
}

// A page's button opens its dialog, whose Add opens the add dialog; each is pictured when it
// comes to the front and when it is closed, the trees give the list's rows and the combo's
// items; OK, OK and --apply keep the new font, which the dialog lists the next time it opens.
TEST_F(QvprintPages, StepsRunTheDialogsAPageOpensAndPictureEach) {
  const std::string before = Run("get Shipping").output;
  const std::string add = "pages Shipping --out '" + Out() + "' --press 212 --press 103 --set 102=Ship128 --set '104=Code 128' --ok --ok";
  // OK in the dialogs and Cancel of the sheet: nothing is saved.
  SRun r = Run(add);
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(Run("get Shipping").output, before);
  for (const char* name : {"dialog-01", "dialog-02", "dialog-02-ok", "dialog-01-ok"}) {
    const fs::path png = fs::path(Out()) / (std::string(name) + ".png");
    EXPECT_NE(r.output.find(png.string()), std::string::npos) << r.output;
    EXPECT_TRUE(fs::is_regular_file(png)) << png;
  }
  EXPECT_LT(r.output.find("dialog-02-ok.png"), r.output.find("dialog-01-ok.png"));
  const nlohmann::json combo = ContentOf(fs::path(Out()) / "dialog-02-ok.json", IDC_BARCODE_TYPE);
  ASSERT_TRUE(combo.contains("items")) << combo.dump();
  const int selected = combo["selection"].get<int>();
  ASSERT_GE(selected, 0);
  EXPECT_EQ(combo["items"][static_cast<size_t>(selected)][0], "Code 128") << combo.dump();
  EXPECT_EQ(ContentOf(fs::path(Out()) / "dialog-01.json", IDC_BARCODES_LIST)["rows"].size(), 0u);
  const nlohmann::json rows = ContentOf(fs::path(Out()) / "dialog-01-ok.json", IDC_BARCODES_LIST)["rows"];
  ASSERT_EQ(rows.size(), 1u) << rows.dump();
  EXPECT_EQ(rows[0][0], "Ship128");
  EXPECT_EQ(rows[0][1], "Code 128");
  EXPECT_EQ(qvtest::ReadFile(fs::path(Out()) / "messages.txt"), "");

  // With --apply the font is kept: the dialog lists it when it opens again, and Cancel there
  // leaves the printer data as it was.
  r = Run(add + " --apply");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const std::string added = Run("get Shipping").output;
  EXPECT_NE(added, before);
  r = Run("pages Shipping --out '" + Out() + "' --press 212 --pick 102=Ship128 --press 104 --cancel --apply");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const nlohmann::json again = ContentOf(fs::path(Out()) / "dialog-01.json", IDC_BARCODES_LIST);
  ASSERT_EQ(again["rows"].size(), 1u) << again.dump();
  EXPECT_EQ(again["rows"][0][0], "Ship128");
  EXPECT_EQ(ContentOf(fs::path(Out()) / "dialog-01-cancel.json", IDC_BARCODES_LIST)["rows"].size(), 0u) << "Delete emptied the list";
  EXPECT_EQ(Run("get Shipping").output, added);
}

// --command reaches a command no page has a button for; a message box's text goes to
// messages.txt, and --answer and --file answer the next box and file dialog.
TEST_F(QvprintPages, CommandsMessagesAndAnswers) {
  // An empty name is refused with a message and the dialog stays open: the OK fails the run.
  SRun r = Run("pages Shipping --out '" + Out() +
               "' --command 250 --press 103 --set 102= --ok --cancel --cancel");
  ASSERT_EQ(r.exitCode, 2) << r.output;
  EXPECT_NE(r.output.find("step 4 (--ok): OK did not close the dialog: Enter a name"), std::string::npos) << r.output;
  EXPECT_TRUE(fs::is_regular_file(fs::path(Out()) / "dialog-02-ok.png"));
  const std::string messages = qvtest::ReadFile(fs::path(Out()) / "messages.txt");
  EXPECT_NE(messages.find("name"), std::string::npos) << messages;
  EXPECT_NE(r.output.find("message: "), std::string::npos) << r.output;

  // The separator page's Browse takes the file the step names.
  const std::string page = root_.File("separator.zpl");
  qvtest::WriteFile(page, "^XA^FDsep^FS^XZ");
  r = Run("pages Shipping --out '" + Out() + "' --press 1210 --file '" + page + "' --press 103 --ok --apply");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(Run("get Shipping SeparatorPage").output.find("separator.zpl"), std::string::npos);
}

// A custom date format typed with a tab in it is refused as the other characters the printer's
// fonts cannot print are, naming the character (the tab was dropped without a word, and "dd\tmm"
// printed 1712), and no date font is stored.
TEST_F(QvprintPages, ATabInACustomDateFormatIsRefused) {
  const std::string before = Run("get Shipping").output;
  const SRun r = Run("pages Shipping --out '" + Out() + "' --press 260 --press 102 --set 101=Best --pick '103=(Custom format)'"
                     " --set '105=dd\tmm' --ok --cancel --apply");
  EXPECT_EQ(r.exitCode, 2) << r.output;
  EXPECT_NE(r.output.find("step 6 (--ok): OK did not close the dialog: The printer's fonts cannot print the character \t of "
                          "the date format"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(Run("get Shipping").output, before);
}

// The driver's folder in the root, where install put the module.
fs::path DriverFolderIn(const std::string& root) {
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.path().filename() == "qvPDLM11.DLL") return e.path().parent_path();
  return {};
}

// The cartridge install (command 240, no button) as an administrator: a damaged description, a
// FIFO or a folder is refused, a good one (chosen with or without its extension) lands in the
// driver's folder under the upper-case name, by a rename, and a copy that cannot take its place
// is reported; each message in messages.txt. Without the model's own description the family's
// name (four '_') is the one the printers read.
TEST_F(QvprintPages, TheCartridgeInstallParsesCopiesAndRenames) {
  const fs::path driverFolder = DriverFolderIn(root_.Path());
  ASSERT_FALSE(driverFolder.empty());
  const std::string description = qvtest::ReadFile((driverFolder / "qvLM11XX.cfd").string());
  ASSERT_NE(description.find("[Font Cartridge"), std::string::npos) << description;
  fs::remove(driverFolder / "qvLM11XX.cfd");
  const fs::path installed = driverFolder / "QVLM____.CFD";
  const std::string source = root_.File("qvlm____.cfd");
  // A refused install fails its step (exit 7); one that worked only says where it went.
  auto install = [&](const std::string& chosen) {
    const SRun r = Run("pages Shipping --out '" + Out() + "' --file '" + chosen + "' --command 240");
    const std::string messages = qvtest::ReadFile(fs::path(Out()) / "messages.txt");
    const bool refused = !messages.empty() && messages.find("was installed as") == std::string::npos;
    EXPECT_EQ(r.exitCode, refused ? 7 : 0) << r.output;
    if (refused) EXPECT_NE(r.output.find("step 2 (--command 240): "), std::string::npos) << r.output;
    return messages;
  };
  qvtest::WriteFile(source, "not a description\n");
  std::string messages = install(source);
  EXPECT_NE(messages.find("is not a font cartridge description that can be read"), std::string::npos) << messages;
  EXPECT_FALSE(fs::exists(installed));
  // Neither a FIFO (not waited on, though a writer holds it open) nor a folder is read.
  fs::remove(source);
  ASSERT_EQ(mkfifo(source.c_str(), 0600), 0);
  const int pipeEnds = open(source.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(pipeEnds, 0);
  messages = install(source);
  EXPECT_NE(messages.find("is not a regular file"), std::string::npos) << messages;
  close(pipeEnds);
  fs::remove(source);
  fs::create_directory(source);
  messages = install(source);
  EXPECT_NE(messages.find("is a folder"), std::string::npos) << messages;
  fs::remove(source);
  EXPECT_FALSE(fs::exists(installed));
  // A description followed by megabytes of zeros is refused with the limit (it was installed,
  // and every print then read it for its digest).
  qvtest::WriteFile(source, description + std::string(2u << 20, '\0'));
  messages = install(source);
  EXPECT_NE(messages.find("is larger than 1 MiB, the most a font cartridge description holds"), std::string::npos)
      << messages;
  EXPECT_FALSE(fs::exists(installed));

  // A folder where the file should go (a name never installed): the rename fails, and the user
  // is told.
  qvtest::WriteFile(source, description);
  fs::create_directory(installed);
  messages = install(source);
  EXPECT_NE(messages.find("could not be copied into the driver's folder"), std::string::npos) << messages;
  EXPECT_TRUE(fs::is_directory(installed));
  fs::remove(installed);

  // A file that is not there is missing, whatever its name.
  for (const std::string& absent : {root_.File("nothere.cfd"), root_.File("qvlm____.cfd.gone")}) {
    messages = install(absent);
    EXPECT_NE(messages.find("does not exist"), std::string::npos) << messages;
    EXPECT_EQ(messages.find("does not belong"), std::string::npos) << messages;
  }

  // What was installed, and where, is told.
  const std::string told = "qvlm____.cfd was installed as ";
  auto installedAs = [&](const std::string& messages) {
    EXPECT_NE(messages.find(told), std::string::npos) << messages;
    EXPECT_NE(messages.find("\\QVLM____.CFD. Printers of this model read it"), std::string::npos) << messages;
  };
  qvtest::WriteFile(source, description);
  installedAs(install(source));
  EXPECT_EQ(qvtest::ReadFile(installed.string()), description);
  for (const auto& e : fs::directory_iterator(driverFolder))
    EXPECT_EQ(e.path().string().find(".new"), std::string::npos) << e.path();
  // A name chosen without its extension takes the default one, "cfd".
  fs::remove(installed);
  messages = install(root_.File("qvlm____"));
  EXPECT_NE(messages.find("\\QVLM____.CFD. Printers"), std::string::npos) << messages;
  EXPECT_EQ(qvtest::ReadFile(installed.string()), description);
  // The installed description is replaced, never written over in place: a second name of the
  // file it replaces keeps the old text, as a copy that fails half way would leave it.
  const std::string old = "[Font Cartridge0]\nName=Old\n";
  qvtest::WriteFile(source, old);
  installedAs(install(source));
  const fs::path second = driverFolder / "second-name";
  fs::create_hard_link(installed, second);
  qvtest::WriteFile(source, description);
  messages = install(source);
  installedAs(messages);
  EXPECT_EQ(qvtest::ReadFile(installed.string()), description);
  EXPECT_EQ(qvtest::ReadFile(second.string()), old);
  fs::remove(second);

  // A folder in the installed description's place is a changed driver file: every command
  // refuses to run until the driver is installed again.
  fs::remove(installed);
  fs::create_directory(installed);
  const SRun refused = Run("pages Shipping --out '" + Out() + "' --file '" + source + "' --command 240");
  EXPECT_EQ(refused.exitCode, 8) << refused.output;
  EXPECT_NE(refused.output.find("QVLM____.CFD was changed after installation"), std::string::npos) << refused.output;
}

// A description installed under the model's own name (typed in lower case: names are looked up
// ignoring case) takes the shipped file's place and is recorded as installed: every printer of
// the driver still prints and the cartridge list shows the new cartridge, while a change made to
// the file by anyone else is still refused. A description under a name the printers would not
// read, because the model's own file comes first, is refused with the name they read.
TEST_F(QvprintPages, ACartridgeDescriptionInstalledUnderTheModelsNameKeepsEveryPrinterPrinting) {
  ASSERT_EQ(Run("add-printer Shelf --port file:" + root_.File("shelf.zpl") + " --model TL300").exitCode, 0);
  const fs::path driverFolder = DriverFolderIn(root_.Path());
  ASSERT_FALSE(driverFolder.empty());
  const fs::path shipped = driverFolder / "qvLM11XX.cfd";
  const std::string changed = qvtest::ReadFile(shipped.string()) +
                              "\n[Font Cartridge2]\nName=QV Font Card 3\nHelpString=Added\nFontIndex0=0\n";
  const std::string source = root_.File("qvlm11xx.cfd");
  qvtest::WriteFile(source, changed);
  SRun r = Run("pages Shipping --out '" + Out() + "' --file '" + source + "' --command 240");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  // It takes the place of the shipped file, under that file's name, which the printers read
  // and the installed-files record names: no second file of the name in another case.
  EXPECT_NE(qvtest::ReadFile(fs::path(Out()) / "messages.txt").find("\\qvLM11XX.cfd. Printers of this model read it"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(driverFolder / "QVLM11XX.CFD"));
  EXPECT_EQ(qvtest::ReadFile(shipped.string()), changed);

  const std::string label = root_.File("l.json");
  qvtest::WriteFile(label, R"({"width_mm": 50, "height_mm": 30, "items": [
      {"kind": "text", "font": "ZPL 0", "x_mm": 2, "y_mm": 2, "height_mm": 5, "text": "Hello"}]})");
  for (const char* printer : {"Shipping", "Shelf"}) {
    r = Run(std::string("label ") + printer + " '" + label + "'");
    EXPECT_EQ(r.exitCode, 0) << printer << ": " << r.output;
  }
  r = Run("pages Shipping --out '" + Out() + "' --command 213 --pick '102=QV Font Card 3' --ok");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(ContentOf(fs::path(Out()) / "dialog-01.json", IDC_CARTRIDGES_LIST).dump().find("QV Font Card 3"), std::string::npos);

  // The family's name is tried only after the model's own file, which is there.
  const std::string family = root_.File("qvlm____.cfd");
  qvtest::WriteFile(family, changed);
  r = Run("pages Shipping --out '" + Out() + "' --file '" + family + "' --command 240");
  ASSERT_EQ(r.exitCode, 7) << r.output;
  EXPECT_NE(qvtest::ReadFile(fs::path(Out()) / "messages.txt")
                .find("would not read a description named QVLM____.CFD: they read QVLM11XX.CFD"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(driverFolder / "QVLM____.CFD"));

  qvtest::WriteFile(shipped.string(), changed + "; edited by hand\n");
  r = Run("label Shipping '" + label + "'");
  EXPECT_EQ(r.exitCode, 8) << r.output;
  EXPECT_NE(r.output.find("was changed after installation"), std::string::npos) << r.output;
}

// The soft-font and cartridge dialogs (commands 214 and 213, no button) run and are pictured.
TEST_F(QvprintPages, TheSoftFontAndCartridgeDialogsOpen) {
  const std::string before = Run("get Shipping").output;
  const SRun r = Run("pages Shipping --out '" + Out() + "' --command 214 --press 106 --ok --command 213 --ok --apply");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  for (const char* name : {"dialog-01", "dialog-01-ok", "dialog-02", "dialog-02-ok"})
    EXPECT_TRUE(fs::is_regular_file(fs::path(Out()) / (std::string(name) + ".png"))) << name;
  EXPECT_EQ(ContentOf(fs::path(Out()) / "dialog-01.json", IDC_SOFT_LIST)["rows"].size(), 0u);
  const nlohmann::json cartridges = ContentOf(fs::path(Out()) / "dialog-02.json", IDC_CARTRIDGES_LIST);
  EXPECT_GT(cartridges["rows"].size(), 0u) << cartridges.dump();
  EXPECT_EQ(qvtest::ReadFile(fs::path(Out()) / "messages.txt"), "");
}

// A step that finds no control or no window in front ends the run with exit 2 and names itself;
// the dialogs it opened are cancelled and nothing is saved.
TEST_F(QvprintPages, AStepThatFindsNothingNamesItself) {
  const std::string before = Run("get Shipping").output;
  struct SCase {
    std::string steps;
    const char* part;
  };
  for (const SCase& c : {SCase{"--press 99999", "step 1 (--press 99999): no control 99999"},
                         SCase{"--ok", "step 1 (--ok): no dialog in front"},
                         SCase{"--press 212 --press 103 --set 102=A --ok --pick 102=Nobody --apply",
                               "step 5 (--pick 102=Nobody): list 102 has no row 'Nobody'"},
                         SCase{"--press 212 --press 4711 --ok --apply", "step 2 (--press 4711)"},
                         SCase{"--press 212 --answer MAYBE", "IDOK, IDCANCEL, IDYES or IDNO"},
                         SCase{"--command 214 --font 'No Such Face' --press 103", "no installed TrueType font 'No Such Face'"},
                         SCase{"--command 214 --font 'DejaVu Sans,huge'", "a size of 1 to 1638 points"},
                         SCase{"--command 213 --click '102=7:QV Font Card 2'", "list 102 has no column 7"},
                         SCase{"--command 213 --click '102=QV Font Card 2'", "--click needs ID=COLUMN:TEXT"},
                         // A row is its whole text: "QV Font Card 1" is no row "QV Font Card".
                         SCase{"--command 213 --click '102=0:QV Font Card'", "list 102 has no row 'QV Font Card'"},
                         SCase{"--command 213 --pick '102=QV Font'", "list 102 has no row 'QV Font'"},
                         SCase{"--command 170 --pick '101=Slot 9' --apply", "tree 101 has no item 'Slot 9'"},
                         SCase{"--command 170 --pick '101=Slot 2/Third code'", "tree 101 has no item"}}) {
    SCOPED_TRACE(c.steps);
    const SRun r = Run("pages Shipping --out '" + Out() + "' " + c.steps);
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_NE(r.output.find(c.part), std::string::npos) << r.output;
  }
  EXPECT_EQ(Run("get Shipping").output, before);
}

TEST_F(QvprintPages, Failures) {
  struct SCase {
    std::string args;
    int code;
    const char* part;
  };
  for (const SCase& c : {SCase{"pages Nobody --out '" + Out() + "'", 3, "no printer"},
                         SCase{"pages Shipping", 2, "--out"},
                         SCase{"pages Shipping --out '" + Out() + "' --set 99999=1 --apply", 2,
                               "step 1 (--set 99999=1): no control 99999"},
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
  // Whether the picture's tree shows Apply enabled, and the text of the copies edit.
  auto read = [](const fs::path& json, bool& apply, std::string& copies) {
    std::ifstream in(json);
    const nlohmann::json tree = nlohmann::json::parse(in, nullptr, false);
    ASSERT_FALSE(tree.is_discarded());
    std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& w) {
      if (w.value("id", 0) == IDC_PSHEET_APPLYNOW) apply = w.value("enabled", false);
      if (w.value("id", 0) == IDC_COPIES + 1) copies = w.value("text", "");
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
    EXPECT_EQ(r.output.find("applied: the"), std::string::npos) << r.output;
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
  // A test print that failed fails its step.
  const SRun failed = Run("pages Gone --out '" + Out() + "' --document --set 1120=1");
  ASSERT_EQ(failed.exitCode, 7) << failed.output;
  EXPECT_NE(failed.output.find("step 1 (--set 1120=1): The test page could not be printed"), std::string::npos)
      << failed.output;
  EXPECT_NE(failed.output.find("message: Test Print: The test page could not be printed: connection refused"),
            std::string::npos)
      << failed.output;
}

// The commands no page has a button for open their dialogs, each pictured under its own title;
// the printer command (140) sends a raw job to the port. The label adjustment is the document
// sheet's (on the printer sheet it says so).
TEST_F(QvprintPages, TheCommandsWithoutButtonsOpenTheirDialogsAndSendTheRawJob) {
  const SRun r = Run("pages Shipping --out '" + Out() +
                     "' --command 220 --ok --command 230 --ok --command 170 --ok --command 140");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const SRun adjust = Run("pages Shipping --out '" + Out() + "/doc' --document --command 372 --ok");
  ASSERT_EQ(adjust.exitCode, 0) << adjust.output;
  const char* titles[] = {"Stored Pictures", "Stored Formats", "Custom Codes", "doc/Label Adjustment"};
  for (int i = 0; i < 4; ++i) {
    const bool doc = std::string(titles[i]).rfind("doc/", 0) == 0;
    const fs::path tree = doc ? fs::path(Out()) / "doc" / "dialog-01.json"
                              : fs::path(Out()) / ("dialog-0" + std::to_string(i + 1) + ".json");
    std::ifstream in(tree);
    const nlohmann::json dialog = nlohmann::json::parse(in, nullptr, false);
    ASSERT_FALSE(dialog.is_discarded()) << tree;
    EXPECT_EQ(dialog.value("text", ""), doc ? titles[i] + 4 : titles[i]) << tree;
    EXPECT_TRUE(fs::is_regular_file(fs::path(tree).replace_extension(".png"))) << tree;
  }
  EXPECT_EQ(qvtest::ReadFile(fs::path(Out()) / "messages.txt"), "");
  const SRun refused = Run("pages Shipping --out '" + Out() + "/printer' --command 372");
  ASSERT_EQ(refused.exitCode, 2) << refused.output;
  // Captioned with the product's name, as the framework captions its boxes (every box said
  // "Error", questions included).
  EXPECT_NE(refused.output.find("message: qvDriver label printer driver: The print offsets are document settings: "
                                "adjust the label on the document sheet"),
            std::string::npos)
      << refused.output;
  EXPECT_FALSE(fs::exists(fs::path(Out()) / "printer" / "dialog-01.json"));
  // The shipped models' raw job holds nothing: dropped, never recorded as printed.
  const std::string jobs = Run("jobs Shipping").output;
  EXPECT_NE(jobs.find("qvDriver Raw Job\tcancelled\t0\t0"), std::string::npos) << jobs;
  EXPECT_EQ(jobs.find("qvDriver Raw Job\tprinted"), std::string::npos) << jobs;
}

// Sixty soft fonts added in one run of the soft-font dialog: the device-mode block every
// application receives holds them, or the dialog refused the first that would not fit with the
// limit; either way the printer still prints a label.
TEST_F(QvprintPages, SixtySoftFontsLeaveThePrinterPrinting) {
  std::string steps = " --command 214";
  for (int size = 6; size < 66; ++size) steps += " --font 'DejaVu Sans," + std::to_string(size) + "' --press 103";
  const SRun added = Run("pages Shipping --out '" + Out() + "'" + steps + " --ok --apply");
  const std::string messages = qvtest::ReadFile(fs::path(Out()) / "messages.txt");
  // A font refused fails its step: nothing more is done, nothing stored.
  const bool stored = Run("get Shipping").output.find("SoftFonts\tREG_BINARY") != std::string::npos;
  if (!messages.empty()) {
    EXPECT_NE(messages.find("limit of 65,535 bytes"), std::string::npos) << messages;
    EXPECT_EQ(added.exitCode, 2) << added.output;
    // The font named in points, as the list shows its size: one of the sizes added (6 to 65).
    const size_t at = added.output.find("(--press 103): refused: DejaVu Sans ");
    ASSERT_NE(at, std::string::npos) << added.output;
    const int points = std::atoi(added.output.c_str() + at + std::strlen("(--press 103): refused: DejaVu Sans "));
    EXPECT_TRUE(points >= 6 && points <= 65) << added.output;
    EXPECT_NE(added.output.find("DejaVu Sans " + std::to_string(points) + " pt was not added"), std::string::npos);
    EXPECT_FALSE(stored) << added.output;
  } else {
    EXPECT_EQ(added.exitCode, 0) << added.output;
    EXPECT_TRUE(stored) << added.output;
  }
  const std::string label = root_.File("l.json");
  qvtest::WriteFile(label, R"({"width_mm": 50, "height_mm": 30, "items": [
      {"kind": "text", "font": "ZPL 0", "x_mm": 2, "y_mm": 2, "height_mm": 5, "text": "Hello"}]})");
  const SRun printed = Run("label Shipping '" + label + "'");
  EXPECT_EQ(printed.exitCode, 0) << printed.output;
}

// A model may hide every page of a sheet: pages then says that the model shows none there, and
// the other sheet opens as ever.
TEST_F(QvprintPages, AModelThatHidesEveryPageOfASheetSaysSo) {
  const std::string drivers = root_.File("drivers");
  fs::copy(QV_DRIVER_DIR, drivers, fs::copy_options::recursive);
  const fs::path lmd = fs::path(drivers) / "QVLM11XX_ZPL_TL203.LMD";
  std::string model = qvtest::ReadFile(lmd.string());
  const std::string shown = "<PrinterSettings>\n        <bShow>1</bShow>";
  const size_t at = model.find(shown);
  ASSERT_NE(at, std::string::npos);
  model.replace(at, shown.size(), "<PrinterSettings>\n        <bShow>0</bShow>");
  qvtest::WriteFile(lmd.string(), model);
  qvtest::TempDir other;
  ASSERT_EQ(RunOn(other.Path(), drivers, "install").exitCode, 0);
  ASSERT_EQ(RunOn(other.Path(), drivers, "add-printer Bare --port file:" + other.File("out.zpl") + " --model TL203").exitCode, 0);
  const SRun printer = RunOn(other.Path(), drivers, "pages Bare --out '" + other.File("pics") + "'");
  EXPECT_EQ(printer.exitCode, 7) << printer.output;
  EXPECT_NE(printer.output.find("the model of 'Bare' shows no pages on the printer sheet"), std::string::npos)
      << printer.output;
  const SRun document = RunOn(other.Path(), drivers, "pages Bare --document --out '" + other.File("pics") + "'");
  EXPECT_EQ(document.exitCode, 0) << document.output;
}

// The engine's setup dialog (Printer Setup..., 1100, on the document sheet's label page) sets
// what the label header carries: its darkness and speed, stored with the default device mode,
// go with every later job, and its controls are in the dialog's tree by id.
TEST_F(QvprintPages, TheEngineSetupDialogSetsTheDarknessOfEveryLaterJob) {
  const std::string label = root_.File("l.json");
  qvtest::WriteFile(label, R"({"width_mm": 50, "height_mm": 30, "items": [
      {"kind": "text", "font": "ZPL 0", "x_mm": 2, "y_mm": 2, "height_mm": 5, "text": "Hello"}]})");
  const SRun r = Run("pages Shipping --out '" + Out() +
                     "' --document --press 1100 --set '201=25' --set \"202=Printer's setting\" --set 204=Cutter --ok "
                     "--apply");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  // The controls by id in the dialog's tree, each showing what the device mode held.
  const std::string tree = qvtest::ReadFile(fs::path(Out()) / "dialog-01.json");
  for (const char* shown : {"\"Printer Setup: TL203\"", "\"id\": 201", "\"15\"", "\"4 in/s\"", "\"Tear off\"", "\"id\": 208"})
    EXPECT_NE(tree.find(shown), std::string::npos) << shown;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    fs::remove(root_.File("out.zpl"));
    const SRun printed = Run("label Shipping '" + label + "'");
    ASSERT_EQ(printed.exitCode, 0) << printed.output;
    const std::string zpl = qvtest::ReadFile(root_.File("out.zpl"));
    EXPECT_NE(zpl.find("~SD25"), std::string::npos) << zpl;
    EXPECT_NE(zpl.find("^MMC"), std::string::npos) << zpl;
    EXPECT_EQ(zpl.find("^PR"), std::string::npos) << zpl;  // the printer's own speed
  }
  // Cancelled, the dialog changes nothing.
  ASSERT_EQ(Run("pages Shipping --out '" + Out() + "' --document --press 1100 --set 201=3 --cancel --apply").exitCode, 0);
  fs::remove(root_.File("out.zpl"));
  ASSERT_EQ(Run("label Shipping '" + label + "'").exitCode, 0);
  EXPECT_NE(qvtest::ReadFile(root_.File("out.zpl")).find("~SD25"), std::string::npos);
}

// Each command's work is kept by one sheet: the other refuses it with a message that says where
// it lives, and opens no dialog whose work would be lost. The printer settings and the
// collections the printer sheet saves are refused on the document sheet, the print offsets on
// the printer sheet; the media database saves its media on either, and on the printer sheet
// says that the medium chosen is the document sheet's.
TEST_F(QvprintPages, ACommandWhoseWorkTheSheetDoesNotKeepIsRefusedThere) {
  struct SCase {
    const char* sheet;
    int command;
    const char* message;
  };
  const SCase cases[] = {
      {"--document", IDC_FONT_MAPPING, "Font Mapping: these are printer settings"},
      {"--document", IDC_FONT_CARTRIDGES, "Font Cartridges: these are printer settings"},
      {"--document", IDC_BARCODE_FONTS, "Barcode Fonts: these are printer settings"},
      {"--document", IDC_COUNTER_FONTS, "Counter Fonts: these are printer settings"},
      {"--document", IDC_DATE_FONTS, "Date Fonts: these are printer settings"},
      {"--document", IDC_SEPARATOR_PAGE, "Separator Page: these are printer settings"},
      {"--document", IDC_TAILOR_PROFILE, "Tailor Code Profile: these are printer settings"},
      {"--document", IDC_TAILOR_CODES, "Tailor Codes: these are printer settings"},
      {"", IDC_LABEL_ADJUST, "The print offsets are document settings"},
  };
  // Each refused before its dialog: the step could not be done (exit 2), and nothing applied.
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.command);
    const std::string dir = Out() + (*c.sheet ? "/doc" : "/printer");
    const SRun r = Run("pages Shipping --out '" + dir + "' " + c.sheet + " --command " + std::to_string(c.command) +
                       " --apply");
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_NE(r.output.find("step 1 (--command " + std::to_string(c.command) + "): refused: " + c.message),
              std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("applied"), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(fs::path(dir) / "dialog-01.json")) << r.output;
  }

  // A medium added on the printer sheet is stored, and the choice is left to the document sheet.
  const SRun media = Run("pages Shipping --out '" + Out() +
                         "/media' --command 371 --set 102=Long --set 106=100 --set 108=400 --press 116 "
                         "--ok --apply");
  EXPECT_NE(media.output.find("The medium a document prints on is a document setting: choose Long 100 * 400 on the "
                              "document sheet"),
            std::string::npos)
      << media.output;
  EXPECT_NE(Run("get Shipping").output.find("MediaDB\tREG_BINARY"), std::string::npos);
  EXPECT_NE(Run("defaults Shipping").output.find("paper: 256 ("), std::string::npos);
}

// A step whose work a dialog or the pages refused, or that failed, fails with what it was
// told, and nothing is applied: a medium's width out of range at Add and a separator page the
// job would not send (exit 2); a damaged tailor profile, and the raw job on a port whose folder
// is gone (exit 7).
TEST_F(QvprintPages, AStepWhoseWorkWasRefusedOrFailedFailsWithWhatItWasTold) {
  const std::string large = root_.File("large.zpl"), damaged = root_.File("damaged.pcf");
  qvtest::WriteFile(large, "^XA");
  fs::resize_file(large, (16u << 20) + 1);
  qvtest::WriteFile(damaged, "no profile at all");
  fs::create_directories(root_.File("gone"));
  ASSERT_EQ(Run("add-printer Gone --port file:" + root_.File("gone/out.zpl")).exitCode, 0);
  fs::remove(root_.File("gone"));
  struct SCase {
    std::string printer, steps;
    int exit;
    std::string part;
  };
  const SCase cases[] = {
      {"Shipping", "--command 371 --set 102=Neg --set 106=-5 --set 108=30 --press 116 --ok --apply", 2,
       "step 5 (--press 116): refused: Enter a value from 0.1 mm to 3276.7 mm."},
      {"Shipping", "--press 1210 --set '102=" + large + "' --ok --apply", 2, "it is larger than 16 MiB"},
      {"Shipping", "--press 1210 --set '102=Z:\\proc\\version' --ok --apply", 2,
       "would not be sent as a separator page: it is no regular file"},
      {"Shipping", "--command 190 --file '" + damaged + "' --press 107 --ok --apply", 7,
       "step 3 (--press 107): The file " + damaged + " cannot be read."},
      {"Gone", "--command 140 --apply", 7,
       "step 1 (--command 140): The printer commands could not be sent to the printer: path not found"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.steps);
    const std::string before = Run("get " + c.printer).output;
    const SRun r = Run("pages " + c.printer + " --out '" + Out() + "' " + c.steps);
    EXPECT_EQ(r.exitCode, c.exit) << r.output;
    EXPECT_NE(r.output.find(c.part), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("applied"), std::string::npos) << r.output;
    EXPECT_EQ(Run("get " + c.printer).output, before);
  }
  EXPECT_EQ(Run("jobs Gone").output.find("Raw Job\tprinted"), std::string::npos);
}

// The media database (command 371) on the document sheet: a 100 x 400 mm medium added with OK
// and --apply is stored, becomes a printer form of its size and is the default device mode's
// paper (its id + 256).
TEST_F(QvprintPages, AMediumAddedInTheMediaDatabaseBecomesAFormAndThePaper) {
  SRun r = Run("pages Shipping --out '" + Out() +
               "' --document --command 371 --set 102=Long --set 106=100 --set 108=400 --press 116 --ok "
               "--apply");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(qvtest::ReadFile(fs::path(Out()) / "messages.txt"), "");
  const std::string defaults = Run("defaults Shipping").output;
  for (const char* line : {"paper: 256 (", "paper width: 100.0 mm\n", "paper length: 400.0 mm\n"})
    EXPECT_NE(defaults.find(line), std::string::npos) << line << defaults;
  EXPECT_NE(Run("get Shipping").output.find("MediaDB\tREG_BINARY"), std::string::npos);

  QvSetSystemRoot(root_.Path());
  QvStore::Instance().Close();
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Shipping"), &printer, nullptr));
  DWORD needed = 0, count = 0;
  EnumFormsW(printer, 1, nullptr, 0, &needed, &count);
  std::vector<BYTE> forms(needed);
  ASSERT_TRUE(EnumFormsW(printer, 1, forms.data(), needed, &needed, &count));
  ClosePrinter(printer);
  QvStore::Instance().Close();
  std::string formName;
  for (DWORD i = 0; i < count; ++i) {
    const FORM_INFO_1W& f = reinterpret_cast<const FORM_INFO_1W*>(forms.data())[i];
    if (f.Size.cx == 100000 && f.Size.cy == 400000) formName = CStringW(f.pName).ToUtf8();
  }
  EXPECT_NE(formName.find("Long"), std::string::npos) << "no form of 100 x 400 mm named after the medium";

  // Opened again, the media database lists the stored medium (this model has no media file).
  r = Run("pages Shipping --out '" + Out() + "' --document --command 371 --cancel");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const nlohmann::json rows = ContentOf(fs::path(Out()) / "dialog-01.json", IDC_MEDIA_LIST)["rows"];
  ASSERT_EQ(rows.size(), 1u) << rows.dump();
  EXPECT_EQ(rows[0][1], "Long") << rows.dump();
  EXPECT_EQ(rows[0][4], "400 mm") << rows.dump();

  // Two OKs of the media database in one run: the second saves over what the first stored.
  r = Run("pages Shipping --out '" + Out() +
          "' --document --command 371 --set 102=First --set 106=50 --set 108=30 --press 116 --ok "
          "--command 371 --set 102=Second --set 106=60 --set 108=40 --press 116 --ok");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  r = Run("pages Shipping --out '" + Out() + "' --document --command 371 --cancel");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const std::string all = ContentOf(fs::path(Out()) / "dialog-01.json", IDC_MEDIA_LIST)["rows"].dump();
  for (const char* name : {"\"Long\"", "\"First\"", "\"Second\""}) EXPECT_NE(all.find(name), std::string::npos) << all;
}

// The tailor codes (command 190) saved as a profile in the driver's folder; loaded from that
// file and saved again under another name they give the same file but for the name; the profile
// choice (command 180) lists the profile and loads it without a complaint.
TEST_F(QvprintPages, TailorCodesSavedLoadedAndChosenAsAProfile) {
  fs::path driverFolder;
  for (const auto& e : fs::recursive_directory_iterator(root_.Path()))
    if (e.path().filename() == "qvPDLM11.DLL") driverFolder = e.path().parent_path();
  ASSERT_FALSE(driverFolder.empty());
  const fs::path saved = driverFolder / "plant.pcf", again = driverFolder / "again.pcf";
  SRun r = Run("pages Shipping --out '" + Out() + "' --command 190 --press 106 --set 102=Plant --file '" +
               saved.string() + "' --ok --ok");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const std::string profile = qvtest::ReadFile(saved.string());
  ASSERT_FALSE(profile.empty());
  r = Run("pages Shipping --out '" + Out() + "' --command 190 --press 107 --file '" + saved.string() +
          "' --press 106 --set 102=Again --file '" + again.string() + "' --ok --ok");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  std::string expected = profile;
  const std::string from("P\0l\0a\0n\0t\0", 10), to("A\0g\0a\0i\0n\0", 10);
  ASSERT_NE(expected.find(from), std::string::npos);
  expected.replace(expected.find(from), from.size(), to);
  EXPECT_EQ(qvtest::ReadFile(again.string()), expected);

  r = Run("pages Shipping --out '" + Out() + "' --command 180 --pick 103=Plant --ok --apply");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const nlohmann::json rows = ContentOf(fs::path(Out()) / "dialog-01-ok.json", IDC_PROFILE_LIST);
  ASSERT_EQ(rows["rows"].size(), 3u) << rows.dump();
  EXPECT_EQ(rows["rows"][static_cast<size_t>(rows["selection"].get<int>())][0], "Plant") << rows.dump();
  EXPECT_EQ(qvtest::ReadFile(fs::path(Out()) / "messages.txt"), "");
}

// A window of a picture's tree by its control id (null when there is none).
nlohmann::json WindowOf(const fs::path& json, int id) {
  std::ifstream in(json);
  const nlohmann::json tree = nlohmann::json::parse(in, nullptr, false);
  nlohmann::json found;
  std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& w) {
    if (w.value("id", 0) == id && found.is_null()) found = w;
    for (const nlohmann::json& c : w.value("children", nlohmann::json::array())) walk(c);
  };
  if (!tree.is_discarded()) walk(tree);
  return found;
}

// Every `qvprint pages` example of the README's list of dialogs runs, in order, in a folder that
// holds the files they name, and ends well; and what each says it keeps is read back by later
// processes: the printer's lists, its default device mode, and the labels printed after it.
TEST_F(QvprintPages, TheReadmesDialogExamplesRun) {
  std::ifstream readme(qvtest::SourceDir() + "/README.md");
  ASSERT_TRUE(readme);
  std::string line;
  bool inList = false, inBlock = false;
  std::vector<std::string> examples;
  std::string pending;
  while (std::getline(readme, line)) {
    if (line.find("One example per dialog") == 0) inList = true;
    if (!inList) continue;
    if (line.rfind("```", 0) == 0) {
      if (inBlock) break;
      inBlock = true;
      continue;
    }
    if (!inBlock || line.empty() || line[0] == '#') continue;
    const size_t first = line.find_first_not_of(' ');
    std::string text = line.substr(first);
    const bool more = !text.empty() && text.back() == '\\';
    if (more) text.pop_back();
    pending += text;
    if (!more) {
      examples.push_back(pending);
      pending.clear();
    }
  }
  ASSERT_GE(examples.size(), 12u);
  // Outside the root, as a user's folder is.
  const qvtest::TempDir workFolder;
  const fs::path work = workFolder.File("work");
  fs::create_directories(work / "pics");
  qvtest::WriteFile((work / "sep.zpl").string(), "^XA^FDsep^FS^XZ");
  const fs::path driverFolder = DriverFolderIn(root_.Path());
  ASSERT_FALSE(driverFolder.empty());
  for (const char* name : {"qvlm____.cfd", "qvlm11xx.cfd"})
    qvtest::WriteFile((work / name).string(), qvtest::ReadFile((driverFolder / "qvLM11XX.cfd").string()));
  // A label of one item printed on the printer's port: what it sent.
  auto printed = [&](const std::string& item, int copies = 1) {
    qvtest::WriteFile(root_.File("readback.json"), "{\"width_mm\": 60, \"height_mm\": 30, \"copies\": " +
                                                       std::to_string(copies) + ", \"items\": [" + item + "]}");
    fs::remove(root_.File("out.zpl"));
    const SRun r = Run("label Shipping '" + root_.File("readback.json") + "'");
    EXPECT_EQ(r.exitCode, 0) << item << "\n" << r.output;
    return qvtest::ReadFile(root_.File("out.zpl"));
  };
  auto has = [](const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos ? ::testing::AssertionSuccess()
                                                : ::testing::AssertionFailure() << "no \"" << part << "\" in\n" << text;
  };
  char due[16];
  const std::time_t inAWeek = std::time(nullptr) + 7 * 24 * 3600;
  std::strftime(due, sizeof due, "%d.%m.%Y", std::localtime(&inAWeek));
  // Each example by the steps that make it, and what a later process finds of it.
  const std::vector<std::pair<std::string, std::function<void()>>> readBacks = {
      {"--press 212 --press 103", [&] {
         EXPECT_TRUE(has(Run("info Shipping").output, "Ship128, "));
         EXPECT_TRUE(has(printed(R"({"kind": "text", "font": "Ship128", "x_mm": 5, "y_mm": 2, "height_mm": 4, "text": "AB12"})"),
                         "^BCN,"));
       }},
      {"--press 212 --pick 102=Ship128", [&] { EXPECT_FALSE(has(Run("info Shipping").output, "Ship128")); }},
      {"--press 260", [&] {
         EXPECT_TRUE(has(printed(R"({"kind": "date", "font": "ZPL 0", "x_mm": 5, "y_mm": 5, "height_mm": 4, "date_font": "Due"})"),
                         std::string("^FD") + due + "^FS"));
       }},
      {"--press 211", [&] {
         EXPECT_TRUE(has(printed(R"({"kind": "text", "font": "DejaVu Sans", "x_mm": 5, "y_mm": 5, "height_mm": 4, "text": "Mapped"})"),
                         "^A0N,32,32^FDMapped^FS"));
       }},
      {"--press 1210", [&] {
         EXPECT_EQ(printed(R"({"kind": "box", "x_mm": 5, "y_mm": 5, "width_mm": 10, "height_mm": 10, "line_width_mm": 0.5})")
                       .rfind("^XA^FDsep^FS^XZ", 0),
                   0u);
       }},
      {"--command 250", [&] {
         const std::string job =
             printed(R"({"kind": "text", "font": "Count", "x_mm": 5, "y_mm": 5, "height_mm": 4, "text": "0007"})", 3);
         EXPECT_TRUE(has(job, "^SN0007,1,Y"));
         EXPECT_TRUE(has(job, "^PQ3,"));
       }},
      {"--command 372", [&] { EXPECT_TRUE(has(Run("defaults Shipping").output, "print offset: 100, 0 (0.01 mm)")); }},
      {"--font 'DejaVu Sans,12,bold' --press 103", [&] { EXPECT_TRUE(has(Run("info Shipping").output, "DejaVu Sans, height 40")); }},
      {"--press 1100", [&] {
         const std::string job =
             printed(R"({"kind": "box", "x_mm": 5, "y_mm": 5, "width_mm": 10, "height_mm": 10, "line_width_mm": 0.5})");
         EXPECT_TRUE(has(job, "~SD25"));
         EXPECT_FALSE(has(job, "^PR"));
       }},
  };
  size_t readBack = 0;
  for (const std::string& example : examples) {
    ASSERT_EQ(example.rfind("qvprint pages Shipping ", 0), 0u) << example;
    const SRun r = Run(example.substr(std::string("qvprint ").size()), work.string());
    EXPECT_EQ(r.exitCode, 0) << example << "\n" << r.output;
    for (const auto& [steps, check] : readBacks)
      if (example.find(steps) != std::string::npos) {
        SCOPED_TRACE(example);
        check();
        ++readBack;
      }
  }
  EXPECT_EQ(readBack, readBacks.size()) << "an example the read-backs name is no longer in the README";
}

// The steps that answer the font dialog, click a list's cell and pick a tree item: the soft
// font chosen in the font dialog is added and kept, a click on a cartridge's slot cell selects
// its row, and the custom-code tree's item by its path shows that code's fields (what they
// refuse is in the table of steps that find nothing).
TEST_F(QvprintPages, TheFontDialogAListsCellAndATreeItemAreStepsToo) {
  SRun r = Run("pages Shipping --out '" + Out() + "' --command 214 --font 'DejaVu Sans,12,bold' --press 103 --ok --apply");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  r = Run("pages Shipping --out '" + Out() + "' --command 214");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const nlohmann::json fonts = ContentOf(fs::path(Out()) / "dialog-01.json", IDC_SOFT_LIST)["rows"];
  ASSERT_EQ(fonts.size(), 1u) << fonts.dump();
  const std::string row = fonts[0].dump();
  for (const char* part : {"DejaVu Sans", "12.0", "Bold"}) EXPECT_NE(row.find(part), std::string::npos) << row;
  EXPECT_EQ(fonts[0][0], nlohmann::json({{"image", 1}})) << "a pending font";

  r = Run("pages Shipping --out '" + Out() + "' --command 213 --click '102=0:QV Font Card 2' --ok");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const nlohmann::json cartridges = ContentOf(fs::path(Out()) / "dialog-01-ok.json", IDC_CARTRIDGES_LIST);
  const int selected = cartridges.value("selection", -1);
  ASSERT_GE(selected, 0) << cartridges.dump();
  EXPECT_NE(cartridges["rows"][static_cast<size_t>(selected)].dump().find("QV Font Card 2"), std::string::npos);
  // The fonts shown are the clicked cartridge's, as a pick of its row shows them.
  const nlohmann::json clickedFonts = ContentOf(fs::path(Out()) / "dialog-01-ok.json", IDC_CARTRIDGE_FONTS);
  r = Run("pages Shipping --out '" + Out() + "' --command 213 --pick '102=QV Font Card 2' --ok");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(clickedFonts, ContentOf(fs::path(Out()) / "dialog-01-ok.json", IDC_CARTRIDGE_FONTS));

  r = Run("pages Shipping --out '" + Out() + "' --command 170 --pick '101=Slot 2/Second code' --set 103=1 --set '105=^XZ' --ok");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const nlohmann::json edit = WindowOf(fs::path(Out()) / "dialog-01-ok.json", IDC_CUSTOM_TEXT);
  EXPECT_EQ(edit.value("visible", false), true) << edit.dump();
  EXPECT_EQ(edit.value("text", ""), "^XZ") << edit.dump();
  // Each later part of a path is looked for under the item the part before it named: slot 2's
  // second code got the text, slot 1's has none.
  r = Run("pages Shipping --out '" + Out() +
          "' --command 170 --pick '101=Slot 2/Second code' --set 103=1 --set '105=^XZ' --pick '101=Slot 1/Second code' --ok");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(WindowOf(fs::path(Out()) / "dialog-01-ok.json", IDC_CUSTOM_TEXT).value("text", ""), "^XZ");
  // The root and the groups edit nothing: picked, they show no field.
  r = Run("pages Shipping --out '" + Out() + "' --command 170 --pick '101=Slot 3' --ok");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  for (int id : {IDC_CUSTOM_OPTION, IDC_CUSTOM_TEXT_FORM, IDC_CUSTOM_TEXT, IDC_CUSTOM_FILE})
    EXPECT_EQ(WindowOf(fs::path(Out()) / "dialog-01-ok.json", id).value("visible", true), false) << id;
}

// Soft fonts: the same font added twice is listed once; Send now, which on this driver's printers
// has nothing to send, records no job as printed and puts nothing on the port, says so, and
// leaves the font waiting for download (never shown as on the printer).
TEST_F(QvprintPages, SendNowOfASoftFontSendsNothingFalselyAndTheListSaysSo) {
  SRun r = Run("pages Shipping --out '" + Out() + "' --command 214 --font 'DejaVu Sans,12' --press 103 --font 'DejaVu Sans,12' "
               "--press 103 --ok --apply");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  r = Run("pages Shipping --out '" + Out() + "' --command 214 --press 106 --ok --apply");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("Nothing was sent now: this printer gets a soft font with each label that prints in it."),
            std::string::npos)
      << r.output;
  EXPECT_EQ(qvtest::ReadFile(root_.File("out.zpl")), "");
  // The job it opened to find out is dropped: never recorded as printed.
  const std::string jobs = Run("jobs Shipping").output;
  EXPECT_EQ(jobs.find("Soft Font Download\tprinted"), std::string::npos) << jobs;
  const nlohmann::json fonts = ContentOf(fs::path(Out()) / "dialog-01-ok.json", IDC_SOFT_LIST)["rows"];
  ASSERT_EQ(fonts.size(), 1u) << fonts.dump();
  EXPECT_EQ(fonts[0][0], nlohmann::json({{"image", 1}})) << "still a pending font";

  // A label in the face prints with what it needs, and does not put the font on the printer's
  // list either: the font still waits.
  qvtest::WriteFile(root_.File("soft.json"), R"({"width_mm": 50, "height_mm": 30, "items": [
      {"kind": "text", "font": "DejaVu Sans", "x_mm": 2, "y_mm": 2, "height_mm": 5, "text": "Soft"}]})");
  r = Run("label Shipping '" + root_.File("soft.json") + "'");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(qvtest::ReadFile(root_.File("out.zpl")).find("^XA"), std::string::npos);
  r = Run("pages Shipping --out '" + Out() + "' --command 214");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const nlohmann::json after = ContentOf(fs::path(Out()) / "dialog-01.json", IDC_SOFT_LIST)["rows"];
  ASSERT_EQ(after.size(), 1u) << after.dump();
  EXPECT_EQ(after[0][0], nlohmann::json({{"image", 1}})) << "a font that never reached the printer by itself";
}

// A soft font added in its dialog is downloaded at one size and style: a label's text in its face
// prints in it only when the text is regular and of the soft font's height, and the document does
// not print TrueType as graphics; every other text in the face prints as that face's graphics (the
// soft font's face also being the printer's substitution of the face must not widen that).
TEST_F(QvprintPages, ASoftFontPrintsOnlyTheTextsOfItsOwnSizeAndStyle) {
  ASSERT_EQ(Run("add-printer Bold --port file:" + root_.File("bold.zpl") + " --model TL203").exitCode, 0);
  for (const auto& [printer, font] : {std::pair{"Shipping", "DejaVu Sans,12"}, std::pair{"Bold", "DejaVu Sans,12,bold"}}) {
    const SRun r = Run(std::string("pages ") + printer + " --out '" + Out() + "' --command 214 --font '" + font +
                       "' --press 103 --ok --apply");
    ASSERT_EQ(r.exitCode, 0) << r.output;
  }
  struct SCase {
    const char* what;
    const char* printer;
    const char* port;
    const char* document;  // steps on the document sheet before the label, if any
    double height;         // mm; 12 points are 40 dots, 5 mm at 203 dpi
    bool inSoftFont;
  } cases[] = {
      {"a regular text of the soft font's height", "Shipping", "out.zpl", nullptr, 5, true},
      {"a smaller text", "Shipping", "out.zpl", nullptr, 3, false},
      {"a larger text", "Shipping", "out.zpl", nullptr, 8, false},
      {"a regular text beside a bold soft font", "Bold", "bold.zpl", nullptr, 5, false},
      {"TrueType printed as graphics", "Shipping", "out.zpl", "--press 512", 5, false},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.document) {
      const SRun r = Run(std::string("pages ") + c.printer + " --out '" + Out() + "' --document " + c.document + " --apply");
      ASSERT_EQ(r.exitCode, 0) << r.output;
    }
    qvtest::WriteFile(root_.File("soft.json"), R"({"width_mm": 50, "height_mm": 30, "items": [
        {"kind": "text", "font": "DejaVu Sans", "x_mm": 2, "y_mm": 2, "height_mm": )" +
                                                   std::to_string(c.height) + R"(, "text": "Soft"}]})");
    fs::remove(root_.File(c.port));
    const SRun r = Run(std::string("label ") + c.printer + " '" + root_.File("soft.json") + "'");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string printed = qvtest::ReadFile(root_.File(c.port));
    EXPECT_EQ(printed.find("~DY") != std::string::npos, c.inSoftFont) << printed.substr(0, 400);
    EXPECT_EQ(printed.find("^A@N,40,") != std::string::npos, c.inSoftFont) << printed.substr(0, 400);
    EXPECT_EQ(printed.find("^GF") != std::string::npos, !c.inSoftFont) << printed.substr(0, 400);
  }
}

// What --apply says and how it exits, by what the steps did: a step that did not do what it says
// (an OK its dialog refused, a command no window takes, a file the page refused, a disabled
// control) fails the run with exit 2, naming itself, and nothing is stored; "applied" is said
// only when something was.
TEST_F(QvprintPages, ApplyExitsZeroOnlyWhenEveryStepDidWhatItSays) {
  const std::string notDescription = root_.File("notes.cfd");
  qvtest::WriteFile(notDescription, "not a description\n");
  const std::string before = Run("get Shipping").output + Run("defaults Shipping").output;
  struct SCase {
    std::string steps;
    int exit;
    const char* part;
  };
  for (const SCase& c : {
           SCase{"--command 250 --press 103 --set 102=Count --set 106=abc --ok --ok --apply", 2,
                 "step 5 (--ok): OK did not close the dialog: \"abc\" is not a number"},
           SCase{"--command 250 --press 103 --set 102=Count --set 106=100000000000 --ok --ok --apply", 2,
                 "step 5 (--ok): OK did not close the dialog: Enter a value from"},
           SCase{"--command 999 --apply", 2, "step 1 (--command 999): no command 999 in the window in front"},
           SCase{"--command 0 --apply", 2, "step 1 (--command 0): no command 0: a command is 1 to 65535"},
           SCase{"--command 65536 --apply", 2, "step 1 (--command 65536): no command 65536"},
           SCase{"--press 212 --command 999 --ok --apply", 2, "step 2 (--command 999): no command 999"},
           SCase{"--press 212 --press 105 --apply", 2, "step 2 (--press 105): control 105 is disabled"},
           SCase{"--file '" + notDescription + "' --command 240 --apply", 7, "step 2 (--command 240): The file"},
       }) {
    SCOPED_TRACE(c.steps);
    const SRun r = Run("pages Shipping --out '" + Out() + "' " + c.steps);
    EXPECT_EQ(r.exitCode, c.exit) << r.output;
    EXPECT_NE(r.output.find(c.part), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("applied: the"), std::string::npos) << r.output;
  }
  EXPECT_EQ(Run("get Shipping").output + Run("defaults Shipping").output, before);
  // Apply with nothing changed: the first run stores the settings a new printer lacks; then
  // there is nothing to apply, and the run says so.
  for (const char* sheet : {"", "--document "}) {
    SCOPED_TRACE(sheet);
    Run("pages Shipping --out '" + Out() + "' " + sheet + "--apply");
    const std::string stored = Run("get Shipping").output + Run("defaults Shipping").output;
    const SRun again = Run("pages Shipping --out '" + Out() + "' " + sheet + "--apply");
    EXPECT_EQ(again.exitCode, 0) << again.output;
    EXPECT_EQ(again.output.find("applied: the"), std::string::npos) << again.output;
    EXPECT_NE(again.output.find("nothing to apply"), std::string::npos) << again.output;
    EXPECT_EQ(Run("get Shipping").output + Run("defaults Shipping").output, stored);
  }
}

// The printer's store held by another program (a write transaction of this process) while the
// runs given start; released once each has made the picture named (its sheet has read what is
// stored), so that every one read what was stored before any of them saves. `during` runs
// inside the hold, after they read.
std::vector<SRun> RunWhileTheStoreIsHeld(QvprintPages& test, const std::string& root,
                                         const std::vector<std::pair<std::string, std::string>>& runs,
                                         const std::function<void()>& during = {}) {
  QvSetSystemRoot(root);
  QvStore::Instance().Close();
  std::vector<FILE*> started;
  QvStore::Instance().Write([&](QvStore&) {
    for (const auto& [args, picture] : runs) started.push_back(test.StartRun(args));
    for (const auto& [args, picture] : runs) EXPECT_TRUE(qvtest::WaitForFile(picture, 240000)) << args;
    if (during) during();
  });
  QvStore::Instance().Close();
  std::vector<SRun> results;
  for (FILE* p : started) results.push_back(test.FinishRun(p));
  return results;
}

// Sheets saving at once: what each changed is kept, or the run that could not keep it exits 7
// and says why. Three sheets change one barcode font: one is stored, the two others are refused
// for the clash. Two add barcode fonts of other names, two soft fonts of one face in two sizes:
// all kept.
TEST_F(QvprintPages, SheetsSavingAtOnceKeepEveryChangeOrExitSeven) {
  ASSERT_EQ(Run("pages Shipping --out '" + Out() + "' --apply").exitCode, 0);  // the settings stored
  ASSERT_EQ(Run("pages Shipping --out '" + Out() + "' --press 212 --press 103 --set 102=Shared --set '104=Code 128' "
                "--ok --ok --apply").exitCode, 0);
  auto fonts = [&](int command, int list) {
    EXPECT_EQ(Run("pages Shipping --out '" + Out() + "' --command " + std::to_string(command)).exitCode, 0);
    return ContentOf(fs::path(Out()) / "dialog-01.json", list)["rows"].dump();
  };

  // One font, three changes of its module: one kept.
  std::vector<std::string> steps;
  for (const char* width : {"0.4", "0.5", "0.6"})
    steps.push_back(std::string("--press 212 --pick 102=Shared --press 105 --set 106=") + width + " --ok --ok --apply");
  std::vector<SRun> r = RunWhileTheStoreIsHeld(*this, root_.Path(), Runs(steps));
  EXPECT_EQ(SortedExits(r), (std::vector<int>{0, 7, 7}));
  for (const SRun& one : r) {
    if (one.exitCode == 0) continue;
    EXPECT_NE(one.output.find("your changes to them were not saved"), std::string::npos) << one.output;
    EXPECT_EQ(one.output.find("applied: the"), std::string::npos) << one.output;
  }

  // Fonts of other names, and soft fonts of one face in two sizes: both kept.
  r = RunWhileTheStoreIsHeld(*this, root_.Path(),
                             Runs({"--press 212 --press 103 --set 102=First --set '104=Code 128' --ok --ok --apply",
                                   "--press 212 --press 103 --set 102=Second --set '104=Code 128' --ok --ok --apply"}));
  EXPECT_EQ(SortedExits(r), (std::vector<int>{0, 0})) << r[0].output << r[1].output;
  const std::string barcodes = fonts(212, IDC_BARCODES_LIST);
  for (const char* name : {"\"First\"", "\"Second\"", "\"Shared\""}) EXPECT_NE(barcodes.find(name), std::string::npos) << barcodes;
  r = RunWhileTheStoreIsHeld(*this, root_.Path(),
                             Runs({"--command 214 --font 'DejaVu Sans,12' --press 103 --ok --apply",
                                   "--command 214 --font 'DejaVu Sans,20' --press 103 --ok --apply"}));
  EXPECT_EQ(SortedExits(r), (std::vector<int>{0, 0})) << r[0].output << r[1].output;
  const std::string soft = fonts(214, IDC_SOFT_LIST);
  for (const char* size : {"12.0", "20.0"}) EXPECT_NE(soft.find(size), std::string::npos) << soft;
}

// Two media, each added with the media database's OK (which stores them at once), are both kept;
// of two document sheets the second to store is refused (the default device mode changed under
// it); a setting another program changed while a sheet was open stays, where the sheet's Apply
// wrote it back.
TEST_F(QvprintPages, MediaDefaultsAndSettingsSavedAtOnceKeepEveryChangeOrExitSeven) {
  ASSERT_EQ(Run("pages Shipping --out '" + Out() + "' --apply").exitCode, 0);  // the settings stored
  std::vector<SRun> r;
  // Two media, each added with the media database's OK (which stores them at once).
  r = RunWhileTheStoreIsHeld(*this, root_.Path(),
                             Runs({"--document --command 371 --set 102=Wide --set 106=90 --set 108=40 --press 116 --ok",
                                   "--document --command 371 --set 102=Tall --set 106=40 --set 108=90 --press 116 --ok"}));
  EXPECT_EQ(SortedExits(r), (std::vector<int>{0, 0})) << r[0].output << r[1].output;
  ASSERT_EQ(Run("pages Shipping --out '" + Out() + "' --document --command 371 --cancel").exitCode, 0);
  const std::string media = ContentOf(fs::path(Out()) / "dialog-01.json", IDC_MEDIA_LIST)["rows"].dump();
  for (const char* name : {"\"Wide\"", "\"Tall\""}) EXPECT_NE(media.find(name), std::string::npos) << media;

  // Two document sheets: the copies, and the print offset of the label adjustment.
  r = RunWhileTheStoreIsHeld(*this, root_.Path(),
                             Runs({"--document --set 360=4 --apply",
                                   "--document --command 372 --set 102=1 --ok --apply"}));
  EXPECT_EQ(SortedExits(r), (std::vector<int>{0, 7}));
  for (const SRun& one : r) {
    if (one.exitCode != 7) continue;
    EXPECT_NE(one.output.find("changed by another program"), std::string::npos) << one.output;
    EXPECT_EQ(one.output.find("applied: the"), std::string::npos) << one.output;
  }
  const std::string defaults = Run("defaults Shipping").output;
  EXPECT_EQ(defaults.find("copies: 4\n") != std::string::npos, r[0].exitCode == 0) << defaults;

  // A setting another program changed while a sheet was open.
  const std::string separator = root_.File("separator.zpl");
  qvtest::WriteFile(separator, "^XA^FDsep^FS^XZ");
  r = RunWhileTheStoreIsHeld(*this, root_.Path(),
                             Runs({"--press 1210 --file '" + separator + "' --press 103 --ok --apply"}),
                             [&] {
    HANDLE admin = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Shipping"), &admin, &all));
    const std::u16string args = u"--meanwhile";
    EXPECT_EQ(SetPrinterDataW(admin, const_cast<LPWSTR>(u"ExeArgs"), REG_SZ,
                              reinterpret_cast<LPBYTE>(const_cast<char16_t*>(args.c_str())),
                              static_cast<DWORD>((args.size() + 1) * sizeof(char16_t))),
              static_cast<DWORD>(ERROR_SUCCESS));
    ClosePrinter(admin);
  });
  EXPECT_EQ(r[0].exitCode, 0) << r[0].output;
  EXPECT_NE(Run("get Shipping ExeArgs").output.find("--meanwhile"), std::string::npos);
  EXPECT_NE(Run("get Shipping SeparatorPage").output.find("separator.zpl"), std::string::npos);
}


// ---- The races themselves: two sheets of one printer saving at once, round after round ----

// Rounds of each race: QV_RACE_ROUNDS (2 by default; 50 for the long run).
int RaceRounds() {
  const char* v = std::getenv("QV_RACE_ROUNDS");
  const int n = v ? std::atoi(v) : 0;
  return n > 0 ? n : 2;
}

// Runs of pages (each with the folder it pictures into) started at once, each waited for: in
// round after round as they come, every other round with both held until each has read what is
// stored, so that both save over what the other has not seen.
std::vector<SRun> RunTogether(QvprintPages& test, const std::string& root, int round,
                              const std::vector<std::pair<std::string, std::string>>& runs) {
  for (const auto& [args, out] : runs) {
    fs::remove_all(out);
    fs::create_directories(out);
  }
  if (round % 2) {
    std::vector<std::pair<std::string, std::string>> held;
    for (const auto& [args, out] : runs) held.push_back({args, out + "/page-100.png"});
    return RunWhileTheStoreIsHeld(test, root, held);
  }
  std::vector<FILE*> started;
  for (const auto& [args, out] : runs) started.push_back(test.StartRun(args));
  std::vector<SRun> results;
  for (FILE* p : started) results.push_back(test.FinishRun(p));
  return results;
}

// The soft fonts of a printer, by their point sizes as the list shows them ("12.0").
std::string SoftFontSizes(QvprintPages& test, const std::string& printer, const std::string& out) {
  const SRun r = test.FinishRun(test.StartRun("pages " + printer + " --out '" + out + "' --command 214 --cancel"));
  EXPECT_EQ(r.exitCode, 0) << r.output;
  return ContentOf(fs::path(out) / "dialog-01.json", IDC_SOFT_LIST)["rows"].dump();
}

// A run of a race either did what it said (exit 0, "applied") or said why not: the block's
// limit (the save, exit 7, or the dialog's refusal of a font, exit 2).
void ExpectStoredOrRefusedForTheLimit(const SRun& r, std::map<std::string, int>& outcomes) {
  const bool limit = r.output.find("65,535 bytes") != std::string::npos;
  outcomes[std::to_string(r.exitCode) + (r.exitCode && limit ? " (the limit)" : "")]++;
  if (r.exitCode == 0) {
    EXPECT_NE(r.output.find("applied: the printer's settings"), std::string::npos) << r.output;
    return;
  }
  EXPECT_TRUE(r.exitCode == 7 || r.exitCode == 2) << r.output;
  EXPECT_TRUE(limit) << r.output;
  EXPECT_EQ(r.output.find("applied: the"), std::string::npos) << r.output;
}

std::string Outcomes(const std::map<std::string, int>& outcomes) {
  std::string text;
  for (const auto& [what, n] : outcomes) text += (text.empty() ? "" : ", ") + std::to_string(n) + " exit " + what;
  return text;
}

// Steps that add the soft fonts of the sizes first..last of one face.
std::string SoftFontSteps(int first, int last) {
  std::string steps = "--command 214";
  for (int size = first; size <= last; ++size) steps += " --font 'DejaVu Sans," + std::to_string(size) + "' --press 103";
  return steps + " --ok --apply";
}

// Two sheets adding 30 soft fonts each at once: together they would pass the device-mode block's
// limit. Every run exits 0 only with its fonts stored, the other says the limit, and the printer
// prints after every round.
TEST_F(QvprintPages, TwoSheetsAddingSoftFontsAtOnceLeaveAPrinterThatPrints) {
  const std::string label = root_.File("l.json");
  qvtest::WriteFile(label, R"({"width_mm": 50, "height_mm": 30, "items": [
      {"kind": "text", "font": "ZPL 0", "x_mm": 2, "y_mm": 2, "height_mm": 5, "text": "Hello"}]})");
  std::map<std::string, int> outcomes;
  const int rounds = RaceRounds();
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string printer = "Soft" + std::to_string(round);
    ASSERT_EQ(Run("add-printer " + printer + " --port file:" + root_.File(printer + ".zpl")).exitCode, 0);
    const std::vector<SRun> r = RunTogether(
        *this, root_.Path(), round,
        {{"pages " + printer + " --out '" + root_.File("a") + "' " + SoftFontSteps(10, 39), root_.File("a")},
         {"pages " + printer + " --out '" + root_.File("b") + "' " + SoftFontSteps(40, 69), root_.File("b")}});
    const std::string sizes = SoftFontSizes(*this, printer, root_.File("list"));
    for (size_t i = 0; i < r.size(); ++i) {
      ExpectStoredOrRefusedForTheLimit(r[i], outcomes);
      if (r[i].exitCode != 0) continue;
      for (int size = i ? 40 : 10; size <= (i ? 69 : 39); ++size)
        EXPECT_NE(sizes.find("\"" + std::to_string(size) + ".0\""), std::string::npos) << size << " " << sizes;
    }
    const SRun printed = Run("label " + printer + " '" + label + "'");
    EXPECT_EQ(printed.exitCode, 0) << printed.output;
  }
  std::printf("soft fonts, %d rounds: %s\n", rounds, Outcomes(outcomes).c_str());
}

// A counter-font collection of n fonts ("Q0000" ...) made from the stored collection of one
// font named Q0000: the records laid out as stored (a 16-byte header, then the records), the
// name found where the one record holds it.
std::vector<BYTE> CounterFontsBlob(const std::vector<BYTE>& one, int n) {
  auto u32 = [](const BYTE* p) { return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16 | p[3] << 24); };
  EXPECT_GE(one.size(), 16u);
  if (one.size() < 16) return {};
  const size_t header = u32(one.data()), size = u32(one.data() + 8);
  EXPECT_EQ(u32(one.data() + 12), 1u);
  EXPECT_EQ(one.size(), header + size);
  const std::u16string name = u"Q0000";
  const BYTE* record = one.data() + header;
  size_t at = std::string::npos;
  for (size_t i = 0; i + 2 * name.size() <= size && at == std::string::npos; ++i)
    if (std::memcmp(record + i, name.data(), 2 * name.size()) == 0) at = i;
  EXPECT_NE(at, std::string::npos);
  std::vector<BYTE> blob(one.begin(), one.begin() + static_cast<long>(header));
  blob[12] = static_cast<BYTE>(n);
  blob[13] = static_cast<BYTE>(n >> 8);
  for (int k = 0; k < n; ++k) {
    std::vector<BYTE> copy(record, record + size);
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04d", k % 10000);
    for (int d = 0; d < 4; ++d) copy[at + 2 * (1 + d)] = static_cast<BYTE>(digits[d]);
    blob.insert(blob.end(), copy.begin(), copy.end());
  }
  return blob;
}

// The printer opened by its administrator through the store of this process, for `use`.
template <class TUse>
void AsItsAdministrator(const std::string& root, const std::u16string& printer, TUse use) {
  QvSetSystemRoot(root);
  QvStore::Instance().Close();
  HANDLE h = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(printer.c_str()), &h, &all));
  use(h);
  ClosePrinter(h);
  QvStore::Instance().Close();
}

// The printer's stored value, or written in its place (as another program of its administrator
// would).
std::vector<BYTE> StoredValue(const std::string& root, const std::u16string& printer, const std::u16string& value) {
  std::vector<BYTE> data;
  AsItsAdministrator(root, printer, [&](HANDLE h) {
    DWORD type = 0, needed = 0;
    GetPrinterDataW(h, const_cast<LPWSTR>(value.c_str()), &type, nullptr, 0, &needed);
    data.resize(needed);
    EXPECT_EQ(GetPrinterDataW(h, const_cast<LPWSTR>(value.c_str()), &type, data.data(), needed, &needed),
              static_cast<DWORD>(ERROR_SUCCESS));
  });
  return data;
}

void StoreValue(const std::string& root, const std::u16string& printer, const std::u16string& value,
                const std::vector<BYTE>& data) {
  AsItsAdministrator(root, printer, [&](HANDLE h) {
    EXPECT_EQ(SetPrinterDataW(h, const_cast<LPWSTR>(value.c_str()), REG_BINARY, const_cast<BYTE*>(data.data()),
                              static_cast<DWORD>(data.size())),
              static_cast<DWORD>(ERROR_SUCCESS));
  });
}

// One sheet adds the 30th soft font while another adds a counter font, over 29 stored soft fonts
// and as many stored counter fonts as fit beside 30: either change alone fits, both together do
// not. Every run exits 0 only with its font stored, and the printer prints after every round.
TEST_F(QvprintPages, SoftAndCounterFontsAddedAtOnceLeaveAPrinterThatPrints) {
  const std::string label = root_.File("l.json");
  qvtest::WriteFile(label, R"({"width_mm": 50, "height_mm": 30, "items": [
      {"kind": "text", "font": "ZPL 0", "x_mm": 2, "y_mm": 2, "height_mm": 5, "text": "Hello"}]})");
  const std::string addCounter = " --press 103 --set 102=Q0000 --set 106=1 --ok";
  ASSERT_EQ(Run("pages Shipping --out '" + Out() + "' --command 250" + addCounter + " --ok --apply").exitCode, 0);
  const std::vector<BYTE> one = StoredValue(root_.Path(), u"Shipping", u"CounterFonts");
  // How many counter fonts fit beside the 30 soft fonts, as the printer prints or not.
  ASSERT_EQ(Run("add-printer Some --port file:" + root_.File("some.zpl")).exitCode, 0);
  ASSERT_EQ(Run("pages Some --out '" + Out() + "' " + SoftFontSteps(10, 38)).exitCode, 0);
  const std::vector<BYTE> softFonts = StoredValue(root_.Path(), u"Some", u"SoftFonts");
  ASSERT_EQ(Run("pages Shipping --out '" + Out() + "' " + SoftFontSteps(10, 39)).exitCode, 0);
  // The most counter fonts that fit beside them: with one more the dialog refuses an Add.
  auto takesOneMore = [&](int n) {
    StoreValue(root_.Path(), u"Shipping", u"CounterFonts", CounterFontsBlob(one, n));
    const SRun r = Run("pages Shipping --out '" + Out() + "' --command 250 --press 103 --set 102=Probe --set 106=1 --ok --ok");
    EXPECT_TRUE(r.exitCode == 0 || r.output.find("65,535 bytes") != std::string::npos) << r.output;
    return r.exitCode == 0;
  };
  int fits = 0, fails = 1;
  while (takesOneMore(fails - 1)) {
    fits = fails;
    fails *= 2;
    ASSERT_LT(fails, 10000);
  }
  while (fails - fits > 1) {
    const int middle = (fits + fails) / 2;
    (takesOneMore(middle - 1) ? fits : fails) = middle;
  }
  ASSERT_GE(fits, 1);
  const std::string counterSteps = "--command 250 --press 103 --set 102=New7 --set 106=1 --ok --ok --apply";

  std::map<std::string, int> outcomes;
  const int rounds = RaceRounds();
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string printer = "Both" + std::to_string(round);
    ASSERT_EQ(Run("add-printer " + printer + " --port file:" + root_.File(printer + ".zpl")).exitCode, 0);
    StoreValue(root_.Path(), CStringW::FromUtf8(printer).Str(), u"CounterFonts", CounterFontsBlob(one, fits));
    StoreValue(root_.Path(), CStringW::FromUtf8(printer).Str(), u"SoftFonts", softFonts);
    const std::vector<SRun> r = RunTogether(
        *this, root_.Path(), round,
        {{"pages " + printer + " --out '" + root_.File("a") + "' " + SoftFontSteps(39, 39), root_.File("a")},
         {"pages " + printer + " --out '" + root_.File("b") + "' " + counterSteps, root_.File("b")}});
    const std::string sizes = SoftFontSizes(*this, printer, root_.File("list"));
    const std::vector<BYTE> counters = StoredValue(root_.Path(), CStringW::FromUtf8(printer).Str(), u"CounterFonts");
    const std::u16string newest = u"New7";
    const bool newStored = std::search(counters.begin(), counters.end(), reinterpret_cast<const BYTE*>(newest.data()),
                                       reinterpret_cast<const BYTE*>(newest.data() + newest.size())) != counters.end();
    ExpectStoredOrRefusedForTheLimit(r[0], outcomes);
    ExpectStoredOrRefusedForTheLimit(r[1], outcomes);
    if (r[0].exitCode == 0)
      for (int size = 10; size <= 39; ++size) EXPECT_NE(sizes.find("\"" + std::to_string(size) + ".0\""), std::string::npos) << sizes;
    if (r[1].exitCode == 0) EXPECT_TRUE(newStored);
    // Both fonts together pass the limit the dialogs keep: at most one of them is stored.
    EXPECT_NE(SortedExits(r), (std::vector<int>{0, 0})) << r[0].output << r[1].output;
    const SRun printed = Run("label " + printer + " '" + label + "'");
    EXPECT_EQ(printed.exitCode, 0) << printed.output;
  }
  std::printf("soft and counter fonts (%d stored), %d rounds: %s\n", fits, rounds, Outcomes(outcomes).c_str());
}

// Two media database OKs at once, each adding a medium of its own: both media stay, round after
// round. Two that change one medium clash: one is kept, the other exits 7 with the clash.
TEST_F(QvprintPages, MediaAddedAtOnceAreAllKeptAndAClashExitsSeven) {
  const int rounds = RaceRounds();
  std::vector<std::string> names;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::pair<std::string, std::string>> runs;
    for (const char* side : {"A", "B"}) {
      const std::string name = side + std::to_string(round);
      names.push_back(name);
      runs.push_back({"pages Shipping --out '" + root_.File(side) + "' --command 371 --set 102=" + name + " --set 106=" +
                          std::to_string(40 + round % 50 + (*side == 'B' ? 50 : 0)) +
                          " --set 108=30 --press 116 --ok --apply",
                      root_.File(side)});
    }
    const std::vector<SRun> r = RunTogether(*this, root_.Path(), round, runs);
    EXPECT_EQ(SortedExits(r), (std::vector<int>{0, 0})) << r[0].output << r[1].output;
  }
  ASSERT_EQ(Run("pages Shipping --out '" + Out() + "' --command 371 --cancel").exitCode, 0);
  const std::string media = ContentOf(fs::path(Out()) / "dialog-01.json", IDC_MEDIA_LIST)["rows"].dump();
  for (const std::string& name : names) EXPECT_NE(media.find("\"" + name + "\""), std::string::npos) << name << media;

  // One medium, changed by two sheets that both read it first.
  const std::vector<SRun> r = RunWhileTheStoreIsHeld(
      *this, root_.Path(),
      Runs({"--command 371 --pick 115=A0 --set 106=77 --press 118 --answer IDYES --ok --apply",
            "--command 371 --pick 115=A0 --set 106=88 --press 118 --answer IDYES --ok --apply"}));
  EXPECT_EQ(SortedExits(r), (std::vector<int>{0, 7})) << r[0].output << r[1].output;
  for (const SRun& one : r)
    if (one.exitCode == 7) EXPECT_NE(one.output.find("your changes to them were not saved"), std::string::npos) << one.output;
}

// A save that fails fails the run with exit 7 and the store's reason, says nothing "applied",
// and stores nothing: behind a store another program holds (given up once, after the store's
// wait, where every setting waited in turn) and on a disk that is full.
TEST_F(QvprintPages, ASaveThatFailsFailsTheRun) {
  const std::string steps = " --press 212 --press 103 --set 102=During --set '104=Code 128' --ok --ok --apply";
  const std::string before = Run("get Shipping").output;
  // Every way a sheet saves: the printer sheet's OK, Apply's soft fonts, the media database's OK.
  struct SCase {
    std::string steps;
    const char* part;
  };
  const std::vector<SCase> cases = {
      {steps, "not everything was applied: The changes could not be saved: busy"},
      {" --command 214 --font 'DejaVu Sans,12' --press 103 --ok --apply",
       "not everything was applied: The changes could not be saved: busy"},
      {" --document --command 371 --set 102=Held --set 106=50 --set 108=30 --press 116 --ok --apply",
       "step 6 (--ok): The changes could not be saved: busy"},
  };
  QvSetSystemRoot(root_.Path());
  QvStore::Instance().Close();
  std::vector<SRun> held;
  QvStore::Instance().Write([&](QvStore&) {
    std::vector<FILE*> started;
    for (size_t i = 0; i < cases.size(); ++i)
      started.push_back(Start("pages Shipping --out '" + Out() + std::to_string(i) + "'" + cases[i].steps));
    for (FILE* p : started) held.push_back(Finish(p));
  });
  QvStore::Instance().Close();
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].steps);
    EXPECT_EQ(held[i].exitCode, 7) << held[i].output;
    EXPECT_NE(held[i].output.find(cases[i].part), std::string::npos) << held[i].output;
    EXPECT_EQ(held[i].output.find("applied: the"), std::string::npos) << held[i].output;
  }
  EXPECT_EQ(Run("get Shipping").output, before);

  // A copy of the root on a small file system of its own, filled: the store's journal and its
  // index are copied with it (they stay between processes), and no room is left for what a
  // save writes.
  if (geteuid() != 0 || system("unshare -m true 2>/dev/null") != 0) GTEST_SKIP() << "a file system of its own needs root";
  const qvtest::TempDir diskFolder;
  const std::string disk = diskFolder.Path() + "/disk";
  fs::create_directories(disk);
  const std::string script = "mount -t tmpfs -o size=128m tmpfs '" + disk + "' && cp -a '" + root_.Path() + "/.' '" + disk +
                             "/root' && " +
                             "{ dd if=/dev/zero of='" + disk + "/fill' bs=4k 2>/dev/null; true; } && " + Qvprint() +
                             " --root '" + disk + "/root' pages Shipping --out '" + Out() + "'" + steps + "; echo \"exit $?\"; " + Qvprint() +
                             " --root '" + disk + "/root' pages Shipping --out '" + Out() +
                             "' --document --set 360=4 --apply; echo \"defaults $?\"; rm '" + disk + "/fill'; " + Qvprint() +
                             " --root '" + disk + "/root' get Shipping";
  const std::string cmd = "unshare -m sh -c \"" + std::string([&] {
    std::string quoted;
    for (char c : script) {
      if (c == '"' || c == '$' || c == '\\') quoted += '\\';
      quoted += c;
    }
    return quoted;
  }()) + "\" 2>&1";
  std::string output;
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, p)) output.append(buf, n);
  pclose(p);
  EXPECT_NE(output.find("The changes could not be saved: disk full"), std::string::npos) << output;
  EXPECT_NE(output.find("exit 7\n"), std::string::npos) << output;
  // The document sheet's defaults on the full disk: a failure of the store, not a refusal.
  EXPECT_NE(output.find("this sheet's defaults were not stored: disk full"), std::string::npos) << output;
  EXPECT_NE(output.find("defaults 7\n"), std::string::npos) << output;
  EXPECT_EQ(output.find("applied: the"), std::string::npos) << output;
  EXPECT_EQ(output.substr(output.find("defaults 7\n") + 11), before) << output;
}


// In inches a length of 0.01 mm is shown rounded (1.00 mm as 0.039"): the label adjustment
// opened and left with OK keeps the print offset nobody touched, where the focused edit stored
// what it showed (0.99 mm).
TEST_F(QvprintPages, AnUntouchedLengthShownInInchesIsStoredAsItWas) {
  ASSERT_EQ(Run("pages Shipping --out '" + Out() + "' --document --command 372 --set 102=1 --ok --apply").exitCode, 0);
  ASSERT_NE(Run("defaults Shipping").output.find("print offset: 100, 0 (0.01 mm)\n"), std::string::npos);
  const SRun r = Run("pages Shipping --out '" + Out() + "' --document --set 710=inch --command 372 --ok --apply");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(WindowOf(fs::path(Out()) / "dialog-01.json", 102).value("text", "").find("0.039"), std::string::npos);
  const std::string defaults = Run("defaults Shipping").output;
  EXPECT_NE(defaults.find("print offset: 100, 0 (0.01 mm)\n"), std::string::npos) << defaults;
}

}  // namespace

namespace {

// Every size, length and offset edit of the sheets on a printer whose printable length
// (CustMaxPrintableCy, 5000 mm) is beyond what the device mode's 16-bit paper fields hold
// (3276.7 mm): a number the field cannot hold is refused with the range it holds (a length of
// 4000 mm was stored as 3276.7 mm and "applied"); one beyond the model's largest that the field
// holds is the largest; what is stored reads back through defaults. The runs build on each other.
TEST_F(QvprintPages, ASizeBeyondWhatItsFieldHoldsIsRefusedWithTheRange) {
  ASSERT_EQ(Run("set Shipping CustMaxPrintableCy 500000").exitCode, 0);
  struct SCase {
    std::string steps;
    int exit;
    std::string part;  // of the output: the refusal, or a line of defaults after the run
  };
  const std::string fieldRange = "Enter a value from 0.1 mm to 3276.7 mm.";
  const SCase cases[] = {
      {"--set 319=3276.8", 2, fieldRange},
      {"--set 319=3276.7", 0, "paper length: 3276.7 mm\n"},
      {"--set 319=4000 --set 321=50", 2, fieldRange},  // another edit's change keeps the refusal
      {"--set 321=5000", 0, "paper width: 104.1 mm\n"},  // the model's widest fits the field
      {"--command 371 --set 102=Long --set 106=100 --set 108=3276.7 --press 116 --ok", 0, "paper length: 3276.7 mm\n"},
      {"--command 372 --set 102=100.1 --ok", 2, "Enter a value from -100 mm to 100 mm."},
      {"--command 372 --set 102=100 --set 104=-3276.7 --ok", 0, "print offset: 10000, -327670 (0.01 mm)\n"},
  };
  std::string before = Run("defaults Shipping").output;
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.steps);
    const SRun r = Run("pages Shipping --out '" + Out() + "' --document " + c.steps + " --apply");
    EXPECT_EQ(r.exitCode, c.exit) << r.output;
    const std::string after = Run("defaults Shipping").output;
    if (c.exit != 0) {
      EXPECT_NE(r.output.find(c.part), std::string::npos) << r.output;
      EXPECT_EQ(r.output.find("applied: the"), std::string::npos) << r.output;
      EXPECT_EQ(after, before);
    } else {
      EXPECT_NE(after.find(c.part), std::string::npos) << after;
    }
    before = after;
  }
}

}  // namespace
