// Profile helpers over the platform's private-profile functions.
#include "util/ProfileHelpers.h"

#include "platform/files/Profile.h"

namespace {

// The count includes the terminating null, so a value longer than 1023 characters comes back cut
// to its first 1023.
constexpr DWORD kValueChars = 1024;

// Replaces only a null name; an empty one is passed on as it is.
LPCWSTR OrWinIni(LPCWSTR file) { return file ? file : u"Win.ini"; }

// The prefix "Item" with index 3 gives "Item3", and a null prefix gives just "3". Nothing is
// padded, so a negative index keeps its sign, as in "Item-1".
CStringW NumberedKey(LPCWSTR prefix, int index) {
  CStringW key;
  key.Format(u"%s%i", prefix ? prefix : u"", index);
  return key;
}

// Takes the file exactly as given, so callers that want the "Win.ini" default must apply OrWinIni
// first. A null default becomes an empty string, which is then the result for a missing key.
CStringW ReadString(LPCWSTR file, LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue) {
  WCHAR buffer[kValueChars];
  GetPrivateProfileStringW(section, key, defaultValue ? defaultValue : u"", buffer, kValueChars, file);
  return CStringW(buffer);
}

}  // namespace

// The platform hands the number back unsigned; the cast restores the sign, so 4294967291 becomes
// -5 again.
int CtlGetProfileInt(int defaultValue, LPCWSTR key, LPCWSTR section, LPCWSTR file) {
  return static_cast<int>(GetPrivateProfileIntW(section, key, defaultValue, OrWinIni(file)));
}

CStringW CtlGetProfileString(LPCWSTR defaultValue, LPCWSTR key, LPCWSTR section, LPCWSTR file) {
  return ReadString(OrWinIni(file), section, key, defaultValue);
}

// The size counts characters with the terminating null, not bytes; the returned count leaves the
// null out.
DWORD CtlGetProfileStringBuf(LPWSTR buffer, DWORD size, LPCWSTR defaultValue, LPCWSTR key, LPCWSTR section,
                             LPCWSTR file) {
  return GetPrivateProfileStringW(section, key, defaultValue ? defaultValue : u"", buffer, size, OrWinIni(file));
}

BOOL CtlWriteProfileInt(int value, LPCWSTR key, LPCWSTR section, LPCWSTR file) {
  // The longest value, "-2147483648", needs 12 characters with its terminating null, so 32 is
  // ample.
  WCHAR text[32];
  _itow_s(value, text, 32, 10);
  return WritePrivateProfileStringW(section, key, text, OrWinIni(file));
}

// A null text is passed through, and the platform then removes the key instead of storing an empty
// value.
BOOL CtlWriteProfileString(LPCWSTR text, LPCWSTR key, LPCWSTR section, LPCWSTR file) {
  return WritePrivateProfileStringW(section, key, text, OrWinIni(file));
}

// The temporary key string lives until the whole call has returned, so the pointer taken from it
// stays valid throughout.
int CtlGetProfileIntAt(int defaultValue, LPCWSTR keyPrefix, int index, LPCWSTR section, LPCWSTR file) {
  return CtlGetProfileInt(defaultValue, NumberedKey(keyPrefix, index), section, file);
}

CStringW CtlGetProfileStringAt(LPCWSTR defaultValue, LPCWSTR keyPrefix, int index, LPCWSTR section, LPCWSTR file) {
  return CtlGetProfileString(defaultValue, NumberedKey(keyPrefix, index), section, file);
}

DWORD CtlGetProfileStringBufAt(LPWSTR buffer, DWORD size, LPCWSTR defaultValue, LPCWSTR keyPrefix, int index,
                               LPCWSTR section, LPCWSTR file) {
  return CtlGetProfileStringBuf(buffer, size, defaultValue, NumberedKey(keyPrefix, index), section, file);
}

BOOL CtlWriteProfileIntAt(int value, LPCWSTR keyPrefix, int index, LPCWSTR section, LPCWSTR file) {
  return CtlWriteProfileInt(value, NumberedKey(keyPrefix, index), section, file);
}

BOOL CtlWriteProfileStringAt(LPCWSTR text, LPCWSTR keyPrefix, int index, LPCWSTR section, LPCWSTR file) {
  return CtlWriteProfileString(text, NumberedKey(keyPrefix, index), section, file);
}

CStringW CtlReadIniString(LPCWSTR file, LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue) {
  return ReadString(file, section, key, defaultValue);
}

// The default travels as text through the same conversion as a stored value. A key that exists
// without leading digits therefore gives 0, not the default, while "12abc" gives 12.
int CtlReadIniInt(LPCWSTR file, LPCWSTR section, LPCWSTR key, int defaultValue) {
  CStringW def;
  def.Format(u"%i", defaultValue);
  CStringW text = CtlReadIniString(file, section, key, def);
  // Blanks, an optional sign and the digits; the platform's conversion skips only white space
  // before the sign, which covers the blanks.
  return static_cast<int>(wcstol(text, nullptr, 10));
}

BOOL CtlWriteIniString(LPCWSTR file, LPCWSTR section, LPCWSTR key, LPCWSTR text) {
  return WritePrivateProfileStringW(section, key, text, file);
}

BOOL CtlWriteIniInt(LPCWSTR file, LPCWSTR section, LPCWSTR key, int value) {
  CStringW text;
  text.Format(u"%i", value);
  return WritePrivateProfileStringW(section, key, text, file);
}

// A null text is compared as an empty string, so it finds the first empty element.
INT_PTR CtlFindString(const CStringArray& array, LPCWSTR text) {
  for (INT_PTR i = 0; i < array.GetSize(); ++i)
    if (array[i] == (text ? text : u"")) return i;
  return -1;
}

INT_PTR CtlFindStringNoCase(const CStringArray& array, LPCWSTR text) {
  for (INT_PTR i = 0; i < array.GetSize(); ++i)
    if (QvCompareNoCase(array[i], text ? text : u"") == 0) return i;
  return -1;
}
