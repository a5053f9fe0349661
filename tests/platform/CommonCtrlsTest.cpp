// The framework's common-control wrappers over real controls, the toolbar resource reader, and
// the control bars' idle-time command-state updates against a window's ON_UPDATE_COMMAND_UI
// and command handlers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Win.h"

namespace {

// A parent whose map gives command 301 a state handler (disabled, checked), command 302 a
// command handler only, and command 303 nothing.
class CTarget : public CWnd {
 public:
  // Runs once for each update pass that routes command 301 to this window. The toolbar then shows
  // whatever was set on the CCmdUI, so both calls can be checked on the real button.
  void OnUpdate301(CCmdUI* ui) {
    ui->Enable(FALSE);
    ui->SetCheck(1);
    ++updates;
  }
  void On302() {}
  // Counts the runs of the 301 handler, so a test can tell a pass aimed at this window from one
  // aimed elsewhere.
  int updates = 0;
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTarget, CWnd)
  ON_UPDATE_COMMAND_UI(301, OnUpdate301)
  ON_COMMAND(302, On302)
END_MESSAGE_MAP()

class FrameworkCtrls : public ::testing::Test {
 protected:
  // The window has to exist before a case creates its child controls. A fatal failure here makes
  // gtest skip the case's body.
  void SetUp() override {
    ASSERT_TRUE(parent.CreateEx(0, u"Static", u"parent", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
  }
  // Temporary CWnd wrappers, made for handles that have no permanent object, are dropped once the
  // window is gone so that none carries over into the next case.
  void TearDown() override {
    parent.DestroyWindow();
    CWnd::DeleteTempMap();
  }
  CTarget parent;
};

// Many setters here return the value they replace, so one expectation often checks the result of
// the step before it. The order of the calls therefore matters.
TEST_F(FrameworkCtrls, SpinSliderProgressAndScrollBarWrappers) {
  CWnd buddy;
  ASSERT_TRUE(buddy.Create(u"Static", u"0", WS_CHILD | WS_VISIBLE, CRect(10, 10, 60, 30), &parent, 1));
  CSpinButtonCtrl spin;
  ASSERT_TRUE(spin.Create(WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT, CRect(70, 10, 86, 30), &parent, 2));
  EXPECT_EQ(spin.SetBuddy(&buddy), nullptr);
  // Handles are compared, not CWnd pointers, so the check does not depend on which wrapper object
  // comes back.
  EXPECT_EQ(spin.GetBuddy()->m_hWnd, buddy.m_hWnd);
  spin.SetRange(-5, 20);
  int lo = 0, hi = 0;
  spin.GetRange(lo, hi);
  EXPECT_EQ(lo, -5);
  EXPECT_EQ(hi, 20);
  spin.SetRange32(0, 100000);
  spin.GetRange32(lo, hi);
  EXPECT_EQ(hi, 100000);
  EXPECT_EQ(spin.SetPos32(70000), 0);
  EXPECT_EQ(spin.GetPos32(), 70000);
  // Narrowing the range leaves the stored position at 70000. The next call returns it cut to 16
  // bits: 70000 - 65536 = 4464.
  spin.SetRange(0, 10);
  EXPECT_EQ(spin.SetPos(7), static_cast<short>(70000 & 0xFFFF));  // the old position in 16 bits
  // The up-down control reports an error in the high word, so only the low word is the position.
  EXPECT_EQ(LOWORD(spin.GetPos()), 7);

  CSliderCtrl slider;
  ASSERT_TRUE(slider.Create(WS_CHILD | WS_VISIBLE | TBS_AUTOTICKS, CRect(10, 40, 210, 70), &parent, 3));
  // The negative minimum checks that the bounds come back signed.
  slider.SetRange(-1, 30);
  EXPECT_EQ(slider.GetRangeMin(), -1);
  EXPECT_EQ(slider.GetRangeMax(), 30);
  // The value returned is the page size being replaced. No earlier call in this case asked for 20.
  EXPECT_EQ(slider.SetPageSize(5), 20);
  slider.SetPos(12);
  EXPECT_EQ(slider.GetPos(), 12);

  CProgressCtrl progress;
  ASSERT_TRUE(progress.Create(WS_CHILD | WS_VISIBLE, CRect(10, 80, 210, 96), &parent, 4));
  progress.SetRange32(0, 500);
  progress.GetRange(lo, hi);
  EXPECT_EQ(hi, 500);
  // SetPos and OffsetPos both return the previous position: 0, then 300. The offset of 50 then
  // leaves 350.
  EXPECT_EQ(progress.SetPos(300), 0);
  EXPECT_EQ(progress.OffsetPos(50), 300);
  EXPECT_EQ(progress.GetPos(), 350);

  CScrollBar bar;
  ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | SBS_HORZ, CRect(10, 100, 210, 116), &parent, 5));
  SCROLLINFO si{};
  // nMin and nPos stay zero, and only the range and page are marked as valid. The limit follows
  // from them: 99 - 10 + 1 = 90, the last position at which a full page still fits.
  si.fMask = SIF_RANGE | SIF_PAGE;
  si.nMax = 99;
  si.nPage = 10;
  EXPECT_TRUE(bar.SetScrollInfo(&si));
  EXPECT_EQ(bar.GetScrollLimit(), 90);
  // Returns the old position, 0. The requested 95 lies past the limit, so 90 is what gets stored.
  EXPECT_EQ(bar.SetScrollPos(95), 0);
  EXPECT_EQ(bar.GetScrollPos(), 90);
}

// One image list serves both controls in turn: the tree takes it and gives it back before the list
// control receives it.
TEST_F(FrameworkCtrls, TreeAndListWrappersWithImageLists) {
  CTreeCtrl tree;
  ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS, CRect(0, 0, 200, 200), &parent, 101));
  HTREEITEM root = tree.InsertItem(u"root");
  // Image 1 is for the normal state and 2 for the selected state. They are stored as plain
  // indexes, since the tree has no image list yet.
  HTREEITEM child = tree.InsertItem(u"child", 1, 2, root);
  EXPECT_TRUE(tree.SetItemData(child, 77));
  EXPECT_EQ(tree.GetItemData(child), 77u);
  EXPECT_EQ(tree.GetChildItem(root), child);
  EXPECT_EQ(tree.GetParentItem(child), root);
  EXPECT_TRUE(tree.ItemHasChildren(root));
  EXPECT_FALSE(tree.ItemHasChildren(child));
  EXPECT_EQ(tree.GetItemText(child), CStringW(u"child"));
  int image = 0, selected = 0;
  EXPECT_TRUE(tree.GetItemImage(child, image, selected));
  EXPECT_EQ(image, 1);
  EXPECT_EQ(selected, 2);
  EXPECT_TRUE(tree.SelectItem(child));  // its parent opens to show it
  EXPECT_TRUE(tree.GetItemState(root, TVIS_EXPANDED));
  EXPECT_EQ(tree.GetSelectedItem(), child);
  CRect r;
  // TRUE asks for the rectangle of the label text alone. A point one pixel inside its corner
  // therefore hits the label and not the expand button or the indent.
  EXPECT_TRUE(tree.GetItemRect(child, &r, TRUE));
  UINT flags = 0;
  EXPECT_EQ(tree.HitTest(CPoint(r.left + 1, r.top + 1), &flags), child);
  EXPECT_EQ(flags, TVHT_ONITEMLABEL);

  CImageList images;
  ASSERT_TRUE(images.Create(16, 16, ILC_COLOR32 | ILC_MASK, 4, 4));
  // Create enters the object in the permanent handle map. That is why GetImageList below can
  // return this very object and not a temporary wrapper.
  EXPECT_EQ(CImageList::FromHandlePermanent(images), &images);
  EXPECT_EQ(tree.SetImageList(&images, TVSIL_NORMAL), nullptr);
  EXPECT_EQ(tree.GetImageList(TVSIL_NORMAL), &images);
  // Passing null detaches the list and returns the one that was set.
  EXPECT_EQ(tree.SetImageList(nullptr, TVSIL_NORMAL), &images);
  // Deleting everything takes the child along with its root, so the count drops from 2 to 0.
  EXPECT_TRUE(tree.DeleteAllItems());
  EXPECT_EQ(tree.GetCount(), 0u);

  CListCtrl list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 200, 100), &parent, 102));
  EXPECT_EQ(list.InsertColumn(0, u"Name", LVCFMT_LEFT, 100), 0);
  EXPECT_EQ(list.InsertItem(0, u"first"), 0);
  EXPECT_EQ(list.InsertItem(1, u"second"), 1);
  EXPECT_FALSE(list.SetItemText(1, 1, u"more"));  // no second column yet
  EXPECT_EQ(list.InsertColumn(1, u"Value", LVCFMT_LEFT, 100), 1);
  EXPECT_TRUE(list.SetItemText(1, 1, u"more"));
  EXPECT_EQ(list.GetItemText(1, 1), CStringW(u"more"));
  EXPECT_TRUE(list.SetItemData(0, 5));
  EXPECT_EQ(list.GetItemData(0), 5u);
  EXPECT_TRUE(list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED));
  // Starting at -1 makes the search include item 0, so the answer 1 also shows that the first item
  // is not selected.
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
  EXPECT_EQ(list.SetImageList(&images, LVSIL_SMALL), nullptr);
  images.DeleteImageList();
  // Once the image list is deleted, the object can no longer be found through its handle, the
  // reverse of the check made after Create.
  EXPECT_EQ(CImageList::FromHandlePermanent(images), nullptr);
}

// A record is a run of 16-bit words: version, button width, button height, item count, then one id
// for each item. An id of 0 is kept in its place, as the expected list shows.
TEST(ToolBarResources, OnlyWholeRecordsOfVersionOneAreRead) {
  const uint16_t good[] = {1, 16, 15, 3, 100, 0, 101};
  SIZE image{};
  std::vector<UINT> ids;
  ASSERT_TRUE(QvReadToolBarResource(good, sizeof good, &image, &ids));
  EXPECT_EQ(image.cx, 16);
  EXPECT_EQ(image.cy, 15);
  EXPECT_EQ(ids, (std::vector<UINT>{100, 0, 101}));
  const uint16_t version2[] = {2, 16, 15, 0};
  const uint16_t noSize[] = {1, 0, 15, 0};
  // Twelve bytes hold the four header words and two ids while the count says three. The record is
  // refused as a whole, not read in part.
  EXPECT_FALSE(QvReadToolBarResource(good, sizeof good - 2, &image, &ids));  // one id short
  // Here the size is valid and the count is 0, so only the version can cause the refusal. In the
  // next record only the zero width can.
  EXPECT_FALSE(QvReadToolBarResource(version2, sizeof version2, &image, &ids));
  EXPECT_FALSE(QvReadToolBarResource(noSize, sizeof noSize, &image, &ids));
  EXPECT_FALSE(QvReadToolBarResource(nullptr, 0, &image, &ids));
}

// The same bar is updated three ways: through the rebar, directly, and by the idle message. The
// target and the disable flag differ between them, and each pass starts from the button states the
// last one left.
TEST_F(FrameworkCtrls, ToolBarButtonsTakeTheirStatesFromTheTargetAtIdleTime) {
  CReBar rebar;
  ASSERT_TRUE(rebar.Create(&parent));
  CToolBar bar;
  ASSERT_TRUE(bar.CreateEx(&rebar, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP | CBRS_TOOLTIPS));
  // Only the CBRS_ bits come back; the window styles passed in the same argument are left out.
  EXPECT_EQ(bar.GetBarStyle(), CBRS_ALIGN_TOP | CBRS_TOOLTIPS);
  // No id was passed to CreateEx, so the bar takes the default one.
  EXPECT_EQ(bar.GetDlgCtrlID(), static_cast<int>(AFX_IDW_TOOLBAR));
  // The 0 makes a separator, which takes up an index like a button. Hence the count of 4, with 302
  // at index 2 and 303 at index 3.
  const UINT ids[] = {301, 0, 302, 303};
  ASSERT_TRUE(bar.SetButtons(ids, 4));
  EXPECT_EQ(bar.GetCount(), 4);
  EXPECT_EQ(bar.CommandToIndex(302), 2);
  EXPECT_EQ(bar.GetItemID(3), 303u);
  EXPECT_TRUE(rebar.AddBar(&bar));
  EXPECT_EQ(rebar.GetBandCount(), 1u);
  // Updated against the parent: 301 by its state handler, 302 stays enabled (it has a command
  // handler), 303 has neither and is disabled.
  rebar.OnUpdateCmdUI(&parent, TRUE);
  // The rebar handed the pass on to the bar in its band with the same target, and the 301 handler
  // ran exactly once.
  EXPECT_EQ(parent.updates, 1);
  EXPECT_FALSE(bar.SendMessage(TB_ISBUTTONENABLED, 301));
  EXPECT_TRUE(bar.SendMessage(TB_ISBUTTONCHECKED, 301));
  EXPECT_TRUE(bar.SendMessage(TB_ISBUTTONENABLED, 302));
  EXPECT_FALSE(bar.SendMessage(TB_ISBUTTONENABLED, 303));
  // Without bDisableIfNoHndler, buttons without handlers keep their state.
  bar.SendMessage(TB_ENABLEBUTTON, 303, MAKELONG(TRUE, 0));
  // This pass also runs the 301 handler again, which brings the count to 2 for the check further
  // down.
  bar.OnUpdateCmdUI(&parent, FALSE);
  EXPECT_TRUE(bar.SendMessage(TB_ISBUTTONENABLED, 303));
  // A delayed show happens at the next idle update, which then updates the buttons.
  bar.ShowWindow(SW_HIDE);
  // Only notes the request; the window stays hidden until the idle message arrives.
  bar.DelayShow(TRUE);
  EXPECT_FALSE(bar.IsWindowVisible());
  // The wParam is the disable flag, so this pass turns off buttons that have no handler in its
  // target.
  bar.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
  EXPECT_TRUE(bar.IsWindowVisible());
  // ...against the bar's own parent, the rebar, which handles none of the commands.
  EXPECT_EQ(parent.updates, 2);
  // 302 was enabled as long as CTarget was the target. The rebar has no handler for it, so the
  // same button now goes off, and the unchanged count of 2 shows that CTarget was not asked.
  EXPECT_FALSE(bar.SendMessage(TB_ISBUTTONENABLED, 302));
}

}  // namespace
