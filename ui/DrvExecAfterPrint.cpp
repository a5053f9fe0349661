// The execute-after-print panel.
#include "ui/DrvExecAfterPrint.h"

#include "driver/Dev.h"
#include "driver/PrnProp.h"
#include "platform/ui/CommonDialogs.h"
#include "resources/ResourceIds.h"
#include "ui/DrvLayout.h"
#include "util/FileDialog.h"
#include "util/MsgBox.h"

IMPLEMENT_DYNAMIC(CDrvExecAfterPrint, CDrvPanel)

BEGIN_MESSAGE_MAP(CDrvExecAfterPrint, CDrvPanel)
  ON_BN_CLICKED(IDC_EXEC_BROWSE, OnBrowse)
END_MESSAGE_MAP()

namespace {
using namespace drvlayout;
}  // namespace

void CDrvProgramPathEdit::StoreValue(CCtlVal binding) {
  if (!binding.IsBound()) return;
  CStringW text = CtlWindowText(m_hWnd);
  text.TrimLeft();
  text.TrimRight();
  CStringW current;
  binding.GetText(current);
  if (text == current) return;
  if (!text.IsEmpty() && !IsRunnableProgramFile(text.GetString())) {
    CtlMsgBoxId(IDS_EXEC_NOT_A_PROGRAM, text.GetString());
    return;  // the next load shows the setting again
  }
  binding.SetText(text);
}

BOOL CDrvExecAfterPrint::OnInitDialog() {
  SPrnProp& prop = *m_pDevice->pPrnProp;
  m_slots.AddStandard(FALSE);
  CCtlImplementSlots* children[] = {&group.slots,    &enableSwitch.slots, &programLabel.slots, &pathEdit.slots,
                                    &browseButton.slots, &argsLabel.slots, &argsEdit.slots};
  for (CCtlImplementSlots* chain : children) chain->AddStandard(TRUE);
  // The setting is an int that holds 0 or 1; the switch reads and writes it as 32 bits.
  const CCtlVal switchValue(static_cast<DWORD*>(static_cast<void*>(&prop.ExecuteAfterPrint)));
  SCtlCreateDat dats[] = {
      SCtlCreateDat::Of(&group).Style(kGroupBoxStyle).Id(IDC_EXEC_GROUP).Text(IDS_EXEC_AFTER_PRINT)
          .Left(P, L, 0).Top(P, T, 0).Right(P, R, 0).Bottom(P, B, -1),
      // The switch on the group's top line at its right end says what it does: its caption
      // stands left of the box.
      SCtlCreateDat::Of(&enableSwitch).Bound(switchValue).Style(kLeftTextCheckStyle).Id(IDC_EXEC_ENABLE)
          .Text(IDS_EXEC_SWITCH).Left(S, R, -24).Top(P, T, 0).Right(P, R, -7).Bottom(S, T, 10),
      SCtlCreateDat::Of(&programLabel).Style(kLabelStyle).Id(IDC_EXEC_PROGRAM_LABEL).Text(IDS_EXEC_PROGRAM)
          .Left(P, L, 7).Top(P, T, 10).Right(P, R, -7).Bottom(S, T, 10),
      SCtlCreateDat::Of(&pathEdit).Bound(CCtlVal(&prop.ExeFilePath)).Style(kEditStyle).Id(IDC_EXEC_PROGRAM)
          .Left(P, L, 7).Top(PREV, B, 1).Right(NEXT, L, -2).Bottom(S, T, 12),
      SCtlCreateDat::Of(&browseButton).Style(kButtonStyle).Id(IDC_EXEC_BROWSE).Text(IDS_BROWSE_SHORT)
          .Left(S, R, -16).Top(PREV, T, 0).Right(P, R, -7).Bottom(PREV, B, 0),
      SCtlCreateDat::Of(&argsLabel).Style(kLabelStyle).Id(IDC_EXEC_ARGUMENTS_LABEL).Text(IDS_EXEC_ARGUMENTS)
          .Left(P, L, 7).Top(PREV, B, 3).Right(P, R, -7).Bottom(S, T, 10),
      SCtlCreateDat::Of(&argsEdit).Bound(CCtlVal(&prop.ExeArgs)).Style(kEditStyle).Id(IDC_EXEC_ARGUMENTS)
          .Left(P, L, 7).Top(PREV, B, 1).Right(P, R, -7).Bottom(S, T, 12),
  };
  m_bControlsMade = AddControls(dats);
  // The group box goes under the other children, so the switch on its top line is painted over
  // the line instead of being crossed by it.
  if (group.m_hWnd) ::SetWindowPos(group.m_hWnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  LoadControls();
  return TRUE;
}

void CDrvExecAfterPrint::OnAfterLoad() {
  const BOOL on = m_pDevice->pPrnProp->ExecuteAfterPrint ? TRUE : FALSE;
  EnableControl(TRUE, on, &pathEdit, &programLabel);
  EnableControl(TRUE, on, &browseButton, nullptr);
  EnableControl(TRUE, on, &argsEdit, &argsLabel);
}

void CDrvExecAfterPrint::OnBrowse() {
  CStringW path = m_pDevice->pPrnProp->ExeFilePath;
  if (!DrvChooseFile(this, FALSE, IDS_EXEC_FILTER, u"exe", OFN_FILEMUSTEXIST, path)) return;
  if (!IsRunnableProgramFile(path.GetString())) {
    CtlMsgBoxId(IDS_EXEC_NOT_A_PROGRAM, path.GetString());
    return;
  }
  m_pDevice->pPrnProp->ExeFilePath = path;
  LoadControls();
}
