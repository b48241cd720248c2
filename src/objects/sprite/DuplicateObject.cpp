// The duplicate's data, stored section, copies, which objects it can show, the scene recursion
// check and the building of its private source copy.
#include "objects/sprite/DuplicateObject.h"
#include "objects/sprite/ProtectedSpriteObject.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "base/objectkinds/ObjectKinds.h"
#include "model/container/ObjectsContainer.h"
#include "model/entities/DiagramEntityContainer.h"
#include "model/project/PlaybackHosts.h"
#include "model/project/Project.h"
#include "model/project/Scene.h"
#include "objects/sprite/DuplicateSource.h"
#include "objects/sprite/SpriteObject.h"
#include "platform/media/core/MediaFile.h"
#include "platform/win/Log.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

using qc::project::CProject;
using qc::project::CScene;

const FMTID FMTID_DuplicateObject{
    0xBFFCB54D, 0xBC35, 0x4604, {0xBB, 0xE4, 0x34, 0xC0, 0xD5, 0xD5, 0xA2, 0x8E}};

namespace {

constexpr std::uint64_t kDuplicateKindFlags = 4416;
// Set while the duplicate shows an object or a scene, cleared while it shows an image;
// SetSourceType keeps them in step.
constexpr std::uint64_t kSourceKindFlags = 10;
// Object mode tests the 0x20000000 bit by itself in CanDuplicate; the other source types are held
// to the whole mask.
constexpr std::uint64_t kObjNotDuplicable = 0x4000 | 8192 | 0x20000000;

// The read-only copies of duplicated scenes, one per scene, shared by every duplicate of it and
// dropped when that scene changes.
struct SceneCopies {
    std::mutex mutex;
    // Weak references: the map does not keep a copy alive. Once the last duplicate lets go of it,
    // lock() yields null and the next build makes a new one.
    std::map<const CScene*, std::weak_ptr<DuplicateSource>> copies;
};
SceneCopies& SharedSceneCopies() {
    static SceneCopies copies;
    return copies;
}

CScene* SceneOf(const CBaseObject& object) {
    // Null when the object has no scene or the scene is of another type, so callers have to test
    // the result.
    return dynamic_cast<CScene*>(object.GetScene());
}

CProject* ProjectOf(const CBaseObject& object) {
    return dynamic_cast<CProject*>(object.GetProject());
}

// The first scene of the project with that name (case ignored), or null.
CScene* FindSceneByName(CProject* project, const std::string& name) {
    // An empty name matches nothing, not even a scene whose own name is empty.
    if (!project || name.empty())
        return nullptr;
    // The parameter is unsigned char because tolower is undefined for negative char values, which
    // bytes above 127 can be.
    const auto lower = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        return s;
    };
    const std::string wanted = lower(name);
    for (const auto& scene : project->GetScenes())
        if (auto* s = dynamic_cast<CScene*>(scene.Get()); s && lower(s->GetSceneName()) == wanted)
            return s;
    return nullptr;
}

// A private project and scene of the owning project's size and rate, the scene an auxiliary
// container of the largest length.
std::shared_ptr<DuplicateSource> MakePrivateScene(const IProject* owner, const CScene* settings) {
    // An empty pointer is returned as soon as a step fails, and the half-built project goes with
    // the local source. On success the project, the scene and its container are all present, which
    // PlaceCopy and the callers rely on.
    auto source = std::make_shared<DuplicateSource>();
    source->project = CProject::CreateNew(nullptr, false);
    if (!source->project)
        return {};
    CProject& p = *source->project;
    p.SetPreviewQuality(0);
    if (owner) {
        p.SetResolution(owner->GetWidth(), owner->GetHeight());
        p.SetFrameRate(owner->GetFrameRate());
    }
    p.SetFrequency(44100);
    p.SetChannels(0);
    // An auxiliary scene: its container has no editor, tells no window and starts no preparing
    // threads (the duplicate prepares it on whichever thread prepares the duplicate).
    const qc::project::SceneHandle made = CScene::CreateEmpty(&p, 0);
    if (!made)
        return {};
    made->GetContainer()->SetVirtualSize(SIZE{p.GetWidth(), p.GetHeight()});
    auto scene = p.AddScene(made);
    source->scene = dynamic_cast<CScene*>(scene.Get());
    if (!source->scene || !source->scene->GetContainer())
        return {};
    // Settings are copied before the mode, the enabled state and the duration are set, so that
    // those three stand whatever the copied scene brings.
    if (settings)
        settings->CopyTo(*source->scene);
    source->scene->GetContainer()->SetContainerMode(1);
    source->scene->SetEnabled(1);
    // The largest 32-bit length, so that the scene does not end before the copy in it.
    // CollectUsedFeatures shortens it for sound and ReloadChangedResources puts it back.
    source->scene->SetDuration(0x7FFFFFFF, false, nullptr);
    return source;
}

// Puts the copy into the private container; it becomes the source copy.
bool PlaceCopy(DuplicateSource& source, CBaseObject* copy) {
    CObjectsContainer* container = source.scene->GetContainer();
    // The clone comes with its original's place in another scene. Here it becomes a visible
    // top-level object starting at frame 0, so frames of the private scene and frames of the copy
    // are the same numbers.
    copy->SetParentObject(nullptr);
    copy->SetStartTime(0);
    copy->SetVisible(1);
    if (!container->Add(copy))
        return false;
    // Recorded after the container has accepted the object, so a failed placing leaves the source
    // without a copy.
    source.copy = ObjectRef(copy);
    return true;
}

} // namespace

const ObjectClass CDuplicateObject::kClass{.id = kClassDuplicate,
                                           .setFlags = kDuplicateKindFlags,
                                           .clearFlags = 0,
                                           .name = "CDuplicateObject",
                                           .kind = {.flags = 0x1,
                                                    .nameString = 26209,
                                                    .name = "Duplicate",
                                                    .icon = 13,
                                                    .color1 = 0xFFDABC,
                                                    .order = 3}};

CDuplicateObject::CDuplicateObject() {
    InitClass(kClass);
    SetMinimumSize({2, 2});
    m_AudioReader.SetOwner(this);
}

CDuplicateObject::~CDuplicateObject() {
    // The order matters: the reader takes its data from the emulator, and the emulator was given
    // the project and scene that the source holds. Each user is let go before what it uses.
    m_AudioReader.ReplaceSource(nullptr);
    m_Emulator.reset();
    DropSource();
}

bool CDuplicateObject::IsKindOf(std::string_view className) const {
    return className == "CDuplicateObject" || CDrawableObject::IsKindOf(className);
}

CDuplicateObject* CDuplicateObject::Clone(int flags) {
    auto* clone = new CDuplicateObject();
    clone->Copy(this, flags);
    return clone;
}

void CDuplicateObject::Copy(const CDiagramEntity* sourceEntity, int flags) {
    CDrawableObject::Copy(sourceEntity, flags);
    // The base part is already copied by now; an entity of another class, null or the object
    // itself adds nothing more.
    if (!sourceEntity || sourceEntity == this || !sourceEntity->IsKindOf("CDuplicateObject"))
        return;
    const auto* source = static_cast<const CDuplicateObject*>(sourceEntity);
    const Settings& from = source->m_Settings;
    m_Settings.FillBackground = from.FillBackground;
    m_Settings.BackgroundColor = from.BackgroundColor;
    m_Settings.Mode = from.Mode;
    // Background and mode are copied for any flags, the choice of source just for 0 or when bit 1
    // or 4 is set. Flags of 2, for instance, leave the present source as it is.
    if (flags == 0 || (flags & 5)) {
        // Goes through the setter rather than a plain assignment so that the kind flags follow the
        // new type.
        SetSourceType(from.SourceType);
        Settings& s = m_Settings;
        s.UseAsContainer = from.UseAsContainer;
        s.DuplicatedSceneID = from.DuplicatedSceneID;
        m_DuplicatedObjectId = source->m_DuplicatedObjectId;
        m_DuplicatedObjectName = source->m_DuplicatedObjectName;
        s.StretchImage = from.StretchImage;
        s.LoopMode = from.LoopMode;
        s.PlayingBackwards = from.PlayingBackwards;
        s.Reframing = from.Reframing;
        s.UseAudioStretchMode = from.UseAudioStretchMode;
        s.AudioStretchingMode = from.AudioStretchingMode;
        s.AudioStretchingAntialiasing = from.AudioStretchingAntialiasing;
        s.AudioTrack = from.AudioTrack;
        s.AudioVolume = from.AudioVolume;
        m_CachedTimeValid = false;
    }
    // While the other object's container copies for undo, this object's reader is closed.
    if (flags == 0 || (flags & 4))
        if (const IObjectsContainer* container = source->GetContainer();
            container && container->IsCopyingForUndo())
            m_AudioReader.Close();
}

void CDuplicateObject::SetSourceType(int type) {
    // Values out of range go to the nearest end, so 7 becomes 2. Writing m_Settings.SourceType
    // directly would leave the kind flags describing the old type.
    m_Settings.SourceType = std::clamp(type, 0, 2);
    if (m_Settings.SourceType != kDuplicateImage)
        AddKindFlags(kSourceKindFlags);
    else
        ClearKindFlags(kSourceKindFlags);
}

// ---- stored form
// ---------------------------------------------------------------------------------

bool CDuplicateObject::Save(CStorageWriter& writer, CSaveContext* context) {
    // Stays false when the section cannot be created. The base class is saved even then, but the
    // method reports failure.
    bool sectionOk = false;
    {
        auto section = writer.CreateProperties(FMTID_DuplicateObject);
        if (section.GetResult()) {
            const Settings& s = m_Settings;
            // Folds the result of each write into the section's, so a single check at the end
            // covers them all.
            const auto put = [&](const char* key, std::int32_t value) {
                section.UpdateResult(section.WriteInt(key, value));
            };
            put("SourceType", s.SourceType);
            put("UseAsContainer", s.UseAsContainer);
            put("StretchImage", s.StretchImage);
            put("FillBackground", s.FillBackground);
            section.UpdateResult(section.WriteUInt("BackgroundColor", s.BackgroundColor));
            put("Mode", s.Mode);
            // The object is stored by title, not by ID. Nothing is written when no object is
            // chosen or the ID is no longer found in the container.
            if (IObjectsContainer* container = GetContainer())
                if (m_DuplicatedObjectId != -1)
                    if (CBaseObject* o = container->FindObjectByID(m_DuplicatedObjectId))
                        section.UpdateResult(
                            section.WriteString("DuplicatedObject", o->GetTitle()));
            section.UpdateResult(section.WriteString("DuplicatedSceneID", s.DuplicatedSceneID));
            put("LoopMode", s.LoopMode);
            put("Reframing", s.Reframing);
            put("PlayingBackwards", s.PlayingBackwards);
            put("UseAudioStretchMode", s.UseAudioStretchMode);
            put("AudioStretchingMode", s.AudioStretchingMode);
            put("AudioStretchingAntialiasing", s.AudioStretchingAntialiasing);
            section.UpdateResult(section.WriteDouble("AudioVolume", s.AudioVolume));
            put("AudioTrack", s.AudioTrack);
            sectionOk = section.GetResult();
        }
    }
    const bool baseOk = CDrawableObject::Save(writer, context);
    return sectionOk && baseOk;
}

bool CDuplicateObject::Load(CStorageReader& storage, CLoadContext* context) {
    CDrawableObject::Load(storage, context);
    auto section = storage.OpenProperties(FMTID_DuplicateObject);
    // A missing section is not an error: the settings keep the values they had before loading.
    if (section.IsPropertiesFailed())
        return true;
    Settings& s = m_Settings;
    // Read into a local first, since the setter has to clamp the value and adjust the kind flags.
    std::int32_t type = s.SourceType;
    section.ReadIntDef("SourceType", &type, type);
    SetSourceType(type);
    // A missing key keeps the current value, and whatever was read is forced into range: a stored
    // Reframing of 0 becomes 1, a Mode of 40 becomes 16.
    const auto get = [&](const char* key, std::int32_t& value, std::int32_t lo, std::int32_t hi) {
        section.ReadIntDef(key, &value, value);
        value = std::clamp(value, lo, hi);
    };
    get("UseAsContainer", s.UseAsContainer, 0, 1);
    get("StretchImage", s.StretchImage, 0, 1);
    get("FillBackground", s.FillBackground, 0, 1);
    // The colour passes through a signed integer with its bits unchanged: 0xFF000000 travels as
    // −16777216. It is not clamped, as every bit pattern is a colour.
    std::int32_t color = std::int32_t(s.BackgroundColor);
    section.ReadIntDef("BackgroundColor", &color, color);
    s.BackgroundColor = std::uint32_t(color);
    get("Mode", s.Mode, 1, 16);
    section.ReadStringDef("DuplicatedObject", &m_DuplicatedObjectName);
    section.ReadStringDef("DuplicatedSceneID", &s.DuplicatedSceneID);
    get("LoopMode", s.LoopMode, kLoopHide, kLoopFit);
    get("Reframing", s.Reframing, 1, 10000);
    get("PlayingBackwards", s.PlayingBackwards, 0, 1);
    get("UseAudioStretchMode", s.UseAudioStretchMode, 0, 2);
    get("AudioStretchingMode", s.AudioStretchingMode, 0, 1);
    get("AudioStretchingAntialiasing", s.AudioStretchingAntialiasing, 0, 1);
    section.ReadDoubleDef("AudioVolume", &s.AudioVolume, s.AudioVolume);
    get("AudioTrack", s.AudioTrack, -1, 0);
    return true;
}

void CDuplicateObject::AssignDefaultName() {
    if (GetContainer())
        AssignUniqueName("CDuplicateObject");
}

// ---- which objects
// -------------------------------------------------------------------------------

int CDuplicateObject::CanDuplicate(const CBaseObject* c) const {
    // Protected sprites keep their content to themselves: never a source.
    if (!c || c == this || c->IsClassId(kClassDuplicate) || c->IsClassId(kClassAudio) ||
        c->IsClassId(kClassProtectedSprite))
        return 0;
    // An object inside this duplicate cannot be its source, or the duplicate would show part of
    // itself.
    if (ContainsDescendant(c))
        return 0;
    // Besides effects, an ancestor of the duplicate is refused here: cloning it would clone this
    // duplicate too, and that clone would ask for the same source again.
    if (m_Settings.SourceType == kDuplicateObject) {
        if (c->HasKindFlag(kObjEffect) || c->HasKindFlag(0x20000000) || IsDescendantOf(c))
            return 0;
        return 1;
    }
    if (c->IsClassId(kClassMoveEffectEx) || c->IsClassId(kClassMovePointEffect) ||
        c->IsClassId(kClassMoveMapEffect) || c->HasKindFlag(kObjNotDuplicable))
        return 0;
    // A nested duplicate may not take its parent, nor anything else below that parent, its
    // siblings included.
    if (const CBaseObject* parent = GetParentObject())
        if (c == parent || c->IsDescendantOf(parent))
            return 0;
    // Visibility counts for this branch alone; in object mode a hidden object can still be
    // duplicated.
    return c->IsVisible() ? 1 : 0;
}

int CDuplicateObject::GetSourceObjectId() const {
    // An object ID may be left over from an earlier source type, so scene mode answers −1 whatever
    // is stored.
    return m_Settings.SourceType == kDuplicateScene ? -1 : m_DuplicatedObjectId;
}

bool CheckSceneRecursion(const CDuplicateObject* duplicate, CScene* scene,
                         std::vector<CScene*>& visited) {
    // The list holds the path of scenes being walked. Meeting one of them again closes a loop:
    // with the path starting at A, going to B whose duplicate shows A finds A here and returns
    // false.
    if (!scene || std::find(visited.begin(), visited.end(), scene) != visited.end())
        return false;
    visited.push_back(scene);
    bool ok = true;
    CProject* project = dynamic_cast<CProject*>(scene->GetProject());
    if (CObjectsContainer* container = scene->GetContainer()) {
        for (int i = 0; ok && i < container->GetSize(); ++i) {
            auto* other = dynamic_cast<CDuplicateObject*>(container->GetAt(i));
            if (!other || other->GetSourceType() != kDuplicateScene)
                continue;
            CScene* next = FindSceneByName(project, other->GetSettings().DuplicatedSceneID);
            // A name that matches no scene leads nowhere and so does not count as recursion.
            if (next && !CheckSceneRecursion(duplicate, next, visited))
                ok = false;
        }
    }
    // Taking the scene off again keeps the list a path rather than a record of everything seen.
    // Two duplicates of C inside B are therefore accepted, and the caller gets its list back
    // unchanged.
    visited.pop_back();
    return ok;
}

std::vector<CScene*> CDuplicateObject::OfferedScenes() const {
    std::vector<CScene*> offered;
    CProject* project = ProjectOf(*this);
    if (!project)
        return offered;
    for (const auto& ref : project->GetScenes()) {
        auto* scene = dynamic_cast<CScene*>(ref.Get());
        // Each candidate starts with a new list holding the duplicate's own scene, which rules out
        // that scene and those that lead back to it.
        std::vector<CScene*> visited;
        if (CScene* own = SceneOf(*this))
            visited.push_back(own);
        if (scene && CheckSceneRecursion(this, scene, visited))
            offered.push_back(scene);
    }
    return offered;
}

// ---- the source copy
// ----------------------------------------------------------------------------

CBaseObject* CDuplicateObject::GetSourceCopy() const {
    // Null before the first successful build and after each invalidation, so callers must expect
    // it.
    return m_Source ? m_Source->copy.Get() : nullptr;
}

void CDuplicateObject::DropSource() {
    // Gives up this duplicate's share; a scene copy used by other duplicates lives on with them.
    m_Source.reset();
}

void CDuplicateObject::InvalidateCache(bool withChildren) {
    CDrawableObject::InvalidateCache(withChildren);
    // The copy is not rebuilt here. HasPlayableAudio and CollectUsedFeatures call BuildSource when
    // they find no source.
    DropSource();
    m_CachedTimeValid = false;
    m_LocalFrame = -1;
}

void CDuplicateObject::BuildSource() {
    // Each way of giving up ends here, so a failed build leaves no source behind, not even the one
    // from an earlier build.
    const auto refuse = [this] {
        DropSource();
        InvalidateCache();
    };
    IObjectsContainer* container = GetContainer();
    if (m_Settings.SourceType == kDuplicateImage || !container) {
        refuse();
        return;
    }
    // Counts attempts, including those refused below, but not calls for an image or without a
    // container.
    ++m_SourceBuilds;
    const IProject* owner = GetProject();
    if (m_Settings.SourceType == kDuplicateScene) {
        // The check is repeated at build time because scenes may have been edited or renamed since
        // this one was chosen.
        std::vector<CScene*> visited;
        if (CScene* own = SceneOf(*this))
            visited.push_back(own);
        CScene* scene = FindSceneByName(ProjectOf(*this), m_Settings.DuplicatedSceneID);
        if (!scene || !CheckSceneRecursion(this, scene, visited)) {
            refuse();
            return;
        }
        // Every duplicate of the scene shares one read-only copy until the scene changes.
        SceneCopies& shared = SharedSceneCopies();
        // Held for the whole build, so that a second duplicate of the scene waits and then finds
        // the finished copy instead of making its own. The mutex is not recursive: nothing called
        // from here on may reach ForgetSharedSceneCopy or build another scene source on this
        // thread.
        std::lock_guard lock(shared.mutex);
        // An absent entry and an expired one both give null here and lead to a new build.
        if (auto existing = shared.copies[scene].lock()) {
            m_Source = existing;
            return;
        }
        std::shared_ptr<DuplicateSource> source = MakePrivateScene(owner, scene);
        if (!source) {
            refuse();
            return;
        }
        // One sprite stands for the whole scene: it has the project's size and the scene's length,
        // at least 1 frame, and takes clones of the top-level objects as children. The scene
        // itself is left untouched.
        auto* sprite = new CSpriteObject();
        const int w = owner ? owner->GetWidth() : 0, h = owner ? owner->GetHeight() : 0;
        sprite->SetStartAndDuration(0, std::max(1, scene->GetDuration()), false);
        sprite->SetRect(0, 0, w, h);
        sprite->SetRelativeRect(0, 0, 1, 1);
        sprite->GetSettings().UseAsContainer = kSpritePlainContainer;
        if (CObjectsContainer* from = scene->GetContainer())
            for (CBaseObject* top : from->GetLayersCollection()->GetObjects()) {
                ObjectRef clone;
                top->CloneInto(&clone, 0);
                // An object that cannot be cloned is left out; the rest of the scene is still
                // shown.
                if (clone)
                    sprite->AddChild(clone.Get());
            }
        // Done after the loop, when all the children are in place.
        sprite->UpdateMotionLinks(nullptr);
        const bool placed = PlaceCopy(*source, sprite);
        // Gives back the reference held since new. The container and source->copy keep the placed
        // sprite alive, so this is right whether or not placing worked, and the pointer is not
        // used afterwards.
        sprite->Release();
        if (!placed) {
            refuse();
            return;
        }
        source->sharedScene = scene;
        // Published after the copy has been placed, so other duplicates cannot pick up an
        // unfinished one.
        shared.copies[scene] = source;
        m_Source = source;
        return;
    }
    CBaseObject* original = container->GetObjectByID(m_DuplicatedObjectId);
    // CanDuplicate answers 0 for null, so an ID whose object is gone is refused here as well.
    if (m_DuplicatedObjectId == -1 || !CanDuplicate(original)) {
        refuse();
        return;
    }
    // An object's copy belongs to this duplicate alone: it is not entered in the shared map, and
    // no scene settings are taken over.
    std::shared_ptr<DuplicateSource> source = MakePrivateScene(owner, nullptr);
    ObjectRef clone;
    if (source)
        original->CloneInto(&clone, 0);
    // By now the original is known to exist and to be allowed, so a failure is unexpected and is
    // logged, unlike the refusals above.
    if (!source || !clone || !PlaceCopy(*source, clone.Get())) {
        QC_LOG_ERROR("The copy of %s cannot be built", original->GetTypeAndName().c_str());
        refuse();
        return;
    }
    // The clone takes the rectangle the duplicate itself has at its start, motion included, in
    // place of the original's. If the bounds cannot be had, it keeps its own.
    CRectD bounds;
    if (GetBoundsWithMotion(GetAbsoluteStartTime(), &bounds))
        clone->SetRect(bounds.left, bounds.top, bounds.right, bounds.bottom);
    // A media copy opens its own source in the private project (as a pasted object does).
    clone->ReOpenSourceFile(1);
    m_Source = source;
}

// ---- what the model tells
// -----------------------------------------------------------------------

void CDuplicateObject::RemapObjectId(int oldId, int newId) {
    // Keeps the link when objects are renumbered; the built copy stays, since its content is the
    // same.
    if (oldId == m_DuplicatedObjectId)
        m_DuplicatedObjectId = newId;
    CDrawableObject::RemapObjectId(oldId, newId);
}

void ForgetSharedSceneCopy(const CScene* scene) {
    SceneCopies& shared = SharedSceneCopies();
    std::lock_guard lock(shared.mutex);
    // Duplicates that already hold the old copy keep it until they are invalidated; later builds
    // make a new one.
    shared.copies.erase(scene);
}

void CDuplicateObject::OnReferencedObjectChanged(IScene* scene, CBaseObject* changed) {
    bool drop = false;
    if (m_Settings.SourceType == kDuplicateObject && changed && m_DuplicatedObjectId != -1) {
        // Walks up from the changed object, so a change deep inside the source counts too: when a
        // text in sprite 7 changes, the text does not match but its parent, sprite 7, does.
        for (CBaseObject* o = changed; o && !drop; o = o->GetParentObject())
            drop = o->IsObjectId(m_DuplicatedObjectId);
    } else if (m_Settings.SourceType == kDuplicateScene && scene &&
               scene->GetSceneName() == m_Settings.DuplicatedSceneID) {
        // The shared entry has to go first. With it in place, the next build would get the old
        // copy back for as long as another duplicate held it.
        ForgetSharedSceneCopy(dynamic_cast<const CScene*>(scene));
        drop = true;
    }
    if (drop)
        InvalidateCache();
}

void CDuplicateObject::ScaleParameterValues(double factor, CPointD offset, SIZE newSize,
                                            SIZE oldSize) {
    CDrawableObject::ScaleParameterValues(factor, offset, newSize, oldSize);
    // The private project was made with the old resolution, so the copy is dropped and built again
    // at the new one.
    InvalidateCache();
}

void CDuplicateObject::ScaleTimings(int newValue, int oldValue) {
    CDrawableObject::ScaleTimings(newValue, oldValue);
    // Likewise for the frame rate, which the private project took over when it was made.
    InvalidateCache();
}

bool CDuplicateObject::HasPlayableAudio() const {
    // An audio track of −1 means no sound, and testing it first avoids building a copy for
    // nothing.
    if (m_Settings.SourceType == kDuplicateImage || m_Settings.AudioTrack == -1)
        return false;
    // The query is const but may have to build the source first; a refused build leaves it null
    // and the answer is false.
    if (!m_Source)
        const_cast<CDuplicateObject*>(this)->BuildSource();
    if (!m_Source || !m_Source->scene)
        return false;
    CObjectsContainer* container = m_Source->scene->GetContainer();
    for (int i = 0; container && i < container->GetSize(); ++i)
        if (auto* o = dynamic_cast<CBaseObject*>(container->GetAt(i)); o && o->HasPlayableAudio())
            return true;
    return false;
}

double CDuplicateObject::GetAudioSourceDuration() const {
    const CBaseObject* copy = GetSourceCopy();
    const IProject* project = GetProject();
    if (!copy || !project || !(project->GetFrameRate() > 0))
        return 0.0;
    // Frames to milliseconds: 150 frames at 30 per second give 5000. The check above keeps a zero
    // rate out of the division.
    return copy->GetDuration() * 1000.0 / project->GetFrameRate();
}

void CDuplicateObject::CollectUsedFeatures(int reason, std::uint64_t* features,
                                           int skipPreparation) {
    if (IsVisible()) {
        // A source that is already there is reused, and a hidden duplicate does not cause a build
        // here.
        if (m_Settings.SourceType != kDuplicateImage && !m_Source)
            BuildSource();
        qc::project::IFileEmulatorFactory* factory = qc::project::GetFileEmulatorFactory();
        if (m_Source && m_Source->scene && factory && HasPlayableAudio()) {
            m_Emulator = factory->CreateFileEmulator();
            CProject* owner = ProjectOf(*this);
            CProject& own = *m_Source->project;
            // Replaces the 44100 set at creation, so that the private project's sound matches the
            // project it is heard in.
            if (owner) {
                own.SetFrequency(owner->GetFrequency());
                own.SetChannels(owner->GetChannels());
            }
            // Cuts the near-endless scene to the copy's own length, at least 1 frame, before play
            // mode begins, so that the sound ends where the copy does.
            m_Source->scene->SetDuration(std::max(1, m_Source->copy->GetDuration()), false,
                                         nullptr);
            m_Source->scene->BeginPlayMode(6, nullptr, nullptr, nullptr);
            if (m_Emulator) {
                m_Emulator->SetProject(&own);
                m_Emulator->SetScene(m_Source->scene);
                media::Ref<media::Object> source = m_Emulator->GetMediaSource();
                // The emulator serves its scene once it is started (command 1).
                if (auto file = media::Query<media::IMediaFile>(source.Get()))
                    file->Command(1, nullptr, nullptr);
                m_AudioReader.ReplaceSource(media::Query<media::IMediaSource>(source.Get()).Get());
            }
        }
    }
    CDrawableObject::CollectUsedFeatures(reason, features, skipPreparation);
}

void CDuplicateObject::ReloadChangedResources(int flags) {
    // An emulator exists after CollectUsedFeatures has set up the sound, so it tells whether there
    // is anything to undo. The scene gets back the container mode and the length MakePrivateScene
    // gave it, and the reader lets go of its source.
    if (m_Emulator) {
        m_Emulator.reset();
        if (m_Source && m_Source->scene) {
            m_Source->scene->ReloadChangedResources(6);
            m_Source->scene->GetContainer()->SetContainerMode(1);
            m_Source->scene->SetDuration(0x7FFFFFFF, false, nullptr);
        }
        m_AudioReader.Close();
        m_AudioReader.ReplaceSource(nullptr);
    }
    CDrawableObject::ReloadChangedResources(flags);
}

void RegisterSpriteObjectClasses(CObjectFactory& factory) {
    factory.Register<CSpriteObject>();
    factory.Register<CProtectedSpriteObject>();
    factory.Register<CDuplicateObject>();
}
