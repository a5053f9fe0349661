// Windows the control-library tests share: a modeless library dialog that names a help file,
// and a plain child window with a hook chain that records what the library sends it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/CtlDialog.h"
#include "controls/CtlImpDynLocation.h"
#include "controls/CtlMessages.h"
#include "util/DialogUnits.h"

namespace ctltest {

// A top-level library dialog, w x h dialog units, laid out by its parent hook.
class CHostDialog : public CCtlDialog {
 public:
  explicit CHostDialog(const char16_t* helpFile = u"") : m_helpFile(helpFile) {}
  BOOL Make(int w, int h, bool layout = true) {
    if (layout) m_slots.AddStandard(FALSE);
    return Create(WS_POPUP | WS_VISIBLE, CSize(w, h), u"Host", nullptr);
  }
  void OnDataChanged(CWnd* pSender) override { changes.push_back(pSender); }
  LRESULT OnGetHelpFile(WPARAM wParam, LPARAM lParam) {
    auto* buf = reinterpret_cast<WCHAR*>(lParam);
    for (size_t i = 0; i + 1 < wParam && i <= m_helpFile.size(); ++i) buf[i] = i < m_helpFile.size() ? m_helpFile[i] : 0;
    return 0;
  }
  std::u16string m_helpFile;
  std::vector<CWnd*> changes;
  DECLARE_MESSAGE_MAP()
};
// Its message map is in tests/support/TestWindows.cpp, once for every test program.

// A child with the standard child hooks; counts loads and stores, answers a preferred size.
class CProbe : public CWnd, public CCtlChainHolder {
 public:
  CProbe() { m_slots.pOwner = this; }
  CCtlImplementSlots* CtlSlots() override { return &m_slots; }
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
    if (message == WM_CTL_LOAD) ++loads;
    if (message == WM_CTL_STORE) ++stores;
    if (message == WM_CTL_GETPREFSIZE && prefSize > 0) *reinterpret_cast<int*>(lParam) = prefSize;
    return CtlDispatchWndMsg<CWnd>(this, m_slots, message, wParam, lParam, pResult);
  }
  // A child of parent at (x, y, w, h) pixels with the hooks, edge records and help id.
  BOOL Make(CWnd* parent, int id, const SCtlEdge (&edges)[4], int helpID = 0, DWORD style = WS_CHILD | WS_VISIBLE,
            RECT r = RECT{0, 0, 1, 1}, bool hooks = true) {
    if (hooks) m_slots.AddStandard(TRUE);
    if (!CreateEx(0, u"Static", u"", style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent->m_hWnd,
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(id))))
      return FALSE;
    SendMessage(WM_SETFONT, parent->SendMessage(WM_GETFONT));
    SendMessage(WM_CTL_SETLAYOUT, 0, reinterpret_cast<LPARAM>(edges));
    SendMessage(WM_CTL_SETHELPID, static_cast<WPARAM>(helpID));
    return TRUE;
  }
  CCtlImplementSlots m_slots;
  int loads = 0;
  int stores = 0;
  int prefSize = 0;
};

// A hook that counts one message the window receives (before the window sees it).
class CCountHook : public CCtlImplement {
 public:
  CCountHook(CCtlImplementSlots& slots, UINT message) : CCtlImplement(&slots.pOwner, &slots), message_(message) {}
  BOOL PreHandle(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
    if (msg == message_) ++count;
    return CCtlImplement::PreHandle(msg, wParam, lParam, pResult);
  }
  int count = 0;

 private:
  UINT message_;
};

// A host that records the commands it receives (id and notification code).
class CCommandHost : public CHostDialog {
 public:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    commands.push_back({LOWORD(wParam), HIWORD(wParam)});
    return CHostDialog::OnCommand(wParam, lParam);
  }
  std::vector<std::pair<int, int>> commands;
};

// A fixture with a host dialog that makes text fields by the factory, 80 x 14 units at (10, 10),
// and types into them.
class FieldHost : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(host.Make(200, 100)); }
  void TearDown() override { host.DestroyWindow(); }
  BOOL Make(CWnd* w, const CCtlVal& v, DWORD style, UINT id, INT_PTR a0 = 0, INT_PTR a1 = 0, INT_PTR a2 = 0,
            INT_PTR a3 = 0) {
    SCtlCreateDat d = SCtlCreateDat::Of(w).Bound(v).Style(WS_CHILD | WS_VISIBLE | WS_TABSTOP | style).Id(id)
        .Params({a0, a1, a2, a3}).Left(CTL_REF_PARENT, CTL_EDGE_LEFT, 10).Top(CTL_REF_PARENT, CTL_EDGE_TOP, 10)
        .Right(CTL_REF_SELF, CTL_EDGE_LEFT, 80).Bottom(CTL_REF_SELF, CTL_EDGE_TOP, 14);
    return CreateCtlControl(&host, d);
  }
  void Type(CWnd* w, const char16_t* text) {
    w->SetFocus();
    for (const char16_t* c = text; *c; ++c) w->SendMessage(WM_CHAR, *c, 1);
  }
  CHostDialog host;
};

// A window's rectangle in its parent, in pixels and in the parent's dialog units.
inline RECT PixelRect(CWnd* w) { return GetWindowRectInParent(w); }
inline RECT DluRect(CWnd* w) {
  RECT r = GetWindowRectInParent(w);
  PixelsToDialogUnits(w->GetParent(), &r);
  return r;
}

}  // namespace ctltest

inline bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::ostream& operator<<(std::ostream& os, const RECT& r) {
  return os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
