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
#if __has_include("platform/ui/CommonControls.h")
#include "platform/ui/CommonControls.h"
#endif
#if __has_include("platform/ui/EditControl.h")
#include "platform/ui/EditControl.h"
#endif
#if __has_include("platform/ui/ListBoxControl.h")
#include "platform/ui/ListBoxControl.h"
#endif
#if __has_include("platform/ui/Dialog.h")
#include "platform/ui/Dialog.h"
#endif
#if __has_include("platform/ui/CommonDialogs.h")
#include "platform/ui/CommonDialogs.h"
#endif
#if __has_include("platform/ui/MessageBox.h")
#include "platform/ui/MessageBox.h"
#endif
#include "platform/ui/Prompt.h"
#include "platform/framework/Object.h"
#include "platform/framework/ModuleState.h"
#include "platform/framework/WinApp.h"
#include "platform/framework/Geometry.h"
#if __has_include("platform/framework/Wnd.h")
#include "platform/framework/Wnd.h"
#endif
#if __has_include("platform/framework/ListBoxCtrls.h")
#include "platform/framework/ListBoxCtrls.h"
#endif
#if __has_include("platform/framework/PropertyPage.h")
#include "platform/framework/PropertyPage.h"
#endif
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
#if __has_include("platform/gdi/Surface.h")
#include "platform/gdi/Surface.h"
#endif
#if __has_include("platform/gdi/Region.h")
#include "platform/gdi/Region.h"
#endif
#if __has_include("platform/gdi/Objects.h")
#include "platform/gdi/Objects.h"
#endif
#if __has_include("platform/gdi/Draw.h")
#include "platform/gdi/Draw.h"
#endif
#if __has_include("platform/gdi/Text.h")
#include "platform/gdi/Text.h"
#endif
#if __has_include("platform/gdi/Edges.h")
#include "platform/gdi/Edges.h"
#endif
#if __has_include("platform/gdi/Png.h")
#include "platform/gdi/Png.h"
#endif
#if __has_include("platform/gdi/RecordingDC.h")
#include "platform/gdi/RecordingDC.h"
#endif
#if __has_include("platform/gdi/WindowDC.h")
#include "platform/gdi/WindowDC.h"
#endif
#if __has_include("platform/gdi/Clipboard.h")
#include "platform/gdi/Clipboard.h"
#endif
#if __has_include("platform/automation/Automation.h")
#include "platform/automation/Automation.h"
#endif
#if __has_include("platform/framework/Dc.h")
#include "platform/framework/Dc.h"
#endif
#if __has_include("platform/framework/CommonCtrls.h")
#include "platform/framework/CommonCtrls.h"
#endif
