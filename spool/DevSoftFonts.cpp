// Soft fonts registered by the DOWNLOADSOFTFONT escape, and the logical-font records of the
// spool stream (SELECTFONT, FONTTEXT, TEXTOUT items without a device font), which the device
// takes over but does not print.
#include <algorithm>
#include <cstring>

#include "driver/DataFiles.h"
#include "driver/Dev.h"
#include "driver/PrinterDataAccess.h"
#include "spool/EscapeRecords.h"
#include "spool/TextData.h"

namespace {

// A name from a fixed ANSI field into a 32-character wide field, terminated within it.
void CopyAnsiName(const char (&in)[32], WCHAR (&out)[32]) {
  std::memset(out, 0, sizeof(out));
  const std::string text = AnsiFieldText(in, sizeof(in));
  const CStringW wide = AnsiToWide(text.data(), static_cast<int>(text.size()));
  const int length = std::min(wide.GetLength(), 31);
  std::memcpy(out, wide.GetString(), static_cast<size_t>(length) * sizeof(WCHAR));
}

// The numeric members and the face name (at most 31 characters and a terminator).
void CopyLogFontFields(LOGFONTW& out, const LOGFONTW& in) {
  CopyLogFontNumbers(out, in);
  std::memset(out.lfFaceName, 0, sizeof(out.lfFaceName));
  CopyTextField(out.lfFaceName, LF_FACESIZE, in.lfFaceName);
}

// A face name as a terminated text (the field may lack its terminator).
CStringW FaceName(const LOGFONTW& font) {
  int length = 0;
  while (length < LF_FACESIZE && font.lfFaceName[length]) ++length;
  return CStringW(font.lfFaceName, length);
}

}  // namespace

int CDev::RegisterSoftFont(const BYTE* record, DWORD size) {
  const auto rec = DecodeSoftFontRecord(record, size);
  if (!rec) return 0;
  LOGFONTW font = {};
  LogFontAToW(rec->lf, font);
  const BOOL faceOnly = rec->bFaceOnly != 0 ? TRUE : FALSE;
  const bool replace = (rec->nFlags & SOFTFONTREC_REPLACE) != 0;

  CPrnSoftFonts& fonts = pPrnProp->SoftFonts;
  int index = FindSoftFont(font, faceOnly);
  if (index >= 0 && replace) fonts.GetAt(index)->nFlags |= SOFTFONT_DELETE;
  if (index < 0 || replace) {
    SPrnSoftFont entry = {};
    entry.nId = fonts.FindFreeId(0, 0x7FFFFFFF);
    index = fonts.AddRecord(entry);
  }
  SPrnSoftFont& entry = *fonts.GetAt(index);
  entry.nFlags = SOFTFONT_PENDING;
  entry.lf = font;
  int dataSize = 0;
  entry.nDataSize = GetFontDataSize(&dataSize, font) ? dataSize : 0;
  CopyAnsiName(rec->szName, entry.szTarget);
  CopyAnsiName(rec->szSecondName, entry.szObjectName);
  fonts.bSaved = 0;

  if (rec->nFlags & SOFTFONTREC_DOWNLOAD_NOW) DownloadPendingSoftFonts(fonts);
  CPrinterDataAccess access(*this, TRUE);
  SaveSoftFontList();
  return 1;
}

int CDev::FindSoftFont(const LOGFONTW& font, BOOL faceOnly) {
  const CPrnSoftFonts& fonts = pPrnProp->SoftFonts;
  for (int i = 0; i < fonts.GetSize(); ++i)
    if (IsSameSoftFont(fonts.GetAt(i)->lf, font, faceOnly)) return i;
  return -1;
}

BOOL CDev::IsSameSoftFont(const LOGFONTW& a, const LOGFONTW& b, BOOL faceOnly) {
  if (!faceOnly) {
    if (a.lfHeight != b.lfHeight || a.lfWidth != b.lfWidth || a.lfWeight != b.lfWeight || a.lfItalic != b.lfItalic)
      return FALSE;
  }
  return FaceName(a).CompareNoCase(FaceName(b)) == 0 ? TRUE : FALSE;
}

void CDev::CopyTextLogFont(LOGFONTW& out, const LOGFONTW& record) { CopyLogFontFields(out, record); }

void CDev::CopyLogFont(LOGFONTW& out, const LOGFONTW& record) { CopyLogFontFields(out, record); }

// Logical-font records are taken over but not printed: the records report failure.
int CDev::SelectLogFont(const LOGFONTW&) { return 0; }
int CDev::OutputLogFontText(const LOGFONTW&, const BYTE*, int) { return 0; }
int CDev::OutputGdiText(STextData*) { return 0; }
