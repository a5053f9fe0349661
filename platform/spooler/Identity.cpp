// Thread identities: the process's user, the served client, the printer itself; their tokens.
#include "platform/spooler/Identity.h"

#include <pwd.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <vector>

#include "platform/base/Handle.h"
#include "platform/base/LastError.h"
#include "platform/spooler/FaultInjection.h"
#include "platform/text/String.h"

namespace {

struct ThreadIdentity {
  bool serving = false;  // the spooler serves a client on this thread
  bool self = false;     // ... and the thread has reverted to the printer itself
  std::u16string client;
};

thread_local ThreadIdentity t_identity;

struct ProcessUser {
  std::mutex lock;
  std::u16string overrideUser;
  // The name of the effective user last looked up: every spooler call asks, the user database
  // is read once per user.
  uid_t nameUid = static_cast<uid_t>(-1);
  std::u16string name;
};

ProcessUser& P() {
  static ProcessUser* p = new ProcessUser;  // lives to process exit
  return *p;
}

std::u16string LookUpUser(uid_t uid) {
  std::vector<char> buf(16384);
  struct passwd pw;
  struct passwd* found = nullptr;
  if (getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_name && *found->pw_name)
    return CStringW::FromUtf8(found->pw_name).Str();
  return u"uid" + CStringW::FromUtf8(std::to_string(uid)).Str();
}

std::u16string LinuxUser() {
  uid_t uid = geteuid();
  {
    std::lock_guard<std::mutex> g(P().lock);
    if (P().nameUid == uid) return P().name;
  }
  std::u16string name = LookUpUser(uid);
  std::lock_guard<std::mutex> g(P().lock);
  P().nameUid = uid;
  P().name = name;
  return name;
}

class IdentityToken : public QvKernelObject {
 public:
  explicit IdentityToken(const ThreadIdentity& saved) : saved_(saved) {}
  const char* Kind() const override { return "token"; }
  const ThreadIdentity& Saved() const { return saved_; }

 private:
  ThreadIdentity saved_;
};

}  // namespace

void QvSetCurrentUser(LPCWSTR user) {
  std::lock_guard<std::mutex> g(P().lock);
  P().overrideUser = user ? std::u16string(user) : std::u16string();
}

std::u16string QvProcessUser() {
  {
    std::lock_guard<std::mutex> g(P().lock);
    if (!P().overrideUser.empty()) return P().overrideUser;
  }
  return LinuxUser();
}

std::u16string QvThreadUser() {
  if (t_identity.serving) return t_identity.self ? std::u16string(QV_PRINTER_SELF_USER) : t_identity.client;
  return QvProcessUser();
}

bool QvThreadIsPrinterSelf() { return t_identity.serving && t_identity.self; }

QvSpoolerClientScope::QvSpoolerClientScope(LPCWSTR clientUser)
    : serving_(t_identity.serving), self_(t_identity.self), client_(t_identity.client) {
  t_identity.serving = true;
  t_identity.self = false;
  t_identity.client = clientUser && *clientUser ? std::u16string(clientUser) : QvProcessUser();
}

QvSpoolerClientScope::~QvSpoolerClientScope() {
  t_identity.serving = serving_;
  t_identity.self = self_;
  t_identity.client = client_;
}

HANDLE RevertToPrinterSelf() {
  DWORD fault;
  if (QvFaultTake("RevertToPrinterSelf", &fault)) {
    SetLastError(fault);
    return nullptr;
  }
  HANDLE token;
  try {
    token = QvMakeHandle(std::make_shared<IdentityToken>(t_identity));
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (t_identity.serving) t_identity.self = true;
  return token;
}

BOOL ImpersonatePrinterClient(HANDLE hToken) {
  DWORD fault;
  if (QvFaultTake("ImpersonatePrinterClient", &fault)) {
    SetLastError(fault);
    return FALSE;
  }
  auto token = QvLookupHandleAs<IdentityToken>(hToken);
  if (!token) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  t_identity = token->Saved();
  QvReleaseHandle(hToken);
  return TRUE;
}
