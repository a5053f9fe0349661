// Small helpers over windows and run-time classes: the build-date text of the about dialogs,
// kind tests by class name, a message to every child, and showing a control with its label.
#pragma once

#include "platform/Win.h"

// A date written as a month abbreviation ("Jan" to "Dec", any case), the day and the year, as
// the seconds since 1970 of that day's local midnight. Each field is read with a width limit;
// FALSE for another month word, a day the month does not have or a year outside 1970..3000.
BOOL ParseDateText(LONGLONG* time, LPCWSTR text);

// TRUE when the class or one of its bases has exactly that name.
BOOL IsKindOfByName(const CRuntimeClass* pClass, LPCSTR name);

// Sends the message to every direct child, in window order; a child gone meanwhile is skipped.
void SendMessageToChildren(HWND parent, UINT message, WPARAM wParam, LPARAM lParam);

// Shows or hides the label (when given) and then the control; each is enabled only when it is
// shown and enable is set.
void ShowEnableControl(BOOL show, BOOL enable, HWND control, HWND label);
