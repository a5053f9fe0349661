// The framework's window classes driven through messages: message maps through three levels of
// classes, command routing and reflection order, the handle map and subclassing, modal CDialog
// and the property page's notifications.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Win.h"

namespace {

// Drives the framework's window objects with sent, posted and injected messages and checks who
// answers. Handlers append a short tag to this shared log, and a test compares the whole log at
// once, so a missing, extra or swapped call fails it. Most of the handlers' results differ too, so
// a returned number also tells which class took the message. Windows, dialogs and pages are built
// in memory by the tests themselves.
std::vector<std::string> g_calls;

class CLevel1 : public CWnd {
 public:
  LRESULT OnUser1(WPARAM, LPARAM) {
    g_calls.push_back("1:user1");
    return 11;
  }
  LRESULT OnUser2(WPARAM, LPARAM) {
    g_calls.push_back("1:user2");
    return 12;
  }
  void OnCmd10() { g_calls.push_back("1:cmd10"); }
  DECLARE_MESSAGE_MAP()
};
// WM_USER + 2 is entered here and again in CLevel3, with results 12 and 32, which makes it visible
// which entry wins.
BEGIN_MESSAGE_MAP(CLevel1, CWnd)
  ON_MESSAGE(WM_USER + 1, OnUser1)
  ON_MESSAGE(WM_USER + 2, OnUser2)
  ON_COMMAND(10, OnCmd10)
END_MESSAGE_MAP()

class CLevel2 : public CLevel1 {
 public:
  void OnRange(UINT id) { g_calls.push_back("2:range" + std::to_string(id)); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CLevel2, CLevel1)
  ON_COMMAND_RANGE(20, 29, OnRange)
END_MESSAGE_MAP()

class CLevel3 : public CLevel2 {
 public:
  LRESULT OnUser2Here(WPARAM, LPARAM) {
    g_calls.push_back("3:user2");
    return 32;
  }
  void OnClicked30() { g_calls.push_back("3:clicked30"); }
  // What is stored through r becomes the answer of the WM_NOTIFY message, so the sender gets 7.
  void OnNotify40(NMHDR* h, LRESULT* r) {
    g_calls.push_back("3:notify40");
    *r = 7;
  }
  LRESULT OnPosted(WPARAM, LPARAM) {
    g_calls.push_back("3:posted");
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};
// ON_NOTIFY takes the code first and the id second, the reverse of their order in NMHDR.
BEGIN_MESSAGE_MAP(CLevel3, CLevel2)
  ON_MESSAGE(WM_USER + 2, OnUser2Here)
  ON_BN_CLICKED(30, OnClicked30)
  ON_NOTIFY(100, 40, OnNotify40)
  ON_MESSAGE(WM_APP, OnPosted)
END_MESSAGE_MAP()

// A control that takes its own click first (reflection), posts a notice to its parent and lets
// the parent see the click too.
class CReflecting : public CWnd {
 public:
  // FALSE means the click is not used up, so the parent's map is searched next; TRUE would keep
  // "3:clicked30" out of the log.
  BOOL OnReflectedClick() {
    g_calls.push_back("child:reflected");
    // Posted, not sent: the parent handles the click before this notice. A sent message would put
    // "3:posted" ahead of "3:clicked30".
    GetParent()->PostMessage(WM_APP, 0, reinterpret_cast<LPARAM>(m_hWnd));
    return FALSE;
  }
  LRESULT OnSubclassed(WPARAM, LPARAM) {
    g_calls.push_back("child:own");
    return Default();
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CReflecting, CWnd)
  ON_CONTROL_REFLECT_EX(BN_CLICKED, OnReflectedClick)
  ON_MESSAGE(WM_USER + 5, OnSubclassed)
END_MESSAGE_MAP()

// Mouse and context-menu handlers get their points with signed coordinates.
class CPointer : public CWnd {
 public:
  void OnLButtonDown(UINT flags, CPoint at) { Record("ldown", flags, at); }
  void OnMouseMove(UINT flags, CPoint at) { Record("move", flags, at); }
  // The handler gets an object, not a handle; comparing it with this shows that the handle in
  // wParam was mapped back to the object already attached to the window.
  void OnContextMenu(CWnd* wnd, CPoint at) { Record(wnd == this ? "menu:self" : "menu:other", 0, at); }
  void Record(const char* what, UINT flags, CPoint at) {
    g_calls.push_back(std::string(what) + " " + std::to_string(flags) + " " + std::to_string(at.x) + "," + std::to_string(at.y));
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CPointer, CWnd)
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

// A class template whose one map serves each of its instances: over CLevel1 with a map of a
// derived class above it, and over CWnd alone.
template <class Base>
class CTemplated : public Base {
 public:
  // Answers 60 plus the message's number above WM_USER.
  LRESULT OnUser(WPARAM, LPARAM) {
    // One handler serves two messages and its parameters do not tell them apart, so the number
    // comes from the message being handled. The CWnd:: is needed because an unqualified name is
    // not looked up in a base that depends on a template parameter.
    const UINT n = CWnd::GetCurrentMessage()->message - WM_USER;
    g_calls.push_back("t:user" + std::to_string(n));
    return 60 + n;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_TEMPLATE_MESSAGE_MAP(Base, CTemplated<Base>, Base)
  ON_MESSAGE(WM_USER + 6, OnUser)
  ON_MESSAGE(WM_USER + 7, OnUser)
END_MESSAGE_MAP()

class COverTemplated : public CTemplated<CLevel1> {
 public:
  LRESULT OnUser7Here(WPARAM, LPARAM) {
    g_calls.push_back("d:user7");
    return 72;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(COverTemplated, CTemplated<CLevel1>)
  ON_MESSAGE(WM_USER + 7, OnUser7Here)
END_MESSAGE_MAP()

class Framework : public ::testing::Test {
 protected:
  void SetUp() override { g_calls.clear(); }
  // Drops idle steps that a test left unrun, for instance after a failed ASSERT; they may hold
  // references to that test's locals and must not reach the next test's loop.
  void TearDown() override { QvClearIdleScript(); }
};

TEST_F(Framework, MessageMapsAreSearchedFromTheMostDerivedClassUp) {
  CLevel3 w;
  ASSERT_TRUE(w.CreateEx(0, u"Static", u"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
  EXPECT_EQ(CWnd::FromHandlePermanent(w.m_hWnd), &w);
  EXPECT_EQ(w.SendMessage(WM_USER + 1), 11);  // found two levels up
  EXPECT_EQ(w.SendMessage(WM_USER + 2), 32);  // the most derived entry hides the base's
  w.SendMessage(WM_COMMAND, MAKEWPARAM(10, 0), 0);
  w.SendMessage(WM_COMMAND, MAKEWPARAM(25, 0), 0);
  // The high word is the notification code, and BN_CLICKED is 0, so this matches the ON_BN_CLICKED
  // entry.
  w.SendMessage(WM_COMMAND, MAKEWPARAM(30, 0), 0);
  NMHDR nm{nullptr, 40, 100};
  EXPECT_EQ(w.SendMessage(WM_NOTIFY, 40, reinterpret_cast<LPARAM>(&nm)), 7);
  EXPECT_EQ(w.SendMessage(WM_USER + 3), 0);  // no entry: the window's own procedure answers
  EXPECT_EQ(g_calls, (std::vector<std::string>{"1:user1", "3:user2", "1:cmd10", "2:range25", "3:clicked30", "3:notify40"}));
  EXPECT_TRUE(w.IsKindOf(RUNTIME_CLASS(CWnd)));
  w.DestroyWindow();
  EXPECT_EQ(w.m_hWnd, nullptr);  // detached at WM_NCDESTROY
}

TEST_F(Framework, ChildNotificationsAreReflectedFirstAndPostedNoticesComeAfter) {
  CLevel3 parent;
  ASSERT_TRUE(parent.CreateEx(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr));
  // A button made by the window system, then subclassed by its object.
  HWND button = CreateWindowExW(0, u"Button", u"go", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 50, 20,
                                parent.m_hWnd, reinterpret_cast<HMENU>(30), nullptr, nullptr);
  CReflecting child;
  // The button is found by its id: for a child window the menu argument of CreateWindowExW carries
  // the id, here 30.
  ASSERT_TRUE(child.SubclassDlgItem(30, &parent));
  EXPECT_FALSE(child.SubclassWindow(button));  // one object per window
  child.SendMessage(WM_USER + 5);
  QvInjectClick(button);
  // A posted message is delivered only when the queue is read, so the notice needs this pump
  // before the log is compared.
  AfxPumpMessages();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"child:own", "child:reflected", "3:clicked30", "3:posted"}));
  // Unsubclassing gives the window its own procedure back.
  EXPECT_EQ(child.UnsubclassWindow(), button);
  g_calls.clear();
  // Sent to the raw handle, since child no longer has a window; an empty log shows its map is out
  // of the path.
  SendMessageW(button, WM_USER + 5, 0, 0);
  EXPECT_TRUE(g_calls.empty());
  parent.DestroyWindow();
  EXPECT_FALSE(IsWindow(button));
}

TEST_F(Framework, TemporaryObjectsLastUntilIdle) {
  HWND plain = CreateWindowExW(0, u"Static", u"x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  CWnd* temp = CWnd::FromHandle(plain);
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(CWnd::FromHandle(plain), temp);
  EXPECT_EQ(CWnd::FromHandlePermanent(plain), nullptr);
  // The temporary object is deleted here, so temp dangles from this line on and must not be used
  // again.
  CWnd::DeleteTempMap();
  CWnd owner;
  EXPECT_TRUE(owner.Attach(plain));
  EXPECT_EQ(CWnd::FromHandle(plain), &owner);
  // Detach hands the window back without destroying it, which is why the raw handle is destroyed
  // separately.
  EXPECT_EQ(owner.Detach(), plain);
  DestroyWindow(plain);
  EXPECT_EQ(CWnd::FromHandle(plain), nullptr);
}

TEST_F(Framework, ATemplatesMapServesEachInstanceBetweenItsBaseAndTheClassesAboveIt) {
  COverTemplated over;
  CTemplated<CWnd> alone;
  ASSERT_TRUE(over.CreateEx(0, u"Static", u"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
  ASSERT_TRUE(alone.CreateEx(0, u"Static", u"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
  EXPECT_EQ(over.SendMessage(WM_USER + 6), 66);   // the template's entry
  EXPECT_EQ(over.SendMessage(WM_USER + 7), 72);   // the derived entry hides the template's
  EXPECT_EQ(over.SendMessage(WM_USER + 1), 11);   // the instance's base after the template
  EXPECT_EQ(alone.SendMessage(WM_USER + 7), 67);  // the other instance: its own base is CWnd
  // CLevel1 is not among this instance's bases, so the message that gave 11 above finds no entry
  // here.
  EXPECT_EQ(alone.SendMessage(WM_USER + 1), 0);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"t:user6", "d:user7", "1:user1", "t:user7"}));
  over.DestroyWindow();
  alone.DestroyWindow();
}

TEST_F(Framework, AWindowObjectIsTheWindowsOwnOrOneAttachedWhileItLives) {
  HWND plain = CreateWindowExW(0, u"Static", u"x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(plain, nullptr);
  try {
    const QvWindowObject<CLevel1> object(plain);
    ASSERT_TRUE(object);
    EXPECT_EQ(CWnd::FromHandlePermanent(plain), &*object);
    // The window's text is "x", hence a length of 1.
    EXPECT_EQ(object->SendMessage(WM_GETTEXTLENGTH), 1);
    // Leaves the block by an exception, so only the holder's destructor can do the detaching
    // checked below.
    throw std::runtime_error("left early");
  } catch (const std::runtime_error&) {
  }
  // Detached however the holder left, and the window stays.
  EXPECT_EQ(CWnd::FromHandlePermanent(plain), nullptr);
  EXPECT_TRUE(IsWindow(plain));
  // The window's own object as it stands, when it is of the class asked for.
  CLevel2 own;
  ASSERT_TRUE(own.Attach(plain));
  EXPECT_EQ(&*QvWindowObject<CLevel1>(plain), &own);
  // The window already has an object and a CLevel2 is no CLevel3, so the holder stays empty.
  EXPECT_FALSE(QvWindowObject<CLevel3>(plain));
  // The holders above did not attach this object, so their end leaves it attached.
  EXPECT_EQ(CWnd::FromHandlePermanent(plain), &own);
  EXPECT_EQ(own.Detach(), plain);
  EXPECT_FALSE(QvWindowObject<CWnd>(nullptr));
  DestroyWindow(plain);
}

// Returns the template as bytes; callers keep the vector alive while they use a pointer into it.
std::vector<BYTE> OkCancelTemplate(DWORD extraStyle = 0) {
  QvDialogTemplateInfo t;
  t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | extraStyle;
  t.cx = 200;
  t.cy = 100;
  t.pointSize = 8;
  t.faceName = u"MS Shell Dlg";
  for (int id : {IDOK, IDCANCEL}) {
    QvDialogItem i;
    // The default style on OK is what lets the Enter key press it.
    i.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (id == IDOK ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    i.x = static_cast<short>(id == IDOK ? 90 : 145);
    i.y = 80;
    i.cx = 50;
    i.cy = 14;
    i.id = static_cast<DWORD>(id);
    i.className.present = i.className.ordinal = true;
    // 0x80 is the predefined ordinal of the Button class in dialog templates.
    i.className.id = 0x80;
    t.items.push_back(i);
  }
  return QvWriteDialogTemplate(t);
}

class CTestDialog : public CDialog {
 public:
  BOOL OnInitDialog() override {
    g_calls.push_back("init");
    // The base call runs the first data exchange, which is why "load" follows "init".
    return CDialog::OnInitDialog();
  }
  void DoDataExchange(CDataExchange* dx) override {
    g_calls.push_back(dx->m_bSaveAndValidate ? "save" : "load");
    if (dx->m_bSaveAndValidate && refuse) {
      // Cleared before Fail, which leaves by an exception in MFC; a line after it would not run
      // and each later OK would be refused too.
      refuse = false;
      dx->Fail();
    }
  }
  bool refuse = false;
};

TEST_F(Framework, ModalDialogRunsItsOwnLoopAndEndsOnOk) {
  std::vector<BYTE> t = OkCancelTemplate();
  CTestDialog dlg;
  dlg.refuse = true;  // the first OK fails validation and keeps the dialog open
  ASSERT_TRUE(dlg.InitModalIndirect(reinterpret_cast<LPCDLGTEMPLATEW>(t.data())));
  // Both steps are queued before DoModal, which returns only when the dialog has ended. Enter
  // presses OK and is refused; the click then finds the dialog still open and ends it.
  QvScriptIdle([&] { QvInjectKeyPress(VK_RETURN); });
  QvScriptIdle([&] {
    EXPECT_TRUE(dlg.IsWindowVisible());
    QvInjectClick(dlg.GetDlgItem(IDOK)->m_hWnd);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"init", "load", "save", "save"}));
  EXPECT_EQ(dlg.m_hWnd, nullptr);
  // Nothing scripted: Cancel.
  CTestDialog quiet;
  quiet.InitModalIndirect(reinterpret_cast<LPCDLGTEMPLATEW>(t.data()));
  EXPECT_EQ(quiet.DoModal(), IDCANCEL);
}

class CTestPage : public CPropertyPage {
 public:
  CTestPage() : CPropertyPage(129u) {}
  BOOL OnApply() override {
    g_calls.push_back("apply");
    // Compares the count before it is raised: the first call gives 0 > 0, a refusal, and the
    // second 1 > 0, an acceptance.
    return applied++ > 0;
  }
  BOOL OnSetActive() override {
    g_calls.push_back("active");
    return CPropertyPage::OnSetActive();
  }
  int applied = 0;
};

TEST_F(Framework, PropertyPageRecordAndNotifications) {
  CTestPage page;
  EXPECT_EQ(page.m_psp.dwSize, 104u);
  // The id is only recorded; the page's window is created below from a template in memory.
  EXPECT_EQ(page.m_psp.pszTemplate, MAKEINTRESOURCEW(129));
  EXPECT_EQ(page.m_psp.lParam, reinterpret_cast<LPARAM>(&page));
  EXPECT_TRUE(page.m_psp.dwFlags & PSP_USECALLBACK);
  EXPECT_TRUE(page.IsKindOf(RUNTIME_CLASS(CDialog)));
  // CTestPage declares no runtime class of its own, so its nearest base's name is reported.
  EXPECT_STREQ(page.GetRuntimeClass()->m_lpszClassName, "CPropertyPage");
  HWND sheet = CreateWindowExW(0, u"#32770", u"sheet", WS_POPUP, 0, 0, 400, 400, nullptr, nullptr, nullptr, nullptr);
  CWnd sheetWnd;
  sheetWnd.Attach(sheet);
  std::vector<BYTE> t = OkCancelTemplate(DS_CONTROL | WS_CHILD);
  ASSERT_TRUE(page.CreateIndirect(reinterpret_cast<LPCDLGTEMPLATEW>(t.data()), &sheetWnd));
  PSHNOTIFY n{{sheet, 0, PSN_SETACTIVE}, 0};
  EXPECT_EQ(page.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n)), 0);
  n.hdr.code = PSN_APPLY;
  // OnApply's FALSE becomes the answer that keeps the page in place, and its TRUE on the next send
  // becomes PSNRET_NOERROR.
  EXPECT_EQ(page.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n)), PSNRET_INVALID_NOCHANGEPAGE);
  EXPECT_EQ(page.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n)), PSNRET_NOERROR);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"active", "apply", "apply"}));
  sheetWnd.Detach();
  // The page is a child of the sheet's window and goes with it, which also detaches the page
  // object.
  DestroyWindow(sheet);
  EXPECT_EQ(page.m_hWnd, nullptr);
}

TEST_F(Framework, MouseAndContextMenuHandlersGetTheirPoints) {
  CPointer wnd;
  ASSERT_TRUE(wnd.CreateEx(0, u"Static", u"", WS_POPUP, 0, 0, 100, 100, nullptr, 0));
  wnd.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(12, 34));
  // As a WORD, -3 is 65533; the handler must get -3 again, so the coordinate has to be
  // sign-extended.
  wnd.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(static_cast<WORD>(-3), 7));
  // Both halves are 0xFFFF, the point (-1,-1) that Windows sends when the menu is asked for by
  // keyboard.
  wnd.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(wnd.m_hWnd), MAKELPARAM(0xFFFF, 0xFFFF));
  EXPECT_EQ(g_calls, (std::vector<std::string>{"ldown 1 12,34", "move 0 -3,7", "menu:self 0 -1,-1"}));
  wnd.DestroyWindow();
}

}  // namespace
