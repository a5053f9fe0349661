// The counter-font and date-font dialogs: new records, the model's limits on a counter's step
// and repeat count, and the date record dialog's formats (predefined or custom), tokens, offset
// and refusals, run modally as a user runs them.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dialogs/DrvCounterFontsDlg.h"
#include "dialogs/DrvDateFontsDlg.h"
#include "resources/ResourceIds.h"
#include "spool/PrinterDate.h"
#include "tests/controls/CtlItemTestWindows.h"
#include "tests/controls/CtlTestWindows.h"
#include "tests/controls/DialogHostTest.h"
#include "tests/ui/DrvTestDevice.h"

namespace {

// A device with two printer fonts, counter limits, and a date engine that knows the tokens of
// kinds 1 to 14, the day offset, and formats without a week number.
class CFontsDev : public uitest::CRecordingDev {
 public:
  CFontsDev() {
    pModel->nMaxCounterDecrement = 10;
    pModel->nMaxCounterIncrement = 100;
    pModel->nMaxCounterRepeat = 50;
  }
  int GetPrinterFontName(int n, CStringW& face) override {
    if (n < 0 || n >= static_cast<int>(faces.size())) return 0;
    face = faces[static_cast<size_t>(n)];
    return 1;
  }
  BOOL IsDateTokenSupported(int kind) override { return kind >= 1 && kind <= 14; }
  BOOL IsDateOffsetUnitSupported(int unit) override { return unit == 0 || unit == 3; }
  BOOL IsDateFormatValid(LPCWSTR format) override { return format && !CStringW(format).IsEmpty() && CStringW(format).Find(u'w') < 0; }
  std::vector<CStringW> faces = {u"Font B", u"Font A"};
};

template <size_t N>
void SetField(WCHAR (&field)[N], const char16_t* text) {
  for (size_t i = 0; i < N; ++i) field[i] = 0;
  for (size_t i = 0; text[i] && i + 1 < N; ++i) field[i] = text[i];
}

class FontDialogs : public qvtest::DialogHostTest<> {
 protected:
  static void Click(CWnd* dlg, int id) { QvInjectClick(dlg->GetDlgItem(id)->m_hWnd); }
  // The edit's text as a user leaves it, with the focus in it, stored (injected typing would
  // arrive only after the scripted step, and a reload meanwhile would put the old text back).
  static void Type(CWnd* edit, const std::u16string& text) {
    edit->SetFocus();
    edit->SetWindowText(CStringW(text.c_str()));
    edit->SendMessage(WM_CTL_STORE, 0, 0);
  }
  static void Picture(CWnd* w, const char* name) {
    if (const char* dir = std::getenv("QV_UI_PICTURES")) QvRenderWindow(w->m_hWnd, (std::string(dir) + "/" + name).c_str());
  }
  static CStringW Text(CWnd* w) {
    CStringW t;
    w->GetWindowText(t);
    return t;
  }

  CFontsDev dev;
};

TEST_F(FontDialogs, ANewCounterTakesTheFirstFreeNameAndTheFirstPrinterFont) {
  CDrvCounterFontsDlg dlg(&dev, &host);
  SPrnCounterFont one{}, two{};
  SetField(one.szName, u"counter 1");
  SetField(two.szName, u"COUNTER 2");
  dev.pPrnProp->CounterFonts.AddRecord(one);
  dev.pPrnProp->CounterFonts.AddRecord(two);
  QvScriptIdle([&] { Click(&dlg, IDC_COUNTERS_ADD); });
  QvScriptIdle([] {});
  QvScriptIdle([&] {
    auto* record = static_cast<CDrvAddEditCounterFontDlg*>(CWnd::FromHandle(GetActiveWindow()));
    EXPECT_EQ(PrnFieldText(record->record.szName), CStringW(u"Counter 3"));
    EXPECT_EQ(PrnFieldText(record->record.szDeviceFont), CStringW(u"Font B"));  // the first the device names
    EXPECT_EQ(static_cast<CComboBox*>(record->GetDlgItem(IDC_COUNTER_FONT))->GetCount(), 2);
    Picture(record, "counter-font-add.png");
    Click(record, IDOK);
  });
  QvScriptIdle([&] {
    Picture(&dlg, "counter-fonts.png");
    Click(&dlg, IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  ASSERT_EQ(dev.pPrnProp->CounterFonts.GetSize(), 3);
  EXPECT_EQ(dev.pPrnProp->CounterFonts[2].nIncrement, 1);
  EXPECT_EQ(dev.pPrnProp->CounterFonts[2].nRepeat, 1);

  // Without printer fonts the new counter has none, and the combo is empty.
  dev.faces.clear();
  CDrvCounterFontsDlg bare(&dev, &host);
  QvScriptIdle([&] { Click(&bare, IDC_COUNTERS_ADD); });
  QvScriptIdle([] {});
  QvScriptIdle([&] {
    auto* record = static_cast<CDrvAddEditCounterFontDlg*>(CWnd::FromHandle(GetActiveWindow()));
    EXPECT_EQ(PrnFieldText(record->record.szDeviceFont), CStringW(u""));
    EXPECT_EQ(static_cast<CComboBox*>(record->GetDlgItem(IDC_COUNTER_FONT))->GetCount(), 0);
    Click(record, IDCANCEL);
  });
  QvScriptIdle([&] { Click(&bare, IDCANCEL); });
  EXPECT_EQ(bare.DoModal(), IDCANCEL);
}

// The counter fonts go to every application in the device-mode block, whose length is 16 bits:
// with as many as fit, the next one added is refused with the limit, nothing is added, and the
// block of what the dialog gave back still fits (the printer prints).
TEST_F(FontDialogs, ACounterFontThatWouldNotFitTheBlockIsRefused) {
  CPrnCounterFonts& fonts = dev.pPrnProp->CounterFonts;
  for (int n = 0; dev.GdiDevModeFits(); ++n) {
    SPrnCounterFont f{};
    CStringW name;
    name.Format(u"Count %d", n);
    SetField(f.szName, name.GetString());
    fonts.AddRecord(f);
    ASSERT_LT(n, 5000);
  }
  fonts.RemoveAt(fonts.GetSize() - 1);
  const int fitting = fonts.GetSize();
  QvClearMessageBoxLog();
  CDrvCounterFontsDlg dlg(&dev, &host);
  QvScriptIdle([&] { Click(&dlg, IDC_COUNTERS_ADD); });
  QvScriptIdle([] {});
  QvScriptIdle([&] { Click(CWnd::FromHandle(GetActiveWindow()), IDOK); });
  QvScriptIdle([&] { Click(&dlg, IDOK); });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  const std::vector<QvMessageBoxRecord> boxes = QvMessageBoxLog();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find(u"limit of 65,535 bytes"), std::u16string::npos) << CStringW(boxes[0].text.c_str()).ToUtf8();
  EXPECT_EQ(fonts.GetSize(), fitting);
  EXPECT_TRUE(dev.GdiDevModeFits());
}

// A step and a repeat count within the model's limits are taken; one beyond them keeps the dialog
// open with the limits (they were moved to the nearest limit without a word), and nothing of the
// edit is stored.
TEST_F(FontDialogs, ACountersStepAndRepeatKeepTheModelsLimits) {
  CPrnCounterFonts fonts;
  struct Case {
    const char16_t* step;
    const char16_t* repeat;
    const char16_t* message;  // empty: taken
  } cases[] = {{u"-3", u"4", u""},
               {u"-10", u"50", u""},
               {u"-50", u"1", u"Enter a value from -10 to 100."},
               {u"500", u"1", u"Enter a value from -10 to 100."},
               {u"1e308", u"1", u"Enter a value from -10 to 100."},
               {u"1", u"0", u"Enter a value from 1 to 50."},
               {u"1", u"70", u"Enter a value from 1 to 50."},
               {u"x", u"1", u"\"x\" is not a number. Enter a number."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(CStringW(c.step).ToUtf8() + " " + CStringW(c.repeat).ToUtf8());
    QvClearMessageBoxLog();
    CDrvAddEditCounterFontDlg dlg(&dev, &fonts, TRUE, &host);
    SetField(dlg.record.szName, u"C");
    dlg.record.nIncrement = 1;
    dlg.record.nRepeat = 1;
    QvScriptIdle([&] {
      Type(dlg.GetDlgItem(IDC_COUNTER_STEP), c.step);
      Type(dlg.GetDlgItem(IDC_COUNTER_REPEAT), c.repeat);
      Click(&dlg, IDOK);
    });
    if (c.message[0]) QvScriptIdle([&] { Click(&dlg, IDCANCEL); });
    EXPECT_EQ(dlg.DoModal(), c.message[0] ? IDCANCEL : IDOK);
    if (!c.message[0]) {
      EXPECT_TRUE(QvMessageBoxLog().empty());
      EXPECT_EQ(std::to_string(dlg.record.nIncrement), CStringW(c.step).ToUtf8());
      EXPECT_EQ(std::to_string(dlg.record.nRepeat), CStringW(c.repeat).ToUtf8());
      continue;
    }
    ASSERT_EQ(QvMessageBoxLog().size(), 1u);
    EXPECT_EQ(QvMessageBoxLog()[0].text, std::u16string(c.message));
    EXPECT_EQ(dlg.record.nIncrement, 1);  // nothing of the refused edit was stored
    EXPECT_EQ(dlg.record.nRepeat, 1);
  }
}

TEST_F(FontDialogs, TheCounterAndDateRecordDialogsRefuseATakenName) {
  CPrnCounterFonts counters;
  SPrnCounterFont taken{};
  SetField(taken.szName, u"Serial");
  counters.AddRecord(taken);
  CDrvAddEditCounterFontDlg counter(&dev, &counters, TRUE, &host);
  counter.record.nRepeat = 1;
  CPrnDateFonts dates;
  SPrnDateFont takenDate{};
  SetField(takenDate.szName, u"Serial");
  SetField(takenDate.szFormat, u"yyyy");
  dates.AddRecord(takenDate);
  CDrvAddEditDateFontDlg date(&dev, &dates, TRUE, &host);
  SetField(date.record.szFormat, u"yyyy");
  for (CDrvDialog* dlg : {static_cast<CDrvDialog*>(&counter), static_cast<CDrvDialog*>(&date)}) {
    QvClearMessageBoxLog();
    const int nameId = dlg == &counter ? IDC_COUNTER_NAME : IDC_DATE_NAME;
    QvScriptIdle([&] {
      Type(dlg->GetDlgItem(nameId), u"serial");
      Click(dlg, IDOK);
    });
    QvScriptIdle([&] { Click(dlg, IDCANCEL); });
    EXPECT_EQ(dlg->DoModal(), IDCANCEL);
    ASSERT_EQ(QvMessageBoxLog().size(), 1u);
    EXPECT_EQ(QvMessageBoxLog()[0].text, u"A font named serial exists already. Enter another name.");
  }
}

// A new counter or date font's name is refused when a font of another kind has it (a text in
// that face would print as the new font), naming the clash, and so is a name with a control
// character (the lists are tab-separated); a record that keeps a name it has is taken.
TEST_F(FontDialogs, ANameThatIsAnotherFontsIsRefusedNamingIt) {
  SPrnBarcodeFont bar{};
  SetField(bar.szName, u"Dup");
  dev.pPrnProp->BarcodeFonts.AddRecord(bar);
  SPrnCounterFont cnt{};
  SetField(cnt.szName, u"Ticket");
  cnt.nRepeat = 1;
  dev.pPrnProp->CounterFonts.AddRecord(cnt);
  SPrnDateFont stamp{};
  SetField(stamp.szName, u"Stamp");
  SetField(stamp.szFormat, u"yyyy");
  dev.pPrnProp->DateFonts.AddRecord(stamp);
  SPrnSoftFont soft{};
  SetField(soft.lf.lfFaceName, u"Soft Face");
  dev.pPrnProp->SoftFonts.AddRecord(soft);
  struct Case {
    const char16_t* name;
    const char16_t* counterMessage;  // nullptr: the name is taken
    const char16_t* dateMessage;
  };
  const Case cases[] = {
      {u"dup", u"dup is already the name of a barcode font. Enter another name.",
       u"dup is already the name of a barcode font. Enter another name."},
      {u"TICKET", u"A font named TICKET exists already. Enter another name.",
       u"TICKET is already the name of a counter font. Enter another name."},
      {u"Stamp", u"Stamp is already the name of a date font. Enter another name.",
       u"A font named Stamp exists already. Enter another name."},
      {u"soft face", u"soft face is already the name of a soft font. Enter another name.",
       u"soft face is already the name of a soft font. Enter another name."},
      {u"Font A", u"Font A is already the name of a font of the printer. Enter another name.",
       u"Font A is already the name of a font of the printer. Enter another name."},
      {u"DejaVu Sans", u"DejaVu Sans is already the name of a font installed on this computer. Enter another name.",
       u"DejaVu Sans is already the name of a font installed on this computer. Enter another name."},
      {u"Tab\tName", u"A font name cannot hold a tab, a line break or another control character. Enter another name.",
       u"A font name cannot hold a tab, a line break or another control character. Enter another name."},
      {u"Line\nFeed", u"A font name cannot hold a tab, a line break or another control character. Enter another name.",
       u"A font name cannot hold a tab, a line break or another control character. Enter another name."},
      {u"Dupe", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    for (const bool isCounter : {true, false}) {
      SCOPED_TRACE(std::string(isCounter ? "counter " : "date ") + CStringW(c.name).ToUtf8());
      // The dialogs' own collections are copies; a record of the other kind is not in them.
      CPrnCounterFonts counters;
      if (isCounter) counters = dev.pPrnProp->CounterFonts;
      CPrnDateFonts dates;
      if (!isCounter) dates = dev.pPrnProp->DateFonts;
      CDrvAddEditCounterFontDlg counter(&dev, &counters, TRUE, &host);
      counter.record.nRepeat = 1;
      CDrvAddEditDateFontDlg date(&dev, &dates, TRUE, &host);
      SetField(date.record.szFormat, u"yyyy");
      CDrvDialog* dlg = isCounter ? static_cast<CDrvDialog*>(&counter) : static_cast<CDrvDialog*>(&date);
      const char16_t* message = isCounter ? c.counterMessage : c.dateMessage;
      QvClearMessageBoxLog();
      QvScriptIdle([&] {
        Type(dlg->GetDlgItem(isCounter ? IDC_COUNTER_NAME : IDC_DATE_NAME), c.name);
        Click(dlg, IDOK);
      });
      if (message) QvScriptIdle([&] { Click(dlg, IDCANCEL); });
      EXPECT_EQ(dlg->DoModal(), message ? IDCANCEL : IDOK);
      if (!message) {
        EXPECT_TRUE(QvMessageBoxLog().empty());
        continue;
      }
      ASSERT_EQ(QvMessageBoxLog().size(), 1u);
      EXPECT_EQ(QvMessageBoxLog()[0].text, message);
    }
  }
  // A counter font that keeps a name it has (one a printer font took since) is taken as it is.
  CPrnCounterFonts kept;
  SPrnCounterFont old{};
  SetField(old.szName, u"Font A");
  old.nRepeat = 1;
  kept.AddRecord(old);
  CDrvAddEditCounterFontDlg edit(&dev, &kept, FALSE, &host);
  edit.record = old;
  edit.nSelf = 0;
  QvClearMessageBoxLog();
  QvScriptIdle([&] { Click(&edit, IDOK); });
  EXPECT_EQ(edit.DoModal(), IDOK);
  EXPECT_TRUE(QvMessageBoxLog().empty());
}

// The date record dialog on a record with that format; the action runs once it is shown.
INT_PTR RunDateDialog(CFontsDev& dev, CWnd& host, CPrnDateFonts& fonts, BOOL add, const char16_t* format,
                      const std::function<void(CDrvAddEditDateFontDlg&)>& action, SPrnDateFont* out = nullptr) {
  CDrvAddEditDateFontDlg dlg(&dev, &fonts, add, &host);
  SetField(dlg.record.szName, u"Date");
  SetField(dlg.record.szFormat, format);
  QvScriptIdle([&] { action(dlg); });
  const INT_PTR r = dlg.DoModal();
  if (out) *out = dlg.record;
  return r;
}

TEST_F(FontDialogs, TheDateRecordDialogChoosesItsFormatRow) {
  CPrnDateFonts fonts;
  struct Case {
    const char16_t* format;
    bool custom;
  } cases[] = {{u"dd.mm.yyyy", false}, {u"yyyy", true}, {u"DD.MM.YYYY", true}};
  for (const Case& c : cases) {
    RunDateDialog(dev, host, fonts, FALSE, c.format, [&](CDrvAddEditDateFontDlg& dlg) {
      EXPECT_EQ(dlg.bCustomFormat, c.custom ? 1 : 0) << CStringW(c.format).ToUtf8();
      const int row = dlg.formatList.GetCurSel();
      EXPECT_EQ(row == dlg.formatList.GetCount() - 1, c.custom);
      EXPECT_EQ(Text(dlg.GetDlgItem(IDC_DATE_CUSTOM)), c.custom ? CStringW(c.format) : CStringW());
      EXPECT_EQ(dlg.GetDlgItem(IDC_DATE_CUSTOM)->IsWindowEnabled() != FALSE, c.custom);
      Click(&dlg, IDCANCEL);
    });
  }
  // The predefined list leaves out what the printer cannot print (a week number), and the tokens
  // and units are the device's.
  RunDateDialog(dev, host, fonts, TRUE, u"", [&](CDrvAddEditDateFontDlg& dlg) {
    for (int i = 0; i < dlg.formatList.GetCount(); ++i) EXPECT_LT(dlg.formatList.GetColumnText(i, 1).Find(u'w'), 0);
    EXPECT_EQ(dlg.formatList.GetCurSel(), 0);  // a new font takes the first format
    EXPECT_EQ(PrnFieldText(dlg.record.szFormat), dlg.formatList.GetColumnText(0, 1));
    EXPECT_EQ(dlg.tokenCombo.GetCount(), 15);  // the empty entry and kinds 1 to 14
    EXPECT_EQ(dlg.unitCombo.GetCount(), 2);
    EXPECT_FALSE(dlg.GetDlgItem(IDC_DATE_OFFSET)->IsWindowEnabled());  // no unit: no amount
    Picture(&dlg, "date-font-add.png");
    Click(&dlg, IDCANCEL);
  });
}

TEST_F(FontDialogs, ACustomFormatIsKeptCheckedAndHeldToItsField) {
  CPrnDateFonts fonts;
  // A typed custom text survives a look at a predefined row.
  SPrnDateFont out{};
  EXPECT_EQ(RunDateDialog(dev, host, fonts, FALSE, u"yyyy", [&](CDrvAddEditDateFontDlg& dlg) {
              Type(dlg.GetDlgItem(IDC_DATE_CUSTOM), u"dd/yy");
              dlg.formatList.SetFocus();
              dlg.formatList.SetCurSel(0);
              dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_DATE_FORMATS, LBN_SELCHANGE),
                              reinterpret_cast<LPARAM>(dlg.formatList.m_hWnd));
              EXPECT_EQ(dlg.bCustomFormat, 0);
              dlg.formatList.SetCurSel(dlg.formatList.GetCount() - 1);
              dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_DATE_FORMATS, LBN_SELCHANGE),
                              reinterpret_cast<LPARAM>(dlg.formatList.m_hWnd));
              EXPECT_EQ(Text(dlg.GetDlgItem(IDC_DATE_CUSTOM)), CStringW(u"dd/yy"));
              Click(&dlg, IDOK);
            }, &out),
            IDOK);
  EXPECT_EQ(PrnFieldText(out.szFormat), CStringW(u"dd/yy"));

  // A format the printer cannot print is refused, and the dialog stays open.
  QvClearMessageBoxLog();
  bool open = false;
  EXPECT_EQ(RunDateDialog(dev, host, fonts, FALSE, u"yyyy", [&](CDrvAddEditDateFontDlg& dlg) {
              Type(dlg.GetDlgItem(IDC_DATE_CUSTOM), u"ww");
              Click(&dlg, IDOK);
              QvScriptIdle([&] {
                open = dlg.IsWindowVisible() != FALSE;
                Click(&dlg, IDCANCEL);
              });
            }),
            IDCANCEL);
  EXPECT_TRUE(open);
  ASSERT_EQ(QvMessageBoxLog().size(), 1u);
  EXPECT_EQ(QvMessageBoxLog()[0].text, u"The printer cannot print the date format ww. Choose another format.");

  // An empty custom format says so (it named a format of no characters), under the dialog's caption.
  QvClearMessageBoxLog();
  EXPECT_EQ(RunDateDialog(dev, host, fonts, FALSE, u"yyyy", [&](CDrvAddEditDateFontDlg& dlg) {
              Type(dlg.GetDlgItem(IDC_DATE_CUSTOM), u"");
              Click(&dlg, IDOK);
              QvScriptIdle([&] { Click(&dlg, IDCANCEL); });
            }),
            IDCANCEL);
  ASSERT_EQ(QvMessageBoxLog().size(), 1u);
  EXPECT_EQ(QvMessageBoxLog()[0].text, u"The custom date format is empty. Enter a format, or choose one of the list.");
  EXPECT_EQ(QvMessageBoxLog()[0].caption, u"Date Fonts");

  // 99 characters are stored whole; a longer format, or one with characters the printer's
  // fonts lack, is refused with its reason, never cut or sent as it is.
  const std::u16string longest(95, u'd');
  EXPECT_EQ(RunDateDialog(dev, host, fonts, FALSE, u"yyyy", [&](CDrvAddEditDateFontDlg& dlg) {
              Type(dlg.GetDlgItem(IDC_DATE_CUSTOM), longest + u"yyyy");
              Click(&dlg, IDOK);
            }, &out),
            IDOK);
  EXPECT_EQ(PrnFieldText(out.szFormat), CStringW((longest + u"yyyy").c_str()));
  struct Refused {
    std::u16string format;
    std::u16string message;
  };
  const Refused refused[] = {
      {longest + u"yyyyy", u"The date format is longer than 99 characters. Enter a shorter format."},
      {u"\u65e5\u672c dd", u"The printer's fonts cannot print the character \u65e5 of the date format. Use characters of "
                          u"the Latin-1 set."},
      // Latin-1's control characters are no printable characters either: its C1 set (from
      // U+0080) and DEL before it, each at the first and the last place of the range.
      {u"dd\u0085mm", u"The printer's fonts cannot print the character \u0085 of the date format. Use characters of "
                      u"the Latin-1 set."},
      {u"dd\u007fmm", u"The printer's fonts cannot print the character \u007f of the date format. Use characters of "
                      u"the Latin-1 set."},
      {u"dd\u009fmm", u"The printer's fonts cannot print the character \u009f of the date format. Use characters of "
                      u"the Latin-1 set."},
  };
  for (const Refused& r : refused) {
    QvClearMessageBoxLog();
    SPrnDateFont kept{};
    EXPECT_EQ(RunDateDialog(dev, host, fonts, FALSE, u"yyyy", [&](CDrvAddEditDateFontDlg& dlg) {
                Type(dlg.GetDlgItem(IDC_DATE_CUSTOM), r.format);
                Click(&dlg, IDOK);
                QvScriptIdle([&] { Click(&dlg, IDCANCEL); });
              }, &kept),
              IDCANCEL);
    ASSERT_EQ(QvMessageBoxLog().size(), 1u);
    EXPECT_EQ(QvMessageBoxLog()[0].text, r.message);
  }
}

// An offset is refused when the date it moves to lies beyond what the date language prints
// ("1e308" days was stored as 2147483647, and the label printed no date); the message gives the
// range, whose ends the date language prints and whose next numbers it does not.
TEST_F(FontDialogs, AnOffsetTheDateLanguageCannotPrintIsRefusedWithItsRange) {
  CPrnDateFonts fonts;
  CPrinterDate date(&dev);
  const auto prints = [&](long long days) {
    struct tm t = {};
    return days >= INT_MIN && days <= INT_MAX &&
           date.AddOffset(CTime::GetCurrentTime(), static_cast<int>(days), DATE_OFFSET_DAYS).GetLocalTm(t) != FALSE;
  };
  for (const char16_t* typed : {u"1e308", u"99999999999999999999", u"1000000", u"-21000", u"7"}) {
    SCOPED_TRACE(CStringW(typed).ToUtf8());
    QvClearMessageBoxLog();
    SPrnDateFont out{};
    const INT_PTR result = RunDateDialog(dev, host, fonts, FALSE, u"yyyy", [&](CDrvAddEditDateFontDlg& dlg) {
      dlg.record.nOffsetUnit = DATE_OFFSET_DAYS;
      dlg.record.nOffset = 3;
      dlg.LoadControls();
      Type(dlg.GetDlgItem(IDC_DATE_OFFSET), typed);
      Click(&dlg, IDOK);
      QvScriptIdle([&] { Click(&dlg, IDCANCEL); });
    }, &out);
    if (CStringW(typed) == u"7") {
      EXPECT_EQ(result, IDOK);
      EXPECT_EQ(out.nOffset, 7);
      continue;
    }
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(out.nOffset, 3);
    ASSERT_EQ(QvMessageBoxLog().size(), 1u);
    long long low = 0, high = 0;
    ASSERT_EQ(std::sscanf(CStringW(QvMessageBoxLog()[0].text.c_str()).ToUtf8().c_str(), "Enter a value from %lld to %lld.",
                          &low, &high), 2) << CStringW(QvMessageBoxLog()[0].text.c_str()).ToUtf8();
    EXPECT_LT(low, -20000);  // back to 1970
    EXPECT_GT(high, 300000);  // on to 3000
    EXPECT_TRUE(prints(low) && prints(high));
    EXPECT_FALSE(prints(low - 1) || prints(high + 1));
  }
}

TEST_F(FontDialogs, ATokenGoesAtTheEndOfTheSelectionAndTheComboEmptiesAgain) {
  CPrnDateFonts fonts;
  SPrnDateFont out{};
  int comboAfter = -1;
  RunDateDialog(dev, host, fonts, FALSE, u"dd-yy", [&](CDrvAddEditDateFontDlg& dlg) {
    dlg.customEdit.SetFocus();
    dlg.customEdit.SendMessage(EM_SETSEL, 0, 2);  // "dd" selected
    const int mm = static_cast<int>(dlg.tokenCombo.SendMessage(CB_FINDSTRING, static_cast<WPARAM>(-1),
                                                                reinterpret_cast<LPARAM>(u"mm\t")));
    ASSERT_GT(mm, 0);
    dlg.tokenCombo.SetCurSel(mm);
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_DATE_TOKENS, CBN_SELCHANGE),
                    reinterpret_cast<LPARAM>(dlg.tokenCombo.m_hWnd));
    EXPECT_EQ(Text(&dlg.customEdit), CStringW(u"ddmm-yy"));
    QvScriptIdle([&] {
      comboAfter = dlg.tokenCombo.GetCurSel();
      Click(&dlg, IDOK);
    });
  }, &out);
  EXPECT_EQ(comboAfter, 0);
  EXPECT_EQ(PrnFieldText(out.szFormat), CStringW(u"ddmm-yy"));
}

TEST_F(FontDialogs, TheDateListShowsItsFontsAndOkGivesThemBack) {
  SPrnDateFont f{};
  SetField(f.szName, u"Best before");
  SetField(f.szFormat, u"dd.mm.yyyy");
  f.nOffset = 3;
  f.nOffsetUnit = 3;
  dev.pPrnProp->DateFonts.AddRecord(f);
  CDrvDateFontsDlg dlg(&dev, &host);
  QvScriptIdle([&] {
    EXPECT_EQ(dlg.m_list.GetColumnText(0, 2), CStringW(u"+3"));
    EXPECT_EQ(dlg.m_list.GetColumnText(0, 3), CStringW(u"Days"));
    dlg.m_list.SetCurSel(0);
    Picture(&dlg, "date-fonts.png");
    Click(&dlg, IDC_DATES_DELETE);
  });
  QvScriptIdle([&] { Click(&dlg, IDCANCEL); });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(dev.pPrnProp->DateFonts.GetSize(), 1);
}

}  // namespace
