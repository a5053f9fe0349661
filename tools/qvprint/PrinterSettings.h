// qvprint: the printer-data values the driver reads as text settings, with the kind of text
// each must be and the default the driver uses while it is not stored, for get, set and unset.
#pragma once

#include <string>
#include <vector>

// Path: a text naming a file, which the driver reads in the platform's form.
enum class ESettingKind { Number, Flag, CharCode, Text, Path };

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
// The text to store for a path setting, in the platform's form, so that the driver reads the
// same file wherever a job is started from: a path in that form ("C:\...", "Z:\...", a share)
// as given; a Linux path (a relative one from the working folder) in its platform form. Empty,
// with why in *problem, for a Linux path that form cannot name (a backslash in a name).
std::string StoredPathText(const std::string& text, std::string* problem);
