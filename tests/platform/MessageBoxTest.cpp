// Message boxes: default answers by button set and default button, scripted answers, the log,
// a replacement sink, and the stderr mirror.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Win.h"

namespace {

// Drives MessageBoxW without a screen and checks the answer it returns, the record it logs and the
// line it may print. An answer comes from a replacement sink, from a scripted list, or else from
// the default button that the type flags select. The log, script, sink and environment variable
// outlive a single test, so the fixture resets them around each one.
class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QvClearMessageBoxLog();
    QvScriptMessageBoxAnswers({});
    unsetenv("QV_MESSAGEBOX_STDERR");
  }
  void TearDown() override {
    // ReplacementSinkAnswers installs a local object, and a failed ASSERT could leave that test
    // early, so the pointer is dropped here as well.
    QvSetMessageBoxSink(nullptr);
    unsetenv("QV_MESSAGEBOX_STDERR");
  }
};

TEST_F(MessageBoxTest, HeadlessAnswerIsTheDefaultButton) {
  struct Case {
    UINT type;
    int answer;
  } cases[] = {
      {MB_OK, IDOK},
      {MB_OK | MB_ICONERROR, IDOK},
      {MB_OKCANCEL, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_YESNO | MB_ICONQUESTION, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
      {MB_RETRYCANCEL | MB_DEFBUTTON3, IDRETRY},  // no third button: the first
      {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, IDCONTINUE},
      {MB_OK | MB_DEFBUTTON4, IDOK},
  };
  // The default-button flag picks by position: for MB_YESNOCANCEL, MB_DEFBUTTON3 selects the third
  // button, so the answer is IDCANCEL.
  for (const Case& c : cases) EXPECT_EQ(MessageBoxW(nullptr, u"text", u"caption", c.type), c.answer) << c.type;
  EXPECT_EQ(QvMessageBoxLog().size(), std::size(cases));
}

TEST_F(MessageBoxTest, LogsEveryBoxAndUsesScriptedAnswersFirst) {
  // Two answers for three boxes: the last box must fall back to its own default, the second button
  // of Yes/No.
  QvScriptMessageBoxAnswers({IDNO, IDCANCEL});
  HWND owner = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1234));
  EXPECT_EQ(MessageBoxW(owner, u"Save?", u"qvDriver", MB_YESNOCANCEL), IDNO);
  EXPECT_EQ(MessageBoxW(nullptr, u"Really?", nullptr, MB_OKCANCEL), IDCANCEL);
  EXPECT_EQ(MessageBoxW(nullptr, nullptr, u"Done", MB_YESNO | MB_DEFBUTTON2), IDNO);  // script used up

  std::vector<QvMessageBoxRecord> log = QvMessageBoxLog();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].owner, owner);
  EXPECT_EQ(log[0].text, u"Save?");
  EXPECT_EQ(log[0].caption, u"qvDriver");
  EXPECT_EQ(log[0].type, MB_YESNOCANCEL);
  EXPECT_EQ(log[0].answer, IDNO);
  EXPECT_EQ(log[1].caption, u"Error");  // the platform's caption when none is given
  EXPECT_EQ(log[2].text, u"");

  QvClearMessageBoxLog();
  EXPECT_TRUE(QvMessageBoxLog().empty());
}

TEST_F(MessageBoxTest, ReplacementSinkAnswers) {
  struct Sink : QvMessageBoxSink {
    int Show(HWND, LPCWSTR text, LPCWSTR caption, UINT type) override {
      seen = std::u16string(caption) + u": " + text;
      // IDNO differs from the default answer to MB_YESNO, so the result shows that the sink
      // replied. The same call gives IDYES once the sink is removed.
      return type == MB_YESNO ? IDNO : IDOK;
    }
    std::u16string seen;
  } sink;
  EXPECT_EQ(QvSetMessageBoxSink(&sink), nullptr);
  EXPECT_EQ(MessageBoxW(nullptr, u"Continue?", u"wamu Driver", MB_YESNO), IDNO);
  EXPECT_EQ(sink.seen, u"wamu Driver: Continue?");
  EXPECT_EQ(QvSetMessageBoxSink(nullptr), &sink);
  EXPECT_EQ(MessageBoxW(nullptr, u"Continue?", u"wamu Driver", MB_YESNO), IDYES);
  ASSERT_EQ(QvMessageBoxLog().size(), 2u);
  EXPECT_EQ(QvMessageBoxLog()[0].answer, IDNO);
}

TEST_F(MessageBoxTest, UnknownButtonTypeFails) {
  SetLastError(0);
  // The button sets run from 0 to 6, so 7 names none. The call returns 0 and leaves no record.
  EXPECT_EQ(MessageBoxW(nullptr, u"x", u"y", 7), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(QvMessageBoxLog().empty());
}

TEST_F(MessageBoxTest, MirrorsToStderrOnlyWhenAsked) {
  ::testing::internal::CaptureStderr();
  MessageBoxW(nullptr, u"quiet", u"c", MB_OK);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  // Set after a quiet box has already been shown, so the variable must take effect in a running
  // process.
  setenv("QV_MESSAGEBOX_STDERR", "1", 1);
  ::testing::internal::CaptureStderr();
  MessageBoxW(nullptr, u"Internal Printer Driver Error\nVersion Stamp Mismatch", u"wamu Driver", MB_OK);
  std::string line = ::testing::internal::GetCapturedStderr();
  // The line break in the text becomes a space, which keeps each box on one line of output.
  EXPECT_EQ(line,
            "message box [wamu Driver] Internal Printer Driver Error Version Stamp Mismatch (type 0x0, answer 1)\n");
}

}  // namespace
