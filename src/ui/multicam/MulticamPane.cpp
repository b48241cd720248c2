/*
 * Shows the cameras of the multicam clip at the timeline's cursor as tiles in a small auxiliary
 * project. Activate puts that project's scene on the owner's canvas and starts the timer; OnTimer
 * then follows the timeline's time and, through ChangeCheck, compares its pieces with m_Snapshot.
 * A difference leads to RebuildGrid, where BuildGrid reuses the previous objects and opened
 * sources. A click on a tile goes out through m_CameraCommand, and the layout and settings
 * commands store their choice and rebuild. Done releases the scene and project after everything
 * that depends on them.
 */
#include "ui/multicam/MulticamPane.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "base/appparams/AppParameters.h"
#include "base/langstrings/LanguageManager.h"
#include "formats/multicam/ResourceMulticam.h"
#include "model/editorcontext/EditorContext.h"
#include "model/editorcontext/MediaEditAccess.h"
#include "model/editorcontext/MulticamClip.h"
#include "model/library/MediaResource.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/project/SceneSettings.h"
#include "objects/shapes/RectangleObject.h"
#include "objects/text/AdvTextObject.h"
#include "platform/win/Log.h"
#include "platform/win/Text.h"
#include "platform/window/core/Menu.h"
#include "settings/params/AppParams.h"
#include "ui/automation/JsonWriter.h"
#include "ui/uihelpers/MenuResource.h"

namespace qc::ui {

using namespace multicam;

namespace {

constexpr int kClassSpectrumObject = 39, kClassFrame = 11;
// An out point within 0.001 of this value counts as not set, and BuildGrid then leaves it alone
// when it lengthens a copy.
constexpr double kUnsetOut = 4294967296.0;

// Gives null for a null scene as well as for one of another type, so callers test just the result.
CObjectsContainer* ContainerOfScene(project::IProjectScene* scene) {
    auto* s = dynamic_cast<project::CSceneSettings*>(scene);
    return s ? s->GetContainer() : nullptr;
}

CResourceObject* AsResource(const ResourceRef& r) {
    return dynamic_cast<CResourceObject*>(r.Get());
}

std::string UidOf(const ResourceRef& r) {
    const CResourceObject* o = AsResource(r);
    return o ? o->GetResourceUID() : std::string();
}

// The same camera file: equal "ResourceUID" texts (case included); resources without one are
// compared by identity.
bool SameCamera(const ResourceRef& now, const ResourceRef& before, const std::string& uid) {
    // When neither side is a resource object there is no text to compare, so the pointers decide.
    // The caller passes the earlier text in, which lets a snapshot compare against the text it
    // stored rather than the one the resource has now.
    if (!AsResource(now) && !AsResource(before))
        return now.Get() == before.Get();
    return bool(AsResource(now)) == bool(AsResource(before)) && UidOf(now) == uid;
}

// A resource that is not media counts as having no streams, so no track number passes the range
// test in BuildGrid.
int AudioStreamCount(CResourceObject* r) {
    auto* media = dynamic_cast<CMediaResource*>(r);
    return media ? int(media->GetMediaInfoBlock().AudioStreams.size()) : 0;
}

// The frame's colour and width by whether the tile shows the active camera.
void PaintFrame(CBaseObject* frame, bool active) {
    if (auto* shape = dynamic_cast<CBaseShapeObject*>(frame)) {
        ShapeSettings& s = shape->GetShapeSettings();
        s.ShapeColor = active ? kMulticamActiveFrame : kMulticamInactiveFrame;
        s.LineWidth = active ? 4 : 2;
    }
    // The changed colour and width need a new drawing, so the cached one is dropped.
    frame->InvalidateCache(false);
}

// Moves each channel s/255 of the way to white, or toward black, and makes the result opaque. With
// s = 40, a channel of 32 lightens to 32 + 223 * 40 / 255 = 66, and one of 200 darkens to 200 *
// 215 / 255 = 168. The results stay within 0..255 for s in that range.
std::uint32_t ShiftColour(std::uint32_t c, int s, bool lighten) {
    std::uint32_t out = 0xFF000000;
    for (int shift = 0; shift < 24; shift += 8) {
        const int ch = int((c >> shift) & 0xFF);
        const int v = lighten ? ch + (255 - ch) * s / 255 : ch * (255 - s) / 255;
        out |= std::uint32_t(v) << shift;
    }
    return out;
}

// Reuses the oldest pooled object before making one by class id. A reused object still has its
// former settings, so the caller sets again whatever matters to the new tile.
ObjectRef Take(std::deque<ObjectRef>& pool, int classId) {
    if (!pool.empty()) {
        ObjectRef o = pool.front();
        pool.pop_front();
        return o;
    }
    return ObjectRef::Adopt(CreateObjectByClassID(classId));
}

// As Take, but a new object is constructed from its type instead of a class id.
template <class T> ObjectRef TakeOwn(std::deque<ObjectRef>& pool) {
    if (!pool.empty()) {
        ObjectRef o = pool.front();
        pool.pop_front();
        return o;
    }
    return ObjectRef::Adopt(new T());
}

void Place(CBaseObject* o, const RECT& r, int start, int duration) {
    o->SetRect(r.left, r.top, r.right, r.bottom);
    o->SetStartAndDurationQuiet(start, duration);
    o->SetUserLock(1);
}

// The copy plays its camera as a plain picture fitted to its rectangle.
void PrepareTileVideo(CBaseObject* copy, int track) {
    // The copy is cloned from a timeline piece and brings that piece's settings along, so they are
    // overwritten here. A negative track leaves "AudioTrack" as the clone has it.
    copy->SetVisible(true);
    for (const char* key : {"ReframingMode", "StretchImage", "FillBackground", "BackgroundColor",
                            "OpenGLMode", "DeinterlacingMode"})
        SetSourceParameter(copy, key, 0);
    SetSourceParameter(copy, "Mode", 2);
    SetSourceParameter(copy, "HWDecoderType", 256);
    if (track >= 0)
        SetSourceParameter(copy, "AudioTrack", track);
}

} // namespace

// Without an auxiliary project the pane stays without a scene; GetContainer then gives null and
// Activate does nothing.
CMulticamPane::CMulticamPane() {
    m_Preview = project::CreateAuxiliaryProject(nullptr);
    if (!m_Preview)
        return;
    m_Preview->SetPreviewQuality(3);
    // The project has the canvas size of the grid arithmetic, so tile rectangles can be used as
    // scene coordinates without scaling.
    m_Preview->SetResolution(kCanvasWidth, kCanvasHeight);
    m_Preview->SetFrameRate(30.0);
    m_Preview->SetFrequency(44100);
    m_Preview->SetChannels(0);
    m_Scene = m_Preview->AddNewScene();
    if (CObjectsContainer* c = GetContainer()) {
        c->SetVirtualSize(SIZE{kCanvasWidth, kCanvasHeight});
        c->SetContainerMode(1);
        c->SetNotify(false);
        // The container reports its mouse events to this pane, which handles them in
        // OnContainerEventEx.
        c->SetEventor(this);
    }
}

// Does nothing after Done, because GetContainer gives null once the scene is released.
CMulticamPane::~CMulticamPane() {
    ClearContainer();
}

editor::CEditorContext& CMulticamPane::Main() const {
    return m_pMain ? *m_pMain : editor::GetEditorContext();
}

CObjectsContainer* CMulticamPane::GetContainer() const {
    return m_Scene ? ContainerOfScene(m_Scene.Get()) : nullptr;
}

// The order matters: the timer stops first so that no tick meets a half-released pane, and the
// container is emptied and loses its eventor while m_Scene still exists, since GetContainer
// reaches it through the scene.
void CMulticamPane::Done() {
    QC_LOG_INFO("CMulticamPane::Done: start");
    if (m_pOwner)
        m_pOwner->StopMulticamTimer();
    m_bActive = false;
    ClearContainer();
    m_Tiles.clear();
    m_Snapshot.clear();
    m_SourceCache.clear();
    m_Clip.Reset();
    if (CObjectsContainer* c = GetContainer())
        c->SetEventor(nullptr);
    m_Scene.Reset();
    m_Preview.Reset();
    QC_LOG_INFO("CMulticamPane::Done: done");
}

void CMulticamPane::ClearContainer() {
    if (CObjectsContainer* c = GetContainer())
        c->RemoveAll();
}

void CMulticamPane::Activate(bool show) {
    if (!m_Scene)
        return;
    // Set before RebuildGrid, because BuildGrid reads it: when the pane is hidden, the rebuild
    // merely empties the container.
    m_bActive = show;
    if (show) {
        if (m_pOwner) {
            m_pOwner->Layout(false);
            if (CSourceCanvas* canvas = m_pOwner->GetCanvas()) {
                m_pOwner->GetEditorContext().SetProjectAndScene(m_Preview.Get(), m_Scene.Get());
                canvas->SetContainer(GetContainer());
                // Set again once the canvas has the container, so that clicks on the tiles reach
                // this pane.
                GetContainer()->SetEventor(this);
                GetContainer()->SetNotify(false);
                canvas->SetViewerMode(true);
                canvas->ZoomToFit(25.0 / 26.0);
            }
        }
        RebuildGrid();
        if (m_pOwner)
            m_pOwner->StartMulticamTimer(50);
        RedrawView(true);
    } else {
        if (m_pOwner) {
            m_pOwner->StopMulticamTimer();
            if (CSourceCanvas* canvas = m_pOwner->GetCanvas())
                canvas->SetViewerMode(false);
        }
        RebuildGrid();
        // A hidden pane keeps no opened sources for later; the next time it is shown, the copies
        // open their own.
        m_SourceCache.clear();
    }
}

// Compares the clip's identity alone, which is cheaper than ChangeCheck but does not notice edited
// pieces.
void CMulticamPane::CheckMulticamChanged() {
    if (!m_bActive)
        return;
    const ResourceRef clip = Main().GetMulticamAtCursor();
    if (clip.Get() != m_ClipRef.Get())
        RebuildGrid();
}

// With `now` the canvas repaints within the call; otherwise it is marked invalid and painted later
// with other pending changes. Without an owner, canvas or window the call has no effect.
void CMulticamPane::RedrawView(bool now) {
    if (!m_pOwner || !m_pOwner->GetCanvas() || !m_pOwner->GetCanvas()->m_hWnd)
        return;
    CSourceCanvas* canvas = m_pOwner->GetCanvas();
    if (now)
        canvas->Repaint();
    else
        canvas->Invalidate(TRUE);
}

void CMulticamPane::RebuildGrid() {
    // OnTimer returns while this count is above zero, so a tick that arrives during the rebuild
    // cannot start another one. The guard lowers the count on every way out.
    ++m_nBusy;
    ++m_nRebuilds;
    struct Guard {
        int& n;
        ~Guard() { --n; }
    } guard{m_nBusy};
    // The old state is cleared first because BuildGrid can return early. A pane that is hidden or
    // finds no clip is then left with no tiles, clip or snapshot.
    m_Clip.Reset();
    m_ClipRef.Reset();
    m_Tiles.clear();
    m_Snapshot.clear();
    BuildGrid();
    editor::CEditorContext& main = Main();
    CObjectsContainer* preview = GetContainer();
    // The rebuilt scene is moved to the timeline's time, so the tiles show the frame under the
    // cursor.
    if (preview && main.CurrentScene && main.GetContainer() &&
        main.GetContainer()->GetCurrentTime() != preview->GetCurrentTime())
        preview->SetCurrentTime(main.GetContainer()->GetCurrentTime(), false);
    RedrawView(false);
}

void CMulticamPane::BuildGrid() {
    CObjectsContainer* c = GetContainer();
    if (!c)
        return;
    if (!m_bActive) {
        c->RemoveAll();
        return;
    }
    editor::CEditorContext& main = Main();
    const ResourceRef clipRef = main.CurrentScene ? main.GetMulticamAtCursor() : ResourceRef();
    editor::IMulticamClip* clip = editor::MulticamClipOf(clipRef.Get());
    if (!clip) {
        const bool had = c->GetSize() > 0;
        c->RemoveAll();
        if (had)
            RedrawView(false);
        return;
    }
    // Kept for the identity tests in ChangeCheck, CheckMulticamChanged and OnTimer; m_Clip is the
    // same clip as a resource object and supplies the file name for the labels.
    m_ClipRef = clipRef;
    m_Clip = ResourceObjectRef(AsResource(clipRef));
    // Starts and durations are copied in frames, so both projects need the same rate for them to
    // mean the same time. ChangeCheck uses the same fallback of 30; a different one there would
    // cause a rebuild at every check.
    const double fps = main.CurrentProject ? main.CurrentProject->GetFrameRate() : 30.0;
    m_Preview->SetFrameRate(fps);
    auto* mainScene = dynamic_cast<project::CSceneSettings*>(main.CurrentScene);
    // The preview scene gets the main scene's length, at least one frame.
    if (auto* s = dynamic_cast<project::CSceneSettings*>(m_Scene.Get()); s && mainScene)
        s->SetDuration(std::max(1, mainScene->GetDuration()), false, nullptr);
    const auto& params = settings::GetAppParams();
    const GridLayout grid = ComputeGrid(clip->GetCameraCount(), params.MulticamPlacement);
    // Null for a clip of another class; the labels then read "Camera 1", "Camera 2" and so on.
    auto* named = dynamic_cast<formats::CResourceMulticam*>(clipRef.Get());
    std::vector<ObjectRef> pieces;
    main.CollectMulticamVideoObjects(pieces);

    // The previous grid's objects go back to the pools, the opened sources of its copies of
    // this clip's cameras to the source cache.
    const auto cameraOf = [&](const ResourceRef& r) {
        for (int t = 0; t < clip->GetCameraCount(); ++t)
            if (SameCamera(clip->GetCameraResource(t), r, UidOf(r)))
                return true;
        return false;
    };
    m_nHandedOver = 0;
    m_SourceCache.reserve(pieces.size() * std::size_t(std::max(0, clip->GetCameraCount())));
    // Objects are sorted into the pools before RemoveAll, while the container still lists them. A
    // video copy gives up its source just when its file is open and its camera belongs to the
    // present clip; other copies are left to RemoveAll.
    for (int i = 0; i < c->GetSize(); ++i) {
        auto* o = dynamic_cast<CBaseObject*>(c->GetAt(i));
        if (!o)
            continue;
        const int id = o->GetClassId();
        if (id == kClassSpectrumObject)
            m_Spectra.emplace_back(o);
        else if (id == kClassFrame)
            m_Frames.emplace_back(o);
        else if (dynamic_cast<CAdvTextObject*>(o))
            m_Labels.emplace_back(o);
        else if (auto* media = editor::MediaEditOf(o);
                 media && media->IsFileOpen() && cameraOf(o->GetResource(0)))
            m_SourceCache.emplace_back(o->GetResource(0),
                                       qc::TRef<CFileDesc>(media->GetEditFileDesc()));
    }
    c->RemoveAll();
    // Leftover pooled objects are released however the function ends. The source cache is trimmed
    // from the front, so the latest entries stay: with 4 cameras and 6 entries, the first 2 go.
    struct PoolGuard {
        CMulticamPane& p;
        std::size_t cameras;
        ~PoolGuard() {
            p.m_Spectra.clear();
            p.m_Frames.clear();
            p.m_Labels.clear();
            // Handed-over pairs are gone already; at most one source per camera stays.
            if (p.m_SourceCache.size() > cameras)
                p.m_SourceCache.erase(p.m_SourceCache.begin(),
                                      p.m_SourceCache.end() - std::ptrdiff_t(cameras));
        }
    } pools{*this, std::size_t(std::max(0, clip->GetCameraCount()))};

    const int active = main.GetActiveCameraIndex();
    const bool wave = params.ShowMulticamWave != 0;
    // Has to match the label band in ComputeTileRects, because the font size is taken from it: 40
    // gives 16 and 60 gives 24.
    const int band = wave ? 40 : 60;
    const std::uint32_t face = params.NonClientColor & 0xFFFFFF;
    // The colour is compared as one number, so its highest channel weighs most. A dark face is
    // lightened and a light one darkened: 0x202020 gives a back of 0x282828 and a fore of
    // 0x424242, both opaque.
    const bool dark = face < 0x808080;
    const std::uint32_t back = ShiftColour(face, 10, dark), fore = ShiftColour(face, 40, dark);
    // Each shown camera gets its own copies of the timeline's pieces. `previous` starts as null
    // for each camera, so pieces are joined within one camera and not across two.
    for (int t = 0; t < grid.tiles; ++t) {
        const TileRects rects =
            ComputeTileRects(grid.corners[std::size_t(t)], grid.cellWidth, grid.cellHeight, wave);
        const ResourceRef camera = clip->GetCameraResource(t);
        const int audioTrack = clip->GetCameraAudioTrack(t, true);
        MulticamTile* previous = nullptr;
        for (const ObjectRef& piece : pieces) {
            auto* edit = editor::MediaEditOf(piece.Get());
            if (previous && edit) {
                CBaseObject* copy = previous->video.Get();
                auto* prev = editor::MediaEditOf(copy);
                const double speed = edit->GetEditSpeed();
                // The source position where the copy ends, in milliseconds: an in point of 1000,
                // speed 1 and 60 frames at 30 fps end at 1000 + 60 * 1000 / 30 = 3000. A piece
                // that starts at the copy's last frame plus one with in point 3000 continues it.
                const double copyEnd =
                    prev->GetInPoint() + prev->GetEditSpeed() * copy->GetDuration() * 1000.0 / fps;
                // A cut to another camera splits the timeline but not the tile, which shows its
                // own camera throughout. The piece's camera is therefore not compared; timing,
                // speed, loop mode and in point decide.
                const bool continues =
                    piece->GetStartTime() == copy->GetStartTime() + copy->GetDuration() &&
                    speed == prev->GetEditSpeed() && piece->GetLoopMode() == copy->GetLoopMode() &&
                    std::abs(edit->GetInPoint() - copyEnd) <= 0.001;
                if (continues) {
                    // A set out point moves along with the added length: 30 more frames at 30 fps
                    // and speed 1 take it from 3000 to 4000.
                    if (std::abs(prev->GetOutPoint() - kUnsetOut) > 0.001)
                        prev->SetCutPoints(std::nullopt,
                                           prev->GetOutPoint() +
                                               speed * (piece->GetDuration() * 1000.0 / fps));
                    const int duration = copy->GetDuration() + piece->GetDuration();
                    // The tile's objects must keep equal durations, or some would vanish before
                    // the video ends. The waveform is null when waveforms are off, hence the test.
                    for (const ObjectRef& o :
                         {previous->video, previous->waveform, previous->label, previous->frame})
                        if (o)
                            o->SetStartAndDurationQuiet(o->GetStartTime(), duration);
                    PaintFrame(previous->frame.Get(), t == active);
                    continue;
                }
            }
            // The clone keeps the piece's timing and cuts, and its main resource is then replaced
            // by this tile's camera. The source must be opened after that replacement, or it would
            // be the piece's own camera.
            ObjectRef copy = ObjectRef::Attach(piece->Clone(0));
            if (!copy)
                continue;
            copy->SetResource(0, camera);
            if (auto* media = editor::MediaEditOf(copy.Get())) {
                // The camera's source opened by an earlier copy, else the copy opens its own.
                bool handed = false;
                for (auto it = m_SourceCache.begin(); it != m_SourceCache.end(); ++it)
                    if (SameCamera(camera, it->first, UidOf(it->first))) {
                        handed = media->TakeOverSource(it->second.Get());
                        if (handed) {
                            m_SourceCache.erase(it);
                            ++m_nHandedOver;
                        }
                        // The first matching entry is the one tried, and a refused source leads to
                        // ReOpenSource. Leaving the loop here also matters after erase, which
                        // makes the iterator invalid.
                        break;
                    }
                if (!handed)
                    media->ReOpenSource(1);
            }
            Place(copy.Get(), rects.video, piece->GetStartTime(), piece->GetDuration());
            // A stored track is used when the camera's file has it: with two streams, 0 and 1
            // pass, while 2 becomes -1 and leaves the copy's track unchanged.
            const int track = audioTrack >= 0 && audioTrack < AudioStreamCount(AsResource(camera))
                                  ? audioTrack
                                  : -1;
            PrepareTileVideo(copy.Get(), track);
            if (c->Add(copy.Get(), -1) && !copy->UpdateShownAtCursor())
                copy->InvalidateCache(false);

            MulticamTile tile;
            tile.objectId = piece->GetObjectId();
            tile.video = copy;
            tile.camera = t;
            // Holds the rectangle of the whole tile, not that of the video; Describe reports it.
            tile.inner = rects.frame;
            if (wave) {
                if (ObjectRef w = Take(m_Spectra, kClassSpectrumObject)) {
                    Place(w.Get(), rects.waveform, piece->GetStartTime(), piece->GetDuration());
                    // A pooled spectrum may come from another layout or camera, so its colours,
                    // band count and resource are all set again. The band count follows the tile's
                    // inner width.
                    SetSourceColor(w.Get(), "BackgroundColor", back);
                    SetSourceColor(w.Get(), "StartColor", fore & 0xFFFFFF);
                    SetSourceParameter(w.Get(), "BandNumber",
                                       WaveBandCount(rects.frame.right - rects.frame.left,
                                                     params.MulticamWaveDuration));
                    w->SetResource(0, camera);
                    c->Add(w.Get(), -1);
                    w->UpdateShownAtCursor();
                    tile.waveform = w;
                }
            }
            if (ObjectRef l = TakeOwn<CAdvTextObject>(m_Labels)) {
                if (auto* text = dynamic_cast<CAdvTextObject*>(l.Get())) {
                    // A pooled label still has its former caption, so the text is emptied before
                    // the new one is inserted.
                    text->SelectAll();
                    text->DeleteSelection(false);
                    text->m_autoSize = 0;
                    Place(text, rects.label, piece->GetStartTime(), piece->GetDuration());
                    text->SetVerticalAlignment(0, false);
                    text->SetTextColor(0xFFFFFFFF, -1, false);
                    // Two lines (clip, camera) fit the label band.
                    text->SetFont(text->DefaultFont(band * 2 / 5), -1, true);
                    // The clip's file name comes first and the camera's name second, separated by
                    // a carriage return.
                    const std::string caption = (m_Clip ? m_Clip->m_strFileName : std::string()) +
                                                "\r" +
                                                (named ? named->GetCameraName(AsResource(camera))
                                                       : "Camera " + std::to_string(t + 1));
                    text->InsertPlainText(qc::text::Utf8ToUtf16(caption), false);
                    c->Add(text, -1);
                    text->UpdateShownAtCursor();
                    // Placed a second time after the text is in, so the label ends up with the
                    // tile's rectangle whatever the insertion did to it.
                    Place(text, rects.label, piece->GetStartTime(), piece->GetDuration());
                    tile.label = l;
                }
            }
            // The frame spans label, video and waveform, so it is left unfilled to keep them
            // visible. It is also the object by which OnContainerEventEx recognises a clicked
            // tile.
            if (ObjectRef f = TakeOwn<CRectangleObject>(m_Frames)) {
                Place(f.Get(), rects.frame, piece->GetStartTime(), piece->GetDuration());
                if (auto* shape = dynamic_cast<CBaseShapeObject*>(f.Get())) {
                    shape->GetShapeSettings().Transparency = 0;
                    shape->GetShapeSettings().FillBackground = 0;
                }
                PaintFrame(f.Get(), t == active);
                c->Add(f.Get(), -1);
                f->UpdateShownAtCursor();
                tile.frame = f;
                // Records how the frame was painted, so HighlightCamera can skip tiles that
                // already look right.
                tile.highlighted = t == active;
            }
            m_Tiles.push_back(std::move(tile));
            // Taken anew after each push_back, so no pointer to a tile from before the insertion
            // is used.
            previous = &m_Tiles.back();
        }
    }
    // Records the timeline's pieces themselves, not the tiles' copies, which may have been joined
    // or given another camera. PiecesChanged compares them by index, so their order is kept.
    for (const ObjectRef& piece : pieces) {
        Snapshot s;
        s.objectId = piece->GetObjectId();
        s.start = piece->GetStartTime();
        s.duration = piece->GetDuration();
        s.loop = piece->GetLoopMode();
        s.uid = UidOf(piece->GetResource(0));
        s.resource0 = piece->GetResource(0);
        s.resource1 = piece->GetResource(1);
        if (auto* edit = editor::MediaEditOf(piece.Get())) {
            s.in = edit->GetInPoint();
            s.out = edit->GetOutPoint();
            s.speed = edit->GetEditSpeed();
            s.reversed = edit->IsReversed();
            for (const TDeleteZone& z : edit->AllDeleteZones())
                s.zones.emplace_back(z.Start, z.Length);
        }
        m_Snapshot.push_back(std::move(s));
    }
}

// An empty list counts as unchanged, so the grid stays as it is. Otherwise a different count
// settles it before the pieces are compared one by one.
bool CMulticamPane::PiecesChanged(const std::vector<ObjectRef>& pieces) const {
    if (pieces.empty())
        return false;
    if (pieces.size() != m_Snapshot.size())
        return true;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        CBaseObject* p = pieces[i].Get();
        const Snapshot& s = m_Snapshot[i];
        if (p->GetObjectId() != s.objectId || p->GetResource(1).Get() != s.resource1.Get() ||
            p->GetStartTime() != s.start || p->GetDuration() != s.duration ||
            p->GetLoopMode() != s.loop || !SameCamera(p->GetResource(0), s.resource0, s.uid))
            return true;
        if (auto* edit = editor::MediaEditOf(p)) {
            // Exact comparison works here because the snapshot holds values from these same
            // getters; any edit that alters one shows up.
            if (edit->GetInPoint() != s.in || edit->GetOutPoint() != s.out ||
                edit->GetEditSpeed() != s.speed || edit->IsReversed() != s.reversed)
                return true;
            const auto& zones = edit->AllDeleteZones();
            if (zones.size() != s.zones.size())
                return true;
            for (std::size_t k = 0; k < zones.size(); ++k)
                if (std::abs(zones[k].Start - s.zones[k].first) > 0.01 ||
                    std::abs(zones[k].Length - s.zones[k].second) > 0.01)
                    return true;
        }
    }
    return false;
}

// The clip and frame rate are compared first, as either affects the whole grid and makes a look at
// the pieces needless. With no clip now or before, there is nothing to compare.
void CMulticamPane::ChangeCheck() {
    editor::CEditorContext& main = Main();
    const ResourceRef clip = main.GetMulticamAtCursor();
    const double fps = main.CurrentProject ? main.CurrentProject->GetFrameRate() : 30.0;
    if (clip.Get() != m_ClipRef.Get() || std::abs(m_Preview->GetFrameRate() - fps) > 0.001) {
        RebuildGrid();
        return;
    }
    if (!clip)
        return;
    std::vector<ObjectRef> pieces;
    main.CollectMulticamVideoObjects(pieces);
    if (PiecesChanged(pieces))
        RebuildGrid();
}

void CMulticamPane::OnTimer() {
    editor::CEditorContext& main = Main();
    CObjectsContainer* preview = GetContainer();
    if (m_nBusy > 0 || !preview || !main.CurrentScene || !main.GetContainer())
        return;
    const bool playing = main.IsScenePlaybackBusy();
    // Counts ticks while playback is stopped. A nonzero count on a playing tick therefore means
    // that playback has just begun.
    if (!playing)
        ++m_nTicks;
    if (!m_bActive) {
        if (playing && main.GetMulticamAtCursor().Get() != m_ClipRef.Get())
            RebuildGrid();
        return;
    }
    if (!playing) {
        // The full comparison collects all pieces, so while stopped it runs on every fourth tick.
        if (m_nTicks % 4 == 0)
            ChangeCheck();
    } else if (m_nTicks != 0) {
        // One full check at the start of playback catches edits made since the last one. With the
        // count back at 0, later playing ticks compare just the clip's identity, which keeps them
        // cheap.
        m_nTicks = 0;
        ChangeCheck();
    } else if (main.GetMulticamAtCursor().Get() != m_ClipRef.Get()) {
        RebuildGrid();
    }
    const int now = main.GetContainer()->GetCurrentTime();
    // Highlight, time and redraw are updated when the time has moved, so a timeline standing still
    // costs no repaint.
    if (now != preview->GetCurrentTime()) {
        HighlightCamera(main.GetActiveCameraIndex());
        preview->SetCurrentTime(now, false);
        RedrawView(false);
    }
}

// A camera can have several tiles, one for each run of pieces that could not be joined, so the
// loop goes through them all. Frames whose state is unchanged are not repainted.
void CMulticamPane::HighlightCamera(int camera) {
    for (MulticamTile& t : m_Tiles) {
        const bool want = t.camera == camera;
        if (!t.frame || want == t.highlighted)
            continue;
        t.highlighted = want;
        PaintFrame(t.frame.Get(), want);
    }
}

void CMulticamPane::SettingsMenu() {
    if (!m_pOwner || Main().IsScenePlaybackBusy())
        return;
    std::optional<wk::Menu> menu = LoadMenuResource(228);
    // The popup belongs to `menu`, which has to live until the choice has been made.
    wk::Menu* popup = menu ? menu->GetSubMenu(0) : nullptr;
    if (!popup)
        return;
    const auto& params = settings::GetAppParams();
    for (UINT item = ID_MULTICAM_SHOW_WAVEFORM; item <= ID_THUMBNAILS_DURATION; ++item) {
        // A missing scene is passed as busy, which turns the items off; playback has already been
        // ruled out above.
        const SettingsItemState state =
            SettingsCommandState(item, !Main().CurrentScene, params.ShowMulticamWave != 0);
        popup->CheckMenuItem(item, wk::MF_BYCOMMAND | (state.checked ? wk::MF_CHECKED : 0));
        popup->EnableMenuItem(item, wk::MF_BYCOMMAND | (state.enabled ? 0 : wk::MF_GRAYED));
    }
    // The duration is shown as its caption ("%s: %i%%").
    char caption[64];
    std::snprintf(
        caption, sizeof caption, "%s: %i%%",
        base::CLanguageManager::Instance().GetStringByKey("Multicam.WaveDuration").c_str(),
        WaveDuration(params.MulticamWaveDuration));
    popup->ModifyMenu(35703, wk::MF_BYCOMMAND | wk::MF_GRAYED, 35703, caption);
    POINT at{};
    wk::GetCursorPos(&at);
    // TPM_RETURNCMD makes the call return the chosen id instead of sending a command. A dismissed
    // menu gives 0, which the range test below rejects.
    const UINT id = UINT(popup->TrackPopupMenu(wk::TPM_RETURNCMD, at.x, at.y, m_pOwner));
    if (id >= ID_MULTICAM_SHOW_WAVEFORM && id <= ID_THUMBNAILS_DURATION)
        OnSettingsCommand(id);
}

void CMulticamPane::OnContainerEventEx(int code, CBaseObject* object,
                                       const std::vector<CBaseObject*>*, std::intptr_t) {
    // Mouse up opens the settings menu and mouse down picks a camera; events without an object do
    // neither.
    if (code == kEventMouseUpOnRect && object) {
        SettingsMenu();
        return;
    }
    if (code != kEventMouseDownOnRect || !object)
        return;
    const auto it = std::find_if(m_Tiles.begin(), m_Tiles.end(),
                                 [&](const MulticamTile& t) { return t.frame.Get() == object; });
    // A press on an object that is not a tile's frame changes no camera and just repaints.
    if (it == m_Tiles.end()) {
        RedrawView(true);
        return;
    }
    // Copied out of the tile, because a rebuild empties m_Tiles and would leave the iterator
    // invalid.
    const int camera = it->camera;
    QC_LOG_INFO("CMulticamPane: camera %d clicked", camera);
    // The new frame is painted before the command runs, so the click shows at once even if the
    // command takes time.
    HighlightCamera(camera);
    RedrawView(true);
    // The camera travels in the command id: camera 3 sends kMulticamCameraCommand + 3. Without a
    // handler, just the highlight changes.
    if (m_CameraCommand)
        m_CameraCommand(kMulticamCameraCommand + UINT(camera));
    // Stopped: the cut changed the pieces; the grid follows at once.
    if (!Main().IsScenePlaybackBusy())
        RebuildGrid();
}

// Seven consecutive ids map to placements 0..6, the range ComputeGrid knows. The range test comes
// first because the subtraction is unsigned and would wrap for a lower id.
void CMulticamPane::OnLayoutCommand(UINT id) {
    if (id < ID_MULTICAM_LAYOUT_DEFAULT || id > ID_MULTICAM_LAYOUT_DEFAULT + 6)
        return;
    auto& params = settings::GetAppParams();
    params.MulticamPlacement = int(id - ID_MULTICAM_LAYOUT_DEFAULT);
    RebuildGrid();
    base::SaveAppSetting(nullptr, &params.MulticamPlacement, sizeof params.MulticamPlacement);
}

void CMulticamPane::OnSettingsCommand(UINT id) {
    if (id < ID_MULTICAM_SHOW_WAVEFORM || id > ID_THUMBNAILS_DURATION)
        return;
    auto& params = settings::GetAppParams();
    if (id != ID_THUMBNAILS_DURATION) {
        params.ShowMulticamWave = id == ID_MULTICAM_SHOW_WAVEFORM ? 1 : 0;
        base::SaveAppSetting(nullptr, &params.ShowMulticamWave, sizeof params.ShowMulticamWave);
    }
    // Showing or hiding waveforms changes the label band and video height of every tile, so the
    // whole grid is laid out again.
    RebuildGrid();
}

// Writes the pane's present state as JSON without changing it. The clip is 0 when there is none,
// and a tile without a text label gets an empty string.
void CMulticamPane::Describe(CJsonWriter& w) const {
    w.Object("multicam_pane", [&] {
        w.Bool("active", m_bActive);
        w.Int("clip", m_ClipRef ? m_ClipRef->GetObjectID() : 0);
        w.Int("layout", settings::GetAppParams().MulticamPlacement);
        w.Int("sources_handed_over", m_nHandedOver).Int("source_cache", m_SourceCache.size());
        w.Key("tiles").Array([&] {
            for (const MulticamTile& t : m_Tiles)
                w.Object([&] {
                    w.Int("camera", t.camera).Rect("rect", t.inner);
                    w.Bool("highlighted", t.highlighted).Bool("waveform", bool(t.waveform));
                    auto* label = dynamic_cast<CAdvTextObject*>(t.label.Get());
                    w.String("label", label ? qc::text::Utf16ToUtf8(label->GetSourceText()) : "");
                });
        });
    });
}

} // namespace qc::ui
