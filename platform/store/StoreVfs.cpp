// The store's file layer: SQLite's default one, opening a journal that is there without the
// request to make it.
#include "platform/store/StoreVfs.h"

#include <sqlite3.h>

namespace {

constexpr const char* kName = "qvstore";

int OpenFile(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  auto* base = static_cast<sqlite3_vfs*>(vfs->pAppData);
  if ((flags & SQLITE_OPEN_WAL) && (flags & SQLITE_OPEN_CREATE)) {
    // A failed open leaves nothing to close (the file's methods stay unset), so it is tried
    // again as asked: a journal that is not there is made, and its folder synced, as SQLite does.
    const int rc = base->xOpen(base, name, file, flags & ~SQLITE_OPEN_CREATE, outFlags);
    if (rc == SQLITE_OK) return rc;
    if (file->pMethods) file->pMethods->xClose(file);
    file->pMethods = nullptr;
  }
  return base->xOpen(base, name, file, flags, outFlags);
}

const char* Register() {
  sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
  if (!base) return nullptr;
  // Lives as long as the process: SQLite keeps the registered layer.
  static sqlite3_vfs vfs = *base;
  vfs.pNext = nullptr;
  vfs.zName = kName;
  vfs.pAppData = base;
  vfs.xOpen = OpenFile;
  return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK ? kName : nullptr;
}

}  // namespace

const char* QvStoreVfs() {
  static const char* const name = Register();
  return name;
}
