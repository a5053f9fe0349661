// Global memory blocks: fixed blocks (the handle is the memory's address) and movable blocks
// (an opaque handle that GlobalLock turns into the address, keeping a lock count), as the
// platform's clipboard and bitmap code exchange them. The blocks live in a process-wide table.
#pragma once

#include "platform/types/WinTypes.h"

enum : UINT {
  GMEM_FIXED = 0x0000,
  GMEM_MOVEABLE = 0x0002,
  GMEM_NOCOMPACT = 0x0010,
  GMEM_NODISCARD = 0x0020,
  GMEM_ZEROINIT = 0x0040,
  GMEM_MODIFY = 0x0080,
  GMEM_DISCARDABLE = 0x0100,
  GMEM_NOT_BANKED = 0x1000,
  GMEM_SHARE = 0x2000,
  GMEM_DDESHARE = 0x2000,
  GMEM_NOTIFY = 0x4000,
  GHND = GMEM_MOVEABLE | GMEM_ZEROINIT,
  GPTR = GMEM_FIXED | GMEM_ZEROINIT,
};

// GlobalFlags: the lock count in the low byte, and these bits.
enum : UINT {
  GMEM_LOCKCOUNT = 0x00FF,
  GMEM_DISCARDED = 0x4000,
  GMEM_INVALID_HANDLE = 0x8000,
};

// A new block of bytes (0 allowed: a movable block of 0 bytes is "discarded" and cannot be
// locked). Null with ERROR_NOT_ENOUGH_MEMORY when it cannot be had, ERROR_INVALID_PARAMETER
// for unknown flags.
[[nodiscard]] HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// The block's address; a movable block's lock count goes up by one. Null with
// ERROR_INVALID_HANDLE for a handle that is not a block, ERROR_DISCARDED for a discarded one.
[[nodiscard]] LPVOID GlobalLock(HGLOBAL mem);
// Lowers a movable block's lock count: nonzero while it stays locked; 0 with NO_ERROR when it
// is unlocked now; 0 with ERROR_NOT_LOCKED when it was not locked. A fixed block has no count
// (TRUE).
BOOL GlobalUnlock(HGLOBAL mem);
// Frees the block, locked or not: null on success, the handle itself (ERROR_INVALID_HANDLE)
// when it is not a block.
HGLOBAL GlobalFree(HGLOBAL mem);
// The block's size in bytes; 0 for a discarded block, and 0 with ERROR_INVALID_HANDLE for a
// handle that is not a block.
SIZE_T GlobalSize(HGLOBAL mem);
// Resizes the block (GMEM_ZEROINIT clears the added bytes). A fixed block, or a locked movable
// block, moves only when GMEM_MOVEABLE is given; otherwise it can only shrink. A movable block
// resized to 0 bytes is discarded. The result is the block's handle (a fixed block's new
// address), or null with the block unchanged. GMEM_MODIFY changes no size: it answers the
// handle (the layer keeps no other attributes).
HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags);
// The lock count and state bits; GMEM_INVALID_HANDLE (ERROR_INVALID_HANDLE) for a non-block.
UINT GlobalFlags(HGLOBAL mem);
// The handle of the block at that address; null with ERROR_INVALID_HANDLE when no block
// starts there.
HGLOBAL GlobalHandle(LPCVOID address);
