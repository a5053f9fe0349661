// Finding and reading resources of loaded modules, and loading strings from string tables.
#include "platform/modules/Resources.h"

#include "platform/base/LastError.h"
#include "platform/modules/Modules.h"
#include "platform/modules/ResourceBlob.h"
#include "platform/modules/ResourceFormat.h"

namespace {

// Resource calls are answered here from the module's resource blob. An HRSRC is really the address
// of a QvResourceEntry: the find functions cast an entry to a handle, and the load and size
// functions cast it back once the blob confirms that it owns it. LoadStringW uses the same lookup
// to reach a block of 16 strings and then picks one out. Failures are left in the last error.
const QvResourceEntry* Find(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language) {
  if (!type || !name) {
    SetLastError(type ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
  }
  DWORD err = 0;
  const QvResourceBlob* blob = QvModuleResources(module, &err);
  const QvResourceEntry* e =
      blob ? blob->Find(QvResId::FromArg(type), QvResId::FromArg(name), language, &err) : nullptr;
  if (!e) SetLastError(err);
  return e;
}

// The entry behind a resource handle, checked against the module's own entries.
const QvResourceEntry* Entry(HMODULE module, HRSRC resource, const QvResourceBlob** owner) {
  DWORD err = 0;
  const QvResourceBlob* blob = QvModuleResources(module, &err);
  if (!blob || !resource || !blob->Owns(resource)) {
    // The error from QvModuleResources is dropped on purpose of uniformity: an unknown module, a
    // null handle and another module's handle all end as ERROR_INVALID_HANDLE.
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  *owner = blob;
  return reinterpret_cast<const QvResourceEntry*>(resource);
}

}  // namespace

// The two find functions take name and type in opposite order, hence the swap.
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) { return FindResourceExW(module, type, name, 0); }

HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language) {
  return reinterpret_cast<HRSRC>(const_cast<QvResourceEntry*>(Find(module, type, name, language)));
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
  const QvResourceBlob* blob = nullptr;
  const QvResourceEntry* e = Entry(module, resource, &blob);
  return e ? const_cast<uint8_t*>(blob->Data(*e)) : nullptr;
}

LPVOID LockResource(HGLOBAL data) { return data; }

DWORD SizeofResource(HMODULE module, HRSRC resource) {
  const QvResourceBlob* blob = nullptr;
  const QvResourceEntry* e = Entry(module, resource, &blob);
  return e ? e->size : 0;
}

BOOL FreeResource(HGLOBAL) { return FALSE; }

int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int cch) {
  if (!buffer || cch < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const WCHAR* text = nullptr;
  int length = 0;
  bool found = false;
  if (id <= 0xFFFF) {
    // Id 37 lies in block 37 / 16 + 1 = 3, at position 37 % 16 = 5.
    const LPCWSTR block = MAKEINTRESOURCEW((id / qvres::kStringsPerBlock) + 1);
    if (const QvResourceEntry* e = Find(instance, RT_STRING, block, 0)) {
      DWORD err = 0;
      const QvResourceBlob* blob = QvModuleResources(instance, &err);
      // An empty slot counts as a missing string.
      found = blob && QvStringFromBlock(blob->Data(*e), e->size, id % qvres::kStringsPerBlock, &text, &length) &&
              length > 0;
      if (!found) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    }
  } else {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  }
  // In this mode buffer is really the address of a pointer, which stays unwritten if nothing was
  // found.
  if (cch == 0) {
    if (!found) return 0;
    *reinterpret_cast<const WCHAR**>(buffer) = text;
    return length;
  }
  if (!found) {
    buffer[0] = 0;
    return 0;
  }
  // With length 10 and cch 8, seven characters are copied and the NUL goes to index 7.
  const int n = length < cch - 1 ? length : cch - 1;
  for (int i = 0; i < n; ++i) buffer[i] = text[i];
  buffer[n] = 0;
  return n;
}
