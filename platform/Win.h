// The whole platform layer: types, text, errors and time, files, modules and resources,
// message boxes, the class framework, the spooler and registry.
#pragma once


#include "platform/types/WinTypes.h"
#include "platform/base/LastError.h"
#include "platform/base/Handle.h"
#include "platform/text/String.h"
#include "platform/text/CodePage.h"
#if __has_include("platform/text/Format.h")
#include "platform/text/Format.h"
#endif
#if __has_include("platform/text/Number.h")
#include "platform/text/Number.h"
#endif
#if __has_include("platform/base/Clock.h")
#include "platform/base/Clock.h"
#endif
#if __has_include("platform/base/Math.h")
#include "platform/base/Math.h"
#endif
#if __has_include("platform/files/Files.h")
#include "platform/files/Files.h"
#endif
#if __has_include("platform/files/Profile.h")
#include "platform/files/Profile.h"
#endif
#if __has_include("platform/files/Paths.h")
#include "platform/files/Paths.h"
#endif
#include "platform/modules/BuiltinModules.h"
#if __has_include("platform/modules/Modules.h")
#include "platform/modules/Modules.h"
#endif
#if __has_include("platform/modules/Resources.h")
#include "platform/modules/Resources.h"
#endif
#if __has_include("platform/modules/Version.h")
#include "platform/modules/Version.h"
#endif
#include "platform/ui/Window.h"
#if __has_include("platform/ui/Dialog.h")
#include "platform/ui/Dialog.h"
#endif
#if __has_include("platform/ui/CommonDialogs.h")
#include "platform/ui/CommonDialogs.h"
#endif
#if __has_include("platform/ui/MessageBox.h")
#include "platform/ui/MessageBox.h"
#endif
#include "platform/framework/Object.h"
#include "platform/framework/ModuleState.h"
#include "platform/framework/WinApp.h"
#include "platform/framework/Geometry.h"
#if __has_include("platform/framework/Exceptions.h")
#include "platform/framework/Exceptions.h"
#endif
#if __has_include("platform/framework/Collections.h")
#include "platform/framework/Collections.h"
#endif
#if __has_include("platform/framework/File.h")
#include "platform/framework/File.h"
#endif
#include "platform/framework/Time.h"
#if __has_include("platform/framework/Archive.h")
#include "platform/framework/Archive.h"
#endif
#if __has_include("platform/spooler/Spooler.h")
#include "platform/spooler/Spooler.h"
#endif
#if __has_include("platform/registry/Registry.h")
#include "platform/registry/Registry.h"
#endif
#if __has_include("platform/eventlog/EventLog.h")
#include "platform/eventlog/EventLog.h"
#endif
#if __has_include("platform/locale/Locale.h")
#include "platform/locale/Locale.h"
#endif
#if __has_include("platform/base/GlobalMemory.h")
#include "platform/base/GlobalMemory.h"
#endif
#if __has_include("platform/gdi/Bitmap.h")
#include "platform/gdi/Bitmap.h"
#endif
#if __has_include("platform/gdi/Gdi.h")
#include "platform/gdi/Gdi.h"
#endif
#if __has_include("platform/gdi/Fonts.h")
#include "platform/gdi/Fonts.h"
#endif
#if __has_include("platform/gdi/Clipboard.h")
#include "platform/gdi/Clipboard.h"
#endif
#if __has_include("platform/automation/Automation.h")
#include "platform/automation/Automation.h"
#endif
