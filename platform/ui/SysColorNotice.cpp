// A change of the system colours reaches every top-level window as WM_SYSCOLORCHANGE: the
// drawing functions stand below the windows, so the window system hands them this notice.
#include <mutex>
#include <vector>

#include "platform/gdi/Objects.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowState.h"

namespace {

void NotifyTopLevelWindows() {
  std::vector<HWND> windows;
  {
    std::lock_guard<std::recursive_mutex> g(qvui::Lock());
    windows = qvui::TopLevel();
  }
  for (HWND w : windows)
    if (IsWindow(w)) SendMessageW(w, WM_SYSCOLORCHANGE, 0, 0);
}

const bool g_registered = [] {
  QvSetSysColorChangeHandler(NotifyTopLevelWindows);
  return true;
}();

}  // namespace
