// Any bytes as an INI text of the driver's dialect (ANSI or UTF-8): the parse never reads or
// writes outside its buffers, keeps every name, key and value within 1023 characters, and every
// lookup and getter answers for what it found. The first byte picks the code page and the
// archive buffer size, so that block ends fall everywhere.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "util/FastIniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const UINT codePage = (data[0] & 1) ? CP_UTF8 : 0;
  const int bufferSize = 16 + (data[0] >> 1) * 64;
  std::vector<BYTE> bytes(data + 1, data + size);
  CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
  CArchive ar(&file, CArchive::load, bufferSize);
  CTextScanner scanner(&ar);
  scanner.SetCodePage(codePage);
  CFastIniFile ini;
  try {
    ini.Parse(scanner);
  } catch (CInvalidArgException&) {
  }
  for (INT_PTR s = 0; s < ini.GetSize(); ++s) {
    const CIniSection* section = ini.GetAt(s);
    if (section->GetName().GetLength() > 1023) abort();
    if (ini.FindSection(section->GetName()) == nullptr) abort();
    for (INT_PTR e = 0; e < section->GetSize(); ++e) {
      const SIniEntry* entry = section->GetAt(e);
      if (entry->strKey.GetLength() > 1023 || entry->strValue.GetLength() > 1023) abort();
      if (section->FindEntry(entry->strKey) == nullptr) abort();
      // The first entry of that key gives the value; it is cut to the buffer with its NUL.
      const SIniEntry* found = section->FindEntry(entry->strKey);
      WCHAR small[4];
      if (!section->GetStringBuf(entry->strKey, small, 4)) abort();
      if (CStringW(small) != found->strValue.Left(3)) abort();
      int i = 0;
      BYTE b = 0;
      short sh = 0;
      if (!section->GetInt(entry->strKey, i) || !section->GetBool(entry->strKey, b) || !section->GetShort(entry->strKey, sh))
        abort();
    }
  }
  ini.ComputeChecksum();

  // The token readers over the same bytes.
  CMemFile again(bytes.data(), static_cast<UINT>(bytes.size()));
  CArchive ar2(&again, CArchive::load, bufferSize);
  CTextScanner tokens(&ar2);
  tokens.SetCodePage(codePage);
  CFastIniFile::ReadChecksumLine(tokens);
  for (int round = 0; round < 64 && tokens.PeekChar() != -1; ++round) {
    CStringW text;
    int n = 0;
    WCHAR buf[8];
    switch (round % 6) {
      case 0: tokens.ReadIdentifier(text); break;
      case 1: tokens.ReadNumber(n); break;
      case 2: tokens.ReadQuoted(text); break;
      case 3: tokens.ReadWord(text); break;
      case 4: tokens.ReadUntil(buf, 8, u'\n'); break;
      case 5: tokens.SkipSet(u" \t\r\n"); tokens.SkipToSet(u"[="); break;
    }
    if (text.GetLength() > CTextScanner::kMaxTokenChars) abort();
    tokens.SkipChar();
  }
  return 0;
}
