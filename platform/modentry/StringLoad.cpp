// The framework's string loading. It lives in the per-module library because the resource
// module it reads from (AfxGetResourceHandle) belongs to each module.
#include "platform/framework/ModuleState.h"
#include "platform/modules/Resources.h"
#include "platform/text/String.h"

BOOL CStringW::LoadString(UINT id) { return LoadString(AfxGetResourceHandle(), id); }

// The whole string, however long; a missing or empty string leaves this one unchanged.
BOOL CStringW::LoadString(HINSTANCE module, UINT id) {
  const WCHAR* text = nullptr;
  const int length = LoadStringW(module, id, reinterpret_cast<LPWSTR>(&text), 0);
  if (length <= 0 || !text) return FALSE;
  s_.assign(text, static_cast<size_t>(length));
  return TRUE;
}
