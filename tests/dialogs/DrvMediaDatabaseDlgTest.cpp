// The media database dialog: an empty database adding the default medium, a new quality derived
// from a predefined medium, the enabling of the editing fields and buttons, the bounds of the
// sizes, a duplicate refused, modify and delete of user media, ids that stay unique after a
// deletion, rows that follow the collection by index, and Cancel that asks before it forgets
// the chosen medium.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "dialogs/DrvMediaDatabaseDlg.h"
#include "resources/ResourceIds.h"
#include "tests/dialogs/DialogSteps.h"
#include "tests/controls/CtlItemTestWindows.h"
#include "tests/controls/CtlTestWindows.h"
#include "tests/ui/DrvTestDevice.h"

namespace {

using dlgtest::Click;
using dlgtest::Enabled;
using dlgtest::Picture;
using dlgtest::Shown;

SPrnMedium Medium(int id, int user, const char16_t* quality, int type, int width, int length, int direct = 1) {
  SPrnMedium m{};
  m.nId = id;
  m.bUserDefined = user;
  for (size_t i = 0; quality[i]; ++i) m.Quality[i] = quality[i];
  m.Type = type;
  m.nWidth = width;
  m.nLength = length;
  m.nGap = type == 2 ? 300 : 0;
  m.bDirectThermal = direct;
  return m;
}

class MediaDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(resources.Ok());
    ASSERT_TRUE(host.Make(500, 400));
    QvClearMessageBoxLog();
  }
  void TearDown() override {
    QvClearIdleScript();
    QvScriptMessageBoxAnswers({});
    host.DestroyWindow();
  }
  // The database of a predefined medium and two user media.
  static void Fill(CDrvMediaDatabaseDlg& dlg) {
    dlg.m_copy.AddRecord(Medium(0, 0, u"Standard", 2, 10000, 5000));
    dlg.m_copy.AddRecord(Medium(1, 1, u"Mine", 2, 5000, 3000));
    dlg.m_copy.AddRecord(Medium(2, 1, u"Roll", 1, 8000, 2000));
    for (int i = 0; i < dlg.m_copy.GetSize(); ++i) dlg.m_copy.MakeDisplayName(dlg.m_copy[i]);
  }
  // Selects the row of a record as a user's click does.
  static void Select(CDrvMediaDatabaseDlg& dlg, int index) {
    ASSERT_TRUE(dlg.SelectRecord(index));
    dlg.OnDataChanged(&dlg.m_list);
  }
  // Types into an edit and leaves it; the dialog hears of the change.
  static void Type(CDrvMediaDatabaseDlg& dlg, int id, const char16_t* text) { dlg.OnDataChanged(dlgtest::Type(&dlg, id, text)); }

  qvtest::ResourceModule resources;
  ctltest::CHostDialog host;
  uitest::CRecordingDev dev;
};

TEST_F(MediaDatabase, AnEmptyDatabaseAddsTheDefaultMedium) {
  CDrvMediaDatabaseDlg dlg(&dev, &host);
  bool allUsable = false;
  QvScriptIdle([&] {
    EXPECT_EQ(dlg.m_list.GetCurSel(), LB_ERR);
    // Add alone in the place it shares with New Quality, which has no medium to derive from.
    allUsable = Shown(&dlg, IDC_MEDIA_ADD) && !Shown(&dlg, IDC_MEDIA_NEW_QUALITY) && Enabled(&dlg, IDC_MEDIA_QUALITY) &&
                Enabled(&dlg, IDC_MEDIA_GAP) && Enabled(&dlg, IDC_MEDIA_ADD);
    Picture(&dlg, "media-database-empty.png");
    dlg.OnAdd();  // thermal transfer on a model whose printer setup gives the print method: no question
    Click(&dlg, IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(allUsable);
  ASSERT_EQ(dlg.m_copy.GetSize(), 1);
  const SPrnMedium& m = dlg.m_copy[0];
  EXPECT_EQ(PrnFieldText(m.Quality), CStringW(u"New Quality"));
  EXPECT_EQ(m.Type, 2);
  EXPECT_EQ(m.nWidth, 6000);
  EXPECT_EQ(m.nLength, 4000);
  EXPECT_EQ(m.nGap, 200);
  EXPECT_EQ(m.bUserDefined, 1);
  EXPECT_EQ(PrnFieldText(m.szDisplayName), CStringW(u"New Quality 60 * 40"));
  EXPECT_EQ(dlg.m_copy.bSaved, 0);
  EXPECT_EQ(PrnFieldText(dlg.m_chosen.szDisplayName), CStringW(u"New Quality 60 * 40"));
  EXPECT_TRUE(QvMessageBoxLog().empty());
}

// A medium's type, gap and print method are offered only where the model's device mode carries
// them, and the note says where the rest is set; the direct-thermal question comes only from a
// model whose print methods lack thermal transfer.
TEST_F(MediaDatabase, WhatAMediumOffersIsWhatTheModelTakesAndTheNoteSaysWhereTheRestIsSet) {
  static const int kDirectOnly[] = {1};
  static const int kBoth[] = {1, 2};
  static const int kTypes[] = {1, 2, 3, 4};
  struct SCase {
    const char* what;
    SModelList methods, types;
    int maxGap;
    bool type, gap, method, note;
    size_t questions;  // after adding a thermal-transfer medium
  } cases[] = {
      {"the engine's model: no lists, no gap", {0, nullptr, 2}, {0, nullptr, 2}, 0, false, false, false, true, 0},
      {"direct thermal only", {1, kDirectOnly, 1}, {4, kTypes, 2}, 1000, true, true, false, true, 1},
      {"every method, type and gap", {2, kBoth, 2}, {4, kTypes, 2}, 1000, true, true, true, false, 0},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    QvClearMessageBoxLog();
    dev.pModel->PrintMethods = c.methods;
    dev.pModel->MediaTypes = c.types;
    dev.pModel->nMinGap = 0;
    dev.pModel->nMaxGap = c.maxGap;
    CDrvMediaDatabaseDlg dlg(&dev, &host);
    dlg.m_copy.AddRecord(Medium(0, 1, u"Mine", 2, 5000, 3000, 0));
    dlg.m_copy.MakeDisplayName(dlg.m_copy[0]);
    QvScriptIdle([&] {
      Select(dlg, 0);
      EXPECT_EQ(Enabled(&dlg, IDC_MEDIA_TYPE), c.type);
      EXPECT_EQ(Enabled(&dlg, IDC_MEDIA_GAP), c.gap);
      EXPECT_EQ(Enabled(&dlg, IDC_MEDIA_DIRECT_THERMAL), c.method);
      EXPECT_EQ(Enabled(&dlg, IDC_MEDIA_THERMAL_TRANSFER), c.method);
      EXPECT_TRUE(Enabled(&dlg, IDC_MEDIA_WIDTH));
      EXPECT_EQ(Shown(&dlg, IDC_MEDIA_NOTE), c.note);
      if (c.note && c.methods.nCount == 0) Picture(&dlg, "media-database-size-only.png");
      QvScriptMessageBoxAnswers({IDYES});
      Type(dlg, IDC_MEDIA_WIDTH, u"55");
      dlg.OnAdd();
      Click(&dlg, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_copy.GetSize(), 2);
    EXPECT_EQ(QvMessageBoxLog().size(), c.questions);
  }
}

// The medium the user selects is chosen by OK, as one added or modified is; the one the list
// shows as it opens is not.
TEST_F(MediaDatabase, SelectingAMediumAndOkChoosesIt) {
  for (int pick : {-1, 0, 2}) {
    SCOPED_TRACE(pick);
    CDrvMediaDatabaseDlg dlg(&dev, &host);
    Fill(dlg);
    QvScriptIdle([&] {
      if (pick >= 0) Select(dlg, pick);
      Click(&dlg, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(PrnFieldText(dlg.m_chosen.szDisplayName),
              pick < 0 ? CStringW() : PrnFieldText(dlg.m_copy[pick].szDisplayName));
  }
}

TEST_F(MediaDatabase, APredefinedMediumIsViewedAndANewQualityDerivedFromIt) {
  CDrvMediaDatabaseDlg dlg(&dev, &host);
  Fill(dlg);
  dlg.m_copy.AddRecord(Medium(3, 1, u"User Quality 1", 4, 7000, 7000));
  dlg.m_copy.AddRecord(Medium(4, 1, u"user QUALITY 2", 4, 7000, 7000));  // names compare ignoring case
  QvScriptIdle([&] {
    Select(dlg, 0);
    EXPECT_FALSE(Shown(&dlg, IDC_MEDIA_ADD));
    EXPECT_TRUE(Shown(&dlg, IDC_MEDIA_NEW_QUALITY));
    EXPECT_FALSE(Enabled(&dlg, IDC_MEDIA_QUALITY));
    EXPECT_FALSE(Enabled(&dlg, IDC_MEDIA_DELETE));  // predefined media are not deleted
    Picture(&dlg, "media-database.png");
    dlg.OnNewQuality();
    EXPECT_EQ(PrnFieldText(dlg.m_edit.Quality), CStringW(u"User Quality 3"));
    EXPECT_TRUE(Shown(&dlg, IDC_MEDIA_ADD));
    EXPECT_TRUE(Enabled(&dlg, IDC_MEDIA_QUALITY));
    EXPECT_FALSE(Enabled(&dlg, IDC_MEDIA_ADD));  // nothing differs from what was shown yet
    Type(dlg, IDC_MEDIA_LENGTH, u"70");
    EXPECT_TRUE(Enabled(&dlg, IDC_MEDIA_ADD));
    dlg.OnAdd();
    Picture(&dlg, "media-database-added.png");
    Click(&dlg, IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  ASSERT_EQ(dlg.m_copy.GetSize(), 6);
  EXPECT_EQ(PrnFieldText(dlg.m_copy[5].Quality), CStringW(u"User Quality 3"));
  EXPECT_EQ(dlg.m_copy[5].nLength, 7000);
  EXPECT_EQ(dlg.m_copy[0].bUserDefined, 0);  // the predefined medium is as it was
  EXPECT_EQ(dlg.m_copy[0].nLength, 5000);
}

// A size no medium can have (nothing or less, below 0.1 mm, beyond the 3276.7 mm applications
// can be told of) is refused with the range when the medium is added, the edit keeps what was
// typed and gets the focus, and nothing is added; the gap counts only for labels.
TEST_F(MediaDatabase, ASizeNoMediumCanHaveIsRefusedWithTheRange) {
  const struct {
    int edit;
    const char16_t* text;
  } cases[] = {{IDC_MEDIA_WIDTH, u"0"},       {IDC_MEDIA_WIDTH, u"-1"},    {IDC_MEDIA_WIDTH, u"0.04"},
               {IDC_MEDIA_LENGTH, u"99999"},  {IDC_MEDIA_LENGTH, u"-5"},   {IDC_MEDIA_GAP, u"0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(CStringW(c.text).ToUtf8() + " in " + std::to_string(c.edit));
    QvClearMessageBoxLog();
    CDrvMediaDatabaseDlg dlg(&dev, &host);
    Fill(dlg);
    int count = 0, focus = 0;
    CStringW shown;
    QvScriptIdle([&] {
      Select(dlg, 1);
      Type(dlg, IDC_MEDIA_WIDTH, u"55");  // a size of its own, so that Add is offered
      Type(dlg, c.edit, c.text);
      dlg.OnAdd();
      count = dlg.m_copy.GetSize();
      CWnd* f = CWnd::GetFocus();
      focus = f ? f->GetDlgCtrlID() : 0;
      shown = dlgtest::Text(&dlg, c.edit);
      dlg.m_committed = dlg.m_edit;
      Click(&dlg, IDCANCEL);
    });
    dlg.DoModal();
    EXPECT_EQ(count, 3);
    EXPECT_EQ(focus, c.edit);
    EXPECT_NE(shown.Find(CStringW(c.text).Left(2)), -1) << shown.ToUtf8();
    ASSERT_EQ(QvMessageBoxLog().size(), 1u);
    EXPECT_EQ(QvMessageBoxLog()[0].text, u"Enter a value from 0.1 mm to 3276.7 mm.");
  }
  // A type other than labels has no gap.
  CDrvMediaDatabaseDlg dlg(&dev, &host);
  Fill(dlg);
  QvScriptIdle([&] {
    Select(dlg, 2);
    EXPECT_EQ(dlg.m_edit.nGap, 0);
    EXPECT_FALSE(Enabled(&dlg, IDC_MEDIA_GAP));
    Click(&dlg, IDCANCEL);
  });
  dlg.DoModal();
}

TEST_F(MediaDatabase, AMediumOfTheSameQualityAndSizeIsNotAddedTwice) {
  CDrvMediaDatabaseDlg dlg(&dev, &host);
  Fill(dlg);
  QvScriptIdle([&] {
    Select(dlg, 1);
    dlg.OnAdd();  // "Mine" as it is in the database
    Click(&dlg, IDCANCEL);
  });
  dlg.DoModal();
  EXPECT_EQ(dlg.m_copy.GetSize(), 3);
  ASSERT_EQ(QvMessageBoxLog().size(), 1u);
  EXPECT_EQ(QvMessageBoxLog()[0].text, u"A medium of the quality Mine with this size exists already.");
}

TEST_F(MediaDatabase, AfterADeletionNewMediaTakeIdsNoMediumHasAndRowsFollowTheRecords) {
  CDrvMediaDatabaseDlg dlg(&dev, &host);
  Fill(dlg);
  std::set<int> ids;
  bool rowsValid = true;
  QvScriptIdle([&] {
    Select(dlg, 1);
    dlg.OnDelete();  // "Mine" (id 1) goes; "Roll" (id 2) moves to index 1
    ASSERT_EQ(dlg.m_copy.GetSize(), 2);
    Select(dlg, 1);
    EXPECT_EQ(PrnFieldText(dlg.m_edit.Quality), CStringW(u"Roll"));
    Type(dlg, IDC_MEDIA_WIDTH, u"90");
    dlg.OnAdd();
    Type(dlg, IDC_MEDIA_WIDTH, u"95");
    dlg.OnAdd();
    for (int i = 0; i < dlg.m_copy.GetSize(); ++i) ids.insert(dlg.m_copy[i].nId);
    // Every row shows a record of the collection, and the selection the last one added.
    for (int row = 0; row < dlg.m_list.GetCount(); ++row)
      rowsValid = rowsValid && dlg.m_list.GetMedium(dlg.m_list.GetItemData(row)) != nullptr;
    EXPECT_EQ(CtlObjectListSelectedIndex(&dlg.m_list), 3);
    Click(&dlg, IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_copy.GetSize(), 4);
  EXPECT_EQ(ids.size(), 4u);  // a new id equal to the count would be "Roll"'s again
  EXPECT_TRUE(rowsValid);
  EXPECT_EQ(dlg.m_chosen.nId, dlg.m_copy[3].nId);
  EXPECT_EQ(dlg.m_chosen.nWidth, 9500);
}

TEST_F(MediaDatabase, ModifyChangesAUserMediumInPlaceAndKeepsItsId) {
  CDrvMediaDatabaseDlg dlg(&dev, &host);
  Fill(dlg);
  QvScriptIdle([&] {
    Select(dlg, 1);
    EXPECT_TRUE(Enabled(&dlg, IDC_MEDIA_DELETE));
    EXPECT_FALSE(Enabled(&dlg, IDC_MEDIA_MODIFY));
    Type(dlg, IDC_MEDIA_LENGTH, u"45");
    EXPECT_TRUE(Enabled(&dlg, IDC_MEDIA_MODIFY));
    dlg.OnModify();
    Click(&dlg, IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  ASSERT_EQ(dlg.m_copy.GetSize(), 3);
  EXPECT_EQ(dlg.m_copy[1].nLength, 4500);
  EXPECT_EQ(dlg.m_copy[1].nId, 1);
  EXPECT_EQ(PrnFieldText(dlg.m_copy[1].szDisplayName), CStringW(u"Mine 50 * 45"));
  EXPECT_EQ(dlg.m_chosen.nLength, 4500);
}

TEST_F(MediaDatabase, CancelAsksBeforeItForgetsTheChosenMedium) {
  CDrvMediaDatabaseDlg dlg(&dev, &host);
  Fill(dlg);
  bool stillOpen = false;
  CStringW chosenAfterNo;
  QvScriptIdle([&] {
    Select(dlg, 1);
    Type(dlg, IDC_MEDIA_LENGTH, u"45");
    dlg.OnModify();  // chosen: "Mine" 50 * 45
    Type(dlg, IDC_MEDIA_WIDTH, u"55");  // a change not added
    QvScriptMessageBoxAnswers({IDNO});
    dlg.OnCancel();
    stillOpen = ::IsWindow(dlg.m_hWnd) && dlg.IsWindowVisible();
    chosenAfterNo = PrnFieldText(dlg.m_chosen.szDisplayName);
    QvScriptMessageBoxAnswers({IDYES});
    dlg.OnCancel();
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(chosenAfterNo, CStringW(u"Mine 50 * 45"));  // refusing the question changes nothing
  EXPECT_EQ(dlg.m_chosen.szDisplayName[0], 0);          // leaving with Cancel chooses nothing
  EXPECT_EQ(QvMessageBoxLog().size(), 2u);
}

TEST_F(MediaDatabase, AfterTheLastMediumIsDeletedAMediumCanBeAddedAgain) {
  CDrvMediaDatabaseDlg dlg(&dev, &host);
  dlg.m_copy.AddRecord(Medium(0, 1, u"Mine", 2, 5000, 3000));
  dlg.m_copy.MakeDisplayName(dlg.m_copy[0]);
  bool addUsable = false;
  QvScriptIdle([&] {
    Select(dlg, 0);
    dlg.OnDelete();
    addUsable = Shown(&dlg, IDC_MEDIA_ADD) && Enabled(&dlg, IDC_MEDIA_ADD) && Enabled(&dlg, IDC_MEDIA_WIDTH) &&
                !Enabled(&dlg, IDC_MEDIA_DELETE);
    Type(dlg, IDC_MEDIA_WIDTH, u"70");
    addUsable = addUsable && Enabled(&dlg, IDC_MEDIA_ADD);
    Click(&dlg, IDC_MEDIA_ADD);
    Click(&dlg, IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(addUsable);
  ASSERT_EQ(dlg.m_copy.GetSize(), 1);
  EXPECT_EQ(dlg.m_copy[0].nWidth, 7000);
}

// A medium wider or longer than the model prints is kept only when the user says so; No puts
// the user back into the edit concerned with its text selected, and nothing is added.
TEST_F(MediaDatabase, AMediumBeyondTheModelsSizesIsAddedOnlyWhenTheUserKeepsIt) {
  const struct {
    int edit;
    const char16_t* text;
    const char16_t* question;
    int stored;  // 0.01 mm
  } cases[] = {{IDC_MEDIA_WIDTH, u"500", u"The width is larger than the printer prints. Keep it?", 50000},
               {IDC_MEDIA_LENGTH, u"3000", u"The length is larger than the printer prints. Keep it?", 300000}};
  for (const auto& c : cases) {
    QvClearMessageBoxLog();
    dev.pModel->nMaxPaperWidth = 10400;
    dev.pModel->nMaxPaperLength = 100000;
    CDrvMediaDatabaseDlg dlg(&dev, &host);
    Fill(dlg);
    int countAfterNo = 0, focusAfterNo = 0, shownLength = -1;
    DWORD selectionAfterNo = 0;
    QvScriptIdle([&] {
      Select(dlg, 1);
      Type(dlg, c.edit, c.text);
      QvScriptMessageBoxAnswers({IDNO});
      dlg.OnAdd();
      countAfterNo = dlg.m_copy.GetSize();
      CWnd* focus = CWnd::GetFocus();
      focusAfterNo = focus ? focus->GetDlgCtrlID() : 0;
      selectionAfterNo = static_cast<DWORD>(dlg.GetDlgItem(c.edit)->SendMessage(EM_GETSEL, 0, 0));
      shownLength = dlgtest::Text(&dlg, c.edit).GetLength();
      QvScriptMessageBoxAnswers({IDYES});
      dlg.OnAdd();
      Click(&dlg, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(countAfterNo, 3) << c.edit;
    EXPECT_EQ(focusAfterNo, c.edit);
    EXPECT_EQ(LOWORD(selectionAfterNo), 0);  // the whole text selected
    EXPECT_EQ(static_cast<int>(HIWORD(selectionAfterNo)), shownLength);
    EXPECT_EQ(dlg.m_copy.GetSize(), 4) << c.edit;  // Yes keeps it, as typed
    EXPECT_EQ(c.edit == IDC_MEDIA_WIDTH ? dlg.m_copy[3].nWidth : dlg.m_copy[3].nLength, c.stored) << c.edit;
    ASSERT_GE(QvMessageBoxLog().size(), 2u);
    EXPECT_EQ(QvMessageBoxLog()[0].text, std::u16string(c.question));
    EXPECT_EQ(QvMessageBoxLog()[0].type & (MB_YESNO | MB_ICONQUESTION), UINT(MB_YESNO | MB_ICONQUESTION));
  }
}

}  // namespace

// With lengths shown in inches (three decimals), a medium only renamed keeps its sizes: the
// focused size edits show 1.969 " and 1.181 ", which read back as 50.01 and 30.00 mm, and are
// not stored since the user did not change them.
TEST_F(MediaDatabase, AMediumOnlyRenamedInInchesKeepsItsSizes) {
  const int savedUnit = g_ctlCurUnit[CTL_UNIT_LENGTH], savedDecimals = g_ctlUnitDecimals[CTL_UNIT_LENGTH];
  g_ctlCurUnit[CTL_UNIT_LENGTH] = 3;
  g_ctlUnitDecimals[CTL_UNIT_LENGTH] = 3;
  CDrvMediaDatabaseDlg dlg(&dev, &host);
  Fill(dlg);
  QvScriptIdle([&] {
    Select(dlg, 1);
    // The user tabs through the sizes on the way to the name.
    for (int id : {IDC_MEDIA_WIDTH, IDC_MEDIA_LENGTH, IDC_MEDIA_GAP, IDC_MEDIA_QUALITY}) dlg.GetDlgItem(id)->SetFocus();
    Type(dlg, IDC_MEDIA_QUALITY, u"Renamed");
    dlg.GetDlgItem(IDC_MEDIA_WIDTH)->SetFocus();
    EXPECT_TRUE(Enabled(&dlg, IDC_MEDIA_MODIFY));
    dlg.OnModify();
    Click(&dlg, IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  g_ctlCurUnit[CTL_UNIT_LENGTH] = savedUnit;
  g_ctlUnitDecimals[CTL_UNIT_LENGTH] = savedDecimals;
  ASSERT_EQ(dlg.m_copy.GetSize(), 3);
  EXPECT_EQ(PrnFieldText(dlg.m_copy[1].Quality), CStringW(u"Renamed"));
  EXPECT_EQ(dlg.m_copy[1].nWidth, 5000);
  EXPECT_EQ(dlg.m_copy[1].nLength, 3000);
  EXPECT_EQ(dlg.m_copy[1].nGap, 300);
}
