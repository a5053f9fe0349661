// CFileName parts, components, part replacement, existence, readable files and folder queries; CFileNames
// listings with attribute masks, recursion and folder links.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files/Files.h"
#include "platform/files/Paths.h"
#include "tests/support/TestSupport.h"
#include "util/FileName.h"
#include "util/FileNames.h"

namespace {

// Converts to UTF-8 so that a failed check can print the name as narrow text. Rows pass their
// `char16_t` literals straight in, through the conversion to `CStringW`.
std::string U8(const CStringW& s) { return s.ToUtf8(); }

TEST(FileNameTest, SplitsIntoParts) {
  struct Case {
    const char16_t *text, *drive, *dir, *name, *ext;
  } cases[] = {
      {u"C:\\dir\\file.txt", u"C:", u"\\dir\\", u"file", u".txt"},
      {u"C:\\", u"C:", u"\\", u"", u""},
      {u"file", u"", u"", u"file", u""},
      {u"C:file.txt", u"C:", u"", u"file", u".txt"},
      {u"\\\\srv\\share\\a.b.c", u"", u"\\\\srv\\share\\", u"a.b", u".c"},
      {u"C:\\dir.x\\file", u"C:", u"\\dir.x\\", u"file", u""},
      {u"dir\\sub\\", u"", u"dir\\sub\\", u"", u""},
      {u".profile", u"", u"", u"", u".profile"},
      {u"a.", u"", u"", u"a", u"."},
      {u"\\dir\\a:b.c", u"", u"\\dir\\", u"a:b", u".c"},  // a ':' after the last '\' is no drive
      {u"", u"", u"", u"", u""},
  };
  for (const auto& c : cases) {
    CFileName f(c.text);
    // Runs each row twice on one object. The first pass takes the parts from the text; `FixParts`
    // at its end stores their lengths, so the second pass reads through the held lengths and must
    // give the same answers.
    for (int fixed = 0; fixed < 2; ++fixed) {
      SCOPED_TRACE(U8(c.text) + (fixed ? " fixed" : ""));
      EXPECT_EQ(f.GetDrive(), CStringW(c.drive));
      EXPECT_EQ(f.GetDir(), CStringW(c.dir));
      EXPECT_EQ(f.GetName(), CStringW(c.name));
      EXPECT_EQ(f.GetExt(), CStringW(c.ext));
      EXPECT_EQ(f.GetDriveDir(), CStringW(c.drive) + c.dir);
      EXPECT_EQ(f.GetFileName(), CStringW(c.name) + c.ext);
      f.FixParts();
    }
  }
  // With TRUE the closing backslash is cut, so "\dir\" gives "\dir". A directory that is only the
  // root keeps its backslash, since cutting it would leave nothing.
  EXPECT_EQ(CFileName(u"C:\\dir\\file.txt").GetDir(TRUE), CStringW(u"\\dir"));
  EXPECT_EQ(CFileName(u"C:\\").GetDir(TRUE), CStringW(u"\\"));
  EXPECT_EQ(CFileName("C:\\caf\xe9.txt").GetName(), CStringW(u"caf\u00e9"));  // from the ANSI code page
}

// A row shows how the flags combine. "C:\" counts as directory only although it has a drive, while
// "C:" is drive only because no directory follows. README has a name but no extension, so
// `HasNameAndExt` is 0.
TEST(FileNameTest, Predicates) {
  struct Case {
    const char16_t* text;
    BOOL drive, dir, name, ext, dirOnly, driveOnly, nameAndExt;
  } cases[] = {
      {u"C:", 1, 0, 0, 0, 0, 1, 0},
      {u"C:\\", 1, 1, 0, 0, 1, 0, 0},
      {u"C:\\a\\README", 1, 1, 1, 0, 0, 0, 0},
      {u"C:\\a\\f.txt", 1, 1, 1, 1, 0, 0, 1},
      {u"f.txt", 0, 0, 1, 1, 0, 0, 1},
      {u"\\a\\", 0, 1, 0, 0, 1, 0, 0},
  };
  for (const auto& c : cases) {
    CFileName f(c.text);
    SCOPED_TRACE(U8(c.text));
    // The comparison is with exactly 1 or 0, so a predicate that returned some other nonzero
    // value, such as a length, would fail here.
    EXPECT_EQ(f.HasDrive(), c.drive);
    EXPECT_EQ(f.HasDir(), c.dir);
    EXPECT_EQ(f.HasName(), c.name);
    EXPECT_EQ(f.HasExt(), c.ext);
    EXPECT_EQ(f.IsDirOnly(), c.dirOnly);
    EXPECT_EQ(f.IsDriveOnly(), c.driveOnly);
    EXPECT_EQ(f.HasNameAndExt(), c.nameAndExt);
  }
}

// A component runs up to and including its backslash, so a leading backslash is a component of its
// own and a share path starts with two of them. The drive is not counted: in "C:\x\y\" index 0 is
// "\" and index 1 is "x\".
TEST(FileNameTest, DirectoryComponents) {
  struct Case {
    const char16_t* text;
    std::vector<std::u16string> components;
  } cases[] = {
      {u"\\a\\b\\f.txt", {u"\\", u"a\\", u"b\\"}},
      {u"C:\\x\\y\\", {u"\\", u"x\\", u"y\\"}},
      {u"a\\b\\f", {u"a\\", u"b\\"}},
      {u"\\\\srv\\share\\f", {u"\\", u"\\", u"srv\\", u"share\\"}},
      {u"C:f.txt", {}},
  };
  for (const auto& c : cases) {
    CFileName f(c.text);
    SCOPED_TRACE(U8(c.text));
    for (size_t i = 0; i < c.components.size(); ++i)
      EXPECT_EQ(f.GetDirComponent(static_cast<int>(i)), CStringW(c.components[i].c_str()));
    // One past the last component and -1 both give an empty string. For "C:f.txt", which has no
    // directory, index 0 is already past the end.
    EXPECT_TRUE(f.GetDirComponent(static_cast<int>(c.components.size())).IsEmpty());
    EXPECT_TRUE(f.GetDirComponent(-1).IsEmpty());
  }
  // The new text replaces the component as it stands, so the caller supplies its backslash. In
  // "C:\a\b\f.txt" index 2 is "b\", and putting an empty text there removes that level, leaving
  // "C:\a\f.txt". Without a directory only index 0 has an effect.
  struct Set {
    const char16_t *text, *component;
    int index;
    const char16_t* result;
  } sets[] = {
      {u"\\a\\b\\f.txt", u"x\\", 1, u"\\x\\b\\f.txt"},
      {u"C:\\a\\b\\f.txt", u"", 2, u"C:\\a\\f.txt"},
      {u"\\a\\b\\f.txt", u"x\\", 3, u"\\a\\b\\f.txt"},  // past the last: unchanged
      {u"f.txt", u"d\\", 0, u"d\\f.txt"},              // no directory: the text becomes it
      {u"C:f.txt", u"\\", 0, u"C:\\f.txt"},
      {u"f.txt", u"d\\", 1, u"f.txt"},
  };
  for (const auto& s : sets) {
    CFileName f(s.text);
    f.SetDirComponent(s.component, s.index);
    EXPECT_EQ(f, CStringW(s.result)) << U8(s.text) << " [" << s.index << "]";
  }
}

TEST(FileNameTest, ReplacesOnePartAsGiven) {
  struct Case {
    void (CFileName::*set)(LPCWSTR);
    const char16_t *value, *result;
  } cases[] = {
      {&CFileName::SetExt, u"txt", u"C:\\a\\ftxt"},  // no dot is added
      {&CFileName::SetExt, u".txt", u"C:\\a\\f.txt"},
      {&CFileName::SetName, u"g", u"C:\\a\\g.doc"},
      {&CFileName::SetDir, u"\\b\\c\\", u"C:\\b\\c\\f.doc"},
      {&CFileName::SetDir, u"b", u"C:bf.doc"},  // no separator is added
      {&CFileName::SetDrive, u"D:", u"D:\\a\\f.doc"},
      {&CFileName::SetDrive, u"", u"\\a\\f.doc"},
      {&CFileName::SetFileName, u"x.y", u"C:\\a\\x.y"},
  };
  for (const auto& c : cases) {
    CFileName f(u"C:\\a\\f.doc");
    // Fixing first makes each setter start from held lengths. It has to drop them, because lengths
    // taken from the old text would cut the new one in the wrong places.
    f.FixParts();
    (f.*c.set)(c.value);
    EXPECT_EQ(f, CStringW(c.result)) << U8(c.value);
    EXPECT_FALSE(f.IsFixed());
  }
}

TEST(FileNameTest, FixedLengthsTravelWithCopiesAndEndWithNewText) {
  CFileName a(u"C:\\d\\name.e");
  a.FixParts();
  // The held lengths are 2, 3, 4 and 2, together the 11 characters of the text. Index 9 is the
  // dot; overwriting it keeps the total at 11, so the old cuts still apply and the extension reads
  // "xe".
  a.SetAt(9, u'x');  // "C:\d\namexe": the held lengths still describe it
  EXPECT_EQ(a.GetName(), CStringW(u"name"));
  EXPECT_EQ(a.GetExt(), CStringW(u"xe"));
  CFileName copy(a);
  EXPECT_TRUE(copy.IsFixed());
  EXPECT_EQ(copy.GetExt(), CStringW(u"xe"));
  CFileName assigned;
  assigned = a;
  EXPECT_TRUE(assigned.IsFixed());
  // The same characters assigned as plain text carry no lengths. The split is made afresh, finds
  // no dot, and the whole of "namexe" becomes the name.
  assigned = u"C:\\d\\namexe";
  EXPECT_FALSE(assigned.IsFixed());
  EXPECT_EQ(assigned.GetName(), CStringW(u"namexe"));
  CFileName fromString = CStringW(u"x.y");
  EXPECT_FALSE(fromString.IsFixed());
  // A change of length behind the held lengths makes the parts come from the text again.
  a += u".zz";
  // The text is now 14 characters while the held lengths add up to 11. The mismatch forces a new
  // split, which finds the dot in "namexe.zz".
  EXPECT_EQ(a.GetExt(), CStringW(u".zz"));
  EXPECT_EQ(a.GetDriveDir() + a.GetFileName(), CStringW(a));
}

class FileNameDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QvSetSystemRoot(root_.Path());
    std::filesystem::create_directories(Root("Data"));
    qvtest::WriteFile(Root("Data/f.txt"), "x");
    qvtest::WriteFile(Root("Data/README"), "x");
    // This comes last because C:\Data resolves under the root set above and the folder must exist
    // by then. Tests that use a bare "f.txt" depend on it, and a failure here keeps the test body
    // from running.
    ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\Data"));
  }
  std::string Root(const std::string& rel) const { return root_.Path() + "/" + rel; }
  qvtest::TempDir root_;
};

// The form of the path decides what is looked up. "Q:\" is accepted without a look at the disk,
// but "Q:" is refused. README is on the disk and still gives FALSE, and "C:\data\" finds Data
// because case is ignored.
TEST_F(FileNameDiskTest, Exists) {
  struct Case {
    const char16_t* path;
    BOOL exists;
  } cases[] = {
      {u"C:\\", TRUE},
      {u"Q:\\", TRUE},  // a root directory is not asked for
      {u"C:\\Data\\", TRUE},
      {u"C:\\data\\", TRUE},
      {u"C:\\Nope\\", FALSE},
      {u"C:\\Data\\f.txt", TRUE},
      {u"f.txt", TRUE},
      {u"C:\\Data\\g.txt", FALSE},
      {u"C:\\Data\\README", FALSE},  // no extension: not asked for
      {u"C:", TRUE},
      {u"Q:", FALSE},
  };
  for (const auto& c : cases) EXPECT_EQ(CFileName(c.path).Exists(), c.exists) << U8(c.path);
}

TEST_F(FileNameDiskTest, OnlyAFileOnDiskIsReadableOrWritable) {
  qvtest::WriteFile(Root("Data/empty.prn"), "");
  qvtest::WriteFile(Root("Data/locked.prn"), "keep");
  ASSERT_EQ(chmod(Root("Data/locked.prn").c_str(), 0444), 0);
  // An ordinary blocking open of a FIFO waits until the other end is opened. Nothing opens it
  // here, so a query that opened it that way would hang the test.
  ASSERT_EQ(mkfifo(Root("Data/pipe.prn").c_str(), 0600), 0);
  struct Case {
    const char16_t* path;
    DWORD reading, writing;
  } cases[] = {
      {u"C:\\Data\\f.txt", ERROR_SUCCESS, ERROR_SUCCESS},
      {u"C:\\Data\\README", ERROR_SUCCESS, ERROR_SUCCESS},
      {u"C:\\Data\\empty.prn", ERROR_SUCCESS, ERROR_SUCCESS},
      {u"C:\\Data\\locked.prn", ERROR_SUCCESS, ERROR_ACCESS_DENIED},  // read-only
      {u"C:\\Data", ERROR_DIRECTORY, ERROR_DIRECTORY},
      {u"C:\\Data\\g.txt", ERROR_FILE_NOT_FOUND, ERROR_SUCCESS},        // a new file may be made
      {u"C:\\Nowhere\\g.txt", ERROR_PATH_NOT_FOUND, ERROR_PATH_NOT_FOUND},
      // A FIFO without a writer or reader: not waited for, and refused either way.
      {u"C:\\Data\\pipe.prn", ERROR_CANT_ACCESS_FILE, ERROR_CANT_ACCESS_FILE},
      {u"Z:\\dev\\null", ERROR_CANT_ACCESS_FILE, ERROR_CANT_ACCESS_FILE},
  };
  for (const auto& c : cases) {
    const CFileName path(c.path);
    EXPECT_EQ(path.ReadableFileError(), c.reading) << U8(c.path);
    EXPECT_EQ(path.IsReadableFile(), c.reading == ERROR_SUCCESS) << U8(c.path);
    EXPECT_EQ(path.WritableFileError(), c.writing) << U8(c.path);
  }
  // Asking whether the file can be written must not empty or change it.
  EXPECT_EQ(qvtest::ReadFile(Root("Data/locked.prn")), "keep");
}

TEST_F(FileNameDiskTest, FolderQueries) {
  // The current folder was set without a closing backslash and comes back with one. The root
  // already ends in a backslash and must not get a second.
  EXPECT_EQ(CFileName::GetCurrentDir(), CStringW(u"C:\\Data\\"));
  ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\"));
  EXPECT_EQ(CFileName::GetCurrentDir(), CStringW(u"C:\\"));
  EXPECT_EQ(CFileName::GetWindowsDir(), CStringW(u"C:\\Windows\\"));
  EXPECT_EQ(CFileName::GetSystemDir(), CStringW(u"C:\\Windows\\System32\\"));
  EXPECT_EQ(CFileName::GetTempPath(), CStringW(u"C:\\Temp\\"));

  // The system uses only the first three characters of the prefix, hence "LmD". It also creates
  // the file, which is why the name exists at once and a second call has to find a different one.
  CFileName temp = CFileName::GetTempFileName(u"LmDrv");
  EXPECT_EQ(temp.GetDriveDir(), CStringW(u"C:\\Temp\\"));
  EXPECT_EQ(temp.GetName().Left(3), CStringW(u"LmD"));
  EXPECT_EQ(temp.GetExt(), CStringW(u".tmp"));
  EXPECT_TRUE(temp.Exists());
  EXPECT_NE(CFileName::GetTempFileName(u"LmDrv"), temp);

  // A nonzero number goes into the name in hexadecimal, 0x12 giving "ab12.tmp", and is left as it
  // was. Zero asks the system to pick one; in a missing folder that fails, giving an empty name
  // and leaving the number at 0.
  int unique = 0x12;
  EXPECT_EQ(CFileName::GetTempFileName(u"C:\\Temp\\", u"ab", unique), CStringW(u"C:\\Temp\\ab12.tmp"));
  EXPECT_EQ(unique, 0x12);
  unique = 0;
  EXPECT_TRUE(CFileName::GetTempFileName(u"C:\\Missing", u"ab", unique).IsEmpty());
  EXPECT_EQ(unique, 0);

  // The spooler's printer-driver folder, asked for its size first.
  CFileName drivers = CFileName::GetPrinterDriverDir();
  EXPECT_TRUE(drivers.HasDrive()) << U8(drivers);
  // A size reported by the system can include the closing NUL. If that were kept as part of the
  // string, this search would find it.
  EXPECT_EQ(drivers.Find(u'\0'), -1);
  EXPECT_NE(GetFileAttributesW(drivers), INVALID_FILE_ATTRIBUTES) << U8(drivers);

  CFileName self = CFileName::GetModuleFileName(nullptr);
  // This ties the test to the name of its own executable: a null module means the running program,
  // so renaming the test binary means changing this line.
  EXPECT_EQ(self.GetFileName(), CStringW(u"test_util"));
  EXPECT_TRUE(self.HasDrive());
}

TEST_F(FileNameDiskTest, ListsMatchesWithMasks) {
  // sub.tcp is a folder whose name looks like a matching file, while deep does not match "*.tcp".
  // The pair shows both that folders stay out of a plain listing and which of them a recursive
  // search enters.
  for (const char* d : {"Prof/sub.tcp", "Prof/deep"}) std::filesystem::create_directories(Root(d));
  for (const char* f : {"Prof/a.tcp", "Prof/b.TCP", "Prof/c.txt", "Prof/sub.tcp/e.tcp", "Prof/deep/d.tcp"})
    qvtest::WriteFile(Root(f), "x");
  // The link points back to its own grandparent, so a search that followed it would enter Prof
  // again and again.
  std::filesystem::create_directory_symlink(Root("Prof"), Root("Prof/deep/loop"));

  // The vectors are compared element by element, so the order of the listing is checked as well as
  // its content.
  auto names = [](const CFileNames& list) {
    std::vector<std::string> out;
    for (INT_PTR i = 0; i < list.GetSize(); ++i) out.push_back(U8(list[i]));
    return out;
  };
  using V = std::vector<std::string>;
  struct Case {
    const char16_t* pattern;
    DWORD mask;
    BOOL recurse;
    V expected;
  } cases[] = {
      {u"C:\\Prof\\*.tcp", 0, FALSE, {"C:\\Prof\\a.tcp", "C:\\Prof\\b.TCP"}},
      {u"C:\\Prof\\*.tcp", FILE_ATTRIBUTE_ARCHIVE, FALSE, {"C:\\Prof\\a.tcp", "C:\\Prof\\b.TCP"}},
      {u"C:\\Prof\\*", FILE_ATTRIBUTE_DIRECTORY, FALSE, {"C:\\Prof\\deep", "C:\\Prof\\sub.tcp"}},
      // Only the sub-folder whose name matches the wildcard is searched: deep is passed over.
      {u"C:\\Prof\\*.tcp", 0, TRUE, {"C:\\Prof\\a.tcp", "C:\\Prof\\b.TCP", "C:\\Prof\\sub.tcp\\e.tcp"}},
      // The link is listed, but not followed: the loop ends.
      {u"C:\\Prof\\*",
       FILE_ATTRIBUTE_DIRECTORY,
       TRUE,
       {"C:\\Prof\\deep", "C:\\Prof\\deep\\loop", "C:\\Prof\\sub.tcp"}},
      {u"C:\\Nope\\*", 0, FALSE, {}},
      {u"C:\\Prof\\*.none", 0, TRUE, {}},
  };
  // One list serves all the rows, so `Find` has to replace the earlier results. The rows that
  // expect nothing come after rows with matches and would show any leftovers.
  CFileNames list;
  for (const auto& c : cases) {
    list.Find(c.pattern, c.mask, c.recurse);
    EXPECT_EQ(names(list), c.expected) << U8(c.pattern) << " mask " << c.mask << " recurse " << c.recurse;
  }
  EXPECT_TRUE(list.IsKindOf(RUNTIME_CLASS(CFileNames)));
  EXPECT_STREQ(list.GetRuntimeClass()->m_lpszClassName, "CFileNames");
}

}  // namespace
