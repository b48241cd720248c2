#include "app/startup/PreviewServices.h"

#include <gtest/gtest.h>

#include "media/profiles/ProfileManager.h"
#include "media/profiles/ProfileStore.h"
#include "model/filedesc/FileDesc.h"
#include "model/library/MediaResource.h"
#include "model/project/PlaybackHosts.h"
#include "settings/appsettings/AppSettings.h"
#include "settings/params/AppParams.h"

namespace qc::app {
namespace {

// The builds' descriptors, the resources' wrappers and the export hand-over all work on the
// manager the application settings make with the main window's services.
TEST(PreviewServices, BuildsAndResourcesWorkOnTheEditorsProfileManager) {
    InstallPreviewServices({});
    project::IPlaybackServices* services = project::GetPlaybackServices();
    ASSERT_TRUE(services);
    EXPECT_EQ(services->GetConverterEngine(), nullptr); // no settings yet
    services->CloseAllConverterFiles();                 // nothing to close

    opengl::AdapterList adapters;
    settings::AppParams params;
    {
        settings::CAppSettings app(&adapters, params);
        settings::SetAppSettings(&app);
        EXPECT_EQ(services->GetConverterEngine(), nullptr); // no manager before the main window
        ASSERT_EQ(app.InitMainWindowServices(), 1);
        profiles::CProfileManager* manager = profiles::AsProfileManager(app.GetEditorProfiles());
        ASSERT_TRUE(manager);
        EXPECT_EQ(services->GetConverterEngine(), manager);
        EXPECT_EQ(library::GetConverterEngine(), manager);
        EXPECT_EQ(services->GetConverterEngine()->GetDefaultColorSpace(), 0x8000001Cull);

        // A resource's wrapper hands the manager to its destination.
        library::FileDescRef wrapper = library::CreateResourceFileDesc();
        ASSERT_TRUE(wrapper);
        EXPECT_EQ(wrapper->GetProfileManager(), manager);

        for (int i = 0; i < 2; ++i) {
            CFileDesc* file = nullptr;
            CreateFileDesc(&file, manager);
            manager->AddFile(file);
        }
        ASSERT_EQ(manager->GetFileCount(), 2);
        services->CloseAllConverterFiles();
        EXPECT_EQ(manager->GetFileCount(), 0);

        app.Done();
        // The resources never keep the deleted manager.
        EXPECT_NE(library::GetConverterEngine(), manager);
        EXPECT_EQ(library::GetConverterEngine()->GetDefaultColorSpace(), 0xFFFFFFFF8000001Cull);
    }
    EXPECT_EQ(settings::GetAppSettingsPointer(), nullptr);
    EXPECT_EQ(services->GetConverterEngine(), nullptr);
    RemovePreviewServices();
    EXPECT_EQ(project::GetPlaybackServices(), nullptr);
}

} // namespace
} // namespace qc::app
