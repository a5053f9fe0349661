// A folder of the calling Linux user's own inside a shared folder of the system root, with its
// files read and replaced without following links: for data that a program keeps per user and
// that outside input names only by a plain name (a driver's counter files). Everything is
// opened relative to the folder's open handle, so a link or a swapped folder planted by another
// user is refused instead of followed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "platform/types/WinTypes.h"

class QvPrivateFolder;

// When a replacement reaches the disk. Its content always does before it takes the old file's
// place (a file system that does not flush a file renamed over another would otherwise leave
// the name on the disk with nothing in it); its name before Commit returns (the folder synced),
// or with the next QvPrivateFolder::SyncNames (until then a crash of the system may leave the
// old file in its place, whole; other processes see the new one at once).
enum class QvDurability { Synced, Deferred };

// A file's new content, written to a new file of its folder that takes the file's place at
// Commit, so that a copy that grows as it goes (a job's printer output) replaces the old file
// whole at its end; it is dropped when it goes uncommitted.
class QvFileReplacement {
 public:
  QvFileReplacement() = default;
  ~QvFileReplacement();
  QvFileReplacement(const QvFileReplacement&) = delete;
  QvFileReplacement& operator=(const QvFileReplacement&) = delete;
  bool IsOpen() const { return fd_ >= 0; }
  DWORD Write(const void* bytes, size_t count);
  DWORD Commit(QvDurability durability = QvDurability::Synced);

 private:
  friend class QvPrivateFolder;
  void Drop();
  int folder_ = -1;  // the folder's own descriptor
  int fd_ = -1;
  std::string temp_, name_;
};

class QvPrivateFolder {
 public:
  QvPrivateFolder() = default;
  ~QvPrivateFolder();
  QvPrivateFolder(const QvPrivateFolder&) = delete;
  QvPrivateFolder& operator=(const QvPrivateFolder&) = delete;

  // Opens <shared>\<user>, where shared is a platform path, making what is missing: the shared
  // folder open to every user with the sticky bit (as a temporary folder is, so that no user
  // can rename another's folder), the user's folder readable by its owner alone. Results:
  // ERROR_SUCCESS; ERROR_INVALID_NAME for a user that is not a plain name;
  // ERROR_CANT_ACCESS_FILE when the shared folder is a link, no folder, or belongs to neither
  // the user nor the administrator, or when the user's folder is a link, no folder, another
  // user's or writable by others; else the file system's error.
  DWORD Open(LPCWSTR shared, std::u16string_view user);
  bool IsOpen() const { return fd_ >= 0; }
  // Opens the folder of a file that a platform path names (a file an administrator chose, in a
  // folder others may write to), without the checks of Open: the checks of the file operations
  // (no link followed, a regular file of the user's own with one name) are what keep a file
  // another user planted there from being followed. The folder's path is walked from the root
  // down, and a link in it is followed only where no user but root and this one could have
  // planted it: ERROR_CANT_ACCESS_FILE when a folder of the path, or a link, belongs to another
  // user or stands in a folder where others may replace it. *name receives the file's name.
  DWORD OpenFolderOf(LPCWSTR path, std::u16string& name);
  // Waits for the folder's lock and holds it until the folder is closed: processes that change
  // a file of the folder through its lock do so one at a time.
  DWORD Lock() const;

  // Reads a file of the folder whole, at most `limit` bytes. ERROR_FILE_NOT_FOUND when there is
  // none; ERROR_CANT_ACCESS_FILE when it is a link (symbolic or hard), no regular file or not
  // the user's own; ERROR_FILE_TOO_LARGE above the limit.
  DWORD Read(std::u16string_view name, size_t limit, std::string& bytes) const;
  // Opens a file of the folder for reading that this user or one of `owners` owns, following no
  // link and not waiting on a FIFO: *fd receives the descriptor, the caller's to close.
  // ERROR_FILE_NOT_FOUND when there is none; ERROR_CANT_RESOLVE_FILENAME when it is a link
  // (symbolic or hard) or another user's; ERROR_CANT_ACCESS_FILE when it is no regular file.
  DWORD OpenToRead(std::u16string_view name, const std::vector<uid_t>& owners, int* fd) const;
  // Whether Read would take the file, without reading it: ERROR_SUCCESS (also when there is none
  // yet) or the error Read would give.
  DWORD CheckReadable(std::u16string_view name, size_t limit) const;
  // Whether the file can be replaced: the folder is writable, and a file that is there is the
  // user's own regular file with its owner's write right. ERROR_SUCCESS, ERROR_CANT_ACCESS_FILE
  // as for Read, ERROR_ACCESS_DENIED or ERROR_WRITE_PROTECT when it may not be written.
  DWORD CheckWritable(std::u16string_view name) const;
  // Replaces the file (or makes it) with the bytes: they are written to a new file of the folder
  // which then takes the old one's place, so a crash leaves the old file or the new one, never
  // part of either. The checks of CheckWritable come first.
  DWORD Replace(std::u16string_view name, std::string_view bytes, QvDurability durability = QvDurability::Synced) const;
  // Brings the names of the folder's files to the disk: what deferred replacements left (their
  // content is there already) is kept through a crash of the system from here on.
  DWORD SyncNames() const;
  // Begins such a replacement, to be written in parts.
  DWORD BeginReplace(std::u16string_view name, QvFileReplacement& out) const;
  // Appends the bytes to the file, making it when missing, with the checks of CheckWritable.
  DWORD Append(std::u16string_view name, std::string_view bytes) const;

  // TRUE when the name can name a file of such a folder: not empty, at most 100 characters, a
  // valid platform name without a folder separator, not beginning with '.' (the folder's new
  // files do) and not ending in '.' or a blank (the platform drops those).
  static bool IsPlainName(std::u16string_view name);

 private:
  // The file's name in the folder, looked up ignoring case when it is missing exactly; false
  // when it is no plain name.
  bool LinuxName(std::u16string_view name, std::string& out) const;
  // Opens an existing file of the folder for reading with the checks of Read: the descriptor,
  // or -1 with *error set.
  int OpenChecked(const std::string& name, int access, DWORD* error) const;

  int fd_ = -1;
};
