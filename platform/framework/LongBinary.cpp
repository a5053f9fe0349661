// CLongBinary: the owned memory block of a large binary value.
#include "platform/framework/LongBinary.h"

IMPLEMENT_DYNAMIC(CLongBinary, CObject)

CLongBinary::~CLongBinary() {
  if (m_hData) GlobalFree(m_hData);
}
