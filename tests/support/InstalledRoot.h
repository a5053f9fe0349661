// A system root with the built driver installed as `qvprint install` installs it, for the tests
// that run qvprint on a root of their own: installed once into a template under the build folder
// and copied for each test. The template is made by the first test process that asks (under a
// lock that the parallel test processes share) and made again whenever a driver file or qvprint
// changed, so a copy holds exactly what an install would give, digest records included.
#pragma once

#include <string>

namespace qvtest {

// Copies the installed template into `root` (made when missing); false, with the reason in
// *why, when the template could not be installed or copied.
bool CopyInstalledRoot(const std::string& root, std::string* why = nullptr);

}  // namespace qvtest
