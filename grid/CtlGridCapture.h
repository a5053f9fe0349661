// The grid's loops that own the mouse (a drop-down pick, a pressed cell button, a border being
// dragged): one loop on the layer's message pump, each caller with its own rule for the mouse
// and the keys.
#pragma once

#include <functional>

#include "platform/Win.h"

// What a capture loop's rule does with a message.
enum class ECtlCaptureStep {
  kDispatch,  // translated and dispatched as usual
  kTaken,     // handled by the rule; not dispatched
  kEnd,       // handled by the rule, and the loop ends
};

// How a capture loop ended.
enum class ECtlCaptureEnd {
  kDone,    // the rule ended it
  kLost,    // the window no longer has the capture
  kEscape,  // Esc was pressed
  kQuit,    // WM_QUIT came; it is posted again for the loop outside
};

// Runs the thread's messages through the layer's pump, waiting while none is due, until the
// rule ends the loop, the window loses the capture, Esc is pressed or WM_QUIT comes. The message
// that finds the capture lost, and the Esc key, are taken and not dispatched.
ECtlCaptureEnd CtlGridRunCapture(HWND capture, const std::function<ECtlCaptureStep(const MSG&)>& rule);
