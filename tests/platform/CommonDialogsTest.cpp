// The headless standard dialogs and help: what callers pass is recorded, scripted answers come
// back in the platform's fields, and with no script each answers as its Cancel.
#include <gtest/gtest.h>

#include "platform/Win.h"

namespace {

TEST(StandardDialogs, FileDialogsAnswerFromTheScript) {
  QvClearStandardDialogLog();
  WCHAR file[MAX_PATH] = u"start.dat";
  WCHAR title[32];
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFilter = u"Pictures\0*.bmp\0All\0*.*\0";
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrFileTitle = title;
  ofn.nMaxFileTitle = 32;
  ofn.lpstrTitle = u"Open picture";
  QvDialogAnswer pick;
  pick.ok = true;
  pick.path = u"C:\\labels\\logo.bmp";
  pick.filterIndex = 2;
  QvScriptStandardDialogs({pick, QvDialogAnswer{}});
  ASSERT_TRUE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(std::u16string(file), u"C:\\labels\\logo.bmp");
  EXPECT_EQ(std::u16string(title), u"logo.bmp");
  EXPECT_EQ(ofn.nFileOffset, 10);
  EXPECT_EQ(ofn.nFileExtension, 15);
  EXPECT_EQ(ofn.nFilterIndex, 2u);
  EXPECT_FALSE(GetSaveFileNameW(&ofn));  // the scripted Cancel
  EXPECT_FALSE(GetSaveFileNameW(&ofn));  // nothing left: Cancel
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  auto log = QvStandardDialogLog();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_STREQ(log[0].kind, "open");
  EXPECT_EQ(log[0].filter, u"Pictures|*.bmp|All|*.*");
  EXPECT_EQ(log[0].initialFile, u"start.dat");
  EXPECT_TRUE(log[0].answeredOk);
  EXPECT_STREQ(log[1].kind, "save");
  // A buffer too small for the answer.
  WCHAR small[4] = u"";
  ofn.lpstrFile = small;
  ofn.nMaxFile = 4;
  QvScriptStandardDialogs({pick});
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
  EXPECT_EQ(small[0], 19);
  ofn.lStructSize = 8;
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
}

TEST(StandardDialogs, FontAndColourChoosers) {
  LOGFONTW lf{};
  CHOOSEFONTW cf{};
  cf.lStructSize = sizeof cf;
  cf.lpLogFont = &lf;
  cf.Flags = CF_SCREENFONTS | CF_EFFECTS;
  QvDialogAnswer font;
  font.ok = true;
  font.font.lfHeight = -16;
  std::u16string face = u"Liberation Sans";
  std::copy(face.begin(), face.end(), font.font.lfFaceName);
  font.pointSize = 120;
  font.color = RGB(1, 2, 3);
  QvDialogAnswer color;
  color.ok = true;
  color.color = RGB(9, 8, 7);
  QvScriptStandardDialogs({font, color});
  ASSERT_TRUE(ChooseFontW(&cf));
  EXPECT_EQ(lf.lfHeight, -16);
  EXPECT_EQ(cf.iPointSize, 120);
  EXPECT_EQ(cf.rgbColors, RGB(1, 2, 3));
  CHOOSECOLORW cc{};
  cc.lStructSize = sizeof cc;
  ASSERT_TRUE(ChooseColorW(&cc));
  EXPECT_EQ(cc.rgbResult, RGB(9, 8, 7));
  EXPECT_FALSE(ChooseColorW(&cc));
}

TEST(StandardDialogs, HelpIsRecordedWithItsIdPairs) {
  QvClearHelpLog();
  const DWORD pairs[] = {101, 5001, 102, 5002, 0, 0};
  ASSERT_TRUE(WinHelpW(nullptr, u"driver.hlp", HELP_CONTEXTMENU, reinterpret_cast<ULONG_PTR>(pairs)));
  ASSERT_TRUE(WinHelpW(nullptr, u"driver.hlp", HELP_CONTEXT, 77));
  EXPECT_FALSE(WinHelpW(nullptr, nullptr, HELP_CONTEXT, 1));
  auto log = QvHelpLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].pairs, (std::vector<std::pair<DWORD, DWORD>>{{101, 5001}, {102, 5002}}));
  EXPECT_EQ(log[1].command, HELP_CONTEXT);
  EXPECT_EQ(log[1].data, 77u);
  EXPECT_TRUE(log[1].pairs.empty());
}

}  // namespace
