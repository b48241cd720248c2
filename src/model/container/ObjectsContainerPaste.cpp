// What pasting asks of the scene's container: the scene key of copies, the shift to the current
// time, binding pasted clones with their resources, references among the pasted objects, and the
// objects made of another program's picture or text.

#include <algorithm>
#include <climits>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <utility>

#include "base/appparams/AppParameters.h"
#include "base/streams/MemoryStream.h"
#include "model/container/ObjectsContainer.h"
#include "model/library/ResourceLibrary.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/SharedEffectHelpers.h"
#include "model/params/BaseParameter.h"
#include "pixel/rowops/RowKernels.h"
#include "platform/imagekit/ImageKit.h"
#include "platform/win/Log.h"

namespace {

// Fits pasted copies into this scene and makes objects from pictures or text of other programs.
// For copies, the time shift is an input to binding, and the bound and refused copies are the
// input to reference repair, so the steps depend on that order; EndPaste then tidies groups and
// links and sends one event. Pictures and text share AddPastedObject, which sets time and place
// and adds the object. It gives up the caller's reference, so m_bAdoptAdded is lowered around it.
constexpr int kClassImage = 31;

// Gives null if the scene, project or library is absent. The result is a raw pointer that keeps
// nothing alive, so it relies on the project holding its library.
CResourceLibrary* LibraryOf(IScene* scene) {
    IProject* project = scene ? scene->GetProject() : nullptr;
    std::shared_ptr<IResourceLibrary> library = project ? project->GetResourceLibrary() : nullptr;
    return library ? library->GetResourceStore() : nullptr;
}

// Every resource of the object and its descendants is the library's own.
bool ResourcesOwnedBy(const CBaseObject& object, const IResourceLibrary& library) {
    std::vector<ResourceRef> resources;
    object.CollectResources(&resources, true);
    // Empty references pass, and so does an object without resources. Otherwise the library must
    // give back this same resource when asked for it.
    return std::all_of(resources.begin(), resources.end(), [&](const ResourceRef& r) {
        return !r || library.FindOwnResource(r.Get()) == r;
    });
}

std::int32_t IntKeyOf(const CBaseParameter& p, int index) {
    // Starts at 0, so a key that yields no value reads as an id that names no object.
    std::int32_t v = 0;
    p.GetKeyValue(index, &v);
    return v;
}

} // namespace

// The address tells apart two scenes of the same name. It also ties the key to this scene object
// in this run, so the key is no lasting identifier.
std::string CObjectsContainer::GetSceneKey() const {
    if (!m_pScene)
        return "-";
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(m_pScene));
    return m_pScene->GetSceneName() + "_" + address;
}

std::optional<int>
CObjectsContainer::GetPasteTimeShift(const std::vector<CDiagramEntity*>& copies) const {
    // An empty result means no shift was asked for or none can be worked out, which is distinct
    // from a computed shift of 0.
    if (qc::base::GetAppParameterInt("PasteToCursor", 1) == 0)
        return std::nullopt;
    int earliest = INT_MAX;
    for (const CDiagramEntity* e : copies)
        if (const auto* o = dynamic_cast<const CBaseObject*>(e))
            earliest = std::min(earliest, o->GetStartTime());
    if (earliest == INT_MAX)
        return std::nullopt;
    // One shift serves all copies, so their spacing is kept. At local time 3000, starts of 1200
    // and 2000 give 1800 and become 3000 and 3800. The shift is negative when the current time
    // lies before the earliest start.
    return GetLocalTime() - earliest;
}

// Returning false refuses the copy. Entities that are not CBaseObject are left to the base class.
bool CObjectsContainer::BindPasted(CDiagramEntity* entity, bool sameScene, int shift) {
    auto* object = dynamic_cast<CBaseObject*>(entity);
    if (!object)
        return CDiagramEntityContainer::BindPasted(entity, sameScene, shift);
    if (shift != 0 && !object->IsClassId(kClassMoveEffectEx))
        object->SetStartTime(object->GetStartTime() + shift);
    // Must come before the resource check below, which judges the resources as they stand once the
    // object belongs to this container.
    object->SetContainerRecursive(this, sameScene, false);
    if (!sameScene) {
        // A copy from another scene brings its resources into this project's library; one that
        // cannot be brought would name a resource of another project.
        IProject* project = m_pScene ? m_pScene->GetProject() : nullptr;
        std::shared_ptr<IResourceLibrary> library =
            project ? project->GetResourceLibrary() : nullptr;
        // Without a project library there is nothing to compare with, and the copy is accepted.
        // One foreign resource anywhere among the descendants is enough to refuse the whole
        // object.
        if (library && !ResourcesOwnedBy(*object, *library)) {
            QC_LOG_WARNING("pasted \"%s\" dropped: its resources could not be added here",
                           object->GetTitle().c_str());
            return false;
        }
    }
    return true;
}

void CObjectsContainer::FixPastedReferences(
    const std::vector<std::pair<CDiagramEntity*, CDiagramEntity*>>& pasted,
    const std::vector<CDiagramEntity*>& refused, bool keepOutside) {
    // Maps the id of each copy to the id of the object made from it. It is completed before any
    // reference is rewritten, because an object may refer to one that comes later in the list.
    std::map<int, int> moved;
    // A pasted object's children (its effects, its tracking points) were copied with it, in
    // order: their ids move with it too.
    const std::function<void(const CBaseObject*, const CBaseObject*)> pair =
        [&](const CBaseObject* from, const CBaseObject* to) {
            const auto& a = from->GetChildren().GetObjects();
            const auto& b = to->GetChildren().GetObjects();
            // Children are matched by position alone, so lists of different length cannot be
            // paired and their ids stay out of the map.
            if (a.size() != b.size())
                return;
            for (std::size_t i = 0; i < a.size(); ++i)
                if (a[i] && b[i]) {
                    // An id of 0 or below is not recorded, since it names no object, but the walk
                    // still goes down to that child's own children.
                    if (a[i]->GetObjectId() > 0)
                        moved[a[i]->GetObjectId()] = b[i]->GetObjectId();
                    pair(a[i], b[i]);
                }
        };
    for (const auto& [copy, made] : pasted) {
        moved[copy->GetObjectId()] = made->GetObjectId();
        const auto* from = dynamic_cast<const CBaseObject*>(copy);
        const auto* to = dynamic_cast<const CBaseObject*>(made);
        if (from && to)
            pair(from, to);
    }
    std::set<int> lost;
    for (const CDiagramEntity* copy : refused)
        lost.insert(copy->GetObjectId());
    // Ids of 0 and below name no object (none, or the object's own children).
    const auto target = [&](int id) {
        // If 4 was pasted as 12 and 5 was refused, 4 gives 12 and 5 gives -1. An id from outside
        // the paste, say 9, stays 9 with keepOutside and becomes -1 without it.
        if (id <= 0)
            return id;
        if (const auto it = moved.find(id); it != moved.end())
            return it->second;
        if (lost.count(id))
            return -1;
        return keepOutside ? id : -1;
    };
    // The pasted objects and everything they carry (a light on a video, a text's effects).
    std::vector<CBaseObject*> objects;
    const std::function<void(CBaseObject*)> collect = [&](CBaseObject* o) {
        objects.push_back(o);
        for (CBaseObject* child : o->GetChildren().GetObjects())
            if (child)
                collect(child);
    };
    for (const auto& [copy, made] : pasted)
        if (auto* object = dynamic_cast<CBaseObject*>(made))
            collect(object);
    for (CBaseObject* object : objects) {
        // Tracking and path-bound objects each keep their own list of ids, told apart by the same
        // flag in the getter and the setter.
        for (const bool kind : {true, false}) {
            if (!object->HasKindFlag(kind ? kObjTracking : kObjPathBound))
                continue;
            std::vector<std::int32_t> ids = object->GetSubSelection(kind);
            bool changed = false;
            for (std::int32_t& id : ids)
                if (const int to = target(id); to != id) {
                    id = to;
                    changed = true;
                }
            // The ids were edited in a local copy, so they are written back only if at least one
            // of them changed.
            if (changed)
                object->SetSubSelection(ids, kind);
        }
        for (const auto& p : object->GetParameters()) {
            if (!(p->GetFlags() & kParamFlagObjectReference))
                continue;
            // Every key point can name a different object, so all are translated and not just the
            // first. Values that stay the same are not written.
            for (int k = 0; k < p->GetKeyPointCount(); ++k)
                if (const std::int32_t id = IntKeyOf(*p, k), to = target(id); to != id)
                    p->SetKeyValue(k, std::int32_t(to));
        }
    }
}

// A copy may bring along only one member of a group or link, so the numbers are swept for
// whichever kind was pasted.
void CObjectsContainer::EndPaste(bool groupsPasted, bool linksPasted, bool added, bool notify) {
    if (groupsPasted)
        CleanUpNumbers(false);
    if (linksPasted)
        CleanUpNumbers(true);
    // Set before the event, so the single event for the whole paste goes out under the setting
    // passed in.
    m_bNotify = notify;
    if (added)
        Deliver(kEventAdded, nullptr, 0);
}

void CObjectsContainer::PasteFiles(const std::vector<std::string>& paths,
                                   std::optional<CPointD> target) {
    // The file drop adds as any caller does: the container takes references of its own.
    const bool adopt = std::exchange(m_bAdoptAdded, false);
    if (m_pEventor)
        m_pEventor->PasteDroppedFiles(paths, target);
    else
        CDiagramEntityContainer::PasteFiles(paths, target);
    // Restores the earlier value and not simply true, so a file drop inside another paste leaves
    // that paste's flag as it was.
    m_bAdoptAdded = adopt;
}

std::string
CObjectsContainer::UniquePastedImageName(const std::function<bool(const std::string&)>& taken) {
    // Tries "Image.png", then "Image 2.png", "Image 3.png" and so on until one is free; the plain
    // name counts as the first, hence the start at 2.
    std::string name = "Image.png";
    for (int i = 2; taken(name) && i < INT_MAX; ++i)
        name = "Image " + std::to_string(i) + ".png";
    return name;
}

namespace {

// Times and place of an object made of pasted content, then added with the time line's hint.
// The container takes a reference of its own; the caller's is let go here in every case.
bool AddPastedObject(CObjectsContainer& container, CObjectsContainerEventor* eventor,
                     CBaseObject* object, bool select, const std::function<bool()>& beforeAdd) {
    // Attach takes over the caller's reference without adding one, so each return below releases
    // it. After a failed add the object may be gone, and callers must not use it again.
    const ObjectRef hold = ObjectRef::Attach(object);
    // These defaults hold when there is no eventor or it leaves them alone: the current time and a
    // length of 5000.
    int start = container.GetLocalTime(), duration = 5000;
    if (eventor)
        eventor->GetNewObjectSpan(object, &start, &duration);
    object->SetStartTime(start);
    // Keeps the duration at 1 or more even if the eventor proposes zero or less.
    object->SetDurationSimple(std::max(1, duration));
    if (eventor)
        eventor->UnselectAllOnCanvas();
    const SIZE paper = container.GetVirtualSize();
    CBaseObject* active = container.GetActiveObject();
    // The object fills the active object's rectangle if there is one, otherwise the whole virtual
    // page from its origin.
    const CRectD place =
        active ? active->GetRectF() : CRectD{0, 0, double(paper.cx), double(paper.cy)};
    object->SetRectFromRect(place, false);
    // Runs once time and place are set but before the object is selected or added, so a false
    // result drops it without the container ever holding it.
    if (beforeAdd && !beforeAdd())
        return false;
    object->Select(select ? 1 : 0);
    const int hint = eventor ? eventor->GetPasteLayerHint() : -1;
    return container.Add(object, hint);
}

} // namespace

void CObjectsContainer::PasteBitmap(const ClipboardBitmap& bitmap, bool select) {
    CResourceLibrary* library = LibraryOf(m_pScene);
    // Checked before the pixel buffers are used, so the stride and the row copy below work with
    // bounded dimensions.
    if (!library || !ClipboardBitmapSizeAllowed(bitmap.width, bitmap.height)) {
        QC_LOG_WARNING("a pasted picture needs a project library and a bounded size");
        return;
    }
    // Opaque: what another program put there may carry no meaningful alpha.
    std::vector<std::uint8_t> pixels(bitmap.bgra.size());
    // Four bytes per pixel with no padding, so a width of 320 gives 1280. Source and target share
    // this stride.
    const int stride = bitmap.width * 4;
    qc::pixel::CopyPixelRowsOpaque(pixels.data(), bitmap.width, bitmap.height, stride,
                                   bitmap.bgra.data(), stride);
    std::vector<std::uint8_t> png;
    if (!imgkit::EncodePng(pixels.data(), bitmap.width, bitmap.height, stride, png)) {
        QC_LOG_ERROR("a pasted %i x %i picture could not be encoded", bitmap.width, bitmap.height);
        return;
    }
    const std::string name = UniquePastedImageName(
        [&](const std::string& n) { return bool(library->FindResourceByFileName(n, -1)); });
    auto stream = MemoryStream::Create(std::string(png.begin(), png.end()));
    ResourceObjectRef resource = library->GetOrAddImageFromStream(stream.get(), name);
    if (!resource) {
        QC_LOG_WARNING("the pasted picture could not be added to the library");
        return;
    }
    CBaseObject* image = CreateObjectByClassID(kClassImage);
    if (!image) {
        QC_LOG_WARNING("no image object class: the pasted picture stays in the library");
        return;
    }
    // Taken only after encoding, library and object creation have succeeded, so a paste that fails
    // earlier takes no snapshot.
    Snapshot();
    image->SetResource(0, ResourceRef(resource.Get()));
    // The container must take a reference of its own here, because AddPastedObject releases the
    // one that came with the new object.
    const bool adopt = std::exchange(m_bAdoptAdded, false);
    AddPastedObject(*this, m_pEventor, image, select, nullptr);
    m_bAdoptAdded = adopt;
}

void CObjectsContainer::PasteText(bool select) {
    CBaseObject* text = CreateObjectByClassID(kClassRichText);
    if (!text) {
        QC_LOG_WARNING("no text object class: the pasted text makes nothing");
        return;
    }
    Snapshot();
    // Defaults go on before the clipboard text is put in, so the text arrives in an object that is
    // already set up.
    if (IProject* project = m_pScene ? m_pScene->GetProject() : nullptr;
        project && qc::base::GetAppParameterInt("UseDefaultObjectSettings", 1) != 0)
        ApplyDefaultObjectSettings(project, text);
    // The clipboard text is filled in before Add runs, so the object is given its container here
    // in advance.
    text->SetParentContainer(this);
    bool taken = false;
    const bool adopt = std::exchange(m_bAdoptAdded, false);
    // The callback records its result in taken, which separates missing text from a failed add.
    // Without an eventor it stays false and the new object is released unused.
    AddPastedObject(*this, m_pEventor, text, select,
                    [&] { return taken = m_pEventor && m_pEventor->PasteClipboardTextInto(text); });
    m_bAdoptAdded = adopt;
    if (!taken)
        QC_LOG_WARNING("the pasted text found no text object to take it");
}
