/*
 * Lets a layer act on a group of objects that it knows only by id. The id list is what gets
 * copied, loaded and saved; commands turn it into pointers through the container at the moment of
 * use, and without a container it resolves to nothing. Locking and showing work either on one
 * given object or on the layer with all its objects, and both finish by refreshing access,
 * selection and the objects pane. Waveform settings are handed from the layer to its objects in
 * the same two ways.
 */
#include "model/objectbase/LayerObject.h"

#include <algorithm>

#include "base/objectkinds/ObjectKinds.h"
#include "storage/keyed/FieldTable.h"

// Names the layer's own section in storage for both Load and Save. With another value, layers that
// are already saved would load without their ids and height.
const FMTID FMTID_LayerObject = {
    0xCD68EDB9, 0x8857, 0x4448, {0xAE, 0x03, 0x8E, 0x93, 0xAF, 0x5B, 0xCB, 0xAD}};

const ObjectClass CLayerObject::kClass{
    .id = kClassLayer,
    .setFlags = kObjHoldsChildren,
    .clearFlags = kObjCanvas | kObjRectangle,
    .name = "CLayerObject",
    .kind = {.flags = 0x80000001, .nameString = 28769, .name = "Layer", .order = 1}};

CLayerObject::CLayerObject() {
    SetBlendingMode(100);
    SetRelativeRect(0, 0, 0, 0);
    // An empty rectangle at the origin. The entity's size limits do not apply to layers: without a
    // minimum the empty rectangle also survives a save and a load.
    SetConstraints(SIZE{0, 0}, SIZE{-1, -1});
    SetLeft(0);
    SetTop(0);
    SetRight(0);
    SetBottom(0);
    InitClass(kClass);
}

CLayerObject::~CLayerObject() {
    m_ObjectIds.clear();
    m_TmpObjects.clear();
}

bool CLayerObject::IsKindOf(std::string_view className) const {
    return className == "CLayerObject" || CBaseObject::IsKindOf(className);
}

// The caller gets a new layer to own. The flags go to Copy, so with 2, for example, the clone has
// no object ids.
CLayerObject* CLayerObject::Clone(int flags) {
    auto* clone = new CLayerObject();
    clone->Copy(this, flags);
    return clone;
}

void CLayerObject::Copy(const CDiagramEntity* source, int flags) {
    CBaseObject::Copy(source, flags);
    if (!source || source == this || !source->IsKindOf("CLayerObject"))
        return;
    // The layer's own fields come along with flags 0 or with bit 4 set: 4 and 6 copy them, 2 does
    // not. Only ids are copied, so source and copy then refer to the same objects.
    if (flags == 0 || (flags & 4)) {
        const auto* layer = static_cast<const CLayerObject*>(source);
        m_ManualCreated = layer->m_ManualCreated;
        m_LayerHeight = layer->m_LayerHeight;
        m_ObjectIds = layer->m_ObjectIds;
    }
}

namespace {

// The layer section's keys, in the order they are written.
std::vector<qc::keyed::Field> LayerFields(std::int32_t& manual, std::int32_t& height,
                                          std::vector<std::int32_t>& objectIds) {
    using qc::keyed::Field;
    // Load and Save share this one table, so their key names cannot drift apart. The fields point
    // straight at the layer's members, so a table must not outlive its layer.
    return {Field("ManualCreated", &manual, 0), Field("LayerHeight", &height, 0),
            Field("LayerObjects", &objectIds)};
}

} // namespace

bool CLayerObject::Load(CStorageReader& storage, CLoadContext* context) {
    CBaseObject::Load(storage, context);
    auto section = storage.OpenProperties(FMTID_LayerObject);
    if (!section.IsPropertiesFailed()) {
        // Emptied first, so that ids held before the load do not stay when the section has no
        // list. If the section cannot be opened, the members keep their values and the load still
        // succeeds.
        m_ObjectIds.clear();
        qc::keyed::LoadFields(section, LayerFields(m_ManualCreated, m_LayerHeight, m_ObjectIds));
    }
    return true;
}

bool CLayerObject::Save(CStorageWriter& writer, CSaveContext* context) {
    bool sectionOk = false;
    {
        // The inner block closes the layer's section before the base class writes to the same
        // storage.
        auto section = writer.CreateProperties(FMTID_LayerObject);
        if (section.GetResult()) {
            qc::keyed::SaveFields(section,
                                  LayerFields(m_ManualCreated, m_LayerHeight, m_ObjectIds));
            // Asked again after writing, because a section that opened well can still fail while
            // its fields are stored.
            sectionOk = section.GetResult();
        }
    }
    // The base part is written even when the layer's section failed; success needs both.
    const bool baseOk = CBaseObject::Save(writer, context);
    return sectionOk && baseOk;
}

bool CLayerObject::HasObjectId(int id) const {
    return std::find(m_ObjectIds.begin(), m_ObjectIds.end(), id) != m_ObjectIds.end();
}

// Pointers are looked up anew on each call and not kept, so a caller should not hold the result
// across changes to the container.
std::vector<CBaseObject*> CLayerObject::ResolveObjects() const {
    std::vector<CBaseObject*> objects;
    IObjectsContainer* container = GetContainer();
    if (!container)
        return objects;
    container->GetObjectsByIDs(m_ObjectIds, &objects);
    return objects;
}

void CLayerObject::SetVisible(int visible) {
    // The layer's own state changes even on a copy; only passing it on to the objects depends on
    // the check below.
    CDiagramEntity::SetVisible(visible);
    // A copy of the layer (undo snapshots, clones) must not touch the live objects.
    if (!GetNotifications())
        return;
    for (CBaseObject* object : ResolveObjects())
        object->SetVisible(visible);
}

void CLayerObject::AssignDefaultName() {
    AssignUniqueName("CLayerObject");
}

void CLayerObject::InvalidateFromHere() {
    // The qualified call runs the base version and skips overrides, such as the one here that
    // would walk through a layer's own list.
    for (CBaseObject* object : ResolveObjects())
        object->CBaseObject::InvalidateFromHere();
}

void CLayerObject::SetLocked(int lock, CBaseObject* object) {
    if (!GetContainer())
        return;
    if (object) {
        object->SetUserLock(lock);
    } else {
        SetUserLock(lock);
        // Resolved once for both loops. All locks are set before the first object is invalidated,
        // so what follows from that sees the final state of the whole group.
        const auto objects = ResolveObjects();
        for (CBaseObject* o : objects)
            o->SetUserLock(lock);
        for (CBaseObject* o : objects)
            o->CBaseObject::InvalidateFromHere();
    }
    RefreshObjectsState(lock, object);
}

void CLayerObject::SetShown(int shown, CBaseObject* object) {
    IObjectsContainer* container = GetContainer();
    if (!container)
        return;
    if (object) {
        object->SetVisible(shown);
        if (!shown)
            object->CBaseObject::InvalidateFromHere();
        if (object->IsClassId(kClassMoveEffectEx))
            container->RefreshAllObjectsAccess();
        // The root's waveforms are invalidated before the parent refreshes its children, so the
        // refresh does not run ahead of the invalidation.
        if (object->HasKindFlag(kObjAudioEffect) && object->GetParentObject()) {
            object->InvalidateRootWaveforms(2);
            object->GetParentObject()->RefreshChildWaveforms();
        }
        RefreshObjectsState(shown, object);
        return;
    }
    SetVisible(shown);
    const auto objects = ResolveObjects();
    for (CBaseObject* o : objects)
        o->CBaseObject::InvalidateFromHere();
    // One refresh covers the whole layer, however many movement effects it holds.
    if (HasMovementEffects())
        container->RefreshAllObjectsAccess();
    // Collects each parent once: two audio effects on the same parent lead to a single refresh.
    // The refreshes wait until the loop has invalidated the waveforms for every effect.
    std::vector<CBaseObject*> parents;
    for (CBaseObject* o : objects) {
        if (o->IsClassId(kClassMoveEffectEx) && shown) {
            o->RelinkPathPoints();
            o->RebuildPath(1);
        }
        if (o->HasKindFlag(kObjAudioEffect) && o->GetParentObject()) {
            if (std::find(parents.begin(), parents.end(), o->GetParentObject()) == parents.end())
                parents.push_back(o->GetParentObject());
            o->InvalidateRootWaveforms(2);
        }
    }
    for (CBaseObject* parent : parents)
        parent->RefreshChildWaveforms();
    RefreshObjectsState(shown, nullptr);
}

// The latest end among the objects, 0 when there are none. Start 50 with length 100 ends at 150.
// Objects of class kClassMoveEffectEx count with their content duration instead of their duration.
// The start is widened before the addition, so the sum cannot overflow an int.
std::int64_t CLayerObject::GetObjectsEnd() const {
    std::int64_t end = 0;
    for (const CBaseObject* o : ResolveObjects()) {
        const std::int64_t length =
            o->IsClassId(kClassMoveEffectEx) ? o->GetContentDuration() : o->GetDuration();
        end = std::max(end, std::int64_t(o->GetStartTime()) + length);
    }
    return end;
}

bool CLayerObject::HasMovementEffects() const {
    for (const CBaseObject* o : ResolveObjects())
        if (o->IsClassId(kClassMoveEffectEx) || o->IsClassId(kClassMovePointEffect) ||
            o->IsClassId(kClassMoveMapEffect))
            return true;
    return false;
}

void CLayerObject::RefreshDependentsOfObjects(IProject* project, IScene* scene) {
    if (!project)
        return;
    for (CBaseObject* o : ResolveObjects())
        project->NotifyDependentObjects(scene, o);
}

void CLayerObject::RefreshWaveformsOfObjects() {
    for (CBaseObject* o : ResolveObjects())
        if (o->HasKindFlag(kObjAudioEffect) && o->GetParentObject())
            o->InvalidateRootWaveforms(0);
}

// The flag is the new lock or shown state. When it is set, a selected object is selected again.
// When it is 0, an unselected object takes over the timeline's block selection, if the container
// reports one: a block that is selected there selects the object too. In the other two
// combinations the selection stays as it is.
void CLayerObject::RefreshObjectState(int flag, CBaseObject* object) {
    IObjectsContainer* container = GetContainer();
    if (!container || !object)
        return;
    container->UpdateObjectAccess(object);
    if (object->GetParentObject())
        container->UpdateObjectPosition(object->GetParentObject());
    if (object->IsSelected() && flag)
        object->Select(1);
    else if (!object->IsSelected() && !flag)
        if (auto selected = container->GetTimelineBlockSelection(object))
            object->Select(*selected ? 1 : 0);
    container->RepaintObjectsPaneRow(object, object->IsVisible());
}

void CLayerObject::RefreshObjectsState(int flag, CBaseObject* object) {
    if (object) {
        RefreshObjectState(flag, object);
        return;
    }
    for (CBaseObject* o : ResolveObjects())
        RefreshObjectState(flag, o);
}

void CLayerObject::ApplyWaveform(CBaseObject* object, bool all) {
    const auto apply = [&](CBaseObject* o) {
        if (!(o->IsClassId(kClassAudio) || o->IsClassId(kClassVideo) ||
              o->HasKindFlag(kObjAudioEffect | kObjAudioVisualisation)))
            return;
        // Either the whole settings are overwritten or only Show, in which case the object keeps
        // its other waveform settings. The unqualified GetWaveform is the layer's.
        if (all)
            o->GetWaveform() = GetWaveform();
        else
            o->GetWaveform().Show = GetWaveform().Show;
    };
    if (object) {
        apply(object);
        return;
    }
    for (CBaseObject* o : ResolveObjects())
        apply(o);
}

void CLayerObject::ApplyWaveformSettings(CBaseObject* object) {
    ApplyWaveform(object, true);
}

void CLayerObject::ApplyShowWaveform(CBaseObject* object) {
    ApplyWaveform(object, false);
}
