// The page commands: each runs its dialog through the registered dialogs and carries the result
// back (working copies on OK only, the font database dropped after font changes, the separator
// page's path), commands without a dialog are refused with a message, the cartridge file-name
// rule and who may install one, and the chosen medium's device-mode fields.
#include <gtest/gtest.h>

#include "driver/ModelDescriptor.h"
#include "resources/ResourceIds.h"
#include "tests/controls/CtlItemTestWindows.h"
#include "tests/controls/CtlTestWindows.h"
#include "tests/ui/DrvTestDevice.h"
#include "ui/DevModeBinding.h"
#include "ui/IDrvObjectDialogs.h"
#include "ui/DrvPropertyPage.h"

namespace {

class CCountingDev : public uitest::CRecordingDev {
 public:
  void FreeFontDatabase() override { ++freed; }
  int freed = 0;
};

// Dialogs that answer as told and change what they are given.
class CFakeDialogs : public IDrvObjectDialogs {
 public:
  INT_PTR FontMapping(CDev*, CWnd*, CPrnFontMaps& copy) override {
    return Answer(IDC_FONT_MAPPING, [&] { copy.AddRecord(SPrnFontMap{}); });
  }
  INT_PTR FontCartridges(CDev*, CWnd*, CPrnFontCartridges& copy) override {
    return Answer(IDC_FONT_CARTRIDGES, [&] { copy.AddRecord(SPrnFontCartridge{}); });
  }
  INT_PTR SoftFonts(CDev*, CWnd*, BOOL ownDialog) override {
    softFontsOwnDialog = ownDialog;
    return Answer(IDC_SOFT_FONTS, [] {});
  }
  INT_PTR BarcodeFonts(CDev*, CWnd*) override { return Answer(IDC_BARCODE_FONTS, [] {}); }
  INT_PTR CounterFonts(CDev*, CWnd*) override { return Answer(IDC_COUNTER_FONTS, [] {}); }
  INT_PTR DateFonts(CDev*, CWnd*) override { return Answer(IDC_DATE_FONTS, [] {}); }
  INT_PTR LabelAdjust(CDev*, CWnd*) override { return Answer(IDC_LABEL_ADJUST, [] {}); }
  INT_PTR SeparatorPage(CDev*, CWnd*, CStringW& path) override {
    return Answer(IDC_SEPARATOR_PAGE, [&] { path = u"C:\\sep.prn"; });
  }
  INT_PTR TailorCodes(CDev*, CWnd*) override { return Answer(IDC_TAILOR_CODES, [] {}); }
  INT_PTR SelectTailorProfile(CDev*, CWnd*, CStringW& path) override {
    return Answer(IDC_TAILOR_PROFILE, [&] { path = profile; });
  }
  INT_PTR MediaDatabase(CDev*, CWnd*, CPrnMedia& copy, SPrnMedium& chosen) override {
    return Answer(IDC_MEDIA_DATABASE, [&] {
      if (media) media(copy, chosen);
    });
  }
  INT_PTR CustomCode(CDev*, CWnd*, SCustomCodeBlock& slots) override {
    return Answer(IDC_CUSTOM_CODES, [&] { slots[0].strFirst = u"^XA^XZ"; });
  }
  INT_PTR Pictures(CDev*, CWnd*) override { return Answer(IDC_PICTURES, [] {}); }
  INT_PTR Formats(CDev*, CWnd*) override { return Answer(IDC_FORMATS, [] {}); }

  INT_PTR Answer(int id, const std::function<void()>& change) {
    calls.push_back(std::to_string(id));
    change();
    return answer;
  }
  INT_PTR answer = IDOK;
  std::vector<std::string> calls;
  CStringW profile;  // the profile the choice answers (empty: the defaults)
  BOOL softFontsOwnDialog = -1;  // what the soft-font command gave the soft-font dialog
  std::function<void(CPrnMedia&, SPrnMedium&)> media;  // what the media database does
};

class PageCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(resources.Ok());
    ASSERT_TRUE(host.Make(400, 300));
    QvClearMessageBoxLog();
    DrvSetObjectDialogs(&dialogs);
  }
  void TearDown() override {
    DrvSetObjectDialogs(nullptr);
    host.DestroyWindow();
  }
  void Command(CDrvPropertyPage& page, int id) { page.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

  qvtest::ResourceModule resources;
  ctltest::CHostDialog host;
  CCountingDev dev;
  CFakeDialogs dialogs;
};

// A page window for the commands: the page object on a child window of the host.
class CTestPage : public CDrvPropertyPage {
 public:
  explicit CTestPage(CDev* dev, int printerPage = 1) : CDrvPropertyPage(dev, printerPage ? 100 : 300, printerPage) {}
  BOOL Make(CWnd* parent) { return CreateEx(0, u"Static", u"", WS_CHILD, 0, 0, 100, 100, parent->m_hWnd, nullptr); }
};

TEST_F(PageCommands, OkCarriesTheResultBackAndCancelLeavesTheDeviceAlone) {
  CTestPage page(&dev);
  ASSERT_TRUE(page.Make(&host));
  struct Case {
    int id;
    bool dropsFonts;
  } cases[] = {{IDC_FONT_MAPPING, false},   {IDC_FONT_CARTRIDGES, true}, {IDC_SOFT_FONTS, true},
               {IDC_BARCODE_FONTS, true},   {IDC_COUNTER_FONTS, true},   {IDC_DATE_FONTS, true},
               {IDC_SEPARATOR_PAGE, false}, {IDC_PICTURES, false},       {IDC_FORMATS, false}};
  for (INT_PTR answer : {IDCANCEL, IDOK}) {
    dialogs.answer = answer;
    for (const Case& c : cases) {
      dev.freed = 0;
      Command(page, c.id);
      ASSERT_FALSE(dialogs.calls.empty());
      EXPECT_EQ(dialogs.calls.back(), std::to_string(c.id));
      EXPECT_EQ(dev.freed, answer == IDOK && c.dropsFonts ? 1 : 0) << c.id;
    }
    const int copies = answer == IDOK ? 1 : 0;
    EXPECT_EQ(dev.pPrnProp->FontMaps.GetSize(), copies);
    EXPECT_EQ(dev.pPrnProp->FontCarts.GetSize(), copies);
    EXPECT_EQ(dev.pPrnProp->SeparatorPage, CStringW(answer == IDOK ? u"C:\\sep.prn" : u""));
  }
  EXPECT_TRUE(QvMessageBoxLog().empty());
  page.DestroyWindow();
}

// The print offsets are the document's: the document sheet's page opens the dialog, the printer
// sheet's (whose device mode is not kept) says where they live and opens nothing.
TEST_F(PageCommands, TheLabelAdjustmentOpensOnlyOnTheDocumentSheet) {
  CTestPage document(&dev, 0), printer(&dev, 1);
  ASSERT_TRUE(document.Make(&host));
  ASSERT_TRUE(printer.Make(&host));
  Command(document, IDC_LABEL_ADJUST);
  ASSERT_EQ(dialogs.calls, std::vector<std::string>{std::to_string(IDC_LABEL_ADJUST)});
  EXPECT_TRUE(QvMessageBoxLog().empty());
  Command(printer, IDC_LABEL_ADJUST);
  EXPECT_EQ(dialogs.calls.size(), 1u);
  ASSERT_EQ(QvMessageBoxLog().size(), 1u);
  EXPECT_NE(QvMessageBoxLog()[0].text.find(u"document sheet"), std::u16string::npos);
  document.DestroyWindow();
  printer.DestroyWindow();
}

// The commands whose dialogs change printer settings saved with the sheet (the tailor-code
// profile and list, the separator page) enable Apply after OK, and only then.
TEST_F(PageCommands, ASettingChangedByACommandEnablesApply) {
  for (INT_PTR answer : {IDCANCEL, IDOK}) {
    for (int id : {IDC_TAILOR_PROFILE, IDC_TAILOR_CODES, IDC_SEPARATOR_PAGE}) {
      SCOPED_TRACE(id);
      dialogs.answer = answer;
      CTestPage page(&dev);
      ASSERT_TRUE(page.Make(&host));
      Command(page, id);
      EXPECT_EQ(page.IsModified() != FALSE, answer == IDOK);
      page.DestroyWindow();
    }
  }
}

// The soft-font dialog picks whole TrueType families from its own list where the model's font
// flags ask for it; that only TrueType fonts may be downloaded does not choose the picker.
TEST_F(PageCommands, TheModelsFontFlagsChooseTheSoftFontPicker) {
  CTestPage page(&dev);
  ASSERT_TRUE(page.Make(&host));
  struct SCase {
    int32_t fontFlags, trueTypeOnly;
    BOOL ownDialog;
  };
  for (const SCase& c : {SCase{0, 0, FALSE}, SCase{kModelFontOwnDialog, 0, TRUE}, SCase{0, 1, FALSE},
                         SCase{0x400, 1, FALSE}, SCase{kModelFontOwnDialog | 0x400, 1, TRUE}}) {
    dev.pModel->dwFontFlags = c.fontFlags;
    dev.pModel->bTrueTypeSoftFontsOnly = c.trueTypeOnly;
    Command(page, IDC_SOFT_FONTS);
    EXPECT_EQ(dialogs.softFontsOwnDialog, c.ownDialog) << c.fontFlags << " " << c.trueTypeOnly;
  }
  page.DestroyWindow();
}

TEST_F(PageCommands, CommandsWithoutTheDialogsSaySo) {
  CTestPage page(&dev);
  ASSERT_TRUE(page.Make(&host));
  DrvSetObjectDialogs(nullptr);
  Command(page, IDC_BARCODE_FONTS);  // nothing registered
  ASSERT_EQ(QvMessageBoxLog().size(), 1u);
  for (const auto& m : QvMessageBoxLog()) EXPECT_EQ(m.text, u"This function is not available in this version of the driver.");
  page.DestroyWindow();
}

TEST_F(PageCommands, TheProfileChoiceEnablesEveryCodeOrImportsTheChosenProfile) {
  CTestPage page(&dev);
  ASSERT_TRUE(page.Make(&host));
  CPrnTailorCodes& codes = dev.pPrnProp->TailorCodes;
  codes.AddRecord(SPrnTailorCode{u"Cut", 0, 0});
  dialogs.answer = IDCANCEL;
  Command(page, IDC_TAILOR_PROFILE);
  EXPECT_EQ(codes.GetAt(0)->bEnabled, 0);
  dialogs.answer = IDOK;
  Command(page, IDC_TAILOR_PROFILE);  // the defaults entry
  EXPECT_EQ(codes.GetAt(0)->bEnabled, 1);
  dialogs.profile = u"C:\\no such profile.pcf";
  Command(page, IDC_TAILOR_PROFILE);  // the import reports its own failure and keeps the codes
  EXPECT_EQ(codes.GetAt(0)->bEnabled, 1);
  ASSERT_EQ(QvMessageBoxLog().size(), 1u);
  EXPECT_NE(QvMessageBoxLog()[0].text.find(u"no such profile.pcf"), std::u16string::npos);
  Command(page, IDC_TAILOR_CODES);
  EXPECT_EQ(dialogs.calls.back(), std::to_string(IDC_TAILOR_CODES));
  page.DestroyWindow();
}

TEST_F(PageCommands, CustomCodesGoBackToTheDeviceOnOkOnly) {
  CTestPage page(&dev);
  ASSERT_TRUE(page.Make(&host));
  dialogs.answer = IDCANCEL;
  Command(page, IDC_CUSTOM_CODES);
  EXPECT_EQ(dev.pPrnProp->CustomCodes[0].strFirst, CStringW(u""));
  dialogs.answer = IDOK;
  Command(page, IDC_CUSTOM_CODES);
  EXPECT_EQ(dev.pPrnProp->CustomCodes[0].strFirst, CStringW(u"^XA^XZ"));
  page.DestroyWindow();
}

// On the document sheet, which keeps the device mode; the printer sheet saves the media and says
// where the medium is chosen.
TEST_F(PageCommands, TheMediaDatabaseSavesChangedMediaAndPutsTheChosenOneIntoTheDeviceMode) {
  CTestPage page(&dev, 0);
  ASSERT_TRUE(page.Make(&host));
  DEVMODEW* dm = DevModePublic(dev.pDevMode.get());
  auto medium = [](int id, int length, const char16_t* name) {
    SPrnMedium m{};
    m.nId = id;
    m.bUserDefined = 1;
    m.Type = 2;
    m.nWidth = 10000;
    m.nLength = length;
    for (size_t i = 0; name[i]; ++i) m.szDisplayName[i] = name[i];
    return m;
  };
  dev.pPrnProp->Media.AddRecord(medium(0, 5000, u"First"));
  dev.pPrnProp->Media.AddRecord(medium(1, 6000, u"Second"));
  dev.pPrnProp->Media.bSaved = 1;
  dm->dmPaperLength = 123;
  // Cancel: nothing is taken, saved or chosen.
  dialogs.answer = IDCANCEL;
  dialogs.media = [&](CPrnMedia& copy, SPrnMedium&) { copy.RemoveAll(); };
  Command(page, IDC_MEDIA_DATABASE);
  EXPECT_EQ(dev.pPrnProp->Media.GetSize(), 2);
  EXPECT_TRUE(dev.written.empty());
  // OK after the first medium was deleted and a 400 mm one added with a fresh id: the media are
  // saved, numbered by their places, and the new one is the device mode's paper.
  dialogs.answer = IDOK;
  dialogs.media = [&](CPrnMedia& copy, SPrnMedium& chosen) {
    copy.RemoveAt(0);
    copy.AddRecord(medium(0, 40000, u"Long"));
    copy.bSaved = 0;
    chosen = copy[1];
  };
  Command(page, IDC_MEDIA_DATABASE);
  const CPrnMedia& media = dev.pPrnProp->Media;
  ASSERT_EQ(media.GetSize(), 2);
  EXPECT_EQ(media[0].nId, 0);
  EXPECT_EQ(media[1].nId, 1);
  EXPECT_EQ(media.bSaved, 1);
  ASSERT_EQ(dev.written.size(), 1u);
  EXPECT_EQ(dev.written[0], CStringW(u"MediaDB"));
  EXPECT_EQ(dm->dmPaperLength, 4000);
  EXPECT_EQ(dm->dmPaperSize, 256 + 1);
  EXPECT_EQ(CStringW(dm->dmFormName), CStringW(u"Long"));
  // A chosen medium that is gone by OK, and OK without changes, leave the device mode alone.
  dm->dmPaperLength = 123;
  dialogs.media = [&](CPrnMedia& copy, SPrnMedium& chosen) {
    chosen = copy[0];
    chosen.nId = 77;
  };
  Command(page, IDC_MEDIA_DATABASE);
  EXPECT_EQ(dm->dmPaperLength, 123);
  EXPECT_EQ(dev.written.size(), 1u);
  page.DestroyWindow();

  CTestPage printerPage(&dev);
  ASSERT_TRUE(printerPage.Make(&host));
  QvClearMessageBoxLog();
  dialogs.media = [&](CPrnMedia& copy, SPrnMedium& chosen) {
    copy.AddRecord(medium(5, 30000, u"Short"));
    copy.bSaved = 0;
    chosen = copy[copy.GetSize() - 1];
  };
  Command(printerPage, IDC_MEDIA_DATABASE);
  EXPECT_EQ(dev.pPrnProp->Media.GetSize(), 3);
  EXPECT_EQ(dm->dmPaperLength, 123);
  ASSERT_EQ(QvMessageBoxLog().size(), 1u);
  EXPECT_NE(QvMessageBoxLog()[0].text.find(u"choose Short on the document sheet"), std::u16string::npos);
  printerPage.DestroyWindow();
}

TEST(CartridgeFileNames, ThePrefixTheDeviceCodeAndWildcards) {
  const char code[6] = {'L', 'M', '2', '3', '0', '4'};
  struct Case {
    const char16_t* name;
    bool ok;
  } cases[] = {
      {u"QVLM2304.CFD", true}, {u"QVLM____.CFD", true}, {u"QVLM23_4.CFD", true}, {u"QVLM2305.CFD", false},
      {u"QXLM2304.CFD", false}, {u"QVLN2304.CFD", false}, {u"QVLM2304.CFG", false}, {u"QVLM230.CFD", false},
      {u"QVLM23044.CFD", false},
  };
  for (const Case& c : cases) EXPECT_EQ(DrvIsCartridgeFileName(c.name, u"qv", code) != FALSE, c.ok) << CStringW(c.name).ToUtf8();
}

TEST_F(PageCommands, OnlyAnAdministratorInstallsACartridgeDescription) {
  CTestPage page(&dev);
  ASSERT_TRUE(page.Make(&host));
  dev.bReadOnly = TRUE;
  Command(page, IDC_INSTALL_CARTRIDGE);
  ASSERT_EQ(QvMessageBoxLog().size(), 1u);
  EXPECT_EQ(QvMessageBoxLog()[0].text, u"Only an administrator of the printer can install a font cartridge description.");
  EXPECT_TRUE(QvStandardDialogLog().empty() || QvStandardDialogLog().back().kind != std::string("open"));
  page.DestroyWindow();
}

TEST_F(PageCommands, AChosenMediumGoesIntoTheDeviceModeWhenItsFieldsHoldIt) {
  CTestPage page(&dev);
  DEVMODEW* dm = DevModePublic(dev.pDevMode.get());
  SDrvPrivateDevMode* priv = DevModePrivate(dev.pDevMode.get());
  SPrnMedium m{};
  const char16_t name[] = u"Labels 100 * 400";
  for (size_t i = 0; name[i]; ++i) m.szDisplayName[i] = name[i];
  m.nWidth = 10000;
  m.nLength = 40000;
  m.bDirectThermal = 1;
  m.Type = 2;
  m.nId = 3;
  EXPECT_TRUE(page.ApplyMedium(m));
  EXPECT_EQ(dm->dmPaperLength, 4000);
  EXPECT_EQ(dm->dmPaperWidth, 1000);
  EXPECT_EQ(dm->dmPaperSize, 259);
  EXPECT_EQ(CStringW(dm->dmFormName), CStringW(name));
  EXPECT_EQ(static_cast<int>(priv->nPrintMethod), 1);
  EXPECT_EQ(static_cast<int>(priv->nMediaType), 2);
  // 3276.7 mm is the longest the 16-bit field holds; a longer medium changes nothing.
  m.nLength = 327670;
  EXPECT_TRUE(page.ApplyMedium(m));
  EXPECT_EQ(dm->dmPaperLength, 32767);
  m.nLength = 327700;
  m.nId = 4;
  EXPECT_FALSE(page.ApplyMedium(m));
  EXPECT_EQ(dm->dmPaperLength, 32767);
  EXPECT_EQ(dm->dmPaperSize, 259);
  // The paper size (256 + the medium's id) is 16-bit as well.
  m.nLength = 40000;
  m.nId = 32767 - 256;
  EXPECT_TRUE(page.ApplyMedium(m));
  EXPECT_EQ(dm->dmPaperSize, 32767);
  m.nId = 32767 - 255;
  EXPECT_FALSE(page.ApplyMedium(m));
  EXPECT_EQ(dm->dmPaperLength, 4000);
  EXPECT_EQ(dm->dmPaperSize, 32767);
  EXPECT_EQ(QvMessageBoxLog().size(), 2u);
}

}  // namespace
