// The message map of the tests' panel (the fixtures are in SplineEditorTestSupport.h).
#include "ui/splineeditor/SplineEditorTestSupport.h"

namespace qc::ui::splinetest {

WK_BEGIN_MESSAGE_MAP(Panel, wk::Wnd)
WK_ON_MESSAGE(wk::WM_CTLCOLORSTATIC, OnCtlColor)
WK_END_MESSAGE_MAP()

} // namespace qc::ui::splinetest
