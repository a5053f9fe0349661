// The grid's cell handlers: how a cell with a bound value is drawn, how its value becomes text
// and which in-place editor edits it. They hold no per-cell state: one handler serves every cell
// that names it. Nine are built in (spec0 1 to 9), made once per process; a caller may make its
// own from these classes.
#pragma once

#include "grid/CtlGrid.h"

class CCtlGridCtl;

class CCtlGridDataHandler : public CObject {
  DECLARE_DYNCREATE(CCtlGridDataHandler)

 public:
  ~CCtlGridDataHandler() override = default;
  // Paints one cell in *pRect with the colour set (entries 0/1 normal, 4/5 focus cell).
  virtual void Draw(CCtlGrid* pGrid, CCtlVal val, HDC hdc, RECT* pRect, const COLORREF* pColors, int nAlign,
                    BOOL bFocusCell, BOOL bHasFocus, const SCtlGridHandlerArgs& args);
  // Opens the cell's in-place editor; nothing here.
  virtual int BeginEdit(CCtlGrid* pGrid, CCtlVal* pVal, const COLORREF* pColors, LOGFONTW* pFont, RECT* pRect,
                        int nAlign, const SCtlGridHandlerArgs& args) {
    return 0;
  }
  virtual void EndEdit(CWnd* pEditor) {}
  // The text of a value.
  virtual void Format(CCtlVal val, CStringW* pText, const SCtlGridHandlerArgs& args);
  // The text a drawn cell shows (what a picture's description lists): Format's, unless the
  // handler draws something else.
  virtual CStringW ShownText(CCtlVal val, const SCtlGridHandlerArgs& args) {
    CStringW text;
    Format(val, &text, args);
    return text;
  }

  // Fills the bands of outer outside inner with the context's background colour.
  static void FillRectFrame(HDC hdc, RECT outer, RECT inner);
  // Image iImage of a strip of nImages side by side, centred in box (pos.x < 0) or at pos; the
  // rest of box is filled with the background colour.
  static void DrawStripImage(HDC hdc, RECT box, HBITMAP strip, int nImages, int iImage, POINT pos);
  // A bitmap of the library's resource module by name; null when it has none.
  static HBITMAP LoadLibraryBitmap(LPCWSTR name);
};

// Type 1: a plain edit over the cell.
class CCtlGridEditHandler : public CCtlGridDataHandler {
  DECLARE_DYNAMIC(CCtlGridEditHandler)

 public:
  int BeginEdit(CCtlGrid* pGrid, CCtlVal* pVal, const COLORREF* pColors, LOGFONTW* pFont, RECT* pRect, int nAlign,
                const SCtlGridHandlerArgs& args) override;
  void EndEdit(CWnd* pEditor) override;

  int nMaxLength = -1;  // -1: no limit
};

// The handlers whose editors derive from CCtlGridCtl: made from a class record.
class CCtlGridCtlHandler : public CCtlGridDataHandler {
  DECLARE_DYNCREATE(CCtlGridCtlHandler)

 public:
  int BeginEdit(CCtlGrid* pGrid, CCtlVal* pVal, const COLORREF* pColors, LOGFONTW* pFont, RECT* pRect, int nAlign,
                const SCtlGridHandlerArgs& args) override;
  void EndEdit(CWnd* pEditor) override;
  virtual void InitControl(CCtlGridCtl* pEditor) {}
  // Owner-draws one item of the editor's drop-down list; FALSE lets the list draw its text.
  virtual BOOL DrawListItem(CCtlGridCtl* pEditor, DRAWITEMSTRUCT* pItem) { return FALSE; }
  // After the user clicked the editor's dialog button.
  virtual void OnDialog(CCtlGridCtl* pEditor) {}
  // What the button editors build: the inner edit's and the list's classes, the dialog button.
  virtual const CRuntimeClass* EditClass() const { return nullptr; }
  virtual const CRuntimeClass* ListClass() const { return nullptr; }
  virtual BOOL HasDialogButton() const { return FALSE; }

  const CRuntimeClass* pEditorClass = nullptr;

 protected:
  // The list form of a value for list handlers (entry text), or FALSE when the plain form holds.
  BOOL FormatListEntry(const CCtlVal& val, CStringW* pText, const SCtlGridHandlerArgs& args, BOOL bReadOnly) const;
  // The arguments an editor of this handler gets (the colour handler replaces the cell's).
  virtual SCtlGridHandlerArgs EditorArgs(const SCtlGridHandlerArgs& args) const { return args; }
};

// Type 2: a check box (clear, ticked, indeterminate).
class CCtlGridCheckBoxHandler : public CCtlGridCtlHandler {
  DECLARE_DYNCREATE(CCtlGridCheckBoxHandler)

 public:
  CCtlGridCheckBoxHandler();
  ~CCtlGridCheckBoxHandler() override;
  void Draw(CCtlGrid* pGrid, CCtlVal val, HDC hdc, RECT* pRect, const COLORREF* pColors, int nAlign,
            BOOL bFocusCell, BOOL bHasFocus, const SCtlGridHandlerArgs& args) override;
  // The strip's images: clear, ticked, indeterminate.
  static constexpr int kImages = 3;
  HBITMAP bmpCheck = nullptr;
};

class CCtlGridEditBaseHandler : public CCtlGridCtlHandler {
  DECLARE_DYNCREATE(CCtlGridEditBaseHandler)

 public:
  CCtlGridEditBaseHandler();
  void Format(CCtlVal val, CStringW* pText, const SCtlGridHandlerArgs& args) override;
  const CRuntimeClass* EditClass() const override { return pEditClass; }
  const CRuntimeClass* ListClass() const override { return pListClass; }
  BOOL HasDialogButton() const override { return bDialogButton; }

  const CRuntimeClass* pEditClass = nullptr;
  const CRuntimeClass* pListClass = nullptr;
  int bDialogButton = 0;
};

// Type 7: an edit with a drop-down list.
class CCtlGridEditComboHandler : public CCtlGridEditBaseHandler {
  DECLARE_DYNCREATE(CCtlGridEditComboHandler)

 public:
  CCtlGridEditComboHandler();
};

// Type 8: an edit with a dialog button that opens the text dialog.
class CCtlGridEditDlgHandler : public CCtlGridEditBaseHandler {
  DECLARE_DYNCREATE(CCtlGridEditDlgHandler)

 public:
  CCtlGridEditDlgHandler();
  void OnDialog(CCtlGridCtl* pEditor) override;
};

// Type 9: an edit with a dialog button that opens the file dialog.
class CCtlGridEditFileNameHandler : public CCtlGridEditDlgHandler {
  DECLARE_DYNCREATE(CCtlGridEditFileNameHandler)

 public:
  void OnDialog(CCtlGridCtl* pEditor) override;
};

class CCtlGridStatBaseHandler : public CCtlGridCtlHandler {
  DECLARE_DYNCREATE(CCtlGridStatBaseHandler)

 public:
  CCtlGridStatBaseHandler();
  void Format(CCtlVal val, CStringW* pText, const SCtlGridHandlerArgs& args) override;
  const CRuntimeClass* ListClass() const override { return pListClass; }
  BOOL HasDialogButton() const override { return bDialogButton; }

  const CRuntimeClass* pListClass = nullptr;
  int bDialogButton = 0;
};

// Type 3: a read-only value with a drop-down list.
class CCtlGridStatComboHandler : public CCtlGridStatBaseHandler {
  DECLARE_DYNCREATE(CCtlGridStatComboHandler)

 public:
  CCtlGridStatComboHandler();
};

// Type 4: a colour swatch with a list of 16 colours and the colour dialog.
class CCtlGridColorHandler : public CCtlGridStatBaseHandler {
  DECLARE_DYNCREATE(CCtlGridColorHandler)

 public:
  CCtlGridColorHandler();
  void Draw(CCtlGrid* pGrid, CCtlVal val, HDC hdc, RECT* pRect, const COLORREF* pColors, int nAlign,
            BOOL bFocusCell, BOOL bHasFocus, const SCtlGridHandlerArgs& args) override;
  void InitControl(CCtlGridCtl* pEditor) override;
  BOOL DrawListItem(CCtlGridCtl* pEditor, DRAWITEMSTRUCT* pItem) override;
  void OnDialog(CCtlGridCtl* pEditor) override;
  // The swatch's text: empty for a table colour, else the red, green and blue components.
  CStringW ShownText(CCtlVal val, const SCtlGridHandlerArgs& args) override;

  static const COLORREF kColors[16];

 protected:
  SCtlGridHandlerArgs EditorArgs(const SCtlGridHandlerArgs&) const override;
};

// Type 5: a read-only text with a dialog button that opens the text dialog.
class CCtlGridStatDlgHandler : public CCtlGridStatBaseHandler {
  DECLARE_DYNCREATE(CCtlGridStatDlgHandler)

 public:
  CCtlGridStatDlgHandler();
  void OnDialog(CCtlGridCtl* pEditor) override;
};

// Type 6: a lone button; a derived handler gives it its action by overriding OnDialog.
class CCtlGridButtonHandler : public CCtlGridStatBaseHandler {
  DECLARE_DYNCREATE(CCtlGridButtonHandler)

 public:
  CCtlGridButtonHandler();
  ~CCtlGridButtonHandler() override;
  void Draw(CCtlGrid* pGrid, CCtlVal val, HDC hdc, RECT* pRect, const COLORREF* pColors, int nAlign,
            BOOL bFocusCell, BOOL bHasFocus, const SCtlGridHandlerArgs& args) override;
  CStringW ShownText(CCtlVal, const SCtlGridHandlerArgs&) override { return CStringW(); }  // a face, no value
  HBITMAP bmpButton = nullptr;
};

// The built-in handler of spec0 1..9, made on first use and destroyed when the process ends;
// null for any other value.
CCtlGridDataHandler* CtlGridBuiltinHandler(INT_PTR spec0);
// The width of an editor's button face: 120 % of a caption button.
int CtlGridButtonWidth();
