// The hook chain of library windows: the order hooks and the window see a message, the four
// hook messages, the current message a hook forwards, and the data-change notice by handle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/CtlImplement.h"

namespace {

// One log for hooks and windows, so their relative order can be compared. It is global because
// hooks still write to it from their destructors, when the fixture is already going away.
std::vector<std::string> g_seen;

class CRecordingHook : public CCtlImplement {
 public:
  // A hook built with takes left at 0 takes no message and only records.
  CRecordingHook(CCtlImplementSlots& slots, std::string name, UINT takes = 0)
      : CCtlImplement(&slots.pOwner, &slots), name_(std::move(name)), takes_(takes) {}
  ~CRecordingHook() override { g_seen.push_back(name_ + ":deleted"); }
  BOOL PreHandle(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
    // Messages below WM_USER are left out of the log, so the system's own traffic does not disturb
    // the expected sequences.
    if (msg >= WM_USER) g_seen.push_back(name_ + ":pre");
    if (takes_ && msg == takes_) {
      *pResult = 99;
      // TRUE ends the dispatch here, and the 99 becomes the sender's answer.
      return TRUE;
    }
    return CCtlImplement::PreHandle(msg, wParam, lParam, pResult);
  }
  // Records whether the window had a handler for the message or left it to the default procedure.
  void PostHandle(UINT msg, WPARAM, LPARAM, BOOL handled, LRESULT*) override {
    if (msg >= WM_USER) g_seen.push_back(name_ + (handled ? ":post handled" : ":post default"));
  }

 private:
  std::string name_;
  UINT takes_;
};

// A library window: a framework window with a chain and the shared dispatch.
class CChainWnd : public CWnd {
 public:
  // Hooks are given the address of this pointer, not its value, and reach their window through it.
  // It has to be set before a hook asks for its owner.
  CChainWnd() { m_Slots.pOwner = this; }
  // Every message enters the chain here; CWnd is named as the class whose message handling comes
  // after the hooks.
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
    return CtlDispatchWndMsg<CWnd>(this, m_Slots, message, wParam, lParam, pResult);
  }
  LRESULT OnMapped(WPARAM, LPARAM) {
    g_seen.push_back("window");
    return 5;
  }
  LRESULT OnGridEdit(WPARAM, LPARAM) {
    g_seen.push_back("grid");
    return 0;
  }
  LRESULT OnDataChanged(WPARAM, LPARAM lParam) {
    // The handle is turned back into an object only on arrival, so a control that has gone by then
    // is recorded as null.
    sources.push_back(CtlDataChangedSource(lParam));
    return 0;
  }
  CCtlImplementSlots m_Slots;
  std::vector<CWnd*> sources;
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CChainWnd, CWnd)
  ON_MESSAGE(WM_USER + 1, OnMapped)
  ON_MESSAGE(WM_CTL_GRIDEDIT, OnGridEdit)
  ON_MESSAGE(WM_CTL_DATACHANGED, OnDataChanged)
END_MESSAGE_MAP()

class HookChain : public ::testing::Test {
 protected:
  void SetUp() override {
    g_seen.clear();
    // The window is created before a test adds hooks, so they do not see the creation messages.
    ASSERT_TRUE(w.CreateEx(0, u"Static", u"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
  }
  void TearDown() override {
    if (w.m_hWnd) w.DestroyWindow();
  }
  CChainWnd w;
};

TEST_F(HookChain, AnEmptyChainBehavesLikeTheFrameworkWindow) {
  EXPECT_EQ(w.SendMessage(WM_USER + 1), 5);
  EXPECT_EQ(w.SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"abc")), TRUE);  // default procedure
  EXPECT_EQ(w.GetWindowTextLength(), 3);
  LRESULT r = -1;
  // Called directly to see the return value: on FALSE the framework would run the default
  // procedure itself. The result starts at -1, so the 0 shows that it was written.
  EXPECT_TRUE(w.OnWndMsg(WM_USER + 7, 0, 0, &r));  // unknown, yet handled towards the framework
  EXPECT_EQ(r, 0);
}

TEST_F(HookChain, TheFirstHookThatHandlesHidesTheMessageFromEverythingAfter) {
  // Hooks are called in the order they are added.
  w.m_Slots.Add(new CRecordingHook(w.m_Slots, "a"));
  w.m_Slots.Add(new CRecordingHook(w.m_Slots, "b", WM_USER + 2));
  w.m_Slots.Add(new CRecordingHook(w.m_Slots, "c"));
  EXPECT_EQ(w.SendMessage(WM_USER + 1), 5);
  // PostHandle runs in the same order as PreHandle, not in reverse, and only after the window has
  // answered.
  EXPECT_EQ(g_seen, (std::vector<std::string>{"a:pre", "b:pre", "c:pre", "window", "a:post handled",
                                              "b:post handled", "c:post handled"}));
  g_seen.clear();
  EXPECT_EQ(w.SendMessage(WM_USER + 2), 99);
  EXPECT_EQ(g_seen, (std::vector<std::string>{"a:pre", "b:pre"}));  // no window, no PostHandle
  g_seen.clear();
  // The message map has no entry for this one, so the hooks are told it was not handled.
  w.SendMessage(WM_USER + 3);
  EXPECT_EQ(g_seen.back(), "c:post default");
}

TEST_F(HookChain, HookMessagesActOnTheFirstEnabledHook) {
  auto* a = new CRecordingHook(w.m_Slots, "a");
  auto* b = new CRecordingHook(w.m_Slots, "b");
  w.m_Slots.Add(a);
  w.m_Slots.Add(b);
  // The value has a bit set above the low 32, which is cut off: 0x100000007 is stored as 7.
  w.SendMessage(WM_CTL_IMPLSET, 0, 0x100000007);  // low 32 bits
  EXPECT_EQ(a->nValue, 7);
  EXPECT_EQ(w.SendMessage(WM_CTL_IMPLGET, 0), 7);
  EXPECT_EQ(w.SendMessage(WM_CTL_IMPLGET, 3), 0);  // another kind: 0, still swallowed
  // The wParam names the kind of hook. Neither hook is of kind 3, so both values stay as they
  // were.
  w.SendMessage(WM_CTL_IMPLSET, 3, 9);
  EXPECT_EQ(a->nValue, 7);
  EXPECT_EQ(b->nValue, 0);
  // Only the first enabled hook, a, is switched off, which makes b the first for the messages that
  // follow.
  w.SendMessage(WM_CTL_IMPLOFF);
  EXPECT_EQ(a->bEnabled, 0);
  EXPECT_EQ(b->bEnabled, 1);
  EXPECT_EQ(w.SendMessage(WM_CTL_IMPLGET, 0), 0);  // b answers now
  w.SendMessage(WM_CTL_IMPLON, 0, 0);                // the same as off, for b
  EXPECT_EQ(b->bEnabled, 0);
  w.SendMessage(WM_CTL_IMPLON, 0, 1);  // nothing switches a hook on again
  EXPECT_EQ(a->bEnabled + b->bEnabled, 0);
  g_seen.clear();
  w.SendMessage(WM_USER + 1);
  // With both hooks off, neither PreHandle nor PostHandle is called, and the window still gets its
  // message.
  EXPECT_EQ(g_seen, (std::vector<std::string>{"window"}));
}

TEST_F(HookChain, TheGridEditMessageIsNotTakenByAHook) {
  EXPECT_NE(WM_CTL_GRIDEDIT, WM_CTL_IMPLON);
  EXPECT_TRUE(WM_CTL_GRIDEDIT >= 0x7E8 && WM_CTL_GRIDEDIT <= 0x807);
  w.m_Slots.Add(new CRecordingHook(w.m_Slots, "layout"));
  w.SendMessage(WM_CTL_GRIDEDIT, 1, 0);
  EXPECT_EQ(g_seen, (std::vector<std::string>{"layout:pre", "grid", "layout:post handled"}));
  // The hook is still enabled, so the grid message was not mistaken for one that switches hooks
  // off.
  EXPECT_EQ(w.m_Slots.GetAt(0)->bEnabled, 1);
}

// A hook that, while handling one message, has the owner handle another and then forwards.
class CForwardingHook : public CCtlImplement {
 public:
  using CCtlImplement::CCtlImplement;
  BOOL PreHandle(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
    if (msg == WM_USER + 10) {
      // The nested message passes through the same chain and overwrites its current message.
      // ForwardMessage is given only a target, so it sends on whatever the chain holds at that
      // moment.
      Owner()->SendMessage(WM_USER + 11, 42, 0);
      *pResult = ForwardMessage(target);
      return TRUE;
    }
    return CCtlImplement::PreHandle(msg, wParam, lParam, pResult);
  }
  CWnd* target = nullptr;
};

LRESULT CALLBACK EchoProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  // Packs both values into one answer, message offset times 1000 plus wParam, so the test can tell
  // which message arrived.
  if (m >= WM_USER) return static_cast<LRESULT>(m - WM_USER) * 1000 + static_cast<LRESULT>(wp);
  return DefWindowProcW(h, m, wp, lp);
}

TEST_F(HookChain, ForwardingAfterANestedMessageForwardsTheNestedOne) {
  WNDCLASSEXW wc{sizeof wc};
  wc.lpfnWndProc = EchoProc;
  wc.lpszClassName = u"QvEcho";
  ASSERT_NE(RegisterClassExW(&wc), 0);
  CWnd echo;
  ASSERT_TRUE(echo.CreateEx(0, u"QvEcho", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr));
  auto* hook = new CForwardingHook(&w.m_Slots.pOwner, &w.m_Slots);
  hook->target = &echo;
  w.m_Slots.Add(hook);
  // Offset 11 times 1000 plus 42 gives 11042; forwarding the outer message would have given 10001.
  EXPECT_EQ(w.SendMessage(WM_USER + 10, 1, 0), 11042);  // message WM_USER + 11, wParam 42
  EXPECT_EQ(w.m_Slots.nMsg, static_cast<UINT>(WM_USER + 11));  // not restored
  echo.DestroyWindow();
}

TEST_F(HookChain, TheChainDeletesItsHooks) {
  {
    // No window is attached: the chain alone owns the hooks and deletes them in the order they
    // were added when the block ends.
    CCtlImplementSlots slots;
    slots.Add(new CRecordingHook(slots, "x"));
    slots.Add(new CRecordingHook(slots, "y"));
  }
  EXPECT_EQ(g_seen, (std::vector<std::string>{"x:deleted", "y:deleted"}));
}

TEST_F(HookChain, ADataChangeNoticeNamesTheControlByHandle) {
  // Made on the heap so that it can be deleted further down while a notice is still waiting.
  auto* control = new CWnd;
  ASSERT_TRUE(control->CreateEx(0, u"Static", u"", WS_CHILD, 0, 0, 1, 1, w.m_hWnd, reinterpret_cast<HMENU>(5)));
  EXPECT_TRUE(CtlPostDataChanged(control, CTL_CHANGE_EDIT));
  EXPECT_TRUE(CtlPostDataChanged(control, CTL_CHANGE_DIRECT));
  // Notices are posted, not sent, so nothing reaches the window before the queue is pumped.
  AfxPumpMessages();
  ASSERT_EQ(w.sources.size(), 2u);
  EXPECT_EQ(w.sources[0], control);
  // The control goes before its notice arrives: the receiver finds no object, and nothing reads
  // the freed one.
  EXPECT_TRUE(CtlPostDataChanged(control, CTL_CHANGE_EDIT));
  // The window must go before its object is deleted; the notice posted above is still in the
  // queue.
  control->DestroyWindow();
  delete control;
  w.sources.clear();
  AfxPumpMessages();
  // The notice itself still arrives, because it was posted to the parent window, which lives on.
  ASSERT_EQ(w.sources.size(), 1u);
  EXPECT_EQ(w.sources[0], nullptr);
  CWnd orphan;
  // Without a window there is no parent to notify, so the call reports failure.
  EXPECT_FALSE(CtlPostDataChanged(&orphan, 0));
}

}  // namespace
