// Ctrl as the model sees it follows the window layer's key state, so a paste of key points while
// Ctrl is held mirrors the curve.

#include "ui/inputstate/WindowInputState.h"

#include <gtest/gtest.h>

#include "model/params/KeyPointTransfer.h"
#include "model/params/ParameterComplexDouble.h"
#include "platform/window/headless/Harness.h"

namespace qc::ui {
namespace {

TEST(WindowInputState, CtrlFollowsTheKeyStateOfTheWindowLayer) {
    wk::test::Harness h;
    CWindowInputState state;
    SetInputState(&state);
    EXPECT_FALSE(IsCtrlKeyDown());
    h.SetKeyState(wk::VK_SHIFT, true);
    EXPECT_FALSE(IsCtrlKeyDown());

    h.SetKeyState(wk::VK_CONTROL, true);
    EXPECT_TRUE(IsCtrlKeyDown());
    CParameterComplexDouble source(nullptr, {1.0, 2.0}, "Source");
    source.GetKeyPoint(0)->m_Position = 0.25;
    CParameterComplexDouble target(nullptr, 0.0, "Target");
    TransferKeyPoints(nullptr, &target, &source);
    ASSERT_EQ(target.GetKeyPointCount(), 2);
    EXPECT_EQ(target.GetKeyPoint(0)->m_Value, 2.0);
    EXPECT_EQ(target.GetKeyPoint(1)->m_Position, 0.75);

    h.SetKeyState(wk::VK_CONTROL, false);
    EXPECT_FALSE(IsCtrlKeyDown());
    SetInputState(nullptr);
}

} // namespace
} // namespace qc::ui
