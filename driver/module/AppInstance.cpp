// The module's one application object, constructed first of the module's process-wide objects
// when the module is attached and destroyed last when it is detached.
#include "driver/App.h"

__attribute__((init_priority(101))) CQvPD__App theApp;
