// The format-mode prompts as windows where a desktop is present: the mode they open with, the
// radios of the model's modes, the name rules of the multi prompt and its messages, the hidden
// Cancel and the caption's close box; and, without a desktop, the prompt service's answer with
// no window made.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dialogs/AskFormatModeDlg.h"
#include "driver/DrvPrivateDevMode.h"
#include "driver/ModelDescriptor.h"
#include "driver/PrnProp.h"
#include "platform/ui/Desktop.h"
#include "resources/ResourceIds.h"
#include "tests/controls/CtlItemTestWindows.h"
#include "tests/controls/CtlTestWindows.h"
#include "tests/ui/DrvTestDevice.h"

namespace {

const int kAllModes[] = {0, 1, 2, 3, 4};
const int kOnlyThree[] = {3};

// The radio of a mode (0 to 3).
constexpr int ModeRadio(int mode) { return IDC_FORMAT_MODE_FIRST + mode; }

class FormatPrompts : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(resources.Ok());
    QvClearMessageBoxLog();
    QvClearPromptLog();
    QvSetDesktopPresent(true);
    auto& modes = dev.pModel->FormatModes;
    modes.nCount = 5;
    modes.pList = kAllModes;
    modes.nDefault = 4;
    dev.pModel->nFormatSlots = 4;
  }
  void TearDown() override {
    QvSetDesktopPresent(false);
    QvClearIdleScript();
  }
  void AddFormat(const char16_t* name) {
    SPrnFormat f{};
    f.nFlags = 1;
    f.nId = dev.pPrnProp->Formats.GetSize() + 1;
    for (int i = 0; name[i]; ++i) f.szName[i] = name[i];
    dev.pPrnProp->Formats.AddRecord(f);
  }
  static void Click(CWnd* dlg, int id) { dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  // The user picks the radio of a mode; the dialog reloads on its notice.
  static void PickMode(CWnd* dlg, int mode) {
    dlg->GetDlgItem(ModeRadio(mode))->SendMessage(BM_CLICK);
    QvPumpMessages();
  }
  static CStringW Text(CWnd* w) {
    CStringW t;
    w->GetWindowText(t);
    return t;
  }
  static void Picture(CWnd* w, const char* name) {
    if (const char* d = std::getenv("QV_UI_PICTURES")) QvRenderWindow(w->m_hWnd, (std::string(d) + "/" + name).c_str());
  }

  qvtest::ResourceModule resources;
  uitest::CRecordingDev dev;
};

TEST_F(FormatPrompts, TheMultiPromptFollowsTheStoredFormatsAndChecksTheName) {
  CDrvAskMultiFormatModeDlg dlg(&dev, GetDesktopWindow());
  CStringW afterTyped;
  QvScriptIdle([&] {
    EXPECT_EQ(dlg.nMode, 0);  // the model's default asks: the first mode of its list
    EXPECT_FALSE(dlg.GetDlgItem(IDCANCEL)->IsWindowVisible());
    EXPECT_FALSE(dlg.GetDlgItem(ModeRadio(1))->IsWindowEnabled());  // no stored format to recall
    EXPECT_FALSE(dlg.GetDlgItem(IDC_FORMAT_NAME)->IsWindowEnabled());
    EXPECT_FALSE(dlg.GetDlgItem(IDC_FORMAT_LIST)->IsWindowEnabled());
    PickMode(&dlg, 2);
    EXPECT_TRUE(dlg.GetDlgItem(IDC_FORMAT_NAME)->IsWindowEnabled());
    EXPECT_TRUE(dlg.GetDlgItem(IDC_FORMAT_LIST)->IsWindowEnabled());
    // Mode 2 without a name is refused; so is a name of 32 characters; 31 are taken.
    Click(&dlg, IDOK);
    dlg.GetDlgItem(IDC_FORMAT_NAME)->SetWindowText(std::u16string(32, u'x').c_str());
    Click(&dlg, IDOK);
    dlg.GetDlgItem(IDC_FORMAT_NAME)->SetWindowText(std::u16string(31, u'x').c_str());
    Picture(&dlg, "ask-multi-format-mode.png");
    Click(&dlg, IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.nMode, 2);
  EXPECT_EQ(dlg.strName, CStringW(std::u16string(31, u'x').c_str()));
  const auto messages = QvMessageBoxLog();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].caption, u"Stored Format");
  EXPECT_NE(messages[0].text.find(u"Enter the name"), std::u16string::npos);
  EXPECT_NE(messages[1].text.find(u"31"), std::u16string::npos);
  EXPECT_TRUE(QvPromptLog().empty());  // a window, not the prompt service
}

TEST_F(FormatPrompts, RecallTakesAStoredNameAndTheCloseBoxCancels) {
  AddFormat(u"Shelf");
  AddFormat(u"Box");
  const char16_t typed[] = u"box";
  for (size_t i = 0; typed[i]; ++i) DevModePrivate(dev.pDevMode.get())->szFormatName[i] = typed[i];
  CDrvAskMultiFormatModeDlg dlg(&dev, GetDesktopWindow());
  QvScriptIdle([&] {
    EXPECT_EQ(dlg.formatList.GetCurSel(), 0);  // Box: the rows are sorted
    EXPECT_TRUE(dlg.GetDlgItem(ModeRadio(1))->IsWindowEnabled());
    PickMode(&dlg, 1);
    EXPECT_EQ(Text(dlg.GetDlgItem(IDC_FORMAT_NAME)), CStringW(u"Box"));  // "box" names no format: the selection's
    dlg.formatList.SetCurSel(1);
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_FORMAT_LIST, LBN_SELCHANGE),
                    reinterpret_cast<LPARAM>(dlg.formatList.m_hWnd));
    QvPumpMessages();
    EXPECT_EQ(Text(dlg.GetDlgItem(IDC_FORMAT_NAME)), CStringW(u"Shelf"));
    dlg.SendMessage(WM_CLOSE);  // the caption's close box
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(FormatPrompts, TheSinglePromptHasOneRadioPerModeOfTheModel) {
  dev.pModel->nFormatSlots = 1;
  {
    CDrvAskSingleFormatModeDlg dlg(&dev, GetDesktopWindow());
    QvScriptIdle([&] {
      for (int id = ModeRadio(0); id <= ModeRadio(3); ++id) EXPECT_TRUE(dlg.GetDlgItem(id)) << id;
      EXPECT_TRUE(dlg.radios[0].GetCheck());  // the default asks: the first mode of the list
      Picture(&dlg, "ask-single-format-mode.png");
      PickMode(&dlg, 3);
      Click(&dlg, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.nMode, 3);
  }
  dev.pModel->FormatModes.nCount = 1;
  dev.pModel->FormatModes.pList = kOnlyThree;
  dev.pModel->FormatModes.nDefault = 3;
  CDrvAskSingleFormatModeDlg dlg(&dev, GetDesktopWindow());
  QvScriptIdle([&] {
    for (int id = ModeRadio(0); id <= ModeRadio(2); ++id) EXPECT_EQ(dlg.GetDlgItem(id), nullptr) << id;
    ASSERT_TRUE(dlg.GetDlgItem(ModeRadio(3)));
    EXPECT_EQ(ctltest::DluRect(dlg.GetDlgItem(IDC_FORMAT_MODE_GROUP)).bottom,
              ctltest::DluRect(dlg.GetDlgItem(ModeRadio(3))).bottom + 7);
    EXPECT_FALSE(dlg.GetDlgItem(IDCANCEL)->IsWindowVisible());
    Click(&dlg, IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.nMode, 3);
}

// The radios of the single prompt form one group, begun by the first radio made: the first
// mode's radio always begins one, the second's and the third's only when no radio stands before
// them, the fourth's never.
TEST_F(FormatPrompts, TheSinglePromptsRadiosAreOneGroupBegunByTheFirst) {
  struct SCase {
    std::vector<int> modes;
    std::vector<int> groupStarts;  // the radio ids that carry WS_GROUP
  };
  const SCase cases[] = {{{0, 1, 2, 3}, {ModeRadio(0)}}, {{1, 2, 3}, {ModeRadio(1)}}, {{2, 3}, {ModeRadio(2)}},
                         {{3}, {}},                       {{0, 2}, {ModeRadio(0)}},    {{1, 3}, {ModeRadio(1)}}};
  dev.pModel->nFormatSlots = 1;
  for (const SCase& c : cases) {
    dev.pModel->FormatModes.nCount = static_cast<int32_t>(c.modes.size());
    dev.pModel->FormatModes.pList = c.modes.data();
    dev.pModel->FormatModes.nDefault = c.modes[0];
    CDrvAskSingleFormatModeDlg dlg(&dev, GetDesktopWindow());
    std::vector<int> starts;
    QvScriptIdle([&] {
      for (int id = ModeRadio(0); id <= ModeRadio(3); ++id)
        if (CWnd* radio = dlg.GetDlgItem(id); radio && (radio->GetStyle() & WS_GROUP)) starts.push_back(id);
      Click(&dlg, IDCANCEL);
    });
    dlg.DoModal();
    EXPECT_EQ(starts, c.groupStarts) << c.modes.size() << " modes from " << c.modes[0];
  }
}

TEST_F(FormatPrompts, WithoutADesktopThePromptServiceAnswersAndNoWindowIsMade) {
  QvSetDesktopPresent(false);
  bool windowShown = false;
  QvScriptIdle([&] { windowShown = true; });
  CDrvAskMultiFormatModeDlg dlg(&dev, GetDesktopWindow());
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);  // nobody is there to answer
  EXPECT_FALSE(windowShown);
  EXPECT_FALSE(dlg.m_hWnd);
  ASSERT_EQ(QvPromptLog().size(), 1u);
  EXPECT_EQ(QvPromptLog()[0].strName, kAskMultiFormatModePrompt);
  QvScriptPromptAnswers({{IDOK, {{kPromptModeValue, u"3"}}}});
  CDrvAskSingleFormatModeDlg single(&dev, GetDesktopWindow());
  EXPECT_EQ(single.DoModal(), IDOK);
  EXPECT_EQ(single.nMode, 3);
}

}  // namespace
