// The device's tailor codes: the built-in list, the enabled test, and the profile files that
// keep a set of choices.
#include "driver/Dev.h"
#include "driver/TailorCodes.h"
#include "resources/ResourceIds.h"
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
  CFile file;
  if (!path || !file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) {
    CtlMsgBoxId(IDS_PROFILE_CANNOT_WRITE, path ? path : u"");
    return FALSE;
  }
  // A profile is small: a file beyond the bound is no profile, and is not read into memory.
  if (file.GetLength() > kMaxTailorCodeFileBytes) {
    CtlMsgBoxId(IDS_PROFILE_CANNOT_READ, path);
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
    CtlMsgBoxId(IDS_PROFILE_CANNOT_READ, path);
    return FALSE;
  }
  if (!MatchModelId(pModel->DevType, storedId)) {
    CtlMsgBoxId(IDS_PROFILE_OTHER_MODEL, path);
    return FALSE;
  }
  const int saved = codes.bSaved;
  codes = work;
  codes.bSaved = saved;
  return TRUE;
}

BOOL CDev::ExportTailorCodes(CPrnTailorCodes& codes, LPCWSTR path) {
  char modelId[6];
  MakeProfileModelId(pModel->DevType, modelId);
  CFile file;
  bool created = false;
  try {
    CFileException error;
    if (!path || !file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive, &error))
      AfxThrowArchiveException(CArchiveException::genericException, path);
    created = true;
    CArchive ar(&file, CArchive::store, 4096);
    ar.m_strFileName = path;
    codes.SerializeFile(ar, modelId);
    ar.Close();
    file.Close();
  } catch (CException&) {
    // A profile cut short would only be refused when read: leave none behind.
    if (created) {
      file.Abort();
      DeleteFileW(path);
    }
    CtlMsgBoxId(IDS_PROFILE_CANNOT_WRITE, path ? path : u"");
    return FALSE;
  }
  return TRUE;
}
