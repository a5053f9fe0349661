// The process's clipboard store.
#include "platform/gdi/Clipboard.h"

#include <map>
#include <mutex>
#include <thread>

#include "platform/base/GlobalMemory.h"
#include "platform/base/LastError.h"
#include "platform/gdi/Gdi.h"

namespace {

// Holds the process's one clipboard record, which the calls below read and change under its lock.
// OpenClipboard marks the calling thread as holder; storing, fetching, emptying and closing then
// require that thread, while the format and owner queries do not. The formats and the owner
// outlive a close, which resets only the open flag, the holder and the opening window.
struct ClipboardState {
  std::mutex lock;
  bool open = false;
  std::thread::id holder;
  HWND openWindow = nullptr;
  HWND owner = nullptr;
  std::map<UINT, HANDLE> formats;
};

ClipboardState& State() {
  static ClipboardState* state = new ClipboardState;  // lives to process exit
  return *state;
}

bool HeldByThisThread(const ClipboardState& s) { return s.open && s.holder == std::this_thread::get_id(); }

// The format picks the release call, since bitmaps and palettes are graphics objects and the rest
// is global memory. A format stored with a null handle has nothing to release.
void FreeData(UINT format, HANDLE mem) {
  if (!mem) return;
  if (format == CF_BITMAP || format == CF_PALETTE)
    DeleteObject(mem);
  else
    GlobalFree(mem);
}

}  // namespace

BOOL OpenClipboard(HWND newOwner) {
  ClipboardState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  if (s.open && s.holder != std::this_thread::get_id()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // A second open by the holder does not nest: it only replaces the opening window, and a single
  // CloseClipboard ends both.
  s.open = true;
  s.holder = std::this_thread::get_id();
  s.openWindow = newOwner;
  return TRUE;
}

BOOL CloseClipboard() {
  ClipboardState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  if (!HeldByThisThread(s)) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  s.open = false;
  s.holder = std::thread::id();
  s.openWindow = nullptr;
  return TRUE;
}

BOOL EmptyClipboard() {
  std::map<UINT, HANDLE> doomed;  // freed outside the lock
  {
    ClipboardState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    if (!HeldByThisThread(s)) {
      SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
      return FALSE;
    }
    doomed.swap(s.formats);
    // The window given to the last OpenClipboard becomes the owner, so a null window there leaves
    // the clipboard without one.
    s.owner = s.openWindow;
  }
  for (const auto& [format, mem] : doomed) FreeData(format, mem);
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE mem) {
  HANDLE previous = nullptr;
  {
    ClipboardState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    if (!HeldByThisThread(s)) {
      SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
      return nullptr;
    }
    if (format == 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    auto it = s.formats.find(format);
    if (it != s.formats.end()) previous = it->second;
    s.formats[format] = mem;
  }
  // Storing the same handle again must not free it, because the map still refers to it.
  if (previous != mem) FreeData(format, previous);
  return mem;
}

HANDLE GetClipboardData(UINT format) {
  ClipboardState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  if (!HeldByThisThread(s)) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  auto it = s.formats.find(format);
  // The handle stays the clipboard's property; the next EmptyClipboard or replacement of the
  // format frees it.
  return it == s.formats.end() ? nullptr : it->second;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  ClipboardState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  return s.formats.count(format) ? TRUE : FALSE;
}

int CountClipboardFormats() {
  ClipboardState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  return static_cast<int>(s.formats.size());
}

HWND GetClipboardOwner() {
  ClipboardState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  return s.owner;
}
