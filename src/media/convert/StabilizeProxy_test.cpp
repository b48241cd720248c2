/*
 * Checks the degree conversion and how a virtual tripod overrides two settings.
 */
#include "media/convert/StabilizeProxy.h"

#include <gtest/gtest.h>

namespace qc {
namespace {

TEST(StabilizeProxy, SettingsAsTheLibraryGetsThem) {
    EXPECT_EQ(CStabilizeProxy::AngleFromDegrees(45), 0.7853981633974483);
    EXPECT_EQ(CStabilizeProxy::AngleFromDegrees(-1), -1.0);
    CStabilizeProxy proxy;
    proxy.m_VirtualTripod = 1;
    // The defaults are 1 and 15, so both zeros come from the tripod.
    EXPECT_EQ(proxy.EffectiveRelative(), 0);
    EXPECT_EQ(proxy.EffectiveSmoothing(), 0);
}

} // namespace
} // namespace qc
