// Tailor codes: the collection of the device class's named command groups with their on/off
// choices and a profile name, its stream form (printer-data value "TailorCodes"), the profile
// files (".pcf") beside the driver, and the list of the profile files of one model.
//
// Stream (framework archive): u32 count, then per code its name (archive string) and its
// enabled flag (u32, 1 or 0).
// Profile file: archive string "qvDriver Tailor Code File", 6 bytes of model id (the device code
// with its last two bytes "_"), archive string profile name, then the stream.
#pragma once

#include "driver/PrnObjects.h"
#include "platform/Win.h"

// The header text of a profile file.
extern const WCHAR kTailorCodeFileHeader[];
// The file pattern of profile files.
extern const WCHAR kTailorCodeFilePattern[];

// Bounds of what is read from outside: the codes a stream may list, the bytes of a profile file
// and the profile files a folder's list takes.
inline constexpr int kMaxTailorCodes = 4096;
inline constexpr ULONGLONG kMaxTailorCodeFileBytes = 1024 * 1024;
inline constexpr int kMaxProfileFiles = 1000;

class CPrnTailorCodes : public CTypedPrnObjectArray<SPrnTailorCode> {
  DECLARE_DYNAMIC(CPrnTailorCodes)

 public:
  CPrnTailorCodes() : CTypedPrnObjectArray(u"TailorCodes") {}
  CPrnTailorCodes(const CPrnTailorCodes&) = default;
  // Records, saved flag and profile name.
  CPrnTailorCodes& operator=(const CPrnTailorCodes& other);

  // Storing writes the stream. Loading reads the pairs and sets the enabled flag of the first
  // code whose name equals the read one ignoring case; it never adds or removes codes, and the
  // flags set before a damaged part stay set.
  void Serialize(CArchive& ar) override;
  // The records hold pointers: they never come from stored bytes (always 0, nothing added).
  BOOL FromBlob(const BYTE* blob, size_t size) override;
  // A profile file. Storing writes the header, the six bytes of modelId, the profile name and
  // the stream. Loading refuses another header (CArchiveException::genericException with the
  // archive's file name), then reads the model id into modelId, the profile name and the stream.
  virtual void SerializeFile(CArchive& ar, char modelId[6]);

  CStringW strProfileName;
};

// TRUE when each of the six bytes of the stored id equals the device code's byte at the same
// place or is '_'.
BOOL MatchModelId(const char devType[6], const char storedId[6]);

// The model id that a device writes into its profile files: its code with bytes 5 and 6 '_'.
void MakeProfileModelId(const char devType[6], char modelId[6]);

struct SPrnObjectFile {
  CStringW strPath;
  CStringW strProfileName;
};

// The profile files of one model found beside the driver.
class CPrnObjectFiles : public CArray<SPrnObjectFile, const SPrnObjectFile&> {
  DECLARE_DYNAMIC(CPrnObjectFiles)

 public:
  CPrnObjectFiles(const char modelId[6], LPCWSTR headerText, LPCWSTR filePattern);

  // Fills the list from the files of the module's folder that match the pattern: at most
  // kMaxProfileFiles, each of at most kMaxTailorCodeFileBytes.
  virtual void Scan();
  // 0 when a listed profile has that name (ignoring case), -1 otherwise.
  virtual int FindByName(LPCWSTR name);
  // The format of the string resource with 0, 1, 2, ... until the result is no listed
  // profile's name. FALSE (name empty) when the resource is missing or its format takes
  // anything but one integer, or (name holding the first result) when every tried result is
  // taken; at most as many numbers are tried as there are profiles, plus one.
  virtual BOOL MakeUniqueName(CStringW& name, UINT formatId);

  // The same over a folder given (with or without its trailing '\') and over a format given.
  void ScanFolder(const CStringW& folder);
  BOOL MakeUniqueNameFrom(CStringW& name, LPCWSTR format);

  char ModelId[6];
  CStringW strHeader;
  CStringW strPattern;
};
