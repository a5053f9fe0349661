// The driver's own INI text reader: CTextScanner turns the bytes behind a loading archive into
// wide characters (in the ANSI code page) with line and column tracking, CFastIniFile parses
// the whole text once into CIniSection objects of SIniEntry key/value pairs, and the lookups
// find sections and keys by name (ignoring case), optionally with a decimal index appended.
//
// The dialect: leading blanks (space, tab, CR) of a line are skipped; ';' first on a line
// starts a comment line; "[name]" starts a section (the name without its surrounding blanks;
// the rest of the line is ignored); "key=value" adds an entry to the last section: the key
// without trailing blanks, the value everything after the first '=' with every CR removed.
// There are no trailing comments, quotes, escapes or continuations. A line without '=' and a
// header without ']' are dropped; a NUL ends the text. An entry before the first section is a
// format error (CInvalidArgException). Names, keys and values keep at most 1023 characters;
// longer ones are cut there.
#pragma once

#include <memory>
#include <vector>

#include "platform/Win.h"

// Reads characters from the file behind a loading archive, block by block.
class CTextScanner {
 public:
  // Characters of one decoded block (a block of 2048 bytes, completed by the bytes of a
  // character that runs past its end, gives at most this many).
  static constexpr int kBufferChars = 2048 + 4;
  static constexpr int kBlockBytes = 2048;
  // The longest text the string readers store.
  static constexpr int kMaxTokenChars = 1024;

  CTextScanner();
  explicit CTextScanner(CArchive* archive);
  ~CTextScanner() = default;
  CTextScanner(const CTextScanner&) = delete;
  CTextScanner& operator=(const CTextScanner&) = delete;

  // Binds the scanner to the archive (not owned) and starts over at line 1, column 1.
  BOOL Attach(CArchive* archive);
  // The code page of the bytes; 0 is the system's ANSI code page. CP_UTF8 is understood too.
  void SetCodePage(UINT codePage) { m_nCodePage = codePage; }
  UINT GetCodePage() const { return m_nCodePage; }

  // The next character, -1 at the end of the input.
  int PeekChar();
  // Takes the next character (-1 at the end) and moves the line and column on.
  int GetChar();
  void SkipChar() { GetChar(); }
  // Reads and decodes the next block; its first character (not taken) or -1.
  int FillBuffer();

  int GetLine() const { return m_nLine; }
  int GetColumn() const { return m_nColumn; }
  // Characters taken from the blocks before the present one.
  int GetConsumed() const { return m_nConsumed; }

  // Token readers.
  // Takes characters until the terminator (taken, not stored), the end, or size - 1 stored;
  // stores a NUL; TRUE when at least one character was stored.
  BOOL ReadUntil(WCHAR* buffer, int size, WCHAR terminator);
  // Takes characters while the next one is in the set.
  void SkipSet(LPCWSTR set);
  // Takes characters until the next one is in the set (TRUE) or the input ends (FALSE).
  BOOL SkipToSet(LPCWSTR set);
  // A letter or '_', then letters, digits and '_'; FALSE when the next character cannot start one.
  BOOL ReadIdentifier(CStringW& out);
  // An optional sign and decimal digits; FALSE when no digit follows the sign. Values beyond
  // the 32-bit range stop at its limits.
  BOOL ReadNumber(int& out);
  // The first character is the quote; characters up to the next quote (taken, not stored) or
  // the end.
  BOOL ReadQuoted(CStringW& out);
  // Characters up to the next white-space character (not taken) or the end.
  BOOL ReadWord(CStringW& out);

 private:
  // Appends a character to a string reader's result; FALSE (result emptied) past the limit.
  static bool Store(CStringW& out, int ch);

  CArchive* m_pArchive = nullptr;
  int m_nTabWidth = 4;
  std::unique_ptr<WCHAR[]> m_buffer;
  int m_nLine = 1;
  int m_nColumn = 1;
  int m_nConsumed = 0;
  int m_nCount = 0;
  const WCHAR* m_pCursor = nullptr;
  const WCHAR* m_pEnd = nullptr;
  UINT m_nCodePage = 0;
};

// One key/value pair of a section.
struct SIniEntry {
  CStringW strKey;
  CStringW strValue;
};

// One section: its name and its entries in file order (owned).
class CIniSection : public CObject {
  DECLARE_DYNAMIC(CIniSection)

 public:
  explicit CIniSection(LPCWSTR name = u"");
  ~CIniSection() override;
  CIniSection(const CIniSection&) = delete;
  CIniSection& operator=(const CIniSection&) = delete;

  const CStringW& GetName() const { return m_strName; }
  INT_PTR GetSize() const { return static_cast<INT_PTR>(m_entries.size()); }
  INT_PTR GetCount() const { return GetSize(); }
  // Entry index (0 <= index < GetSize()); null outside.
  SIniEntry* GetAt(INT_PTR index) const;
  SIniEntry* operator[](INT_PTR index) const { return GetAt(index); }
  SIniEntry* AddEntry(LPCWSTR key, LPCWSTR value);

  // The first entry whose key equals key (with index >= 0: key followed by the index in
  // decimal), ignoring case; null when none.
  SIniEntry* FindEntry(LPCWSTR key, int index = -1) const;
  // The value; missing: the string is emptied, FALSE.
  BOOL GetString(LPCWSTR key, CStringW& out, int index = -1) const;
  // The value cut to fit the buffer (size in characters, with its NUL); missing: "" and FALSE.
  // A buffer of size 0 or less is not written.
  BOOL GetStringBuf(LPCWSTR key, WCHAR* buffer, int size, int index = -1) const;
  // The value as a signed decimal number (leading white space, an optional sign, digits up to
  // the first other character, 0 when there are none, the nearest 32-bit limit on overflow),
  // stored into the out value's width; missing: out unchanged, FALSE.
  BOOL GetBool(LPCWSTR key, BYTE& out, int index = -1) const;
  BOOL GetShort(LPCWSTR key, short& out, int index = -1) const;
  BOOL GetInt(LPCWSTR key, int& out, int index = -1) const;
  BOOL GetUInt(LPCWSTR key, UINT& out, int index = -1) const;
  BOOL GetDWord(LPCWSTR key, DWORD& out, int index = -1) const;

 private:
  BOOL GetNumber(LPCWSTR key, LONG& out, int index) const;

  CStringW m_strName;
  std::vector<std::unique_ptr<SIniEntry>> m_entries;
};

// The sections of one INI text in file order (owned). Filled by one Parse, read only afterwards.
class CFastIniFile : public CObject {
  DECLARE_DYNAMIC(CFastIniFile)

 public:
  CFastIniFile();
  ~CFastIniFile() override;
  CFastIniFile(const CFastIniFile&) = delete;
  CFastIniFile& operator=(const CFastIniFile&) = delete;

  // Appends the sections and entries of the whole text; TRUE. A key line before the first
  // section raises CInvalidArgException (the sections read so far stay).
  BOOL Parse(CTextScanner& scanner);

  INT_PTR GetSize() const { return static_cast<INT_PTR>(m_sections.size()); }
  INT_PTR GetCount() const { return GetSize(); }
  CIniSection* GetAt(INT_PTR index) const;
  CIniSection* operator[](INT_PTR index) const { return GetAt(index); }
  CIniSection* AddSection(LPCWSTR name);

  // The first section whose name equals name (with index >= 0: followed by the index in
  // decimal), ignoring case; null when none.
  CIniSection* FindSection(LPCWSTR name, int index = -1) const;

  // A fold of every section name, key and value in file order into 32 bits.
  DWORD ComputeChecksum() const;
  // Takes the first 19 characters of the scanner's text; the hexadecimal number after
  // ";;Checksum=" when the text begins so, else 0.
  static DWORD ReadChecksumLine(CTextScanner& scanner);

 private:
  std::vector<std::unique_ptr<CIniSection>> m_sections;
};

// The name an indexed lookup compares: name followed by the index in decimal (index >= 0).
CStringW MakeIndexedName(LPCWSTR name, int index);

// Appends the INI text of a whole file (read through an archive with a 4096-byte buffer) to ini;
// FALSE when the file or the text raised an error (memory exhaustion is raised on).
BOOL ParseIniFile(CFastIniFile& ini, CFile& file);
// The same for a module resource; FALSE also when the module has no such resource.
BOOL ParseIniResource(CFastIniFile& ini, LPCWSTR type, LPCWSTR name, HINSTANCE module);
