// The pages of the engine-bound device on a small page host: the printer-settings column and
// its read-only buttons, the label page's paper-support list and copies label, the advanced
// page keeping its TrueType-as-graphics box and dmTTOption in step, and the deletion of the
// downloaded-font list.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "driver/DrvPrivateDevMode.h"
#include "engine/DevVX.h"
#include "engine/LumoraDummytDriverEngine.h"
#include "platform/spooler/Spooler.h"
#include "tests/controls/CtlItemTestWindows.h"
#include "tests/controls/CtlTestWindows.h"
#include "tests/support/TestSupport.h"
#include "resources/ResourceIds.h"
#include "ui/DrvMultiFormatMode.h"
#include "ui/IDrvObjectDialogs.h"
#include "ui/DrvPropertyPage.h"
#include "ui/DrvSamplePage.h"
#include "ui/DrvSelectLabel.h"
#include "util/WindowHelpers.h"
#include "ui/DrvSimplePanels.h"

namespace {

// Model-configuration answers the test sets; every other key gives its default.
class CTestConfig : public CDrvConfig {
 public:
  // Looks the whole key up as it stands, case included, so a test must spell the path exactly as
  // the page asks for it. A key the test has not set returns the caller's own default.
  int GetInt(LPCWSTR key, int def) override {
    auto it = ints.find(key);
    return it == ints.end() ? def : it->second;
  }
  // The configured text is compared with the names, case ignored, and the value at the same index
  // is returned. A text that matches no name falls back to the default, just as a missing key
  // does.
  int GetEnum(LPCWSTR key, int def, int count, const int* values, const LPCWSTR* names) override {
    auto it = texts.find(key);
    if (it == texts.end()) return def;
    for (int i = 0; i < count; ++i)
      if (CStringW(names[i]).CompareNoCase(it->second.c_str()) == 0) return values[i];
    return def;
  }
  std::map<std::u16string, int> ints;
  std::map<std::u16string, std::u16string> texts;
};

// An engine-bound device without an engine: validation does nothing, the downloaded-font list
// lives in the test's folder.
class CPageDev : public CDevVX {
 public:
  // Delegates so that the model descriptor exists before the base class is built: its device-mode
  // size is needed for the buffer handed to CDevVX.
  explicit CPageDev(const std::string& folder) : CPageDev(GetModelDescriptor("XX"), folder) {}
  // Doing nothing here keeps whatever a test writes into the device mode, so a changed value later
  // on comes from the page and not from validation.
  void ValidateDevMode() override {}
  void GetDownloadedFontsPath(CStringW& path) override { path = fontsPath; }
  // Counts the call and then lets the real conversion run, so a test can tell that the engine's
  // result was taken over.
  int EngineDevModeToDevMode(const BYTE* engineDevMode, BYTE* driverDevMode) override {
    ++takenOver;
    return CDevVX::EngineDevModeToDevMode(engineDevMode, driverDevMode);
  }
  int takenOver = 0;
  // The cast holds because the constructor puts a CTestConfig into pConfig; a test that replaced
  // pConfig with another type would break it.
  CTestConfig& Config() { return *static_cast<CTestConfig*>(pConfig.get()); }
  CStringW fontsPath;

 private:
  CPageDev(std::unique_ptr<SModelDescriptor> model, const std::string& folder)
      : CDevVX(nullptr, std::make_unique<SPrnProp>(), std::make_unique<BYTE[]>(static_cast<size_t>(model->nDevModeSize))) {
    // The owning pointer in CDev has to be filled first, since the next line takes the plain
    // pointer from it. Both then name the same descriptor, so a test's change through dev.pModel
    // is seen through either.
    CDev::pModel = std::move(model);
    CDevVX::pModel = CDev::pModel.get();
    pConfig = std::make_unique<CTestConfig>();
    fontsPath = QvPathFromLinux(folder + "/DownloadedFonts.dat");
  }
};

// Each test gets a fresh device, folder and host window. A test sets up the model, configuration
// and device mode first and then calls Show, because the page creates its controls while its
// window is being initialised.
class VXPages : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(resources.Ok());
    ASSERT_TRUE(host.Make(300, 260, false));
    InitCtlDlgTemplate(blank, WS_CHILD | WS_VISIBLE | WS_BORDER | DS_3DLOOK, CSize(252, 217));
  }
  void TearDown() override { host.DestroyWindow(); }
  // Ties the dialog window to the C++ page whose address travels in the parameter of
  // WM_INITDIALOG. Other messages return FALSE, which leaves them to the default dialog handling.
  static INT_PTR CALLBACK PageProc(HWND window, UINT message, WPARAM, LPARAM lParam) {
    if (message != WM_INITDIALOG) return FALSE;
    auto* page = reinterpret_cast<CDrvPropertyPage*>(lParam);
    // A page that already has a window is left alone, so WM_INITDIALOG arriving here a second time
    // neither subclasses nor initialises it again.
    if (page->m_hWnd) return FALSE;
    // Must come before CallInitDialog, which needs the page's window handle to create children in
    // it.
    page->SubclassWindow(window);
    return page->CallInitDialog();
  }
  // WM_INITDIALOG is sent during creation, so the page is initialised when this returns. A failed
  // creation is only recorded as an expectation, and the page then comes back without a window.
  std::unique_ptr<CDrvPropertyPageVX> Show(int id) {
    auto page = std::make_unique<CDrvPropertyPageVX>(&dev, id, id == 100);
    EXPECT_TRUE(::CreateDialogIndirectParamW(nullptr, &blank.header, host.m_hWnd, &PageProc,
                                             reinterpret_cast<LPARAM>(page.get())));
    return page;
  }
  DEVMODEW& Public() { return *DevModePublic(dev.pDevMode); }
  static CStringW Text(CWnd* w) {
    CStringW t;
    if (w) w->GetWindowText(t);
    return t;
  }

  qvtest::ResourceModule resources;
  qvtest::TempDir folder;
  ctltest::CHostDialog host;
  SCtlDlgTemplate blank{};
  // Declared after folder because its initialiser calls folder.Path(). Members are destroyed in
  // reverse order, so the device goes before the folder.
  CPageDev dev{folder.Path()};
};

TEST_F(VXPages, PrinterSettingsColumnAndItsReadOnlyButtons) {
  dev.Config().ints[u"UI/PrinterProperties/PrinterSettings/FontMapping/bShow"] = 0;
  dev.pModel->bBarcodeFonts = 1;
  dev.pModel->bDateFonts = 1;
  // Separates the two kinds of button below: on a read-only device the barcode fonts and the about
  // box can still be opened, while the date fonts and the separator page cannot.
  dev.bReadOnly = 1;
  auto page = Show(100);
  ASSERT_TRUE(page->m_hWnd);
  EXPECT_EQ(page->GetDlgItem(IDC_FONT_MAPPING), nullptr);
  // The barcode-font button takes the anchor's left, top and right: the page less 7 each side.
  CWnd* barcodes = page->GetDlgItem(IDC_BARCODE_FONTS);
  ASSERT_TRUE(barcodes);
  RECT client{};
  page->GetClientRect(&client);
  // Converts the rectangle in place from pixels, so its right edge can be compared with the
  // button's dialog units. A client width of 252 units would put the button's right edge at 245.
  PixelsToDialogUnits(page.get(), &client);
  const RECT r = ctltest::DluRect(barcodes);
  EXPECT_EQ(r.left, 7);
  EXPECT_EQ(r.top, 14);
  EXPECT_EQ(r.right, client.right - 7);
  const struct {
    int id;
    bool enabled;
  } cases[] = {{IDC_BARCODE_FONTS, true}, {IDC_DATE_FONTS, false}, {IDC_SEPARATOR_PAGE, false}, {IDC_ABOUT, true}};
  for (const auto& c : cases) {
    ASSERT_TRUE(page->GetDlgItem(c.id)) << c.id;
    EXPECT_EQ(page->GetDlgItem(c.id)->IsWindowEnabled() != FALSE, c.enabled) << c.id;
  }
  page->DestroyWindow();
}

TEST_F(VXPages, TheLabelPageListsThePaperSupportsThatHaveTexts) {
  // The values 99 and -1 have no text and are left out, so rows and list indexes differ: value 3
  // stands at index 3 here but in row 1 of the combo. That is why the selection below is 1.
  static const int supports[] = {1, 99, -1, 3};
  dev.pModel->PaperSupports.nCount = 4;
  dev.pModel->PaperSupports.pList = supports;
  dev.pModel->PaperSupports.nItemTextId = 612;
  DevModePrivate(dev.pDevMode)->nPaperSupport = 3;
  dev.strFamily = u"RZV";
  auto page = Show(300);
  auto* panel = dynamic_cast<CDrvTextOptions*>(page->GetDlgItem(IDC_PAPER_SUPPORT));
  ASSERT_TRUE(panel);
  CCtlComboBox* combo = panel->GetComboBox();
  ASSERT_EQ(combo->GetCount(), 2);
  const struct {
    const char16_t* text;
    int data;
  } items[] = {{u"Label with gaps", 1}, {u"Label with marks", 3}};
  for (int i = 0; i < 2; ++i) {
    CStringW t;
    combo->GetLBText(i, t);
    EXPECT_EQ(t, items[i].text);
    EXPECT_EQ(static_cast<int>(combo->GetItemData(i)), items[i].data);
  }
  EXPECT_EQ(combo->GetCurSel(), 1);
  // The copies edit of the family RZV has its own label.
  auto* copies = dynamic_cast<CDrvEdit*>(page->GetDlgItem(IDC_COPIES));
  ASSERT_TRUE(copies);
  EXPECT_EQ(Text(&copies->m_label), u"Quantity");
  page->DestroyWindow();
  // The configuration that names no combo, and a model whose first value is 0, show none.
  dev.Config().texts[u"UI/DocumentProperties/Label/MediaType"] = u"MediaTypeUINone";
  // The old page's window was destroyed above, so the new page is built on the host alone; the old
  // object is freed when the assignment replaces it.
  page = Show(300);
  EXPECT_EQ(page->GetDlgItem(IDC_PAPER_SUPPORT), nullptr);
  page->DestroyWindow();
  // With the setting still in place the combo would be absent for that reason, and the check of
  // the model's first value would prove nothing.
  dev.Config().texts.clear();
  static const int none[] = {0, 1};
  dev.pModel->PaperSupports.pList = none;
  page = Show(300);
  EXPECT_EQ(page->GetDlgItem(IDC_PAPER_SUPPORT), nullptr);
}

TEST_F(VXPages, TheAdvancedPageWritesTheTrueTypeOptionOnlyWhenItsBoxChangesIt) {
  // The key is spelt TruType, and the lookup is exact: any other spelling would leave the setting
  // at its default and the page without its box.
  dev.Config().ints[u"UI/DocumentProperties/Advanced/TruTypeAsGraphics/bShow"] = 1;
  // In the Windows device mode 3 is DMTT_SUBDEV and 1 is DMTT_BITMAP, so the box starts unchecked
  // and a click on it switches to 1.
  Public().dmTTOption = 3;
  auto page = Show(700);
  auto* box = dynamic_cast<CDrvCheckBox*>(page->GetDlgItem(IDC_TRUETYPE_AS_GRAPHICS));
  ASSERT_TRUE(box);
  EXPECT_EQ(box->m_button.SendMessage(BM_GETCHECK), 0);
  QvInjectClick(box->m_button.m_hWnd);
  // The injected click is only queued; the messages have to be pumped before its effect can be
  // read.
  AfxPumpMessages();
  EXPECT_EQ(Public().dmTTOption, 1);
  QvInjectClick(box->m_button.m_hWnd);
  AfxPumpMessages();
  EXPECT_EQ(Public().dmTTOption, 3);
  // The fonts page chooses 1027: the advanced page's reload keeps it, and the box follows.
  Public().dmTTOption = 1027;
  // The box is unchecked at this point. A reload that wrote its state back would turn 1027 into 3.
  page->OnSetActive();
  EXPECT_EQ(Public().dmTTOption, 1027);
  Public().dmTTOption = 1;
  page->OnSetActive();
  EXPECT_EQ(box->m_button.SendMessage(BM_GETCHECK), 1);
  page->DestroyWindow();
  // Without the box the option is never written, and the value still has its meaning.
  dev.Config().ints.clear();
  Public().dmTTOption = 1;
  page = Show(700);
  EXPECT_EQ(page->GetDlgItem(IDC_TRUETYPE_AS_GRAPHICS), nullptr);
  EXPECT_EQ(page->m_bTrueTypeAsGraphics, 1);
  Public().dmTTOption = 1027;
  page->OnSetActive();
  EXPECT_EQ(Public().dmTTOption, 1027);
}

TEST_F(VXPages, DeletingTheDownloadedFontsEmptiesTheListAndRemovesTheFile) {
  dev.Config().ints[u"UI/DocumentProperties/Advanced/TrueTypeDownloadManagement/bShow"] = 1;
  auto page = Show(700);
  CWnd* button = page->GetDlgItem(IDC_DELETE_DOWNLOADED_FONTS);
  ASSERT_TRUE(button);
  // The second round has an empty list but a newly written file, which shows that the file is
  // removed even when no font is recorded.
  for (bool withFonts : {true, false}) {
    qvtest::WriteFile(folder.File("DownloadedFonts.dat"), "x");
    if (withFonts) dev.pPrnProp->DownloadedFonts.resize(2);
    page->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_DELETE_DOWNLOADED_FONTS, BN_CLICKED),
                      reinterpret_cast<LPARAM>(button->m_hWnd));
    EXPECT_TRUE(dev.pPrnProp->DownloadedFonts.empty());
    // The path no longer resolves, which is how the missing file shows.
    EXPECT_EQ(::GetFileAttributesW(dev.fontsPath), INVALID_FILE_ATTRIBUTES) << withFonts;
  }
}

TEST_F(VXPages, TheEnginesSetupDialogRunsThroughTheEngine) {
  CLumoraDummytDriverEngine engine(QvPathFromLinux(qvtest::DriverDir() + "/qvPDLM11.DLL"));
  // The engine has to be attached before Show, as the page's setup button is looked for right
  // after it.
  dev.pEngine = &engine;
  dev.nEngineDevModeSize = 256;
  auto page = Show(300);
  ASSERT_TRUE(page->GetDlgItem(IDC_PRINTER_SETUP));
  QvClearMessageBoxLog();
  page->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PRINTER_SETUP, BN_CLICKED),
                    reinterpret_cast<LPARAM>(page->GetDlgItem(IDC_PRINTER_SETUP)->m_hWnd));
  const auto boxes = QvMessageBoxLog();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"D_SetupDlg");
  EXPECT_EQ(boxes[0].owner, page->m_hWnd);
  EXPECT_EQ(dev.takenOver, 1);  // the engine's dialog answered 1: its device mode is taken over
  page->DestroyWindow();
  // The engine is a local and is destroyed at the end of this test, before the fixture's device,
  // which must not keep a pointer to it.
  dev.pEngine = nullptr;
}

TEST_F(VXPages, TheTestPrintTellsTheUserItsOutcome) {
  dev.Config().ints[u"UI/DocumentProperties/Label/TestPrint/bShow"] = 1;
  dev.strPrinterName = u"No such printer";
  auto page = Show(300);
  CWnd* button = page->GetDlgItem(IDC_TEST_PRINT);
  ASSERT_TRUE(button);
  QvClearMessageBoxLog();
  page->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TEST_PRINT, BN_CLICKED), reinterpret_cast<LPARAM>(button->m_hWnd));
  auto boxes = QvMessageBoxLog();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"The test page could not be printed: invalid printer name (error 1801)");
  EXPECT_EQ(boxes[0].caption, u"Test Print");
  EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
  // On a printer of the build's driver the page becomes a job of one page for the printer.
  qvtest::TestPrinter printer(qvtest::TestPrinter::BuiltDriver());
  ASSERT_TRUE(printer.Ok());
  // The page stays open while the name changes, so the second click has to use the device's
  // current printer name and not one kept from when the page was created.
  dev.strPrinterName = printer.Name();
  QvClearMessageBoxLog();
  page->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TEST_PRINT, BN_CLICKED), reinterpret_cast<LPARAM>(button->m_hWnd));
  boxes = QvMessageBoxLog();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"The test page was sent to the printer.");
  const auto jobs = QvEnumJobs(printer.Name());
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].document, u"Test Print");
  EXPECT_EQ(jobs[0].pages, 1u);
  page->DestroyWindow();
}

TEST_F(VXPages, PageSixHundredHoldsTheMultiFormatModePanel) {
  static const int modes[] = {0, 2, 4};
  dev.pModel->FormatModes.nCount = 3;
  dev.pModel->FormatModes.pList = modes;
  dev.pModel->FormatModes.nItemTextId = 840;
  auto page = Show(600);
  ASSERT_TRUE(page->m_hWnd);
  CWnd* panel = page->GetDlgItem(IDC_MULTI_FORMAT_MODE);
  ASSERT_TRUE(panel);
  EXPECT_TRUE(IsKindOfByName(panel->GetRuntimeClass(), "CDrvMultiFormatMode"));
  // The expected right edge is taken from the panel itself, so only left, top and bottom are
  // really checked.
  EXPECT_EQ(ctltest::DluRect(panel), (RECT{7, 7, ctltest::DluRect(panel).right, 127}));
  EXPECT_EQ(panel->SendMessage(WM_CTL_GETHELPID), 195);
  page->DestroyWindow();
}

// The stored-formats and media-database dialogs as the commands see them: each adds a record.
class CAddingDialogs : public IDrvObjectDialogs {
 public:
  INT_PTR FontMapping(CDev*, CWnd*, CPrnFontMaps&) override { return IDCANCEL; }
  INT_PTR FontCartridges(CDev*, CWnd*, CPrnFontCartridges&) override { return IDCANCEL; }
  INT_PTR SoftFonts(CDev*, CWnd*, BOOL) override { return IDCANCEL; }
  INT_PTR BarcodeFonts(CDev*, CWnd*) override { return IDCANCEL; }
  INT_PTR CounterFonts(CDev*, CWnd*) override { return IDCANCEL; }
  INT_PTR DateFonts(CDev*, CWnd*) override { return IDCANCEL; }
  INT_PTR LabelAdjust(CDev*, CWnd*) override { return IDCANCEL; }
  INT_PTR SeparatorPage(CDev*, CWnd*, CStringW&) override { return IDCANCEL; }
  INT_PTR TailorCodes(CDev*, CWnd*) override { return IDCANCEL; }
  INT_PTR SelectTailorProfile(CDev*, CWnd*, CStringW&) override { return IDCANCEL; }
  INT_PTR MediaDatabase(CDev*, CWnd*, CPrnMedia& copy, SPrnMedium& chosen) override {
    // The zeroed record supplies the terminator of the quality name, because the loop below stops
    // before copying one.
    SPrnMedium m{};
    m.nId = copy.GetSize();
    m.bUserDefined = 1;
    m.Type = 2;
    // Sizes are in 0.01 mm: 5000 by 3000 is 50 by 30 mm, which gives the display name "Mine 50 *
    // 30" expected in dmFormName.
    m.nWidth = 5000;
    m.nLength = 3000;
    for (const char16_t* p = u"Mine"; *p; ++p) m.Quality[p - u"Mine"] = *p;
    // The name is made before the record is added and handed out, so the stored record and the
    // chosen one both carry it.
    copy.MakeDisplayName(m);
    copy.AddRecord(m);
    copy.bSaved = 1;  // nothing to write: the test's device has no printer
    chosen = m;
    return IDOK;
  }
  INT_PTR CustomCode(CDev*, CWnd*, SCustomCodeBlock&) override { return IDCANCEL; }
  INT_PTR Pictures(CDev*, CWnd*) override { return IDCANCEL; }
  // Unlike the media dialog, which works on the copy it is given, this one adds its record
  // straight to the device's list.
  INT_PTR Formats(CDev* device, CWnd*) override {
    SPrnFormat f{};
    f.nFlags = 1;
    f.nId = 7;
    for (const char16_t* p = u"Shipping"; *p; ++p) f.szName[p - u"Shipping"] = *p;
    device->pPrnProp->Formats.AddRecord(f);
    return IDOK;
  }
};

// After the stored-formats command and the media-database command of a real page,
// the panels that show those records refill: the page's notice names the command.
TEST_F(VXPages, TheFormatsAndMediaCommandsRefillThePanelsOfTheirPage) {
  CAddingDialogs dialogs;
  DrvSetObjectDialogs(&dialogs);
  dev.pModel->PrintMethods.nCount = 0;
  CDrvSamplePage sample(&dev);
  // The pointer is converted to CDrvPropertyPage before it becomes an integer, because PageProc
  // casts it back to exactly that type.
  ASSERT_TRUE(::CreateDialogIndirectParamW(nullptr, &blank.header, host.m_hWnd, &PageProc,
                                           reinterpret_cast<LPARAM>(static_cast<CDrvPropertyPage*>(&sample))));
  auto* formats = dynamic_cast<CDrvMultiFormatMode*>(sample.GetDlgItem(IDC_MULTI_FORMAT_MODE));
  auto* media = dynamic_cast<CDrvSelectLabel*>(sample.GetDlgItem(IDC_SELECT_LABEL));
  ASSERT_TRUE(formats && media);
  EXPECT_EQ(formats->formatList.GetCount(), 0);
  EXPECT_EQ(media->sizeCombo.GetCount(), 0);
  EXPECT_FALSE(media->typeCombo.IsWindowEnabled());  // nothing to choose from yet
  EXPECT_FALSE(media->sizeCombo.IsWindowEnabled());
  // The page has no such button, so the command is sent with no control handle; the panel must
  // refill from the command's id alone.
  sample.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_FORMATS, BN_CLICKED), 0);
  EXPECT_EQ(formats->formatList.GetCount(), 1);
  sample.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_MEDIA_DATABASE, BN_CLICKED), 0);
  ASSERT_EQ(media->sizeCombo.GetCount(), 1);
  EXPECT_EQ(media->sizeCombo.GetCurSel(), 0);  // the chosen medium, which the device mode now names
  EXPECT_TRUE(media->typeCombo.IsWindowEnabled());
  EXPECT_TRUE(media->sizeCombo.IsWindowEnabled());
  EXPECT_EQ(CStringW(Public().dmFormName), CStringW(u"Mine 50 * 30"));
  EXPECT_EQ(sample.GetDlgItem(IDC_FORMATS), nullptr);  // no child stays behind
  EXPECT_EQ(sample.GetDlgItem(IDC_MEDIA_DATABASE), nullptr);
  // The registered dialogs object is a local of this test, so it is unregistered before it goes
  // out of scope.
  DrvSetObjectDialogs(nullptr);
  sample.DestroyWindow();
}

}  // namespace
