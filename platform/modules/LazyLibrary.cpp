// Libraries opened on first use: dlopen by versioned file name, dlsym per function.
#include "platform/modules/LazyLibrary.h"

#include <dlfcn.h>

void* QvLazyLibrary::Handle() {
  // Never closed: the library's own state (and what its callers still hold of it) lives to the
  // end of the process, and leak checkers see its allocations through its mapped data.
  std::call_once(m_once, [this] { m_handle = dlopen(m_soname, RTLD_NOW | RTLD_LOCAL); });
  return m_handle;
}

void* QvLazyLibrary::Symbol(const char* name) {
  void* handle = Handle();
  return handle && name ? dlsym(handle, name) : nullptr;
}
