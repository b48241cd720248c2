// The stored form of a scene's objects container: its section with the list counts and class ids,
// and one sub-storage per layer, top-level object and scene marker.

#include <algorithm>

#include "model/container/LoadTitleIndex.h"
#include "model/container/ObjectsContainer.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/StoredLists.h"
#include "model/objectbase/StoredObjectPlaceholder.h"
#include "platform/win/Log.h"
#include "storage/keyed/FieldTable.h"
#include "storage/keyed/StoredTree.h"

// Save creates the section under this id and Load opens it by the same id. With a different value,
// Load would not find the section of scenes already stored and would leave the container without
// their contents.
const FMTID FMTID_ObjectsContainer = {
    0x0A4512DC, 0x0FD2, 0x435F, {0xB6, 0x53, 0xEC, 0x59, 0x1D, 0x26, 0xE0, 0x6E}};

namespace {
// The section's format: below 3 the waveform settings still sit on the objects.
constexpr std::int32_t kContainerVersion = 3;

// The section's plain keys, in the order they are written (the stored lists follow).
std::vector<qc::keyed::Field> ContainerFields(std::int32_t& version, SIZE& paper,
                                              std::int32_t& groupCounter,
                                              std::int32_t& trackingMode) {
    using qc::keyed::Field;
    // One table serves both directions, so reading and writing cannot drift apart. It holds
    // pointers to the caller's variables, which must stay alive until SaveFields or LoadFields is
    // done.
    return {Field("Version", &version, 0).Always(), Field("VirtualSizeCX", &paper.cx, 0).Always(),
            Field("VirtualSizeCY", &paper.cy, 0).Always(), Field("GroupCounter", &groupCounter, 0),
            Field("TrackingMode", &trackingMode, 0).Always()};
}
} // namespace

bool CObjectsContainer::Save(CStorageWriter& writer, CSaveContext* context) {
    CPropertiesWriter section = writer.CreateProperties(FMTID_ObjectsContainer);
    if (section.IsPropertiesFailed())
        return false;
    std::int32_t version = kContainerVersion;
    SIZE paper = GetVirtualSize();
    qc::keyed::SaveFields(section,
                          ContainerFields(version, paper, m_nGroupCounter, m_nTrackingMode));

    // A failed list ends the save before the modified flag is touched, so the scene still counts
    // as unsaved.
    if (!SaveStoredLayers(writer, section, m_Layers.GetLayers(), false, context) ||
        !SaveStoredObjects(writer, section, "ObjectsCount", "Object", m_Layers.GetObjects(), false,
                           context))
        return false;
    if (!SaveStoredMarkers(writer, section, m_Layers.GetMarkers(), context))
        return false;

    const bool result = section.GetResult();
    // Without a context the flag is cleared as well; only a context that sets KeepModified holds
    // it.
    if (result && !(context && context->KeepModified))
        SetModified(0);
    section.CloseProperties();
    return result;
}

bool CObjectsContainer::Load(CStorageReader& storage, CLoadContext* context) {
    // Notifications stay off while the container is only partly filled. The previous state is kept
    // and put back at the end, so a caller that had already switched them off finds them so.
    const bool notify = std::exchange(m_bNotify, false);
    m_bRawInsert = true;
    bool builtLayers = false;
    CPropertiesReader section = storage.OpenProperties(FMTID_ObjectsContainer);
    if (section.IsPropertiesFailed()) {
        QC_LOG_WARNING("Open scene container settings: fail");
    } else {
        std::int32_t version = 0, objectsCount = 0, layersCount = 0, markersCount = 0;
        SIZE paper{0, 0};
        qc::keyed::LoadFields(section,
                              ContainerFields(version, paper, m_nGroupCounter, m_nTrackingMode));
        SetVirtualSize(paper);
        const auto [cx, cy] = paper;
        section.ReadIntDef("ObjectsCount", &objectsCount, 0);
        section.ReadIntDef("LayersCount", &layersCount, 0);
        // The result matters here: a section without this key leaves the marker list alone,
        // whereas a stored 0 still goes through the marker loader.
        const bool hasMarkers = section.ReadInt("MarkersCount", &markersCount);
        // The counts come from the stored file, so a negative or huge one is limited before it
        // drives any loop.
        objectsCount = std::clamp(objectsCount, 0, kMaxStoredEntries);
        layersCount = std::clamp(layersCount, 0, kMaxStoredEntries);
        markersCount = std::clamp(markersCount, 0, kMaxStoredEntries);
        QC_LOG_INFO("Open scene container settings: done");
        QC_LOG_INFO("\tVirtualSize=%ix%i", cx, cy);
        QC_LOG_INFO("\tObjectsCount=%i, LayersCount=%i", objectsCount, layersCount);

        LoadStoredLayers(storage, layersCount, nullptr, this, context, m_Layers.GetLayers());

        // The indices have to be ascending, since back() is taken as the largest and binary_search
        // needs sorted input. With sub-storages 0, 2 and 5 and a count of 1000, the loop skips 1,
        // 3 and 4 and stops at 6.
        const std::vector<int> objectIndices = FindIndexedStorages(storage, "Object", objectsCount);
        m_Layers.GetObjects().reserve(m_Layers.GetObjects().size() + objectIndices.size());
        IProgressDialog* progress = context ? context->Progress : nullptr;
        // The flat list is whole here; each object loaded appends its own subtree to it.
        RebuildFlatList();
        LoadTitleIndex titles(*this);
        for (int i = 0; i < objectsCount; ++i) {
            // Entries past the last sub-storage present cost nothing more to skip.
            if (objectIndices.empty() || i > objectIndices.back())
                break;
            // The position moves through this stage's share of the bar: base 20, span 60 and
            // object 5 of 10 give 20 + 5 * 60 / 10 = 50.
            if (progress && !progress->IsHeld())
                progress->SetPos(
                    int(progress->GetStageBase() + i * progress->GetStageSpan() / objectsCount));
            if (std::binary_search(objectIndices.begin(), objectIndices.end(), i)) {
                std::int32_t classId = 0;
                CStorageReader sub = storage.OpenStorage("Object" + std::to_string(i));
                // The class id is kept in the section, not in the sub-storage, and is needed
                // before the object can be created. An entry without one is skipped.
                if (!sub.IsFailed() && section.ReadInt("ClassID" + std::to_string(i), &classId)) {
                    ObjectRef object = CreateObjectOrPlaceholder(classId);
                    object->SetParentContainer(this);
                    object->Load(sub, context);
                    if (!IsEmptyPlaceholder(object.Get())) {
                        // Raw insertion: no layers made, nothing re-arranged, nothing refused.
                        AttachObject(object.Get(), nullptr, false);
                        // The list holds a plain pointer, so it takes a reference of its own that
                        // outlasts the local ObjectRef.
                        object->AddRef();
                        m_Layers.GetObjects().push_back(object.Get());
                        RebuildFlatList(object.Get());
                    }
                }
            }
            if (progress) {
                progress->PumpMessages();
                if (progress->IsCanceled()) {
                    // Cancelling only ends this loop. The steps below still run on the objects
                    // loaded so far, and Load returns true, so the caller learns of it from this
                    // flag. The context cannot be null here, because progress came from it.
                    context->Cancelled = true;
                    break;
                }
            }
        }

        // A counter of 0 is rebuilt from the highest group or link number in use: groups 2 and 5
        // with link 7 give 7.
        if (m_nGroupCounter == 0)
            for (CDiagramEntity* e : m_Entities)
                m_nGroupCounter = std::max({m_nGroupCounter, e->GetGroup(), e->GetLink()});

        if (hasMarkers)
            LoadStoredMarkers(storage, markersCount, m_Layers.GetMarkers());

        // Duplicates store their source by title, and the source may come later in the list, so
        // this waits until all objects are in. The first entity with the title wins; without a
        // match the id is -1.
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
            // The opening flag is raised just for this call and then put back, as Load can also
            // run when no scene is being opened.
            const bool opening = std::exchange(m_bOpeningScene, true);
            BuildLayersForObjects(m_Layers, nullptr);
            m_bOpeningScene = opening;
            builtLayers = true;
        }
        // A section without a Version key reads as 0 and so also counts as the old format.
        if (version < kContainerVersion)
            SpreadWaveformSettings(m_Layers);
    }

    for (CDiagramEntity* e : m_Entities)
        UpdateObjectAccess(static_cast<CBaseObject*>(e));
    UpdateAllPositions();
    m_bRawInsert = false;
    m_bNotify = notify;
    // Layers built above are not in the stored form yet, so the container then starts out as
    // modified. This comes after m_bNotify is restored, while the position update before it still
    // runs silently.
    SetModified(builtLayers ? 1 : 0);
    section.CloseProperties();
    return true;
}
