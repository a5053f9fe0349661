// How the scroll bars and common controls look in their states: a window of them is rendered
// and a few pixels of each are checked (fill of a progress bar, the thumb of an enabled and a
// disabled bar, the selection of a focused and an unfocused tree, a pushed arrow); the picture
// goes to the build's output folder for people to look at.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/Win.h"
#include "tests/support/TestSupport.h"

namespace {

class Painting : public ::testing::Test {
 protected:
  void SetUp() override {
    top_ = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 420, 260, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(top_);
    SetActiveWindow(top_);
  }
  void TearDown() override { DestroyWindow(top_); }
  HWND Child(LPCWSTR cls, DWORD style, int x, int y, int cx, int cy, int id) {
    return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, top_,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }
  void Render() {
    ASSERT_TRUE(QvRenderWindow(top_, dir_.File("states.png").c_str()));
    surface_ = QvWindowSurface(top_);
  }
  // A pixel of a child's client area in the last picture.
  COLORREF At(HWND child, int x, int y) {
    POINT p{x, y};
    ClientToScreen(child, &p);
    RECT r{};
    GetWindowRect(top_, &r);
    return surface_->Get(p.x - r.left, p.y - r.top);
  }
  HWND top_ = nullptr;
  qvtest::TempDir dir_;
  std::shared_ptr<QvSurface> surface_;
};

TEST_F(Painting, ControlsShowTheirStates) {
  HWND progress = Child(PROGRESS_CLASSW, PBS_SMOOTH, 10, 10, 102, 12, 1);
  SendMessageW(progress, PBM_SETPOS, 50, 0);
  HWND on = Child(WC_SCROLLBARW, SBS_HORZ, 10, 30, 150, 16, 2);
  HWND off = Child(WC_SCROLLBARW, SBS_HORZ, 10, 50, 150, 16, 3);
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 99, 10, 0, 0};
  SetScrollInfo(on, SB_CTL, &si, TRUE);
  SetScrollInfo(off, SB_CTL, &si, TRUE);
  EnableWindow(off, FALSE);
  HWND track = Child(TRACKBAR_CLASSW, TBS_AUTOTICKS, 10, 70, 150, 30, 4);
  HWND trackOff = Child(TRACKBAR_CLASSW, TBS_AUTOTICKS, 10, 100, 150, 30, 5);
  SendMessageW(track, TBM_SETTICFREQ, 10, 0);
  EnableWindow(trackOff, FALSE);
  HWND spin = Child(UPDOWN_CLASSW, 0, 170, 10, 16, 24, 6);
  SendMessageW(spin, UDM_SETRANGE32, 0, 10);
  HWND tree = Child(WC_TREEVIEWW, TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT, 200, 10, 200, 120, 7);
  TVINSERTSTRUCTW is{};
  is.hParent = TVI_ROOT;
  is.hInsertAfter = TVI_LAST;
  is.item.mask = TVIF_TEXT;
  is.item.pszText = const_cast<LPWSTR>(u"Selected item");
  auto item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&is)));
  SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
  SetFocus(tree);
  RECT label{};
  *reinterpret_cast<HTREEITEM*>(&label) = item;
  ASSERT_TRUE(SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&label)));
  Render();

  // The smooth bar is filled half way, in the selection colour, inside its frame.
  EXPECT_EQ(At(progress, 20, 6), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(At(progress, 80, 6), GetSysColor(COLOR_BTNFACE));
  // The enabled bar shows its thumb at the left end of the shaft; the disabled one has none.
  EXPECT_EQ(At(on, 16 + 6, 8), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(At(off, 16 + 6, 8), GetSysColor(COLOR_SCROLLBAR));
  EXPECT_EQ(At(on, 100, 8), GetSysColor(COLOR_SCROLLBAR));
  // The thumb of a disabled trackbar is greyed; the focused tree's selection is highlighted.
  RECT thumb{};
  SendMessageW(track, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  EXPECT_EQ(At(track, (thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(At(trackOff, (thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2), GetSysColor(COLOR_3DLIGHT));
  EXPECT_EQ(At(tree, label.right - 2, label.top + 2), GetSysColor(COLOR_HIGHLIGHT));
  // Without the focus (and without TVS_SHOWSELALWAYS) the selection is not shown.
  SetFocus(track);
  Render();
  EXPECT_EQ(At(tree, label.right - 2, label.top + 2), GetSysColor(COLOR_WINDOW));
  // A held arrow of the up-down control is drawn pushed: its face differs from the released one.
  const COLORREF released = At(spin, 1, 1);
  SendMessageW(spin, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 3));
  Render();
  EXPECT_NE(At(spin, 1, 1), released);
  SendMessageW(spin, WM_LBUTTONUP, 0, MAKELPARAM(8, 3));
  // People look at it.
  const std::string out = std::string(QV_BINARY_DIR) + "/out";
  std::filesystem::create_directories(out);
  qvtest::WriteFile(out + "/common-controls.png", qvtest::ReadFile(dir_.File("states.png")));
}

TEST_F(Painting, ImagesOfATreeComeFromItsImageListThroughTheParent) {
  HWND tree = Child(WC_TREEVIEWW, 0, 10, 10, 200, 100, 1);
  HIMAGELIST images = ImageList_Create(8, 8, ILC_COLOR32, 1, 1);
  std::vector<uint32_t> red(64, QvPixelOf(RGB(255, 0, 0)));
  HBITMAP bitmap = CreateBitmap(8, 8, 1, 32, red.data());
  ImageList_Add(images, bitmap, nullptr);
  SendMessageW(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images));
  TVINSERTSTRUCTW is{};
  is.hParent = TVI_ROOT;
  is.hInsertAfter = TVI_LAST;
  is.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  is.item.pszText = const_cast<LPWSTR>(u"With a picture");
  auto item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&is)));
  RECT row{};
  *reinterpret_cast<HTREEITEM*>(&row) = item;
  SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&row));
  Render();
  // The image sits just left of the text.
  EXPECT_EQ(At(tree, row.left - 6, (row.top + row.bottom) / 2), RGB(255, 0, 0));
  SendMessageW(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, 0);
  ImageList_Destroy(images);
  DeleteObject(bitmap);
}

}  // namespace
