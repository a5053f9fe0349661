// The framework's application class. A module defines one global object of a class derived
// from it; construction registers it with the module's state, and the module entry point
// runs InitInstance at attach and ExitInstance at detach.
#pragma once

#include "platform/framework/ModuleState.h"
#include "platform/framework/Object.h"

class CWinApp : public CObject {
  DECLARE_DYNAMIC(CWinApp)

 public:
  explicit CWinApp(LPCWSTR appName = nullptr) : m_pszAppName(appName) { AfxGetModuleState()->pApp = this; }
  ~CWinApp() override {
    if (AfxGetModuleState()->pApp == this) AfxGetModuleState()->pApp = nullptr;
  }
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  virtual BOOL InitInstance() { return TRUE; }
  virtual int ExitInstance() { return 0; }

  HINSTANCE m_hInstance = nullptr;
  LPCWSTR m_pszAppName;
};
