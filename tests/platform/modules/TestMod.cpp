// A small module for the loader tests. Its application object logs start-up and shut-down to
// the file named by QV_TESTMOD_LOG, loads itself again during start-up (as the driver does),
// loads the module named by QV_TESTMOD_LOAD and frees it at shut-down, and refuses to start
// when QV_TESTMOD_FAIL=1.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/Win.h"

namespace {

void Log(const char* line) {
  const char* path = std::getenv("QV_TESTMOD_LOG");
  if (!path) return;
  if (FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s\n", line);
    std::fclose(f);
  }
}

class CTestModApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    Log("attach");
    WCHAR path[1024];
    if (GetModuleFileNameW(m_hInstance, path, 1024) == 0) return FALSE;
    HMODULE again = LoadLibraryW(path);
    Log(again == m_hInstance ? "self-load same handle" : "self-load other handle");
    if (const char* other = std::getenv("QV_TESTMOD_LOAD")) {
      m_other = LoadLibraryW(CStringW::FromUtf8(other));
      Log(m_other ? "loaded other" : "other failed");
    }
    const char* fail = std::getenv("QV_TESTMOD_FAIL");
    return !(fail && std::strcmp(fail, "1") == 0);
  }
  int ExitInstance() override {
    Log("detach");
    if (m_other) FreeLibrary(m_other);
    m_other = nullptr;
    return 0;
  }

  HMODULE m_other = nullptr;
};

CTestModApp theApp;

}  // namespace

extern "C" {

int TestModAdd(int a, int b) { return a + b; }

HINSTANCE TestModInstance() { return AfxGetInstanceHandle(); }

void TestModSetResourceHandle(HINSTANCE resource) { AfxSetResourceHandle(resource); }

// The string through the framework's string loading of this module; -1 when it is missing.
int TestModLoadString(UINT id, LPWSTR out, int cch) {
  CStringW s;
  if (!s.LoadString(id)) return -1;
  lstrcpynW(out, s, cch);
  return s.GetLength();
}

}  // extern "C"
