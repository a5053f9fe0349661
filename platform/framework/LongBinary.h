// CLongBinary: a large binary value held in a global memory block with its length in bytes, as
// the framework hands such values over; the object owns the block and frees it.
#pragma once

#include "platform/base/GlobalMemory.h"
#include "platform/framework/Object.h"

class CLongBinary : public CObject {
  DECLARE_DYNAMIC(CLongBinary)

 public:
  CLongBinary() = default;
  ~CLongBinary() override;
  CLongBinary(const CLongBinary&) = delete;
  CLongBinary& operator=(const CLongBinary&) = delete;

  HGLOBAL m_hData = nullptr;
  SIZE_T m_dwDataLength = 0;  // the value's bytes, at most the block's size
};
