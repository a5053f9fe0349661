// Per-module state of the class framework: every module (and every program) has its own
// instance handle, resource handle and application object. The state lives in the small
// qvmodentry library that each module links, so two modules in one process never share it.
#pragma once

#include "platform/modules/Modules.h"
#include "platform/types/WinTypes.h"

class CWinApp;

struct AFX_MODULE_STATE {
  HINSTANCE hInstance = nullptr;  // this module (null in a program that loads no module of its own)
  HINSTANCE hResource = nullptr;  // where the framework looks up strings and other resources
  CWinApp* pApp = nullptr;        // the module's one application object, when it has one
};

// These have hidden visibility: each module resolves them to its own copy, and the shared
// platform library cannot use them (it has no module state of its own).
#define QV_MODULE_LOCAL __attribute__((visibility("hidden")))
QV_MODULE_LOCAL AFX_MODULE_STATE* AfxGetModuleState();
QV_MODULE_LOCAL HINSTANCE AfxGetInstanceHandle();
QV_MODULE_LOCAL HINSTANCE AfxGetResourceHandle();
QV_MODULE_LOCAL void AfxSetResourceHandle(HINSTANCE resource);
QV_MODULE_LOCAL CWinApp* AfxGetApp();

// The module entry point (QvDllMain, platform/modules/Modules.h) runs the framework's start-up
// (InitInstance) and shut-down (ExitInstance).
