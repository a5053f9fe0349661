// The property list's in-place editors: an edit, a drop-down list combo and a check box, each a
// library control that stores through its own binding and ends the edit when it loses the focus
// or its window is deactivated.
#pragma once

#include "controls/CtlButton.h"
#include "controls/CtlComboBox.h"
#include "controls/CtlEdit.h"
#include "controls/CtlPropListBox.h"

class CCtlPropItemEdit : public CCtlEdit {
  DECLARE_DYNAMIC(CCtlPropItemEdit)

 public:
  virtual void StoreAndEnd();
  CCtlPropListBox* pList = nullptr;

 protected:
  LRESULT OnEndingMessage(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  bool ending_ = false;
};

class CCtlPropItemCombo : public CCtlComboBox {
  DECLARE_DYNAMIC(CCtlPropItemCombo)

 public:
  virtual void StoreAndEnd();
  void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;
  CCtlPropListBox* pList = nullptr;

 protected:
  LRESULT OnEndingMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnClose(WPARAM wParam, LPARAM lParam) { return 0; }
  DECLARE_MESSAGE_MAP()

 private:
  bool ending_ = false;
};

class CCtlPropItemCheckBox : public CCtlCheckBox {
  DECLARE_DYNAMIC(CCtlPropItemCheckBox)

 public:
  ~CCtlPropItemCheckBox() override;
  virtual void StoreAndEnd();
  CCtlPropListBox* pList = nullptr;
  HBITMAP hBitmap = nullptr;  // "IDB_QVLIB1_CHECKBOX", loaded on first use

 protected:
  LRESULT OnEndingMessage(WPARAM wParam, LPARAM lParam);
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  void OnPaint();
  DECLARE_MESSAGE_MAP()

 private:
  bool ending_ = false;
};
