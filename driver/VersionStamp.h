// The version-stamp records compiled into the module and their comparison: the module's
// application side and its common part must come from the same build.
#pragma once

#include <cstddef>

#include "platform/types/WinTypes.h"

struct SVersionStamp {
  char szId[40];            // GUID text, NUL, zero padding; not compared
  uint32_t dwVersion;       // 0x100
  uint32_t dwSize;          // 496
  WCHAR szPlatform[32];     // "WINNT"
  WCHAR szMaker[32];        // "QV"
  WCHAR szVariant[32];      // build-variant word, the same in both records
  BYTE reserved[256];
};
static_assert(sizeof(SVersionStamp) == 496);
static_assert(offsetof(SVersionStamp, dwVersion) == 40);
static_assert(offsetof(SVersionStamp, dwSize) == 44);
static_assert(offsetof(SVersionStamp, szPlatform) == 48);
static_assert(offsetof(SVersionStamp, szMaker) == 112);
static_assert(offsetof(SVersionStamp, szVariant) == 176);
static_assert(offsetof(SVersionStamp, reserved) == 240);

constexpr uint32_t kVersionStampVersion = 0x100;
constexpr uint32_t kVersionStampIdBytes = 40;

// The common-part record of this build.
const SVersionStamp& GetCommonVersionStamp();
// The application-side record of this build (what CQvPD__App::GetVersionStamp returns).
const SVersionStamp& GetApplicationVersionStamp();

// TRUE when the two records match from byte 40 over the smaller of their size fields. A size
// field below 40 or above the record size is a mismatch, so nothing outside a record is read.
BOOL VersionStampsMatch(const SVersionStamp& common, const SVersionStamp& app);
