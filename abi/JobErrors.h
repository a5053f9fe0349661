// The driver's own reasons for a failed job, beside the platform's error codes: the spooler-side
// entry points end a job with them and the job record keeps them, so that whoever printed it
// can say what happened. They are application-defined codes (bit 29 set, which the platform's
// own codes never have).
#pragma once

#include "platform/types/WinTypes.h"

enum : DWORD {
  // A counter's file or key is not a plain name (a separator, "..", a drive, '=' in a key).
  QV_ERROR_COUNTER_NAME = 0x20000001u,
  // A counter's file is a link, no regular file, not the user's own, or lies in a counter folder
  // that is not the user's own.
  QV_ERROR_COUNTER_FILE = 0x20000002u,
  // A counter's file or the user's counter folder may not be written (read-only).
  QV_ERROR_COUNTER_READ_ONLY = 0x20000003u,
  // A counter's value could not be stored (the disk is full or the file system failed).
  QV_ERROR_COUNTER_STORE = 0x20000004u,
  // A date item names a date font the printer does not have: the label would print without it.
  QV_ERROR_UNKNOWN_DATE_FONT = 0x20000005u,
};
