// The six-character device code read from the driver's data-file name, and the device factory.
#pragma once

#include <memory>

#include "platform/Win.h"

class CDev;

struct SDevType {
  char code[6];  // two family letters, two digits, two-character model code; not terminated

  bool IsEmpty() const;
  // A new device of the class the model code names, or null for an unknown model code.
  std::unique_ptr<CDev> CreateDevice() const;
};
static_assert(sizeof(SDevType) == 6);

// The device code from a data-file path: the six characters before its last four. A name of
// fewer than ten characters, or one whose code characters are not ASCII, gives the empty code.
SDevType DevTypeFromDataFile(LPCWSTR dataFile);

// The device code of a printer, read through the chosen spooler table (nonzero: application
// side, 0: spooler side) with the retry rule; the empty code when the driver cannot be read.
SDevType GetDevType(HANDLE printer, int tableSelector);
