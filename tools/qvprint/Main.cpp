// qvprint: command-line parsing, the usage text, and the dispatch to the commands.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <set>

#include "platform/store/Store.h"
#include "platform/base/PendingWork.h"
#include "tools/qvprint/Qvprint.h"

// Turns the command line into one call of a command function and its result into the process's
// exit code. Run collects words and options first, checks them against the command's row in
// kCommands, then settles the system root, opens the store, checks the installed driver files
// where needed, and only then runs the command. The same table, with kExitTexts, produces the
// help, so parsing and help share their facts. Errors travel as exceptions: main prints the
// message to stderr and picks the exit code. The order of the checks matters, because usage errors
// must be told before a root is touched and the root must be set before the store is opened.
int CmdPrint(const SQvprintArgs& args);  // tools/qvprint/PrintCommand.cpp

namespace {

// The help: each command's lines, the options every command takes, and the exit codes with one
// meaning each. `qvprint --help` shows them all; `qvprint COMMAND --help` the command's own.
const char kUsageHead[] = "usage: qvprint [--root DIR] [--driver-dir DIR] COMMAND [ARGUMENTS]\n";

// Shown in the whole help and in every command's own help. Run handles these options itself, so
// they do not appear in the option sets of kCommands.
const char kGlobalOptions[] =
    "  --root DIR        the system root (drive C:); default: $QV_SYSTEM_ROOT, else\n"
    "                    ~/.local/share/qvdriver/root; only install makes one\n"
    "  --driver-dir DIR  the built driver folder (default: driver-files beside the program's bin)\n"
    "  --help            this text; after a command, that command's own\n";
// Kept apart from the global options so that CommandUsage can leave them out for a command that
// delivers no job.
const char kDeliveryOptions[] =
    "  --port-wait SECONDS\n"
    "                    how long a job waits for another job to leave its port (default 300)\n"
    "  --port-close SECONDS\n"
    "                    how long a socket port waits for the printer to end the connection\n"
    "                    after the last byte (default 10); a printer that does not, did not\n"
    "                    take the job\n";

// One exit code and its meaning. The text's continuation lines start with five spaces to line up
// under the first, because ExitCodeLines prints the number in a field of three and adds two
// spaces.
struct SExitText {
  int code;
  const char* text;
};
// The order here is the order of the help. A code that a command lists but that has no row here is
// silently missing from its help.
const SExitText kExitTexts[] = {
    {kExitOk, "success"},
    {kExitUsage, "usage: unknown command or option, missing or extra argument, bad value, a\n"
                 "     setting the driver does not read or a value it would not take, a\n"
                 "     label description given to print, a port that names no port or a\n"
                 "     folder, a label item the printer cannot print as given (off the label,\n"
                 "     barcode data or a barcode type it does not take, a counter that would\n"
                 "     outgrow its digits or that cannot print, a counter of an application's\n"
                 "     page of copies that the printer cannot step, a label or page that would\n"
                 "     print blank), a step of pages that could not be done"},
    {kExitNotFound, "not found: no such printer, value, model, file or label"},
    {kExitExists, "the printer already exists"},
    {kExitDenied, "access denied: the user may not read or change the root, the printer, the\n"
                  "     file or the folder the message names, or a counters file is not the\n"
                  "     user's own, cannot be written or holds a value that is no number"},
    {kExitNoDriver, "the driver is not installed (a folder that holds no root: make one with\n"
                    "     install), or the driver folder lacks its files"},
    {kExitFailed, "failure: the store or the file system failed, the printer to delete is\n"
                  "     printing a job, or a step of pages was shown an error or a save of the\n"
                  "     pages failed or clashed with another program's"},
    {kExitModule, "the driver module or the printer's engine module cannot be loaded, or a\n"
                  "     driver file was changed after installation"},
    {kExitPort, "the job did not print: the port or the printer failed (refused, reset, timed out,\n"
                "     no such device, disk full, ...), another job held the port too long, or it\n"
                "     was cancelled"},
    {kExitDamaged, "the job did not print: its record stream is empty, damaged, cut short or out\n"
                   "     of order, a counter's name is not plain, a special text cannot be carried\n"
                   "     out (a text that begins with the escape character, a text in a counter or\n"
                   "     barcode font of blanks only), or a date item's date cannot be printed (a\n"
                   "     date font the printer does not have, a date beyond 1970 to 3000, a format\n"
                   "     with characters outside Latin-1, a date of blanks only)"},
};

// The exit codes of the commands that print, and of those that only read or change the store.
#define QV_STORE_EXITS kExitOk, kExitUsage, kExitDenied, kExitNoDriver, kExitFailed
// Each list contains the one before it and is expanded only where it is used, so all of them must
// stay defined until the end of kCommands.
#define QV_PRINTER_EXITS QV_STORE_EXITS, kExitNotFound
#define QV_PRINT_EXITS QV_PRINTER_EXITS, kExitModule, kExitPort, kExitDamaged

// One row of the command table. The rows are filled by position, so a new field belongs at the end
// with a default, as delivers has, or every row must change.
struct SCommand {
  const char* name;
  int (*run)(const SQvprintArgs&);
  // Limits on the words after the command's name. Run enforces them before the call, which is why
  // a command may read args.words[0] up to its minimum without a check of its own.
  size_t minWords, maxWords;
  // Run refuses any other option for the command. An option with a value must also be in kValued,
  // and one without in kFlags, or the parser rejects it as unknown before this set is looked at.
  std::set<std::string> options;  // with a value each
  const char* usage;              // its lines of the help
  // Used for the help only: nothing compares it with what the command returns or throws, so it
  // must be kept in step with the code by hand.
  std::vector<int> exits;         // the exit codes it gives
  // Only decides whether the command's help shows the delivery options; Run accepts those options
  // before it looks at the command.
  bool delivers = false;          // takes --port-wait and --port-close
};

// The row order is the order of the help. A new command whose first word is a printer name also
// belongs in kPrinterFirst in Run, and one that must work without a check of the installed driver
// files in kNoDriverFiles.
const SCommand kCommands[] = {
    {"install", &CmdInstall, 0, 0, {},
     "  install                                 install the built driver folder as a driver\n"
     "                                          (one driver per model file) and list the models;\n"
     "                                          makes the root when there is none; running it\n"
     "                                          again changes nothing\n",
     {QV_STORE_EXITS}},
    {"models", &CmdModels, 0, 0, {},
     "  models                                  list the installed models: model, model file,\n"
     "                                          driver name (each is a --model of add-printer)\n",
     {QV_STORE_EXITS}},
    {"add-printer", &CmdAddPrinter, 1, 1, {"--port", "--model"},
     "  add-printer NAME --port PORT [--model MODEL]\n"
     "                                          add a printer; PORT is file:PATH, socket://HOST[:PORT]\n"
     "                                          or a device path; MODEL is a model, a model file\n"
     "                                          or a driver name of qvprint models (default: the\n"
     "                                          first installed model)\n",
     {QV_PRINTER_EXITS, kExitExists, kExitModule}},
    {"delete-printer", &CmdDeletePrinter, 1, 1, {},
     "  delete-printer NAME                     remove a printer with its data; refused while it\n"
     "                                          prints a job\n",
     {QV_PRINTER_EXITS}},
    {"printers", &CmdPrinters, 0, 0, {}, "  printers                                list the printers: name, port, driver\n",
     {QV_STORE_EXITS}},
    {"get", &CmdGet, 1, 2, {},
     "  get NAME [VALUE]                        list the printer data of NAME, then the settings\n"
     "                                          the driver reads that are not stored, with their\n"
     "                                          defaults; or show one value\n",
     {QV_PRINTER_EXITS}},
    {"set", &CmdSet, 3, 3, {},
     "  set NAME VALUE TEXT                     write a setting the driver reads (see get NAME) as\n"
     "                                          text; a number or a flag must read as one; a\n"
     "                                          file (SeparatorPage, ExeFilePath, Diag...) given\n"
     "                                          as a Linux path is stored in the platform's form\n"
     "                                          (Z:\\...), read alike from every folder; in\n"
     "                                          ExeArgs {DOCUMENT} and {PORT} stand for the\n"
     "                                          document's and the port's names\n",
     {QV_PRINTER_EXITS}},
    {"unset", &CmdUnset, 2, 2, {},
     "  unset NAME VALUE                        remove a value of the printer data: the driver\n"
     "                                          reads its default again\n",
     {QV_PRINTER_EXITS}},
    {"events", &CmdEvents, 0, 0, {}, "  events                                  show the event log\n", {QV_STORE_EXITS}},
    {"info", &CmdInfo, 1, 1, {},
     "  info NAME                               open a device on NAME and show the model description\n"
     "                                          its engine gives and its device fonts\n",
     {QV_PRINTER_EXITS, kExitModule}},
    {"print", &CmdPrint, 2, 2, {},
     "  print NAME FILE                         print a record-stream file on the printer NAME,\n"
     "                                          checked as it is spooled (a record at most 64 MiB),\n"
     "                                          or send a printer-language file (^XA ... ^XZ) to\n"
     "                                          its port as it is (a label description prints with\n"
     "                                          qvprint label)\n",
     {QV_PRINT_EXITS}, true},
    {"label", &CmdLabel, 2, 2, {"--brightness", "--dither", "--pattern", "--copies"},
     "  label NAME LABEL.json [--copies N]      render a label description for the printer NAME\n"
     "                                          and print it, N copies in place of its own; its\n"
     "                                          pictures with \"render\": \"halftone\" take the\n"
     "                                          document's halftoning:\n"
     "        [--brightness -100..100]          lighter (above 0) or darker (below 0)\n"
     "        [--dither none|pattern|diffusion] one threshold, a threshold pattern, or error\n"
     "                                          diffusion\n"
     "        [--pattern 1..3]                  which threshold pattern\n",
     {QV_PRINT_EXITS}, true},
    {"jobs", &CmdJobs, 0, 1, {"--keep"},
     "  jobs [NAME]                             list the jobs (of the printer NAME), one a document:\n"
     "                                          id, printer, document, status, bytes spooled, bytes\n"
     "                                          sent, time; then how many ended jobs each printer\n"
     "                                          keeps the records of\n"
     "        [--keep N]                        keep the records of the last N (1 to 1000000;\n"
     "                                          100 for a new printer) ended jobs of NAME\n",
     {QV_PRINTER_EXITS}},
    {"cancel", &CmdCancel, 2, 2, {},
     "  cancel NAME JOB                         end the job JOB of the printer NAME that has not\n"
     "                                          ended yet\n",
     {QV_PRINTER_EXITS}},
    {"caps", &CmdCaps, 1, 2, {},
     "  caps NAME [CODE]                        the capabilities an application sees of NAME (CODE:\n"
     "                                          papers, papersize, papernames, minextent, maxextent,\n"
     "                                          copies, collate, orientation, version, driver, size,\n"
     "                                          extra, fields, bins, duplex, truetype)\n",
     {QV_PRINTER_EXITS, kExitModule}},
    {"defaults", &CmdDefaults, 1, 1, {},
     "  defaults NAME                           the driver's default device mode of NAME\n",
     {QV_PRINTER_EXITS, kExitModule}},
    {"pages", &CmdPages, 1, 1,
     {"--out", "--document", "--apply", "--set", "--press", "--command", "--pick", "--click", "--file", "--font", "--answer",
      "--ok", "--cancel"},
     "  pages NAME --out DIR [--document]       open the printer sheet (or the document sheet) of\n"
     "                                          NAME as the system does, show each page in turn and\n"
     "                                          write its picture and window tree into DIR\n"
     "                                          (page-100.png, page-100.json, ...); changes nothing\n"
     "        [STEP ...] [--apply]              run the steps in order on the window in front (the\n"
     "                                          sheet, or the dialog a step opened), then Apply and\n"
     "                                          OK: the printer's settings (or its default device\n"
     "                                          mode) change as the pages change them; without\n"
     "                                          --apply the sheet is cancelled. Steps:\n"
     "          --set ID=VALUE                  set a control as a user does (check box or radio\n"
     "                                          button 0/1, an edit's text, a combo's item by its\n"
     "                                          text, a slider's position)\n"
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
     "                                          such control or window fails with exit 2\n",
     {QV_PRINT_EXITS}, true},
    {"demo", &CmdDemo, 0, 0, {"--out"},
     "  demo [--out DIR]                        load the driver module, install into a temporary\n"
     "                                          root, add a printer on a file port under DIR\n"
     "                                          (default ./out), show its settings and print the\n"
     "                                          sample label on it\n",
     {kExitOk, kExitUsage, kExitDenied, kExitNoDriver, kExitFailed, kExitModule, kExitPort, kExitDamaged}, true},
};

#undef QV_PRINT_EXITS
#undef QV_PRINTER_EXITS
#undef QV_STORE_EXITS

// Walks the table of texts rather than the codes asked for, so the lines come out in table order
// and a code listed twice is printed once.
std::string ExitCodeLines(const std::vector<int>& codes) {
  std::string out = "exit codes:\n";
  for (const SExitText& e : kExitTexts) {
    if (std::find(codes.begin(), codes.end(), e.code) == codes.end()) continue;
    // Holds three digits, two spaces and the terminating zero with room to spare; snprintf would
    // cut a longer number rather than overrun.
    char number[8];
    std::snprintf(number, sizeof(number), "%3d  ", e.code);
    out += number + std::string(e.text) + "\n";
  }
  return out;
}

// The whole help.
std::string Usage() {
  std::string out = std::string(kUsageHead) + "\nAdministers the spooler of a system root for the label-printer driver.\n\ncommands:\n";
  for (const SCommand& c : kCommands) out += c.usage;
  out += std::string("\noptions:\n") + kGlobalOptions + kDeliveryOptions + "\n";
  // Gathers the codes from the table itself, so a new row in kExitTexts shows up in the whole help
  // without a change here.
  std::vector<int> all;
  for (const SExitText& e : kExitTexts) all.push_back(e.code);
  return out + ExitCodeLines(all);
}

// One command's help: its lines, the options it takes, its exit codes.
std::string CommandUsage(const SCommand& c) {
  // Takes the command's lines from the same usage string that the whole help prints, so the two
  // cannot differ.
  std::string out = "usage: qvprint [--root DIR] [--driver-dir DIR] " + std::string(c.name) + " ...\n\n" + c.usage;
  out += std::string("\noptions:\n") + kGlobalOptions + (c.delivers ? kDeliveryOptions : "") + "\n";
  return out + ExitCodeLines(c.exits);
}

// The match is exact and case-sensitive. The pointer leads into the static table, so it stays
// valid for the whole run; null means there is no such command.
const SCommand* FindCommand(const std::string& name) {
  for (const SCommand& c : kCommands)
    if (name == c.name) return &c;
  return nullptr;
}

}  // namespace

namespace {

// Options without a value.
const std::set<std::string> kFlags = {"--document", "--apply", "--ok", "--cancel"};
// The options of qvprint pages that are steps: each may be given many times and keeps its place.
const std::set<std::string> kSteps = {"--set",  "--press", "--command", "--pick", "--click",
                                      "--file", "--font",  "--answer",  "--ok",   "--cancel"};

// A number of seconds from 1 to 86400 as an option's value.
DWORD Seconds(const std::string& option, const std::string& value) {
  // An empty value leaves n at 0 and is refused by the range test after the loop, together with
  // "0" itself.
  DWORD n = 0;
  for (char c : value) {
    // The bound is tested before the multiplication, so n stays below 864010 and cannot overflow.
    // With "864000" the first five digits give 86400, which passes, the last makes 864000, and the
    // range test below refuses it.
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
  // Run calls this after the root is set and before any command, so that a command does not take a
  // store it cannot read for an empty one.
  try {
    // What Step returns is not looked at: a table without rows is fine, and only an exception,
    // from preparing a statement or from stepping it, counts as a failure.
    QvStore::Instance().Read([](QvStore& s) {
      for (const char* sql : {"SELECT 1 FROM printers LIMIT 1", "SELECT 1 FROM jobs LIMIT 1", "SELECT 1 FROM drivers LIMIT 1"})
        s.Prepare(sql).Step();
    });
  } catch (const QvStoreError& e) {
    // The message names the store's full path, since the root may have come from a default that
    // the user did not type.
    const std::string store = QvStore::RootFolder() + "/system.db";
    // A write-protected store is reported as denied access, with its own exit code; other store
    // errors end as a general failure below.
    if (e.Code() == ERROR_ACCESS_DENIED || e.Code() == ERROR_WRITE_PROTECT)
      throw CQvprintError(kExitDenied, "access denied: this user may not use the store " + store + " (" + e.what() + ")");
    throw CQvprintError(kExitFailed, "cannot use the store " + store + ": " + ErrorText(e.Code()) + " (" + e.what() + ")");
  }
}

// Refuses a folder that holds no root (no store): it names the folder and how to make one. A
// root whose store has gone but whose drivers are installed is damaged, as opening it says.
void RequireRoot(const std::string& folder, bool given) {
  // Ends in one of three ways: a quiet return when the store file exists or drivers are installed,
  // denied access when the folder cannot be searched, or an error that tells how to make a root.
  const std::string store = (std::filesystem::path(folder) / "system.db").string();
  if (access(store.c_str(), F_OK) == 0) return;
  // errno still holds the reason access() failed, so it must be read before another call can
  // change it.
  if (errno == EACCES) throw CQvprintError(kExitDenied, "access denied: cannot read the root folder " + folder);
  // Returning here is no approval: Run goes on to OpenStore, which is left to report what is wrong
  // with the store.
  if (QvStore::RootHasDrivers(folder)) return;
  // The suggested command repeats --root only when the user gave it: with --root /tmp/r it reads
  // 'qvprint --root /tmp/r install', without it 'qvprint install'.
  const std::string option = given ? "--root " + folder + " " : std::string();
  throw CQvprintError(kExitNoDriver, "no system root in " + folder +
                                         " (the driver is not installed there): make one with 'qvprint " + option +
                                         "install'");
}

// The driver folder of the build: bin/../driver-files from the program's own location.
std::string DefaultDriverDir() {
  // readlink does not end the text with a zero, so one byte is held back for it and set from the
  // returned length.
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
  // Without a readable link the folder is looked for relative to the current directory.
  if (n <= 0) return "driver-files";
  self[n] = 0;
  // The first parent_path drops the program's name and the second its folder: /opt/qv/bin/qvprint
  // gives /opt/qv/driver-files.
  return (std::filesystem::path(self).parent_path().parent_path() / "driver-files").string();
}

// Strict UTF-8: no overlong form, surrogate or code point above U+10FFFF, so that no two
// different byte strings name one printer.
bool IsValidUtf8(const std::string& text) {
  // Read as unsigned bytes, because plain char may be signed and bytes from 0x80 up would then
  // compare as negative numbers.
  const auto* b = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  // i moves on by a whole character at a time, inside the body, so the byte at i is expected to
  // start a character.
  for (size_t i = 0; i < n;) {
    const unsigned c = b[i];
    size_t extra = 0;
    // cp collects the code point; least is the smallest value that needs a sequence of this
    // length, and anything below it is an overlong form.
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
      // Reached by a continuation byte with no lead byte before it (0x80 to 0xBF) and by 0xF8 and
      // above, which start no UTF-8 sequence.
      return false;
    }
    // A sequence cut short by the end of the text is refused before its missing bytes are read:
    // "E2 82" has i = 0 and extra = 2, and 0 + 2 reaches n = 2.
    if (i + extra >= n) return false;
    for (size_t k = 1; k <= extra; ++k) {
      if ((b[i + k] & 0xC0) != 0x80) return false;
      // Each continuation byte adds its low six bits. For E2 82 AC, cp goes from 0x02 to 0x82 and
      // then to 0x20AC.
      cp = (cp << 6) | (b[i + k] & 0x3F);
    }
    // The bit patterns above let some bad values through, which are caught here: C0 AF gives 0x2F,
    // below 0x80; ED A0 80 gives the surrogate 0xD800; F4 90 80 80 gives 0x110000.
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

// Works in stages that must keep their order: split the arguments, find the command, check its
// words and options, settle the root, open the store, check the driver files, run. Help returns
// from the first stages, so it works without a root. Every refusal is thrown as a CQvprintError
// for main to report.
int Run(int argc, char** argv) {
  SQvprintArgs args;
  std::string root;
  bool rootGiven = false;
  // Options wait here in the order given, because the command that decides whether they apply may
  // come after them, and because the steps of pages must keep their sequence.
  std::vector<std::pair<std::string, std::string>> options;
  std::vector<std::string> positional;
  // The valued options of all commands together. The parser needs them before the command is
  // known, to tell whether the next argument is an option's value or a word.
  static const std::set<std::string> kValued = {"--root",  "--driver-dir", "--port",      "--model",
                                                "--out",   "--port-wait",  "--port-close", "--brightness",
                                                "--dither", "--pattern", "--copies", "--set", "--keep",
                                                "--press", "--command", "--pick", "--click", "--file", "--font",
                                                "--answer"};
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Acts as soon as it is met, so later arguments are not checked. The command must already have
    // been read: 'label --help' shows that command's help, '--help label' the whole text. Straight
    // after a valued option, --help is taken as that option's value instead.
    if (a == "--help" || a == "-h") {
      const SCommand* c = positional.empty() ? nullptr : FindCommand(positional[0]);
      std::fputs((c ? CommandUsage(*c) : Usage()).c_str(), stdout);
      return kExitOk;
    }
    // Everything after a bare -- is a word, which lets a printer name or a file name begin with a
    // dash.
    if (a == "--") {
      for (++i; i < argc; ++i) positional.push_back(argv[i]);
      break;
    }
    // A single "-" is too short to be an option and is kept as a word.
    if (a.size() > 1 && a[0] == '-') {
      std::string value;
      // Only the first '=' splits, so --set=101=Arial becomes the option --set with the value
      // 101=Arial.
      const size_t eq = a.find('=');
      if (eq != std::string::npos) {
        value = a.substr(eq + 1);
        a = a.substr(0, eq);
      }
      if (kFlags.count(a)) {
        if (eq != std::string::npos) throw CQvprintError(kExitUsage, "option " + a + " takes no value");
        // The "1" only marks the flag as given. It keeps the flag from looking like an option with
        // an empty value; for a step it is dropped again below.
        options.emplace_back(a, "1");
        continue;
      }
      if (!kValued.count(a)) throw CQvprintError(kExitUsage, "unknown option " + a + " (see qvprint --help)");
      if (eq == std::string::npos) {
        if (i + 1 >= argc) throw CQvprintError(kExitUsage, "option " + a + " needs a value");
        // The next argument is taken whatever it looks like, so '--brightness -20' gives -20
        // rather than an unknown option.
        value = argv[++i];
      }
      if (a == "--root") {
        // Only remembered here, the last one winning; the root is applied after the usage checks,
        // so a mistaken command line creates no folder.
        root = value;
        rootGiven = true;
      } else if (a == "--driver-dir") {
        args.driverDir = value;
      } else if (a == "--port-wait" || a == "--port-close") {
        // The largest value accepted, 86400 seconds, makes 86400000 milliseconds, which fits a
        // DWORD.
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
  // The word form of --help. It returns before the word counts are checked, and an unknown command
  // after it gets the whole help, not an error.
  if (positional[0] == "help") {
    const SCommand* c = positional.size() > 1 ? FindCommand(positional[1]) : nullptr;
    std::fputs((c ? CommandUsage(*c) : Usage()).c_str(), stdout);
    return kExitOk;
  }
  args.command = positional[0];
  // The command's own name is left out, so words[0] is its first argument, and the limits in
  // kCommands count from there.
  args.words.assign(positional.begin() + 1, positional.end());

  const SCommand* command = FindCommand(args.command);
  if (!command) throw CQvprintError(kExitUsage, "unknown command '" + args.command + "' (see qvprint --help)");
  if (args.words.size() < command->minWords)
    throw CQvprintError(kExitUsage, args.command + ": missing argument (see qvprint " + args.command + " --help)");
  if (args.words.size() > command->maxWords)
    throw CQvprintError(kExitUsage, args.command + ": too many arguments (see qvprint " + args.command + " --help)");
  // Every command's first word that names a printer must name one.
  static const std::set<std::string> kPrinterFirst = {"add-printer", "delete-printer", "get",  "set",    "unset", "info",
                                                      "print",       "label",          "jobs", "cancel", "pages"};
  // The words may be missing altogether, as in jobs without a name, so that case is tested first;
  // an empty name given as "" is refused rather than taken for no name.
  if (kPrinterFirst.count(args.command) && !args.words.empty() && args.words[0].empty())
    throw CQvprintError(kExitUsage, args.command + ": the printer name is empty");
  // Names are stored as text: bytes that are no UTF-8 would be changed on the way and could
  // name another printer or value.
  const size_t names = kPrinterFirst.count(args.command) ? (args.command == "get" || args.command == "set" || args.command == "unset" ? 3 : 1) : 0;
  // Covers the printer name alone, or up to three words for get, set and unset, whose value name
  // and text are checked as well; the file word of print and label may hold any bytes.
  for (size_t i = 0; i < names && i < args.words.size(); ++i)
    if (!IsValidUtf8(args.words[i])) throw CQvprintError(kExitUsage, args.command + ": a name is not valid UTF-8");
  // The command is known now, so each waiting option can be checked against its row and sorted
  // into the ordered steps or the single-valued options.
  for (const auto& [name, value] : options) {
    if (!command->options.count(name)) throw CQvprintError(kExitUsage, args.command + ": option " + name + " does not apply");
    if (kSteps.count(name)) {
      // Steps go into a list instead of the map, so repeats and their order survive: '--press 260
      // --press 102' stays two steps in that sequence. A flag step carries an empty value.
      args.steps.emplace_back(name, kFlags.count(name) ? std::string() : value);
      continue;
    }
    // The map holds one value per name; without this test a second value would silently replace
    // the first.
    if (args.options.count(name)) throw CQvprintError(kExitUsage, args.command + ": option " + name + " given twice");
    args.options[name] = value;
  }
  // Catches the form '--keep=' and an empty argument. Steps are not in this map, so an empty step
  // value is passed on to the command.
  for (const auto& [name, value] : args.options)
    if (value.empty()) throw CQvprintError(kExitUsage, args.command + ": option " + name + " needs a value");
  // A usage error is told before the root is looked at.
  if (args.command == "add-printer" && !args.options.count("--port"))
    throw CQvprintError(kExitUsage, "add-printer: --port PORT is required");
  if (args.command == "pages" && !args.options.count("--out")) throw CQvprintError(kExitUsage, "pages: --out DIR is needed");

  // Filled in only when no --driver-dir was given or its value was empty, so commands find a
  // folder name here in either case.
  if (args.driverDir.empty()) args.driverDir = DefaultDriverDir();
  if (rootGiven && root.empty()) throw CQvprintError(kExitUsage, "option --root needs a folder");
  // Only install makes a root (the demo makes one of its own): a mistyped --root must not leave
  // a new, empty root behind and answer as if it were the user's.
  if (args.command != "install" && args.command != "demo") RequireRoot(rootGiven ? root : QvSystemRootLinux(), rootGiven);
  // For commands other than install and demo, RequireRoot has already passed, so the folder exists
  // and creating it changes nothing. The root must be set here, ahead of OpenStore, which would
  // otherwise open the store of the default root.
  if (rootGiven) {
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    // An existing folder is no error for create_directories, which is what lets install run again
    // on the same root.
    if (ec || !std::filesystem::is_directory(root, ec))
      throw CQvprintError(ec == std::errc::permission_denied ? kExitDenied : kExitFailed,
                          "cannot use the root folder " + root + (ec ? ": " + ec.message() : std::string()));
    QvSetSystemRoot(root);
  }
  // Every command but the demo needs a store it can read.
  if (args.command != "demo") OpenStore();
  // A command that may load the installed driver's files checks them first.
  static const std::set<std::string> kNoDriverFiles = {"install", "demo", "printers", "jobs", "events", "get"};
  // The set names the exceptions, so a command added to kCommands has the driver files checked
  // unless it is listed. A failed check that throws keeps the command from starting.
  if (!kNoDriverFiles.count(args.command)) CheckInstalledDriverFiles();
  // If the command throws, control goes straight to main and the wait below is skipped.
  const int code = command->run(args);
  // A program to run after a job starts on a thread of this process: it is given its start
  // before the process ends.
  QvWaitPendingWork(35000);
  // The code is kept across the wait, so pending work does not change what the command reported.
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  // A file-size limit makes a write fail (reported as a full disk) rather than end the program.
  signal(SIGXFSZ, SIG_IGN);
  // Comes before Run so that an early Ctrl-C is already handled. From here a signal ends the
  // process from the watching thread, with its own exit code, and not through the handlers below.
  WatchInterrupts();
  try {
    return Run(argc, argv);
  } catch (const CQvprintError& e) {
    // This type carries the exit code chosen where the error was found; the handlers after it have
    // none to go by and end with kExitFailed.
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
