/*
 * Implements the shared behaviour of objects in a reference-counted tree: copying, parent links,
 * parameters, resources, timing and waveform state. A parent holds one reference for each list
 * entry, while the child's parent pointer is a plain back link that is reset before the reference
 * goes. Questions about scene, project, editor or cursor climb from GetContainer and yield null or
 * a neutral answer when a link is absent. Start times are relative to the parent, so absolute
 * times are summed along the parent chain. PrepareForPlayback builds the animated parameter list
 * that IsAnimatedAt reads until ReloadChangedResources switches it off.
 */
#include "model/objectbase/BaseObject.h"
#include "model/objectbase/ObjectGrid.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <typeinfo>

#include "base/appparams/AppParameters.h"
#include "base/objectkinds/ObjectKinds.h"
#include "model/entities/DiagramEntityContainer.h"
#include "model/objectbase/LayerObject.h"
#include "model/objectbase/UnresolvedResourceLinks.h"

namespace {
// Process-wide flag that the constructor reads, so changing it affects the blending mode of
// objects created later and leaves existing ones as they are. Relaxed ordering is enough because
// no other data is published through it.
std::atomic<bool> g_layersMode{true};

// Shared by CheckParameterType and PrepareForPlayback, so a kind added here becomes acceptable to
// the first and eligible for the animated list in the second.
bool IsKeyFramedKind(int kind) {
    return kind == kParamComplexLong || kind == kParamComplexDouble || kind == kParamComplexColor ||
           kind == kParamComplexBool;
}

} // namespace

bool IsLayersMode() {
    return g_layersMode.load(std::memory_order_relaxed);
}
void SetLayersMode(bool on) {
    g_layersMode.store(on, std::memory_order_relaxed);
}

// ---- lifetime ----------------------------------------------------------------------------------

const ObjectClass kBaseObjectClass{
    .id = kClassBaseObject,
    .setFlags = kObjBaseDefault,
    .name = "CBaseObject",
    .kind = {.flags = 0x80000001, .nameString = 26199, .name = "Base", .order = 0}};

CBaseObject::CBaseObject() {
    // Mode 102 means "as the layer" and is resolved on each call of GetBlendingSettings; 100 is
    // the plain blend.
    m_Blending.Mode = IsLayersMode() ? 102 : 100;
    for (auto& busy : m_Busy)
        busy.exchange(false);
    InitClass(kBaseObjectClass);
    SetStartAndDuration(0, 0);
}

CBaseObject::~CBaseObject() {
    ForgetUnresolvedResources(this);
    ReleaseChildren();
    m_Parameters.clear();
}

// Works in two passes: back links are cut first, then the references are dropped. A child held
// elsewhere therefore survives without a pointer to a parent that may be on its way to
// destruction.
void CBaseObject::ReleaseChildren() {
    // Children that other holders keep alive must no longer point here.
    for (CBaseObject* child : m_Children.GetObjects())
        child->SetParentObject(nullptr);
    for (CLayerObject* layer : m_Children.GetLayers())
        layer->SetParentObject(nullptr);
    m_LayerCache.Reset();
    // The list is moved out and emptied before the first Release, because a Release can run a
    // destructor, and code reached from there must not find half-released entries in m_Children.
    // The explicit clear is needed since a moved-from container has no guaranteed content.
    auto objects = std::move(m_Children.GetObjects());
    m_Children.GetObjects().clear();
    for (CBaseObject* child : objects)
        child->Release();
    auto layers = std::move(m_Children.GetLayers());
    m_Children.GetLayers().clear();
    for (CLayerObject* layer : layers)
        layer->Release();
    m_Children.GetMarkers().clear();
}

void CBaseObject::InitClass(int classId, std::uint64_t setBits, std::uint64_t clearBits) {
    m_ClassId = classId;
    SetType(qc::base::GetClassDisplayName(classId, true));
    SetKindFlags(setBits, clearBits);
}

// The descriptor form delegates to the id form, which takes the display name from the registry,
// and then replaces that name if the id has no registered kind.
void CBaseObject::InitClass(const ObjectClass& c) {
    InitClass(c.id, c.setFlags, c.clearFlags);
    // A class not registered yet (a test's own object) still takes its kind's name.
    if (!qc::base::FindObjectKind(c.id) && c.kind.name)
        SetType(c.kind.name);
}

// ---- class and copies ------------------------------------------------------------------------

bool CBaseObject::IsKindOf(std::string_view className) const {
    // Copy relies on this answer for a static_cast, so a class may report "CBaseObject" only if it
    // really derives from it.
    return className == "CBaseObject" || CDiagramEntity::IsKindOf(className);
}

CBaseObject* CBaseObject::Clone(int flags) {
    auto* clone = new CBaseObject();
    clone->Copy(this, flags);
    return clone;
}

void CBaseObject::CloneInto(ObjectRef* out, int flags) {
    *out = ObjectRef::Attach(static_cast<CBaseObject*>(Clone(flags)));
}

// The flags select what is taken over. 0 copies everything including children and the last
// resource; bit 1 copies the object's own state without children; bit 4 leaves out class, times,
// object id and the base entity's data; bit 8 alone takes the resource, object id and waveform.
// Parameters are handled first for each of these, with their own per-level rule. A null source or
// the object itself changes nothing.
void CBaseObject::Copy(const CDiagramEntity* sourceEntity, int flags) {
    if (!sourceEntity || sourceEntity == this)
        return;
    // The const is cast away because the source's notification state is switched off during the
    // copy and put back afterwards. The source must therefore not be in use on another thread
    // meanwhile.
    auto* source = sourceEntity->IsKindOf("CBaseObject")
                       ? const_cast<CBaseObject*>(static_cast<const CBaseObject*>(sourceEntity))
                       : nullptr;
    if (source)
        CopyParameters(*source, flags);

    if (flags == 0 || (flags & 1) || (flags & 4)) {
        // Notifications of both objects are zeroed while fields are half copied, and restored at
        // the end of the branch. An early return added in between would leave them silenced.
        const auto savedOwn = std::exchange(m_Notifications, 0);
        if (source) {
            const auto savedSource = std::exchange(source->m_Notifications, 0);
            if (!(flags & 4)) {
                CDiagramEntity::Copy(source, flags);
                m_ClassId = source->m_ClassId;
                m_CreatingLink = source->m_CreatingLink;
                m_RemovingLink = source->m_RemovingLink;
            }
            m_Blending = source->m_Blending;
            m_Waveform = source->m_Waveform;
            m_CreationSource = source->m_CreationSource;
            m_FilterUID = source->m_FilterUID;
            m_StyleUID = source->m_StyleUID;
            m_EffectUID = source->m_EffectUID;
            m_EffectDuration = source->m_EffectDuration;
            // Adjustments are copied only into an existing parameter block; none is created here.
            // If the source has no block, the target's own goes back to its reset state instead of
            // keeping old values.
            if (m_BaseEffectsParams) {
                if (source->m_BaseEffectsParams)
                    m_BaseEffectsParams->CopyFrom(*source->m_BaseEffectsParams);
                else
                    m_BaseEffectsParams->Reset();
            }
            if (!(flags & 4)) {
                SetStartAndDuration(source->m_StartTime, source->m_Duration, false);
                m_RecordedEnd = source->m_RecordedEnd;
                m_CopiedBlock = source->m_CopiedBlock;
                m_CopiedBlock.f = 0;
                m_ObjectId = source->m_ObjectId;
                m_RelativeRect = source->m_RelativeRect;
            }
            // A full copy replaces the children with deep clones. Old ones lose their back link
            // before Release, as other holders may keep them alive. The clones are stored without
            // AddRef, unlike in AddChild, since the reference they are created with passes to the
            // list.
            if (flags == 0) {
                for (CBaseObject* child : m_Children.GetObjects()) {
                    child->SetParentObject(nullptr);
                    child->Release();
                }
                m_Children.GetObjects().clear();
                for (CBaseObject* child : source->m_Children.GetObjects()) {
                    CBaseObject* clone = child->Clone(0);
                    clone->SetParentObject(this);
                    m_Children.GetObjects().push_back(clone);
                }
                // The cached layer may be one of the layers about to be replaced or belong to the
                // previous object id, so the next GetLayerObject has to search again.
                m_LayerCache.Reset();
                for (CLayerObject* layer : m_Children.GetLayers()) {
                    layer->SetParentObject(nullptr);
                    layer->Release();
                }
                m_Children.GetLayers().clear();
                for (CLayerObject* layer : source->m_Children.GetLayers()) {
                    CLayerObject* clone = layer->Clone(0);
                    clone->SetParentObject(this);
                    m_Children.GetLayers().push_back(clone);
                }
                m_Children.GetMarkers().clear();
                for (const MarkerRef& marker : source->m_Children.GetMarkers())
                    m_Children.GetMarkers().push_back(CloneMarker(marker));
            }
            m_VisibilityState = 6;
            source->m_Notifications = savedSource;
        } else {
            CDiagramEntity::Copy(sourceEntity, flags);
        }
        m_Notifications = savedOwn;
    } else if (source) {
        m_ObjectId = source->m_ObjectId;
        m_Waveform = source->m_Waveform;
    }

    // The last slot is the one GetResource fills from the base adjustments' LUT. Each side uses
    // its own count, so with three slots in the source and one here, slot 2 goes to slot 0.
    if (source && (flags == 0 || (flags & 8)))
        SetResource(GetResourceCount() - 1, source->GetResource(source->GetResourceCount() - 1));
}

// Builds the new list in the source's order. A parameter already present here is reused, so
// pointers to it stay valid, and the others are cloned from the source. Existing parameters
// without a counterpart are destroyed, and the owner links are then rebuilt from the parent keys.
void CBaseObject::CopyParameters(const CBaseObject& source, int flags) {
    // A source without parameters empties this object too, so the raw pointers in the animated
    // list and the preset pointer must be reset along with the owning list.
    if (source.m_Parameters.empty()) {
        m_Parameters.clear();
        m_AnimatedParameters.clear();
        m_PresetParameter = nullptr;
        RebindDeclared();
        return;
    }
    ParameterList old = std::move(m_Parameters);
    m_Parameters.clear();
    ParameterList result;
    std::size_t running = 0;
    for (const auto& sp : source.m_Parameters) {
        std::size_t match = old.size();
        // The expected position is tried first, by key alone, which makes lists in the same order
        // match without a search. The fallback search also requires the same kind. A parameter
        // with an empty key can match only at the expected position, because an empty key
        // identifies nothing to search for.
        if (running < old.size() && old[running]->GetKeyName() == sp->GetKeyName()) {
            match = running;
        } else if (!sp->GetKeyName().empty()) {
            for (std::size_t i = 0; i < old.size(); ++i)
                if (old[i]->GetKind() == sp->GetKind() &&
                    old[i]->GetKeyName() == sp->GetKeyName()) {
                    match = i;
                    break;
                }
        }
        if (match == old.size()) {
            result.push_back(sp->Clone());
            continue;
        }
        const int level = sp->GetLevel();
        // Decides whether CopyFrom runs for a matched pair. Flags 0 or bit 1 always say yes; with
        // bit 4 alone, level bit 2 must be clear; otherwise level bit 1 must be set. With flags 8,
        // for example, level 1 qualifies and level 2 does not.
        const bool copy = flags == 0 || (flags & 1) || (!(flags & 4) && (level & 1)) ||
                          ((flags & 4) && !(level & 2));
        if (copy)
            sp->CopyFrom(old[match].get(), 0);
        result.push_back(std::move(old[match]));
        old.erase(old.begin() + static_cast<std::ptrdiff_t>(match));
        // Erasing shifts the successor into the same index, so the next comparison starts there.
        // With old keys a, b, c and source keys b, c, b is found at 1, the list becomes a, c, and
        // c matches at 1 at once.
        running = match;
    }
    // Whatever is left in the old list is about to be destroyed, so a preset pointer to one of
    // these must be cleared before that happens.
    for (const auto& p : old)
        if (p.get() == m_PresetParameter)
            m_PresetParameter = nullptr;
    old.clear();
    m_AnimatedParameters.clear();

    // Parameters outside any category survive only as categories and variables.
    for (auto it = result.begin(); it != result.end();) {
        const int kind = (*it)->GetKind();
        if ((*it)->GetParentKey().empty() && kind != kParamCat && kind != kParamVar &&
            kind != kParamCatBool) {
            if (it->get() == m_PresetParameter)
                m_PresetParameter = nullptr;
            it = result.erase(it);
        } else {
            ++it;
        }
    }
    // Owners are linked after the filtering above, so none can point to an erased parameter. The
    // first parameter whose key equals the parent key becomes the owner; without a match the owner
    // is null, which also replaces a stale owner from the earlier list.
    for (const auto& p : result) {
        CBaseParameter* category = nullptr;
        for (const auto& q : result)
            if (q->GetKeyName() == p->GetParentKey()) {
                category = q.get();
                break;
            }
        p->SetOwner(category);
    }
    // Moving the list moves the owning pointers, not the parameters, so the owner links and the
    // preset pointer stay valid.
    m_Parameters = std::move(result);
    RebindDeclared();
}

// ---- identity ----------------------------------------------------------------------------------

bool CBaseObject::IsClassIdInList(std::span<const int> ids) const {
    return std::find(ids.begin(), ids.end(), m_ClassId) != ids.end();
}

std::string CBaseObject::GetTypeAndName() const {
    return GetType() + ": " + GetTitle();
}

// ---- tree --------------------------------------------------------------------------------------

void CBaseObject::AddChild(CBaseObject* child) {
    // The list takes its own reference and the caller keeps its own. There is no check for
    // duplicates or for a previous parent: adding a child twice gives two entries and two
    // references, and a child must be removed from its former parent separately.
    if (!child)
        return;
    child->AddRef();
    child->SetParentObject(this);
    m_Children.GetObjects().push_back(child);
}

void CBaseObject::AddLayer(CLayerObject* layer) {
    if (!layer)
        return;
    layer->AddRef();
    layer->SetParentObject(this);
    m_Children.GetLayers().push_back(layer);
}

// Removes the first matching entry and returns false if there is none, leaving the child
// untouched. Release comes last because it may destroy the child.
bool CBaseObject::RemoveChild(CBaseObject* child) {
    auto& objects = m_Children.GetObjects();
    auto it = std::find(objects.begin(), objects.end(), child);
    if (it == objects.end())
        return false;
    objects.erase(it);
    child->SetParentObject(nullptr);
    child->Release();
    return true;
}

// The list this object lives in: the parent's for a nested object, the container's for a top-level
// one, or null if neither exists.
CLayersCollection* CBaseObject::GetOwnerList() const {
    if (m_ParentObject)
        return &m_ParentObject->m_Children;
    IObjectsContainer* container = GetContainer();
    return container ? container->GetLayersCollection() : nullptr;
}

// Looks up the layer with this object's id among the layers beside it, in the parent's list or the
// container's top list. A filled cache is returned without comparing the id again, until
// DropLayerCache empties it. A failed search leaves the cache empty, so the next call tries again.
LayerRef CBaseObject::GetLayerObject() {
    if (!m_LayerCache) {
        CLayerObject* layer = nullptr;
        if (m_ParentObject) {
            layer = m_ParentObject->m_Children.GetLayerByObjectID(m_ObjectId);
        } else if (IObjectsContainer* container = GetContainer()) {
            if (CLayersCollection* top = container->GetLayersCollection())
                layer = top->GetLayerByObjectID(m_ObjectId);
        }
        m_LayerCache = LayerRef::Assign(layer);
    }
    return m_LayerCache;
}

void CBaseObject::DropLayerCache() {
    m_LayerCache.Reset();
}

// The test is strict: it starts at the parent, so an object is not its own descendant.
bool CBaseObject::IsDescendantOf(const CBaseObject* object) const {
    if (!object)
        return false;
    for (const CBaseObject* p = m_ParentObject; p; p = p->m_ParentObject)
        if (p == object)
            return true;
    return false;
}

// The recursive form descends only into children flagged as holding children; without that flag a
// child's own list is not looked at.
bool CBaseObject::HasActiveChild(bool recursive) const {
    for (const CBaseObject* child : m_Children.GetObjects()) {
        if (child->IsActive())
            return true;
        if (recursive && child->HasKindFlag(kObjHoldsChildren) && child->HasActiveChild(true))
            return true;
    }
    return false;
}

IObjectsContainer* CBaseObject::GetContainer() const {
    CDiagramEntityContainer* parent = GetParent();
    if (!parent)
        return nullptr;
    // The cross-cast is asked for many times per object, mostly of the same few containers: the
    // last answer of each thread is kept. A container's address with its dynamic type decides
    // the answer, so an object moved to another container (even one made where an earlier one
    // was) is cast again.
    struct LastCast {
        const CDiagramEntityContainer* parent;
        const std::type_info* type;
        IObjectsContainer* container;
    };
    static thread_local LastCast last{nullptr, nullptr, nullptr};
    const std::type_info* type = &typeid(*parent);
    // Type descriptors are compared by address. If one type had two descriptors, the cost would be
    // another cast, not a wrong answer. A null result is remembered as well, so a parent that is
    // no objects container is not cast repeatedly.
    if (parent != last.parent || type != last.type)
        last = {parent, type, dynamic_cast<IObjectsContainer*>(parent)};
    return last.container;
}

IScene* CBaseObject::GetScene() const {
    IObjectsContainer* container = GetContainer();
    return container ? container->GetScene() : nullptr;
}

IProject* CBaseObject::GetProject() const {
    IScene* scene = GetScene();
    return scene ? scene->GetProject() : nullptr;
}

IObjectEditor* CBaseObject::GetEditor() const {
    IObjectsContainer* container = GetContainer();
    return container ? container->GetEditor() : nullptr;
}

IEditorFrame* CBaseObject::GetEditorFrame() const {
    IObjectEditor* editor = GetEditor();
    return editor ? editor->GetEditorFrame() : nullptr;
}

std::shared_ptr<IResourceLibrary> CBaseObject::GetResourceLibrary() const {
    IProject* project = GetProject();
    return project ? project->GetResourceLibrary() : nullptr;
}

// The defaults are built once, on first use, and shared by objects without their own block, so
// callers get a reference without allocating and never have to test for null.
const CBaseEffectsParams& CBaseObject::GetBaseEffectsParamsOrDefault() const {
    static const CBaseEffectsParams defaults;
    return m_BaseEffectsParams ? *m_BaseEffectsParams : defaults;
}

// Resolves "as the layer" at call time, so a change to the layer's blending shows without touching
// the object. It cannot be const because GetLayerObject may fill the cache.
BlendingSettings CBaseObject::GetBlendingSettings() {
    if (m_Blending.Mode == 102) {
        if (LayerRef layer = GetLayerObject())
            return layer->GetOwnBlending();
        // "As the layer" without a layer: the plain blend at full opacity, as drawing uses.
        return BlendingSettings{100, 0, 0, 1, 0, 1000};
    }
    return m_Blending;
}

void CBaseObject::SetTemplateIds(const std::string& filter, const std::string& style,
                                 const std::string& effect, int effectDuration) {
    m_FilterUID = filter;
    m_StyleUID = style;
    m_EffectUID = effect;
    m_EffectDuration = effectDuration;
}

// ---- resources ---------------------------------------------------------------------------------

ResourceRef CBaseObject::GetResource(int index) const {
    // Here only the last slot can hold something, the LUT of the base adjustments; other indices
    // give an empty reference.
    if (index == GetResourceCount() - 1 && m_BaseEffectsParams)
        return m_BaseEffectsParams->GetLut();
    return {};
}

std::vector<int> CBaseObject::FindResourceUses(const IResource* resource) const {
    std::vector<int> slots;
    if (!resource)
        return slots;
    for (int i = 0; i < GetResourceCount(); ++i)
        if (GetResource(i).Get() == resource)
            slots.push_back(i);
    return slots;
}

// Appends to the list without clearing it or removing duplicates, so a resource used by two
// objects appears twice. An object's own slots come before those of its children.
void CBaseObject::CollectResources(std::vector<ResourceRef>* list, bool recursive) const {
    for (int i = 0; i < GetResourceCount(); ++i)
        if (ResourceRef r = GetResource(i))
            list->push_back(std::move(r));
    if (recursive)
        for (const CBaseObject* child : m_Children.GetObjects())
            child->CollectResources(list, true);
}

// Always searches the whole subtree, unlike CollectResources, where descending is optional.
bool CBaseObject::HasResources() const {
    for (int i = 0; i < GetResourceCount(); ++i)
        if (GetResource(i))
            return true;
    for (const CBaseObject* child : m_Children.GetObjects())
        if (child->HasResources())
            return true;
    return false;
}

// ---- time --------------------------------------------------------------------------------------

std::int64_t CBaseObject::GetAbsoluteStartTime() const {
    std::int64_t start = m_StartTime;
    for (const CBaseObject* p = m_ParentObject; p; p = p->m_ParentObject)
        start += p->m_StartTime;
    return start;
}

// The end is cut to the end of each ancestor. With a parent running from 1000 to 1500, a child
// starting at 1200 for 600 ends at 1500 rather than 1800. A child that starts after its parent's
// end gets an end before its start, which IsShownAtCursor tests for.
std::int64_t CBaseObject::GetAbsoluteEndTime(std::int64_t absoluteStart) const {
    std::int64_t end = absoluteStart + m_Duration;
    if (m_ParentObject)
        end = std::min(end,
                       m_ParentObject->GetAbsoluteEndTime(m_ParentObject->GetAbsoluteStartTime()));
    return end;
}

bool CBaseObject::GetLocalCursorTime(int* time) const {
    IObjectsContainer* container = GetContainer();
    if (!container) {
        *time = 0;
        return false;
    }
    *time = static_cast<int>(container->GetCurrentTime() - GetAbsoluteStartTime());
    return true;
}

// The furthest end reached by the object or its direct children, in the object's own time. A
// duration of 1000 with a child at 800 lasting 500 gives 1300. Move effects count by their
// content, hence the recursion. Sums are made in 64 bits and clamped so that they cannot wrap.
int CBaseObject::GetContentDuration() const {
    std::int64_t result = m_Duration;
    for (const CBaseObject* child : m_Children.GetObjects()) {
        const int length =
            child->IsClassId(kClassMoveEffectEx) ? child->GetContentDuration() : child->m_Duration;
        result = std::max(result, std::int64_t(child->m_StartTime) + length);
    }
    return static_cast<int>(std::clamp<std::int64_t>(result, INT32_MIN, INT32_MAX));
}

// The search starts from 0, so the result is never positive: children at 50 and -200 give -200,
// and children at 50 and 80 give 0.
int CBaseObject::GetEarliestChildStart() const {
    int earliest = 0;
    for (const CBaseObject* child : m_Children.GetObjects())
        earliest = std::min(earliest, child->m_StartTime);
    return earliest;
}

int CBaseObject::GetParentDuration() const {
    if (m_ParentObject)
        return m_ParentObject->m_Duration;
    IScene* scene = GetScene();
    return scene ? scene->GetDuration() : 0;
}

int CBaseObject::GetKeyDuration() const {
    return GetKeyFrameSpan();
}

// Compares in the parent's time, as the start is not made absolute. Touching ends do not count:
// for an object from 100 to 200, the ranges 50 to 100 and 200 to 300 both give false, while 150 to
// 300 gives true.
bool CBaseObject::OverlapsTimeRange(std::int64_t from, std::int64_t to) const {
    const std::int64_t s = m_StartTime, e = GetEndTime();
    return (from >= s && from < e) || (s < to && e >= to) || (from < s && s < to);
}

bool CBaseObject::IntersectsRange(std::int64_t a, std::int64_t b) const {
    const std::int64_t s = m_StartTime, e = GetEndTime();
    return (a >= s && a < e) || (s < b && b <= e) || (a < s && s < b);
}

bool CBaseObject::IsVisible() const {
    return CDiagramEntity::IsVisible() && (!m_ParentObject || m_ParentObject->IsVisible());
}

bool CBaseObject::IsShownAtCursor() const {
    IObjectsContainer* container = GetContainer();
    if (!container || !IsVisible())
        return false;
    const std::int64_t start = GetAbsoluteStartTime();
    const std::int64_t end = GetAbsoluteEndTime(start);
    const std::int64_t now = container->GetCurrentTime();
    // The start is included and the end excluded, so of two objects placed back to back only the
    // later one is shown at the joint.
    return end - start > 0 && now >= start && now < end;
}

// Caches are released only on the change from shown to hidden; repeated calls while the object
// stays hidden do nothing more.
bool CBaseObject::UpdateShownAtCursor() {
    if (IsShownAtCursor()) {
        m_ShownAtCursor = 1;
        return true;
    }
    if (m_ShownAtCursor) {
        m_ShownAtCursor = 0;
        ReleaseCaches();
    }
    return false;
}

// ---- parameters --------------------------------------------------------------------------------

CBaseParameter* CBaseObject::InsertParameter(int index, std::unique_ptr<CBaseParameter> parameter) {
    // The raw pointer is taken before ownership moves into the list, and the object keeps owning
    // what is returned. The index is clamped, so -1 inserts at the front and a too large one
    // appends. The parameter must not be null, since FindParameter dereferences each entry.
    CBaseParameter* p = parameter.get();
    const auto at = std::clamp<std::ptrdiff_t>(index, 0, std::ptrdiff_t(m_Parameters.size()));
    m_Parameters.insert(m_Parameters.begin() + at, std::move(parameter));
    return p;
}

CBaseParameter* CBaseObject::FindParameter(std::string_view key) const {
    for (const auto& p : m_Parameters)
        if (p->GetKeyName() == key)
            return p.get();
    return nullptr;
}

bool CBaseObject::CheckParameterType(const CBaseParameter* parameter) const {
    return parameter && IsKeyFramedKind(parameter->GetKind());
}

// The time is ignored. While the playback list is active only its entries are asked; otherwise the
// full parameter list is scanned. Only the object's own visibility counts here, not that of its
// parents.
bool CBaseObject::IsAnimatedAt(int /*time*/) const {
    if (!CDiagramEntity::IsVisible())
        return false;
    if (m_AnimatedListActive)
        return std::any_of(m_AnimatedParameters.begin(), m_AnimatedParameters.end(),
                           [](const CBaseParameter* p) { return p->IsAnimated(); });
    return std::any_of(m_Parameters.begin(), m_Parameters.end(),
                       [](const auto& p) { return p->IsAnimated(); });
}

// The list is marked active even when the object is hidden, so IsAnimatedAt then works from an
// empty list and answers false. The list holds plain pointers into m_Parameters, and a parameter
// inserted later is missing from it until the next call.
void CBaseObject::PrepareForPlayback(int mode, bool /*recursive*/) {
    m_AnimatedParameters.clear();
    if (IsVisible()) {
        for (const auto& p : m_Parameters) {
            const int changing = p->GetChangingMode();
            if (IsKeyFramedKind(p->GetKind()) && changing >= 1 && changing <= 4 && p->IsAnimated())
                m_AnimatedParameters.push_back(p.get());
        }
        // In mode 0, LUTs with more than one table change to per-frame tables, and tables already
        // built from them are released so that they are not used in place of the new ones.
        if (mode == 0) {
            for (int i = 0; i < GetResourceCount(); ++i) {
                ResourceRef r = GetResource(i);
                if (r && r->GetKind() == IResource::kLut && r->GetTableCount() > 1)
                    r->SwitchToPerFrameTables();
            }
            if (m_BaseEffectsParams)
                m_BaseEffectsParams->ReleaseLUTTables();
            if (IsClassId(kClassLutEffect2))
                InvalidateCache();
        }
    }
    m_AnimatedListActive = true;
}

// Drops what was derived from each LUT marked as changed: the resource's tables, the adjustments'
// tables and, for the LUT effect, the object's cache. It also ends the use of the playback list,
// whether or not a resource had changed.
void CBaseObject::ReloadChangedResources(int /*flags*/) {
    for (int i = 0; i < GetResourceCount(); ++i) {
        ResourceRef r = GetResource(i);
        if (!r || r->GetKind() != IResource::kLut || !r->IsChanged())
            continue;
        r->SetChanged(false);
        r->ReleaseCachedTables();
        if (m_BaseEffectsParams)
            m_BaseEffectsParams->ReleaseLUTTables();
        if (IsClassId(kClassLutEffect2))
            InvalidateCache();
    }
    m_AnimatedParameters.clear();
    m_AnimatedListActive = false;
}

void CBaseObject::ReleaseGridItems() {
    if (m_GridItems)
        m_GridItems->Clear();
    for (const auto& p : m_Parameters)
        p->ReleaseGridItem();
}

// ---- colour grading ----------------------------------------------------------------------------

bool CBaseObject::HasBuiltInColorGrading() const {
    return !HasKindFlag(kObjEffect) && HasKindFlag(kObjDrawable) && !IsClassId(kClassSprite);
}

bool CBaseObject::SupportsColorGrading() const {
    return IsClassId(kClassColorGrading) || HasBuiltInColorGrading();
}

// ---- virtual operations ------------------------------------------------------------------------

double CBaseObject::GetRotateAngle() const {
    // The angle is stored in hundredths, so 4500 gives 45.0.
    return m_BaseEffectsParams ? m_BaseEffectsParams->GetRotateAngle100() / 100.0 : 0.0;
}

bool CBaseObject::CanRotate() const {
    if (HasKindFlag(kObjEffect))
        return false;
    IObjectsContainer* container = GetContainer();
    return !(container && container->IsTrackingMode());
}

// The zoom is passed down through child objects; entries in the layer list are not visited.
void CBaseObject::SetZoom(double zoom) {
    CDiagramEntity::SetZoom(zoom);
    for (CBaseObject* child : m_Children.GetObjects())
        child->SetZoom(zoom);
}

void CBaseObject::AssignUniqueName(const std::string& classKey) {
    if (IObjectsContainer* container = GetContainer())
        SetTitle(container->MakeUniqueObjectName(GetTitle(), classKey, GetType(), this));
}

void CBaseObject::AssignDefaultName() {
    AssignUniqueName("CBaseObject");
}

namespace {
std::atomic<WaveformComputer> g_WaveformComputer{nullptr};
bool WaveformWorkerOn() {
    return qc::base::GetAppParameterInt("UseWaveformThread", 1) != 0;
}
} // namespace

void SetWaveformComputer(WaveformComputer computer) {
    g_WaveformComputer = computer;
}

// With the waveform worker switched off, Show is cleared as well, so a following RefreshWaveform
// returns early until Show is set again.
void CBaseObject::ResetWaveformState() {
    if (!WaveformWorkerOn())
        m_Waveform.Show = 0;
    if (IWaveformCache* cache = GetWaveformCache())
        cache->Invalidate(0);
    for (CBaseObject* child : m_Children.GetObjects())
        child->ResetWaveformState();
}

void CBaseObject::RefreshWaveform() {
    if (!IsClassId(kClassVideo) && !IsClassId(kClassAudio) && !HasKindFlag(kObjAudioEffect) &&
        !HasKindFlag(kObjAudioVisualisation))
        return;
    // Computing here is the path for when the worker is switched off; with it on, this method
    // leaves the work alone.
    if (WaveformWorkerOn() || m_Waveform.Show == 0)
        return;
    IWaveformCache* cache = GetWaveformCache();
    // The function pointer is loaded once into a local, so the null test and the call use the same
    // value even if SetWaveformComputer runs in between. A missing cache, a missing function or a
    // failed computation turns the waveform off.
    const WaveformComputer compute = g_WaveformComputer;
    if (!cache || !compute || !compute(*cache, this))
        m_Waveform.Show = 0;
}

void CBaseObject::RefreshChildWaveforms() {
    for (CBaseObject* child : m_Children.GetObjects())
        child->RefreshWaveform();
}

void CBaseObject::InvalidateWaveforms(int level) {
    if (!WaveformWorkerOn())
        m_Waveform.Show = 0;
    if (IWaveformCache* cache = GetWaveformCache())
        cache->Invalidate(level);
    for (CBaseObject* child : m_Children.GetObjects())
        child->InvalidateWaveforms(level);
}

// Climbs to the topmost parent and invalidates downwards from there, so siblings and ancestors are
// covered, not just this branch.
void CBaseObject::InvalidateRootWaveforms(int level) {
    CBaseObject* root = this;
    while (root->m_ParentObject)
        root = root->m_ParentObject;
    root->InvalidateWaveforms(level);
}

// Gives flat rectangles a drawable extent of 1/32. A left and right of 10 become 10 and 10.03125,
// while a tiny negative size becomes -0.03125, so the direction is kept. Left and top do not move.
CRectD CBaseObject::GetDrawRect() const {
    CRectD r = GetRectF();
    const auto widen = [](double from, double& to) {
        const double size = to - from;
        if (std::fabs(size) < 1e-7)
            to = from + (std::signbit(size) ? -0.03125 : 0.03125);
    };
    widen(r.left, r.right);
    widen(r.top, r.bottom);
    return r;
}

// A composition mode is taken only if the value holds a 32-bit integer; another type is ignored.
// The value is emptied on return for known and unknown names alike, so callers cannot read it
// afterwards.
void CBaseObject::SetProperty(const std::string& name, PropertyValue& value) {
    if (name == "CompositionMode")
        if (const auto* mode = std::get_if<std::int32_t>(&value))
            m_Blending.Mode = *mode;
    value = std::monostate{};
}

// A container mode of 0 counts as unset and is reported as 1, the same as having no container, so
// callers never receive 0.
int CBaseObject::GetProcessingMode() const {
    IObjectsContainer* container = GetContainer();
    if (!container || container->GetProcessingMode() == 0)
        return 1;
    return container->GetProcessingMode();
}
