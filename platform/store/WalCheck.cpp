// The check of the store's write-ahead log for commits that a damaged frame would drop.
#include "platform/store/WalCheck.h"

#include <optional>

#include "platform/base/ByteReader.h"

namespace {

constexpr uint32_t kMagicLittleEndian = 0x377f0682;  // checksums over little-endian words
constexpr uint32_t kMagicBigEndian = 0x377f0683;
constexpr uint32_t kVersion = 3007000;

struct SChecksum {
  uint32_t s0 = 0, s1 = 0;
  bool operator==(const SChecksum&) const = default;
};

// SQLite's log checksum, continued from `sum` over bytes whose count is a multiple of 8.
SChecksum Continue(SChecksum sum, std::string_view bytes, bool bigEndian) {
  QvByteReader r(bytes.data(), bytes.size());
  uint32_t a = 0, b = 0;
  while (bigEndian ? r.U32Be(a) && r.U32Be(b) : r.U32(a) && r.U32(b)) {
    sum.s0 += a + sum.s1;
    sum.s1 += b + sum.s0;
  }
  return sum;
}

struct SHeader {
  bool bigEndian = false;
  uint32_t pageSize = 0, salt1 = 0, salt2 = 0;
  SChecksum stored;
  bool sound = false;  // SQLite reads the log
};

struct SFrame {
  uint32_t page = 0, commitSize = 0, salt1 = 0, salt2 = 0;
  SChecksum stored;
};

std::optional<SHeader> ReadHeader(std::string_view log) {
  QvByteReader r(log.data(), log.size());
  SHeader h;
  uint32_t magic = 0, version = 0, sequence = 0;
  if (!r.U32Be(magic) || !r.U32Be(version) || !r.U32Be(h.pageSize) || !r.U32Be(sequence) || !r.U32Be(h.salt1) ||
      !r.U32Be(h.salt2) || !r.U32Be(h.stored.s0) || !r.U32Be(h.stored.s1))
    return std::nullopt;
  if (h.pageSize == 1) h.pageSize = 65536;
  // Without a page size there are no frames to tell: the bytes are no log.
  if (h.pageSize < 512 || h.pageSize > 65536 || (h.pageSize & (h.pageSize - 1)) != 0) return std::nullopt;
  h.bigEndian = magic == kMagicBigEndian;
  h.sound = (magic == kMagicLittleEndian || magic == kMagicBigEndian) && version == kVersion &&
            Continue({}, log.substr(0, 24), h.bigEndian) == h.stored;
  return h;
}

SFrame ReadFrame(std::string_view frame) {
  QvByteReader r(frame.data(), frame.size());
  SFrame f;
  r.U32Be(f.page), r.U32Be(f.commitSize), r.U32Be(f.salt1), r.U32Be(f.salt2), r.U32Be(f.stored.s0),
      r.U32Be(f.stored.s1);
  return f;
}

// Whether the frame belongs to this log and its checksum follows from `before`.
bool Follows(const SHeader& h, std::string_view frame, const SFrame& f, SChecksum before) {
  if (f.page == 0 || f.salt1 != h.salt1 || f.salt2 != h.salt2) return false;
  const SChecksum sum = Continue(before, frame.substr(0, 8), h.bigEndian);
  return Continue(sum, frame.substr(kWalFrameHeaderBytes), h.bigEndian) == f.stored;
}

}  // namespace

size_t QvWalFrameBytes(std::string_view header) {
  const std::optional<SHeader> h = ReadHeader(header);
  return h ? kWalFrameHeaderBytes + h->pageSize : 0;
}

size_t QvWalDroppedCommitsAt(std::string_view headerBytes, size_t frames, const QvWalFrameReader& frameAt) {
  const std::optional<SHeader> header = ReadHeader(headerBytes);
  if (!header) return kWalNoDamage;
  const size_t frameBytes = kWalFrameHeaderBytes + header->pageSize;
  std::string frame;
  // The frames SQLite reads: up to the first that fails (none when the header does). The stored
  // checksum of the frame before the one in hand is what the next must follow from.
  size_t first = 0;
  SChecksum before = header->stored;
  bool held = false;  // `frame` holds frame `first`, read and not yet told
  if (header->sound) {
    for (; first < frames; ++first) {
      if (!frameAt(first, frame) || frame.size() != frameBytes) return kWalNoDamage;
      const SFrame f = ReadFrame(frame);
      if (!Follows(*header, frame, f, before)) {
        held = true;
        break;
      }
      before = f.stored;
    }
    if (first == frames) return kWalNoDamage;
  }
  // A commit frame after it that follows from the frame before it was written whole after the
  // damage. (A torn last write leaves no whole commit behind the frame it tore.) Where the header
  // fails, its salts may be what is damaged: the frames then carry the log's own, the first one's.
  SHeader salted = *header;
  for (size_t i = first; i < frames; ++i) {
    if (!held && (!frameAt(i, frame) || frame.size() != frameBytes)) return kWalNoDamage;
    held = false;
    const SFrame f = ReadFrame(frame);
    if (i == 0 && !header->sound) {
      salted.salt1 = f.salt1;
      salted.salt2 = f.salt2;
    }
    if ((i > first || !header->sound) && f.commitSize != 0 && Follows(salted, frame, f, before))
      return header->sound ? kWalHeaderBytes + first * frameBytes : 0;
    before = f.stored;
  }
  return kWalNoDamage;
}

size_t QvWalDroppedCommitsAt(std::string_view log) {
  const size_t frameBytes = QvWalFrameBytes(log);
  if (frameBytes == 0) return kWalNoDamage;
  const size_t frames = (log.size() - kWalHeaderBytes) / frameBytes;
  return QvWalDroppedCommitsAt(log.substr(0, kWalHeaderBytes), frames, [&](size_t i, std::string& bytes) {
    bytes.assign(log.substr(kWalHeaderBytes + i * frameBytes, frameBytes));
    return true;
  });
}

uint64_t QvWalGeneration(std::string_view header) {
  QvByteReader r(header.data(), header.size());
  uint32_t magic = 0, version = 0, pageSize = 0, checkpoints = 0, salt1 = 0;
  if (!r.U32Be(magic) || !r.U32Be(version) || !r.U32Be(pageSize) || !r.U32Be(checkpoints) || !r.U32Be(salt1)) return 0;
  if (magic != kMagicLittleEndian && magic != kMagicBigEndian) return 0;
  return (uint64_t{checkpoints} << 32 | salt1) | (uint64_t{1} << 63);
}
