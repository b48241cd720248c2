/*
 * Checks that the application's profile calls and the direct registry functions see the same
 * values. Each side writes what the other reads, and reading a value as the wrong type must give
 * the default.
 */
#include "ui/uihelpers/RegistryProfile.h"

#include <gtest/gtest.h>

#include "platform/registry/Profile.h"
#include "platform/window/headless/Harness.h"

namespace qc::ui {
namespace {

TEST(RegistryProfile, ApplicationProfileCallsReadAndWriteTheRegistryWithItsTypes) {
    wk::test::Harness h;
    wk::App& app = h.GetApp();
    UseRegistryProfile(app);
    EXPECT_EQ(app.GetProfileInt("splt\\init_v7", "VertSplitPos", 40), 40u); // nothing stored
    ASSERT_TRUE(regstore::WriteProfileInt("splt\\init_v7", "VertSplitPos", 123));
    EXPECT_EQ(app.GetProfileInt("splt\\init_v7", "VertSplitPos", 40), 123u);

    // Integers are stored as numbers and texts as texts, each read only as its own type.
    ASSERT_TRUE(app.WriteProfileInt("Settings", "PreviewPages", -2));
    // The direct read is unsigned, so -2 comes back as 4294967294.
    EXPECT_EQ(regstore::GetProfileInt("Settings", "PreviewPages", 9), UINT(-2));
    ASSERT_TRUE(app.WriteProfileString("Recent File List", "File1", "/home/u/a.vproj"));
    EXPECT_EQ(regstore::GetProfileString("Recent File List", "File1"), "/home/u/a.vproj");
    EXPECT_EQ(app.GetProfileString("Recent File List", "File1", "none"), "/home/u/a.vproj");
    // The value exists but is a text, so the integer reader refuses it and the default 5 is
    // returned.
    EXPECT_EQ(app.GetProfileInt("Recent File List", "File1", 5), 5u);
    EXPECT_EQ(app.GetProfileString("Settings", "PreviewPages", "none"), "none");
}

} // namespace
} // namespace qc::ui
