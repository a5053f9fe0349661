// The headless standard dialogs and help: what callers pass is recorded, scripted answers come
// back in the platform's fields, and with no script each answers as its Cancel.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/Win.h"
#include "platform/store/Store.h"
#include "tests/support/TestSupport.h"
#include "util/WindowHelpers.h"

namespace {

// Scripted answers form a queue: each dialog call takes the next one, writes it into the caller's
// structure and adds an entry to the log.
TEST(StandardDialogs, FileDialogsAnswerFromTheScript) {
  // The log outlives a single case, and the checks below use absolute indexes, so earlier entries
  // have to go first.
  QvClearStandardDialogLog();
  WCHAR file[MAX_PATH] = u"start.dat";
  WCHAR title[32];
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  // Labels and patterns alternate, each ended by a null, and an empty string closes the list. The
  // literal's own terminator supplies that last null. The log shows the same list joined with
  // bars.
  ofn.lpstrFilter = u"Pictures\0*.bmp\0All\0*.*\0";
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrFileTitle = title;
  ofn.nMaxFileTitle = 32;
  ofn.lpstrTitle = u"Open picture";
  QvDialogAnswer pick;
  pick.ok = true;
  pick.path = u"C:\\labels\\logo.bmp";
  pick.filterIndex = 2;
  // A default-made answer has ok unset, which stands for Cancel.
  QvScriptStandardDialogs({pick, QvDialogAnswer{}});
  ASSERT_TRUE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(std::u16string(file), u"C:\\labels\\logo.bmp");
  EXPECT_EQ(std::u16string(title), u"logo.bmp");
  // Both offsets count characters from the start of the path. The folder part with its last
  // backslash takes 10, and "logo." takes 5 more, so the extension starts at 15.
  EXPECT_EQ(ofn.nFileOffset, 10);
  EXPECT_EQ(ofn.nFileExtension, 15);
  EXPECT_EQ(ofn.nFilterIndex, 2u);
  EXPECT_FALSE(GetSaveFileNameW(&ofn));  // the scripted Cancel
  EXPECT_FALSE(GetSaveFileNameW(&ofn));  // nothing left: Cancel
  // Cancel is told apart from a failure by this zero; both return FALSE.
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  auto log = QvStandardDialogLog();
  // One open and two saves: cancelled dialogs are logged too, even the one that found no script
  // left.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_STREQ(log[0].kind, "open");
  EXPECT_EQ(log[0].filter, u"Pictures|*.bmp|All|*.*");
  // The log keeps what the buffer held on entry, although the answer has since overwritten the
  // buffer itself.
  EXPECT_EQ(log[0].initialFile, u"start.dat");
  EXPECT_TRUE(log[0].answeredOk);
  EXPECT_STREQ(log[1].kind, "save");
  // A buffer too small for the answer.
  WCHAR small[4] = u"";
  ofn.lpstrFile = small;
  ofn.nMaxFile = 4;
  QvScriptStandardDialogs({pick});
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
  // The first element receives the length needed: 18 characters of path plus the terminator make
  // 19.
  EXPECT_EQ(small[0], 19);
  ofn.lStructSize = 8;
  // The script is used up, so a call that got as far as the dialog would end as Cancel with error
  // 0. The error code shows that the structure size was what stopped it.
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
}

// Both choosers draw on the same queue as the file dialogs, so the answers must be listed in the
// order of the calls.
TEST(StandardDialogs, FontAndColourChoosers) {
  LOGFONTW lf{};
  CHOOSEFONTW cf{};
  cf.lStructSize = sizeof cf;
  cf.lpLogFont = &lf;
  cf.Flags = CF_SCREENFONTS | CF_EFFECTS;
  QvDialogAnswer font;
  font.ok = true;
  font.font.lfHeight = -16;
  std::u16string face = u"Liberation Sans";
  std::copy(face.begin(), face.end(), font.font.lfFaceName);
  // The point size is in tenths, so 120 means 12 points. At 96 dots per inch that matches the
  // height of -16.
  font.pointSize = 120;
  font.color = RGB(1, 2, 3);
  QvDialogAnswer color;
  color.ok = true;
  color.color = RGB(9, 8, 7);
  QvScriptStandardDialogs({font, color});
  ASSERT_TRUE(ChooseFontW(&cf));
  EXPECT_EQ(lf.lfHeight, -16);
  EXPECT_EQ(cf.iPointSize, 120);
  EXPECT_EQ(cf.rgbColors, RGB(1, 2, 3));
  CHOOSECOLORW cc{};
  cc.lStructSize = sizeof cc;
  ASSERT_TRUE(ChooseColorW(&cc));
  EXPECT_EQ(cc.rgbResult, RGB(9, 8, 7));
  // Both answers have been used, so this call ends as Cancel.
  EXPECT_FALSE(ChooseColorW(&cc));
}

TEST(StandardDialogs, HelpIsRecordedWithItsIdPairs) {
  QvClearHelpLog();
  // Each pair is a control id followed by its help id, and a pair of zeros ends the array. With
  // HELP_CONTEXTMENU the last argument of WinHelpW is a pointer to it.
  const DWORD pairs[] = {101, 5001, 102, 5002, 0, 0};
  ASSERT_TRUE(WinHelpW(nullptr, u"driver.hlp", HELP_CONTEXTMENU, reinterpret_cast<ULONG_PTR>(pairs)));
  ASSERT_TRUE(WinHelpW(nullptr, u"driver.hlp", HELP_CONTEXT, 77));
  // Without a help file the call fails and leaves no entry, which is why the log holds two and not
  // three.
  EXPECT_FALSE(WinHelpW(nullptr, nullptr, HELP_CONTEXT, 1));
  auto log = QvHelpLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].pairs, (std::vector<std::pair<DWORD, DWORD>>{{101, 5001}, {102, 5002}}));
  EXPECT_EQ(log[1].command, HELP_CONTEXT);
  // With HELP_CONTEXT the argument is a plain number. It is recorded as it is and not followed as
  // a pointer, so the pairs stay empty.
  EXPECT_EQ(log[1].data, 77u);
  EXPECT_TRUE(log[1].pairs.empty());
}

// A root of its own with a driver and the printers a case adds.
class PrinterDialog : public ::testing::Test {
 protected:
  // Closing the store after the root has moved keeps a case from working on an instance opened for
  // the previous one. The driver is added next because each printer made by Add refers to it by
  // name.
  void SetUp() override {
    QvSetSystemRoot(root_.Path());
    QvStore::Instance().Close();
    QvDriverSetup d;
    d.name = u"Dialog Driver";
    d.driverPath = u"a.dll";
    d.dataFile = u"a.pdd";
    d.configFile = u"a.dll";
    ASSERT_TRUE(QvAddPrinterDriver(d));
  }
  // root_ is destroyed only after TearDown, so the store is closed while its directory object
  // still exists.
  void TearDown() override {
    QvClearStandardDialogLog();
    QvStore::Instance().Close();
  }
  // Printers share one port, a file under the root. An empty devMode gives a printer without a
  // device mode, which the default-printer case relies on.
  void Add(const char16_t* name, std::vector<BYTE> devMode = {}) {
    QvPrinterSetup p;
    p.name = name;
    p.port = u"file:" + std::u16string(CStringW(root_.File("out.prn").c_str()).GetString());
    p.driver = u"Dialog Driver";
    p.devMode = std::move(devMode);
    ASSERT_TRUE(QvAddPrinter(p));
  }
  // The names of a DEVNAMES block: driver, device, port and the default flag.
  static std::vector<std::u16string> Names(HGLOBAL block) {
    const auto* p = static_cast<const char16_t*>(GlobalLock(block));
    // ASSERT_ macros need a function returning void, so a failed lock is reported here and then
    // handled by the return below.
    EXPECT_NE(p, nullptr);
    if (!p) return {};
    DEVNAMES dn{};
    std::memcpy(&dn, p, sizeof dn);
    // The offsets count characters from the start of the block, so they are added to a char16_t
    // pointer. The strings are copied out before the block is unlocked.
    std::vector<std::u16string> out = {p + dn.wDriverOffset, p + dn.wDeviceOffset, p + dn.wOutputOffset,
                                       dn.wDefault == DN_DEFAULTPRN ? u"default" : u""};
    GlobalUnlock(block);
    return out;
  }
  qvtest::TempDir root_;
};

// The steps build on each other: no printer, then a default without a device mode, then one with
// it, and at last that printer's removal. The same PRINTDLGW is reused, so its handles must be
// null again before each successful call.
TEST_F(PrinterDialog, ReturnDefaultGivesTheDefaultPrintersNamesOrNoPrinter) {
  PRINTDLGW pd{};
  pd.lStructSize = sizeof pd;
  pd.Flags = PD_RETURNDEFAULT;
  // No printer: nothing to return, and the driver's helper answers an empty name.
  EXPECT_FALSE(PrintDlgW(&pd));
  EXPECT_EQ(CommDlgExtendedError(), PDERR_NODEFAULTPRN);
  EXPECT_EQ(pd.hDevNames, nullptr);
  EXPECT_TRUE(GetDefaultPrinterName().IsEmpty());
  DWORD chars = 0;
  // A null buffer with a size of 0 would normally ask for the length needed. With no default
  // printer the error says so, and not that the buffer is too small.
  EXPECT_FALSE(GetDefaultPrinterW(nullptr, &chars));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  // The first printer is the default until another is chosen.
  std::vector<BYTE> mode(sizeof(DEVMODEW) + 4, 0);
  DEVMODEW dm{};
  dm.dmSize = sizeof(DEVMODEW);
  dm.dmDriverExtra = 4;
  std::memcpy(mode.data(), &dm, sizeof dm);
  // The last of the 4 driver bytes carries a marker, so a copy that stopped at the public DEVMODEW
  // would be noticed.
  mode.back() = 0x5A;
  // Added first, so it becomes the default. Labels follows with a device mode and must not take
  // over yet.
  Add(u"Shipping");
  Add(u"Labels", mode);
  ASSERT_TRUE(PrintDlgW(&pd));
  const std::string port = "file:" + root_.File("out.prn");
  const std::u16string port16(CStringW(port.c_str()).GetString());
  EXPECT_EQ(Names(pd.hDevNames), (std::vector<std::u16string>{u"winspool", u"Shipping", port16, u"default"}));
  EXPECT_EQ(pd.hDevMode, nullptr);  // that printer keeps no device mode
  // Blocks already in the structure are refused with PD_RETURNDEFAULT.
  EXPECT_FALSE(PrintDlgW(&pd));
  EXPECT_EQ(CommDlgExtendedError(), PDERR_RETURNDEFAULTFAILURE);
  // The caller owns the returned block. Clearing the field after freeing it lets the next
  // PD_RETURNDEFAULT call succeed.
  GlobalFree(pd.hDevNames);
  pd.hDevNames = nullptr;
  EXPECT_EQ(GetDefaultPrinterName(), CStringW(u"Shipping"));

  ASSERT_TRUE(SetDefaultPrinterW(u"labels"));  // names compare ignoring case
  // The name comes back as the printer was registered, not in the spelling passed to
  // SetDefaultPrinterW.
  EXPECT_EQ(GetDefaultPrinterName(), CStringW(u"Labels"));
  ASSERT_TRUE(PrintDlgW(&pd));
  ASSERT_NE(pd.hDevMode, nullptr);
  // The block has the size of the whole device mode, sizeof(DEVMODEW) plus the 4 driver bytes.
  EXPECT_EQ(GlobalSize(pd.hDevMode), mode.size());
  const auto* copied = static_cast<const BYTE*>(GlobalLock(pd.hDevMode));
  EXPECT_EQ(copied[mode.size() - 1], 0x5A);  // with the driver's part
  GlobalUnlock(pd.hDevMode);
  GlobalFree(pd.hDevMode);
  GlobalFree(pd.hDevNames);
  EXPECT_FALSE(SetDefaultPrinterW(u"Nowhere"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));

  // The buffer protocol counts characters with the terminator.
  chars = 3;
  WCHAR small[3];
  EXPECT_FALSE(GetDefaultPrinterW(small, &chars));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // "Labels" has 6 characters, 7 with the terminator. The failed call stores that number in chars,
  // which then serves as the exact size for the second call.
  EXPECT_EQ(chars, 7u);
  WCHAR name[7];
  EXPECT_TRUE(GetDefaultPrinterW(name, &chars));
  EXPECT_EQ(std::u16string(name), u"Labels");
  // When the default printer goes, the first one left takes its place.
  ASSERT_TRUE(QvDeletePrinter(u"Labels"));
  EXPECT_EQ(GetDefaultPrinterName(), CStringW(u"Shipping"));

  PRINTDLGW wrong{};
  wrong.lStructSize = 116;
  wrong.Flags = PD_RETURNDEFAULT;
  // A default printer exists at this point, so the wrong structure size alone causes the failure.
  EXPECT_FALSE(PrintDlgW(&wrong));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
}

// Without PD_RETURNDEFAULT the call counts as a shown dialog: it takes an answer from the script
// and is logged.
TEST_F(PrinterDialog, TheShownDialogAnswersFromTheScript) {
  Add(u"Shipping");
  Add(u"Labels");
  QvClearStandardDialogLog();
  QvDialogAnswer pick;
  pick.ok = true;
  pick.printer = u"Labels";
  QvScriptStandardDialogs({pick, QvDialogAnswer{}});
  PRINTDLGW pd{};
  pd.lStructSize = sizeof pd;
  ASSERT_TRUE(PrintDlgW(&pd));
  EXPECT_EQ(Names(pd.hDevNames)[1], u"Labels");
  // Shipping was added first and remains the default; picking Labels in the dialog does not change
  // that.
  EXPECT_EQ(Names(pd.hDevNames)[3], u"");  // not the default printer
  // Cancelled: FALSE with no error, the blocks stay the caller's.
  HGLOBAL kept = pd.hDevNames;
  // The names block from the first call is still set. Here it is accepted as input, unlike with
  // PD_RETURNDEFAULT, and the second scripted answer cancels.
  EXPECT_FALSE(PrintDlgW(&pd));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(pd.hDevNames, kept);
  GlobalFree(pd.hDevNames);
  const auto log = QvStandardDialogLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_STREQ(log[0].kind, "print");
  EXPECT_TRUE(log[0].answeredOk);
  EXPECT_FALSE(log[1].answeredOk);
}

}  // namespace
