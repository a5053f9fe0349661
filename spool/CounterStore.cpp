// The counters files of a job's owner, in the owner's own counter folder.
#include "spool/CounterStore.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "abi/JobErrors.h"
#include "platform/files/PrivateFolder.h"
#include "spool/ClientFile.h"
#include "spool/CounterData.h"

namespace {

// A counters file holds a few lines; anything larger is no counters file of ours.
constexpr size_t kMaxCountersFileBytes = 64 * 1024;
constexpr int kMaxKeyChars = 64;
// The counters file's values are read into 64 characters.
constexpr size_t kValueChars = 63;

// The decimal number a text begins with (leading blanks and a sign allowed); nothing when the
// text does not begin with one or the number does not fit an int.
std::optional<int> LeadingInt(std::u16string_view text) {
  text = text.substr(0, std::min(text.size(), kValueChars));
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && (text[i] == u' ' || text[i] == u'\t')) ++i;
  bool negative = false;
  if (i < n && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  if (i >= n || text[i] < u'0' || text[i] > u'9') return std::nullopt;
  int64_t v = 0;
  for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    v = v * 10 + (text[i] - u'0');
    if (v > int64_t{INT32_MAX} + 1) return std::nullopt;
  }
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
  return static_cast<int>(v);
}

std::u16string Decimal(int value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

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

DWORD CCounterStore::Open(const CStringW& file, const CStringW& key, QvPrivateFolder& folder) const {
  if (!IsValidKey(key) || !QvPrivateFolder::IsPlainName(file.Str())) return QV_ERROR_COUNTER_NAME;
  return OpenOwnerFolder(folder);
}

DWORD CCounterStore::OpenOwnerFolder(QvPrivateFolder& folder) const {
  std::u16string user;
  {
    // The folder is the owner's even inside a printer-data bracket of the device.
    CClientIdentityScope owner(m_dev);
    user = QvThreadUser();
  }
  return JobError(folder.Open(SharedFolder().GetString(), user));
}

DWORD CCounterStore::Load(const CStringW& file, const CStringW& key, QvPrivateFolder& folder, std::string& bytes) const {
  bytes.clear();
  if (const DWORD error = Open(file, key, folder)) return error;
  DWORD error = folder.Lock();
  if (!error) error = folder.Read(file.Str(), kMaxCountersFileBytes, bytes);
  return JobError(error == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : error);
}

DWORD CCounterStore::Check(const CStringW& file, const CStringW& key) const {
  QvPrivateFolder folder;
  if (const DWORD error = Open(file, key, folder)) return error;
  if (const DWORD error = folder.CheckReadable(file.Str(), kMaxCountersFileBytes)) return JobError(error);
  return JobError(folder.CheckWritable(file.Str()));
}

DWORD CCounterStore::Update(const CStringW& file, const CStringW& key, const Next& next, QvDurability durability) const {
  QvPrivateFolder folder;
  std::string bytes;
  // The folder stays locked from the read to the replacement.
  if (const DWORD error = Load(file, key, folder, bytes)) return error;
  std::optional<SState> stored;
  if (const auto value = QvProfileValue(bytes, kCountersSection, key.Str())) {
    // A value that is no number would start the numbers again: the file is left for its owner.
    const std::optional<int> number = LeadingInt(*value);
    if (!number) return QV_ERROR_COUNTER_VALUE;
    stored = SState{*number, 0};
    if (const auto labels = QvProfileValue(bytes, kCounterLabelsSection, key.Str())) {
      const std::optional<int> count = LeadingInt(*labels);
      if (!count || *count < 0) return QV_ERROR_COUNTER_VALUE;
      stored->nLabels = *count;
    }
  }
  std::optional<SState> store = stored;
  if (const DWORD error = next(stored, store)) return error;
  if (!store || store == stored) return ERROR_SUCCESS;
  std::string out = QvProfileWithValue(bytes, kCountersSection, key.Str(), Decimal(store->nValue));
  // The labels printed at the value are kept only where there are any, or were.
  if (store->nLabels != 0 || QvProfileValue(bytes, kCounterLabelsSection, key.Str()))
    out = QvProfileWithValue(out, kCounterLabelsSection, key.Str(), Decimal(store->nLabels));
  return JobError(folder.Replace(file.Str(), out, durability));
}

DWORD CCounterStore::SyncNames() const {
  QvPrivateFolder folder;
  if (const DWORD error = OpenOwnerFolder(folder)) return error;
  DWORD error = folder.Lock();
  if (!error) error = folder.SyncNames();
  return JobError(error);
}
