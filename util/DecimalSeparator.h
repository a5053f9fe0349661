// The process-wide decimal separator of values shown to the user: the driver reads the user's
// setting when a sheet or a job starts, and the control library's value binding writes and
// reads numbers with it.
#pragma once

#include "platform/types/WinTypes.h"

// '.' until ReadDecimalSeparator takes the user's setting (only a separator of exactly one
// character is taken).
void ReadDecimalSeparator();
WCHAR GetDecimalSeparator();
