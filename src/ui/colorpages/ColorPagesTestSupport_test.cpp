// The message map of the page tests' parent (ColorPagesTestSupport.h).
#include "ui/colorpages/ColorPagesTestSupport.h"

namespace qc::ui::pagetest {

WK_BEGIN_MESSAGE_MAP(Panel, wk::Wnd)
WK_ON_MESSAGE(wk::WM_CTLCOLORSTATIC, OnCtlColor)
WK_END_MESSAGE_MAP()

} // namespace qc::ui::pagetest
