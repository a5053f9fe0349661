// The counters files of a job's owner, in the owner's own counter folder.
#include "spool/CounterStore.h"

#include <string>

#include "abi/JobErrors.h"
#include "platform/files/PrivateFolder.h"
#include "spool/ClientFile.h"
#include "spool/CounterData.h"

namespace {

// A counters file holds a few lines; anything larger is no counters file of ours.
constexpr size_t kMaxCountersFileBytes = 64 * 1024;
constexpr int kMaxKeyChars = 64;

// The job error of a failed folder or file operation.
DWORD JobError(DWORD error) {
  switch (error) {
    case ERROR_SUCCESS:
      return ERROR_SUCCESS;
    case ERROR_INVALID_NAME:
      return QV_ERROR_COUNTER_NAME;
    case ERROR_CANT_ACCESS_FILE:
    case ERROR_FILE_TOO_LARGE:
      return QV_ERROR_COUNTER_FILE;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return QV_ERROR_COUNTER_READ_ONLY;
    default:
      return QV_ERROR_COUNTER_STORE;
  }
}

bool IsBlank(WCHAR c) { return c == u' ' || c == u'\t'; }

}  // namespace

CCounterStore::CCounterStore(CDev& dev) : m_dev(dev) {}

CStringW CCounterStore::SharedFolder() {
  return QvStandardFolderPath(QvFolder::CommonAppData) + CStringW(u"\\qvdriver\\Counters");
}

bool CCounterStore::IsValidKey(const CStringW& key) {
  const int n = key.GetLength();
  if (n == 0 || n > kMaxKeyChars || key[0] == u';' || key[0] == u'[' || IsBlank(key[0]) || IsBlank(key[n - 1]))
    return false;
  for (int i = 0; i < n; ++i)
    if (key[i] < 0x20 || key[i] == 0x7F || key[i] == u'=') return false;
  return true;
}

DWORD CCounterStore::Load(const CStringW& file, const CStringW& key, QvPrivateFolder& folder, std::string& bytes) const {
  bytes.clear();
  if (!IsValidKey(key) || !QvPrivateFolder::IsPlainName(file.Str())) return QV_ERROR_COUNTER_NAME;
  std::u16string user;
  {
    // The folder is the owner's even inside a printer-data bracket of the device.
    CClientIdentityScope owner(m_dev);
    user = QvThreadUser();
  }
  DWORD error = folder.Open(SharedFolder().GetString(), user);
  if (!error) error = folder.Read(file.Str(), kMaxCountersFileBytes, bytes);
  return JobError(error == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : error);
}

DWORD CCounterStore::Check(const CStringW& file, const CStringW& key) const {
  QvPrivateFolder folder;
  std::string bytes;
  if (const DWORD error = Load(file, key, folder, bytes)) return error;
  return JobError(folder.CheckWritable(file.Str()));
}

DWORD CCounterStore::Read(const CStringW& file, const CStringW& key, CStringW& value, bool& found) const {
  found = false;
  QvPrivateFolder folder;
  std::string bytes;
  if (const DWORD error = Load(file, key, folder, bytes)) return error;
  if (auto stored = QvProfileValue(bytes, kCountersSection, key.Str())) {
    value = CStringW(std::u16string_view(*stored));
    found = true;
  }
  return ERROR_SUCCESS;
}

DWORD CCounterStore::Write(const CStringW& file, const CStringW& key, const CStringW& value) const {
  QvPrivateFolder folder;
  std::string bytes;
  if (const DWORD error = Load(file, key, folder, bytes)) return error;
  return JobError(folder.Replace(file.Str(), QvProfileWithValue(bytes, kCountersSection, key.Str(), value.Str())));
}
