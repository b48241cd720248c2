// The canvas entities' 96-dpi sizes follow the window layer's screen density once the service is
// installed (without one every size stays as given).
#include "ui/inputstate/WindowDpiService.h"

#include <gtest/gtest.h>

#include "platform/window/headless/Harness.h"

namespace qc::ui {
namespace {

TEST(WindowDpiService, EntitySizesFollowTheScreenDensity) {
    wk::test::Harness h;
    h.SetDpi(144);
    EXPECT_EQ(ScaleToScreenX(4), 4) << "no service: sizes stay as given";
    SetDpiService(std::make_shared<CWindowDpiService>());
    EXPECT_EQ(ScaleToScreenX(4), 6);
    EXPECT_EQ(ScaleToScreenY(70), 105);
    h.SetDpi(96);
    EXPECT_EQ(ScaleToScreenX(4), 4);
    SetDpiService(nullptr);
}

} // namespace
} // namespace qc::ui
