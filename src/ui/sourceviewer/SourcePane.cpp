// The source page: its preview project, its buttons and track, playback through the media player
// on the viewer's canvas, the cursor, the volume and the background.

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <mutex>

#include "base/appparams/AppParameters.h"
#include "base/fsutil/ShellFolders.h"
#include "base/langstrings/LanguageManager.h"
#include "model/container/ObjectsContainer.h"
#include "model/filedesc/FileDesc.h"
#include "model/library/ResourceLibrary.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/project/PlaybackHosts.h"
#include "model/project/ProjectsManager.h"
#include "model/project/Scene.h"
#include "model/project/SceneSettings.h"
#include "platform/media/core/Player.h"
#include "platform/win/Log.h"
#include "platform/window/core/App.h"
#include "platform/window/core/CommonDialogs.h"
#include "platform/window/core/DialogBuilder.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/core/Menu.h"
#include "settings/params/AppParams.h"
#include "ui/automation/JsonWriter.h"
#include "ui/icons/IconLoader.h"
#include "ui/sourceviewer/SourceViewer.h"
#include "ui/uihelpers/MenuResource.h"
#include "ui/uihelpers/UiDetails.h"

namespace qc::ui {

using namespace sourceview;

namespace {

constexpr UINT_PTR kSeekTimerId = 100; // the page's deferred seek (its own window)
constexpr UINT kSeekDelayMs = 250;
constexpr int kClassImage = 31, kClassSpectrum = 39;

int Px(int v) {
    return wk::MulDiv(v, wk::Dpi().x, 96);
}

std::string Key(const char* key, const char* fallback) {
    return base::CLanguageManager::Instance().GetStringByKey(key, fallback);
}

CObjectsContainer* ContainerOf(project::IProjectScene* scene) {
    auto* s = dynamic_cast<project::CSceneSettings*>(scene);
    return s ? s->GetContainer() : nullptr;
}

void RegisterPageTemplate() {
    static std::once_flag once;
    std::call_once(once, [] {
        wk::DialogTemplate t;
        t.id = kSourcePageTemplate;
        t.size = SIZE{412, 32};
        t.style = wk::WS_CHILD | wk::WS_CLIPCHILDREN | wk::WS_CLIPSIBLINGS;
        const DWORD button = wk::WS_VISIBLE | wk::WS_TABSTOP;
        wk::AddChildItem(t, kSourcePageButton, "Button", Key("Multicam.SourceName2", "Sources"),
                         RECT{4, 9, 84, 23}, button);
        wk::AddChildItem(t, kSourcePlayButton, "Button", Key("Multicam.Play", "Play"),
                         RECT{197, 9, 214, 23}, button);
        wk::AddChildItem(t, kSourceSettingsButton, "Button",
                         Key("Multicam.Background", "Background"), RECT{376, 9, 408, 23}, button);
        wk::AddChildItem(t, kSourceMuteButton, "Button", Key("Multicam.Mute", "Mute"),
                         RECT{312, 9, 329, 23}, button);
        wk::AddChildItem(t, kSourceVolume, "Static", "", RECT{334, 7, 363, 24}, 0);
        wk::RegisterDialogTemplate(t);
    });
}

} // namespace

// The viewer's canvas as the scene window a play graph is built for, and the player it feeds.
struct CSourcePane::PlayHost final : project::IScenePlayerWindow, project::IPlaybackPlayer {
    media::Ref<media::Object> source;
    qc::TRef<CFileDesc> file;
    int start = 0;
    int GetPlaybackStart() const override { return start; }
    void SetPlaybackStart(int frame) override { start = frame; }
    project::IPlaybackPlayer* GetPlayer() override { return this; }
    void SetFileDesc(qc::TRef<CFileDesc> f) override { file = std::move(f); }
    void SetSource(media::Object* s) override { source = media::Ref<media::Object>(s); }
};

CSourcePane::CSourcePane()
    : wk::Dialog(kSourcePageTemplate), m_PlayHost(std::make_unique<PlayHost>()) {
    RegisterPageTemplate();
    m_Preview = project::CreateAuxiliaryProject(nullptr);
    m_Player = CreateSourcePlayer("CSourcePane::CSourcePane");
    m_bHasPlayer = m_Player != nullptr;
}

CSourcePane::~CSourcePane() {
    if (m_Player) {
        m_Player->Stop();
        m_Player->Close();
    }
    m_Events.Detach();
    m_Player.reset();
}

BOOL CSourcePane::CreatePage(CSourceViewerPane* owner) {
    m_pOwner = owner;
    return Create(kSourcePageTemplate, owner);
}

namespace {
std::string& TemplatePathOverride() {
    static std::string path;
    return path;
}
} // namespace

std::string CSourcePane::TemplateProjectPath() {
    if (!TemplatePathOverride().empty())
        return TemplatePathOverride();
    return fsutil::GetInstallFolder() + "Templates/sources.vproj";
}

void CSourcePane::SetTemplateProjectPath(std::string path) {
    TemplatePathOverride() = std::move(path);
}

bool CSourcePane::OpenPreviewProject() {
    const std::string path = TemplateProjectPath();
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) {
        project::ProjectLoadContext context;
        // Every running instance reads the installed sources project.
        context.sharedRead = true;
        // Each of its scenes shows one source: no preparing threads for each of them.
        context.sceneCreation = project::kSceneCreationWithoutThreads;
        int complete = 1;
        if (m_Preview->OpenProject(path, &complete, context) &&
            m_Preview->GetScenes().size() >= 8) {
            for (const project::SceneRef& s : m_Preview->GetScenes())
                AttachContainer(ContainerOf(s.Get()));
            // The placeholders are looked up by their keys, never made into paths.
            if (auto library = m_Preview->GetResourceLibrary())
                if (CResourceLibrary* store = library->GetResourceStore()) {
                    // Over every kind's list.
                    const auto byKey = [&](const char* key) -> ResourceObjectRef {
                        for (int type = 0; type <= 7; ++type)
                            for (std::uint64_t i = 0; i < store->GetResourceCount(type); ++i)
                                if (ResourceObjectRef r = store->GetResourceAt(i, type);
                                    r && r->m_strMD5 == key)
                                    return r;
                        return {};
                    };
                    m_PlaceholderVideo = byKey("empty.mp4");
                    m_PlaceholderImage = byKey("empty.png");
                    m_PlaceholderPicture = byKey("img1.jpg");
                }
            m_bLimited = false;
            return true;
        }
        QC_LOG_WARNING("CSourcePane: \"%s\" is not a sources project; the small one is used",
                       path.c_str());
        m_Preview->RemoveAllScenes();
    }
    if (!BuildFallbackProject(*m_Preview)) {
        m_Preview.Reset();
        return false;
    }
    for (const project::SceneRef& s : m_Preview->GetScenes())
        AttachContainer(ContainerOf(s.Get()));
    return true;
}

bool CSourcePane::BuildFallbackProject(project::CProject& project) {
    project.SetPreviewQuality(3);
    project.SetResolution(640, 480);
    project.SetFrameRate(25.0);
    project.SetFrequency(44100);
    project.SetChannels(2);
    const std::uint32_t background = settings::GetAppParams().NonClientColor;
    const auto derive = [&](int k) {
        std::uint32_t out = 0xFF000000;
        const bool light = (background & 0xFFFFFF) >= 0x808080;
        for (int shift = 0; shift < 24; shift += 8) {
            const int c = int((background >> shift) & 0xFF);
            const int v = light ? c * (255 - k) / 255 : c + (255 - c) * k / 255;
            out |= std::uint32_t(v) << shift;
        }
        return out;
    };
    const struct {
        int scene;
        int classId;
        const char* title;
    } objects[] = {{0, kClassImage, "0"},
                   {1, kClassVideo, "0"},
                   {2, kClassAudio, "0"},
                   {2, kClassSpectrum, "1"}};
    bool ok = true;
    for (int i = 0; i < 4 && ok; ++i)
        ok = project.AddNewScene() != nullptr;
    for (const auto& o : objects) {
        if (!ok)
            break;
        project::SceneRef scene = project.GetScene(o.scene);
        CObjectsContainer* container = ContainerOf(scene.Get());
        ObjectRef object = ObjectRef::Adopt(CreateObjectByClassID(o.classId));
        if (!container || !object) {
            ok = false;
            break;
        }
        object->SetTitle(o.title);
        object->SetRect(0, 0, 640, 480);
        object->SetRelativeRect(0, 0, 1, 1);
        object->SetStartAndDurationQuiet(0, 120);
        if (o.classId == kClassSpectrum) {
            SetSourceColor(object.Get(), "Color1", derive(10));
            SetSourceColor(object.Get(), "Color2", derive(40));
        }
        ok = container->Add(object.Get(), -1);
    }
    if (ok)
        if (auto* first = dynamic_cast<project::CSceneSettings*>(project.GetScene(0).Get()))
            first->SetDuration(120, false, nullptr);
    if (!ok)
        project.RemoveAllScenes();
    return ok;
}

BOOL CSourcePane::OnInitDialog() {
    m_bInitialising = true;
    wk::Dialog::OnInitDialog();
    if (!m_bOpened && m_Preview)
        m_bOpened = OpenPreviewProject();
    const std::string suffix = GetIconThemeSuffix();
    m_PlayIcon = "SOURCEVIEW_PLAY" + suffix;
    m_StopIcon = "SOURCEVIEW_STOP" + suffix;
    m_UnmutedIcon = "MUTE1SVG" + suffix;
    m_MutedIcon = "MUTE2SVG" + suffix;
    wk::DDX dx(this, false);
    wk::DDX_Control(&dx, kSourcePageButton, m_btnPage);
    wk::DDX_Control(&dx, kSourcePlayButton, m_btnPlay);
    wk::DDX_Control(&dx, kSourceMuteButton, m_btnMute);
    wk::DDX_Control(&dx, kSourceSettingsButton, m_btnSettings);
    // The transport buttons show their pictures; their captions become their tooltips.
    for (CXTPButtonEx* b : {&m_btnPlay, &m_btnMute, &m_btnSettings})
        if (b->GetSafeHwnd())
            MoveCaptionToTooltip(b);
    const SIZE icon{Px(16), Px(16)};
    m_btnPlay.SetSvgIcon(icon, m_PlayIcon);
    m_btnMute.SetSvgIcon(icon, m_UnmutedIcon);
    m_btnPage.SetSvgIcon(icon, "SHOW_SOURCEVIEW" + suffix);
    m_btnSettings.SetSvgIcon(icon, "SOURCEVIEW_SETTINGS" + suffix);
    // The volume wedge beside the mute button.
    m_Volume.SubclassDlgItem(kSourceVolume, this);
    m_Volume.SetLevelColor(9081918);
    m_Volume.SetTrackHeight(Px(14));
    m_Volume.SetRange(0, 100);
    const auto& p = settings::GetAppParams();
    m_Volume.SetPos(p.SourceViewVolumeMute ? 0 : p.SourceViewVolumeLevel);
    m_Volume.SetEnabled(m_Player && m_Player->HasAudioOutput());
    m_Volume.ShowWindow(wk::SW_SHOW);
    if (m_Player) {
        m_Events.source = media::Ref<media::Object>(m_Player->GetEventSource());
        if (CEventsHelper<CSourcePane>* sink = m_Events.Advise(this)) {
            sink->Register(media::kPlayerEventPosition, [](CSourcePane& page, auto) -> HRESULT {
                if (!page.m_bInitialising && page.m_bPlaying && page.m_hWnd)
                    page.PostMessage(WM_SOURCE_PLAYER_NOTIFY, 0, 0);
                return 0;
            });
            sink->Register(media::kPlayerEventEnd, [](CSourcePane& page, auto) -> HRESULT {
                if (page.m_bPlaying && page.m_hWnd)
                    page.PostMessage(WM_SOURCE_PLAYER_NOTIFY, 2, 0);
                return 0;
            });
        }
    }
    if (!m_bKeepTrack) {
        InitTrack();
        ShowTransport(true);
    }
    LayoutButtons();
    m_bInitialising = false;
    return TRUE;
}

void CSourcePane::LayoutButtons() {
    if (!m_hWnd)
        return;
    RECT client{};
    GetClientRect(&client);
    const int h = Px(24), top = std::max(0, (client.bottom - h) / 2);
    const int w = client.right;
    if (m_btnPage.m_hWnd)
        m_btnPage.MoveWindow(Px(6), top, Px(120), h);
    if (m_btnPlay.m_hWnd)
        m_btnPlay.MoveWindow(w / 2 - Px(13), top, Px(26), h);
    if (m_btnSettings.m_hWnd)
        m_btnSettings.MoveWindow(w - Px(54), top, Px(48), h);
    if (m_Volume.m_hWnd)
        m_Volume.MoveWindow(w - Px(104), top - Px(1), Px(44), Px(26));
    if (m_btnMute.m_hWnd)
        m_btnMute.MoveWindow(w - Px(134), top, Px(26), h);
}

void CSourcePane::InitTrack() {
    if (!m_pOwner || !m_pOwner->m_hWnd)
        return;
    if (!m_Track.m_hWnd) {
        m_Track.Create(wk::WS_CHILD | wk::WS_CLIPCHILDREN | wk::WS_CLIPSIBLINGS,
                       RECT{0, 0, 400, Px(kSourceTrackSmall)}, m_pOwner, kSourceTrackId);
        // The one column follows the track's width.
        m_Track.GetReportHeader()->SetAutoColumnSizing(TRUE);
        m_Track.AddColumn(new wk::ReportColumn(0, "", Px(80), FALSE, -1, FALSE));
        auto* record = new wk::ReportRecord;
        record->AddItem(new wk::TrackItem);
        m_Track.AddRecord(record);
        m_Track.SetTrackColumnIndex(0);
        m_Track.Populate();
    }
    std::lock_guard lock(m_TrackMutex);
    m_Track.SetTimeLineRange(0, 100);
    m_Track.SetViewPort(0, 100);
    m_Track.SetWorkArea(0, 100);
    m_Track.SetTimeLinePosition(0);
}

void CSourcePane::Done() {
    QC_LOG_INFO("CSourcePane::Done: start");
    {
        std::lock_guard lock(m_TrackMutex);
        if (m_nSeekTimer && m_hWnd)
            KillTimer(kSeekTimerId);
        m_nSeekTimer = 0;
        m_bSeekPending = false;
    }
    ResetPreview();
    RemoveTrackBlocks();
    m_bOpened = false;
    // The player's threads end here; nothing reaches the page afterwards.
    if (m_Player) {
        m_Player->Stop();
        m_Player->ClearSource();
        m_Player->Close();
    }
    m_Events.Unadvise();
    m_Preview.Reset();
    m_Resource.Reset();
    m_Template.Reset();
    m_Scene.Reset();
    m_PlaceholderVideo.Reset();
    m_PlaceholderImage.Reset();
    m_PlaceholderPicture.Reset();
    auto& p = settings::GetAppParams();
    base::SaveAppSetting(nullptr, &p.SourceViewVolumeMute, sizeof p.SourceViewVolumeMute);
    base::SaveAppSetting(nullptr, &p.SourceViewVolumeLevel, sizeof p.SourceViewVolumeLevel);
    QC_LOG_INFO("CSourcePane::Done: done");
}

// ---- messages ------------------------------------------------------------------------------

void CSourcePane::ShowError(int n, const catalogue::TemplateRef& t) {
    if (!m_pOwner)
        return;
    m_pOwner->m_DownloadName = t ? t->GetName() : std::string();
    if (m_pOwner->m_View.m_hWnd)
        m_pOwner->m_View.ShowWindow(wk::SW_HIDE);
    ShowTrack(false);
    ShowTransport(false);
    const std::string key = "Multicam.Error" + std::to_string(n);
    m_pOwner->m_Message.SetWindowText(base::CLanguageManager::Instance().GetStringByKey(key, " "));
    m_pOwner->m_Message.ShowWindow(wk::SW_SHOW);
    m_pOwner->ShowDownloadControls(n == 1);
    m_nMessageState = 1;
    m_pOwner->Layout(false);
    Invalidate(TRUE);
}

void CSourcePane::ShowMessage(const std::string& text) {
    if (!m_pOwner)
        return;
    if (m_pOwner->m_View.m_hWnd)
        m_pOwner->m_View.ShowWindow(wk::SW_HIDE);
    ShowTrack(false);
    ShowTransport(false);
    m_bScenePlayChosen = true;
    m_bScenePlay = false;
    UpdateButtons(true, false);
    m_btnPlay.ShowWindow(wk::SW_HIDE);
    m_btnSettings.ShowWindow(wk::SW_HIDE);
    m_pOwner->m_Message.SetWindowText(text);
    m_pOwner->m_Message.ShowWindow(wk::SW_SHOW);
    m_pOwner->ShowDownloadControls(false);
    m_nMessageState = 2;
    Invalidate(TRUE);
}

// ---- playback ------------------------------------------------------------------------------

bool CSourcePane::RememberedPlay() const {
    if (m_Template)
        return m_bTemplatePlayChosen ? m_bTemplatePlay : true;
    if (m_Resource)
        return m_bResourcePlayChosen ? m_bResourcePlay : false;
    return m_bScenePlayChosen ? m_bScenePlay : false;
}

void CSourcePane::PauseCaching(bool pause) {
    auto& ports = editor::GetEditorContext().Ports;
    if (pause) {
        if (!m_bCachingPaused.exchange(true) && ports.pauseCaching)
            ports.pauseCaching(true);
    } else if (m_bCachingPaused.exchange(false) && ports.pauseCaching) {
        ports.pauseCaching(false);
    }
}

bool CSourcePane::StartPreview(project::IProjectScene* scene, bool autoplay) {
    if (!m_bOpened)
        return false;
    return StartScenePlayback(scene, autoplay);
}

bool CSourcePane::StartScenePlayback(project::IProjectScene* scene, bool autoplay) {
    if (!m_Player || m_bPlaying || !m_pOwner || !m_Preview)
        return false;
    CEditor* canvas = m_pOwner->m_pCanvas;
    // The play graph takes the canvas's view of the scene: the scene is shown (paper, zoom) first.
    if (canvas && scene && canvas->GetContainer() != ContainerOf(scene))
        SetPreviewScene(scene, false);
    if (canvas)
        canvas->SetPaintMode(2);
    m_PlayHost->source.Reset();
    m_PlayHost->file.Reset();
    ApplyBackground(scene);
    project::PlaybackViewContext view;
    view.canvas = canvas;
    view.sceneWindow = m_PlayHost.get();
    if (scene)
        m_Preview->SetCurrentScene(scene);
    const int built = m_Preview->BuildProject(project::CProject::kBuildScenePreview, &view, 0);
    if (built != 0 || !m_PlayHost->source) {
        QC_LOG_ERROR("CSourcePane: the preview could not be built (%d)", built);
        if (canvas)
            canvas->SetPaintMode(0);
        return false;
    }
    m_pPlayingScene = scene;
    const auto& p = settings::GetAppParams();
    if (m_Player->HasDocument()) {
        if (m_Player->PutBool("UseDblBuffering", p.UseDblBuffering != 0) == E_OUTOFMEMORY)
            throw std::bad_alloc();
        (void)m_Player->ApplyDocument(media::kPlayerApplySettings);
    }
    // A project served as a file starts serving when it is opened.
    if (auto file = media::Query<media::IMediaFile>(m_PlayHost->source)) {
        media::Ref<media::IPropertyBag> open = media::CreatePropertyBag();
        (void)open->Put("Operation", 0, media::Value(std::int32_t(1)));
        (void)file->Command(media::kFileCommandOpen, open.Get(), nullptr);
    }
    m_Player->SetVideoSource(m_PlayHost->source.Get());
    bool hasAudio = false;
    if (m_pOwner->m_Context.CurrentProject &&
        m_pOwner->m_Context.CurrentProject->GetChannels() > 0) {
        m_Player->SetAudioSource(m_PlayHost->source.Get());
        hasAudio = true;
    }
    void* presenter =
        canvas ? static_cast<media::IVideoPresenter*>(canvas->GetCanvasPresenter()) : nullptr;
    m_Player->AttachWindow(presenter);
    m_Player->AttachAudioOutput(presenter);
    UpdateVolume();

    const int g = m_Track.m_hWnd ? m_Track.GetTimeLinePosition() : 0;
    FrameRange view0{int(m_Track.GetViewPortMin()), int(m_Track.GetViewPortMax())};
    m_Follow = {view0.end - view0.start, 0, false};
    if (p.TimelineScrollingByCursor >= 2 && p.TimelineScrollingByCursor <= 4) {
        m_Follow = RememberFollowOffset(view0, g, m_Track.GetTimeLineMin());
        m_Track.SetViewPort(view0.start, view0.end);
    }
    auto* settingsScene = dynamic_cast<project::CSceneSettings*>(scene);
    SetRange(settingsScene ? settingsScene->GetDuration() : 0, g);
    if (autoplay) {
        if (!m_Template)
            PauseCaching(true);
        PlayFrom(g);
    } else {
        if (g == 0)
            m_Player->Start(media::kStartCue);
        else
            m_Player->Seek(FrameToMs(g, GetFrameRate()));
        PauseCaching(false);
    }
    m_bPlaying = autoplay;
    return hasAudio;
}

void CSourcePane::PlayFrom(int frame) {
    const double fps = GetFrameRate();
    if (frame > 0 && m_Player->HasDocument()) {
        const auto& p = settings::GetAppParams();
        if (m_Player->PutInt("SetMaxVideoBufferSize", p.PlaybackBufferSize) == E_OUTOFMEMORY ||
            m_Player->PutInt("SetCritVideoBufferSize", p.PlaybackBufferMinSize) == E_OUTOFMEMORY ||
            m_Player->PutDouble("SetSeekPosition", FrameToMs(frame, fps)) == E_OUTOFMEMORY)
            throw std::bad_alloc();
        (void)m_Player->ApplyDocument(media::kPlayerSeekAndRun);
        return;
    }
    m_Player->Start(media::kStartCue);
    if (frame > 0)
        m_Player->Seek(FrameToMs(frame, fps));
    m_Player->Start(media::kStartPlay);
}

void CSourcePane::PlayFromStart() {
    if (!m_Player || m_bPlaying)
        return;
    if (m_Track.m_hWnd)
        m_Track.SetTimeLinePosition(0);
    // A host that gave the pane its own format (no sources project) still plays the scene it
    // shows.
    if (!m_Player->HasSource()) {
        project::SceneRef scene =
            m_Preview ? m_Preview->GetCurrentScene(false) : project::SceneRef();
        if (scene)
            StartScenePlayback(scene.Get(), true);
        UpdateButtons(true, false);
        return;
    }
    if (!m_Template)
        PauseCaching(true);
    PlayFrom(0);
    m_bPlaying = true;
    UpdateButtons(true, false);
}

void CSourcePane::StopPreview(bool redraw) {
    if (!m_Player || !m_Player->HasSource())
        return;
    CEditor* canvas = m_pOwner ? m_pOwner->m_pCanvas : nullptr;
    if (canvas)
        canvas->SetPaintMode(0);
    m_Player->Stop();
    PauseCaching(false);
    m_Player->ClearSource();
    m_Player->AttachAudioOutput(nullptr);
    m_PlayHost->source.Reset();
    m_PlayHost->file.Reset();
    if (m_Preview) {
        project::PlaybackViewContext view;
        view.canvas = canvas;
        m_Preview->ReloadChangedResources(project::kPlaySceneWindow, &view);
    }
    m_pPlayingScene = nullptr;
    m_bPlaying = false;
    if (redraw && canvas)
        canvas->Repaint();
}

void CSourcePane::PausePreview() {
    m_bPlaying = false;
    if (m_Player)
        m_Player->Pause();
    PauseCaching(false);
    UpdateButtons(true, false);
}

void CSourcePane::ResumePreview(bool fromStart, bool refresh) {
    if (!m_Player)
        return;
    if (m_Player->GetState() != media::kPlayerPaused) {
        PlayChosen();
        return;
    }
    if (!fromStart) {
        m_bPlaying = RememberedPlay();
        if (!m_bPlaying) {
            PauseCaching(false);
            if (refresh)
                ScheduleSeek();
            return;
        }
    } else {
        m_Player->Seek(0);
        m_bPlaying = true;
    }
    if (!m_Template)
        PauseCaching(true);
    m_Player->Start(media::kStartPlay);
    UpdateButtons(true, false);
}

void CSourcePane::PlayChosen() {
    if (m_hWnd && IsWindowVisible() && m_bReady)
        PlayCurrent(RememberedPlay());
}

void CSourcePane::PlayCurrent(bool autoplay) {
    if (!m_Player || m_bPlaying || !m_Preview)
        return;
    project::SceneRef scene = m_Preview->GetCurrentScene(false);
    ShowTrack(true);
    if (m_pOwner && m_pOwner->IsDialogMode())
        m_btnPlay.ShowWindow(wk::SW_SHOW);
    StartPreview(scene.Get(), autoplay);
}

void CSourcePane::TogglePlay() {
    if (!m_Player)
        return;
    if (m_Template) {
        m_bTemplatePlay = !(m_bTemplatePlayChosen ? m_bTemplatePlay : true);
        m_bTemplatePlayChosen = true;
    } else if (m_Resource) {
        m_bResourcePlay = !(m_bResourcePlayChosen ? m_bResourcePlay : false);
        m_bResourcePlayChosen = true;
    } else {
        m_bScenePlay = !(m_bScenePlayChosen ? m_bScenePlay : false);
        m_bScenePlayChosen = true;
    }
    if (m_bPlaying) {
        PausePreview();
    } else if (m_Player->HasSource()) {
        FrameRange view{int(m_Track.GetViewPortMin()), int(m_Track.GetViewPortMax())};
        m_Follow = {view.end - view.start, 0, false};
        const int mode = settings::GetAppParams().TimelineScrollingByCursor;
        if (mode >= 2 && mode <= 4) {
            m_Follow =
                RememberFollowOffset(view, m_Track.GetTimeLinePosition(), m_Track.GetTimeLineMin());
            m_Track.SetViewPort(view.start, view.end);
        }
        ResumePreview(false, false);
    } else {
        PlayCurrent(true);
    }
    UpdateButtons(true, false);
}

namespace {
std::function<void()>& DisplayAwake() {
    static std::function<void()> keepAwake;
    return keepAwake;
}
} // namespace

void SetSourceDisplayAwake(std::function<void()> keepAwake) {
    DisplayAwake() = std::move(keepAwake);
}

void CSourcePane::OnPlayerNotify(WPARAM code) {
    // A host's own scene plays with the sources project closed.
    if ((!m_bOpened && !m_pPlayingScene) || !m_Player)
        return;
    if (code == 0) {
        if (m_Player->GetState() == media::kPlayerStopped)
            return;
        if (DisplayAwake() && m_hWnd && IsWindowVisible())
            DisplayAwake()();
        if (m_bSeekPending)
            return;
        const int e = MsToFrame(m_Player->GetPosition(), GetFrameRate());
        const FrameRange view{int(m_Track.GetViewPortMin()), int(m_Track.GetViewPortMax())};
        const FrameRange range{m_Track.GetTimeLineMin(), m_Track.GetTimeLineMax()};
        const FrameRange next = FollowView(settings::GetAppParams().TimelineScrollingByCursor, e,
                                           view, range, m_Follow);
        if (!(next == view))
            m_Track.SetViewPort(next.start, next.end);
        if (m_Track.GetTimeLinePosition() != e)
            m_Track.SetTimeLinePosition(std::min(e, m_Track.GetTimeLineMax()));
    } else if (code == 2 && m_bPlaying) {
        ResumePreview(true, false);
    }
}

// ---- cursor and seeking ----------------------------------------------------------------------

double CSourcePane::GetFrameRate() const {
    return m_Preview ? m_Preview->GetFrameRate() : -1.0;
}

int CSourcePane::MoveCursor(int frame, bool onlyVisible) {
    if (onlyVisible && !m_bTrackShown)
        return -1;
    const int cursor = frame < 0 ? 0 : std::min(frame, m_Track.GetTimeLineMax());
    m_Track.SetTimeLinePosition(cursor);
    if (m_Player && m_Player->HasSource())
        m_Player->Seek(FrameToMs(cursor, GetFrameRate()));
    else if (CObjectsContainer* c = ContainerOf(GetCurrentScene()))
        c->SetCurrentTimeInActive(cursor, true);
    return cursor;
}

int CSourcePane::StepCursor(int amount, bool byFrames, bool onlyVisible) {
    if (onlyVisible && !m_bTrackShown)
        return -1;
    if (m_bSeekPending)
        OnSeekTimer();
    const int target = StepTarget(m_Track.GetTimeLinePosition(), amount, byFrames, GetFrameRate(),
                                  m_Track.GetTimeLineMax());
    m_Track.SetTimeLinePosition(target);
    return target;
}

void CSourcePane::SeekTo(int frame) {
    if (m_Player && m_Player->HasSource())
        m_Player->Seek(FrameToMs(frame, GetFrameRate()));
    else if (CObjectsContainer* c = ContainerOf(GetCurrentScene()))
        c->SetCurrentTime(frame, false);
    if (m_pOwner && m_pOwner->m_View.m_hWnd)
        m_pOwner->m_View.RedrawWindow(nullptr, nullptr,
                                      wk::RDW_INVALIDATE | wk::RDW_UPDATENOW | wk::RDW_ALLCHILDREN);
}

void CSourcePane::ScheduleSeek() {
    std::lock_guard lock(m_TrackMutex);
    m_nPendingFrame = m_Track.GetTimeLinePosition();
    m_bSeekPending = true;
    if (m_hWnd)
        m_nSeekTimer = SetTimer(kSeekTimerId, kSeekDelayMs);
}

void CSourcePane::OnSeekTimer() {
    std::lock_guard lock(m_TrackMutex);
    if (m_nSeekTimer && m_hWnd)
        KillTimer(kSeekTimerId);
    m_nSeekTimer = 0;
    if (m_bSeekPending) {
        m_bSeekPending = false;
        SeekTo(m_nPendingFrame);
    }
}

void CSourcePane::OnTrackNotify(UINT code) {
    if (code == wk::TRVN_TIMELINECHANGED) {
        if (m_bTrackShown)
            ScheduleSeek();
    } else if (code == wk::TRVN_WORKAREACHANGED) {
        SetWorkAreaFromSelection();
    }
}

wk::TrackItem* CSourcePaneTrackItem(wk::TrackControl& track) {
    wk::ReportRecords* records = track.m_hWnd ? track.GetRecords() : nullptr;
    if (!records || records->GetCount() == 0)
        return nullptr;
    return track.GetTrackItem(records->GetAt(0));
}

void CSourcePane::AddTrackBlock(CBaseObject* object, int length, bool showWaveform) {
    wk::TrackItem* item = CSourcePaneTrackItem(m_Track);
    if (!item || !object)
        return;
    SetSourceParameter(object, "ShowWaveform", showWaveform ? 1 : 0);
    if (showWaveform) {
        SetSourceParameter(object, "WaveformFixed", 0);
        SetSourceParameter(object, "WaveformHeight", 500);
    }
    object->SetName("SourcePane");
    auto* block = new wk::TrackBlock;
    block->SetPosition(0);
    block->SetLength(std::max(1, length));
    block->SetLocked(TRUE);
    block->SetColor(RGB(0x3E, 0x95, 0x8A));
    if (m_Resource)
        block->SetCaption(std::filesystem::path(m_Resource->m_strSourceFile).filename().string());
    item->Add(block);
    m_Track.RedrawControl();
}

void CSourcePane::RemoveTrackBlocks() {
    if (wk::TrackItem* item = CSourcePaneTrackItem(m_Track)) {
        item->RemoveAll();
        m_Track.RedrawControl();
    }
}

int CSourcePane::GetTrackBlockCount() const {
    auto& track = const_cast<wk::TrackControl&>(m_Track);
    wk::TrackItem* item = CSourcePaneTrackItem(track);
    return item ? item->GetBlockCount() : 0;
}

void CSourcePane::SetRange(int frames, int cursor) {
    m_Track.SetTimeLineRange(0, std::max(0, frames));
    m_Track.TrackChanged();
    MoveCursor(cursor, false);
}

void CSourcePane::SetSelection(int frames, std::optional<std::pair<int, int>> range) {
    m_Track.SetViewPort(0, std::max(1, frames));
    const auto [a, b] = range.value_or(std::pair<int, int>{0, frames});
    m_Track.SetWorkArea(a, b);
    m_Track.TrackChanged();
    SetWorkAreaFromSelection();
}

void CSourcePane::SetSourceState(double durationMs, std::optional<std::pair<int, int>> workArea,
                                 bool show) {
    if (!(durationMs >= 0))
        return;
    const int frames = int(std::lround(GetFrameRate() * 0.001 * durationMs));
    SetRange(frames, 0);
    SetSelection(frames, workArea);
    if (show)
        ShowTrack(true);
}

void CSourcePane::SetWorkAreaFromSelection() {
    if (!m_Resource)
        return;
    const int a = m_Track.GetWorkAreaMin(), b = m_Track.GetWorkAreaMax();
    if (a == m_Track.GetTimeLineMin() && b == m_Track.GetTimeLineMax())
        m_Resource->SetWorkArea(std::nullopt);
    else
        m_Resource->SetWorkArea(std::pair<int, int>{a, b});
    if (std::shared_ptr<CResourceLibrary> library = m_Resource->GetLibrary())
        library->SetModifiedFlag(true);
}

void CSourcePane::ZoomTrack(bool in) {
    if (m_bPlaying)
        return;
    const double a = m_Track.GetViewPortMin(), b = m_Track.GetViewPortMax();
    const double r0 = m_Track.GetTimeLineMin(), r1 = m_Track.GetTimeLineMax();
    const double mid = (a + b) / 2;
    double w = in ? std::max(1.0, (b - a) / 1.5) : std::min(r1 - r0, std::max(2.0, (b - a) * 1.5));
    double s = std::clamp(mid - w / 2, r0, std::max(r0, r1 - w));
    m_Track.SetViewPort(s, s + w);
}

void CSourcePane::ShowWholeRange() {
    if (!m_bPlaying)
        m_Track.SetViewPort(m_Track.GetTimeLineMin(), m_Track.GetTimeLineMax());
}

void CSourcePane::ShowTrack(bool shown) {
    m_bTrackShown = shown;
    if (m_Track.m_hWnd)
        m_Track.ShowWindow(shown ? wk::SW_SHOW : wk::SW_HIDE);
}

void CSourcePane::SetTrackHeight(int height) {
    if (m_Track.m_hWnd)
        m_Track.EnableWindow(TRUE);
    m_nTrackHeight = height;
    if (m_pOwner)
        m_pOwner->Layout(height != 0);
}

// ---- transport -----------------------------------------------------------------------------

void CSourcePane::ShowTransport(bool shown) {
    if (!m_hWnd)
        return;
    const bool something = m_Resource || m_Template || m_Scene;
    const bool dialog = m_pOwner && m_pOwner->IsDialogMode();
    const bool play = shown && something && m_Player && m_Player->HasSource();
    m_btnSettings.ShowWindow(shown && something ? wk::SW_SHOW : wk::SW_HIDE);
    m_btnPlay.ShowWindow(play ? wk::SW_SHOW : wk::SW_HIDE);
    m_btnMute.ShowWindow(play && !dialog ? wk::SW_SHOW : wk::SW_HIDE);
    m_Volume.ShowWindow(play && !dialog ? wk::SW_SHOW : wk::SW_HIDE);
    if (play)
        UpdateButtons(true, true);
    if (!m_Player)
        EnableTransport(false, false);
}

void CSourcePane::EnableTransport(bool play, bool mute) {
    if (!m_hWnd)
        return;
    m_btnPlay.EnableWindow(play && m_bHasPlayer);
    m_btnMute.EnableWindow(mute && m_bHasPlayer);
    m_Volume.SetEnabled(mute && m_bHasPlayer);
}

void CSourcePane::UpdateButtons(bool play, bool mute) {
    if (!m_hWnd)
        return;
    const SIZE icon{Px(16), Px(16)};
    if (play)
        m_btnPlay.SetSvgIcon(icon, m_Player && m_Player->GetState() == media::kPlayerPlaying
                                       ? m_StopIcon
                                       : m_PlayIcon);
    if (mute)
        m_btnMute.SetSvgIcon(icon, settings::GetAppParams().SourceViewVolumeMute ? m_MutedIcon
                                                                                 : m_UnmutedIcon);
}

void CSourcePane::SetEnabled(bool enabled) {
    if (!m_hWnd)
        return;
    m_btnPage.EnableWindow(enabled);
    if (!enabled) {
        m_SavedEnables = {m_btnPlay.IsWindowEnabled() != FALSE,
                          m_btnMute.IsWindowEnabled() != FALSE,
                          m_btnSettings.IsWindowEnabled() != FALSE};
        m_btnPlay.EnableWindow(FALSE);
        m_btnMute.EnableWindow(FALSE);
        m_btnSettings.EnableWindow(FALSE);
        m_Volume.SetEnabled(FALSE);
        return;
    }
    const bool saved = m_SavedEnables.size() == 3;
    m_btnPlay.EnableWindow(!saved || m_SavedEnables[0]);
    m_btnMute.EnableWindow(!saved || m_SavedEnables[1]);
    m_btnSettings.EnableWindow(!saved || m_SavedEnables[2]);
    m_Volume.SetEnabled(!saved || m_SavedEnables[1]);
    m_SavedEnables.clear();
}

void CSourcePane::ToggleMute() {
    auto& p = settings::GetAppParams();
    p.SourceViewVolumeMute = p.SourceViewVolumeMute ? 0 : 1;
    m_Volume.SetPos(p.SourceViewVolumeMute ? 0 : p.SourceViewVolumeLevel);
    UpdateButtons(false, true);
    UpdateVolume();
}

void CSourcePane::OnVolumeMoved(int level) {
    if (!m_Player)
        return;
    auto& p = settings::GetAppParams();
    p.SourceViewVolumeLevel = std::clamp(level, 0, 100);
    if (p.SourceViewVolumeMute)
        ToggleMute();
    else
        UpdateVolume();
}

void CSourcePane::UpdateVolume() {
    if (!m_Player || !m_Player->HasAudioOutput())
        return;
    const auto& p = settings::GetAppParams();
    m_nAppliedVolume = VolumeCentibels(p.SourceViewVolumeLevel, p.SourceViewVolumeMute != 0);
    m_Player->SetVolume(m_nAppliedVolume);
}

// ---- background ----------------------------------------------------------------------------

void CSourcePane::SetCheckerboard(bool on) {
    CEditor* canvas = m_pOwner ? m_pOwner->m_pCanvas : nullptr;
    if (!canvas)
        return;
    const std::uint32_t c = canvas->GetBackgroundColor();
    canvas->SetBackgroundColor((c & 0xFFFFFF) | (on ? 0u : 0xFF000000u));
}

void CSourcePane::ApplyBackground(project::IProjectScene* scene) {
    if (!scene)
        return;
    const auto& p = settings::GetAppParams();
    CObjectsContainer* container = ContainerOf(scene);
    CBaseObject* first = container ? container->GetObjectAt(0) : nullptr;
    ResourceRef resource = first ? first->GetResource(0) : ResourceRef();
    if (resource) {
        const bool alpha = SourceResourceHasAlpha(dynamic_cast<CResourceObject*>(resource.Get()));
        if (p.SourcePaneForceMode == 2) {
            if (CEditor* canvas = m_pOwner ? m_pOwner->m_pCanvas : nullptr)
                canvas->SetBackgroundColor(p.SourcePaneForceColor);
        } else {
            SetCheckerboard(alpha || p.SourcePaneForceMode == 1);
        }
    } else if (m_Preview) {
        if (p.SourcePaneForceMode == 1) {
            SetCheckerboard(true);
        } else {
            SetCheckerboard(false);
            m_Preview->SetBackgroundColor(p.SourcePaneForceMode == 2 ? p.SourcePaneForceColor
                                                                     : 0xFF000000);
        }
    }
    if (m_Player && m_Player->HasSource() && m_Player->GetState() != media::kPlayerPlaying)
        m_Player->Seek(m_Player->GetPosition());
}

void CSourcePane::OnBackgroundCommand(UINT id) {
    auto& p = settings::GetAppParams();
    bool set = true;
    if (id == ID_SOURCE_BACKGROUND_AUTO) {
        p.SourcePaneForceMode = 0;
    } else if (id == ID_SOURCE_BACKGROUND_TRANSPARENT) {
        p.SourcePaneForceMode = 1;
    } else if (id == ID_SOURCE_BACKGROUND_MORE) {
        wk::ColorDialog dialog(COLORREF(p.SourcePaneForceColor & 0xFFFFFF), 0x700, this);
        set = dialog.DoModal() == wk::IDOK;
        if (set) {
            p.SourcePaneForceColor = 0xFF000000 | (dialog.GetColor() & 0xFFFFFF);
            p.SourcePaneForceMode = 2;
        }
    } else if (id != 0) {
        if (m_bGalleryColorChosen)
            p.SourcePaneForceColor = m_GalleryColor | 0xFF000000;
        p.SourcePaneForceMode = 2;
    } else {
        set = false;
    }
    ApplyBackground(GetCurrentScene());
    if (set) {
        base::SaveAppParameter(nullptr, &p.SourcePaneForceMode, sizeof p.SourcePaneForceMode);
        base::SaveAppParameter(nullptr, &p.SourcePaneForceColor, sizeof p.SourcePaneForceColor);
    }
}

// ---- project -------------------------------------------------------------------------------

project::IProjectScene* CSourcePane::SelectScene(int index) {
    if (!m_Preview || index < 0 || index >= int(m_Preview->GetScenes().size()))
        return nullptr;
    project::SceneRef scene = m_Preview->GetScene(index);
    m_Preview->SetCurrentScene(scene.Get());
    return scene.Get();
}

void CSourcePane::SetPreviewScene(project::IProjectScene* scene, bool redraw) {
    if (!m_pOwner || !m_pOwner->m_pCanvas || !scene)
        return;
    CObjectsContainer* container = ContainerOf(scene);
    if (container)
        container->SetCurrentTime(0, false);
    m_pOwner->m_Context.SetProjectAndScene(m_Preview.Get(), scene);
    CEditor* canvas = m_pOwner->m_pCanvas;
    canvas->SetContainer(container);
    auto* s = dynamic_cast<project::CSceneSettings*>(scene);
    SIZE paper{s ? s->GetResolutionX() : 0, s ? s->GetResolutionY() : 0};
    if ((paper.cx <= 0 || paper.cy <= 0) && m_Preview)
        paper = SIZE{m_Preview->GetWidth(), m_Preview->GetHeight()};
    canvas->SetPaperSize(paper);
    canvas->ZoomToFit(25.0 / 26.0);
    if (redraw)
        canvas->Repaint();
}

project::IProjectScene* CSourcePane::GetCurrentScene() const {
    if (!m_Preview || !m_hWnd)
        return nullptr;
    return m_Preview->GetCurrentScene(false).Get();
}

void CSourcePane::ApplyProjectFormat(const project::CProject& source, SIZE size) {
    if (!m_Preview)
        return;
    m_Preview->ChangeResolution(nullptr, SIZE{size.cx + 2, size.cy + 2}, 0, 0, true);
    m_Preview->ChangeFrameRate(int(source.GetFrameRate() * 1001), true, true);
    m_Preview->SetBackgroundColor(0);
    m_Preview->SetChannels(0);
    m_bOpened = false;
    InitTrack();
    ShowTransport(true);
}

void CSourcePane::AttachContainer(CObjectsContainer* container) {
    if (!container)
        return;
    container->SetCanvas(nullptr);
    container->SetEventor(this);
    container->SetNotify(false);
    container->SetContainerMode(1);
}

void CSourcePane::UpdateEmulatorFormat() {
    // The emulator takes the canvas's view at every build; a resize while paused shows the
    // frame again at the new size.
    std::lock_guard lock(m_TrackMutex);
    if (!m_bPlaying && m_Player && m_Player->HasSource())
        ScheduleSeek();
}

CBaseObject* CSourcePane::ObjectTitled(project::IProjectScene* scene,
                                       const std::string& title) const {
    CObjectsContainer* container = ContainerOf(scene);
    if (!container)
        return nullptr;
    const int id = container->FindObjectIDByTitle(title);
    return id < 0 ? nullptr : container->GetObjectByID(id);
}

// ---- window --------------------------------------------------------------------------------

LRESULT CSourcePane::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case wk::WM_TIMER:
        if (w == kSeekTimerId) {
            OnSeekTimer();
            return 0;
        }
        break;
    case WM_SOURCE_PLAYER_NOTIFY:
        OnPlayerNotify(w);
        return 0;
    case wk::WM_USER + 9: // the volume control moved
        OnVolumeMoved(m_Volume.m_nPos);
        return 0;
    case wk::WM_SIZE: {
        const LRESULT r = wk::Dialog::WindowProc(msg, w, l);
        LayoutButtons();
        return r;
    }
    case wk::WM_COMMAND: {
        const UINT id = LOWORD(std::uint64_t(w));
        if (id == kSourcePlayButton) {
            TogglePlay();
            return 0;
        }
        if (id == kSourceMuteButton) {
            ToggleMute();
            return 0;
        }
        if (id == kSourcePageButton && m_pOwner) {
            RECT r{};
            m_btnPage.GetWindowRect(&r);
            if (m_pOwner->PageMenu(r) == ID_SOURCE_PAGE_MULTICAM)
                m_pOwner->SetActivePage(0);
            return 0;
        }
        if (id == kSourceSettingsButton) {
            m_bGalleryColorChosen = false;
            if (std::optional<wk::Menu> menu = LoadMenuResource(kSourceBackgroundMenu)) {
                wk::Menu* popup = menu->GetSubMenu(0);
                if (popup) {
                    const int mode = settings::GetAppParams().SourcePaneForceMode;
                    for (UINT c = ID_SOURCE_BACKGROUND_AUTO; c <= ID_SOURCE_BACKGROUND_CUSTOM; ++c)
                        popup->CheckMenuItem(c, c == UINT(ID_SOURCE_BACKGROUND_AUTO + mode)
                                                    ? wk::MF_CHECKED
                                                    : wk::MF_UNCHECKED);
                    RECT r{};
                    m_btnSettings.GetWindowRect(&r);
                    const UINT chosen =
                        UINT(popup->TrackPopupMenu(wk::TPM_RETURNCMD, r.left, r.top, this));
                    if (chosen)
                        OnBackgroundCommand(chosen);
                }
            }
            return 0;
        }
        break;
    }
    default:
        break;
    }
    return wk::Dialog::WindowProc(msg, w, l);
}

void CSourcePane::Describe(CJsonWriter& w) const {
    w.Bool("opened", m_bOpened).Bool("limited", m_bLimited).Bool("playing", m_bPlaying);
    w.Bool("ready", m_bReady);
    w.Int("player_state", m_Player ? m_Player->GetState() : 0);
    w.Fixed("position_ms", m_Player ? m_Player->GetPosition() : 0.0, 3);
    w.Int("cursor", m_Track.m_hWnd ? m_Track.GetTimeLinePosition() : 0);
    w.Array("range", [&] {
        w.Int(m_Track.m_hWnd ? m_Track.GetTimeLineMin() : 0)
            .Int(m_Track.m_hWnd ? m_Track.GetTimeLineMax() : 0);
    });
    w.Array("view", [&] {
        w.Fixed(m_Track.m_hWnd ? m_Track.GetViewPortMin() : 0.0, 1)
            .Fixed(m_Track.m_hWnd ? m_Track.GetViewPortMax() : 0.0, 1);
    });
    w.Int("track", m_Track.m_hWnd).Bool("track_shown", m_bTrackShown);
    w.Int("track_height", m_nTrackHeight).Int("volume_cb", m_nAppliedVolume);
    const auto rect = [&](const wk::Wnd& b) {
        RECT r{};
        if (b.m_hWnd && b.IsWindowVisible())
            b.GetWindowRect(&r);
        return r;
    };
    // The preview scene's object "0" (paper pixels).
    if (CBaseObject* zero = ObjectTitled(GetCurrentScene(), "0"))
        w.Array("object0", [&] {
            w.Fixed(zero->GetLeft(), 1)
                .Fixed(zero->GetTop(), 1)
                .Fixed(zero->GetRight(), 1)
                .Fixed(zero->GetBottom(), 1);
        });
    w.Object("buttons", [&] {
        w.Rect("page", rect(m_btnPage))
            .Rect("play", rect(m_btnPlay))
            .Rect("mute", rect(m_btnMute))
            .Rect("volume", rect(m_Volume))
            .Rect("background", rect(m_btnSettings));
        w.Int("play_id", m_btnPlay.m_hWnd).Int("page_id", m_btnPage.m_hWnd);
    });
}

} // namespace qc::ui
