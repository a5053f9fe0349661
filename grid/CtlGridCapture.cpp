// The grid's capture loop.
#include "grid/CtlGridCapture.h"

#include <optional>

ECtlCaptureEnd CtlGridRunCapture(HWND capture, const std::function<ECtlCaptureStep(const MSG&)>& rule) {
  std::optional<ECtlCaptureEnd> end;
  const QvMessageFilter filter = [&](MSG* msg) -> BOOL {
    if (::GetCapture() != capture) {
      end = ECtlCaptureEnd::kLost;
    } else if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
      end = ECtlCaptureEnd::kEscape;
    } else {
      const ECtlCaptureStep step = rule(*msg);
      if (step == ECtlCaptureStep::kDispatch) return FALSE;
      if (step == ECtlCaptureStep::kEnd) end = ECtlCaptureEnd::kDone;
    }
    return TRUE;
  };
  while (!end) {
    const QvPumpStep step = QvPumpOneMessage(filter);
    if (step == QvPumpStep::kQuit) return ECtlCaptureEnd::kQuit;
    if (step == QvPumpStep::kEmpty) {
      // As GetMessageW would: the thread's idle work, then wait for the next message or timer.
      QvRunMessageLoopIdleHook();
      WaitMessage();
    }
  }
  return *end;
}
