// The framework's arrays, lists and maps: growth, bounds, element aliasing, hashing and
// serialisation.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <vector>

#include "platform/framework/Archive.h"
#include "platform/framework/Collections.h"
#include "platform/framework/File.h"

namespace {

// Bytes that an object's Serialize stores.
template <class T>
std::vector<BYTE> Stored(T& object) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    object.Serialize(ar);
    // The archive is closed, and then destroyed with its block, before the file is measured, so
    // that no bytes are still waiting in it.
    ar.Close();
  }
  std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
  // Storing leaves the file position at the end, so reading needs a rewind.
  file.SeekToBegin();
  if (!bytes.empty()) file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
  return bytes;
}

template <class T>
void Load(T& object, std::vector<BYTE> bytes) {
  // The file works on the by-value copy of the bytes, which outlives both file and archive. What
  // Serialize throws passes on to the caller, and the tests of damaged data rely on that.
  CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
  CArchive ar(&file, CArchive::load);
  object.Serialize(ar);
}

// ---- arrays -----------------------------------------------------------------------------------

TEST(ArrayTest, GrowthFollowsTheGrowByRule) {
  struct Case {
    INT_PTR before;
    INT_PTR growBy;
    INT_PTR after;
    INT_PTR expectedAlloc;
  };
  // With no step given, the step is an eighth of the size, held between 4 and 1024, and the new
  // block is the larger of old block plus step and requested size. So 16000 / 8 = 2000 becomes
  // 1024 and gives 17024, while 10 + 3 = 13 is too little for 100.
  const Case cases[] = {
      {0, 0, 1, 1},              // first block: exactly the size
      {0, 10, 1, 10},            // first block: at least the step
      {8, 0, 9, 12},             // 8 / 8 = 1, raised to 4
      {100, 0, 101, 112},        // 100 / 8 = 12
      {16000, 0, 16001, 17024},  // capped at 1024
      {10, 10, 11, 20},          // explicit step
      {10, 3, 100, 100},         // a jump beyond the step takes the size
  };
  for (const Case& c : cases) {
    CDWordArray a;
    a.SetSize(c.before, c.growBy);
    // Trims the block to exactly the starting size, so that the result shows a single growth step.
    a.FreeExtra();
    a.SetSize(c.after);  // -1 keeps the step
    EXPECT_EQ(a.GetAllocSize(), c.expectedAlloc) << c.before << " -> " << c.after;
    EXPECT_EQ(a.GetSize(), c.after);
  }
}

TEST(ArrayTest, ShrinkKeepsTheBlockAndNewElementsAreZero) {
  CDWordArray a;
  a.SetSize(10);
  // A nonzero pattern, so that old values showing through after the array shrinks and grows again
  // are noticed.
  for (INT_PTR i = 0; i < 10; ++i) a[i] = 0xAAAA0000u + static_cast<DWORD>(i);
  const DWORD* block = a.GetData();
  a.SetSize(3);
  EXPECT_EQ(a.GetAllocSize(), 10);
  // Six elements fit the block of ten, so the data must not move. Slots 3 to 5 still held the old
  // pattern and have to be cleared on the way back in.
  a.SetSize(6);
  EXPECT_EQ(a.GetData(), block);
  EXPECT_EQ(a[2], 0xAAAA0002u);
  for (INT_PTR i = 3; i < 6; ++i) EXPECT_EQ(a[i], 0u) << i;
  a.FreeExtra();
  EXPECT_EQ(a.GetAllocSize(), 6);
  // Unlike a shrink through SetSize, RemoveAll gives the block back.
  a.RemoveAll();
  EXPECT_EQ(a.GetAllocSize(), 0);
  EXPECT_EQ(a.GetData(), nullptr);
}

TEST(ArrayTest, BadIndexesRaiseInvalidArg) {
  CDWordArray a;
  a.SetSize(3);
  // The const reference selects the const overload of GetAt.
  const CDWordArray& ca = a;
  // With three elements the valid indexes are 0 to 2. RemoveAt(2, 2) starts inside but would reach
  // index 3. The cast on the null pointer picks the overload that inserts a whole array.
  std::vector<std::pair<const char*, std::function<void()>>> calls = {
      {"GetAt(-1)", [&] { (void)a.GetAt(-1); }},
      {"GetAt(size)", [&] { (void)a.GetAt(3); }},
      {"const GetAt(size)", [&] { (void)ca.GetAt(3); }},
      {"operator[](size)", [&] { (void)a[3]; }},
      {"ElementAt(-1)", [&] { (void)a.ElementAt(-1); }},
      {"SetAt(size)", [&] { a.SetAt(3, 1); }},
      {"SetAtGrow(-1)", [&] { a.SetAtGrow(-1, 1); }},
      {"SetSize(-1)", [&] { a.SetSize(-1); }},
      {"InsertAt(-1)", [&] { a.InsertAt(-1, 1); }},
      {"InsertAt(null array)", [&] { a.InsertAt(0, static_cast<const CArray<DWORD, DWORD>*>(nullptr)); }},
      {"RemoveAt past end", [&] { a.RemoveAt(2, 2); }},
      {"RemoveAt(-1)", [&] { a.RemoveAt(-1); }},
      {"RemoveAt negative count", [&] { a.RemoveAt(0, -1); }},
  };
  for (auto& [name, call] : calls) {
    EXPECT_THROW(call(), CInvalidArgException) << name;
    // A refused call must leave the size alone; the later cases also count on the size still being
    // 3.
    EXPECT_EQ(a.GetSize(), 3) << name;
  }
  CDWordArray empty;
  EXPECT_THROW((void)empty[0], CInvalidArgException);
}

TEST(ArrayTest, InsertRemoveAppendCopy) {
  CDWordArray a;
  a.Add(1);
  a.Add(2);
  a.Add(3);
  a.InsertAt(1, 9, 2);  // 1 9 9 2 3
  // Index 7 lies past the five elements, so the array grows to eight, and the skipped slots 5 and
  // 6 are filled with zero.
  a.InsertAt(7, 5);     // beyond the end: 1 9 9 2 3 0 0 5
  a.RemoveAt(0, 2);     // 9 2 3 0 0 5
  std::vector<DWORD> got(a.GetData(), a.GetData() + a.GetSize());
  EXPECT_EQ(got, (std::vector<DWORD>{9, 2, 3, 0, 0, 5}));

  CDWordArray b;
  b.Add(7);
  b.Add(8);
  a.InsertAt(1, &b);  // 9 7 8 2 3 0 0 5
  // Append answers the index of the first element it added, which is the old size of 8.
  EXPECT_EQ(a.Append(b), 8);
  EXPECT_EQ(a.GetSize(), 10);
  EXPECT_EQ(a[1], 7u);
  EXPECT_EQ(a[9], 8u);
  EXPECT_EQ(a.GetUpperBound(), 9);

  CDWordArray c;
  c.Add(42);
  c.Copy(b);
  EXPECT_EQ(c.GetSize(), 2);
  EXPECT_EQ(c[0], 7u);
  // The array grows from two to five elements to make index 4 exist; indexes 2 and 3 become zero.
  c.SetAtGrow(4, 6);
  EXPECT_EQ(c.GetSize(), 5);
  EXPECT_EQ(c[3], 0u);
  EXPECT_EQ(c[4], 6u);
}

// Short strings live inside the string object, so a reference into the array dangles as
// soon as the array moves its elements.
TEST(ArrayTest, ArgumentsFromTheSameArrayStayValid) {
  CStringArray a;
  a.Add(u"first");
  a.FreeExtra();  // the next Add must move the block
  a.Add(a[0]);
  // The argument sits in the part that is shifted to make room, so its value has to be taken
  // before anything moves.
  a.InsertAt(0, a[1]);
  // An index beyond the allocated size forces another move while the argument still refers to the
  // old block.
  a.SetAtGrow(a.GetAllocSize() + 3, a[0]);
  EXPECT_EQ(a[0], CStringW(u"first"));
  EXPECT_EQ(a[1], CStringW(u"first"));
  EXPECT_EQ(a[a.GetUpperBound()], CStringW(u"first"));

  CStringArray s;
  s.Add(u"x");
  s.Add(u"y");
  // The number of elements to copy must be settled before the array grows, or the source would
  // grow along with the target.
  s.Append(s);        // x y x y
  // The inserted text is the array as it was before the gap opened: x, then xyxy, then the
  // remaining yxy.
  s.InsertAt(1, &s);  // x x y x y y x y
  std::u16string joined;
  for (INT_PTR i = 0; i < s.GetSize(); ++i) joined += s[i].Str();
  EXPECT_EQ(joined, u"xxyxyyxy");
}

TEST(ArrayTest, HugeSizesRaiseMemoryException) {
  CDWordArray a;
  // At four bytes each, this many elements need about twice the bytes that INT_PTR can count, so
  // the size must be checked before it is multiplied.
  EXPECT_THROW(a.SetSize(std::numeric_limits<INT_PTR>::max() / 2), CMemoryException);
  EXPECT_EQ(a.GetSize(), 0);
  a.Add(1);
  // Here the element count itself overflows, as 1 plus the maximum does not fit. The one existing
  // element has to survive.
  EXPECT_THROW(a.InsertAt(0, 5, std::numeric_limits<INT_PTR>::max()), CMemoryException);
  EXPECT_EQ(a.GetSize(), 1);
}

TEST(ArrayTest, TypedPointerArrays) {
  int x = 1, y = 2;
  CTypedPtrArray<CPtrArray, int*> a;
  a.Add(&x);
  a.InsertAt(0, &y);
  EXPECT_EQ(a[0], &y);
  EXPECT_EQ(*a.GetAt(1), 1);
  // ElementAt yields a reference to the stored pointer, so assigning to it replaces the element.
  a.ElementAt(1) = &y;
  EXPECT_EQ(a[1], &y);

  struct Thing : CObject {
    int value = 5;
  } thing;
  // The elements come back as Thing pointers without a cast. The object lives on the stack, so the
  // array must not delete it.
  CTypedPtrArray<CObArray, Thing*> obs;
  obs.Add(&thing);
  EXPECT_EQ(obs[0]->value, 5);
}

TEST(ArrayTest, RunTimeClasses) {
  CStringArray strings;
  CPtrArray pointers;
  EXPECT_TRUE(strings.IsKindOf(RUNTIME_CLASS(CStringArray)));
  EXPECT_TRUE(strings.IsKindOf(RUNTIME_CLASS(CObject)));
  EXPECT_FALSE(strings.IsKindOf(RUNTIME_CLASS(CPtrArray)));
  EXPECT_TRUE(strings.IsSerializable());
  EXPECT_FALSE(pointers.IsSerializable());
  // The object is made from its run-time class alone and the caller owns it, hence the unique_ptr.
  std::unique_ptr<CObject> made(RUNTIME_CLASS(CDWordArray)->CreateObject());
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CDWordArray)));
}

// ---- serialisation ----------------------------------------------------------------------------

TEST(ArraySerializeTest, NumberArraysStoreCountAndLittleEndianElements) {
  CDWordArray d;
  d.Add(0x11223344);
  d.Add(5);
  // The count is a 16-bit value, low byte first, followed by four bytes for each element:
  // 0x11223344 is stored as 44 33 22 11.
  EXPECT_EQ(Stored(d), (std::vector<BYTE>{2, 0, 0x44, 0x33, 0x22, 0x11, 5, 0, 0, 0}));
  CWordArray w;
  w.Add(0xABCD);
  EXPECT_EQ(Stored(w), (std::vector<BYTE>{1, 0, 0xCD, 0xAB}));
  CByteArray b;
  // 0x10000 does not fit the 16-bit count. FF FF then announces a 32-bit count, 00 00 01 00, which
  // makes a header of six bytes.
  b.SetSize(0x10000);
  b[0xFFFF] = 7;
  std::vector<BYTE> bytes = Stored(b);
  ASSERT_EQ(bytes.size(), 6u + 0x10000);
  EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + 6), (std::vector<BYTE>{0xFF, 0xFF, 0, 0, 1, 0}));

  CByteArray back;
  back.Add(99);  // loading replaces the contents
  Load(back, bytes);
  ASSERT_EQ(back.GetSize(), 0x10000);
  EXPECT_EQ(back[0], 0);
  EXPECT_EQ(back[0xFFFF], 7);
}

TEST(ArraySerializeTest, StringsAndMapsRoundTrip) {
  CStringArray s;
  s.Add(u"");
  s.Add(u"Gr\u00FC\u00DFe");
  // 300 characters are more than a single length byte can express, so this string needs a longer
  // length form than the other two.
  s.Add(CStringW(u'x', 300));
  CStringArray s2;
  Load(s2, Stored(s));
  ASSERT_EQ(s2.GetSize(), 3);
  for (INT_PTR i = 0; i < 3; ++i) EXPECT_EQ(s2[i], s[i]) << i;

  CMapStringToString m;
  m[u"one"] = u"1";
  m[u"two"] = u"2";
  CMapStringToString m2;
  Load(m2, Stored(m));
  CStringW v;
  // Checked by count and lookup, since a map promises no order; the list below is checked by its
  // tail because its order matters.
  EXPECT_EQ(m2.GetCount(), 2);
  EXPECT_TRUE(m2.Lookup(u"two", v));
  EXPECT_EQ(v, CStringW(u"2"));

  CStringList l;
  l.AddTail(u"a");
  l.AddTail(u"b");
  CStringList l2;
  Load(l2, Stored(l));
  ASSERT_EQ(l2.GetCount(), 2);
  EXPECT_EQ(l2.GetTail(), CStringW(u"b"));
}

TEST(ArraySerializeTest, DamagedCountsAreRefusedBeforeAllocating) {
  struct Case {
    const char* name;
    std::vector<BYTE> bytes;
    std::function<void(std::vector<BYTE>)> load;
  };
  // FF FF widens the count to 32 bits, and FF FF FF FF after it to 64. In the second row 2^62
  // elements of four bytes make 2^64, which wraps to 0 in 64 bits, so a check on the multiplied
  // size alone would let it through.
  const Case cases[] = {
      // 0xFFFFFFFE bytes promised, 2 present.
      {"bytes", {0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 1, 2}, [](std::vector<BYTE> b) { CByteArray a; Load(a, b); }},
      // 2^62 DWORDs promised.
      {"dwords", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0x40}, [](std::vector<BYTE> b) { CDWordArray a; Load(a, b); }},
      // 1000 strings promised, each needs at least one byte.
      {"strings", {0xE8, 0x03, 0, 0, 0}, [](std::vector<BYTE> b) { CStringArray a; Load(a, b); }},
      {"map", {0xE8, 0x03, 0, 0}, [](std::vector<BYTE> b) { CMapStringToString a; Load(a, b); }},
  };
  for (const Case& c : cases) {
    try {
      c.load(c.bytes);
      ADD_FAILURE() << c.name << ": loaded";
    } catch (CArchiveException& e) {
      // A count that cannot be true has its own cause, distinct from the endOfFile of data that
      // merely stops early.
      EXPECT_EQ(e.m_cause, CArchiveException::genericException) << c.name;
    }
  }
  // A count that the rest of the file could hold, but the elements end early.
  CStringArray a;
  try {
    // The count of 2 passes the early check because six bytes follow. They hold one complete wide
    // string, "a", so reading the second one runs out of data.
    Load(a, {2, 0, 0xFF, 0xFE, 0xFF, 1, 'a', 0});
    ADD_FAILURE() << "loaded";
  } catch (CArchiveException& e) {
    EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
  }
}

TEST(ArraySerializeTest, PointerCollectionsAreNotSerialisable) {
  CObArray obs;
  CMapStringToPtr map;
  CMemFile file;
  CArchive ar(&file, CArchive::store);
  // Both collections are empty, so the refusal comes from the type and not from an element.
  EXPECT_THROW(obs.Serialize(ar), CNotSupportedException);
  EXPECT_THROW(map.Serialize(ar), CNotSupportedException);
}

// ---- lists ------------------------------------------------------------------------------------

std::vector<int> Items(const CList<int, int>& list) {
  std::vector<int> out;
  // GetNext returns the item at the position and moves the position on; it becomes null after the
  // tail, which ends the loop. An empty list starts with null.
  for (POSITION pos = list.GetHeadPosition(); pos;) out.push_back(list.GetNext(pos));
  return out;
}

TEST(ListTest, PositionsAndOrder) {
  CList<int, int> l;
  POSITION two = l.AddTail(2);
  l.AddTail(3);
  l.AddHead(1);
  // The position taken for 2 stays usable while neighbours are added on both sides of it, until
  // that element itself is removed.
  l.InsertAfter(two, 25);
  l.InsertBefore(two, 15);
  EXPECT_EQ(Items(l), (std::vector<int>{1, 15, 2, 25, 3}));
  EXPECT_EQ(l.GetCount(), 5);

  l.RemoveAt(two);
  EXPECT_EQ(Items(l), (std::vector<int>{1, 15, 25, 3}));
  EXPECT_EQ(l.RemoveHead(), 1);
  EXPECT_EQ(l.RemoveTail(), 3);
  EXPECT_EQ(l.GetHead(), 15);
  EXPECT_EQ(l.GetTail(), 25);

  POSITION back = l.GetTailPosition();
  // GetPrev returns the current item before stepping towards the head, so the second call returns
  // the head and leaves the position null.
  EXPECT_EQ(l.GetPrev(back), 25);
  EXPECT_EQ(l.GetPrev(back), 15);
  EXPECT_EQ(back, nullptr);

  l.AddTail(15);
  POSITION first = l.Find(15);
  ASSERT_NE(first, nullptr);
  // The search starts after the given position, so passing the first match finds the second
  // instead of the same one again.
  POSITION second = l.Find(15, first);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(l.Find(15, second), nullptr);
  EXPECT_EQ(l.FindIndex(2), second);
  EXPECT_EQ(l.FindIndex(3), nullptr);
  l.SetAt(second, 99);
  EXPECT_EQ(l.GetAt(l.FindIndex(2)), 99);

  // The walk must end at the old tail; following the items it adds itself, it would never finish.
  l.AddTail(&l);  // a list added to itself doubles once
  EXPECT_EQ(Items(l), (std::vector<int>{15, 25, 99, 15, 25, 99}));
  l.RemoveAll();
  EXPECT_TRUE(l.IsEmpty());
  EXPECT_THROW(l.GetHead(), CInvalidArgException);
  EXPECT_THROW(l.RemoveTail(), CInvalidArgException);
  POSITION none = nullptr;
  EXPECT_THROW(l.GetNext(none), CInvalidArgException);
}

TEST(ListTest, TypedPointerList) {
  int a = 1, b = 2;
  CTypedPtrList<CPtrList, int*> l;
  l.AddTail(&a);
  l.AddHead(&b);
  EXPECT_EQ(l.GetHead(), &b);
  POSITION pos = l.Find(&a);
  ASSERT_NE(pos, nullptr);
  EXPECT_EQ(*l.GetAt(pos), 1);
  EXPECT_EQ(l.RemoveTail(), &a);
}

// ---- maps -------------------------------------------------------------------------------------

TEST(MapTest, SetLookupRemoveAndVisitEachOnce) {
  CMap<int, int, CStringW, const CStringW&> m;
  EXPECT_EQ(m.GetStartPosition(), nullptr);
  // The keys are the multiples of 7 from -3500 to 3493, negative ones included. The value's length
  // is the low three bits of i plus one: -500 & 7 is 4, which gives the five letters expected
  // below.
  for (int i = -500; i < 500; ++i) m.SetAt(i * 7, CStringW(u'a', (i & 7) + 1));
  EXPECT_EQ(m.GetCount(), 1000);
  CStringW v;
  EXPECT_TRUE(m.Lookup(-3500, v));
  EXPECT_EQ(v, CStringW(u'a', 5));
  EXPECT_FALSE(m.Lookup(1, v));
  // 1 is no multiple of 7, so the subscript has to add a new entry; PLookup on the missing key 2
  // only answers null.
  m[1] = u"new";
  EXPECT_EQ(m.GetCount(), 1001);
  EXPECT_EQ(m.PLookup(1)->value, CStringW(u"new"));
  EXPECT_EQ(m.PLookup(2), nullptr);
  EXPECT_TRUE(m.RemoveKey(1));
  EXPECT_FALSE(m.RemoveKey(1));

  std::set<int> seen;
  POSITION pos = m.GetStartPosition();
  while (pos) {
    int key;
    m.GetNextAssoc(pos, key, v);
    // insert reports false for a key already seen, so this and the final size together prove that
    // the walk meets each entry exactly once.
    EXPECT_TRUE(seen.insert(key).second) << key;
  }
  EXPECT_EQ(seen.size(), 1000u);
  size_t walked = 0;
  for (const auto* p = m.PGetFirstAssoc(); p; p = m.PGetNextAssoc(p)) ++walked;
  EXPECT_EQ(walked, 1000u);

  m.InitHashTable(101);  // the entries move to the new table
  EXPECT_EQ(m.GetHashTableSize(), 101u);
  EXPECT_TRUE(m.Lookup(3493, v));
  EXPECT_EQ(m.GetCount(), 1000);

  for (int i = -500; i < 500; ++i) EXPECT_TRUE(m.RemoveKey(i * 7));
  EXPECT_TRUE(m.IsEmpty());
  // A map emptied key by key must still accept new entries.
  m[3] = u"again";
  EXPECT_TRUE(m.Lookup(3, v));
  EXPECT_THROW(m.InitHashTable(0), CInvalidArgException);
}

TEST(MapTest, StringKeysAreCaseSensitive) {
  CMapStringToPtr m;
  int upper = 1, lower = 2;
  m.SetAt(u"ENGINE", &upper);
  m.SetAt(u"engine", &lower);
  EXPECT_EQ(m.GetCount(), 2);
  void* p = nullptr;
  EXPECT_TRUE(m.Lookup(u"engine", p));
  EXPECT_EQ(p, &lower);
  EXPECT_FALSE(m.Lookup(u"Engine", p));
  EXPECT_TRUE(m.RemoveKey(u"ENGINE"));
  EXPECT_FALSE(m.Lookup(u"ENGINE", p));
}

TEST(MapTest, WideKeysAndTypedMaps) {
  CMap<ULONGLONG, ULONGLONG, DWORD, DWORD> caps(10);
  // These three keys share the same low 32 bits, 1, so hashing or comparing only that half must
  // not merge them into one entry.
  caps[0x100000001ull] = 1;
  caps[0x200000001ull] = 2;
  caps[1] = 3;
  DWORD d = 0;
  EXPECT_TRUE(caps.Lookup(0x200000001ull, d));
  EXPECT_EQ(d, 2u);
  EXPECT_EQ(caps.GetCount(), 3);

  struct Engine {
    int id;
  } e1{1}, e2{2};
  CTypedPtrMap<CMapStringToPtr, CStringW, Engine*> byName;
  byName.SetAt(u"A", &e1);
  // The subscript of the typed map yields a reference that takes an Engine pointer directly.
  byName[u"B"] = &e2;
  Engine* found = nullptr;
  EXPECT_TRUE(byName.Lookup(u"B", found));
  EXPECT_EQ(found->id, 2);

  CTypedPtrMap<CMapPtrToPtr, HANDLE, Engine*> byHandle;
  // The handle is only a number and points at nothing, so the map must hash and compare its value
  // without following it.
  HANDLE h = reinterpret_cast<HANDLE>(0x1234);
  byHandle.SetAt(h, &e1);
  POSITION pos = byHandle.GetStartPosition();
  HANDLE key = nullptr;
  byHandle.GetNextAssoc(pos, key, found);
  EXPECT_EQ(key, h);
  EXPECT_EQ(found, &e1);
  EXPECT_EQ(pos, nullptr);
  EXPECT_TRUE(byHandle.RemoveKey(h));
}

}  // namespace
