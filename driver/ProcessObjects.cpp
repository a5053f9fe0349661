// The module's process-wide objects after the application object, in the order they are made
// when the module is attached; they are destroyed in the reverse order when it is detached.
// (The application object itself is made first, in driver/module/AppInstance.cpp.)
#include "driver/DevCapabilities.h"
#include "driver/PrinterApi.h"
#include "engine/EngineCache.h"
#include "engine/EngineJobMap.h"

// The engines by upper-case family name, loaded once and kept until the process ends.
__attribute__((init_priority(102))) CEngineCache g_engineCache;

// The devices of the open engine contexts, by context handle, and the lock that guards them.
std::mutex g_engineJobMapLock;
__attribute__((init_priority(103))) CEngineJobMap g_engineJobMap(10);

// The device-capability pre-handler that answers the paper list and names first.
struct SDevCapsPreHandlerInstall {
  SDevCapsPreHandlerInstall() { InstallPaperDevCapsPreHandler(); }
};
__attribute__((init_priority(104))) SDevCapsPreHandlerInstall g_devCapsPreHandlerInstall;

// The spooler function tables: the application side, then the spooler side.
__attribute__((init_priority(105))) CPrinterApi g_applicationPrinterApi(u"winspool.drv");
__attribute__((init_priority(106))) CPrinterApi g_spoolerPrinterApi(u"spoolss.dll");
