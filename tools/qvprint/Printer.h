// qvprint's hold on a printer: the printer opened for as long as the object lives, and the
// module of its driver (the driver's configuration file).
#pragma once

#include "platform/Win.h"

// A printer opened with the access asked for; missing printers and failed opens throw
// CQvprintError.
class CQvprintPrinter {
 public:
  CQvprintPrinter(const CStringW& name, DWORD access);
  ~CQvprintPrinter();
  CQvprintPrinter(const CQvprintPrinter&) = delete;
  CQvprintPrinter& operator=(const CQvprintPrinter&) = delete;
  HANDLE Get() const { return m_h; }

 private:
  HANDLE m_h = nullptr;
};

// The configuration module of the printer's driver: the driver module itself. Throws
// CQvprintError when the printer's driver names none.
CStringW DriverModulePath(HANDLE printer);
