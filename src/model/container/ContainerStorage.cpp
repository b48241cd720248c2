// The stored form of a scene's objects container: its section with the list counts and class ids,
// and one sub-storage per layer, top-level object and scene marker.

#include <algorithm>

#include "model/container/ObjectsContainer.h"
#include "model/objects/ObjectFactory.h"
#include "model/objects/StoredObjectPlaceholder.h"
#include "platform/win/Log.h"
#include "storage/keyed/StoredTree.h"

const FMTID FMTID_ObjectsContainer = {
    0x0A4512DC, 0x0FD2, 0x435F, {0xB6, 0x53, 0xEC, 0x59, 0x1D, 0x26, 0xE0, 0x6E}};

namespace {
// The section's format: below 3 the waveform settings still sit on the objects.
constexpr std::int32_t kContainerVersion = 3;
} // namespace

bool CObjectsContainer::Save(CStorageWriter& writer, CSaveContext* context) {
    CPropertiesWriter section = writer.CreateProperties(FMTID_ObjectsContainer);
    if (section.IsPropertiesFailed())
        return false;
    const SIZE paper = GetVirtualSize();
    section.WriteInt("Version", kContainerVersion);
    section.WriteInt("VirtualSizeCX", paper.cx);
    section.WriteInt("VirtualSizeCY", paper.cy);
    section.WriteIntDef("GroupCounter", m_nGroupCounter, 0);
    section.WriteInt("TrackingMode", m_nTrackingMode);

    const auto& layers = m_Layers.GetLayers();
    section.WriteInt("LayersCount", std::int32_t(layers.size()));
    for (std::size_t i = 0; i < layers.size(); ++i) {
        CStorageWriter sub = writer.CreateStorage("Layer" + std::to_string(i));
        if (sub.IsFailed())
            continue;
        const bool ok = section.UpdateResult(layers[i]->Save(sub, context));
        if (IsSaveCanceled(context))
            return false;
        if (!ok)
            QC_LOG_ERROR("Layer saving fail: %s", layers[i]->GetTitle().c_str());
    }

    const auto& objects = m_Layers.GetObjects();
    section.WriteInt("ObjectsCount", std::int32_t(objects.size()));
    for (std::size_t i = 0; i < objects.size(); ++i) {
        CBaseObject* object = objects[i];
        section.WriteInt("ClassID" + std::to_string(i), object->GetStoredClassId());
        CStorageWriter sub = writer.CreateStorage("Object" + std::to_string(i));
        if (sub.IsFailed())
            continue;
        const bool ok = section.UpdateResult(object->Save(sub, context));
        if (IsSaveCanceled(context))
            return false;
        if (!ok)
            QC_LOG_ERROR("Object saving fail: %s, %s, ID = %i", object->GetType().c_str(),
                         object->GetTitle().c_str(), object->GetObjectId());
    }

    const auto& markers = m_Layers.GetMarkers();
    if (!markers.empty()) {
        section.WriteInt("MarkersCount", std::int32_t(markers.size()));
        for (std::size_t i = 0; i < markers.size(); ++i) {
            CStorageWriter sub = writer.CreateStorage("Marker" + std::to_string(i));
            if (sub.IsFailed())
                continue;
            const bool ok = section.UpdateResult(markers[i]->Save(sub));
            if (IsSaveCanceled(context))
                return false;
            if (!ok)
                QC_LOG_ERROR("Marker saving fail: %s", GetMarkerName(*markers[i])->c_str());
        }
    }

    const bool result = section.GetResult();
    if (result && !(context && context->KeepModified))
        SetModified(0);
    section.CloseProperties();
    return result;
}

bool CObjectsContainer::Load(CStorageReader& storage, CLoadContext* context) {
    const bool notify = std::exchange(m_bNotify, false);
    m_bRawInsert = true;
    bool builtLayers = false;
    CPropertiesReader section = storage.OpenProperties(FMTID_ObjectsContainer);
    if (section.IsPropertiesFailed()) {
        QC_LOG_WARNING("Open scene container settings: fail");
    } else {
        std::int32_t version = 0, cx = 0, cy = 0, objectsCount = 0, layersCount = 0,
                     markersCount = 0;
        section.ReadIntDef("Version", &version, 0);
        section.ReadIntDef("VirtualSizeCX", &cx, 0);
        section.ReadIntDef("VirtualSizeCY", &cy, 0);
        SetVirtualSize(SIZE{cx, cy});
        section.ReadIntDef("GroupCounter", &m_nGroupCounter, 0);
        section.ReadIntDef("TrackingMode", &m_nTrackingMode, 0);
        section.ReadIntDef("ObjectsCount", &objectsCount, 0);
        section.ReadIntDef("LayersCount", &layersCount, 0);
        const bool hasMarkers = section.ReadInt("MarkersCount", &markersCount);
        objectsCount = std::clamp(objectsCount, 0, kMaxStoredEntries);
        layersCount = std::clamp(layersCount, 0, kMaxStoredEntries);
        markersCount = std::clamp(markersCount, 0, kMaxStoredEntries);
        QC_LOG_INFO("Open scene container settings: done");
        QC_LOG_INFO("\tVirtualSize=%ix%i", cx, cy);
        QC_LOG_INFO("\tObjectsCount=%i, LayersCount=%i", objectsCount, layersCount);

        const std::vector<int> layerIndices = FindIndexedStorages(storage, "Layer", layersCount);
        m_Layers.GetLayers().reserve(m_Layers.GetLayers().size() + layerIndices.size());
        for (int i : layerIndices) {
            CStorageReader sub = storage.OpenStorage("Layer" + std::to_string(i));
            if (sub.IsFailed())
                continue;
            LayerRef layer =
                LayerRef::Attach(dynamic_cast<CLayerObject*>(CreateObjectByClassID(kClassLayer)));
            if (!layer)
                continue;
            layer->SetParentContainer(this);
            layer->Load(sub, context);
            AttachObject(layer.Get(), nullptr, false);
            layer->AddRef();
            m_Layers.GetLayers().push_back(layer.Get());
        }

        const std::vector<int> objectIndices = FindIndexedStorages(storage, "Object", objectsCount);
        m_Layers.GetObjects().reserve(m_Layers.GetObjects().size() + objectIndices.size());
        IProgressDialog* progress = context ? context->Progress : nullptr;
        for (int i = 0; i < objectsCount; ++i) {
            // Entries past the last sub-storage present cost nothing more to skip.
            if (objectIndices.empty() || i > objectIndices.back())
                break;
            if (progress && !progress->IsHeld())
                progress->SetPos(
                    int(progress->GetStageBase() + i * progress->GetStageSpan() / objectsCount));
            if (std::binary_search(objectIndices.begin(), objectIndices.end(), i)) {
                std::int32_t classId = 0;
                CStorageReader sub = storage.OpenStorage("Object" + std::to_string(i));
                if (!sub.IsFailed() && section.ReadInt("ClassID" + std::to_string(i), &classId)) {
                    ObjectRef object = CreateObjectOrPlaceholder(classId);
                    object->SetParentContainer(this);
                    object->Load(sub, context);
                    if (!IsEmptyPlaceholder(object.Get())) {
                        // Raw insertion: no layers made, nothing re-arranged, nothing refused.
                        AttachObject(object.Get(), nullptr, false);
                        object->AddRef();
                        m_Layers.GetObjects().push_back(object.Get());
                        RebuildFlatList();
                    }
                }
            }
            if (progress) {
                progress->PumpMessages();
                if (progress->IsCanceled()) {
                    context->Cancelled = true;
                    break;
                }
            }
        }

        if (m_nGroupCounter == 0)
            for (CDiagramEntity* e : m_Entities)
                m_nGroupCounter = std::max({m_nGroupCounter, e->GetGroup(), e->GetLink()});

        if (hasMarkers && markersCount > 0) {
            const std::vector<int> markerIndices =
                FindIndexedStorages(storage, "Marker", markersCount);
            m_Layers.GetMarkers().reserve(m_Layers.GetMarkers().size() + markerIndices.size());
            for (int i : markerIndices) {
                CStorageReader sub = storage.OpenStorage("Marker" + std::to_string(i));
                if (sub.IsFailed())
                    continue;
                MarkerRef marker = MakeSharedMarker();
                (void)marker->Load(sub);
                m_Layers.GetMarkers().push_back(std::move(marker));
            }
        }

        for (CDiagramEntity* e : m_Entities) {
            auto* object = static_cast<CBaseObject*>(e);
            if (!object->IsClassId(kClassDuplicate))
                continue;
            const std::string source = object->GetStoredSourceTitle();
            int id = -1;
            for (CDiagramEntity* other : m_Entities)
                if (other->GetTitle() == source) {
                    id = other->GetObjectId();
                    break;
                }
            object->SetSourceObjectId(id);
        }

        if (m_bOpeningScene)
            RemapLoadedIds(m_Layers);

        if (layersCount == 0 && objectsCount > 0 && IsLayersMode()) {
            const bool opening = std::exchange(m_bOpeningScene, true);
            BuildLayersForObjects(m_Layers, nullptr);
            m_bOpeningScene = opening;
            builtLayers = true;
        }
        if (version < kContainerVersion)
            SpreadWaveformSettings(m_Layers);
    }

    for (CDiagramEntity* e : m_Entities)
        UpdateObjectAccess(static_cast<CBaseObject*>(e));
    UpdateAllPositions();
    m_bRawInsert = false;
    m_bNotify = notify;
    SetModified(builtLayers ? 1 : 0);
    section.CloseProperties();
    return true;
}
