// CFileName: the path type of the system, a wide string that knows its drive, directory, name
// and extension parts, rebuilds itself with one part replaced, tests whether it exists, and is
// filled from the Windows folders and the temporary-file service.
//
// Parts (while the held lengths are not fixed): the drive runs through the first ':', the
// directory from there through the last '\', the name from there to the last '.' of the name,
// the extension from that '.' to the end. The four parts always make up the whole text. A text
// whose first ':' comes after its last '\' (a name holding a ':', as in "\dir\a:b") has no drive.
#pragma once

#include "platform/text/String.h"
#include "platform/types/WinTypes.h"

class CFileName : public CStringW {
 public:
  CFileName() = default;
  CFileName(LPCWSTR text) : CStringW(text) {}
  CFileName(LPCSTR ansi) : CStringW(ansi) {}
  CFileName(LPCWSTR text, int count) : CStringW(text, count) {}
  CFileName(WCHAR ch, int repeat = 1) : CStringW(ch, repeat) {}
  CFileName(const CStringW& text) : CStringW(text) {}
  // A copy carries the held part lengths when the source has them fixed.
  CFileName(const CFileName& other);
  CFileName& operator=(const CFileName& other);
  // Assigning text clears the held lengths.
  CFileName& operator=(const CStringW& text);
  CFileName& operator=(LPCWSTR text);
  CFileName& operator=(LPCSTR ansi);
  CFileName& operator=(WCHAR ch);

  // Parts.
  CStringW GetDrive() const;
  CStringW GetDir(BOOL dropTrailingSeparator = FALSE) const;
  CStringW GetName() const;
  CStringW GetExt() const;
  CStringW GetDriveDir() const;
  CStringW GetFileName() const;

  // Replacing one part, the new text exactly as given (no separator or dot is added).
  void SetDrive(LPCWSTR drive);
  void SetDir(LPCWSTR dir);
  void SetName(LPCWSTR name);
  void SetExt(LPCWSTR ext);
  void SetFileName(LPCWSTR fileName);  // name and extension together

  BOOL HasDrive() const;
  BOOL HasDir() const;
  BOOL HasName() const;
  BOOL HasExt() const;
  BOOL IsDirOnly() const;
  BOOL IsDriveOnly() const;
  BOOL HasNameAndExt() const;

  // Directory components, each with its trailing '\' ("\a\b\" has "\", "a\" and "b\").
  CStringW GetDirComponent(int index) const;
  void SetDirComponent(LPCWSTR text, int index);

  // Fixes the four part lengths by the part rule; they hold until the next assignment of text.
  CFileName& FixParts();
  BOOL IsFixed() const { return m_bPartsValid != 0; }

  // Whether the path names something on disk: a drive alone asks for that drive's current
  // directory, a root directory exists without asking, another directory is asked for without
  // its trailing '\', a path with name and extension is asked for as it is; anything else
  // (a name without extension among them) is FALSE.
  BOOL Exists() const;
  // Whether the path names a file on disk that opens for reading: a directory, a pipe or a
  // device is not one, and asking never waits on a pipe's other end.
  BOOL IsReadableFile() const;
  // Why it is not: ERROR_SUCCESS for a readable regular file; ERROR_FILE_NOT_FOUND or
  // ERROR_PATH_NOT_FOUND when nothing is there, ERROR_DIRECTORY for a folder,
  // ERROR_CANT_ACCESS_FILE for a pipe, a device or a socket, else the error of opening it.
  DWORD ReadableFileError() const;
  // The writing twin: ERROR_SUCCESS when the path names a regular file that opens for writing,
  // or nothing yet; otherwise the reason as above (ERROR_ACCESS_DENIED for a read-only file).
  // Opening never waits on a pipe's other end and changes nothing in the file.
  DWORD WritableFileError() const;
  // Writes the bytes to a new file in the path's folder and puts it in the path's place in one
  // step, so that the file there is never cut short or removed: a failure leaves it as it was and
  // the new file gone. Refused, with WritableFileError's reason, for a path that names no regular
  // file. FALSE with the last error on failure.
  BOOL WriteReplacing(const void* bytes, size_t size) const;

  // Class-level queries; an empty path when the platform reports failure.
  static CFileName GetCurrentDir();  // with a trailing '\'
  static CFileName GetWindowsDir();  // with a '\' appended
  static CFileName GetSystemDir();   // with a '\' appended
  static CFileName GetTempPath();    // as the platform gives it (with a trailing '\')
  // Asks for a temporary file name with the prefix in the folder; unique in: the number to use
  // (0: a new file is made under a new number), out: the number used (0 on failure).
  static CFileName GetTempFileName(LPCWSTR folder, LPCWSTR prefix, int& unique);
  // Makes a new empty temporary file in the temporary folder and returns its full path.
  static CFileName GetTempFileName(LPCWSTR prefix);
  // The full path of a loaded module (util/FileNameSystem.cpp).
  static CFileName GetModuleFileName(HMODULE module);
  // The local printer-driver folder of the current environment (util/FileNameSystem.cpp).
  static CFileName GetPrinterDriverDir();

 private:
  struct Parts {
    int drive, dir, name, ext;
  };
  Parts GetParts() const;
  void Assign(const CStringW& text);

  int m_nDriveLen = 0;
  int m_nDirLen = 0;
  int m_nNameLen = 0;
  int m_nExtLen = 0;
  int m_bPartsValid = 0;
};
