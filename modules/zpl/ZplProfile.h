// The user's profile file (an INI text) from which the ZPL engine takes the defaults of a new
// device mode. Section [ZPL] applies to every model, [ZPL <model>] to one model and overrides it.
// Keys: Darkness (0-30 or Printer), PrintSpeed (inches per second or Printer), PrintMethod
// (DirectThermal, ThermalTransfer, Printer), PrintMode (TearOff, PeelOff, Cutter, Rewind,
// Printer), PrintWidth (dots, 0 = paper width), Compression (Z64, ASCII), LabelTop, LabelShift.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/types/WinTypes.h"

struct SZplSettings;

class CZplProfile {
 public:
  static constexpr size_t kMaxFileSize = 256 * 1024;

  // Reads the text; lines that are no section, key or comment are passed over.
  void Parse(std::string_view text);
  // Reads the file at a platform path; FALSE (and an empty profile) when it cannot be read or
  // is larger than kMaxFileSize.
  bool Load(LPCWSTR platformPath);
  // Applies the keys of [ZPL] and then of [ZPL <model>]; values that do not parse are passed over.
  void Apply(std::u16string_view model, SZplSettings& settings) const;

 private:
  static std::string Upper(std::string_view text);
  void ApplySection(const std::string& section, SZplSettings& settings) const;

  std::map<std::string, std::map<std::string, std::string>> sections_;  // upper-case names
};
