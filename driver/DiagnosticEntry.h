// The module's diagnostic entry point: the description of a printer's device as the module
// itself opens it (engine, model, paper, barcodes, fonts), for `qvprint info`.
#pragma once

#include "platform/Win.h"

// The description as UTF-8 text with its terminator in text (size bytes); *needed gets the
// bytes it takes. FALSE with ERROR_INSUFFICIENT_BUFFER when text is null or too small,
// ERROR_INVALID_PRINTER_NAME for a printer that does not open, ERROR_UNKNOWN_PRINTER_DRIVER when
// the printer is not of this driver or no device of it opens with an engine.
BOOL DescribePrinterEntry(LPWSTR printerName, LPSTR text, DWORD size, LPDWORD needed);
