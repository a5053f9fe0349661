// The process-wide table of global memory blocks. A fixed block's handle is its address; a
// movable block's handle is the address of its table record, which no block's memory can
// share while the record lives. New memory always reads as zero.
#include "platform/base/GlobalMemory.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

#include "platform/base/LastError.h"

namespace {

// Larger requests are refused outright rather than handed to the allocator.
constexpr SIZE_T kMaxBlockBytes = SIZE_T{1} << 40;

struct Block {
  std::unique_ptr<BYTE[]> data;  // null for a discarded movable block
  SIZE_T size = 0;
  SIZE_T capacity = 0;
  bool movable = false;
  UINT lockCount = 0;
};

struct BlockTable {
  std::mutex lock;
  std::unordered_map<uintptr_t, std::unique_ptr<Block>> byHandle;
  std::unordered_map<uintptr_t, uintptr_t> byAddress;  // memory address -> handle
};

BlockTable& Table() {
  static BlockTable* table = new BlockTable;  // lives to process exit, after every static user
  return *table;
}

uintptr_t Key(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Zeroed memory of at least one byte (so that even an empty fixed block has an address).
std::unique_ptr<BYTE[]> NewMemory(SIZE_T bytes) {
  if (bytes > kMaxBlockBytes) return nullptr;
  return std::unique_ptr<BYTE[]>(new (std::nothrow) BYTE[std::max<SIZE_T>(bytes, 1)]());
}

Block* Find(BlockTable& t, HGLOBAL mem) {
  auto it = t.byHandle.find(Key(mem));
  return it == t.byHandle.end() ? nullptr : it->second.get();
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  constexpr UINT kKnown = GMEM_MOVEABLE | GMEM_NOCOMPACT | GMEM_NODISCARD | GMEM_ZEROINIT | GMEM_DISCARDABLE |
                          GMEM_NOT_BANKED | GMEM_SHARE | GMEM_NOTIFY;
  if (flags & ~kKnown) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto block = std::make_unique<Block>();
  block->movable = (flags & GMEM_MOVEABLE) != 0;
  if (!(block->movable && bytes == 0)) {
    block->data = NewMemory(bytes);
    if (!block->data) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    block->size = bytes;
    block->capacity = std::max<SIZE_T>(bytes, 1);
  }
  BlockTable& t = Table();
  std::lock_guard<std::mutex> g(t.lock);
  const uintptr_t handle = block->movable ? Key(block.get()) : Key(block->data.get());
  if (block->data) t.byAddress[Key(block->data.get())] = handle;
  t.byHandle[handle] = std::move(block);
  return reinterpret_cast<HGLOBAL>(handle);
}

LPVOID GlobalLock(HGLOBAL mem) {
  BlockTable& t = Table();
  std::lock_guard<std::mutex> g(t.lock);
  Block* b = Find(t, mem);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!b->data) {
    SetLastError(ERROR_DISCARDED);
    return nullptr;
  }
  if (b->movable) ++b->lockCount;
  return b->data.get();
}

BOOL GlobalUnlock(HGLOBAL mem) {
  BlockTable& t = Table();
  std::lock_guard<std::mutex> g(t.lock);
  Block* b = Find(t, mem);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!b->movable) return TRUE;
  if (b->lockCount == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  if (--b->lockCount > 0) return TRUE;
  SetLastError(NO_ERROR);
  return FALSE;
}

HGLOBAL GlobalFree(HGLOBAL mem) {
  std::unique_ptr<Block> doomed;  // freed outside the lock
  {
    BlockTable& t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.byHandle.find(Key(mem));
    if (it == t.byHandle.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return mem;
    }
    doomed = std::move(it->second);
    t.byHandle.erase(it);
    if (doomed->data) t.byAddress.erase(Key(doomed->data.get()));
  }
  return nullptr;
}

SIZE_T GlobalSize(HGLOBAL mem) {
  BlockTable& t = Table();
  std::lock_guard<std::mutex> g(t.lock);
  Block* b = Find(t, mem);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return b->size;
}

HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags) {
  std::unique_ptr<BYTE[]> old;  // freed outside the lock
  BlockTable& t = Table();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.byHandle.find(Key(mem));
  if (it == t.byHandle.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  Block* b = it->second.get();
  if (flags & GMEM_MODIFY) return mem;

  if (b->movable && bytes == 0) {
    if (b->lockCount > 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    if (b->data) t.byAddress.erase(Key(b->data.get()));
    old = std::move(b->data);
    b->size = b->capacity = 0;
    return mem;
  }
  if (b->data && bytes <= b->capacity) {
    // In place: bytes beyond the old size were cleared when they were given up or allocated.
    if (bytes > b->size)
      std::memset(b->data.get() + b->size, 0, bytes - b->size);
    else
      std::memset(b->data.get() + bytes, 0, b->size - bytes);
    b->size = bytes;
    return mem;
  }
  const bool mayMove = (b->movable && b->lockCount == 0) || (flags & GMEM_MOVEABLE);
  if (!mayMove) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::unique_ptr<BYTE[]> grown = NewMemory(bytes);
  if (!grown) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (b->data) {
    std::memcpy(grown.get(), b->data.get(), std::min(b->size, bytes));
    t.byAddress.erase(Key(b->data.get()));
  }
  old = std::move(b->data);
  b->data = std::move(grown);
  b->size = bytes;
  b->capacity = std::max<SIZE_T>(bytes, 1);
  uintptr_t handle = Key(mem);
  if (!b->movable) {
    // A fixed block's handle is its address: it moves with the memory.
    std::unique_ptr<Block> record = std::move(it->second);
    t.byHandle.erase(it);
    handle = Key(record->data.get());
    t.byHandle[handle] = std::move(record);
  }
  t.byAddress[Key(b->data.get())] = handle;
  return reinterpret_cast<HGLOBAL>(handle);
}

UINT GlobalFlags(HGLOBAL mem) {
  BlockTable& t = Table();
  std::lock_guard<std::mutex> g(t.lock);
  Block* b = Find(t, mem);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return GMEM_INVALID_HANDLE;
  }
  if (!b->movable) return 0;
  return std::min<UINT>(b->lockCount, GMEM_LOCKCOUNT) | (b->data ? 0u : static_cast<UINT>(GMEM_DISCARDED));
}

HGLOBAL GlobalHandle(LPCVOID address) {
  BlockTable& t = Table();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.byAddress.find(Key(address));
  if (it == t.byAddress.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return reinterpret_cast<HGLOBAL>(it->second);
}
