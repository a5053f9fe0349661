// Printer-object collections: the record array's growth and editing, the stored form of every
// record kind in golden bytes, damaged stored values, ids and names.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "driver/Dev.h"
#include "driver/PrinterDataAccess.h"
#include "driver/PrnObjects.h"
#include "driver/TailorCodes.h"
#include "platform/store/Store.h"
#include "tests/support/TestSupport.h"

namespace {

using Bytes = std::vector<BYTE>;

// Writes the value lowest byte first whatever the host's byte order, so 436 (0x1B4) becomes B4 01
// 00 00. The checked at() makes an offset beyond the buffer throw, so a wrong offset in a golden
// record ends the test instead of writing past the vector.
void PutU32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<BYTE>(v >> (8 * i));
}

// Writes UTF-16 units low byte first and no terminator. The target must already be zeroed, because
// the zeros after the text stand for both the terminator and the padding of the field.
void PutText(Bytes& b, size_t at, const char16_t* text) {
  for (size_t i = 0; text[i]; ++i) {
    b.at(at + 2 * i) = static_cast<BYTE>(text[i]);
    b.at(at + 2 * i + 1) = static_cast<BYTE>(text[i] >> 8);
  }
}

// Builds the 16 bytes that precede the records: four 32-bit numbers holding the header's own
// length, the version, the size of one stored record and the record count. Nothing is checked
// here, so the damage tests can ask for sizes and counts that do not fit the bytes behind them.
Bytes Header(uint32_t version, uint32_t recordSize, uint32_t count) {
  Bytes b(16);
  PutU32(b, 0, 16);
  PutU32(b, 4, version);
  PutU32(b, 8, recordSize);
  PutU32(b, 12, count);
  return b;
}

// T is deduced as the array type itself, so sizeof(field) is the whole field in bytes and the text
// is cut to fit whichever field is passed.
template <class T>
void CopyText(T& field, const char16_t* text) {
  static_assert(sizeof(field[0]) == sizeof(WCHAR));
  // The whole field is cleared, not just terminated, since the tests compare records byte by byte
  // and leftovers behind the text would show up.
  std::memset(field, 0, sizeof(field));
  // The condition i + 1 < length keeps the last unit free: a field of 32 units takes at most 31
  // characters and stays terminated.
  for (size_t i = 0; text[i] && i + 1 < sizeof(field) / sizeof(WCHAR); ++i) field[i] = text[i];
}

// ---- The record array -------------------------------------------------------------------------

TEST(SizedArray, GrowthFollowsTheStep) {
  // Each case first brings the array to start records with the default step, then asks for grownTo
  // with growBy. The capacity must be the larger of the requested count and the old capacity plus
  // the step: 100 records have a step of 100 / 8 = 12, so asking for 101 gives 112, while asking 5
  // records to become 50 gives exactly 50.
  struct Case {
    int start;
    int growBy;  // -1 keeps the automatic step
    int grownTo;
    int capacity;
  } cases[] = {
      {0, -1, 1, 1},           // no block yet: exactly what is asked
      {100, -1, 101, 112},     // 100 / 8
      {16, -1, 17, 20},        // 16 / 8 = 2, raised to 4
      {16000, -1, 16001, 17024},  // 2000, limited to 1024
      {5, 10, 6, 15},          // an explicit step
      {5, 0, 50, 50},          // a count above capacity + step wins
  };
  for (const Case& c : cases) {
    CSizedArray a(12);
    // For start 0 the first call is left out, so that the case really begins with an array that
    // never had a block.
    if (c.start) a.SetSize(c.start);
    a.SetSize(c.grownTo, c.growBy);
    EXPECT_EQ(a.GetSize(), c.grownTo) << c.start;
    EXPECT_EQ(a.GetCapacity(), c.capacity) << c.start;
  }
}

TEST(SizedArray, ShrinkingKeepsTheBlockAndZeroFreesIt) {
  CSizedArray a(4);
  a.SetSize(10);
  const int v = 77;
  a.SetAtGrow(9, &v);
  // Shrinking moves the count alone. Record 9 keeps its 77 in the block behind the three records
  // still counted, which is why growing again below brings it back instead of a zeroed record.
  a.SetSize(3);
  EXPECT_EQ(a.GetCapacity(), 10);
  a.SetSize(10);  // within the capacity: the record comes back as it was
  EXPECT_EQ(std::memcmp(a.GetAt(9), &v, 4), 0);
  // RemoveAll differs from shrinking to a smaller count: the capacity drops to 0 as well, so the
  // old bytes cannot come back.
  a.RemoveAll();
  EXPECT_EQ(a.GetSize(), 0);
  EXPECT_EQ(a.GetCapacity(), 0);
}

TEST(SizedArray, EditingMovesRecords) {
  CSizedArray a(sizeof(int));
  // Reads the records back as integers. The array knows its records only as raw bytes of a given
  // size, so each one is copied out with memcpy instead of being read through a cast pointer.
  auto values = [&] {
    std::vector<int> out;
    for (int i = 0; i < a.GetSize(); ++i) {
      int v;
      std::memcpy(&v, a.GetAt(i), sizeof v);
      out.push_back(v);
    }
    return out;
  };
  const int r[] = {1, 2, 3};
  a.InsertAt(0, r, 3);
  const int x[] = {8, 9};
  // Two records go in before index 1, so 2 and 3 move up by two places and the order becomes 1, 8,
  // 9, 2, 3. The removal that follows must close exactly that gap.
  a.InsertAt(1, x, 2);
  EXPECT_EQ(values(), (std::vector<int>{1, 8, 9, 2, 3}));
  a.RemoveAt(1, 2);
  EXPECT_EQ(values(), (std::vector<int>{1, 2, 3}));
  a.InsertAt(5, x, 1);  // past the count: the gap is part of the array
  // Index 5 in an array of three leaves records 3 and 4 as the gap, and the new record makes six.
  // The contents of the gap are not checked.
  EXPECT_EQ(a.GetSize(), 6);
  EXPECT_EQ(values()[5], 8);
  // A record of the array itself, passed while the block moves.
  CSizedArray b(sizeof(int));
  b.SetAtGrow(0, r);
  // The source pointer lies in the array's own block, and growth may replace that block during the
  // call. The record has to be saved, or the old block kept, until the copy is done; otherwise the
  // copy would read freed memory and the last record could differ from 1.
  for (int i = 1; i < 200; ++i) b.SetAtGrow(i, b.GetAt(0));
  int last;
  std::memcpy(&last, b.GetAt(199), sizeof last);
  EXPECT_EQ(last, 1);
  // Here the source is a run of 150 records of the array itself, and it starts at the very place
  // where the insertion moves records away. The count must come to 200 + 150 = 350.
  b.InsertAt(0, b.GetAt(0), 150);
  EXPECT_EQ(b.GetSize(), 350);
}

TEST(SizedArray, BadIndexesAndSizesAreRefused) {
  CSizedArray a(8);
  a.SetSize(2);
  // With two records the valid indexes are 0 and 1, so 2 is the first one refused. RemoveAt(1, 2)
  // starts at a valid index but would reach past the end, so the range as a whole has to be
  // checked.
  EXPECT_THROW(a.GetAt(2), CInvalidArgException);
  EXPECT_THROW(a.GetAt(-1), CInvalidArgException);
  EXPECT_THROW(a.RemoveAt(1, 2), CInvalidArgException);
  EXPECT_THROW(a.SetAtGrow(-1, a.GetAt(0)), CInvalidArgException);
  EXPECT_THROW(a.SetSize(-1), CInvalidArgException);
  // The count is a valid positive int, but at 8 bytes a record it needs about 16 GB. It is
  // therefore reported as a memory failure, not as a bad argument, and the byte size must not wrap
  // round to a small number on the way.
  EXPECT_THROW(a.SetSize(0x7FFFFFFF), CMemoryException);
  EXPECT_THROW(CSizedArray(0), CInvalidArgException);
  // None of the refused calls may have touched the array: the check has to come before the first
  // change.
  EXPECT_EQ(a.GetSize(), 2);
}

TEST(SizedArray, ArchiveRoundTripAndDamagedCount) {
  CSizedArray a(3);
  const BYTE rec[] = {1, 2, 3};
  a.SetAtGrow(0, rec);
  a.SetAtGrow(1, rec);
  CMemFile mem;
  {
    CArchive ar(&mem, CArchive::store);
    a.Serialize(ar);
    // Closing flushes what the archive still buffers into the memory file, whose length is checked
    // next.
    ar.Close();
  }
  EXPECT_EQ(mem.GetLength(), 2u + 6u);  // a 16-bit count and the raw records

  // The file stands at its end after the store, and the loading archive reads from the current
  // position.
  mem.SeekToBegin();
  CSizedArray b(3);
  {
    CArchive ar(&mem, CArchive::load);
    b.Serialize(ar);
  }
  ASSERT_EQ(b.GetSize(), 2);
  EXPECT_EQ(std::memcmp(b.GetAt(1), rec, 3), 0);

  // A count the bytes cannot hold is refused before anything changes.
  BYTE damaged[] = {0x10, 0x00, 1, 2, 3};
  // The leading 10 00 is a count of 16, which would need 16 * 3 = 48 bytes of records, while three
  // bytes follow.
  CMemFile small(damaged, sizeof damaged);
  CArchive ar(&small, CArchive::load);
  EXPECT_THROW(b.Serialize(ar), CArchiveException);
  // The array still holds the two records of the round trip. A load that resized first and read
  // afterwards would leave 16 here.
  EXPECT_EQ(b.GetSize(), 2);
}

// ---- Stored form of every collection --------------------------------------------------------

struct Kind {
  // Also the key that links a kind to its entry in Goldens(), so the two texts must be spelled
  // alike.
  const char* name;
  // Makes a fresh, empty collection for each use, so no test sees records that another one left.
  std::function<std::unique_ptr<CPrnObjectArray>()> make;
  const char16_t* valueName;
  // Size in bytes of one stored record, written into the header as well. It is part of the stored
  // format: a changed field or padding in a record shows up as a different number here.
  int recordSize;
};

// Built once on first use and never changed afterwards, so a pointer to an entry stays good for
// the rest of the run.
const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> kinds = {
      {"media", [] { return std::make_unique<CPrnMedia>(); }, u"MediaDB", 436},
      {"font maps", [] { return std::make_unique<CPrnFontMaps>(); }, u"FontMaps", 136},
      {"soft fonts", [] { return std::make_unique<CPrnSoftFonts>(); }, u"SoftFonts", 232},
      {"cartridges", [] { return std::make_unique<CPrnFontCartridges>(); }, u"FontCarts", 72},
      {"barcode fonts", [] { return std::make_unique<CPrnBarcodeFonts>(); }, u"BarcodeFonts", 120},
      {"counter fonts", [] { return std::make_unique<CPrnCounterFonts>(); }, u"CounterFonts", 144},
      {"date fonts", [] { return std::make_unique<CPrnDateFonts>(); }, u"DateFonts", 280},
      {"formats", [] { return std::make_unique<CPrnFormats>(); }, u"Formats", 76},
      {"pictures", [] { return std::make_unique<CPrnPictures>(); }, u"Pictures", 376},
      {"tailor codes", [] { return std::make_unique<CPrnTailorCodes>(); }, u"TailorCodes", 16},
  };
  return kinds;
}

TEST(PrnObjectArray, EveryKindHasItsValueNameAndAnEmptyBlobIsTheHeader) {
  for (const Kind& k : Kinds()) {
    auto c = k.make();
    EXPECT_EQ(c->strValueName, CStringW(k.valueName)) << k.name;
    EXPECT_EQ(c->GetRecordSize(), k.recordSize) << k.name;
    // A new collection counts as saved, since it has nothing to write yet. Code that edits a list
    // has to clear the flag itself before a save will write it.
    EXPECT_EQ(c->bSaved, 1) << k.name;
    // An empty collection still gives the 16 header bytes with count 0, not an empty value.
    EXPECT_EQ(c->ToBlob(), Header(256, static_cast<uint32_t>(k.recordSize), 0)) << k.name;
  }
}

// One record of each kind with every field set, and the bytes it must be stored as.
struct Golden {
  // Must match the name of an entry in Kinds(), where the tests find the collection type and
  // record size to go with these bytes.
  const char* name;
  // Adds one record through the base class and casts down to the concrete collection. The cast is
  // unchecked, so the caller has to pass a collection of the kind the name stands for.
  std::function<void(CPrnObjectArray&)> fill;
  std::function<void(Bytes&)> expect;  // patches the record bytes (after the header)
};

// Expected bytes start as zeros and each entry patches the offsets it knows, so a stray non-zero
// byte in padding or in a field left unset fails the comparison. Tailor codes have no entry: their
// record holds a pointer to its text, and they are stored as a stream that has its own test.
const std::vector<Golden>& Goldens() {
  static const std::vector<Golden> goldens = {
      {"media",
       [](CPrnObjectArray& c) {
         SPrnMedium m = {};
         m.nId = 3;
         m.bUserDefined = 1;
         CopyText(m.szDisplayName, u"Paper 100 * 150");
         CopyText(m.Quality, u"Paper");
         m.bDirectThermal = 1;
         m.Type = 2;
         m.nWidth = 10000;
         m.nLength = 15000;
         m.nGap = 300;
         CopyText(m.HeatList, u"HL");
         CopyText(m.HeatLabelCode, u"LC");
         CopyText(m.HeatRibbonCode, u"RC");
         CopyText(m.HeatLabelConstant, u"K1");
         CopyText(m.HeatLabelFactor, u"F1");
         CopyText(m.HeatRibbonConstant, u"K2");
         CopyText(m.HeatRibbonFactor, u"F2");
         CopyText(m.HeatNewSupplies, u"NS");
         m.DefDarkness = -5;
         static_cast<CPrnMedia&>(c).AddRecord(m);
       },
       [](Bytes& r) {
         // The four bytes at offset 0 stay zero, because no flags are set in this record. Entries
         // that do set nFlags patch offset 0 as well.
         PutU32(r, 4, 3);
         PutU32(r, 8, 1);
         PutText(r, 12, u"Paper 100 * 150");
         // Text fields have a fixed length whatever they hold: 32 units take 64 bytes, so the one
         // that starts at 12 ends at 76.
         PutText(r, 76, u"Paper");
         PutU32(r, 140, 1);
         PutU32(r, 144, 2);
         PutU32(r, 148, 10000);
         PutU32(r, 152, 15000);
         PutU32(r, 156, 300);
         // The numbers before this end at 160, and the 16 bytes up to 176 are expected to be zero.
         PutText(r, 176, u"HL");
         PutText(r, 208, u"LC");
         PutText(r, 240, u"RC");
         PutText(r, 272, u"K1");
         PutText(r, 304, u"F1");
         PutText(r, 336, u"K2");
         PutText(r, 368, u"F2");
         PutText(r, 400, u"NS");
         // A negative number is stored in two's complement, so -5 becomes FB FF FF FF.
         PutU32(r, 432, static_cast<uint32_t>(-5));
       }},
      {"font maps",
       [](CPrnObjectArray& c) {
         SPrnFontMap m = {};
         CopyText(m.szWinFace, u"Arial");
         CopyText(m.szPrinterFont, u"Font A");
         static_cast<CPrnFontMaps&>(c).AddRecord(m);
       },
       [](Bytes& r) {
         PutText(r, 8, u"Arial");
         PutText(r, 72, u"Font A");
       }},
      {"soft fonts",
       [](CPrnObjectArray& c) {
         SPrnSoftFont f = {};
         f.nFlags = SOFTFONT_PENDING | SOFTFONT_ON_PRINTER;
         f.nId = 7;
         f.lf.lfHeight = -120;
         f.lf.lfWeight = 700;
         CopyText(f.lf.lfFaceName, u"Tahoma");
         f.nDataSize = 65536;
         CopyText(f.szTarget, u"E:");
         CopyText(f.szObjectName, u"TAHOMA.TTF");
         static_cast<CPrnSoftFonts&>(c).AddRecord(f);
       },
       [](Bytes& r) {
         // The two flags set above must combine to the stored value 3. Renumbering either constant
         // would change the meaning of values already stored.
         PutU32(r, 0, 3);
         PutU32(r, 4, 7);
         // The LOGFONTW is stored as it lies in memory, starting at offset 8: height at 0, weight
         // at 16 and face name at 28 within it. Its 92 bytes end at 100, where the data size
         // follows.
         PutU32(r, 8, static_cast<uint32_t>(-120));
         PutU32(r, 8 + 16, 700);
         PutText(r, 8 + 28, u"Tahoma");
         PutU32(r, 100, 65536);
         PutText(r, 104, u"E:");
         PutText(r, 168, u"TAHOMA.TTF");
       }},
      {"cartridges",
       [](CPrnObjectArray& c) {
         SPrnFontCartridge f = {};
         f.nSlot = 1;
         CopyText(f.szName, u"Asian");
         static_cast<CPrnFontCartridges&>(c).AddRecord(f);
       },
       [](Bytes& r) {
         // The slot takes the place at offset 4 that holds the id in several other record kinds.
         PutU32(r, 4, 1);
         PutText(r, 8, u"Asian");
       }},
      {"barcode fonts",
       [](CPrnObjectArray& c) {
         SPrnBarcodeFont f = {};
         f.nId = 2;
         CopyText(f.szName, u"Code 128");
         f.nType = 23;
         f.nNarrow = 200;
         f.nRatio = 2000;
         f.nHeight = 200;
         f.nEngineOption = 2;
         f.bHumanReadable = 1;
         // Six different values, 10 to 15, so that a swapped or shifted parameter cannot pass
         // unnoticed.
         for (int i = 0; i < 6; ++i) f.aParam[i] = 10 + i;
         static_cast<CPrnBarcodeFonts&>(c).AddRecord(f);
       },
       [](Bytes& r) {
         PutU32(r, 4, 2);
         PutText(r, 8, u"Code 128");
         PutU32(r, 72, 23);
         PutU32(r, 76, 200);
         PutU32(r, 80, 2000);
         PutU32(r, 84, 200);
         PutU32(r, 88, 2);
         PutU32(r, 92, 1);
         for (int i = 0; i < 6; ++i) PutU32(r, 96 + 4 * i, 10 + i);
       }},
      {"counter fonts",
       [](CPrnObjectArray& c) {
         SPrnCounterFont f = {};
         f.nId = 1;
         CopyText(f.szName, u"Counter");
         CopyText(f.szDeviceFont, u"Font 0");
         f.nIncrement = -1;
         f.nRepeat = 4;
         static_cast<CPrnCounterFonts&>(c).AddRecord(f);
       },
       [](Bytes& r) {
         PutU32(r, 4, 1);
         PutText(r, 8, u"Counter");
         PutText(r, 72, u"Font 0");
         PutU32(r, 136, 0xFFFFFFFFu);
         PutU32(r, 140, 4);
       }},
      {"date fonts",
       [](CPrnObjectArray& c) {
         SPrnDateFont f = {};
         CopyText(f.szName, u"Date");
         CopyText(f.szFormat, u"%d.%m.%Y");
         f.nOffset = 30;
         f.nOffsetUnit = 3;
         static_cast<CPrnDateFonts&>(c).AddRecord(f);
       },
       [](Bytes& r) {
         PutText(r, 8, u"Date");
         PutText(r, 72, u"%d.%m.%Y");
         // The format text runs from 72 to 272, which is 200 bytes or 100 units, unlike the 32
         // units of the name before it.
         PutU32(r, 272, 30);
         PutU32(r, 276, 3);
       }},
      {"formats",
       [](CPrnObjectArray& c) {
         SPrnFormat f = {};
         f.nFlags = 1;
         f.nId = 9;
         CopyText(f.szName, u"LABEL1");
         f.nSize = 1234;
         static_cast<CPrnFormats&>(c).AddRecord(f);
       },
       [](Bytes& r) {
         PutU32(r, 0, 1);
         PutU32(r, 4, 9);
         PutText(r, 8, u"LABEL1");
         PutU32(r, 72, 1234);
       }},
      {"pictures",
       [](CPrnObjectArray& c) {
         SPrnPicture p = {};
         p.nFlags = 5;
         p.nId = 4;
         CopyText(p.szName, u"LOGO");
         CopyText(p.szPath, u"C:\\logo.bmp");
         p.nWidth = 320;
         p.nHeight = 200;
         p.nRotation = 2700;
         p.nSize = 8000;
         static_cast<CPrnPictures&>(c).AddRecord(p);
       },
       [](Bytes& r) {
         PutU32(r, 0, 5);
         PutU32(r, 4, 4);
         PutText(r, 8, u"LOGO");
         PutText(r, 72, u"C:\\logo.bmp");
         // The path takes 288 bytes from offset 72, or 144 units, which puts the width at 360. The
         // four numbers then fill the record up to its 376 bytes.
         PutU32(r, 360, 320);
         PutU32(r, 364, 200);
         PutU32(r, 368, 2700);
         PutU32(r, 372, 8000);
       }},
  };
  return goldens;
}

TEST(PrnObjectArray, EveryRecordKindIsStoredByteForByte) {
  for (const Golden& g : Goldens()) {
    const Kind* kind = nullptr;
    // The collection type is looked up by the text of the name. An entry without a partner fails
    // at the assertion below instead of being skipped.
    for (const Kind& k : Kinds())
      if (std::string(k.name) == g.name) kind = &k;
    ASSERT_NE(kind, nullptr) << g.name;
    auto c = kind->make();
    g.fill(*c);
    Bytes expected = Header(256, static_cast<uint32_t>(kind->recordSize), 1);
    Bytes record(static_cast<size_t>(kind->recordSize));
    g.expect(record);
    expected.insert(expected.end(), record.begin(), record.end());
    // With a null buffer ToBlob returns just the number of bytes needed. It has to agree with the
    // bytes really written: 16 for the header plus one record.
    ASSERT_EQ(c->ToBlob(nullptr), expected.size()) << g.name;
    EXPECT_EQ(c->ToBlob(), expected) << g.name;

    // And the golden bytes load back into the same record.
    auto back = kind->make();
    // Loading starts from the hand-made bytes and not from ToBlob's output, so a mistake that
    // store and load have in common cannot cancel itself out.
    EXPECT_TRUE(back->FromBlob(expected.data(), expected.size())) << g.name;
    ASSERT_EQ(back->GetSize(), 1) << g.name;
    // The record in memory must equal the stored bytes exactly, since for these kinds both have
    // the same layout.
    EXPECT_EQ(std::memcmp(back->GetAt(0), record.data(), record.size()), 0) << g.name;
  }
}

TEST(PrnObjectArray, LoadingAppendsToWhatIsThere) {
  CPrnFormats formats;
  SPrnFormat f = {};
  CopyText(f.szName, u"A");
  formats.AddRecord(f);
  formats.AddRecord(f);
  const Bytes blob = formats.ToBlob();
  CPrnFormats other;
  // The same blob is loaded twice and gives 2 + 2 = 4 records. FromBlob does not clear the
  // collection, so a caller that wants just the stored records has to empty it first.
  ASSERT_TRUE(other.FromBlob(blob.data(), blob.size()));
  ASSERT_TRUE(other.FromBlob(blob.data(), blob.size()));
  EXPECT_EQ(other.GetSize(), 4);
}

// ---- Damaged stored values --------------------------------------------------------------------

TEST(PrnObjectArray, DamagedBlobsAddOnlyWholeRecords) {
  // Records of the font-cartridge kind (72 bytes) with a recognisable slot number.
  auto records = [](uint32_t storedSize, int n) {
    Bytes b;
    for (int i = 0; i < n; ++i) {
      // The filler is neither zero nor a likely slot number. A name that was not terminated, or a
      // record read from the wrong offset, therefore shows in the checks below.
      Bytes r(storedSize, 0xAB);
      // A stored record of 8 bytes has room for just the flags and the slot number, and both are
      // set to known values.
      if (storedSize >= 8) {
        PutU32(r, 0, 0);
        PutU32(r, 4, static_cast<uint32_t>(i));
      }
      b.insert(b.end(), r.begin(), r.end());
    }
    return b;
  };
  auto blob = [&](Bytes header, const Bytes& body) {
    header.insert(header.end(), body.begin(), body.end());
    return header;
  };
  // Drops one byte: three records of 72 bytes become 215, which hold two whole records and 71
  // bytes that must be ignored.
  auto cutShort = [](Bytes b) {
    b.pop_back();
    return b;
  };
  struct Case {
    const char* what;
    Bytes blob;
    // What FromBlob returns. In these cases it is FALSE when there are some bytes but fewer than a
    // header, or when the stored record size is 0. An empty value, a count that is too high and
    // another version all give TRUE.
    BOOL result;
    // Number of records that arrive: the smaller of the stored count and the whole records in the
    // bytes. A count of 0xFFFFFFFF before 144 bytes of 72-byte records gives 2, and a count of 1
    // before three records gives 1.
    int added;
  } cases[] = {
      {"empty value", {}, TRUE, 0},
      {"shorter than the header", Bytes(15, 0), FALSE, 0},
      {"header only, count 3", Header(256, 72, 3), TRUE, 0},
      {"record size 0", blob(Header(256, 0, 5), Bytes(64, 1)), FALSE, 0},
      {"count beyond the bytes", blob(Header(256, 72, 0xFFFFFFFF), records(72, 2)), TRUE, 2},
      {"last record cut short", blob(Header(256, 72, 3), cutShort(records(72, 3))), TRUE, 2},
      {"fewer records than bytes", blob(Header(256, 72, 1), records(72, 3)), TRUE, 1},
      {"longer stored records", blob(Header(256, 100, 2), records(100, 2)), TRUE, 2},
      {"shorter stored records", blob(Header(256, 8, 3), records(8, 3)), TRUE, 3},
      {"another version", blob(Header(255, 72, 2), records(72, 2)), TRUE, 2},
  };
  for (const Case& c : cases) {
    CPrnFontCartridges carts;
    EXPECT_EQ(carts.FromBlob(c.blob.data(), c.blob.size()), c.result) << c.what;
    ASSERT_EQ(carts.GetSize(), c.added) << c.what;
    for (int i = 0; i < c.added; ++i) {
      const SPrnFontCartridge* r = carts.GetAt(i);
      // The slot proves that the step from record to record is the stored size and not the current
      // one. With 100-byte records, a step of 72 would read the second slot out of the filler of
      // the first record.
      EXPECT_EQ(r->nSlot, i) << c.what;
      // Every name ends inside its field; a short stored record is padded with zeros.
      EXPECT_EQ(r->szName[31], 0) << c.what;
      if (std::string(c.what) == "shorter stored records") EXPECT_EQ(r->szName[0], 0) << c.what;
    }
  }
}

TEST(PrnObjectArray, EveryTextFieldIsTerminatedOnLoad) {
  // A picture record whose every byte after the ids is a letter: no text ends in its field.
  Bytes blob = Header(256, 376, 1);
  // The size matches the current record exactly, so no zero padding can end the texts by accident.
  // The terminators have to be put in by the load itself.
  Bytes r(376, 'A');
  PutU32(r, 0, 1);
  PutU32(r, 4, 2);
  blob.insert(blob.end(), r.begin(), r.end());
  CPrnPictures pictures;
  ASSERT_TRUE(pictures.FromBlob(blob.data(), blob.size()));
  const SPrnPicture* p = pictures.GetAt(0);
  EXPECT_EQ(p->szName[31], 0);
  EXPECT_EQ(p->szPath[143], 0);
  // The last of the 32 letters is overwritten by the terminator, which leaves 31.
  EXPECT_EQ(qv_wcslen(p->szName), 31u);
  EXPECT_EQ(p->nWidth, 0x41414141);  // the numbers are taken as stored

  Bytes soft = Header(256, 232, 1);
  // resize fills just the bytes it adds, so the header stays intact and the 232 bytes of the
  // record become letters.
  soft.resize(16 + 232, 'B');
  CPrnSoftFonts fonts;
  ASSERT_TRUE(fonts.FromBlob(soft.data(), soft.size()));
  EXPECT_EQ(fonts.GetAt(0)->lf.lfFaceName[31], 0);
  EXPECT_EQ(fonts.GetAt(0)->szTarget[31], 0);
  EXPECT_EQ(fonts.GetAt(0)->szObjectName[31], 0);
}

TEST(PrnObjectArray, TailorCodesNeverComeFromStoredBytes) {
  CPrnTailorCodes codes;
  Bytes blob = Header(256, 16, 1);
  // Header and record size are both valid here, 16 + 16 = 32 bytes, so the refusal comes from the
  // kind of collection and not from damage in the blob.
  blob.resize(32, 0x11);  // would be a pointer
  EXPECT_FALSE(codes.FromBlob(blob.data(), blob.size()));
  EXPECT_EQ(codes.GetSize(), 0);
}

// ---- Ids, names and assignment ------------------------------------------------------------------

TEST(PrnObjectArray, FindFreeId) {
  auto withIds = [](std::vector<int> ids) {
    CPrnPictures p;
    for (int id : ids) {
      SPrnPicture r = {};
      r.nId = id;
      p.AddRecord(r);
    }
    return p;
  };
  struct Case {
    std::vector<int> ids;
    // Both ends of the range belong to it, and the smallest id not in use is expected, whatever
    // the order of the records. Ids outside the range do not count: with -3 and 100 in use, 1 to
    // 10 gives 1. The last case ends at the largest int, so a search that steps past the end of
    // the range would overflow.
    int first, last, expected;
  } cases[] = {
      {{0, 1, 3}, 0, 2147483647, 2},
      {{}, 0, 2147483647, 0},
      {{3, 1, 0, 2}, 0, 2147483647, 4},
      {{5, 6}, 5, 6, 4},  // all taken: first - 1
      {{-3, 100}, 1, 10, 1},
      {{2147483646}, 2147483646, 2147483647, 2147483647},
  };
  for (const Case& c : cases) EXPECT_EQ(withIds(c.ids).FindFreeId(c.first, c.last), c.expected);
}

TEST(PrnObjectArray, FindByNameIgnoresCaseAndStaysInsideTheField) {
  CPrnFormats formats;
  SPrnFormat f = {};
  CopyText(f.szName, u"a1");
  formats.AddRecord(f);
  SPrnFormat full = {};
  for (WCHAR& ch : full.szName) ch = u'Z';  // no terminator, set by hand
  full.nSize = 0x5A5A;                      // the bytes that follow are no letters of the name
  formats.AddRecord(full);
  EXPECT_EQ(formats.FindIndexByName(u"A1"), 0);
  // FindByName returns the record in the array and not a copy, so writing through the pointer
  // edits the collection.
  EXPECT_EQ(formats.FindByName(u"a1"), formats.GetAt(0));
  // The record has no terminator, so the comparison must stop after 32 units. One that ran on
  // would take nSize for part of the name and find nothing.
  EXPECT_EQ(formats.FindIndexByName(CStringW(u'z', 32)), 1);
  EXPECT_EQ(formats.FindIndexByName(u"b"), -1);
  EXPECT_EQ(formats.FindByName(nullptr), nullptr);
}

TEST(PrnObjectArray, AssignmentCopiesRecordsAndSavedFlagOnly) {
  CPrnCounterFonts a;
  SPrnCounterFont f = {};
  f.nRepeat = 1;
  a.AddRecord(f);
  a.AddRecord(f);
  // Set to the opposite of what b starts with, so that the copied flag can be told from an
  // untouched one.
  a.bSaved = 0;
  CPrnCounterFonts b;
  b.AddRecord(f);
  b.strValueName = u"Other";
  b = a;
  // The record b had before is replaced: two records, not three.
  EXPECT_EQ(b.GetSize(), 2);
  EXPECT_EQ(b.bSaved, 0);
  EXPECT_EQ(b.strValueName, CStringW(u"Other"));

  // Through the base reference the compiler accepts a collection of another kind, so the mismatch
  // has to be caught at run time. Otherwise 76-byte format records would end up in an array of
  // 144-byte ones.
  CPrnObjectArray& asBase = b;
  CPrnFormats formats;
  EXPECT_THROW(asBase = formats, CInvalidArgException);

  CPrnTailorCodes codes, copy;
  SPrnTailorCode code = {u"Cut", 0, 1};
  codes.AddRecord(code);
  codes.strProfileName = u"Profile 1";
  copy = codes;
  // The tailor codes carry one more member than the records and the flag, and assignment has to
  // take it along.
  EXPECT_EQ(copy.strProfileName, CStringW(u"Profile 1"));
  EXPECT_EQ(copy.GetSize(), 1);
}

// ---- Collections in the printer data ------------------------------------------------------------

// The base device: the collections' printer-data operations are its own (the engine-bound
// layer's open would also need the model's files).
class CBaseDev : public CDev {
 public:
  // Hands the descriptor to the private constructor, which passes it on to the base together with
  // a new property set and a zeroed device-mode buffer.
  CBaseDev() : CBaseDev(GetModelDescriptor("XX")) {}

 private:
  explicit CBaseDev(std::unique_ptr<SModelDescriptor> model)
      : CDev(std::move(model), std::make_unique<SPrnProp>(), std::make_unique<BYTE[]>(kDevModeBytes)) {}
  static constexpr size_t kDevModeBytes = 8192;  // at least the model's device-mode size
};

// A printer of the driver on a temporary system root, administered by "admin".
class PrinterCollections : public ::testing::Test {
 protected:
  // The order matters: the system root is set before the store is closed, so nothing opened for an
  // earlier test is carried on, and the driver is added before the printer that names it.
  void SetUp() override {
    QvSetSystemRoot(root_.Path());
    QvStore::Instance().Close();
    QvSetCurrentUser(u"admin");
    QvDriverSetup driver;
    driver.name = u"qv Label Driver";
    driver.driverPath = u"qvKMLM11.DLL";
    driver.dataFile = u"qvLM11XX.PDD";
    driver.configFile = u"qvPDLM11.DLL";
    ASSERT_TRUE(QvAddPrinterDriver(driver));
    QvPrinterSetup printer;
    printer.name = kPrinter;
    printer.port = CStringW::FromUtf8("file:" + root_.File("out.prn")).Str();
    printer.driver = u"qv Label Driver";
    printer.administrators = {u"admin"};
    ASSERT_TRUE(QvAddPrinter(printer));
    // The handle asks for the right to use the printer and nothing more. Whether a test can save
    // therefore depends on the current user and not on this handle, which the tests share whatever
    // user they switch to.
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &handle_, &defaults));
  }
  void TearDown() override {
    // SetUp may have stopped at a failed assertion before the printer was opened, and TearDown
    // still runs then, so the handle can be null.
    if (handle_) ClosePrinter(handle_);
    QvSetCurrentUser(nullptr);
    // The store is closed while root_ still exists, since the fixture's members are destroyed
    // after TearDown.
    QvStore::Instance().Close();
  }

  // Gives a new device on the shared printer handle, so a test can hold several with independent
  // collections. A failed open is recorded with EXPECT, as ASSERT cannot be used in a function
  // that returns a value.
  std::unique_ptr<CDev> OpenDevice() {
    auto dev = std::make_unique<CBaseDev>();
    EXPECT_TRUE(dev->Open(handle_, 1, 0));
    return dev;
  }
  // Steps 2 to 4 of the open sequence: defaults, then settings and collections.
  static void LoadSettings(CDev& dev) {
    CPrinterDataAccess access(dev, FALSE);
    // Defaults come first and the stored values go over them; the other way round the defaults
    // would wipe out what was loaded. The access object covers both steps and ends with the
    // function, so a test opens its own before it saves.
    dev.SetDefaultPrinterSettings();
    dev.LoadPrinterSettings();
  }
  // Returns a pointer into the caller's vector, which must outlive it. That is why the tests that
  // go on to read the value keep the enumeration in a local variable, while those passing a
  // temporary just compare the result with null.
  static const QvPrinterDataValue* Value(const std::vector<QvPrinterDataValue>& values, const char16_t* name) {
    for (const QvPrinterDataValue& v : values)
      if (v.name == name) return &v;
    return nullptr;
  }
  // Writes a value directly, bypassing the device, so that damaged contents can be planted. It
  // opens a handle of its own with full access because handle_ has the right to use the printer
  // and no more, so it has to run while "admin" is the current user.
  void WriteValue(const char16_t* name, DWORD type, Bytes data) {
    HANDLE admin = nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &admin, &defaults));
    EXPECT_EQ(SetPrinterDataW(admin, const_cast<LPWSTR>(name), type, data.data(), static_cast<DWORD>(data.size())),
              static_cast<DWORD>(ERROR_SUCCESS));
    ClosePrinter(admin);
  }

  static constexpr const char16_t* kPrinter = u"Labels";
  qvtest::TempDir root_;
  HANDLE handle_ = nullptr;
};

// The eight collections that are stored as blobs, with their list operations.
struct StoredList {
  const char16_t* valueName;
  // Picks the collection out of whichever property set is passed, so one table serves both the
  // device that saves and the one that loads.
  CPrnObjectArray& (*collection)(SPrnProp&);
  // Load and save are called through member pointers on a given device. Each row must name the
  // pair that belongs to its collection, or the test would save one list and check another.
  BOOL (CDev::*load)();
  BOOL (CDev::*save)();
  const char* golden;  // the record kind in Goldens()
};

const std::vector<StoredList>& StoredLists() {
  static const std::vector<StoredList> lists = {
      {u"FontMaps", [](SPrnProp& p) -> CPrnObjectArray& { return p.FontMaps; }, &CDev::LoadFontMapList, &CDev::SaveFontMapList, "font maps"},
      {u"SoftFonts", [](SPrnProp& p) -> CPrnObjectArray& { return p.SoftFonts; }, &CDev::LoadSoftFontList, &CDev::SaveSoftFontList, "soft fonts"},
      {u"FontCarts", [](SPrnProp& p) -> CPrnObjectArray& { return p.FontCarts; }, &CDev::LoadCartridgeList, &CDev::SaveCartridgeList, "cartridges"},
      {u"BarcodeFonts", [](SPrnProp& p) -> CPrnObjectArray& { return p.BarcodeFonts; }, &CDev::LoadBarcodeFontList, &CDev::SaveBarcodeFontList, "barcode fonts"},
      {u"CounterFonts", [](SPrnProp& p) -> CPrnObjectArray& { return p.CounterFonts; }, &CDev::LoadCounterFontList, &CDev::SaveCounterFontList, "counter fonts"},
      {u"DateFonts", [](SPrnProp& p) -> CPrnObjectArray& { return p.DateFonts; }, &CDev::LoadDateFontList, &CDev::SaveDateFontList, "date fonts"},
      {u"Formats", [](SPrnProp& p) -> CPrnObjectArray& { return p.Formats; }, &CDev::LoadFormatList, &CDev::SaveFormatList, "formats"},
      {u"Pictures", [](SPrnProp& p) -> CPrnObjectArray& { return p.Pictures; }, &CDev::LoadPictureList, &CDev::SavePictureList, "pictures"},
  };
  return lists;
}

// Finds the entry by name and throws if there is none, so a misspelt name in StoredLists() ends
// the test with that name. The reference stays valid because the table is static.
const Golden& GoldenOf(const char* name) {
  for (const Golden& g : Goldens())
    if (std::string(g.name) == name) return g;
  throw std::runtime_error(name);
}

TEST_F(PrinterCollections, EveryListSavesItsBlobAndLoadsItBackOnce) {
  auto dev = OpenDevice();
  {
    CPrinterDataAccess access(*dev, TRUE);
    for (const StoredList& l : StoredLists()) {
      CPrnObjectArray& c = l.collection(*dev->pPrnProp);
      GoldenOf(l.golden).fill(c);
      // Adding a record leaves the flag as it was, and a list marked as saved is not written.
      // Without this line there would be no value to find below.
      c.bSaved = 0;
      EXPECT_TRUE((dev.get()->*l.save)()) << CStringW(l.valueName).ToUtf8();
      EXPECT_EQ(c.bSaved, 1);
    }
  }
  // The values are read back by enumeration and not through the load functions, so the stored
  // bytes are checked independently of them.
  const auto values = QvEnumPrinterData(kPrinter);
  for (const StoredList& l : StoredLists()) {
    const QvPrinterDataValue* v = Value(values, l.valueName);
    ASSERT_NE(v, nullptr) << CStringW(l.valueName).ToUtf8();
    EXPECT_EQ(v->type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(v->data, l.collection(*dev->pPrnProp).ToBlob());
  }

  // A device opened twice (a job whose device mode changes) holds every record once.
  auto other = OpenDevice();
  LoadSettings(*other);
  LoadSettings(*other);
  for (const StoredList& l : StoredLists()) {
    const CPrnObjectArray& c = l.collection(*other->pPrnProp);
    // FromBlob appends, so after two loads the size is 1 just if each load empties the list before
    // reading. Otherwise it would be 2.
    ASSERT_EQ(c.GetSize(), 1) << CStringW(l.valueName).ToUtf8();
    EXPECT_EQ(std::memcmp(c.GetAt(0), l.collection(*dev->pPrnProp).GetAt(0), static_cast<size_t>(c.GetRecordSize())), 0);
  }
}

TEST_F(PrinterCollections, SavedListsWriteNothing) {
  auto dev = OpenDevice();
  CPrinterDataAccess access(*dev, TRUE);
  SPrnFormat f = {};
  dev->pPrnProp->Formats.AddRecord(f);
  // A record was added, yet the flag still says saved: the collection does not notice edits. The
  // save then has nothing to do, reports success and leaves no value behind.
  ASSERT_EQ(dev->pPrnProp->Formats.bSaved, 1);
  EXPECT_TRUE(dev->SaveFormatList());
  EXPECT_EQ(Value(QvEnumPrinterData(kPrinter), u"Formats"), nullptr);
}

TEST_F(PrinterCollections, ReadOnlyAccessMakesTheSaveFailAndKeepsItUnsaved) {
  QvSetCurrentUser(u"clerk");  // may use the printer, may not change it
  auto dev = OpenDevice();
  CPrinterDataAccess access(*dev, TRUE);
  // The clerk does get the access object opened although write access was asked for, so the
  // failures below come from the writes and not from a printer that could not be opened.
  ASSERT_TRUE(access.IsOpen());
  CPrnPictures& pictures = dev->pPrnProp->Pictures;
  SPrnPicture p = {};
  pictures.AddRecord(p);
  pictures.bSaved = 0;
  EXPECT_FALSE(dev->SavePictureList());
  // The flag may be set after a successful write and not before. Were it 1 here, a later attempt
  // would skip the list and the change would be lost.
  EXPECT_EQ(pictures.bSaved, 0);
  EXPECT_FALSE(dev->SaveTailorCodeList());
  EXPECT_FALSE(dev->SavePrinterSettings());
  QvSetCurrentUser(u"admin");
  EXPECT_EQ(Value(QvEnumPrinterData(kPrinter), u"Pictures"), nullptr);
}

TEST_F(PrinterCollections, MissingAndDamagedValues) {
  struct Case {
    const char* what;
    DWORD type;  // 0: no value
    Bytes data;
    // The load's own result, which follows other rules than FromBlob's. A missing value, an empty
    // one or one of another type gives FALSE, while ten bytes of binary data count as loaded even
    // though they yield no record.
    BOOL loaded;
    int records;
  } cases[] = {
      {"no value", 0, {}, FALSE, 0},
      {"empty value", REG_BINARY, {}, FALSE, 0},
      {"shorter than the header", REG_BINARY, Bytes(10, 7), TRUE, 0},
      {"text in place of the blob", REG_SZ, Bytes{'1', 0, 0, 0}, FALSE, 0},
      {"count beyond the bytes", REG_BINARY, [] {
         Bytes b = Header(256, 76, 1000);
         // The header promises 1000 records, but 152 of the bytes after it make two whole ones of
         // 76, and the last 30 are dropped.
         b.resize(16 + 76 * 2 + 30, 0);
         return b;
       }(), TRUE, 2},
  };
  for (const Case& c : cases) {
    // The cases share one printer and a written value stays, so the case without a value has to
    // come first.
    if (c.type) WriteValue(u"Formats", c.type, c.data);
    auto dev = OpenDevice();
    CPrinterDataAccess access(*dev, FALSE);
    SPrnFormat stale = {};
    dev->pPrnProp->Formats.AddRecord(stale);  // left from before: the load starts again
    EXPECT_EQ(dev->LoadFormatList(), c.loaded) << c.what;
    EXPECT_EQ(dev->pPrnProp->Formats.GetSize(), c.records) << c.what;
  }
}

// Two sheets of one printer, each with a device that read the collections when it opened,
// saving one after the other: the later save keeps what the earlier one stored.
TEST_F(PrinterCollections, TwoSheetsSavingOneCollectionKeepBothChanges) {
  auto font = [](const char16_t* name, int type) {
    SPrnBarcodeFont f = {};
    lstrcpynW(f.szName, name, 32);
    f.nType = type;
    return f;
  };
  auto names = [](const CPrnBarcodeFonts& fonts) {
    std::vector<std::u16string> out;
    for (int i = 0; i < fonts.GetSize(); ++i) out.push_back(PrnFieldText(fonts[i].szName).Str());
    return out;
  };
  // Clears the flag first, as the edits in this test do not, and then saves under a write access
  // that ends with the call. The next device to save or load finds the printer data free of it.
  auto save = [](CDev& dev, CPrnBarcodeFonts& fonts) {
    fonts.bSaved = 0;
    CPrinterDataAccess access(dev, TRUE);
    return dev.SaveBarcodeFontList();
  };
  {
    auto seed = OpenDevice();
    LoadSettings(*seed);
    seed->pPrnProp->BarcodeFonts.AddRecord(font(u"Kept", 4));
    seed->pPrnProp->BarcodeFonts.AddRecord(font(u"Shared", 4));
    ASSERT_TRUE(save(*seed, seed->pPrnProp->BarcodeFonts));
  }
  auto first = OpenDevice(), second = OpenDevice();
  LoadSettings(*first);
  // Both devices have loaded before either one saves, so each starts from the same list, Kept and
  // Shared. That common state is what the later save compares the two sides against.
  LoadSettings(*second);
  CPrnBarcodeFonts& a = first->pPrnProp->BarcodeFonts;
  CPrnBarcodeFonts& b = second->pPrnProp->BarcodeFonts;
  // One adds a font and changes one; the other adds a font and removes one.
  a.AddRecord(font(u"Ship128", 11));
  ASSERT_NE(a.FindByName(u"Shared"), nullptr);
  a.FindByName(u"Shared")->nType = 23;
  b.AddRecord(font(u"Ean", 23));
  // The index comes from a lookup and must be valid. Kept was stored by the seed device, so it is
  // present here.
  b.RemoveAt(b.FindIndexByName(u"Kept"));
  ASSERT_TRUE(save(*first, a));
  // The store now holds Kept, Shared with type 23, and Ship128. This device removed Kept and added
  // Ean but left Shared alone, so its save drops Kept, takes over the other's Shared and Ship128,
  // and puts Ean at the end.
  ASSERT_TRUE(save(*second, b));
  auto reader = OpenDevice();
  LoadSettings(*reader);
  const CPrnBarcodeFonts& stored = reader->pPrnProp->BarcodeFonts;
  EXPECT_EQ(names(stored), (std::vector<std::u16string>{u"Shared", u"Ship128", u"Ean"}));
  // The index is tested before use, so a font that was lost gives 0 and a failed comparison
  // instead of an exception for index -1.
  EXPECT_EQ(stored.FindIndexByName(u"Shared") >= 0 ? stored[stored.FindIndexByName(u"Shared")].nType : 0, 23);
  // The merge also updates the list in memory. If it did not, this device's next save would start
  // from a list without Ship128.
  EXPECT_EQ(names(b), names(stored)) << "the later sheet's device holds what it stored";

  // Both change one font: the later save is refused, names the collection, and stores nothing.
  auto third = OpenDevice(), fourth = OpenDevice();
  LoadSettings(*third);
  LoadSettings(*fourth);
  ASSERT_NE(third->pPrnProp->BarcodeFonts.FindByName(u"Ean"), nullptr) << "the first merge lost Ean";
  // The lookup in capitals finds the record stored as Ean, because names are compared without
  // regard to case.
  ASSERT_NE(fourth->pPrnProp->BarcodeFonts.FindByName(u"EAN"), nullptr);
  third->pPrnProp->BarcodeFonts.FindByName(u"Ean")->nType = 24;
  // Both start from type 23 and move to different values, 24 and 25, so neither change can stand
  // in for the other.
  fourth->pPrnProp->BarcodeFonts.FindByName(u"EAN")->nType = 25;
  ASSERT_TRUE(save(*third, third->pPrnProp->BarcodeFonts));
  EXPECT_FALSE(save(*fourth, fourth->pPrnProp->BarcodeFonts));
  EXPECT_TRUE(fourth->strSaveConflict == CStringW(u"BarcodeFonts"));
  // The refused change stays marked as unsaved, so the user's edit is still pending after the
  // conflict.
  EXPECT_EQ(fourth->pPrnProp->BarcodeFonts.bSaved, 0);
  auto last = OpenDevice();
  LoadSettings(*last);
  ASSERT_NE(last->pPrnProp->BarcodeFonts.FindByName(u"Ean"), nullptr);
  EXPECT_EQ(last->pPrnProp->BarcodeFonts.FindByName(u"Ean")->nType, 24);
}

TEST(PrnObjectArray, MergeKeepsBothSidesChangesOrRefusesAClash) {
  // Builds a soft font with just the fields the merge cases vary. Face and height tell fonts
  // apart, nId can clash, and nDataSize merely serves as content that one side may change.
  auto record = [](const char16_t* name, int id, int type = 0, int height = 0, int flags = 0) {
    SPrnSoftFont f = {};
    f.nFlags = flags;
    f.nId = id;
    lstrcpynW(f.lf.lfFaceName, name, LF_FACESIZE);
    f.lf.lfHeight = height;
    f.nDataSize = type;
    return f;
  };
  auto list = [](std::initializer_list<SPrnSoftFont> records) {
    CPrnSoftFonts fonts;
    for (const SPrnSoftFont& f : records) fonts.AddRecord(f);
    return fonts;
  };
  auto faces = [](const CPrnSoftFonts& fonts) {
    std::u16string out;
    for (int i = 0; i < fonts.GetSize(); ++i) out += PrnFieldText(fonts[i].lf.lfFaceName).Str() + u" ";
    return out;
  };
  // The state both sides started from. Comparing each side with it tells a change from an
  // untouched record and a removal from an addition by the other side.
  const CPrnSoftFonts base = list({record(u"A", 1), record(u"B", 2), record(u"C", 3)});
  struct Case {
    const char* what;
    CPrnSoftFonts mine, theirs;
    // False where both sides touched one font in ways that cannot both stand, or where this side's
    // new font clashes by id but is already on the printer and so cannot be renumbered.
    bool merges;
    // The faces in this side's list after the call. A merge starts from the other side's list and
    // appends this side's additions, hence "A B C E D ". A refusal must leave the list as it was,
    // hence "A C " where this side had removed B.
    std::u16string result;
  };
  // Entries 1 and 6 are picked by index further down, so a new case belongs at the end or those
  // indexes have to move with it.
  const Case cases[] = {
      {"both add", list({record(u"A", 1), record(u"B", 2), record(u"C", 3), record(u"D", 4)}),
       list({record(u"A", 1), record(u"B", 2), record(u"C", 3), record(u"E", 5)}), true, u"A B C E D "},
      {"change beside a removal", list({record(u"A", 1), record(u"B", 2, 9), record(u"C", 3)}),
       list({record(u"B", 2), record(u"C", 3)}), true, u"B C "},
      {"both change one", list({record(u"A", 1, 7), record(u"B", 2), record(u"C", 3)}),
       list({record(u"a", 1, 8), record(u"B", 2), record(u"C", 3)}), false, u"A B C "},
      {"change of one they removed", list({record(u"A", 1), record(u"B", 2), record(u"C", 3, 5)}),
       list({record(u"A", 1), record(u"B", 2)}), false, u"A B C "},
      {"both add one name", list({record(u"A", 1), record(u"B", 2), record(u"C", 3), record(u"D", 4)}),
       list({record(u"A", 1), record(u"B", 2), record(u"C", 3), record(u"d", 6)}), false, u"A B C D "},
      {"removal of one they changed", list({record(u"A", 1), record(u"C", 3)}),
       list({record(u"A", 1), record(u"B", 2, 6), record(u"C", 3)}), false, u"A C "},
      // Two sizes of one face are two fonts, added by each at once with the id both found free:
      // the one not on the printer yet takes the next free id.
      {"both add one face in two sizes", list({record(u"A", 1), record(u"B", 2), record(u"C", 3), record(u"D", 4, 0, -16)}),
       list({record(u"A", 1), record(u"B", 2), record(u"C", 3), record(u"D", 4, 0, -24)}), true, u"A B C D D "},
      {"both add one id, this one on the printer",
       list({record(u"A", 1), record(u"B", 2), record(u"C", 3), record(u"D", 4, 0, 0, SOFTFONT_ON_PRINTER)}),
       list({record(u"A", 1), record(u"B", 2), record(u"C", 3), record(u"E", 4)}), false, u"A B C D "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The merge changes the list it is called on, and the table is constant and used again below,
    // so each case works on a copy.
    CPrnSoftFonts mine = c.mine;
    EXPECT_EQ(mine.MergeOver(base, c.theirs), c.merges ? TRUE : FALSE);
    EXPECT_EQ(faces(mine), c.result);
  }
  // The change of B lands in its place, with its new bytes.
  CPrnSoftFonts changed = cases[1].mine;
  ASSERT_TRUE(changed.MergeOver(base, cases[1].theirs));
  // B is now at index 0 because the other side removed A. The 9 is this side's change, where the
  // other side's record still has 0.
  EXPECT_EQ(changed[0].nDataSize, 9);
  // Of two fonts added at once under id 4, the other's keeps it and this one's takes the
  // smallest id none holds, as the dialog gives ids; a font added beside one of another id keeps
  // its own.
  for (const auto& [theirs, ids] : {std::pair{cases[6].theirs, std::vector<int>{1, 2, 3, 4, 0}},
                                    std::pair{list({record(u"A", 1), record(u"B", 2), record(u"C", 3), record(u"E", 6)}),
                                              std::vector<int>{1, 2, 3, 6, 4}}}) {
    CPrnSoftFonts renumbered = cases[6].mine;
    ASSERT_TRUE(renumbered.MergeOver(base, theirs));
    std::vector<int> got;
    for (int i = 0; i < renumbered.GetSize(); ++i) got.push_back(renumbered[i].nId);
    // In the first pair both sides added a font with id 4, so this one moves to 0, which is free
    // because the base ids start at 1. In the second pair the other side's addition has id 6, so 4
    // is free and this font keeps it, standing after the 6 in the list.
    EXPECT_EQ(got, ids);
  }
}

// A device whose class defines two tailor codes, both on.
class CCodesDev : public CBaseDev {
 public:
  BOOL GetBuiltInTailorCode(int index, SPrnTailorCode& code) override {
    // The record keeps a pointer to the name and not the characters, so the names must outlive the
    // call. String literals do.
    static const WCHAR* const names[] = {u"Cut", u"Feed"};
    // FALSE for an index outside 0 and 1 tells the caller that there are no more codes.
    if (index < 0 || index >= 2) return FALSE;
    code = SPrnTailorCode{names[index], 0, 1};
    return TRUE;
  }
};

TEST_F(PrinterCollections, TailorCodesAreAlwaysSavedAsTheirStream) {
  CCodesDev dev;
  ASSERT_TRUE(dev.Open(handle_, 1, 0));
  LoadSettings(dev);
  CPrnTailorCodes& codes = dev.pPrnProp->TailorCodes;
  ASSERT_EQ(codes.GetSize(), 2);
  // Feed is switched off and Cut left on, so the two flags differ and a swapped order in the
  // stream would show.
  codes.GetAt(1)->bEnabled = 0;
  ASSERT_EQ(codes.bSaved, 1);  // saved or not, they are written
  {
    CPrinterDataAccess access(dev, TRUE);
    EXPECT_TRUE(dev.SaveTailorCodeList());
  }
  const auto values = QvEnumPrinterData(kPrinter);
  const QvPrinterDataValue* v = Value(values, u"TailorCodes");
  ASSERT_NE(v, nullptr);
  // A 32-bit count of 2, then a pair for each code: the marker FF FE FF and a length byte, as MFC
  // archives write Unicode strings, the letters in UTF-16, and a 32-bit enabled flag. The pair for
  // Cut takes 4 + 6 + 4 = 14 bytes and the one for Feed 4 + 8 + 4 = 16, so the value is 34 bytes
  // long.
  const Bytes stream = {2, 0, 0, 0, 0xFF, 0xFE, 0xFF, 3, 'C', 0, 'u', 0, 't', 0, 1, 0, 0, 0,
                        0xFF, 0xFE, 0xFF, 4, 'F', 0, 'e', 0, 'e', 0, 'd', 0, 0, 0, 0, 0};
  EXPECT_EQ(v->data, stream);

  CCodesDev other;
  ASSERT_TRUE(other.Open(handle_, 1, 0));
  LoadSettings(other);
  EXPECT_EQ(other.pPrnProp->TailorCodes.GetAt(0)->bEnabled, 1);
  // The class defines both codes as on, so the 0 for Feed can only have come from the stored
  // stream.
  EXPECT_EQ(other.pPrnProp->TailorCodes.GetAt(1)->bEnabled, 0);

  // A stream damaged after its first pair: that pair counts, the load reports the damage.
  Bytes damaged(stream.begin(), stream.begin() + 22);  // cut in the second name
  // Offset 14 is the low byte of Cut's flag: 4 bytes of count, 4 of string prefix and 6 of letters
  // come before it. The 22 bytes kept end right after the length byte of the second name, before
  // its first letter.
  damaged[14] = 0;                                     // "Cut" off
  WriteValue(u"TailorCodes", REG_BINARY, damaged);
  LoadSettings(other);
  CPrinterDataAccess access(other, FALSE);
  EXPECT_FALSE(other.LoadTailorCodeList());
  EXPECT_EQ(other.pPrnProp->TailorCodes.GetAt(0)->bEnabled, 0);
  // Feed was off in this device after the earlier load. It is on again because its pair could not
  // be read, so the code falls back to what the class defines and not to the state left from
  // before.
  EXPECT_EQ(other.pPrnProp->TailorCodes.GetAt(1)->bEnabled, 1);
}

}  // namespace
