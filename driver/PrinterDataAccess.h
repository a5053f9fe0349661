// A scope of printer-data access on a device, and the settings steps every user of a device runs
// while the printer data is open (the defaults and stored settings, the cutter option, the custom
// printable length, the default device mode, a caller's device mode merged and validated).
#pragma once

#include "driver/Dev.h"

// Begins the access bracket (under the printer's own identity) when made and ends it, giving the
// caller's identity back, on every way out.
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

// The caller holds the printer-data access for reading around each of these.

// The printer's settings with their collections over the defaults, then the cutter option and the
// custom printable length.
void LoadPrinterSettingsSteps(CDev& dev);
// The same, then the default device mode.
void LoadSettingsAndDefaultDevMode(CDev& dev);
// The same, then the caller's device mode (when given) merged without force, validated, and the
// device's information adjusted to it.
void LoadDeviceState(CDev& dev, const DEVMODEW* devMode);

// The validation that ends each load: the device mode validated, then the device's information
// adjusted to it.
void ValidateDeviceState(CDev& dev);
