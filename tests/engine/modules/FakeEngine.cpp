// A scriptable printer-language engine for the engine wrapper's tests. Every call is appended to
// an in-module log ("Name arg arg ..." per line) that the test reads through FakeEngineLog. Built
// in three forms: complete (FAKEREC.DLL), without ForceWTD (FAKENOWTD.DLL), and without the last
// required entry point D_SetPFAppEventMT (FAKEMISS.DLL).
#include <cstdio>
#include <cstring>
#include <string>

#include "abi/EngineApi.h"
#include "platform/Win.h"

namespace {

// Each entry point turns its arguments into one line of text, appends it to a shared log and
// answers with a value the test has set beforehand. The log is built on first use, which happens
// while the module loads, so the load itself is the first entry. The entry points keep no state
// per handle and check no order of calls; they only record the order they see. A test sets the
// answers, makes its calls through the wrapper, then compares the log.
std::string& Log() {
  static std::string log;
  return log;
}

void Record(const std::string& line) { Log() += line + "\n"; }

// A null pointer gets its own word, so it can be told from an empty string, which leaves nothing
// between the separating spaces. The text is read up to its terminator.
std::string Narrow(LPCWSTR text) { return text ? CStringW(text).ToUtf8() : std::string("(null)"); }

std::string Cwd() { return QvCurrentDirectory().ToUtf8(); }

// Logged in decimal like all numbers, so this default shows up as 256 in later lines. The module
// never looks behind a handle; any value is accepted.
HENGINECTX g_enableResult = 0x100;
char g_escapeText[ENGINE_TEXT_ESCAPE_SIZE];
// Stays 0 until a test sets a text, so the two query escapes write nothing by default.
size_t g_escapeTextSize = 0;
int g_result = 7;  // what the int entry points answer

// The module records the current directory it was loaded in.
struct LoadRecorder {
  // Runs during the module's static initialisation, inside the load call, so the line shows the
  // directory the loader had set at that moment.
  LoadRecorder() { Record("load cwd=" + Cwd()); }
} g_loadRecorder;

// Widening to long long lets handles, coordinates, WORDs and pointer values share one decimal
// format.
std::string Num(long long v) { return std::to_string(v); }

}  // namespace

extern "C" {

// ---- Test controls ----
const char* FakeEngineLog() { return Log().c_str(); }
// Ends the life of a pointer got earlier from FakeEngineLog, as a further recorded call also may.
// The set results and escape text stay.
void FakeEngineClearLog() { Log().clear(); }
void FakeEngineSetEnableResult(HENGINECTX handle) { g_enableResult = handle; }
void FakeEngineSetResult(int result) { g_result = result; }
// The bytes QUERYENGINETEXT and QUERYDATELANGUAGES write (at most 256, copied as they are).
void FakeEngineSetEscapeText(const char* bytes, int size) {
  // The clamp keeps the copy inside g_escapeText: -5 gives 0, 10 stays 10 and 300 gives 256. No
  // terminator is added, so a test that needs one must count it in size.
  g_escapeTextSize = size < 0 ? 0 : size > ENGINE_TEXT_ESCAPE_SIZE ? ENGINE_TEXT_ESCAPE_SIZE : static_cast<size_t>(size);
  std::memcpy(g_escapeText, bytes, g_escapeTextSize);
}

// ---- Entry points ----
int D_CodeOutW(HENGINECTX h, POINT* pos, LPCWSTR data, int count, int a, int b, int c) {
  // A null position is logged as -1,-1. Handle 256 at (10,20) with text A, count 1 and three zeros
  // gives "D_CodeOutW 256 10,20 A 1 0 0 0". The count does not limit what is logged, so data must
  // be terminated.
  Record("D_CodeOutW " + Num(h) + " " + Num(pos ? pos->x : -1) + "," + Num(pos ? pos->y : -1) + " " + Narrow(data) +
         " " + Num(count) + " " + Num(a) + " " + Num(b) + " " + Num(c));
  return g_result;
}
int D_DevCapsW(HENGINECTX h, LPCWSTR model, LPCWSTR port, int index, void* out, void* reserved) {
  // The out address varies between runs, so only its presence is logged; reserved is logged by
  // value.
  Record("D_DevCapsW " + Num(h) + " " + Narrow(model) + " " + Narrow(port) + " " + Num(index) + " " +
         (out ? "out" : "null") + " " + Num(reinterpret_cast<intptr_t>(reserved)));
  return g_result;
}
void D_Disable(HENGINECTX h) { Record("D_Disable " + Num(h)); }
HENGINECTX D_EnableDriverW(SEngineDevMode* dm, SEngineDeviceInfo* info, LPCWSTR model, LPCWSTR output, void* r) {
  // The std::string around the first choice makes the + signs join strings; two plain char
  // pointers cannot be added. The directory is logged again to compare with the load line.
  Record("D_EnableDriverW " + std::string(dm ? "dm" : "null") + " " + (info ? "info" : "null") + " " + Narrow(model) +
         " " + Narrow(output) + " cwd=" + Cwd());
  return g_enableResult;
}
int D_EndDoc(HENGINECTX h) {
  Record("D_EndDoc " + Num(h));
  return g_result;
}
int D_EndMultiplePage(HENGINECTX h) {
  Record("D_EndMultiplePage " + Num(h));
  return g_result;
}
int D_EnumCodesW(HENGINECTX h, LPCWSTR filter, PFN_EngineEnumCode cb, void* ctx) {
  // The callback is neither called nor logged, while ctx is logged by value to show that it
  // arrives unchanged.
  Record("D_EnumCodesW " + Num(h) + " " + Narrow(filter) + " " + Num(reinterpret_cast<intptr_t>(ctx)));
  return g_result;
}
int D_EnumFontsW(HENGINECTX h, LPCWSTR face, PFN_EngineEnumFont cb, void* ctx) {
  Record("D_EnumFontsW " + Num(h) + " " + Narrow(face) + " " + Num(reinterpret_cast<intptr_t>(ctx)));
  return g_result;
}
int D_EscapeW(HENGINECTX h, int code, int size, const void* in, void* out) {
  Record("D_EscapeW " + Num(h) + " " + Num(code) + " " + Num(size) + " " + (in ? "in" : "null") + " " +
         (out ? "out" : "null"));
  // Only these two codes write to out, which must have room for the whole set text; size is just
  // logged, and the answer does not depend on the bytes copied.
  if (out && (code == ENGINE_ESC_QUERYENGINETEXT || code == ENGINE_ESC_QUERYDATELANGUAGES))
    std::memcpy(out, g_escapeText, g_escapeTextSize);
  return g_result;
}
int D_GetCodeMetricsW(HENGINECTX h, SEngineCodeMetrics* m) {
  // The structure is left untouched, so the caller's own initial values survive the call.
  Record("D_GetCodeMetricsW " + Num(h));
  return g_result;
}
int D_GetDevModeW(void* r, SEngineDevMode* dm, LPCWSTR model, LPCWSTR port, LPCWSTR profile) {
  Record("D_GetDevModeW " + std::string(dm ? "dm" : "null") + " " + Narrow(model) + " " + Narrow(port) + " " +
         Narrow(profile));
  return g_result;
}
int D_GetDrvCaps(HENGINECTX h, int group, int index) {
  Record("D_GetDrvCaps " + Num(h) + " " + Num(group) + " " + Num(index));
  return g_result;
}
int D_GetHumanFontW(HENGINECTX h, LOGFONTW* font, LPCWSTR text) {
  Record("D_GetHumanFontW " + Num(h) + " " + Narrow(text));
  return g_result;
}
int D_GetTextExtW(HENGINECTX h, LPCWSTR text, int count) {
  Record("D_GetTextExtW " + Num(h) + " " + Narrow(text) + " " + Num(count));
  return g_result;
}
int D_GetTextMetricsW(HENGINECTX h, TEXTMETRICW* m) {
  Record("D_GetTextMetricsW " + Num(h));
  return g_result;
}
int D_Output(HENGINECTX h, WORD style, WORD count, POINT* pts, int flag) {
  // The points themselves are not logged, only how many the caller announced.
  Record("D_Output " + Num(h) + " " + Num(style) + " " + Num(count) + " " + Num(flag));
  return g_result;
}
int D_PatBlt(HENGINECTX h, POINT* pos, SIZE* size, int rop) {
  Record("D_PatBlt " + Num(h) + " " + Num(size ? size->cx : -1) + "x" + Num(size ? size->cy : -1) + " " + Num(rop));
  return g_result;
}
int D_PrintDIB(HENGINECTX h, POINT* pos, SIZE* size, const void* bits, int rop) {
  Record("D_PrintDIB " + Num(h) + " " + Num(rop));
  return g_result;
}
int D_RealizeDMW(void* a, void* b, void* c, void* d) {
  Record("D_RealizeDMW");
  return g_result;
}
int D_ResetDriver(HENGINECTX h, SEngineDevMode* dm, SEngineDeviceInfo* info) {
  Record("D_ResetDriver " + Num(h));
  return g_result;
}
int D_SelectCodeW(HENGINECTX h, const SEngineCodeInfo* code) {
  Record("D_SelectCodeW " + Num(h) + " " + Num(code ? code->wLetter : -1));
  return g_result;
}
int D_SelectFontW(HENGINECTX h, const LOGFONTW* font) {
  // Height stands for the whole font here; a null font gives -1.
  Record("D_SelectFontW " + Num(h) + " " + Num(font ? font->lfHeight : -1));
  return g_result;
}
int D_SELECTPEN(HENGINECTX h, const SEnginePen* pen) {
  Record("D_SELECTPEN " + Num(h) + " " + Num(pen ? pen->nWidth : -1));
  return g_result;
}
int D_SetCountry(HENGINECTX h, int country, int measurement, HFONT font) {
  Record("D_SetCountry " + Num(h) + " " + Num(country) + " " + Num(measurement));
  return g_result;
}
int D_SetupDlgW(HENGINECTX h, HWND p1, HWND p2, SEngineDevMode* dm, LPCWSTR model, LPCWSTR port) {
  Record("D_SetupDlgW " + Num(h) + " " + Narrow(model) + " " + Narrow(port));
  return g_result;
}
void D_SetVarInfo(HENGINECTX h, int kind, void* r, const SEngineVarInfo* info) {
  Record("D_SetVarInfo " + Num(h) + " " + Num(kind));
}
int D_StartDocW(HENGINECTX h, const DOCINFOW* doc) {
  Record("D_StartDocW " + Num(h));
  return g_result;
}
int D_StartMultiplePage(HENGINECTX h) {
  Record("D_StartMultiplePage " + Num(h));
  return g_result;
}
int D_TextOutW(HENGINECTX h, POINT* pos, LPCWSTR text, int count, int a, int b, int c) {
  Record("D_TextOutW " + Num(h) + " " + Num(pos ? pos->x : -1) + "," + Num(pos ? pos->y : -1) + " " + Narrow(text) +
         " " + Num(count) + " " + Num(a) + " " + Num(b) + " " + Num(c));
  return g_result;
}
void D_SetPFMessageBox(void*, void*, void*) { Record("D_SetPFMessageBox"); }
void D_SetPFAppEvent(void*, void*, void*) { Record("D_SetPFAppEvent"); }
#ifndef FAKE_ENGINE_NO_LAST_ENTRY
// Logs whether a callback came, without ever invoking it.
void D_SetPFAppEventMT(HENGINECTX h, PFN_EngineAppEvent cb, void* r) {
  Record("D_SetPFAppEventMT " + Num(h) + " " + (cb ? "callback" : "null"));
}
#endif
#ifndef FAKE_ENGINE_NO_FORCEWTD
// The unsigned value is widened before printing, so 0xFFFFFFFF appears as 4294967295, not -1.
void ForceWTD(unsigned flags) { Record("ForceWTD " + Num(flags)); }
#endif

}  // extern "C"
