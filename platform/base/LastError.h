// The calling thread's last-error code, as the platform keeps it.
#pragma once

#include "platform/types/WinTypes.h"

DWORD GetLastError();
void SetLastError(DWORD code);
