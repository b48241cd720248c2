/*
 * Prepares a project's scenes for play mode, then leaves them ready for an export, plays them in a
 * player window or feeds the scene window. BuildProject drives this: it settles the voice
 * recorder, fills the playback documents, starts play mode and picks the output by mode. The
 * emulator factory and the playback services are process-wide pointers that have to be set first,
 * or playback ends in kBuildNoPlayer. ReloadChangedResources ends play mode; BuildProject calls it
 * itself after a player window, but after an export or a scene preview the caller has to.
 */
#include "model/project/ProjectBuild.h"

#include <algorithm>
#include <filesystem>

#include "base/appparams/AppParameters.h"
#include "base/fsutil/Paths.h"
#include "base/langstrings/LanguageManager.h"
#include "base/messages/Message.h"
#include "base/sysinfo/MemoryStatus.h"
#include "model/project/Project.h"
#include "model/project/ProjectsManager.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/Ids.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/media/core/Sequence.h"
#include "platform/win/Log.h"

namespace qc::project {
namespace {

// The output tags as entries of a property document.
class CDocumentTags : public xmp::IOutputTags {
public:
    explicit CDocumentTags(media::IPropertyBag& document) : m_Document(document) {}

    HRESULT SetStringProperty(const std::string& name, int index,
                              const std::string& value) override {
        return m_Document.Put(name, index, media::Value(value));
    }
    HRESULT SetIntProperty(const std::string& name, int index, std::int64_t value) override {
        return m_Document.Put(name, index, media::Value(value));
    }
    // The size argument is ignored: the length of the value is whatever the stream delivers from
    // its start. A null stream or a failed seek or read returns E_FAIL before the document is
    // touched, so a partial value is never stored.
    HRESULT SetStreamProperty(const std::string& name, int index, std::int64_t,
                              const IStreamPtr& stream) override {
        media::Bytes bytes;
        if (!stream || FAILED(stream->Seek(0, STREAM_SEEK_SET, nullptr)))
            return E_FAIL;
        std::uint8_t chunk[65536];
        // A read that succeeds with zero bytes marks the end. Short reads are fine because just
        // the bytes reported in done are appended.
        for (ULONG done = 0;;) {
            if (FAILED(stream->Read(chunk, sizeof chunk, &done)))
                return E_FAIL;
            if (done == 0)
                break;
            bytes.insert(bytes.end(), chunk, chunk + done);
        }
        return m_Document.Put(name, index, media::Value(std::move(bytes)));
    }

private:
    // Held by reference, so the document has to outlive the adapter; FillMetaTagsDocument keeps
    // the adapter on its stack for one call.
    media::IPropertyBag& m_Document;
};

} // namespace

// The value goes straight through the entry's pointer into the variable behind it. Text, folder
// and colour entries are refused, since the cast to a 32-bit integer is meant for the integer and
// boolean types alone.
bool SetIntSetting(std::string_view name, std::int32_t value) {
    const base::AppParameterEntry* entry = base::FindAppParameter(name);
    if (!entry || !entry->variable ||
        (entry->type != base::kAppParamInt && entry->type != base::kAppParamBool))
        return false;
    *static_cast<std::int32_t*>(entry->variable) = value;
    return true;
}

// The tags decide which names are written; the adapter just forwards them, so a tag that the
// record does not output leaves no entry in the document.
void FillMetaTagsDocument(const xmp::ProjectMetaTags& tags, media::IPropertyBag& document) {
    CDocumentTags output(document);
    tags.ApplyTagsToOutput(&output);
}

} // namespace qc::project

namespace qc::project {
namespace {

// Both pointers are borrowed: nothing here deletes them, so whoever sets them must reset them to
// null before the objects go away.
IFileEmulatorFactory* g_EmulatorFactory = nullptr;
IPlaybackServices* g_PlaybackServices = nullptr;

constexpr std::uint32_t kQuestionFlags = msg::kYes | msg::kNo | 0x0500;
constexpr std::uint32_t kDefaultColorSpace = 0x8000001C;

// Opens a play source in the descriptor as the export core opens its project sources: the
// emulator starts on the open request, so it has its formats when they are read (opened without
// it, the descriptor found no video format and logged the open as failed). Its player starts it
// once more; the canvas preview's size survives that second start.
LONG OpenPlaySource(CFileDesc& file, const std::string& caption, media::Object* source) {
    auto open = media::CreatePropertyBag();
    open->PutInt(media::keys::Operation, 0, 1);
    return file.OpenSource(open.Get(), caption, 0, source);
}

// Asks a Yes/No question by its string id; true unless the answer is No.
bool NotDeclined(std::uint32_t stringId) {
    // Starts as 0, so a message call that leaves the answer unset counts as not declined.
    INT_PTR answer = 0;
    msg::ShowMessageSimple(answer, msg::CMessage(stringId, kQuestionFlags, 0));
    return answer != msg::kAnswerNo;
}

// Gives null for a null scene and for a scene of another class, so callers test the result before
// they use it.
CScene* AsScene(IProjectScene* scene) {
    return dynamic_cast<CScene*>(scene);
}

// Reads text and folder entries, whose variable is a std::string. A missing entry, one without a
// variable or one of another type gives an empty string, which the voice-over check treats as not
// configured.
std::string SettingText(const char* name) {
    const base::AppParameterEntry* entry = base::FindAppParameter(name);
    if (!entry || !entry->variable ||
        (entry->type != base::kAppParamText && entry->type != base::kAppParamFolder))
        return {};
    return *static_cast<const std::string*>(entry->variable);
}

// Falls back to a plain property bag when the registered document class cannot be created, so
// callers can dereference the result without a check.
media::Ref<media::IPropertyBag> NewDocument() {
    media::Ref<media::IPropertyBag> document;
    const media::Result hr = media::create(media::CLSID_PropertyDocument, document);
    if (FAILED(hr) || !document) {
        QC_LOG_ERROR("Create interface fail: 0x%.8X", unsigned(hr));
        return media::CreatePropertyBag();
    }
    return document;
}

} // namespace

void SetFileEmulatorFactory(IFileEmulatorFactory* factory) {
    g_EmulatorFactory = factory;
}
IFileEmulatorFactory* GetFileEmulatorFactory() {
    return g_EmulatorFactory;
}
void SetPlaybackServices(IPlaybackServices* services) {
    g_PlaybackServices = services;
}
IPlaybackServices* GetPlaybackServices() {
    return g_PlaybackServices;
}

// The keys are written as 32-bit zeros rather than left out, so a reader that tests for their
// existence finds them in a new project too.
void InitSphericalDocument(media::IPropertyBag& document) {
    for (const char* key :
         {media::keys::SM_Projection, media::keys::SM_Yaw, media::keys::SM_Pitch,
          media::keys::SM_Roll, media::keys::SM_BoundLeft, media::keys::SM_BoundTop,
          media::keys::SM_BoundRight, media::keys::SM_BoundBottom, media::keys::SM_Padding})
        document.Put(key, 0, media::Value(std::int32_t(0)));
}

void InitStereoscopicDocument(media::IPropertyBag& document) {
    document.Put(media::keys::S3D_Type, 0, media::Value(std::int32_t(0)));
}

// Play mode is entered once the recorder and scene checks have passed, so the early returns need
// no cleanup. Later failures to get a player or an emulator still run through to
// ReloadChangedResources, which takes the scenes out of play mode again.
int CProject::BuildProject(int mode, const PlaybackViewContext* view, std::intptr_t parentWindow) {
    // Takes belong to one build: a caller has to collect them before the next build starts, even
    // if that one is cancelled.
    m_RecordedTakes.clear();
    m_PendingResourceChanges.clear();
    IPlaybackServices* services = GetPlaybackServices();

    std::unique_ptr<IVoiceRecorder> recorder;
    if (mode == kBuildVoiceOver) {
        // Loops until a recorder initialises or the user gives up. The settings are read anew in
        // each pass, so a device chosen in the dialog is tried at once. Question 24090 stands for
        // a missing device or line, 24084 for a configured one that could not be started.
        for (;;) {
            std::uint32_t question = 24090;
            if (!SettingText("AudioRecorderDevice").empty() &&
                !SettingText("AudioRecorderLine").empty()) {
                recorder = services ? services->CreateRecorder() : nullptr;
                if (recorder && recorder->InitRecorder())
                    break;
                recorder.reset();
                question = 24084;
            }
            // The order matters: the settings dialog opens only after the question was not
            // declined, and a dialog that returns false cancels the build.
            if (!NotDeclined(question) || !services || !services->ShowRecorderSettings())
                return kBuildRecordingCancelled;
        }
    }
    // A null scene or one that is not a CScene counts as disabled, which lets the loop below
    // dereference the cast without a second check.
    const auto enabled = [](const SceneRef& s) {
        const CScene* scene = AsScene(s.Get());
        return scene && scene->IsEnabled();
    };
    // Tested before the documents and the progress window are made, so a project without an
    // enabled scene returns with nothing to undo. Modes that work on the current scene skip this
    // test and ignore its enabled flag.
    if ((mode == kBuildExport || mode == kBuildWholeProject) &&
        std::none_of(GetScenes().begin(), GetScenes().end(), enabled))
        return kBuildNoScene;

    // The paint mode stays set after an export or scene preview build returns;
    // ReloadChangedResources puts it back to 0 when given the same view.
    if (view && view->canvas)
        view->canvas->SetPaintMode(mode == kBuildScenePreview ? 2 : 1);

    // The metadata is rebuilt each time because the tags may have changed since the last build.
    // Documents 1 and 2 are created once and then kept, so values put into them later survive
    // further builds.
    PlaybackDocument(0) = NewDocument();
    xmp::ProjectMetaTags tags;
    GetMetaTags(tags);
    FillMetaTagsDocument(tags, *PlaybackDocument(0));
    if (!PlaybackDocument(1)) {
        PlaybackDocument(1) = NewDocument();
        InitSphericalDocument(*PlaybackDocument(1));
    }
    if (!PlaybackDocument(2)) {
        PlaybackDocument(2) = NewDocument();
        InitStereoscopicDocument(*PlaybackDocument(2));
    }

    // Without a parent window there is no progress object, and the scenes get a null pointer. The
    // exporting text belongs to kBuildExport alone; a single-scene export shows the preview text.
    std::unique_ptr<IProjectProgress> progress;
    if (parentWindow && services)
        progress = services->ShowProgress(
            parentWindow, mode == kBuildExport ? base::CLanguageManager::Instance().GetStringById(
                                                     24096, "Initializing exporting. Please wait.")
                                               : base::CLanguageManager::Instance().GetStringById(
                                                     24095, "Initializing preview. Please wait."));

    // Both settings are remembered here and written back after the scenes are prepared, so a
    // change made to them during BeginPlayMode, for example on cancelling, does not outlast the
    // build.
    const std::int32_t preview = base::GetAppParameterInt("PrepareForPreview", 1);
    const std::int32_t exporting = base::GetAppParameterInt("PrepareForExport", 1);
    m_UsedFeatures = 0;
    // A single-scene export is prepared as an ordinary export. From here on type tells how the
    // scenes are prepared, while mode still tells which scenes are meant.
    const int type = mode == kBuildExportScene ? kPlayExport : mode;
    CScene* current = AsScene(GetCurrentScene(false).Get());
    if (mode == kBuildExport || mode == kBuildWholeProject) {
        for (const SceneRef& s : GetScenes())
            if (enabled(s))
                AsScene(s.Get())->BeginPlayMode(mode, view, &m_UsedFeatures, progress.get());
    } else if (current) {
        current->BeginPlayMode(type, view, &m_UsedFeatures, progress.get());
    }
    SetIntSetting("PrepareForPreview", preview);
    SetIntSetting("PrepareForExport", exporting);
    // The features collected by BeginPlayMode are kept for an export and dropped for playback.
    if (type != kPlayExport)
        m_UsedFeatures = 0;
    // Ends the progress display before a player window runs or the caller goes on.
    progress.reset();

    // Returns with the scenes still in play mode, since the export has yet to read them; the
    // caller ends it with ReloadChangedResources.
    if (type == kPlayExport) {
        // The export window's files go; the caller attaches the built project to it.
        if (view && services)
            services->CloseAllConverterFiles();
        return kBuildDone;
    }
    if (mode == kBuildScenePreview)
        return InitSceneWindowPlayMode(view);

    int result = kBuildDone;
    // A player exists only if services does, which is why the block below uses services without a
    // test.
    std::unique_ptr<IPlaybackPlayer> player = services ? services->CreatePlayer() : nullptr;
    if (!player) {
        QC_LOG_ERROR("Create interface fail: 0x%.8X", unsigned(E_FAIL));
        result = kBuildNoPlayer;
    }
    // A null scene tells the emulator and the window to play the whole project.
    CScene* scene = mode == kBuildWholeProject ? nullptr : current;
    std::unique_ptr<IProjectFileEmulator> emulator;
    if (player) {
        emulator = g_EmulatorFactory ? g_EmulatorFactory->CreateFileEmulator() : nullptr;
        if (!emulator)
            result = kBuildNoPlayer;
    }
    if (emulator) {
        emulator->SetProject(this);
        emulator->SetScene(scene);
        emulator->SetPreviewQuality(Values().previewQuality);
        const std::string caption = scene ? GetTitle() + ": " + scene->GetTitle() : GetTitle();
        qc::TRef<CFileDesc> file =
            qc::TRef<CFileDesc>::Adopt(new CFileDesc(services->GetConverterEngine()));
        const media::Ref<media::Object> source = emulator->GetMediaSource();
        // A failed open is logged and the window still runs; the result stays kBuildDone.
        if (FAILED(OpenPlaySource(*file, caption, source.Get())))
            QC_LOG_ERROR("Open play source fail: %s", caption.c_str());
        file->m_DefaultOutputFileName =
            qc::fsutil::PathInFolder(SettingText("VideoFolder"), GetTitle());

        PlayerWindowSetup setup;
        setup.project = this;
        setup.scene = scene;
        setup.player = player.get();
        setup.file = file;
        setup.recorder = mode == kBuildVoiceOver ? recorder.get() : nullptr;
        setup.recording = mode == kBuildVoiceOver;
        if (scene) {
            // The editing time is in frames and the window wants milliseconds: frame 45 at 30
            // frames per second gives 1500.
            setup.startMs = scene->GetSavedEditingTime() * 1000.0 / GetFrameRate();
            setup.followTimeline = true;
        }
        player->SetSource(source.Get());
        // The takes are read after this call returns, so the recording has to be finished by then.
        services->RunPlayerWindow(setup);
        file.Reset();
        emulator.reset();
        if (mode == kBuildVoiceOver && recorder) {
            // With the error code, exists reports a failure as false instead of throwing, so a
            // take whose file is gone is skipped.
            std::error_code ec;
            for (const RecordedItem& item : recorder->GetRecordedItems())
                if (std::filesystem::exists(item.path, ec))
                    m_RecordedTakes.push_back({item.path, item.startMs, item.endMs,
                                               item.secondTime - double(item.time),
                                               item.firstTime - item.secondTime});
        }
    }
    // The player goes before the scenes leave play mode, so it no longer plays a source that draws
    // on them.
    player.reset();
    ReloadChangedResources(mode, view);
    return result;
}

// Works without a window too: the source is then built without being handed to a player. On
// failure the window receives an empty descriptor, which replaces the one from the previous
// preview.
int CProject::InitSceneWindowPlayMode(const PlaybackViewContext* view) {
    IScenePlayerWindow* window = view ? view->sceneWindow : nullptr;
    PlaySource source = InitPlayMode(true, view, window ? window->GetPlayer() : nullptr);
    if (window)
        window->SetFileDesc(source.file);
    return source.error;
}

CProject::PlaySource CProject::InitPlayMode(bool withSceneWindow, const PlaybackViewContext* view,
                                            IPlaybackPlayer* player) {
    IPlaybackServices* services = GetPlaybackServices();
    std::unique_ptr<IProjectFileEmulator> emulator =
        g_EmulatorFactory ? g_EmulatorFactory->CreateFileEmulator() : nullptr;
    // The scenes are already in play mode here, so the caller has to end it after this error as
    // well.
    if (!emulator)
        return {{}, kBuildNoPlayer};
    CScene* scene = AsScene(GetCurrentScene(false).Get());
    emulator->SetProject(this);
    emulator->SetScene(scene);
    emulator->SetBackgroundDrawingMode(base::GetAppParameterInt("PlaybackClipMode", 0) ? 4 : 3);
    emulator->SetPreviewQuality(Values().previewQuality);
    emulator->SetDropFrames(base::GetAppParameterInt("DropFramesInPlayer", 0));
    if (view && view->canvas) {
        const SIZE client = view->canvas->GetClientSize();
        const POINT scroll = view->canvas->GetScrollPosition();
        const POINT offset = view->canvas->GetCanvasOffset();
        // Scroll minus canvas offset gives the position: scroll 50 with offset 20 passes 30. The
        // colour travels as a signed setting and is cast back to its unsigned bits.
        emulator->SetFormat(
            client.cx, client.cy, scroll.x - offset.x, scroll.y - offset.y, view->canvas->GetZoom(),
            std::uint32_t(base::GetAppParameterInt("NonClientColor", std::int32_t(0xFF505050))));
    }

    // The emulator serves a source once it has its project.
    media::Ref<media::Object> source = emulator->GetMediaSource();
    const std::string caption = scene ? GetTitle() + ": " + scene->GetTitle() : GetTitle();
    qc::TRef<CFileDesc> file = qc::TRef<CFileDesc>::Adopt(
        new CFileDesc(services ? services->GetConverterEngine() : nullptr));
    if (FAILED(OpenPlaySource(*file, caption, source.Get())))
        QC_LOG_ERROR("Open play source fail: %s", caption.c_str());
    file->m_DefaultOutputFileName =
        qc::fsutil::PathInFolder(SettingText("VideoFolder"), GetTitle());
    const bool withAudio = GetChannels() > 0;
    file->m_nCurrentVideoStream = 0;
    // Without channels the audio stream index keeps its initial value, and the sequence below gets
    // no audio input.
    if (withAudio)
        file->m_nCurrentAudioStream = 0;

    IScenePlayerWindow* window = view ? view->sceneWindow : nullptr;
    if (withSceneWindow && window)
        window->SetPlaybackStart(scene ? scene->GetSavedEditingTime() : 0);

    if (withSceneWindow && scene && base::GetAppParameterInt("SceneAreaPlay", 0) && view &&
        view->timeline) {
        const auto [selStart, selEnd] = view->timeline->GetSelectedArea();
        // The selection is relative to the active object's start, so it is shifted into scene
        // frames. An empty selection such as 90 to 90 fails the test below, and the whole scene is
        // played.
        const int offset = scene->GetContainer()->GetActiveObjectStart();
        const int start = selStart + offset, end = selEnd + offset;
        if (end > start) {
            scene->SetPlayAreaStart(start);
            // The window counts from the start of the area: editing frame 40 with an area from
            // frame 30 becomes 10.
            if (window)
                window->SetPlaybackStart(window->GetPlaybackStart() - start);
            media::Ref<media::ISequence> sequence;
            const media::Result hr = media::create(media::CLSID_Sequence, sequence);
            if (FAILED(hr) || !sequence) {
                QC_LOG_ERROR("Create interface fail: 0x%.8X", unsigned(hr));
            } else {
                media::Ref<media::IMediaSource> range = media::Query<media::IMediaSource>(sequence);
                if (range)
                    range->PutProperty("DefaultColorSpace", media::Value(kDefaultColorSpace));
                media::Ref<media::IPropertyBag> info = NewDocument();
                const media::Ref<media::IMediaSource> emulated =
                    media::Query<media::IMediaSource>(source);
                // Wraps the format of the emulated source's first stream in a bag of its own. A
                // source that cannot be queried or gives no format leaves the key out.
                const auto addInfo = [&](const char* key, bool video) {
                    media::Ref<media::Object> format;
                    if (emulated && SUCCEEDED(video ? emulated->GetVideoFormat(0, format)
                                                    : emulated->GetAudioFormat(0, format))) {
                        media::Ref<media::IPropertyBag> stream = media::CreatePropertyBag();
                        stream->Put(media::keys::AVFormat, 0, media::Value(format));
                        info->Put(key, 0, media::Value(media::Ref<media::Object>(stream)));
                    }
                };
                addInfo("VideoStreamInfo", true);
                if (withAudio)
                    addInfo("AudioStreamInfo", false);
                sequence->SetStreamInfo(info.Get());
                const double rate = GetFrameRate() > 0 ? GetFrameRate() : 30.0;
                const double startMs = start * 1000.0 / rate, endMs = end * 1000.0 / rate;
                const double durationMs = scene->GetDuration() * 1000.0 / rate;
                // The whole scene is the input and the parts outside the selection are cut away.
                // Frames 30 to 120 at 30 per second leave 1000 to 4000 ms; in a 10000 ms scene the
                // zones are 0 with length 1000 and 4000 with length 6000. The maximum keeps the
                // last length from going negative when the selection runs past the scene's end.
                media::Ref<media::IRangeList> zones = media::CreateRangeList();
                zones->Initialize(-1);
                zones->Add(0, startMs, nullptr, 0, nullptr);
                zones->Add(endMs, std::max(0.0, durationMs - endMs), nullptr, 0, nullptr);
                sequence->AddVideoInput(0, source.Get(), durationMs, nullptr);
                sequence->SetVideoDeletedZones(0, zones.Get());
                if (withAudio) {
                    sequence->AddAudioInput(0, source.Get(), durationMs, nullptr);
                    // Audio gets the same zones as video, which keeps the two in step.
                    sequence->SetAudioDeletedZones(0, zones.Get());
                }
                sequence->Command(media::kSequenceStart, nullptr, nullptr);
                // From here the player gets the sequence, while the descriptor was opened on the
                // emulator's source and still describes the uncut scene.
                source = media::Ref<media::Object>(sequence);
            }
        }
    }
    if (player)
        player->SetSource(source.Get());
    return {file, kBuildDone};
}

// Counterpart of the preparation in BuildProject: mode has to be the one the build ran with, so
// that the same scenes leave play mode in the same way.
void CProject::ReloadChangedResources(int mode, const PlaybackViewContext* view) {
    m_PendingResourceChanges.clear();
    CScene* current = AsScene(GetCurrentScene(false).Get());
    if (mode == kPlaySceneWindow) {
        if (current)
            current->ReloadChangedResources(kPlaySceneWindow);
    } else {
        if (IsMemoryStillLow())
            if (CProjectsManager* manager = GetProjectsManager())
                manager->ReleaseMediaCaches();
        if (mode == kBuildExport || mode == kBuildWholeProject) {
            // Uses the same enabled test as the build, so a scene's enabled flag should not change
            // between the two calls.
            for (const SceneRef& s : GetScenes())
                if (CScene* scene = AsScene(s.Get()); scene && scene->IsEnabled())
                    scene->ReloadChangedResources(mode);
            // Exports and whole-project playback release the metadata document; after a
            // current-scene build it stays readable until the next build replaces it.
            PlaybackDocument(0) = {};
        } else if (mode == kBuildExportScene) {
            if (current)
                current->ReloadChangedResources(kPlayExport);
            PlaybackDocument(0) = {};
        } else if (current) {
            current->ReloadChangedResources(mode);
        }
    }
    if (view && view->canvas) {
        view->canvas->SetPaintMode(0);
        if (mode == kBuildExport)
            view->canvas->Repaint();
    }
}

} // namespace qc::project
