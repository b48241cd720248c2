#include "settings/appsettings/AppSettings.h"

#include <gtest/gtest.h>

#include "model/objectbase/BaseObject.h"
#include "model/params/EffectHelpers.h"
#include "settings/params/AppParams.h"

namespace qc::settings {
namespace {

class CountedWindow : public base::IModalWindow {
public:
    explicit CountedWindow(int* destroyed) : m_destroyed(destroyed) {}
    ~CountedWindow() override { ++*m_destroyed; }
    INT_PTR ShowModal() override { return 1; }
    int* m_destroyed;
};

TEST(AppSettings, StartStepsAndDoneTwice) {
    opengl::AdapterList adapters;
    AppParams params;
    int destroyed = 0;
    {
        CAppSettings settings(&adapters, params);
        // The model reaches the device through the settings object while it lives.
        EXPECT_NE(GetAppOpenGLAccess(), nullptr);
        EXPECT_FALSE(settings.InitWindows()); // no factory installed yet
        settings.SetMainWindowFactory([&] { return std::make_unique<CountedWindow>(&destroyed); });

        EXPECT_TRUE(settings.InitConfig());
        EXPECT_TRUE(settings.InitProjectManager());
        EXPECT_TRUE(settings.InitGDIObjects()); // the pictures are not shipped: still true
        EXPECT_TRUE(settings.InitGlobalCache());
        EXPECT_EQ(settings.GetRenderingThreads().Start(2), 1);
        EXPECT_TRUE(settings.InitWindows());
        ASSERT_NE(settings.GetMainWindow(), nullptr);
        EXPECT_FALSE(settings.GetApplySettings());
        EXPECT_TRUE(settings.InitMainWindowServices());
        ASSERT_TRUE(settings.GetApplySettings());
        EXPECT_EQ(settings.GetApplySettings()->GetNames(),
                  std::vector<std::string>{"WithoutSeekApplySettings"});
        EXPECT_FALSE(settings.GetApplySettings()->GetBool("WithoutSeekApplySettings", 0, true));

        settings.Done();
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(settings.GetProjectsManager(), nullptr);
        EXPECT_EQ(settings.GetAuxiliaryProject(), nullptr);
        EXPECT_EQ(settings.GetRenderingThreads().GetCachingThreadCount(), 0u);
        EXPECT_TRUE(settings.IsKitThemeReleased());
        EXPECT_EQ(settings.GetPaintTheme(), -1);
        EXPECT_FALSE(settings.GetApplySettings());
        settings.Done(); // the destructor's second run finds everything empty
        EXPECT_EQ(destroyed, 1);
    }
    EXPECT_EQ(GetAppOpenGLAccess(), nullptr);
}

TEST(AppSettings, FailingProjectsManagerReportsFailure) {
    opengl::AdapterList adapters;
    AppParams params;
    CAppSettings settings(&adapters, params);
    settings.SetProjectsManagerFactory([] { return std::unique_ptr<CProjectsManager>(); });
    EXPECT_FALSE(settings.InitProjectManager());
}

TEST(AppSettings, ObjectTimingChangesReachItsSignals) {
    opengl::AdapterList adapters;
    AppParams params;
    CAppSettings settings(&adapters, params);
    SetAppSettings(&settings);
    std::vector<std::tuple<char, int, int>> seen;
    settings.m_StartTimeChanged.connect(
        [&](CBaseObject*, std::int32_t a, std::int32_t b) { seen.emplace_back('s', a, b); });
    settings.m_DurationChanged.connect(
        [&](CBaseObject*, std::int32_t a, std::int32_t b) { seen.emplace_back('d', a, b); });
    CBaseObject object;
    object.SetObjectId(7);
    object.SetStartAndDuration(5, 10);
    SetAppSettings(nullptr);
    object.SetStartTime(6); // no receiver any more
    EXPECT_EQ(seen, (std::vector<std::tuple<char, int, int>>{{'s', 0, 5}, {'d', 0, 10}}));
}

} // namespace
} // namespace qc::settings
