// Barcode record helpers: the rotation quadrant, little-endian block fields, and the
// bounds-checked reading of a record with its data and optional blocks.
#include "spool/BarcodeRec.h"

#include <cstring>

int RotationQuadrant(int angle) { return static_cast<int>(((int64_t{angle} + 450) / 900) % 4); }
int RoundAngleToQuadrant(int angle) { return RotationQuadrant(angle) * 900; }

int32_t GetBlockInt(const BYTE* block, size_t offset) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | block[offset + static_cast<size_t>(i)];
  return static_cast<int32_t>(v);
}

void SetBlockInt(BYTE* block, size_t offset, int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  for (size_t i = 0; i < 4; ++i) block[offset + i] = static_cast<BYTE>(v >> (8 * i));
}

uint16_t GetBlockWord(const BYTE* block, size_t offset) {
  return static_cast<uint16_t>(block[offset] | (block[offset + 1] << 8));
}

void SetBlockWord(BYTE* block, size_t offset, uint16_t value) {
  block[offset] = static_cast<BYTE>(value);
  block[offset + 1] = static_cast<BYTE>(value >> 8);
}

namespace {

// One optional block: its fixed size, where its own length lies and how wide that field is.
struct SBlockKind {
  uint16_t flag;
  size_t size;
  size_t lengthOffset;
  bool wideLength;  // i32 own length (else u16)
};
const SBlockKind kBlocks[] = {
    {kBarcodeBlock24, 24, kBlock24OwnLength, false},
    {kBarcodeBlock42, 42, kBlock42OwnLength, false},
    {kBarcodeBlock56, 56, kBlock56OwnLength, true},
};

}  // namespace

EBarcodeRecordError ParseBarcodeRecord(const BYTE* bytes, size_t size, SBarcodeJob& job) {
  job = SBarcodeJob();
  if (!bytes || size < static_cast<size_t>(kBarcodeRecSize)) return EBarcodeRecordError::TooShort;
  SBarcodeRec rec;
  std::memcpy(&rec, bytes, sizeof(rec));
  // An address written by another process means nothing here: the data follows the record.
  rec.nDataAddress = 0;
  size_t offset = static_cast<size_t>(kBarcodeRecSize);
  if (rec.nDataLength > size - offset) return EBarcodeRecordError::DataOutside;
  const BYTE* data = bytes + offset;
  offset += rec.nDataLength;

  SBarcodeExtra extra;
  BYTE* copies[] = {extra.Block24, extra.Block42, extra.Block56};
  const BYTE** places[] = {&extra.pBlock24, &extra.pBlock42, &extra.pBlock56};
  int* present[] = {&extra.bHas24, &extra.bHas42, &extra.bHas56};
  for (size_t i = 0; i < sizeof(kBlocks) / sizeof(kBlocks[0]); ++i) {
    const SBlockKind& kind = kBlocks[i];
    if (!(rec.wBlockFlags & kind.flag)) continue;
    if (kind.size > size - offset) return EBarcodeRecordError::BlockOutside;
    const BYTE* block = bytes + offset;
    const int64_t own = kind.wideLength ? GetBlockInt(block, kind.lengthOffset) : GetBlockWord(block, kind.lengthOffset);
    // A block must be at least its fixed size long, and the span it claims must be there:
    // this also bounds the chain, as every block moves the offset forward.
    if (own < static_cast<int64_t>(kind.size)) return EBarcodeRecordError::BlockLength;
    if (static_cast<uint64_t>(own) > size - offset) return EBarcodeRecordError::BlockOutside;
    std::memcpy(copies[i], block, kind.size);
    *places[i] = block;
    *present[i] = 1;
    offset += static_cast<size_t>(own);
  }
  // The device's copy of the 42-byte block always carries its own size.
  if (extra.bHas42) SetBlockWord(extra.Block42, kBlock42OwnLength, 42);

  job.Rec = rec;
  job.pData = data;
  job.nData = rec.nDataLength;
  job.Extra = extra;
  return EBarcodeRecordError::None;
}
