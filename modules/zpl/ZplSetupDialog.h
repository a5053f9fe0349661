// The ZPL engine's setup dialog: what a label prints with that the engine's device mode and the
// user's profile hold (darkness, print speed, print method and mode, graphics compression, print
// width and the label's shifts), shown modal on the layer's dialog system from a template made
// in memory.
#pragma once

#include "platform/Win.h"
#include "modules/zpl/ZplDevMode.h"

// The ids of the dialog's controls, as the window tree names them.
enum : int {
  IDC_ZPL_DARKNESS = 201,
  IDC_ZPL_SPEED = 202,
  IDC_ZPL_METHOD = 203,
  IDC_ZPL_MODE = 204,
  IDC_ZPL_COMPRESSION = 205,
  IDC_ZPL_PRINT_WIDTH = 206,
  IDC_ZPL_LABEL_TOP = 207,
  IDC_ZPL_LABEL_SHIFT = 208,
};

class CZplSetupDialog {
 public:
  CZplSetupDialog(const SZplModel& model, const SZplSettings& settings) : m_model(model), m_settings(settings) {}

  // Shows the dialog over parent; IDOK when the user accepted (Settings() then holds what the
  // dialog shows), IDCANCEL when not, -1 when it could not be made.
  INT_PTR Run(HWND parent);
  const SZplSettings& Settings() const { return m_settings; }

 private:
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  void Fill(HWND dialog) const;
  // Takes what the controls show; FALSE, with a message and the focus on the field, when a
  // number is not one or out of its range.
  bool Take(HWND dialog);

  const SZplModel& m_model;
  SZplSettings m_settings;
};
