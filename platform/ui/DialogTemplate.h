// In-memory dialog templates: the classic DLGTEMPLATE and the extended form, as the resource
// compiler writes them and dialogs are made from. The reader checks every length against the
// block it is given.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/types/WinTypes.h"

#pragma pack(push, 2)
struct DLGTEMPLATE {
  DWORD style;
  DWORD dwExtendedStyle;
  WORD cdit;
  short x;
  short y;
  short cx;
  short cy;
};
struct DLGITEMTEMPLATE {
  DWORD style;
  DWORD dwExtendedStyle;
  short x;
  short y;
  short cx;
  short cy;
  WORD id;
};
#pragma pack(pop)
static_assert(sizeof(DLGTEMPLATE) == 18 && sizeof(DLGITEMTEMPLATE) == 18);
typedef const DLGTEMPLATE* LPCDLGTEMPLATEW;
typedef DLGTEMPLATE* LPDLGTEMPLATEW;

// Dialog styles.
enum : DWORD {
  DS_ABSALIGN = 0x0001,
  DS_SYSMODAL = 0x0002,
  DS_3DLOOK = 0x0004,
  DS_FIXEDSYS = 0x0008,
  DS_NOFAILCREATE = 0x0010,
  DS_LOCALEDIT = 0x0020,
  DS_SETFONT = 0x0040,
  DS_MODALFRAME = 0x0080,
  DS_NOIDLEMSG = 0x0100,
  DS_SETFOREGROUND = 0x0200,
  DS_CONTROL = 0x0400,
  DS_CENTER = 0x0800,
  DS_CENTERMOUSE = 0x1000,
  DS_CONTEXTHELP = 0x2000,
  DS_SHELLFONT = DS_SETFONT | DS_FIXEDSYS,
};

// A name in a template: none, an ordinal or a text.
struct QvTemplateName {
  bool present = false;
  bool ordinal = false;
  WORD id = 0;
  std::u16string text;
};

struct QvDialogItem {
  DWORD helpId = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  DWORD id = 0;
  QvTemplateName className;  // ordinals 0x80..0x85 name the system control classes
  QvTemplateName title;
  std::vector<BYTE> creationData;  // with its leading size word, as the control receives it
};

struct QvDialogTemplateInfo {
  bool extended = false;
  DWORD helpId = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  QvTemplateName menu;
  QvTemplateName className;
  std::u16string title;
  bool hasFont = false;
  WORD pointSize = 0;
  WORD weight = 0;
  BYTE italic = 0;
  BYTE charSet = 0;
  std::u16string faceName;
  std::vector<QvDialogItem> items;
  size_t size = 0;  // bytes the template takes
};

// Reads a template of at most `size` bytes; false (with a reason) for one that is cut short or
// inconsistent.
bool QvReadDialogTemplate(const void* data, size_t size, QvDialogTemplateInfo& out, std::string* error = nullptr);

// The class name an item's class ordinal stands for ("Button", "Edit", ...); empty for others.
std::u16string QvDialogItemClassName(WORD ordinal);

// Writes a classic template (DS_SETFONT when the face is not empty) with its items; the
// resource compiler and tests build templates with it.
std::vector<BYTE> QvWriteDialogTemplate(const QvDialogTemplateInfo& info);
