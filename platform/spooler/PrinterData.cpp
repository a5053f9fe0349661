// Printer data: the typed values each printer keeps (the driver's settings and collections).
#include <cstring>

#include "platform/registry/Registry.h"
#include "platform/spooler/PrinterHandle.h"
#include "platform/spooler/Spooler.h"

namespace {

constexpr size_t kMaxValueName = 16383;

// Checks the handle and name of a data call; 0 or the error.
DWORD Prepare(HANDLE hPrinter, LPWSTR name, bool write, std::shared_ptr<QvPrinterHandle>& h) {
  h = QvLookupHandleAs<QvPrinterHandle>(hPrinter);
  if (!h || h->server) return ERROR_INVALID_HANDLE;
  if (!name || qv_wcsnlen(name, kMaxValueName + 1) > kMaxValueName) return ERROR_INVALID_PARAMETER;
  // Changing printer data is the administrators' right, as on the platform. That keeps every
  // value that makes the spooler run a program or touch a file ("ExeFilePath", "ExeArgs",
  // "SeparatorPage", "DiagLogFileName", "DiagOutputFileName") out of other users' reach.
  if (write && !(h->access & PRINTER_ACCESS_ADMINISTER)) return ERROR_ACCESS_DENIED;
  if (!write && !(h->access & PRINTER_ACCESS_USE)) return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

bool PrinterExists(QvStore& s, int64_t id) {
  auto q = s.Prepare("SELECT 1 FROM printers WHERE id=?1");
  q.Bind(1, id);
  return q.Step();
}

}  // namespace

DWORD GetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                      LPDWORD pcbNeeded) {
  return QvGuardedCallCode("GetPrinterDataW", [&]() -> DWORD {
    std::shared_ptr<QvPrinterHandle> h;
    if (DWORD e = Prepare(hPrinter, pValueName, false, h)) return e;
    if (!pcbNeeded) return ERROR_INVALID_PARAMETER;
    DWORD type = 0;
    std::vector<BYTE> data;
    // One statement tells the value, a value that is not there and a printer that is gone apart.
    DWORD error = QvStore::Instance().ReadOne([&](QvStore& s) -> DWORD {
      auto q = s.Prepare(
          "SELECT d.type, d.data FROM printers p LEFT JOIN printer_data d ON d.printer=p.id AND d.folded=?2 "
          "WHERE p.id=?1");
      q.Bind(1, h->printerId).Bind(2, QvStoreFold(pValueName));
      if (!q.Step()) return ERROR_PRINTER_DELETED;
      if (q.IsNull(0)) return ERROR_FILE_NOT_FOUND;
      type = static_cast<DWORD>(q.Int(0));
      data = q.Blob(1);
      return ERROR_SUCCESS;
    });
    if (error) return error;
    if (pType) *pType = type;
    *pcbNeeded = static_cast<DWORD>(data.size());
    if (!pData || nSize < data.size()) return ERROR_MORE_DATA;
    if (!data.empty()) std::memcpy(pData, data.data(), data.size());
    return ERROR_SUCCESS;
  });
}

DWORD SetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, DWORD Type, LPBYTE pData, DWORD cbData) {
  return QvGuardedCallCode("SetPrinterDataW", [&]() -> DWORD {
    std::shared_ptr<QvPrinterHandle> h;
    if (DWORD e = Prepare(hPrinter, pValueName, true, h)) return e;
    if ((!pData && cbData) || cbData > kQvMaxPrinterDataSize) return ERROR_INVALID_PARAMETER;
    // A number of the wrong width would leave a reader's buffer half-filled.
    if (((Type == REG_DWORD || Type == REG_DWORD_BIG_ENDIAN) && cbData != 4) || (Type == REG_QWORD && cbData != 8))
      return ERROR_INVALID_PARAMETER;
    std::u16string name(pValueName);
    return QvStore::Instance().Write([&](QvStore& s) -> DWORD {
      if (!PrinterExists(s, h->printerId)) return ERROR_PRINTER_DELETED;
      auto q = s.Prepare(
          "INSERT INTO printer_data(printer, name, folded, type, data) VALUES(?1,?2,?3,?4,?5) "
          "ON CONFLICT(printer, folded) DO UPDATE SET type=excluded.type, data=excluded.data");
      q.Bind(1, h->printerId).Bind(2, name).Bind(3, QvStoreFold(name)).Bind(4, Type).BindBlob(5, pData, cbData);
      q.Run();
      return ERROR_SUCCESS;
    });
  });
}

DWORD DeletePrinterDataW(HANDLE hPrinter, LPWSTR pValueName) {
  return QvGuardedCallCode("DeletePrinterDataW", [&]() -> DWORD {
    std::shared_ptr<QvPrinterHandle> h;
    if (DWORD e = Prepare(hPrinter, pValueName, true, h)) return e;
    return QvStore::Instance().Write([&](QvStore& s) -> DWORD {
      if (!PrinterExists(s, h->printerId)) return ERROR_PRINTER_DELETED;
      s.Prepare("DELETE FROM printer_data WHERE printer=?1 AND folded=?2")
          .Bind(1, h->printerId)
          .Bind(2, QvStoreFold(pValueName))
          .Run();
      return s.Changes() ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
  });
}

std::vector<QvPrinterDataValue> QvEnumPrinterData(LPCWSTR printer) {
  std::vector<QvPrinterDataValue> values;
  QvGuardedCall("QvEnumPrinterData", FALSE, [&]() -> BOOL {
    QvStore::Instance().Read([&](QvStore& s) {
      auto q = s.Prepare(
          "SELECT d.name, d.type, d.data FROM printer_data d JOIN printers p ON p.id=d.printer WHERE p.folded=?1 "
          "ORDER BY d.id");
      q.Bind(1, QvStoreFold(QvText(printer)));
      while (q.Step()) values.push_back({q.Text(0), static_cast<DWORD>(q.Int(1)), q.Blob(2)});
    });
    return TRUE;
  });
  return values;
}
