#pragma once
// One scene of a project: its settings, the objects container that owns its object tree, and the
// scene file (".vscn"): the scene alone with the resources it uses, read back into a project.

#include <optional>
#include <string>
#include <vector>

#include "base/audiomix/AudioMix.h"
#include "model/project/PlaybackHosts.h"
#include "model/project/SceneSettings.h"
#include "model/project/TransitionEntry.h"
#include "platform/media/core/Frames.h"

namespace qc::project {

// The format id and signature of a scene file's root section.
constexpr FMTID kSceneFileFmtid{
    0x7A66758D, 0x7A3A, 0x41C5, {0x85, 0xC8, 0x00, 0xCB, 0x1B, 0x54, 0x9B, 0x64}};
constexpr std::int32_t kSceneFileSignature = std::int32_t(0x7DB840D9);

// The audio of one sounding object as the scene pulls it: 16-bit PCM in the project's format,
// buffered ahead of what the scene has taken.
class ISceneAudioReader {
public:
    virtual ~ISceneAudioReader() = default;
    // Reads about ms of audio after what is buffered.
    virtual void ReadNextBlock(double ms) = 0;
    virtual std::size_t GetBufferedBytes() const = 0;
    virtual const std::int16_t* GetBufferedData() const = 0;
    // Drops bytes from the front of the buffer.
    virtual void SkipBytes(std::size_t bytes) = 0;
    virtual void Seek(double ms) = 0;
    // Volume in 1/32 units (32 = unity).
    virtual int GetGain() const = 0;
    virtual void ClearBuffers() {}
};

// Test hook: makes the gain table (first) or the wide mix buffer (second) impossible to have.
void SetSceneAudioAllocationFailures(bool gainTable, bool wideBuffer);

class CScene;
using SceneHandle = MyMem::TRefPtr<CScene>;

// Play-mode types of a scene.
enum ScenePlayType : int {
    kPlayExport = 0,
    kPlayScenePreview = 1,   // preview in the scene window
    kPlaySceneWindow = 2,    // playback in the scene window started by the main window
    kPlayCurrentScene = 3,   // player window, current scene
    kPlayWholeProject = 4,   // player window, whole project
    kPlayVoiceOver = 5,      // voice-over recording
    kPlayInsideDuplicate = 6 // rendered inside a duplicate object
};

// The scene is the frame host of its own container: frames drawn for editing, playback and export
// take the scene's background and the project's transitions from it.
class CScene : public CSceneSettings, public ITransitionScene, public IFrameHost {
public:
    ~CScene() override;

    static SceneHandle Create(CProjectSettings* project, CDiagramClipboardHandler* source,
                              std::uint8_t sizeArg);
    static SceneHandle CreateEmpty(CProjectSettings* project, std::uint8_t sizeArg);

    bool IsModified() const override;
    void SetModified(int modified) override;
    void SetDuration(int frames, bool shiftLayers,
                     const std::vector<CBaseObject*>* changed) override;
    // The latest end over the objects (1 without objects). With changed objects that were cut
    // short, objects whose end is linked to the scene's end do not hold the length up.
    int ComputeObjectsDuration(const std::vector<CBaseObject*>* changed) override;
    virtual bool OpenSceneStorage(CStorageReader& storage, ProjectLoadContext* context);
    virtual bool SaveSceneStorage(CStorageWriter& storage, ProjectSaveContext* context);

    // Reads a scene file into this scene; false (file untouched) on any failure or a cancel.
    bool OpenScene(const std::string& path, ProjectLoadContext* context);
    // Writes the scene file beside the path and replaces the path only by a completely written
    // file.
    bool SaveScene(const std::string& path, ProjectSaveContext* context);
    using CSceneSettings::OpenScene;
    using CSceneSettings::SaveScene;

    // ---- Audio of play mode
    // The readers of the sounding objects; chooses the mix mode from their gains and the
    // processor (sse2/sse41 as found unless given).
    void SetAudioReaders(std::vector<ISceneAudioReader*> readers, int sse2 = -1, int sse41 = -1);
    int GetMixMode() const { return m_MixMode; }
    // The next block of about ms of mixed audio (silence without readers) with its times; null at
    // the end, without a project audio format or when the sample cannot be created. A reader that
    // holds nothing for a block is silent in it (and sought to the scene's position after it):
    // the scene's sound lasts its length whatever its readers give.
    media::Ref<media::IAudioSample> ReadAudio(double ms);
    // Clamps to [0, scene length]; the next block carries the discontinuity mark.
    void SeekAudio(double ms);
    double GetAudioPosition() const { return m_AudioPosition; }
    // The scene's length in milliseconds.
    double GetLengthMs() const;

    // ---- Play mode
    // Switches the container into playback (editing state saved, objects zoomed for the preview
    // quality, features collected, audio readers gathered). A cancel of the progress turns
    // `PrepareForPreview` and `PrepareForExport` off for the rest of the preparation. Returns 1.
    int BeginPlayMode(int type, const PlaybackViewContext* view, std::uint64_t* usedFeatures,
                      IProjectProgress* progress);
    // Leaves play mode: objects reload what changed, the editing state comes back. Returns 1.
    int ReloadChangedResources(int type);
    bool IsInPlayMode() const { return m_PlayType >= 0; }
    // Where editing stood when play mode began: the active object's absolute start plus the local
    // time (frames).
    int GetSavedEditingTime() const { return m_SavedActiveStart + m_SavedLocalTime; }
    // The first frame of an area played through a range player.
    int GetPlayAreaStart() const { return m_PlayAreaStart; }
    void SetPlayAreaStart(int frame) { m_PlayAreaStart = frame; }
    // Low-memory relief: by distance (farthest first, stopping once memory suffices) when asked
    // and the scene is current or playing, else every media object at once.
    void ReleaseMediaCaches(bool isCurrent, bool byDistance) override;
    void ResetVideoSources() override;
    // The video sources reset, then ResetRuntimeState on every object of the scene and on each of
    // their descendants.
    void ResetRuntimeStates();
    // The zoom objects get for playback of this type.
    double GetPlaybackZoom(int type, const PlaybackViewContext* view) const;

    // ---- Transitions pool
    std::string GetSceneUID() const override { return CSceneSettings::GetSceneUID(); }
    void CollectTransitionUsages(std::vector<TransitionPoolEntry>& list,
                                 bool sameSizeOnly) override;
    void ApplyTransitionLinks(const std::vector<std::int32_t>& leftIds,
                              const std::vector<std::int32_t>& rightIds, CProject& poolProject,
                              CProject* cacheProject, const std::string& name) override;
    void LinkTransition(const std::vector<std::int32_t>& leftIds,
                        const std::vector<std::int32_t>& rightIds,
                        const TransitionDescriptor& descriptor, CProject& project) override;

    // ---- IFrameHost
    // The scene's colour and level, and the project's for a scene that takes its parent's.
    std::optional<SceneBackground> GetSceneBackground() const override;
    // The frame size of the transition's project when it has a scene.
    bool GetTransitionFrameSize(ITransitionProject* transition, SIZE* size) override;
    bool IsFirstPoolVersion() const override;

    ObjectRef GetObjectByID(int id) const;
    ObjectRef GetObjectAt(int index) const;

    // ---- IProjectScene
    bool Load(CStorageReader& storage, ProjectLoadContext& context) override {
        return OpenSceneStorage(storage, &context);
    }
    bool Save(CStorageWriter& storage, ProjectSaveContext& context) override {
        return SaveSceneStorage(storage, &context);
    }
    void ClearChangedFlag() override { m_Container->SetEditedSinceSave(false); }

private:
    CScene(CProjectSettings* project, CDiagramClipboardHandler* source, bool prepare,
           bool threads = true)
        : CSceneSettings(project, source, prepare, threads) {
        m_Container->SetFrameHost(this);
    }
    bool WriteSceneFile(CStorageWriter& root, ProjectSaveContext& context);
    bool ReadSceneFile(CStorageReader& root, ProjectLoadContext& context);

    // The editing state kept while in play mode (-1: not in play mode).
    int m_PlayType = -1;
    bool m_SavedNotify = false;
    CObjectsContainerEventor* m_SavedEventor = nullptr;
    int m_SavedActiveId = -1;
    ObjectRef m_SavedActive;
    int m_SavedLocalTime = 0;
    int m_SavedActiveStart = 0;
    int m_PlayAreaStart = 0;

    double m_AudioPosition = 0.0;
    bool m_PositionJustSet = true;
    std::vector<ISceneAudioReader*> m_Readers;
    // The readers of play mode over the objects' audio readers.
    std::vector<std::unique_ptr<ISceneAudioReader>> m_ObjectReaders;
    int m_MixMode = 0;
    std::vector<AudioMixPairEntry> m_GainTable;
    CAudioMixScratch m_WideBuffer;
    bool m_WideBufferFailed = false;
    // Zero samples standing in for the readers that hold nothing for a block (only grows), and
    // which readers those were for the last block.
    std::vector<std::int16_t> m_Silence;
    std::vector<std::uint8_t> m_EmptyReaders;
};

// Lets projects create and read their scenes as CScene (the default once installed).
void InstallSceneFactory();

} // namespace qc::project
