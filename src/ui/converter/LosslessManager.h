#pragma once
// Test helper: a profile manager of the PC group's MKV format whose current profile is the
// lossless one of qcexport's fixtures (FFV1 video, FLAC sound) at the source's frame size and rate,
// over a fresh install folder, with the profile configuration it needs. Header-only: used by the
// converter's tests.

#include <filesystem>
#include <memory>
#include <string>

#include "TestEnvironment.h"
#include "media/profiles/ProfileManager.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/ClassRegistry.h"
#include "platform/media/core/Formats.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/media/sequence/SequenceObjects.h"

namespace qc::ui {

// The profile's video leaves the frame size and rate open ("original size and rate").
inline void LeaveFrameOpen(media::IPropertyBag& profile) {
    if (auto video = media::Query<media::IVideoFormat>(
            media::StreamInfoFormat(profile, media::keys::VideoStreamInfo, 0))) {
        media::VideoFormatInfo info = video->GetInfo();
        info.width = info.height = 0;
        info.aspectX = info.aspectY = 0;
        info.frameRate = 0;
        video->SetInfo(info);
    }
}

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
        LeaveFrameOpen(*profile);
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
