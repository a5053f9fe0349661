// qvprint: command-line parsing, the usage text, and the dispatch to the commands.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <set>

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
    "  label NAME LABEL.json                   render a label description for the printer NAME\n"
    "                                          and print it\n"
    "  caps NAME [CODE]                        the capabilities an application sees of NAME (CODE:\n"
    "                                          papers, papersize, papernames, minextent, maxextent,\n"
    "                                          copies, collate, orientation, version, driver, size,\n"
    "                                          extra, fields, bins, duplex, truetype)\n"
    "  defaults NAME                           the driver's default device mode of NAME\n"
    "  demo [--out DIR]                        load the driver module, install into a temporary\n"
    "                                          root, add a printer on a file port under DIR\n"
    "                                          (default ./out), show its settings and print the\n"
    "                                          sample label on it\n"
    "\n"
    "options:\n"
    "  --root DIR        the system root (drive C:); default: $QV_SYSTEM_ROOT, else\n"
    "                    ~/.local/share/qvdriver/root\n"
    "  --driver-dir DIR  the built driver folder (default: driver-files beside the program's bin)\n"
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
    "  8  the driver module cannot be loaded\n";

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
    {"label", &CmdLabel, 2, 2, {}},
    {"caps", &CmdCaps, 1, 2, {}},
    {"defaults", &CmdDefaults, 1, 1, {}},
};

// The driver folder of the build: bin/../driver-files from the program's own location.
std::string DefaultDriverDir() {
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
  if (n <= 0) return "driver-files";
  self[n] = 0;
  return (std::filesystem::path(self).parent_path().parent_path() / "driver-files").string();
}

int Run(int argc, char** argv) {
  SQvprintArgs args;
  std::string root;
  bool rootGiven = false;
  std::vector<std::pair<std::string, std::string>> options;
  std::vector<std::string> positional;
  static const std::set<std::string> kValued = {"--root", "--driver-dir", "--port", "--model", "--out"};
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
  for (const auto& [name, value] : options) {
    if (!command->options.count(name)) throw CQvprintError(kExitUsage, args.command + ": option " + name + " does not apply");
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
  return command->run(args);
}

}  // namespace

int main(int argc, char** argv) {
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
