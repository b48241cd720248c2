#pragma once
// CDuplicateObject (class id 2): shows something else again at its own place, with its own blend
// mode, opacity, adjustments and child effects. Source type 0 copies the prepared image of another
// object of the container each frame; type 1 keeps a private copy of another object and type 2
// copies of a whole scene, both rendered on the duplicate's own time line (speed, loop mode,
// playing direction) inside a private project and scene the duplicate owns.
//
// Owns: the source copy, the private project and scene (type 1); a share of the read-only copy of
// a duplicated scene (type 2, one per scene for every duplicate of it, rebuilt when that scene
// changes).
// Results: Load is forgiving and always true; Save reports the section's and the base's result.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/reader/AudioReader.h"
#include "model/objectbase/DrawableObject.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/params/GridItem.h"

namespace qc::project {
class CProject;
class CScene;
class IProjectFileEmulator;
} // namespace qc::project

extern const FMTID FMTID_DuplicateObject; // {BFFCB54D-BC35-4604-BBE4-34C0D5D5A28E}

enum DuplicateSourceType : std::int32_t {
    kDuplicateImage = 0,
    kDuplicateObject = 1,
    kDuplicateScene = 2,
};
// Loop modes.
enum DuplicateLoopMode : std::int32_t {
    kLoopHide = 1,
    kLoopHoldLast = 2,
    kLoopRepeat = 3,
    kLoopFit = 4,
};

// The private copy a duplicate of type 1 or 2 renders: its project, scene and the copy in it.
struct DuplicateSource;

class CDuplicateObject : public CDrawableObject {
public:
    static const ObjectClass kClass;
    struct Settings {
        std::int32_t StretchImage = 0;
        std::int32_t FillBackground = 0;
        std::uint32_t BackgroundColor = 0xFFFFFF;
        std::int32_t Mode = 4;
        std::int32_t UseAsContainer = 1;
        std::int32_t LoopMode = kLoopRepeat;
        std::int32_t PlayingBackwards = 0;
        std::int32_t Reframing = 100;
        std::int32_t UseAudioStretchMode = 1;
        std::int32_t AudioStretchingMode = 0;
        std::int32_t AudioStretchingAntialiasing = 1;
        double AudioVolume = 0.0;
        std::int32_t AudioTrack = -1;
        std::string DuplicatedSceneID;
        std::int32_t SourceType = kDuplicateImage;
    };

    CDuplicateObject();
    ~CDuplicateObject() override;

    const char* GetRuntimeClassName() const override { return "CDuplicateObject"; }
    bool IsKindOf(std::string_view className) const override;
    CDuplicateObject* Clone(int flags) override;
    void Copy(const CDiagramEntity* source, int flags) override;
    bool Save(CStorageWriter& writer, CSaveContext* context) override;
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    using CDrawableObject::Load;
    using CDrawableObject::Save;
    void AssignDefaultName() override;

    // ---- source ---------------------------------------------------------------------------------
    void SetSourceType(int type);
    int GetSourceType() const { return m_Settings.SourceType; }
    int GetDuplicatedObjectId() const { return m_DuplicatedObjectId; }
    void SetDuplicatedObjectId(int id) { m_DuplicatedObjectId = id; }
    // Non-zero when the candidate can be the duplicate's source.
    int CanDuplicate(const CBaseObject* candidate) const;
    // Builds the private copy (types 1 and 2) anew; drops it when the source is refused.
    void BuildSource();
    // The copy now rendered (null: none).
    CBaseObject* GetSourceCopy() const;
    void DropSource();
    void UpdateSource() { BuildSource(); }

    // ---- time -----------------------------------------------------------------------------------
    double GetSpeedRatio() const;
    // The source frame shown at a local frame (-1: nothing), given the source copy's duration.
    int MapSourceFrame(int local, int sourceDuration) const;

    // ---- frame preparation ----------------------------------------------------------------------
    void PreparePreOwnBufferedImage() override;
    void PreparePreOwnBufferedImage(const FixedRect& target);
    void PreparePostOwnBufferedImage() override;
    void PreparePostOwnBufferedImage(const FixedRect& target);
    void DrawObjectInRect(CBufferedImage* frame, const FixedRect& rect, CBufferedImage* clip,
                          POINT clipPosition) override;
    // Draws otherwise than the base's copy: the frame is always filled first.
    bool CopiesOpaquelyOver(const CBufferedImage&) override { return false; }
    void InvalidateCache(bool withChildren = false) override;
    // The target fitted to a source of w × h pixels (1/4096 pixel).
    static FixedRect FitToAspect(const FixedRect& target, std::int32_t w, std::int32_t h);

    // ---- what the model asks ------------------------------------------------------------------
    int GetSourceObjectId() const override;
    int GetDuplicateSourceType() const override { return m_Settings.SourceType; }
    void SetDuplicatedScene(const std::string& sceneUid) override {
        SetSourceType(kDuplicateScene);
        m_Settings.DuplicatedSceneID = sceneUid;
    }
    bool CanBeDuplicateSource(const CBaseObject* object) const override {
        return CanDuplicate(object) != 0;
    }
    std::string GetStoredSourceTitle() const override { return m_DuplicatedObjectName; }
    void SetSourceObjectId(int id) override { m_DuplicatedObjectId = id; }
    void RemapObjectId(int oldId, int newId) override;
    void OnReferencedObjectChanged(IScene* scene, CBaseObject* changed) override;
    void ScaleParameterValues(double factor, CPointD offset, SIZE newSize, SIZE oldSize) override;
    void ScaleTimings(int newValue, int oldValue) override;
    void ForgetFollowedObject() override { m_DuplicatedObjectId = -1; }

    // ---- audio ----------------------------------------------------------------------------------
    bool HasPlayableAudio() const override;
    int GetAudioTrack() const override { return 0; }
    IAudioReader* GetAudioReader() override { return &m_AudioReader; }
    qc::audio::CAudioReader& GetDuplicateAudioReader() { return m_AudioReader; }
    // The reader plays the source's sound at the duplicate's speed ratio.
    double GetPlaybackSpeed() const override { return GetSpeedRatio(); }
    double GetAudioSourceDuration() const override;
    // Play mode: a file emulator serves the private scene's sound to the audio reader.
    void CollectUsedFeatures(int reason, std::uint64_t* features, int skipPreparation) override;
    void ReloadChangedResources(int flags) override;
    bool HasFileEmulator() const { return m_Emulator != nullptr; }
    double GetAudioVolume() const override { return m_Settings.AudioVolume; }
    bool IsPlayingBackwards() const override { return m_Settings.PlayingBackwards != 0; }
    int GetLoopMode() const override { return m_Settings.LoopMode; }
    int GetAudioStretchMethod() const override { return m_Settings.UseAudioStretchMode; }
    int GetAudioStretchingMode() const override { return m_Settings.AudioStretchingMode; }
    int GetAudioStretchingAntialiasing() const override {
        return m_Settings.AudioStretchingAntialiasing;
    }

    // ---- property grid --------------------------------------------------------------------------
    void FillPropertyGrid(const GridRefreshContext& context) override;
    int OnPropertyChanged(PropertyChange& change) override;
    void ReleaseGridItems() override;
    struct GridRows {
        GridItemRef category, sourceType, sceneChoice, objectChoice, useAsContainer, fill, color,
            loopMode, backwards, speed, stretchMode, audioMode, antialiasing, volume, track,
            stretchImage, resizeMode;
    };
    const GridRows& GetGridRows() const { return m_Rows; }
    // The scenes the grid offers (those that pass the recursion check), in scene order.
    std::vector<qc::project::CScene*> OfferedScenes() const;

    // ---- state the other parts read -------------------------------------------------------------
    Settings& GetSettings() { return m_Settings; }
    const Settings& GetSettings() const { return m_Settings; }
    // The placeholder picture shown without a source.
    static const CBufferedImage* GetPlaceholderPicture();
    int GetSourceBuilds() const { return m_SourceBuilds; }

    // The grid's group-edit entry points; key names the setting ("Reframing", "LoopMode", ...).
    friend struct DuplicateGroupEdits;

private:
    void PlaceholderInto(const FixedRect& target);

    qc::audio::CAudioReader m_AudioReader;
    Settings m_Settings;
    std::int32_t m_DuplicatedObjectId = -1;
    std::string m_DuplicatedObjectName;
    std::shared_ptr<DuplicateSource> m_Source;
    bool m_CachedTimeValid = false;
    double m_CachedTime = 0;
    std::int32_t m_LocalFrame = -1;
    int m_SourceBuilds = 0;
    std::unique_ptr<qc::project::IProjectFileEmulator> m_Emulator;
    GridRows m_Rows;
};

// Whether the scene can be reached without meeting a scene already on the path; the path is
// restored on return.
bool CheckSceneRecursion(const CDuplicateObject* duplicate, qc::project::CScene* scene,
                         std::vector<qc::project::CScene*>& visited);

// The edit-group operations of the duplicate's settings: the value of a key taken from the synch
// source into the object and every member (refreshing each as its key asks), and the mixed-value
// mark of a key's row.
struct DuplicateEditRecord {
    bool* changed = nullptr;
    IObjectsContainer* container = nullptr;
    CBaseObject* shown = nullptr;
};
struct DuplicateGroupEdits {
    static void Apply(CDuplicateObject* object, IGridItem* item, const std::string& key,
                      const DuplicateEditRecord& record, const PropertyChangeNotice* notice);
    static void Mark(bool group, const CDuplicateObject* object, IGridItem* item,
                     const std::string& key);
    // The duration from the duplicated object's (source type 1 only); true when it changed.
    static bool RecomputeDuration(CDuplicateObject& object, const DuplicateEditRecord& record);
};
