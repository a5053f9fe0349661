// The INI text reader: the block-wise character scanner, the one-pass parser of the driver's
// INI dialect and the section and key lookups.
#include "util/FastIniFile.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "util/ResFile.h"

// Pulls wide characters out of an archive and runs them once through a line-oriented state machine
// that builds sections owning key/value entries. The parser asks the scanner for one character at
// a time, and the scanner decodes another block only when its buffer is used up. Lookups are
// linear searches that ignore case and return pointers to objects the file still owns. Values stay
// text and are converted on each numeric lookup. The checksum is folded from the parsed names,
// keys and values, so comments and blank lines do not affect it.
IMPLEMENT_DYNAMIC(CIniSection, CObject)
IMPLEMENT_DYNAMIC(CFastIniFile, CObject)

namespace {

// Names, keys and values are collected in a work buffer of this many characters, NUL included.
constexpr size_t kWorkChars = 1024;

// Bytes that one character takes when its first byte is b: the code page's double-byte lead
// bytes (the ANSI code page has none) and the sequences of UTF-8.
int CharBytes(UINT codePage, unsigned char b) {
  if (codePage != CP_UTF8) return 1;
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  // Bytes that can start no valid sequence count as one, so FillBuffer's walk over a block moves
  // forward even through malformed text.
  return 1;
}

bool IsAsciiLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsWhite(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
// The test c > 0 shuts out the end mark -1 and also NUL, which the search would otherwise find at
// the set's own terminator. A null set matches nothing, so SkipToSet then runs to the end of the
// input.
bool InSet(LPCWSTR set, int c) { return c > 0 && set && qv_wcschr(set, static_cast<WCHAR>(c)) != nullptr; }

// The sum is formed in 64 bits and clamped, so a position counter sticks at INT_MAX instead of
// overflowing.
int SaturatingAdd(int a, int64_t b) {
  int64_t v = static_cast<int64_t>(a) + b;
  return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CTextScanner

CTextScanner::CTextScanner() : m_buffer(std::make_unique<WCHAR[]>(kBufferChars)) {
  // Equal pointers mean an empty buffer, which makes the first PeekChar load a block.
  m_pCursor = m_pEnd = m_buffer.get();
}

CTextScanner::CTextScanner(CArchive* archive) : CTextScanner() { Attach(archive); }

// Nothing is read here, and a code page set earlier stays in force.
BOOL CTextScanner::Attach(CArchive* archive) {
  m_pArchive = archive;
  m_nTabWidth = 4;
  m_nLine = 1;
  m_nColumn = 1;
  m_nConsumed = 0;
  m_nCount = 0;
  m_pCursor = m_pEnd = m_buffer.get();
  return TRUE;
}

// Whatever the present block still holds is discarded, so this is to be called only when the
// cursor has reached the end.
int CTextScanner::FillBuffer() {
  m_nConsumed = SaturatingAdd(m_nConsumed, m_nCount);
  // Clearing the count here keeps repeated calls at the end of the input from adding the same
  // block to m_nConsumed again.
  m_nCount = 0;
  m_pCursor = m_pEnd = m_buffer.get();
  if (!m_pArchive) return -1;

  // A block, and the rest of a character that its last byte begins. Bytes the archive has
  // buffered come first, then the archive's file is read directly, so that a failing read loses
  // nothing that an earlier read returned.
  char bytes[kBlockBytes + 4];
  UINT got = 0;
  CArchive* archive = m_pArchive;
  CFile* file = archive->GetFile();
  auto read = [&](UINT want) -> UINT {
    if (!archive->IsBufferEmpty()) return archive->Read(bytes + got, 1);
    return file ? file->Read(bytes + got, want) : 0;
  };
  try {
    while (got < kBlockBytes) {
      UINT n = read(kBlockBytes - got);
      if (n == 0) break;
      got += n;
    }
    // The walk goes by whole characters, so i ends beyond got when the last one is incomplete.
    // With 2048 bytes read and a three-byte character starting at offset 2047, i becomes 2050 and
    // two more bytes are fetched. At most three are ever needed, which the spare room in the array
    // covers.
    UINT i = 0;
    while (i < got) i += static_cast<UINT>(CharBytes(m_nCodePage, static_cast<unsigned char>(bytes[i])));
    while (i > got && read(1) == 1) ++got;
  } catch (const CException&) {
    // A read error ends the input as the end of the file does; what was read still counts.
  }
  if (got == 0) return -1;

  int n = MultiByteToWideChar(m_nCodePage, 0, bytes, static_cast<int>(got), m_buffer.get(), kBufferChars);
  if (n <= 0) return -1;
  m_nCount = n;
  m_pEnd = m_buffer.get() + n;
  return *m_pCursor;
}

// The end is not remembered: with the buffer empty, each further call tries the archive again.
int CTextScanner::PeekChar() {
  if (m_pCursor < m_pEnd) return *m_pCursor;
  return FillBuffer();
}

int CTextScanner::GetChar() {
  int ch = PeekChar();
  // The end of the input leaves cursor, line and column as they are, so reading past it is
  // harmless.
  if (ch == -1) return -1;
  ++m_pCursor;
  if (ch == '\t') {
    int64_t col = (static_cast<int64_t>(m_nTabWidth) + m_nColumn - 1) / m_nTabWidth * m_nTabWidth;
    m_nColumn = static_cast<int>(std::min<int64_t>(col, INT_MAX));
  } else if (ch == '\n') {
    m_nLine = SaturatingAdd(m_nLine, 1);
    m_nColumn = 1;
  } else {
    m_nColumn = SaturatingAdd(m_nColumn, 1);
  }
  return ch;
}

// A full buffer stops the loop before the terminator is looked for: with size 4, the text "abcd;"
// gives "abc" and leaves "d" as the next character. An empty field returns FALSE just as the end
// of the input does.
BOOL CTextScanner::ReadUntil(WCHAR* buffer, int size, WCHAR terminator) {
  if (!buffer || size <= 0) return FALSE;
  int stored = 0;
  while (stored < size - 1) {
    int ch = GetChar();
    if (ch == -1 || ch == terminator) break;
    buffer[stored++] = static_cast<WCHAR>(ch);
  }
  buffer[stored] = 0;
  return stored > 0;
}

void CTextScanner::SkipSet(LPCWSTR set) {
  while (InSet(set, PeekChar())) SkipChar();
}

BOOL CTextScanner::SkipToSet(LPCWSTR set) {
  for (;;) {
    int ch = PeekChar();
    if (ch == -1) return FALSE;
    if (InSet(set, ch)) return TRUE;
    SkipChar();
  }
}

// 1024 characters fit and the next one fails. The readers have by then taken that character from
// the scanner, so an overlong token cannot be read again.
bool CTextScanner::Store(CStringW& out, int ch) {
  if (out.GetLength() >= kMaxTokenChars) {
    out.Empty();
    return false;
  }
  out.AppendChar(static_cast<WCHAR>(ch));
  return true;
}

BOOL CTextScanner::ReadIdentifier(CStringW& out) {
  out.Empty();
  int ch = PeekChar();
  if (!IsAsciiLetter(ch) && ch != '_') return FALSE;
  while (IsAsciiLetter(ch) || IsDigit(ch) || ch == '_') {
    SkipChar();
    if (!Store(out, ch)) return FALSE;
    ch = PeekChar();
  }
  return TRUE;
}

BOOL CTextScanner::ReadNumber(int& out) {
  bool negative = false;
  int ch = PeekChar();
  if (ch == '+' || ch == '-') {
    negative = ch == '-';
    SkipChar();
    ch = PeekChar();
  }
  // A sign without a digit after it has already been taken at this point.
  if (!IsDigit(ch)) return FALSE;
  int64_t value = 0;
  while (IsDigit(ch)) {
    SkipChar();
    // Stopping at INT_MAX + 1 leaves room for INT_MIN: the digits of -2147483648 reach 2147483648,
    // which negates exactly. The cap also keeps the product within 64 bits however many digits
    // follow.
    value = std::min<int64_t>(value * 10 + (ch - '0'), int64_t(INT_MAX) + 1);
    ch = PeekChar();
  }
  if (negative) value = -value;
  out = static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
  return TRUE;
}

// Whatever character comes first serves as the quote. A text that ends without the closing quote
// still returns TRUE.
BOOL CTextScanner::ReadQuoted(CStringW& out) {
  out.Empty();
  int quote = GetChar();
  if (quote == -1) return FALSE;
  for (;;) {
    int ch = GetChar();
    if (ch == -1 || ch == quote) return TRUE;
    if (!Store(out, ch)) return FALSE;
  }
}

// White space or the end right at the start gives an empty word and TRUE, so a caller that loops
// over words has to skip the white space itself.
BOOL CTextScanner::ReadWord(CStringW& out) {
  out.Empty();
  for (;;) {
    int ch = PeekChar();
    if (ch == -1 || IsWhite(ch)) return TRUE;
    SkipChar();
    if (!Store(out, ch)) return FALSE;
  }
}

// ---------------------------------------------------------------------------------------------
// CIniSection

CStringW MakeIndexedName(LPCWSTR name, int index) {
  // "Key" with index 3 gives "Key3"; a negative index leaves the name as it is.
  CStringW full(name);
  if (index >= 0) {
    WCHAR digits[16];
    _itow(index, digits, 10);
    full += digits;
  }
  return full;
}

CIniSection::CIniSection(LPCWSTR name) : m_strName(name) {}
CIniSection::~CIniSection() = default;

SIniEntry* CIniSection::GetAt(INT_PTR index) const {
  if (index < 0 || index >= GetSize()) return nullptr;
  return m_entries[static_cast<size_t>(index)].get();
}

SIniEntry* CIniSection::AddEntry(LPCWSTR key, LPCWSTR value) {
  auto entry = std::make_unique<SIniEntry>();
  entry->strKey = key;
  entry->strValue = value;
  // Each entry has its own allocation, so pointers handed out earlier stay valid when the vector
  // grows.
  m_entries.push_back(std::move(entry));
  return m_entries.back().get();
}

SIniEntry* CIniSection::FindEntry(LPCWSTR key, int index) const {
  if (!key) return nullptr;
  CStringW name = MakeIndexedName(key, index);
  // Duplicate keys are all kept in the list, but the first in file order hides the later ones from
  // every lookup by name.
  for (const auto& entry : m_entries)
    if (QvCompareNoCase(entry->strKey, name) == 0) return entry.get();
  return nullptr;
}

BOOL CIniSection::GetString(LPCWSTR key, CStringW& out, int index) const {
  const SIniEntry* entry = FindEntry(key, index);
  if (!entry) {
    out.Empty();
    return FALSE;
  }
  out = entry->strValue;
  return TRUE;
}

BOOL CIniSection::GetStringBuf(LPCWSTR key, WCHAR* buffer, int size, int index) const {
  const SIniEntry* entry = FindEntry(key, index);
  // Without a usable buffer the call still tells whether the key exists. TRUE does not mean the
  // value fitted, since a cut one returns TRUE as well.
  if (!buffer || size <= 0) return entry != nullptr;
  lstrcpynW(buffer, entry ? entry->strValue.GetString() : u"", size);
  return entry != nullptr;
}

// The typed getters all convert through here. Text without digits gives 0 and TRUE, so FALSE means
// only that the key is missing.
BOOL CIniSection::GetNumber(LPCWSTR key, LONG& out, int index) const {
  const SIniEntry* entry = FindEntry(key, index);
  if (!entry) return FALSE;
  out = wcstol(entry->strValue, nullptr, 10);
  return TRUE;
}

BOOL CIniSection::GetBool(LPCWSTR key, BYTE& out, int index) const {
  LONG v;
  if (!GetNumber(key, v, index)) return FALSE;
  // This keeps the low byte and is no truth test: 256 gives 0 and -1 gives 255.
  out = static_cast<BYTE>(static_cast<DWORD>(v) & 0xFF);
  return TRUE;
}

BOOL CIniSection::GetShort(LPCWSTR key, short& out, int index) const {
  LONG v;
  if (!GetNumber(key, v, index)) return FALSE;
  // Only the low 16 bits survive, so 40000 (0x9C40) comes out as -25536.
  out = static_cast<short>(static_cast<WORD>(static_cast<DWORD>(v) & 0xFFFF));
  return TRUE;
}

BOOL CIniSection::GetInt(LPCWSTR key, int& out, int index) const {
  LONG v;
  if (!GetNumber(key, v, index)) return FALSE;
  out = v;
  return TRUE;
}

BOOL CIniSection::GetUInt(LPCWSTR key, UINT& out, int index) const {
  LONG v;
  if (!GetNumber(key, v, index)) return FALSE;
  out = static_cast<UINT>(v);
  return TRUE;
}

BOOL CIniSection::GetDWord(LPCWSTR key, DWORD& out, int index) const {
  LONG v;
  if (!GetNumber(key, v, index)) return FALSE;
  out = static_cast<DWORD>(v);
  return TRUE;
}

// ---------------------------------------------------------------------------------------------
// CFastIniFile

CFastIniFile::CFastIniFile() = default;
CFastIniFile::~CFastIniFile() = default;

CIniSection* CFastIniFile::GetAt(INT_PTR index) const {
  if (index < 0 || index >= GetSize()) return nullptr;
  return m_sections[static_cast<size_t>(index)].get();
}

CIniSection* CFastIniFile::AddSection(LPCWSTR name) {
  m_sections.push_back(std::make_unique<CIniSection>(name));
  return m_sections.back().get();
}

CIniSection* CFastIniFile::FindSection(LPCWSTR name, int index) const {
  if (!name) return nullptr;
  CStringW full = MakeIndexedName(name, index);
  for (const auto& section : m_sections)
    if (QvCompareNoCase(section->GetName(), full) == 0) return section.get();
  return nullptr;
}

// The text "[ Main ]", then "A = b", gives section "Main" with key "A" and value " b": blanks
// around the section name and after the key go, those of the value stay. Sections are appended, so
// parsing a second text into the same object adds to the first.
BOOL CFastIniFile::Parse(CTextScanner& scanner) {
  enum class State { LineStart, Comment, Section, Key, Value };
  State state = State::LineStart;
  std::u16string work;
  std::u16string key;
  auto store = [&](int ch) {
    // Characters beyond the limit are dropped while scanning goes on, so an overlong name or value
    // does not disturb the lines after it.
    if (work.size() < kWorkChars - 1) work.push_back(static_cast<char16_t>(ch));
  };
  auto isBlank = [](int ch) { return ch == ' ' || ch == '\t' || ch == '\r'; };
  auto dropTrailingBlanks = [&] {
    while (!work.empty() && isBlank(work.back())) work.pop_back();
  };
  auto addEntry = [&] {
    // With no section yet, back() on the empty vector would be undefined.
    if (m_sections.empty()) AfxThrowInvalidArgException();
    m_sections.back()->AddEntry(reinterpret_cast<LPCWSTR>(key.c_str()), reinterpret_cast<LPCWSTR>(work.c_str()));
  };

  for (;;) {
    const int ch = scanner.GetChar();
    const bool end = ch == -1 || ch == 0;
    switch (state) {
      case State::LineStart:
        if (end) return TRUE;
        if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n') break;
        work.clear();
        if (ch == ';') {
          state = State::Comment;
        } else if (ch == '[') {
          state = State::Section;
        } else {
          store(ch);
          state = State::Key;
        }
        break;
      case State::Comment:
        if (end) return TRUE;
        if (ch == '\n') state = State::LineStart;
        break;
      case State::Section:
        if (end) return TRUE;
        if (ch == ']') {
          dropTrailingBlanks();
          AddSection(reinterpret_cast<LPCWSTR>(work.c_str()));
          state = State::Comment;  // the rest of the header line is ignored
        } else if (ch == '\n') {
          state = State::LineStart;
        } else if (!isBlank(ch) || !work.empty()) {
          // Blanks are stored only once the name has begun, which strips the leading ones; the
          // trailing ones go at the bracket.
          store(ch);
        }
        break;
      case State::Key:
        if (end) return TRUE;
        if (ch == '=') {
          dropTrailingBlanks();
          key = work;
          work.clear();
          state = State::Value;
        } else if (ch == '\n') {
          state = State::LineStart;
        } else {
          store(ch);
        }
        break;
      case State::Value:
        // The end of the text completes a value, so a last line without a newline still counts,
        // whereas an unfinished key or header is lost.
        if (end || ch == '\n') {
          addEntry();
          if (end) return TRUE;
          state = State::LineStart;
        } else if (ch != '\r') {
          store(ch);
        }
        break;
    }
  }
}

DWORD CFastIniFile::ComputeChecksum() const {
  DWORD sum = 0;
  auto fold = [&sum](const CStringW& text) {
    for (int i = 0; i < text.GetLength(); ++i) {
      const WCHAR c = text[i];
      // The sum rotates left by one bit before each byte, low byte first, so order matters and a
      // zero byte still changes the result. "A" (0x0041) gives 0x41 and then 0x82.
      for (BYTE b : {static_cast<BYTE>(c & 0xFF), static_cast<BYTE>(c >> 8)}) sum = ((sum << 1) | (sum >> 31)) ^ b;
    }
  };
  for (const auto& section : m_sections) {
    fold(section->GetName());
    for (INT_PTR i = 0; i < section->GetSize(); ++i) {
      fold(section->GetAt(i)->strKey);
      fold(section->GetAt(i)->strValue);
    }
  }
  return sum;
}

DWORD CFastIniFile::ReadChecksumLine(CTextScanner& scanner) {
  static const char16_t kPrefix[] = u";;Checksum=";
  constexpr int kPrefixChars = 11;
  constexpr int kLineChars = 19;
  WCHAR line[kLineChars];
  int n = 0;
  while (n < kLineChars) {
    int ch = scanner.GetChar();
    if (ch == -1) break;
    line[n++] = static_cast<WCHAR>(ch);
  }
  // The 19 characters are the 11 of the prefix and exactly eight hexadecimal digits; a shorter
  // text gives 0. A stored checksum of zero therefore looks the same as none.
  if (n < kLineChars || std::memcmp(line, kPrefix, kPrefixChars * sizeof(WCHAR)) != 0) return 0;
  DWORD value = 0;
  for (int i = kPrefixChars; i < kLineChars; ++i) {
    const WCHAR c = line[i];
    int digit;
    if (c >= u'0' && c <= u'9') digit = c - u'0';
    else if (c >= u'a' && c <= u'f') digit = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F') digit = c - u'A' + 10;
    else return 0;
    value = (value << 4) | static_cast<DWORD>(digit);
  }
  return value;
}

BOOL ParseIniFile(CFastIniFile& ini, CFile& file) {
  try {
    CArchive ar(&file, CArchive::load, 4096);
    CTextScanner scanner(&ar);
    ini.Parse(scanner);
  } catch (const CMemoryException&) {
    throw;
  } catch (const CException&) {
    // Sections and entries added before the error stay in ini.
    return FALSE;
  }
  return TRUE;
}

BOOL ParseIniResource(CFastIniFile& ini, LPCWSTR type, LPCWSTR name, HINSTANCE module) {
  try {
    CResFile file;
    if (!file.Open(type, name, module)) return FALSE;
    return ParseIniFile(ini, file);
  } catch (const CMemoryException&) {
    throw;
  } catch (const CException&) {
    return FALSE;
  }
}
