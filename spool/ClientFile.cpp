// Application-named files: the identity switch and the plain-file test.
#include "spool/ClientFile.h"

#include <sys/stat.h>

#include <memory>

#include "driver/Dev.h"
#include "driver/PrinterApi.h"

namespace {

const CPrinterApi& IdentityApi() { return GetPrinterApi(0); }

// The reserved device names of the platform, whatever the extension.
bool IsReservedDeviceName(const CStringW& full) {
  int slash = full.ReverseFind(u'\\');
  CStringW name = full.Mid(slash + 1);
  // Cutting at the first dot, then trimming blanks, reduces "nul.tar.gz" and "CON .txt" to the
  // bare device name.
  const int dot = name.Find(u'.');
  if (dot >= 0) name = name.Left(dot);
  name.TrimRight(u" ");
  static const LPCWSTR kNames[] = {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$"};
  for (LPCWSTR n : kNames)
    if (name.CompareNoCase(n) == 0) return true;
  // The length test keeps longer names such as "COM10" out of this match.
  if (name.GetLength() == 4) {
    const CStringW stem = name.Left(3);
    if ((stem.CompareNoCase(u"COM") == 0 || stem.CompareNoCase(u"LPT") == 0) && name[3] >= u'0' && name[3] <= u'9')
      return true;
  }
  return false;
}

}  // namespace

CClientIdentityScope::CClientIdentityScope(CDev& dev) : m_dev(dev) {
  if (!dev.hRevertToken) return;
  HANDLE token = dev.hRevertToken;
  // Emptying the field makes a scope nested in this one switch nothing, so only the scope that
  // took the token restores it.
  dev.hRevertToken = nullptr;
  IdentityApi().ImpersonatePrinterClient(token);
  m_switched = true;
}

CClientIdentityScope::~CClientIdentityScope() {
  if (m_switched) m_dev.hRevertToken = IdentityApi().RevertToPrinterSelf();
}

// Callers hold a CClientIdentityScope around this call, so the lookups run as the job's owner.
BOOL IsPlainClientFile(LPCWSTR path, BOOL mayCreate) {
  if (!path || !path[0]) return FALSE;
  const CStringW given(path);
  // Device and long-path namespaces, and the printer's ports, are never application files.
  if (given.Left(4) == CStringW(u"\\\\.\\") || given.Left(4) == CStringW(u"\\\\?\\")) return FALSE;
  CStringW full;
  DWORD err = 0;
  if (!QvFullPlatformPath(path, full, &err)) return FALSE;
  // The emptiness test must come first, since the next one indexes the last character.
  if (full.IsEmpty() || full[full.GetLength() - 1] == u'\\' || IsReservedDeviceName(full)) return FALSE;
  QvFileStatus st;
  // For an existing path the file type alone decides; mayCreate matters only when the lookup
  // fails.
  if (QvStat(full.GetString(), &st)) return S_ISREG(st.mode) ? TRUE : FALSE;
  if (!mayCreate) return FALSE;
  const int slash = full.ReverseFind(u'\\');
  if (slash <= 0) return FALSE;
  QvFileStatus folder;
  // The backslash is kept so that "C:\a.ini" looks up the root "C:\" and not "C:".
  return QvStat(full.Left(slash + 1).GetString(), &folder) && folder.isDirectory ? TRUE : FALSE;
}

BOOL ReadClientProfileString(CDev& dev, const CStringW& path, LPCWSTR section, LPCWSTR key, LPCWSTR def,
                             CStringW& out, DWORD capacity) {
  // Set before any test, so each early return leaves the default in place.
  out = def ? CStringW(def) : CStringW();
  if (capacity == 0) return FALSE;
  CClientIdentityScope identity(dev);
  if (!IsPlainClientFile(path.GetString(), FALSE)) return FALSE;
  auto buffer = std::make_unique<WCHAR[]>(capacity);
  const DWORD n = GetPrivateProfileStringW(section, key, def ? def : u"", buffer.get(), capacity, path.GetString());
  // A missing key also ends here: the default comes back with TRUE.
  out = CStringW(buffer.get(), static_cast<int>(n));
  return TRUE;
}

BOOL WriteClientProfileString(CDev& dev, const CStringW& path, LPCWSTR section, LPCWSTR key, LPCWSTR value) {
  CClientIdentityScope identity(dev);
  // The identity is switched before this test, so test and write run as the same user.
  if (!IsPlainClientFile(path.GetString(), TRUE)) return FALSE;
  return WritePrivateProfileStringW(section, key, value, path.GetString());
}
