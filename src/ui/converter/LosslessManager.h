#pragma once
// Test helper: a profile manager of the PC group's MKV format whose current profile is the
// lossless one of qcexport's fixtures (FFV1 video, FLAC sound), over a fresh install folder, with
// the profile configuration it needs. Header-only: used by the converter's tests.

#include <filesystem>
#include <memory>
#include <string>

#include "TestEnvironment.h"
#include "media/profiles/ProfileManager.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/ClassRegistry.h"

namespace qc::ui {

struct LosslessTestManager {
    media::Ref<media::IProfileConfig> config;
    std::unique_ptr<profiles::CProfileManager> manager;

    // False when the profile configuration or the fixture profile cannot be had.
    bool Make(const std::string& product) {
        if (media::create(media::CLSID_ProfileConfig, config) != S_OK)
            return false;
        profiles::SetProfileConfig(config.Get());
        profiles::ProfileManagerOptions options;
        options.installFolder = (qc::test::TestRoot() / "install").string() + "/";
        std::filesystem::create_directories(options.installFolder);
        manager = std::make_unique<profiles::CProfileManager>(product, "Profiles", 0, options);
        manager->m_nGroup = 0;
        manager->SelectFormat(16);
        auto profile = media::CreatePropertyBag();
        if (FAILED(profile->LoadFromFile(
                (qc::test::SourceDir() / "tools/qcexport/fixtures/ffv1-flac-25.xml").string())))
            return false;
        manager->AddProfile(profile.Get());
        manager->SetProfileIndex(manager->GetProfileCount() - 1);
        return true;
    }
    void Release() {
        if (manager)
            manager->CloseAllFiles(false);
        manager.reset();
        profiles::SetProfileConfig(nullptr);
    }
};

} // namespace qc::ui
