// How the module loader and the version reader reach files: platform paths ("C:\...", "Z:\...",
// relative to the current directory) to Linux paths and back, through the file layer's mapping.
#pragma once

#include <string>

#include "platform/text/String.h"

// The Linux path of a platform path (case-insensitive lookup of missing names included);
// empty with *err set when it cannot be mapped.
std::string QvModulePathToLinux(LPCWSTR path, DWORD* err);
// The platform form of an absolute Linux path.
CStringW QvModulePathFromLinux(const std::string& linuxPath);
// The platform's system folder (platform form, no trailing '\'); FALSE when it cannot be made.
bool QvModuleSystemDir(CStringW& dir);
