// Scripted faults for tests of the spooler, the registry and the event log: the next calls of a
// named function fail with a chosen error, and port writes can be made to take fewer bytes.
#pragma once

#include <cstddef>

#include "platform/types/WinTypes.h"

// The next `count` calls of the function named (its exported name, such as "WritePrinter" or
// "RegSetValueExW") fail with `error`, without any effect. A count of 0 or less cancels.
void QvSpoolerFailNext(const char* function, int count, DWORD error);
// From now on a port takes at most maxBytesPerWrite bytes per WritePrinter call (0: no limit).
void QvSpoolerShortWrites(size_t maxBytesPerWrite);
// Cancels every scripted fault.
void QvSpoolerResetFaults();

// Used by the functions themselves: true, with the error, when this call is to fail.
bool QvFaultTake(const char* function, DWORD* error);
// The current per-write limit of ports (0: none).
size_t QvFaultShortWriteLimit();
