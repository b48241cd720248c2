#pragma once
// The parent the page tests place their pages in: it answers the static-colour question with a
// light grey background (its message map is in ColorPagesTestSupport_test.cpp).

#include "platform/window/core/Controls.h"
#include "platform/window/core/Messages.h"
#include "platform/window/core/Wnd.h"

namespace qc::ui::pagetest {

class Panel : public wk::Wnd {
protected:
    WK_DECLARE_MESSAGE_MAP()
    LRESULT OnCtlColor(WPARAM w, LPARAM) {
        auto* c = reinterpret_cast<wk::CtlColor*>(w);
        c->background = c->brush = RGB(240, 240, 240);
        return 1;
    }
};

} // namespace qc::ui::pagetest
