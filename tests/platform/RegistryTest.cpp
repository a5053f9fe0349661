// Tests of the registry functions on a real store in a temporary system root.
#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/base/LastError.h"
#include "platform/files/Paths.h"
#include "platform/spooler/FaultInjection.h"
#include "platform/spooler/Identity.h"
#include "platform/store/Store.h"
#include "tests/support/TestSupport.h"

namespace {

// Runs the registry functions against a real store kept under a temporary system root. Before each
// test the fixture points the platform at that root, closes the store and creates SOFTWARE\Test,
// leaving it open in key_ with full access; tests work below it, directly or through the SetSz and
// GetSz helpers. The root, the store, the current user and the scripted faults are process-wide,
// so TearDown resets the faults and the user and closes the store while root_ still exists. Tests
// that open further handles close them themselves.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QvSetSystemRoot(root_.Path());
    // Closed after the root is switched and before the first registry call, so the key below is
    // created in the store of the new root.
    QvStore::Instance().Close();
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Test", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_,
                              nullptr),
              ERROR_SUCCESS);
  }
  void TearDown() override {
    // Null when SetUp failed early or a test has closed the key itself; a second close would be an
    // invalid handle.
    if (key_) RegCloseKey(key_);
    QvSpoolerResetFaults();
    QvSetCurrentUser(nullptr);
    QvStore::Instance().Close();
  }
  // The size is in bytes and counts the NUL: "abc" gives (3 + 1) * 2 = 8. The view must therefore
  // be followed by a NUL, as a literal is. A failed assertion leaves only this helper, and the
  // calling test goes on.
  void SetSz(LPCWSTR name, std::u16string_view text, HKEY key = nullptr) {
    ASSERT_EQ(RegSetValueExW(key ? key : key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                             static_cast<DWORD>((text.size() + 1) * 2)),
              ERROR_SUCCESS);
  }
  std::u16string GetSz(LPCWSTR name, HKEY key = nullptr) {
    WCHAR buf[256] = {};
    DWORD size = sizeof(buf), type = 0;
    LONG rc = RegQueryValueExW(key ? key : key_, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    // A failure comes back as text no test expects, holding the last decimal digit of the code:
    // ERROR_FILE_NOT_FOUND (2) gives "<2>". A value of another type that was read without error
    // gives "<0>".
    return rc == ERROR_SUCCESS && type == REG_SZ ? std::u16string(buf) : u"<" + std::u16string(1, u'0' + rc % 10) + u">";
  }
  qvtest::TempDir root_;
  HKEY key_ = nullptr;
};

TEST_F(RegistryTest, CreateReportsDispositionAndNamesIgnoreCase) {
  HKEY k = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExW(key_, u"A\\B\\C", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, &disposition), ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  SetSz(u"Name", u"value", k);
  RegCloseKey(k);
  // Neither the other case nor the trailing backslash makes a new key: the disposition changes to
  // opened, and the value written above is found under "NAME".
  ASSERT_EQ(RegCreateKeyExW(key_, u"a\\b\\c\\", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, &disposition), ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  EXPECT_EQ(GetSz(u"NAME", k), u"value");
  RegCloseKey(k);
  // The same key from the root by its full path, in another case.
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"software\\TEST\\a\\B\\c", 0, KEY_READ, &k), ERROR_SUCCESS);
  EXPECT_EQ(GetSz(u"name", k), u"value");
  RegCloseKey(k);
}

TEST_F(RegistryTest, QueryValueBufferProtocol) {
  SetSz(u"Text", u"abc");  // 8 bytes with the NUL
  DWORD type = 0, size = 0;
  // Size query.
  EXPECT_EQ(RegQueryValueExW(key_, u"Text", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(size, 8u);
  // Too small: ERROR_MORE_DATA with the size, and nothing beyond the buffer touched.
  BYTE buf[16];
  std::memset(buf, 0xEE, sizeof(buf));
  // One byte less than the 8 needed. The call must replace this with the required size, so a
  // caller can allocate and try again.
  size = 7;
  EXPECT_EQ(RegQueryValueExW(key_, u"Text", nullptr, &type, buf, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 8u);
  // Index 7 is the first byte past the 7 offered, so the fill pattern must still be there.
  EXPECT_EQ(buf[7], 0xEE);
  // Exactly enough.
  size = 8;
  EXPECT_EQ(RegQueryValueExW(key_, u"Text", nullptr, &type, buf, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buf)), u"abc");
  // Data without a size, and a missing value.
  EXPECT_EQ(RegQueryValueExW(key_, u"Text", nullptr, &type, buf, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegQueryValueExW(key_, u"Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  // The empty string has the size of its NUL.
  SetSz(u"Empty", u"");
  EXPECT_EQ(RegQueryValueExW(key_, u"Empty", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 2u);
}

TEST_F(RegistryTest, TypedValuesRoundTripAndNumbersMustHaveTheirWidth) {
  const DWORD dword = 0x12345678;
  const ULONGLONG qword = 0x1122334455667788ull;
  const BYTE binary[] = {0, 1, 2, 0xFF};
  // The literal adds a NUL of its own after the written one, which gives the empty string that
  // ends a REG_MULTI_SZ list: 3 + 1 + 3 + 1 + 1 = 9 units, 18 bytes.
  const char16_t multi[] = u"one\0two\0";
  // Sizes are in bytes: "%SystemRoot%" is 12 characters and a NUL, so 26. The empty binary value
  // must stay last, because the checks after the loop expect it to be what "V" still holds.
  struct Case {
    DWORD type;
    const void* data;
    DWORD size;
  } cases[] = {
      {REG_DWORD, &dword, 4},
      {REG_QWORD, &qword, 8},
      {REG_BINARY, binary, sizeof(binary)},
      {REG_MULTI_SZ, multi, sizeof(multi)},
      {REG_EXPAND_SZ, u"%SystemRoot%", 26},
      {REG_BINARY, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ASSERT_EQ(RegSetValueExW(key_, u"V", 0, c.type, static_cast<const BYTE*>(c.data), c.size), ERROR_SUCCESS);
    // Four bytes more than the value, so the returned size must be that of the data and not of the
    // buffer, and the empty value still gets a non-null buffer.
    std::vector<BYTE> out(c.size + 4);
    DWORD type = 0, size = static_cast<DWORD>(out.size());
    ASSERT_EQ(RegQueryValueExW(key_, u"V", nullptr, &type, out.data(), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, c.type);
    ASSERT_EQ(size, c.size);
    if (c.size) EXPECT_EQ(std::memcmp(out.data(), c.data, c.size), 0);
  }
  EXPECT_EQ(RegSetValueExW(key_, u"V", 0, REG_DWORD, binary, 2), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegSetValueExW(key_, u"V", 0, REG_QWORD, binary, 4), ERROR_INVALID_PARAMETER);
  // Null data is refused only together with a size; the last table entry stored null with size 0.
  EXPECT_EQ(RegSetValueExW(key_, u"V", 0, REG_BINARY, nullptr, 4), ERROR_NOACCESS);
  // The refused writes left the last good value.
  DWORD type = 0, size = 0;
  RegQueryValueExW(key_, u"V", nullptr, &type, nullptr, &size);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(size, 0u);
}

TEST_F(RegistryTest, HandlesKeepTheRightsTheyWereOpenedWith) {
  HKEY readOnly = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Test", 0, KEY_READ, &readOnly), ERROR_SUCCESS);
  DWORD one = 1;
  EXPECT_EQ(RegSetValueExW(readOnly, u"X", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_ACCESS_DENIED);
  // "X" has not been written yet, but the answer is access denied and not file not found: the
  // handle's rights are checked before the value is looked up.
  EXPECT_EQ(RegDeleteValueW(readOnly, u"X"), ERROR_ACCESS_DENIED);
  HKEY sub = nullptr;
  EXPECT_EQ(RegCreateKeyExW(readOnly, u"New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr), ERROR_ACCESS_DENIED);
  EXPECT_EQ(sub, nullptr);
  HKEY writeOnly = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Test", 0, KEY_SET_VALUE, &writeOnly), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(writeOnly, u"X", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_SUCCESS);
  DWORD size = 4;
  // KEY_SET_VALUE does not include reading, not even of the value this same handle has just
  // written.
  EXPECT_EQ(RegQueryValueExW(writeOnly, u"X", nullptr, nullptr, reinterpret_cast<BYTE*>(&one), &size), ERROR_ACCESS_DENIED);
  RegCloseKey(readOnly);
  RegCloseKey(writeOnly);
}

TEST_F(RegistryTest, DeletingKeysAndUsingADeletedKey) {
  HKEY parent = nullptr, child = nullptr;
  ASSERT_EQ(RegCreateKeyExW(key_, u"P\\C", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr), ERROR_SUCCESS);
  ASSERT_EQ(RegOpenKeyExW(key_, u"P", 0, KEY_ALL_ACCESS, &parent), ERROR_SUCCESS);
  SetSz(u"V", u"x", child);
  EXPECT_EQ(RegDeleteKeyW(key_, u"P"), ERROR_ACCESS_DENIED);  // it has a subkey
  EXPECT_EQ(RegDeleteKeyW(key_, u"Q"), ERROR_FILE_NOT_FOUND);
  // Deleting works while child is still open on the key. The handle itself stays, but the calls
  // through it below report ERROR_KEY_DELETED.
  EXPECT_EQ(RegDeleteKeyW(key_, u"p\\c"), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(child, u"V", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"y"), 4), ERROR_KEY_DELETED);
  EXPECT_EQ(RegQueryValueExW(child, u"V", nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
  // Refused above because of the subkey; with that gone the same call succeeds, although parent is
  // still open.
  EXPECT_EQ(RegDeleteKeyW(key_, u"P"), ERROR_SUCCESS);
  RegCloseKey(child);
  RegCloseKey(parent);

  // A tree goes at once, values included; without a subkey only the key's contents go.
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExW(key_, u"T\\U\\V", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), ERROR_SUCCESS);
  SetSz(u"Deep", u"x", k);
  RegCloseKey(k);
  SetSz(u"Top", u"x");
  EXPECT_EQ(RegDeleteTreeW(key_, u"T"), ERROR_SUCCESS);
  EXPECT_EQ(RegOpenKeyExW(key_, u"T", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
  // A null subkey means the key behind the handle: its values and subkeys go, and the key itself
  // can still be opened below.
  EXPECT_EQ(RegDeleteTreeW(key_, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExW(key_, u"Top", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Test", 0, KEY_READ, &k), ERROR_SUCCESS);
  RegCloseKey(k);
  // The predefined roots cannot go.
  EXPECT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, u""), ERROR_SUCCESS);  // empties it, keeps it
  // An empty path names the root itself. The tree delete before it took SOFTWARE\Test along, so
  // key_ now stands for a deleted key, which TearDown closes without checking the result.
  EXPECT_EQ(RegDeleteKeyW(HKEY_USERS, u""), ERROR_ACCESS_DENIED);
}

TEST_F(RegistryTest, EnumerationOrderAndBufferSizes) {
  // Created out of order, so that enumeration in creation order would fail the comparison below.
  for (const char16_t* name : {u"beta", u"Alpha", u"gamma"}) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(key_, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), ERROR_SUCCESS);
    RegCloseKey(k);
  }
  std::vector<std::u16string> keys;
  for (DWORD i = 0;; ++i) {
    WCHAR name[64];
    // Set anew for each call: it goes in as the capacity with the NUL and comes back as the length
    // without it.
    DWORD cch = 64;
    LONG rc = RegEnumKeyExW(key_, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(rc, ERROR_SUCCESS);
    EXPECT_EQ(cch, qv_wcslen(name));
    keys.push_back(name);
  }
  EXPECT_EQ(keys, (std::vector<std::u16string>{u"Alpha", u"beta", u"gamma"}));  // sorted, case ignored
  WCHAR small[5];
  DWORD cch = 5;  // "Alpha" needs 6 with its NUL
  EXPECT_EQ(RegEnumKeyExW(key_, 0, small, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

  // Values come in the order they were first written; rewriting keeps the place.
  SetSz(u"zeta", u"1");
  SetSz(u"Eta", u"22");
  // Names ignore case, so this rewrites "zeta", which keeps both its first place and its first
  // spelling. Its data grows to (3 + 1) * 2 = 8 bytes.
  SetSz(u"ZETA", u"333");
  std::vector<std::u16string> values;
  for (DWORD i = 0;; ++i) {
    WCHAR name[64];
    DWORD cch2 = 64, type = 0, size = 0;
    LONG rc = RegEnumValueW(key_, i, name, &cch2, nullptr, &type, nullptr, &size);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(rc, ERROR_SUCCESS);
    // Writes the size as a single digit, which works only up to 9 bytes; "22" with its NUL is 6
    // and gives "Eta=6".
    values.push_back(name + std::u16string(u"=") + std::u16string(1, u'0' + size));
  }
  EXPECT_EQ(values, (std::vector<std::u16string>{u"zeta=8", u"Eta=6"}));
  BYTE tiny[2];
  DWORD cch3 = 64, size = sizeof(tiny);
  WCHAR name[64];
  EXPECT_EQ(RegEnumValueW(key_, 0, name, &cch3, nullptr, nullptr, tiny, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 8u);

  DWORD subKeys = 0, maxSubKey = 0, valueCount = 0, maxName = 0, maxData = 0;
  // The longest names are counted in characters without the NUL ("Alpha" 5, "zeta" 4), the longest
  // data in bytes with it ("333" 8).
  ASSERT_EQ(RegQueryInfoKeyW(key_, nullptr, nullptr, nullptr, &subKeys, &maxSubKey, nullptr, &valueCount, &maxName,
                             &maxData, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subKeys, 3u);
  EXPECT_EQ(maxSubKey, 5u);
  EXPECT_EQ(valueCount, 2u);
  EXPECT_EQ(maxName, 4u);
  EXPECT_EQ(maxData, 8u);
}

TEST_F(RegistryTest, BadPathsAndHandlesAreRefused) {
  // Not null at the start, so the first refused open has to clear it for the check in the loop to
  // pass.
  HKEY k = reinterpret_cast<HKEY>(1);
  struct Case {
    const char16_t* path;
    LONG expected;
  } cases[] = {
      {u"\\Leading", ERROR_BAD_PATHNAME},
      {u"Double\\\\Backslash", ERROR_BAD_PATHNAME},
      {u"NoSuchKey", ERROR_FILE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RegOpenKeyExW(key_, c.path, 0, KEY_READ, &k), c.expected);
    EXPECT_EQ(k, nullptr);
  }
  // Windows limits a key name to 255 characters, so this is one too many.
  std::u16string tooLong(256, u'k');
  EXPECT_EQ(RegCreateKeyExW(key_, tooLong.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_INVALID_PARAMETER);
  HKEY bogus = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x7777770));
  EXPECT_EQ(RegOpenKeyExW(bogus, u"x", 0, KEY_READ, &k), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(bogus), ERROR_INVALID_HANDLE);
  ASSERT_EQ(RegOpenKeyExW(key_, nullptr, 0, KEY_READ, &k), ERROR_SUCCESS);  // the same key again
  EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
  // No handle is opened between the two closes, so the old value cannot have been given out again.
  // key_ is a separate handle on the same key and stays open.
  EXPECT_EQ(RegCloseKey(k), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
}

TEST_F(RegistryTest, ErrorsAreReturnedNotSetAsLastError) {
  // An arbitrary marker: it must survive the failing open, whose error is only the return value.
  SetLastError(4242);
  HKEY k = nullptr;
  EXPECT_EQ(RegOpenKeyExW(key_, u"Missing", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetLastError(), 4242u);
}

TEST_F(RegistryTest, CurrentUserIsPerUser) {
  HKEY k = nullptr;
  QvSetCurrentUser(u"alice");
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\App", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  SetSz(u"Who", u"alice", k);
  RegCloseKey(k);
  QvSetCurrentUser(u"bob");
  // HKEY_CURRENT_USER follows the user set at the time of the call, so the same path now leads
  // below bob, where nothing was created.
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\App", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
  // alice's key is visible below HKEY_USERS.
  ASSERT_EQ(RegOpenKeyExW(HKEY_USERS, u"alice\\Software\\App", 0, KEY_READ, &k), ERROR_SUCCESS);
  EXPECT_EQ(GetSz(u"Who", k), u"alice");
  RegCloseKey(k);
}

TEST_F(RegistryTest, ValuesPersistInTheStoreAcrossReopening) {
  SetSz(u"Persist", u"yes");
  RegCloseKey(key_);
  // Cleared before the reopening, so a failure there does not make TearDown close the old handle
  // again.
  key_ = nullptr;
  QvStore::Instance().Close();
  // Opens and does not create, so the key as well as its value must come from the reopened store.
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Test", 0, KEY_READ, &key_), ERROR_SUCCESS);
  EXPECT_EQ(GetSz(u"Persist"), u"yes");
}

TEST_F(RegistryTest, ScriptedFailuresHaveNoEffect) {
  // The next two calls of this function fail with the given code; other functions are not
  // affected, so the query below can look for traces.
  QvSpoolerFailNext("RegSetValueExW", 2, ERROR_CANTWRITE);
  const BYTE data[] = {'a', 0};
  EXPECT_EQ(RegSetValueExW(key_, u"F", 0, REG_SZ, data, 2), ERROR_CANTWRITE);
  EXPECT_EQ(RegSetValueExW(key_, u"F", 0, REG_SZ, data, 2), ERROR_CANTWRITE);
  EXPECT_EQ(RegQueryValueExW(key_, u"F", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
  // The third call finds the scripted count used up and writes normally. The two bytes are one
  // character without a NUL, which is accepted for REG_SZ.
  EXPECT_EQ(RegSetValueExW(key_, u"F", 0, REG_SZ, data, 2), ERROR_SUCCESS);
}

}  // namespace
