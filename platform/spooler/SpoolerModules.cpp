// The two built-in modules through which the driver binds the spooler at run time:
// "winspool.drv" (the application side) and "spoolss.dll" (the spooler side, which alone has
// the identity functions RevertToPrinterSelf and ImpersonatePrinterClient).
#include <cstring>

#include "platform/modules/BuiltinModules.h"
#include "platform/spooler/DriverCalls.h"
#include "platform/spooler/Spooler.h"

namespace {

struct Export {
  const char* name;
  FARPROC address;
};

template <class F>
FARPROC Proc(F* function) {
  return reinterpret_cast<FARPROC>(function);
}

const Export kCommonExports[] = {
    {"AbortPrinter", Proc(&AbortPrinter)},
    {"AddFormW", Proc(&AddFormW)},
    {"AddPrinterW", Proc(&AddPrinterW)},
    {"ClosePrinter", Proc(&ClosePrinter)},
    {"DeleteFormW", Proc(&DeleteFormW)},
    {"DeletePrinterDataW", Proc(&DeletePrinterDataW)},
    {"DeviceCapabilitiesW", Proc(&DeviceCapabilitiesW)},
    {"DocumentPropertiesW", Proc(&DocumentPropertiesW)},
    {"EndDocPrinter", Proc(&EndDocPrinter)},
    {"EndPagePrinter", Proc(&EndPagePrinter)},
    {"EnumFormsW", Proc(&EnumFormsW)},
    {"GetDefaultPrinterW", Proc(&GetDefaultPrinterW)},
    {"GetFormW", Proc(&GetFormW)},
    {"GetPrinterDataW", Proc(&GetPrinterDataW)},
    {"GetPrinterDriverDirectoryW", Proc(&GetPrinterDriverDirectoryW)},
    {"GetPrinterDriverW", Proc(&GetPrinterDriverW)},
    {"GetPrinterW", Proc(&GetPrinterW)},
    {"OpenPrinterW", Proc(&OpenPrinterW)},
    {"SetDefaultPrinterW", Proc(&SetDefaultPrinterW)},
    {"SetFormW", Proc(&SetFormW)},
    {"SetPrinterDataW", Proc(&SetPrinterDataW)},
    {"SetPrinterW", Proc(&SetPrinterW)},
    {"StartDocPrinterW", Proc(&StartDocPrinterW)},
    {"StartPagePrinter", Proc(&StartPagePrinter)},
    {"WritePrinter", Proc(&WritePrinter)},
};

const Export kSpoolerSideExports[] = {
    {"ImpersonatePrinterClient", Proc(&ImpersonatePrinterClient)},
    {"RevertToPrinterSelf", Proc(&RevertToPrinterSelf)},
};

FARPROC Find(const Export* table, size_t count, LPCSTR symbol) {
  for (size_t i = 0; i < count; ++i)
    if (std::strcmp(table[i].name, symbol) == 0) return table[i].address;
  return nullptr;
}

// Exports are found by name only; an ordinal (a "name" below 0x10000) finds nothing.
bool IsName(LPCSTR symbol) { return (reinterpret_cast<ULONG_PTR>(symbol) >> 16) != 0; }

FARPROC WinspoolLookup(LPCSTR symbol) {
  if (!IsName(symbol)) return nullptr;
  return Find(kCommonExports, sizeof(kCommonExports) / sizeof(kCommonExports[0]), symbol);
}

FARPROC SpoolssLookup(LPCSTR symbol) {
  if (!IsName(symbol)) return nullptr;
  if (FARPROC f = WinspoolLookup(symbol)) return f;
  return Find(kSpoolerSideExports, sizeof(kSpoolerSideExports) / sizeof(kSpoolerSideExports[0]), symbol);
}

// Registered when the layer is loaded, before any module can ask for them.
struct Registration {
  Registration() {
    QvRegisterBuiltinModule(u"winspool.drv", &WinspoolLookup);
    QvRegisterBuiltinModule(u"spoolss.dll", &SpoolssLookup);
  }
} g_registration;

}  // namespace
