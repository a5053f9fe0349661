// The system's user database, read once per user id for the life of the process: the spooler,
// the standard folders and the store's owner ask on every call.
#pragma once

#include <sys/types.h>

#include <string>

struct QvUserEntry {
  bool found = false;
  std::string name;  // the login name, as the database has it (may be empty)
  std::string home;  // the home folder (may be empty)
};

QvUserEntry QvLookUpUser(uid_t uid);
