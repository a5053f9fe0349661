// Where persistent counters keep their values: one counters file per name in a folder of the
// job owner's own (C:\ProgramData\qvdriver\Counters\<user>), never a path a document gives, so
// that a label can neither read nor rewrite any other file. Names and keys are checked, files
// that are links, no regular files or not the user's own are refused, and a value is stored by
// replacing the whole file at once, under the folder's lock from its read on.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/Win.h"
#include "platform/files/PrivateFolder.h"

class CDev;

class CCounterStore {
 public:
  // The folder of the job's owner (the device's client), opened as the owner; files are named
  // by the counter's file name, which must be a plain name.
  explicit CCounterStore(CDev& dev);

  // Whether a counter of that file and key can be read and stored (the file is not read):
  // ERROR_SUCCESS, or the job error that says why not (QV_ERROR_COUNTER_*).
  DWORD Check(const CStringW& file, const CStringW& key) const;
  // A counter as its file keeps it: the value the next label prints, and how many labels have
  // printed it already (of a counter with more than one label per step).
  struct SState {
    int nValue = 0;
    int nLabels = 0;
    bool operator==(const SState&) const = default;
  };
  // Reads the key and stores what `next` makes of it, with no other job of the user between the
  // two: the user's counter folder is locked meanwhile, so that jobs on one counter take
  // disjoint numbers. `next` gets the stored state (nullopt when the file or the key is not
  // there yet) and answers ERROR_SUCCESS with the state to store in `store` (which starts as the
  // stored one; the file is replaced only when it changes), or an error, which stores nothing.
  // A value that is no number (QV_ERROR_COUNTER_VALUE) stores nothing either.
  // The new file is seen by every other job at once, and its content is on the disk before it
  // takes the old one's place; with QvDurability::Deferred its name reaches the disk with the
  // next SyncNames (a job's numbers must be on the disk before any label of them goes to the
  // printer, not before each page).
  using Next = std::function<DWORD(const std::optional<SState>& stored, std::optional<SState>& store)>;
  DWORD Update(const CStringW& file, const CStringW& key, const Next& next,
               QvDurability durability = QvDurability::Synced) const;
  // Brings the names of the owner's counters files to the disk, under the folder's lock: what
  // deferred updates stored is kept through a crash of the system from here on.
  DWORD SyncNames() const;

  // A key that the counters file can hold and give back: not empty, at most 64 characters, no
  // control character or '=', not beginning with ';' or '[' nor beginning or ending with a blank.
  static bool IsValidKey(const CStringW& key);
  // The counter folder of all users, in platform form.
  static CStringW SharedFolder();

 private:
  // Checks the names and opens the owner's folder.
  DWORD Open(const CStringW& file, const CStringW& key, QvPrivateFolder& folder) const;
  // Opens the owner's folder.
  DWORD OpenOwnerFolder(QvPrivateFolder& folder) const;
  // Checks the names, opens and locks the owner's folder and reads the file (empty when there
  // is none).
  DWORD Load(const CStringW& file, const CStringW& key, QvPrivateFolder& folder, std::string& bytes) const;

  CDev& m_dev;
};
