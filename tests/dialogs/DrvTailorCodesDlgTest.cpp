// The tailor-code dialogs: the working copy that only OK gives back, the defaults, the
// profile-name prompt (a free name proposed, a taken one asked again, Cancel changing nothing),
// saving and loading profile files through the file dialogs, and the profile choice with its
// defaults row and the model's profiles only.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "dialogs/DrvTailorCodesDlg.h"
#include "dialogs/SelectProfileDlg.h"
#include "platform/ui/CommonDialogs.h"
#include "resources/ResourceIds.h"
#include "tests/dialogs/DialogSteps.h"
#include "tests/controls/CtlItemTestWindows.h"
#include "tests/controls/CtlTestWindows.h"
#include "tests/ui/DrvTestDevice.h"

namespace fs = std::filesystem;

namespace {

using dlgtest::Click;
using dlgtest::Picture;
using dlgtest::Text;
using dlgtest::Type;

constexpr int kTexts = 724;  // a string list of more than three parts

class TailorCodeDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(resources.Ok());
    ASSERT_TRUE(host.Make(500, 300));
    QvClearMessageBoxLog();
    QvClearStandardDialogLog();
    dir = fs::temp_directory_path() / ("qv-tailor-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    dev.pPrnProp->TailorCodes.AddRecord(SPrnTailorCode{u"Cut", kTexts, 1});
    dev.pPrnProp->TailorCodes.AddRecord(SPrnTailorCode{u"Feed", kTexts, 0});
  }
  void TearDown() override {
    QvClearIdleScript();
    QvScriptStandardDialogs({});
    host.DestroyWindow();
    fs::remove_all(dir);
  }
  CStringW Folder() const { return QvPathFromLinux(dir.string() + "/"); }
  CStringW File(const std::string& name) const { return QvPathFromLinux((dir / name).string()); }
  // A profile of the device's model named `name` with the codes' states as they are now.
  void WriteProfile(const std::string& file, const char16_t* name, int cut, int feed) {
    CPrnTailorCodes codes;
    codes = dev.pPrnProp->TailorCodes;
    codes.GetAt(0)->bEnabled = cut;
    codes.GetAt(1)->bEnabled = feed;
    codes.strProfileName = name;
    ASSERT_TRUE(dev.ExportTailorCodes(codes, File(file).GetString()));
  }
  static void ClickCheck(CListBox& list, int row) {
    RECT r{};
    list.SendMessage(LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
    // The check column begins after three columns of 30 percent and is its picture wide.
    const int x = r.left + MulDiv(r.right - r.left, 90, 100) + 6;
    list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, (r.top + r.bottom) / 2));
    list.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, (r.top + r.bottom) / 2));
  }

  qvtest::ResourceModule resources;
  ctltest::CHostDialog host;
  uitest::CRecordingDev dev;
  fs::path dir;
};

TEST_F(TailorCodeDialogs, ChecksAndDefaultsChangeTheWorkingCopyThatOnlyOkGivesBack) {
  for (int button : {IDCANCEL, IDOK}) {
    CDrvTailorCodesDlg dlg(&dev, &host);
    QvScriptIdle([&] {
      ASSERT_EQ(dlg.list.GetCount(), 2);
      EXPECT_EQ(dlg.list.GetItemData(1), 1u);
      ClickCheck(dlg.list, 0);  // Cut off
      EXPECT_EQ(dlg.m_copy.GetAt(0)->bEnabled, 0);
      Picture(&dlg, "tailor-codes.png");
      dlg.OnDefaults();  // every code on
      ClickCheck(dlg.list, 0);
      Click(&dlg, button);
    });
    EXPECT_EQ(dlg.DoModal(), button);
    const CPrnTailorCodes& codes = dev.pPrnProp->TailorCodes;
    EXPECT_EQ(codes.GetAt(0)->bEnabled, button == IDOK ? 0 : 1);
    EXPECT_EQ(codes.GetAt(1)->bEnabled, button == IDOK ? 1 : 0);
  }
}

TEST_F(TailorCodeDialogs, TheNamePromptProposesAFreeNameAndAsksAgainForATakenOne) {
  WriteProfile("zero.pcf", u"Profile 0", 1, 1);
  CDrvTailorCodesDlg dlg(&dev, &host);
  dlg.strFolder = Folder();
  dev.pPrnProp->TailorCodes.strProfileName = u"Before";
  CStringW proposed, again, retyped;
  BOOL first = TRUE, second = FALSE;
  CStringW name = u"unchanged";
  QvScriptIdle([&] { first = dlg.AskProfileName(name); });
  QvScriptIdle([&] {
    CWnd* prompt = CWnd::FromHandle(GetActiveWindow());
    proposed = Text(prompt, IDC_PROFILE_PROMPT_NAME);
    Picture(prompt, "tailor-profile-name.png");
    Click(prompt, IDCANCEL);
  });
  QvScriptIdle([&] { second = dlg.AskProfileName(name); });
  QvScriptIdle([&] {
    CWnd* prompt = CWnd::FromHandle(GetActiveWindow());
    Type(prompt, IDC_PROFILE_PROMPT_NAME, u"PROFILE 0");
    Click(prompt, IDOK);
  });
  QvScriptIdle([&] {
    CWnd* prompt = CWnd::FromHandle(GetActiveWindow());
    again = Text(prompt, IDC_PROFILE_PROMPT_TEXT);
    retyped = Text(prompt, IDC_PROFILE_PROMPT_NAME);
    Type(prompt, IDC_PROFILE_PROMPT_NAME, u"  Mine ");
    Click(prompt, IDOK);
  });
  QvScriptIdle([&] { Click(&dlg, IDCANCEL); });
  dlg.DoModal();
  EXPECT_EQ(proposed, CStringW(u"Profile 1"));
  EXPECT_FALSE(first);
  EXPECT_TRUE(second);
  EXPECT_EQ(again, CStringW(u"A profile of that name exists already. Enter another name:"));
  EXPECT_EQ(retyped, CStringW(u"PROFILE 0"));
  EXPECT_EQ(name, CStringW(u"Mine"));
  EXPECT_EQ(dlg.m_copy.strProfileName, CStringW(u"Before"));  // asking alone names nothing
}

TEST_F(TailorCodeDialogs, SavingWritesTheProfileUnderItsNameAndACancelChangesNothing) {
  CDrvTailorCodesDlg dlg(&dev, &host);
  dlg.strFolder = Folder();
  auto save = [&](bool promptOk, bool fileOk) {
    QvScriptIdle([&, fileOk] {
      QvDialogAnswer answer;
      answer.ok = fileOk;
      answer.path = File("mine").GetString();  // typed without its extension
      QvScriptStandardDialogs({answer});
      dlg.OnSaveProfile();
    });
    QvScriptIdle([&, promptOk] {
      CWnd* prompt = CWnd::FromHandle(GetActiveWindow());
      Type(prompt, IDC_PROFILE_PROMPT_NAME, u"Mine");
      Click(prompt, promptOk ? IDOK : IDCANCEL);
    });
  };
  save(false, true);   // the prompt cancelled: no file dialog, no name
  save(true, false);   // the file dialog cancelled: no file, no name
  QvScriptIdle([&] {
    EXPECT_EQ(dlg.m_copy.strProfileName, CStringW(u""));
    EXPECT_FALSE(fs::exists(dir / "mine.pcf"));
  });
  save(true, true);
  QvScriptIdle([&] { Click(&dlg, IDCANCEL); });
  dlg.DoModal();
  EXPECT_EQ(dlg.m_copy.strProfileName, CStringW(u"Mine"));
  ASSERT_TRUE(fs::exists(dir / "mine.pcf"));
  const auto log = QvStandardDialogLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_STREQ(log[1].kind, "save");
  EXPECT_EQ(log[1].defaultExt, u"pcf");
  EXPECT_EQ(log[1].flags & (OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
  EXPECT_EQ(log[1].initialFile, u"Tailor Codes.pcf");
  EXPECT_EQ(dlg.strLastPath, File("mine.pcf"));
  // Cancel of the dialog keeps the device's name; the file stays written.
  EXPECT_EQ(dev.pPrnProp->TailorCodes.strProfileName, CStringW(u""));
}

TEST_F(TailorCodeDialogs, ExportedCodesComeBackFromTheFileAndFromTheProfileList) {
  WriteProfile("off.pcf", u"All off", 0, 0);
  WriteProfile("feed.pcf", u"Feed only", 0, 1);
  CDrvTailorCodesDlg dlg(&dev, &host);
  dlg.strFolder = Folder();
  int rows = 0;
  CStringW defaultsRow, profileRow;
  QvScriptIdle([&] {
    QvDialogAnswer answer;
    answer.ok = true;
    answer.path = File("off.pcf").GetString();
    QvScriptStandardDialogs({answer});
    dlg.OnLoadFile();
    EXPECT_EQ(dlg.m_copy.GetAt(0)->bEnabled, 0);
    EXPECT_EQ(dlg.m_copy.GetAt(1)->bEnabled, 0);
    EXPECT_EQ(dlg.m_copy.strProfileName, CStringW(u"All off"));
    dlg.OnLoadProfile();
  });
  QvScriptIdle([&] {
    auto* choice = static_cast<CSelectProfileDlg*>(CWnd::FromHandle(GetActiveWindow()));
    rows = choice->list.GetCount();
    choice->list.GetText(0, defaultsRow);
    for (int i = 0; i < rows; ++i)
      if (static_cast<int>(choice->list.GetItemData(i)) >= 0 && choice->files[static_cast<int>(choice->list.GetItemData(i))].strProfileName == u"Feed only")
        choice->list.SetCurSel(i), choice->list.GetText(i, profileRow);
    choice->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PROFILE_LIST, LBN_SELCHANGE),
                        reinterpret_cast<LPARAM>(choice->list.m_hWnd));
    Picture(choice, "tailor-profile-choice.png");
    Click(choice, IDOK);
  });
  QvScriptIdle([&] { Click(&dlg, IDOK); });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(defaultsRow, CStringW(u"(Defaults: every code on)"));
  EXPECT_EQ(profileRow, CStringW(u"Feed only\tfeed.pcf"));
  EXPECT_EQ(dev.pPrnProp->TailorCodes.GetAt(0)->bEnabled, 0);
  EXPECT_EQ(dev.pPrnProp->TailorCodes.GetAt(1)->bEnabled, 1);
  EXPECT_EQ(dev.pPrnProp->TailorCodes.strProfileName, CStringW(u"Feed only"));
  EXPECT_EQ(dlg.strLastPath, File("feed.pcf"));
}

// Load profile with the defaults row chosen turns every code of the working copy on; the last
// path stays the one a file dialog chose, since no file was read.
TEST_F(TailorCodeDialogs, LoadProfileWithTheDefaultsRowTurnsEveryCodeOn) {
  WriteProfile("off.pcf", u"All off", 0, 0);
  CDrvTailorCodesDlg dlg(&dev, &host);
  dlg.strFolder = Folder();
  const CStringW lastPath = dlg.strLastPath;
  dev.pPrnProp->TailorCodes.GetAt(0)->bEnabled = 0;
  QvScriptIdle([&] { dlg.OnLoadProfile(); });
  QvScriptIdle([&] {
    auto* choice = static_cast<CSelectProfileDlg*>(CWnd::FromHandle(GetActiveWindow()));
    ASSERT_EQ(static_cast<int>(choice->list.GetItemData(0)), -1);
    choice->list.SetCurSel(0);
    choice->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PROFILE_LIST, LBN_SELCHANGE),
                        reinterpret_cast<LPARAM>(choice->list.m_hWnd));
    Click(choice, IDOK);
  });
  QvScriptIdle([&] { Click(&dlg, IDOK); });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dev.pPrnProp->TailorCodes.GetAt(0)->bEnabled, 1);
  EXPECT_EQ(dev.pPrnProp->TailorCodes.GetAt(1)->bEnabled, 1);
  EXPECT_EQ(dlg.strLastPath, lastPath);
}

TEST_F(TailorCodeDialogs, TheChoiceListsTheModelsProfilesOnlyAndDefaultsEnableEveryCode) {
  WriteProfile("mine.pcf", u"Mine", 0, 0);
  // Another model's profile and a file that is no profile are not listed.
  {
    CPrnTailorCodes other;
    char id[6] = {'Z', 'Z', '9', '9', '_', '_'};
    CFile file;
    ASSERT_TRUE(file.Open(File("other.pcf").GetString(), CFile::modeCreate | CFile::modeWrite));
    CArchive ar(&file, CArchive::store);
    other.strProfileName = u"Other";
    other.SerializeFile(ar, id);
    ar.Close();
  }
  FILE* junk = std::fopen((dir / "junk.pcf").c_str(), "wb");
  std::fputs("not a profile", junk);
  std::fclose(junk);
  for (bool chooseDefaults : {false, true}) {
    CSelectProfileDlg dlg(&dev, kTailorCodeFileHeader, kTailorCodeFilePattern, 532, &host);
    dlg.strFolder = Folder();
    int rows = 0, selected = -2;
    QvScriptIdle([&] {
      rows = dlg.list.GetCount();
      selected = dlg.list.GetCurSel();
      if (!chooseDefaults) {
        dlg.list.SetCurSel(1);
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PROFILE_LIST, LBN_SELCHANGE),
                        reinterpret_cast<LPARAM>(dlg.list.m_hWnd));
      }
      Click(&dlg, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(selected, 0);  // the defaults row at first
    EXPECT_EQ(dlg.nChosen, chooseDefaults ? -1 : 0);
    EXPECT_EQ(dlg.ChosenPath(), chooseDefaults ? CStringW() : File("mine.pcf"));
  }
  // With no profile at all only the defaults row is there.
  fs::remove_all(dir);
  fs::create_directories(dir);
  CSelectProfileDlg empty(&dev, kTailorCodeFileHeader, kTailorCodeFilePattern, 532, &host);
  empty.strFolder = Folder();
  int rows = 0;
  QvScriptIdle([&] {
    rows = empty.list.GetCount();
    Click(&empty, IDCANCEL);
  });
  EXPECT_EQ(empty.DoModal(), IDCANCEL);
  EXPECT_EQ(rows, 1);
}

// A profile whose name (another program wrote the file) holds a line feed or a tab shows whole
// in its own column, the character as an escape, and its file's name stays in the next.
TEST_F(TailorCodeDialogs, AProfileNameWithATabShowsWholeInItsColumn) {
  WriteProfile("tab.pcf", u"Two\nLines\tTab", 0, 1);
  CSelectProfileDlg dlg(&dev, kTailorCodeFileHeader, kTailorCodeFilePattern, 532, &host);
  dlg.strFolder = Folder();
  CStringW row;
  QvScriptIdle([&] {
    for (int i = 0; i < dlg.list.GetCount(); ++i)
      if (static_cast<int>(dlg.list.GetItemData(i)) >= 0) dlg.list.GetText(i, row);
    Click(&dlg, IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(row.ToUtf8(), "Two\\nLines\\tTab\ttab.pcf");
}

}  // namespace
