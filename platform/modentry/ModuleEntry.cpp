// The per-module part of the framework: module state, its accessors and the module entry point.
// Linked into every module and program; the accessors are hidden so each module keeps its own.
#include "platform/framework/ModuleState.h"
#include "platform/framework/WinApp.h"

#define QV_HIDDEN QV_MODULE_LOCAL

QV_HIDDEN AFX_MODULE_STATE* AfxGetModuleState() {
  static AFX_MODULE_STATE state;
  return &state;
}
QV_HIDDEN HINSTANCE AfxGetInstanceHandle() { return AfxGetModuleState()->hInstance; }
QV_HIDDEN HINSTANCE AfxGetResourceHandle() { return AfxGetModuleState()->hResource; }
QV_HIDDEN void AfxSetResourceHandle(HINSTANCE resource) { AfxGetModuleState()->hResource = resource; }
QV_HIDDEN CWinApp* AfxGetApp() { return AfxGetModuleState()->pApp; }

IMPLEMENT_DYNAMIC(CWinApp, CObject)

// Start-up runs the application object's InitInstance; when it fails, ExitInstance undoes what
// it did and the module refuses to attach. Shut-down runs ExitInstance.
extern "C" __attribute__((visibility("default"))) BOOL QvDllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  AFX_MODULE_STATE* state = AfxGetModuleState();
  if (reason == DLL_PROCESS_ATTACH) {
    state->hInstance = instance;
    state->hResource = instance;
    CWinApp* app = state->pApp;
    if (!app) return TRUE;
    app->m_hInstance = instance;
    if (!app->InitInstance()) {
      app->ExitInstance();
      return FALSE;
    }
    return TRUE;
  }
  if (reason == DLL_PROCESS_DETACH && state->pApp) state->pApp->ExitInstance();
  return TRUE;
}
