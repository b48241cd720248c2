#include "app/startup/PreviewServices.h"

#include <algorithm>
#include <memory>

#include "app/startup/ScreenSaver.h"
#include "media/profiles/ProfileManager.h"
#include "media/profiles/ProfileStore.h"
#include "model/project/PlaybackHosts.h"
#include "model/project/Project.h"
#include "model/project/Scene.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/media/core/Player.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/win/Log.h"
#include "settings/appsettings/AppSettings.h"
#include "ui/dialogs/ProgressDialog.h"
#include "ui/mainwindow/QuillcutMainDlg.h"
#include "ui/player/PlayerWindow.h"
#include "ui/scene/ScenePreviewPlayer.h"
#include "ui/timeline/TimeLineManager.h"
#include "ui/timeline/TimelinePlayerEventor.h"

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
    void SetSource(media::Object* source) override {
        m_Source = media::Ref<media::Object>(source);
        (void)m_Player->SetSource(source);
    }
    media::IPlayer* GetPlayer() const { return m_Player.Get(); }
    media::Object* GetSource() const { return m_Source.Get(); }

private:
    media::Ref<media::IPlayer> m_Player;
    media::Ref<media::Object> m_Source;
};

// Moves the timeline's cursor with the player while one scene plays in the player window.
// The editor's progress window as a project's progress: the text, a bar of 0..100 and Cancel.
class CDialogProgress final : public project::IProjectProgress {
public:
    CDialogProgress(wk::Wnd* parent, const std::string& text) : m_Dialog(parent, true) {
        m_Dialog.BeginStep(text);
    }
    ~CDialogProgress() override {
        if (m_Dialog.IsWindow())
            m_Dialog.DestroyWindow();
    }
    void SetPos(int pos) override {
        m_Pos = pos;
        m_Dialog.SetPos(int(std::clamp(
            (m_Base + m_Pos * (m_Step > 0 ? m_Step : 1.0)) * 100.0 / m_Range, 0.0, 100.0)));
    }
    void SetRange(int range) override { m_Range = std::max(1, range); }
    void SetBase(int base) override { m_Base = base; }
    void SetStep(double step) override { m_Step = step; }
    bool IsCancelled() const override { return ui::CProgressDialog::IsCanceled(&m_Dialog); }
    void PumpMessages() override { wk::PumpMessages(m_Dialog.GetSafeHwnd()); }

private:
    ui::CProgressDialog m_Dialog;
    int m_Pos = 0, m_Range = 100, m_Base = 0;
    double m_Step = 0;
};

// The voice-over recorder of a build: the stored capture device, and the takes the player
// window's collection recorded.
class CProgramVoiceRecorder final : public project::IVoiceRecorder {
public:
    bool InitRecorder() override {
        m_Capture = ui::InitRecorder();
        return bool(m_Capture);
    }
    std::vector<project::RecordedItem> GetRecordedItems() const override { return m_Items; }
    media::Ref<media::ICapture> m_Capture;
    std::vector<project::RecordedItem> m_Items;
};

class CProgramPlaybackServices final : public project::IPlaybackServices {
public:
    // 24095/24096 and the other long steps of a playback build.
    std::unique_ptr<project::IProjectProgress> ShowProgress(std::intptr_t parentWindow,
                                                            const std::string& text) override {
        wk::Wnd* parent = parentWindow ? wk::Wnd::FromHandle(wk::HWND(parentWindow)) : nullptr;
        return std::make_unique<CDialogProgress>(parent ? parent : wk::AfxGetMainWnd(), text);
    }
    std::unique_ptr<project::IVoiceRecorder> CreateRecorder() override {
        return std::make_unique<CProgramVoiceRecorder>();
    }
    bool ShowRecorderSettings() override {
        auto* main = dynamic_cast<ui::CQuillcutMainDlg*>(wk::AfxGetMainWnd());
        return main && main->m_Options.ShowRecorderOptions();
    }
    std::unique_ptr<project::IPlaybackPlayer> CreatePlayer() override {
        media::Ref<media::IPlayer> player = NewPlayer();
        if (!player)
            return nullptr;
        return std::make_unique<CProgramPlaybackPlayer>(std::move(player));
    }
    // The project preview as its opener sets it up: windowed, playing from the start position;
    // the process priority stays as it is.
    void RunPlayerWindow(const project::PlayerWindowSetup& setup) override {
        auto* adapter = dynamic_cast<CProgramPlaybackPlayer*>(setup.player);
        ui::CMediaPlayerDlg window(adapter ? adapter->GetPlayer() : nullptr, wk::AfxGetMainWnd());
        window.m_bFullScreenAtStart = false;
        window.m_bCloseOnLeavingFullScreen = false;
        window.m_bPlayAtStart = true;
        // The build handed the player its source before it was opened for serving: the window
        // hands it over again.
        window.m_bLoadStartFile = true;
        window.m_bVoiceOver = setup.recording;
        window.m_StartPosition = std::max(0.0, setup.startMs);
        const std::string caption =
            setup.project
                ? (setup.scene ? setup.project->GetTitle() + ": " + setup.scene->GetTitle()
                               : setup.project->GetTitle())
                : std::string();
        if (media::Object* source = adapter ? adapter->GetSource() : nullptr) {
            ui::FileRef file = ui::FileRef::Adopt(new ui::CFileDesc2());
            media::Ref<media::IMediaFile> served = media::Query<media::IMediaFile>(source);
            // A project served as a file starts serving when it is opened.
            if (served) {
                media::Ref<media::IPropertyBag> open = media::CreatePropertyBag();
                (void)open->Put(media::keys::Operation, 0, media::Value(std::int32_t(1)));
                if (const HRESULT hr =
                        served->Command(media::kFileCommandOpen, open.Get(), nullptr);
                    FAILED(hr))
                    QC_LOG_ERROR("Play source open fail: 0x%.8X", unsigned(hr));
            }
            file->SetMediaFile(served);
            if (file->OpenFile(caption) < 0)
                QC_LOG_ERROR("Open play source fail: %s", caption.c_str());
            window.m_StartFile = file;
        }
        timeline::CTimelinePlayerEventor follower;
        follower.SetTimeLineManager(
            dynamic_cast<timeline::CTimeLineManager*>(settings::GetTimeLineManager()));
        if (setup.followTimeline)
            window.m_TransportBar.m_pListener = &follower;
        auto* recorder = dynamic_cast<CProgramVoiceRecorder*>(setup.recorder);
        if (recorder && setup.recording)
            window.GetCollection().SetCapture(recorder->m_Capture);
        window.DoModal();
        if (recorder) {
            // Each take: its span on the timeline, its length, the captured span and the length of
            // its source.
            recorder->m_Items.clear();
            for (const ui::FileRef& take : window.GetCollection().GetRecordings())
                recorder->m_Items.push_back({take->m_Path, take->m_Start, take->m_End,
                                             take->m_Length, take->m_TakeSpan,
                                             take->m_TakeSourceLength});
        }
    }
    // The editor's output profile manager, which the application settings make with the main
    // window's services; none before that.
    IFileDescProfileManager* GetConverterEngine() override {
        settings::CAppSettings* app = settings::GetAppSettingsPointer();
        return app ? app->GetEditorProfiles() : nullptr;
    }
    void CloseAllConverterFiles() override {
        settings::CAppSettings* app = settings::GetAppSettingsPointer();
        if (profiles::CProfileManager* manager =
                profiles::AsProfileManager(app ? app->GetEditorProfiles() : nullptr))
            manager->CloseAllFiles(true);
    }
};

std::unique_ptr<CProgramPreviewSystem> g_System;
std::unique_ptr<CProgramPlaybackServices> g_Services;

} // namespace

void InstallPreviewServices(std::function<void(bool)> pauseCaching) {
    ui::InstallScenePreviewPlayer(NewPlayer);
    ui::SetPlayerKeepAwake(ResetScreenSaver);
    g_System = std::make_unique<CProgramPreviewSystem>(std::move(pauseCaching));
    ui::SetScenePreviewSystem(g_System.get());
    if (!project::GetPlaybackServices()) {
        g_Services = std::make_unique<CProgramPlaybackServices>();
        project::SetPlaybackServices(g_Services.get());
    }
}

void RemovePreviewServices() {
    ui::InstallScenePreviewPlayer({});
    ui::SetPlayerKeepAwake({});
    ui::SetScenePreviewSystem(nullptr);
    g_System.reset();
    if (g_Services && project::GetPlaybackServices() == g_Services.get())
        project::SetPlaybackServices(nullptr);
    g_Services.reset();
}

} // namespace qc::app
