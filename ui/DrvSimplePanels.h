// The simple setting panels of the driver, each a label and one or two controls bound to one
// setting: a drop-down list (CDrvTextOptions), an editable combo (CDrvEditTextOptions), a
// slider with its value text (CDrvSlider), an edit with an optional spin button (CDrvEdit), an
// edit with a check box (CDrvEditWithOption) and an owner-drawn check box (CDrvCheckBox); and
// the small controls they and the about dialogs use.
//
// Each panel takes its label text id and label width from the creation parameters 0 and 1 and
// numbers its children from its own id: main control +1, label +2, further controls +3 to +5.
#pragma once

#include <memory>

#include "controls/CtlButton.h"
#include "controls/CtlComboBox.h"
#include "controls/CtlEdit.h"
#include "controls/CtlSlider.h"
#include "controls/CtlSpin.h"
#include "ui/DrvPanel.h"

class CDev;

// A slider whose value text ("(n)", or "(n ==> name)" when the device names the value) comes
// from the device.
class CCtlDrvSlider : public CCtlSlider {
  DECLARE_DYNAMIC(CCtlDrvSlider)

 public:
  explicit CCtlDrvSlider(CDev* device) : m_pDevice(device) {}
  void LoadValue(CCtlVal binding) override;
  // The control id of the slider's parent (its panel); 0 without one.
  UINT GetOwnerId();

  CDev* m_pDevice;  // not owned
};

// An owner-drawn check box that draws only its box. It keeps its own state, 0 or 1: an
// indeterminate value shows as not ticked.
class CDrvCheckBoxButton : public CCtlCheckBox {
  DECLARE_DYNAMIC(CDrvCheckBoxButton)

 public:
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

  int nCheckState = 0;

 protected:
  LRESULT OnSetCheck(WPARAM wParam, LPARAM lParam);
  LRESULT OnGetCheck(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};

// A static that paints its text word-wrapped and vertically centred over the parent's
// background.
class CCtlDecorStatic : public CCtlStatic {
  DECLARE_DYNAMIC(CCtlDecorStatic)

 protected:
  LRESULT OnPaintMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnEraseBkgnd(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};

// p0 label text, p1 label width, p2 item list id (0: items added by code, sorted), p3 item-data
// table (null: the item index), p4 combo class (a media-type combo, else a plain combo), p5 the
// number of entries of the item-data table (0: as many as the list has items).
class CDrvTextOptions : public CDrvPanel {
  DECLARE_DYNAMIC(CDrvTextOptions)

 public:
  explicit CDrvTextOptions(CDev* device) : CDrvPanel(device) {}
  BOOL OnInitDialog() override;
  CCtlComboBox* GetComboBox() const { return m_pCombo.get(); }

  CCtlStatic m_label;

 protected:
  std::unique_ptr<CCtlComboBox> m_pCombo;  // made when the window is
};

// p0 label text, p1 label width, p2 item list id, p4 combo class (any class that can make its
// objects and is a combo; else a plain combo).
class CDrvEditTextOptions : public CDrvPanel {
  DECLARE_DYNAMIC(CDrvEditTextOptions)

 public:
  explicit CDrvEditTextOptions(CDev* device) : CDrvPanel(device) {}
  BOOL OnInitDialog() override;
  CCtlComboBox* GetComboBox() const { return m_pCombo.get(); }

  CCtlStatic m_label;

 protected:
  std::unique_ptr<CCtlComboBox> m_pCombo;
};

// A slider from -100 to 100 with "-" and "+" at its ends and its value text under the label.
class CDrvSlider : public CDrvPanel {
  DECLARE_DYNAMIC(CDrvSlider)

 public:
  explicit CDrvSlider(CDev* device) : CDrvPanel(device), m_slider(device) {}
  BOOL OnInitDialog() override;

  CCtlStatic m_label;
  CCtlDrvSlider m_slider;
  CCtlStatic m_value;
  CCtlStatic m_minus;
  CCtlStatic m_plus;
};

// p0 label text, p1 label width, p2 edit width (<= 0: to the panel's right edge), p3 spin flag,
// p4 spin minimum, p5 spin maximum.
// The edit of a CDrvEdit with a spin: a typed number must keep the spin's range, as the spin
// keeps its own steps; one beyond it is not stored, and the page gives the range when it is left.
class CCtlDrvRangeEdit : public CCtlEdit {
 public:
  BOOL bRange = FALSE;
  int nMin = 0, nMax = 0;
};

class CDrvEdit : public CDrvPanel {
  DECLARE_DYNAMIC(CDrvEdit)

 public:
  explicit CDrvEdit(CDev* device) : CDrvPanel(device) {}
  BOOL OnInitDialog() override;

  CCtlStatic m_label;
  CCtlDrvRangeEdit m_edit;
  CCtlSpin m_spin;
};

// p0 label text, p1 label width, p2 edit width (<= 0: up to the check box), p3 the address of
// the check box's variable, p4 its width in bytes (1, 2 or 4; another width leaves it unbound).
class CDrvEditWithOption : public CDrvPanel {
  DECLARE_DYNAMIC(CDrvEditWithOption)

 public:
  explicit CDrvEditWithOption(CDev* device) : CDrvPanel(device) {}
  BOOL OnInitDialog() override;

  CCtlStatic m_label;
  CCtlEdit m_edit;
  CCtlCheckBox m_option;
  CCtlVal m_optionVal;
};

// p0 label text, p1 label width.
class CDrvCheckBox : public CDrvPanel {
  DECLARE_DYNAMIC(CDrvCheckBox)

 public:
  explicit CDrvCheckBox(CDev* device) : CDrvPanel(device) {}
  BOOL OnInitDialog() override;

  CCtlStatic m_label;
  CDrvCheckBoxButton m_button;
};
