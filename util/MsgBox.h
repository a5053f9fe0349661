// Formatted message boxes: a format given as text or as a string resource of the current
// resource module, formatted with the wide printf rules into at most 1023 characters (longer
// texts are cut) and shown as the framework shows its message boxes (the application's name as
// the caption, no owner). Each returns the box's answer (IDOK, ...).
#pragma once

#include <cstdarg>

#include "platform/Win.h"

int CtlMsgBox(LPCWSTR format, ...);
int CtlMsgBoxId(UINT formatId, ...);
int CtlMsgBoxType(UINT type, LPCWSTR format, ...);
int CtlMsgBoxTypeId(UINT type, UINT formatId, ...);
int CtlMsgBoxV(UINT type, LPCWSTR format, va_list args);
// A format resource that cannot be loaded shows an empty text.
int CtlMsgBoxIdV(UINT type, UINT formatId, va_list args);
