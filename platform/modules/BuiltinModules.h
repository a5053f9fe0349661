// Modules that live inside the platform layer itself ("winspool.drv", "spoolss.dll", ...):
// LoadLibraryW finds them by file name, ignoring case, and GetProcAddress asks their lookup.
#pragma once

#include "platform/types/WinTypes.h"

// Answers the address of an exported function by name, or null when it is not exported.
typedef FARPROC (*QvBuiltinLookup)(LPCSTR symbol);

// Registers (or replaces) a built-in module under a file name such as u"spoolss.dll".
void QvRegisterBuiltinModule(LPCWSTR fileName, QvBuiltinLookup lookup);
