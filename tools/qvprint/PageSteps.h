// The steps of qvprint pages: controls set, buttons pressed, commands given, rows picked, the
// answers of the next file dialog and message box, OK and Cancel, each on the window in front (the
// sheet, or the modal dialog a step opened); every dialog that comes to the front is pictured.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/Win.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/PropertySheet.h"

// A fresh folder of its own inside the output folder in which the pictures are made; each then
// takes its name's place in the output folder, so that a link planted under one of those names
// is replaced, never followed.
class CPictureFolder {
 public:
  explicit CPictureFolder(const std::string& outDir);
  ~CPictureFolder();
  CPictureFolder(const CPictureFolder&) = delete;
  CPictureFolder& operator=(const CPictureFolder&) = delete;

  // Writes the window's picture and tree as <stem>.png and <stem>.json; the picture's path.
  std::string Render(HWND window, const std::string& stem) const;
  // Writes a text file of that name; its path.
  std::string WriteText(const std::string& name, const std::string& text) const;

 private:
  void Place(const std::string& name) const;
  std::string m_outDir, m_fresh;
};

// One step as the command line gives it: {"--press", "212"}, {"--ok", ""} ...
using SPageStep = std::pair<std::string, std::string>;

class CPageSteps {
 public:
  CPageSteps(QvPropertySheet& sheet, const std::vector<SPageStep>& steps, const CPictureFolder& pictures);

  // Runs every step; a dialog still open after the last step is cancelled. Throws CQvprintError
  // naming the step that failed (the dialogs it opened are cancelled first).
  void Run();
  // Why the sheet is read-only (the user may not change the printer), for the steps that find
  // its controls disabled.
  void SetReadOnly(const std::string& why) { m_readOnly = why; }
  // The pictures made, in order.
  const std::vector<std::string>& Files() const { return m_files; }
  // The sheet's pages that --set changed, by index.
  const std::set<int>& ChangedPages() const { return m_changedPages; }

 private:
  HWND Front() const;
  void RunFrom(size_t i);
  // Runs step i on the window in front; FALSE when the rest is left to a message loop.
  bool RunStep(size_t i, HWND front);
  void Continue(size_t next);
  // A continuation still waiting after the sheet's own work: run it here.
  bool TakeContinuation(size_t* next);
  void Picture(HWND dialog, const char* what);
  HWND Find(HWND front, int id, bool settable);
  void Fail(size_t i, int code, const std::string& why);
  // A step on a disabled control fails: exit 2, or 5 with the reason on a read-only sheet.
  [[noreturn]] void Disabled(int id, HWND front) const;
  void BeginStep(size_t i);
  void CheckOutcome();
  static std::string BoxTexts(size_t from, UINT icon);

  QvPropertySheet& m_sheet;
  const std::vector<SPageStep>& m_steps;
  const CPictureFolder& m_pictures;
  std::vector<std::string> m_files;
  std::set<int> m_changedPages;
  std::map<HWND, int> m_dialogs;  // the dialogs shown, by their number
  int m_dialogCount = 0;
  bool m_pending = false;
  size_t m_pendingNext = 0;
  // The step running (or the last one that ran), the message boxes shown before it, and the
  // dialog its OK was given to.
  bool m_running = false;
  size_t m_current = 0;
  size_t m_boxesAtStep = 0;
  HWND m_okDialog = nullptr;
  std::string m_readOnly;
  int m_errorCode = 0;
  std::string m_error;
};
