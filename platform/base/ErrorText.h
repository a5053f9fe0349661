// Descriptions of the error codes that printing, the spooler's store and module loading end
// with, for people: a port's failure names its cause ("connection refused: nothing listens at
// the printer's address (error 1225)").
#pragma once

#include <string>

#include "platform/types/WinTypes.h"

// The description with the code, e.g. "access denied (error 5)"; a code without one is an
// "unexpected failure (error N)".
std::string QvErrorText(DWORD error);
