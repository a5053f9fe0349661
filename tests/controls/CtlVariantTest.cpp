// The library's variant: typed assignment rules, macro texts and owned objects, conversions and
// their failures, type names, equality, the operators with their promotion and errors, and the
// archive format (golden bytes, round trips, 64-bit integers, damaged input).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include "controls/CtlVariant.h"

namespace {

using Bytes = std::vector<BYTE>;

// An object of kind 106 with one number, counting live instances.
class CSampleObject : public CCtlObject {
  // Supplies the run-time class record that RUNTIME_CLASS and IsKindOf work on, and lets the
  // framework create an instance without naming the type.
  DECLARE_DYNCREATE(CSampleObject)
 public:
  // Pairs with the destructor: an owned object that is leaked or destroyed twice leaves live off
  // zero, which TearDown reports.
  CSampleObject() { ++live; }
  ~CSampleObject() override { --live; }
  // The cast is unchecked, so the source must be a CSampleObject; a variant holding another class
  // must not reach this call.
  void CopyFrom(const CCtlObject* pSrc) override { value = static_cast<const CSampleObject*>(pSrc)->value; }
  // The number travels as four little-endian bytes with no header of its own;
  // ArchiveObjectsAndOddKinds spells those bytes out, so adding a field here changes its expected
  // archive.
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring())
      ar << value;
    else
      ar >> value;
  }
  DWORD value = 0;
  static int live;
};
int CSampleObject::live = 0;
IMPLEMENT_DYNCREATE(CSampleObject, CCtlObject)

Bytes Store(const CCtlVariant& v) {
  CMemFile file;
  {
    // The archive buffers its output, so it is closed before the file is measured and read;
    // otherwise the length could miss bytes still in the buffer.
    CArchive ar(&file, CArchive::store);
    ar << v;
    ar.Close();
  }
  Bytes out(static_cast<size_t>(file.GetLength()));
  // Storing leaves the position at the end of the file, where a read would return nothing.
  file.SeekToBegin();
  if (!out.empty()) file.Read(out.data(), static_cast<UINT>(out.size()));
  return out;
}

// Takes the bytes by value because CMemFile attaches to a writable buffer instead of copying it;
// the parameter outlives both file and archive. Exceptions from the reading pass to the caller,
// which DamagedArchivesAreRefused depends on.
void Load(Bytes bytes, CCtlVariant& v) {
  CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
  CArchive ar(&file, CArchive::load);
  ar >> v;
}

// GetString converts as well as reads, so this also serves numbers: a VT_I8 of 5000000000 comes
// back as its digits.
std::u16string Text(const CCtlVariant& v) { return v.GetString().Str(); }

// Fixes the locale so that texts such as "12.5" parse with a decimal point on every machine.
// TearDown runs after the test body's locals are gone, so by then each sample object, held or
// local, must have been destroyed.
class CtlVariantTest : public ::testing::Test {
 protected:
  void SetUp() override { QvSetUserLocaleName("en_US.UTF-8"); }
  void TearDown() override {
    QvSetUserLocaleName(nullptr);
    EXPECT_EQ(CSampleObject::live, 0);
  }
};

// A variant already typed as boolean or error keeps that type when an integer is assigned; other
// kinds take the type of the new value.
TEST_F(CtlVariantTest, TypedAssignmentKeepsBooleansAndErrors) {
  CCtlVariant b(SHORT{0}, VT_BOOL);
  // The boolean stores VARIANT_TRUE, which is -1, and not the 5 that was assigned.
  b = SHORT{5};
  EXPECT_EQ(b.vt, VT_BOOL);
  EXPECT_EQ(b.boolVal, VARIANT_TRUE);
  b = LONG{0};
  EXPECT_EQ(b.vt, VT_BOOL);
  EXPECT_EQ(b.boolVal, VARIANT_FALSE);
  b = LONGLONG{7};
  EXPECT_EQ(b.vt, VT_BOOL);
  EXPECT_EQ(b.boolVal, VARIANT_TRUE);

  CCtlVariant e(LONG{5}, VT_ERROR);
  e = LONG{9};
  EXPECT_EQ(e.vt, VT_ERROR);
  EXPECT_EQ(e.scode, 9);

  CCtlVariant s(u"text");
  s = LONGLONG{1} << 40;
  EXPECT_EQ(s.vt, VT_I8);
  s = BYTE{200};
  EXPECT_EQ(s.vt, VT_UI1);
  s = 1.5f;
  EXPECT_EQ(s.vt, VT_R4);
  s.SetDate(44731.0);
  EXPECT_EQ(s.vt, VT_DATE);
  s = CStringW(u"back");
  EXPECT_EQ(s.vt, VT_BSTR);
  EXPECT_EQ(Text(s), u"back");

  CByteArray bytes;
  bytes.Add(1);
  bytes.Add(2);
  s = bytes;
  ASSERT_EQ(s.vt, CTL_VT_BYTEARRAY);
  // The variant owns this array. The pointer is kept for comparing addresses and must not be read
  // through, since a replaced array would leave it dangling.
  SAFEARRAY* kept = s.parray;
  bytes.Add(3);
  s = bytes;  // re-dimensioned in place
  EXPECT_EQ(s.parray, kept);
  EXPECT_EQ(s.parray->rgsabound[0].cElements, 3u);
  EXPECT_EQ(static_cast<BYTE*>(s.parray->pvData)[2], 3);
}

// A memory block with its length becomes a byte array of that many bytes; the block is locked
// only while they are copied, and a length beyond the block is refused.
TEST_F(CtlVariantTest, AMemoryBlockIsCopiedWhileLocked) {
  CLongBinary block;
  // A movable block is needed for the lock checks below: fixed memory keeps no lock count, so they
  // would pass whatever the assignment did.
  block.m_hData = GlobalAlloc(GMEM_MOVEABLE, 5);
  ASSERT_TRUE(block.m_hData);
  BYTE* p = static_cast<BYTE*>(GlobalLock(block.m_hData));
  for (int i = 0; i < 5; ++i) p[i] = static_cast<BYTE>(10 + i);
  GlobalUnlock(block.m_hData);
  CCtlVariant v(u"text");
  // The lengths shrink from round to round, so elements left from a longer array would show up in
  // the count. Length 0 still yields a byte array with no elements, not an empty variant.
  for (SIZE_T length : {SIZE_T{5}, SIZE_T{3}, SIZE_T{0}}) {
    SCOPED_TRACE(length);
    block.m_dwDataLength = length;
    v = block;
    ASSERT_EQ(v.vt, CTL_VT_BYTEARRAY);
    ASSERT_EQ(v.parray->rgsabound[0].cElements, length);
    for (SIZE_T i = 0; i < length; ++i) EXPECT_EQ(static_cast<BYTE*>(v.parray->pvData)[i], 10 + i);
    EXPECT_EQ(GlobalFlags(block.m_hData) & GMEM_LOCKCOUNT, 0u);  // unlocked again
  }
  // One byte more than the five allocated. The throw must leave the lock count at zero, and the
  // variant still shows the zero elements of the last round.
  block.m_dwDataLength = 6;
  EXPECT_THROW(v = block, CInvalidArgException);
  EXPECT_EQ(v.parray->rgsabound[0].cElements, 0u);
  EXPECT_EQ(GlobalFlags(block.m_hData) & GMEM_LOCKCOUNT, 0u);
}

TEST_F(CtlVariantTest, MacroTextsAndObjectsAreCopiedNotShared) {
  CCtlVariant macro(u"1", CTL_VT_MACRO);
  CCtlVariant copy(macro);
  EXPECT_EQ(copy.vt, CTL_VT_MACRO);
  // Each variant frees its own string, so a shared pointer would be freed twice.
  EXPECT_NE(copy.bstrVal, macro.bstrVal);
  EXPECT_EQ(Text(copy), u"1");
  // The macro kind belongs to this library, so Detach hands out an ordinary VT_BSTR. Ownership
  // moves with it: copy is left empty and the caller has to clear the result.
  VARIANT plain = copy.Detach();
  EXPECT_EQ(plain.vt, VT_BSTR);
  EXPECT_EQ(copy.vt, VT_EMPTY);
  VariantClear(&plain);

  CSampleObject object;
  object.value = 42;
  CCtlVariant a;
  a = object;
  ASSERT_EQ(a.vt, CTL_VT_OBJECT);
  CCtlVariant b(a);
  ASSERT_NE(b.GetObject(), a.GetObject());
  EXPECT_EQ(static_cast<CSampleObject*>(b.GetObject())->value, 42u);
  EXPECT_TRUE(b.GetObject()->IsKindOf(RUNTIME_CLASS(CSampleObject)));
  EXPECT_FALSE(a == b);  // objects never compare equal
  EXPECT_TRUE(a == a);
  // The three are the local object, the copy in a and the copy in b. Clearing b and detaching a
  // destroys the two copies, leaving one.
  EXPECT_EQ(CSampleObject::live, 3);
  EXPECT_THROW(b.ChangeType(VT_I4, &a), COleException);  // an object never converts
  b.Clear();
  // An object has no plain VARIANT form, so Detach destroys it and returns an empty value instead
  // of passing the pointer on.
  VARIANT detached = a.Detach();
  EXPECT_EQ(detached.vt, VT_EMPTY);
  EXPECT_EQ(CSampleObject::live, 1);
}

TEST_F(CtlVariantTest, ConversionsAndTheirFailures) {
  CCtlVariant text(u"12.5");
  EXPECT_EQ(text.GetDouble(), 12.5);
  EXPECT_EQ(text.GetLong(), 12);  // half to even
  EXPECT_EQ(text.vt, VT_BSTR);    // reading leaves the variant alone
  CCtlVariant big;
  // Above the 32-bit maximum of 2147483647, so GetInt64 and the text succeed while GetLong has to
  // report overflow.
  big = LONGLONG{5000000000};
  EXPECT_EQ(big.GetInt64(), 5000000000);
  EXPECT_EQ(Text(big), u"5000000000");
  try {
    (void)big.GetLong();
    FAIL();
  } catch (COleException& e) {
    EXPECT_EQ(e.m_sc, DISP_E_OVERFLOW);
  }
  CCtlVariant macro(u"7", CTL_VT_MACRO);
  macro.ChangeType(VT_I4);
  EXPECT_EQ(macro.vt, VT_I4);
  EXPECT_EQ(macro.lVal, 7);
  CCtlVariant n(LONG{8});
  n.ChangeType(CTL_VT_MACRO);
  EXPECT_EQ(n.vt, CTL_VT_MACRO);
  EXPECT_EQ(Text(n), u"8");
  CCtlVariant bad(u"x");
  // The failed conversion throws and leaves the variant's type as it was.
  EXPECT_THROW(bad.ChangeTypeStrict(VT_R8), COleException);
  EXPECT_EQ(bad.vt, VT_BSTR);
}

TEST_F(CtlVariantTest, TypeNames) {
  struct {
    VARTYPE vt;
    const char* name;
  } cases[] = {{VT_EMPTY, "Empty"}, {VT_I2, "Integer"}, {VT_UI4, "Long"},     {VT_R4, "Single"},
               {VT_I8, "LongLong"}, {VT_CY, "Currency"}, {VT_UI1, "Byte"},    {CTL_VT_MACRO, "Macro"},
               {CTL_VT_OBJECT, "CtlObject"}, {VT_VARIANT, nullptr}, {VT_UI8, nullptr}};
  for (const auto& c : cases) {
    CCtlVariant v;
    // Sets the type alone, with no value behind it. It goes back to VT_EMPTY before the variant is
    // destroyed, or the destructor would try to free a string or object that was never set.
    v.vt = c.vt;
    if (c.name)
      EXPECT_STREQ(v.GetTypeName(), c.name) << c.vt;
    else
      EXPECT_EQ(v.GetTypeName(), nullptr) << c.vt;
    v.vt = VT_EMPTY;
  }
}

TEST_F(CtlVariantTest, EqualityByKind) {
  EXPECT_TRUE(CCtlVariant(u"ab") == CCtlVariant(u"ab"));
  EXPECT_FALSE(CCtlVariant(u"ab") == CCtlVariant(u"ab", CTL_VT_MACRO));
  // Operator == wants equal types as well as equal values. The Eq method is looser: further down,
  // LONG 1 and the text "1" compare equal.
  EXPECT_FALSE(CCtlVariant(LONG{1}) == CCtlVariant(SHORT{1}));
  CCtlVariant nan;
  nan = std::nan("");
  EXPECT_FALSE(nan == CCtlVariant(nan));
  CCtlVariant a, b;
  // Byte arrays compare by content: the same three bytes match, a different last byte does not,
  // and neither does a shorter array.
  a.SetBytes(reinterpret_cast<const BYTE*>("abc"), 3);
  b.SetBytes(reinterpret_cast<const BYTE*>("abc"), 3);
  EXPECT_TRUE(a == b);
  b.SetBytes(reinterpret_cast<const BYTE*>("abd"), 3);
  EXPECT_FALSE(a == b);
  b.SetBytes(reinterpret_cast<const BYTE*>("ab"), 2);
  EXPECT_FALSE(a == b);
}

TEST_F(CtlVariantTest, OperatorsPromoteAndRaiseTheirCodes) {
  // The operators write their result into the left operand, so it is taken by value and returned,
  // leaving the caller's variant untouched.
  auto run = [](CCtlVariant left, const CCtlVariant& right, void (CCtlVariant::*op)(const CCtlVariant&)) {
    (left.*op)(right);
    return left;
  };
  CCtlVariant joined = run(CCtlVariant(u"ab"), CCtlVariant(u"cd"), &CCtlVariant::Add);
  EXPECT_EQ(joined.vt, VT_BSTR);
  EXPECT_EQ(Text(joined), u"abcd");
  // Macro texts add as numbers, 1 + 2 = 3.0, whereas two plain texts are joined.
  CCtlVariant sum = run(CCtlVariant(u"1", CTL_VT_MACRO), CCtlVariant(u"2", CTL_VT_MACRO), &CCtlVariant::Add);
  EXPECT_EQ(sum.vt, VT_R8);
  EXPECT_EQ(sum.dblVal, 3.0);
  // The quotient -3.5 is cut toward zero to -3, and Mod agrees with that: 7 - (-3 * -2) = 1.
  CCtlVariant q = run(CCtlVariant(LONG{7}), CCtlVariant(LONG{-2}), &CCtlVariant::IntDiv);
  EXPECT_EQ(q.vt, VT_I4);
  EXPECT_EQ(q.lVal, -3);
  EXPECT_EQ(run(CCtlVariant(LONG{7}), CCtlVariant(LONG{-2}), &CCtlVariant::Mod).lVal, 1);
  // The quotient would be 2147483648, one more than a LONG holds, so IntDiv throws; the remainder
  // is still well defined as 0.
  EXPECT_EQ(run(CCtlVariant(LONG{INT32_MIN}), CCtlVariant(LONG{-1}), &CCtlVariant::Mod).lVal, 0);
  EXPECT_THROW(run(CCtlVariant(LONG{INT32_MIN}), CCtlVariant(LONG{-1}), &CCtlVariant::IntDiv), COleException);
  CCtlVariant eq = run(CCtlVariant(LONG{1}), CCtlVariant(u"1"), &CCtlVariant::Eq);
  EXPECT_EQ(eq.vt, VT_I4);
  EXPECT_EQ(eq.lVal, 1);
  // Bitwise on all 32 bits: ~0x0F is 0xFFFFFFF0, giving 0xFFFFFFCC for Eqv and 0xFFFFFFFC for Imp.
  EXPECT_EQ(run(CCtlVariant(LONG{0x0F}), CCtlVariant(LONG{0x3C}), &CCtlVariant::Eqv).lVal, ~0x0F ^ 0x3C);
  EXPECT_EQ(run(CCtlVariant(LONG{0x0F}), CCtlVariant(LONG{0x3C}), &CCtlVariant::Imp).lVal, ~0x0F | 0x3C);
  CCtlVariant nan;
  nan = std::nan("");
  EXPECT_EQ(run(nan, CCtlVariant(LONG{1}), &CCtlVariant::Ne).lVal, 1);
  EXPECT_EQ(run(nan, nan, &CCtlVariant::Eq).lVal, 0);
  EXPECT_EQ(run(CCtlVariant(LONG{2}), CCtlVariant(LONG{10}), &CCtlVariant::Pow).dblVal, 1024.0);

  // Pow refuses zero and negative bases even where the result exists, as with -4 squared. Div
  // converts the text "0.0" to a number before testing for zero.
  struct {
    CCtlVariant left, right;
    void (CCtlVariant::*op)(const CCtlVariant&);
    int code;
  } failures[] = {
      {CCtlVariant(LONG{0}), CCtlVariant(LONG{2}), &CCtlVariant::Pow, CCtlVariantException::badPowerBase},
      {CCtlVariant(LONG{-4}), CCtlVariant(LONG{2}), &CCtlVariant::Pow, CCtlVariantException::badPowerBase},
      {CCtlVariant(LONG{1}), CCtlVariant(u"0.0"), &CCtlVariant::Div, CCtlVariantException::divisionByZero},
      {CCtlVariant(LONG{1}), CCtlVariant(LONG{0}), &CCtlVariant::IntDiv, CCtlVariantException::divisionByZero},
      {CCtlVariant(LONG{1}), CCtlVariant(LONG{0}), &CCtlVariant::Mod, CCtlVariantException::divisionByZero},
  };
  for (auto& f : failures) {
    try {
      (f.left.*f.op)(f.right);
      // Records the missing exception without leaving the function, so the remaining cases still
      // run.
      ADD_FAILURE();
    } catch (CCtlVariantException& e) {
      EXPECT_EQ(e.m_nCode, f.code);
    }
  }
}

TEST_F(CtlVariantTest, AbsByKind) {
  CCtlVariant i2(SHORT{-5});
  i2.Abs();
  EXPECT_EQ(i2.vt, VT_I2);
  EXPECT_EQ(i2.iVal, 5);
  CCtlVariant s(u"-2.5");
  s.Abs();
  EXPECT_EQ(s.vt, VT_R8);
  EXPECT_EQ(s.dblVal, 2.5);
  CCtlVariant i8;
  i8 = LONGLONG{-3};
  i8.Abs();  // left unchanged
  EXPECT_EQ(i8.llVal, -3);
  // True is stored as -1; Abs turns it into the double 1.0 instead of keeping the boolean type.
  CCtlVariant b(SHORT{1}, VT_BOOL);
  b.Abs();
  EXPECT_EQ(b.vt, VT_R8);
  EXPECT_EQ(b.dblVal, 1.0);
}

TEST_F(CtlVariantTest, ArchiveGoldenBytes) {
  CY cy;
  cy.int64 = 0x0000000200000001ll;
  CCtlVariant currency;
  currency = cy;
  CCtlVariant byteArray;
  byteArray.SetBytes(reinterpret_cast<const BYTE*>("\x07\x08"), 2);
  CCtlVariant i8;
  i8 = LONGLONG{0x0102030405060708};
  // Each record is a two-byte little-endian type followed by the value. Texts and byte arrays put
  // a four-byte length in bytes first, so "A" has length 2 and no terminator. A boolean made from
  // 1 is stored as 0xFFFF.
  const struct {
    CCtlVariant v;
    Bytes bytes;
  } cases[] = {
      {CCtlVariant(), {0, 0}},
      {CCtlVariant(SHORT{-2}), {2, 0, 0xFE, 0xFF}},
      {CCtlVariant(LONG{1}, VT_BOOL), {11, 0, 0xFF, 0xFF}},
      {CCtlVariant(LONG{0x12345678}), {3, 0, 0x78, 0x56, 0x34, 0x12}},
      {currency, {6, 0, 1, 0, 0, 0, 2, 0, 0, 0}},
      {CCtlVariant(u"A", CTL_VT_MACRO), {105, 0, 2, 0, 0, 0, 'A', 0}},
      {CCtlVariant(u""), {8, 0, 0, 0, 0, 0}},
      {byteArray, {0x11, 0x20, 2, 0, 0, 0, 7, 8}},
      {i8, {20, 0, 8, 7, 6, 5, 4, 3, 2, 1}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Store(c.v), c.bytes) << c.v.vt;
    CCtlVariant back;
    Load(c.bytes, back);
    EXPECT_EQ(back.vt, c.v.vt);
    // Equality is not demanded of 64-bit integers here; the value itself is checked after the
    // loop.
    EXPECT_TRUE(back == c.v || back.vt == VT_I8) << c.v.vt;
  }
  CCtlVariant back;
  Load({20, 0, 8, 7, 6, 5, 4, 3, 2, 1}, back);
  EXPECT_EQ(back.llVal, 0x0102030405060708);  // a 64-bit integer keeps its value
}

TEST_F(CtlVariantTest, ArchiveObjectsAndOddKinds) {
  CSampleObject object;
  object.value = 0xAABBCCDD;
  CCtlVariant v;
  v = object;
  const Bytes stored = Store(v);
  // Type 106, then the byte count 4, then whatever the object's own Serialize wrote.
  EXPECT_EQ(stored, (Bytes{106, 0, 4, 0, 0, 0, 0xDD, 0xCC, 0xBB, 0xAA}));

  CCtlVariant target;
  CSampleObject blank;
  // The archive does not name the object's class, so the target must already hold one of the right
  // class to do the reading.
  target = blank;  // an object held before the reading reads itself
  Load(stored, target);
  ASSERT_EQ(target.vt, CTL_VT_OBJECT);
  EXPECT_EQ(static_cast<CSampleObject*>(target.GetObject())->value, 0xAABBCCDDu);

  CCtlVariant none(LONG{3});
  Load(stored, none);  // no object to read them: skipped
  EXPECT_EQ(none.vt, VT_EMPTY);

  CCtlVariant odd;
  // The type word is 0x2012, or 8210, one past the byte array's 0x2011.
  Load({0x12, 0x20, 9, 9}, odd);  // above 8209: no value
  EXPECT_EQ(odd.vt, VT_EMPTY);
  Load({18, 0}, odd);  // a kind that stores nothing loads as zero
  EXPECT_EQ(odd.vt, VT_UI2);
  EXPECT_EQ(odd.uiVal, 0);

  // Arrays of variants store each element in turn.
  CArray<CCtlVariant, const CCtlVariant&> list;
  list.Add(CCtlVariant(u"x"));
  list.Add(CCtlVariant(LONG{4}));
  CMemFile file;
  {
    // No Close call is needed: the archive's destructor flushes at the end of this scope, before
    // the file is rewound.
    CArchive ar(&file, CArchive::store);
    list.Serialize(ar);
  }
  file.SeekToBegin();
  CArray<CCtlVariant, const CCtlVariant&> loaded;
  {
    CArchive ar(&file, CArchive::load);
    loaded.Serialize(ar);
  }
  ASSERT_EQ(loaded.GetSize(), 2);
  EXPECT_TRUE(loaded[0] == list[0]);
  EXPECT_TRUE(loaded[1] == list[1]);
}

TEST_F(CtlVariantTest, DamagedArchivesAreRefused) {
  const Bytes damaged[] = {
      {8, 0, 0xFF, 0xFF, 0xFF, 0x7F, 'a'},  // a length beyond the input
      {8, 0, 4, 0, 0, 0, 'a', 0},           // cut short
      {0x11, 0x20, 0, 0, 0, 0x80},          // a count above the limit
      {3, 0, 1},                            // a value cut short
      {106, 0, 9, 0, 0, 0, 1},              // object bytes cut short
  };
  for (const Bytes& b : damaged) {
    // Starts with a text so that the check after the failure can tell an emptied variant from one
    // that kept its old value.
    CCtlVariant v(u"before");
    EXPECT_THROW(Load(b, v), CException);
    EXPECT_EQ(v.vt, VT_EMPTY);
  }
}

// Inputs that once showed a fault: each loads, copies and stores with at most a clear refusal.
TEST_F(CtlVariantTest, MalformedInputs) {
  const std::filesystem::path dir = std::filesystem::path(QV_SOURCE_DIR) / "tests/controls/inputs/malformed";
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().filename().string().rfind("variant_", 0) != 0) continue;
    ++seen;
    std::ifstream in(entry.path(), std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Also guards the size() - 1 below, which would wrap around for an empty file.
    ASSERT_FALSE(bytes.empty());
    // The first byte of each input file is not part of the archive and is skipped.
    CMemFile file(bytes.data() + 1, static_cast<UINT>(bytes.size() - 1));
    CArchive ar(&file, CArchive::load);
    // Reads variants one after another from the same archive until one throws; the cap of 100
    // bounds the work on each file.
    for (int i = 0; i < 100; ++i) {
      CCtlVariant v;
      try {
        ar >> v;
      } catch (CException&) {
        break;
      }
      // Kept apart from the reading's try: a refused copy or store ends this step only, and the
      // loop goes on with the next variant.
      try {
        CCtlVariant copy(v);
        (void)Store(v);
      } catch (CException&) {
        // A kind the layer does not know cannot be copied: refused, as the copy of it is.
      }
    }
  }
  // Without this the test would pass on a folder with no matching files.
  EXPECT_GT(seen, 0);
}

}  // namespace
