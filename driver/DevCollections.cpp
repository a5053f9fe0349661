// The device's printer-object collections in the printer data: each collection is one binary
// value named after it, holding its blob (the tailor codes: their archive stream).
#include <vector>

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

// Each list is emptied before it is loaded, so that a second open of the same device does not
// hold its records twice.
BOOL ReloadObjectArray(CDev& dev, CPrnObjectArray& collection) {
  collection.RemoveAll();
  return dev.LoadObjectArray(collection);
}

}  // namespace

BOOL CDev::LoadObjectArray(CPrnObjectArray& collection) {
  std::vector<BYTE> bytes;
  if (!ReadCollectionValue(*this, collection, bytes)) return FALSE;
  // A damaged value adds what it holds whole (or nothing); the value did exist.
  collection.FromBlob(bytes.data(), bytes.size());
  return TRUE;
}

BOOL CDev::SaveObjectArray(CPrnObjectArray& collection) {
  if (collection.bSaved) return TRUE;
  const std::vector<BYTE> blob = collection.ToBlob();
  if (!SetBinaryValue(collection.strValueName, blob.data(), static_cast<DWORD>(blob.size()))) return FALSE;
  collection.bSaved = 1;
  return TRUE;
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
