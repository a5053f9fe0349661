// Message boxes. The layer shows no windows of its own: every box goes to a sink. The default
// sink is headless: it records the box in a process-wide log and answers the default button
// (or the next scripted answer). With QV_MESSAGEBOX_STDERR=1 each box is also written as one
// line on stderr.
#pragma once

#include <string>
#include <vector>

#include "platform/types/WinTypes.h"

// Buttons.
#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_RETRYCANCEL 0x00000005u
#define MB_CANCELTRYCONTINUE 0x00000006u
#define MB_TYPEMASK 0x0000000Fu
// Icons.
#define MB_ICONHAND 0x00000010u
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONASTERISK 0x00000040u
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONMASK 0x000000F0u
// Default button.
#define MB_DEFBUTTON1 0x00000000u
#define MB_DEFBUTTON2 0x00000100u
#define MB_DEFBUTTON3 0x00000200u
#define MB_DEFBUTTON4 0x00000300u
#define MB_DEFMASK 0x00000F00u
// Modality and other flags.
#define MB_APPLMODAL 0x00000000u
#define MB_SYSTEMMODAL 0x00001000u
#define MB_TASKMODAL 0x00002000u
#define MB_HELP 0x00004000u
#define MB_SETFOREGROUND 0x00010000u
#define MB_TOPMOST 0x00040000u
#define MB_SERVICE_NOTIFICATION 0x00200000u

// Answers.
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9
#define IDTRYAGAIN 10
#define IDCONTINUE 11

class QvMessageBoxSink {
 public:
  virtual ~QvMessageBoxSink() = default;
  // Shows one box and answers the button pressed.
  virtual int Show(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) = 0;
};

// Replaces the sink (null restores the headless one); the caller keeps ownership. Returns the
// previous sink (null for the headless one).
QvMessageBoxSink* QvSetMessageBoxSink(QvMessageBoxSink* sink);

// A box as the headless sink recorded it; text and caption as given (a null caption is "Error",
// as the platform shows it).
struct QvMessageBoxRecord {
  HWND owner;
  std::u16string text;
  std::u16string caption;
  UINT type;
  int answer;
};
std::vector<QvMessageBoxRecord> QvMessageBoxLog();
void QvClearMessageBoxLog();
// The headless sink answers these first, in order, then the default button of each box. Each
// call replaces the answers not yet used.
void QvScriptMessageBoxAnswers(std::vector<int> answers);

// The buttons of a box type, left to right; its default button (MB_DEFBUTTONn, the first when
// the box has fewer).
std::vector<int> QvMessageBoxButtons(UINT type);
int QvMessageBoxDefaultAnswer(UINT type);

// 0 with ERROR_INVALID_PARAMETER for an unknown button type (MB_TYPEMASK values above 6).
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
