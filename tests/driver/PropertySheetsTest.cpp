// The printer and document sheets of the built module, opened through its exported entry points
// on the layer's property-sheet host: the pages they list, what OK, Apply and Cancel save, the
// read-only printer sheet, and the caller's output device mode.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/Win.h"
#include "platform/spooler/DriverCalls.h"
#include "tests/support/BuiltPrinterFixture.h"
#include "driver/Dev.h"
#include "driver/DevCapabilities.h"
#include "driver/PrnProp.h"
#include "resources/ModuleIds.h"
#include "resources/ResourceIds.h"
#include "ui/DrvPropertyPage.h"

namespace {

// Fixture and tests that drive both sheets the way a user would: open, select a page, click or
// type, then press OK, Apply or Cancel. SetUp loads the module and fetches its two sheet entry
// points, and the tests reach them either directly with a hand-filled header or through
// QvDriverSheet and the spooler calls. Results are read from three places: the caller's output
// buffer, the sheet's function result, and the printer data, where a garbled marker value shows
// whether a save took place. Output buffers are sized from size_, so the size query in SetUp has
// to succeed before a test body runs.
class PropertySheets : public qvtest::BuiltPrinterFixture {
 protected:
  // The base fixture comes first because printer_ and handle_ are used straight away. An ASSERT
  // here ends the setup, and gtest then skips the test body, so tests may use the module and both
  // entry points without checking them again.
  void SetUp() override {
    qvtest::BuiltPrinterFixture::SetUp();
    admin_ = printer_.Open(PRINTER_ALL_ACCESS);
    ASSERT_TRUE(admin_);
    module_ = std::make_unique<QvDriverModule>(handle_);
    ASSERT_TRUE(module_->Loaded());
    device_ = module_->Proc<PFN_DrvDevicePropertySheets>("DrvDevicePropertySheets");
    document_ = module_->Proc<PFNPROPSHEETUI>("DrvDocumentPropertySheets");
    ASSERT_TRUE(device_ && document_);
    // The size query: with no UI info, no output buffer and a mode of 0, the entry point answers
    // with the byte size of a full device mode instead of showing a sheet.
    DOCUMENTPROPERTYHEADER size{};
    size.cbSize = sizeof(size);
    size.hPrinter = handle_;
    size_ = document_(nullptr, reinterpret_cast<LPARAM>(&size));
    // The driver's device mode has to be larger than the public DEVMODEW, because private data
    // follows the public part. A buffer of sizeof(DEVMODEW) would therefore be too small for it.
    ASSERT_GT(size_, static_cast<LONG>(sizeof(DEVMODEW)));
  }
  // Undoes SetUp in reverse. A leftover idle script is dropped first so that it cannot run in a
  // later test, and the module goes before the base fixture that supplied its handle. The null
  // check matters because TearDown also runs after a SetUp that failed early.
  void TearDown() override {
    QvClearIdleScript();
    module_.reset();
    if (admin_) ClosePrinter(admin_);
    qvtest::BuiltPrinterFixture::TearDown();
  }
  // The page ids of the sheet's pages, from the page objects the records carry.
  static std::vector<int> PageIds(const QvPropertySheet& sheet) {
    // Each record's lParam is read as the page object itself, so this works only on sheets whose
    // pages are CDrvPropertyPage objects. The ids come out in tab order, which lets a test check
    // the order along with the set.
    std::vector<int> ids;
    for (int i = 0; i < sheet.PageCount(); ++i)
      ids.push_back(reinterpret_cast<const CDrvPropertyPage*>(sheet.PageRecord(i)->lParam)->GetPageId());
    return ids;
  }
  // A malformed settings value that only a save of the printer's settings writes back in its own
  // form: whether the settings were saved since it was stored.
  void RemoveMarker() { ASSERT_TRUE(printer_.StoreText(marker_.c_str(), u"garbled")); }
  // Compares the stored text with the garbled one: still "garbled" means no save, any other text
  // means a save. A failed read also returns false. Each check needs a fresh RemoveMarker before
  // it, since a save replaces the garbled text; despite its name, that method overwrites the value
  // and deletes nothing.
  bool MarkerWritten() {
    DWORD type = 0, needed = 0;
    BYTE data[64] = {};
    // Two bytes fewer than the buffer are offered, so the last UTF-16 unit stays zero and the text
    // is terminated even if the stored value is not.
    if (GetPrinterDataW(handle_, marker_.data(), &type, data, sizeof(data) - 2, &needed) != ERROR_SUCCESS) return false;
    return std::u16string(reinterpret_cast<const char16_t*>(data)) != u"garbled";
  }
  // Fills the header for a direct call of document_. The input device mode stays null from the
  // zero initialisation, so the sheet starts from the printer's own settings. cbOut is the number
  // of bytes the driver may write to out, which can be less than a full device mode.
  DOCUMENTPROPERTYHEADER DocumentHeader(DEVMODEW* out, DWORD cbOut, DWORD mode) {
    DOCUMENTPROPERTYHEADER h{};
    h.cbSize = sizeof(h);
    h.hPrinter = handle_;
    h.pszPrinterName = printer_.Name();
    h.pdmOut = out;
    h.cbOut = cbOut;
    h.fMode = mode;
    return h;
  }

  // The printer's default device mode, as the driver gives it without a sheet.
  std::vector<BYTE> Defaults() {
    // EXPECT and not ASSERT is used below because ASSERT returns without a value and so does not
    // compile in a function that returns one. After a failure the caller still gets a buffer of
    // size_ bytes.
    std::vector<BYTE> dm(static_cast<size_t>(size_));
    EXPECT_EQ(DocumentPropertiesW(nullptr, handle_, printer_.Name(), reinterpret_cast<DEVMODEW*>(dm.data()), nullptr,
                                  DM_COPY),
              IDOK);
    return dm;
  }
  // The ids of a page's own controls (panels included, their children not), in creation order.
  static std::vector<int> ControlIds(HWND page) {
    // Walks the direct children only, which is why a panel is listed but its contents are not.
    // Controls without a positive id, such as static texts numbered -1, are skipped.
    std::vector<int> ids;
    for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      if (GetDlgCtrlID(c) > 0) ids.push_back(GetDlgCtrlID(c));
    return ids;
  }
  // Two lookups are needed because GetDlgItem searches direct children only, and the pages place
  // their edits and lists inside panels. The result is null if either the panel or the child is
  // missing.
  static HWND Control(HWND page, int panel, int child) { return GetDlgItem(GetDlgItem(page, panel), child); }
  // Replaces the focused edit's text by typing; the focus stays in it.
  static void TypeInto(HWND edit, const char16_t* text) {
    // Pending messages are handled first, so that an earlier click cannot move the caret after the
    // selection is made. The selection goes to the given window, but the injected keys go to
    // whichever window has the focus, so the caller must focus the edit beforehand.
    QvPumpMessages();
    SendMessageW(edit, EM_SETSEL, 0, -1);
    QvInjectKeyPress(VK_DELETE);
    for (const char16_t* t = text; *t; ++t) QvInjectChar(*t);
    QvPumpMessages();
  }
  static std::u16string Text(HWND window) {
    WCHAR text[64] = {};
    GetWindowTextW(window, text, 64);
    return text;
  }

  // A second handle with full access, separate from handle_. The hand-built printer sheet headers
  // use it, so that the permission flag, and not the handle's rights, decides what the sheet
  // allows.
  HANDLE admin_ = nullptr;
  std::unique_ptr<QvDriverModule> module_;
  PFN_DrvDevicePropertySheets device_ = nullptr;
  PFNPROPSHEETUI document_ = nullptr;
  // Bytes in a full device mode, public and private parts together, as the driver reported them in
  // SetUp.
  LONG size_ = 0;
  // Kept as a mutable string because GetPrinterDataW takes the value name through a non-const
  // pointer.
  std::u16string marker_ = u"InitializeMode";
};

TEST_F(PropertySheets, PrinterSheetShowsPage100FromTheBlankTemplate) {
  auto sheet = QvDriverSheet::Printer(handle_, nullptr);
  ASSERT_TRUE(sheet);
  ASSERT_TRUE(sheet->Sheet().Open());
  EXPECT_EQ(PageIds(sheet->Sheet()), std::vector<int>{100});
  const PROPSHEETPAGEW* record = sheet->Sheet().PageRecord(0);
  // Compared as a whole, not by mask, so an extra page flag fails the test as well as a missing
  // one.
  EXPECT_EQ(record->dwFlags, static_cast<DWORD>(PSP_USETITLE | PSP_USECALLBACK));
  EXPECT_EQ(record->pszTemplate, MAKEINTRESOURCEW(IDD_PAGE));
  EXPECT_FALSE(sheet->Sheet().PageTitle(0).empty());
  // The module's page template: a blank bordered child page of 252 x 217 dialog units.
  HRSRC res = FindResourceW(module_->Get(), MAKEINTRESOURCEW(IDD_PAGE), RT_DIALOG);
  ASSERT_TRUE(res);
  QvDialogTemplateInfo t;
  ASSERT_TRUE(QvReadDialogTemplate(LockResource(LoadResource(module_->Get(), res)), SizeofResource(module_->Get(), res), t));
  EXPECT_EQ(t.style, static_cast<DWORD>(WS_CHILD | WS_BORDER | DS_SETFONT | DS_3DLOOK));
  EXPECT_EQ(t.cx, 252);
  EXPECT_EQ(t.cy, 217);
  EXPECT_TRUE(t.items.empty());
  EXPECT_TRUE(t.title.empty());
  EXPECT_EQ(t.pointSize, 8);
  EXPECT_EQ(t.faceName, u"MS Shell Dlg");
  HWND page = sheet->Sheet().PageWindow(0);
  ASSERT_TRUE(page);
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(page, GWL_STYLE));
  // The mask includes the styles that must be absent: the result equals WS_CHILD only if neither
  // the popup nor the dialog frame bit is set.
  EXPECT_EQ(style & (WS_CHILD | WS_POPUP | WS_DLGFRAME), WS_CHILD);
  // The page object took the window at WM_INITDIALOG.
  EXPECT_EQ(reinterpret_cast<const CDrvPropertyPage*>(record->lParam)->m_hWnd, page);
  // The template's size is in dialog units, which MapDialogRect turns into pixels using the page's
  // own font. The dialog manager applies that size to the client area and puts the border outside
  // it, hence the comparison with the client rectangle.
  RECT expect{0, 0, 252, 217};
  MapDialogRect(page, &expect);
  RECT client{};
  GetClientRect(page, &client);
  EXPECT_EQ(client.right, expect.right);
  EXPECT_EQ(client.bottom, expect.bottom);
  EXPECT_TRUE(sheet->Sheet().PressCancel());
}

TEST_F(PropertySheets, DocumentSheetListsItsPagesAndMakesEachWindowWhenShown) {
  std::vector<BYTE> out(static_cast<size_t>(size_));
  auto sheet = QvDriverSheet::Document(handle_, nullptr, reinterpret_cast<DEVMODEW*>(out.data()), nullptr, DM_COPY);
  ASSERT_TRUE(sheet);
  QvPropertySheet& s = sheet->Sheet();
  ASSERT_TRUE(s.Open());
  EXPECT_EQ(PageIds(s), (std::vector<int>{300, 400, 500, 700}));
  EXPECT_TRUE(s.PageWindow(0));
  // Opening creates the window of the first page only. The last page is listed but has no window
  // until it is selected.
  EXPECT_FALSE(s.PageWindow(3));
  for (int i = 1; i < 4; ++i) {
    ASSERT_TRUE(s.SelectPage(i));
    EXPECT_TRUE(s.PageWindow(i));
  }
  EXPECT_TRUE(s.PressCancel());
}

TEST_F(PropertySheets, PrinterSheetSavesOnOkAndAfterApplyEvenWhenCancelled) {
  struct SCase {
    const char* name;
    bool apply, ok;
    bool saved;
  };
  // Cancel alone must leave the marker, OK must replace it, and a Cancel after Apply must not take
  // back what Apply has already saved.
  for (const SCase& c : {SCase{"cancel", false, false, false}, SCase{"ok", false, true, true},
                         SCase{"apply then cancel", true, false, true}}) {
    SCOPED_TRACE(c.name);
    // Stored anew for each case, because the save in one case would otherwise make the next look
    // saved too.
    RemoveMarker();
    auto sheet = QvDriverSheet::Printer(handle_, nullptr);
    ASSERT_TRUE(sheet && sheet->Sheet().Open());
    if (c.apply) ASSERT_TRUE(sheet->Sheet().PressApply());
    if (c.ok) ASSERT_TRUE(sheet->Sheet().PressOK());
    else ASSERT_TRUE(sheet->Sheet().PressCancel());
    EXPECT_EQ(MarkerWritten(), c.saved);
  }
}

TEST_F(PropertySheets, ReadOnlyPrinterSheetNeverSaves) {
  RemoveMarker();
  // The header is built by hand so that DPS_NOPERMISSION can be set. Its handle has full access,
  // so an untouched marker shows that the flag alone holds back the save on OK.
  DEVICEPROPERTYHEADER header{sizeof(DEVICEPROPERTYHEADER), DPS_NOPERMISSION, admin_, printer_.Name()};
  QvPropertySheet sheet(device_, reinterpret_cast<LPARAM>(&header), nullptr, u"Read only");
  ASSERT_TRUE(sheet.Open());
  EXPECT_TRUE(sheet.PressOK());
  EXPECT_FALSE(MarkerWritten());
}

TEST_F(PropertySheets, DocumentSheetHandsBackOnlyAChangedDeviceModeAndOnlyAsMuchAsTheOutputHolds) {
  struct SCase {
    const char* name;
    DWORD cbOut;
    bool ok;
  };
  // A cbOut of 0 stands for the whole size. The short case of 100 bytes ends inside the public
  // DEVMODEW, so the driver has to cut even that part.
  for (const SCase& c : {SCase{"short output, OK", 100, true}, SCase{"whole output, OK", 0, true},
                         SCase{"whole output, cancelled", 0, false}}) {
    SCOPED_TRACE(c.name);
    const DWORD cbOut = c.cbOut ? c.cbOut : static_cast<DWORD>(size_);
    // The fill byte marks untouched memory, and the 16 bytes past the full size reveal a write
    // beyond the end even when the whole size is offered.
    std::vector<BYTE> out(static_cast<size_t>(size_) + 16, 0xAB);
    DOCUMENTPROPERTYHEADER header = DocumentHeader(reinterpret_cast<DEVMODEW*>(out.data()), cbOut, DM_COPY);
    QvPropertySheet sheet(document_, reinterpret_cast<LPARAM>(&header), nullptr, u"Document");
    ASSERT_TRUE(sheet.Open());
    if (c.ok) ASSERT_TRUE(sheet.PressOK());
    else ASSERT_TRUE(sheet.PressCancel());
    // Counts the untouched fill bytes from the back, then turns that into the offset just past the
    // last changed byte. With nothing written the run covers the whole buffer and the result is 0.
    size_t written = 0;
    while (written < out.size() && out[out.size() - 1 - written] == 0xAB) ++written;
    written = out.size() - written;
    if (c.ok) {
      EXPECT_EQ(sheet.FunctionResult(), CPSUI_OK);
      EXPECT_LE(written, cbOut);
      // The end is allowed some slack, since a written byte that happens to equal the fill counts
      // as untouched. For a cbOut of 100, a value from 85 to 100 passes.
      EXPECT_GT(written, cbOut - 16);  // the device mode's bytes up to the output's end
      EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(out.data())->dmSpecVersion, 0x0401);
    } else {
      EXPECT_EQ(sheet.FunctionResult(), CPSUI_CANCEL);
      EXPECT_EQ(written, 0u);
    }
  }
}

TEST_F(PropertySheets, AnApplyBeforeAPageIsFirstShownSurvivesTheCancelThatFollows) {
  std::vector<BYTE> out(static_cast<size_t>(size_), 0xAB);
  DOCUMENTPROPERTYHEADER header = DocumentHeader(reinterpret_cast<DEVMODEW*>(out.data()), static_cast<DWORD>(size_), DM_COPY);
  QvPropertySheet sheet(document_, reinterpret_cast<LPARAM>(&header), nullptr, u"Document");
  ASSERT_TRUE(sheet.Open());
  ASSERT_TRUE(sheet.PressApply());
  // The order matters: the page is initialised after Apply and before Cancel, and that first
  // initialisation must not make the sheet forget that settings were applied.
  ASSERT_TRUE(sheet.SelectPage(3));  // page 700 initialised for the first time
  ASSERT_TRUE(sheet.PressCancel());
  // Cancel discards only what came after Apply, so the caller is still told OK and finds the
  // applied device mode in its buffer.
  EXPECT_EQ(sheet.FunctionResult(), CPSUI_OK);
  EXPECT_NE(out[0], 0xAB);
}

TEST_F(PropertySheets, DocumentPropertiesWithPromptRunsTheSheetModally) {
  std::vector<BYTE> out(static_cast<size_t>(size_), 0xAB);
  auto* dm = reinterpret_cast<DEVMODEW*>(out.data());
  // Nobody answers: the sheet is cancelled and the output left as it was.
  EXPECT_EQ(DocumentPropertiesW(nullptr, handle_, printer_.Name(), dm, nullptr, DM_PROMPT | DM_COPY), IDCANCEL);
  EXPECT_EQ(out[0], 0xAB);
  // Set before the call because DocumentPropertiesW does not return until the sheet closes; the
  // script runs from inside the modal loop. An ASSERT in the lambda leaves only the lambda, not
  // the test.
  QvScriptIdle([] {
    HWND sheet = GetActiveWindow();
    ASSERT_TRUE(sheet);
    QvInjectClick(GetDlgItem(sheet, IDOK));
  });
  EXPECT_EQ(DocumentPropertiesW(nullptr, handle_, printer_.Name(), dm, nullptr, DM_PROMPT | DM_COPY), IDOK);
  EXPECT_EQ(dm->dmSize, sizeof(DEVMODEW));
  // Without a sheet DM_PROMPT alone is refused by the driver's query.
  DOCUMENTPROPERTYHEADER prompt = DocumentHeader(dm, static_cast<DWORD>(size_), DM_PROMPT);
  EXPECT_EQ(document_(nullptr, reinterpret_cast<LPARAM>(&prompt)), -1);
  RemoveMarker();
  // The call reports success although the sheet was cancelled, so its result says nothing about a
  // save and the marker has to be checked.
  EXPECT_TRUE(PrinterProperties(nullptr, handle_));
  EXPECT_FALSE(MarkerWritten());  // cancelled
}

TEST_F(PropertySheets, EachDocumentPageBuildsItsControlsWhenFirstShown) {
  std::vector<BYTE> out(static_cast<size_t>(size_));
  auto sheet = QvDriverSheet::Document(handle_, nullptr, reinterpret_cast<DEVMODEW*>(out.data()), nullptr, DM_COPY);
  ASSERT_TRUE(sheet && sheet->Sheet().Open());
  QvPropertySheet& s = sheet->Sheet();
  // Indexed by tab position. The vectors are compared element by element, so creating the same
  // controls in another order fails too.
  const std::vector<std::vector<int>> expect = {
      // label: the model shows the paper supports and the test print
      {IDC_PAPER_SUPPORT, IDC_LABEL_SIZE, IDC_ORIENTATION, IDC_COPIES, IDC_PRINTER_SETUP, IDC_TEST_PRINT, IDC_ABOUT},
      {IDC_HALFTONE_PREVIEW, IDC_HALFTONE, IDC_BRIGHTNESS},                // graphics
      {IDC_TRUETYPE},                                                      // fonts
      {IDC_LENGTH_UNIT, IDC_OPTIMIZE_GRAPHICS, IDC_TRUETYPE_AS_GRAPHICS},  // advanced
  };
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(s.SelectPage(i));
    EXPECT_EQ(ControlIds(s.PageWindow(i)), expect[static_cast<size_t>(i)]);
  }
  EXPECT_TRUE(s.PressCancel());
}

TEST_F(PropertySheets, AReadOnlyPrinterSheetLeavesOnlyTheFontButtonsAndAboutUsable) {
  struct SCase {
    const char* name;
    DWORD flags;
  };
  for (const SCase& c : {SCase{"read-only", DPS_NOPERMISSION}, SCase{"full access", 0}}) {
    SCOPED_TRACE(c.name);
    DEVICEPROPERTYHEADER header{sizeof(DEVICEPROPERTYHEADER), static_cast<WORD>(c.flags), admin_, printer_.Name()};
    QvPropertySheet sheet(device_, reinterpret_cast<LPARAM>(&header), nullptr, u"Printer");
    ASSERT_TRUE(sheet.Open());
    const std::vector<int> ids = ControlIds(sheet.PageWindow(0));
    // Keeps the loop below from passing on a page with no controls, or with fewer than the three
    // that stay enabled.
    EXPECT_GE(ids.size(), 3u);
    for (int id : ids) {
      // These three stay usable in both cases. Each other control must be enabled with full access
      // and disabled when read-only, so the second case proves that the flag is what disables
      // them.
      const bool forced = id == IDC_FONT_MAPPING || id == IDC_BARCODE_FONTS || id == IDC_ABOUT;
      EXPECT_EQ(IsWindowEnabled(GetDlgItem(sheet.PageWindow(0), id)) != FALSE, forced || c.flags == 0) << id;
    }
    EXPECT_TRUE(sheet.PressCancel());
  }
}

TEST_F(PropertySheets, AUnitChosenOnTheAdvancedPageShowsOnTheLabelPageWhenItIsNextShown) {
  std::vector<BYTE> out(static_cast<size_t>(size_));
  auto sheet = QvDriverSheet::Document(handle_, nullptr, reinterpret_cast<DEVMODEW*>(out.data()), nullptr, DM_COPY);
  ASSERT_TRUE(sheet && sheet->Sheet().Open());
  QvPropertySheet& s = sheet->Sheet();
  // Taken once and used for the whole test: the label page keeps its window while another page is
  // shown, and only the text in the edit changes.
  HWND width = Control(s.PageWindow(0), IDC_LABEL_SIZE, IDC_LABEL_WIDTH);
  ASSERT_TRUE(width);
  EXPECT_EQ(Text(width), u"101.6 mm");
  struct SCase {
    int item;
    const char16_t* text;
  };
  // One width in three units: 101.6 mm / 25.4 = 4 inches, or 10.16 cm. Millimetres come last
  // because the sheet starts with them, so every step has to change the text.
  for (const SCase& c : {SCase{2, u"4 \""}, SCase{1, u"10.16 cm"}, SCase{0, u"101.6 mm"}}) {
    SCOPED_TRACE(c.item);
    ASSERT_TRUE(s.SelectPage(3));
    HWND units = Control(s.PageWindow(3), IDC_LENGTH_UNIT, IDC_LENGTH_UNIT + 1);
    ASSERT_TRUE(units);
    SendMessageW(units, CB_SETCURSEL, static_cast<WPARAM>(c.item), 0);
    // CB_SETCURSEL does not notify the parent, so the message a user's choice would send is sent
    // here by hand. It goes to the combo box's parent, the panel, and not to the page.
    SendMessageW(GetParent(units), WM_COMMAND, MAKEWPARAM(IDC_LENGTH_UNIT + 1, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(units));
    QvPumpMessages();
    ASSERT_TRUE(s.SelectPage(0));
    QvPumpMessages();
    EXPECT_EQ(Text(width), c.text);
  }
  EXPECT_TRUE(s.PressCancel());
}

TEST_F(PropertySheets, ATrueTypeOptionOfAnotherPageSurvivesAVisitOfTheAdvancedPage) {
  std::vector<BYTE> in = Defaults();
  // Passed in through the input device mode, which DM_MODIFY tells the driver to merge into its
  // settings.
  reinterpret_cast<DEVMODEW*>(in.data())->dmTTOption = 1027;
  std::vector<BYTE> out(static_cast<size_t>(size_));
  auto sheet = QvDriverSheet::Document(handle_, nullptr, reinterpret_cast<DEVMODEW*>(out.data()),
                                       reinterpret_cast<DEVMODEW*>(in.data()), DM_COPY | DM_MODIFY);
  ASSERT_TRUE(sheet && sheet->Sheet().Open());
  QvPropertySheet& s = sheet->Sheet();
  // The advanced page is left twice, once for the fonts page and once through OK, so storing its
  // controls gets two chances to overwrite the option.
  ASSERT_TRUE(s.SelectPage(3));
  ASSERT_TRUE(s.SelectPage(2));
  ASSERT_TRUE(s.SelectPage(3));
  ASSERT_TRUE(s.PressOK());
  EXPECT_EQ(s.FunctionResult(), CPSUI_OK);
  EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(out.data())->dmTTOption, 1027);
}

// Copies within one and the model's maximum are taken; a number beyond them keeps the sheet open
// with the range (it was stored as the nearest end without a word), and nothing is handed back.
TEST_F(PropertySheets, TypedCopiesBeyondOneAndTheModelsMaximumAreRefused) {
  int high = 0;
  struct SCase {
    const char16_t* typed;
    int copies;  // 0: refused
  };
  for (const SCase& c : {SCase{u"5", 5}, SCase{u"0", 0}, SCase{u"99999", 0}}) {
    SCOPED_TRACE(CStringW(c.typed).ToUtf8());
    // Cleared for each case, so that the count of one below refers to this case's message alone.
    QvClearMessageBoxLog();
    std::vector<BYTE> out(static_cast<size_t>(size_));
    auto sheet = QvDriverSheet::Document(handle_, nullptr, reinterpret_cast<DEVMODEW*>(out.data()), nullptr, DM_COPY);
    ASSERT_TRUE(sheet && sheet->Sheet().Open());
    QvPropertySheet& s = sheet->Sheet();
    HWND edit = Control(s.PageWindow(0), IDC_COPIES, IDC_COPIES + 1);
    ASSERT_TRUE(edit);
    int low = 0;
    // The up-down control writes both ends of its range through the two pointers. The upper end
    // depends on the model, so it is read here and used in the expected message instead of a fixed
    // number.
    SendMessageW(Control(s.PageWindow(0), IDC_COPIES, IDC_COPIES + 3), UDM_GETRANGE32,
                 reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
    EXPECT_EQ(low, 1);
    ASSERT_GT(high, 1);
    QvInjectClick(edit);
    TypeInto(edit, c.typed);
    if (c.copies) {
      ASSERT_TRUE(s.PressOK());
      EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(out.data())->dmCopies, c.copies);
      EXPECT_TRUE(QvMessageBoxLog().empty());
      continue;
    }
    // A refused OK leaves the sheet open, which is why this path has to cancel it while the
    // accepted one above simply continues.
    EXPECT_FALSE(s.PressOK());
    ASSERT_EQ(QvMessageBoxLog().size(), 1u);
    CStringW expected;
    expected.Format(u"Enter a value from 1 to %d.", high);
    EXPECT_EQ(QvMessageBoxLog()[0].text, std::u16string(expected.GetString()));
    s.PressCancel();
  }
}

TEST_F(PropertySheets, ALabelSizeTypedJustBeforeOkIsHandedBackWithinTheModelsLimits) {
  // The edit keeps the focus until the sheet goes: what it stores then is validated too.
  const DWORD maxExtent = static_cast<DWORD>(DeviceCapabilitiesW(printer_.Name(), nullptr, DC_MAXEXTENT, nullptr, nullptr));
  ASSERT_GT(LOWORD(maxExtent), 0);
  const std::vector<BYTE> defaults = Defaults();
  const int defaultWidth = reinterpret_cast<const DEVMODEW*>(defaults.data())->dmPaperWidth;
  struct SCase {
    int edit;  // the width's or the length's
    const char16_t* typed;
    int want;  // 0.1 mm (no width at all is the default one)
  };
  // 9999 mm is beyond the field's 16 bits: it is the longest label, not what its low bits read.
  for (const SCase& c : {SCase{IDC_LABEL_WIDTH, u"500", LOWORD(maxExtent)}, SCase{IDC_LABEL_WIDTH, u"0", defaultWidth},
                         SCase{IDC_LABEL_LENGTH, u"9999", HIWORD(maxExtent)}, SCase{IDC_LABEL_WIDTH, u"50", 500}}) {
    SCOPED_TRACE(std::to_string(c.edit) + " " + CStringW(c.typed).ToUtf8());
    std::vector<BYTE> out(static_cast<size_t>(size_));
    auto sheet = QvDriverSheet::Document(handle_, nullptr, reinterpret_cast<DEVMODEW*>(out.data()), nullptr, DM_COPY);
    ASSERT_TRUE(sheet && sheet->Sheet().Open());
    QvPropertySheet& s = sheet->Sheet();
    HWND edit = Control(s.PageWindow(0), IDC_LABEL_SIZE, c.edit);
    ASSERT_TRUE(edit);
    SetFocus(edit);
    TypeInto(edit, c.typed);
    ASSERT_TRUE(s.PressOK());
    const DEVMODEW* dm = reinterpret_cast<const DEVMODEW*>(out.data());
    EXPECT_EQ(c.edit == IDC_LABEL_WIDTH ? dm->dmPaperWidth : dm->dmPaperLength, c.want);
  }
}

TEST_F(PropertySheets, ApplyEnablesWithAChangeAndGreysAgainAfterApply) {
  std::vector<BYTE> out(static_cast<size_t>(size_));
  auto sheet = QvDriverSheet::Document(handle_, nullptr, reinterpret_cast<DEVMODEW*>(out.data()), nullptr, DM_COPY);
  ASSERT_TRUE(sheet && sheet->Sheet().Open());
  QvPropertySheet& s = sheet->Sheet();
  // Queued notifications are handled before each look at the button, so that a late change message
  // from building a page would be noticed.
  QvPumpMessages();
  EXPECT_FALSE(s.IsApplyEnabled());  // showing the pages changes nothing
  ASSERT_TRUE(s.SelectPage(1));
  QvPumpMessages();
  EXPECT_FALSE(s.IsApplyEnabled());
  // A click on the other dithering method of the graphics page.
  HWND panel = GetDlgItem(s.PageWindow(1), IDC_HALFTONE);
  ASSERT_TRUE(panel);
  // Picks whichever of the two methods is not checked, since clicking the checked one would change
  // nothing and leave Apply grey.
  HWND method = SendMessageW(GetDlgItem(panel, IDC_HALFTONE_THRESHOLD), BM_GETCHECK, 0, 0)
                    ? GetDlgItem(panel, IDC_HALFTONE_DIFFUSION)
                    : GetDlgItem(panel, IDC_HALFTONE_THRESHOLD);
  QvInjectClick(method);
  QvPumpMessages();
  EXPECT_TRUE(s.IsApplyEnabled());
  ASSERT_TRUE(s.PressApply());
  QvPumpMessages();
  EXPECT_FALSE(s.IsApplyEnabled());
  ASSERT_TRUE(s.PressCancel());
}


TEST_F(PropertySheets, ACommandOfThePrinterPageThatChangesTheSettingsEnablesApply) {
  // The separator-page dialog of the printer page, answered by the user: Cancel, then OK with the
  // path emptied (an empty path is accepted).
  ASSERT_TRUE(printer_.StoreText(u"SeparatorPage", u"sep.prn"));
  auto sheet = QvDriverSheet::Printer(handle_, nullptr);
  ASSERT_TRUE(sheet && sheet->Sheet().Open());
  QvPropertySheet& s = sheet->Sheet();
  QvPumpMessages();
  HWND button = GetDlgItem(s.PageWindow(0), IDC_SEPARATOR_PAGE);
  ASSERT_TRUE(button);
  // Cancel has to come first: once OK has enabled Apply, a Cancel could no longer show that it
  // leaves the button grey.
  for (int answer : {IDCANCEL, IDOK}) {
    SCOPED_TRACE(answer);
    // Prepared before the click, because the dialog is modal and has to be answered from within
    // its own loop. Both answers empty the path, so the difference in Apply comes from the button
    // pressed and not from the typing.
    QvScriptIdle([answer] {
      HWND dialog = GetActiveWindow();
      ASSERT_TRUE(dialog);
      SetDlgItemTextW(dialog, IDC_SEPARATOR_PATH, u"");
      QvInjectClick(GetDlgItem(dialog, answer));
    });
    QvInjectClick(button);
    QvPumpMessages();
    EXPECT_EQ(s.IsApplyEnabled(), answer == IDOK);
  }
  ASSERT_TRUE(s.PressApply());
  QvPumpMessages();
  EXPECT_FALSE(s.IsApplyEnabled());
  ASSERT_TRUE(s.PressOK());
  // Starts with a question mark so that an empty string afterwards shows that the read really
  // wrote to the buffer.
  WCHAR saved[16] = {u'?'};
  DWORD type = 0, needed = 0;
  ASSERT_EQ(GetPrinterDataW(handle_, const_cast<LPWSTR>(u"SeparatorPage"), &type, reinterpret_cast<BYTE*>(saved),
                            sizeof(saved), &needed),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(std::u16string(saved), u"");
}

TEST_F(PropertySheets, ThePrinterSettingsAreSavedWithinTheirAllowedValues) {
  // Settings a control left outside their values as the sheet went (an indeterminate box stores
  // all bits set) are brought into them before they are saved.
  auto sheet = QvDriverSheet::Printer(handle_, nullptr);
  ASSERT_TRUE(sheet && sheet->Sheet().Open());
  // Reaches the settings the open page works on and changes them directly, which produces values
  // that ordinary use of the controls would not.
  CDev* dev = reinterpret_cast<const CDrvPropertyPage*>(sheet->Sheet().PageRecord(0)->lParam)->GetDevice();
  ASSERT_TRUE(dev && dev->pPrnProp);
  dev->pPrnProp->ExecuteAfterPrint = -1;
  dev->pPrnProp->bHasCutter = 7;
  dev->pPrnProp->ResolutionIdx = 99;
  ASSERT_TRUE(sheet->Sheet().PressOK());
  // The two switches become 1 from either -1 or 7, while a resolution index of 99 falls back to 0
  // and not to the nearest valid index. The values are stored as text, hence the comparison with
  // strings.
  for (const auto& [name, want] : {std::pair<const char16_t*, const char16_t*>{u"ExecuteAfterPrint", u"1"},
                                   {u"bHasCutter", u"1"}, {u"ResolutionIdx", u"0"}}) {
    WCHAR saved[16] = {};
    DWORD type = 0, needed = 0;
    ASSERT_EQ(GetPrinterDataW(handle_, const_cast<LPWSTR>(name), &type, reinterpret_cast<BYTE*>(saved), sizeof(saved) - 2,
                              &needed),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(std::u16string(saved), want) << CStringW(name).ToUtf8();
  }
}

}  // namespace
