// A scope of printer-data access on a device: begins the access bracket (under the printer's
// own identity) when made and ends it, giving the caller's identity back, on every way out.
#pragma once

#include "driver/Dev.h"

class CPrinterDataAccess {
 public:
  CPrinterDataAccess(CDev& dev, BOOL write) : m_dev(dev) { m_dev.WinBeginAccessRegistry(write); }
  ~CPrinterDataAccess() { m_dev.WinEndAccessRegistry(); }
  CPrinterDataAccess(const CPrinterDataAccess&) = delete;
  CPrinterDataAccess& operator=(const CPrinterDataAccess&) = delete;

  // TRUE while the bracket holds a data handle.
  BOOL IsOpen() const { return m_dev.hDataPrinter != nullptr || m_dev.nRawJobId != 0; }

 private:
  CDev& m_dev;
};
