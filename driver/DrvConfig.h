// The model configuration of a device, queried by slash-separated element paths. A device
// creates it empty; opening the device on a printer fills it from the model file.
#pragma once

class CDrvConfig {
 public:
  CDrvConfig() = default;
  virtual ~CDrvConfig() = default;
  CDrvConfig(const CDrvConfig&) = delete;
  CDrvConfig& operator=(const CDrvConfig&) = delete;
};
