// A scene in play mode: the container switched from editing to playback and back, the objects
// zoomed for the preview quality, the audio readers of the sounding objects, and the low-memory
// relief of its media objects.

#include <algorithm>

#include "base/appparams/AppParameters.h"
#include "base/sysinfo/MemoryStatus.h"
#include "model/project/ProjectBuild.h"
#include "model/project/ProjectSettings.h"
#include "model/project/Scene.h"

namespace qc::project {
namespace {

// The lines of the preview qualities 1 to 6.
constexpr int kQualityLines[] = {144, 240, 360, 480, 720, 1080};

// Gives 0 for a quality outside 1 to 6, which GetPlaybackZoom takes as no reduction. Quality 4
// reads index 3, which is 480 lines.
int QualityLines(int quality) {
    return quality >= 1 && quality <= 6 ? kQualityLines[quality - 1] : 0;
}

// Whether memory is still below the threshold up to which relief frees a margin.
bool BelowReleaseThreshold() {
    // If the memory status cannot be read the answer is false, and the release by distance then
    // stops after its first object.
    const auto status = sysinfo::ReadMemoryStatus();
    return status &&
           sysinfo::IsLowMemory(sysinfo::GetMemoryThresholds(status->ullTotalVirtual).medium);
}

// An object's audio reader as the scene's mix pulls it.
class CObjectAudioReader final : public ISceneAudioReader {
public:
    explicit CObjectAudioReader(IAudioReader& reader) : m_Reader(reader) {}
    // The base reader's buffer is handed on unchanged. Its size is counted in bytes although the
    // data is typed as 16-bit samples, so a caller has to halve the count to get samples.
    void ReadNextBlock(double ms) override { m_Reader.ReadNextBlock(ms); }
    std::size_t GetBufferedBytes() const override { return m_Reader.GetUsed(); }
    const std::int16_t* GetBufferedData() const override {
        return reinterpret_cast<const std::int16_t*>(m_Reader.GetCurrentData());
    }
    void SkipBytes(std::size_t bytes) override { m_Reader.SkipBytes(bytes); }
    void Seek(double ms) override { m_Reader.Seek(ms); }
    int GetGain() const override { return m_Reader.GetGain(); }
    void ClearBuffers() override { m_Reader.ClearBuffers(); }

private:
    // Not owned: the reader belongs to its object, which has to outlive this wrapper. The wrappers
    // are dropped when the play ends.
    IAudioReader& m_Reader;
};

constexpr int kClassImageObject = 31;
constexpr std::uint32_t kVideoReleaseFlags = 0x10007;
constexpr std::uint32_t kAudioReleaseFlags = 0x10117;

} // namespace

// The quality can only shrink the picture. A play in the window compares its lines with the canvas
// height and also applies the canvas zoom, while the other plays compare them with the project
// height: 480 lines of 1080 give 0.444. Export falls to the default and keeps full size.
double CScene::GetPlaybackZoom(int type, const PlaybackViewContext* view) const {
    const int quality = m_Project ? m_Project->Values().previewQuality : 0;
    const int lines = QualityLines(quality);
    switch (type) {
    case kPlayScenePreview:
    case kPlaySceneWindow: {
        const IPlaybackCanvas* canvas = view ? view->canvas : nullptr;
        if (!canvas)
            return 1.0;
        const int height = canvas->GetClientSize().cy;
        const double scale = lines > 0 && height > lines ? double(lines) / height : 1.0;
        return canvas->GetZoom() * scale;
    }
    case kPlayCurrentScene:
    case kPlayWholeProject:
    case kPlayVoiceOver: {
        const int height = m_Project ? m_Project->GetHeight() : 0;
        return lines > 0 && height > lines ? double(lines) / height : 1.0;
    }
    default:
        return 1.0;
    }
}

// Prepares the scene for a play, which ReloadChangedResources later ends with the same type. A
// play of type kPlaySceneWindow leaves the container's editing state untouched; the others save
// it, switch the container over and start at time 0.
int CScene::BeginPlayMode(int type, const PlaybackViewContext* view, std::uint64_t* usedFeatures,
                          IProjectProgress* progress) {
    CObjectsContainer& container = *m_Container;
    if (type != kPlaySceneWindow) {
        if (m_Project) {
            // The first document is taken anew for each play, the others only while their slot is
            // empty. This matches the end of the play, which clears the first slot alone.
            m_Documents[0] = m_Project->PlaybackDocument(0);
            for (std::size_t i = 1; i < m_Documents.size(); ++i)
                if (!m_Documents[i])
                    m_Documents[i] = m_Project->PlaybackDocument(int(i));
        }
        // All of this has to be read before the calls below, which replace the same values.
        m_SavedNotify = container.IsNotifying();
        m_SavedEventor = container.GetEventor();
        m_SavedActiveId = container.GetActiveObjectID();
        m_SavedActive = ObjectRef(container.GetActiveObject());
        m_SavedLocalTime = container.GetLocalTime();
        m_SavedActiveStart = container.GetActiveObjectStart();
        container.SetRememberedObjectId(m_SavedActiveId);
        // Notification and eventor go first, so the changes of mode, active object and time that
        // follow are made with the editor's listener detached.
        container.SetNotify(false);
        container.SetEventor(nullptr);
        container.SetContainerMode(type == kPlayExport ? 2 : 1);
        container.SetActiveObject(nullptr, false, false);
        container.SetCurrentTime(0, true);
    }

    const double zoom = GetPlaybackZoom(type, view);
    const int count = container.GetSize();
    for (int i = 0; i < count; ++i)
        if (CBaseObject* object = container.GetObjectAt(i))
            object->SetZoom(zoom);

    if (type == kPlayExport)
        ResetVideoSources();

    // Plain pointers for the mix; m_ObjectReaders owns the wrappers. Each wrapper has its own
    // allocation, so the pointers stay valid while that vector grows.
    std::vector<ISceneAudioReader*> readers;
    m_ObjectReaders.clear();
    bool cancelled = false;
    std::uint64_t ignored = 0;
    for (int i = 0; i < count; ++i) {
        CBaseObject* object = container.GetObjectAt(i);
        if (!object)
            continue;
        // Hidden and silent objects report their features too. The local takes the result when the
        // caller wants none.
        object->CollectUsedFeatures(type, usedFeatures ? usedFeatures : &ignored, 0);
        IAudioReader* reader =
            object->IsVisible() && object->HasPlayableAudio() ? object->GetAudioReader() : nullptr;
        // The whole effect chain, aligned to the scene, with the project's and scene's volume.
        if (reader && reader->InitReader(-1, -1, true, true, 0, false)) {
            m_ObjectReaders.push_back(std::make_unique<CObjectAudioReader>(*reader));
            readers.push_back(m_ObjectReaders.back().get());
        }
        if (progress) {
            progress->SetPos(100 * (i + 1) / count);
            // Cancelling does not break the loop. It switches the two preparation settings off
            // once, the remaining objects are still prepared, and the play begins as usual.
            if (!cancelled && progress->IsCancelled()) {
                cancelled = true;
                SetIntSetting("PrepareForPreview", 0);
                SetIntSetting("PrepareForExport", 0);
            }
        }
    }
    SetAudioReaders(std::move(readers));
    if (type != kPlaySceneWindow)
        SeekAudio(0);
    m_PlayType = type;
    return 1;
}

// Ends a play: restores the editing state that BeginPlayMode saved, clears the sound buffers and
// drops the readers. The objects are told to reload before the early return, so that happens even
// when a later play keeps the scene.
int CScene::ReloadChangedResources(int type) {
    CObjectsContainer& container = *m_Container;
    for (int i = 0; i < container.GetSize(); ++i)
        if (CBaseObject* object = container.GetObjectAt(i))
            object->ReloadChangedResources(type);
    // The scene window's play ending late, once an export or the player window has begun its own
    // play of the scene, leaves that play alone: its sound readers, documents and saved editing
    // state are the later play's (clearing them would leave its sound silent).
    const auto sceneWindow = [](int t) { return t == kPlayScenePreview || t == kPlaySceneWindow; };
    if (sceneWindow(type) && m_PlayType >= 0 && !sceneWindow(m_PlayType))
        return 1;
    // There is saved state only if the running play was not of type kPlaySceneWindow, so both the
    // ending and the running type are checked.
    if (type != kPlaySceneWindow && m_PlayType >= 0 && m_PlayType != kPlaySceneWindow) {
        // The active object comes first because the saved time counts from its start: a cursor at
        // 70 in an object starting at 50 was saved as 20. Eventor and notification return only
        // after both are back in place.
        container.SetActiveObject(m_SavedActive.Get(), false, false);
        if (type != kPlayScenePreview || base::GetAppParameterInt("SceneEndToStart", 0) != 0)
            container.SetCurrentTimeInActive(m_SavedLocalTime, false);
        container.SetEventor(m_SavedEventor);
        container.SetNotify(m_SavedNotify);
        container.SetContainerMode(0);
        m_SavedActive = {};
        m_SavedActiveId = -1;
        container.SetRememberedObjectId(-1);
        m_SavedEventor = nullptr;
    }
    for (ISceneAudioReader* reader : m_Readers)
        reader->ClearBuffers();
    // The list of plain pointers is emptied before the wrappers behind it are destroyed.
    SetAudioReaders({});
    m_ObjectReaders.clear();
    if (type == kPlayExport)
        ResetVideoSources();
    m_Documents[0] = {};
    m_PlayType = -1;
    return 1;
}

void CScene::ResetVideoSources() {
    for (int i = m_Container->GetSize() - 1; i >= 0; --i) {
        CBaseObject* object = m_Container->GetObjectAt(i);
        if (object && object->IsClassId(kClassVideo))
            object->ResetVideoSource();
    }
}

namespace {
// An object is reset before its children, at any depth, so effects held as children are reached as
// well.
void ResetRuntimeStateTree(CBaseObject* object) {
    object->ResetRuntimeState();
    for (CBaseObject* child : object->GetChildren().GetObjects())
        if (child)
            ResetRuntimeStateTree(child);
}
} // namespace

void CScene::ResetRuntimeStates() {
    ResetVideoSources();
    for (int i = m_Container->GetSize() - 1; i >= 0; --i)
        if (CBaseObject* object = m_Container->GetObjectAt(i))
            ResetRuntimeStateTree(object);
}

// Frees media buffers when memory is low. With byDistance, a current or playing scene gives up its
// farthest objects first and stops once memory suffices; otherwise all candidates are released at
// once, videos with their own extra flags.
void CScene::ReleaseMediaCaches(bool isCurrent, bool byDistance) {
    struct Candidate {
        CBaseObject* object;
        bool video;
        std::int64_t distance;
    };
    std::vector<Candidate> candidates;
    const std::int64_t now = m_Container->GetCurrentTime();
    for (int i = 0; i < m_Container->GetSize(); ++i) {
        CBaseObject* object = m_Container->GetObjectAt(i);
        if (!object)
            continue;
        const bool video = object->HasKindFlag(kObjVideo);
        if (!video && !object->IsClassId(kClassAudio) && !object->IsClassId(kClassImageObject))
            continue;
        const auto [start, end] = object->GetGlobalTimeSpan();
        // Frames between the object and the cursor, with the end taken as the first frame after
        // it. At 100, a span of 0 to 90 gives 11, one starting at 500 gives 400, and 95 to 105
        // covers the cursor and gives 0.
        const std::int64_t distance = start > now ? start - now : end <= now ? now - end + 1 : 0;
        candidates.push_back({object, video, distance});
    }
    const auto release = [](const Candidate& c, std::uint32_t videoExtra) {
        if (c.video)
            c.object->ReleaseMediaBuffers(-2, videoExtra | kVideoReleaseFlags);
        else if (c.object->IsClassId(kClassAudio))
            c.object->ReleaseMediaBuffers(-2, kAudioReleaseFlags);
    };
    if (byDistance && (isCurrent || m_Container->GetContainerMode() != 0)) {
        std::stable_sort(
            candidates.begin(), candidates.end(),
            [](const Candidate& a, const Candidate& b) { return a.distance > b.distance; });
        for (const Candidate& c : candidates) {
            // The list runs from far to near, so the first 0 means that only objects under the
            // cursor remain, and those keep their buffers.
            if (c.distance < 1)
                break;
            release(c, 0);
            if (!BelowReleaseThreshold())
                break;
        }
        return;
    }
    for (const Candidate& c : candidates)
        release(c, c.video ? c.object->GetMediaReleaseFlags() : 0);
}

} // namespace qc::project
