// The module's application object.
#include "driver/App.h"

#include "abi/ModuleNames.h"
#include "resources/ResourceIds.h"
#include "util/LibraryFont.h"

IMPLEMENT_DYNAMIC(CQvPD__App, CWinApp)

const WCHAR kVersionStampMismatchText[] = u"Internal Printer Driver Error\nVersion Stamp Mismatch";
const WCHAR kVersionStampMismatchCaption[] = u"wamu Driver";

namespace {
// Set by InitInstance; read by every part of the module.
CFileName g_modulePath;
HINSTANCE g_moduleInstance = nullptr;
}  // namespace

CFileName GetModulePath() { return g_modulePath; }
HINSTANCE GetModuleInstance() { return g_moduleInstance; }
CFileName GetModuleFolder() { return CFileName(g_modulePath.GetDriveDir()); }

CQvPD__App::CQvPD__App() = default;
CQvPD__App::~CQvPD__App() = default;

CStringW CQvPD__App::MakeResourceModulePath(const CStringW& modulePath) { return QvResourceModulePath(modulePath); }

BOOL CQvPD__App::InitInstance() {
  BOOL result = CWinApp::InitInstance();
  g_moduleInstance = m_hInstance;

  WCHAR buffer[1024];
  DWORD n = GetModuleFileNameW(m_hInstance, buffer, 1024);
  m_modulePath = CFileName(CStringW(buffer, static_cast<int>(n)));
  g_modulePath = m_modulePath;

  // A reference that is never released: the module stays until the process ends. The handle is
  // not needed (the module is loaded already, this only pins it).
  (void)LoadLibraryW(m_modulePath);

  m_strResourceModulePath = MakeResourceModulePath(m_modulePath);
  m_hResourceModule = m_strResourceModulePath.IsEmpty() ? nullptr : LoadLibraryW(m_strResourceModulePath);
  AfxSetResourceHandle(m_hResourceModule);
  // The framework's message boxes are captioned with the application's name: the product's, as
  // the resource module gives it, else the module's own file name.
  if (!m_strAppName.LoadString(IDS_ABOUT_PRODUCT) || m_strAppName.IsEmpty()) m_strAppName = m_modulePath.GetName();
  m_pszAppName = m_strAppName.GetString();

  // Numbers are read and written with '.': the system's own conversions are locale-independent,
  // so the request is recorded without changing the host process's C locale.
  _wsetlocale(LC_NUMERIC, u"English");

  if (!CheckVersionStamp()) return FALSE;
  return result;
}

int CQvPD__App::ExitInstance() {
  // The library font goes while the graphics objects and the framework's maps still stand.
  ReleaseLibraryFont();
  if (m_hResourceModule) {
    FreeLibrary(m_hResourceModule);
    m_hResourceModule = nullptr;
    AfxSetResourceHandle(nullptr);
  }
  m_pszAppName = nullptr;
  return CWinApp::ExitInstance();
}

const SVersionStamp& CQvPD__App::GetVersionStamp() { return GetApplicationVersionStamp(); }

BOOL CQvPD__App::CheckVersionStamp() {
  if (VersionStampsMatch(GetCommonVersionStamp(), GetVersionStamp())) return TRUE;
  MessageBoxW(nullptr, kVersionStampMismatchText, kVersionStampMismatchCaption, MB_OK);
  return FALSE;
}
