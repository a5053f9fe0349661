// The records and constants of the spooler interface: printer, driver, form and document
// information, open defaults, access rights, attributes and statuses (64-bit layouts).
#pragma once

#include <cstddef>

#include "platform/spooler/DevMode.h"
#include "platform/types/WinTypes.h"

// Declares the fixed binary records and flag values that a program and the spooler pass each other
// through raw byte buffers. The static_asserts under the records hold sizes and offsets to the
// 64-bit layout, so a reordered, added or resized field stops the build instead of shifting what
// the other side reads. Text fields are pointers: GetPrinterW fills a zeroed record and packs its
// texts into the caller's buffer, while SetPrinterW copies a record out of the buffer and checks
// it before use. Access rights, attributes and statuses are bits to be ORed, whereas the
// SetPrinterW commands are plain numbers.
struct PRINTER_DEFAULTSW {
  LPWSTR pDatatype;
  LPDEVMODEW pDevMode;
  DWORD DesiredAccess;
};
typedef PRINTER_DEFAULTSW* LPPRINTER_DEFAULTSW;
typedef PRINTER_DEFAULTSW* PPRINTER_DEFAULTSW;
static_assert(sizeof(PRINTER_DEFAULTSW) == 24 && offsetof(PRINTER_DEFAULTSW, pDevMode) == 8 &&
              offsetof(PRINTER_DEFAULTSW, DesiredAccess) == 16);

// Level 1 of GetPrinterW, which builds pDescription from the printer's name, driver and location
// joined by commas.
struct PRINTER_INFO_1W {
  DWORD Flags;
  LPWSTR pDescription;
  LPWSTR pName;
  LPWSTR pComment;
};
static_assert(sizeof(PRINTER_INFO_1W) == 32 && offsetof(PRINTER_INFO_1W, pDescription) == 8 &&
              offsetof(PRINTER_INFO_1W, pComment) == 24);

// Level 2, filled by GetPrinterW and taken by SetPrinterW. On writing, a null text or device mode
// keeps the stored one, but Attributes, the priorities and the times are taken as they stand, so a
// caller changing one field starts from a record it has read.
struct PRINTER_INFO_2W {
  LPWSTR pServerName;
  LPWSTR pPrinterName;
  LPWSTR pShareName;
  LPWSTR pPortName;
  LPWSTR pDriverName;
  LPWSTR pComment;
  LPWSTR pLocation;
  LPDEVMODEW pDevMode;
  LPWSTR pSepFile;
  LPWSTR pPrintProcessor;
  LPWSTR pDatatype;
  LPWSTR pParameters;
  PVOID pSecurityDescriptor;
  DWORD Attributes;
  // SetPrinterW takes 1 to 99 here, and 0 to 99 for DefaultPriority.
  DWORD Priority;
  DWORD DefaultPriority;
  DWORD StartTime;
  DWORD UntilTime;
  // SetPrinterW does not read this field; the paused bit changes through its command.
  DWORD Status;
  DWORD cJobs;
  DWORD AveragePPM;
};
typedef PRINTER_INFO_2W* PPRINTER_INFO_2W;
typedef PRINTER_INFO_2W* LPPRINTER_INFO_2W;
// 13 pointers of 8 bytes and 8 DWORDs of 4 make 104 + 32 = 136, with no padding.
static_assert(sizeof(PRINTER_INFO_2W) == 136);
static_assert(offsetof(PRINTER_INFO_2W, pPrinterName) == 8 && offsetof(PRINTER_INFO_2W, pPortName) == 24);
static_assert(offsetof(PRINTER_INFO_2W, pDriverName) == 32 && offsetof(PRINTER_INFO_2W, pDevMode) == 56);
static_assert(offsetof(PRINTER_INFO_2W, pSepFile) == 64 && offsetof(PRINTER_INFO_2W, pDatatype) == 80);
static_assert(offsetof(PRINTER_INFO_2W, pSecurityDescriptor) == 96 && offsetof(PRINTER_INFO_2W, Attributes) == 104);
static_assert(offsetof(PRINTER_INFO_2W, Status) == 124 && offsetof(PRINTER_INFO_2W, AveragePPM) == 132);

// Level 4 of GetPrinterW. The printer's name comes before the server's here, the reverse of level
// 2.
struct PRINTER_INFO_4W {
  LPWSTR pPrinterName;
  LPWSTR pServerName;
  DWORD Attributes;
};
static_assert(sizeof(PRINTER_INFO_4W) == 24 && offsetof(PRINTER_INFO_4W, Attributes) == 16);

struct DRIVER_INFO_1W {
  LPWSTR pName;
};
static_assert(sizeof(DRIVER_INFO_1W) == 8);

struct DRIVER_INFO_2W {
  DWORD cVersion;
  LPWSTR pName;
  LPWSTR pEnvironment;
  LPWSTR pDriverPath;
  LPWSTR pDataFile;
  LPWSTR pConfigFile;
};
typedef DRIVER_INFO_2W* PDRIVER_INFO_2W;
static_assert(sizeof(DRIVER_INFO_2W) == 48 && offsetof(DRIVER_INFO_2W, pName) == 8);
static_assert(offsetof(DRIVER_INFO_2W, pDriverPath) == 24 && offsetof(DRIVER_INFO_2W, pDataFile) == 32 &&
              offsetof(DRIVER_INFO_2W, pConfigFile) == 40);

// Starts with the fields of DRIVER_INFO_2W at the same offsets. One DWORD, 4 bytes of padding and
// 9 pointers make 4 + 4 + 72 = 80.
struct DRIVER_INFO_3W {
  DWORD cVersion;
  LPWSTR pName;
  LPWSTR pEnvironment;
  LPWSTR pDriverPath;
  LPWSTR pDataFile;
  LPWSTR pConfigFile;
  LPWSTR pHelpFile;
  LPWSTR pDependentFiles;  // names, each ended by a NUL, the list ended by an empty name
  LPWSTR pMonitorName;
  LPWSTR pDefaultDataType;
};
typedef DRIVER_INFO_3W* PDRIVER_INFO_3W;
static_assert(sizeof(DRIVER_INFO_3W) == 80 && offsetof(DRIVER_INFO_3W, pHelpFile) == 48);
static_assert(offsetof(DRIVER_INFO_3W, pDependentFiles) == 56 && offsetof(DRIVER_INFO_3W, pMonitorName) == 64 &&
              offsetof(DRIVER_INFO_3W, pDefaultDataType) == 72);

// A sheet of 210 by 297 mm has the Size 210000 by 297000.
struct FORM_INFO_1W {
  DWORD Flags;
  LPWSTR pName;
  SIZEL Size;           // 1/1000 mm
  RECTL ImageableArea;  // 1/1000 mm
};
typedef FORM_INFO_1W* PFORM_INFO_1W;
static_assert(sizeof(FORM_INFO_1W) == 40 && offsetof(FORM_INFO_1W, pName) == 8);
static_assert(offsetof(FORM_INFO_1W, Size) == 16 && offsetof(FORM_INFO_1W, ImageableArea) == 24);

struct DOC_INFO_1W {
  LPWSTR pDocName;
  LPWSTR pOutputFile;
  LPWSTR pDatatype;
};
typedef DOC_INFO_1W* PDOC_INFO_1W;
static_assert(sizeof(DOC_INFO_1W) == 24 && offsetof(DOC_INFO_1W, pOutputFile) == 8 &&
              offsetof(DOC_INFO_1W, pDatatype) == 16);

// Access rights.
#define SERVER_ACCESS_ADMINISTER 0x00000001
#define SERVER_ACCESS_ENUMERATE 0x00000002
#define PRINTER_ACCESS_ADMINISTER 0x00000004
#define PRINTER_ACCESS_USE 0x00000008
#define PRINTER_ACCESS_MANAGE_LIMITED 0x00000040
// 0x000F0000 with administer (4) and use (8). The administer bit makes OpenPrinterW refuse it to a
// user who does not administer the printer.
#define PRINTER_ALL_ACCESS 0x000F000C
#define PRINTER_READ 0x00020008
#define PRINTER_WRITE 0x00020008
#define PRINTER_EXECUTE 0x00020008
#define SERVER_ALL_ACCESS 0x000F0003
#define SERVER_READ 0x00020002
// Holds SERVER_ACCESS_ADMINISTER (1), which SERVER_READ does not, so opening the server with it
// takes an administrator.
#define SERVER_WRITE 0x00020003
#define SERVER_EXECUTE 0x00020002

// Printer attributes.
#define PRINTER_ATTRIBUTE_QUEUED 0x00000001
#define PRINTER_ATTRIBUTE_DIRECT 0x00000002
#define PRINTER_ATTRIBUTE_DEFAULT 0x00000004
#define PRINTER_ATTRIBUTE_SHARED 0x00000008
#define PRINTER_ATTRIBUTE_NETWORK 0x00000010
#define PRINTER_ATTRIBUTE_HIDDEN 0x00000020
#define PRINTER_ATTRIBUTE_LOCAL 0x00000040
#define PRINTER_ATTRIBUTE_ENABLE_DEVQ 0x00000080
#define PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS 0x00000100
#define PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST 0x00000200
#define PRINTER_ATTRIBUTE_WORK_OFFLINE 0x00000400
#define PRINTER_ATTRIBUTE_ENABLE_BIDI 0x00000800
#define PRINTER_ATTRIBUTE_RAW_ONLY 0x00001000
#define PRINTER_ATTRIBUTE_PUBLISHED 0x00002000

// Printer statuses.
#define PRINTER_STATUS_PAUSED 0x00000001
#define PRINTER_STATUS_ERROR 0x00000002
#define PRINTER_STATUS_PENDING_DELETION 0x00000004
#define PRINTER_STATUS_OFFLINE 0x00000080

// SetPrinterW commands.
#define PRINTER_CONTROL_PAUSE 1
#define PRINTER_CONTROL_RESUME 2
#define PRINTER_CONTROL_PURGE 3
// SetPrinterW answers this one with ERROR_INVALID_PRINTER_COMMAND; the highest command it takes is
// PRINTER_CONTROL_PURGE.
#define PRINTER_CONTROL_SET_STATUS 4

// A job, level 1 of GetJobW.
struct JOB_INFO_1W {
  DWORD JobId;
  LPWSTR pPrinterName;
  LPWSTR pMachineName;
  LPWSTR pUserName;
  LPWSTR pDocument;
  LPWSTR pDatatype;
  LPWSTR pStatus;
  DWORD Status;
  DWORD Priority;
  DWORD Position;
  DWORD TotalPages;
  DWORD PagesPrinted;
  SYSTEMTIME Submitted;
};
// Submitted needs the alignment of its 16-bit fields, so it follows PagesPrinted directly at 76
// and ends at 92; the pointers' alignment rounds the record up to 96.
static_assert(sizeof(JOB_INFO_1W) == 96 && offsetof(JOB_INFO_1W, pPrinterName) == 8 &&
              offsetof(JOB_INFO_1W, pStatus) == 48 && offsetof(JOB_INFO_1W, Status) == 56 &&
              offsetof(JOB_INFO_1W, TotalPages) == 68 && offsetof(JOB_INFO_1W, Submitted) == 76);

// Job statuses.
#define JOB_STATUS_PAUSED 0x00000001
// With PRINTED and DELETED this forms the mask 2 + 128 + 256 = 386, by which the spooler leaves
// ended jobs out of cJobs.
#define JOB_STATUS_ERROR 0x00000002
#define JOB_STATUS_DELETING 0x00000004
#define JOB_STATUS_SPOOLING 0x00000008
#define JOB_STATUS_PRINTING 0x00000010
#define JOB_STATUS_OFFLINE 0x00000020
#define JOB_STATUS_PAPEROUT 0x00000040
#define JOB_STATUS_PRINTED 0x00000080
#define JOB_STATUS_DELETED 0x00000100
#define JOB_STATUS_COMPLETE 0x00001000

// Form flags.
#define FORM_USER 0x00000000
#define FORM_BUILTIN 0x00000001
#define FORM_PRINTER 0x00000002
