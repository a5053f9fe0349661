// The engine that answers when no engine module of a family loads: fixed answers for every
// entry-point operation, no call into any module, and no printer language. It reports a largest
// paper of 40 x 40 mm, no paper-support code, one device font, no barcode symbology and an engine
// device mode of 4000 bytes, leaves the device-information block untouched, and shows a message
// box in place of the engine's setup dialog.
#pragma once

#include "engine/LumoraDriverEngine.h"

class CLumoraDummytDriverEngine : public CLumoraDriverEngine {
 public:
  // The handle of every context the dummy opens.
  static constexpr HENGINECTX kContextHandle = 0x12345678;
  // The size of its engine device mode, and of the public part in it.
  static constexpr int kDevModeSize = 4000;
  static constexpr int kDevModePublicSize = ENGINE_DM_PUBLIC_SIZE_400;
  // GetTextExtW: extent 10 in the low word, height 20 in the high word.
  static constexpr int kTextExtent = 0x14000A;

  // modulePath: the module whose version block LoadOwnVersionInfo reads (the driver's own).
  explicit CLumoraDummytDriverEngine(LPCWSTR modulePath);
  ~CLumoraDummytDriverEngine() override;

  // Null: the dummy holds no version block.
  const VS_FIXEDFILEINFO* GetVersionInfo() override;
  // Marked by the device that made it because the family has no engine module beside the driver
  // (the tests' engines built on the dummy are not): its jobs fail saying so.
  void MarkStandIn() { m_bStandIn = true; }
  bool IsStandIn() const { return m_bStandIn; }

  int CodeOutW(HENGINECTX handle, POINT* position, LPCWSTR data, int count, int color, int flag,
               int background) override;
  // Index 4 writes (0, 0), index 5 writes (400, 400) in 0.1 mm; always 0.
  int DevCapsW(HENGINECTX handle, LPCWSTR model, LPCWSTR port, int index, void* output, void* reserved) override;
  void Disable(HENGINECTX handle) override;
  // kContextHandle, in the folder when the change-directory flag is set.
  HENGINECTX EnableDriverW(SEngineDevMode* devMode, SEngineDeviceInfo* devInfo, LPCWSTR model, LPCWSTR output,
                           void* reserved) override;
  int EndDoc(HENGINECTX handle) override;
  int EndMultiplePage(HENGINECTX handle) override;
  int EnumCodesW(HENGINECTX handle, LPCWSTR filter, PFN_EngineEnumCode callback, void* context) override;
  // One font, "Test Font" of height 32, through the callback; 1.
  int EnumFontsW(HENGINECTX handle, LPCWSTR face, PFN_EngineEnumFont callback, void* context) override;
  int EscapeW(HENGINECTX handle, int code, int inputSize, const void* input, void* output) override;
  int GetCodeMetricsW(HENGINECTX handle, SEngineCodeMetrics* metrics) override;
  // 4000; with a buffer, a zero-filled device mode of 4000 bytes (dmSize 148, dmDriverExtra
  // 3852) named after the model.
  int GetDevModeW(void* reserved, SEngineDevMode* devMode, LPCWSTR model, LPCWSTR port, LPCWSTR profilePath) override;
  int GetDrvCaps(HENGINECTX handle, int group, int index) override;
  int GetHumanFontW(HENGINECTX handle, LOGFONTW* font, LPCWSTR text) override;
  int GetTextExtW(HENGINECTX handle, LPCWSTR text, int count) override;
  int GetTextMetricsW(HENGINECTX handle, TEXTMETRICW* metrics) override;
  int Output(HENGINECTX handle, WORD style, WORD count, POINT* points, int flag) override;
  int PatBlt(HENGINECTX handle, POINT* position, SIZE* size, int rop) override;
  int PrintDIB(HENGINECTX handle, POINT* position, SIZE* size, const void* bitmap, int rop) override;
  int RealizeDMW(void* a, void* b, void* c, void* d) override;
  int ResetDriver(HENGINECTX handle, SEngineDevMode* devMode, SEngineDeviceInfo* devInfo) override;
  int SelectCodeW(HENGINECTX handle, const SEngineCodeInfo* code) override;
  int SelectFontW(HENGINECTX handle, const LOGFONTW* font) override;
  int SelectPen(HENGINECTX handle, const SEnginePen* pen) override;
  int SetCountry(HENGINECTX handle, int country, int measurement, HFONT font) override;
  // Shows "D_SetupDlg" in a message box and answers 1, the device mode unchanged.
  int SetupDlgW(HENGINECTX handle, HWND parent, HWND parent2, SEngineDevMode* devMode, LPCWSTR model,
                LPCWSTR port) override;
  void SetVarInfo(HENGINECTX handle, int kind, void* reserved, const SEngineVarInfo* info) override;
  int StartDocW(HENGINECTX handle, const DOCINFOW* docInfo) override;
  int StartMultiplePage(HENGINECTX handle) override;
  int TextOutW(HENGINECTX handle, POINT* position, LPCWSTR text, int count, int color, int opaque,
               int background) override;
  void SetPFMessageBox(void* a, void* b, void* c) override;
  void SetPFAppEvent(void* a, void* b, void* c) override;
  void SetPFAppEventMT(HENGINECTX handle, PFN_EngineAppEvent callback, void* reserved) override;

  // The folder becomes the given one and the version block is read from the module path given
  // at construction; 1.
  virtual int LoadOwnVersionInfo(LPCWSTR folder, int ignored);

  const CStringW& GetModulePath() const { return m_modulePath; }

 private:
  CStringW m_modulePath;
  bool m_bStandIn = false;
};
