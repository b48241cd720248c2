/*
 * Follows a recorded motion path, a list of sampled points each marked tracked or lost, and fits
 * it to an object in the scene. The path is resource 0, held in m_Map; the scale, frame rate and
 * alignment helpers turn its samples into scene frames and canvas positions measured from the
 * first sample. Property edits end in UpdateParentMotion, so the parent's movement follows the new
 * values. ComputeConversion reduces the path to a polyline or Bezier sections and keeps them under
 * m_ConversionLock, where DrawTrajectory previews them and ExportConversion reads them.
 * ExportConversion therefore needs a ComputeConversion run before it, and changing the resource
 * empties those results.
 */
#include "effects/movement/MoveMapEffect.h"
#include "effects/movement/MovePointEffect.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>

#include "base/objectkinds/ObjectKinds.h"
#include "model/entities/EntityServices.h"
#include "model/library/ResourceLibrary.h"
#include "model/library/ResourceVideo.h"
#include "model/objectbase/EntityCasts.h"
#include "model/objectbase/LayerObject.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/objectbase/StoreContext.h"
#include "model/params/GridItemHelpers.h"
#include "model/params/ParamDeclaration.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterDuration.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "objects/video/VideoObject.h"
#include "pixel/image/BufferedImage.h"
#include "platform/gfx/Canvas.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace qc::effects {

extern const FMTID FMTID_MovePoint;

namespace {

// A borrowed pointer that nothing here deletes, so whoever registers a dialog must keep it alive
// or store null first. While it is null, ShowConversionDialog only resets the cache.
std::atomic<IMapConversionDialog*> g_dialog{nullptr};

// Frames of a time in milliseconds, rounded up.
double FramesOfMs(double ms, double fps) {
    // The small addition lifts a product that floating point left just under a whole number, and
    // the truncation then drops fractions, so rounding noise cannot add a frame. At 25 fps, 40 ms
    // gives 1000 and one frame, while 41 ms gives 1025 and two.
    const double v = std::trunc(ms * fps + 0.00000001);
    return std::ceil(v / 1000.0);
}

// Null passes through as null, and an object that AsVideoObject turns down is never cast.
CVideoObject* AsVideo(CBaseObject* o) {
    return o && AsVideoObject(o) ? dynamic_cast<CVideoObject*>(o) : nullptr;
}

} // namespace

void SetMapConversionDialog(IMapConversionDialog* dialog) {
    g_dialog.store(dialog);
}

namespace {

using namespace qc::params;

// Value 0 stands for no mapped object, which is why GetMappedVideo turns down IDs of 0 and below.
// FillPropertyGrid adds this entry again ahead of the scene's videos.
constexpr ParamChoice kNoObject[] = {ChoiceKey("MoveMapEffect.NoObject", 0)};
// The values run from 0 to 2 and must stay in step with the clamp in GetLostMethod.
constexpr ParamChoice kLostMethods[] = {ChoiceKey("MoveMapEffect.Approximate", 0),
                                        ChoiceKey("MoveMapEffect.HideObject", 1),
                                        ChoiceKey("MoveMapEffect.DoNothing", 2)};
// A scale kept constant (no key frames), stored over its divider.
constexpr ParamDeclaration Scale(const char* key, const char* caption, const char* textKey,
                                 std::int32_t value, std::int32_t high, int divider) {
    // The stored number is the shown one times the divider: 100000 over 1000 shows as 100.
    // ComputeScale has its own divisors, 100000 for the two scales and 10000 for Reframing, so a
    // change of default or divider here has to be matched there.
    return Keyed(key, value)
        .Range(1, high)
        .Divider(divider)
        .Edit(5)
        .Flags(kParamFlagConstantOnly)
        .TextKey(textKey, caption);
}
// clang-format off
constexpr ParamDeclaration kMoveMap[] = {
    Category("MoveMapEffectSettings").TextKey("MoveMapEffect.Settings", "Tracking map settings"),
    Choice("TrackingMap", 0).TextKey("MoveMapEffect.Map", "Tracking map"),
    DeclareRow("MapStartTimeMs", kParamDuration, 0.0).Range(-2147483648.0, 2147483647.0)
        .TextKey("MoveMapEffect.MapStartTime", "Map start time (ms)"),
    Whole("MapStartTimeFr", 0).Texts(26057, "Time (frame)")
        .Describe("The time in frames when the object appears on the scene"),
    DeclareRow("MapDuration", kParamDuration, 0.0)
        .TextKey("MoveMapEffect.MapDuration", "Map duration"),
    Choice("MappedObject", 0).TextKey("MoveMapEffect.MappedObject", "Mapped video")
        .Flags(kParamFlagObjectReference).Choices(kNoObject),
    Scale("XScale", "X scale", "Common.XScale", 100000, 10000000, 1000),
    Scale("YScale", "Y scale", "Common.YScale", 100000, 10000000, 1000),
    Scale("Reframing", "Reframing", "Common.Reframing", 10000, 1000000, 100),
    Choice("LostMethod", 0).TextKey("MoveMapEffect.LostProcess", "Lost process")
        .Choices(kLostMethods),
    Switch("InvertMap", false).TextKey("MoveMapEffect.InvertMap", "Invert trajectory"),
    Button("GeneratePolySpline", 1)
        .TextKey("MoveMapEffect.PolySpline", "Generate polyline or spline"),
};
// clang-format on

} // namespace

const ObjectClass CMoveMapEffect::kClass{
    .id = kClassMoveMapEffect,
    .setFlags = 0x400011,
    .clearFlags = 0x20,
    .name = "CMoveMapEffect",
    .kind = {.flags = 0x6, .name = "TrackingMap", .icon = 34, .color1 = 0x5F5F9F, .order = 33}};

CMoveMapEffect::CMoveMapEffect() {
    InitClass(kClass);
    SetMinimumSize({-1, -1});
    // A negative mark for "nothing computed yet": ComputeConversion accepts a cached tolerance
    // only above -1, so the first call does the work.
    m_Cached.tolerance = -10.0;
    CreateParameters();
}

CMoveMapEffect::~CMoveMapEffect() {
    m_Map.Reset();
}

// Declares the rows, then keeps typed pointers to them for the other methods. The static_casts are
// unchecked, so each must agree with the kind its row has in kMoveMap; turning a Choice row into
// another kind means changing the cast and the member too.
void CMoveMapEffect::CreateParameters() {
    (void)DeclareParameters(kMoveMap);
    m_TrackingMap = static_cast<CParameterEnum*>(Declared(RowOf(kMoveMap, "TrackingMap")));
    m_MapStartMs = static_cast<CParameterDuration*>(Declared(RowOf(kMoveMap, "MapStartTimeMs")));
    m_MapStartFr = static_cast<CParameterLong*>(Declared(RowOf(kMoveMap, "MapStartTimeFr")));
    m_MapDuration = static_cast<CParameterDuration*>(Declared(RowOf(kMoveMap, "MapDuration")));
    m_MappedObject = static_cast<CParameterEnum*>(Declared(RowOf(kMoveMap, "MappedObject")));
    m_XScale = Declared(RowOf(kMoveMap, "XScale"));
    m_YScale = Declared(RowOf(kMoveMap, "YScale"));
    m_Reframing = Declared(RowOf(kMoveMap, "Reframing"));
    m_LostMethod = static_cast<CParameterEnum*>(Declared(RowOf(kMoveMap, "LostMethod")));
    m_InvertMap = Declared(RowOf(kMoveMap, "InvertMap"));
    m_PolySpline = static_cast<CParameterButton*>(Declared(RowOf(kMoveMap, "GeneratePolySpline")));
}

// Reads a row as one constant number. A complex row is evaluated at time 0 of the effect's
// duration, any other row by its key 0. A null row, a value that is not finite or a read that
// throws a standard exception gives 0.
std::int32_t CMoveMapEffect::IntValue(const CBaseParameter* parameter) const {
    if (!parameter)
        return 0;
    if (dynamic_cast<const CParameterComplexLong*>(parameter)) {
        const double v = GetLongParamValueAt(parameter, 0, GetDuration());
        // The clamp keeps the value inside the 32-bit range, because converting a larger double to
        // an integer is undefined.
        return std::isfinite(v) ? std::int32_t(std::clamp(v, -2e9, 2e9)) : 0;
    }
    std::int32_t value = 0;
    try {
        parameter->GetKeyValue(0, &value);
    } catch (const std::exception&) {
        return 0;
    }
    return value;
}

// ---- copy and storage ----

void CMoveMapEffect::Copy(const CDiagramEntity* source, int flags) {
    CBaseEffect::Copy(source, flags);
    const auto* other = dynamic_cast<const CMoveMapEffect*>(source);
    if (!other || other == this)
        return;
    // The map goes along when no flag is set, or when 8 comes together with 1 or 4: flags 9 and 12
    // carry it, 8 alone does not. Both effects then refer to the same resource object, and
    // SetResource drops any conversion made from the previous map.
    if (flags == 0 || ((flags & 8) && (flags & 5)))
        SetResource(0, ResourceRef(other->m_Map.Get()));
}

bool CMoveMapEffect::Save(CStorageWriter& writer, CSaveContext* context) {
    CPropertiesWriter section = writer.CreateProperties(FMTID_MovePoint);
    bool ok = !section.IsPropertiesFailed();
    if (ok) {
        // The map itself is not written, only its UID, and an empty string when there is none.
        // Load looks the resource up again by this text.
        section.WriteString("ResourceUID", m_Map ? m_Map->GetResourceUID() : std::string());
        ok = section.GetResult();
    }
    // The base class stands first in the condition so that its part is saved even when this
    // section failed; the result is true only if both succeeded.
    ok = CBaseEffect::Save(writer, context) && ok;
    section.CloseProperties();
    return ok;
}

bool CMoveMapEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CBaseEffect::Load(storage, context);
    CPropertiesReader section = storage.OpenProperties(FMTID_MovePoint);
    // A missing section or an empty UID is no error: the effect loads without touching m_Map.
    if (section.IsPropertiesFailed())
        return true;
    std::string uid;
    (void)section.ReadString("ResourceUID", &uid);
    section.CloseProperties();
    if (uid.empty())
        return true;
    ResourceRef found;
    if (const auto library = GetResourceLibrary())
        if (CResourceLibrary* store = library->GetResourceStore())
            found = ResourceRef(store->FindResourceByUID(uid, IResource::kMoveMap).Get());
    // A UID that the library does not know leaves found empty, which clears the map. The row is
    // then set from the resource that was really found, since it holds the library's object ID and
    // not the UID; -1 means no map.
    SetResource(0, found);
    if (m_TrackingMap)
        m_TrackingMap->SetKeyValue(0, std::int32_t(m_Map ? m_Map->GetObjectID() : -1));
    return true;
}

// ---- canvas entity ----

CBaseObject* CMoveMapEffect::TrajectoryEffect() const {
    // The expected nesting is moved object, then trajectory effect, then this effect. A parent of
    // another class gives null, and MovedObject then gives null too.
    CBaseObject* parent = GetParentObject();
    return parent && parent->IsClassId(kClassMoveEffectEx) ? parent : nullptr;
}

CBaseObject* CMoveMapEffect::MovedObject() const {
    CBaseObject* trajectory = TrajectoryEffect();
    return trajectory ? trajectory->GetParentObject() : nullptr;
}

bool CMoveMapEffect::IsShownAtCursor() const {
    return IsShownWithTrajectory(*this);
}

bool CMoveMapEffect::UpdateShownAtCursor() {
    return UpdateShownWithTrajectory(*this);
}

void CMoveMapEffect::SetRect(double left, double top, double right, double bottom) {
    CBaseObject::SetRect(left, top, right, bottom);
    CBaseObject* trajectory = TrajectoryEffect();
    IObjectsContainer* container = GetContainer();
    // The path hangs on this rectangle's bottom right corner, so moving it changes the parent's
    // motion and the moved object's position. While the container is in an undo snapshot, only the
    // rectangle is set.
    if (!trajectory || !container || container->IsInUndoSnapshot())
        return;
    if (CBaseObject* moved = trajectory->GetParentObject()) {
        trajectory->UpdateParentMotion(container);
        container->UpdateObjectPosition(moved);
    }
}

void CMoveMapEffect::SetRectFromCRect(const RECT& rect) {
    SetRect(rect.left, rect.top, rect.right, rect.bottom);
}

CBaseObject::SelectionFrameParts CMoveMapEffect::GetSelectionFrameParts() const {
    // Only the bottom right corner is offered, because MapPointToCanvas places the first map point
    // there; the other corners have no part in the path.
    return {false, {HitBottomRight}};
}

void CMoveMapEffect::DrawSelectionFrame(CBufferedImage& image, const RECT& rect) const {
    CBaseEffect::DrawSelectionFrame(image, rect);
}

bool CMoveMapEffect::BodyInRect(RECT rect) const {
    const RECT own{LONG(std::lround(GetLeft())), LONG(std::lround(GetTop())),
                   LONG(std::lround(GetRight())), LONG(std::lround(GetBottom()))};
    // The test uses the corner of the marker, not the effect's rectangle. Left and top edges count
    // as inside, right and bottom edges do not: a corner at x 100 is within 100 to 200 but not
    // within 50 to 100.
    const CRectD square = GetSelectionMarkerRect(7, own, 1.0);
    return square.right >= rect.left && square.right < rect.right && square.bottom >= rect.top &&
           square.bottom < rect.bottom;
}

int CMoveMapEffect::GetHitCode(POINT point, const IDiagramEditor*) const {
    const SIZE m = GetSelectionMarkerSize();
    // A hit lies within half a marker of the anchor on both axes, edges included. The point is
    // compared with the unzoomed position here, whereas GetHitCodeInRect multiplies the anchor by
    // the zoom.
    return std::fabs(point.x - GetRight()) <= m.cx / 2.0 &&
                   std::fabs(point.y - GetBottom()) <= m.cy / 2.0
               ? 1
               : 0;
}

int CMoveMapEffect::GetHitCodeInRect(POINT point, const RECT&, const IDiagramEditor* editor) const {
    if (!editor)
        return 0;
    const SIZE m = GetSelectionMarkerSize();
    // A zoom of zero or less counts as 1. With the anchor at x 100 and a zoom of 2, the marker is
    // looked for around x 200.
    const double z = GetZoom() > 0 ? GetZoom() : 1.0;
    return std::fabs(point.x - GetRight() * z) <= m.cx / 2.0 &&
                   std::fabs(point.y - GetBottom() * z) <= m.cy / 2.0
               ? 1
               : 0;
}

EntityCursor CMoveMapEffect::GetCursor(int hitCode, int subIndex,
                                       const IDiagramEditor* editor) const {
    // These three codes all get the base class's cursor for code 1; every other code gets the one
    // for 0.
    if (hitCode == 1 || hitCode == 2 || hitCode == 7)
        return CBaseEffect::GetCursor(1, subIndex, editor);
    return CBaseEffect::GetCursor(0, subIndex, editor);
}

// ---- the map ----

int CMoveMapEffect::GetResourceCount() const {
    return CBaseEffect::GetResourceCount() + 1;
}

ResourceRef CMoveMapEffect::GetResource(int index) const {
    // Index 0 is the map, and may be a null reference. Other indexes reach the base class
    // unchanged, and SetResource follows the same rule.
    if (index == 0)
        return ResourceRef(m_Map.Get());
    return CBaseEffect::GetResource(index);
}

bool CMoveMapEffect::SetResource(int index, const ResourceRef& resource) {
    if (index != 0)
        return CBaseEffect::SetResource(index, resource);
    GetBufferedImage().Release();
    {
        // The results and the cache mark belong to the map being replaced. Without resetting the
        // mark, ComputeConversion could see equal settings and answer for the old map.
        std::lock_guard lock(m_ConversionLock);
        m_Simplified.clear();
        m_ControlPoints.clear();
        m_Sections.clear();
        m_Cached.tolerance = -10.0;
    }
    if (!resource) {
        m_Map.Reset();
        return true;
    }
    auto* map = dynamic_cast<CResourceMoveMap*>(resource.Get());
    // A resource of another kind is refused and the map held before stays, although its conversion
    // results are already gone by now.
    if (!map || resource->GetKind() != IResource::kMoveMap)
        return false;
    m_Map = MyMem::TRefPtr<CResourceMoveMap>(map);
    return true;
}

// Returns a pointer to a member that the next call may rewrite, so callers should not keep it
// across a change of map. It is null without a map.
const MovementMapData* CMoveMapEffect::GetMapData() const {
    if (!m_Map)
        return nullptr;
    // Copying the points is the costly part, so it is repeated only when the map object, its point
    // count or its frame rate differs from the last copy. Frame size and lost method are cheap and
    // refreshed on each call.
    if (m_MapDataOf != m_Map.Get() || m_MapDataCount != m_Map->GetPointCount() ||
        m_MapData.FrameRate != m_Map->m_dSrcFrameRate) {
        m_MapData.Points.clear();
        for (const movemap::MapSample& p : MapSamples())
            m_MapData.Points.push_back({p.x, p.y, p.flag == 1});
        m_MapData.FrameRate = m_Map->m_dSrcFrameRate;
        m_MapDataOf = m_Map.Get();
        m_MapDataCount = m_Map->GetPointCount();
    }
    m_MapData.FrameWidth = m_Map->m_nSrcCX;
    m_MapData.FrameHeight = m_Map->m_nSrcCY;
    m_MapData.Mode = GetLostMethod();
    return &m_MapData;
}

std::vector<movemap::MapSample> CMoveMapEffect::MapSamples() const {
    std::vector<movemap::MapSample> samples;
    if (!m_Map)
        return samples;
    samples.reserve(m_Map->GetPointCount());
    // Starting values for a path whose first point is not a number: it becomes (0, 0) and lost.
    // Later ones repeat their predecessor, so (5, 5), NaN, (7, 7) gives (5, 5), (5, 5) lost, (7,
    // 7). Indexes thus still match those of the map, which the time calculations rely on.
    double x = 0, y = 0;
    for (std::size_t i = 0; i < m_Map->GetPointCount(); ++i) {
        std::int32_t state = 0;
        std::pair<double, double> p;
        m_Map->GetPoint(i, state, p);
        // A point that is not a number stays where the one before was, and counts as lost.
        if (std::isfinite(p.first) && std::isfinite(p.second)) {
            x = p.first;
            y = p.second;
        } else {
            state = 0;
        }
        samples.push_back({x, y, state});
    }
    return samples;
}

int CMoveMapEffect::GetTrackedObjectId() const {
    // The stored ID is reported only while it still leads to a video in the container; otherwise
    // the answer is -1.
    return GetMappedVideo() ? IntValue(m_MappedObject) : -1;
}
bool CMoveMapEffect::GetInvert() const {
    return IntValue(m_InvertMap) != 0;
}
int CMoveMapEffect::GetSpeedParameter() const {
    return IntValue(m_Reframing);
}
int CMoveMapEffect::GetScaleXParameter() const {
    return IntValue(m_XScale);
}
int CMoveMapEffect::GetScaleYParameter() const {
    return IntValue(m_YScale);
}
int CMoveMapEffect::GetLostMethod() const {
    // A stored number outside the choices falls back to the nearest one, so 7 is read as 2.
    return std::clamp(IntValue(m_LostMethod), 0, 2);
}

bool CMoveMapEffect::GetMapScale(double* sx, double* sy, double* speed) const {
    const MapScale s = ComputeScale();
    *sx = s.sx;
    *sy = s.sy;
    *speed = s.speed;
    return true;
}

CBaseObject* CMoveMapEffect::GetMappedVideo() const {
    const std::int32_t id = IntValue(m_MappedObject);
    IObjectsContainer* container = GetContainer();
    if (id <= 0 || !container)
        return nullptr;
    CBaseObject* o = container->FindObjectByID(id);
    return o && AsVideoObject(o) ? o : nullptr;
}

// Gives the factors from map units to scene units and the playback speed. With a mapped video they
// follow from how that video is shown; without one they come from the rows the user edits.
MapScale CMoveMapEffect::ComputeScale() const {
    MapScale s;
    CBaseObject* video = GetMappedVideo();
    if (!video) {
        s.sx = IntValue(m_XScale) / 100000.0;
        s.sy = IntValue(m_YScale) / 100000.0;
        s.speed = IntValue(m_Reframing) / 10000.0;
        return s;
    }
    const CRectD r = video->GetRectF();
    double w = r.right - r.left, h = r.bottom - r.top;
    double mw = m_Map ? m_Map->m_nSrcCX : 0, mh = m_Map ? m_Map->m_nSrcCY : 0;
    // Without a usable map size the video's own rounded size stands in, which makes the scale
    // about 1 and avoids dividing by zero.
    if (mw == 0 || mh == 0) {
        mw = std::lround(w);
        mh = std::lround(h);
    }
    double sw = mw, sh = mh;
    CVideoObject* v = AsVideo(video);
    if (v) {
        ResourceRef resource = v->GetResource(0);
        if (const auto* media = dynamic_cast<const CResourceVideo*>(resource.Get()))
            if (media->m_nImageSizeCX > 0 && media->m_nImageSizeCY > 0) {
                sw = media->m_nImageSizeCX;
                sh = media->m_nImageSizeCY;
            }
        // An unstretched picture fills only part of its box, so the box is shrunk to the picture's
        // proportions. For a 1920 x 1080 source in an 800 x 600 box, f is 450 and the height
        // becomes 450; in an 800 x 400 box the width becomes about 711 instead.
        if (!v->GetSettings().StretchImage && sw > 0) {
            const double f = sh * w / sw;
            if (h < f) {
                if (sh > 0)
                    w = sw * h / sh;
            } else {
                h = f;
            }
        }
        const RECT& crop = v->GetSettings().CuttedBorders;
        const double lr = double(crop.left) + crop.right, tb = double(crop.top) + crop.bottom;
        // The box shows only what is left after cropping, but map coordinates refer to the whole
        // frame, so the size is enlarged to what the uncropped picture would take. With 320 of
        // 1920 source pixels cut across, a width of 800 becomes 800 * 1920 / 1600 = 960. The
        // checks on the remainder keep the divisor positive.
        if (lr != 0 && tb != 0 && sw - lr > 0 && sh - tb > 0) {
            w = w * sw / (sw - lr);
            h = h * sh / (sh - tb);
        }
    }
    s.speed = video->GetPlaybackSpeed();
    s.sx = mw != 0 ? w / mw : 1.0;
    s.sy = mh != 0 ? h / mh : 1.0;
    return s;
}

double CMoveMapEffect::SceneFrameRate() const {
    const IProject* project = GetProject();
    return project && project->GetFrameRate() > 0 ? project->GetFrameRate() : 25.0;
}

double CMoveMapEffect::MapFrameRate() const {
    // The fallback rate of 30 lets the conversions work without a map or with one that has no
    // rate; SceneFrameRate does the same with 25.
    return m_Map && m_Map->m_dSrcFrameRate > 0 ? m_Map->m_dSrcFrameRate : 30.0;
}

double CMoveMapEffect::MapFramesToSceneFrames(double frames) const {
    // A higher speed uses up map frames faster and so shortens the result. 60 map frames at 30 fps
    // in a 25 fps scene last 50 scene frames, or 25 at speed 2. A rate of zero gives 0 instead of
    // a division by zero.
    const double rate = MapFrameRate() * ComputeScale().speed;
    return rate > 0 ? frames * SceneFrameRate() / rate : 0.0;
}

double CMoveMapEffect::MapIndexAt(double t) const {
    // The reverse of MapFramesToSceneFrames, counted from the effect's start. With a start of 10,
    // a 25 fps scene, a 30 fps map and speed 1, time 35 gives index 30. The result is fractional
    // and not limited to the map's length.
    return (t - GetStartTime()) * MapFrameRate() * ComputeScale().speed / SceneFrameRate();
}

// Turns a position in the source footage into one counted from the start of the moved object. With
// s 100, an owner starting at 40 and a video at 10, it becomes 70; if 400 ms are cut from the
// video's start at 25 fps, 10 more frames come off, leaving 60. Any cut recorded in the map itself
// is added first.
double CMoveMapEffect::AlignToMappedVideo(double s) const {
    const double fps = SceneFrameRate();
    if (m_Map && m_Map->m_dCuttedOffset > 0.0001)
        s += FramesOfMs(m_Map->m_dCuttedOffset, fps);
    CBaseObject* video = GetMappedVideo();
    CBaseObject* owner = GetParentObject();
    if (video && owner) {
        // Under a trajectory effect, the object it moves is the one whose start counts, so the
        // step goes one level further up.
        if (owner->IsClassId(kClassMoveEffectEx) && owner->GetParentObject())
            owner = owner->GetParentObject();
        s -= double(owner->GetAbsoluteStartTime() - video->GetAbsoluteStartTime());
        if (CVideoObject* v = AsVideo(video))
            s -= FramesOfMs(v->GetCuttedOffset(), fps);
    }
    return s;
}

int CMoveMapEffect::GetMapDurationFrames() const {
    if (!m_Map)
        return 0;
    const double f = MapFramesToSceneFrames(double(m_Map->GetPointCount()));
    return std::isfinite(f) ? int(std::clamp<double>(std::lround(f), 0, 2147483647.0)) : 0;
}

double CMoveMapEffect::GetMapDurationMs() const {
    if (!m_Map)
        return 0;
    // The scene rate cancels out, leaving points * 1000 / (map rate * speed). 60 points at 30 fps
    // become 2400 in a 25 fps scene, and the conversion turns that into 2000 ms.
    return MapFramesToSceneFrames(double(m_Map->GetPointCount()) * 1000.0 / SceneFrameRate());
}

double CMoveMapEffect::GetMapStartFrames() const {
    if (!m_Map)
        return 0;
    return AlignToMappedVideo(MapFramesToSceneFrames(m_Map->GetFirstFrame()));
}

// Recomputes the three displayed times from the map and the mapped video. It has to run after a
// change of map, speed or mapped video; without a map, or when a result is not finite, the rows
// show 0.
void CMoveMapEffect::RefreshMapTimes() {
    const double duration = GetMapDurationMs();
    double startMs = 0;
    std::int32_t startFr = 0;
    if (m_Map) {
        const double s = GetMapStartFrames();
        if (std::isfinite(s)) {
            startMs = std::trunc(s) * 1000.0 / SceneFrameRate();
            startFr = std::int32_t(std::clamp<double>(std::lround(s), -2147483647.0, 2147483647.0));
        }
    }
    m_MapDuration->SetKeyValue(0, std::isfinite(duration) ? duration : 0.0);
    m_MapStartMs->SetKeyValue(0, startMs);
    m_MapStartFr->SetKeyValue(0, startFr);
    for (CBaseParameter* p :
         {static_cast<CBaseParameter*>(m_MapDuration), static_cast<CBaseParameter*>(m_MapStartMs),
          static_cast<CBaseParameter*>(m_MapStartFr)})
        p->ShowKeyValue();
}

CPointD CMoveMapEffect::MapPointToCanvas(CPointD p0, CPointD p, double sx, double sy, bool invert,
                                         double zoom, CPointD origin) const {
    // Only the distance from the first sample counts, so that sample always falls on the anchor.
    // With the right edge at 200, p0.x 50, p.x 80 and sx 0.5, the offset is 15: x is 215, or 185
    // when inverted, and is then multiplied by the zoom before the origin is taken off.
    const double dx = (p.x - p0.x) * sx, dy = (p.y - p0.y) * sy;
    const double x = invert ? GetRight() - dx : GetRight() + dx;
    const double y = invert ? GetBottom() - dy : GetBottom() + dy;
    return {x * zoom - origin.x, y * zoom - origin.y};
}

bool CMoveMapEffect::SpansIntersect(std::int64_t s, std::int64_t d, std::int64_t a,
                                    std::int64_t D) {
    // Spans include their start but not their end, so neighbours that merely touch pass: s 0, d 10
    // against a 10, D 5 gives false.
    return (s >= a && s < a + D) || (a < s + d && a + D >= s + d);
}

bool CMoveMapEffect::ScaleRowsHidden() const {
    // With a mapped video ComputeScale ignores these rows, so showing them would offer settings
    // without effect.
    return !m_Map || GetMappedVideo() != nullptr;
}

bool CMoveMapEffect::ConversionButtonHidden() const {
    return m_Map && m_Map->GetPointCount() < 2;
}

// ---- property grid ----

void CMoveMapEffect::FillPropertyGrid(const GridRefreshContext& context) {
    IObjectsContainer* container = GetContainer();
    if (container) {
        m_MappedObject->ClearItems();
        m_MappedObject->AddItemByKey("MoveMapEffect.NoObject", 0);
        if (CLayersCollection* top = container->GetLayersCollection()) {
            std::vector<CBaseObject*> all;
            // An explicit stack walks the tree depth first. Children are pushed in reverse so that
            // they pop in their own order: A and B with C and D inside A come out as A, C, D, B.
            std::vector<CBaseObject*> stack(top->GetObjects().rbegin(), top->GetObjects().rend());
            while (!stack.empty()) {
                CBaseObject* o = stack.back();
                stack.pop_back();
                all.push_back(o);
                const auto& children = o->GetChildren().GetObjects();
                stack.insert(stack.end(), children.rbegin(), children.rend());
            }
            for (CBaseObject* o : all)
                if (AsVideoObject(o))
                    m_MappedObject->AddItem(o->GetTypeAndName(), o->GetObjectId());
        }
        m_MapDuration->SetKeyValue(0, GetMapDurationMs());
        if (m_Map)
            RefreshMapTimes();
    }
    // Values and the video list are prepared before the base class fills the grid, while hidden
    // and read-only states are set after it.
    CBaseEffect::FillPropertyGrid(context);
    if (!container)
        return;
    m_PolySpline->SetItemHidden(ConversionButtonHidden());
    if (const auto library = GetResourceLibrary())
        if (CResourceLibrary* store = library->GetResourceStore()) {
            std::vector<CResourceLibrary::Constraint> entries;
            store->AddResourceConstraints(&entries, IResource::kMoveMap);
            // The list is rebuilt from the library each time, then the selection is put back from
            // m_Map, with -1 when there is none.
            m_TrackingMap->ClearItems();
            for (const auto& e : entries)
                m_TrackingMap->AddItem(e.text, std::int32_t(e.data));
            m_TrackingMap->FillGridItem();
            m_TrackingMap->SetKeyValue(0, std::int32_t(m_Map ? m_Map->GetObjectID() : -1));
            m_TrackingMap->ShowKeyValue();
        }
    // The IDs given to these buttons come back through OnPropertyChanged to OnInplaceButton, so
    // both places must use the same constants.
    AddParamInplaceButton(m_MapDuration, kMapDurationButton, 26256, 115);
    AddParamInplaceTextButton(m_MapStartMs, kMapStartButton, "InplaceButtons.SetStartPosition",
                              115);
    // These three are worked out by RefreshMapTimes, which would overwrite anything typed in.
    m_MapDuration->SetItemReadOnly(true);
    m_MapStartMs->SetItemReadOnly(true);
    m_MapStartFr->SetItemReadOnly(true);
    const bool hidden = ScaleRowsHidden();
    m_XScale->SetItemHidden(hidden);
    m_YScale->SetItemHidden(hidden);
    m_Reframing->SetItemHidden(hidden);
}

int CMoveMapEffect::OnPropertyChanged(PropertyChange& change) {
    const int result = CBaseEffect::OnPropertyChanged(change);
    if (!GetContainer())
        return result;
    // The change names only a grid item, so the row that owns it is searched for.
    // OnParameterEdited turns down rows it does not handle, and the base class's result is then
    // returned.
    CBaseParameter* owner = nullptr;
    for (const auto& p : GetParameters())
        if (p->OwnsGridItem(change.Item()))
            owner = p.get();
    // A handled button or edit changes rows of the common part too (times, duration): the grid
    // is filled again.
    if (change.Button() && change.ButtonId() > 0 && OnInplaceButton(change.ButtonId()))
        return 1;
    if (owner && OnParameterEdited(owner))
        return 1;
    return result;
}

bool CMoveMapEffect::OnParameterEdited(CBaseParameter* parameter) {
    IObjectsContainer* container = GetContainer();
    if (!parameter || !container)
        return false;
    if (parameter == m_TrackingMap || parameter == m_Reframing) {
        if (parameter == m_TrackingMap) {
            // An ID the library cannot resolve leaves this empty, and the map is cleared.
            ResourceRef found;
            if (const auto library = GetResourceLibrary())
                if (CResourceLibrary* store = library->GetResourceStore())
                    found = ResourceRef(
                        store->FindResourceByID(IntValue(m_TrackingMap), IResource::kMoveMap)
                            .Get());
            SetResource(0, found);
        }
        // Both a new map and a new speed change how long the path lasts and where it starts, so
        // the times are refreshed before the parent's motion is rebuilt.
        RefreshMapTimes();
        UpdateParentMotion(container);
        return true;
    }
    // These rows change the shape of the path or the handling of lost points, not its timing, so
    // the displayed times stay as they are.
    if (parameter == m_XScale || parameter == m_YScale || parameter == m_LostMethod ||
        parameter == m_InvertMap) {
        UpdateParentMotion(container);
        return true;
    }
    if (parameter == m_MappedObject) {
        // A different video brings its own speed, start and cut, hence the new times. The scale
        // rows then appear or vanish, depending on whether a video now supplies the scale.
        RefreshMapTimes();
        const bool hidden = ScaleRowsHidden();
        m_XScale->SetItemHidden(hidden);
        m_YScale->SetItemHidden(hidden);
        m_Reframing->SetItemHidden(hidden);
        UpdateParentMotion(container);
        return true;
    }
    if (parameter == m_PolySpline) {
        if (HasEnoughMapPoints())
            ShowConversionDialog();
        return true;
    }
    return false;
}

bool CMoveMapEffect::OnInplaceButton(int buttonId) {
    IObjectsContainer* container = GetContainer();
    if (!container)
        return false;
    if (buttonId == kMapDurationButton) {
        // Makes the effect as long as its map, in scene frames at the present speed: 60 points at
        // 30 fps and speed 1 give 50 frames in a 25 fps scene.
        SetDurationSimple(GetMapDurationFrames(), true);
        UpdateParentMotion(container);
        return true;
    }
    if (buttonId != kMapStartButton)
        return false;
    // True means the button was recognised, not that anything moved; the exits below without a
    // layer or with an overlap return it as well.
    if (!m_Map)
        return true;
    const double start = GetMapStartFrames();
    if (!std::isfinite(start))
        return true;
    const std::int64_t s = std::lround(start);
    const std::int64_t d = GetDuration();
    CLayerObject* layer = container->GetLayerOfObject(this);
    if (!layer)
        return true;
    const CBaseObject* parent = GetParentObject();
    for (std::int32_t id : layer->GetObjectIds()) {
        if (id == GetObjectId())
            continue;
        // Siblings under the same parent are searched first, and the container is asked only when
        // none of them has the ID.
        CBaseObject* other = nullptr;
        if (parent)
            for (CBaseObject* c : parent->GetChildren().GetObjects())
                if (c->GetObjectId() == id)
                    other = c;
        if (!other)
            other = container->FindObjectByID(id);
        if (!other || other == this)
            continue;
        // On an overlap with another object of the layer, the user gets a message and the start
        // time stays unchanged.
        if (SpansIntersect(s, d, other->GetStartTime(), other->GetDuration())) {
            GetObjectGridServices().MessageBoxKey("Messages.IntersectObjects", 513, "");
            return true;
        }
    }
    SetStartTimeThunk(int(std::clamp<std::int64_t>(s, -2147483647, 2147483647)));
    UpdateParentMotion(container);
    return true;
}

void CMoveMapEffect::OnReferencedObjectChanged(IScene*, CBaseObject* changed) {
    CBaseObject* video = GetMappedVideo();
    IObjectsContainer* container = GetContainer();
    if (!video || !container)
        return;
    // Walking up from the changed object also catches changes to anything nested inside the video,
    // since its displayed size, speed or start feeds ComputeScale and the alignment.
    for (const CBaseObject* o = changed; o; o = o->GetParentObject())
        if (o == video) {
            UpdateParentMotion(container);
            return;
        }
}

void CMoveMapEffect::ShowConversionDialog() {
    // Makes the dialog's first ComputeConversion run again even with the settings used last time,
    // because the map or scene may have changed since. The earlier results stay until that run
    // replaces them.
    ResetConversionCache();
    if (IMapConversionDialog* dialog = g_dialog.load())
        dialog->Show(this);
}

// ---- the canvas overlay ----

void CMoveMapEffect::PostDrawServiceInRect(void* context, const CRectD& rect) {
    // The cast is unchecked: callers must pass a CBufferedImage as the context.
    auto* image = static_cast<CBufferedImage*>(context);
    IObjectsContainer* container = GetContainer();
    CBaseObject* trajectory = GetParentObject();
    if (!image || !container || !trajectory)
        return;
    CBaseObject* moved = MovedObject();
    // The overlay appears when the moved object or the trajectory is selected, or when the
    // trajectory's display option is 0.
    if (!(moved && moved->IsSelected()) && !trajectory->IsSelected() &&
        trajectory->GetDisplayOption() != 0)
        return;
    gfx::Canvas* dc = image->GetDC();
    if (!dc)
        return;
    const int saved = dc->SaveDC();
    dc->SetSmoothing(true);
    const double z = GetZoom() > 0 ? GetZoom() : 1.0;
    // The image's drawing context already places the image's origin.
    const POINT origin{0, 0};
    const COLORREF back = CanvasBackgroundOf(*this);
    // The anchor's handle, and the moved object's bounds with its motion.
    DrawAnchorDot(*dc, rect.right - origin.x, rect.bottom - origin.y, back);
    CRectD bounds;
    if (moved && moved->GetBoundsWithMotion(container->GetCurrentTime(), &bounds))
        DrawDashedBox(*dc,
                      {bounds.left * z - origin.x, bounds.top * z - origin.y,
                       bounds.right * z - origin.x, bounds.bottom * z - origin.y},
                      back);
    dc->RestoreDC(saved);
    DrawTrajectory(*image, z, origin);
}

void CMoveMapEffect::DrawTrajectory(CBufferedImage& image, double z, POINT origin) {
    gfx::Canvas* dc = image.GetDC();
    IObjectsContainer* container = GetContainer();
    if (!dc || !container)
        return;
    const int saved = dc->SaveDC();
    dc->SetSmoothing(true);
    const MapScale s = ComputeScale();
    const bool invert = GetInvert();
    const CPointD o{double(origin.x), double(origin.y)};
    const std::vector<movemap::MapSample> map = MapSamples();
    const std::size_t n = map.size();
    const double sceneFps = SceneFrameRate(), mapFps = MapFrameRate();
    // The number of map samples the effect's duration covers. 50 scene frames at 25 fps with a 30
    // fps map at speed 1 cover 60; samples from index 60 on are never reached.
    const std::int64_t H = std::lround(double(GetDuration()) * mapFps * s.speed / sceneFps);
    const auto canvas = [&](double x, double y) {
        // Reads map[0], so it may be called only when the map has points; the uses below sit
        // behind n > 0 or a checked index.
        const CPointD p = MapPointToCanvas({map[0].x, map[0].y}, {x, y}, s.sx, s.sy, invert, z, o);
        return POINT{LONG(std::lround(p.x)), LONG(std::lround(p.y))};
    };
    const auto stroke = [&](const std::vector<POINT>& line, COLORREF colour) {
        if (line.size() < 2)
            return;
        dc->SelectPen(gfx::Pen::Solid(colour, 2));
        dc->Polyline(line.data(), int(line.size()));
    };
    if (n > 0) {
        // Class 1 is tracked and drawn green. Samples beyond H get class 2 and come out red like
        // the lost ones.
        const auto cls = [&](std::size_t i) { return std::int64_t(i) < H ? map[i].flag : 2; };
        std::vector<POINT> line{canvas(map[0].x, map[0].y)};
        int current = cls(0);
        bool fresh = true;
        for (std::size_t i = 1; i < n; ++i) {
            const POINT p = canvas(map[i].x, map[i].y);
            const int c = cls(i);
            if (c != current) {
                // The changing point ends the old line and begins the new one, so no gap opens.
                // Flags 1, 1, 0, 0 draw green through points 0, 1 and 2, then red from 2 to 3.
                line.push_back(p);
                stroke(line, current == 1 ? RGB(0, 255, 0) : RGB(255, 0, 0));
                line = {p};
                current = c;
                fresh = true;
                continue;
            }
            const POINT& last = line.back();
            // Points that land on the same pixel as the last one are dropped to keep long maps
            // cheap to draw. The second point of a line is always kept, otherwise a run that
            // stands still would have one point and stroke would skip it.
            if (fresh || std::abs(p.x - last.x) >= 1 || std::abs(p.y - last.y) >= 1) {
                line.push_back(p);
                fresh = false;
            }
        }
        stroke(line, current == 1 ? RGB(0, 255, 0) : RGB(255, 0, 0));
        // The conversion preview.
        std::lock_guard lock(m_ConversionLock);
        const COLORREF preview = RGB(255, 100, 255);
        // The lock above keeps ComputeConversion from replacing the lists while they are drawn. It
        // lasts to the end of this block, so nothing called here may take it again.
        if (!m_Simplified.empty()) {
            std::vector<POINT> simple;
            for (const auto& q : m_Simplified)
                simple.push_back(canvas(q.x, q.y));
            stroke(simple, preview);
        }
        if (m_ControlPoints.size() >= 4) {
            std::vector<POINT> curve{canvas(map[0].x, map[0].y)};
            // Each group of four is one cubic segment: start, two handles, end. An incomplete
            // group at the end is ignored.
            for (std::size_t k = 0; k + 3 < m_ControlPoints.size(); k += 4) {
                const CPointD* c = &m_ControlPoints[k];
                const double len = std::hypot(c[1].x - c[0].x, c[1].y - c[0].y) +
                                   std::hypot(c[2].x - c[1].x, c[2].y - c[1].y) +
                                   std::hypot(c[3].x - c[2].x, c[3].y - c[2].y);
                // The length of the control polygon, scaled to the screen, sets the steps at about
                // one per pixel: length 50 at scale 1 and zoom 2 gives 100. The limits keep short
                // curves round and long ones affordable.
                const int steps =
                    int(std::clamp(std::round(len * s.sx * z * 0.25 * 4), 4.0, 10000.0));
                // Starts at 1 because the segment's start is already in the list, as the previous
                // segment's end or as the first map point.
                for (int i = 1; i <= steps; ++i) {
                    const double u = double(i) / steps, v = 1 - u;
                    const double x = v * v * v * c[0].x + 3 * u * v * v * c[1].x +
                                     3 * u * u * v * c[2].x + u * u * u * c[3].x;
                    const double y = v * v * v * c[0].y + 3 * u * v * v * c[1].y +
                                     3 * u * u * v * c[2].y + u * u * u * c[3].y;
                    curve.push_back(canvas(x, y));
                }
            }
            stroke(curve, preview);
        }
    }
    // The current position.
    const double fk =
        double(container->GetCurrentTime() - GetAbsoluteStartTime()) * mapFps * s.speed / sceneFps +
        0.0001;
    // The 0.0001 added above keeps a product such as 11.9999999 from being cut down to sample 11.
    // A value that is not finite becomes -1, which matches no sample.
    const std::int64_t k = std::isfinite(fk) ? std::int64_t(std::trunc(fk)) : -1;
    const LONG rx = ScaleToScreenX(3), ry = ScaleToScreenY(3);
    const auto dot = [&](POINT c, COLORREF colour) {
        dc->SelectPen(gfx::Pen::Null());
        dc->SelectBrush(gfx::Brush::Solid(colour));
        // The extra 1 gives an odd width of 2 * rx + 1, so the dot is centred on its pixel.
        dc->Ellipse(RECT{c.x - rx, c.y - ry, c.x + rx + 1, c.y + ry + 1});
    };
    if (k >= 0 && k < std::int64_t(n)) {
        const bool tracked = k < H && map[std::size_t(k)].flag == 1;
        dot(canvas(map[std::size_t(k)].x, map[std::size_t(k)].y),
            tracked ? RGB(0, 255, 0) : RGB(255, 0, 0));
    } else if (CBaseObject* moved = MovedObject()) {
        // Outside the map's samples there is no path position to show, so the red dot goes to the
        // middle of the moved object.
        const CRectD r = moved->GetRectF();
        dot(POINT{LONG(std::lround((r.left + r.right) / 2 * z - origin.x)),
                  LONG(std::lround((r.top + r.bottom) / 2 * z - origin.y))},
            RGB(255, 0, 0));
    }
    dc->RestoreDC(saved);
}

// ---- conversion ----

std::pair<int, int> CMoveMapEffect::ComputeConversion(const movemap::ConversionSettings& input,
                                                      movemap::IConversionProgress* progress) {
    // Normalising comes first so that the cache compares and stores settings in one form.
    const movemap::ConversionSettings settings = movemap::NormaliseSettings(input);
    std::lock_guard lock(m_ConversionLock);
    const std::vector<movemap::MapSample> map = MapSamples();
    const int n = int(std::min<std::size_t>(map.size(), 2147483647));
    const bool bezier = settings.curveControl >= 0;
    // Answers from the stored lists when the settings equal those of the last run. The area delta
    // counts only while the area check is on, as it has no bearing otherwise. The first test shuts
    // out the -10 mark.
    if (m_Cached.tolerance > -1 && m_Cached.tolerance == settings.tolerance &&
        m_Cached.curveControl == settings.curveControl &&
        m_Cached.curveDelta == settings.curveDelta &&
        m_Cached.maxSectionLength == settings.maxSectionLength &&
        m_Cached.areaCheckOff == settings.areaCheckOff &&
        (settings.areaCheckOff || m_Cached.areaDelta == settings.areaDelta)) {
        if (n < 2)
            return {0, 0};
        if (bezier && !m_Sections.empty())
            return {n, int(m_Sections.size())};
        return {n, int(m_Simplified.size())};
    }
    m_Cached = settings;
    m_Simplified.clear();
    m_ControlPoints.clear();
    m_Sections.clear();
    ++m_ConversionRuns;
    if (n < 2)
        return {0, 0};
    // A tolerance of zero or less skips this step and leaves the list empty.
    if (settings.tolerance > 0)
        m_Simplified = movemap::Simplify(map, settings.tolerance);
    // Without curves, or without a progress receiver, the work ends at the simplified points.
    if (!bezier || !progress)
        return {n, int(m_Simplified.size())};
    struct ResetBar {
        movemap::IConversionProgress* bar;
        // The destructor puts the bar back to 0 on every way out, including an exception from the
        // refinement.
        ~ResetBar() { bar->SetProgress(0); }
    } reset{progress};
    movemap::RefineBezier(map, &m_Simplified, &m_ControlPoints, &m_Sections, settings, progress);
    // The refinement works on m_Simplified, so the curve is fitted again to its final points and
    // the sections are built from both. The points are cleared only after that, since both calls
    // read them; DrawTrajectory then previews just the curve.
    m_ControlPoints = movemap::FitCurve(m_Simplified, settings.curveControl);
    m_Sections = movemap::BuildSections(m_Simplified, m_ControlPoints);
    m_Simplified.clear();
    return {n, int(m_Sections.size())};
}

void CMoveMapEffect::ClearConversion(bool lock) {
    // Pass false only when the calling thread already holds m_ConversionLock. The cached settings
    // are left alone, so having the same settings computed anew also takes ResetConversionCache.
    std::unique_lock guard(m_ConversionLock, std::defer_lock);
    if (lock)
        guard.lock();
    m_Simplified.clear();
    m_ControlPoints.clear();
    m_Sections.clear();
}

void CMoveMapEffect::ResetConversionCache() {
    std::lock_guard lock(m_ConversionLock);
    // Only the mark changes; the lists stay available for drawing and export until the next
    // ComputeConversion.
    m_Cached.tolerance = -10.0;
}

std::vector<movemap::SimplePoint> CMoveMapEffect::GetSimplified() const {
    // The copy is made under the lock, so the caller can read it while a new conversion runs; the
    // two getters below do likewise.
    std::lock_guard lock(m_ConversionLock);
    return m_Simplified;
}
std::vector<CPointD> CMoveMapEffect::GetControlPoints() const {
    std::lock_guard lock(m_ConversionLock);
    return m_ControlPoints;
}
std::vector<std::int64_t> CMoveMapEffect::GetSections() const {
    std::lock_guard lock(m_ConversionLock);
    return m_Sections;
}

void CMoveMapEffect::ExportConversion(std::vector<CPointD>* points,
                                      std::vector<std::int64_t>* times,
                                      std::vector<std::pair<std::int64_t, std::int64_t>>* hidden,
                                      bool polyline, bool hideLost) {
    std::lock_guard lock(m_ConversionLock);
    // The outputs are emptied first, so an empty map returns empty lists and not leftovers. All
    // three pointers must be valid.
    points->clear();
    times->clear();
    hidden->clear();
    const std::vector<movemap::MapSample> map = MapSamples();
    if (map.empty())
        return;
    const MapScale s = ComputeScale();
    const bool invert = GetInvert();
    const double sceneFps = SceneFrameRate();
    const double rate = MapFrameRate() * s.speed;
    const double framesPerPoint = rate > 0 ? sceneFps / rate : 0.0;
    const std::int64_t S = GetStartTime();
    const CPointD p0{map[0].x, map[0].y};
    const auto P = [&](CPointD q) {
        // Zoom 1 and origin 0 give scene coordinates, independent of the current view.
        return MapPointToCanvas(p0, q, s.sx, s.sy, invert, 1, {0, 0});
    };
    const auto time = [&](double index) {
        // Turns a sample index into a scene frame: with a 25 fps scene, a 30 fps map at speed 1
        // and S 10, index 36 gives 30 + 10 = 40.
        return std::int64_t(std::lround(index * framesPerPoint)) + S;
    };
    if (polyline) {
        for (const auto& q : m_Simplified) {
            points->push_back(P({q.x, q.y}));
            times->push_back(time(q.index));
        }
    } else {
        const std::size_t segments = m_ControlPoints.size() / 4;
        // n segments have n + 1 boundaries. If the lists do not fit together, no points are
        // exported; the minimum of 2 guarantees at least one segment, so the indexes below exist.
        if (m_Sections.size() >= 2 && m_Sections.size() == segments + 1) {
            const auto& c = m_ControlPoints;
            for (std::size_t k = 0; k < m_Sections.size(); ++k) {
                // Each boundary yields three points and one time: incoming handle, the point
                // itself, outgoing handle. The two ends lack one handle and repeat the point
                // instead. Two segments give c0 c0 c1, c2 c3 c5, c6 c7 c7, with three times.
                if (k == 0) {
                    points->push_back(P(c[0]));
                    points->push_back(P(c[0]));
                    points->push_back(P(c[1]));
                } else if (k < segments) {
                    points->push_back(P(c[4 * (k - 1) + 2]));
                    points->push_back(P(c[4 * (k - 1) + 3]));
                    points->push_back(P(c[4 * k + 1]));
                } else {
                    points->push_back(P(c[4 * (k - 1) + 2]));
                    points->push_back(P(c[4 * (k - 1) + 3]));
                    points->push_back(P(c[4 * (k - 1) + 3]));
                }
                times->push_back(time(double(m_Sections[k])));
            }
        }
    }
    if (hideLost) {
        std::vector<std::pair<double, double>> zones;
        // m_Map is set here, because MapSamples returns an empty list without it. The map stores
        // each zone as start and length, while HiddenIntervals is handed start and end.
        for (std::size_t i = 0; i < m_Map->GetAllDelZoneCount(); ++i) {
            double start = 0, duration = 0;
            m_Map->GetAllDelZone(i, start, duration);
            zones.push_back({start, start + duration});
        }
        *hidden = movemap::HiddenIntervals(map, framesPerPoint, S, zones, sceneFps);
    }
}

void RegisterMoveMapEffectClass(CObjectFactory& factory) {
    factory.Register<CMoveMapEffect>();
}

} // namespace qc::effects
