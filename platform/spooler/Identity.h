// Who the calling thread acts as. Outside the spooler's service every thread runs as the
// process's user: the Linux user running the process, or the one a test sets. A thread on which
// the spooler serves a printer client (QvSpoolerClientScope) runs as that client, and there
// RevertToPrinterSelf switches it to the printer itself ("SYSTEM", administrator of every
// printer) until ImpersonatePrinterClient gives the client's identity back. On a thread that
// serves no client, RevertToPrinterSelf changes nothing but still answers a token, so that the
// usual revert/impersonate bracket is harmless there.
#pragma once

#include <string>

#include "platform/types/WinTypes.h"

// The identity of the printer itself.
#define QV_PRINTER_SELF_USER u"SYSTEM"

// Sets the process's user for tests; null or empty goes back to the Linux user.
void QvSetCurrentUser(LPCWSTR user);
// The process's user.
std::u16string QvProcessUser();
// The calling thread's identity: the printer itself, the served client, or the process's user.
std::u16string QvThreadUser();
// TRUE while the calling thread runs as the printer itself.
bool QvThreadIsPrinterSelf();

// Marks the calling thread as serving a printer client for the scope's lifetime (the despooler
// and the spooler's printer events run the driver this way); the previous state comes back when
// the scope ends, on every path.
class QvSpoolerClientScope {
 public:
  explicit QvSpoolerClientScope(LPCWSTR clientUser);
  ~QvSpoolerClientScope();
  QvSpoolerClientScope(const QvSpoolerClientScope&) = delete;
  QvSpoolerClientScope& operator=(const QvSpoolerClientScope&) = delete;

 private:
  bool serving_;
  bool self_;
  std::u16string client_;
};

// The thread's current identity as a token, after which a serving thread runs as the printer
// itself; null (with the last error) only when no token can be made.
HANDLE RevertToPrinterSelf();
// Restores the identity that the token holds and closes the token; FALSE with
// ERROR_INVALID_HANDLE for anything that is not such a token.
BOOL ImpersonatePrinterClient(HANDLE hToken);
