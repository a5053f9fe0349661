// Thread identities: the process's user, the served client, the printer itself; their tokens.
#include "platform/spooler/Identity.h"

#include <unistd.h>

#include <memory>
#include <mutex>

#include "platform/base/Handle.h"
#include "platform/base/UserDatabase.h"
#include "platform/base/LastError.h"
#include "platform/spooler/FaultInjection.h"
#include "platform/text/String.h"

namespace {

// Keeps an identity for each thread on top of one user for the whole process. QvThreadUser answers
// from the thread's state while it serves a client, and otherwise from the process's user.
// QvSpoolerClientScope saves and replaces that state, while RevertToPrinterSelf and
// ImpersonatePrinterClient move it through a token. The thread state needs no lock, but the
// process's override is shared and is used under its mutex.
struct ThreadIdentity {
  bool serving = false;  // the spooler serves a client on this thread
  bool self = false;     // ... and the thread has reverted to the printer itself
  std::u16string client;
};

thread_local ThreadIdentity t_identity;

struct ProcessUser {
  std::mutex lock;
  std::u16string overrideUser;
};

ProcessUser& P() {
  static ProcessUser* p = new ProcessUser;  // lives to process exit
  return *p;
}

std::u16string LookUpUser(uid_t uid) {
  const QvUserEntry user = QvLookUpUser(uid);
  if (!user.name.empty()) return CStringW::FromUtf8(user.name).Str();
  // A user without a name in the database still gets a stable one: uid 1000 becomes "uid1000".
  return u"uid" + CStringW::FromUtf8(std::to_string(uid)).Str();
}

// Every spooler call asks; the user database is read once per user (QvLookUpUser).
std::u16string LinuxUser() { return LookUpUser(geteuid()); }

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
    // The inner block releases the lock before LinuxUser() looks the user up.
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
  // Without a name the client is the process's user, even when this scope is nested in one that
  // serves another client.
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
    // The token copies the identity before the switch below. Reverting twice therefore gives a
    // second token that holds the printer itself, and restoring that one does not bring the client
    // back.
    token = QvMakeHandle(std::make_shared<IdentityToken>(t_identity));
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Switched only once the token exists, so a failed call leaves the identity as it was.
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
  // Replaces the whole state of the calling thread, including whether it serves a client.
  t_identity = token->Saved();
  QvReleaseHandle(hToken);
  return TRUE;
}
