// Tailor codes: the collection's stream and profile-file forms, model ids and the list of profile
// files of a model.
#include "driver/TailorCodes.h"

#include <cstring>

#include "driver/App.h"
#include "util/FileNames.h"

// Reads, writes and finds the profile files that carry a model's named on/off codes. A load goes
// from the file form to the stream form: SerializeFile checks the header, takes the model id and
// profile name, then hands the same archive to Serialize. Serialize only switches codes already in
// the collection, so the device's codes must be in place before a load. CPrnObjectFiles reads just
// the front of each file in a folder, keeps those whose stored id fits its model, and uses that
// list to find names not yet taken.
IMPLEMENT_DYNAMIC(CPrnTailorCodes, CPrnObjectArray)
IMPLEMENT_DYNAMIC(CPrnObjectFiles, CObject)

const WCHAR kTailorCodeFileHeader[] = u"qvDriver Tailor Code File";
const WCHAR kTailorCodeFilePattern[] = u"*.pcf";

namespace {

constexpr size_t kModelIdBytes = 6;

// A pair in the stream takes at least a one-byte string length and the four-byte flag.
constexpr ULONGLONG kMinPairBytes = 5;

}  // namespace

CPrnTailorCodes& CPrnTailorCodes::operator=(const CPrnTailorCodes& other) {
  if (this == &other) return *this;
  // The base assignment covers only what the base class holds; the profile name belongs to this
  // class and has to be copied separately.
  CTypedPrnObjectArray::operator=(other);
  strProfileName = other.strProfileName;
  return *this;
}

BOOL CPrnTailorCodes::FromBlob(const BYTE*, size_t) { return FALSE; }

void CPrnTailorCodes::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << static_cast<DWORD>(m_nSize);
    for (int i = 0; i < m_nSize; ++i) {
      const SPrnTailorCode* code = GetAt(i);
      // A code without a name is stored as an empty string, so the number of pairs still equals
      // the count written first.
      ar << (code->pszName ? code->pszName : u"");
      ar << static_cast<DWORD>(code->bEnabled ? 1 : 0);
    }
    return;
  }
  DWORD count = 0;
  ar >> count;
  // The count comes from outside, so it is bounded before the loop relies on it.
  if (count > static_cast<DWORD>(kMaxTailorCodes)) AfxThrowArchiveException(CArchiveException::genericException, ar.m_strFileName);
  ar.QvCheckReadable(count, kMinPairBytes);
  for (DWORD n = 0; n < count; ++n) {
    CStringW name;
    DWORD enabled = 0;
    ar >> name;
    ar >> enabled;
    // The whole pair has been read by now, so a name that matches no code is dropped without
    // disturbing the position of the next pair.
    for (int i = 0; i < m_nSize; ++i) {
      SPrnTailorCode* code = GetAt(i);
      if (code->pszName && name.CompareNoCase(code->pszName) == 0) {
        code->bEnabled = enabled ? 1 : 0;
        break;
      }
    }
  }
}

void CPrnTailorCodes::SerializeFile(CArchive& ar, char modelId[6]) {
  if (ar.IsStoring()) {
    ar << kTailorCodeFileHeader;
    ar.Write(modelId, kModelIdBytes);
    ar << strProfileName;
    Serialize(ar);
    return;
  }
  CStringW header;
  ar >> header;
  if (header != kTailorCodeFileHeader) AfxThrowArchiveException(CArchiveException::genericException, ar.m_strFileName);
  // The id and the name go into locals first: if either read fails, the caller's modelId and the
  // current profile name keep their old values. A failure later, in Serialize, leaves both already
  // replaced.
  char id[kModelIdBytes];
  if (ar.Read(id, kModelIdBytes) != kModelIdBytes) AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
  CStringW profileName;
  ar >> profileName;
  std::memcpy(modelId, id, kModelIdBytes);
  strProfileName = profileName;
  Serialize(ar);
}

BOOL MatchModelId(const char devType[6], const char storedId[6]) {
  // Only an underscore in the stored id is a wildcard; one in devType has to be matched like any
  // other byte. A stored "AB12__" fits the device "AB1234" but not "AB1334".
  for (int i = 5; i >= 0; --i)
    if (storedId[i] != '_' && storedId[i] != devType[i]) return FALSE;
  return TRUE;
}

void MakeProfileModelId(const char devType[6], char modelId[6]) {
  std::memcpy(modelId, devType, kModelIdBytes);
  modelId[4] = '_';
  modelId[5] = '_';
}

// ---------------------------------------------------------------------------------------------
// CPrnObjectFiles

CPrnObjectFiles::CPrnObjectFiles(const char modelId[6], LPCWSTR headerText, LPCWSTR filePattern)
    : strHeader(headerText), strPattern(filePattern) {
  std::memcpy(ModelId, modelId, kModelIdBytes);
}

void CPrnObjectFiles::Scan() { ScanFolder(GetModuleFolder()); }

void CPrnObjectFiles::ScanFolder(const CStringW& folder) {
  // Emptying the list first makes a repeated scan replace the earlier result instead of adding to
  // it.
  RemoveAll();
  CStringW pattern(folder);
  // An empty folder gets no backslash, which would turn the pattern into one for the root of the
  // drive.
  if (!pattern.IsEmpty() && pattern[pattern.GetLength() - 1] != u'\\') pattern += u'\\';
  pattern += strPattern;
  CFileNames files;
  files.Find(pattern, FILE_ATTRIBUTE_ARCHIVE, FALSE);
  for (INT_PTR i = 0; i < files.GetSize() && GetSize() < kMaxProfileFiles; ++i) {
    const CFileName& path = files[i];
    // A pipe or a device under a profile's name is no profile, and is not waited on.
    if (!path.IsReadableFile()) continue;
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) continue;
    // The size is checked before an archive is attached, so an oversized file is never parsed. The
    // file limit in the loop counts accepted profiles, not files looked at.
    if (file.GetLength() > kMaxTailorCodeFileBytes) continue;
    try {
      CArchive ar(&file, CArchive::load, 4096);
      ar.m_strFileName = path;
      CStringW header, profileName;
      char id[kModelIdBytes];
      ar >> header;
      if (ar.Read(id, kModelIdBytes) != kModelIdBytes) continue;
      ar >> profileName;
      // The header text itself is not compared: the stored model id decides.
      if (!MatchModelId(ModelId, id)) continue;
      Add(SPrnObjectFile{path, profileName});
    } catch (CException&) {
      // Unreadable files are left out.
    }
  }
}

int CPrnObjectFiles::FindByName(LPCWSTR name) {
  if (!name) return -1;
  for (INT_PTR i = 0; i < GetSize(); ++i)
    if (GetAt(i).strProfileName.CompareNoCase(name) == 0) return 0;
  return -1;
}

namespace {

// TRUE when the format holds at most one conversion and that one takes an int.
bool TakesAtMostOneInt(LPCWSTR format) {
  int conversions = 0;
  for (LPCWSTR p = format; *p; ++p) {
    if (*p != u'%') continue;
    // Steps past the percent sign; a format that ends right after it reaches the terminator, which
    // is no accepted conversion, and is refused. "%05d" and "%.3u" pass, while "%s", "%ld", "%*d"
    // and "%d %d" do not.
    ++p;
    if (*p == u'%') continue;
    while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'0' || *p == u'#') ++p;
    while (*p >= u'0' && *p <= u'9') ++p;
    if (*p == u'.') {
      ++p;
      while (*p >= u'0' && *p <= u'9') ++p;
    }
    if (!(*p == u'd' || *p == u'i' || *p == u'u' || *p == u'x' || *p == u'X' || *p == u'o')) return false;
    if (++conversions > 1) return false;
  }
  return true;
}

}  // namespace

BOOL CPrnObjectFiles::MakeUniqueNameFrom(CStringW& name, LPCWSTR format) {
  name.Empty();
  if (!format || !TakesAtMostOneInt(format)) return FALSE;
  // Among count + 1 different numbers one is always free.
  const INT_PTR tries = GetSize() + 1;
  CStringW first;
  for (INT_PTR n = 0; n < tries; ++n) {
    CStringW candidate(QvFormat(format, static_cast<int>(n)).c_str());
    if (n == 0) first = candidate;
    if (FindByName(candidate) == -1) {
      name = candidate;
      return TRUE;
    }
  }
  name = first;
  return FALSE;
}

BOOL CPrnObjectFiles::MakeUniqueName(CStringW& name, UINT formatId) {
  CStringW format;
  if (!format.LoadString(formatId)) {
    name.Empty();
    return FALSE;
  }
  return MakeUniqueNameFrom(name, format);
}
