// Arbitrary bytes read as a sequence of archived variants, each then copied, compared,
// converted to text and stored again; the first byte decides whether the target variant holds
// an object that reads itself from kind-106 bytes. Nothing may crash, leak or read outside.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "controls/CtlVariant.h"

namespace {

class CFuzzObject : public CCtlObject {
  DECLARE_DYNCREATE(CFuzzObject)
 public:
  void CopyFrom(const CCtlObject* pSrc) override { text = static_cast<const CFuzzObject*>(pSrc)->text; }
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring())
      ar << text;
    else
      ar >> text;
  }
  CStringW text;
};
IMPLEMENT_DYNCREATE(CFuzzObject, CCtlObject)

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 0x100000) return 0;
  const bool withObject = data[0] & 1;
  std::vector<BYTE> bytes(data + 1, data + size);
  CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
  CArchive ar(&file, CArchive::load, 16 + (data[0] >> 1));
  for (int step = 0; step < 1000; ++step) {
    CCtlVariant v;
    if (withObject) v = CFuzzObject();
    try {
      ar >> v;
    } catch (CException&) {
      break;  // the end of the input or a refused value
    }
    try {
      CCtlVariant copy(v);
      const VARTYPE comparable[] = {VT_EMPTY, VT_NULL, VT_I2, VT_I4, VT_CY, VT_BSTR, VT_ERROR,
                                    VT_BOOL, VT_UI1, CTL_VT_MACRO, CTL_VT_BYTEARRAY};
      for (VARTYPE kind : comparable)
        if (v.vt == kind && !(copy == v)) __builtin_trap();  // a copy equals its source
      (void)v.GetTypeName();
      (void)v.GetString();
    } catch (CException&) {
      // A kind that does not convert to text.
    }
    CMemFile out;
    CArchive store(&out, CArchive::store);
    try {
      store << v;  // by value: a kind the layer cannot copy is refused
    } catch (CException&) {
    }
    store.Close();
  }
  return 0;
}
