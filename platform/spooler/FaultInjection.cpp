// Scripted faults: a small table of pending failures per function name.
#include "platform/spooler/FaultInjection.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>

namespace {

// Lets callers script failures by function name and limit write sizes. QvSpoolerFailNext fills a
// table under the lock and QvFaultTake uses it up, one count per call. The flag any mirrors
// whether the table has entries, so it must be updated with each change.
struct Pending {
  int count = 0;
  DWORD error = 0;
};

struct Faults {
  std::mutex lock;
  std::map<std::string, Pending> pending;
  std::atomic<bool> any{false};
  std::atomic<size_t> shortWrite{0};
};

Faults& F() {
  static Faults* faults = new Faults;  // lives to process exit
  return *faults;
}

}  // namespace

void QvSpoolerFailNext(const char* function, int count, DWORD error) {
  if (!function) return;
  Faults& f = F();
  std::lock_guard<std::mutex> g(f.lock);
  if (count <= 0)
    f.pending.erase(function);
  else
    f.pending[function] = Pending{count, error};
  f.any = !f.pending.empty();
}

void QvSpoolerShortWrites(size_t maxBytesPerWrite) { F().shortWrite = maxBytesPerWrite; }

void QvSpoolerResetFaults() {
  Faults& f = F();
  std::lock_guard<std::mutex> g(f.lock);
  f.pending.clear();
  f.any = false;
  f.shortWrite = 0;
}

bool QvFaultTake(const char* function, DWORD* error) {
  Faults& f = F();
  // Skips the lock while nothing is pending.
  if (!f.any) return false;
  std::lock_guard<std::mutex> g(f.lock);
  auto it = f.pending.find(function);
  if (it == f.pending.end()) return false;
  if (error) *error = it->second.error;
  // With a count of 2, two calls fail; the second removes the entry.
  if (--it->second.count <= 0) f.pending.erase(it);
  f.any = !f.pending.empty();
  return true;
}

size_t QvFaultShortWriteLimit() { return F().shortWrite; }
