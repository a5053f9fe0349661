// The settings steps every user of a device runs while the printer data is open.
#include "driver/PrinterDataAccess.h"

void LoadPrinterSettingsSteps(CDev& dev) {
  dev.SetDefaultPrinterSettings();
  dev.LoadPrinterSettings();
  dev.ApplyCutterOption();
  dev.LoadCustMaxPrintableCy();
}

void LoadSettingsAndDefaultDevMode(CDev& dev) {
  LoadPrinterSettingsSteps(dev);
  dev.SetDefaultDevMode();
}

void LoadDeviceState(CDev& dev, const DEVMODEW* devMode) {
  LoadSettingsAndDefaultDevMode(dev);
  dev.MergeDevMode(devMode, FALSE);
  ValidateDeviceState(dev);
}

void ValidateDeviceState(CDev& dev) {
  dev.ValidateDevMode();
  dev.AdjustDevInfoToDocProp();
}
