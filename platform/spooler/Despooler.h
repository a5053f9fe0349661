// The layer's despooler: hands a finished spooled job ("NT EMF 1.00x") to the user-mode printer
// driver of its printer, as the platform's spooler does. The driver's configuration file is
// asked first (DevQueryPrintEx: a job it refuses fails with the driver's error). The module that
// takes the job is the file of the driver's folder that the printer-data value
// "SPLUserModePrinterDriver" names (a name with a folder in it fails the job with
// ERROR_INVALID_NAME), else the configuration file; it is loaded with LoadLibraryW and given the
// job's data through
// DrvSplStartDoc, DrvSplWritePrinter (in pieces), DrvSplEndDoc and DrvSplClose, on a thread
// that serves the job's user (QvSpoolerClientScope). The driver's own WritePrinter calls go to a
// RAW document opened on the printer handle it receives, and so reach the port.
#pragma once

#include "platform/spooler/Spooler.h"

// Despools one job; TRUE when the driver took the job, reported success and the port took every
// byte. The job's record is marked printed, or failed with the error.
BOOL QvDespoolToDriver(DWORD jobId);
// Makes QvDespoolToDriver the spooler's despooler (QvSetDespooler), so spooled jobs are printed
// when they end.
void QvInstallDriverDespooler();
// The size of the pieces handed to DrvSplWritePrinter (4096 by default; 0 restores it).
void QvSetDespoolPieceSize(DWORD bytes);
// TRUE on a thread while it despools a job. Despooling is the spooler's service, which has no
// desktop: what the driver asks there goes to the prompt service, never to a window that would
// hold the job while nobody sees it (Desktop.h).
bool QvIsDespooling();
// The job the thread despools (the innermost run), 0 when none: a cancel of it stops the
// documents the run opens on the port.
DWORD QvDespoolingJob();
