// The seam between the page commands and the printer-object dialogs: the dialogs stand above
// the pages, so the pages run them through this interface, which the dialogs' layer registers
// when the module (or a tool) starts. Without a registration every command refuses with a
// message.
#pragma once

#include "driver/CustomCodes.h"
#include "platform/Win.h"

class CDev;
class CPrnFontCartridges;
class CPrnFontMaps;
class CPrnMedia;
struct SPrnMedium;

class IDrvObjectDialogs {
 public:
  virtual ~IDrvObjectDialogs() = default;
  // Each runs its dialog modally on the device with the page as parent and answers IDOK,
  // IDCANCEL, or -1 when the dialog cannot be shown. The font-mapping and cartridge dialogs edit
  // the working copy they are given; the separator-page dialog the path; the other dialogs copy
  // the device's collections themselves.
  virtual INT_PTR FontMapping(CDev* device, CWnd* parent, CPrnFontMaps& workingCopy) = 0;
  virtual INT_PTR FontCartridges(CDev* device, CWnd* parent, CPrnFontCartridges& workingCopy) = 0;
  virtual INT_PTR SoftFonts(CDev* device, CWnd* parent, BOOL trueTypeOnly) = 0;
  virtual INT_PTR BarcodeFonts(CDev* device, CWnd* parent) = 0;
  virtual INT_PTR CounterFonts(CDev* device, CWnd* parent) = 0;
  virtual INT_PTR DateFonts(CDev* device, CWnd* parent) = 0;
  virtual INT_PTR LabelAdjust(CDev* device, CWnd* parent) = 0;
  virtual INT_PTR SeparatorPage(CDev* device, CWnd* parent, CStringW& path) = 0;
  // The tailor-code dialog (it copies the device's codes itself); the profile choice, whose
  // path is empty for the defaults entry.
  virtual INT_PTR TailorCodes(CDev* device, CWnd* parent) = 0;
  virtual INT_PTR SelectTailorProfile(CDev* device, CWnd* parent, CStringW& path) = 0;
  // The media database on the working copy; after IDOK `chosen` is the medium last added or
  // modified (all zero for none; its id names it in the working copy).
  virtual INT_PTR MediaDatabase(CDev* device, CWnd* parent, CPrnMedia& workingCopy, SPrnMedium& chosen) = 0;
  // The custom-code dialog on the slots it is given, which it changes on IDOK only.
  virtual INT_PTR CustomCode(CDev* device, CWnd* parent, SCustomCodeBlock& slots) = 0;
  virtual INT_PTR Pictures(CDev* device, CWnd* parent) = 0;
  virtual INT_PTR Formats(CDev* device, CWnd* parent) = 0;
};

// The registered dialogs (null before a registration); the caller keeps the object alive.
void DrvSetObjectDialogs(IDrvObjectDialogs* dialogs);
IDrvObjectDialogs* DrvGetObjectDialogs();
