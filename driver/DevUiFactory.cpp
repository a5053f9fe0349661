// The process's user-interface entries of the device.
#include "driver/DevUiFactory.h"

SDevUiFactory& DevUiFactory() {
  static SDevUiFactory factory;
  return factory;
}
