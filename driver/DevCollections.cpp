// The device's printer-object collections in the printer data: each collection is one binary
// value named after it, holding its blob (the tailor codes: their archive stream).
#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

#include "abi/JobErrors.h"
#include "driver/Dev.h"

namespace {

// The archive buffer and the memory-file growth of stored collections.
constexpr int kArchiveBuffer = 4096;
constexpr UINT kMemFileGrowth = 1024;

// Reads the whole binary value named after the collection; FALSE when it is missing or empty.
BOOL ReadCollectionValue(CDev& dev, const CPrnObjectArray& collection, std::vector<BYTE>& bytes) {
  const DWORD size = dev.GetBinaryValue(collection.strValueName, nullptr, 0);
  if (size == 0) return FALSE;
  bytes = QvGuardAllocation([&] { return std::vector<BYTE>(size); });
  return dev.GetBinaryValue(collection.strValueName, bytes.data(), size) ? TRUE : FALSE;
}

// The collection's value as it is stored now: ERROR_SUCCESS with its bytes (none when there is
// no value), or the error that kept it from being read.
DWORD ReadStoredValue(CDev& dev, const CPrnObjectArray& collection, std::vector<BYTE>& bytes) {
  bytes.clear();
  DWORD size = 0;
  if (!dev.GetPrinterDataBinary(collection.strValueName, nullptr, size)) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
    if (error != ERROR_MORE_DATA) return error ? error : ERROR_GEN_FAILURE;
  }
  if (size == 0) return ERROR_SUCCESS;
  bytes = QvGuardAllocation([&] { return std::vector<BYTE>(size); });
  if (!dev.GetPrinterDataBinary(collection.strValueName, bytes.data(), size) || size != bytes.size()) {
    const DWORD error = GetLastError();
    bytes.clear();
    return error ? error : ERROR_GEN_FAILURE;
  }
  return ERROR_SUCCESS;
}

// While held, no other device of any process saves a collection of the printer: the stored
// value is read again and written in one hold, so that of two sheets saving at once neither
// loses the other's changes. The lock is a file of the printer's data folder opened without
// sharing; a lock that cannot be had at all (no folder, a file of another user) leaves the
// save to the merge alone.
class CCollectionSaveLock {
 public:
  explicit CCollectionSaveLock(CDev& dev) {
    CStringW folder;
    dev.GetPrinterDataFolder(folder);
    if (folder.IsEmpty()) return;
    const CStringW path = folder + u"\\Collections.lock";
    const ULONGLONG start = GetTickCount64();
    for (;;) {
      HANDLE h = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h == INVALID_HANDLE_VALUE || h == nullptr)
        h = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h != INVALID_HANDLE_VALUE && h != nullptr) {
        m_handle = h;
        return;
      }
      const DWORD error = GetLastError();
      if ((error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION) || GetTickCount64() - start > kLockWaitMs)
        return;
      Sleep(kLockRetryMs);
    }
  }
  ~CCollectionSaveLock() {
    if (m_handle) CloseHandle(m_handle);
  }
  CCollectionSaveLock(const CCollectionSaveLock&) = delete;
  CCollectionSaveLock& operator=(const CCollectionSaveLock&) = delete;

 private:
  static constexpr ULONGLONG kLockWaitMs = 10000;
  static constexpr DWORD kLockRetryMs = 20;
  HANDLE m_handle = nullptr;
};

// Each list is emptied before it is loaded, so that a second open of the same device does not
// hold its records twice.
BOOL ReloadObjectArray(CDev& dev, CPrnObjectArray& collection) {
  collection.RemoveAll();
  return dev.LoadObjectArray(collection);
}

}  // namespace

BOOL CDev::LoadObjectArray(CPrnObjectArray& collection) {
  std::vector<BYTE> bytes;
  const DWORD error = ReadStoredValue(*this, collection, bytes);
  // What was read is what a later save compares the stored value with.
  collection.StoredBlob = bytes;
  collection.bStoredKnown = error == ERROR_SUCCESS ? 1 : 0;
  if (error || bytes.empty()) return FALSE;
  // A damaged value adds what it holds whole (or nothing); the value did exist.
  collection.FromBlob(bytes.data(), bytes.size());
  return TRUE;
}

BOOL CDev::SaveObjectArray(CPrnObjectArray& collection) {
  if (collection.bSaved) return TRUE;
  const CCollectionSaveLock lock(*this);
  if (collection.bStoredKnown) {
    // Saved only over the value the records were read from: another sheet's save since then is
    // merged with this one's changes, or, where both changed one record, this save is refused.
    std::vector<BYTE> stored;
    if (const DWORD error = ReadStoredValue(*this, collection, stored)) {
      SetLastError(error);
      return FALSE;
    }
    if (stored != collection.StoredBlob) {
      CPrnObjectArray base(collection), current(collection);
      base.RemoveAll();
      current.RemoveAll();
      base.FromBlob(collection.StoredBlob.data(), collection.StoredBlob.size());
      current.FromBlob(stored.data(), stored.size());
      if (!collection.MergeOver(base, current)) {
        strSaveConflict = collection.strValueName;
        SetLastError(ERROR_LOCK_VIOLATION);
        return FALSE;
      }
      // The merged records now stand over what is stored.
      collection.StoredBlob = std::move(stored);
    }
  }
  // What applications receive of the printer must fit its limit with this save and with what
  // the others stored (another sheet's fonts among them): checked in the same hold as the write.
  if (!StoredGdiDevModeFitsWith(collection)) {
    SetLastError(QV_ERROR_BLOCK_FULL);
    return FALSE;
  }
  std::vector<BYTE> blob = collection.ToBlob();
  if (!SetBinaryValue(collection.strValueName, blob.data(), static_cast<DWORD>(blob.size()))) return FALSE;
  collection.StoredBlob = std::move(blob);
  collection.bStoredKnown = 1;
  collection.bSaved = 1;
  return TRUE;
}

BOOL CDev::StoredGdiDevModeFitsWith(const CPrnObjectArray& saving) {
  SPrnProp& p = *pPrnProp;
  CPrnObjectArray* const counted[] = {&p.SoftFonts, &p.BarcodeFonts, &p.FontCarts, &p.CounterFonts, &p.FontMaps, &p.Pictures};
  if (std::find(std::begin(counted), std::end(counted), &saving) == std::end(counted)) return TRUE;
  // Each other collection as it will be stored: what is stored now, with this device's own
  // changes merged in where it will save them too (a sheet saves its lists one after another).
  std::vector<CPrnObjectArray> kept;
  kept.reserve(std::size(counted));
  for (CPrnObjectArray* c : counted) kept.push_back(*c);
  int storedRecords = 0;  // of the collection saved
  for (CPrnObjectArray* c : counted) {
    std::vector<BYTE> stored;
    if (ReadStoredValue(*this, *c, stored)) continue;  // unreadable: the device's own copy counts
    if (c == &saving) {
      CPrnObjectArray current(*c);
      current.RemoveAll();
      current.FromBlob(stored.data(), stored.size());
      storedRecords = current.GetSize();
      continue;
    }
    if (c->bStoredKnown && stored == c->StoredBlob) continue;
    CPrnObjectArray base(*c);
    base.RemoveAll();
    base.FromBlob(c->StoredBlob.data(), c->StoredBlob.size());
    CPrnObjectArray current(*c);
    current.RemoveAll();
    current.FromBlob(stored.data(), stored.size());
    if (c->bSaved || !c->MergeOver(base, current)) *c = current;
  }
  // The device's own font database stays as it is: the check builds one of its own.
  std::unique_ptr<CFontDatabase> database = std::move(pFontDatabase);
  const BOOL fits = GdiDevModeFits();
  pFontDatabase = std::move(database);
  for (size_t i = 0; i < std::size(counted); ++i) *counted[i] = kept[i];
  // A save that takes records away is kept even where the rest still does not fit: it is how a
  // printer that holds too many fonts is mended.
  return fits || saving.GetSize() < storedRecords ? TRUE : FALSE;
}

BOOL CDev::LoadArchivedArray(CPrnObjectArray& collection) {
  std::vector<BYTE> bytes;
  if (!ReadCollectionValue(*this, collection, bytes)) return FALSE;
  try {
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load, kArchiveBuffer);
    ar.m_strFileName = collection.strValueName;
    collection.Serialize(ar);
  } catch (CException&) {
    // What was read before the damage stays.
    return FALSE;
  }
  return TRUE;
}

BOOL CDev::SaveArchivedArray(CPrnObjectArray& collection) {
  std::vector<BYTE> bytes;
  try {
    CMemFile file(kMemFileGrowth);
    {
      CArchive ar(&file, CArchive::store, kArchiveBuffer);
      collection.Serialize(ar);
      ar.Close();
    }
    bytes.resize(static_cast<size_t>(file.GetLength()));
    file.SeekToBegin();
    if (!bytes.empty()) file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
  } catch (CException&) {
    return FALSE;
  }
  if (!SetBinaryValue(collection.strValueName, bytes.data(), static_cast<DWORD>(bytes.size()))) return FALSE;
  collection.bSaved = 1;
  return TRUE;
}

BOOL CDev::LoadFontMapList() { return ReloadObjectArray(*this, pPrnProp->FontMaps); }
BOOL CDev::LoadSoftFontList() { return ReloadObjectArray(*this, pPrnProp->SoftFonts); }
BOOL CDev::LoadCartridgeList() { return ReloadObjectArray(*this, pPrnProp->FontCarts); }
BOOL CDev::LoadBarcodeFontList() { return ReloadObjectArray(*this, pPrnProp->BarcodeFonts); }
BOOL CDev::LoadCounterFontList() { return ReloadObjectArray(*this, pPrnProp->CounterFonts); }
BOOL CDev::LoadDateFontList() { return ReloadObjectArray(*this, pPrnProp->DateFonts); }
BOOL CDev::LoadFormatList() { return ReloadObjectArray(*this, pPrnProp->Formats); }
BOOL CDev::LoadPictureList() { return ReloadObjectArray(*this, pPrnProp->Pictures); }
BOOL CDev::LoadTailorCodeList() { return LoadArchivedArray(pPrnProp->TailorCodes); }

BOOL CDev::SaveFontMapList() { return SaveObjectArray(pPrnProp->FontMaps); }
BOOL CDev::SaveSoftFontList() { return SaveObjectArray(pPrnProp->SoftFonts); }
BOOL CDev::SaveCartridgeList() { return SaveObjectArray(pPrnProp->FontCarts); }
BOOL CDev::SaveBarcodeFontList() { return SaveObjectArray(pPrnProp->BarcodeFonts); }
BOOL CDev::SaveCounterFontList() { return SaveObjectArray(pPrnProp->CounterFonts); }
BOOL CDev::SaveDateFontList() { return SaveObjectArray(pPrnProp->DateFonts); }
BOOL CDev::SaveFormatList() { return SaveObjectArray(pPrnProp->Formats); }
BOOL CDev::SavePictureList() { return SaveObjectArray(pPrnProp->Pictures); }
BOOL CDev::SaveTailorCodeList() { return SaveArchivedArray(pPrnProp->TailorCodes); }
