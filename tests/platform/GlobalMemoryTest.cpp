// Global memory blocks: fixed and movable blocks, lock counts, sizes, resizing with and without
// moving, discarded blocks, and the errors of handles that name no block.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/Win.h"
#include "platform/base/GlobalMemory.h"

namespace {

TEST(GlobalMemory, MovableBlocksCountTheirLocks) {
  HGLOBAL h = GlobalAlloc(GHND, 10);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalSize(h), 10u);
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 0u);
  BYTE* p = static_cast<BYTE*>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  EXPECT_NE(static_cast<void*>(p), h);  // a movable handle is not the address
  for (int i = 0; i < 10; ++i) EXPECT_EQ(p[i], 0);
  EXPECT_EQ(GlobalLock(h), p);
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2u);
  EXPECT_EQ(GlobalHandle(p), h);
  EXPECT_TRUE(GlobalUnlock(h));  // still locked once
  SetLastError(ERROR_GEN_FAILURE);
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));  // unlocked now
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
  ASSERT_NE(GlobalLock(h), nullptr);
  EXPECT_EQ(GlobalFree(h), nullptr);  // a locked block is freed all the same
  EXPECT_EQ(GlobalSize(h), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GlobalLock(h), nullptr);
  EXPECT_EQ(GlobalFree(h), h);
  EXPECT_EQ(GlobalFlags(h), static_cast<UINT>(GMEM_INVALID_HANDLE));
}

TEST(GlobalMemory, FixedBlocksAreTheirAddress) {
  HGLOBAL h = GlobalAlloc(GPTR, 4);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalLock(h), static_cast<void*>(h));
  EXPECT_TRUE(GlobalUnlock(h));
  EXPECT_EQ(GlobalFlags(h), 0u);
  std::memcpy(h, "abcd", 4);
  // Growing a fixed block needs leave to move; the address is the new handle.
  EXPECT_EQ(GlobalReAlloc(h, 4096, 0), nullptr);
  HGLOBAL moved = GlobalReAlloc(h, 4096, GMEM_MOVEABLE | GMEM_ZEROINIT);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(GlobalSize(moved), 4096u);
  EXPECT_EQ(std::memcmp(moved, "abcd", 4), 0);
  EXPECT_EQ(static_cast<BYTE*>(moved)[4095], 0);
  if (moved != h) EXPECT_EQ(GlobalSize(h), 0u);
  EXPECT_EQ(GlobalFree(moved), nullptr);
  EXPECT_EQ(GlobalAlloc(0x80000000u, 4), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(GlobalMemory, ResizingMovableBlocks) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 8);
  BYTE* p = static_cast<BYTE*>(GlobalLock(h));
  std::memcpy(p, "12345678", 8);
  // Locked: shrinking stays in place, growing needs GMEM_MOVEABLE.
  EXPECT_EQ(GlobalReAlloc(h, 4, 0), h);
  EXPECT_EQ(GlobalSize(h), 4u);
  EXPECT_EQ(GlobalReAlloc(h, 6, 0), h);  // back within the block's own memory, cleared
  EXPECT_EQ(p[4], 0);
  EXPECT_EQ(GlobalReAlloc(h, 100000, 0), nullptr);
  EXPECT_EQ(GlobalSize(h), 6u);
  EXPECT_EQ(GlobalReAlloc(h, 100000, GMEM_MOVEABLE), h);
  GlobalUnlock(h);
  p = static_cast<BYTE*>(GlobalLock(h));
  EXPECT_EQ(std::memcmp(p, "1234\0\0", 6), 0);
  EXPECT_EQ(GlobalHandle(p), h);
  EXPECT_EQ(GlobalReAlloc(h, 0, 0), nullptr);  // a locked block is not discarded
  GlobalUnlock(h);
  EXPECT_EQ(GlobalReAlloc(h, 0, 0), h);
  EXPECT_EQ(GlobalFlags(h) & GMEM_DISCARDED, static_cast<UINT>(GMEM_DISCARDED));
  EXPECT_EQ(GlobalLock(h), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISCARDED));
  EXPECT_EQ(GlobalReAlloc(h, 3, 0), h);  // brought back
  EXPECT_NE(GlobalLock(h), nullptr);
  EXPECT_EQ(GlobalFree(h), nullptr);

  HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(GlobalSize(empty), 0u);
  EXPECT_EQ(GlobalLock(empty), nullptr);
  EXPECT_EQ(GlobalFree(empty), nullptr);
  EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, SIZE_T{1} << 50), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
}

}  // namespace
