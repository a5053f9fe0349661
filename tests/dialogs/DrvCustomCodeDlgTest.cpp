// The custom-code dialog: the tree of the five slots, the editing controls each kind of item
// shows, a code switched between text and file keeping its string, the open-file dialog of a
// code file, and OK handing the slots back while Cancel hands nothing.
#include <gtest/gtest.h>

#include <string>

#include "dialogs/DrvCustomCodeDlg.h"
#include "dialogs/DrvObjectDialogs.h"
#include "platform/ui/CommonDialogs.h"
#include "resources/ResourceIds.h"
#include "tests/dialogs/DialogSteps.h"
#include "tests/controls/CtlItemTestWindows.h"
#include "tests/controls/CtlTestWindows.h"
#include "tests/ui/DrvTestDevice.h"

namespace {

using dlgtest::Picture;
using dlgtest::Shown;
using dlgtest::Type;

class CustomCodes : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(resources.Ok());
    ASSERT_TRUE(host.Make(500, 400));
    QvClearStandardDialogLog();
  }
  void TearDown() override {
    QvClearIdleScript();
    QvScriptStandardDialogs({});
    host.DestroyWindow();
  }
  // The tree item of slot s (0-based) and child k (0 first code, 1 option, 2 second code), or the
  // slot's group for k = -1.
  static HTREEITEM Item(CDrvCustomCodeDlg& dlg, int s, int k) {
    HTREEITEM item = dlg.tree.GetChildItem(dlg.tree.GetRootItem());
    for (int i = 0; i < s && item; ++i) item = dlg.tree.GetNextSiblingItem(item);
    if (k < 0 || !item) return item;
    item = dlg.tree.GetChildItem(item);
    for (int i = 0; i < k && item; ++i) item = dlg.tree.GetNextSiblingItem(item);
    return item;
  }
  static void Select(CDrvCustomCodeDlg& dlg, HTREEITEM item) { dlg.tree.SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)); }
  // The editing controls shown: the option, the radios, the text edit, the file edit and browse.
  static std::string ShownControls(CWnd* dlg) {
    std::string s;
    for (int id : {IDC_CUSTOM_OPTION, IDC_CUSTOM_TEXT_FORM, IDC_CUSTOM_FILE_FORM, IDC_CUSTOM_TEXT, IDC_CUSTOM_FILE,
                   IDC_CUSTOM_BROWSE})
      s += Shown(dlg, id) ? '1' : '0';
    return s;
  }
  static void SetRadio(CDrvCustomCodeDlg& dlg, CButton& radio) {
    dlg.textRadio.SetCheck(&radio == &dlg.textRadio ? BST_CHECKED : BST_UNCHECKED);
    dlg.fileRadio.SetCheck(&radio == &dlg.fileRadio ? BST_CHECKED : BST_UNCHECKED);
    radio.SendMessage(WM_CTL_STORE, 0, 0);
    dlg.OnDataChanged(&radio);
  }

  qvtest::ResourceModule resources;
  ctltest::CHostDialog host;
  uitest::CRecordingDev dev;
};

TEST_F(CustomCodes, EachItemShowsWhatItEditsAndACodeKeepsItsStringAcrossItsForms) {
  CDrvCustomCodeDlg dlg(&dev, &host);
  std::string opened, root, group, option, code, file, again;
  CStringW fileShows, rootText;
  UINT items = 0;
  QvScriptIdle([&] {
    opened = ShownControls(&dlg);
    items = dlg.tree.GetCount();
    rootText = dlg.tree.GetItemText(dlg.tree.GetRootItem());
    Select(dlg, dlg.tree.GetRootItem());
    root = ShownControls(&dlg);
    Select(dlg, Item(dlg, 1, -1));
    group = ShownControls(&dlg);
    Select(dlg, Item(dlg, 1, 1));
    option = ShownControls(&dlg);
    Select(dlg, Item(dlg, 1, 0));
    code = ShownControls(&dlg);
    Type(&dlg, IDC_CUSTOM_TEXT, u"^XA^FO10,10^XZ");
    Picture(&dlg, "custom-code.png");
    SetRadio(dlg, dlg.fileRadio);
    file = ShownControls(&dlg);
    dlg.GetDlgItem(IDC_CUSTOM_FILE)->GetWindowText(fileShows);
    SetRadio(dlg, dlg.fileRadio);  // the radio already set: still bound to the file edit
    again = ShownControls(&dlg);
    dlg.OnCancel();
  });
  dlg.DoModal();
  EXPECT_EQ(items, 1u + 5u * 4u);
  EXPECT_EQ(rootText, CStringW(u"Custom codes"));
  EXPECT_EQ(opened, "011100");  // on slot 1's first code, in its text form
  EXPECT_EQ(root, "000000");
  EXPECT_EQ(group, "000000");
  EXPECT_EQ(option, "100000");
  EXPECT_EQ(code, "011100");
  EXPECT_EQ(file, "011011");
  EXPECT_EQ(again, "011011");
  EXPECT_EQ(fileShows, CStringW(u"^XA^FO10,10^XZ"));
  EXPECT_EQ(dlg.m_slots[1].nFirstForm, CUSTOM_CODE_FILE);
}

TEST_F(CustomCodes, BrowsingOpensAnExistingFileWithoutAnAddedExtension) {
  CDrvCustomCodeDlg dlg(&dev, &host);
  QvScriptIdle([&] {
    Select(dlg, Item(dlg, 0, 2));
    SetRadio(dlg, dlg.fileRadio);
    Type(&dlg, IDC_CUSTOM_FILE, u"C:\\codes\\start.txt");
    QvScriptStandardDialogs({QvDialogAnswer{}});  // cancelled: nothing changes
    dlg.OnBrowse();
    QvDialogAnswer chosen;
    chosen.ok = true;
    chosen.path = u"C:\\codes\\END";
    QvScriptStandardDialogs({chosen});
    dlg.OnBrowse();
    dlg.OnCancel();
  });
  dlg.DoModal();
  EXPECT_EQ(dlg.m_slots[0].strSecond, CStringW(u"C:\\codes\\END"));
  const auto log = QvStandardDialogLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_STREQ(log[0].kind, "open");
  EXPECT_EQ(log[0].initialFile, u"C:\\codes\\start.txt");
  EXPECT_EQ(log[0].flags & (OFN_FILEMUSTEXIST | OFN_OVERWRITEPROMPT), OFN_FILEMUSTEXIST);
  EXPECT_EQ(log[0].defaultExt, u"");
}

TEST_F(CustomCodes, OkHandsTheSlotsBackAndCancelHandsNothing) {
  CDrvObjectDialogs dialogs;
  SCustomCodeBlock slots;
  slots[4].strSecond = u"kept";
  for (int button : {IDCANCEL, IDOK}) {
    QvScriptIdle([&] {
      auto* dlg = static_cast<CDrvCustomCodeDlg*>(CWnd::FromHandle(GetActiveWindow()));
      Select(*dlg, Item(*dlg, 2, 0));
      Type(dlg, IDC_CUSTOM_TEXT, u"typed");
      Select(*dlg, Item(*dlg, 2, 1));
      dlg->optionCheck.SetCheck(BST_UNCHECKED);
      dlg->optionCheck.SendMessage(WM_CTL_STORE, 0, 0);
      Select(*dlg, Item(*dlg, 4, 2));
      CStringW shown;
      dlg->GetDlgItem(IDC_CUSTOM_TEXT)->GetWindowText(shown);
      EXPECT_EQ(shown, CStringW(u"kept"));  // the dialog shows the slots it was given
      QvInjectClick(dlg->GetDlgItem(button)->m_hWnd);
    });
    EXPECT_EQ(dialogs.CustomCode(&dev, &host, slots), button);
    EXPECT_EQ(slots[2].strFirst, CStringW(button == IDOK ? u"typed" : u""));
    EXPECT_EQ(slots[2].bOption, button == IDOK ? 0 : 1);
    EXPECT_EQ(slots[4].strSecond, CStringW(u"kept"));
  }
}

// Enter in the text edit is OK while the edit still has the focus: the code typed there is
// stored before the slots are handed back.
TEST_F(CustomCodes, OkByEnterStoresTheEditThatHasTheFocus) {
  CDrvObjectDialogs dialogs;
  SCustomCodeBlock slots;
  QvScriptIdle([&] {
    auto* dlg = static_cast<CDrvCustomCodeDlg*>(CWnd::FromHandle(GetActiveWindow()));
    Select(*dlg, Item(*dlg, 1, 2));
    CWnd* edit = dlg->GetDlgItem(IDC_CUSTOM_TEXT);
    edit->SetFocus();
    for (char16_t c : std::u16string(u"^XZ")) QvInjectChar(c);
    QvPumpMessages();
    ASSERT_EQ(GetFocus(), edit->m_hWnd);
    QvInjectKeyPress(VK_RETURN);
  });
  EXPECT_EQ(dialogs.CustomCode(&dev, &host, slots), IDOK);
  EXPECT_EQ(slots[1].strSecond, CStringW(u"^XZ"));
}

}  // namespace
