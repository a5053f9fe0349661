// The framework archive: number, count and string encodings at every length boundary (golden
// bytes and round trips), the narrow form, truncated and damaged input, buffering and lines.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/framework/Archive.h"
#include "platform/framework/File.h"

namespace {

using Bytes = std::vector<BYTE>;

// Runs write over an archive storing into a memory file and returns exactly the bytes that reached
// the file. A small bufSize makes the same writes cross buffer refills.
Bytes Store(const std::function<void(CArchive&)>& write, int bufSize = 4096) {
  CMemFile file;
  CArchive ar(&file, CArchive::store, bufSize);
  write(ar);
  // Numbers can still sit in the archive's buffer here. Without Close before GetLength, the file
  // would look shorter than what was written.
  ar.Close();
  Bytes out(static_cast<size_t>(file.GetLength()));
  file.SeekToBegin();
  if (!out.empty()) file.Read(out.data(), static_cast<UINT>(out.size()));
  return out;
}

// Runs read over an archive loading the bytes; returns how many bytes were left unread.
size_t LoadFrom(Bytes bytes, const std::function<void(CArchive&)>& read, int bufSize = 4096) {
  // The file works on this function's own copy of the bytes. As a parameter, that copy outlives
  // both the file and the archive declared here.
  CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
  CArchive ar(&file, CArchive::load, bufSize);
  read(ar);
  // Counts what is still buffered as well as what is still in the file, so 0 means that read
  // consumed the encoding to its last byte.
  return static_cast<size_t>(ar.QvBytesLeft());
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The cause of the CArchiveException that read raises on the bytes, or -1 when none is raised.
int FailureCause(Bytes bytes, const std::function<void(CArchive&)>& read) {
  try {
    LoadFrom(std::move(bytes), read);
  } catch (CArchiveException& e) {
    return e.m_cause;
  }
  // No cause the tests compare with is -1, so a read that wrongly succeeds fails the comparison.
  // Exceptions of other types are not caught and fail the test by themselves.
  return -1;
}

TEST(ArchiveTest, NumbersAreLittleEndian) {
  Bytes got = Store([](CArchive& ar) {
    ar << BYTE(0x81) << WORD(0x1234) << DWORD(0x89ABCDEF) << -2 << short(-3) << 'c' << true << false;
    ar << 1.0f << -2.5 << LONGLONG(-1) << ULONGLONG(0x0102030405060708ull) << WCHAR(u'\u20AC');
  });
  // The bytes carry no type tags or padding, so each value takes just its own width: int -2 is FE
  // FF FF FF, short -3 is FD FF, a bool is one byte, and -2.5 (0xC004000000000000) ends in 04 C0.
  Bytes want = {0x81, 0x34, 0x12, 0xEF, 0xCD, 0xAB, 0x89, 0xFE, 0xFF, 0xFF, 0xFF, 0xFD, 0xFF, 'c', 1, 0,
                0x00, 0x00, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0x04, 0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                0xFF, 0xFF, 8, 7, 6, 5, 4, 3, 2, 1, 0xAC, 0x20};
  EXPECT_EQ(got, want);

  BYTE b;
  WORD w;
  DWORD d;
  int i;
  short s;
  char c;
  bool t, f;
  float fl;
  double db;
  LONGLONG ll;
  ULONGLONG ull;
  WCHAR wc;
  // Loads the golden bytes rather than the stored ones, so a mistake shared by both directions
  // cannot cancel out. The values must be read in the order and with the types they were written.
  EXPECT_EQ(LoadFrom(want, [&](CArchive& ar) { ar >> b >> w >> d >> i >> s >> c >> t >> f >> fl >> db >> ll >> ull >> wc; }), 0u);
  EXPECT_EQ(b, 0x81);
  EXPECT_EQ(w, 0x1234);
  EXPECT_EQ(d, 0x89ABCDEFu);
  EXPECT_EQ(i, -2);
  EXPECT_EQ(s, -3);
  EXPECT_EQ(c, 'c');
  EXPECT_TRUE(t);
  EXPECT_FALSE(f);
  EXPECT_EQ(fl, 1.0f);
  EXPECT_EQ(db, -2.5);
  EXPECT_EQ(ll, -1);
  EXPECT_EQ(ull, 0x0102030405060708ull);
  EXPECT_EQ(wc, u'\u20AC');
}

// A count is a 16-bit word up to 0xFFFE. The word 0xFFFF announces a 32-bit value, and 0xFFFFFFFF
// there announces a 64-bit one. An escape value therefore cannot stand for itself: 0xFFFF becomes
// FF FF, then FF FF 00 00.
TEST(ArchiveTest, CountEncodingAtEveryBoundary) {
  struct Case {
    ULONGLONG count;
    Bytes bytes;
  };
  const Case cases[] = {
      {0, {0, 0}},
      {0xFFFE, {0xFE, 0xFF}},
      {0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0}},
      {0x10000, {0xFF, 0xFF, 0, 0, 1, 0}},
      {0xFFFFFFFE, {0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF}},
      {0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
      {0x100000000ull, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Store([&](CArchive& ar) { ar.WriteCount(c.count); }), c.bytes) << c.count;
    DWORD_PTR back = 0;
    EXPECT_EQ(LoadFrom(c.bytes, [&](CArchive& ar) { back = ar.ReadCount(); }), 0u);
    EXPECT_EQ(back, c.count);
  }
}

// The length prefix of a wide string of n characters.
Bytes WidePrefix(ULONGLONG n) {
  // FF FE FF marks wide characters: an escape byte, then the word 0xFFFE. Because that word is
  // taken by the marker, the 16-bit length form ends at 0xFFFD, and 0xFFFE already needs 32 bits.
  // Lengths from 0xFFFFFFFF up are not covered by this helper.
  Bytes p = {0xFF, 0xFE, 0xFF};
  if (n < 0xFF) return Cat({p, {BYTE(n)}});
  p.push_back(0xFF);
  if (n < 0xFFFE) return Cat({p, {BYTE(n), BYTE(n >> 8)}});
  p.insert(p.end(), {0xFF, 0xFF});
  return Cat({p, {BYTE(n), BYTE(n >> 8), BYTE(n >> 16), BYTE(n >> 24)}});
}

TEST(ArchiveTest, WideStringsAtEveryLengthBoundary) {
  // Golden prefixes, written out once so that WidePrefix itself is checked.
  EXPECT_EQ(WidePrefix(0xFE), (Bytes{0xFF, 0xFE, 0xFF, 0xFE}));
  EXPECT_EQ(WidePrefix(0xFF), (Bytes{0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x00}));
  EXPECT_EQ(WidePrefix(0xFFFD), (Bytes{0xFF, 0xFE, 0xFF, 0xFF, 0xFD, 0xFF}));
  EXPECT_EQ(WidePrefix(0xFFFE), (Bytes{0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}));

  // The lengths lie on both sides of each change of form: 0xFE and 0xFF for the byte, 0xFFFD and
  // 0xFFFE for the word.
  for (ULONGLONG n : {0ull, 1ull, 0xFEull, 0xFFull, 0x100ull, 0xFFFDull, 0xFFFEull, 0xFFFFull, 0x10000ull, 0x12345ull}) {
    CStringW text;
    // Characters run from U+0100 to U+D0FF and then start over, so none is zero or a surrogate,
    // and a misplaced stretch shows up in the comparison.
    for (ULONGLONG i = 0; i < n; ++i) text.AppendChar(static_cast<WCHAR>(0x100 + i % 0xD000));
    Bytes got = Store([&](CArchive& ar) { ar << text; });
    Bytes prefix = WidePrefix(n);
    // Must stop the test on a mismatch, since the lines below index and slice got by the prefix's
    // size.
    ASSERT_EQ(got.size(), prefix.size() + 2 * n) << n;
    EXPECT_EQ(Bytes(got.begin(), got.begin() + static_cast<long>(prefix.size())), prefix) << n;
    if (n) EXPECT_EQ(got[prefix.size()], 0x00) << n;  // U+0100 little-endian
    if (n) EXPECT_EQ(got[prefix.size() + 1], 0x01) << n;

    // The old content proves that loading replaces the string, even when the loaded length is 0.
    CStringW back = u"old";
    // The 512-byte buffer makes the longer strings span several refills.
    EXPECT_EQ(LoadFrom(got, [&](CArchive& ar) { ar >> back; }, 512), 0u);
    EXPECT_TRUE(back == text) << n;
  }
}

TEST(ArchiveTest, SixtyFourBitLengthForm) {
  Bytes got = Store([](CArchive& ar) { AfxWriteStringLength(ar, 0xFFFFFFFFull, TRUE); });
  EXPECT_EQ(got, (Bytes{0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));
  // Lengths beyond what a string holds are refused whatever the file holds.
  EXPECT_EQ(FailureCause(got, [](CArchive& ar) { int cs; AfxReadStringLength(ar, cs); }), CArchiveException::genericException);
  // 0x80000000 still fits the 32-bit form, yet it is one more than the largest int and so is
  // refused on reading.
  got = Store([](CArchive& ar) { AfxWriteStringLength(ar, 0x80000000ull, FALSE); });
  EXPECT_EQ(got, (Bytes{0xFF, 0xFF, 0xFF, 0, 0, 0, 0x80}));
  EXPECT_EQ(FailureCause(got, [](CArchive& ar) { int cs; AfxReadStringLength(ar, cs); }), CArchiveException::genericException);
}

TEST(ArchiveTest, NarrowFormIsReadToo) {
  struct Case {
    Bytes bytes;
    std::u16string text;
  };
  std::u16string long255(255, u'n');
  // A length of 255 cannot use the single byte, because FF is the escape. It is written as FF
  // followed by the word FF 00.
  Bytes narrow255 = {0xFF, 0xFF, 0x00};
  narrow255.insert(narrow255.end(), 255, 'n');
  const Case cases[] = {
      {{0}, u""},
      {{3, 'a', 'b', 0xE9}, u"ab\u00E9"},  // ANSI 1252
      {{2, 0x80, 0x9F}, u"\u20AC\u0178"},
      {narrow255, long255},
  };
  for (const Case& c : cases) {
    CStringW w;
    EXPECT_EQ(LoadFrom(c.bytes, [&](CArchive& ar) { ar >> w; }), 0u);
    EXPECT_EQ(w.Str(), c.text);
  }
  // std::string stores the narrow form and reads both.
  EXPECT_EQ(Store([](CArchive& ar) { ar << std::string("ab\xE9"); }), (Bytes{3, 'a', 'b', 0xE9}));
  EXPECT_EQ(Store([](CArchive& ar) { ar << "hi"; }), (Bytes{2, 'h', 'i'}));
  EXPECT_EQ(Store([](CArchive& ar) { ar << u"hi"; }), (Bytes{0xFF, 0xFE, 0xFF, 2, 'h', 0, 'i', 0}));
  std::string s;
  // Stored wide and read as narrow: the euro sign has to come back as the single byte 0x80 of code
  // page 1252.
  LoadFrom(Store([](CArchive& ar) { ar << CStringW(u"\u20ACx"); }), [&](CArchive& ar) { ar >> s; });
  EXPECT_EQ(s, "\x80x");
}

TEST(ArchiveTest, TruncatedInputAlwaysRaises) {
  // Mixes the forms so that cuts fall in many kinds of place: a byte length, a plain number, an
  // escaped count and, with 300 characters, a word length.
  Bytes whole = Store([](CArchive& ar) {
    ar << CStringW(u"profile") << DWORD(7);
    ar.WriteCount(0x12345);
    ar << CStringW(CStringW(u'z', 300));
  });
  // The full size is left out because the complete input loads without raising. A cut at 10, for
  // instance, leaves the first string's 4-byte prefix and only 6 of its 14 character bytes.
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    Bytes part(whole.begin(), whole.begin() + static_cast<long>(cut));
    int cause = FailureCause(part, [](CArchive& ar) {
      CStringW a, b;
      DWORD d;
      ar >> a >> d;
      (void)ar.ReadCount();
      ar >> b;
    });
    // Inside a number: the end of the file; inside a string's characters: the length is refused.
    EXPECT_TRUE(cause == CArchiveException::endOfFile || cause == CArchiveException::genericException) << cut;
  }
  // Here the marker itself is cut: after the escape byte a word is due, but one byte is left.
  EXPECT_EQ(FailureCause({0xFF, 0xFE}, [](CArchive& ar) { CStringW s; ar >> s; }), CArchiveException::endOfFile);
  EXPECT_EQ(FailureCause({1, 2, 3}, [](CArchive& ar) { DWORD d; ar >> d; }), CArchiveException::endOfFile);
  EXPECT_EQ(FailureCause({4, 'a', 'b'}, [](CArchive& ar) { CStringW s; ar >> s; }), CArchiveException::genericException);
}

TEST(ArchiveTest, HugeDeclaredLengthsAreRefusedBeforeAllocating) {
  // 0x7FFFFFFF wide characters (4 GiB) declared, a few bytes present.
  Bytes huge = {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 0};
  // The declared length still fits an int, so it has to be the comparison with the 2 bytes left
  // that refuses it.
  EXPECT_EQ(FailureCause(huge, [](CArchive& ar) { CStringW s; ar >> s; }), CArchiveException::genericException);
  EXPECT_EQ(FailureCause(huge, [](CArchive& ar) { std::string s; ar >> s; }), CArchiveException::genericException);
  // A count checked against the rest of the file.
  Bytes count = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  // The fourteen FF bytes are both escapes plus a 64-bit value, so the count is 2^64 - 1 with
  // nothing left to read.
  EXPECT_EQ(FailureCause(count, [](CArchive& ar) { ar.QvCheckReadable(ar.ReadCount(), 1); }), CArchiveException::genericException);
}

TEST(ArchiveTest, ModeMismatchRaises) {
  CMemFile file;
  CArchive store(&file, CArchive::store);
  DWORD d;
  // ADD_FAILURE is reached only if the operator does not raise. The cause names what the archive
  // is: reading from a storing one gives writeOnly, writing to a loading one readOnly.
  try {
    store >> d;
    ADD_FAILURE();
  } catch (CArchiveException& e) {
    EXPECT_EQ(e.m_cause, CArchiveException::writeOnly);
  }
  store.Close();
  BYTE data[4] = {};
  CMemFile in(data, 4);
  CArchive load(&in, CArchive::load);
  try {
    load << d;
    ADD_FAILURE();
  } catch (CArchiveException& e) {
    EXPECT_EQ(e.m_cause, CArchiveException::readOnly);
  }
  EXPECT_TRUE(load.IsLoading());
  EXPECT_FALSE(load.IsStoring());
  EXPECT_EQ(load.GetFile(), &in);
}

TEST(ArchiveTest, RawBlocksAcrossBufferSizes) {
  Bytes block(10000);
  // i * 7 alone repeats every 256 bytes. Adding i / 256 makes neighbouring 256-byte stretches
  // differ, so a chunk copied from the wrong place is noticed.
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<BYTE>(i * 7 + i / 256);
  // The sizes go from less than one DWORD to more than the whole 10009-byte output.
  for (int bufSize : {1, 16, 17, 100, 4096, 20000}) {
    Bytes got = Store(
        [&](CArchive& ar) {
          ar << DWORD(1);
          // These 3 bytes after the DWORD start the large block at offset 7, out of step with the
          // buffer sizes above 1.
          ar.Write(block.data(), 3);
          ar.Write(block.data(), static_cast<UINT>(block.size()));
          ar << WORD(2);
        },
        bufSize);
    ASSERT_EQ(got.size(), 4 + 3 + block.size() + 2) << bufSize;
    LoadFrom(
        got,
        [&](CArchive& ar) {
          DWORD d;
          WORD w;
          Bytes head(3), body(block.size());
          ar >> d;
          EXPECT_EQ(ar.Read(head.data(), 3), 3u);
          EXPECT_EQ(ar.Read(body.data(), static_cast<UINT>(body.size())), body.size());
          ar >> w;
          EXPECT_EQ(d, 1u);
          EXPECT_EQ(w, 2);
          EXPECT_EQ(body, block);
          // At the end Read gives what there is, without raising.
          EXPECT_EQ(ar.Read(head.data(), 3), 0u);
        },
        bufSize);
  }
}

TEST(ArchiveTest, FlushGivesUnreadBytesBackToTheFile) {
  Bytes data(100, 9);
  CMemFile file(data.data(), 100);
  CArchive ar(&file, CArchive::load);
  BYTE b;
  ar >> b;
  EXPECT_EQ(file.GetPosition(), 100u);  // the buffer took everything
  ar.Flush();
  // The file is moved back by the 99 bytes that were buffered but not read: 100 - 99 = 1. Reading
  // can then go on from the file itself.
  EXPECT_EQ(file.GetPosition(), 1u);
  EXPECT_EQ(ar.QvBytesLeft(), 99u);
}

TEST(ArchiveTest, DestructorFlushesAStoringArchive) {
  CMemFile file;
  {
    // The inner scope ends the archive without Close, so the length checked afterwards depends on
    // the destructor alone.
    CArchive ar(&file, CArchive::store);
    ar << DWORD(5);
  }
  EXPECT_EQ(file.GetLength(), 4u);
  CMemFile other;
  {
    // With this flag the 4 buffered bytes are dropped on destruction, so such an archive needs an
    // explicit Close or Flush to keep its data.
    CArchive ar(&other, CArchive::store | CArchive::bNoFlushOnDelete);
    ar << DWORD(5);
  }
  EXPECT_EQ(other.GetLength(), 0u);
}

TEST(ArchiveTest, TextLines) {
  Bytes text = Store([](CArchive& ar) { ar.WriteString(u"one\r\ntwo\n\nthree\rfour\r\n\r\nlast"); });
  // WriteString adds neither a length prefix nor a terminator: 28 characters of 2 bytes each.
  EXPECT_EQ(text.size(), 2 * 28u);
  std::vector<std::u16string> lines;
  LoadFrom(text, [&](CArchive& ar) {
    CStringW line;
    while (ar.ReadString(line)) lines.push_back(line.Str());
    // Asking again at the end must keep answering false and leave the line empty. The unterminated
    // "last" has already been delivered as a line.
    EXPECT_FALSE(ar.ReadString(line));
    EXPECT_TRUE(line.IsEmpty());
  });
  EXPECT_EQ(lines, (std::vector<std::u16string>{u"one", u"two", u"", u"three", u"four", u"", u"last"}));

  LoadFrom(text, [](CArchive& ar) {
    // Room for the 2 characters asked for plus the terminating zero. A longer line is handed out
    // in pieces, "on" and then "e", with the line end removed.
    WCHAR buf[3];
    EXPECT_EQ(ar.ReadString(buf, 2), buf);
    EXPECT_EQ(std::u16string(buf), u"on");
    EXPECT_EQ(ar.ReadString(buf, 2), buf);
    EXPECT_EQ(std::u16string(buf), u"e");
  });
  LoadFrom({}, [](CArchive& ar) {
    WCHAR buf[4];
    // Null tells the end of the input apart from an empty line, which would return the buffer.
    EXPECT_EQ(ar.ReadString(buf, 3), nullptr);
  });
}

}  // namespace
