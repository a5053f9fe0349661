// Printer-data values as text: the characters of a stored REG_SZ value, and the decimal number
// rule by which number and flag settings are read.
#pragma once

#include <cstddef>

#include "platform/Win.h"

// The text of a stored REG_SZ value: its UTF-16 characters up to the first terminator, or all
// of them when it has none; an odd last byte is not a character.
CStringW PrinterDataText(const BYTE* data, size_t size);

// A signed base-10 number: leading white space and a sign, the digits, then only white space
// (space, tab, line feed, vertical tab, form feed, carriage return). The empty text (or white
// space alone) is 0; numbers beyond 32 bits give the nearest limit. FALSE for anything else,
// value untouched.
BOOL ParsePrinterDataInt(LPCWSTR text, int& value);
