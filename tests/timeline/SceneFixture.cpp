/*
 * Builds a project with one scene from a JSON description, turns its layers into timeline rows and
 * plays drags on those rows. LoadSceneFixture reads a file and passes its text to
 * BuildSceneFixture, which makes each object through AddObject and records those with an id.
 * BuildFixtureRows makes one row for each layer, and TrackSession joins such rows to its own track
 * model, with itself as the model's host. A drag has to be played in order: Select, BeginDrag, any
 * number of Step calls, then Drop. Drop writes the times of the blocks to the scene's objects only
 * when asked to.
 */
#include "SceneFixture.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>
#include <unordered_map>

#include "DescriptionJson.h"
#include "app/kinds/ProgramKinds.h"
#include "model/container/ObjectsContainer.h"
#include "model/library/ResourceLibrary.h"
#include "model/objectbase/LayerObject.h"
#include "model/objectbase/MarkerObject.h"
#include "model/objectbase/ObjectFactory.h"
#include "objects/audio/AudioObject.h"
#include "objects/video/VideoObject.h"
#include "platform/win/BoundedFile.h"
#include "ui/timelinecore/MixZones.h"
#include "ui/timelinecore/MyReportRecord.h"
#include "ui/timelinecore/MyTrackBlock.h"
#include "ui/timelinecore/MyTrackControlItem.h"

namespace qc::timeline {

namespace {

// Class ids passed to the object factory; the rectangle's id stands beside its use in AddObject.
constexpr int kAudioClass = 32;
constexpr int kVideoClass = 33;

using value = DescriptionJson;

// The top-level layer that holds an object just added: a new layer stands last, so the list is
// searched from its end (a description of many layers is built in linear time).
CLayerObject* LayerOfAddedObject(project::CScene& scene, const CBaseObject* object) {
    const auto& layers = scene.GetContainer()->GetLayersCollection()->GetLayers();
    for (auto it = layers.rbegin(); it != layers.rend(); ++it)
        if ((*it)->HasObjectId(object->GetObjectId()))
            return *it;
    // Reached when no top-level layer lists the id; the container then does its own search.
    return scene.GetContainer()->GetLayerOfObject(object);
}

// The field of an object, looked up once; null when v is no object or has no such field.
const value* Field(const value& v, const char* key) {
    return v.Find(key);
}

// A field that is missing, is not a number or is not finite gives def. Other numbers are cut to
// the range of int and lose their fraction: 2.9 gives 2, 3e9 gives 2147483647, and 1e400, which is
// read as infinity, gives def.
int Int(const value& v, const char* key, int def) {
    const value* field = Field(v, key);
    if (!field || !field->is_number())
        return def;
    const double d = field->as_double();
    // Converting a double outside the range of int is undefined in C++, so the clamp has to come
    // before the cast.
    return std::isfinite(d) ? int(std::clamp(d, -2147483648.0, 2147483647.0)) : def;
}

// Takes the value itself, not a field name, so it also serves array items. Infinity passes
// through, and a caller that cannot use it has to check.
double Number(const value& v, double def) {
    return v.is_number() ? v.as_double() : def;
}

// A missing field, a field of another kind and an empty string all give empty text, and the
// callers treat them alike.
std::string Text(const value& v, const char* key) {
    const value* field = Field(v, key);
    return field && field->is_string() ? field->as_string() : std::string();
}

// The items of an array field (none when the field is missing or not an array), read in place.
const std::vector<value>& Items(const value& v, const char* key) {
    // Static, because the function returns a reference that must stay valid after the call.
    static const std::vector<value> none;
    const value* field = Field(v, key);
    return field && field->is_array() ? field->Items() : none;
}

// The same, to be let go item by item (null when there are none).
std::vector<value>* ItemsToTake(value& v, const char* key) {
    value* field = v.Find(key);
    return field && field->is_array() ? &field->Items() : nullptr;
}

// Makes one object of the description and adds it to the scene, on the layer given (a new layer
// when null). Null with the reason in error. Each clip is added to the library once (clips holds
// those added, by kind and by the name the description gives): a description of thousands of
// objects on one clip reads the clip and makes its path once.
using AddedClips = std::map<std::pair<bool, std::string>, ResourceObjectRef>;
// The order of steps is fixed: the resource is set, the object goes into the container, added is
// called if there is one, and only then are the times, mixes, zones and markers written. error
// must not be null, since each failure writes to it unchecked.
CBaseObject* AddObject(project::CProject& project, project::CScene& scene, const value& o,
                       const std::filesystem::path& folder, CLayerObject* layer, AddedClips& clips,
                       std::function<void()> added, std::string* error) {
    // An object without a class is a video.
    const std::string kind = Text(o, "class").empty() ? "video" : Text(o, "class");
    if (kind != "video" && kind != "audio" && kind != "rectangle") {
        *error = "unknown object class \"" + kind + "\"";
        return nullptr;
    }
    const bool video = kind == "video";
    ResourceObjectRef resource;
    if (const std::string clip = Text(o, "clip"); !clip.empty()) {
        CResourceLibrary* library =
            project.GetLibrary() ? project.GetLibrary()->GetResourceStore() : nullptr;
        // The key holds the kind as well as the name, so one file used by a video and an audio
        // object is added once for each. The reference writes straight into the map, where the
        // next object with the same clip finds it. Inside this block the name hides the callback
        // parameter.
        ResourceObjectRef& added = clips[{video, clip}];
        if (!added && library) {
            // Clip names are relative to the folder: "../a.mp4" in /work/scenes gives /work/a.mp4.
            // The path is tidied as text only, so equal names give equal paths without asking the
            // disk.
            const std::string path = (folder / clip).lexically_normal().string();
            added = video ? library->GetOrAddVideo(path) : library->GetOrAddAudio(path);
        }
        resource = added;
        if (!resource) {
            *error = "cannot add the clip " + (folder / clip).lexically_normal().string();
            return nullptr;
        }
    }
    // A rectangle: a shape without a clip.
    constexpr int kRectangleClass = 11;
    CBaseObject* object = CObjectFactory::Instance().Create(kind == "rectangle" ? kRectangleClass
                                                            : video             ? kVideoClass
                                                                                : kAudioClass);
    if (!object) {
        *error = "the object classes are not registered";
        return nullptr;
    }
    if (const std::string title = Text(o, "title"); !title.empty())
        object->SetTitle(title);
    // The whole frame is set first; a "rect" takes its place only when it has exactly four items,
    // and an item that is not a number counts as 0.
    object->SetRect(0, 0, project.GetWidth(), project.GetHeight());
    // "rect": [left, top, right, bottom] on the paper instead of the whole frame.
    if (const std::vector<value>& r = Items(o, "rect"); r.size() == 4)
        object->SetRect(Number(r.at(0), 0), Number(r.at(1), 0), Number(r.at(2), 0),
                        Number(r.at(3), 0));
    // This has to come before the Add below, which needs the resource to open the source.
    if (resource)
        object->SetResource(0, ResourceRef(resource.Get()));
    // Adding the object to the container opens its source.
    scene.GetContainer()->Add(object, layer ? layer->GetObjectId() : -1);
    if (added)
        added();
    // A duration of 0 or less becomes 1 frame; without the fields an object runs for 100 frames
    // from frame 0.
    object->SetStartAndDuration(Int(o, "start", 0), std::max(1, Int(o, "duration", 100)), false);
    object->SetMix(Int(o, "mixIn", 0), Int(o, "mixOut", 0));
    object->SetLink(Int(o, "link", 0));
    if (Int(o, "waveform", 0) != 0) {
        // The waveform shown on the block (the layer keeps the setting in the stored scene).
        object->GetWaveform().Show = 1;
        // The layer is looked up from the object because the parameter is null for the first
        // object of a layer.
        if (CLayerObject* own = LayerOfAddedObject(scene, object))
            own->GetWaveform().Show = 1;
    }
    // The two clip classes keep direction and speed in different places: video in its settings,
    // audio in its own members. A speed of 100 and no backwards play are the defaults.
    if (auto* v = dynamic_cast<CVideoObject*>(object)) {
        v->GetSettings().PlayingBackwards = Int(o, "backwards", 0);
        v->GetSettings().Reframing = Int(o, "speed", 100);
    } else if (auto* a = dynamic_cast<CAudioObject*>(object)) {
        a->m_PlayingBackwards = Int(o, "backwards", 0);
        a->m_Reframing = Int(o, "speed", 100);
    }
    // An object without a list of zones gives null and its "zones" are passed over. An entry that
    // is not an array of exactly two items is skipped without an error.
    if (std::vector<TDeleteZone>* zones = GetMediaDeleteZones(object))
        for (const value& z : Items(o, "zones"))
            if (z.is_array() && z.size() == 2)
                zones->push_back({Number(z.at(0), 0), Number(z.at(1), 0), 0});
    for (const value& m : Items(o, "markers")) {
        MarkerRef marker = MakeSharedMarker();
        marker->m_StartTime = Int(m, "time", 0);
        marker->m_ColorIndex = Int(m, "colorIndex", 0);
        marker->m_Name = Text(m, "name");
        marker->m_Comment = Text(m, "comment");
        object->AddMarker(marker);
    }
    // Gives up the reference held since Create. The pointer returned is not owned by the caller:
    // it relies on the scene keeping the object.
    object->Release();
    return object;
}

} // namespace

// May be called by each test as well as by BuildSceneFixture; the flag makes sure the registration
// runs once in the process, even with several threads.
void RegisterFixtureKinds() {
    static std::once_flag once;
    std::call_once(once, [] { qc::app::RegisterProgramKinds(); });
}

// Returns nothing, with the reason in error, when the text is no JSON object or an object cannot
// be made. Fields that are missing or of the wrong kind mostly fall back to defaults and do not
// fail the build.
std::optional<SceneFixture> BuildSceneFixture(const std::string& json,
                                              const std::filesystem::path& folder,
                                              std::string* error) {
    // Stands in for a null error, so that the code below and AddObject can write the reason
    // without a check.
    std::string ignored;
    if (!error)
        error = &ignored;
    std::string why;
    std::optional<value> parsed = value::Parse(json, &why);
    if (!parsed) {
        *error = "not JSON: " + why;
        return std::nullopt;
    }
    value& description = *parsed;
    if (!description.is_object()) {
        *error = "the description is not an object";
        return std::nullopt;
    }
    // Has to come before the first object is made, as the factory has nothing to create from until
    // the kinds are registered.
    RegisterFixtureKinds();
    SceneFixture fixture;
    fixture.project = project::CProject::CreateNew(nullptr, false);
    project::CProject& project = *fixture.project;
    project.SetResolution(std::max(16, Int(description, "width", 320)),
                          std::max(16, Int(description, "height", 240)));
    const value* frameRate = Field(description, "frameRate");
    // A rate that is not a number, not finite, zero or negative becomes 25; 29.97 is kept as it
    // is.
    double rate = frameRate ? Number(*frameRate, 25) : 25;
    project.SetFrameRate(std::isfinite(rate) && rate > 0 ? rate : 25);
    project.SetFrequency(48000);
    project.SetChannels(2);
    // Called once, after both the frequency and the channel count are in place.
    project.UpdateAudioFormat();
    fixture.scene = dynamic_cast<project::CScene*>(project.AddNewScene().Get());
    if (!fixture.scene) {
        *error = "the project made no scene";
        return std::nullopt;
    }
    project::CScene& scene = *fixture.scene;
    scene.SetTitle("Scene");
    AddedClips clips;
    // The objects are arranged in their layers once, when the last one is in: before its times
    // are set, as the scenes were when each object was arranged on being added.
    std::optional<CObjectsContainer::InsertionBatch> batch(std::in_place, *scene.GetContainer());
    // The objects are counted beforehand so that the loop can recognise the last one: layers of
    // two and one objects give 3, and the count falls to 0 at the third, whatever layer it is in.
    std::size_t remaining = 0;
    for (const value& l : Items(description, "layers"))
        remaining += Items(l, "objects").size();
    // Each object's description is let go once the object is made, and each layer's with its
    // objects: the scene then takes the memory the description held (a description of 100,000
    // objects holds some 70 MB).
    std::vector<value> none;
    // Returns the items in place so that they can be emptied one by one. A missing array gives the
    // empty list none, a local one because the shared empty list of Items is const.
    auto take = [&none](value& v, const char* key) -> std::vector<value>& {
        std::vector<value>* items = ItemsToTake(v, key);
        return items ? *items : none;
    };
    for (value& l : take(description, "layers")) {
        // Null for the first object, which makes AddObject open a new layer; the objects after it
        // go on the layer found below. A described layer without objects therefore makes no layer
        // in the scene.
        CLayerObject* layer = nullptr;
        for (value& o : take(l, "objects")) {
            CBaseObject* object =
                AddObject(project, scene, o, folder, layer, clips,
                          --remaining == 0 ? std::function<void()>([&] { batch.reset(); })
                                           : std::function<void()>(),
                          error);
            // Leaving here closes a batch still open before the fixture goes, since locals are
            // destroyed in reverse order and the batch was declared later.
            if (!object)
                return std::nullopt;
            if (!layer) {
                layer = LayerOfAddedObject(scene, object);
                // The title is read while l still holds it; the whole layer description is dropped
                // after the inner loop.
                if (layer && !Text(l, "title").empty())
                    layer->SetTitle(Text(l, "title"));
            }
            // When an id is given twice the later object takes the entry. An object without an id
            // is in the scene but cannot be found by name.
            if (const std::string id = Text(o, "id"); !id.empty())
                fixture.objects[id] = object;
            // Nothing may read this description after this point. The object keeps what it needs,
            // and the layer's list keeps its length, so the loop goes on undisturbed.
            o = value();
        }
        l = value();
    }
    // Does nothing when the last object has already closed the batch; it is needed for a
    // description with no objects, where the callback never runs.
    batch.reset();
    // The scene's own markers.
    for (const value& m : Items(description, "markers")) {
        // Only the layers were emptied above, so the description's own "markers" can still be read
        // here.
        MarkerRef marker = MakeSharedMarker();
        marker->m_StartTime = Int(m, "time", 0);
        marker->m_ColorIndex = Int(m, "colorIndex", 0);
        marker->m_Name = Text(m, "name");
        marker->m_Comment = Text(m, "comment");
        scene.GetContainer()->GetLayersCollection()->GetMarkers().push_back(marker);
    }
    // A missing, zero or negative "frames" leaves the scene's duration settings alone. A positive
    // one turns the automatic setting off before the fixed length is set.
    if (const int frames = Int(description, "frames", 0); frames > 0) {
        scene.SetAutomatic(0);
        scene.SetDuration(frames, false, nullptr);
    }
    return fixture;
}

// Clip names in the description are taken relative to the folder the file lies in. Here error may
// be null and is checked before it is written.
std::optional<SceneFixture> LoadSceneFixture(const std::filesystem::path& file,
                                             std::string* error) {
    // Only a regular file is read, and only up to a size no description reaches (a FIFO, a device
    // or a sparse file would otherwise be read for ever or into gigabytes).
    static constexpr qc::fsutil::FileCap kCap{std::uint64_t(64) << 20, "scene description"};
    std::string text;
    if (const qc::fsutil::FileResult read = qc::fsutil::ReadRegularFile(file.string(), kCap, text);
        !read) {
        if (error)
            *error = read.message;
        return std::nullopt;
    }
    // Made absolute first, because a bare "a.json" has an empty parent path; in /work it gives the
    // folder /work.
    return BuildSceneFixture(text, std::filesystem::absolute(file).parent_path(), error);
}

// Gives 0 without a scene and for an index outside 0 to 7, so a bad index never reaches the scene.
std::uint32_t SceneMarkerPalette::GetMarkerColor(int index) const {
    if (!m_pScene || index < 0 || index > 7)
        return 0;
    return m_pScene->GetMarkerColor(index);
}

// Makes a row for each layer and fills it with the blocks of its objects from left to right. Rows
// follow the order of the layers, or the reverse when order is 1; without a scene the list is
// empty.
std::vector<qc::TRef<CMyReportRecord>> BuildFixtureRows(const SceneFixture& fixture,
                                                        const IMarkerPalette* palette, int order) {
    std::vector<qc::TRef<CMyReportRecord>> rows;
    if (!fixture.scene)
        return rows;
    CObjectsContainer* container = fixture.scene->GetContainer();
    CLayersCollection* collection = container->GetLayersCollection();
    // The top-level objects by id (the first of each id, as a search of the tree finds them).
    std::unordered_map<int, CBaseObject*> topLevel;
    topLevel.reserve(collection->GetObjects().size());
    for (CBaseObject* o : collection->GetObjects())
        topLevel.try_emplace(o->GetObjectId(), o);
    for (CLayerObject* layer : collection->GetLayers()) {
        std::vector<CBaseObject*> objects;
        for (int id : layer->GetObjectIds()) {
            const auto top = topLevel.find(id);
            // The map answers for top-level objects without a search, and the tree is searched
            // only for the other ids. An id found in neither is left out of the row.
            if (CBaseObject* o = top != topLevel.end()
                                     ? top->second
                                     : FindObjectInTree(collection->GetObjects(), id))
                objects.push_back(o);
        }
        // The blocks must be added by rising start, as each is given the end of those before it.
        // The stable sort keeps the layer's order for objects that start together.
        std::stable_sort(objects.begin(), objects.end(), [](CBaseObject* a, CBaseObject* b) {
            return a->GetStartTime() < b->GetStartTime();
        });
        auto row = qc::TRef<CMyReportRecord>::Adopt(new CMyReportRecord(palette, layer, layer));
        int previous = kNoPreviousEnd;
        for (CBaseObject* o : objects) {
            row->AddObjectBlocks(o, previous);
            // Holds the furthest end so far, not the end of the last object: after 0 to 100 and 10
            // to 20 the next object is given 100. The sum is made in 64 bits, so a start of
            // 2147483600 with a duration of 100 gives 2147483647 and does not overflow.
            previous = int(std::clamp<std::int64_t>(
                std::max<std::int64_t>(previous,
                                       std::int64_t(o->GetStartTime()) + o->GetDuration()),
                INT32_MIN, INT32_MAX));
        }
        rows.push_back(row);
    }
    if (order == 1)
        std::reverse(rows.begin(), rows.end());
    return rows;
}

// Rows are built in layer order, so the index given to Row is that of the layer. The session keeps
// a reference to the fixture, which therefore has to outlive it.
TrackSession::TrackSession(SceneFixture& fixture, int pixelsPerFrame) : m_Fixture(fixture) {
    m_Rows = BuildFixtureRows(fixture, nullptr, 0);
    m_Model.SetHost(this);
    m_Model.SetTimeLineRange(0, 100000);
    m_Model.SetTrackArea(0, 1000);
    // The track area of 1000 shows 1000 / pixelsPerFrame frames: 4 pixels a frame show 250 frames.
    // Zero or less counts as 1, which avoids a division by zero.
    m_Model.SetViewPort(0, 1000.0 / std::max(1, pixelsPerFrame));
    for (auto& row : m_Rows)
        row->GetTrackItem()->SetModel(&m_Model);
    // Comes last because it converts positions through the model's range, area and view.
    LayOut();
}

// The model is a member and goes with the session, so its lists are emptied and the rows let go of
// it first; a row still held elsewhere would otherwise point to a model that is gone.
TrackSession::~TrackSession() {
    m_Model.GetDragList()->RemoveAll();
    m_Model.GetSelectedBlocks()->RemoveAll();
    for (auto& row : m_Rows)
        row->GetTrackItem()->SetModel(nullptr);
}

// Null for an unknown id and for an object that has no block on the rows. The kind is compared
// because a row also holds other blocks, such as cut marks.
CMyTrackBlock* TrackSession::Block(const std::string& id) const {
    auto found = m_Fixture.objects.find(id);
    if (found == m_Fixture.objects.end())
        return nullptr;
    for (const auto& row : m_Rows)
        for (int i = 0; i < row->GetTrackItem()->GetBlockCount(); ++i)
            if (auto* b = dynamic_cast<CMyTrackBlock*>(row->GetTrackItem()->GetBlock(i));
                b && b->MarkerType == kBlockKindObject && b->LinkedObject.Get() == found->second)
                return b;
    return nullptr;
}

CMyTrackControlItem* TrackSession::Row(int index) const {
    if (index < 0 || index >= int(m_Rows.size()))
        return nullptr;
    return dynamic_cast<CMyTrackControlItem*>(m_Rows[std::size_t(index)]->GetTrackItem());
}

// Plain pointers, good as long as the session holds its rows.
std::vector<wk::TrackItem*> TrackSession::Cells() const {
    std::vector<wk::TrackItem*> cells;
    for (const auto& row : m_Rows)
        cells.push_back(row->GetTrackItem());
    return cells;
}

// Puts the blocks of each row in a band 20 high, so the third row runs from 40 to 60. It has to be
// called again after blocks move, since BeginDrag takes its start point from these rectangles.
void TrackSession::LayOut() {
    int top = 0;
    for (const auto& row : m_Rows) {
        wk::TrackItem* cell = row->GetTrackItem();
        for (int i = 0; i < cell->GetBlockCount(); ++i) {
            wk::TrackBlock* b = cell->GetBlock(i);
            b->SetRect(RECT{m_Model.PositionToTrack(b->GetDrawnPosition()), top,
                            m_Model.PositionToTrack(
                                double(std::int64_t(b->GetDrawnPosition()) + b->GetLength())),
                            top + 20});
        }
        top += 20;
    }
}

// Replaces the model's selection; ids without a block are passed over. These blocks are the ones
// BeginDrag will drag, so it has to be called first.
void TrackSession::Select(const std::vector<std::string>& ids) {
    m_Model.GetSelectedBlocks()->RemoveAll();
    for (const std::string& id : ids)
        if (CMyTrackBlock* b = Block(id)) {
            m_Model.GetSelectedBlocks()->Add(b);
            b->LinkedObject->Select(true);
        }
}

// The id names the block under the pointer, while the drag list is filled from the selection. If
// that block is neither selected nor added by ExtendDraggedBlocks, each Step returns without
// moving anything.
void TrackSession::BeginDrag(const std::string& id, int dragMode, bool alt) {
    m_pDragBlock = qc::TRef<CMyTrackBlock>(Block(id));
    m_nDragMode = dragMode;
    m_Model.SetDragMode(dragMode);
    if (m_pDragBlock) {
        const RECT r = m_pDragBlock->GetRect();
        m_Model.SetDragStartPoint(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }
    wk::TrackDragList* list = m_Model.GetDragList();
    list->RemoveAll();
    for (wk::TrackBlock* b : m_Model.GetSelectedBlocks()->Blocks())
        if (!b->IsLockedOrItemLocked()) {
            // The entry keeps the position and length from before the drag, and Step works from
            // these. Locked blocks get no entry and stay where they are.
            wk::TrackDragEntry entry;
            wk::TrackModel::MakeDragEntry(&entry, b, TRUE);
            list->Add(entry);
        }
    ::timeline::ExtendDraggedBlocks(m_Model, dragMode, alt, Cells());
    ::timeline::RunDragBeginHook();
}

// The frame is a target on the timeline, not a distance: the new start for a move or a left
// resize, the new end for any other mode. Each call computes from the entries made in BeginDrag,
// so the result does not add up over steps.
void TrackSession::Step(int frame, BOOL overlapFlag) {
    wk::TrackDragList* list = m_Model.GetDragList();
    CMyTrackBlock* p = m_pDragBlock.Get();
    wk::TrackDragEntry* pe = p ? list->Find(p) : nullptr;
    if (!pe)
        return;
    std::vector<wk::TrackItem*> touched;
    // Keeps each row once, however many of its blocks are dragged, so that it is adjusted once
    // below.
    auto touch = [&](wk::TrackItem* item) {
        if (item && std::find(touched.begin(), touched.end(), item) == touched.end())
            touched.push_back(item);
    };
    if (m_nDragMode == wk::kTrackDragMove) {
        p->SetPosition(frame);
        p->GetItem()->AdjustDraggedBlocks(p, list, wk::kTrackDragMove, overlapFlag);
        // Measured after AdjustDraggedBlocks, which may have put the block elsewhere than asked.
        // If it started at 300 and ended up at 100, the distance is -200 and a block that started
        // at 400 goes to 200.
        const std::int64_t moved = std::int64_t(p->GetPosition()) - pe->nPosition;
        for (int i = 0; i < list->GetCount(); ++i) {
            wk::TrackDragEntry* e = list->GetAt(i);
            if (e->pBlock.Get() != p)
                e->pBlock->SetPosition(wk::ClampTrackPosition(e->nPosition + moved));
            touch(e->pBlock->GetItem());
        }
    } else if (m_nDragMode == wk::kTrackDragResizeLeft) {
        // The right end stays fixed: a block at 250 of length 100 ends at 350, so frame 192 gives
        // length 158. A frame beyond the end gives length 0, not a negative one.
        const std::int64_t end = std::int64_t(pe->nPosition) + pe->nLength;
        p->SetPosition(frame);
        p->SetLength(int(std::max<std::int64_t>(0, end - frame)));
        touch(p->GetItem());
    } else {
        // The start stays fixed: from 250, frame 300 gives length 50, and a frame before the start
        // gives 0.
        p->SetLength(int(std::max<std::int64_t>(0, std::int64_t(frame) - pe->nPosition)));
        touch(p->GetItem());
    }
    // The rows are adjusted only when all dragged blocks have their new places, and the rectangles
    // are laid out after that.
    for (wk::TrackItem* item : touched)
        item->AdjustBlockPosition(nullptr, m_nDragMode);
    LayOut();
}

// Ends the drag: the blocks are settled on their rows, their times go to the objects if writeBack
// is set, and the drag state is cleared.
void TrackSession::Drop(bool writeBack) {
    wk::TrackDragList* list = m_Model.GetDragList();
    const wk::TrackBlockArray blocks = list->Blocks();
    // A loop of its own, so that every dragged block has its drop position before the first row is
    // adjusted.
    for (wk::TrackBlock* b : blocks)
        b->SetDropPosition(b->GetPosition());
    for (wk::TrackBlock* b : blocks)
        if (wk::TrackItem* item = b->GetItem())
            item->AdjustBlockPosition(b, m_nDragMode);
    if (writeBack) {
        std::vector<wk::TrackItem*> touched;
        for (wk::TrackBlock* b : blocks) {
            auto* my = dynamic_cast<CMyTrackBlock*>(b);
            // Takes the position after the adjustment above, which may differ from where the last
            // Step left the block. Only object blocks write to their object.
            if (my && my->LinkedObject && my->MarkerType == kBlockKindObject)
                my->LinkedObject->SetStartAndDuration(b->GetPosition(), b->GetLength(), false);
            if (b->GetItem() &&
                std::find(touched.begin(), touched.end(), b->GetItem()) == touched.end())
                touched.push_back(b->GetItem());
        }
        // A second adjustment with no dropped block, once for each row, when all objects have
        // their new times.
        for (wk::TrackItem* item : touched)
            item->AdjustBlockPosition(nullptr, m_nDragMode);
    }
    // Done after the last adjustment, so the rows still see the blocks as dragged until then.
    for (wk::TrackBlock* b : blocks)
        b->SetDragFields(FALSE, FALSE);
    list->RemoveAll();
    LayOut();
}

// Counts the codes of NotifyTrack and NotifyClick together, as both are kept in one list.
int TrackSession::CountSent(UINT code) const {
    return int(std::count(Sent.begin(), Sent.end(), code));
}

LRESULT TrackSession::NotifyTrack(UINT code, wk::TrackBlock*, wk::TrackMarker*,
                                  const wk::TrackBlockArray*) {
    Sent.push_back(code);
    return 0;
}

// Only records what the model asked for and accepts it; no drag is run here, so a test plays it
// with BeginDrag and Step.
BOOL TrackSession::StartBlockDrag(wk::TrackBlock* block, int dragMode, POINT) {
    StartedDragBlock = block;
    StartedDragMode = dragMode;
    return TRUE;
}

BOOL TrackSession::StartRubberBand(POINT) {
    RubberBand = true;
    return TRUE;
}

// Shares the list with NotifyTrack, which keeps the order between clicks and track messages.
LRESULT TrackSession::NotifyClick(UINT code, wk::ReportClickArgs*) {
    Sent.push_back(code);
    return 0;
}

} // namespace qc::timeline
