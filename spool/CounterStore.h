// Where persistent counters keep their values: one counters file per name in a folder of the
// job owner's own (C:\ProgramData\qvdriver\Counters\<user>), never a path a document gives, so
// that a label can neither read nor rewrite any other file. Names and keys are checked, files
// that are links, no regular files or not the user's own are refused, and a value is stored by
// replacing the whole file at once.
#pragma once

#include <string>

#include "platform/Win.h"
#include "platform/files/PrivateFolder.h"

class CDev;

class CCounterStore {
 public:
  // The folder of the job's owner (the device's client), opened as the owner; files are named
  // by the counter's file name, which must be a plain name.
  explicit CCounterStore(CDev& dev);

  // Whether a counter of that file and key can be read and stored: ERROR_SUCCESS, or the job
  // error that says why not (QV_ERROR_COUNTER_*).
  DWORD Check(const CStringW& file, const CStringW& key) const;
  // The stored value of the key; ERROR_SUCCESS with found false when the file or the key is
  // not there yet.
  DWORD Read(const CStringW& file, const CStringW& key, CStringW& value, bool& found) const;
  // Stores the value of the key, keeping the file's other lines.
  DWORD Write(const CStringW& file, const CStringW& key, const CStringW& value) const;

  // A key that the counters file can hold and give back: not empty, at most 64 characters, no
  // control character or '=', not beginning with ';' or '[' nor beginning or ending with a blank.
  static bool IsValidKey(const CStringW& key);
  // The counter folder of all users, in platform form.
  static CStringW SharedFolder();

 private:
  // Checks the names, opens the owner's folder and reads the file (empty when there is none).
  DWORD Load(const CStringW& file, const CStringW& key, QvPrivateFolder& folder, std::string& bytes) const;

  CDev& m_dev;
};
