// qvprint, the spooler's administration program: shared declarations of its commands, their
// arguments and the exit codes.
#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Win.h"

// Exit codes; each means one thing.
enum QvprintExit : int {
  kExitOk = 0,
  kExitUsage = 2,        // unknown command or option, missing or extra argument, bad value
  kExitNotFound = 3,     // no such printer, value or model
  kExitExists = 4,       // the printer already exists
  kExitDenied = 5,       // the user lacks the right
  kExitNoDriver = 6,     // the driver is not installed, or the driver folder lacks its files
  kExitFailed = 7,       // the store or the file system failed
  kExitModule = 8,       // the driver module cannot be loaded
  kExitPort = 9,         // the job did not print: the port or the printer failed
  kExitDamaged = 10,     // the job did not print: its record stream is damaged or cut short
};

// A failure of a command: one line for stderr and the exit code.
class CQvprintError : public std::runtime_error {
 public:
  CQvprintError(int code, const std::string& message) : std::runtime_error(message), m_code(code) {}
  int Code() const { return m_code; }

 private:
  int m_code;
};

// The command line after the global options: the command's words and its options.
struct SQvprintArgs {
  std::string command;
  std::vector<std::string> words;               // after the command
  std::map<std::string, std::string> options;   // "--port" -> value; flags -> "1"
  // The steps of qvprint pages in order: {"--set", "ID=VALUE"}, {"--press", "ID"}, {"--ok", ""} ...
  std::vector<std::pair<std::string, std::string>> steps;
  std::string driverDir;                        // Linux folder of the built driver files
};

// Text helpers.
std::string Utf8(const CStringW& text);
std::string Utf8(const std::u16string& text);
CStringW Wide(const std::string& utf8);
// A text as one line that cannot move the terminal: line breaks and tabs as \n, \r and \t, the
// other control characters (C0, DEL, C1, line and paragraph separators, the direction
// overrides) as \xHH or \uHHHH. For every name and text that a user gave, in every listing.
std::string Shown(std::u16string_view text);
std::string Shown(const std::string& utf8);
// The platform's description of an error code, e.g. "ERROR_ACCESS_DENIED (5)".
std::string ErrorText(DWORD error);
// Why a job of the printer failed, in the user's words, with the port it failed on.
std::string JobFailureText(const CStringW& printerName, DWORD error);
// The exit code of a job that failed with the error.
int JobFailureExit(DWORD error);
// Why a document did not start, as the error to throw: a store this user may not write is an
// access problem (exit 5) named with its path; anything else a failure (exit 7).
CQvprintError DocumentStartError(DWORD error);

// The driver in the store.
struct SInstalledModel {
  std::u16string modelFile;  // file name, e.g. QVLM11XX_ZPL_TL203.LMD
  std::u16string family, model;
  std::u16string driverName;  // the driver registered for it
};
// Copies the driver folder into the spooler's driver folder and registers one driver per model
// file; returns the models. Running it again gives the same state.
std::vector<SInstalledModel> InstallDriver(const std::string& driverDir);
// Refuses (exit 8) when an installed driver file no longer has the bytes it was installed with:
// "the driver file PATH was changed after installation".
void CheckInstalledDriverFiles();
// The models of the installed driver (empty when it is not installed).
std::vector<SInstalledModel> InstalledModels();
// The model file name as the engine-bound device reads it: "..LM11XX_FAMILY_MODEL.LMD".
bool ParseModelFileName(const std::u16string& fileName, std::u16string& family, std::u16string& model);

// The commands; each returns the exit code or throws CQvprintError.
int CmdInstall(const SQvprintArgs& args);
int CmdAddPrinter(const SQvprintArgs& args);
int CmdDeletePrinter(const SQvprintArgs& args);
int CmdPrinters(const SQvprintArgs& args);
int CmdGet(const SQvprintArgs& args);
int CmdSet(const SQvprintArgs& args);
int CmdUnset(const SQvprintArgs& args);
int CmdModels(const SQvprintArgs& args);
int CmdEvents(const SQvprintArgs& args);
int CmdDemo(const SQvprintArgs& args);
int CmdInfo(const SQvprintArgs& args);
int CmdLabel(const SQvprintArgs& args);
int CmdJobs(const SQvprintArgs& args);
int CmdCancel(const SQvprintArgs& args);
int CmdCaps(const SQvprintArgs& args);
int CmdDefaults(const SQvprintArgs& args);
int CmdPages(const SQvprintArgs& args);

// The description of a printer's device that its installed driver module gives (qvprint info).
std::string DescribePrinter(const std::string& printerName);

// Opens the printer sheet (or the document sheet) of a printer through the layer's sheet host
// and the printer's driver module, shows each page in turn and writes page-ID.png and
// page-ID.json for it into outDir; then runs the steps in order on the window in front (see
// PageSteps.h), each dialog pictured as dialog-NN.png when it comes to the front and again when
// it is closed, and the message boxes' texts written to messages.txt. With apply: Apply and OK
// (the document sheet's device mode becomes the printer's default one); else Cancel. Answers
// the files written; *stored (when given) says whether the printer's stored data or default
// device mode differ from what they were before the run. The pictures, trees and messages of an
// earlier run in outDir go first, unless keepEarlier (the demo's second sheet beside its first).
std::vector<std::string> RenderPrinterPages(const std::string& printerName, const std::string& outDir, bool document,
                                            const std::vector<std::pair<std::string, std::string>>& steps = {},
                                            bool apply = false, bool* stored = nullptr, bool keepEarlier = false);
// The driver module's sample sheet for the printer (page 600 and the panels no page shows),
// pictured as sample-page.png with its tree in outDir and cancelled; answers the picture's path.
std::string RenderSamplePage(const std::string& printerName, const std::string& outDir);

// One document of a printer spooled in pieces: started on construction, each Write goes into the
// spooler's job, End has the despooler hand it to the printer's driver and answers the job's
// number; throws when the spooler, the driver or the port did not take the whole job. A document
// that is not ended is aborted.
class CSpoolDocument {
 public:
  // `datatype`: the spooler's datatype of the document; the driver despools a record stream
  // ("NT EMF 1.008"), a RAW document goes to the port as it is.
  CSpoolDocument(const std::string& printerName, const CStringW& document, const char16_t* datatype = u"NT EMF 1.008");
  ~CSpoolDocument();
  CSpoolDocument(const CSpoolDocument&) = delete;
  CSpoolDocument& operator=(const CSpoolDocument&) = delete;
  void Write(const void* bytes, size_t size);
  DWORD End();
  // Ends the document as failed for that reason, nothing of it printed.
  void Fail(DWORD error);
  DWORD JobId() const { return m_jobId; }

 private:
  CStringW m_printerName;
  HANDLE m_printer = nullptr;
  DWORD m_jobId = 0;
};
// A whole record stream as one document (CSpoolDocument).
DWORD SpoolRecords(const std::string& printerName, const void* bytes, size_t size, const CStringW& document);
// The document's halftoning a label is printed with; what is not given is the printer's.
struct SLabelHalftoning {
  std::optional<int> brightness;  // -100..100
  std::optional<DWORD> dither;    // DMDITHER_NONE, DMDITHER_FINE or DMDITHER_ERRORDIFFUSION
  std::optional<int> pattern;     // 1..3
};
// Prints a label description as a printing application does: a device context of the printer
// (its driver builds the block the graphics stand-in renders from), the records written into
// the context's document, which the spooler hands to the driver at its end. Answers the job's
// number; throws when the driver, the spooler or the port did not take the whole job.
// copies (1 to 9999, 0: the description's own) replaces the description's copy count.
DWORD PrintLabelFile(const std::string& printerName, const std::string& labelPath, const SLabelHalftoning& halftoning = {},
                     int copies = 0);
// Ends the spooler's check of a job: throws when it failed or did not print.
void CheckJobPrinted(const CStringW& printerName, DWORD jobId);
// Marks the start of a job: the warnings the driver reports of it from now on are shown on
// stderr by ReportJobWarnings (and by CheckJobPrinted), once; those that are the cause of a
// failure (the job's error, when given) are said in its message instead.
void NoteJobStart();
void ReportJobWarnings(DWORD failure = 0);
// Ctrl-C and SIGTERM cancel the job being printed (SetActiveJob) and end the process saying
// so; called first in main, before any thread starts.
void WatchInterrupts();
// The job this process prints now (0: none), cancelled when the user interrupts the process.
void SetActiveJob(const CStringW& printer, DWORD job);
// ": interrupted (Ctrl-C)" once the user interrupted the process, else empty.
std::string InterruptText();
// Installs the layer's despooler and the notice of a port that is busy (once is enough).
void PrepareSpooling();
// Makes pages that a program draws on a printer context with the drawing calls (the driver's
// test print) print: each becomes a label of its size with the page as its picture.
void InstallDrawnPages();

// Adds a printer of an installed model (the first one when model is empty); a relative file:
// port is made absolute.
void AddPrinter(const std::u16string& name, const std::string& port, const std::string& model);
