// The module's diagnostic entry points: the description of a printer's device as the module
// itself opens it (engine, model, paper, barcodes, fonts), for `qvprint info`; the module's own
// version stamps and the device a data file names, the settings a printer's device loads, and a
// date font added to a printer's data, for `qvprint demo`.
#pragma once

#include "platform/Win.h"

// The text entry points give UTF-8 text with its terminator in text (size bytes); *needed gets
// the bytes it takes. FALSE with ERROR_INSUFFICIENT_BUFFER when text is null or too small,
// ERROR_INVALID_PARAMETER for a null name or needed.

// The description of the printer's device. ERROR_INVALID_PRINTER_NAME for a printer that does
// not open, ERROR_UNKNOWN_PRINTER_DRIVER when the printer is not of this driver or no device of
// it opens with an engine.
BOOL DescribePrinterEntry(LPWSTR printerName, LPSTR text, DWORD size, LPDWORD needed);

// The module's common and application version stamps, whether they match, and the device code
// (with the device's class) of the data file named by dataFile: one line each.
BOOL DescribeModuleEntry(LPCWSTR dataFile, LPSTR text, DWORD size, LPDWORD needed);

// The settings of the printer as its device loads them (defaults, then the printer's data, the
// cutter option and the custom printable length): a heading line with the device code and port,
// then one indented line a setting. Errors as DescribePrinterEntry.
BOOL DescribeSettingsEntry(LPWSTR printerName, LPSTR text, DWORD size, LPDWORD needed);

// What a job made from devMode (null: the printer's default device mode) prints with: the driver's
// own values that reach a label (turn, halftoning, print offsets, ...) and the engine's (media
// handling, print method, darkness, speed, print width, label top and shift), one "name: value"
// line each, for `qvprint defaults`. Errors as DescribePrinterEntry.
BOOL DescribeDevModeEntry(LPWSTR printerName, const DEVMODEW* devMode, LPSTR text, DWORD size, LPDWORD needed);

// The document's halftoning written into a device mode of this driver (`qvprint label`): a
// brightness of -100 to 100 and a pattern of 1 to 3, each only when given. ERROR_INVALID_PARAMETER
// for a device mode that does not hold the driver's private part within size bytes, or a value
// out of its range.
BOOL SetHalftoningEntry(DEVMODEW* devMode, DWORD size, const LONG* brightness, const LONG* pattern);

// Adds the date font name (format, offset in unit: 0 none, 1 years, 2 months, 3 days, 4 hours,
// 5 minutes, 6 seconds) to the printer's stored date fonts, keeping the ones it has; a name the
// printer already has is kept as it is. ERROR_INVALID_PARAMETER for an empty or too long name or
// format or a unit out of range, ERROR_NOT_SUPPORTED when the printer's device takes neither the
// format nor the unit, printers as DescribePrinterEntry; FALSE with the last error of the write
// when the list is not stored.
BOOL AddDateFontEntry(LPWSTR printerName, LPCWSTR name, LPCWSTR format, LONG offset, LONG unit);

// Whether the model file at path (a platform path) reads as the device reads it: TRUE, or FALSE
// with ERROR_INVALID_DATA for one that does not (empty, too large, no name line, no
// configuration that parses), the open's error for one that cannot be opened, and
// ERROR_INVALID_PARAMETER for a null path. Installing a driver refuses such a file.
BOOL CheckModelFileEntry(LPCWSTR path);
