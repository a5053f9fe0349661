// Window services of the control library: kind tests by class name, messages to every child,
// showing and enabling a control with its label, and attaching a dialog item to its object.
#pragma once

#include <initializer_list>

#include "platform/Win.h"

class CDataExchange;

// TRUE when the class or one of its bases has that name, letter case ignored.
BOOL IsKindOfByName(const CRuntimeClass* pClass, LPCSTR name);
// Sends the message to every direct child in window order.
void SendMessageToChildren(CWnd* pParent, UINT msg, WPARAM wParam, LPARAM lParam);
// Shows or hides the label, then the control; shown ones are enabled as asked, hidden ones
// disabled.
void ShowEnableControl(BOOL show, BOOL enable, CWnd* control, CWnd* label);
// Enables each listed child of the window that exists and is disabled; the list ends at its
// end or at the first 0. A disabled driver panel ("CDrvPanel" or a class derived from it) is
// enabled first, so that the children it holds can be used. Never disables anything.
void EnableDlgItems(CWnd* window, std::initializer_list<int> ids);
// Subclasses dialog item nID of the exchange's dialog to pControl when that has no window yet;
// a missing item or a failed attachment raises CNotSupportedException. TRUE otherwise.
BOOL CtlAttachDlgItem(CDataExchange* pDX, int nID, CWnd* pControl);

// Replaces dialog item nID of the exchange's dialog by a new window of pNewWnd's class: the item's
// window styles (its high 16 bits), extended style, rectangle and id are kept, the item is
// destroyed. Returns the new window's creation result; null when the item does not exist.
BOOL ReplaceDlgItem(CDataExchange* pDX, int nID, CWnd* pNewWnd);
// Moves the window, keeping its size, so that it lies inside the area (screen coordinates; an
// empty or null area is the whole screen). A window larger than the area gets both moves.
void KeepWindowInRect(CWnd* pWnd, const RECT* area);
// TRUE when the window is the ancestor or one of its parents is.
BOOL IsWindowOrAncestor(HWND ancestor, HWND window);

// The user's default printer, asked of the printer dialog without showing it (PD_RETURNDEFAULT);
// empty when there is none.
CStringW GetDefaultPrinterName();

// A date written as a month abbreviation ("Jan" to "Dec", any case), the day and the year, as
// the seconds since 1970 of that day's local midnight. Each field is read with a width limit;
// FALSE for another month word, a day the month does not have or a year outside 1970..3000.
BOOL ParseDateText(LONGLONG* time, LPCWSTR text);
