// CFile over files on disk (open flags, sharing, seeking, status, errors) and CMemFile (growth,
// fixed caller buffers, gaps, detaching).
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>

#include "platform/files/Paths.h"
#include "platform/framework/Archive.h"
#include "platform/framework/File.h"
#include "tests/support/TestSupport.h"

namespace {

// Runs the file classes through their full cycle of opening, moving, resizing and closing, and
// checks the cause carried by each expected failure. The disk tests work in a temporary directory
// owned by the fixture and often look at the result from outside, through a second file object or
// the test helpers. That makes closing part of the test, since share modes stay in force until
// then. The memory file tests need no fixture; they turn on who owns the buffer: the file itself,
// a caller who lends a fixed or growable one, or read-only data.
class FileTest : public ::testing::Test {
 protected:
  CStringW PathOf(const std::string& name) { return QvPathFromLinux(dir_.File(name)); }
  qvtest::TempDir dir_;
};

TEST_F(FileTest, CreateWriteSeekReadAndLength) {
  CStringW path = PathOf("data.bin");
  CFile f;
  ASSERT_TRUE(f.Open(path, CFile::modeCreate | CFile::modeReadWrite | CFile::typeBinary));
  f.Write("hello world", 11);
  EXPECT_EQ(f.GetLength(), 11u);
  EXPECT_EQ(f.GetPosition(), 11u);
  // Offsets from the end are negative going back: 11 - 5 = 6, which leaves the five bytes of
  // "world" to read.
  EXPECT_EQ(f.Seek(-5, CFile::end), 6u);
  char buf[16] = {};
  // A read that asks for more than is left returns the shorter count and does not raise. The
  // buffer was zeroed, so the text is terminated for the comparison below.
  EXPECT_EQ(f.Read(buf, sizeof buf), 5u);
  EXPECT_STREQ(buf, "world");
  EXPECT_EQ(f.Read(buf, sizeof buf), 0u);  // at the end
  EXPECT_EQ(f.Seek(-3, CFile::current), 8u);
  f.SeekToBegin();
  EXPECT_EQ(f.GetPosition(), 0u);
  EXPECT_EQ(f.SeekToEnd(), 11u);
  // Cuts the contents to "hell"; growing to 6 afterwards must add two zero bytes and not bring
  // back the old "o ".
  f.SetLength(4);
  EXPECT_EQ(f.GetLength(), 4u);
  f.SetLength(6);
  f.Flush();
  f.Close();
  EXPECT_EQ(f.m_hFile, CFile::hFileNull);
  // The length is passed explicitly because the expected contents include null characters.
  EXPECT_EQ(qvtest::ReadFile(dir_.File("data.bin")), std::string("hell\0\0", 6));

  // modeNoTruncate keeps the contents; modeCreate alone empties the file.
  CFile keep(path, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeRead);
  EXPECT_EQ(keep.GetLength(), 6u);
  keep.Close();
  CFile empty(path, CFile::modeCreate | CFile::modeWrite);
  EXPECT_EQ(empty.GetLength(), 0u);
}

TEST_F(FileTest, NamesOfAnOpenFile) {
  qvtest::WriteFile(dir_.File("Report.v2.txt"), "x");
  CFile f(PathOf("Report.v2.txt"), CFile::modeRead);
  EXPECT_TRUE(f.GetFilePath() == PathOf("Report.v2.txt"));
  EXPECT_EQ(f.GetFileName().Str(), u"Report.v2.txt");
  // Only the last extension is removed, so the inner dot stays.
  EXPECT_EQ(f.GetFileTitle().Str(), u"Report.v2");
  EXPECT_NE(static_cast<HANDLE>(f), CFile::hFileNull);
}

TEST_F(FileTest, OpenFailuresFillTheExceptionRecord) {
  struct Case {
    std::string name;
    UINT flags;
    int cause;
    LONG osError;
  };
  // A missing file and a missing directory must be told apart, even though the second case asks
  // for the file to be created.
  const Case cases[] = {
      {"missing.bin", CFile::modeRead, CFileException::fileNotFound, 2},
      {"nodir/file.bin", CFile::modeCreate | CFile::modeWrite, CFileException::badPath, 3},
  };
  for (const Case& c : cases) {
    CStringW path = PathOf(c.name);
    CFile f;
    CFileException e;
    EXPECT_FALSE(f.Open(path, c.flags, &e)) << c.name;
    EXPECT_EQ(e.m_cause, c.cause) << c.name;
    EXPECT_EQ(e.m_lOsError, c.osError) << c.name;
    EXPECT_TRUE(e.m_strFileName == path) << c.name;
    EXPECT_EQ(f.m_hFile, CFile::hFileNull);
    // The constructor has no return value to fail with, so it throws the same cause that Open put
    // into the record.
    try {
      CFile thrown(path, c.flags);
      ADD_FAILURE() << c.name;
    } catch (CFileException& ex) {
      EXPECT_EQ(ex.m_cause, c.cause) << c.name;
    }
  }
  CFile f;
  CFileException e;
  CStringW tooLong = PathOf(std::string(300, 'a'));
  EXPECT_FALSE(f.Open(tooLong, CFile::modeRead, &e));
  EXPECT_EQ(e.m_cause, CFileException::badPath);
  // The access modes exclude each other; combining them makes Open return FALSE.
  EXPECT_FALSE(f.Open(PathOf("x"), CFile::modeRead | CFile::modeWrite | CFile::modeReadWrite, &e));
}

TEST_F(FileTest, ShareModesAreEnforced) {
  qvtest::WriteFile(dir_.File("shared.dat"), "abc");
  CStringW path = PathOf("shared.dat");
  CFile reader(path, CFile::modeRead | CFile::shareDenyWrite);
  CFile second;
  EXPECT_TRUE(second.Open(path, CFile::modeRead | CFile::shareDenyWrite));
  second.Close();
  CFileException e;
  // Conflicts in both directions: the reader denies writing, and this open would deny the reading
  // already in progress.
  EXPECT_FALSE(second.Open(path, CFile::modeWrite | CFile::shareDenyRead, &e));
  EXPECT_EQ(e.m_cause, CFileException::sharingViolation);
  EXPECT_EQ(e.m_lOsError, 32);
  reader.Close();
  EXPECT_TRUE(second.Open(path, CFile::modeWrite | CFile::shareExclusive));
  // Sharing everything does not help the newcomer, because the exclusive open still held by second
  // decides.
  EXPECT_FALSE(reader.Open(path, CFile::modeRead | CFile::shareDenyNone, &e));
  EXPECT_EQ(e.m_cause, CFileException::sharingViolation);
}

TEST_F(FileTest, ReadAndWriteFailuresRaise) {
  qvtest::WriteFile(dir_.File("ro.dat"), "abc");
  CFile f(PathOf("ro.dat"), CFile::modeRead);
  try {
    f.Write("x", 1);
    ADD_FAILURE();
  } catch (CFileException& e) {
    EXPECT_EQ(e.m_cause, CFileException::accessDenied);
    EXPECT_TRUE(e.m_strFileName == f.GetFilePath());
  }
  try {
    f.Seek(-1, CFile::begin);
    ADD_FAILURE();
  } catch (CFileException& e) {
    EXPECT_EQ(e.m_cause, CFileException::badSeek);
  }
  // An unknown origin is an error in the call, not in the file, so it raises a different class
  // from the negative position above.
  EXPECT_THROW(f.Seek(0, 7), CInvalidArgException);
  f.Close();
  // Any non-null address would do as the buffer, since the read has to fail before it stores
  // anything.
  EXPECT_THROW(f.Read(&f, 1), CFileException);  // closed
}

TEST_F(FileTest, StatusRemoveAndRename) {
  qvtest::WriteFile(dir_.File("a.txt"), "12345");
  CFileStatus st;
  ASSERT_TRUE(CFile::GetStatus(PathOf("a.txt"), st));
  EXPECT_EQ(st.m_size, 5u);
  EXPECT_EQ(st.m_attribute & CFile::directory, 0);
  EXPECT_GT(st.m_mtime, 1000000000);
  EXPECT_TRUE(CStringW(st.m_szFullName) == PathOf("a.txt"));
  ASSERT_TRUE(CFile::GetStatus(QvPathFromLinux(dir_.Path()), st));
  EXPECT_NE(st.m_attribute & CFile::directory, 0);
  EXPECT_FALSE(CFile::GetStatus(PathOf("none.txt"), st));
  EXPECT_FALSE(CFile::GetStatus(PathOf("*.txt"), st));  // one file, not a pattern
  EXPECT_FALSE(CFile::GetStatus(u"", st));

  CFile open(PathOf("a.txt"), CFile::modeRead | CFile::shareDenyNone);
  // The member form asks the open file, while the static form used above looks a path up.
  ASSERT_TRUE(open.GetStatus(st));
  EXPECT_EQ(st.m_size, 5u);
  // Closed first, so that the rename below acts on a file that is not open.
  open.Close();

  CFile::Rename(PathOf("a.txt"), PathOf("b.txt"));
  EXPECT_FALSE(CFile::GetStatus(PathOf("a.txt"), st));
  EXPECT_TRUE(CFile::GetStatus(PathOf("b.txt"), st));
  CFile::Remove(PathOf("b.txt"));
  try {
    CFile::Remove(PathOf("b.txt"));
    ADD_FAILURE();
  } catch (CFileException& e) {
    EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
    EXPECT_TRUE(e.m_strFileName == PathOf("b.txt"));
  }
  EXPECT_THROW(CFile::Rename(PathOf("b.txt"), PathOf("c.txt")), CFileException);
}

TEST_F(FileTest, ArchiveOverADiskFile) {
  CStringW path = PathOf("stream.bin");
  {
    // Opened exclusively, so the enclosing block must end before the file is opened again for
    // loading. The archive is declared after the file and therefore destroyed before it.
    CFile f(path, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive);
    CArchive ar(&f, CArchive::store);
    EXPECT_TRUE(ar.m_strFileName == f.GetFilePath());
    ar << CStringW(u"qvDriver Tailor Code File");
    // Writes 12,000 bytes after the header; the loading side must find the values in the same
    // order.
    for (DWORD i = 0; i < 3000; ++i) ar << i;
    ar.Close();
  }
  CFile f(path, CFile::modeRead | CFile::shareDenyWrite);
  CArchive ar(&f, CArchive::load);
  CStringW header;
  ar >> header;
  EXPECT_EQ(header.Str(), u"qvDriver Tailor Code File");
  DWORD v = 0;
  for (DWORD i = 0; i < 3000; ++i) {
    ar >> v;
    ASSERT_EQ(v, i);
  }
  // The 3000 values are used up, so one more read must raise endOfFile from the archive, carrying
  // the name of the underlying file.
  try {
    ar >> v;
    ADD_FAILURE();
  } catch (CArchiveException& e) {
    EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
    EXPECT_TRUE(e.m_strFileName == f.GetFilePath());
  }
}

// ---- memory files -----------------------------------------------------------------------------

TEST(MemFileTest, GrowsAndReadsBack) {
  CMemFile f(16);
  // Writes 400 bytes in steps of 4, far more than the growth step of 16, so the buffer has to grow
  // repeatedly while keeping its contents. Offset 40 then holds the value 10.
  for (int i = 0; i < 100; ++i) f.Write(&i, sizeof i);
  EXPECT_EQ(f.GetLength(), 400u);
  EXPECT_EQ(f.Seek(40, CFile::begin), 40u);
  int v = 0;
  EXPECT_EQ(f.Read(&v, sizeof v), sizeof v);
  EXPECT_EQ(v, 10);
  f.SeekToEnd();
  EXPECT_EQ(f.Read(&v, sizeof v), 0u);
  f.SetLength(8);
  // The position was at 400 and is pulled back to the new end when the file shrinks.
  EXPECT_EQ(f.GetPosition(), 8u);
  CFileStatus st;
  EXPECT_TRUE(f.GetStatus(st));
  EXPECT_EQ(st.m_size, 8u);
  try {
    // Nine back from a length of 8 would be position -1.
    f.Seek(-9, CFile::end);
    ADD_FAILURE();
  } catch (CFileException& e) {
    EXPECT_EQ(e.m_cause, CFileException::badSeek);
  }
}

TEST(MemFileTest, GapsReadAsZero) {
  CMemFile f(64);
  f.Write("ab", 2);
  f.Seek(100, CFile::begin);  // beyond the end: nothing changes yet
  EXPECT_EQ(f.GetLength(), 2u);
  f.Write("z", 1);
  EXPECT_EQ(f.GetLength(), 101u);
  // Drops the 'z' at offset 100. Growing again must clear that memory, or the old byte would
  // reappear inside the file.
  f.SetLength(3);
  f.SetLength(200);  // the bytes up to the new end are zero
  std::array<char, 200> all{};
  // Filled with a non-zero character so that the zeros checked below can only have come from the
  // file.
  all.fill('?');
  f.SeekToBegin();
  ASSERT_EQ(f.Read(all.data(), 200), 200u);
  EXPECT_EQ(all[0], 'a');
  EXPECT_EQ(all[1], 'b');
  for (size_t i = 2; i < all.size(); ++i) ASSERT_EQ(all[i], 0) << i;
}

TEST(MemFileTest, FixedCallerBufferNeverWritesOutside) {
  // The guard bytes on both sides of data would reveal a write that runs over either end.
  struct Guarded {
    BYTE before[8];
    BYTE data[8];
    BYTE after[8];
  } mem;
  std::memset(&mem, 0x5A, sizeof mem);
  CMemFile f(mem.data, sizeof mem.data);
  EXPECT_EQ(f.GetLength(), 8u);  // a fixed buffer is the whole file
  f.Seek(6, CFile::begin);
  // Fills the last two bytes exactly, 6 and 7, leaving the position at 8, where a single further
  // byte no longer fits.
  f.Write("XY", 2);
  EXPECT_EQ(mem.data[6], 'X');
  EXPECT_THROW(f.Write("Z", 1), CMemoryException);
  EXPECT_THROW(f.SetLength(9), CMemoryException);
  // Seeking past the end is allowed even here; it is the write that fails.
  f.Seek(100, CFile::begin);
  EXPECT_THROW(f.Write("Z", 1), CMemoryException);
  for (BYTE b : mem.before) EXPECT_EQ(b, 0x5A);
  for (BYTE b : mem.after) EXPECT_EQ(b, 0x5A);
  EXPECT_EQ(f.GetLength(), 8u);
  BYTE* detached = f.Detach();
  EXPECT_EQ(detached, mem.data);  // still the caller's: not to be freed
  EXPECT_EQ(f.GetLength(), 0u);
}

TEST(MemFileTest, ReadOnlyMemoryIsNeverWritten) {
  static const BYTE resource[4] = {1, 2, 3, 4};
  CMemFile f;
  f.QvAttachReadOnly(resource, sizeof resource);
  BYTE got[8] = {};
  EXPECT_EQ(f.Read(got, sizeof got), 4u);
  EXPECT_EQ(got[3], 4);
  f.SeekToBegin();
  // The unary plus turns both lambdas into plain function pointers of one type, which the braced
  // list needs. Shrinking is refused like writing, since it too would change the file.
  for (auto write : {+[](CMemFile& m) { m.Write("x", 1); }, +[](CMemFile& m) { m.SetLength(2); }}) {
    try {
      write(f);
      ADD_FAILURE();
    } catch (CFileException& e) {
      EXPECT_EQ(e.m_cause, CFileException::accessDenied);
    }
  }
  EXPECT_EQ(f.GetLength(), 4u);
  f.Close();  // the memory is not the file's to free
}

TEST(MemFileTest, GrowingPastACallerBufferMovesToOwnMemory) {
  std::array<BYTE, 8> stackBuffer{};
  // The third argument is the growth step; it makes the buffer initial capacity instead of
  // finished contents.
  CMemFile f(stackBuffer.data(), stackBuffer.size(), 4);
  EXPECT_EQ(f.GetLength(), 0u);  // with a growth step the file starts empty
  // Still fits into the 8 bytes lent by the caller, so the data must appear there.
  f.Write("0123", 4);
  EXPECT_EQ(stackBuffer[0], '0');
  f.Write("456789abcdef", 12);  // past the caller's buffer: moved, not reallocated
  EXPECT_EQ(f.GetLength(), 16u);
  BYTE* own = f.Detach();
  ASSERT_NE(own, stackBuffer.data());
  EXPECT_EQ(std::memcmp(own, "0123456789abcdef", 16), 0);
  // Detach hands the memory over to the caller. It has to be released with std::free, so the file
  // must allocate it from the same heap.
  std::free(own);
  // After a detach the file makes and owns new memory.
  f.Write("q", 1);
  EXPECT_EQ(f.GetLength(), 1u);
}

TEST(MemFileTest, LimitsAndClose) {
  CMemFile f;
  EXPECT_THROW(f.SetLength(CMemFile::kMaxSize + 1), CMemoryException);
  // The position itself is allowed, but one byte written there would end at kMaxSize + 1.
  f.Seek(CMemFile::kMaxSize, CFile::begin);
  EXPECT_THROW(f.Write("x", 1), CMemoryException);
  EXPECT_EQ(f.GetLength(), 0u);
  // The position is still at the limit, so this class of exception also shows that the null
  // pointer is rejected before the size is considered.
  EXPECT_THROW(f.Write(nullptr, 1), CInvalidArgException);
  f.SeekToBegin();
  f.Write("abc", 3);
  f.Close();
  EXPECT_EQ(f.GetLength(), 0u);
  EXPECT_TRUE(f.IsKindOf(RUNTIME_CLASS(CFile)));
}

}  // namespace
