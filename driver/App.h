// The module's application object: start-up (module path, self-pinning, the companion resource
// module, numeric locale, version-stamp check) and shut-down, and the module's path and instance.
#pragma once

#include "platform/Win.h"
#include "driver/VersionStamp.h"
#include "util/FileName.h"

class CQvPD__App : public CWinApp {
  DECLARE_DYNAMIC(CQvPD__App)

 public:
  CQvPD__App();
  ~CQvPD__App() override;

  BOOL InitInstance() override;
  int ExitInstance() override;

  virtual const SVersionStamp& GetVersionStamp();
  virtual BOOL CheckVersionStamp();

  const CFileName& ModulePath() const { return m_modulePath; }
  HMODULE ResourceModule() const { return m_hResourceModule; }
  const CStringW& ResourceModulePath() const { return m_strResourceModulePath; }

  // The resource module's path for a module path: the 3rd and 4th characters of the file name
  // become 'R' and '_'. A file name of fewer than four characters has no resource module (empty).
  static CStringW MakeResourceModulePath(const CStringW& modulePath);

 private:
  CFileName m_modulePath;
  HMODULE m_hResourceModule = nullptr;
  CStringW m_strResourceModulePath;
  CStringW m_strAppName;  // what m_pszAppName points at
};

// The module's full path, instance handle and folder (drive and directory with a trailing '\').
// Empty and null in a program that has not started the module.
CFileName GetModulePath();
HINSTANCE GetModuleInstance();
CFileName GetModuleFolder();

// The texts of the start-up check; part of the module itself, not of the resource module.
extern const WCHAR kVersionStampMismatchText[];
extern const WCHAR kVersionStampMismatchCaption[];
