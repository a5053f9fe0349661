// The exported entry points of the ZPL engine module: each finds its context by handle, holds
// the context's lock for the call and lets no exception out. A scripted failure (see
// ZplFailureScript.h) makes the named entry point answer its failure value: -1 for an int
// result, 0 for a handle or a capability word, nothing done for one without a result.
#include <cstring>
#include <memory>

#include "abi/EngineApi.h"
#include "modules/zpl/ZplContextTable.h"
#include "modules/zpl/ZplDevMode.h"
#include "modules/zpl/ZplEngineContext.h"
#include "modules/zpl/ZplFailureScript.h"
#include "modules/zpl/ZplProfile.h"
#include "modules/zpl/ZplSetupDialog.h"
#include "platform/base/LastError.h"

namespace {

// Turns the engine's C entry points into calls on context objects. D_EnableDriverW builds a
// context and puts it in the shared table, later calls find it there by handle, and D_Disable
// takes it out and closes it. A call on a context goes through WithContext, which asks the failure
// script, looks up the handle, takes the lock and then runs the method; calls that can do without
// a context use Guarded alone. Asking the failure script uses up one of its counts, so an entry
// point must ask it only once per call.
bool Fails(const char* name) { return CZplFailureScript::Instance().ShouldFail(name); }

template <class R, class F>
R Guarded(R failure, F&& body) {
  // Unwinding releases the locks and references that body holds before the failure value is
  // returned. An exception must not leave an extern "C" function, whose caller need not be C++.
  try {
    return body();
  } catch (...) {
    return failure;
  }
}

// Runs body(context) under the context's lock; the failure value for a scripted failure or a
// handle that names no open context.
template <class R, class F>
R WithContext(const char* name, HENGINECTX handle, R failure, F&& body) {
  return Guarded(failure, [&]() -> R {
    // Asked before the lookup, so a scripted failure is counted even for a bad handle, and the
    // context's method is not run.
    if (Fails(name)) return failure;
    // The shared pointer keeps the context alive for this call even if D_Disable removes it from
    // the table on another thread meanwhile.
    std::shared_ptr<CZplEngineContext> context = CZplContextTable::Instance().Find(handle);
    if (!context) {
      SetLastError(ERROR_INVALID_HANDLE);
      return failure;
    }
    // Declared after the shared pointer and so destroyed before it: the mutex is unlocked while
    // the context that owns it still exists.
    std::lock_guard<std::recursive_mutex> lock(context->Mutex());
    return body(*context);
  });
}

// A text handed in, read up to its terminator or max characters.
std::u16string Name(LPCWSTR text, size_t max = 64) {
  // The length is tested before the character is read, so a text without a terminator is read for
  // max characters at most: with max 64, a name of 70 characters is cut to 64 and text[64] is
  // never touched. Null gives an empty string.
  std::u16string out;
  if (!text) return out;
  while (out.size() < max && text[out.size()]) out += text[out.size()];
  return out;
}

// The model named by the argument, else the context's, else the first model.
const SZplModel& ModelFor(LPCWSTR model, HENGINECTX handle) {
  const std::u16string name = Name(model);
  if (!name.empty()) return CZplModels::Find(name);
  // A handle that names no context is no error here; the answer then falls back to the default
  // model.
  if (handle) {
    // The reference leads to the model the context was opened with, which the context only points
    // to, so it does not depend on this shared pointer.
    if (std::shared_ptr<CZplEngineContext> context = CZplContextTable::Instance().Find(handle))
      return context->Model();
  }
  return CZplModels::Default();
}

}  // namespace

extern "C" {

void ForceWTD(unsigned flags) { CZplEngineContext::SetLoadFlags(flags); }

int D_GetDevModeW(void*, SEngineDevMode* devMode, LPCWSTR model, LPCWSTR, LPCWSTR profilePath) {
  return Guarded(-1, [&] {
    if (Fails("D_GetDevModeW")) return -1;
    // With a null devMode only the size is answered, so a caller can ask for it first and then
    // pass a buffer. That buffer needs room for sizeof(SZplDevMode) bytes, not just for an
    // SEngineDevMode.
    if (devMode) {
      const SZplModel& m = CZplModels::Find(Name(model));
      CZplProfile profile;
      profile.Load(profilePath);
      SZplDevMode defaults;
      CZplDevMode::Write(CZplDevMode::Defaults(m, &profile), m, &defaults);
      std::memcpy(devMode, &defaults, sizeof(defaults));
    }
    return CZplDevMode::TotalSize();
  });
}

HENGINECTX D_EnableDriverW(SEngineDevMode* devMode, SEngineDeviceInfo* devInfo, LPCWSTR model, LPCWSTR output,
                           void*) {
  return Guarded<HENGINECTX>(0, [&]() -> HENGINECTX {
    if (Fails("D_EnableDriverW")) return 0;
    std::u16string name = Name(model);
    // Without a model argument the device mode's own name is used. The loop stops at
    // ENGINE_DM_NAMESIZE because a name that fills the array has no terminator.
    if (name.empty() && devMode) {
      for (size_t i = 0; i < ENGINE_DM_NAMESIZE && devMode->dmDeviceName[i]; ++i)
        name += static_cast<char16_t>(devMode->dmDeviceName[i]);
    }
    const SZplModel& m = CZplModels::Find(name);
    // The context keeps the name that was asked for, even where the model found has another; the
    // model's own name is used only when no name was given.
    auto context = std::make_shared<CZplEngineContext>(m, name.empty() ? std::u16string(m.pszName) : name,
                                                       CZplEngineContext::AcceptDevMode(devMode, m),
                                                       Name(output, 1024));
    // Filled before the context is added, so that an exception here leaves no entry in the table
    // whose handle the caller never received.
    CZplEngineContext::FillDeviceInfo(m, devInfo);
    return CZplContextTable::Instance().Add(std::move(context));
  });
}

void D_Disable(HENGINECTX handle) {
  Guarded(0, [&] {
    if (Fails("D_Disable")) return 0;
    // Removed first, so that new calls no longer find the handle; the lock then waits for a call
    // still running on another thread before the context is closed. The object goes away with its
    // last shared pointer. A scripted failure leaves the context open and in the table.
    if (std::shared_ptr<CZplEngineContext> context = CZplContextTable::Instance().Remove(handle)) {
      std::lock_guard<std::recursive_mutex> lock(context->Mutex());
      context->Close();
    }
    return 0;
  });
}

int D_ResetDriver(HENGINECTX handle, SEngineDevMode* devMode, SEngineDeviceInfo* devInfo) {
  return WithContext("D_ResetDriver", handle, -1, [&](CZplEngineContext& c) { return c.Reset(devMode, devInfo); });
}

int D_DevCapsW(HENGINECTX handle, LPCWSTR model, LPCWSTR, int index, void* output, void*) {
  return Guarded(-1, [&] {
    if (Fails("D_DevCapsW")) return -1;
    return CZplEngineContext::DevCaps(ModelFor(model, handle), index, output);
  });
}

int D_GetDrvCaps(HENGINECTX handle, int group, int index) {
  if (handle == 0) {
    // Without a context there is no selected font, hence the null; c.Caps passes the context's own
    // font instead. The failure value is 0 here, not -1.
    return Guarded(0, [&] { return Fails("D_GetDrvCaps") ? 0 : CZplEngineContext::DrvCaps(group, index, nullptr); });
  }
  return WithContext("D_GetDrvCaps", handle, 0, [&](CZplEngineContext& c) { return c.Caps(group, index); });
}

int D_EscapeW(HENGINECTX handle, int code, int inputSize, const void* input, void* output) {
  if (handle == 0) {
    return Guarded(-1, [&] {
      return Fails("D_EscapeW") ? -1 : CZplEngineContext::GlobalEscape(code, inputSize, input, output);
    });
  }
  return WithContext("D_EscapeW", handle, -1,
                     [&](CZplEngineContext& c) { return c.Escape(code, inputSize, input, output); });
}

int D_SetCountry(HENGINECTX handle, int country, int measurement, HFONT) {
  return WithContext("D_SetCountry", handle, -1,
                     [&](CZplEngineContext& c) { return c.SetCountry(country, measurement); });
}

int D_SetupDlgW(HENGINECTX handle, HWND parent, HWND, SEngineDevMode* devMode, LPCWSTR model, LPCWSTR) {
  return Guarded(-1, [&] {
    if (Fails("D_SetupDlgW") || !devMode) return -1;
    const SZplModel& zplModel = ModelFor(model, handle);
    // The device mode is rewritten whole on OK: it must hold this engine's record.
    const size_t claimed = static_cast<size_t>(devMode->dmSize) + devMode->dmDriverExtra;
    // dmSize must match exactly, while the sum with dmDriverExtra may be larger than TotalSize but
    // not smaller, because sizeof(SZplDevMode) bytes are copied back below.
    if (devMode->dmSize != sizeof(SEngineDevMode) || claimed < static_cast<size_t>(CZplDevMode::TotalSize())) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return -1;
    }
    CZplSetupDialog dialog(zplModel, CZplEngineContext::AcceptDevMode(devMode, zplModel));
    const INT_PTR answer = dialog.Run(parent);
    // The answers are 1 for OK, 0 for cancel and -1 for anything else. The caller's device mode is
    // written only on OK.
    if (answer != IDOK) return answer == IDCANCEL ? 0 : -1;
    SZplDevMode out;
    CZplDevMode::Write(dialog.Settings(), zplModel, &out);
    std::memcpy(devMode, &out, sizeof(out));
    return 1;
  });
}

int D_StartDocW(HENGINECTX handle, const DOCINFOW* docInfo) {
  return WithContext("D_StartDocW", handle, -1, [&](CZplEngineContext& c) { return c.StartDoc(docInfo); });
}

int D_StartMultiplePage(HENGINECTX handle) {
  return WithContext("D_StartMultiplePage", handle, -1, [&](CZplEngineContext& c) { return c.StartPage(); });
}

int D_EndMultiplePage(HENGINECTX handle) {
  return WithContext("D_EndMultiplePage", handle, -1, [&](CZplEngineContext& c) { return c.EndPage(); });
}

int D_EndDoc(HENGINECTX handle) {
  return WithContext("D_EndDoc", handle, -1, [&](CZplEngineContext& c) { return c.EndDoc(); });
}

int D_SelectFontW(HENGINECTX handle, const LOGFONTW* font) {
  return WithContext("D_SelectFontW", handle, -1, [&](CZplEngineContext& c) { return c.SelectFont(font); });
}

int D_TextOutW(HENGINECTX handle, POINT* position, LPCWSTR text, int count, int color, int opaque, int background) {
  return WithContext("D_TextOutW", handle, -1, [&](CZplEngineContext& c) {
    return c.TextOut(position, text, count, color, opaque, background);
  });
}

int D_GetTextExtW(HENGINECTX handle, LPCWSTR text, int count) {
  // Failure is 0 here, so a caller cannot tell it from a text of no extent by the result alone.
  return WithContext("D_GetTextExtW", handle, 0, [&](CZplEngineContext& c) { return c.TextExtent(text, count); });
}

int D_GetTextMetricsW(HENGINECTX handle, TEXTMETRICW* metrics) {
  return WithContext("D_GetTextMetricsW", handle, -1, [&](CZplEngineContext& c) { return c.TextMetrics(metrics); });
}

int D_EnumFontsW(HENGINECTX handle, LPCWSTR face, PFN_EngineEnumFont callback, void* context) {
  if (handle == 0) {
    return Guarded(-1, [&] {
      return Fails("D_EnumFontsW") ? -1
                                   : CZplEngineContext::EnumFonts(CZplModels::Default().nDpi, face, callback, context);
    });
  }
  // The context's lock stays held while the callback runs: it may call the engine again on this
  // thread, but other threads using this handle wait until the enumeration ends.
  return WithContext("D_EnumFontsW", handle, -1, [&](CZplEngineContext& c) {
    return CZplEngineContext::EnumFonts(c.Model().nDpi, face, callback, context);
  });
}

int D_EnumCodesW(HENGINECTX handle, LPCWSTR filter, PFN_EngineEnumCode callback, void* context) {
  if (handle == 0) {
    return Guarded(-1, [&] {
      return Fails("D_EnumCodesW") ? -1 : CZplEngineContext::EnumCodes(filter, callback, context);
    });
  }
  // The codes do not depend on the context, yet a handle other than 0 must still name an open one,
  // or the call fails with ERROR_INVALID_HANDLE.
  return WithContext("D_EnumCodesW", handle, -1,
                     [&](CZplEngineContext&) { return CZplEngineContext::EnumCodes(filter, callback, context); });
}

int D_SelectCodeW(HENGINECTX handle, const SEngineCodeInfo* code) {
  return WithContext("D_SelectCodeW", handle, -1, [&](CZplEngineContext& c) { return c.SelectCode(code); });
}

int D_CodeOutW(HENGINECTX handle, POINT* position, LPCWSTR data, int count, int, int, int) {
  return WithContext("D_CodeOutW", handle, -1, [&](CZplEngineContext& c) { return c.CodeOut(position, data, count); });
}

int D_GetCodeMetricsW(HENGINECTX handle, SEngineCodeMetrics* metrics) {
  return WithContext("D_GetCodeMetricsW", handle, -1, [&](CZplEngineContext& c) { return c.CodeMetrics(metrics); });
}

int D_GetHumanFontW(HENGINECTX handle, LOGFONTW* font, LPCWSTR) {
  return WithContext("D_GetHumanFontW", handle, -1, [&](CZplEngineContext& c) { return c.HumanFont(font); });
}

int D_SELECTPEN(HENGINECTX handle, const SEnginePen* pen) {
  return WithContext("D_SELECTPEN", handle, -1, [&](CZplEngineContext& c) { return c.SelectPen(pen); });
}

int D_PatBlt(HENGINECTX handle, POINT* position, SIZE* size, int rop) {
  return WithContext("D_PatBlt", handle, -1, [&](CZplEngineContext& c) { return c.PatBlt(position, size, rop); });
}

int D_Output(HENGINECTX handle, WORD style, WORD count, POINT* points, int) {
  return WithContext("D_Output", handle, -1, [&](CZplEngineContext& c) { return c.Output(style, count, points); });
}

int D_PrintDIB(HENGINECTX handle, POINT* position, SIZE* size, const void* bitmap, int rop) {
  return WithContext("D_PrintDIB", handle, -1,
                     [&](CZplEngineContext& c) { return c.PrintDib(position, size, bitmap, rop); });
}

void D_SetVarInfo(HENGINECTX handle, int kind, void*, const SEngineVarInfo* info) {
  // The 0 only gives WithContext a result type; it is dropped, so the caller learns of a bad
  // handle only through the last error.
  WithContext("D_SetVarInfo", handle, 0, [&](CZplEngineContext& c) {
    c.SetVarInfo(kind, info);
    return 0;
  });
}

void D_SetPFAppEventMT(HENGINECTX handle, PFN_EngineAppEvent callback, void*) {
  WithContext("D_SetPFAppEventMT", handle, 0, [&](CZplEngineContext& c) {
    c.SetAppEventCallback(callback);
    return 0;
  });
}

// Kept for the interface; this engine has no use for them.
int D_RealizeDMW(void*, void*, void*, void*) { return Guarded(-1, [] { return Fails("D_RealizeDMW") ? -1 : 1; }); }
// These two never ask the failure script, so naming them in a script has no effect.
void D_SetPFMessageBox(void*, void*, void*) {}
void D_SetPFAppEvent(void*, void*, void*) {}

}  // extern "C"
