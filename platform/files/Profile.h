// The platform's profile (INI) file functions: sections of key=value lines in ANSI or UTF-16
// text files, looked up ignoring case, with the platform's buffer protocols and results.
//
// Files: a name without a folder ('\' or '/') lies in the Windows folder; a null name is
// "win.ini" there. A file that begins with the UTF-16 byte-order mark (either byte order) is
// UTF-16, one with the UTF-8 mark UTF-8, any other the ANSI code page; writes keep the file's
// form, and a file that a write creates is ANSI. Lines end in CR LF, LF or CR; writes end every
// line with CR LF and keep every line they do not change.
//
// Lines: blanks (space, tab) around section names, keys and values do not count; a line whose
// first non-blank character is ';' is a comment; "[name]" starts a section (the name runs to
// the first ']'); any other non-blank line is an entry, "key=value" or a key alone (which has
// no value). Lines before the first section belong to none. Of two sections or two keys with
// the same name (ignoring case), the first is the one that is read and written.
//
// Lists (section names, the keys of a section, the lines of a section) are NUL-separated
// strings ending with a second NUL. A list that does not fit is cut inside its last string,
// still ends with two NULs, and the result is size - 2. A single value that does not fit is cut
// and ends with one NUL, and the result is size - 1. Results never count the final NUL.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/types/WinTypes.h"

// The value of a key, or the default (null: "") with its trailing blanks removed when the file,
// the section or the key is missing (last error ERROR_FILE_NOT_FOUND). One pair of matching
// quotes (' or ") around the value is removed. A null section gives the list of section names,
// a null key the list of the section's keys.
DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer, DWORD size,
                               LPCWSTR fileName);
// The value read as a signed decimal number (leading blanks, an optional sign, digits up to the
// first other character; 0 when there are none); the default when the key is missing or empty.
UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR fileName);
// Sets the key's value, adding the section and the key when missing (a new key goes after the
// section's last entry) and creating the file. A null value removes the key, a null key the
// whole section. A null section, key and value only flushes (there is nothing cached): TRUE.
BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName);
// The section's entries as a list of "key=value" (or "key") strings, comments and blank lines
// left out.
DWORD GetPrivateProfileSectionW(LPCWSTR section, LPWSTR buffer, DWORD size, LPCWSTR fileName);
// The list of section names in file order.
DWORD GetPrivateProfileSectionNamesW(LPWSTR buffer, DWORD size, LPCWSTR fileName);
// Replaces every line of the section with the lines of the list ("key=value" strings ending
// with an empty one), adding the section when missing; a null list removes the section.
BOOL WritePrivateProfileSectionW(LPCWSTR section, LPCWSTR lines, LPCWSTR fileName);

// The same for "win.ini" in the Windows folder.
DWORD GetProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer, DWORD size);
UINT GetProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue);
BOOL WriteProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value);

// The same lookup and change on the bytes of a profile file that the caller reads and writes
// itself: the value of a key (nullopt when the section or the key is missing or the key has no
// value), and the bytes with a key's value set as WritePrivateProfileStringW sets it.
std::optional<std::u16string> QvProfileValue(const std::string& bytes, std::u16string_view section,
                                             std::u16string_view key);
std::string QvProfileWithValue(const std::string& bytes, std::u16string_view section, std::u16string_view key,
                               std::u16string_view value);
