// The stored form of the object base: its section, the sub-storages of its layers, children,
// markers and parameters, and the order in which they are written and read.

#include <algorithm>
#include <utility>

#include "model/entities/DiagramEntityContainer.h"
#include "model/objectbase/BaseObject.h"
#include "model/objectbase/DrawableObject.h"
#include "model/objectbase/LayerObject.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/StoredLists.h"
#include "model/objectbase/StoredObjectPlaceholder.h"
#include "model/params/ParamFrame.h"
#include "model/params/ParameterText.h"
#include "platform/win/Log.h"
#include "storage/keyed/FieldTable.h"
#include "storage/keyed/StoredTree.h"

// Load and Save open the section under this one id. Changing it would make Load miss sections
// stored earlier, and objects would keep their initial base values without an error being
// returned.
const FMTID FMTID_BaseObject = {
    0xA1304A19, 0xA3F5, 0x4FE3, {0x98, 0x81, 0x79, 0x15, 0x4D, 0x3C, 0xA2, 0x33}};

namespace {

// Older files kept the waveform height as a step of this table (in 1/128 of the track).
constexpr int kWaveformSizeHeights[8] = {0, 16, 32, 48, 64, 128, 64, 64};

// Restores an object's notification switch when the load or save leaves, also by an exception.
class NotificationsOff {
public:
    // Switches the flag off and remembers its former value in one step.
    explicit NotificationsOff(std::uint8_t& flag) : m_flag(flag), m_saved(std::exchange(flag, 0)) {}
    // Puts back the former value rather than 1, so a nested scope can't switch notifications on
    // while an outer one still wants them off.
    ~NotificationsOff() { m_flag = m_saved; }
    NotificationsOff(const NotificationsOff&) = delete;
    NotificationsOff& operator=(const NotificationsOff&) = delete;

private:
    // A reference into the object, which must therefore outlive this guard.
    std::uint8_t& m_flag;
    std::uint8_t m_saved;
};

// The mix keys of a drawable object.
std::vector<qc::keyed::Field> MixFields(MixSettings& mix) {
    using qc::keyed::Field;
    // The fields point into `mix`, so it must live as long as the list. Load and Save share the
    // list, which keeps key names and defaults the same both ways.
    return {Field("LeftMix", &mix.LeftMix, 0), Field("RightMix", &mix.RightMix, 0),
            Field("FlagsMix", &mix.FlagsMix, 0)};
}

// Reads how many entries to expect. A missing key or a negative number gives 0, and the upper
// limit keeps a damaged count from driving a huge loop.
int ReadCount(CPropertiesReader& section, const char* key) {
    std::int32_t count = 0;
    section.ReadIntDef(key, &count, 0);
    return std::clamp(count, 0, kMaxStoredEntries);
}

} // namespace

void LoadStoredLayers(CStorageReader& storage, int count, CBaseObject* parent,
                      CDiagramEntityContainer* container, CLoadContext* context,
                      std::vector<CLayerObject*>& layers) {
    // The cast yields null for a null container or one that can't hold objects; the layers are
    // then loaded but not attached.
    auto* objects = dynamic_cast<IObjectsContainer*>(container);
    ForEachStoredEntry(
        storage, "Layer", count, [&](std::size_t n) { layers.reserve(layers.size() + n); },
        [&](int, CStorageReader& sub) {
            LayerRef layer =
                LayerRef::Attach(dynamic_cast<CLayerObject*>(CreateObjectByClassID(kClassLayer)));
            if (!layer)
                return;
            // Parent and container are set before Load because loading looks things up through
            // them, such as the project that hands out a new id.
            layer->SetParentObject(parent);
            if (container)
                layer->SetParentContainer(container);
            layer->Load(sub, context);
            if (objects)
                objects->AttachObject(layer.Get(), parent, false);
            // The list holds plain pointers that own a reference each. LayerRef gives up its own
            // at the end of this lambda, so the list needs one more.
            layer->AddRef();
            layers.push_back(layer.Get());
        });
}

void LoadStoredMarkers(CStorageReader& storage, int count, std::vector<MarkerRef>& markers) {
    ForEachStoredEntry(
        storage, "Marker", count, [&](std::size_t n) { markers.reserve(markers.size() + n); },
        [&](int, CStorageReader& sub) {
            MarkerRef marker = MakeSharedMarker();
            (void)marker->Load(sub);
            // A marker is kept even if its loading failed, since the result above is dropped.
            markers.push_back(std::move(marker));
        });
}

bool SaveStoredMarkers(CStorageWriter& writer, CPropertiesWriter& section,
                       const std::vector<MarkerRef>& markers, CSaveContext* context) {
    // Without markers not even the count is written; ReadCount turns the missing key into 0.
    if (markers.empty())
        return true;
    section.WriteInt("MarkersCount", std::int32_t(markers.size()));
    for (std::size_t i = 0; i < markers.size(); ++i) {
        const CMarkerObject& marker = *markers[i];
        if (!SaveStoredEntry(
                writer, section, "Marker" + std::to_string(i), false, context,
                [&](CStorageWriter& sub) { return marker.Save(sub); },
                [&] { QC_LOG_ERROR("Marker saving fail: %s", GetMarkerName(marker)->c_str()); }))
            return false;
    }
    return true;
}

// Writes the count, then each layer under "Layer" plus its index, the names LoadStoredLayers asks
// for. The first entry that fails ends the save with false.
bool SaveStoredLayers(CStorageWriter& writer, CPropertiesWriter& section,
                      const std::vector<CLayerObject*>& layers, bool missingFails,
                      CSaveContext* context) {
    section.WriteInt("LayersCount", std::int32_t(layers.size()));
    for (std::size_t i = 0; i < layers.size(); ++i) {
        CLayerObject* layer = layers[i];
        if (!SaveStoredEntry(
                writer, section, "Layer" + std::to_string(i), missingFails, context,
                [&](CStorageWriter& sub) { return layer->Save(sub, context); },
                [&] { QC_LOG_ERROR("Layer saving fail: %s", layer->GetTitle().c_str()); }))
            return false;
    }
    return true;
}

bool SaveStoredObjects(CStorageWriter& writer, CPropertiesWriter& section, const char* countKey,
                       const char* prefix, const std::vector<CBaseObject*>& objects,
                       bool missingFails, CSaveContext* context) {
    section.WriteInt(countKey, std::int32_t(objects.size()));
    for (std::size_t i = 0; i < objects.size(); ++i) {
        CBaseObject* object = objects[i];
        // The class id goes into the parent's section, not into the child's storage, because the
        // loader must create the object before it can read that storage: "ClassID3" belongs to
        // "Effect3".
        section.WriteInt("ClassID" + std::to_string(i), object->GetStoredClassId());
        if (!SaveStoredEntry(
                writer, section, prefix + std::to_string(i), missingFails, context,
                [&](CStorageWriter& sub) { return object->Save(sub, context); },
                [&] {
                    QC_LOG_ERROR("Object saving fail: %s, %s, ID = %i", object->GetType().c_str(),
                                 object->GetTitle().c_str(), object->GetObjectId());
                }))
            return false;
    }
    return true;
}

// ---- stored keys -------------------------------------------------------------------------------

std::vector<qc::keyed::Field> CBaseObject::StoredHeadFields(CRectD& relative) {
    using qc::keyed::Field;
    // ObjectID must stay first: LoadBaseSection hooks its check for a stored id to the front of
    // this list. The entries point into the object and into the caller's `relative`, so both must
    // outlive the list.
    return {
        Field("ObjectID", &m_ObjectId),
        Field("ClassID", &m_ClassId),
        Field("BlendingMode", &m_Blending.Mode, 100),
        Field("MaskingMode", &m_Blending.MaskingMode, 0),
        Field("InpaintMode", &m_Blending.InpaintMode, 0),
        Field("AlfaMasking", &m_Blending.AlfaMasking, 1),
        Field("InvertMask", &m_Blending.InvertMask, 0),
        Field("BlendingOpacity", &m_Blending.Opacity, 1000).Range(0, kMaxStoredOpacity),
        Field("StartTime", &m_StartTime, 0)
            .Always()
            .Range(-kMaxStoredObjectFrames, kMaxStoredObjectFrames),
        Field("Duration", &m_Duration).Range(-kMaxStoredObjectFrames, kMaxStoredObjectFrames),
        Field("RelativeLeft", &relative.left, 0.0).Always(),
        Field("RelativeTop", &relative.top, 0.0).Always(),
        Field("RelativeRight", &relative.right, 1.0).Always(),
        Field("RelativeBottom", &relative.bottom, 1.0).Always(),
        Field("CreatingLinkToCreating", &m_CreatingLink, 0).Always(),
        Field("RemovingLinkToCreating", &m_RemovingLink, 0).Always(),
    };
}

// Kept apart from the head because the base effects are read and written between the two.
std::vector<qc::keyed::Field> CBaseObject::StoredTailFields() {
    using qc::keyed::Field;
    return {
        Field("ShowWaveform", &m_Waveform.Show, 0),
        Field("ShowWavePower", &m_Waveform.Power, 1),
        Field("WaveformMode", &m_Waveform.Mode, 0),
        Field("WaveformFixed", &m_Waveform.Fixed, 1),
        Field("WaveformHeight", &m_Waveform.Height, 250),
        Field("FilterUID", &m_FilterUID, ""),
        Field("StyleUID", &m_StyleUID, ""),
        Field("EffectUID", &m_EffectUID, ""),
        Field("EffectDuration", &m_EffectDuration, -1),
        Field("CreationSource", &m_CreationSource, 0),
        Field("PresetUID", &m_PresetUID, ""),
    };
}

// ---- load --------------------------------------------------------------------------------------

bool CBaseObject::Load(CStorageReader& storage, CLoadContext* context) {
    // Stays in force until Load returns, so it also covers children, markers and parameters.
    NotificationsOff off(m_Notifications);
    (void)CDiagramEntity::Load(storage);
    if (context && context->Progress && context->Progress->IsHeld())
        context->Progress->StepIt();
    CPropertiesReader section = storage.OpenProperties(FMTID_BaseObject);
    // A section that can't be opened is not an error: the object keeps its current base values,
    // and true lets the caller carry on.
    if (section.IsPropertiesFailed()) {
        QC_LOG_WARNING("Open baseobject settings: fail");
        return true;
    }
    LoadBaseSection(storage, section, context);
    section.CloseProperties();
    return true;
}

// Restores the object from its open section. The order matters: the object's own id and times come
// first because children read them while they load, and parameters come last. The section must
// stay open throughout, since the class ids of the children and the parameters are read from it
// too.
void CBaseObject::LoadBaseSection(CStorageReader& storage, CPropertiesReader& section,
                                  CLoadContext* context) {
    IObjectsContainer* container = GetContainer();

    // Without stored values the object fills its whole parent, from 0 to 1 on both axes.
    CRectD relative{0, 0, 1, 1};
    bool hasId = false;
    std::vector<qc::keyed::Field> head = StoredHeadFields(relative);
    head.front().Found(&hasId);
    qc::keyed::LoadFields(section, head);
    // An object stored without an id gets the project's next free one, or -1 if it belongs to no
    // project.
    if (!hasId) {
        m_ObjectId = -1;
        if (IProject* project = GetProject())
            m_ObjectId = project->GetNextObjectID();
    }
    m_LoadedId = m_ObjectId;
    // A trajectory spans its whole parent whatever was stored. This relies on the parent having
    // read its own duration before it loads its children.
    if (IsClassId(kClassMoveEffectEx) && m_ParentObject) {
        m_StartTime = 0;
        m_Duration = m_ParentObject->m_Duration;
    }
    // Gets the four values by address and may correct them, so it has to run before they are
    // applied.
    RecoverCoordinates(this, &relative.left, &relative.top, &relative.right, &relative.bottom,
                       true);
    SetRelativeRect(relative.left, relative.top, relative.right, relative.bottom);

    if (CBaseEffectsParams* params = GetBaseEffectsParams()) {
        // Clears earlier settings first, so keys that are absent below leave nothing over from
        // before.
        params->Reset();
        std::int32_t interop = 0;
        if (section.ReadInt("LUTInterop3D", &interop))
            params->SetLUTInterop3D(interop);
        if (section.ReadInt("LUTInterop1D", &interop))
            params->SetLUTInterop1D(interop);
        // Defaults to 1, so sections without this key still have their effects loaded; only a
        // stored 0 skips them.
        std::int32_t exists = 1;
        section.ReadIntDef("BaseEffectsExist", &exists, 1);
        if (exists != 0)
            params->Load(storage, section, context ? context->Resources : nullptr, this);
    }

    qc::keyed::LoadFields(section, StoredTailFields());
    std::int32_t size = 0;
    // A step outside the table is ignored: fixed and height stay as read.
    if (section.ReadInt("WaveformSize", &size) && size >= 0 && size < 8) {
        // Runs after the tail fields so that the older key wins over the height read there. The
        // table is in 1/128 and the height in 1/1000: step 3 gives 48 * 1000 / 128 = 375, and step
        // 5 gives 1000.
        m_Waveform.Size = size;
        m_Waveform.Fixed = 1;
        m_Waveform.Height = kWaveformSizeHeights[size] * 1000 / 128;
    }
    if (auto* drawable = dynamic_cast<CDrawableObject*>(this))
        qc::keyed::LoadFields(section, MixFields(drawable->GetMixBlock()));

    // The three counts only announce how many entries to look for; the entries themselves lie in
    // sub-storages.
    const int effectsCount = ReadCount(section, "EffectsCount");
    const int layersCount = ReadCount(section, "LayersCount");
    const int markersCount = ReadCount(section, "MarkersCount");

    QC_LOG_INFO("Open baseobject settings: done");
    QC_LOG_INFO("\tObjectID=%i, ClassID=%i", m_ObjectId, m_ClassId);
    QC_LOG_INFO("\tStartTime2=%i, Duration2=%i", m_StartTime, m_Duration);
    QC_LOG_INFO("\tRelativeLeft=%f, RelativeTop=%f, RelativeRight=%f, RelativeBottom=%f",
                m_RelativeRect.left, m_RelativeRect.top, m_RelativeRect.right,
                m_RelativeRect.bottom);
    QC_LOG_INFO("\tBlendingMode=%i, MaskingMode=%i, AlfaMasking=%i, InvertMask=%i, "
                "BlendingOpacity=%i InpaintMode=%i",
                m_Blending.Mode, m_Blending.MaskingMode, m_Blending.AlfaMasking,
                m_Blending.InvertMask, m_Blending.Opacity, m_Blending.InpaintMode);
    QC_LOG_INFO("\tStartTimeLinking=%i, EndTimeLinking=%i", m_CreatingLink, m_RemovingLink);
    QC_LOG_INFO("\tShowWavePower=%i, WaveformSize=%i, WaveformMode=%i", m_Waveform.Power,
                m_Waveform.Size, m_Waveform.Mode);
    QC_LOG_INFO("\tFilterIUD=%s, StyleUID=%s, CreationSource=%i", m_FilterUID.c_str(),
                m_StyleUID.c_str(), m_CreationSource);
    QC_LOG_INFO("\tEffectUID=%s, EffectDuration=%i", m_EffectUID.c_str(), m_EffectDuration);
    QC_LOG_INFO("\tEffectsCount=%i, LayersCount=%i", effectsCount, layersCount);

    auto* containerEntity = GetParent();
    LoadStoredLayers(storage, layersCount, this, containerEntity, context, m_Children.GetLayers());

    auto& children = m_Children.GetObjects();
    ForEachStoredEntry(
        storage, "Effect", effectsCount,
        [&](std::size_t n) { children.reserve(children.size() + n); },
        [&](int i, CStorageReader& sub) {
            std::int32_t classId = 0;
            // Without a class id there is no telling what to create, so the entry is skipped and
            // the others still load.
            if (!section.ReadInt("ClassID" + std::to_string(i), &classId))
                return;
            ObjectRef child = CreateObjectOrPlaceholder(classId);
            // Set before Load because a trajectory child copies its parent's duration while
            // loading.
            child->SetParentObject(this);
            if (container)
                child->SetParentContainer(containerEntity);
            child->Load(sub, context);
            // An empty placeholder is cut loose from its parent and not added, so it goes away
            // with the local reference.
            if (IsEmptyPlaceholder(child.Get()))
                child->SetParentObject(nullptr);
            else
                AddChild(child.Get());
        });
    LoadStoredMarkers(storage, markersCount, m_Children.GetMarkers());

    LoadParameters(storage, section);
}

// Works in two passes. The first reads each parameter and creates those that a variable parameter
// lists; the second links parameters to their owners and drops those that fit nowhere.
void CBaseObject::LoadParameters(CStorageReader& storage, CPropertiesReader& section) {
    // Goes by index because the insertion below changes the list and would invalidate iterators.
    for (std::size_t i = 0; i < m_Parameters.size(); ++i) {
        CBaseParameter* parameter = m_Parameters[i].get();
        (void)LoadParameterFrame(storage, section, *parameter);
        if (parameter->GetKind() != kParamVar)
            continue;
        auto* variable = static_cast<CParameterVar*>(parameter);
        for (std::size_t entry = 0; entry < std::size_t(variable->GetParametersCount());) {
            std::unique_ptr<CBaseParameter> created =
                CreateDynamicParameter(variable->GetKeyName(), variable->GetParentName(entry),
                                       variable->GetParameterName(entry));
            if (!created) {
                // A name for which nothing can be created is removed from the variable. The entry
                // index stays, as the next name moves into its place; advancing would skip it.
                variable->RemoveParameter(entry);
                continue;
            }
            (void)LoadParameterFrame(storage, section, *created);
            InsertParameter(int(i), std::move(created));
            // Moves along with the insertion, so the outer loop does not come back to the new
            // parameter and load it twice.
            ++i;
            ++entry;
        }
    }

    // Ownership is settled only now, when the list is complete, so that a parent key can refer to
    // a parameter standing later in it or just created.
    for (auto it = m_Parameters.begin(); it != m_Parameters.end();) {
        CBaseParameter* p = it->get();
        if (p->GetOwner()) {
            ++it;
            continue;
        }
        const int kind = p->GetKind();
        // An ownerless parameter stays if it names a parent or is one of these three kinds.
        // Without a parent key it becomes a top-level one with a null owner.
        if (!p->GetParentKey().empty() || kind == kParamCat || kind == kParamVar ||
            kind == kParamCatBool) {
            p->SetOwner(p->GetParentKey().empty() ? nullptr : FindParameter(p->GetParentKey()));
            ++it;
        } else {
            // This plain pointer must be cleared before the erase destroys the parameter it refers
            // to.
            if (p == m_PresetParameter)
                m_PresetParameter = nullptr;
            it = m_Parameters.erase(it);
        }
    }
    // Comes after the erasures, once the list has its final contents.
    RebindDeclared();
}

// ---- save --------------------------------------------------------------------------------------

bool CBaseObject::Save(CStorageWriter& writer, CSaveContext* context) {
    NotificationsOff off(m_Notifications);
    CPropertiesWriter section = writer.CreateProperties(FMTID_BaseObject);
    // Stays false if the section can't be created; the entity part below is still written, but the
    // save is reported as failed.
    bool result = false;
    if (section.IsPropertiesFailed()) {
        StepSaveProgress(context);
    } else {
        // A copy, because the field list takes a changeable rectangle; loading uses the same list
        // to write into it.
        CRectD relative = m_RelativeRect;
        qc::keyed::SaveFields(section, StoredHeadFields(relative));

        if (CBaseEffectsParams* params = GetBaseEffectsParams()) {
            const bool inUse = params->IsInUse();
            // Written as 0 as well, since Load takes a missing key to mean that the effects exist.
            section.WriteInt("BaseEffectsExist", inUse ? 1 : 0);
            section.UpdateResult(params->Save(writer, section, inUse));
        }

        qc::keyed::SaveFields(section, StoredTailFields());
        if (const MixSettings* mix = GetMixSettings())
            qc::keyed::SaveFields(section, MixFields(const_cast<MixSettings&>(*mix)));

        // A failed child ends the save at once, before the entity part is written.
        if (!SaveChildren(writer, section, context))
            return false;
        StepSaveProgress(context);
        // Collects failures noted along the way with UpdateResult, from the base effects and the
        // parameters, which do not stop the save by themselves.
        result = section.GetResult();
    }
    if (IsSaveCanceled(context))
        return false;
    // The call stands on the left of && so that the entity part is written even when the section
    // has already failed.
    result = CDiagramEntity::Save(writer) && result;
    section.CloseProperties();
    return result;
}

// Writes layers, children, markers and parameters in the order Load reads them. A failure in the
// first three returns false at once; a parameter failure is only noted in the section.
bool CBaseObject::SaveChildren(CStorageWriter& writer, CPropertiesWriter& section,
                               CSaveContext* context) {
    if (!SaveStoredLayers(writer, section, m_Children.GetLayers(), true, context))
        return false;

    // The temporary audio fades of playback are never stored.
    std::vector<CBaseObject*> children;
    // Filtering first keeps the numbering without gaps: the count and the indexes both come from
    // the reduced list. The test is for ids below -1, because -1 itself is what an object without
    // a project receives on loading.
    for (CBaseObject* child : m_Children.GetObjects())
        if (!(child->GetObjectId() < -1 &&
              (child->IsClassId(kClassAudioFadeIn) || child->IsClassId(kClassAudioFadeOut))))
            children.push_back(child);
    if (!SaveStoredObjects(writer, section, "EffectsCount", "Effect", children, true, context))
        return false;
    if (!SaveStoredMarkers(writer, section, m_Children.GetMarkers(), context))
        return false;

    for (std::size_t i = 0; i < m_Parameters.size(); ++i)
        section.UpdateResult(SaveParameterFrame(writer, section, *m_Parameters[i], int(i)));
    return true;
}
