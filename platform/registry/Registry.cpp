// The registry functions over the store's reg_keys and reg_values tables.
#include "platform/registry/Registry.h"

#include <cstring>
#include <ctime>
#include <memory>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "platform/base/Handle.h"
#include "platform/spooler/FaultInjection.h"
#include "platform/spooler/Identity.h"
#include "platform/store/Store.h"
#include "platform/text/String.h"

namespace {

// The registry calls are carried out as queries on two tables: reg_keys, a tree linked through
// parent with 0 above the roots, and reg_values. Resolve turns a handle into a row id and rights,
// whether it is a predefined number or a RegKeyObject. Apart from RegCloseKey, the exported
// functions do their work inside Run, which turns exceptions into error codes, and reach the
// tables through a store Read or Write. A key can be deleted while handles to it are open, so
// those that work on its rows first check that the row still exists.
constexpr size_t kMaxKeyNameLength = 255;
constexpr size_t kMaxValueNameLength = 16383;
// 64 << 20 is 67,108,864 bytes.
constexpr DWORD kMaxValueSize = 64u << 20;

constexpr REGSAM kGenericRead = 0x80000000u;
constexpr REGSAM kGenericWrite = 0x40000000u;
constexpr REGSAM kGenericExecute = 0x20000000u;
constexpr REGSAM kGenericAll = 0x10000000u;
constexpr REGSAM kMaximumAllowed = 0x02000000u;

// An open key: the key's row and the rights it was opened with.
class RegKeyObject : public QvKernelObject {
 public:
  RegKeyObject(int64_t id, REGSAM access) : id_(id), access_(access) {}
  const char* Kind() const override { return "regkey"; }
  int64_t Id() const { return id_; }
  REGSAM Access() const { return access_; }

 private:
  // Only a reference to the row: the object does not keep the row from being deleted.
  int64_t id_;
  // Already passed through MapAccess, so it holds plain registry rights and no generic bits.
  REGSAM access_;
};

// What Resolve delivers, in the same form for predefined and opened keys.
struct KeyRef {
  int64_t id = 0;
  REGSAM access = 0;
};

// Turns requested rights into the plain bits that the later checks test. The mask drops the
// generic bits after they have been read from sam: kGenericRead | KEY_SET_VALUE becomes KEY_READ |
// KEY_SET_VALUE. The WOW64 flags choose a registry view and are no rights, so they are removed
// last.
REGSAM MapAccess(REGSAM sam) {
  REGSAM out = sam & 0x00FFFFFFu;
  if (sam & kGenericRead) out |= KEY_READ;
  if (sam & kGenericWrite) out |= KEY_WRITE;
  if (sam & kGenericExecute) out |= KEY_EXECUTE;
  if (sam & (kGenericAll | kMaximumAllowed)) out |= KEY_ALL_ACCESS;
  return out & ~static_cast<REGSAM>(KEY_WOW64_32KEY | KEY_WOW64_64KEY);
}

// FILETIME counts steps of 100 ns from 1601, Unix time seconds from 1970; the constant is the
// distance between the two. One second after the Unix epoch gives 10000000 + 116444736000000000 =
// 116444736010000000.
int64_t NowFileTime() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 10000000 + ts.tv_nsec / 100 + 116444736000000000LL;
}

// A null text becomes an empty view, which is how a null value name comes to mean the key's
// unnamed value. The view borrows the caller's characters and must not outlive them.
std::u16string_view View(LPCWSTR text) { return text ? std::u16string_view(text) : std::u16string_view(); }

// Splits a subkey path into its names. A leading '\' or an empty name inside the path is no
// path; one trailing '\' is allowed.
LONG SplitPath(LPCWSTR path, std::vector<std::u16string>& names) {
  names.clear();
  std::u16string_view p = View(path);
  // No path is valid and gives no names; Walk then returns the starting key itself.
  if (p.empty()) return ERROR_SUCCESS;
  if (p.front() == u'\\') return ERROR_BAD_PATHNAME;
  // Only one separator is taken off. If the path ended in two, the one left over produces an empty
  // name below and the path is refused.
  if (p.back() == u'\\') p.remove_suffix(1);
  size_t start = 0;
  // The <= matters: when a separator is the last character, start equals the size and one more
  // round finds the empty name. For "a\b" start goes 0, 2, 4 and the loop ends, as 4 exceeds the
  // size 3.
  while (start <= p.size()) {
    size_t end = p.find(u'\\', start);
    if (end == std::u16string_view::npos) end = p.size();
    std::u16string_view name = p.substr(start, end - start);
    if (name.empty()) return ERROR_BAD_PATHNAME;
    if (name.size() > kMaxKeyNameLength) return ERROR_INVALID_PARAMETER;
    names.emplace_back(name);
    start = end + 1;
  }
  return ERROR_SUCCESS;
}

// Compares the folded form, so spellings that fold alike name the same key. 0 means not found,
// which works because 0 is used only as the parent of the roots.
int64_t FindChild(QvStore& s, int64_t parent, const std::u16string& name) {
  auto q = s.Prepare("SELECT id FROM reg_keys WHERE parent=?1 AND folded=?2");
  q.Bind(1, parent).Bind(2, QvStoreFold(name));
  return q.Step() ? q.Int(0) : 0;
}

// Keeps the name as written for enumeration next to the folded form for lookup. It does not look
// for an existing key, so callers run FindChild first, within the same Write.
int64_t AddChild(QvStore& s, int64_t parent, const std::u16string& name, std::u16string_view cls, bool isVolatile) {
  auto q = s.Prepare("INSERT INTO reg_keys(parent, name, folded, class, volatile, written) VALUES(?1,?2,?3,?4,?5,?6)");
  q.Bind(1, parent).Bind(2, name).Bind(3, QvStoreFold(name)).Bind(4, cls).Bind(5, isVolatile ? 1 : 0).Bind(6, NowFileTime());
  q.Run();
  // Must directly follow the insert, before another one replaces the id.
  return s.LastInsertId();
}

// Handles store only an id, so this is how a call notices that its key was deleted after being
// opened.
bool KeyExists(QvStore& s, int64_t id) {
  auto q = s.Prepare("SELECT 1 FROM reg_keys WHERE id=?1");
  q.Bind(1, id);
  return q.Step();
}

// The time set here is the one RegEnumKeyExW and RegQueryInfoKeyW report as the last write.
void Touch(QvStore& s, int64_t id) {
  s.Prepare("UPDATE reg_keys SET written=?2 WHERE id=?1").Bind(1, id).Bind(2, NowFileTime()).Run();
}

// Walks names below parent; 0 when one is missing.
int64_t Walk(QvStore& s, int64_t parent, const std::vector<std::u16string>& names) {
  int64_t id = parent;
  for (const auto& n : names) {
    id = FindChild(s, id, n);
    if (!id) return 0;
  }
  return id;
}

// The predefined keys are paths from the two true roots; HKEY_CURRENT_USER is the calling
// thread's user below HKEY_USERS (the printer itself uses ".DEFAULT").
bool PredefinedPath(HKEY key, std::vector<std::u16string>& path) {
  // Only the low 32 bits count, so a sign-extended handle such as 0xFFFFFFFF80000002 matches as
  // well as 0x80000002.
  switch (static_cast<uint32_t>(reinterpret_cast<ULONG_PTR>(key))) {
    case 0x80000000u:
      // This is an alias into the machine's tree: the same rows can also be reached through
      // 0x80000002 and SOFTWARE\Classes.
      path = {u"HKEY_LOCAL_MACHINE", u"SOFTWARE", u"Classes"};
      return true;
    case 0x80000001u: {
      std::u16string user = QvThreadIsPrinterSelf() ? std::u16string(u".DEFAULT") : QvThreadUser();
      for (auto& ch : user)
        if (ch == u'\\') ch = u'_';
      path = {u"HKEY_USERS", user};
      return true;
    }
    case 0x80000002u:
      path = {u"HKEY_LOCAL_MACHINE"};
      return true;
    case 0x80000003u:
      path = {u"HKEY_USERS"};
      return true;
    default:
      return false;
  }
}

// Keys an installed machine always has, made with the machine's root key: the event logs' keys,
// under which event sources register.
void AddStandingKeys(QvStore& s, int64_t machine) {
  static const std::vector<std::u16string> kStanding[] = {
      {u"SYSTEM", u"CurrentControlSet", u"Services", u"EventLog", u"Application"},
      {u"SYSTEM", u"CurrentControlSet", u"Services", u"EventLog", u"System"},
  };
  for (const auto& path : kStanding) {
    int64_t cur = machine;
    for (const auto& n : path) {
      int64_t next = FindChild(s, cur, n);
      // Existing keys are reused, so the second path shares the first four keys of the first one,
      // and both together add six rows.
      cur = next ? next : AddChild(s, cur, n, u"", false);
    }
  }
}

// The row of a predefined key, made when missing.
int64_t EnsurePath(const std::vector<std::u16string>& path) {
  QvStore& store = QvStore::Instance();
  // Tries a Read first, so that the usual case, a key that already exists, needs no Write.
  int64_t id = store.Read([&](QvStore& s) { return Walk(s, 0, path); });
  if (id) return id;
  return store.Write([&](QvStore& s) {
    int64_t cur = 0;
    for (const auto& n : path) {
      // Looks again inside the Write, because another caller may have made the key since the Read.
      int64_t next = FindChild(s, cur, n);
      if (!next) {
        next = AddChild(s, cur, n, u"", false);
        // Only a newly made machine root gets the standing keys; if they are deleted later, they
        // are not put back while that root exists.
        if (cur == 0 && n == u"HKEY_LOCAL_MACHINE") AddStandingKeys(s, next);
      }
      cur = next;
    }
    return cur;
  });
}

// Predefined keys carry all rights. Resolving one may create its rows, so even a call that only
// queries can write to the store. It has to run outside the caller's own Read or Write callback,
// as the exported functions do.
LONG Resolve(HKEY key, KeyRef& ref) {
  std::vector<std::u16string> path;
  if (PredefinedPath(key, path)) {
    ref.id = EnsurePath(path);
    ref.access = KEY_ALL_ACCESS;
    return ERROR_SUCCESS;
  }
  // A handle of another kind is refused in the same way as an unknown one.
  auto obj = QvLookupHandleAs<RegKeyObject>(key);
  if (!obj) return ERROR_INVALID_HANDLE;
  ref.id = obj->Id();
  ref.access = obj->Access();
  return ERROR_SUCCESS;
}

LONG NewHandle(int64_t id, REGSAM access, PHKEY out) {
  *out = reinterpret_cast<HKEY>(QvMakeHandle(std::make_shared<RegKeyObject>(id, access)));
  return ERROR_SUCCESS;
}

// Runs a registry function: scripted faults first, store failures become their error code.
template <class F>
LONG Run(const char* function, F&& body) {
  DWORD fault;
  // A scripted fault returns before the body runs, so the store stays unchanged.
  if (QvFaultTake(function, &fault)) return static_cast<LONG>(fault);
  // std::bad_alloc derives from std::exception, so the general handler has to stay last or it
  // would hide the memory error.
  try {
    return body();
  } catch (const QvStoreError& e) {
    return static_cast<LONG>(e.Code());
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  } catch (const std::exception&) {  // nothing else may leave a platform function
    return ERROR_GEN_FAILURE;
  }
}

// Copies a name into a caller's buffer of *cch characters (with room for the NUL); on success
// *cch becomes the length without the NUL.
LONG CopyName(const std::u16string& name, LPWSTR buffer, LPDWORD cch) {
  if (!buffer || !cch) return ERROR_INVALID_PARAMETER;
  // The name "Ports" needs *cch of at least 6 and sets it to 5. When the buffer is too small, *cch
  // is left alone, unlike in CopyData, so the caller does not learn the needed size here.
  if (name.size() + 1 > *cch) return ERROR_MORE_DATA;
  std::memcpy(buffer, name.data(), name.size() * sizeof(char16_t));
  buffer[name.size()] = 0;
  *cch = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

// The data buffer protocol shared by RegQueryValueExW and RegEnumValueW.
LONG CopyData(const std::vector<BYTE>& data, LPBYTE buffer, LPDWORD cb) {
  // Without a count there is nothing to report; this is accepted from callers that want only the
  // type or to know that the value exists.
  if (!cb) return buffer ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  DWORD size = static_cast<DWORD>(data.size());
  if (!buffer) {
    *cb = size;
    return ERROR_SUCCESS;
  }
  // Nothing is copied in part: the buffer stays untouched and *cb tells the size to retry with.
  if (*cb < size) {
    *cb = size;
    return ERROR_MORE_DATA;
  }
  // An empty vector may have a null data pointer, which must not be passed to memcpy.
  if (size) std::memcpy(buffer, data.data(), size);
  *cb = size;
  return ERROR_SUCCESS;
}

}  // namespace

LONG RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  return Run("RegOpenKeyExW", [&]() -> LONG {
    KeyRef parent;
    if (LONG rc = Resolve(hKey, parent)) return rc;
    std::vector<std::u16string> names;
    if (LONG rc = SplitPath(lpSubKey, names)) return rc;
    // The callback's result is the row id, so its error travels separately through this captured
    // variable.
    LONG rc = ERROR_SUCCESS;
    int64_t id = QvStore::Instance().Read([&](QvStore& s) -> int64_t {
      // Needed although Walk follows: with an empty path Walk returns the parent's id without
      // looking at any row, and a deleted key would appear to open.
      if (!KeyExists(s, parent.id)) {
        rc = ERROR_KEY_DELETED;
        return 0;
      }
      int64_t found = Walk(s, parent.id, names);
      if (!found) rc = ERROR_FILE_NOT_FOUND;
      return found;
    });
    if (rc) return rc;
    return NewHandle(id, MapAccess(samDesired), phkResult);
  });
}

// Opens the key at the path and makes each missing name on the way. With only a present, a\b\c
// adds b and c. An empty path opens hKey's own key once more and reports it as existing.
LONG RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions,
                     REGSAM samDesired, const SECURITY_ATTRIBUTES* lpSecurityAttributes, PHKEY phkResult,
                     LPDWORD lpdwDisposition) {
  if (!phkResult || !lpSubKey) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  return Run("RegCreateKeyExW", [&]() -> LONG {
    KeyRef parent;
    if (LONG rc = Resolve(hKey, parent)) return rc;
    std::vector<std::u16string> names;
    if (LONG rc = SplitPath(lpSubKey, names)) return rc;
    LONG rc = ERROR_SUCCESS;
    bool created = false;
    int64_t id = QvStore::Instance().Write([&](QvStore& s) -> int64_t {
      if (!KeyExists(s, parent.id)) {
        rc = ERROR_KEY_DELETED;
        return 0;
      }
      int64_t cur = parent.id;
      for (size_t i = 0; i < names.size(); ++i) {
        int64_t next = FindChild(s, cur, names[i]);
        if (!next) {
          // The right to create is asked for only once a name is missing, so an existing path
          // opens without it.
          if (!created && !(parent.access & KEY_CREATE_SUB_KEY) && cur == parent.id) {
            rc = ERROR_ACCESS_DENIED;
            return 0;
          }
          bool last = i + 1 == names.size();
          // The class goes to the last name only and keys made on the way get an empty one, while
          // the volatile flag applies to each key made here.
          next = AddChild(s, cur, names[i], last ? View(lpClass) : std::u16string_view(),
                          (dwOptions & REG_OPTION_VOLATILE) != 0);
          // Gaining a subkey counts as a write to the parent.
          Touch(s, cur);
          created = true;
        }
        cur = next;
      }
      return cur;
    });
    if (rc) return rc;
    // Set only after success; a failed call leaves the caller's variable as it was.
    if (lpdwDisposition) *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return NewHandle(id, MapAccess(samDesired), phkResult);
  });
}

LONG RegCloseKey(HKEY hKey) {
  std::vector<std::u16string> path;
  // Predefined keys have no handle object behind them, so closing one is a successful no-op.
  if (PredefinedPath(hKey, path)) return ERROR_SUCCESS;
  // The type check keeps a handle of another kind from being released here.
  if (!QvLookupHandleAs<RegKeyObject>(hKey)) return ERROR_INVALID_HANDLE;
  QvReleaseHandle(hKey);
  return ERROR_SUCCESS;
}

LONG RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                      LPDWORD lpcbData) {
  if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
  return Run("RegQueryValueExW", [&]() -> LONG {
    KeyRef key;
    if (LONG rc = Resolve(hKey, key)) return rc;
    if (!(key.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    DWORD type = 0;
    std::vector<BYTE> data;
    LONG rc = QvStore::Instance().Read([&](QvStore& s) -> LONG {
      if (!KeyExists(s, key.id)) return ERROR_KEY_DELETED;
      auto q = s.Prepare("SELECT type, data FROM reg_values WHERE key=?1 AND folded=?2");
      q.Bind(1, key.id).Bind(2, QvStoreFold(View(lpValueName)));
      if (!q.Step()) return ERROR_FILE_NOT_FOUND;
      type = static_cast<DWORD>(q.Int(0));
      // The data is copied out so that the caller's buffers are filled after the Read has ended.
      data = q.Blob(1);
      return ERROR_SUCCESS;
    });
    if (rc) return rc;
    // Set before the size check in CopyData, so the type is known even when the result is
    // ERROR_MORE_DATA.
    if (lpType) *lpType = type;
    return CopyData(data, lpData, lpcbData);
  });
}

LONG RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                    DWORD cbData) {
  if (!lpData && cbData) return ERROR_NOACCESS;
  // Looking one character past the limit is enough to tell a name of 16383 characters from a
  // longer one, without scanning an endless text.
  if (cbData > kMaxValueSize || qv_wcsnlen(lpValueName, kMaxValueNameLength + 1) > kMaxValueNameLength)
    return ERROR_INVALID_PARAMETER;
  // A number of the wrong width would leave a reader's buffer half-filled.
  if (((dwType == REG_DWORD || dwType == REG_DWORD_BIG_ENDIAN) && cbData != 4) || (dwType == REG_QWORD && cbData != 8))
    return ERROR_INVALID_PARAMETER;
  return Run("RegSetValueExW", [&]() -> LONG {
    KeyRef key;
    if (LONG rc = Resolve(hKey, key)) return rc;
    if (!(key.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    std::u16string name(View(lpValueName));
    return QvStore::Instance().Write([&](QvStore& s) -> LONG {
      if (!KeyExists(s, key.id)) return ERROR_KEY_DELETED;
      // One statement inserts or replaces, relying on key and folded being unique together. An
      // update changes only type and data: the value keeps its first spelling and its row, and
      // with the row its position in RegEnumValueW.
      auto q = s.Prepare(
          "INSERT INTO reg_values(key, name, folded, type, data) VALUES(?1,?2,?3,?4,?5) "
          "ON CONFLICT(key, folded) DO UPDATE SET type=excluded.type, data=excluded.data");
      q.Bind(1, key.id).Bind(2, name).Bind(3, QvStoreFold(name)).Bind(4, dwType).BindBlob(5, lpData, cbData);
      q.Run();
      Touch(s, key.id);
      return ERROR_SUCCESS;
    });
  });
}

LONG RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
  return Run("RegDeleteValueW", [&]() -> LONG {
    KeyRef key;
    if (LONG rc = Resolve(hKey, key)) return rc;
    if (!(key.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    return QvStore::Instance().Write([&](QvStore& s) -> LONG {
      if (!KeyExists(s, key.id)) return ERROR_KEY_DELETED;
      s.Prepare("DELETE FROM reg_values WHERE key=?1 AND folded=?2").Bind(1, key.id).Bind(2, QvStoreFold(View(lpValueName))).Run();
      // Has to be read before Touch, whose own UPDATE would replace the count of deleted rows.
      if (s.Changes() == 0) return ERROR_FILE_NOT_FOUND;
      Touch(s, key.id);
      return ERROR_SUCCESS;
    });
  });
}

// Removes one key without subkeys. An empty path means hKey's own key; handles still open on it
// then get ERROR_KEY_DELETED.
LONG RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  return Run("RegDeleteKeyW", [&]() -> LONG {
    KeyRef parent;
    if (LONG rc = Resolve(hKey, parent)) return rc;
    std::vector<std::u16string> names;
    if (LONG rc = SplitPath(lpSubKey, names)) return rc;
    return QvStore::Instance().Write([&](QvStore& s) -> LONG {
      if (!KeyExists(s, parent.id)) return ERROR_KEY_DELETED;
      int64_t id = Walk(s, parent.id, names);
      if (!id) return ERROR_FILE_NOT_FOUND;
      // Fetches the parent and the number of direct subkeys together, so both conditions are
      // decided from one row.
      auto q = s.Prepare("SELECT parent, (SELECT COUNT(*) FROM reg_keys c WHERE c.parent=k.id) FROM reg_keys k WHERE id=?1");
      q.Bind(1, id);
      if (!q.Step()) return ERROR_FILE_NOT_FOUND;
      int64_t up = q.Int(0);
      if (up == 0 || q.Int(1) > 0) return ERROR_ACCESS_DENIED;  // a root, or a key with subkeys
      s.Prepare("DELETE FROM reg_keys WHERE id=?1").Bind(1, id).Run();
      Touch(s, up);
      return ERROR_SUCCESS;
    });
  });
}

LONG RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey) {
  return Run("RegDeleteTreeW", [&]() -> LONG {
    KeyRef parent;
    if (LONG rc = Resolve(hKey, parent)) return rc;
    std::vector<std::u16string> names;
    if (LONG rc = SplitPath(lpSubKey, names)) return rc;
    return QvStore::Instance().Write([&](QvStore& s) -> LONG {
      if (!KeyExists(s, parent.id)) return ERROR_KEY_DELETED;
      int64_t id = Walk(s, parent.id, names);
      if (!id) return ERROR_FILE_NOT_FOUND;
      // Walk has returned the id of hKey itself in this case.
      const bool keepTop = names.empty();  // without a subkey, hKey itself stays
      {
        auto q = s.Prepare("SELECT parent FROM reg_keys WHERE id=?1");
        q.Bind(1, id);
        if (!keepTop && (!q.Step() || q.Int(0) == 0)) return ERROR_ACCESS_DENIED;
      }
      // The set starts with the direct subkeys and grows by the subkeys of each member. With B
      // below A and C below B, deleting from A collects B, then C. A is not in the set and is
      // dealt with afterwards.
      s.Prepare(
           "WITH RECURSIVE t(id) AS (SELECT id FROM reg_keys WHERE parent=?1 "
           "UNION ALL SELECT k.id FROM reg_keys k JOIN t ON k.parent=t.id) "
           "DELETE FROM reg_keys WHERE id IN t")
          .Bind(1, id)
          .Run();
      if (keepTop) {
        // The key loses its values but keeps its row, so hKey and other handles to it go on
        // working.
        s.Prepare("DELETE FROM reg_values WHERE key=?1").Bind(1, id).Run();
        Touch(s, id);
      } else {
        s.Prepare("DELETE FROM reg_keys WHERE id=?1").Bind(1, id).Run();
      }
      return ERROR_SUCCESS;
    });
  });
}

LONG RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                   LPWSTR lpClass, LPDWORD lpcchClass, FILETIME* lpftLastWriteTime) {
  if (!lpName || !lpcchName) return ERROR_INVALID_PARAMETER;
  return Run("RegEnumKeyExW", [&]() -> LONG {
    KeyRef key;
    if (LONG rc = Resolve(hKey, key)) return rc;
    if (!(key.access & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
    std::u16string name, cls;
    int64_t written = 0;
    LONG rc = QvStore::Instance().Read([&](QvStore& s) -> LONG {
      if (!KeyExists(s, key.id)) return ERROR_KEY_DELETED;
      // The index is a position in the current order, not a fixed number. With A, B and C,
      // deleting A after reading index 0 moves B there, and index 1 then gives C. The id settles
      // the order of equal names.
      auto q = s.Prepare("SELECT name, class, written FROM reg_keys WHERE parent=?1 ORDER BY folded, id LIMIT 1 OFFSET ?2");
      q.Bind(1, key.id).Bind(2, dwIndex);
      if (!q.Step()) return ERROR_NO_MORE_ITEMS;
      name = q.Text(0);
      cls = q.Text(1);
      written = q.Int(2);
      return ERROR_SUCCESS;
    });
    if (rc) return rc;
    if (LONG r = CopyName(name, lpName, lpcchName)) return r;
    // The name is already stored by now, so a class buffer that is too small gives ERROR_MORE_DATA
    // with the name filled in.
    if (lpClass && lpcchClass)
      if (LONG r = CopyName(cls, lpClass, lpcchClass)) return r;
    if (lpftLastWriteTime) {
      lpftLastWriteTime->dwLowDateTime = static_cast<DWORD>(written);
      // Made unsigned before the shift, so that no sign bits are drawn into the high half.
      lpftLastWriteTime->dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(written) >> 32);
    }
    return ERROR_SUCCESS;
  });
}

LONG RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                   LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  if (!lpValueName || !lpcchValueName || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
  return Run("RegEnumValueW", [&]() -> LONG {
    KeyRef key;
    if (LONG rc = Resolve(hKey, key)) return rc;
    if (!(key.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    std::u16string name;
    DWORD type = 0;
    std::vector<BYTE> data;
    LONG rc = QvStore::Instance().Read([&](QvStore& s) -> LONG {
      if (!KeyExists(s, key.id)) return ERROR_KEY_DELETED;
      // Values come in the order of their rows, not sorted by name as subkeys are.
      auto q = s.Prepare("SELECT name, type, data FROM reg_values WHERE key=?1 ORDER BY id LIMIT 1 OFFSET ?2");
      q.Bind(1, key.id).Bind(2, dwIndex);
      if (!q.Step()) return ERROR_NO_MORE_ITEMS;
      name = q.Text(0);
      type = static_cast<DWORD>(q.Int(1));
      data = q.Blob(2);
      return ERROR_SUCCESS;
    });
    if (rc) return rc;
    // A name buffer that is too small ends the call before type or data are written.
    if (LONG r = CopyName(name, lpValueName, lpcchValueName)) return r;
    if (lpType) *lpType = type;
    // If the data does not fit, *lpcchValueName already holds the shorter length without the NUL,
    // so a caller must set it again before retrying.
    return CopyData(data, lpData, lpcbData);
  });
}

LONG RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved, LPDWORD lpcSubKeys,
                      LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                      LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                      FILETIME* lpftLastWriteTime) {
  if (lpClass && !lpcchClass) return ERROR_INVALID_PARAMETER;
  return Run("RegQueryInfoKeyW", [&]() -> LONG {
    KeyRef key;
    if (LONG rc = Resolve(hKey, key)) return rc;
    if (!(key.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    struct Info {
      std::u16string cls;
      int64_t written = 0, subKeys = 0, maxSubKey = 0, maxClass = 0, values = 0, maxValueName = 0, maxValue = 0;
    } info;
    LONG rc = QvStore::Instance().Read([&](QvStore& s) -> LONG {
      auto k = s.Prepare("SELECT class, written FROM reg_keys WHERE id=?1");
      k.Bind(1, key.id);
      if (!k.Step()) return ERROR_KEY_DELETED;
      info.cls = k.Text(0);
      info.written = k.Int(1);
      // LENGTH is halved to turn the bytes of UTF-16 names into characters: 8 bytes count as 4.
      // The maxima therefore leave out the NUL, and a caller adds one for its buffer. MAX over no
      // rows is NULL, which IFNULL turns into 0.
      auto c = s.Prepare(
          "SELECT COUNT(*), IFNULL(MAX(LENGTH(name)),0)/2, IFNULL(MAX(LENGTH(class)),0)/2 FROM reg_keys WHERE parent=?1");
      c.Bind(1, key.id);
      // A query of aggregates without grouping gives one row even for a key without subkeys, so
      // the result of Step needs no test.
      c.Step();
      info.subKeys = c.Int(0), info.maxSubKey = c.Int(1), info.maxClass = c.Int(2);
      // Value names are halved in the same way, but the data length stays in bytes.
      auto v = s.Prepare(
          "SELECT COUNT(*), IFNULL(MAX(LENGTH(name)),0)/2, IFNULL(MAX(LENGTH(data)),0) FROM reg_values WHERE key=?1");
      v.Bind(1, key.id);
      v.Step();
      info.values = v.Int(0), info.maxValueName = v.Int(1), info.maxValue = v.Int(2);
      return ERROR_SUCCESS;
    });
    if (rc) return rc;
    // Copied first, so a class buffer that is too small fails the call before the other results
    // are written.
    if (lpClass)
      if (LONG r = CopyName(info.cls, lpClass, lpcchClass)) return r;
    if (lpcSubKeys) *lpcSubKeys = static_cast<DWORD>(info.subKeys);
    if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = static_cast<DWORD>(info.maxSubKey);
    if (lpcbMaxClassLen) *lpcbMaxClassLen = static_cast<DWORD>(info.maxClass);
    if (lpcValues) *lpcValues = static_cast<DWORD>(info.values);
    if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = static_cast<DWORD>(info.maxValueName);
    if (lpcbMaxValueLen) *lpcbMaxValueLen = static_cast<DWORD>(info.maxValue);
    if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;
    if (lpftLastWriteTime) {
      lpftLastWriteTime->dwLowDateTime = static_cast<DWORD>(info.written);
      lpftLastWriteTime->dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(info.written) >> 32);
    }
    return ERROR_SUCCESS;
  });
}

// Only checks the handle: changes have already gone through a store Write when the call that made
// them returns.
LONG RegFlushKey(HKEY hKey) {
  KeyRef key;
  return Run("RegFlushKey", [&]() -> LONG { return Resolve(hKey, key); });
}
