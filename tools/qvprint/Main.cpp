// qvprint: command-line parsing, the usage text, and the dispatch to the commands.
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <set>

#include "platform/store/Store.h"
#include "platform/base/PendingWork.h"
#include "tools/qvprint/Qvprint.h"

const char kQvprintUsage[] =
    "usage: qvprint [--root DIR] [--driver-dir DIR] COMMAND [ARGUMENTS]\n"
    "\n"
    "Administers the spooler of a system root for the label-printer driver.\n"
    "\n"
    "commands:\n"
    "  install                                 install the built driver folder as a driver\n"
    "                                          (one driver per model file); running it again\n"
    "                                          changes nothing\n"
    "  add-printer NAME --port PORT [--model MODEL]\n"
    "                                          add a printer; PORT is file:PATH, socket://HOST[:PORT]\n"
    "                                          or a device path; MODEL is a model file name or\n"
    "                                          model name (default: the first installed model)\n"
    "  delete-printer NAME                     remove a printer with its data\n"
    "  printers                                list the printers: name, port, driver\n"
    "  get NAME [VALUE]                        list the printer data of NAME, or show one value\n"
    "  set NAME VALUE TEXT                     write a REG_SZ value of the printer data\n"
    "  events                                  show the event log\n"
    "  info NAME                               open a device on NAME and show the model description\n"
    "                                          its engine gives and its device fonts\n"
    "  print NAME FILE                        print a record-stream file on the printer NAME\n"
    "  label NAME LABEL.json [--copies N]      render a label description for the printer NAME\n"
    "                                          and print it, N copies in place of its own; its\n"
    "                                          pictures with \"render\": \"halftone\" take the\n"
    "                                          document's halftoning:\n"
    "        [--brightness -100..100]          lighter (above 0) or darker (below 0)\n"
    "        [--dither none|pattern|diffusion] one threshold, a threshold pattern, or error\n"
    "                                          diffusion\n"
    "        [--pattern 1..3]                  which threshold pattern\n"
    "  jobs [NAME]                             list the jobs (of the printer NAME): id, printer,\n"
    "                                          document, status, bytes, time; then how many\n"
    "                                          ended jobs each printer keeps the records of\n"
    "        [--keep N]                        keep the records of the last N (1 to 1000000;\n"
    "                                          100 for a new printer) ended jobs of NAME\n"
    "  cancel NAME JOB                         end the job JOB of the printer NAME that has not\n"
    "                                          ended yet\n"
    "  caps NAME [CODE]                        the capabilities an application sees of NAME (CODE:\n"
    "                                          papers, papersize, papernames, minextent, maxextent,\n"
    "                                          copies, collate, orientation, version, driver, size,\n"
    "                                          extra, fields, bins, duplex, truetype)\n"
    "  defaults NAME                           the driver's default device mode of NAME\n"
    "  pages NAME --out DIR [--document]       open the printer sheet (or the document sheet) of\n"
    "                                          NAME as the system does, show each page in turn and\n"
    "                                          write its picture and window tree into DIR\n"
    "                                          (page-100.png, page-100.json, ...); changes nothing\n"
    "        [STEP ...] [--apply]              run the steps in order on the window in front (the\n"
    "                                          sheet, or the dialog a step opened), then Apply and\n"
    "                                          OK: the printer's settings (or its default device\n"
    "                                          mode) change as the pages change them; without\n"
    "                                          --apply the sheet is cancelled. Steps:\n"
    "          --set ID=VALUE                  set a control as a user does (check box 0/1, an\n"
    "                                          edit's text, a combo's item by its text, a\n"
    "                                          slider's position)\n"
    "          --press ID                      click the button ID (a dialog it opens comes to\n"
    "                                          the front)\n"
    "          --command ID                    give the page in front the command ID, as from a\n"
    "                                          button of that id\n"
    "          --pick ID=TEXT                  select the row of list or combo ID whose first\n"
    "                                          column reads TEXT, or click the item of tree ID\n"
    "                                          that TEXT names (its text, or a path of texts\n"
    "                                          joined by '/')\n"
    "          --click ID=COLUMN:TEXT          click cell COLUMN (from 0) of that row of list ID\n"
    "          --file PATH|cancel              the answer of the next file dialog\n"
    "          --font FACE[,SIZE][,bold][,italic]|cancel\n"
    "                                          the answer of the next font dialog (an installed\n"
    "                                          TrueType face, SIZE in points, 10 when left out)\n"
    "          --answer IDOK|IDCANCEL|IDYES|IDNO\n"
    "                                          the answer of the next message box\n"
    "          --ok, --cancel                  OK or Cancel of the dialog in front\n"
    "                                          Each dialog is pictured when it comes to the front\n"
    "                                          (dialog-01.png ...) and when it is closed\n"
    "                                          (dialog-01-ok.png, -cancel); the message boxes'\n"
    "                                          texts go to DIR/messages.txt; a step that finds no\n"
    "                                          such control or window fails with exit 2\n"
    "  demo [--out DIR]                        load the driver module, install into a temporary\n"
    "                                          root, add a printer on a file port under DIR\n"
    "                                          (default ./out), show its settings and print the\n"
    "                                          sample label on it\n"
    "\n"
    "options:\n"
    "  --root DIR        the system root (drive C:); default: $QV_SYSTEM_ROOT, else\n"
    "                    ~/.local/share/qvdriver/root\n"
    "  --driver-dir DIR  the built driver folder (default: driver-files beside the program's bin)\n"
    "  --port-wait SECONDS\n"
    "                    how long a job waits for another job to leave its port (default 300)\n"
    "  --port-close SECONDS\n"
    "                    how long a socket port waits for the printer to end the connection\n"
    "                    after the last byte (default 10); a printer that does not, did not\n"
    "                    take the job\n"
    "  --help            this text\n"
    "\n"
    "exit codes:\n"
    "  0  success\n"
    "  2  usage: unknown command or option, missing or extra argument, bad value\n"
    "  3  not found: no such printer, value or model\n"
    "  4  the printer already exists\n"
    "  5  access denied\n"
    "  6  the driver is not installed, or the driver folder lacks its files\n"
    "  7  the store or the file system failed\n"
    "  8  the driver module cannot be loaded (module will not load)\n"
    "  9  the job did not print: the port or the printer failed (refused, reset, timed out,\n"
    "     no such device, disk full, ...), another job held the port too long, or it was\n"
    "     cancelled\n"
    " 10  the job did not print: its record stream is empty, damaged or cut short\n";

int CmdPrint(const SQvprintArgs& args);  // tools/qvprint/PrintCommand.cpp

namespace {

struct SCommand {
  const char* name;
  int (*run)(const SQvprintArgs&);
  size_t minWords, maxWords;
  std::set<std::string> options;  // with a value each
};

const SCommand kCommands[] = {
    {"install", &CmdInstall, 0, 0, {}},
    {"add-printer", &CmdAddPrinter, 1, 1, {"--port", "--model"}},
    {"delete-printer", &CmdDeletePrinter, 1, 1, {}},
    {"printers", &CmdPrinters, 0, 0, {}},
    {"get", &CmdGet, 1, 2, {}},
    {"set", &CmdSet, 3, 3, {}},
    {"events", &CmdEvents, 0, 0, {}},
    {"demo", &CmdDemo, 0, 0, {"--out"}},
    {"print", &CmdPrint, 2, 2, {}},
    {"info", &CmdInfo, 1, 1, {}},
    {"label", &CmdLabel, 2, 2, {"--brightness", "--dither", "--pattern", "--copies"}},
    {"jobs", &CmdJobs, 0, 1, {"--keep"}},
    {"cancel", &CmdCancel, 2, 2, {}},
    {"caps", &CmdCaps, 1, 2, {}},
    {"defaults", &CmdDefaults, 1, 1, {}},
    {"pages", &CmdPages, 1, 1,
     {"--out", "--document", "--apply", "--set", "--press", "--command", "--pick", "--click", "--file", "--font", "--answer",
      "--ok", "--cancel"}},
};

// Options without a value.
const std::set<std::string> kFlags = {"--document", "--apply", "--ok", "--cancel"};
// The options of qvprint pages that are steps: each may be given many times and keeps its place.
const std::set<std::string> kSteps = {"--set",  "--press", "--command", "--pick", "--click",
                                      "--file", "--font",  "--answer",  "--ok",   "--cancel"};

// A number of seconds from 1 to 86400 as an option's value.
DWORD Seconds(const std::string& option, const std::string& value) {
  DWORD n = 0;
  for (char c : value) {
    if (c < '0' || c > '9' || n > 86400) throw CQvprintError(kExitUsage, "option " + option + " needs a number of seconds");
    n = n * 10 + static_cast<DWORD>(c - '0');
  }
  if (n == 0 || n > 86400) throw CQvprintError(kExitUsage, "option " + option + " needs a number of seconds (1 to 86400)");
  return n;
}

// Opens the store of the root: a damaged or unreadable one is an error, never an empty answer.
// Each table's first row is read, not its rows counted: the jobs table may hold the records of
// many thousand ended jobs.
void OpenStore() {
  try {
    QvStore::Instance().Read([](QvStore& s) {
      for (const char* sql : {"SELECT 1 FROM printers LIMIT 1", "SELECT 1 FROM jobs LIMIT 1", "SELECT 1 FROM drivers LIMIT 1"})
        s.Prepare(sql).Step();
    });
  } catch (const QvStoreError& e) {
    throw CQvprintError(kExitFailed, "cannot use the store " + QvStore::RootFolder() + "/system.db: " + ErrorText(e.Code()) +
                                         " (" + e.what() + ")");
  }
}

// The driver folder of the build: bin/../driver-files from the program's own location.
std::string DefaultDriverDir() {
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
  if (n <= 0) return "driver-files";
  self[n] = 0;
  return (std::filesystem::path(self).parent_path().parent_path() / "driver-files").string();
}

// Strict UTF-8: no overlong form, surrogate or code point above U+10FFFF, so that no two
// different byte strings name one printer.
bool IsValidUtf8(const std::string& text) {
  const auto* b = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const unsigned c = b[i];
    size_t extra = 0;
    uint32_t cp = 0, least = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1, cp = c & 0x1F, least = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, cp = c & 0x0F, least = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, cp = c & 0x07, least = 0x10000;
    } else {
      return false;
    }
    if (i + extra >= n) return false;
    for (size_t k = 1; k <= extra; ++k) {
      if ((b[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (b[i + k] & 0x3F);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

int Run(int argc, char** argv) {
  SQvprintArgs args;
  std::string root;
  bool rootGiven = false;
  std::vector<std::pair<std::string, std::string>> options;
  std::vector<std::string> positional;
  static const std::set<std::string> kValued = {"--root",  "--driver-dir", "--port",      "--model",
                                                "--out",   "--port-wait",  "--port-close", "--brightness",
                                                "--dither", "--pattern", "--copies", "--set", "--keep",
                                                "--press", "--command", "--pick", "--click", "--file", "--font",
                                                "--answer"};
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kQvprintUsage, stdout);
      return kExitOk;
    }
    if (a == "--") {
      for (++i; i < argc; ++i) positional.push_back(argv[i]);
      break;
    }
    if (a.size() > 1 && a[0] == '-') {
      std::string value;
      const size_t eq = a.find('=');
      if (eq != std::string::npos) {
        value = a.substr(eq + 1);
        a = a.substr(0, eq);
      }
      if (kFlags.count(a)) {
        if (eq != std::string::npos) throw CQvprintError(kExitUsage, "option " + a + " takes no value");
        options.emplace_back(a, "1");
        continue;
      }
      if (!kValued.count(a)) throw CQvprintError(kExitUsage, "unknown option " + a + " (see qvprint --help)");
      if (eq == std::string::npos) {
        if (i + 1 >= argc) throw CQvprintError(kExitUsage, "option " + a + " needs a value");
        value = argv[++i];
      }
      if (a == "--root") {
        root = value;
        rootGiven = true;
      } else if (a == "--driver-dir") {
        args.driverDir = value;
      } else if (a == "--port-wait" || a == "--port-close") {
        const DWORD ms = Seconds(a, value) * 1000;
        QvSpoolerSetDeliveryTimeouts(a == "--port-close" ? ms : 0, a == "--port-wait" ? ms : 0);
      } else {
        options.emplace_back(a, value);
      }
      continue;
    }
    positional.push_back(a);
  }
  if (positional.empty()) throw CQvprintError(kExitUsage, "no command given (see qvprint --help)");
  if (positional[0] == "help") {
    std::fputs(kQvprintUsage, stdout);
    return kExitOk;
  }
  args.command = positional[0];
  args.words.assign(positional.begin() + 1, positional.end());

  const SCommand* command = nullptr;
  for (const SCommand& c : kCommands)
    if (args.command == c.name) command = &c;
  if (!command) throw CQvprintError(kExitUsage, "unknown command '" + args.command + "' (see qvprint --help)");
  if (args.words.size() < command->minWords)
    throw CQvprintError(kExitUsage, args.command + ": missing argument (see qvprint --help)");
  if (args.words.size() > command->maxWords)
    throw CQvprintError(kExitUsage, args.command + ": too many arguments (see qvprint --help)");
  // Every command's first word that names a printer must name one.
  static const std::set<std::string> kPrinterFirst = {"add-printer", "delete-printer", "get",  "set",   "info",
                                                      "print",       "label",          "jobs", "cancel", "pages"};
  if (kPrinterFirst.count(args.command) && !args.words.empty() && args.words[0].empty())
    throw CQvprintError(kExitUsage, args.command + ": the printer name is empty");
  // Names are stored as text: bytes that are no UTF-8 would be changed on the way and could
  // name another printer or value.
  const size_t names = kPrinterFirst.count(args.command) ? (args.command == "get" || args.command == "set" ? 3 : 1) : 0;
  for (size_t i = 0; i < names && i < args.words.size(); ++i)
    if (!IsValidUtf8(args.words[i])) throw CQvprintError(kExitUsage, args.command + ": a name is not valid UTF-8");
  for (const auto& [name, value] : options) {
    if (!command->options.count(name)) throw CQvprintError(kExitUsage, args.command + ": option " + name + " does not apply");
    if (kSteps.count(name)) {
      args.steps.emplace_back(name, kFlags.count(name) ? std::string() : value);
      continue;
    }
    if (args.options.count(name)) throw CQvprintError(kExitUsage, args.command + ": option " + name + " given twice");
    args.options[name] = value;
  }
  for (const auto& [name, value] : args.options)
    if (value.empty()) throw CQvprintError(kExitUsage, args.command + ": option " + name + " needs a value");

  if (args.driverDir.empty()) args.driverDir = DefaultDriverDir();
  if (rootGiven) {
    if (root.empty()) throw CQvprintError(kExitUsage, "option --root needs a folder");
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    if (ec || !std::filesystem::is_directory(root, ec))
      throw CQvprintError(kExitFailed, "cannot use the root folder " + root);
    QvSetSystemRoot(root);
  }
  // The demo makes a root of its own; every other command needs a store it can read.
  if (args.command != "demo") OpenStore();
  // A command that may load the installed driver's files checks them first.
  static const std::set<std::string> kNoDriverFiles = {"install", "demo", "printers", "jobs", "events", "get"};
  if (!kNoDriverFiles.count(args.command)) CheckInstalledDriverFiles();
  const int code = command->run(args);
  // A program to run after a job starts on a thread of this process: it is given its start
  // before the process ends.
  QvWaitPendingWork(35000);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  // A file-size limit makes a write fail (reported as a full disk) rather than end the program.
  signal(SIGXFSZ, SIG_IGN);
  try {
    return Run(argc, argv);
  } catch (const CQvprintError& e) {
    std::fprintf(stderr, "qvprint: %s\n", e.what());
    return e.Code();
  } catch (const CException& e) {
    std::fprintf(stderr, "qvprint: %s\n", e.what());
    return kExitFailed;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qvprint: %s\n", e.what());
    return kExitFailed;
  }
}
