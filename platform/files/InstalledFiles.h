// The record of the files an installer put in a folder: the SHA-256 of each file, kept in the
// folder's hidden ".sha256" folder as NAME.sha256 holding the 32 bytes. A file that has a record
// is checked before it is used, so a file damaged or replaced after installation is refused
// instead of loaded; a file that was never recorded is not checked. The folder's index of the
// names ever recorded tells a record that was removed from one that never was. A file found to
// match its record is noted beside the record with its device, inode, size and times, and later
// processes take the same file with the same times as unchanged without reading it again.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/types/WinTypes.h"

using QvSha256 = std::array<uint8_t, 32>;

// The digest of a regular file's bytes. ERROR_SUCCESS, ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED,
// ERROR_CANT_ACCESS_FILE for something that is no regular file, else ERROR_READ_FAULT. A file is
// read once a process while it stays the same file with the same size and times, and had last
// been changed at least two seconds before it was read; any later write makes it read again.
DWORD QvSha256OfFile(const std::string& linuxPath, QvSha256& digest);
// The bytes QvSha256OfFile has read in this process.
uint64_t QvInstalledFileBytesHashed();
// Forgets the digests this process keeps, as a new process starts without them (for tests).
void QvForgetInstalledFileDigests();

// Records the file's digest beside it (the record is replaced whole, never left half written).
DWORD QvRecordInstalledFile(const std::string& linuxPath);

// ERROR_SUCCESS when the file was never recorded or gives its recorded digest;
// ERROR_INVALID_IMAGE_HASH when its bytes changed since they were recorded, when it is no regular
// file any more or does not read, when its record is damaged, or when its record is gone (the
// folder's index of recorded names still names it). A recorded file that is gone is left to the
// caller's own open, which then fails with its error.
DWORD QvCheckInstalledFile(const std::string& linuxPath);

// The names of the recorded files of the folder whose bytes changed since they were recorded,
// sorted (a file whose record is gone among them); a recorded file that is gone is not listed.
std::vector<std::string> QvChangedInstalledFiles(const std::string& linuxFolder);
