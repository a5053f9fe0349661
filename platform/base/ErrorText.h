// Descriptions of the error codes that printing, the spooler's store and module loading end
// with, for people: a port's failure names its cause ("connection refused: nothing listens at
// the printer's address (error 1225)").
#pragma once

#include <string>

#include "platform/types/WinTypes.h"

// The description with the code, e.g. "access denied (error 5)"; a code without one is an
// "unexpected failure (error N)".
std::string QvErrorText(DWORD error);

// Where the codes of a module of ours are described (application-defined codes, bit 29): a
// function that returns a code's words, or null for a code it does not know. A source is added
// while a module that knows the codes is loaded, and removed as it is unloaded; QvErrorText asks
// each before its own table.
using QvErrorTextSource = const char* (*)(DWORD error);
void QvAddErrorTextSource(QvErrorTextSource source);
void QvRemoveErrorTextSource(QvErrorTextSource source);
