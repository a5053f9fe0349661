// The media database's records and files: reading a media file's quality sections into
// media, their display names, the comparisons of media, and the model's stored media files.
#include "driver/Media.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "util/FastIniFile.h"

namespace {

// The longest "Type" and "Size" texts of a media file.
constexpr int kMediaTextChars = 63;
// Stored media files larger than this hold no collection of media.
constexpr ULONGLONG kMaxStoredMediaBytes = 64u << 20;

bool SameText(const WCHAR* a, const WCHAR* b, size_t capacity) {
  return QvCompareNoCaseN(a, b, capacity) == 0;
}

// A text field copied from a key of the section; missing: the field stays empty.
template <size_t N>
void ReadText(const CIniSection& section, LPCWSTR key, WCHAR (&field)[N]) {
  section.GetStringBuf(key, field, static_cast<int>(N));
}

// Splits at every separator; empty parts count.
std::vector<CStringW> Split(const CStringW& text, WCHAR separator) {
  std::vector<CStringW> parts;
  int start = 0;
  for (;;) {
    int at = text.Find(separator, start);
    if (at < 0) {
      parts.push_back(text.Mid(start));
      return parts;
    }
    parts.push_back(text.Mid(start, at - start));
    start = at + 1;
  }
}

// Reads one "Size" text into the record: "width*length" or "width*length,gap". FALSE when it is
// malformed or a size is 0 or less.
bool ParseSize(const CStringW& text, SPrnMedium& record) {
  std::vector<CStringW> parts = Split(text, u',');
  int gap = record.nGap;
  if (parts.size() >= 2 && (!ParseMediaNumber(parts[1], gap) || gap < 0)) return false;
  std::vector<CStringW> dims = Split(parts[0], u'*');
  int width = 0, length = 0;
  if (dims.size() != 2 || !ParseMediaNumber(dims[0], width) || !ParseMediaNumber(dims[1], length)) return false;
  if (width <= 0 || length <= 0) return false;
  record.nWidth = width;
  record.nLength = length;
  record.nGap = gap;
  return true;
}

// Copies text into a display-name field, cut to 31 characters.
void SetName(SPrnMedium& record, const CStringW& text) {
  std::memset(record.szDisplayName, 0, sizeof(record.szDisplayName));
  lstrcpynW(record.szDisplayName, text, static_cast<int>(std::size(record.szDisplayName)));
}

}  // namespace

int MediaTypeFromText(LPCWSTR text) {
  static const struct {
    LPCWSTR word;
    int type;
  } kTypes[] = {{u"Continuous", MEDIA_CONTINUOUS},
                {u"Label", MEDIA_LABEL},
                {u"Ticket w Gaps", MEDIA_TICKET_GAPS},
                {u"Ticket w Marks", MEDIA_TICKET_MARKS}};
  if (!text) return 0;
  for (const auto& t : kTypes)
    if (QvCompareNoCase(text, t.word) == 0) return t.type;
  return 0;
}

LPCWSTR MediaTypeWord(int type) {
  switch (type) {
    case MEDIA_CONTINUOUS: return u"Continuous";
    case MEDIA_LABEL: return u"Label";
    case MEDIA_TICKET_GAPS: return u"Ticket w Gaps";
    case MEDIA_TICKET_MARKS: return u"Ticket w Mark";
    default: return u"";
  }
}

BOOL ParseMediaNumber(LPCWSTR text, int& hundredths) {
  if (!text) return FALSE;
  // Only the decimal form: no "inf", "nan" or hexadecimal numbers.
  const WCHAR* p = text;
  while (*p == u' ' || *p == u'\t' || *p == u'\n' || *p == u'\r' || *p == u'\v' || *p == u'\f') ++p;
  const WCHAR* q = p;
  if (*q == u'+' || *q == u'-') ++q;
  int digits = 0;
  while (*q >= u'0' && *q <= u'9') ++q, ++digits;
  if (*q == u'.') {
    ++q;
    while (*q >= u'0' && *q <= u'9') ++q, ++digits;
  }
  if (digits == 0) return FALSE;
  if (*q == u'e' || *q == u'E') {
    ++q;
    if (*q == u'+' || *q == u'-') ++q;
    if (!(*q >= u'0' && *q <= u'9')) return FALSE;
    while (*q >= u'0' && *q <= u'9') ++q;
  }
  if (*q != 0) return FALSE;
  LPWSTR end = nullptr;
  double value = wcstod(p, &end);
  if (end != q || !std::isfinite(value)) return FALSE;
  double scaled = std::trunc(value * 100.0);
  if (scaled > std::numeric_limits<int>::max() || scaled < std::numeric_limits<int>::min()) return FALSE;
  hundredths = static_cast<int>(scaled);
  return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Comparisons

BOOL SPrnMedium::IsSameQuality(const SPrnMedium& other) const {
  return bUserDefined == other.bUserDefined && SameText(Quality, other.Quality, std::size(Quality)) &&
         bDirectThermal == other.bDirectThermal && Type == other.Type &&
         SameText(HeatList, other.HeatList, std::size(HeatList)) &&
         SameText(HeatLabelCode, other.HeatLabelCode, std::size(HeatLabelCode)) &&
         SameText(HeatRibbonCode, other.HeatRibbonCode, std::size(HeatRibbonCode)) &&
         SameText(HeatLabelConstant, other.HeatLabelConstant, std::size(HeatLabelConstant)) &&
         SameText(HeatLabelFactor, other.HeatLabelFactor, std::size(HeatLabelFactor)) &&
         SameText(HeatRibbonConstant, other.HeatRibbonConstant, std::size(HeatRibbonConstant)) &&
         SameText(HeatRibbonFactor, other.HeatRibbonFactor, std::size(HeatRibbonFactor)) &&
         SameText(HeatNewSupplies, other.HeatNewSupplies, std::size(HeatNewSupplies)) &&
         DefDarkness == other.DefDarkness;
}

BOOL SPrnMedium::IsSameSize(const SPrnMedium& other) const {
  return IsSameQuality(other) && nWidth == other.nWidth && nLength == other.nLength && nGap == other.nGap;
}

BOOL SPrnMedium::IsSame(const SPrnMedium& other) const {
  return IsSameSize(other) && SameText(szDisplayName, other.szDisplayName, std::size(szDisplayName));
}

// ---------------------------------------------------------------------------------------------
// CPrnMedia

void CPrnMedia::MakeDisplayName(SPrnMedium& record) {
  // Names are compared ignoring case, as printer forms are looked up; the record itself (when
  // it is one of the collection's) does not count.
  auto taken = [&](const CStringW& name) {
    CStringW cut = name.Left(static_cast<int>(std::size(record.szDisplayName)) - 1);
    for (int i = 0; i < GetSize(); ++i) {
      const SPrnMedium* other = GetAt(i);
      if (other != &record && SameText(other->szDisplayName, cut, std::size(other->szDisplayName))) return true;
    }
    return false;
  };
  WCHAR quality[sizeof(SPrnMedium::Quality) / sizeof(WCHAR)];
  lstrcpynW(quality, record.Quality, static_cast<int>(std::size(quality)));
  const double width = record.nWidth / 100.0, length = record.nLength / 100.0;

  CStringW name;
  name.Format(u"%s %.lf * %.lf", quality, width, length);
  if (!taken(name)) return SetName(record, name);
  name.Format(u"%s %.lf * %.lf %s", quality, width, length, MediaTypeWord(record.Type));
  if (!taken(name)) return SetName(record, name);
  // Both are taken: the second with a number that keeps it apart, cut so that the number stays.
  const int room = static_cast<int>(std::size(record.szDisplayName)) - 1;
  for (int n = 2;; ++n) {
    CStringW suffix;
    suffix.Format(u" %i", n);
    CStringW numbered = name.Left(room - suffix.GetLength()) + suffix;
    if (!taken(numbered)) return SetName(record, numbered);
  }
}

BOOL CPrnMedia::LoadPmd(CFastIniFile& file, LPCWSTR sectionPrefix, int userFlag) {
  BOOL result = TRUE;
  for (int n = 0;; ++n) {
    const CIniSection* section = file.FindSection(sectionPrefix, n);
    if (!section) break;
    SPrnMedium scratch;
    std::memset(&scratch, 0, sizeof(scratch));
    scratch.bUserDefined = userFlag;

    if (!section->FindEntry(u"Quality")) return FALSE;
    ReadText(*section, u"Quality", scratch.Quality);
    int directThermal = 0;
    section->GetInt(u"bDirectThermal", directThermal);
    scratch.bDirectThermal = directThermal;

    WCHAR type[kMediaTextChars + 1] = {};
    section->GetStringBuf(u"Type", type, kMediaTextChars + 1);
    scratch.Type = MediaTypeFromText(type);
    if (scratch.Type == 0) return FALSE;

    ReadText(*section, u"HeatList", scratch.HeatList);
    ReadText(*section, u"HeatLabelCode", scratch.HeatLabelCode);
    ReadText(*section, u"HeatRibbonCode", scratch.HeatRibbonCode);
    ReadText(*section, u"HeatLabelConstant", scratch.HeatLabelConstant);
    ReadText(*section, u"HeatLabelFactor", scratch.HeatLabelFactor);
    ReadText(*section, u"HeatRibbonConstant", scratch.HeatRibbonConstant);
    ReadText(*section, u"HeatRibbonFactor", scratch.HeatRibbonFactor);
    ReadText(*section, u"HeatNewSupplies", scratch.HeatNewSupplies);
    int darkness = 0;
    section->GetInt(u"DefDarkness", darkness);
    scratch.DefDarkness = darkness;

    for (int i = 0;; ++i) {
      // The text is read into a buffer of 64 characters: a longer one is cut to 63.
      WCHAR text[kMediaTextChars + 1] = {};
      section->GetStringBuf(u"Size", text, kMediaTextChars + 1, i);
      const CStringW size(text);
      if (size.IsEmpty()) {
        if (i == 0) result = FALSE;
        break;
      }
      if (!ParseSize(size, scratch)) {
        result = FALSE;
        break;
      }
      MakeDisplayName(scratch);
      AddRecord(scratch);
    }
  }
  return result;
}

// ---------------------------------------------------------------------------------------------
// Files

BOOL ReadMediaFile(LPCWSTR path, CPrnMedia& media) {
  try {
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) return FALSE;
    CArchive ar(&file, CArchive::load, 4096);
    CTextScanner scanner(&ar);
    CFastIniFile ini;
    ini.Parse(scanner);
    return media.LoadPmd(ini, u"Media Quality", 0);
  } catch (const CException&) {
    // A file that cannot be read or parsed gives no media.
    return FALSE;
  }
}

BOOL ReadStoredMediaFile(LPCWSTR path, CPrnMedia& media) {
  try {
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) return FALSE;
    ULONGLONG length = file.GetLength();
    if (length > kMaxStoredMediaBytes) return FALSE;
    std::vector<BYTE> bytes(static_cast<size_t>(length));
    UINT got = 0;
    while (got < bytes.size()) {
      UINT n = file.Read(bytes.data() + got, static_cast<UINT>(bytes.size() - got));
      if (n == 0) break;
      got += n;
    }
    return media.FromBlob(bytes.data(), got) && got >= CPrnObjectArray::kBlobHeaderSize;
  } catch (const CException&) {
    return FALSE;
  }
}

void NumberMedia(CPrnMedia& media) {
  for (int i = 0; i < media.GetSize(); ++i) media.GetAt(i)->nId = i;
}
