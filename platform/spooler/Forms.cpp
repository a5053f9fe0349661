// Forms: the named paper sizes the spooler shares between all printers, with a few built in.
#include <cstring>

#include "platform/spooler/InfoPacker.h"
#include "platform/spooler/PrinterHandle.h"
#include "platform/spooler/Spooler.h"

namespace {

// Serves the form calls from the store's forms table, where a form is found by its folded name.
// Each exported call runs under QvGuardedCall, checks its handle and arguments, has SeedForms put
// the built-in forms in place, and only then reads or writes the table. Callers' records become a
// FormRow through ReadForm, and rows go back to callers through PackForm and QvPackInfo. Changing
// calls look the form up and alter it inside one store write, so that the answer still holds when
// the change is made.
constexpr size_t kMaxFormName = 255;

struct FormRow {
  std::u16string name;
  DWORD flags = 0;
  SIZEL size{};
  RECTL area{};
};

struct BuiltinForm {
  const char16_t* name;
  LONG cx, cy;
};
// Sizes are in thousandths of a millimetre: A4 is 210000 by 297000, which is 210 mm by 297 mm.
const BuiltinForm kBuiltinForms[] = {
    {u"Letter", 215900, 279400},
    {u"Legal", 215900, 355600},
    {u"A4", 210000, 297000},
    {u"A5", 148000, 210000},
};

// Stores the name twice, as given for display and folded for lookups. It does not look for a
// duplicate itself, so callers check for the name first, in the same write.
void InsertForm(QvStore& s, const FormRow& f) {
  auto q = s.Prepare(
      "INSERT INTO forms(name, folded, flags, cx, cy, left, top, right, bottom) VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9)");
  q.Bind(1, f.name).Bind(2, QvStoreFold(f.name)).Bind(3, f.flags).Bind(4, f.size.cx).Bind(5, f.size.cy);
  q.Bind(6, f.area.left).Bind(7, f.area.top).Bind(8, f.area.right).Bind(9, f.area.bottom);
  q.Run();
}

// The built-in forms are made once per store.
void SeedForms() {
  QvStore& store = QvStore::Instance();
  // After the first seeding this read settles the matter, and form calls need no write for it.
  bool seeded = store.Read([](QvStore& s) {
    auto q = s.Prepare("SELECT 1 FROM meta WHERE key='forms_seeded'");
    return q.Step();
  });
  if (seeded) return;
  store.Write([](QvStore& s) {
    // Asked again inside the write, because another caller may have seeded the store since the
    // read above.
    auto q = s.Prepare("SELECT 1 FROM meta WHERE key='forms_seeded'");
    if (q.Step()) return;
    for (const auto& b : kBuiltinForms) {
      auto exists = s.Prepare("SELECT 1 FROM forms WHERE folded=?1");
      exists.Bind(1, QvStoreFold(b.name));
      // The imageable area of a built-in form is the whole sheet, so A4 gets {0, 0, 210000,
      // 297000}. A name already in the table keeps its row.
      if (!exists.Step()) InsertForm(s, FormRow{b.name, FORM_BUILTIN, {b.cx, b.cy}, {0, 0, b.cx, b.cy}});
    }
    s.Exec("INSERT INTO meta(key, value) VALUES('forms_seeded', 1)");
  });
}

// Reads columns by position, so the SELECT lists in FindForm and EnumFormsW must keep this order.
// The constant true lets it be chained after Step() in a condition.
bool LoadForm(QvStatement& q, FormRow& f) {
  f.name = q.Text(0);
  f.flags = static_cast<DWORD>(q.Int(1));
  f.size = {static_cast<LONG>(q.Int(2)), static_cast<LONG>(q.Int(3))};
  f.area = {static_cast<LONG>(q.Int(4)), static_cast<LONG>(q.Int(5)), static_cast<LONG>(q.Int(6)),
            static_cast<LONG>(q.Int(7))};
  return true;
}

// Leaves f untouched when no form has the name.
bool FindForm(QvStore& s, std::u16string_view name, FormRow& f) {
  auto q = s.Prepare("SELECT name, flags, cx, cy, left, top, right, bottom FROM forms WHERE folded=?1");
  q.Bind(1, QvStoreFold(name));
  return q.Step() && LoadForm(q, f);
}

// The handle of a form call, which any printer or server handle may read; changes need the
// administer right of the printer or the server.
std::shared_ptr<QvPrinterHandle> FormHandle(HANDLE hPrinter, bool change) {
  auto h = QvPrinterFromHandle(hPrinter, true);
  // The handle's kind decides which right counts. A null handle skips this test and is returned as
  // it is.
  if (h && change && !(h->access & (h->server ? SERVER_ACCESS_ADMINISTER : PRINTER_ACCESS_ADMINISTER))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return h;
}

// Reads and checks a caller's form: a name, a positive size and an imageable area inside it.
bool ReadForm(DWORD level, LPBYTE data, FormRow& f) {
  if (level != 1) {
    SetLastError(ERROR_INVALID_LEVEL);
    return false;
  }
  if (!data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  FORM_INFO_1W info;
  // Copied out because the caller's byte pointer need not be aligned for the structure.
  std::memcpy(&info, data, sizeof(info));
  // Counting stops at 256 characters, so an overlong name is not read to its end: 255 characters
  // pass and 256 are refused.
  if (!info.pName || !*info.pName || qv_wcsnlen(info.pName, kMaxFormName + 1) > kMaxFormName) {
    SetLastError(ERROR_INVALID_FORM_NAME);
    return false;
  }
  // This also keeps callers from setting FORM_BUILTIN, which would make a form that SetFormW and
  // DeleteFormW refuse to touch.
  if (info.Flags & ~static_cast<DWORD>(FORM_PRINTER)) {  // only user and printer forms can be made
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  const RECTL& a = info.ImageableArea;
  // The area may touch the sheet's edges but not pass them, and may not be empty. On a sheet of
  // 100 by 200, {0, 0, 100, 200} passes, while a right edge of 101 or a left edge equal to the
  // right one fails.
  if (info.Size.cx <= 0 || info.Size.cy <= 0 || a.left < 0 || a.top < 0 || a.left >= a.right ||
      a.top >= a.bottom || a.right > info.Size.cx || a.bottom > info.Size.cy) {
    SetLastError(ERROR_INVALID_FORM_SIZE);
    return false;
  }
  f = FormRow{info.pName, info.Flags, info.Size, a};
  return true;
}

// Runs once to measure and once to write, so it must ask for the same space both times; "A4" takes
// 6 bytes with its NUL. The name is placed before Record copies r, since r carries the pointer to
// it.
void PackForm(QvInfoPacker& p, size_t index, const FormRow& f) {
  FORM_INFO_1W r{};
  r.Flags = f.flags;
  r.pName = p.String(f.name);
  r.Size = f.size;
  r.ImageableArea = f.area;
  p.Record(index, r);
}

}  // namespace

BOOL GetFormW(HANDLE hPrinter, LPWSTR pFormName, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded) {
  return QvGuardedCall("GetFormW", FALSE, [&]() -> BOOL {
    if (!FormHandle(hPrinter, false)) return FALSE;
    if (!pcbNeeded || !pFormName) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    if (Level != 1) {
      SetLastError(ERROR_INVALID_LEVEL);
      return FALSE;
    }
    SeedForms();
    FormRow f;
    // The row is copied into f, so packing happens after the read has ended.
    if (!QvStore::Instance().Read([&](QvStore& s) { return FindForm(s, pFormName, f); })) {
      SetLastError(ERROR_INVALID_FORM_NAME);
      return FALSE;
    }
    return QvPackInfo(sizeof(FORM_INFO_1W), pForm, cbBuf, pcbNeeded, [&](QvInfoPacker& p) { PackForm(p, 0, f); });
  });
}

BOOL AddFormW(HANDLE hPrinter, DWORD Level, LPBYTE pForm) {
  return QvGuardedCall("AddFormW", FALSE, [&]() -> BOOL {
    FormRow f;
    if (!FormHandle(hPrinter, true) || !ReadForm(Level, pForm, f)) return FALSE;
    SeedForms();
    bool added = QvStore::Instance().Write([&](QvStore& s) {
      FormRow existing;
      // Names are compared folded, so one that differs from an existing name only in what folding
      // removes counts as taken.
      if (FindForm(s, f.name, existing)) return false;
      InsertForm(s, f);
      return true;
    });
    if (!added) SetLastError(ERROR_FILE_EXISTS);
    return added ? TRUE : FALSE;
  });
}

// pFormName chooses the form to change. The name inside pForm must pass ReadForm too, but the
// update stores only the flags, size and area.
BOOL SetFormW(HANDLE hPrinter, LPWSTR pFormName, DWORD Level, LPBYTE pForm) {
  return QvGuardedCall("SetFormW", FALSE, [&]() -> BOOL {
    FormRow f;
    if (!FormHandle(hPrinter, true) || !ReadForm(Level, pForm, f)) return FALSE;
    if (!pFormName) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    SeedForms();
    DWORD error = QvStore::Instance().Write([&](QvStore& s) -> DWORD {
      FormRow existing;
      if (!FindForm(s, pFormName, existing)) return ERROR_INVALID_FORM_NAME;
      // Tests the stored row's flags, not the caller's, so built-in forms keep their sizes.
      if (existing.flags & FORM_BUILTIN) return ERROR_INVALID_PARAMETER;
      auto q = s.Prepare("UPDATE forms SET flags=?2, cx=?3, cy=?4, left=?5, top=?6, right=?7, bottom=?8 WHERE folded=?1");
      q.Bind(1, QvStoreFold(pFormName)).Bind(2, f.flags).Bind(3, f.size.cx).Bind(4, f.size.cy);
      q.Bind(5, f.area.left).Bind(6, f.area.top).Bind(7, f.area.right).Bind(8, f.area.bottom);
      q.Run();
      return ERROR_SUCCESS;
    });
    if (error) {
      SetLastError(error);
      return FALSE;
    }
    return TRUE;
  });
}

BOOL DeleteFormW(HANDLE hPrinter, LPWSTR pFormName) {
  return QvGuardedCall("DeleteFormW", FALSE, [&]() -> BOOL {
    if (!FormHandle(hPrinter, true)) return FALSE;
    if (!pFormName) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    SeedForms();
    DWORD error = QvStore::Instance().Write([&](QvStore& s) -> DWORD {
      FormRow existing;
      if (!FindForm(s, pFormName, existing)) return ERROR_INVALID_FORM_NAME;
      // Built-in forms cannot be deleted, which fits with seeding them only once per store.
      if (existing.flags & FORM_BUILTIN) return ERROR_INVALID_PARAMETER;
      s.Prepare("DELETE FROM forms WHERE folded=?1").Bind(1, QvStoreFold(pFormName)).Run();
      return ERROR_SUCCESS;
    });
    if (error) {
      SetLastError(error);
      return FALSE;
    }
    return TRUE;
  });
}

BOOL EnumFormsW(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned) {
  // Cleared before anything can fail, so a failed call reports no forms.
  if (pcReturned) *pcReturned = 0;
  return QvGuardedCall("EnumFormsW", FALSE, [&]() -> BOOL {
    if (!FormHandle(hPrinter, false)) return FALSE;
    if (!pcbNeeded || !pcReturned) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    if (Level != 1) {
      SetLastError(ERROR_INVALID_LEVEL);
      return FALSE;
    }
    SeedForms();
    // The rows are copied out first, so both packing passes see the same list even if a form is
    // added meanwhile.
    std::vector<FormRow> forms = QvStore::Instance().Read([](QvStore& s) {
      std::vector<FormRow> all;
      auto q = s.Prepare("SELECT name, flags, cx, cy, left, top, right, bottom FROM forms ORDER BY id");
      FormRow f;
      while (q.Step() && LoadForm(q, f)) all.push_back(f);
      return all;
    });
    // The fixed part holds one record per form, and the names follow the last record. With no
    // forms the needed size is 0.
    BOOL ok = QvPackInfo(forms.size() * sizeof(FORM_INFO_1W), pForm, cbBuf, pcbNeeded, [&](QvInfoPacker& p) {
      for (size_t i = 0; i < forms.size(); ++i) PackForm(p, i, forms[i]);
    });
    if (ok) *pcReturned = static_cast<DWORD>(forms.size());
    return ok;
  });
}
