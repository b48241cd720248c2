#pragma once
// Test doubles of the object tree, for the tests of this library and of the libraries above it: a
// scene container, scene, project and transition project, and small stand-ins for the classes of
// later libraries (drawable, tracking point, movement effects, audio effects) registered in the
// factory by RegisterTestObjectClasses. Never part of the program.

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "model/entities/DiagramEntityContainer.h"
#include "model/objectbase/BaseEffect.h"
#include "model/objectbase/DrawableObject.h"
#include "model/objectbase/LayerObject.h"
#include "model/objectbase/MovementPath.h"
#include "model/objectbase/ObjectFactory.h"

namespace qc::objtest {

constexpr int kTestDrawableClass = 9001;
constexpr int kTestSolidClass = 9002;

class CTestProject : public IProject {
public:
    int NextId = 1000;
    double FrameRate = 25;
    int GetNextObjectID() override { return ++NextId; }
    double GetFrameRate() const override { return FrameRate; }
    int GetWidth() const override { return 1920; }
    int GetHeight() const override { return 1080; }
    std::string InitedAppVersion;
    const std::string& GetInitedAppVersion() const override { return InitedAppVersion; }
    std::vector<std::pair<IScene*, CBaseObject*>> Notified;
    void NotifyDependentObjects(IScene* scene, CBaseObject* changed) override {
        Notified.emplace_back(scene, changed);
    }
};

class CTestScene : public IScene {
public:
    CTestProject Project;
    int Duration = 1000;
    int TemplateType = 0;
    IProject* GetProject() const override { return const_cast<CTestProject*>(&Project); }
    int GetDuration() const override { return Duration; }
    int GetTemplateType() const override { return TemplateType; }
};

// A scene container: holds one reference to each top-level object and each layer.
class CTestContainer : public CDiagramEntityContainer, public IObjectsContainer {
public:
    CTestScene Scene;
    CLayersCollection Top;
    int CurrentTime = 0;
    bool Tracking = false;
    bool UndoSnapshot = false;
    bool RestoringUndo = false;
    int ProcessingMode = 0;
    int ContainerMode = 0;
    CBaseObject* Active = nullptr;
    std::vector<const CBaseObject*> MixDetached;
    std::map<const CBaseObject*, bool> BlockSelection;
    int ArrangeCalls = 0, AccessRefreshes = 0;
    std::vector<CBaseObject*> AccessUpdates, PositionUpdates, RepaintedRows;
    std::map<std::string, int> NameCounters;

    ~CTestContainer() override {
        for (CBaseObject* o : Top.GetObjects())
            o->Release();
        for (CLayerObject* l : Top.GetLayers())
            l->Release();
    }

    // Sets the container link of an object and its sub-tree.
    void Bind(CBaseObject* o) {
        o->SetParentContainer(this);
        for (CBaseObject* c : o->GetChildren().GetObjects())
            Bind(c);
        for (CLayerObject* l : o->GetChildren().GetLayers())
            Bind(l);
    }
    CLayerObject* AddLayer(int id) {
        auto* layer = new CLayerObject();
        layer->SetObjectId(id);
        Bind(layer);
        Top.GetLayers().push_back(layer);
        return layer;
    }
    // Takes over the caller's reference; lists the object on the layer when one is given.
    CBaseObject* AddTop(CBaseObject* o, CLayerObject* layer = nullptr) {
        Bind(o);
        Top.GetObjects().push_back(o);
        if (layer)
            layer->GetObjectIds().push_back(o->GetObjectId());
        return o;
    }

    IScene* GetScene() const override { return const_cast<CTestScene*>(&Scene); }
    CLayersCollection* GetLayersCollection() override { return &Top; }
    int GetCurrentTime() const override { return CurrentTime; }
    CBaseObject* GetActiveObject() const override { return Active; }
    bool IsTrackingMode() const override { return Tracking; }
    IObjectEditor* Editor = nullptr;
    IObjectEditor* GetEditor() const override { return Editor; }
    bool IsInUndoSnapshot() const override { return UndoSnapshot || RestoringUndo; }
    bool IsCopyingForUndo() const override { return UndoSnapshot; }
    bool IsRestoringUndo() const override { return RestoringUndo; }
    int GetProcessingMode() const override { return ProcessingMode; }
    int GetContainerMode() const override { return ContainerMode; }
    CBaseObject* FindObjectByID(int id) override { return FindObjectInTree(Top.GetObjects(), id); }
    CBaseObject* GetObjectByID(int id) override { return id == -1 ? Active : FindObjectByID(id); }
    CLayerObject* GetLayerOfObject(const CBaseObject* o) override {
        return o ? Top.GetLayerByObjectID(o->GetObjectId()) : nullptr;
    }
    void ArrangeLayerObjects(CLayerObject*) override { ++ArrangeCalls; }
    std::string MakeUniqueObjectName(const std::string& title, const std::string& classKey,
                                     const std::string& typeText, const CBaseObject*) override {
        const int n = ++NameCounters[classKey];
        return (title.empty() ? typeText : title) + " " + std::to_string(n);
    }
    void RefreshAllObjectsAccess() override { ++AccessRefreshes; }
    void UpdateObjectAccess(CBaseObject* o) override { AccessUpdates.push_back(o); }
    void UpdateObjectPosition(CBaseObject* o) override { PositionUpdates.push_back(o); }
    bool IsMixDetachedDrag(const CBaseObject* o) const override {
        return std::find(MixDetached.begin(), MixDetached.end(), o) != MixDetached.end();
    }
    std::optional<bool> GetTimelineBlockSelection(const CBaseObject* o) const override {
        auto it = BlockSelection.find(o);
        return it == BlockSelection.end() ? std::nullopt : std::optional<bool>(it->second);
    }
    void RepaintObjectsPaneRow(CBaseObject* o, bool) override { RepaintedRows.push_back(o); }
    // As the scene's container: a made object goes under the active object, or into the flat
    // list at the top level; the container holds a reference of its own.
    void MakeObjectActive(CBaseObject* o) override { Active = o; }
    bool AddMadeObject(CBaseObject* o) override {
        if (!o)
            return false;
        if (Active) {
            Active->AddChild(o);
            o->SetParentObject(Active);
            Bind(o);
            return true;
        }
        o->AddRef();
        return CDiagramEntityContainer::Add(o);
    }
};

// A transition project: the top-level objects of its one scene; copies clone them.
class CTestTransition : public ITransitionProject {
public:
    std::vector<ObjectRef> Objects;
    bool FailCopies = false;
    int TemplateType = 0;
    std::string SceneUID;
    int GetFirstSceneTemplateType() const override { return TemplateType; }
    std::string GetFirstSceneUID() const override { return SceneUID; }
    std::vector<CBaseObject*> GetTopLevelObjects() override {
        std::vector<CBaseObject*> list;
        for (auto& o : Objects)
            list.push_back(o.Get());
        return list;
    }
    TransitionRef DeepCopy() const override {
        if (FailCopies)
            return {};
        auto copy = TransitionRef::Attach(new CTestTransition());
        for (auto& o : Objects)
            static_cast<CTestTransition*>(copy.Get())
                ->Objects.push_back(ObjectRef::Attach(o->Clone(0)));
        return copy;
    }
};

// A drawable object of its own class.
class CTestDrawable : public CDrawableObject {
public:
    CTestDrawable() { SetClassId(kTestDrawableClass); }
    bool IsKindOf(std::string_view n) const override {
        return n == "CTestDrawable" || CDrawableObject::IsKindOf(n);
    }
    CTestDrawable* Clone(int flags) override {
        auto* c = new CTestDrawable();
        c->Copy(this, flags);
        return c;
    }
    // Counts of the rendering operations.
    int InvalidateCalls = 0, ReleaseCacheCalls = 0;
    void InvalidateCache(bool) override { ++InvalidateCalls; }
    void ReleaseCaches() override { ++ReleaseCacheCalls; }
};

// A drawable that paints its rectangle (at its zoom) in one colour, or in a pattern that varies
// with the pixel's position, during its first stage; an object with the kind bit of children
// stands for a group whose children are composed into it, one with the filter bit for a child
// composed into its parent. It counts its stages and notes the order in which it was prepared.
class CTestSolidDrawable : public CDrawableObject {
public:
    std::uint32_t Colour = 0xFF808080; // A, R, G, B from the high byte down
    bool Pattern = false;
    std::function<void(CTestSolidDrawable*)> OnFirstStage; // e.g. a delay
    // Paints its picture again every frame and applies its base adjustments to it (a rotation
    // widens the picture to the rotated rectangle), as a video object does with its frame.
    bool ApplyAdjustments = false;
    // Not 0: the processing mode of the object itself (2: OpenGL), else the container's.
    int OwnProcessingMode = 0;
    std::atomic<int> FirstStages{0};
    std::atomic<int> PreparedOrder{-1};
    static std::atomic<int>& PreparedCounter() {
        static std::atomic<int> counter{0};
        return counter;
    }

    explicit CTestSolidDrawable(std::uint64_t kindBits = 0) {
        SetClassId(kTestSolidClass);
        AddKindFlags(kindBits);
    }
    bool IsKindOf(std::string_view n) const override {
        return n == "CTestSolidDrawable" || CDrawableObject::IsKindOf(n);
    }
    int GetProcessingMode() const override {
        return OwnProcessingMode ? OwnProcessingMode : CDrawableObject::GetProcessingMode();
    }
    CTestSolidDrawable* Clone(int flags) override {
        auto* c = new CTestSolidDrawable();
        c->SetKindFlags(GetKindFlags(), ~0ull);
        c->Copy(this, flags);
        c->Colour = Colour;
        c->Pattern = Pattern;
        return c;
    }
    void PreparePreOwnBufferedImage() override {
        ++FirstStages;
        if (OnFirstStage)
            OnFirstStage(this);
        const FixedRect r = GetScaledRectFixed(GetZoom());
        const int w = std::max(1, (r.right - r.left + 4095) / 4096);
        const int h = std::max(1, (r.bottom - r.top + 4095) / 4096);
        CBufferedImage& image = GetBufferedImage();
        if (ApplyAdjustments || !ImageHoldsPicture(image) || image.Width() != w ||
            image.Height() != h) {
            image.Create(w, h, 32, false);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    std::uint32_t c = Colour;
                    if (Pattern)
                        c = (c & 0xFF000000u) | ((c + std::uint32_t(x * 7 + y * 1031)) & 0xFFFFFF);
                    *reinterpret_cast<std::uint32_t*>(image.Pixels() +
                                                      std::int64_t(y) * image.Stride() + x * 4) = c;
                }
            image.SetOpaque((Colour >> 24) == 0xFF);
            SetPictureFlags(4);
        } else {
            SetPictureFlags(0);
        }
        PreparedPicture p;
        p.X = r.left;
        p.Y = r.top;
        p.Width = r.right - r.left;
        p.Height = r.bottom - r.top;
        SetPreparedPicture(p);
        if (ApplyAdjustments && ApplyBaseEffects()) {
            const ImageRect turned = GetImageRect(true);
            SetPreparedPicture({nullptr, turned.x, turned.y, turned.width, turned.height, 0});
        }
    }
    void PrepareBufferedImage() override {
        CDrawableObject::PrepareBufferedImage();
        PreparedOrder = PreparedCounter()++;
    }
};

// A duplicate (class 2) of another object: shows a copy of its source's picture in its own
// rectangle.
class CTestDuplicate : public CDrawableObject {
public:
    int SourceId = -1;
    int SourceType = 0;
    std::atomic<bool> SourceWasReady{false};
    CTestDuplicate() { SetClassId(kClassDuplicate); }
    bool IsKindOf(std::string_view n) const override {
        return n == "CDuplicateObject" || CDrawableObject::IsKindOf(n);
    }
    CTestDuplicate* Clone(int flags) override {
        auto* c = new CTestDuplicate();
        c->Copy(this, flags);
        c->SourceId = SourceId;
        c->SourceType = SourceType;
        return c;
    }
    int GetSourceObjectId() const override { return SourceId; }
    int GetDuplicateSourceType() const override { return SourceType; }
    void SetSourceObjectId(int id) override { SourceId = id; }
    void PreparePostOwnBufferedImage() override {
        IObjectsContainer* container = GetContainer();
        CBaseObject* source = container ? container->FindObjectByID(SourceId) : nullptr;
        if (!source)
            return;
        SourceWasReady = source->GetBusyFlags()[1].load();
        CBufferedImage& from = source->GetBufferedImage();
        CBufferedImage& image = GetBufferedImage();
        if (!ImageHoldsPicture(from) || !image.Create(from.Width(), from.Height(), 32, false))
            return;
        from.CopyTo(image);
        image.SetOpaque(from.IsOpaque());
        const FixedRect r = GetScaledRectFixed(GetZoom());
        PreparedPicture p;
        p.X = r.left;
        p.Y = r.top;
        p.Width = from.Width() * 4096;
        p.Height = from.Height() * 4096;
        SetPreparedPicture(p);
    }
};

// The pooled fade-out (class 1401): its parent's picture with the alpha faded towards the end of
// the effect's span.
class CTestFadeOut : public CBaseEffect {
public:
    CTestFadeOut() {
        SetClassId(1401);
        AddKindFlags(kObjFilterOnParent);
    }
    void ApplyFilter(CBufferedImage*, POINT, const PreparedPicture& input) override {
        CBaseEffect::ApplyFilter(nullptr, POINT{0, 0}, input);
        int local = 0;
        if (!input.Image || !(GetVisibilityState() & 1) || !GetLocalCursorTime(&local) ||
            GetDuration() <= 0)
            return;
        CBufferedImage& image = GetBufferedImage();
        image.Create(input.Image->Width(), input.Image->Height(), 32, false);
        input.Image->CopyTo(image);
        const int left = std::max(0, GetDuration() - local);
        image.MultiplyAlpha(left * 255 / GetDuration(), 0, 0, image.Width(), image.Height(), false,
                            nullptr);
        PreparedPicture prepared = input;
        prepared.Image = &image;
        prepared.Flags |= 4;
        SetPreparedPicture(prepared);
    }
};

// A class of the table, built as a plain effect or object with the table's kind bits.
template <class Base> class CTestClass : public Base {
public:
    CTestClass(int classId, const char* className, std::uint64_t set, std::uint64_t clear)
        : m_ClassName(className), m_Set(set), m_Clear(clear) {
        this->InitClass(classId, set, clear);
    }
    const char* GetRuntimeClassName() const override { return m_ClassName; }
    bool IsKindOf(std::string_view n) const override {
        return n == m_ClassName || Base::IsKindOf(n);
    }
    CTestClass* Clone(int flags) override {
        auto* c = new CTestClass(this->GetClassId(), m_ClassName, m_Set, m_Clear);
        c->Copy(this, flags);
        return c;
    }

private:
    const char* m_ClassName;
    std::uint64_t m_Set, m_Clear;
};

class CTestTrackingPoint : public CTestClass<CBaseObject> {
public:
    CTestTrackingPoint()
        : CTestClass(kClassTrackingPoint, "CTrackingPoint", 0x20000019, kObjRectangle) {}
};

class CTestMovePoint : public CTestClass<CBaseEffect>, public IMovementPoint {
public:
    MovementPointData Data;
    CTestMovePoint() : CTestClass(kClassMovePointEffect, "CMovePointEffect", 0x400011, 0x20) {}
    const MovementPointData& GetPointData() const override { return Data; }
};

class CTestMoveMap : public CTestClass<CBaseEffect>, public IMovementMap {
public:
    MovementMapData Map;
    bool HasMap = true;
    int TrackedId = -1, Speed = 10000, ScaleX = 100000, ScaleY = 100000;
    bool Invert = false;
    CPointD Base;
    CTestMoveMap() : CTestClass(kClassMoveMapEffect, "CMoveMapEffect", 0x400011, 0x20) {}
    const MovementMapData* GetMapData() const override { return HasMap ? &Map : nullptr; }
    int GetTrackedObjectId() const override { return TrackedId; }
    bool GetInvert() const override { return Invert; }
    int GetSpeedParameter() const override { return Speed; }
    int GetScaleXParameter() const override { return ScaleX; }
    int GetScaleYParameter() const override { return ScaleY; }
    CPointD GetBasePoint() const override { return Base; }
};

class CTestMoveEffectEx : public CTestClass<CBaseEffect>, public IMoveEffectPath {
public:
    std::vector<PathFrameRecord> Records;
    CTestMoveEffectEx() : CTestClass(kClassMoveEffectEx, "CMoveEffectEx", 0x15001, 0x20) {}
    const std::vector<PathFrameRecord>& GetFrameRecords() const override { return Records; }
    std::vector<std::uint8_t> States;
    const std::vector<std::uint8_t>* GetTrackingStates() const override { return &States; }
    std::vector<std::uint8_t>* EditTrackingStates() override { return &States; }
    int TrackingType = 0, LostDuration = 20;
    int GetTrackingType() const override { return TrackingType; }
    int GetLostDuration() const override { return LostDuration; }
    // What the owner asked of the path.
    std::vector<std::pair<int, int>> Rescales;
    int Relinks = 0, Rebuilds = 0;
    void RescalePathTiming(int oldDuration, int newDuration) override {
        Rescales.emplace_back(oldDuration, newDuration);
    }
    void RelinkPathPoints() override { ++Relinks; }
    bool RebuildPath(int) override {
        ++Rebuilds;
        return true;
    }
    std::vector<PathFrameRecord>* EditFrameRecords() override { return &Records; }
    CTestMoveEffectEx* Clone(int flags) override {
        auto* c = new CTestMoveEffectEx();
        c->Copy(this, flags);
        c->Records = Records;
        c->States = States;
        c->TrackingType = TrackingType;
        c->LostDuration = LostDuration;
        return c;
    }
};

class CTestAudioEffect : public CTestClass<CBaseEffect> {
public:
    CTestAudioEffect(int classId, const char* name)
        : CTestClass(classId, name, kObjAudioEffect, 0) {}
};

// A sprite: holds child objects and effects and opens for editing.
class CTestSprite : public CTestClass<CBaseObject> {
public:
    CTestSprite() : CTestClass(kClassSprite, "CSpriteObject", 0x800002F, 0) {}
};

// Media objects: audio (32) and video (33) with playable audio.
class CTestMediaObject : public CTestClass<CBaseObject> {
public:
    CTestMediaObject(int classId, const char* name, std::uint64_t set)
        : CTestClass(classId, name, set, 0) {}
    bool HasPlayableAudio() const override { return true; }
    CTestMediaObject* Clone(int flags) override {
        auto* c = new CTestMediaObject(GetClassId(), GetRuntimeClassName(), GetKindFlags());
        c->Copy(this, flags);
        return c;
    }
};
inline CTestMediaObject* MakeAudioObject() {
    return new CTestMediaObject(kClassAudio, "CAudioObject", 0x8000025);
}
inline CTestMediaObject* MakeVideoObject() {
    return new CTestMediaObject(kClassVideo, "CVideoObject", 0x8020025);
}

// A free shape: remembers its "DrawPath" setting.
class CTestFreeShape : public CTestClass<CBaseObject> {
public:
    int DrawPath = 1;
    int DefaultPointCalls = 0;
    CTestFreeShape() : CTestClass(kClassFreeShape, "CFreeShapeObject", 0x8000027, 0) {}
    void AddDefaultPoints() override { ++DefaultPointCalls; }
    void SetProperty(const std::string& name, PropertyValue& value) override {
        if (name == "DrawPath" && std::holds_alternative<std::int32_t>(value))
            DrawPath = std::get<std::int32_t>(value);
        CTestClass::SetProperty(name, value);
    }
    CTestFreeShape* Clone(int flags) override {
        auto* c = new CTestFreeShape();
        c->Copy(this, flags);
        c->DrawPath = DrawPath;
        return c;
    }
};

class CTestPolyline : public CTestClass<CBaseObject> {
public:
    CTestPolyline() : CTestClass(kClassPolyline, "CPolylineObject", 0x8000027, 0) {}
};

// A video effect of a given class id.
inline CBaseObject* MakeVideoEffect(int classId) {
    return new CTestClass<CBaseEffect>(classId, "CTestVideoEffect", 0, 0);
}

inline void RegisterTestObjectClasses(CObjectFactory& factory = CObjectFactory::Instance()) {
    RegisterModelObjectClasses(factory);
    factory.RegisterAny(kTestDrawableClass, [] { return new CTestDrawable(); });
    factory.Register(kClassTrackingPoint, [] { return new CTestTrackingPoint(); });
    factory.Register(kClassMoveEffectEx, [] { return new CTestMoveEffectEx(); });
    factory.Register(kClassMovePointEffect, [] { return new CTestMovePoint(); });
    factory.Register(kClassMoveMapEffect, [] { return new CTestMoveMap(); });
    factory.Register(kClassAudioFadeIn,
                     [] { return new CTestAudioEffect(kClassAudioFadeIn, "CAudioFadeInEffect"); });
    factory.Register(kClassAudioFadeOut, [] {
        return new CTestAudioEffect(kClassAudioFadeOut, "CAudioFadeOutEffect");
    });
    factory.Register(2003, [] { return new CTestAudioEffect(2003, "CVolumeEffect"); });
    factory.Register(kClassSprite, [] { return new CTestSprite(); });
    factory.Register(kClassAudio, [] { return MakeAudioObject(); });
    factory.Register(kClassVideo, [] { return MakeVideoObject(); });
    factory.Register(kClassPolyline, [] { return new CTestPolyline(); });
    factory.Register(kClassFreeShape, [] { return new CTestFreeShape(); });
    factory.RegisterAny(kTestSolidClass, [] { return new CTestSolidDrawable(); });
    factory.RegisterAny(kClassDuplicate, [] { return new CTestDuplicate(); });
}

// A plain object with an id and a span.
inline CBaseObject* MakeObject(int id, int start, int duration) {
    auto* o = new CBaseObject();
    o->SetObjectId(id);
    o->SetStartAndDuration(start, duration);
    return o;
}
inline CTestDrawable* MakeDrawable(int id, int start, int duration) {
    auto* o = new CTestDrawable();
    o->SetObjectId(id);
    o->SetStartAndDuration(start, duration);
    return o;
}

// An editor window record that notes what the objects ask of it, reached through an editor that
// the test container hands out.
struct CRecordingEditorFrame : IEditorFrame {
    std::vector<CBaseObject*> RefreshedBlocks;
    std::vector<std::pair<CBaseObject*, bool>> RotationItems;
    void RefreshTrackBlock(CBaseObject* o) override { RefreshedBlocks.push_back(o); }
    void UpdateRotationItem(CBaseObject* o, bool notify) override {
        RotationItems.emplace_back(o, notify);
    }
};
struct CRecordingFrameEditor : IObjectEditor {
    CRecordingEditorFrame Frame;
    IEditorFrame* GetEditorFrame() const override {
        return const_cast<CRecordingEditorFrame*>(&Frame);
    }
};

// A container with one layer (id 500) and drawables on it given as (id, start, duration, mix-in,
// mix-out).
struct CTestLayerScene {
    CTestContainer container;
    CLayerObject* layer = container.AddLayer(500);
    CTestDrawable* Add(int id, int start, int duration, int in = 0, int out = 0) {
        auto* d = MakeDrawable(id, start, duration);
        d->SetMix(in, out);
        container.AddTop(d, layer);
        return d;
    }
};

} // namespace qc::objtest
