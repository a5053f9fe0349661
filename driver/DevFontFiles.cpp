// Font descriptions in INI text: the model's resident-font resource and the font-cartridge file
// (".cfd") beside the driver, read into font records and glyph sets of the font database; and
// the two enumerations of the cartridge dialog (cartridges, faces of one cartridge).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <type_traits>

#include "driver/App.h"
#include "driver/DataFiles.h"
#include "driver/Dev.h"
#include "util/FastIniFile.h"
#include "util/ResFile.h"

namespace {

// Longest lines the readers look at.
constexpr int kWidthLineChars = 255;
constexpr int kMagnificationLineChars = 255;
constexpr int kTableLineChars = 1023;
// Indexed keys read by the index rule stop after this many missing indices in a row.
constexpr int kMaxIndexGap = 49;
constexpr int kWidthTableSize = 256;

// Walks key + 0, key + 1, ... : after the last index found (from the start as if -1 had been
// found) at most 49 further indices are tried. `visit` gets each present entry and returns
// false to stop.
template <class F>
void ForEachIndexedEntry(const CIniSection& section, LPCWSTR key, F visit) {
  for (int i = 0, last = -1; i - last <= kMaxIndexGap; ++i) {
    const SIniEntry* entry = section.FindEntry(key, i);
    if (!entry) continue;
    last = i;
    if (!visit(*entry)) return;
  }
}

// A cursor over the first `limit` characters of a value line.
class CLineCursor {
 public:
  CLineCursor(const CStringW& text, int limit)
      : m_text(text.GetString()), m_length(std::min(text.GetLength(), limit)) {}

  void SkipBlanks() {
    while (m_pos < m_length && (m_text[m_pos] == u' ' || m_text[m_pos] == u'\t')) ++m_pos;
  }
  // The next non-blank character (0 at the end), not taken.
  WCHAR Peek() {
    SkipBlanks();
    return m_pos < m_length ? m_text[m_pos] : 0;
  }
  // Takes the next non-blank character when it is ch.
  bool Take(WCHAR ch) {
    if (Peek() != ch) return false;
    ++m_pos;
    return true;
  }
  // Takes a letter when it is the given one in either case; returns it upper-cased, or 0.
  WCHAR TakeLetter() {
    WCHAR c = Peek();
    if (c >= u'a' && c <= u'z') c = static_cast<WCHAR>(c - 32);
    if (c < u'A' || c > u'Z') return 0;
    ++m_pos;
    return c;
  }
  // An unsigned decimal number (with allowHex, also 'x' and hexadecimal digits), saturated at
  // 0xFFFFFFFF; false (nothing taken) when none follows.
  bool TakeNumber(uint32_t& out, bool allowHex) {
    SkipBlanks();
    int p = m_pos;
    int base = 10;
    if (allowHex && p < m_length && m_text[p] == u'x') {
      base = 16;
      ++p;
    }
    uint64_t value = 0;
    int digits = 0;
    for (; p < m_length; ++p, ++digits) {
      const WCHAR c = m_text[p];
      int d;
      if (c >= u'0' && c <= u'9')
        d = c - u'0';
      else if (base == 16 && c >= u'a' && c <= u'f')
        d = c - u'a' + 10;
      else if (base == 16 && c >= u'A' && c <= u'F')
        d = c - u'A' + 10;
      else
        break;
      value = std::min<uint64_t>(value * base + d, 0xFFFFFFFFu);
    }
    if (digits == 0) return false;
    m_pos = p;
    out = static_cast<uint32_t>(value);
    return true;
  }
  // A comma followed by a number; false (the comma may be taken) otherwise.
  bool TakeCommaNumber(uint32_t& out, bool allowHex) { return Take(u',') && TakeNumber(out, allowHex); }

 private:
  const WCHAR* m_text;
  int m_length;
  int m_pos = 0;
};

int ToInt(uint32_t v) { return static_cast<int>(std::min<uint32_t>(v, INT32_MAX)); }

// A keyword of a list, compared ignoring case and surrounding blanks; -1 when it is none.
int FindKeyword(CStringW value, const LPCWSTR* names, const int* values, int count) {
  value.Trim();
  for (int i = 0; i < count; ++i)
    if (value.CompareNoCase(names[i]) == 0) return values[i];
  return -1;
}

// The largest description whose bytes are looked at whole for the UTF-8 test.
constexpr ULONGLONG kMaxTestedBytes = 4u << 20;

// The code page a description file is written in, and where its text begins: UTF-8 after a
// UTF-8 byte order mark, UTF-8 as well for bytes that are valid UTF-8 with at least one beyond
// ASCII (what editors on Linux write), else Windows-1252, the system's ANSI code page the
// driver's own files are written in.
UINT DescriptionCodePage(CFile& file, ULONGLONG& textStart) {
  textStart = 0;
  const ULONGLONG length = file.GetLength();
  std::string bytes(static_cast<size_t>(std::min(length, kMaxTestedBytes)), '\0');
  UINT got = 0;
  while (got < bytes.size()) {
    const UINT n = file.Read(bytes.data() + got, static_cast<UINT>(bytes.size() - got));
    if (n == 0) break;
    got += n;
  }
  bytes.resize(got);
  file.SeekToBegin();
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) {
    textStart = 3;
    return CP_UTF8;
  }
  if (length > kMaxTestedBytes) return CP_1252;
  const bool beyondAscii = std::any_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) != 0; });
  if (beyondAscii &&
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0) > 0)
    return CP_UTF8;
  return CP_1252;
}

// Reads a whole INI text from a file in the code page it is written in; FALSE when it cannot be
// opened or parsed.
BOOL ReadIniFile(const CStringW& path, CFastIniFile& ini) {
  try {
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) return FALSE;
    if (file.GetLength() > kMaxCartridgeDescriptionBytes) return FALSE;
    ULONGLONG textStart = 0;
    const UINT codePage = DescriptionCodePage(file, textStart);
    file.Seek(static_cast<LONGLONG>(textStart), CFile::begin);
    CArchive ar(&file, CArchive::load, 4096);
    CTextScanner scanner(&ar);
    scanner.SetCodePage(codePage);
    ini.Parse(scanner);
    return TRUE;
  } catch (const CMemoryException&) {
    throw;
  } catch (const CException&) {
    return FALSE;
  }
}

}  // namespace

BOOL IsCartridgeDescriptionFile(LPCWSTR path) {
  CFastIniFile ini;
  if (!path || !ReadIniFile(path, ini)) return FALSE;
  const CIniSection* first = ini.FindSection(u"Font Cartridge", 0);
  CStringW name;
  return first && first->GetString(u"Name", name) && !name.IsEmpty();
}

// ---- Resident fonts and cartridge fonts -----------------------------------------------------

BOOL CDev::LoadResidentFonts(CFontDatabase* database) {
  if (!database || !pModel->pszResidentFontsResource) return FALSE;
  CFastIniFile ini;
  if (!ParseIniResource(ini, u"TXT", pModel->pszResidentFontsResource, GetModuleInstance())) return FALSE;
  if (!LoadTranslationTables(database, ini)) return FALSE;
  for (int n = 0; LoadFontSection(ini, u"Resident Font", n, database, kFontKindResident, 0); ++n) {
  }
  return TRUE;
}

BOOL CDev::LoadCartridgeFonts(CFontDatabase* database) {
  if (!database) return TRUE;
  const CPrnFontCartridges& carts = pPrnProp->FontCarts;
  if (carts.GetSize() == 0) return TRUE;
  CFileName path;
  if (!FindDataFile(path, u".cfd")) return TRUE;
  CFastIniFile ini;
  if (!ReadIniFile(path, ini)) return FALSE;
  for (int n = 0;; ++n) {
    const CIniSection* section = ini.FindSection(u"Font Cartridge", n);
    if (!section) break;
    CStringW name;
    if (!section->GetString(u"Name", name)) continue;
    const SPrnFontCartridge* inserted = nullptr;
    for (int i = 0; i < carts.GetSize() && !inserted; ++i) {
      const SPrnFontCartridge* cart = carts.GetAt(i);
      WCHAR cartName[std::size(SPrnFontCartridge{}.szName)];
      CopyTextField(cartName, std::size(cartName), cart->szName);
      if (cart->nSlot >= 0 && name.CompareNoCase(cartName) == 0) inserted = cart;
    }
    if (!inserted) continue;
    ForEachIndexedEntry(*section, u"FontIndex", [&](const SIniEntry& entry) {
      const int k = _wtoi(entry.strValue.GetString());
      return LoadFontSection(ini, u"Cartridge Font", k, database, kFontKindCartridge, inserted->nSlot) != FALSE;
    });
  }
  return TRUE;
}

// ---- Translation tables ---------------------------------------------------------------------

BOOL CDev::LoadTranslationTables(CFontDatabase* database, CFastIniFile& text) {
  if (!database) return FALSE;
  database->nTranslationBase = static_cast<int>(database->GlyphSets.GetSize());
  for (int i = 0;; ++i) {
    CIniSection* section = text.FindSection(u"TransTable", i);
    if (!section) break;
    std::vector<SFontTransTableRun> runs;
    if (!ParseTranslationTable(database, *section, runs)) return FALSE;
    AddGlyphSet(database, runs);
  }
  return TRUE;
}

BOOL CDev::ParseTranslationTable(CFontDatabase* database, CIniSection& section, std::vector<SFontTransTableRun>& runs) {
  ForEachIndexedEntry(section, u"Table", [&](const SIniEntry& entry) {
    CLineCursor line(entry.strValue, kTableLineChars);
    const WCHAR letter = line.TakeLetter();
    if (letter != u'L' && letter != u'U') return true;
    SFontTransTableRun run;
    uint32_t v = 0;
    if (line.TakeCommaNumber(v, true)) {
      run.nFirst = ToInt(v);
      if (letter == u'U') {
        if (line.TakeCommaNumber(v, true)) run.nCount = ToInt(v);
      } else {
        while (line.TakeCommaNumber(v, true)) QvGuardAllocation([&] { return run.Codes.Add(v); });
        run.nCount = static_cast<int>(run.Codes.GetSize());
      }
    }
    QvGuardAllocation([&] { runs.push_back(run); });
    return true;
  });
  return TRUE;
}

// ---- One font -------------------------------------------------------------------------------

BOOL CDev::LoadFontSection(CFastIniFile& text, LPCWSTR base, int index, CFontDatabase* database, int kind,
                           int sourceIndex) {
  if (!database) return FALSE;
  SFontDatPtr font = MakeFontDat();
  font->nKind = kind;
  if (kind == kFontKindCartridge) font->nSourceIndex = sourceIndex;
  SFontDatKeys keys;
  if (!ReadFontDescription(text, base, index, database, *font, keys)) return FALSE;
  if (!CompleteFontDescription(database, *font, keys)) return FALSE;
  SFontDat* upright = font.get();
  QvGuardAllocation([&] { return database->Add(upright); });
  font.release();
  if (upright->bScaleable && upright->bCanDoItalic) {
    // The slanted form: the same record with lfItalic set, sharing the width table and the
    // magnification list (blocks of the database, freed once with it).
    SFontDatPtr italic(CFontDatabase::CopyFont(*upright));
    italic->lf.lfItalic = 1;
    SFontDat* copy = italic.get();
    QvGuardAllocation([&] { return database->Add(copy); });
    italic.release();
  }
  return TRUE;
}

BOOL CDev::ReadFontDescription(CFastIniFile& text, LPCWSTR base, int index, CFontDatabase* database, SFontDat& font,
                               SFontDatKeys& keys) {
  // A negative index names no section (it would look up the bare base name).
  const CIniSection* section = index >= 0 ? text.FindSection(base, index) : nullptr;
  if (!section) return FALSE;
  keys.Clear();
  auto readInt = [&](LPCWSTR key, int key_flag, auto& member) {
    int v = 0;
    if (!section->GetInt(key, v)) return;
    member = static_cast<std::remove_reference_t<decltype(member)>>(v);
    keys.Set(key_flag);
  };
  auto readText = [&](LPCWSTR key, int key_flag, WCHAR* field, int capacity) {
    CStringW v;
    if (!section->GetString(key, v)) return;
    CopyTextField(field, static_cast<size_t>(capacity), v.GetString());
    keys.Set(key_flag);
  };
  readInt(u"Height", kKeyHeight, font.lf.lfHeight);
  readInt(u"Width", kKeyWidth, font.lf.lfWidth);
  readInt(u"Weight", kKeyWeight, font.lf.lfWeight);
  readInt(u"bItalic", kKeyItalic, font.lf.lfItalic);
  readInt(u"CharSet", kKeyCharSet, font.lf.lfCharSet);
  {
    static const LPCWSTR names[] = {u"DECORATIVE", u"DONTCARE", u"MODERN", u"ROMAN", u"SCRIPT", u"SWISS"};
    static const int values[] = {FF_DECORATIVE, FF_DONTCARE, FF_MODERN, FF_ROMAN, FF_SCRIPT, FF_SWISS};
    CStringW v;
    if (section->GetString(u"Family", v)) {
      const int family = FindKeyword(v, names, values, static_cast<int>(std::size(names)));
      if (family >= 0) {
        font.lf.lfPitchAndFamily = static_cast<BYTE>((font.lf.lfPitchAndFamily & 0x0F) | family);
        keys.Set(kKeyFamily);
      }
    }
  }
  readText(u"FaceName", kKeyFaceName, font.lf.lfFaceName, LF_FACESIZE);
  readInt(u"InternalLeading", kKeyInternalLeading, font.InternalLeading);
  readInt(u"ExternalLeading", kKeyExternalLeading, font.ExternalLeading);
  readInt(u"Ascent", kKeyAscent, font.Ascent);
  readInt(u"FirstChar", kKeyFirstChar, font.FirstChar);
  readInt(u"LastChar", kKeyLastChar, font.LastChar);
  readInt(u"bScaleable", kKeyScaleable, font.bScaleable);
  readInt(u"bVariablePitch", kKeyVariablePitch, font.bVariablePitch);
  readInt(u"bCanDoItalic", kKeyCanDoItalic, font.bCanDoItalic);
  readInt(u"bCanEmbolden", kKeyCanEmbolden, font.bCanEmbolden);
  readInt(u"bDontEnumerate", kKeyDontEnumerate, font.bDontEnumerate);
  {
    static const LPCWSTR names[] = {u"XFormNone",          u"XFormMagnRot90", u"XFormScaleRot90",
                                    u"XFormScaleIsoRot90", u"XFormScale",     u"XFormScaleIso"};
    static const int values[] = {XFormNone, XFormMagnRot90, XFormScaleRot90, XFormScaleIsoRot90, XFormScale,
                                 XFormScaleIso};
    CStringW v;
    if (section->GetString(u"XFormCaps", v)) {
      const int caps = FindKeyword(v, names, values, static_cast<int>(std::size(names)));
      if (caps >= 0) {
        font.XFormCaps = caps;
        keys.Set(kKeyXFormCaps);
      }
    }
  }
  readInt(u"Translation", kKeyTranslation, font.Translation);
  readText(u"FamilyName", kKeyFamilyName, font.FamilyName, static_cast<int>(std::size(font.FamilyName)));
  readText(u"StyleName", kKeyStyleName, font.StyleName, static_cast<int>(std::size(font.StyleName)));
  readText(u"UniqueName", kKeyUniqueName, font.UniqueName, static_cast<int>(std::size(font.UniqueName)));
  readText(u"PrnSelString", kKeyPrnSelString, font.PrnSelString, static_cast<int>(std::size(font.PrnSelString)));
  readText(u"LmFont", kKeyLmFont, font.LmFont, static_cast<int>(std::size(font.LmFont)));
  readText(u"LmConvHeight", kKeyLmConvHeight, font.LmConvHeight, static_cast<int>(std::size(font.LmConvHeight)));
  for (int i = 0; i < 10; ++i) {
    int v = 0;
    font.Param[i] = section->GetInt(u"Param", v, i) ? v : 0;
  }
  return ReadWidthTable(text, base, index, database, font, keys) &&
         ReadMagnifications(text, base, index, database, font, keys);
}

BOOL CDev::ReadWidthTable(CFastIniFile& text, LPCWSTR base, int index, CFontDatabase* database, SFontDat& font,
                          SFontDatKeys& keys) {
  const CIniSection* section = index >= 0 ? text.FindSection(base, index) : nullptr;
  if (!section || !database) return TRUE;
  for (int k = 0;; ++k) {
    const SIniEntry* entry = section->FindEntry(u"WidthTable", k);
    if (!entry) break;
    if (k == 0) {
      // The table covers characters 0 to 255; lines set its entries.
      font.pWidths = static_cast<WORD*>(database->NewBlock(kWidthTableSize * sizeof(WORD)));
      font.nFirstWidthChar = 0;
      font.nWidths = kWidthTableSize;
      keys.Set(kKeyWidthTable);
    }
    CLineCursor line(entry->strValue, kWidthLineChars);
    if (line.TakeLetter() != u'L') continue;
    uint32_t ch = 0;
    if (!line.TakeCommaNumber(ch, false)) continue;
    uint32_t width = 0;
    // No width lands outside the table, even for a first character past its end.
    for (uint64_t at = ch; at < kWidthTableSize && line.TakeCommaNumber(width, false); ++at)
      font.pWidths[at] = static_cast<WORD>(std::min<uint32_t>(width, 0xFFFF));
  }
  return TRUE;
}

BOOL CDev::ReadMagnifications(CFastIniFile& text, LPCWSTR base, int index, CFontDatabase* database, SFontDat& font,
                              SFontDatKeys& keys) {
  const CIniSection* section = index >= 0 ? text.FindSection(base, index) : nullptr;
  if (!section || !database) return TRUE;
  std::vector<CSize> list;
  for (int k = 0;; ++k) {
    const SIniEntry* entry = section->FindEntry(u"Magnification", k);
    if (!entry) break;
    CLineCursor line(entry->strValue, kMagnificationLineChars);
    for (bool first = true;; first = false) {
      if (!first && !line.Take(u',')) break;
      uint32_t x = 0, y = 0;
      if (!line.TakeNumber(x, false) || !line.Take(u'*') || !line.TakeNumber(y, false)) break;
      // A magnification of 0 is no size at all: the line is malformed there.
      if (x == 0 || y == 0) break;
      QvGuardAllocation([&] { list.emplace_back(ToInt(x), ToInt(y)); });
    }
  }
  if (!list.empty()) {
    font.pMagnifications = database->CopyBlock(list.data(), list.size());
    font.nMagnifications = static_cast<int>(list.size());
    keys.Set(kKeyMagnifications);
  }
  return TRUE;
}

// ---- Cartridge enumerations -----------------------------------------------------------------

BOOL CDev::GetFontCartridge(int n, CStringW& name, CStringW& help) {
  if (n == 0) {
    CartridgeCache.Clear();
    CFileName path;
    CFastIniFile ini;
    if (FindDataFile(path, u".cfd") && ReadIniFile(path, ini)) {
      for (int i = 0;; ++i) {
        const CIniSection* section = ini.FindSection(u"Font Cartridge", i);
        if (!section) break;
        CStringW cartName, cartHelp;
        section->GetString(u"Name", cartName);
        section->GetString(u"HelpString", cartHelp);
        const CStringW item = cartName + u"^" + cartHelp;
        CartridgeCache.Add(item.GetString());
      }
    }
  }
  if (n >= 0 && n < CartridgeCache.GetCount()) {
    const CStringW item = CartridgeCache.GetAt(n);
    const int split = item.Find(u'^');
    name = split >= 0 ? item.Left(split) : item;
    help = split >= 0 ? item.Mid(split + 1) : CStringW();
    return TRUE;
  }
  CartridgeCache.Clear();
  return FALSE;
}

BOOL CDev::GetCartridgeFontName(int n, int k, CStringW& face) {
  if (k == 0) {
    CartridgeCache.Clear();
    CFileName path;
    CFastIniFile ini;
    if (n >= 0 && FindDataFile(path, u".cfd") && ReadIniFile(path, ini)) {
      if (const CIniSection* cart = ini.FindSection(u"Font Cartridge", n)) {
        ForEachIndexedEntry(*cart, u"FontIndex", [&](const SIniEntry& entry) {
          const int j = _wtoi(entry.strValue.GetString());
          if (const CIniSection* font = j >= 0 ? ini.FindSection(u"Cartridge Font", j) : nullptr) {
            CStringW faceName;
            font->GetString(u"FaceName", faceName);
            CartridgeCache.Add(faceName.GetString());
          }
          return true;
        });
      }
    }
  }
  if (k >= 0 && k < CartridgeCache.GetCount()) {
    face = CartridgeCache.GetAt(k);
    return TRUE;
  }
  CartridgeCache.Clear();
  return FALSE;
}
