// Model data files beside the module, printer forms made from media, and the small helpers:
// numbers, trimming, interpolation, lists, font descriptions, folders, the decimal separator
// and the message boxes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "driver/DataFiles.h"
#include "driver/Dev.h"
#include "platform/locale/Locale.h"
#include "platform/store/Store.h"
#include "tests/support/TestSupport.h"
#include "util/Orientation.h"

namespace {

// ---- Data files ---------------------------------------------------------------------------------

class DataFiles : public ::testing::Test {
 protected:
  void SetUp() override { QvSetSystemRoot(root_.Path()); }
  // Makes files (and folders, given with a trailing '/') in C:\drv.
  void Make(const std::vector<std::string>& names) {
    CreateDirectoryW(u"C:\\drv", nullptr);
    for (const std::string& name : names) {
      if (name.back() == '/')
        CreateDirectoryW(CStringW::FromUtf8("C:\\drv\\" + name.substr(0, name.size() - 1)).GetString(), nullptr);
      else
        qvtest::WriteFile(root_.Path() + "/drv/" + name, "x");
    }
  }
  qvtest::TempDir root_;
};

TEST_F(DataFiles, SevenNamesFromTheExactCodeToAllUnderscores) {
  struct Case {
    std::vector<std::string> files;
    const char16_t* module;
    const char16_t* ext;
    const char16_t* found;  // empty: none
  } cases[] = {
      {{"qv______.pmd"}, u"qvPDLM11.DLL", u".pmd", u"C:\\drv\\qv______.pmd"},
      {{"qvLM11X_.pmd", "qvLM11__.pmd", "qv______.pmd"}, u"qvPDLM11.DLL", u".pmd", u"C:\\drv\\qvLM11X_.pmd"},
      {{"qvLM11XX.pmd", "qv______.pmd"}, u"qvPDLM11.DLL", u".pmd", u"C:\\drv\\qvLM11XX.pmd"},
      {{"qvLM1___.pmd", "qvL_____.pmd"}, u"qvPDLM11.DLL", u".pmd", u"C:\\drv\\qvLM1___.pmd"},
      {{"QVLM11XX.PMD"}, u"qvPDLM11.DLL", u".pmd", u"C:\\drv\\qvLM11XX.pmd"},
      {{"abLM11XX.ini"}, u"abPDLM11.DLL", u".ini", u"C:\\drv\\abLM11XX.ini"},
      {{"qvLM11XX.pmd/", "qvLM11X_.pmd"}, u"qvPDLM11.DLL", u".pmd", u"C:\\drv\\qvLM11X_.pmd"},
      {{"qvLM11XX.pdd", "qvLM11XY.pmd", "q_LM11XX.pmd"}, u"qvPDLM11.DLL", u".pmd", u""},
      {{}, u"qvPDLM11.DLL", u".pmd", u""},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string folder = "case" + std::to_string(n++);
    QvSetSystemRoot(root_.Path() + "/" + folder);
    CreateDirectoryW(u"C:\\drv", nullptr);
    for (const std::string& name : c.files) {
      if (name.back() == '/')
        CreateDirectoryW(CStringW::FromUtf8("C:\\drv\\" + name.substr(0, name.size() - 1)).GetString(), nullptr);
      else
        qvtest::WriteFile(root_.Path() + "/" + folder + "/drv/" + name, "x");
    }
    const CFileName module(CStringW(u"C:\\drv\\") + c.module);
    EXPECT_EQ(FindModelDataFile(module, "LM11XX", c.ext), CStringW(c.found)) << CStringW(c.found).ToUtf8();
  }
}

// Whether a file put in the folder under a name would be the one read, else what is read first.
TEST_F(DataFiles, ANameIsReadOnlyWhenNoFileBeforeItIsThere) {
  struct Case {
    std::vector<std::string> files;
    const char16_t* name;
    const char16_t* instead;  // empty: the name would be read
  } cases[] = {
      {{"qvLM11XX.cfd"}, u"QVLM11XX.CFD", u""},              // the model's own, in any case
      {{}, u"QVLM____.CFD", u""},                            // the family's, with nothing before it
      {{"qv______.cfd"}, u"QVLM11X_.CFD", u""},              // more specific than what is there
      {{"qvLM11XX.cfd"}, u"QVLM____.CFD", u"qvLM11XX.cfd"},  // the model's own comes first
      {{"qvLM11__.cfd"}, u"QVLM1___.CFD", u"qvLM11__.cfd"},
      {{}, u"QVLM1_XX.CFD", u"qvLM11XX.cfd"},                // a '_' before the code's end: never tried
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string folder = root_.Path() + "/read" + std::to_string(n++);
    QvSetSystemRoot(folder);
    CreateDirectoryW(u"C:\\drv", nullptr);
    for (const std::string& name : c.files) qvtest::WriteFile(folder + "/drv/" + name, "x");
    EXPECT_EQ(ModelDataFileReadInstead(CFileName(u"C:\\drv\\qvPDLM11.DLL"), "LM11XX", u".cfd", c.name), CStringW(c.instead))
        << CStringW(c.name).ToUtf8();
  }
}

TEST_F(DataFiles, NoModuleNoFile) {
  Make({"qvLM11XX.pmd"});
  EXPECT_TRUE(FindModelDataFile(CFileName(), "LM11XX", u".pmd").IsEmpty());
  EXPECT_TRUE(FindModelDataFile(CFileName(u"C:\\drv\\"), "LM11XX", u".pmd").IsEmpty());
  // A device in a program that did not start the module has no module folder either.
  auto dev = std::make_unique<CDev>(GetModelDescriptor("XX"), std::make_unique<SPrnProp>(), std::make_unique<BYTE[]>(4836));
  CFileName path(u"stale");
  EXPECT_FALSE(dev->FindDataFile(path, u".pmd"));
  EXPECT_TRUE(path.IsEmpty());
}

// ---- Printer forms ------------------------------------------------------------------------------

SPrnMedium Medium(const char16_t* name, int width, int length, RECT margins = {}) {
  SPrnMedium m = {};
  for (int i = 0; name[i] && i < 31; ++i) m.szDisplayName[i] = name[i];
  m.nWidth = width;
  m.nLength = length;
  const int32_t values[4] = {margins.left, margins.top, margins.right, margins.bottom};
  std::memcpy(m.Reserved, values, sizeof(values));
  return m;
}

TEST(FormArea, OfAMedium) {
  struct Case {
    int width, length;
    RECT margins;
    SIZEL size;
    RECTL area;
  } cases[] = {
      {10000, 5000, {200, 200, 200, 200}, {100000, 50000}, {2000, 2000, 98000, 48000}},
      {10000, 5000, {0, 0, 0, 0}, {100000, 50000}, {0, 0, 100000, 50000}},
      {10000, 5000, {-50, 0, 20000, 0}, {100000, 50000}, {0, 0, 0, 50000}},     // margins kept within the size
      {10000, 5000, {6000, 3000, 6000, 3000}, {100000, 50000}, {60000, 30000, 60000, 30000}},  // overlapping
      {-5, INT_MAX, {0, 0, 0, 0}, {0, INT_MAX}, {0, 0, 0, INT_MAX}},          // no overflow, no negative size
  };
  for (const Case& c : cases) {
    SIZEL size;
    RECTL area;
    MediumToFormArea(Medium(u"M", c.width, c.length, c.margins), size, area);
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.length);
    EXPECT_EQ(size.cx, c.size.cx);
    EXPECT_EQ(size.cy, c.size.cy);
    EXPECT_EQ(area.left, c.area.left);
    EXPECT_EQ(area.top, c.area.top);
    EXPECT_EQ(area.right, c.area.right);
    EXPECT_EQ(area.bottom, c.area.bottom);
  }
}

qvtest::TestPrinter::Options LabelDriverOptions(const char16_t* printer) {
  qvtest::TestPrinter::Options o;
  o.printer = printer;
  o.driver = u"qv Label Driver";
  o.driverPath = u"qvKMLM11.DLL";
  o.dataFile = u"qvLM11XX.PDD";
  return o;
}

// A printer with full access, its handle in the device's data handle as inside a write bracket.
class Forms : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(printer_.Ok());
    handle_ = printer_.Open(PRINTER_ALL_ACCESS);
    ASSERT_TRUE(handle_);
    dev_ = std::make_unique<CDev>(GetModelDescriptor("XX"), std::make_unique<SPrnProp>(), std::make_unique<BYTE[]>(4836));
    dev_->hDataPrinter = handle_;
    dev_->nSpoolerTable = 1;
  }
  void TearDown() override {
    dev_->hDataPrinter = nullptr;
    ClosePrinter(handle_);
  }
  // The form of a name as {width, length, left, top, right, bottom}; empty when there is none.
  std::vector<LONG> Form(const char16_t* name) {
    alignas(8) BYTE buffer[1064];
    DWORD needed = 0;
    if (!GetFormW(handle_, const_cast<LPWSTR>(name), 1, buffer, sizeof(buffer), &needed)) return {};
    const auto* f = reinterpret_cast<const FORM_INFO_1W*>(buffer);
    return {f->Size.cx, f->Size.cy, f->ImageableArea.left, f->ImageableArea.top, f->ImageableArea.right, f->ImageableArea.bottom};
  }
  DWORD FormCount() {
    DWORD needed = 0, count = 0;
    EnumFormsW(handle_, 1, nullptr, 0, &needed, &count);
    std::vector<BYTE> all(needed);
    EnumFormsW(handle_, 1, all.data(), needed, &needed, &count);
    return count;
  }
  qvtest::TestPrinter printer_{LabelDriverOptions(u"Shipping")};
  const qvtest::TempDir& root_ = printer_.Root();
  HANDLE handle_ = nullptr;
  std::unique_ptr<CDev> dev_;
};

TEST_F(Forms, EveryMediumBecomesAForm) {
  CPrnMedia& media = dev_->pPrnProp->Media;
  media.AddRecord(Medium(u"Label 100 * 50", 10000, 5000, {200, 200, 200, 200}));
  media.AddRecord(Medium(u"Tag 50 * 30", 5000, 3000));
  const DWORD before = FormCount();
  dev_->RegisterForms(media, FALSE);
  EXPECT_EQ(Form(u"Label 100 * 50"), (std::vector<LONG>{100000, 50000, 2000, 2000, 98000, 48000}));
  EXPECT_EQ(Form(u"Tag 50 * 30"), (std::vector<LONG>{50000, 30000, 0, 0, 50000, 30000}));
  EXPECT_EQ(FormCount(), before + 2);

  // Only when missing: the first medium's form exists, so a changed later medium stays as it was.
  media[1].nWidth = 6000;
  dev_->RegisterForms(media, TRUE);
  EXPECT_EQ(Form(u"Tag 50 * 30")[0], 50000);
  // Otherwise a form that differs is replaced, under the name written in another case too.
  media[1].szDisplayName[0] = u't';
  dev_->RegisterForms(media, FALSE);
  EXPECT_EQ(Form(u"Tag 50 * 30")[0], 60000);
  EXPECT_EQ(FormCount(), before + 2);
}

TEST_F(Forms, OnlyTheApplicationSideWithMediaPublishes) {
  CPrnMedia& media = dev_->pPrnProp->Media;
  const DWORD before = FormCount();
  dev_->RegisterForms(media, FALSE);  // no media
  media.AddRecord(Medium(u"Label 100 * 50", 10000, 5000));
  dev_->nSpoolerTable = 0;
  dev_->RegisterForms(media, FALSE);  // spooler side
  EXPECT_EQ(FormCount(), before);
  EXPECT_TRUE(Form(u"Label 100 * 50").empty());
  // Only when missing, with the first form missing: everything is published.
  dev_->nSpoolerTable = 1;
  media.AddRecord(Medium(u"Second", 5000, 3000));
  dev_->RegisterForms(media, TRUE);
  EXPECT_EQ(FormCount(), before + 2);
}

// ---- Small helpers ------------------------------------------------------------------------------

TEST(Helpers, ParseDecimal) {
  struct Case {
    const char16_t* text;
    BOOL ok;
    int value;
  } cases[] = {
      {u"42", TRUE, 42},          {u"  -17 \t", TRUE, -17}, {u"+5", TRUE, 5},
      {u"2147483647", TRUE, INT_MAX}, {u"-2147483648", TRUE, INT_MIN}, {u"2147483648", FALSE, 0},
      {u"12a", FALSE, 0},         {u"", FALSE, 0},          {u"   ", FALSE, 0},
      {u"-", FALSE, 0},           {u"1 2", FALSE, 0},       {u"0x10", FALSE, 0},
  };
  for (const Case& c : cases) {
    int value = 12345;
    EXPECT_EQ(ParseDecimal(c.text, value), c.ok) << CStringW(c.text).ToUtf8();
    EXPECT_EQ(value, c.ok ? c.value : 12345) << CStringW(c.text).ToUtf8();
  }
  int value = 0;
  EXPECT_FALSE(ParseDecimal(nullptr, value));
}

TEST(Helpers, TrimTextAndFields) {
  struct Case {
    const char16_t* text;
    const char16_t* trimmed;
    BOOL left;
  } cases[] = {
      {u"Name", u"Name", TRUE}, {u"  Name  ", u"Name", TRUE}, {u"\tA B\r\n", u"A B", TRUE}, {u"   ", u"", FALSE}, {u"", u"", FALSE},
  };
  for (const Case& c : cases) {
    WCHAR field[12];
    std::memset(field, 0xAA, sizeof(field));
    std::u16string text(c.text);
    std::memcpy(field, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    EXPECT_EQ(TrimTextField(field), c.left);
    EXPECT_EQ(std::u16string(field), c.trimmed);
    // What the trimming freed is cleared, nothing after the old terminator is touched.
    for (size_t i = std::u16string(c.trimmed).size(); i <= text.size(); ++i) EXPECT_EQ(field[i], 0);
    for (size_t i = text.size() + 1; i < 12; ++i) EXPECT_EQ(field[i], 0xAAAA);

    std::u16string copy(c.text);
    EXPECT_EQ(TrimText(copy.data()), c.left);
    EXPECT_EQ(std::u16string(copy.c_str()), c.trimmed);
  }
  // A field without a terminator is cut to its capacity.
  WCHAR full[4] = {u' ', u'a', u'b', u'c'};
  EXPECT_TRUE(TrimTextField(full));
  EXPECT_EQ(std::u16string(full), u"ab");

  // A copied text clears the rest of its field: a record keeps nothing of a longer old name.
  WCHAR name[12];
  std::memset(name, 0xAA, sizeof(name));
  CopyTextField(name, 12, u"Ship128Long");
  CopyTextField(name, 12, u"S");
  EXPECT_EQ(std::u16string(name), u"S");
  for (size_t i = 1; i < 12; ++i) EXPECT_EQ(name[i], 0) << i;
}

TEST(Helpers, InterpolationAndLists) {
  struct Case {
    DWORD a, b, c, d, e, expected;
  } cases[] = {
      {5, 0, 10, 0, 100, 50}, {1, 0, 3, 0, 100, 33}, {2, 0, 3, 0, 100, 67}, {0, 0, 10, 20, 40, 20},
      {10, 0, 10, 20, 40, 40}, {7, 7, 7, 55, 99, 55},  // one point: its value, no division
  };
  for (const Case& c : cases) EXPECT_EQ(InterpolateRounded(c.a, c.b, c.c, c.d, c.e), c.expected) << c.a << " " << c.b << " " << c.c;

  const int list[] = {1, 3, 1027};
  EXPECT_TRUE(IsValueInList(3, list, 3));
  EXPECT_FALSE(IsValueInList(1027, list, 2));
  EXPECT_FALSE(IsValueInList(1, nullptr, 3));
  EXPECT_EQ(ValueInListOr(1027, 9, list, 3), 1027);
  EXPECT_EQ(ValueInListOr(2, 9, list, 3), 9);
  EXPECT_EQ(ValueInListOr(1, 9, nullptr, 3), 9);
}

TEST(Helpers, LogFontFromAnsi) {
  LOGFONTA in = {};
  in.lfHeight = -24;
  in.lfWeight = 700;
  in.lfItalic = 1;
  in.lfCharSet = 2;
  in.lfPitchAndFamily = 0x22;
  std::strcpy(in.lfFaceName, "Caf\xE9 \x80");
  LOGFONTW out;
  std::memset(&out, 0x55, sizeof(out));
  LogFontAToW(in, out);
  EXPECT_EQ(out.lfHeight, -24);
  EXPECT_EQ(out.lfWeight, 700);
  EXPECT_EQ(out.lfItalic, 1);
  EXPECT_EQ(out.lfCharSet, 2);
  EXPECT_EQ(out.lfPitchAndFamily, 0x22);
  EXPECT_EQ(std::u16string(out.lfFaceName), u"Caf\u00E9 \u20AC");
  EXPECT_EQ(out.lfFaceName[LF_FACESIZE - 1], 0);

  // A face name that fills the field without a terminator: 31 characters are taken.
  std::memset(in.lfFaceName, 'A', sizeof(in.lfFaceName));
  LogFontAToW(in, out);
  EXPECT_EQ(std::u16string(out.lfFaceName), std::u16string(31, u'A'));
}

class HelpersOnRoot : public ::testing::Test {
 protected:
  void SetUp() override { QvSetSystemRoot(root_.Path()); }
  void TearDown() override { QvSetUserLocaleName(nullptr); }
  qvtest::TempDir root_;
};

TEST_F(HelpersOnRoot, FoldersAndFiles) {
  const CStringW documents = GetMyDocumentsFolder();
  ASSERT_FALSE(documents.IsEmpty());
  EXPECT_EQ(documents.Right(10), CStringW(u"\\Documents"));
  EXPECT_TRUE(FileExists(documents.GetString()));
  qvtest::WriteFile(root_.File("a.txt"), "x");
  EXPECT_TRUE(FileExists(u"C:\\a.txt"));
  EXPECT_TRUE(FileExists(u"C:\\Windows"));
  EXPECT_FALSE(FileExists(u"C:\\b.txt"));
  EXPECT_FALSE(FileExists(nullptr));
}

TEST_F(HelpersOnRoot, DecimalSeparatorFromTheUsersLocale) {
  QvSetUserLocaleName("de_DE.UTF-8");
  ReadDecimalSeparator();
  EXPECT_EQ(GetDecimalSeparator(), u',');
  QvSetUserLocaleName("en_US.UTF-8");
  ReadDecimalSeparator();
  EXPECT_EQ(GetDecimalSeparator(), u'.');
}

TEST_F(HelpersOnRoot, MessageBoxes) {
  QvClearMessageBoxLog();
  QvScriptMessageBoxAnswers({IDNO});
  EXPECT_EQ(DrvMessageBox(nullptr, MB_YESNO, 0xFFF0), IDNO);
  EXPECT_EQ(ShowMessageId(nullptr, 0xFFF0), IDOK);
  const auto log = QvMessageBoxLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].caption, u"");
  EXPECT_EQ(log[0].type, static_cast<UINT>(MB_YESNO));
  EXPECT_EQ(log[1].type & 0xF, static_cast<UINT>(MB_OK));
}

// The box of a dialog's refused value: caption and text from the resource module, then the
// focus on the control the message is about.
TEST_F(HelpersOnRoot, AMessageThenTheFocusOnItsControl) {
  HMODULE resources = LoadLibraryW(QvPathFromLinux(qvtest::DriverDir() + "/qvR_LM11.DLL"));
  ASSERT_NE(resources, nullptr);
  AfxSetResourceHandle(resources);
  CWnd dialog;
  ASSERT_TRUE(dialog.CreateEx(0, u"Static", u"", WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, 0, 200, 120, nullptr, nullptr));
  HWND first = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 12, dialog.m_hWnd, nullptr, nullptr, nullptr);
  HWND second = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE, 0, 20, 50, 12, dialog.m_hWnd, nullptr, nullptr, nullptr);
  SetFocus(first);
  QvClearMessageBoxLog();
  EXPECT_EQ(ShowMessageAndFocus(&dialog, CWnd::FromHandle(second), 128, 520, u"C:\\x.txt"), IDOK);
  const auto log = QvMessageBoxLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].text, u"The file C:\\x.txt cannot be opened or written.");
  EXPECT_EQ(log[0].caption, u"Printer: %s");
  EXPECT_EQ(log[0].type & 0xF, static_cast<UINT>(MB_OK));
  EXPECT_EQ(log[0].owner, dialog.m_hWnd);
  EXPECT_EQ(GetFocus(), second);
  // The client area, not the window with its caption.
  RECT client;
  dialog.GetClientRect(&client);
  const CSize size = GetClientSize(&dialog);
  EXPECT_EQ(size.cx, client.right);
  EXPECT_EQ(size.cy, client.bottom);
  EXPECT_LT(size.cy, 120);
  EXPECT_EQ(GetClientSize(nullptr).cx, 0);
  dialog.DestroyWindow();
  AfxSetResourceHandle(nullptr);
  FreeLibrary(resources);
}

}  // namespace

namespace {

TEST(DataFileHelpers, ScalePointScalesThenTurns) {
  POINT p{100, 50};
  // x by 3/2, y by 1/5, then no turn.
  ScalePoint(p, (uint64_t{1} << 32) | 3, (uint64_t{5} << 32) | 2, 0);
  EXPECT_EQ(p.x, 150);
  EXPECT_EQ(p.y, 10);
  POINT q{100, 50};
  ScalePoint(q, (uint64_t{1} << 32) | 1, (uint64_t{1} << 32) | 1, 1);
  POINT turned{100, 50};
  OrientPoint(turned, 1);
  EXPECT_EQ(q.x, turned.x);
  EXPECT_EQ(q.y, turned.y);
}

TEST(DataFileHelpers, GrantEveryoneAccessOpensTheFileToAllUsers) {
  qvtest::TempDir dir;
  QvSetSystemRoot(dir.Path());
  const std::string file = dir.File("DownloadedFonts.dat");
  qvtest::WriteFile(file, "x");
  ::chmod(file.c_str(), 0600);
  ASSERT_TRUE(GrantEveryoneAccess(QvPathFromLinux(file)));
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666u);
  EXPECT_FALSE(GrantEveryoneAccess(QvPathFromLinux(dir.File("missing.dat"))));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

}  // namespace
