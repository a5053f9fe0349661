// A base device for the page, panel and dialog tests: it counts the device-mode validations
// (and brings one test value into its range there, as the real validation does with settings)
// and names a help file of the test's choosing.
#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "driver/Dev.h"
#include "driver/ModelDescriptor.h"
#include "driver/PrnProp.h"

namespace uitest {

inline std::unique_ptr<SModelDescriptor> TestModel() { return GetModelDescriptor("XX"); }

class CRecordingDev : public CDev {
 public:
  CRecordingDev() : CRecordingDev(TestModel()) {}
  void ValidateDevMode() override {
    ++validations;
    if (clamped > 10) clamped = 10;
  }
  void GetHelpFilePath(CStringW& path) override { path = helpFile; }
  // The printer data is not reached: the access brackets are counted, the values written named.
  BOOL WinBeginAccessRegistry(BOOL) override {
    ++accesses;
    return TRUE;
  }
  BOOL WinEndAccessRegistry() override { return TRUE; }
  BOOL SetBinaryValue(LPCWSTR name, LPCVOID data, DWORD size) override {
    written.push_back(name);
    const BYTE* bytes = static_cast<const BYTE*>(data);
    stored[CStringW(name)] = std::vector<BYTE>(bytes, bytes + size);
    return TRUE;
  }
  // What was written reads back, as from a store; anything else is not there.
  BOOL GetPrinterDataBinary(LPCWSTR name, LPBYTE buffer, DWORD& size) override {
    const auto found = stored.find(CStringW(name));
    if (found == stored.end()) {
      size = 0;
      SetLastError(ERROR_FILE_NOT_FOUND);
      return FALSE;
    }
    const DWORD needed = static_cast<DWORD>(found->second.size());
    if (!buffer || size < needed) {
      size = needed;
      SetLastError(ERROR_MORE_DATA);
      return FALSE;
    }
    if (needed) std::memcpy(buffer, found->second.data(), needed);
    size = needed;
    return TRUE;
  }

  int validations = 0;
  int clamped = 0;  // kept at 10 or below by the validation
  int accesses = 0;
  std::vector<CStringW> written;
  std::map<CStringW, std::vector<BYTE>> stored;
  CStringW helpFile = u"C:\\Drivers\\qvPD____.Hlp";

 private:
  explicit CRecordingDev(std::unique_ptr<SModelDescriptor> model)
      : CDev(nullptr, std::make_unique<SPrnProp>(), nullptr) {
    const size_t size = static_cast<size_t>(model->nDevModeSize);
    pModel = std::move(model);
    pDevMode = std::make_unique<BYTE[]>(size);
  }
};

}  // namespace uitest
