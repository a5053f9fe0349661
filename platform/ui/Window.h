// Windows of the layer: a window handle names an object that answers messages. The window
// system grows here (creation, dialogs, controls); list and combo boxes answer their item
// messages already.
#pragma once

#include <memory>
#include <vector>

#include "platform/text/String.h"
#include "platform/types/WinTypes.h"

// List-box and combo-box messages and results.
enum : UINT {
  LB_ADDSTRING = 0x0180,
  LB_INSERTSTRING = 0x0181,
  LB_DELETESTRING = 0x0182,
  LB_RESETCONTENT = 0x0184,
  LB_GETTEXT = 0x0189,
  LB_GETTEXTLEN = 0x018A,
  LB_GETCOUNT = 0x018B,
  CB_ADDSTRING = 0x0143,
  CB_DELETESTRING = 0x0144,
  CB_GETCOUNT = 0x0146,
  CB_GETLBTEXT = 0x0148,
  CB_GETLBTEXTLEN = 0x0149,
  CB_INSERTSTRING = 0x014A,
  CB_RESETCONTENT = 0x014B,
};
constexpr LRESULT LB_ERR = -1;
constexpr LRESULT CB_ERR = -1;

// ShowWindow commands (the two the driver uses; every other non-zero command shows).
enum : int { SW_HIDE = 0, SW_SHOW = 5 };
enum : UINT { WM_ENABLE = 0x000A };

class QvWindow {
 public:
  virtual ~QvWindow() = default;
  virtual LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
  // Visibility and input state: a window starts visible and enabled.
  bool bVisible = true;
  bool bEnabled = true;
};

// Registers a window object and returns its handle; QvDestroyWindowObject removes it.
HWND QvCreateWindowObject(std::shared_ptr<QvWindow> window);
void QvDestroyWindowObject(HWND window);
std::shared_ptr<QvWindow> QvLookupWindow(HWND window);

// Sends a message to a window and returns its answer; 0 with ERROR_INVALID_WINDOW_HANDLE for a
// handle that names no window.
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL IsWindow(HWND window);
// Shows or hides a window; answers whether it was visible before (FALSE with
// ERROR_INVALID_WINDOW_HANDLE for a handle that names no window).
BOOL ShowWindow(HWND window, int command);
// Enables or disables a window (sending WM_ENABLE when the state changes); answers whether it
// was disabled before.
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowVisible(HWND window);
BOOL IsWindowEnabled(HWND window);

// The item store of a list box or combo box (unsorted), answering the LB_ and CB_ messages.
class QvListBoxWindow : public QvWindow {
 public:
  explicit QvListBoxWindow(bool combo) : combo_(combo) {}
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  const std::vector<CStringW>& Items() const { return items_; }

 private:
  bool combo_;
  std::vector<CStringW> items_;
};
