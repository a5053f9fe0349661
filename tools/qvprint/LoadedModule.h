// qvprint's hold on a module it loads (the driver module, for its exports).
#pragma once

#include "platform/Win.h"

// A module loaded for as long as the object lives (null when the path is empty or it does not
// load; the last error says why).
class CLoadedModule {
 public:
  explicit CLoadedModule(const CStringW& path) : m_module(path.IsEmpty() ? nullptr : LoadLibraryW(path)) {}
  ~CLoadedModule() {
    if (m_module) FreeLibrary(m_module);
  }
  CLoadedModule(const CLoadedModule&) = delete;
  CLoadedModule& operator=(const CLoadedModule&) = delete;
  HMODULE Get() const { return m_module; }

 private:
  HMODULE m_module;
};
