// The driver's device mode: the public DEVMODEW part followed by the driver's private part,
// SDrvPrivateDevMode, and after it the engine's own device mode. The private part is a record
// of little-endian fields at fixed byte offsets; the offsets below are counted from the start
// of the whole device mode (the private part itself starts at byte 220). Its integers are
// CPackedInt fields, so the record needs no packing and no field is ever read misaligned.
//
// Outside device modes are never read through these records: their header is checked with
// CallerDevModeSize and their bytes are copied into the device's own buffer first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <type_traits>

#include "platform/Win.h"

// An integer field at any byte offset: it reads and writes as T, takes no alignment, and its
// address is no T*, so no reference or pointer to a misaligned T can come from it.
template <class T>
class CPackedInt {
 public:
  operator T() const {
    T v;
    std::memcpy(&v, m_bytes, sizeof(T));
    return v;
  }
  CPackedInt& operator=(T v) {
    std::memcpy(m_bytes, &v, sizeof(T));
    return *this;
  }
  CPackedInt& operator+=(T v) { return *this = static_cast<T>(static_cast<T>(*this) + v); }
  CPackedInt& operator-=(T v) { return *this = static_cast<T>(static_cast<T>(*this) - v); }
  friend std::ostream& operator<<(std::ostream& os, const CPackedInt& v) { return os << +static_cast<T>(v); }

 private:
  BYTE m_bytes[sizeof(T)];
};
using PackedInt16 = CPackedInt<int16_t>;
using PackedInt32 = CPackedInt<int32_t>;
using PackedUInt32 = CPackedInt<uint32_t>;
static_assert(sizeof(PackedInt32) == 4 && alignof(PackedInt32) == 1 && std::is_trivially_copyable_v<PackedInt32>);
static_assert(sizeof(PackedInt16) == 2 && alignof(PackedInt16) == 1 && std::is_standard_layout_v<PackedInt16>);

struct SDrvPrivateDevMode {
  PackedUInt32 dwVersion;        // 220: version of this part (the model's private version)
  char DevType[6];               // 224: six-character device code, not terminated
  PackedInt32 nReserved230;      // 230: always 0
  PackedInt32 nLengthUnit;       // 234: unit shown by the pages: 1 mm, 2 cm, 3 inches
  PackedInt32 nInitializeOption; // 238: 0..the model's initialisation value
  PackedInt32 nLabelGap;         // 242: 0.01 mm
  PackedInt32 nReserved246[4];   // 246..261
  PackedInt32 nPrintOffsetX;     // 262: 0.01 mm
  PackedInt32 nPrintOffsetY;     // 266: 0.01 mm
  PackedInt32 bOptionFlag270;    // 270: flag, 1 by default
  PackedInt32 nOption274;        // 274
  PackedInt32 nOption278;        // 278
  PackedInt32 nOption282;        // 282: 1 by default
  PackedInt32 nCutter;           // 286
  PackedInt32 nExtra3;           // 290: 0..SModelDescriptor::nMaxExtra3
  PackedInt32 nExtra4;           // 294: SModelDescriptor::nMinExtra4..nMaxExtra4
  PackedInt32 nExtraList1;       // 298: one of SModelDescriptor::ExtraList1
  PackedInt32 nPrintMethod;      // 302: 1 direct thermal, 2 thermal transfer
  PackedInt32 nMediaType;        // 306: 1 continuous, 2 label, 3 ticket with gaps, 4 ticket with marks
  PackedInt32 nExtraList2;       // 310: one of SModelDescriptor::ExtraList2
  PackedInt32 nDarkness;         // 314: -100..100
  PackedInt32 nExtra1;           // 318: SModelDescriptor::nMinExtra1..nMaxExtra1
  PackedInt32 nExtra2;           // 322: SModelDescriptor::nMinExtra2..nMaxExtra2
  PackedInt32 nFormatMode;       // 326: stored-format mode 0..4 (4: ask at print time)
  WCHAR szFormatName[32];        // 330: stored-format name
  PackedInt32 bOptimizeGraphics; // 394
  PackedInt32 nHalftonePattern;  // 398: 1..3
  PackedInt32 nBrightness;       // 402: -100..100
  PackedInt32 bRotate180;        // 406: second orientation option
  PackedInt32 bOptionFlag410;    // 410
  PackedInt16 sLabelGap10;       // 414: nLabelGap in 0.1 mm
  PackedInt16 sPrintOffsetX10;   // 416: nPrintOffsetX in 0.1 mm
  PackedInt16 sPrintOffsetY10;   // 418: nPrintOffsetY in 0.1 mm
  BYTE Reserved420[2];           // 420
  PackedInt32 bExtraParams;      // 422: the device-mode block carries the model's extra parameters
  PackedInt32 nTrueTypeDownload; // 426: checked by the engine-bound device
  BYTE Reserved430[54];          // 430..483
  PackedInt32 nPaperSupport;     // 484: set by the engine-bound device
  BYTE Reserved488[252];         // 488..739
  BYTE EngineDevMode[4096];      // 740: the engine's own device mode, to the end of the buffer
};

// Sizes of the parts.
inline constexpr size_t kPublicDevModeSize = sizeof(DEVMODEW);  // 220
inline constexpr size_t kDriverDevModeSize = 740;               // public and private part
inline constexpr size_t kPrivateDevModeSize = kDriverDevModeSize - kPublicDevModeSize;
inline constexpr size_t kEngineDevModeOffset = kDriverDevModeSize;

// Bounds of a caller's public part: it must at least hold the header through dmFields, and a
// public part beyond 1024 bytes is no device mode of any version.
inline constexpr size_t kMinCallerPublicSize = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);
inline constexpr size_t kMaxCallerPublicSize = 1024;
// The smallest private part that is looked at: the version and the device code.
inline constexpr size_t kMinCallerPrivateSize = 10;

static_assert(kPublicDevModeSize == 220);
static_assert(alignof(SDrvPrivateDevMode) == 2 && std::is_trivially_copyable_v<SDrvPrivateDevMode>);
static_assert(kPublicDevModeSize + sizeof(SDrvPrivateDevMode) == 4836);
#define QV_DM_OFFSET(field) (kPublicDevModeSize + offsetof(SDrvPrivateDevMode, field))
static_assert(QV_DM_OFFSET(dwVersion) == 220);
static_assert(QV_DM_OFFSET(DevType) == 224);
static_assert(QV_DM_OFFSET(nReserved230) == 230);
static_assert(QV_DM_OFFSET(nLengthUnit) == 234);
static_assert(QV_DM_OFFSET(nInitializeOption) == 238);
static_assert(QV_DM_OFFSET(nLabelGap) == 242);
static_assert(QV_DM_OFFSET(nReserved246) == 246);
static_assert(QV_DM_OFFSET(nPrintOffsetX) == 262);
static_assert(QV_DM_OFFSET(nPrintOffsetY) == 266);
static_assert(QV_DM_OFFSET(bOptionFlag270) == 270);
static_assert(QV_DM_OFFSET(nOption274) == 274);
static_assert(QV_DM_OFFSET(nOption278) == 278);
static_assert(QV_DM_OFFSET(nOption282) == 282);
static_assert(QV_DM_OFFSET(nCutter) == 286);
static_assert(QV_DM_OFFSET(nExtra3) == 290);
static_assert(QV_DM_OFFSET(nExtra4) == 294);
static_assert(QV_DM_OFFSET(nExtraList1) == 298);
static_assert(QV_DM_OFFSET(nPrintMethod) == 302);
static_assert(QV_DM_OFFSET(nMediaType) == 306);
static_assert(QV_DM_OFFSET(nExtraList2) == 310);
static_assert(QV_DM_OFFSET(nDarkness) == 314);
static_assert(QV_DM_OFFSET(nExtra1) == 318);
static_assert(QV_DM_OFFSET(nExtra2) == 322);
static_assert(QV_DM_OFFSET(nFormatMode) == 326);
static_assert(QV_DM_OFFSET(szFormatName) == 330);
static_assert(QV_DM_OFFSET(bOptimizeGraphics) == 394);
static_assert(QV_DM_OFFSET(nHalftonePattern) == 398);
static_assert(QV_DM_OFFSET(nBrightness) == 402);
static_assert(QV_DM_OFFSET(bRotate180) == 406);
static_assert(QV_DM_OFFSET(bOptionFlag410) == 410);
static_assert(QV_DM_OFFSET(sLabelGap10) == 414);
static_assert(QV_DM_OFFSET(sPrintOffsetX10) == 416);
static_assert(QV_DM_OFFSET(sPrintOffsetY10) == 418);
static_assert(QV_DM_OFFSET(Reserved420) == 420);
static_assert(QV_DM_OFFSET(bExtraParams) == 422);
static_assert(QV_DM_OFFSET(nTrueTypeDownload) == 426);
static_assert(QV_DM_OFFSET(Reserved430) == 430);
static_assert(QV_DM_OFFSET(nPaperSupport) == 484);
static_assert(QV_DM_OFFSET(Reserved488) == 488);
static_assert(QV_DM_OFFSET(EngineDevMode) == kEngineDevModeOffset);
static_assert(sizeof(SDrvPrivateDevMode::szFormatName) == 64);
#undef QV_DM_OFFSET

// The two parts of a device-mode buffer of at least kDriverDevModeSize bytes that the driver
// owns (the device's current device mode, a kept copy of it).
inline DEVMODEW* DevModePublic(BYTE* devMode) { return reinterpret_cast<DEVMODEW*>(devMode); }
inline const DEVMODEW* DevModePublic(const BYTE* devMode) { return reinterpret_cast<const DEVMODEW*>(devMode); }
inline SDrvPrivateDevMode* DevModePrivate(BYTE* devMode) {
  return reinterpret_cast<SDrvPrivateDevMode*>(devMode + kPublicDevModeSize);
}
inline const SDrvPrivateDevMode* DevModePrivate(const BYTE* devMode) {
  return reinterpret_cast<const SDrvPrivateDevMode*>(devMode + kPublicDevModeSize);
}

// The whole size (dmSize + dmDriverExtra) of a device mode that comes from outside, or 0 when
// it is to be refused: null, a header that does not fit `available`, a public part outside
// kMinCallerPublicSize..kMaxCallerPublicSize, or a whole size beyond `available`. Callers that
// do not know how many bytes they were given pass the default and trust the header's sizes.
size_t CallerDevModeSize(const void* devMode, size_t available = SIZE_MAX);
