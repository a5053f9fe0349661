// The count of pending work of the process.
#include "platform/base/PendingWork.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

struct SPending {
  std::mutex lock;
  std::condition_variable done;
  int count = 0;
};

SPending& P() {
  static SPending* p = new SPending;  // lives to process exit, past every thread that uses it
  return *p;
}

}  // namespace

void QvBeginPendingWork() {
  std::lock_guard<std::mutex> g(P().lock);
  ++P().count;
}

void QvEndPendingWork() {
  std::lock_guard<std::mutex> g(P().lock);
  if (P().count > 0 && --P().count == 0) P().done.notify_all();
}

BOOL QvWaitPendingWork(DWORD timeoutMs) {
  std::unique_lock<std::mutex> g(P().lock);
  return P().done.wait_for(g, std::chrono::milliseconds(timeoutMs), [] { return P().count == 0; }) ? TRUE : FALSE;
}
