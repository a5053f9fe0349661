// The layer's print spooler: printers, their drivers, printer data, forms and raw jobs, kept in
// the store (platform/store/Store.h). The driver reaches these functions by name through the
// built-in modules "winspool.drv" (application side) and "spoolss.dll" (spooler side); tools and
// tests may call them directly. Results, sizes, buffer protocols and last-error codes are the
// platform's: information records are packed into the caller's buffer with their texts after
// the fixed record, *pcbNeeded always receives the needed size, and a missing or too small
// buffer gives FALSE with ERROR_INSUFFICIENT_BUFFER.
//
// Access: every user may open a printer for use (PRINTER_ACCESS_USE, PRINTER_READ); full access
// (PRINTER_ALL_ACCESS, any administer, delete or permission right) is granted only to the
// printer's administrators (its access list) and to the printer itself (a spooler thread after
// RevertToPrinterSelf, see Identity.h); otherwise OpenPrinterW fails with ERROR_ACCESS_DENIED.
// Changing the printer (SetPrinterW), its data (SetPrinterDataW, DeletePrinterDataW) or the
// forms needs a handle with administer access (ERROR_ACCESS_DENIED otherwise). This keeps the
// values that make the spooler run a program or touch a file ("ExeFilePath", "ExeArgs",
// "SeparatorPage", "DiagLogFileName", "DiagOutputFileName") out of other users' reach.
//
// Ports: "socket://host[:port]" (raw TCP, port 9100 by default), "file:PATH" (a Linux path,
// created when missing and appended to by each job) or a device path such as /dev/usb/lp0
// (opened for writing, never created). A RAW job opens its port at StartDocPrinterW and writes
// each WritePrinter straight to it; a port that cannot be reached fails the call, and
// *pcWritten is exactly what the port took. A port serves one job at a time, from
// StartDocPrinterW to EndDocPrinter; a second job waits its turn in StartDocPrinterW. A job
// is recorded printed only when the port took and (for sockets) confirmed every byte.
#pragma once

#include <string>
#include <vector>

#include "platform/spooler/DevMode.h"
#include "platform/spooler/FaultInjection.h"
#include "platform/spooler/Identity.h"
#include "platform/spooler/PrinterInfo.h"
#include "platform/types/WinTypes.h"

// ---- Printers --------------------------------------------------------------------------------

// A null or empty name opens the local server (forms only). Unknown printers:
// ERROR_INVALID_PRINTER_NAME.
[[nodiscard]] BOOL OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault);
// The user's default printer: the one SetDefaultPrinterW chose while it exists, else the first
// printer (which then becomes the default). *pcchBuffer receives the characters needed with the
// terminator; FALSE with ERROR_INSUFFICIENT_BUFFER for a missing or short buffer, with
// ERROR_FILE_NOT_FOUND when there is no printer.
BOOL GetDefaultPrinterW(LPWSTR pszBuffer, LPDWORD pcchBuffer);
// A null or empty name chooses the first printer; an unknown one gives ERROR_INVALID_PRINTER_NAME.
BOOL SetDefaultPrinterW(LPCWSTR pszPrinter);
// Ends a job still open on the handle (as EndDocPrinter) and closes it.
BOOL ClosePrinter(HANDLE hPrinter);
// Levels 1, 2 and 4.
BOOL GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded);
// Level 2 (null texts and a null device mode leave those fields as they are; Status, cJobs and
// AveragePPM are not settable), or level 0 with a PRINTER_CONTROL_ command.
BOOL SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command);
// Levels 1, 2 and 3; a null environment means this machine's ("Windows x64"). The file paths are
// full platform paths in the driver folder.
BOOL GetPrinterDriverW(HANDLE hPrinter, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo, DWORD cbBuf,
                       LPDWORD pcbNeeded);
// Level 1: the printer-driver folder of the environment (a platform path).
BOOL GetPrinterDriverDirectoryW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverDirectory,
                                DWORD cbBuf, LPDWORD pcbNeeded);

// ---- Printer data: typed values (REG_SZ, REG_DWORD, REG_BINARY, ...) of one printer ---------
// These return the error code. A null pData, or nSize smaller than the value, gives
// ERROR_MORE_DATA with *pcbNeeded (and *pType) set; a missing value ERROR_FILE_NOT_FOUND.
DWORD GetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                      LPDWORD pcbNeeded);
DWORD SetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, DWORD Type, LPBYTE pData, DWORD cbData);
DWORD DeletePrinterDataW(HANDLE hPrinter, LPWSTR pValueName);

// ---- Forms (shared by all printers; level 1; sizes in 1/1000 mm) ----------------------------
BOOL GetFormW(HANDLE hPrinter, LPWSTR pFormName, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded);
BOOL SetFormW(HANDLE hPrinter, LPWSTR pFormName, DWORD Level, LPBYTE pForm);
BOOL AddFormW(HANDLE hPrinter, DWORD Level, LPBYTE pForm);
BOOL DeleteFormW(HANDLE hPrinter, LPWSTR pFormName);
BOOL EnumFormsW(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned);

// ---- Jobs ------------------------------------------------------------------------------------
// Level 1. The data type is the document's, else the handle's default, else the printer's:
// "RAW" goes straight to the port (pOutputFile, when given and not the printer's own port
// name, is another port to write to); "NT EMF 1.00x" is kept in the job record as spool data
// for the driver (see QvSetDespooler); anything else fails with ERROR_INVALID_DATATYPE.
// Returns the job id, 0 on failure.
DWORD StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo);
BOOL StartPagePrinter(HANDLE hPrinter);
BOOL WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten);
BOOL EndPagePrinter(HANDLE hPrinter);
BOOL EndDocPrinter(HANDLE hPrinter);
// Cancels the open job: its port is closed, its spool data dropped, its record marked deleted.
// A job cancelled meanwhile (QvCancelJob) stops sending within a quarter of a second, even while
// its printer takes nothing: its writes and EndDocPrinter fail with ERROR_PRINT_CANCELLED.
BOOL AbortPrinter(HANDLE hPrinter);
// Level 1: a job of the handle's printer (ERROR_INVALID_PARAMETER for another printer's or an
// unknown one). A failed job's pStatus describes its error (QvErrorText), else it is null.
BOOL GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded);

// ---- Installation and inspection (tools and tests; not part of the platform interface) ------

struct QvDriverSetup {
  std::u16string name;
  std::u16string environment = u"Windows x64";
  DWORD version = 3;
  // File names, or full platform paths; a bare name lies in the driver folder's version folder.
  std::u16string driverPath, dataFile, configFile, helpFile;
  std::vector<std::u16string> dependentFiles;
  std::u16string monitorName, defaultDataType;
};
// Installs or replaces a driver; FALSE with the last error for a bad record.
BOOL QvAddPrinterDriver(const QvDriverSetup& driver);
BOOL QvDeletePrinterDriver(LPCWSTR name, LPCWSTR environment);

struct QvPrinterSetup {
  std::u16string name, port, driver;
  std::u16string shareName, comment, location, sepFile, parameters;
  std::u16string printProcessor = u"winprint";
  std::u16string datatype = u"RAW";
  DWORD attributes = PRINTER_ATTRIBUTE_LOCAL;
  DWORD priority = 1, defaultPriority = 0, startTime = 0, untilTime = 0;
  std::vector<BYTE> devMode;  // the printer's default device mode, or empty
  // The users with full access ("Everyone" stands for all users); empty makes the installing
  // user (QvThreadUser) the one.
  std::vector<std::u16string> administrators;
};
// Adds a printer; FALSE with ERROR_PRINTER_ALREADY_EXISTS, ERROR_INVALID_PRINTER_NAME,
// ERROR_UNKNOWN_PRINTER_DRIVER, ERROR_UNKNOWN_PORT or ERROR_INVALID_PARAMETER.
BOOL QvAddPrinter(const QvPrinterSetup& printer);
// Removes a printer with its data and jobs; open handles then fail with ERROR_PRINTER_DELETED.
BOOL QvDeletePrinter(LPCWSTR name);
std::vector<std::u16string> QvEnumPrinterNames();
BOOL QvSetPrinterAdministrators(LPCWSTR printer, const std::vector<std::u16string>& users);
std::vector<std::u16string> QvGetPrinterAdministrators(LPCWSTR printer);
// How many ended jobs (printed, failed or cancelled) a printer keeps the records of: its newest;
// an older one goes, with any spool data it kept, when a newer one ends. 100 for a new printer;
// its administrators may set 1 to kQvMaxJobHistory (else ERROR_INVALID_PARAMETER; others get
// ERROR_ACCESS_DENIED, an unknown printer ERROR_INVALID_PRINTER_NAME). Get answers 0 for an
// unknown printer.
constexpr DWORD kQvDefaultJobHistory = 100;
constexpr DWORD kQvMaxJobHistory = 1000000;
BOOL QvSetJobHistory(LPCWSTR printer, DWORD count);
DWORD QvGetJobHistory(LPCWSTR printer);
// The users who administer the local server (forms through a server handle); at first the user
// of the process that made the store.
BOOL QvSetServerAdministrators(const std::vector<std::u16string>& users);

struct QvPrinterDataValue {
  std::u16string name;
  DWORD type = 0;
  std::vector<BYTE> data;
};
// Every printer-data value of a printer, in the order first written.
std::vector<QvPrinterDataValue> QvEnumPrinterData(LPCWSTR printer);

struct QvJobInfo {
  DWORD id = 0;
  std::u16string printer, document, user, datatype, output;
  DWORD status = 0;  // JOB_STATUS_ bits; 0 while a spooled job waits for its driver
  DWORD pages = 0;
  uint64_t bytes = 0;      // spooled (a RAW job: sent)
  uint64_t sent = 0;       // a spooled job: the bytes its driver sent to the port
  int64_t submitted = 0;  // seconds since 1970
  DWORD error = 0;        // the port's error when the job failed
};
// The job records of a printer (null: of every printer), oldest first.
std::vector<QvJobInfo> QvEnumJobs(LPCWSTR printer);
// One job record by id; FALSE (ERROR_INVALID_PARAMETER) when there is no such job.
BOOL QvGetJob(DWORD jobId, QvJobInfo& job);
// The spool data of a job that was kept for its driver; FALSE when there is no such job.
BOOL QvReadJobData(DWORD jobId, std::vector<BYTE>& data);
// One piece of that data as the job's writer gave it (pieces numbered from 0); FALSE past the
// last piece (ERROR_NO_MORE_ITEMS) or when there is no such job (ERROR_INVALID_PARAMETER).
BOOL QvReadJobDataPiece(DWORD jobId, DWORD index, std::vector<BYTE>& piece);

// Despooling: a spooled ("NT EMF") job is handed to the printer's driver by a despooler, which
// the spooler calls when such a job ends. Until one is installed such jobs wait in the store.
typedef BOOL (*QvDespoolFunction)(DWORD jobId);
void QvSetDespooler(QvDespoolFunction despooler);
// Hands a waiting job to the despooler; FALSE with ERROR_CALL_NOT_IMPLEMENTED when none is
// installed, ERROR_INVALID_PARAMETER for an unknown job.
BOOL QvDespoolJob(DWORD jobId);
// Marks a job's outcome (for the despooler). A job that has ended (printed, failed or deleted)
// loses its spool data, unless it printed on a printer that keeps printed jobs
// (PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS).
BOOL QvSetJobStatus(DWORD jobId, DWORD status, DWORD error);
// A job that reached its printer whose record could not say so afterwards (the store full or
// failing): it printed and must not be printed again. The spooler calls that fail for it answer
// QV_ERROR_PRINTED_NOT_RECORDED, and this process remembers the store's error. It also leaves
// an empty note beside the store (system.db-printed-ID-PAGES-BYTES: a name, no data, so that a
// full disk still takes it), and the first start after this process has ended records the job
// printed from it (QvRecoverJobs) instead of failed.
// TRUE, with the store's error, when the job printed in this process but its record was not
// updated.
BOOL QvJobPrintedUnrecorded(DWORD jobId, DWORD* cause);
// pages and bytes: what the job sent, when its record does not have it yet (0: as recorded).
void QvRememberPrintedUnrecorded(DWORD jobId, DWORD cause, DWORD pages = 0, uint64_t bytes = 0);
// Ends the handle's open document as failed with `error` (its port's own error, when it failed
// first): a raw one's port is closed at once, without waiting for the printer. For a despooler
// whose driver failed, so that the document it opened on the port is not recorded printed.
BOOL QvFailDocPrinter(HANDLE hPrinter, DWORD error);
// Ends the handle's open document as EndDocPrinter does; a raw one that printed also ends the
// spooled job `despooled` as printed, in the same commit (unless that job was cancelled). For a
// despooler, so that the document on the port and the job it came from end together.
BOOL QvEndDespooledDocPrinter(HANDLE hPrinter, DWORD despooled);
// What the handle's open document has written so far (a raw one: what its port took).
BOOL QvGetDocPrinterBytes(HANDLE hPrinter, uint64_t* bytes);
// Ends a job that has not ended yet: it is marked deleted and its spool data dropped; a job
// printing in a process stops there (see AbortPrinter), and so does the port document that a
// despooled job is being printed through. Its user
// and the printer's administrators may; others get ERROR_ACCESS_DENIED. A job that is not the
// printer's, or has ended, gives ERROR_INVALID_PARAMETER.
BOOL QvCancelJob(LPCWSTR printer, DWORD jobId);
// Jobs left behind by a process that is gone (waiting, spooling or printing with no living
// owner) end as failed with ERROR_PROCESS_ABORTED, and ended jobs lose the spool data they
// should not keep. Runs by itself once per process and store, before the first printer is
// opened or the jobs are listed.
void QvRecoverJobs();

// Bounds of port operations (connect and each write), in milliseconds; 0 keeps the default.
void QvSpoolerSetPortTimeouts(DWORD connectMs, DWORD writeMs);
// Bounds of a socket port's wait for the printer to close after the last byte (10 s by
// default) and of a job's wait for another job to leave its port (300 s), in milliseconds; 0
// keeps the value.
void QvSpoolerSetDeliveryTimeouts(DWORD closeMs, DWORD lockMs);
// Called on the job's thread when StartDocPrinterW must wait for another job to leave the port
// (null: nobody is told).
typedef void (*QvPortWaitFunction)(LPCWSTR port);
void QvSpoolerSetPortWaitNotice(QvPortWaitFunction notice);
