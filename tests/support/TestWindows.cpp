// The message maps of the test windows that several test files share (a map is defined once
// per program, and a program holds every test file of its folder).
#include "tests/controls/CtlItemTestWindows.h"
#include "tests/controls/CtlTestWindows.h"

namespace ctltest {

BEGIN_MESSAGE_MAP(CHostDialog, CCtlDialog)
  ON_MESSAGE(WM_CTL_GETHELPFILE, OnGetHelpFile)
END_MESSAGE_MAP()

}  // namespace ctltest

namespace qvtest {

BEGIN_MESSAGE_MAP(CNoticeParent, CWnd)
  ON_MESSAGE(WM_CTL_DATACHANGED, OnDataChanged)
END_MESSAGE_MAP()

}  // namespace qvtest
