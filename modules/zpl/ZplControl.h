// Control escapes of the ZPL engine for tests of the driver's failure paths and callbacks. They
// are accepted on every context and with handle 0.
#pragma once

#include "platform/types/WinTypes.h"

enum : int {
  // Input: a failure script as ANSI text of input-size bytes (see ZplFailureScript.h); an empty
  // input fails nothing. Answer 1.
  ZPL_ESC_SETFAILURES = 23041,
  // Input: SZplAppEventRequest. Calls the context's application-event callback with its texts
  // and numbers and answers what the callback answered (0 when none is registered; -1 with
  // handle 0 or a bad input).
  ZPL_ESC_RAISEAPPEVENT = 23042,
};

struct SZplAppEventRequest {
  int a;
  int b;
  char szText1[128];
  char szText2[128];
};
static_assert(sizeof(SZplAppEventRequest) == 264);
