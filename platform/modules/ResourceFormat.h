// The binary layout of a module's compiled resources (the ".qvrsrc" section): written by the
// resource compiler tools/qvrc, read by the loader. Standard headers only, so the compiler,
// which does not link the platform layer, shares these numbers with the readers.
//
// All integers are little-endian. Offsets count from the first byte of the blob.
//
//   header (16 bytes)
//     0  magic "QVRS"
//     4  u16 format version (1)
//     6  u16 header size (16)
//     8  u32 entry count
//    12  u32 offset of the index
//   index: entry count entries of 20 bytes (the compiler sorts them by type, name and language;
//          readers do not rely on the order)
//     0  u32 type      } an id (bit 31 clear, value <= 0xFFFF) or bit 31 set and the
//     4  u32 name      } offset of a name record in the low 31 bits
//     8  u16 language
//    10  u16 reserved (0)
//    12  u32 data offset (a multiple of 4)
//    16  u32 data size
//   name record: u16 character count, then that many UTF-16 code units (no terminator)
//
// String tables are RT_STRING resources named by block (id / 16 + 1), each holding 16 counted
// strings (u16 length, UTF-16 code units) for the ids block*16-16 .. block*16-1. The version
// resource is RT_VERSION id 1 in the platform's VS_VERSIONINFO layout (see Version.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace qvres {

inline constexpr char kMagic[4] = {'Q', 'V', 'R', 'S'};
inline constexpr uint16_t kFormatVersion = 1;
inline constexpr uint32_t kHeaderSize = 16;
inline constexpr uint32_t kEntrySize = 20;
inline constexpr uint32_t kNameFlag = 0x80000000u;
inline constexpr uint32_t kDataAlign = 4;

// Header fields.
inline constexpr size_t kOffMagic = 0;
inline constexpr size_t kOffVersion = 4;
inline constexpr size_t kOffHeaderSize = 6;
inline constexpr size_t kOffCount = 8;
inline constexpr size_t kOffIndex = 12;

// Index entry fields.
inline constexpr size_t kEntType = 0;
inline constexpr size_t kEntName = 4;
inline constexpr size_t kEntLanguage = 8;
inline constexpr size_t kEntReserved = 10;
inline constexpr size_t kEntOffset = 12;
inline constexpr size_t kEntSize = 16;

inline constexpr const char* kSectionName = ".qvrsrc";

// Resource types the system uses.
inline constexpr uint16_t kTypeBitmap = 2;
inline constexpr uint16_t kTypeString = 6;
inline constexpr uint16_t kTypeRcData = 10;
inline constexpr uint16_t kTypeVersion = 16;

inline constexpr uint16_t kStringsPerBlock = 16;

// Version resource.
inline constexpr uint32_t kFixedFileInfoSignature = 0xFEEF04BDu;
inline constexpr uint32_t kFixedFileInfoStrucVersion = 0x00010000u;
inline constexpr uint32_t kFixedFileInfoSize = 52;
inline constexpr uint16_t kVersionTypeBinary = 0;
inline constexpr uint16_t kVersionTypeText = 1;

}  // namespace qvres
