// The dialog, page and panel bases: the in-memory template, loading and storing the controls,
// the order in which change notices pass between a control, its panel, the page and the other
// panels, the Arial font, the minimum size and Enter storing the focused control.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "controls/CtlButton.h"
#include "tests/controls/CtlTestWindows.h"

using ctltest::CHostDialog;
using ctltest::CProbe;

namespace {

constexpr LONGLONG P = CTL_REF_PARENT, S = CTL_REF_SELF;
std::vector<std::string> g_log;

std::string NameOf(CWnd* w);

// The overrides write to the shared log and do nothing else, so the order of its entries is the
// order of the calls across the page and the panels.
class CLoggingPanel : public CCtlPanel {
 public:
  explicit CLoggingPanel(std::string name) : name_(std::move(name)) {}
  void OnDataChanged(CWnd* pSender) override { g_log.push_back(name_ + "(" + NameOf(pSender) + ")"); }
  void OnBeforeLoad() override { g_log.push_back(name_ + " before load"); }
  void OnAfterLoad() override { g_log.push_back(name_ + " after load"); }
  std::string name_;
};

class CLoggingPage : public CCtlPropertyPage {
 public:
  CLoggingPage() : CCtlPropertyPage(CSize(200, 100), u"Page") {}
  void OnDataChanged(CWnd* pSender) override { g_log.push_back("page(" + NameOf(pSender) + ")"); }
};

// The two arrays run in parallel: SetUp must fill the pointers in the order of the names. Pointers
// left over from an earlier test are compared but not followed.
CWnd* g_named[4];
const char* const kNames[4] = {"page", "panel1", "panel2", "control"};
std::string NameOf(CWnd* w) {
  for (int i = 0; i < 4; ++i)
    if (g_named[i] == w) return kNames[i];
  return "?";
}

// Describes a box of 10 by 10 units in the parent's top left corner, with right and bottom
// measured from the control itself.
SCtlCreateDat Desc(CWnd* w, UINT id) { return SCtlCreateDat::Of(w).Style(WS_CHILD | WS_VISIBLE).Id(id)
    .Left(P, 0, 0).Top(P, 1, 0).Right(S, 0, 10).Bottom(S, 1, 10); }

// The windows nest as host, page, two panels, and the control inside panel1. A child needs its
// parent's window, so SetUp makes them from the outside in, and destroying the host takes them all
// down.
class Notices : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    ASSERT_TRUE(host.Make(300, 200, false));
    ASSERT_TRUE(page.CreateIndirect(page.m_psp.pResource, &host));
    SCtlCreateDat d1 = Desc(&panel1, 100), d2 = Desc(&panel2, 200);
    ASSERT_TRUE(page.CreateControl(d1));
    ASSERT_TRUE(page.CreateControl(d2));
    ASSERT_TRUE(control.Make(&panel1, 101, {{P, 0, 0}, {P, 1, 0}, {S, 0, 5}, {S, 1, 5}}));
    g_named[0] = &page, g_named[1] = &panel1, g_named[2] = &panel2, g_named[3] = &control;
    // Drops whatever making the windows logged, because the tests compare the whole log.
    g_log.clear();
  }
  void TearDown() override { host.DestroyWindow(); }
  CHostDialog host;
  CLoggingPage page;
  CLoggingPanel panel1{"panel1"}, panel2{"panel2"};
  CProbe control;
};

// The panel's own notice reaches the page and panel2 but does not return to panel1, while the
// control's notice is passed on to both panels. That is why panel1 logs the control twice, first
// directly and then by way of the page.
TEST_F(Notices, AControlsNoticeGoesUpThroughItsPanelAndDownToEveryPanel) {
  ASSERT_TRUE(CtlPostDataChanged(&control, CTL_CHANGE_EDIT));
  AfxPumpMessages();
  const std::vector<std::string> expected = {
      "panel1(control)",                   // the panel first
      "page(panel1)", "panel2(panel1)",    // the panel's own notice; panel2's replies are dropped
      "page(control)", "panel1(control)",  // the control's notice passed on to every panel
      "panel2(control)",
  };
  EXPECT_EQ(g_log, expected);
  // Left set, the flag would make the page drop the next notice, as the test below does on
  // purpose.
  EXPECT_EQ(page.m_bInNotice, 0);
}

TEST_F(Notices, ANoticeThatArrivesWhileThePageHandlesOneIsDropped) {
  page.m_bInNotice = 1;
  // This notice is sent, not posted, so the call has finished when the log is checked and no
  // pumping is needed.
  CtlSendDataChanged(&page, &control, CTL_CHANGE_DIRECT);
  EXPECT_TRUE(g_log.empty());
  page.m_bInNotice = 0;
}

TEST_F(Notices, LoadAndStoreReachEveryControlOfAPanel) {
  CProbe second;
  ASSERT_TRUE(second.Make(&panel1, 102, {{P, 0, 0}, {P, 1, 0}, {S, 0, 5}, {S, 1, 5}}));
  panel1.SendMessage(WM_CTL_STORE);
  EXPECT_EQ(control.stores, 1);
  EXPECT_EQ(second.stores, 1);
  // The page loads its children; the panel among them loads its own, between its two hooks.
  page.LoadControls();
  // The count of 1 also shows that the page does not load the panel's controls a second time
  // itself.
  EXPECT_EQ(control.loads, 1);
  EXPECT_EQ(second.loads, 1);
  EXPECT_EQ(g_log, (std::vector<std::string>{"panel1 before load", "panel1 after load", "panel2 before load",
                                             "panel2 after load"}));
  // The object is local to this test and ends before TearDown destroys the host, so its window is
  // destroyed here first.
  second.DestroyWindow();
}

TEST_F(Notices, APanelPassesTheHelpFileQuestionToItsParent) {
  CHostDialog helped(u"labels.hlp");
  ASSERT_TRUE(helped.Make(100, 100, false));
  CLoggingPanel panel{"p"};
  SCtlCreateDat d = Desc(&panel, 400);
  ASSERT_TRUE(CreateCtlControl(&helped, d));
  WCHAR buf[1024] = {};
  // The first argument is the size of the buffer in characters and must match buf. The panel has
  // no file name of its own here, so the text can come only from the dialog above it.
  panel.SendMessage(WM_CTL_GETHELPFILE, 1024, reinterpret_cast<LPARAM>(buf));
  EXPECT_EQ(std::u16string(buf), u"labels.hlp");
  helped.DestroyWindow();
}

TEST(CtlDialogTemplate, TheInMemoryTemplateHasTheFontPartAndNoItems) {
  CCtlDialog dlg(WS_POPUP | WS_CAPTION, CSize(180, 90), u"Title", nullptr);
  QvDialogTemplateInfo info;
  ASSERT_TRUE(QvReadDialogTemplate(&dlg.m_template, sizeof(dlg.m_template), info));
  // DS_SETFONT tells the system that a font part follows the header; without the bit the point
  // size and face name would not be read. The title given above stays out of the template.
  EXPECT_EQ(info.style, WS_POPUP | WS_CAPTION | DS_SETFONT);
  EXPECT_EQ(info.cx, 180);
  EXPECT_EQ(info.cy, 90);
  EXPECT_TRUE(info.title.empty());
  EXPECT_EQ(info.pointSize, 8);
  EXPECT_EQ(info.faceName, u"MS Shell Dlg");
  EXPECT_TRUE(info.items.empty());
  CCtlPropertyPage page(CSize(100, 50), u"Page");
  EXPECT_EQ(page.m_psp.dwFlags & (PSP_DLGINDIRECT | PSP_USETITLE), PSP_DLGINDIRECT | PSP_USETITLE);
  // The pointer leads into the page object itself, so the page must stay alive and in place while
  // the template is in use. PSP_DLGINDIRECT makes the system take it as a template in memory.
  EXPECT_EQ(page.m_psp.pResource, &page.m_template.header);
  EXPECT_EQ(std::u16string(page.m_psp.pszTitle), u"Page");
  EXPECT_EQ(page.m_template.header.style, WS_CHILD | DS_SETFONT);
}

TEST(CtlDialogBase, TheTitleIsSetOnlyWhenGiven) {
  CCtlDialog titled, untitled;
  ASSERT_TRUE(titled.Create(WS_POPUP, CSize(50, 50), u"Labels", nullptr));
  ASSERT_TRUE(untitled.Create(WS_POPUP, CSize(50, 50), u"", nullptr));
  CStringW a, b;
  titled.GetWindowText(a);
  untitled.GetWindowText(b);
  EXPECT_EQ(a, u"Labels");
  EXPECT_TRUE(b.IsEmpty());
}

TEST(CtlDialogBase, TheMinimumTrackingSizeIsInDialogUnits) {
  CCtlDialog dlg;
  ASSERT_TRUE(dlg.Create(WS_POPUP, CSize(50, 50), u"", nullptr));
  MINMAXINFO info{};
  // Starting from 99 shows that the handler overwrites the field even when no minimum has been
  // set, which leaves 0.
  info.ptMinTrackSize = POINT{99, 99};
  dlg.SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, 0);
  EXPECT_EQ(info.ptMinTrackSize.y, 0);
  dlg.SetMinimumSize(100, 40);
  dlg.SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  // At 1.5 pixels to the unit, 100 by 40 units become 150 by 60 pixels.
  EXPECT_EQ(info.ptMinTrackSize.x, 150);
  EXPECT_EQ(info.ptMinTrackSize.y, 60);
}

TEST(CtlDialogBase, UseArialFontReplacesItsOwnFontEachTime) {
  CCtlDialog dlg;
  ASSERT_TRUE(dlg.Create(WS_POPUP, CSize(50, 50), u"", nullptr));
  dlg.UseArialFont();
  HFONT first = dlg.m_hArialFont;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(reinterpret_cast<HFONT>(dlg.SendMessage(WM_GETFONT)), first);
  LOGFONTW lf{};
  ASSERT_NE(::GetObjectW(first, sizeof(lf), &lf), 0);
  EXPECT_EQ(std::u16string(lf.lfFaceName), u"Arial");
  EXPECT_EQ(lf.lfWeight, FW_NORMAL);
  dlg.UseArialFont();
  EXPECT_NE(dlg.m_hArialFont, first);
  // GetObjectType returns 0 for a handle that no longer names an object, so the copy in first can
  // still be tested after the deletion.
  EXPECT_EQ(::GetObjectType(first), 0u);  // the first one was deleted
  // A window without a font is left alone.
  CCtlPanel panel;
  ASSERT_TRUE(panel.CreateInMemory(WS_CHILD, 5, 0, &dlg));
  // A null handle takes away whatever font the panel had, so UseArialFont finds none and makes
  // none.
  panel.SendMessage(WM_SETFONT, 0);
  panel.UseArialFont();
  EXPECT_EQ(panel.m_hArialFont, nullptr);
}

TEST(CtlDialogBase, EnterStoresTheFocusedControlBeforeOk) {
  CHostDialog dlg;
  ASSERT_TRUE(dlg.Make(100, 100, false));
  CProbe field;
  ASSERT_TRUE(field.Make(&dlg, 10, {{P, 0, 0}, {P, 1, 0}, {S, 0, 5}, {S, 1, 5}}));
  field.SetFocus();
  // Enter presses the default button without moving the focus, so the field gets no loss of focus
  // that could store its value. The dialog has to store it while handling IDOK.
  dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  EXPECT_EQ(field.stores, 1);
}

TEST(CtlFastDialog, ControlsAreMadeWhenItInitialises) {
  CCtlFastDialog dlg(CSize(100, 60), 0, nullptr);
  CCtlPanel panel;
  CCtlButton button;
  CCtlStatic label;
  // No window exists yet, so the descriptions wait in the dialog until CreateIndirect initialises
  // it.
  dlg.AddControl(Desc(&panel, 10));
  dlg.AddControl(SCtlCreateDat::Of(&button).Style(WS_CHILD | WS_VISIBLE).Id(IDOK)
      .Left(P, 2, -45).Top(P, 3, -20).Right(S, 0, 40).Bottom(S, 1, 14));
  dlg.AddControl(Desc(&label, 12));
  EXPECT_EQ(dlg.m_template.header.style, 0x94c80000u | DS_SETFONT);
  ASSERT_TRUE(dlg.CreateIndirect(&dlg.m_template.header, nullptr));
  EXPECT_NE(panel.m_hWnd, nullptr);
  // The dialog lays its children out; a panel gets no layout hook and stays where it was made.
  ASSERT_EQ(dlg.m_slots.GetSize(), 1);
  const RECT before = GetWindowRectInParent(&panel);
  dlg.SendMessage(WM_SIZE, 0, MAKELPARAM(150, 90));
  EXPECT_EQ(GetWindowRectInParent(&panel), before);
  EXPECT_EQ(panel.SendMessage(WM_CTL_GETLAYOUT, 0, reinterpret_cast<LPARAM>(std::vector<SCtlEdge>(4).data())), 0);
  // Buttons and statics get a child layout hook and no help hook, and are placed at once.
  EXPECT_EQ(button.slots.GetSize(), 1);
  // In a dialog of 100 by 60 units the left is 100 - 45 = 55 and the top 60 - 20 = 40; adding 40
  // and 14 gives 95 and 54.
  EXPECT_EQ(ctltest::DluRect(&button), (RECT{55, 40, 95, 54}));
  EXPECT_EQ(ctltest::DluRect(&label), (RECT{0, 0, 10, 10}));
  dlg.DestroyWindow();
}

}  // namespace
