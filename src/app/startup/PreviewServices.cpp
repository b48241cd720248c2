#include "app/startup/PreviewServices.h"

#include <memory>

#include "app/startup/ScreenSaver.h"
#include "model/project/PlaybackHosts.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/Player.h"
#include "platform/win/Log.h"
#include "ui/scene/ScenePreviewPlayer.h"

namespace qc::app {

namespace {

media::Ref<media::IPlayer> NewPlayer() {
    media::Ref<media::IPlayer> player;
    const media::Result hr = media::create(media::CLSID_Player, player);
    if (FAILED(hr))
        QC_LOG_ERROR("Create interface fail: 0x%.8X", unsigned(hr));
    return SUCCEEDED(hr) ? player : media::Ref<media::IPlayer>();
}

// The process priority stays as it is (raising it needs privileges here); the display is kept
// awake by resetting the X server's screen saver.
class CProgramPreviewSystem final : public ui::IScenePreviewSystem {
public:
    explicit CProgramPreviewSystem(std::function<void(bool)> pause) : m_Pause(std::move(pause)) {}
    void KeepDisplayAwake() override { ResetScreenSaver(); }
    void PauseCaching() override {
        if (m_Pause)
            m_Pause(true);
    }
    void ResumeCaching() override {
        if (m_Pause)
            m_Pause(false);
    }

private:
    std::function<void(bool)> m_Pause;
};

// The media layer's player as a build hands it its source.
class CProgramPlaybackPlayer final : public project::IPlaybackPlayer {
public:
    explicit CProgramPlaybackPlayer(media::Ref<media::IPlayer> player)
        : m_Player(std::move(player)) {}
    ~CProgramPlaybackPlayer() override { (void)m_Player->Close(); }
    void SetSource(media::Object* source) override { (void)m_Player->SetSource(source); }

private:
    media::Ref<media::IPlayer> m_Player;
};

class CProgramPlaybackServices final : public project::IPlaybackServices {
public:
    std::unique_ptr<project::IProjectProgress> ShowProgress(std::intptr_t,
                                                            const std::string&) override {
        return nullptr;
    }
    std::unique_ptr<project::IVoiceRecorder> CreateRecorder() override { return nullptr; }
    bool ShowRecorderSettings() override { return false; }
    std::unique_ptr<project::IPlaybackPlayer> CreatePlayer() override {
        media::Ref<media::IPlayer> player = NewPlayer();
        if (!player)
            return nullptr;
        return std::make_unique<CProgramPlaybackPlayer>(std::move(player));
    }
    void RunPlayerWindow(const project::PlayerWindowSetup& setup) override {
        QC_LOG_INFO("Player window not available: %s", setup.scene ? "scene" : "project");
    }
    IFileDescProfileManager* GetConverterEngine() override { return nullptr; }
};

std::unique_ptr<CProgramPreviewSystem> g_System;
std::unique_ptr<CProgramPlaybackServices> g_Services;

} // namespace

void InstallPreviewServices(std::function<void(bool)> pauseCaching) {
    ui::InstallScenePreviewPlayer(NewPlayer);
    g_System = std::make_unique<CProgramPreviewSystem>(std::move(pauseCaching));
    ui::SetScenePreviewSystem(g_System.get());
    if (!project::GetPlaybackServices()) {
        g_Services = std::make_unique<CProgramPlaybackServices>();
        project::SetPlaybackServices(g_Services.get());
    }
}

void RemovePreviewServices() {
    ui::InstallScenePreviewPlayer({});
    ui::SetScenePreviewSystem(nullptr);
    g_System.reset();
    if (g_Services && project::GetPlaybackServices() == g_Services.get())
        project::SetPlaybackServices(nullptr);
    g_Services.reset();
}

} // namespace qc::app
