// The guard around a platform function whose work may reach the store: a scripted fault fails it
// first; store failures, exhausted memory and any other C++ exception become the last error (or
// the returned code) and the failure value, so that no exception leaves a platform function.
#pragma once

#include <exception>
#include <new>

#include "platform/base/LastError.h"
#include "platform/spooler/FaultInjection.h"
#include "platform/store/Store.h"

// Runs body, whose result is the function's; on a fault or an exception sets the last error and
// returns failure.
template <class R, class F>
R QvGuardedCall(const char* function, R failure, F&& body) {
  DWORD fault;
  if (QvFaultTake(function, &fault)) {
    SetLastError(fault);
    return failure;
  }
  try {
    return body();
  } catch (const QvStoreError& e) {
    SetLastError(e.Code());
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  } catch (const std::exception&) {  // nothing else may leave a platform function
    SetLastError(ERROR_GEN_FAILURE);
  }
  return failure;
}

// The same for functions that return their error code.
template <class F>
DWORD QvGuardedCallCode(const char* function, F&& body) {
  DWORD fault;
  if (QvFaultTake(function, &fault)) return fault;
  try {
    return body();
  } catch (const QvStoreError& e) {
    return e.Code();
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  } catch (const std::exception&) {
    return ERROR_GEN_FAILURE;
  }
}
