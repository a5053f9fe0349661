// Fixtures of the owner-drawn list and combo tests: a parent window that keeps the change
// notices and commands its controls send, the resource module as the framework's resources, and
// the drawing calls of one item on a recording context.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/CtlMessages.h"
#include "platform/gdi/RecordingDC.h"
#include "platform/Win.h"
#include "tests/support/TestSupport.h"

namespace qvtest {

class CNoticeParent : public CWnd {
 public:
  struct Notice {
    WPARAM origin;
    CWnd* source;
  };
  BOOL Make(int width = 400, int height = 300) {
    return CreateEx(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr);
  }
  LRESULT OnDataChanged(WPARAM wParam, LPARAM lParam) {
    notices.push_back({wParam, CtlDataChangedSource(lParam)});
    return 0;
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    const BOOL r = CWnd::OnCommand(wParam, lParam);
    commands.push_back(HIWORD(wParam));
    return r;
  }
  std::vector<Notice> notices;
  std::vector<WORD> commands;
  DECLARE_MESSAGE_MAP()
};

// Its message map is in tests/support/TestWindows.cpp, once for every test program.

// The build's resource module as the framework's resource module while the object lives.
class ResourceModule {
 public:
  ResourceModule() : module_(LoadLibraryW(QvPathFromLinux(DriverDir() + "/qvR_LM11.DLL"))), previous_(AfxGetResourceHandle()) {
    AfxSetResourceHandle(module_);
  }
  ~ResourceModule() {
    AfxSetResourceHandle(previous_);
    if (module_) FreeLibrary(module_);
  }
  ResourceModule(const ResourceModule&) = delete;
  ResourceModule& operator=(const ResourceModule&) = delete;
  bool Ok() const { return module_ != nullptr; }

 private:
  HMODULE module_;
  HINSTANCE previous_;
};

// The calls of one recording context that start with the prefix.
inline std::vector<std::string> CallsStarting(HDC dc, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& c : QvRecordedCalls(dc))
    if (c.rfind(prefix, 0) == 0) out.push_back(c);
  return out;
}

// The control's messages to be dispatched now (posted notices).
inline void Pump() { AfxPumpMessages(); }

}  // namespace qvtest
