// Descriptions of error codes for people.
#include "platform/base/ErrorText.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/base/LastError.h"

namespace {

// Turns an error code into a sentence that ends with the code in decimal. A lookup first asks the
// functions registered by loaded modules, in the order they were added, then searches a fixed
// table, and falls back to a general text. The list of functions is shared by the whole process,
// so adding, removing and asking take one mutex. Both the mutex and the list are created at first
// use, so a registration made during static initialisation in another source file finds them
// ready.
std::mutex& SourcesLock() {
  static std::mutex lock;
  return lock;
}

// Hands out a bare reference, so the caller must hold SourcesLock() for as long as it uses the
// list.
std::vector<QvErrorTextSource>& Sources() {
  static std::vector<QvErrorTextSource> sources;
  return sources;
}

}  // namespace

// Duplicates are kept: a source added twice needs two removals.
void QvAddErrorTextSource(QvErrorTextSource source) {
  const std::lock_guard<std::mutex> hold(SourcesLock());
  Sources().push_back(source);
}

// Takes out the first match only and does nothing for a source that is not listed. Because a
// lookup holds the same lock while it calls sources, this waits for a running lookup, and once it
// returns that registration is no longer called.
void QvRemoveErrorTextSource(QvErrorTextSource source) {
  const std::lock_guard<std::mutex> hold(SourcesLock());
  std::vector<QvErrorTextSource>& sources = Sources();
  const auto at = std::find(sources.begin(), sources.end(), source);
  if (at != sources.end()) sources.erase(at);
}

std::string QvErrorText(DWORD error) {
  {
    // Held across the calls, so a source must not itself add, remove or look up a text: the mutex
    // is not recursive. The words are copied into the result before the lock is released, so they
    // need not outlive the source's module.
    const std::lock_guard<std::mutex> hold(SourcesLock());
    // The first source to answer wins, even for a code the table below also has.
    for (QvErrorTextSource source : Sources())
      if (const char* text = source(error)) return std::string(text) + " (error " + std::to_string(error) + ")";
  }
  struct Name {
    DWORD code;
    const char* text;
  };
  static const Name kNames[] = {
      {ERROR_FILE_NOT_FOUND, "not found"},
      {ERROR_PATH_NOT_FOUND, "path not found"},
      {ERROR_ACCESS_DENIED, "access denied"},
      {ERROR_INVALID_HANDLE, "invalid handle"},
      {ERROR_NOT_ENOUGH_MEMORY, "not enough memory"},
      {ERROR_INVALID_PARAMETER, "invalid parameter"},
      {ERROR_INVALID_NAME, "invalid name"},
      {ERROR_DISK_FULL, "disk full: no room is left on the disk or device"},
      {ERROR_BUSY, "busy"},
      {ERROR_INVALID_PRINTER_NAME, "invalid printer name"},
      {ERROR_PRINTER_ALREADY_EXISTS, "printer already exists"},
      {ERROR_UNKNOWN_PRINTER_DRIVER, "unknown printer driver"},
      {ERROR_UNKNOWN_PORT, "unknown port"},
      {ERROR_INVALID_DATATYPE, "invalid data type"},
      {ERROR_PRINTER_DELETED, "printer deleted"},
      {ERROR_PRINTER_DRIVER_IN_USE, "printer driver in use"},
      // Port failures, by name and cause.
      {ERROR_CONNECTION_REFUSED, "connection refused: nothing listens at the printer's address"},
      {ERROR_NETNAME_DELETED, "connection reset: the printer closed the connection before it took every byte"},
      {ERROR_TIMEOUT, "timed out: the printer or the port did not answer in time"},
      {ERROR_SEM_TIMEOUT,
       "the printer did not take the job: it stopped reading before the job's end, and took nothing more for the "
       "write time"},
      {QV_ERROR_PRINTER_KEPT_OPEN,
       "the printer did not take the job: it was handed every byte of it, but did not end the connection within the "
       "close time (--port-close SECONDS, 10 by default), as a printer that has taken a job does"},
      {ERROR_HOST_UNREACHABLE, "host unreachable"},
      {ERROR_NETWORK_UNREACHABLE, "network unreachable"},
      {ERROR_BAD_NETPATH, "unknown host: the printer's name does not resolve"},
      {ERROR_DEVICE_NOT_CONNECTED, "no such device: the printer is not connected"},
      {ERROR_BROKEN_PIPE, "broken pipe: the device went away during the job"},
      {ERROR_WRITE_FAULT, "write fault: the port did not take the bytes"},
      {ERROR_TOO_MANY_OPEN_FILES, "too many open files"},
      {ERROR_PRINT_CANCELLED, "the job was cancelled"},
      {ERROR_PROCESS_ABORTED, "the process printing it ended before the job did"},
      // Failures of the job's records and the driver.
      {ERROR_HANDLE_EOF, "the record stream is cut short: it ends inside a record or before its end of document"},
      {ERROR_INVALID_DATA, "the record stream gave no printer output: it is empty or damaged"},
      {ERROR_GEN_FAILURE, "the driver could not make the printer output"},
      {ERROR_BAD_FORMAT, "module will not load: the file is damaged, cut short or no module"},
      {ERROR_MOD_NOT_FOUND, "module will not load: the file is missing"},
      {ERROR_PROC_NOT_FOUND, "module will not load: it lacks an entry point"},
      {ERROR_INVALID_IMAGE_HASH, "a driver file was changed after installation"},
      {QV_ERROR_PRINTED_NOT_RECORDED, "printed; the job record could not be updated"},
      // The store.
      {ERROR_REGISTRY_CORRUPT, "the store is damaged"},
      {ERROR_CANTOPEN, "the store cannot be opened"},
      {ERROR_CANTWRITE, "the store cannot be written"},
  };
  // The first matching row wins, so a second row for the same code would have no effect.
  for (const Name& n : kNames)
    if (n.code == error) return std::string(n.text) + " (error " + std::to_string(error) + ")";
  // A module's code whose source is gone ends here, e.g. 0x20000001 gives "unexpected failure
  // (error 536870913)".
  return "unexpected failure (error " + std::to_string(error) + ")";
}
