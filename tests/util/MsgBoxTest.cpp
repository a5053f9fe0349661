// Formatted message boxes: the text, its length limit, the box type, the answer, and formats
// taken from the resource module.
#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include "util/MsgBox.h"

namespace {

class MsgBox : public ::testing::Test {
 protected:
  void SetUp() override { QvClearMessageBoxLog(); }
  void TearDown() override {
    QvScriptMessageBoxAnswers({});
    AfxSetResourceHandle(nullptr);
  }
  static QvMessageBoxRecord Last() {
    auto log = QvMessageBoxLog();
    EXPECT_FALSE(log.empty());
    return log.empty() ? QvMessageBoxRecord{} : log.back();
  }
};

TEST_F(MsgBox, FormatsTheTextAndShowsTheType) {
  EXPECT_EQ(CtlMsgBox(u"%s has %d labels", u"Shipping", 12), IDOK);
  EXPECT_EQ(Last().text, u"Shipping has 12 labels");
  EXPECT_EQ(Last().type, MB_OK);

  QvScriptMessageBoxAnswers({IDNO});
  EXPECT_EQ(CtlMsgBoxType(MB_YESNO | MB_ICONQUESTION, u"Delete %s?", u"LOGO"), IDNO);
  EXPECT_EQ(Last().text, u"Delete LOGO?");
  EXPECT_EQ(Last().type, MB_YESNO | MB_ICONQUESTION);

  // At most 1023 characters are shown.
  const CStringW longText(u'x', 3000);
  CtlMsgBox(u"%s!", longText.GetString());
  EXPECT_EQ(Last().text, std::u16string(1023, u'x'));
}

TEST_F(MsgBox, FormatsFromTheResourceModule) {
  HMODULE resources = LoadLibraryW(QvPathFromLinux(qvtest::DriverDir() + "/qvR_LM11.DLL"));
  ASSERT_NE(resources, nullptr);
  AfxSetResourceHandle(resources);
  CStringW format;
  ASSERT_TRUE(format.LoadString(524));  // "Profile %d"
  CtlMsgBoxId(524, 7);
  EXPECT_EQ(CStringW(Last().text), CStringW(QvFormat(format, 7).c_str()));
  QvScriptMessageBoxAnswers({IDCANCEL});
  EXPECT_EQ(CtlMsgBoxTypeId(MB_OKCANCEL, 524, 8), IDCANCEL);
  EXPECT_EQ(Last().type, MB_OKCANCEL);
  // A format that is not there shows an empty box rather than nothing.
  CtlMsgBoxId(0xFFF1, 1);
  EXPECT_EQ(Last().text, u"");
  AfxSetResourceHandle(nullptr);
  FreeLibrary(resources);
}

}  // namespace
