// The spooler-side entry points behind the module's exports: the spooler hands each despooled
// job to the driver through them. The job handle is the device made at the job's start; the
// job's bytes are the graphics module's record stream. Every function catches every exception,
// reports it to the event log with the exported name, and answers failure.
#pragma once

#include "platform/Win.h"

class CDev;

// The process-wide graphics-driver type (0 until set): nonzero means the graphics module runs
// as a user-mode graphics driver, and jobs are written through the application-side table.
DWORD SplSetGrxDrvType(DWORD type);
DWORD SplGetGrxDrvType();

// Makes and opens the job's device and prepares its record reader; null when no device can be
// made or it does not open.
HANDLE SplStartDoc(HANDLE printer, DWORD jobId);
BOOL SplStartPage(HANDLE job);
// Feeds the bytes to the record reader (swallowed after an abort); *written receives the whole
// count. FALSE for a bad handle, after an exception, or when the reader stopped taking bytes.
BOOL SplWritePrinter(HANDLE job, LPVOID bytes, DWORD count, LPDWORD written);
BOOL SplEndPage(HANDLE job);
// FALSE when a printer write of the job failed.
BOOL SplEndDoc(HANDLE job);
BOOL SplAbort(HANDLE job);
// Frees the reader and deletes the device; FALSE when a printer write of the job failed.
BOOL SplClose(HANDLE job);

// The device behind a job handle (no check beyond null).
inline CDev* SplJobDevice(HANDLE job) { return static_cast<CDev*>(job); }
