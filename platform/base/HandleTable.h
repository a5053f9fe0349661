// A process-wide table of handle values for shared objects: the kernel handles and the GDI
// handles each keep one, in ranges of their own.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/base/LastError.h"
#include "platform/types/WinTypes.h"

template <class T>
class CQvHandleTable {
 public:
  // Handle values start at `first` and go up in steps of 4, as the platform's handles do.
  explicit CQvHandleTable(uintptr_t first) : m_next(first) {}
  CQvHandleTable(const CQvHandleTable&) = delete;
  CQvHandleTable& operator=(const CQvHandleTable&) = delete;

  uintptr_t Add(std::shared_ptr<T> object) {
    std::lock_guard<std::mutex> g(m_lock);
    const uintptr_t value = m_next;
    m_next += 4;
    m_objects.emplace(value, std::move(object));
    return value;
  }

  std::shared_ptr<T> Find(uintptr_t value) {
    std::lock_guard<std::mutex> g(m_lock);
    auto it = m_objects.find(value);
    return it == m_objects.end() ? nullptr : it->second;
  }

  // Takes the value out of the table; the object goes once its last user lets it go, outside the
  // table's lock. ERROR_INVALID_HANDLE when the value names nothing.
  BOOL Remove(uintptr_t value) {
    std::shared_ptr<T> doomed;
    {
      std::lock_guard<std::mutex> g(m_lock);
      auto it = m_objects.find(value);
      if (it == m_objects.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
      }
      doomed = std::move(it->second);
      m_objects.erase(it);
    }
    return TRUE;
  }

 private:
  std::mutex m_lock;
  std::unordered_map<uintptr_t, std::shared_ptr<T>> m_objects;
  uintptr_t m_next;
};
