// The barcode-font dialogs, the first of the object-list family: new names, Add, Edit and Delete
// on the working copy with OK and Cancel, the controls that follow the symbology, and the record
// dialog's refusals (empty and duplicate names, numbers out of range), run modally as a user
// runs them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dialogs/DrvBarcodeFontsDlg.h"
#include "resources/ResourceIds.h"
#include "tests/controls/CtlItemTestWindows.h"
#include "tests/dialogs/DialogSteps.h"
#include "tests/controls/CtlTestWindows.h"
#include "tests/controls/DialogHostTest.h"
#include "tests/ui/DrvTestDevice.h"

namespace {

// A device whose model defines four symbologies.
class CBarcodeDev : public uitest::CRecordingDev {
 public:
  int EnumBarcodeTypes(int n, int* type) override {
    static const int kTypes[] = {4, 23, 54, 62};
    if (n < 0 || n >= 4) return 0;
    *type = kTypes[n];
    return 1;
  }
  int AdjustBarcodeFont(SPrnBarcodeFont&) override {
    ++adjusted;
    return 0;
  }
  void FreeFontDatabase() override { ++freed; }
  int adjusted = 0;
  int freed = 0;
};

SPrnBarcodeFont Font(const char16_t* name, int type = 4) {
  SPrnBarcodeFont r{};
  for (size_t i = 0; name[i] && i < 31; ++i) r.szName[i] = name[i];
  r.nType = type;
  r.nNarrow = 250;
  r.nRatio = 2500;
  r.nHeight = 100;
  return r;
}

class BarcodeFontDialogs : public qvtest::DialogHostTest<> {
 protected:
  static void Click(CWnd* dlg, int id) { QvInjectClick(dlg->GetDlgItem(id)->m_hWnd); }
  static void Picture(CWnd* w, const char* name) {
    if (const char* dir = std::getenv("QV_UI_PICTURES")) QvRenderWindow(w->m_hWnd, (std::string(dir) + "/" + name).c_str());
  }
  static void Type(CWnd* edit, const char16_t* text) {
    edit->SetFocus();
    edit->SendMessage(EM_SETSEL, 0, -1);
    QvInjectKeyPress(VK_DELETE);
    for (size_t i = 0; text[i]; ++i) QvInjectChar(text[i]);
  }
  std::vector<std::u16string> Messages() {
    std::vector<std::u16string> out;
    for (const auto& m : QvMessageBoxLog()) out.push_back(m.text);
    return out;
  }

  CBarcodeDev dev;
};

TEST_F(BarcodeFontDialogs, NewFontsTakeTheFirstFreeNumber) {
  CDrvBarcodeFontsDlg dlg(&dev, &host);
  EXPECT_EQ(dlg.MakeNewName(), CStringW(u"Barcode 1"));
  dlg.m_copy.AddRecord(Font(u"barcode 1"));
  dlg.m_copy.AddRecord(Font(u"BARCODE 3"));
  EXPECT_EQ(dlg.MakeNewName(), CStringW(u"Barcode 2"));
}

TEST_F(BarcodeFontDialogs, AddEditAndDeleteWorkOnACopyThatOnlyOkGivesBack) {
  dev.pPrnProp->BarcodeFonts.AddRecord(Font(u"Kept"));
  dev.pPrnProp->BarcodeFonts.bSaved = 1;
  // Cancel after an add and a delete leaves the device's fonts as they were.
  {
    CDrvBarcodeFontsDlg dlg(&dev, &host);
    QvScriptIdle([&] { Click(&dlg, IDC_BARCODES_ADD); });  // Add ...
    QvScriptIdle([] {});                                    // ... the record dialog goes idle
    QvScriptIdle([&] {
      CWnd* record = CWnd::FromHandle(GetActiveWindow());
      Picture(record, "barcode-font-add.png");
      Click(record, IDOK);
    });
    QvScriptIdle([&] {
      EXPECT_EQ(dlg.m_list.SendMessage(LB_GETCOUNT), 2);
      dlg.m_list.SendMessage(LB_SETCURSEL, 1);  // "Kept" sorts after "Barcode 1"
      Picture(&dlg, "barcode-fonts.png");
      Click(&dlg, IDC_BARCODES_DELETE);
    });
    QvScriptIdle([&] {
      EXPECT_EQ(dlg.m_copy.GetSize(), 1);
      EXPECT_EQ(PrnFieldText(dlg.m_copy[0].szName), CStringW(u"Barcode 1"));
      Click(&dlg, IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    ASSERT_EQ(dev.pPrnProp->BarcodeFonts.GetSize(), 1);
    EXPECT_EQ(PrnFieldText(dev.pPrnProp->BarcodeFonts[0].szName), CStringW(u"Kept"));
    EXPECT_EQ(dev.pPrnProp->BarcodeFonts.bSaved, 1);
  }
  // OK gives the added font back with the defaults of a new font, marked unsaved.
  {
    CDrvBarcodeFontsDlg dlg(&dev, &host);
    QvScriptIdle([&] { Click(&dlg, IDC_BARCODES_ADD); });
    QvScriptIdle([] {});
    QvScriptIdle([&] { Click(CWnd::FromHandle(GetActiveWindow()), IDOK); });
    QvScriptIdle([&] { Click(&dlg, IDOK); });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    ASSERT_EQ(dev.pPrnProp->BarcodeFonts.GetSize(), 2);
    const SPrnBarcodeFont& added = dev.pPrnProp->BarcodeFonts[1];
    EXPECT_EQ(PrnFieldText(added.szName), CStringW(u"Barcode 1"));
    EXPECT_EQ(added.nType, 23);
    EXPECT_EQ(added.nNarrow, 200);
    EXPECT_EQ(added.nRatio, 2000);
    EXPECT_EQ(added.nHeight, 200);
    EXPECT_EQ(added.nEngineOption, 2);
    EXPECT_EQ(added.bHumanReadable, 1);
    EXPECT_EQ(dev.pPrnProp->BarcodeFonts.bSaved, 0);
  }
  // Edit and Delete without a selected row do nothing; Edit changes the selected row's record.
  {
    CDrvBarcodeFontsDlg dlg(&dev, &host);
    QvScriptIdle([&] {
      dlg.m_list.SendMessage(LB_SETCURSEL, static_cast<WPARAM>(-1));
      Click(&dlg, IDC_BARCODES_DELETE);
      Click(&dlg, IDC_BARCODES_EDIT);
    });
    QvScriptIdle([&] {
      EXPECT_EQ(dlg.m_copy.GetSize(), 2);
      EXPECT_EQ(dlg.m_copy.bSaved, 0);  // the copy took the device's flag, unchanged
      dlg.m_list.SendMessage(LB_SETCURSEL, 1);  // "Kept"
      Click(&dlg, IDC_BARCODES_EDIT);
    });
    QvScriptIdle([] {});
    QvScriptIdle([&] {
      auto* record = static_cast<CDrvAddEditBarcodeFontDlg*>(CWnd::FromHandle(GetActiveWindow()));
      EXPECT_EQ(record->nSelf, 0);
      Type(record->GetDlgItem(IDC_BARCODE_NAME), u"Renamed");
      Click(record, IDOK);
    });
    QvScriptIdle([&] { Click(&dlg, IDOK); });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(PrnFieldText(dev.pPrnProp->BarcodeFonts[0].szName), CStringW(u"Renamed"));
  }
  EXPECT_TRUE(Messages().empty());
}

// Delete and Edit have nothing to work on in an empty list: they are offered once a font is
// added and no longer when the last one is deleted.
TEST_F(BarcodeFontDialogs, DeleteAndEditAreOfferedOnlyWhileTheListHasRows) {
  CDrvBarcodeFontsDlg dlg(&dev, &host);
  auto usable = [&] {
    return std::to_string(dlg.GetDlgItem(IDC_BARCODES_DELETE)->IsWindowEnabled() ? 1 : 0) +
           (dlg.GetDlgItem(IDC_BARCODES_EDIT)->IsWindowEnabled() ? "1" : "0");
  };
  std::string empty, added, deleted;
  QvScriptIdle([&] {
    empty = usable();
    Picture(&dlg, "barcode-fonts-empty.png");
    Click(&dlg, IDC_BARCODES_ADD);
  });
  QvScriptIdle([] {});
  QvScriptIdle([&] { Click(CWnd::FromHandle(GetActiveWindow()), IDOK); });
  QvScriptIdle([&] {
    added = usable();
    dlg.m_list.SetCurSel(0);
    Click(&dlg, IDC_BARCODES_DELETE);
  });
  QvScriptIdle([&] {
    deleted = usable();
    Click(&dlg, IDCANCEL);
  });
  dlg.DoModal();
  EXPECT_EQ(empty, "00");
  EXPECT_EQ(added, "11");
  EXPECT_EQ(deleted, "00");
}

TEST_F(BarcodeFontDialogs, TheControlsFollowTheSymbology) {
  CPrnBarcodeFonts fonts;
  CDrvAddEditBarcodeFontDlg dlg(&dev, &fonts, TRUE, &host);
  dlg.record = Font(u"A", 4);
  struct Case {
    int type;
    std::vector<int> shown, hidden;
  } cases[] = {
      {4,
       {IDC_BARCODE_NARROW, IDC_BARCODE_RATIO, IDC_BARCODE_HEIGHT, IDC_BARCODE_HUMAN_READABLE},
       {IDC_QR_MODEL, IDC_QR_MAGNIFICATION, IDC_QR_CORRECTION, IDC_PDF_COMPACTION, IDC_PDF_ROW_HEIGHT}},
      {54,
       {IDC_BARCODE_NARROW, IDC_BARCODE_HEIGHT, IDC_QR_MODEL, IDC_QR_MAGNIFICATION, IDC_QR_CORRECTION},
       {IDC_BARCODE_RATIO, IDC_BARCODE_HUMAN_READABLE, IDC_PDF_COMPACTION, IDC_PDF_SECURITY, IDC_PDF_TRUNCATED,
        IDC_PDF_COLUMNS, IDC_PDF_ROWS, IDC_PDF_ROW_HEIGHT}},
      {62,
       {IDC_BARCODE_NARROW, IDC_PDF_COMPACTION, IDC_PDF_SECURITY, IDC_PDF_TRUNCATED, IDC_PDF_COLUMNS, IDC_PDF_ROWS,
        IDC_PDF_ROW_HEIGHT},
       {IDC_BARCODE_RATIO, IDC_BARCODE_HEIGHT, IDC_BARCODE_HUMAN_READABLE, IDC_QR_MODEL, IDC_QR_MAGNIFICATION,
        IDC_QR_CORRECTION}},
      {23,  // a fixed ratio
       {IDC_BARCODE_NARROW, IDC_BARCODE_HEIGHT, IDC_BARCODE_HUMAN_READABLE},
       {IDC_BARCODE_RATIO, IDC_QR_MODEL}},
  };
  QvScriptIdle([&] {
    CComboBox* combo = static_cast<CComboBox*>(dlg.GetDlgItem(IDC_BARCODE_TYPE));
    EXPECT_EQ(combo->GetCount(), 4);
    for (const Case& c : cases) {
      dlg.record.nType = c.type;
      dlg.LoadControls();
      for (int id : c.shown) EXPECT_TRUE(dlg.GetDlgItem(id)->IsWindowVisible()) << c.type << " " << id;
      for (int id : c.hidden) EXPECT_FALSE(dlg.GetDlgItem(id)->IsWindowVisible()) << c.type << " " << id;
      // The two-dimensional symbols' settings say that the printer uses its own.
      const bool twoD = c.type == 54 || c.type == 62;
      EXPECT_EQ(dlg.GetDlgItem(IDC_BARCODE_2D_DEFAULTS)->IsWindowVisible() != FALSE, twoD) << c.type;
      if (twoD)
        EXPECT_NE(dlgtest::Text(&dlg, IDC_BARCODE_2D_DEFAULTS).Find(u"its own defaults"), -1) << c.type;
      if (c.type == 62) Picture(&dlg, "barcode-font-pdf417.png");
      if (c.type == 54) Picture(&dlg, "barcode-font-qr.png");
    }
    EXPECT_GT(dev.adjusted, 0);  // the engine adapts the record before every load
    Click(&dlg, IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

// The two symbologies' groups share the parameter fields: OK keeps what the shown group holds,
// and a shown combo offers the stored value (a new record's zeros become its first entry).
TEST_F(BarcodeFontDialogs, TheShownGroupKeepsItsParametersAndItsCombosShowThem) {
  CPrnBarcodeFonts fonts;
  CDrvAddEditBarcodeFontDlg qr(&dev, &fonts, TRUE, &host);
  qr.record = Font(u"QR", 54);
  int corrections = 0;
  QvScriptIdle([&] {
    corrections = static_cast<CComboBox*>(qr.GetDlgItem(IDC_QR_CORRECTION))->GetCount();
    dlgtest::Type(&qr, IDC_QR_MODEL, u"2");
    dlgtest::Type(&qr, IDC_QR_MAGNIFICATION, u"4");
    Click(&qr, IDOK);
  });
  EXPECT_EQ(qr.DoModal(), IDOK);
  EXPECT_EQ(corrections, 5);  // automatic and QR Code's four levels
  EXPECT_EQ(qr.record.aParam[0], 2);
  EXPECT_EQ(qr.record.aParam[1], 4);

  CDrvAddEditBarcodeFontDlg pdf(&dev, &fonts, TRUE, &host);
  pdf.record = Font(u"PDF", 62);
  pdf.record.aParam[1] = 10;  // a QR magnification: no security level
  int truncated = -1, security = -1;
  QvScriptIdle([&] {
    truncated = static_cast<CComboBox*>(pdf.GetDlgItem(IDC_PDF_TRUNCATED))->GetCurSel();
    security = static_cast<CComboBox*>(pdf.GetDlgItem(IDC_PDF_SECURITY))->GetCurSel();
    Click(&pdf, IDOK);
  });
  EXPECT_EQ(pdf.DoModal(), IDOK);
  EXPECT_EQ(truncated, 0);
  EXPECT_EQ(security, 0);
  EXPECT_EQ(pdf.record.aParam[2], 1);
  EXPECT_EQ(pdf.record.aParam[1], 0);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(BarcodeFontDialogs, TheRecordDialogRefusesBadNamesAndNumbersAndStaysOpen) {
  CPrnBarcodeFonts fonts;
  fonts.AddRecord(Font(u"Other"));
  fonts.AddRecord(Font(u"Self"));
  SPrnCounterFont ticket{};
  for (size_t i = 0; u"Ticket"[i]; ++i) ticket.szName[i] = u"Ticket"[i];
  dev.pPrnProp->CounterFonts.AddRecord(ticket);
  struct Case {
    const char16_t* name;
    int editId;  // a number typed into it, or 0
    const char16_t* number;
    const char16_t* message;
    int focus;
    int type = 4;
  } cases[] = {
      {u"   ", 0, nullptr, u"Enter a name for the font.", IDC_BARCODE_NAME},
      {u"other", 0, nullptr, u"A font named other exists already. Enter another name.", IDC_BARCODE_NAME},
      // A text in a counter font or an installed face would print as this barcode.
      {u"ticket", 0, nullptr, u"ticket is already the name of a counter font. Enter another name.", IDC_BARCODE_NAME},
      {u"DejaVu Sans", 0, nullptr,
       u"DejaVu Sans is already the name of a font installed on this computer. Enter another name.", IDC_BARCODE_NAME},
      {u"New", IDC_BARCODE_RATIO, u"-2", u"Enter a value from 1 to 10.", IDC_BARCODE_RATIO},
      {u"New", IDC_BARCODE_HEIGHT, u"0", u"", IDC_BARCODE_HEIGHT},
      // A height below one of the printer's dots would print no bars.
      {u"New", IDC_BARCODE_HEIGHT, u"0.01", u"", IDC_BARCODE_HEIGHT},
      {u"New", IDC_BARCODE_NARROW, u"50", u"", IDC_BARCODE_NARROW},
      // The two-dimensional symbols' parameters go to the engine only within their ranges.
      {u"New", IDC_QR_MODEL, u"3", u"Enter a value from 0 to 2.", IDC_QR_MODEL, 54},
      {u"New", IDC_PDF_ROW_HEIGHT, u"-1", u"Enter a value from 0 to 255.", IDC_PDF_ROW_HEIGHT, 62},
  };
  for (const Case& c : cases) {
    QvClearMessageBoxLog();
    CDrvAddEditBarcodeFontDlg dlg(&dev, &fonts, FALSE, &host);
    dlg.record = Font(u"Self", c.type);
    dlg.nSelf = 1;
    HWND focus = nullptr;
    bool open = false;
    QvScriptIdle([&] {
      Type(dlg.GetDlgItem(IDC_BARCODE_NAME), c.name);
      if (c.editId) Type(dlg.GetDlgItem(c.editId), c.number);
      Click(&dlg, IDOK);
    });
    QvScriptIdle([&] {
      open = dlg.IsWindowVisible() != FALSE;
      focus = GetFocus();
      Click(&dlg, IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL) << CStringW(c.name).ToUtf8() << " " << c.editId;
    EXPECT_TRUE(open);
    ASSERT_EQ(Messages().size(), 1u) << CStringW(c.name).ToUtf8();
    if (c.message[0]) EXPECT_EQ(Messages()[0], c.message);
    EXPECT_EQ(focus, dlg.GetDlgItem(c.focus) ? dlg.GetDlgItem(c.focus)->m_hWnd : focus) << c.focus;
  }
  // Its own name, in another case, is the record's: accepted.
  CDrvAddEditBarcodeFontDlg dlg(&dev, &fonts, FALSE, &host);
  dlg.record = Font(u"Self");
  dlg.nSelf = 1;
  QvScriptIdle([&] {
    Type(dlg.GetDlgItem(IDC_BARCODE_NAME), u" SELF ");
    Click(&dlg, IDOK);
  });
  QvClearMessageBoxLog();
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(PrnFieldText(dlg.record.szName), CStringW(u"SELF"));
}

// A device whose engine takes modules of 1 to 10 dots of 0.125 mm and ratios of 2.0 to 3.0 in
// tenths, and moves every other value to the nearest it takes.
class CEngineDev : public CBarcodeDev {
 public:
  int AdjustBarcodeFont(SPrnBarcodeFont& r) override {
    const auto near = [](long long v, int step, int lo, int hi) {
      return static_cast<int32_t>(std::clamp<long long>((v + step / 2) / step, lo, hi) * step);
    };
    r.nNarrow = near(r.nNarrow, 125, 1, 10);
    r.nRatio = near(r.nRatio, 100, 20, 30);
    return 1;
  }
};

// A number the engine would move to its nearest end is refused as it is typed, with the range the
// engine takes (the adjustment ran first and stored -2 as 3.0); a value the engine only rounds is
// taken, and the dialog shows it as stored when it closes.
TEST_F(BarcodeFontDialogs, TheRecordDialogRefusesWhatTheEngineWouldClampAndShowsWhatItStores) {
  const int savedUnit = g_ctlCurUnit[CTL_UNIT_LENGTH], savedDecimals = g_ctlUnitDecimals[CTL_UNIT_LENGTH];
  g_ctlCurUnit[CTL_UNIT_LENGTH] = 1;  // millimetres with two decimals
  g_ctlUnitDecimals[CTL_UNIT_LENGTH] = 2;
  CEngineDev engine;
  CPrnBarcodeFonts fonts;
  const struct {
    int editId;
    const char16_t* typed;
    const char16_t* message;
  } refused[] = {{IDC_BARCODE_RATIO, u"-2", u"Enter a value from 2 to 3."},
                 {IDC_BARCODE_RATIO, u"1e308", u"Enter a value from 2 to 3."},
                 {IDC_BARCODE_RATIO, u"2147483648", u"Enter a value from 2 to 3."},
                 {IDC_BARCODE_RATIO, u"99999999999999999999", u"Enter a value from 2 to 3."},
                 {IDC_BARCODE_RATIO, u"1e5", u"Enter a value from 2 to 3."},
                 {IDC_BARCODE_NARROW, u"-1", u"Enter a value from 0.13 mm to 1.25 mm."},
                 {IDC_BARCODE_NARROW, u"3", u"Enter a value from 0.13 mm to 1.25 mm."}};
  for (const auto& c : refused) {
    SCOPED_TRACE(CStringW(c.typed).ToUtf8());
    QvClearMessageBoxLog();
    CDrvAddEditBarcodeFontDlg dlg(&engine, &fonts, TRUE, &host);
    dlg.record = Font(u"New");
    bool open = false;
    HWND focus = nullptr, edit = nullptr;
    QvScriptIdle([&] {
      edit = dlg.GetDlgItem(c.editId)->m_hWnd;
      Type(dlg.GetDlgItem(c.editId), c.typed);
      Click(&dlg, IDOK);
    });
    QvScriptIdle([&] {
      open = dlg.IsWindowVisible() != FALSE;
      focus = GetFocus();
      Click(&dlg, IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(open);
    EXPECT_EQ(dlg.record.nRatio, 2500);
    EXPECT_EQ(dlg.record.nNarrow, 250);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], c.message);
    EXPECT_EQ(focus, edit);
  }
  // 0.3 mm is 2.4 dots: the engine stores 2 dots, and the closing dialog shows 0.25 mm.
  QvClearMessageBoxLog();
  CDrvAddEditBarcodeFontDlg dlg(&engine, &fonts, TRUE, &host);
  dlg.record = Font(u"New");
  CStringW shownAtClose;
  QvScriptIdle([&] {
    Type(dlg.GetDlgItem(IDC_BARCODE_RATIO), u"2.55");
    QvPumpMessages();
    Type(dlg.GetDlgItem(IDC_BARCODE_NARROW), u"0.3");  // typed last: it is stored as OK is pressed
    Click(&dlg, IDOK);
    shownAtClose = dlgtest::Text(&dlg, IDC_BARCODE_NARROW);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(Messages().empty()) << (Messages().empty() ? "" : CStringW(Messages()[0].c_str()).ToUtf8());
  EXPECT_EQ(dlg.record.nNarrow, 250);
  EXPECT_EQ(dlg.record.nRatio, 2600);
  EXPECT_EQ(shownAtClose, CStringW(u"0.25 mm"));
  g_ctlCurUnit[CTL_UNIT_LENGTH] = savedUnit;
  g_ctlUnitDecimals[CTL_UNIT_LENGTH] = savedDecimals;
}

}  // namespace
