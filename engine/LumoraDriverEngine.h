// One loaded printer-language engine module: loads the library, binds its 32 entry points and
// the optional ForceWTD, keeps the file's version block, and offers one virtual operation per
// entry point (so that the dummy engine can answer the same operations without a module).
//
// Each entry-point operation passes its arguments unchanged to the bound entry point and returns
// its result. An operation whose entry point is not bound (the module failed to load) calls
// nothing and answers a failure: -1, handle 0, or nothing for the operations without a result.
#pragma once

#include <cstddef>
#include <iterator>
#include <memory>
#include <mutex>

#include "abi/EngineApi.h"
#include "platform/Win.h"

// Positions of the entry points, in binding order (kEngineEntryPointNames), then ForceWTD.
enum EEngineEntryPoint : int {
#define QV_ENGINE_ENTRY_POINT(name) ENGINE_EP_##name,
#include "abi/EngineEntryPoints.def"
#undef QV_ENGINE_ENTRY_POINT
  ENGINE_EP_ForceWTD,
  ENGINE_EP_COUNT
};
static_assert(ENGINE_EP_ForceWTD == std::size(kEngineEntryPointNames));

// Switches the process's current directory to a folder for its lifetime and restores the one
// before (when switching is enabled). Every engine folder switch of the process holds one lock
// while it lasts, so that two threads never interleave their switch and restore.
class CEngineFolderSwitch {
 public:
  CEngineFolderSwitch(const CStringW& folder, BOOL enable);
  ~CEngineFolderSwitch();
  CEngineFolderSwitch(const CEngineFolderSwitch&) = delete;
  CEngineFolderSwitch& operator=(const CEngineFolderSwitch&) = delete;

  // The process-wide lock of the switches; also held by anything that must not see a switched
  // current directory (such as the first load of an engine).
  static std::recursive_mutex& Lock();

 private:
  std::unique_lock<std::recursive_mutex> m_lock;
  CStringW m_saved;
  BOOL m_restore = FALSE;
};

class CLumoraDriverEngine {
 public:
  CLumoraDriverEngine();
  virtual ~CLumoraDriverEngine();
  CLumoraDriverEngine(const CLumoraDriverEngine&) = delete;
  CLumoraDriverEngine& operator=(const CLumoraDriverEngine&) = delete;

  // Loads the module at path and binds its entry points; with changeDirectory set, loading (and
  // later EnableDriverW) runs with the current directory set to the module's folder. When all 32
  // names are bound, ForceWTD (when exported) is called once with flags and the version block is
  // read: TRUE. A module that cannot be loaded or lacks a name is refused: FALSE, and a refused
  // module is unloaded with every entry point cleared. Loading again first releases what an
  // earlier load holds.
  virtual BOOL Load(LPCWSTR path, int changeDirectory, unsigned flags);
  // The fixed file-version record of the engine file; null without a version block.
  virtual const VS_FIXEDFILEINFO* GetVersionInfo();

  virtual int CodeOutW(HENGINECTX handle, POINT* position, LPCWSTR data, int count, int color, int flag,
                       int background);
  virtual int DevCapsW(HENGINECTX handle, LPCWSTR model, LPCWSTR port, int index, void* output, void* reserved);
  virtual void Disable(HENGINECTX handle);
  // Opens an engine context (0 on failure), in the module's folder when changeDirectory is set.
  virtual HENGINECTX EnableDriverW(SEngineDevMode* devMode, SEngineDeviceInfo* devInfo, LPCWSTR model,
                                   LPCWSTR output, void* reserved);
  virtual int EndDoc(HENGINECTX handle);
  virtual int EndMultiplePage(HENGINECTX handle);
  virtual int EnumCodesW(HENGINECTX handle, LPCWSTR filter, PFN_EngineEnumCode callback, void* context);
  virtual int EnumFontsW(HENGINECTX handle, LPCWSTR face, PFN_EngineEnumFont callback, void* context);
  // For the two text escapes (QUERYENGINETEXT, QUERYDATELANGUAGES) the last byte of the
  // 256-byte answer is forced to 0 after the call, so the answer is always terminated.
  virtual int EscapeW(HENGINECTX handle, int code, int inputSize, const void* input, void* output);
  virtual int GetCodeMetricsW(HENGINECTX handle, SEngineCodeMetrics* metrics);
  virtual int GetDevModeW(void* reserved, SEngineDevMode* devMode, LPCWSTR model, LPCWSTR port, LPCWSTR profilePath);
  virtual int GetDrvCaps(HENGINECTX handle, int group, int index);
  virtual int GetHumanFontW(HENGINECTX handle, LOGFONTW* font, LPCWSTR text);
  virtual int GetTextExtW(HENGINECTX handle, LPCWSTR text, int count);
  virtual int GetTextMetricsW(HENGINECTX handle, TEXTMETRICW* metrics);
  virtual int Output(HENGINECTX handle, WORD style, WORD count, POINT* points, int flag);
  virtual int PatBlt(HENGINECTX handle, POINT* position, SIZE* size, int rop);
  virtual int PrintDIB(HENGINECTX handle, POINT* position, SIZE* size, const void* bitmap, int rop);
  virtual int RealizeDMW(void* a, void* b, void* c, void* d);
  virtual int ResetDriver(HENGINECTX handle, SEngineDevMode* devMode, SEngineDeviceInfo* devInfo);
  virtual int SelectCodeW(HENGINECTX handle, const SEngineCodeInfo* code);
  virtual int SelectFontW(HENGINECTX handle, const LOGFONTW* font);
  virtual int SelectPen(HENGINECTX handle, const SEnginePen* pen);
  virtual int SetCountry(HENGINECTX handle, int country, int measurement, HFONT font);
  virtual int SetupDlgW(HENGINECTX handle, HWND parent, HWND parent2, SEngineDevMode* devMode, LPCWSTR model,
                        LPCWSTR port);
  virtual void SetVarInfo(HENGINECTX handle, int kind, void* reserved, const SEngineVarInfo* info);
  virtual int StartDocW(HENGINECTX handle, const DOCINFOW* docInfo);
  virtual int StartMultiplePage(HENGINECTX handle);
  virtual int TextOutW(HENGINECTX handle, POINT* position, LPCWSTR text, int count, int color, int opaque,
                       int background);
  virtual void SetPFMessageBox(void* a, void* b, void* c);
  virtual void SetPFAppEvent(void* a, void* b, void* c);
  virtual void SetPFAppEventMT(HENGINECTX handle, PFN_EngineAppEvent callback, void* reserved);

  // State, for the device and for diagnostics.
  // Whether this is the stand-in that answers with fixed values when no engine module loads: it
  // makes no printer language.
  bool IsDummy() const { return m_dummy; }
  HMODULE GetModule() const { return m_module; }
  // Drive and directory (with the trailing backslash) of the path last given to Load.
  const CStringW& GetFolder() const { return m_folder; }
  int GetChangeDirectory() const { return m_changeDirectory; }
  // The bound address of an entry point (EEngineEntryPoint); null when not bound.
  FARPROC GetEntryPoint(int index) const;
  // TRUE when all 32 required entry points are bound.
  BOOL IsBound() const;

 protected:
  // Reads the version block of a file (none when the file has no version resource).
  void ReadVersionBlock(LPCWSTR path);
  void SetFolder(const CStringW& folder) { m_folder = folder; }
  void SetChangeDirectory(int flag) { m_changeDirectory = flag; }
  void SetDummy(bool dummy) { m_dummy = dummy; }
  // Frees the module, the version block and every entry point.
  void Release();

  template <typename Fn>
  Fn Entry(int index) const {
    return reinterpret_cast<Fn>(m_entry[index]);
  }

 private:
  HMODULE m_module = nullptr;
  CStringW m_folder;
  std::unique_ptr<BYTE[]> m_versionBlock;
  size_t m_versionSize = 0;
  int m_changeDirectory = 0;
  FARPROC m_entry[ENGINE_EP_COUNT] = {};
  bool m_dummy = false;
};
