// The process-wide handle table.
#include "platform/base/Handle.h"

#include <mutex>
#include <unordered_map>

#include "platform/base/LastError.h"

namespace {

struct HandleTable {
  std::mutex lock;
  std::unordered_map<uintptr_t, std::shared_ptr<QvKernelObject>> objects;
  uintptr_t next = 0x1000;  // multiples of 4, as the platform's handles are
};

HandleTable& Table() {
  static HandleTable* table = new HandleTable;  // lives to process exit, after every static user
  return *table;
}

}  // namespace

HANDLE QvMakeHandle(std::shared_ptr<QvKernelObject> object) {
  HandleTable& t = Table();
  std::lock_guard<std::mutex> g(t.lock);
  uintptr_t value = t.next;
  t.next += 4;
  t.objects.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<QvKernelObject> QvLookupHandle(HANDLE handle) {
  HandleTable& t = Table();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
  return it == t.objects.end() ? nullptr : it->second;
}

BOOL QvReleaseHandle(HANDLE handle) {
  std::shared_ptr<QvKernelObject> doomed;  // destroyed outside the lock
  {
    HandleTable& t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
    if (it == t.objects.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    doomed = std::move(it->second);
    t.objects.erase(it);
  }
  return TRUE;
}

BOOL CloseHandle(HANDLE handle) { return QvReleaseHandle(handle); }
