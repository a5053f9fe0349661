// The engine module wrapper: loading and binding an engine module, its version block, and the
// pass-through operations of its entry points.
#include "engine/LumoraDriverEngine.h"

#include <cstring>

#include "util/FileName.h"

// ---------------------------------------------------------------------------------------------
// Folder switch

std::recursive_mutex& CEngineFolderSwitch::Lock() {
  // Initialised once even when two threads arrive together. Recursive, because a caller already
  // holding Lock() for a first load can construct a switch on the same thread.
  static std::recursive_mutex* lock = new std::recursive_mutex;  // lives to process exit
  return *lock;
}

// Disabled, the switch takes no lock and touches nothing. Enabled, it locks before reading the
// current directory; read earlier, the value could be a folder another thread had switched to, and
// that would be restored as the original.
CEngineFolderSwitch::CEngineFolderSwitch(const CStringW& folder, BOOL enable) {
  if (!enable) return;
  m_lock = std::unique_lock<std::recursive_mutex>(Lock());
  const DWORD err = GetLastError();
  m_saved = QvCurrentDirectory();
  // Restoring is armed only when the old directory is known and the change worked, so a failed
  // switch leaves the directory alone at both ends.
  m_restore = !m_saved.IsEmpty() && SetCurrentDirectoryW(folder.GetString());
  SetLastError(err);
}

// m_lock is released after this body, when the members are destroyed, so the old directory is back
// before another thread can start its switch.
CEngineFolderSwitch::~CEngineFolderSwitch() {
  if (!m_restore) return;
  // Load's early return on a failed LoadLibraryW passes through here, and its caller must still
  // find the loader's error code.
  const DWORD err = GetLastError();
  SetCurrentDirectoryW(m_saved.GetString());
  SetLastError(err);
}

// ---------------------------------------------------------------------------------------------
// Loading

CLumoraDriverEngine::CLumoraDriverEngine() = default;

CLumoraDriverEngine::~CLumoraDriverEngine() { Release(); }

// Works on an object that holds nothing, so Load and the destructor call it unconditionally.
// Addresses from GetEntryPoint and the record from GetVersionInfo must not be used after it.
void CLumoraDriverEngine::Release() {
  const DWORD err = GetLastError();
  for (FARPROC& p : m_entry) p = nullptr;
  if (m_module) FreeLibrary(m_module);
  m_module = nullptr;
  m_versionBlock.reset();
  m_versionSize = 0;
  SetLastError(err);
}

BOOL CLumoraDriverEngine::Load(LPCWSTR path, int changeDirectory, unsigned flags) {
  Release();
  if (!path) path = u"";
  CFileName name(path);
  m_folder = name.GetDrive() + name.GetDir();
  m_changeDirectory = changeDirectory;

  // Lives to the end of Load, so the lookups, ForceWTD and the version read also run under the
  // switch. The current directory can be part of the system's DLL search, which helps to find
  // modules this one depends on.
  CEngineFolderSwitch folder(m_folder, changeDirectory != 0);
  m_module = LoadLibraryW(path);
  if (!m_module) return FALSE;
  // ENGINE_EP_ForceWTD doubles as the number of required names, and one index serves both the enum
  // and the name table, so the two must keep the same order.
  for (int i = 0; i < ENGINE_EP_ForceWTD; ++i) {
    m_entry[i] = GetProcAddress(m_module, kEngineEntryPointNames[i]);
    if (!m_entry[i]) {
      // Refused: nothing of this module stays bound or loaded.
      Release();
      return FALSE;
    }
  }
  // Its absence does not refuse the module; the slot just stays null.
  m_entry[ENGINE_EP_ForceWTD] = GetProcAddress(m_module, kEngineForceWTDName);
  if (auto force = Entry<PFN_ForceWTD>(ENGINE_EP_ForceWTD)) force(flags);
  ReadVersionBlock(path);
  return TRUE;
}

// The old block goes first and the new one is stored only after a successful read, so a failure
// leaves no block instead of one from an earlier file.
void CLumoraDriverEngine::ReadVersionBlock(LPCWSTR path) {
  m_versionBlock.reset();
  m_versionSize = 0;
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(path, &handle);
  if (size == 0) return;
  auto block = std::make_unique<BYTE[]>(size);
  if (!GetFileVersionInfoW(path, handle, size, block.get())) return;
  m_versionBlock = std::move(block);
  m_versionSize = size;
}

// The record lies inside m_versionBlock and stays valid only until the next version read or
// Release.
const VS_FIXEDFILEINFO* CLumoraDriverEngine::GetVersionInfo() {
  if (!m_versionBlock) return nullptr;
  LPVOID info = nullptr;
  UINT len = 0;
  // The root query yields the fixed record; an answer shorter than the structure is refused,
  // because reading it as one would run past its end.
  if (!QvVerQueryValueBounded(m_versionBlock.get(), m_versionSize, u"\\", &info, &len) || !info ||
      len < sizeof(VS_FIXEDFILEINFO))
    return nullptr;
  return static_cast<const VS_FIXEDFILEINFO*>(info);
}

FARPROC CLumoraDriverEngine::GetEntryPoint(int index) const {
  return index >= 0 && index < ENGINE_EP_COUNT ? m_entry[index] : nullptr;
}

// ForceWTD is left out of the check, since Load accepts a module without it.
BOOL CLumoraDriverEngine::IsBound() const {
  for (int i = 0; i < ENGINE_EP_ForceWTD; ++i)
    if (!m_entry[i]) return FALSE;
  return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Entry points

namespace {

// The answer of an operation whose entry point is not bound.
template <typename R>
R Unbound(R failure) {
  // Lets a caller tell a missing entry point from a failure the engine itself reports with the
  // same value.
  SetLastError(ERROR_PROC_NOT_FOUND);
  return failure;
}

}  // namespace

// Pastes one name into both the function type and the table index, so the two cannot drift apart.
// It expands to two statements and therefore has to end a function body, not sit under an if
// without braces.
#define QV_CALL(name, failure, ...)                                     \
  if (auto fn = Entry<PFN_D_##name>(ENGINE_EP_##name)) return fn(__VA_ARGS__); \
  return Unbound(failure)

// Without a result, the last error is the only sign that nothing was called.
#define QV_CALL_VOID(name, ...)                                          \
  if (auto fn = Entry<PFN_D_##name>(ENGINE_EP_##name)) fn(__VA_ARGS__); \
  else SetLastError(ERROR_PROC_NOT_FOUND)

int CLumoraDriverEngine::CodeOutW(HENGINECTX handle, POINT* position, LPCWSTR data, int count, int color, int flag,
                                  int background) {
  QV_CALL(CodeOutW, -1, handle, position, data, count, color, flag, background);
}

int CLumoraDriverEngine::DevCapsW(HENGINECTX handle, LPCWSTR model, LPCWSTR port, int index, void* output,
                                  void* reserved) {
  QV_CALL(DevCapsW, -1, handle, model, port, index, output, reserved);
}

void CLumoraDriverEngine::Disable(HENGINECTX handle) { QV_CALL_VOID(Disable, handle); }

HENGINECTX CLumoraDriverEngine::EnableDriverW(SEngineDevMode* devMode, SEngineDeviceInfo* devInfo, LPCWSTR model,
                                              LPCWSTR output, void* reserved) {
  // Written out because the folder switch must span the engine call. The binding check comes
  // first, so an unbound engine neither takes the lock nor changes the directory.
  auto fn = Entry<PFN_D_EnableDriverW>(ENGINE_EP_EnableDriverW);
  if (!fn) return Unbound<HENGINECTX>(0);
  CEngineFolderSwitch folder(m_folder, m_changeDirectory != 0);
  return fn(devMode, devInfo, model, output, reserved);
}

int CLumoraDriverEngine::EndDoc(HENGINECTX handle) { QV_CALL(EndDoc, -1, handle); }

int CLumoraDriverEngine::EndMultiplePage(HENGINECTX handle) { QV_CALL(EndMultiplePage, -1, handle); }

int CLumoraDriverEngine::EnumCodesW(HENGINECTX handle, LPCWSTR filter, PFN_EngineEnumCode callback, void* context) {
  QV_CALL(EnumCodesW, -1, handle, filter, callback, context);
}

int CLumoraDriverEngine::EnumFontsW(HENGINECTX handle, LPCWSTR face, PFN_EngineEnumFont callback, void* context) {
  QV_CALL(EnumFontsW, -1, handle, face, callback, context);
}

int CLumoraDriverEngine::EscapeW(HENGINECTX handle, int code, int inputSize, const void* input, void* output) {
  auto fn = Entry<PFN_D_EscapeW>(ENGINE_EP_EscapeW);
  if (!fn) return Unbound(-1);
  const int result = fn(handle, code, inputSize, input, output);
  // Written whatever the result, so for these two codes a non-null output must hold
  // ENGINE_TEXT_ESCAPE_SIZE bytes even when the engine reports a failure.
  if (output && (code == ENGINE_ESC_QUERYENGINETEXT || code == ENGINE_ESC_QUERYDATELANGUAGES))
    static_cast<char*>(output)[ENGINE_TEXT_ESCAPE_SIZE - 1] = 0;
  return result;
}

int CLumoraDriverEngine::GetCodeMetricsW(HENGINECTX handle, SEngineCodeMetrics* metrics) {
  QV_CALL(GetCodeMetricsW, -1, handle, metrics);
}

int CLumoraDriverEngine::GetDevModeW(void* reserved, SEngineDevMode* devMode, LPCWSTR model, LPCWSTR port,
                                     LPCWSTR profilePath) {
  QV_CALL(GetDevModeW, -1, reserved, devMode, model, port, profilePath);
}

int CLumoraDriverEngine::GetDrvCaps(HENGINECTX handle, int group, int index) {
  QV_CALL(GetDrvCaps, 0, handle, group, index);
}

int CLumoraDriverEngine::GetHumanFontW(HENGINECTX handle, LOGFONTW* font, LPCWSTR text) {
  QV_CALL(GetHumanFontW, -1, handle, font, text);
}

int CLumoraDriverEngine::GetTextExtW(HENGINECTX handle, LPCWSTR text, int count) {
  // Fails with 0, not -1: the dummy's answer packs extent and height into two words, and -1 would
  // read as 65535 in both, while 0 reads as no extent.
  QV_CALL(GetTextExtW, 0, handle, text, count);
}

int CLumoraDriverEngine::GetTextMetricsW(HENGINECTX handle, TEXTMETRICW* metrics) {
  QV_CALL(GetTextMetricsW, -1, handle, metrics);
}

int CLumoraDriverEngine::Output(HENGINECTX handle, WORD style, WORD count, POINT* points, int flag) {
  QV_CALL(Output, -1, handle, style, count, points, flag);
}

int CLumoraDriverEngine::PatBlt(HENGINECTX handle, POINT* position, SIZE* size, int rop) {
  QV_CALL(PatBlt, -1, handle, position, size, rop);
}

int CLumoraDriverEngine::PrintDIB(HENGINECTX handle, POINT* position, SIZE* size, const void* bitmap, int rop) {
  QV_CALL(PrintDIB, -1, handle, position, size, bitmap, rop);
}

int CLumoraDriverEngine::RealizeDMW(void* a, void* b, void* c, void* d) { QV_CALL(RealizeDMW, -1, a, b, c, d); }

int CLumoraDriverEngine::ResetDriver(HENGINECTX handle, SEngineDevMode* devMode, SEngineDeviceInfo* devInfo) {
  QV_CALL(ResetDriver, -1, handle, devMode, devInfo);
}

int CLumoraDriverEngine::SelectCodeW(HENGINECTX handle, const SEngineCodeInfo* code) {
  QV_CALL(SelectCodeW, -1, handle, code);
}

int CLumoraDriverEngine::SelectFontW(HENGINECTX handle, const LOGFONTW* font) {
  QV_CALL(SelectFontW, -1, handle, font);
}

// The entry point is spelled in capitals, and the macro needs that spelling, not the method's.
int CLumoraDriverEngine::SelectPen(HENGINECTX handle, const SEnginePen* pen) { QV_CALL(SELECTPEN, -1, handle, pen); }

int CLumoraDriverEngine::SetCountry(HENGINECTX handle, int country, int measurement, HFONT font) {
  QV_CALL(SetCountry, -1, handle, country, measurement, font);
}

int CLumoraDriverEngine::SetupDlgW(HENGINECTX handle, HWND parent, HWND parent2, SEngineDevMode* devMode,
                                   LPCWSTR model, LPCWSTR port) {
  QV_CALL(SetupDlgW, -1, handle, parent, parent2, devMode, model, port);
}

void CLumoraDriverEngine::SetVarInfo(HENGINECTX handle, int kind, void* reserved, const SEngineVarInfo* info) {
  QV_CALL_VOID(SetVarInfo, handle, kind, reserved, info);
}

int CLumoraDriverEngine::StartDocW(HENGINECTX handle, const DOCINFOW* docInfo) {
  QV_CALL(StartDocW, -1, handle, docInfo);
}

int CLumoraDriverEngine::StartMultiplePage(HENGINECTX handle) { QV_CALL(StartMultiplePage, -1, handle); }

int CLumoraDriverEngine::TextOutW(HENGINECTX handle, POINT* position, LPCWSTR text, int count, int color, int opaque,
                                  int background) {
  QV_CALL(TextOutW, -1, handle, position, text, count, color, opaque, background);
}

void CLumoraDriverEngine::SetPFMessageBox(void* a, void* b, void* c) { QV_CALL_VOID(SetPFMessageBox, a, b, c); }

void CLumoraDriverEngine::SetPFAppEvent(void* a, void* b, void* c) { QV_CALL_VOID(SetPFAppEvent, a, b, c); }

void CLumoraDriverEngine::SetPFAppEventMT(HENGINECTX handle, PFN_EngineAppEvent callback, void* reserved) {
  QV_CALL_VOID(SetPFAppEventMT, handle, callback, reserved);
}
