// The module's one application object, constructed first of the module's process-wide objects
// when the module is attached and destroyed last when it is detached; then the registration of
// the printer-object dialogs with the pages.
#include "dialogs/DrvObjectDialogs.h"
#include "driver/App.h"

__attribute__((init_priority(101))) CQvPD__App theApp;

namespace {

struct SRegisterDialogs {
  SRegisterDialogs() { DrvRegisterObjectDialogs(); }
} registerDialogs;

}  // namespace
