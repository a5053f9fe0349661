// The check of the store's kept write-ahead log, on a log of three commits after its table's: a
// damaged byte before a whole commit is told with the frame SQLite stops at; a sound log, a torn
// last frame and a log cut inside a frame are not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/store/WalCheck.h"
#include "tests/support/TestSupport.h"

namespace {

TEST(WalCheck, ADamagedFrameBeforeAWholeCommitIsTold) {
  const std::string log = qvtest::ReadFile(qvtest::SourceDir() + "/tests/fuzz/seeds/wal_check/three-commits.wal");
  constexpr size_t kFrame = kWalFrameHeaderBytes + 512;
  ASSERT_EQ((log.size() - kWalHeaderBytes) % kFrame, 0u);
  const size_t frames = (log.size() - kWalHeaderBytes) / kFrame;
  ASSERT_GE(frames, 4u);
  const auto frameAt = [&](size_t i) { return kWalHeaderBytes + i * kFrame; };
  struct SCase {
    const char* what;
    size_t damaged;  // the byte changed (SIZE_MAX: none)
    size_t cut;      // the bytes kept
    size_t told;
  } cases[] = {
      {"sound", SIZE_MAX, log.size(), kWalNoDamage},
      {"the header's magic", 1, log.size(), 0},
      {"the header's first salt", 16, log.size(), 0},
      {"the header's second salt", 23, log.size(), 0},
      {"the first frame's page", frameAt(0) + kWalFrameHeaderBytes + 100, log.size(), frameAt(0)},
      {"the second frame's checksum", frameAt(1) + 17, log.size(), frameAt(1)},
      {"the frame before the last", frameAt(frames - 2) + kWalFrameHeaderBytes, log.size(), frameAt(frames - 2)},
      {"the last frame, torn", frameAt(frames - 1) + kWalFrameHeaderBytes + 5, log.size(), kWalNoDamage},
      {"cut inside the last frame", SIZE_MAX, frameAt(frames - 1) + 100, kWalNoDamage},
      {"no log", SIZE_MAX, 0, kWalNoDamage},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string damaged = log.substr(0, c.cut);
    if (c.damaged != SIZE_MAX) damaged[c.damaged] = static_cast<char>(damaged[c.damaged] ^ 0x40);
    EXPECT_EQ(QvWalDroppedCommitsAt(damaged), c.told);
  }
}

TEST(WalCheck, ALogReadFrameByFrameIsToldAsTheWholeOne) {
  // The store reads its journal a frame at a time: each frame is asked for once, in order, and a
  // frame that cannot be read ends the log there, as a log cut at that frame.
  std::string log = qvtest::ReadFile(qvtest::SourceDir() + "/tests/fuzz/seeds/wal_check/three-commits.wal");
  constexpr size_t kFrame = kWalFrameHeaderBytes + 512;
  const size_t frames = (log.size() - kWalHeaderBytes) / kFrame;
  ASSERT_EQ(QvWalFrameBytes(log), kFrame);
  log[kWalHeaderBytes + kFrame + 17] ^= 0x40;  // the second frame's checksum
  for (size_t readable : {frames, frames - 1, size_t{2}, size_t{1}}) {
    SCOPED_TRACE(std::to_string(readable) + " of " + std::to_string(frames) + " frames readable");
    std::vector<size_t> asked;
    const size_t told = QvWalDroppedCommitsAt(log.substr(0, kWalHeaderBytes), frames, [&](size_t i, std::string& bytes) {
      asked.push_back(i);
      if (i >= readable) return false;
      bytes = log.substr(kWalHeaderBytes + i * kFrame, kFrame);
      return true;
    });
    EXPECT_EQ(told, QvWalDroppedCommitsAt(log.substr(0, kWalHeaderBytes + readable * kFrame)));
    for (size_t k = 0; k < asked.size(); ++k) EXPECT_EQ(asked[k], k);
  }
}

}  // namespace
