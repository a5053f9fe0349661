// Kernel-object handles: files, searches, tokens, threads, events and printers of the layer
// are objects behind opaque HANDLE values, closed by CloseHandle (or their own close call).
#pragma once

#include <memory>

#include "platform/types/WinTypes.h"

class QvKernelObject {
 public:
  virtual ~QvKernelObject() = default;
  // Short kind name for diagnostics ("file", "find", "token", ...).
  virtual const char* Kind() const = 0;
};

// Registers an object and returns its new handle (never null, never INVALID_HANDLE_VALUE).
HANDLE QvMakeHandle(std::shared_ptr<QvKernelObject> object);
// The object behind a handle, or null (a closed or unknown handle).
std::shared_ptr<QvKernelObject> QvLookupHandle(HANDLE handle);
// The object behind a handle when it is of type T, else null.
template <class T>
std::shared_ptr<T> QvLookupHandleAs(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(QvLookupHandle(handle));
}
// Removes the handle; FALSE with ERROR_INVALID_HANDLE when it is not open. The object itself
// goes when its last user lets it go.
BOOL QvReleaseHandle(HANDLE handle);

BOOL CloseHandle(HANDLE handle);
