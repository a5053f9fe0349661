// The device's tailor codes: the built-in list, the enabled test, and the profile files that
// keep a set of choices.
#include <vector>

#include "driver/DataFiles.h"
#include "driver/Dev.h"
#include "driver/TailorCodes.h"
#include "resources/ResourceIds.h"
#include "util/FileName.h"
#include "util/MsgBox.h"

void CDev::LoadBuiltInTailorCodes() {
  CPrnTailorCodes& codes = pPrnProp->TailorCodes;
  codes.RemoveAll();
  for (int n = 0; n < kMaxTailorCodes; ++n) {
    SPrnTailorCode code = {};
    if (!GetBuiltInTailorCode(n, code)) break;
    codes.AddRecord(code);
  }
}

BOOL CDev::GetBuiltInTailorCode(int, SPrnTailorCode&) { return FALSE; }

BOOL CDev::IsTailorCodeEnabled(LPCWSTR name) {
  if (!pPrnProp->bUseCodeTailoring) return TRUE;
  const CPrnTailorCodes& codes = pPrnProp->TailorCodes;
  for (int i = 0; i < codes.GetSize(); ++i) {
    const SPrnTailorCode* code = codes.GetAt(i);
    if (code->pszName && name && QvCompareNoCase(code->pszName, name) == 0) return code->bEnabled ? TRUE : FALSE;
  }
  return TRUE;
}

int CDev::EnableAllTailorCodes(CPrnTailorCodes& codes) {
  for (int i = 0; i < codes.GetSize(); ++i) codes.GetAt(i)->bEnabled = 1;
  return codes.GetSize();
}

BOOL CDev::ImportTailorCodes(CPrnTailorCodes& codes, LPCWSTR path) {
  // Only a regular file is opened: a pipe's open would wait for its other end.
  if (const DWORD unreadable = path ? CFileName(path).ReadableFileError() : ERROR_INVALID_NAME) {
    ShowFileError(path ? path : u"", unreadable, IDS_PROFILE_CANNOT_WRITE);
    return FALSE;
  }
  CFile file;
  if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) {
    CtlMsgBoxTypeId(MB_OK | MB_ICONERROR, IDS_PROFILE_CANNOT_WRITE, path);
    return FALSE;
  }
  // A profile is small: a file beyond the bound is no profile, and is not read into memory.
  if (file.GetLength() > kMaxTailorCodeFileBytes) {
    CtlMsgBoxTypeId(MB_OK | MB_ICONERROR, IDS_PROFILE_CANNOT_READ, path);
    return FALSE;
  }
  // The file is read into a working copy; the collection changes only when all of it was good.
  CPrnTailorCodes work;
  work = codes;
  char storedId[6] = {};
  try {
    CArchive ar(&file, CArchive::load, 4096);
    ar.m_strFileName = path;
    work.SerializeFile(ar, storedId);
  } catch (CException&) {
    CtlMsgBoxTypeId(MB_OK | MB_ICONERROR, IDS_PROFILE_CANNOT_READ, path);
    return FALSE;
  }
  if (!MatchModelId(pModel->DevType, storedId)) {
    CtlMsgBoxTypeId(MB_OK | MB_ICONERROR, IDS_PROFILE_OTHER_MODEL, path);
    return FALSE;
  }
  const int saved = codes.bSaved;
  codes = work;
  codes.bSaved = saved;
  return TRUE;
}

BOOL CDev::ExportTailorCodes(CPrnTailorCodes& codes, LPCWSTR path) {
  if (const DWORD unwritable = path ? CFileName(path).WritableFileError() : ERROR_INVALID_NAME) {
    ShowFileError(path ? path : u"", unwritable, IDS_PROFILE_CANNOT_WRITE);
    return FALSE;
  }
  char modelId[6];
  MakeProfileModelId(pModel->DevType, modelId);
  // The profile is made in memory and then replaces the file in one step: a write that fails
  // leaves the file the user chose as it was.
  CMemFile memory;
  try {
    CArchive ar(&memory, CArchive::store, 4096);
    ar.m_strFileName = path;
    codes.SerializeFile(ar, modelId);
    ar.Close();
  } catch (CException&) {
    CtlMsgBoxTypeId(MB_OK | MB_ICONERROR, IDS_PROFILE_CANNOT_WRITE, path);
    return FALSE;
  }
  std::vector<BYTE> bytes(static_cast<size_t>(memory.GetLength()));
  memory.SeekToBegin();
  if (!bytes.empty()) memory.Read(bytes.data(), static_cast<UINT>(bytes.size()));
  if (!CFileName(path).WriteReplacing(bytes.data(), bytes.size())) {
    ShowFileError(path, GetLastError(), IDS_PROFILE_CANNOT_WRITE);
    return FALSE;
  }
  return TRUE;
}
