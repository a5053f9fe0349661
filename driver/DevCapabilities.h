// Device-capability questions of applications: a quick stage that answers fixed and cached codes
// without making a device, the paper pre-handler, and the device stage behind the export.
#pragma once

#include "platform/Win.h"
#include "platform/spooler/DriverInterface.h"


// Characters of one paper-name slot of DC_PAPERNAMES.
inline constexpr int kPaperNameSlot = 64;

// A first-stage handler: the five arguments of the question, then whether it answered the code
// (handled) and whether the device must be asked (ask); returns its answer (-1: none).
typedef int (*PFN_DevCapsPreHandler)(HANDLE printer, LPCWSTR deviceName, WORD code, void* output,
                                     const DEVMODEW* devMode, BOOL* handled, BOOL* ask);

// The body of the exported question: the quick stage, the device made and opened on the printer
// when the quick stage asks for it, then the cache. -1 when not supported or when no device can
// be made or opened; an exception is reported and answered with what was known at that moment.
DWORD DeviceCapabilitiesEntry(HANDLE printer, LPCWSTR deviceName, WORD code, void* output, const DEVMODEW* devMode);

// The first stage: the pre-handler, then the fixed and cached answers by code. Both flags are
// written.
int QueryDevCapsQuick(HANDLE printer, LPCWSTR deviceName, WORD code, void* output, const DEVMODEW* devMode,
                      BOOL* handled, BOOL* ask);
// Keeps the first answer other than -1 for DC_FIELDS, DC_EXTRA, DC_COPIES and DC_COLLATE for the
// rest of the process: every printer of the same model (its driver) gets it from then on, the
// printers of other models keep their own.
void CacheDevCapsResult(HANDLE printer, LPCWSTR deviceName, WORD code, void* output, const DEVMODEW* devMode,
                        int answer);
// Forgets the cached answers, as a new process starts.
void ResetDevCapsCache();

// The process's pre-handler (null: none). The paper pre-handler is installed when the module
// starts; InstallPaperDevCapsPreHandler returns 1.
void SetDevCapsPreHandler(PFN_DevCapsPreHandler handler);
int InstallPaperDevCapsPreHandler();
// Answers the paper list with the two custom sizes (indices 256 and 200, "Custom size" and
// "Driver custom size") and sends DC_PAPERSIZE to the device.
int PaperDevCapsPreHandler(HANDLE printer, LPCWSTR deviceName, WORD code, void* output, const DEVMODEW* devMode,
                           BOOL* handled, BOOL* ask);

// Writes text into one 64-character paper-name slot: at most 63 characters, the rest of the
// slot zero-filled.
void WritePaperNameSlot(WCHAR* slot, LPCWSTR text);
