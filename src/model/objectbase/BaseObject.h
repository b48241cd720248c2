#pragma once
// CBaseObject: everything that lives in a scene's object tree (canvas objects, layers, points,
// effects). It adds to the canvas entity its identity (class id, object id, kind flags), timing
// relative to its parent, blending, waveform and template settings, a relative rectangle, a parent
// link with its own children (layers, child objects, markers), its parameters and its own picture.
// Objects are shared through the intrusive count of the entity; lists and handles hold one
// reference each, the parent link none.
//
// Owns: its children, layers and markers (one reference each), its parameters, its base colour
// adjustments (CBaseEffectsParams, drawn by the effects layer through the drawer it installs), its
// own picture and the sub-pixel record of the prepared picture.
// Undo: an object records nothing itself; its container snapshots the scene, or the objects an
// edit names, before the edit (CObjectsContainer, ObjectsContainerUndo.cpp), and undo loads the
// snapshot back into fresh objects.
// Results: Load is forgiving (true, skipping what it cannot read); Save goes on after a failed
// child and reports false; "Counted" operations return one reference the caller releases; a
// changed setting drops the cached pictures of the object, the siblings after it and its
// ancestors, and drawing never recomputes a picture.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "base/objectkinds/ObjectKinds.h"
#include "base/tables/EmptyEditGroup.h"
#include "base/threads/BaseThread.h"
#include "model/entities/DiagramEntity.h"
#include "model/objectbase/BaseEffectsParams.h"
#include "model/objectbase/LayersCollection.h"
#include "model/objectbase/ModelInterfaces.h"
#include "model/objectbase/StoreContext.h"
#include "model/objectbase/SubPixelEffect.h"
#include "model/params/BaseParameter.h"
#include "model/params/ParamDeclaration.h"
#include "pixel/image/BufferedImage.h"

using qc::pixel::CBufferedImage;

// One parameter made and presented as a declaration row says, under the given key (the member of
// a numbered group instantiates one row per group).
std::unique_ptr<CBaseParameter> MakeDeclaredParameter(const qc::params::ParamDeclaration& row,
                                                      CBaseParameter* parent,
                                                      const std::string& key);

class CBaseObject;
class CFileDesc;
class CParameterEnum;
struct ObjectGridItems;
struct PropertyChange;
struct BlurBackgroundBlock;
namespace qc::keyed {
class Field;
}
// The object base section of an object's storage.
extern const FMTID FMTID_BaseObject; // {A1304A19-A3F5-4FE3-9881-79154D3CA233}
using ObjectRef = MyMem::TRefPtr<CBaseObject>;
using LayerRef = MyMem::TRefPtr<CLayerObject>;

// Kind flags (the 64-bit word of each object).
enum ObjectKindFlag : std::uint64_t {
    kObjCanvas = 0x1,
    kObjHoldsChildren = 0x2,
    kObjAcceptsEffects = 0x4,
    kObjMovableWhileActive = 0x8,
    kObjPoint = 0x10,
    kObjRectangle = 0x20,
    kObjAcceptsTransforms = 0x40,
    kObjEffect = 0x400,
    kObjFilterOnParent = 0x1000,
    kObjAudioEffect = 0x2000,
    kObjMotion = 0x4000,
    kObjTransform = 0x10000,
    kObjVideo = 0x20000,
    kObjAudioVisualisation = 0x40000,
    kObjSourceEffect = 0x100000,
    kObjPointMotion = 0x400000,
    kObjGroupable = 0x8000000,
    kObjTracking = 0x10000000,
    kObjServicePoint = 0x20000000,
    kObjPathBound = 0x80000000ull,
    kObjDrawable = 0x100000000ull,
    kObjBaseDefault = 0x8000025,
};

// Class ids the object base and the layers look at.
enum : int {
    kClassBaseObject = 0,
    kClassSprite = 1,
    kClassDuplicate = 2,
    kClassFreeShape = 13,
    kClassAudio = 32,
    kClassVideo = 33,
    kClassRichText = 36,
    kClassSubtitle = 37,
    kClassPolyline = 41,
    kClassLayer = 100,
    kClassControlPoint = 101,
    kClassTrackingPoint = 102,
    kClassBaseEffect = 1000,
    kClassMoveEffectEx = 1002,
    kClassMovePointEffect = 1003,
    kClassMoveMapEffect = 1004,
    kClassColorTwist = 1124,
    kClassLutEffect2 = 1126,
    kClassColorGrading = 1128,
    kClassAudioFadeIn = 2001,
    kClassAudioFadeOut = 2002,
};

// The program-wide layers switch: on for the life of the program (tests turn it off to reach the
// paths without layers).
bool IsLayersMode();
void SetLayersMode(bool on);

// The ranges an object's stored start and length (frames) and its blending opacity (tenths of a
// percent) are brought into as they are read, before any arithmetic: starts and lengths within a
// day at 120 frames per second either way, so a start plus a length never overflows.
constexpr std::int32_t kMaxStoredObjectFrames = 24 * 3600 * 120;
constexpr std::int32_t kMaxStoredOpacity = 1000;

// The six blending values, in their stored order.
struct BlendingSettings {
    std::int32_t Mode = 102;
    std::int32_t MaskingMode = 0;
    std::int32_t InpaintMode = 0;
    std::int32_t AlfaMasking = 1;
    std::int32_t InvertMask = 0;
    std::int32_t Opacity = 1000;
    friend bool operator==(const BlendingSettings&, const BlendingSettings&) = default;
};

// The six waveform display values (with the older size step).
struct WaveformSettings {
    std::int32_t Show = 0;
    std::int32_t Power = 1;
    std::int32_t Mode = 0;
    std::int32_t Size = 1;
    std::int32_t Fixed = 1;
    std::int32_t Height = 250;
    friend bool operator==(const WaveformSettings&, const WaveformSettings&) = default;
};

// The picture a drawing stage hands on: image, position and size in 1/4096 pixel, flag word (bit
// value 4: changed).
struct PreparedPicture {
    CBufferedImage* Image = nullptr;
    std::int32_t X = 0, Y = 0;
    std::int32_t Width = 0, Height = 0;
    std::uint32_t Flags = 0;
};

// The mix block of drawable objects (the object base has none).
struct MixSettings {
    std::int32_t LeftMix = 0;
    std::int32_t RightMix = 0;
    std::string LeftName;
    std::string RightName;
    TransitionRef LeftTransition;
    TransitionRef RightTransition;
    TransitionRef NeighbourTransition;
    std::uint32_t FlagsMix = 0; // bit 1: audio fade-in, bit 2: audio fade-out
    ObjectRef TempFadeIn;
    ObjectRef TempFadeOut;
};

// A rectangle in 1/4096 pixel.
struct FixedRect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const FixedRect&, const FixedRect&) = default;
};

// The mix neighbours of an object on its layer (objects with a mix block only): the objects
// overlapping its start and its end, and the nearest ones before and after that do not overlap.
struct MixNeighbours {
    CBaseObject* Previous = nullptr;
    CBaseObject* Next = nullptr;
    CBaseObject* PreviousNearest = nullptr;
    CBaseObject* NextNearest = nullptr;
};

// A picture rectangle: position and size in 1/4096 pixel.
struct ImageRect {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const ImageRect&, const ImageRect&) = default;
};

// The four offsets that control points and point-movement effects keep of their own, in pixels
// and in fractions of the parent's width (left, right) and height (top, bottom).
struct OwnOffsets {
    std::array<double, 4> Pixels{};
    std::array<double, 4> Fractions{};
};

// Where PlaceOnLayer put the object, or the object that occupied the span.
struct PlaceOnLayerResult {
    bool Found = false;
    MyMem::TRefPtr<CBaseObject> Occupant;
};

// A value handed to SetProperty.
using PropertyValue = std::variant<std::monostate, std::int32_t, double, std::string>;
// The whole number a value set from outside gives: an integer as it is, a double truncated and
// kept inside ±2e9 (NaN and infinities 0), anything else 0.
std::int32_t PropertyInteger(const PropertyValue& value);

// Computes an object's waveform into its cache at once; the audio layer installs it. False when
// the waveform could not be computed.
using WaveformComputer = bool (*)(IWaveformCache& cache, CBaseObject* object);
void SetWaveformComputer(WaveformComputer computer);

// Where the editor puts an effect its command adds: over the whole object, or as a fade at its
// start or end; None for a class the editor's commands do not add.
enum class EffectPlacement : std::uint8_t { None, Whole, Start, End };

// A class as its objects, the object factory and the kind table know it, declared once beside the
// class (`kClass`): the class id, the kind flags its objects set and clear, its class name, its
// kind (name, command, name string, icon, colours, place in the table) and the editor's placement
// of a new one. Its constructor applies it (CBaseObject::InitClass) and its registration records
// it (CObjectFactory::Register<T>). A class the kind table leaves out says so (noKind).
struct ObjectClass {
    int id = 0;
    std::uint64_t setFlags = 0;
    std::uint64_t clearFlags = 0;
    const char* name = nullptr;
    qc::base::ObjectKindFacts kind{};
    EffectPlacement placement = EffectPlacement::None;
    bool noKind = false;
};

// The plain object's declaration.
extern const ObjectClass kBaseObjectClass;

class CBaseObject : public CDiagramEntity {
public:
    CBaseObject();
    ~CBaseObject() override;

    // ---- class and copies ----------------------------------------------------------------------
    const char* GetRuntimeClassName() const override { return "CBaseObject"; }
    bool IsKindOf(std::string_view className) const override;
    // A new object of the same class (count 1, owned by the caller) with this one copied in.
    CBaseObject* Clone(int flags) override;
    // flags 0: everything with the children; 1: everything but the children; 4: the settings only;
    // 8: adds the LUT slot; other values: the object id and the waveform block.
    void Copy(const CDiagramEntity* source, int flags) override;
    void CloneInto(ObjectRef* out, int flags);

    // Stored form: the object's storage with its sections and the sub-storages of its layers,
    // children, markers and parameters. A derived class writes its own section first and then
    // calls the base Save; its Load calls the base Load first. Load always returns true.
    bool Load(CStorageReader& storage) final { return Load(storage, nullptr); }
    bool Save(CStorageWriter& writer) final { return Save(writer, nullptr); }
    virtual bool Load(CStorageReader& storage, CLoadContext* context);
    virtual bool Save(CStorageWriter& writer, CSaveContext* context);
    // The class id stored beside the object in its owner's section.
    virtual int GetStoredClassId() const { return GetClassId(); }

    // ---- identity and kind ---------------------------------------------------------------------
    int GetClassId() const override { return m_ClassId; }
    bool IsClassId(int id) const { return m_ClassId == id; }
    bool IsClassIdInList(std::span<const int> ids) const;
    int GetObjectId() const override { return m_ObjectId; }
    bool IsObjectId(int id) const { return m_ObjectId == id; }
    void SetObjectId(int id) { m_ObjectId = id; }
    int GetLoadedId() const { return m_LoadedId; }
    void SetLoadedId(int id) { m_LoadedId = id; }
    // After loading: a stored video id in the parameter becomes the current id of the object of
    // this object's level that had it in the file.
    void RemapSyncVideoId(CParameterEnum* syncVideo);
    const std::string& GetHostName() const { return m_HostName; }
    void SetHostName(const std::string& name) { m_HostName = name; }

    std::uint64_t GetKindFlags() const { return m_KindFlags; }
    bool HasKindFlags(std::uint64_t bits) const override { return (m_KindFlags & bits) != 0; }
    bool HasKindFlag(std::uint64_t bits) const { return (m_KindFlags & bits) != 0; }
    bool HasAllKindFlags(std::uint64_t bits) const { return (m_KindFlags & bits) == bits; }
    void AddKindFlags(std::uint64_t bits) { m_KindFlags |= bits; }
    void ClearKindFlags(std::uint64_t bits) { m_KindFlags &= ~bits; }
    void SetKindFlags(std::uint64_t bits, std::uint64_t clear) {
        m_KindFlags = bits | (m_KindFlags & ~clear);
    }
    // "type: name" for the logs.
    std::string GetTypeAndName() const;

    // ---- tree -----------------------------------------------------------------------------------
    CBaseObject* GetParentObject() const { return m_ParentObject; }
    CDiagramEntity* GetParentEntity() const override { return m_ParentObject; }
    void SetParentObject(CBaseObject* parent) { m_ParentObject = parent; }
    CLayersCollection& GetChildren() { return m_Children; }
    const CLayersCollection& GetChildren() const { return m_Children; }
    // Appends a child or a layer: the list takes a reference of its own and the parent is set.
    void AddChild(CBaseObject* child);
    void AddLayer(CLayerObject* layer);
    // Takes a child off the list, releasing the list's reference; false when it is not there.
    bool RemoveChild(CBaseObject* child);
    void AddMarker(MarkerRef marker) { m_Children.GetMarkers().push_back(std::move(marker)); }

    // The collection that holds this object: the parent's, else the container's top level.
    CLayersCollection* GetOwnerList() const;
    // The layer that lists this object (cached), with a reference for the caller.
    LayerRef GetLayerObject();
    void DropLayerCache();
    bool IsDescendantOf(const CBaseObject* object) const;
    // The other objects the property grid edits together with this one (not owned): the shared
    // empty group unless the grid sets a list; none given points the object back at that group.
    const std::vector<CBaseObject*>& GetEditGroup() const { return *m_EditGroup; }
    void SetEditGroup(const std::vector<CBaseObject*>* group) {
        m_EditGroup = group ? group : &qc::tables::EmptyEditGroup();
    }
    bool HasActiveChild(bool recursive) const;

    // The accessors up the chain: null as soon as a link is missing.
    IObjectsContainer* GetContainer() const;
    IScene* GetScene() const;
    IProject* GetProject() const;
    // The canvas editor of the container and the editor window record it belongs to.
    IObjectEditor* GetEditor() const;
    IEditorFrame* GetEditorFrame() const;
    std::shared_ptr<IResourceLibrary> GetResourceLibrary() const;
    CBaseEffectsParams* GetBaseEffectsParams() const { return m_BaseEffectsParams.get(); }
    // The object's base colour parameters, or a shared default record.
    const CBaseEffectsParams& GetBaseEffectsParamsOrDefault() const;

    // ---- settings
    // ----------------------------------------------------------------------------------
    const BlendingSettings& GetOwnBlending() const { return m_Blending; }
    void SetOwnBlending(const BlendingSettings& b) { m_Blending = b; }
    int GetBlendingMode() const { return m_Blending.Mode; }
    void SetBlendingMode(int mode) { m_Blending.Mode = mode; }
    // Mode 102 takes the six values of the object's layer.
    BlendingSettings GetBlendingSettings();
    const WaveformSettings& GetWaveform() const { return m_Waveform; }
    WaveformSettings& GetWaveform() { return m_Waveform; }
    const std::string& GetFilterUID() const { return m_FilterUID; }
    const std::string& GetStyleUID() const { return m_StyleUID; }
    const std::string& GetEffectUID() const { return m_EffectUID; }
    int GetEffectDuration() const { return m_EffectDuration; }
    void SetTemplateIds(const std::string& filter, const std::string& style,
                        const std::string& effect, int effectDuration);
    const std::string& GetPresetUID() const { return m_PresetUID; }
    void SetPresetUID(const std::string& uid) { m_PresetUID = uid; }
    int GetCreationSource() const { return m_CreationSource; }
    void SetCreationSource(int source) { m_CreationSource = source; }
    CRectD GetRelativeRect() const { return m_RelativeRect; }
    void SetRelativeRect(double left, double top, double right, double bottom) {
        m_RelativeRect = {left, top, right, bottom};
    }
    // ("CreatingLinkToCreating", "RemovingLinkToCreating").
    std::pair<int, int> GetCreationLinks() const { return {m_CreatingLink, m_RemovingLink}; }
    std::pair<int, int> GetTimeLinking() const { return GetCreationLinks(); }
    void SetCreationLinks(int creating, int removing) {
        m_CreatingLink = creating;
        m_RemovingLink = removing;
    }
    bool GetNotifications() const { return m_Notifications != 0; }
    bool IsActive() const { return m_Active != 0; }
    void SetActive(bool active) { m_Active = active ? 1 : 0; }
    std::uint8_t GetVisibilityState() const { return m_VisibilityState; }
    void SetVisibilityState(std::uint8_t state) { m_VisibilityState = state; }
    bool IsShownAtCursorFlag() const { return m_ShownAtCursor != 0; }
    void SetCacheSwitch(bool on) { m_CacheSwitch = on ? 1 : 0; }
    // While off, preparation skips the filter children.
    void SetFilterChainSwitch(bool on) { m_FilterChainSwitch = on ? 1 : 0; }
    bool GetCacheSwitch() const { return m_CacheSwitch != 0; }
    // The container's removal markers (the second also set by the timeline while a block is low).
    std::array<std::uint8_t, 2>& GetRemovalMarkers() { return m_RemovalMarkers; }

    // ---- resource slots ------------------------------------------------------------------------
    virtual int GetResourceCount() const { return 1; }
    virtual ResourceRef GetResource(int index) const;
    // The last slot takes a LUT (or null); false for other slots and for resources of other kinds
    // (which clear the LUT first).
    virtual bool SetResource(int index, const ResourceRef& resource);
    // SetResource for every slot of the list; true when all succeeded.
    bool SetResourceInSlots(const std::vector<int>* slots, const ResourceRef& resource);
    // True when a slot holds exactly that resource; with searchChildren also a child's slot.
    bool HasResource(const IResource* resource, bool searchChildren) const;
    // Moves the object (children and layers too) into a container; unless keepResources, its
    // resources come from (or go into) the project's library.
    void SetContainerRecursive(CDiagramEntityContainer* container, bool keepResources,
                               bool markCopies);
    std::vector<int> FindResourceUses(const IResource* resource) const;
    void CollectResources(std::vector<ResourceRef>* list, bool recursive) const;
    bool HasResources() const;

    // ---- time (frames)
    // ---------------------------------------------------------------------------
    int GetStartTime() const { return m_StartTime; }
    int GetDuration() const { return m_Duration; }
    // The frames over which key positions 0 to 1 are spread: the length in frames less one (at
    // least 1), or the whole length for audio effects.
    int GetKeyFrameSpan() const {
        if (HasKindFlag(kObjAudioEffect))
            return m_Duration;
        return m_Duration - 1 > 1 ? m_Duration - 1 : 1;
    }
    int GetKeySteps() const { return GetKeyFrameSpan(); }
    // start + duration, in 64 bits so that stored extremes do not wrap.
    std::int64_t GetEndTime() const { return std::int64_t(m_StartTime) + m_Duration; }
    int GetRecordedEnd() const { return m_RecordedEnd; }
    void SetRecordedEnd(int end) { m_RecordedEnd = end; }
    // Stores start and duration; with stretchKeys the key points follow the new duration. The
    // timing setters emit the start- and duration-changed signals for objects with an id.
    void SetStartAndDuration(int start, int duration, bool stretchKeys = true);
    // Neither stretches keys nor re-times a trajectory child.
    void SetStartAndDurationQuiet(int start, int duration);
    void SetStartTime(int start);
    void SetStartTimeThunk(int start) { SetStartTime(start); }
    void SetDurationSimple(int duration, bool stretchKeys = true);
    // With stretchKeys the key points follow and, unless keepChildren, the children on the layers
    // are re-timed; notify lets a trajectory child rescale its path timing.
    void SetDuration(int duration, bool stretchKeys, bool keepChildren, bool notify);
    // The duration a media object wants when its source length changed, kept inside the room its
    // mixes and neighbours leave.
    void SetDurationKeepingMixes(int duration, bool stretchKeys);
    // The selection operations change the value to what this object finally got.
    void ApplyDurationToSelection(const std::vector<CBaseObject*>& selection,
                                  std::vector<CBaseObject*>* done, int* duration);
    void ApplyStartToSelection(const std::vector<CBaseObject*>& selection,
                               std::vector<CBaseObject*>* done, int* start);
    // Places the object at the start (useDuration) or the end of its parent on its layer.
    void PlaceOnLayer(PlaceOnLayerResult* result, const CBaseObject* reference, bool useDuration,
                      bool relativeToReference);
    // (start, end) on the scene time line; the end is cut at the parent's end.
    std::pair<std::int64_t, std::int64_t> GetGlobalTimeSpan() const;
    // The mix neighbours on the object's layer; true when any was found.
    bool FindMixNeighbours(MixNeighbours* out) const;
    std::int64_t GetAbsoluteStartTime() const;
    // start + duration, never past the parent's absolute end.
    std::int64_t GetAbsoluteEndTime(std::int64_t absoluteStart) const;
    // The container's time minus the absolute start; false (and 0) without a container.
    bool GetLocalCursorTime(int* time) const;
    int GetContentDuration() const;
    int GetEarliestChildStart() const;
    int GetParentDuration() const;
    int GetKeyDuration() const;
    bool OverlapsTimeRange(std::int64_t from, std::int64_t to) const;
    bool IntersectsRange(std::int64_t a, std::int64_t b) const;
    bool IsVisible() const override;
    bool IsShownAtCursor() const override;
    bool HasMix() const { return GetLeftMix() + GetRightMix() > 0; }
    // Media speed and cut lists: the media objects override these.
    virtual double GetPlaybackSpeed() const { return 1.0; }
    // What an audio reader takes from the object that owns it (the media objects override these):
    // the source length in ms, "AudioVolume" in dB, "PlayingBackwards", "LoopMode" (3 repeats the
    // source to fill the object), "UseAudioStretchMode" (0 none, 1 tempo change, else rate change),
    // "AudioStretchingMode" (0 music, 1 voice) and "AudioStretchingAntialiasing".
    virtual double GetAudioSourceDuration() const { return 0.0; }
    virtual double GetAudioVolume() const { return 0.0; }
    virtual bool IsPlayingBackwards() const { return false; }
    virtual int GetLoopMode() const { return 1; }
    virtual int GetAudioStretchMethod() const { return 0; }
    virtual int GetAudioStretchingMode() const { return 0; }
    virtual int GetAudioStretchingAntialiasing() const { return 0; }
    // A copy made to analyse the source's audio (waveforms, peaks) takes the opened descriptor and
    // reads its first track at the default volume; the media objects override it.
    virtual void PrepareAudioAnalysisCopy(CFileDesc* /*fileDesc*/) {}
    // The rectangle the source picture fills (media objects fit it to the source and its crop).
    virtual CRectD GetSourcePictureRect() const { return GetRectF(); }
    virtual void SyncMediaCutLists() {}

    // ---- parameters --------------------------------------------------------------------------
    using ParameterList = std::vector<std::unique_ptr<CBaseParameter>>;
    ParameterList& GetParameters() { return m_Parameters; }
    const ParameterList& GetParameters() const { return m_Parameters; }
    CBaseParameter* InsertParameter(int index, std::unique_ptr<CBaseParameter> parameter);
    CBaseParameter* FindParameter(std::string_view key) const;
    CBaseParameter* GetPresetParameter() const { return m_PresetParameter; }
    void SetPresetParameter(CBaseParameter* p) { m_PresetParameter = p; }
    virtual bool CheckParameterType(const CBaseParameter* parameter) const;
    virtual bool IsAnimatedAt(int time) const;
    const std::vector<CBaseParameter*>& GetAnimatedParameters() const {
        return m_AnimatedParameters;
    }

    // ---- declared parameters (DeclaredParameters.cpp) ----------------------------------------
    // An object declares its parameters in constant tables (qc::params::ParamDeclaration, one row
    // each). The object base builds them, keeps the parameter of each row (found again by key
    // when a load or copy replaced one), evaluates a table at a time into the values struct its
    // rows bind, and reads the rows' older flat values from the table's legacy section
    // (CBaseEffect::LoadDeclaredLegacy). They are stored like every other parameter.
    using Declaration = std::span<const qc::params::ParamDeclaration>;
    // Builds the table's parameters at the end of the list in order. A row without a parent goes
    // under the table's first category, else under the object's last top-level category made
    // before. Returns the first parameter built.
    CBaseParameter* DeclareParameters(Declaration table, const FMTID* legacySection = nullptr);
    // The parameter a row of a declared table built (null for a row of no declared table, or
    // when a load dropped its parameter).
    CBaseParameter* Declared(const qc::params::ParamDeclaration& row) const;
    // The table's values at an object-local time (of the object's duration) in a struct of the
    // type its rows bind: every bound member set, the others as the struct makes them.
    template <class Values> Values EvaluateDeclared(Declaration table, int time) const {
        Values values{};
        EvaluateDeclaredInto(table, time, &values, qc::params::ValuesTag<Values>());
        return values;
    }
    void EvaluateDeclaredInto(Declaration table, int time, void* values, const void* tag) const;
    // A value set from outside by name: key 0 of the declared row that names it takes its
    // integer (PropertyInteger). True when a row names it.
    bool SetDeclaredProperty(const std::string& name, const PropertyValue& value);
    // The parameter that owns a row of the grid (its own row or a sub-row of its kind), from the
    // rows the last fill made; null for every other row.
    CBaseParameter* FindRowParameter(const IGridItem* item);

    // ---- property grid (BaseObjectGrid.cpp, BaseObjectGridChanges.cpp, ParameterEdits.cpp,
    // ObjectPresets.cpp) ------------------------------------------------------------------------
    // Builds the common part ("Common settings": type, name, blending, coordinates, times) and the
    // parameter items; with context.refresh only the parameter items show the cursor time.
    virtual void FillPropertyGrid(const GridRefreshContext& context);
    virtual void FillParameterItems(const GridRefreshContext& context);
    // The movement parent's path and, with a container, the object's position first; then the
    // coordinate items.
    void UpdateCoordinateItems(IObjectsContainer* container);
    // Reads one edit of the grid back into the object and every member of its edit group; non-zero
    // when the grid must be filled again.
    virtual int OnPropertyChanged(PropertyChange& change);
    // The parameter step of OnPropertyChanged.
    int ApplyParameterChange(PropertyChange& change);
    // The rows of the common part (kept until the next fill).
    ObjectGridItems& GetGridItems();
    // Caches of the object and of every member of its edit group.
    void InvalidateWithEditGroup();
    // The preset parameter: created for owner (mark: the object takes the presets kind bit).
    CBaseParameter* AddPresetParameter(CBaseParameter* owner, bool mark);
    void RebuildPresetItems();
    // Applies the preset now selected (previous: the value before the edit); true when applied.
    bool SetObjectPreset(int previous);
    // The key-framed kinds' grid edits (result: [0] refill, [1] value changed, [2] group/refresh).
    void ApplyGridEditComplexLong(CBaseParameter* parameter, PropertyChange& change,
                                  std::uint8_t result[3]);
    void ApplyGridEditComplexDouble(CBaseParameter* parameter, PropertyChange& change,
                                    std::uint8_t result[3]);
    void ApplyGridEditComplexColor(CBaseParameter* parameter, PropertyChange& change,
                                   std::uint8_t result[3]);
    void ApplyGridEditComplexBool(CBaseParameter* parameter, PropertyChange& change,
                                  std::uint8_t result[3]);

    // ---- colour grading ----------------------------------------------------------------------
    bool HasBuiltInColorGrading() const;
    bool SupportsColorGrading() const;

    // ---- entity operations the object base overrides ----------------------------------------
    int GetHitCodeInRect(POINT point, const RECT& rect,
                         const IDiagramEditor* editor) const override;
    EntityCursor GetCursor(int hitCode, int subIndex, const IDiagramEditor* editor) const override;
    // Maps canvas points back into the object (undoing parents, transforms and rotation).
    bool GetTransformedOutline(double zoom, CRectD* rect, std::vector<CPointD>* points,
                               int flag) override;
    // Points of the object (canvas units × zoom) onto the canvas: the base rotation about the
    // rectangle's centre, the shown geometric effects, then what the parents add after it.
    void TransformPoints(std::vector<CPointD>* points, double zoom) const;
    // The inverse: canvas points back into the object's own coordinates (× zoom).
    void UntransformPoints(std::vector<CPointD>* points, double zoom) const;
    // A child's point (canvas units × zoom at the child's zoom) through what this object adds
    // to its children on the canvas (its turn and the geometric effects after the child, then
    // its own parents'), relative to the origin.
    CPointD TransformChildPoint(const CBaseObject& child, CPointD point, CPointD origin) const;
    void SetRect(double left, double top, double right, double bottom) override;
    void SetRotateAngle(double degrees) override { SetRotateAngle(degrees, true); }
    void SetRotateAngle(double degrees, bool notify);
    double GetRotateAngle() const override;
    bool CanRotate() const override;
    void GetOutline(double zoom, const CRectD& rect, std::vector<CPointD>* points,
                    int midpoints) const override;
    CRectD GetSelectionMarkerRect(int hitCode, const RECT& rect, double zoom) const override;
    void SetZoom(double zoom) override;

    // ---- operations of the object base (harmless in the base) ----------------------------------
    virtual void AssignDefaultName();
    virtual const MixSettings* GetMixSettings() const { return nullptr; }
    virtual int GetLeftMix() const { return 0; }
    virtual int GetRightMix() const { return 0; }
    virtual void SetMix(std::optional<int> /*left*/, std::optional<int> /*right*/) {}
    // The references and names passed in are dropped by the base.
    virtual void SetMixTransitions(std::optional<TransitionRef> /*left*/,
                                   std::optional<TransitionRef> /*right*/,
                                   const std::string& /*leftName*/,
                                   const std::string& /*rightName*/) {}
    // Hands the mix-out transition on to the next object of a mix chain.
    virtual void CopyMixTransitionToNext(CBaseObject* next);
    virtual bool HasPlayableAudio() const { return false; }
    virtual int GetAudioTrack() const { return -1; }
    virtual IAudioReader* GetAudioReader() { return nullptr; }
    virtual IWaveformCache* GetWaveformCache() { return nullptr; }
    // Draws the object's extras over the canvas (context) in its rectangle at its zoom.
    virtual void PostDrawServiceInRect(void* /*context*/, const CRectD& /*rect*/) {}
    // Draws the prepared picture into the frame (shown canvas objects only) and, while the
    // container edits, the object's effects after it.
    virtual void DrawToCanvas(CBufferedImage* target, CBufferedImage* clip, POINT clipPosition);
    // Draws the prepared picture into the frame by the effective blending settings; the base
    // ignores the rectangle (the scaled rectangle in 1/4096 pixel).
    virtual void DrawObjectInRect(CBufferedImage* frame, const FixedRect& rect,
                                  CBufferedImage* clip, POINT clipPosition);
    // Whether DrawToCanvas on the prepared object overwrites every pixel of the frame with an
    // opaque copy of its picture, whatever the frame held (the frame's fill may then be left
    // out). Classes that draw otherwise answer false.
    virtual bool CopiesOpaquelyOver(const CBufferedImage& frame);
    // Stage 1 of preparation after the object drew its own picture: the filter children, then
    // the record of where the picture lies.
    virtual void PrepareBufferedImage();
    // The stage of an object used as a filter of its parent: the base does nothing.
    virtual void ApplyFilter(CBufferedImage* /*clip*/, POINT /*clipPosition*/,
                             const PreparedPicture& /*input*/) {}
    virtual void PreparePreOwnBufferedImage() {}
    virtual void PreparePostOwnBufferedImage() {}
    virtual void InvalidateOwnImage() {}
    // Rendering caches: a change drops the picture, those of the following siblings (which
    // work on it) and those of the ancestors. Nothing while the cache switch is off.
    virtual void InvalidateCache(bool withChildren = false);
    virtual void InvalidateFollowingSiblings();
    // Hands the picture to the colour scopes (null: the object left the frame).
    virtual void SendToScopes(const CBufferedImage* picture);
    virtual void NotifyParentChanged() {}
    // Marks the picture out of date up to the scene (through the parent).
    virtual void InvalidateFromHere();
    virtual void ReleaseCaches();
    virtual void ReleaseSourceMemory(bool recursive);
    virtual void ReleaseFrameState() {}
    virtual void PrepareForPlayback(int mode, bool recursive);
    // Leaving play mode: LUTs changed meanwhile are taken again and the whole parameter list is
    // active once more.
    virtual void ReloadChangedResources(int flags);
    // The property grid was emptied: every parameter forgets its row. Classes with rows of their
    // own override it and call the base.
    virtual void ReleaseGridItems();
    // Play mode: ORs the features the object needs for playback of this type into the word.
    virtual void CollectUsedFeatures(int /*type*/, std::uint64_t* /*features*/, int /*flags*/) {}
    // Video objects drop their frame cache and re-create their source reader.
    virtual void ResetVideoSource() {}
    // The media libraries start reading the project anew: objects drop what they keep between
    // frames (filters their instances, the old-film effect its scratches). Nothing by default.
    virtual void ResetRuntimeState() {}
    // Low-memory relief: media objects release their media file's buffers (code, flags).
    virtual void ReleaseMediaBuffers(int /*code*/, std::uint32_t /*flags*/) {}
    // The release flags a video object adds to those of low-memory relief.
    virtual std::uint32_t GetMediaReleaseFlags() const { return 0; }
    virtual void RefreshRenderResources() {}
    virtual IAudioReader* ReOpenSourceFile(std::uint8_t /*flags*/) { return nullptr; }
    virtual void ResetWaveformState();
    // Without the waveform worker: recomputes the shown waveform of a video or audio object, an
    // audio effect or a visualisation at once, and hides it when that fails.
    virtual void RefreshWaveform();
    void RefreshChildWaveforms();
    // Without the waveform worker the waveform is hidden until it is computed again.
    virtual void InvalidateWaveforms(int level);
    // The waveform of the object's root audio source.
    virtual void InvalidateRootWaveforms(int level);
    virtual bool HasOutline(const CBaseObject* /*reference*/, double /*zoom*/,
                            const CRectD& /*rect*/) const {
        return true;
    }
    // Bound ids (kind true: tracking points, false: paths).
    virtual std::vector<std::int32_t> GetSubSelection(bool /*kind*/) const { return {}; }
    virtual void SetSubSelection(const std::vector<std::int32_t>& /*ids*/, bool /*kind*/) {}
    virtual bool RebuildPath(int /*mode*/ = 0) { return false; }
    virtual void RelinkPathPoints() {}
    // What the canvas window tells the children of an object it moves or resizes; effects that
    // keep a centre of their own (rotate and zoom effects) follow. Nothing by default.
    // Before a move: the parent's rectangle as it is now.
    virtual void PrepareParentMove(const CRectD& /*parentRect*/) {}
    // The parent's left/top now stands there (the move started by PrepareParentMove).
    virtual void ParentMovedTo(double /*left*/, double /*top*/) {}
    // The parent moved by (dx, dy).
    virtual void ParentMovedBy(double /*dx*/, double /*dy*/) {}
    // The parent is about to be resized: the centre is placed again.
    virtual void RecenterOnParent() {}
    // The parent was resized.
    virtual void UpdateKeysAfterParentResize() {}
    // The rectangle as doubles, a width or height below 1e-7 widened to 1/32.
    virtual CRectD GetDrawRect() const;
    // Sets "CompositionMode"; the value is consumed in every case.
    virtual void SetProperty(const std::string& name, PropertyValue& value);
    // The cutting-and-splitting editor; fromMenu: run from the canvas menu (the media objects then
    // record the accepted edit as an undo step or mark the scene modified).
    virtual bool ShowCutAndSplitWizard(bool /*fromMenu*/) { return false; }
    virtual bool ShowCroppingEditor() { return false; }
    virtual bool ResetCropping() { return false; }
    virtual bool AutoCrop() { return false; }
    virtual bool FitWidthToSourceAspect() { return false; }
    virtual bool FitHeightToSourceAspect() { return false; }
    virtual void SetOriginalSize() {}
    // 1 CPU, 2 OpenGL.
    virtual int GetProcessingMode() const;
    // Creates a parameter that a variable parameter lists (by the variable's key, the entry's
    // category key and parameter name); the base creates none.
    virtual std::unique_ptr<CBaseParameter>
    CreateDynamicParameter(const std::string& /*variableKey*/, const std::string& /*categoryKey*/,
                           const std::string& /*name*/) {
        return nullptr;
    }
    // Duplicates (class 2) name their source by title in the file and take its id after a load.
    virtual std::string GetStoredSourceTitle() const { return {}; }
    virtual void SetSourceObjectId(int /*id*/) {}
    virtual void OnReferencedObjectChanged(IScene* /*scene*/, CBaseObject* /*changed*/) {}
    virtual void ScaleTimings(int /*newValue*/, int /*oldValue*/) {}
    // Sets or clears the shown-at-cursor flag; leaving the cursor releases the caches once.
    virtual bool UpdateShownAtCursor();

    // ---- parameter maintenance (ParameterMaintenance.cpp) ---------------------------------------
    // Switches the other parameters of the same value type to the mode (-1: only refreshes them)
    // and tells the timeline that the parameter changed.
    virtual void SyncSameTypeParameters(CBaseParameter* parameter, int mode, int unused = 0);
    // Moves every reference to the old id (the owner's layer lists, the object-reference
    // parameters of the container's other objects) to the new one.
    virtual void RemapObjectId(int oldId, int newId);
    // Scales the position-like parameters after the reference frame was resized.
    virtual void ScaleParameterValues(double factor, CPointD offset, SIZE newSize, SIZE oldSize);
    // Sets a key-framed bool or colour at the local cursor; false when it already had the value.
    bool SetKeyedBoolAtCursor(CBaseParameter* parameter, bool value);
    bool SetKeyedColorAtCursor(CBaseParameter* parameter, std::uint32_t color);

    // ---- canvas geometry -----------------------------------------------------------------------

    // The outline and handles over the image (whose origin is subtracted).
    virtual void DrawSelectionFrame(CBufferedImage& image, const RECT& rect) const;
    // The frame around an object whose contents are edited in place: the selection outline
    // without handles.
    void DrawEditFrame(CBufferedImage& image, const RECT& rect) const;
    // What the canvas frame shows of a selected object: its selection frame, unless the object
    // draws its own markers (an edited text shows its edit frame).
    using CDiagramEntity::DrawSelectionMarkers;
    virtual void DrawSelectionMarkers(CBufferedImage& image, const RECT& rect) const {
        DrawSelectionFrame(image, rect);
    }
    // What the selection frame shows: its outline, and the hit codes of its handles (all eight;
    // grouped and frozen objects get none whatever is asked).
    struct SelectionFrameParts {
        bool outline = true;
        std::vector<int> handles{HitTopLeft, HitTop,         HitTopRight, HitBottomLeft,
                                 HitBottom,  HitBottomRight, HitRight,    HitLeft};
    };
    virtual SelectionFrameParts GetSelectionFrameParts() const { return {}; }
    // Draws the parts of the frame that are asked for.
    void DrawFrameParts(CBufferedImage& image, const RECT& rect,
                        const SelectionFrameParts& parts) const;
    void ApplyRelativeRects(bool effectsOnly, bool recursive);
    // Recomputes the relative rectangle of the child (every child when null) from its rectangle.
    void UpdateMotionLinks(CBaseObject* child);
    void SetRelativeRectFromRect(const CRectD& rect) {
        SetRelativeRect(rect.left, rect.top, rect.right, rect.bottom);
    }
    void FitToParent();
    void UpdatePositionAtTime();
    void UpdateParentMotion(IObjectsContainer* container);
    // The prepared picture's rectangle; withRotation gives the bounding box of it rotated by the
    // base rotate angle.
    ImageRect GetImageRect(bool withRotation) const;
    // Replaces the rectangle by the bounding box of the picture rotated by angle (hundredths of a
    // degree) about the object's centre.
    bool GetRotatedImageRect(int angle, ImageRect* rect) const;
    void StepVisibility(bool parentShown);
    void PostDrawService(void* context);
    void SetScopeSource(bool source) { m_ScopeSource = source ? 1 : 0; }
    bool IsScopeSource() const { return m_ScopeSource != 0; }
    int GetIndexInParent() const;
    // The last object up the parent chain before stop (or the top).
    CBaseObject* GetAncestorBelow(const CBaseObject* stop);
    bool ContainsDescendant(const CBaseObject* object) const;

    // ---- hooks of later object kinds (harmless in the base) -------------------------------------
    // Writes the current geometry into the coordinate items of the property grid.
    virtual void UpdateCoordinateItems();
    // Image and video objects: their own blurred-background settings (null: none).
    virtual const BlurBackgroundBlock* GetBlurBackgroundBlock() const { return nullptr; }
    // A text object whose text is edited on the canvas has no outline and no rotated picture.
    virtual bool IsTextEditedInPlace() const { return false; }
    // Free shapes and polylines: one of their two editing fields is set.
    virtual bool HasShapeEditingState() const { return false; }
    // Free shapes and polylines: the point-editing state the canvas sets to 1 while one of their
    // control points moves and puts back after it; the pending point (-1 none, -2 and -3 the
    // closing markers, else a point's object id) with its second field; and the rebuild around
    // a moved control point. Nothing in the base.
    virtual int GetPointEditingState() const { return 0; }
    virtual void SetPointEditingState(int /*state*/) {}
    virtual int GetPendingPoint() const { return -1; }
    virtual void SetPendingPoint(int /*point*/) {}
    virtual void ClearSecondPendingPoint() {}
    virtual void RebuildAroundPoint(CBaseObject* /*point*/) {}
    // Where a control point drawn into the shape goes: the id of the point it follows (-1: the
    // end).
    virtual int GetNewPointPosition() const { return -1; }
    // Free shapes and polylines: the four corner points a new shape starts with.
    virtual void AddDefaultPoints() {}
    // Free shapes and polylines rebuild the curves of their control points (false here).
    virtual bool RefreshCurves() { return false; }
    // Control points and point-movement effects: their own offsets.
    virtual OwnOffsets* GetOwnOffsets() { return nullptr; }
    // Point-movement and movement-map effects: the rectangle of their points.
    virtual CRectD GetMotionPointRect() const { return GetRectF(); }
    // A trajectory rescales its path timing after its owner's duration changed.
    virtual void RescalePathTiming(int /*oldDuration*/, int /*newDuration*/) {}
    // Visualisations and duplicates forget the object they follow.
    virtual void ForgetFollowedObject() {}
    // Media facts: source duration in milliseconds and the trim offsets.
    virtual double GetSourceDurationMs(bool /*lessDeleteZones*/) const { return 0; }
    virtual std::pair<int, int> GetOwnCutOffsets() const { return {0, 0}; }
    virtual void SetOwnCutOffsets(int /*start*/, int /*end*/) {}
    // The cut offsets of video, audio and visualisation objects (0 for others).
    static int GetCutOffsets(const CBaseObject* object);
    static int GetCutROffsets(const CBaseObject* object);
    static void SetCutOffsets(CBaseObject* object, int start, int end);

    // ---- outline, handles and motion bounds ----------------------------------------------------
    void GetOutlinePath(const CBaseObject* reference, double zoom, const CRectD& rect,
                        std::vector<CPointD>* points, bool midpoints) const;
    bool HasActiveTransform() const;
    bool HasTransformingAncestor() const;
    void ApplyParentTransforms(const CBaseObject* child, double zoom, const CRectD& rect,
                               std::vector<CPointD>* points, bool midpoints, bool recurse) const;
    static void RotatePoints(double angle, double cx, double cy, std::vector<CPointD>* points);
    static bool GetPolygonBounds(const std::vector<CPointD>& points, CRectD* rect);
    FixedRect GetScaledRectFixed(double factor) const;
    bool GetCenterAlongPath(std::int64_t time, CPointD* center) const;
    bool GetBoundsWithMotion(std::int64_t time, CRectD* rect) const;
    // 0 no position, 1 final, 2 set but refinable by the movement points.
    int GetMapPosition(std::int64_t time, const CBaseObject* effect, double* x, double* y) const;
    // Position along a trajectory effect's points and maps.
    bool GetPathPositionAtFrame(const CBaseObject* trajectory, int frame, double* x,
                                double* y) const;
    bool GetPathPositionAtTime(const CBaseObject* trajectory, double time, double* x,
                               double* y) const;

    // ---- rendering stages (ObjectRendering.cpp)
    // -------------------------------------------------- Stage 2: each filter child in turn works
    // on the picture the one before produced.
    void PrepareBufferedImage2(PreparedPicture* record);
    void InvalidateEffectCaches();
    // This object and every object of its edit group: caches, following siblings, parent.
    void InvalidateWithLinked();
    // Drops the caches when the object changes at the time or just became hidden.
    void UpdateRedrawState(int time);
    CSubPixelEffect& GetSubpixelFilter() { return m_SubpixelFilter; }
    const CSubPixelEffect& GetSubpixelFilter() const { return m_SubpixelFilter; }

    // ---- what frame preparation asks of later object kinds (harmless in the base) --------------
    // Sprites: children composed into the sprite (first) and children drawn directly while the
    // sprite holds the active object (second, when clear).
    virtual std::pair<bool, bool> GetSpriteDrawSwitches() const { return {false, false}; }
    // Duplicates: the id of the object they show (-1 none), their "SourceType", and whether an
    // object can be their source.
    virtual int GetSourceObjectId() const { return -1; }
    virtual int GetDuplicateSourceType() const { return 0; }
    // Duplicates: show the scene of that "SceneUID" (source type 2); others ignore it.
    virtual void SetDuplicatedScene(const std::string& /*sceneUid*/) {}
    virtual bool CanBeDuplicateSource(const CBaseObject* /*object*/) const { return true; }
    // Image objects: the source reader they share with others (null: none).
    virtual const void* GetSourceReaderKey() const { return nullptr; }

    // ---- frame preparation state ---------------------------------------------------------------
    CBufferedImage& GetBufferedImage() { return m_BufferedImage; }
    const PreparedPicture& GetPreparedPicture() const { return m_Prepared; }
    void SetPreparedPicture(const PreparedPicture& p) { m_Prepared = p; }
    std::uint32_t GetPictureFlags() const { return m_PictureFlags; }
    void SetPictureFlags(std::uint32_t flags) { m_PictureFlags = flags; }
    // The sub-pixel state's flag word.
    std::uint32_t GetSubPixelFlags() const { return m_SubpixelFilter.Flags; }
    void SetSubPixelFlags(std::uint32_t flags) { m_SubpixelFilter.Flags = flags; }
    int GetLastPreparedFrame() const { return m_LastPreparedFrame; }
    void SetLastPreparedFrame(int frame) { m_LastPreparedFrame = frame; }
    // Prepared, first stage done, second stage claimed.
    std::array<std::atomic<bool>, 3>& GetBusyFlags() { return m_Busy; }
    std::atomic<bool>& GetDirectDrawFlag() { return m_DirectDraw; }
    std::recursive_mutex& GetObjectLock() { return m_ObjectLock; }
    // The four events of frame preparation, made with the object: the first is signalled when the
    // first stage ends, the others when the second stage ends.
    std::array<qc::CAutoResetEvent, 4>& GetPreparationEvents() { return m_PreparationEvents; }

protected:
    // The drawable base builds its colour parameters.
    void SetBaseEffectsParams(std::unique_ptr<CBaseEffectsParams> params) {
        m_BaseEffectsParams = std::move(params);
    }
    void SetClassId(int id) { m_ClassId = id; }
    // Class id, type string from the kind table, kind flags.
    void InitClass(int classId, std::uint64_t setBits, std::uint64_t clearBits);
    void InitClass(const ObjectClass& c);
    // The container's unique name from the title, the class key and the type string.
    void AssignUniqueName(const std::string& classKey);

    struct DeclaredTable {
        Declaration rows;
        const FMTID* legacySection = nullptr;
        std::vector<CBaseParameter*> built; // by row
    };
    const std::vector<DeclaredTable>& DeclaredTables() const { return m_Declared; }

private:
    const DeclaredTable* FindDeclaredTable(const qc::params::ParamDeclaration* row) const;
    // Finds every declared row's parameter again by key (after a load or copy).
    void RebindDeclared();
    void RememberParameterRows();
    // Where the prepared picture lies against a frame: its offset from the frame's origin and
    // whether it falls between pixels.
    struct Placement {
        double ox = 0, oy = 0, dx = 0, dy = 0;
        bool fracX = false, fracY = false;
    };
    Placement PlacementIn(const CBufferedImage& frame) const;
    void CopyParameters(const CBaseObject& source, int flags);
    void LoadBaseSection(CStorageReader& storage, CPropertiesReader& section,
                         CLoadContext* context);
    void LoadParameters(CStorageReader& storage, CPropertiesReader& section);
    // The section's plain keys before and after the colour adjustments, in the order they are
    // written; the relative rectangle is the one given.
    std::vector<qc::keyed::Field> StoredHeadFields(CRectD& relative);
    std::vector<qc::keyed::Field> StoredTailFields();
    bool SaveChildren(CStorageWriter& writer, CPropertiesWriter& section, CSaveContext* context);
    void ReleaseChildren();

    std::int32_t m_ClassId = 0;
    std::int32_t m_ObjectId = -1;
    std::string m_HostName;
    std::int32_t m_LoadedId = -1;
    LayerRef m_LayerCache;
    CBaseObject* m_ParentObject = nullptr;
    CLayersCollection m_Children;
    std::array<std::uint8_t, 2> m_RemovalMarkers{0, 0};
    std::uint8_t m_ScopeSource = 0;
    std::uint8_t m_Notifications = 1;
    std::uint8_t m_CacheSwitch = 1;
    std::uint8_t m_FilterChainSwitch = 1;
    struct CopiedBlock {
        std::uint8_t a = 0;
        std::int32_t b = 0, c = 0;
        std::uint8_t d = 0;
        std::uint64_t e = 0;
        std::int32_t f = 0;
    } m_CopiedBlock;
    BlendingSettings m_Blending;
    WaveformSettings m_Waveform;
    std::string m_FilterUID, m_StyleUID, m_EffectUID, m_PresetUID;
    std::int32_t m_EffectDuration = -1;
    std::int32_t m_CreationSource = 0;
    CBufferedImage m_BufferedImage;
    PreparedPicture m_Prepared;
    std::int32_t m_LastPreparedFrame = -1;
    std::uint32_t m_PictureFlags = 4;
    std::atomic<bool> m_DirectDraw{false};
    std::array<std::atomic<bool>, 3> m_Busy{};
    std::recursive_mutex m_ObjectLock;
    std::array<qc::CAutoResetEvent, 4> m_PreparationEvents;
    CSubPixelEffect m_SubpixelFilter;
    std::uint8_t m_ShownAtCursor = 0;
    std::uint8_t m_VisibilityState = 6;
    std::uint64_t m_KindFlags = 0;
    std::uint8_t m_Active = 0;
    std::int32_t m_StartTime = 0;
    std::int32_t m_Duration = 0;
    std::int32_t m_RecordedEnd = 0;
    std::int32_t m_CreatingLink = 0;
    std::int32_t m_RemovingLink = 0;
    CRectD m_RelativeRect{0, 0, 1, 1};
    CBaseParameter* m_PresetParameter = nullptr;
    ParameterList m_Parameters;
    std::vector<DeclaredTable> m_Declared;
    // The rows the last grid fill made, each with its parameter's place in the list.
    std::unordered_map<const IGridItem*, std::size_t> m_RowParameters;
    std::vector<CBaseParameter*> m_AnimatedParameters;
    bool m_AnimatedListActive = false;
    std::unique_ptr<CBaseEffectsParams> m_BaseEffectsParams;
    const std::vector<CBaseObject*>* m_EditGroup = &qc::tables::EmptyEditGroup();
    std::unique_ptr<ObjectGridItems> m_GridItems;
};

// The source duration in milliseconds of a video, audio or visualisation object (0 for others).
double GetObjectSourceDuration(const CBaseObject* object, bool lessDeleteZones);
// The object with a reference added when it is a colour-twist (point-movement) effect, else null.
MyMem::TRefPtr<CBaseObject> AsColorTwistEffect(CBaseObject* object);
MyMem::TRefPtr<CBaseObject> AsMovePointEffect(CBaseObject* object);

// Bounding box, rounded outward, of the rectangle (origin and size in 1/4096 pixel) rotated by
// angle degrees about the centre; false when the result does not fit 32 bits or an input is not
// finite.
bool RotateRect(double angle, double centerX, double centerY, std::int32_t x, std::int32_t y,
                std::int32_t width, std::int32_t height, std::int32_t* outX, std::int32_t* outY,
                std::int32_t* outWidth, std::int32_t* outHeight);

// The class-id test on an entity pointer that may be null (false for null).
inline bool IsClassIdOf(const CDiagramEntity* entity, int id) {
    return entity && entity->GetClassId() == id;
}

// The entity when it is a duplicate object (class 2), else null.
CDiagramEntity* GetDuplicateObjectOf(CDiagramEntity* entity);
// The entity when it is a movement along a trajectory (class 1002), else null.
CDiagramEntity* GetMoveEffectExOf(CDiagramEntity* entity);
