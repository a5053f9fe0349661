// The list of TrueType fonts a printer already holds, kept between jobs in the file
// "DownloadedFonts.dat" of the printer's data folder: u32 version (1), u32 count, then per entry
// a u32 length and that many UTF-16 code units. The file is shared between processes: readers
// admit other readers, a writer admits nobody; an open that meets a sharing or lock violation is
// tried again every 30 ms for up to one second.
#pragma once

#include <span>
#include <vector>

#include "platform/Win.h"

// One font the printer holds: a name of at most 99 characters, always terminated.
struct SPrnDownloadedFont {
  WCHAR szName[100];

  // Writes or reads the entry through the archive: a u32 length, then the name's code units (a
  // read keeps the first 99 of them up to the first NUL and consumes the rest). FALSE when the
  // archive raised an error; the version is the list's and changes nothing.
  BOOL Serialize(CArchive& ar, DWORD version);
};
static_assert(sizeof(SPrnDownloadedFont) == 200);

using CDownloadedFontList = std::vector<SPrnDownloadedFont>;

// Writes (version 1) or reads the version, count and entries of the list through the archive;
// FALSE when the archive raised an error. A read keeps the entries read before the error (the
// entry being read keeps the characters read, the rest of the count stay empty), and takes a
// count no larger than the archive's file can still hold (four bytes at least an entry).
BOOL SerializeDownloadedFonts(CDownloadedFontList& list, CArchive& ar);

// The entry of a name (cut to 99 characters).
SPrnDownloadedFont MakeDownloadedFont(const char16_t* name, size_t length);

// The file's bytes of a list, and the list of a file's bytes, through SerializeDownloadedFonts;
// parsing answers FALSE for bytes that end before the list does.
std::vector<BYTE> EncodeDownloadedFonts(const CDownloadedFontList& list);
BOOL ParseDownloadedFonts(std::span<const BYTE> bytes, CDownloadedFontList& list);

// Empties the list, then fills it from the file; TRUE when the file (8 to 999,999 bytes) was read
// whole. An empty path reads nothing.
BOOL LoadDownloadedFonts(CDownloadedFontList& list, LPCWSTR path);
// Writes the list to the file (made anew) and opens its access to every user; TRUE when it was
// written.
BOOL SaveDownloadedFonts(const CDownloadedFontList& list, LPCWSTR path);
// Adds names to the file's list under one exclusive open: the file is read, the names it does
// not hold yet (compared ignoring case) are appended, and it is rewritten, so that two
// processes adding fonts at once lose none. The list becomes the file's new list. TRUE when
// the file was written.
BOOL AddDownloadedFonts(CDownloadedFontList& list, LPCWSTR path, const CDownloadedFontList& names);
