// Text typed into a bound control: the first byte picks the binding's type, decimals, quantity
// kind and current unit, the rest is UTF-16 text stored with SetText and read back as text and
// numbers. Nothing may crash, overflow a buffer or leave a fixed buffer without its terminator.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "controls/CtlVal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 4096) return 0;
  const uint8_t pick = data[0], more = data[1];
  std::vector<WCHAR> text((size - 2) / 2 + 1, 0);
  std::memcpy(text.data(), data + 2, (size - 2) / 2 * 2);

  const int types[] = {CTL_VT_UINT8, CTL_VT_UINT16, CTL_VT_UINT32, CTL_VT_UINT64, CTL_VT_INT16, CTL_VT_INT,
                       CTL_VT_LONG,  CTL_VT_INT64,  CTL_VT_FLOAT,  CTL_VT_DOUBLE, CTL_VT_WBUF,  CTL_VT_STRING,
                       CTL_VT_VARIANT, CTL_VT_RAW64};
  alignas(8) BYTE storage[16] = {};
  WCHAR buffer[9];
  buffer[8] = 0x5A5A;
  CStringW string;
  CCtlVariant variant;
  CCtlVal val;
  val.nType = types[pick % 14];
  val.pData = val.nType == CTL_VT_WBUF ? static_cast<void*>(buffer)
            : val.nType == CTL_VT_STRING ? static_cast<void*>(&string)
            : val.nType == CTL_VT_VARIANT ? static_cast<void*>(&variant)
                                          : static_cast<void*>(storage);
  val.nLength = 8;
  val.nDecimals = (more & 7) - 3;
  val.nUnitKind = (more >> 3) & 7;
  // Any unit id, including ones of another kind, as the state could hold.
  g_ctlCurUnit[val.nUnitKind] = 1 + (pick >> 4);
  g_ctlUnitDecimals[val.nUnitKind] = (more >> 6) - 1;

  try {
    val.SetText(text.data());
    if (val.nType == CTL_VT_WBUF && (buffer[8] != 0x5A5A || std::char_traits<char16_t>::length(buffer) > 7)) __builtin_trap();
    CStringW back;
    val.GetText(back);
    double d = 0;
    val.GetDouble(&d);
    DWORD_PTR item = 0;
    val.GetItemData(&item);
    val.SetDouble(val.ParseNumber(text.data()));
    val.SetInteger(val.ParseInt(text.data()));
    (void)val.FormatNumber(d);
  } catch (CException&) {
    // A variant that does not convert: a clear refusal.
  }
  return 0;
}
