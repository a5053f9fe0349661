// Work that a process must not end before: a thread that is still to start a program (the
// program run after a job) counts itself here, and a tool waits for the count to reach zero
// before it returns from main. The count lives in the layer, so that the driver module and the
// program that loaded it share it.
#pragma once

#include "platform/types/WinTypes.h"

// One more piece of work pending, and one less.
void QvBeginPendingWork();
void QvEndPendingWork();
// Waits until no work is pending, at most timeoutMs; TRUE when none is left.
BOOL QvWaitPendingWork(DWORD timeoutMs);
