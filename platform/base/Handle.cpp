// The process-wide handle table.
#include "platform/base/Handle.h"

#include "platform/base/HandleTable.h"

namespace {

CQvHandleTable<QvKernelObject>& Table() {
  // Lives to process exit, after every static user; values are multiples of 4 from 0x1000.
  static auto* table = new CQvHandleTable<QvKernelObject>(0x1000);
  return *table;
}

}  // namespace

HANDLE QvMakeHandle(std::shared_ptr<QvKernelObject> object) {
  return reinterpret_cast<HANDLE>(Table().Add(std::move(object)));
}

std::shared_ptr<QvKernelObject> QvLookupHandle(HANDLE handle) {
  return Table().Find(reinterpret_cast<uintptr_t>(handle));
}

BOOL QvReleaseHandle(HANDLE handle) { return Table().Remove(reinterpret_cast<uintptr_t>(handle)); }

BOOL CloseHandle(HANDLE handle) { return QvReleaseHandle(handle); }
