// qvprint: the printer-data values the driver reads as text settings, with the kind of text
// each must be and the default the driver uses while it is not stored, for get, set and unset.
#pragma once

#include <string>
#include <vector>

enum class ESettingKind { Number, Flag, CharCode, Text };

struct SDriverSetting {
  const char* name;
  ESettingKind kind;
  const char* defaultValue;  // what the driver uses while the value is not stored
  const char* meaning;
};

// Every setting the driver (or the spooler, for its module name) reads from the printer data.
const std::vector<SDriverSetting>& DriverSettings();
// The setting of that name, ignoring case, as the printer data looks names up; null when the
// driver reads no such value.
const SDriverSetting* FindDriverSetting(const std::string& name);
// Empty when the driver reads the text as given; else why not, with what it would read it as.
std::string SettingValueProblem(const SDriverSetting& setting, const std::string& text);
