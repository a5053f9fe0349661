// Cached user-database lookups.
#include "platform/base/UserDatabase.h"

#include <pwd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <vector>

namespace {

struct UserCache {
  std::mutex lock;
  std::map<uid_t, QvUserEntry> entries;
};

UserCache& C() {
  static UserCache* c = new UserCache;  // lives to process exit
  return *c;
}

QvUserEntry Read(uid_t uid) {
  QvUserEntry entry;
  // Most entries fit a small buffer; a larger one is tried only when the entry needs it.
  for (size_t size = 1024; size <= (1u << 20); size *= 4) {
    std::vector<char> buf(size);
    struct passwd pw;
    struct passwd* result = nullptr;
    const int e = getpwuid_r(uid, &pw, buf.data(), buf.size(), &result);
    if (e == ERANGE) continue;
    if (e == 0 && result) {
      entry.found = true;
      if (result->pw_name) entry.name = result->pw_name;
      if (result->pw_dir) entry.home = result->pw_dir;
    }
    break;
  }
  return entry;
}

}  // namespace

QvUserEntry QvLookUpUser(uid_t uid) {
  {
    std::lock_guard<std::mutex> g(C().lock);
    auto it = C().entries.find(uid);
    if (it != C().entries.end()) return it->second;
  }
  QvUserEntry entry = Read(uid);
  std::lock_guard<std::mutex> g(C().lock);
  return C().entries.emplace(uid, std::move(entry)).first->second;
}
