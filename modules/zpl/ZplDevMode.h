// The ZPL engine's device mode: the public ANSI part, the engine's private part (what a label
// needs: darkness, speed, media tracking, print method, print width...), the settings a job
// prints with, and the checked reading of a device mode handed in from outside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "abi/EngineApi.h"
#include "modules/zpl/ZplModels.h"

class CZplProfile;

// Graphics compression of ^GF fields.
enum : int {
  ZPL_GF_Z64 = 0,    // zlib deflate, base64, CRC
  ZPL_GF_ASCII = 1,  // hexadecimal with the command language's run-length compression
};
// Print methods (^MT); 0 leaves the printer's setting.
enum : int {
  ZPL_METHOD_PRINTER = 0,
  ZPL_METHOD_DIRECT = 1,
  ZPL_METHOD_TRANSFER = 2,
};
// Print modes (^MM); 0 leaves the printer's setting.
enum : int {
  ZPL_MODE_PRINTER = 0,
  ZPL_MODE_TEAROFF = 1,
  ZPL_MODE_PEELOFF = 2,
  ZPL_MODE_CUTTER = 3,
  ZPL_MODE_REWIND = 4,
};

#define ZPL_DM_SIGNATURE 0x324C505Au  // "ZPL2"
#define ZPL_DM_VERSION 1u

// The engine's private part. The driver writes the values at 8-32 and 180-223 into every device
// mode it hands over; the others are the engine's own.
struct SZplDevModePrivate {
  DWORD dwSignature;       // 0   ZPL_DM_SIGNATURE
  DWORD dwVersion;         // 4   ZPL_DM_VERSION
  LONG nHostFlag8;         // 8   set to 1 by the driver
  LONG nLabelCopies;       // 12  copies of each label
  LONG nJobCopies;         // 16  copies of the whole job
  LONG nHostFlag20;        // 20  set to 1 by the driver
  LONG nDarkness;          // 24  0-30, -1 = the printer's setting
  LONG nPrintSpeed;        // 28  inches per second, 0 = the printer's setting
  LONG nPaperSupport;      // 32  1 gap, 2 continuous, 3 mark
  LONG nPrintMethod;       // 36  ZPL_METHOD_*
  LONG nPrintWidth;        // 40  dots, 0 = the paper width
  LONG nGraphicsCompression;  // 44  ZPL_GF_*
  LONG nPrintMode;         // 48  ZPL_MODE_*
  LONG nLabelTop;          // 52  vertical label shift in dot rows, -120 to 120
  LONG nLabelShift;        // 56  horizontal label shift in dots, -9999 to 9999
  LONG Reserved60[30];     // 60
  LONG nPaperWidth;        // 180 0.1 mm
  LONG nPaperLength;       // 184 0.1 mm
  LONG nHost188;           // 188 the driver's (0)
  LONG nHost192;           // 192 the driver's (1)
  LONG nHost196;           // 196 the driver's (1)
  LONG nHost200[4];        // 200 the driver's (0)
  LONG nPaperLength2;      // 216 0.1 mm
  LONG nPaperWidth2;       // 220 0.1 mm
  LONG Reserved224[8];     // 224
};
static_assert(sizeof(SZplDevModePrivate) == 256);
static_assert(offsetof(SZplDevModePrivate, nHostFlag8) == ENGINE_PRIV_FLAG8 &&
              offsetof(SZplDevModePrivate, nLabelCopies) == ENGINE_PRIV_LABEL_COPIES &&
              offsetof(SZplDevModePrivate, nJobCopies) == ENGINE_PRIV_JOB_COPIES &&
              offsetof(SZplDevModePrivate, nHostFlag20) == ENGINE_PRIV_FLAG20 &&
              offsetof(SZplDevModePrivate, nPaperSupport) == ENGINE_PRIV_PAPER_SUPPORT &&
              offsetof(SZplDevModePrivate, nPaperWidth) == ENGINE_PRIV_PAPER_WIDTH &&
              offsetof(SZplDevModePrivate, nPaperLength) == ENGINE_PRIV_PAPER_LENGTH &&
              offsetof(SZplDevModePrivate, nHost188) == ENGINE_PRIV_ZERO188 &&
              offsetof(SZplDevModePrivate, nHost192) == ENGINE_PRIV_ONE192 &&
              offsetof(SZplDevModePrivate, nHost196) == ENGINE_PRIV_ONE196 &&
              offsetof(SZplDevModePrivate, nHost200) == ENGINE_PRIV_ZERO200 &&
              offsetof(SZplDevModePrivate, nPaperLength2) == ENGINE_PRIV_PAPER_LENGTH2 &&
              offsetof(SZplDevModePrivate, nPaperWidth2) == ENGINE_PRIV_PAPER_WIDTH2);
static_assert(sizeof(SZplDevModePrivate) >= ENGINE_PRIV_MIN_SIZE);

// The whole engine device mode as the engine answers it.
struct SZplDevMode {
  SEngineDevMode pub;
  SZplDevModePrivate priv;
};
static_assert(sizeof(SZplDevMode) == 412 && offsetof(SZplDevMode, priv) == 156);
static_assert(sizeof(SZplDevMode) <= 4096);

// The values a job prints with, all checked.
struct SZplSettings {
  int nPaperWidth = 0;    // 0.1 mm
  int nPaperLength = 0;   // 0.1 mm
  int nLabelCopies = 1;
  int nJobCopies = 1;
  bool bCollate = false;
  int nDarkness = 15;
  int nPrintSpeed = 0;
  int nPaperSupport = ENGINE_PAPER_LABELGAP;
  int nPrintMethod = ZPL_METHOD_DIRECT;
  int nPrintWidth = 0;
  int nGraphicsCompression = ZPL_GF_Z64;
  int nPrintMode = ZPL_MODE_TEAROFF;
  int nLabelTop = 0;
  int nLabelShift = 0;

  bool operator==(const SZplSettings&) const = default;
};

// A setting's choice: the text the setup dialog offers and what it stands for.
struct SZplChoice {
  const char16_t* text;
  int value;
};

class CZplDevMode {
 public:
  // The choices of the print method, print mode and graphics compression, in the order offered.
  static std::span<const SZplChoice> PrintMethods();
  static std::span<const SZplChoice> PrintModes();
  static std::span<const SZplChoice> Compressions();
  // What a label printed with the settings carries, one "name: value (meaning)" line each.
  static std::string Describe(const SZplSettings& settings, const SZplModel& model);

  static constexpr int kMaxLabelCopies = 99999999;
  static constexpr int kMaxJobCopies = 32000;

  // Size in bytes of the engine device mode (public part and private part).
  static int TotalSize() { return static_cast<int>(sizeof(SZplDevMode)); }
  // The model's defaults, then the profile's values when one is given.
  static SZplSettings Defaults(const SZplModel& model, const CZplProfile* profile);
  // Reads a device mode of which at most `available` bytes may be read. Values that are missing,
  // unknown or out of range take the defaults given; a record too short to be a device mode
  // gives the defaults. Never reads past dmSize + dmDriverExtra nor past `available`.
  static SZplSettings Accept(const BYTE* data, size_t available, const SZplModel& model,
                             const SZplSettings& defaults);
  // Writes a complete device mode (TotalSize bytes) holding the settings.
  static void Write(const SZplSettings& settings, const SZplModel& model, SZplDevMode* out);
  // Checks the values of settings taken from anywhere against the model.
  static SZplSettings Validate(const SZplSettings& in, const SZplModel& model, const SZplSettings& defaults);
};
