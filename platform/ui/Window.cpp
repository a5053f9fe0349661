// Window objects and message dispatch.
#include "platform/ui/Window.h"

#include <mutex>
#include <unordered_map>

#include "platform/base/LastError.h"

namespace {

struct WindowTable {
  std::mutex lock;
  std::unordered_map<uintptr_t, std::shared_ptr<QvWindow>> windows;
  uintptr_t next = 0x10002;
};

WindowTable& Windows() {
  static WindowTable* table = new WindowTable;  // outlives every static user
  return *table;
}

}  // namespace

HWND QvCreateWindowObject(std::shared_ptr<QvWindow> window) {
  WindowTable& t = Windows();
  std::lock_guard<std::mutex> g(t.lock);
  const uintptr_t value = t.next;
  t.next += 2;
  t.windows.emplace(value, std::move(window));
  return reinterpret_cast<HWND>(value);
}

void QvDestroyWindowObject(HWND window) {
  std::shared_ptr<QvWindow> doomed;
  WindowTable& t = Windows();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.windows.find(reinterpret_cast<uintptr_t>(window));
  if (it == t.windows.end()) return;
  doomed = std::move(it->second);
  t.windows.erase(it);
}

std::shared_ptr<QvWindow> QvLookupWindow(HWND window) {
  WindowTable& t = Windows();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.windows.find(reinterpret_cast<uintptr_t>(window));
  return it == t.windows.end() ? nullptr : it->second;
}

BOOL IsWindow(HWND window) { return QvLookupWindow(window) ? TRUE : FALSE; }

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<QvWindow> w = QvLookupWindow(window);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return w->OnMessage(message, wParam, lParam);
}

namespace {

std::shared_ptr<QvWindow> FindWindowOrFail(HWND window) {
  std::shared_ptr<QvWindow> w = QvLookupWindow(window);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

}  // namespace

BOOL ShowWindow(HWND window, int command) {
  std::shared_ptr<QvWindow> w = FindWindowOrFail(window);
  if (!w) return FALSE;
  const bool was = w->bVisible;
  w->bVisible = command != SW_HIDE;
  return was ? TRUE : FALSE;
}

BOOL EnableWindow(HWND window, BOOL enable) {
  std::shared_ptr<QvWindow> w = FindWindowOrFail(window);
  if (!w) return FALSE;
  const bool wasDisabled = !w->bEnabled;
  const bool now = enable != FALSE;
  if (w->bEnabled != now) {
    w->bEnabled = now;
    w->OnMessage(WM_ENABLE, now ? 1 : 0, 0);
  }
  return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND window) {
  std::shared_ptr<QvWindow> w = QvLookupWindow(window);
  return w && w->bVisible ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND window) {
  std::shared_ptr<QvWindow> w = QvLookupWindow(window);
  return w && w->bEnabled ? TRUE : FALSE;
}

LRESULT QvListBoxWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT err = combo_ ? CB_ERR : LB_ERR;
  const auto text = reinterpret_cast<LPCWSTR>(lParam);
  const size_t index = static_cast<size_t>(wParam);
  switch (message) {
    case LB_ADDSTRING:
    case CB_ADDSTRING:
      items_.emplace_back(text);
      return static_cast<LRESULT>(items_.size() - 1);
    case LB_INSERTSTRING:
    case CB_INSERTSTRING: {
      const size_t at = static_cast<intptr_t>(wParam) < 0 || index > items_.size() ? items_.size() : index;
      items_.insert(items_.begin() + static_cast<ptrdiff_t>(at), CStringW(text));
      return static_cast<LRESULT>(at);
    }
    case LB_DELETESTRING:
    case CB_DELETESTRING:
      if (index >= items_.size()) return err;
      items_.erase(items_.begin() + static_cast<ptrdiff_t>(index));
      return static_cast<LRESULT>(items_.size());
    case LB_RESETCONTENT:
    case CB_RESETCONTENT:
      items_.clear();
      return 0;
    case LB_GETCOUNT:
    case CB_GETCOUNT:
      return static_cast<LRESULT>(items_.size());
    case LB_GETTEXTLEN:
    case CB_GETLBTEXTLEN:
      return index < items_.size() ? items_[index].GetLength() : err;
    case LB_GETTEXT:
    case CB_GETLBTEXT:
      if (index >= items_.size() || !lParam) return err;
      lstrcpyW(reinterpret_cast<LPWSTR>(lParam), items_[index]);
      return items_[index].GetLength();
    default:
      return 0;
  }
}
