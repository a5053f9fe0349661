// The library's tree, list view, dialog rebar and dialog toolbar: the factory's views with
// exactly the client edge and no load or store of their own, the rebar with and without its
// toolbar, and the toolbar's command states taken from the enclosing library dialog.
#include <gtest/gtest.h>

#include "controls/CtlDlgReBar.h"
#include "controls/CtlTree.h"
#include "tests/controls/CtlTestWindows.h"

namespace {

// A library dialog whose handlers decide the state of command 401.
class CCommandDialog : public ctltest::CHostDialog {
 public:
  void OnUpdate401(CCmdUI* ui) {
    ui->Enable(FALSE);
    ++updates;
  }
  void On402() {}
  int updates = 0;
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CCommandDialog, ctltest::CHostDialog)
  ON_UPDATE_COMMAND_UI(401, OnUpdate401)
  ON_COMMAND(402, On402)
END_MESSAGE_MAP()

// A plain window that is no library dialog, with a handler of its own for 401.
class CPlainPanel : public CWnd {
 public:
  void OnUpdate401(CCmdUI* ui) {
    ui->Enable(TRUE);
    ++updates;
  }
  int updates = 0;
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CPlainPanel, CWnd)
  ON_UPDATE_COMMAND_UI(401, OnUpdate401)
END_MESSAGE_MAP()

class DialogBars : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dialog.Make(200, 120, false)); }
  void TearDown() override {
    dialog.DestroyWindow();
    CWnd::DeleteTempMap();
  }
  CCommandDialog dialog;
};

TEST_F(DialogBars, TheFactorysViewsHaveExactlyTheClientEdgeAndIgnoreLoadAndStore) {
  int unused = 5;
  CCtlTree tree;
  SCtlCreateDat treeDat = SCtlCreateDat::Of(&tree).Bound(CCtlVal(&unused)).Style(WS_CHILD | WS_VISIBLE | WS_BORDER)
      .Id(50).Left(CTL_REF_PARENT, CTL_EDGE_LEFT, 0).Top(CTL_REF_PARENT, CTL_EDGE_TOP, 0)
      .Right(CTL_REF_PARENT, CTL_EDGE_RIGHT, 0).Bottom(CTL_REF_PARENT, CTL_EDGE_BOTTOM, 0);
  ASSERT_TRUE(CreateCtlControl(&dialog, treeDat));
  EXPECT_EQ(tree.GetExStyle(), WS_EX_CLIENTEDGE);
  CCtlList list;
  SCtlCreateDat listDat = SCtlCreateDat::Of(&list).Bound(CCtlVal(&unused)).Style(WS_CHILD | WS_VISIBLE).Id(51)
      .Left(CTL_REF_PARENT, CTL_EDGE_LEFT, 0).Top(CTL_REF_PARENT, CTL_EDGE_TOP, 0)
      .Right(CTL_REF_PARENT, CTL_EDGE_RIGHT, 0).Bottom(CTL_REF_PARENT, CTL_EDGE_BOTTOM, 0);
  ASSERT_TRUE(CreateCtlControl(&dialog, listDat));
  EXPECT_EQ(list.GetExStyle(), WS_EX_CLIENTEDGE);
  EXPECT_EQ(tree.val.pData, &unused);  // the binding is kept, never used
  tree.SendMessage(WM_CTL_STORE);
  list.SendMessage(WM_CTL_LOAD);
  EXPECT_EQ(unused, 5);
}

TEST_F(DialogBars, ARebarWithoutAToolBarHasNoBand) {
  CCtlDlgReBar rebar;
  SCtlCreateDat dat = SCtlCreateDat::Of(&rebar).Id(60).Left(CTL_REF_PARENT, CTL_EDGE_LEFT, 0)
      .Top(CTL_REF_PARENT, CTL_EDGE_TOP, 0).Right(CTL_REF_PARENT, CTL_EDGE_RIGHT, 0)
      .Bottom(CTL_REF_PARENT, CTL_EDGE_BOTTOM, 0);
  ASSERT_TRUE(CreateCtlControl(&dialog, dat));
  EXPECT_EQ(rebar.GetBandCount(), 0u);
  EXPECT_EQ(rebar.GetToolBar(), nullptr);
  EXPECT_EQ(rebar.GetDlgCtrlID(), 60);

  // A toolbar resource that does not load leaves an empty toolbar in the one band.
  CCtlDlgReBar withBar;
  ASSERT_TRUE(withBar.Create(&dialog, 61, u"NO_SUCH_TOOLBAR"));
  EXPECT_EQ(withBar.GetBandCount(), 1u);
  ASSERT_NE(withBar.GetToolBar(), nullptr);
  EXPECT_EQ(withBar.GetToolBar()->GetCount(), 0);
  EXPECT_EQ(withBar.GetToolBar()->GetBarStyle() & (CBRS_TOOLTIPS | CBRS_FLYBY), CBRS_TOOLTIPS | CBRS_FLYBY);
  EXPECT_EQ(withBar.GetToolBar()->GetDlgCtrlID(), static_cast<int>(AFX_IDW_TOOLBAR));
}

TEST_F(DialogBars, TheToolBarTakesItsStatesFromTheLibraryDialogPastAPanel) {
  CPlainPanel panel;
  ASSERT_TRUE(panel.CreateEx(0, u"Static", u"", WS_CHILD | WS_VISIBLE, 0, 0, 150, 80, dialog.m_hWnd, nullptr));
  CCtlDlgReBar rebar;
  ASSERT_TRUE(rebar.Create(&panel, 70, u"NO_SUCH_TOOLBAR"));
  CCtlDlgToolBar* bar = rebar.GetToolBar();
  ASSERT_NE(bar, nullptr);
  const UINT ids[] = {401, 402, 403};
  ASSERT_TRUE(bar->SetButtons(ids, 3));
  bar->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
  EXPECT_EQ(dialog.updates, 1);
  EXPECT_EQ(panel.updates, 0);  // the panel is no library dialog
  EXPECT_FALSE(bar->SendMessage(TB_ISBUTTONENABLED, 401));
  EXPECT_TRUE(bar->SendMessage(TB_ISBUTTONENABLED, 402));
  EXPECT_FALSE(bar->SendMessage(TB_ISBUTTONENABLED, 403));

  // Hidden with a show pending: the next idle update shows it, then updates it.
  bar->ShowWindow(SW_HIDE);
  bar->DelayShow(TRUE);
  bar->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
  EXPECT_TRUE(bar->IsWindowVisible());
  EXPECT_EQ(dialog.updates, 2);
  // Hidden without one: no update.
  bar->ShowWindow(SW_HIDE);
  bar->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
  EXPECT_EQ(dialog.updates, 2);
  rebar.DestroyWindow();
  panel.DestroyWindow();

  // Without a library dialog among the ancestors nothing updates the buttons.
  CPlainPanel top;
  ASSERT_TRUE(top.CreateEx(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 150, 80, nullptr, nullptr));
  CCtlDlgReBar alone;
  ASSERT_TRUE(alone.Create(&top, 71, u"NO_SUCH_TOOLBAR"));
  ASSERT_TRUE(alone.GetToolBar()->SetButtons(ids, 3));
  alone.GetToolBar()->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
  EXPECT_TRUE(alone.GetToolBar()->SendMessage(TB_ISBUTTONENABLED, 403));
  EXPECT_EQ(top.updates, 0);
  alone.DestroyWindow();
  top.DestroyWindow();
}

}  // namespace
