/*
 * Draws fire, plasma, smoke and water through kernel routines that keep their state between
 * frames. The parameter tables are evaluated into small structs, the numbers are rounded to whole
 * values, and each effect hands one step to CNatureEffect::DrawSimulation, which runs it on the
 * effect's own image. IsAnimatedAt answers whether a frame has to be drawn and, for fire, plasma
 * and water, also restarts the simulation at time 0. Smoke derives its position from the frame
 * number and a saved seed instead. Water also remembers the last state it drew, and both its
 * redraw test and its choice of new drops compare against that.
 */
#include "effects/nature/NatureEffects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "effects/base/AdjustmentDraw.h"
#include "effects/base/CanvasMarkers.h"
#include "effects/base/EffectRows.h"
#include "effects/nature/ParticlesEffect.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/SharedEffectHelpers.h"
#include "model/params/GridItemHelpers.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/kernels/TickClock.h"
#include "pixel/kernels/nature/NatureRoutines.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

using namespace qc::params;
using qc::effects::RoundAway;

// Defined here because the header only declares it. The rows of kFire write into these members
// through their Into pointers, so a member and its row have to be changed together.
struct CFireEffect::Settings {
    // The starting values repeat the defaults of the table rows. The height is in hundredths of a
    // percent of the rectangle height, so 2000 means 20 %.
    double chance = 10, height = 2000, alpha = 100;
    bool ready = false;
};

namespace {

// Handed to the constructor as the legacy section; the Legacy names in kFire are the keys that go
// with it, and they can differ from the current key, as with FlameHeightP and FlameHeight.
const FMTID kFireSection = {
    0x29F1D927, 0x4195, 0x448D, {0xA5, 0x03, 0x8C, 0xA0, 0x3B, 0xA5, 0x8A, 0x4A}};
// Unlike the fire and water sections this one is not passed to the constructor. CSmokeEffect opens
// it itself in Load and Save to keep the seed, so both must use the same id or a saved smoke map
// would not come back.
const FMTID kSmokeSection = {
    0xA14E2763, 0xECA4, 0x4708, {0xB7, 0x4C, 0xC5, 0xEB, 0x88, 0x09, 0x00, 0x89}};
const FMTID kWaterSection = {
    0xF9CC2CB9, 0x7697, 0x4A1C, {0x87, 0xAB, 0x9C, 0xB7, 0x41, 0x28, 0x15, 0x47}};

// Given as the flags of every Level row, so the numbers of fire and water are constant-only. The
// smoke rows are built by SmokeRow and set no flags, which is why OffsetsAt evaluates them for a
// particular frame.
constexpr int kConstant = 4;

// A key-framed whole value with the spin buttons (constant-only when flags say so), evaluated
// inside its range.
constexpr ParamDeclaration Level(const char* key, int textId, const char* caption,
                                 std::int32_t value, std::int32_t lo, std::int32_t hi,
                                 const char* unit, int divider, int flags) {
    return qc::effects::KeyedInRange(key, value, lo, hi, textId, caption, unit, divider)
        .Edit(5)
        .Flags(flags)
        .Clamped();
}

// clang-format off
constexpr ParamDeclaration kFire[] = {
    Category("FireSettings").Texts(26550, "Fire effect settings"),
    Level("FireChance", 26551, "Fire chance", 10, 1, 100, "%", 0, kConstant).Legacy("FireChance")
        .Into<&CFireEffect::Settings::chance>(),
    Level("FlameHeightP", 26552, "Flame height", 2000, 0, 40000, "%", 100, kConstant)
        .Legacy("FlameHeight").Into<&CFireEffect::Settings::height>(),
    Level("AlphaCoef", 26553, "Flame alpha coefficient", 100, 1, 1000, nullptr, 0, kConstant)
        .Legacy("AlphaCoef").Into<&CFireEffect::Settings::alpha>(),
    KeyedSwitch("ReadyFlame", false).Texts(26554, "Flame is ready").Legacy("ReadyFlame")
        .Into<&CFireEffect::Settings::ready>(),
};
// clang-format on

constexpr ParamDeclaration kPlasma[] = {
    Category("PlasmaSettings").Caption("Plasma effect settings"),
};

// The speeds and the size are taken as they are (not clamped): a value beyond the range still
// moves the smoke.
struct SmokeValues {
    // The speeds work out as pixels per second at zoom 1 for a 1920 x 1080 project; OffsetsAt
    // scales x and y to other project sizes. The size is in pixels before zoom.
    double x = 100, y = 100, z = 100, size = 128;
};
// Differs from Level in leaving out Clamped, so code that uses these values has to cope with
// numbers outside lo and hi.
constexpr ParamDeclaration SmokeRow(const char* key, int textId, const char* caption,
                                    std::int32_t value, std::int32_t lo, std::int32_t hi,
                                    const char* unit = nullptr) {
    return qc::effects::KeyedInRange(key, value, lo, hi, textId, caption, unit).Edit(5);
}
// clang-format off
constexpr ParamDeclaration kSmoke[] = {
    Category("SmokeSettings").Texts(28420, "Smoke effect settings"),
    SmokeRow("XSpeed", 28421, "Horizontral speed", 100, -1000, 1000).Into<&SmokeValues::x>(),
    SmokeRow("YSpeed", 28422, "Vertical speed", 100, -1000, 1000).Into<&SmokeValues::y>(),
    SmokeRow("ZSpeed", 28423, "Deep speed", 100, -1000, 1000).Into<&SmokeValues::z>(),
    SmokeRow("SmokeSize", 28424, "Smoke size", 128, 16, 1920, "px").Into<&SmokeValues::size>(),
    Button("GenerateSmoke", 1).Texts(28425, "Generate another smoke map"),
};
// clang-format on
constexpr const ParamDeclaration& kGenerateSmoke = RowOf(kSmoke, "GenerateSmoke");

struct WaterValues {
    // -1 means no binding and gives random drops, 0 means the effect's own tracking points, and a
    // positive value is the id of a single target.
    int binding = -1;
    // Radius and height are both given in pixels, but only the radius is multiplied by the zoom in
    // ComputeFrameState.
    double radius = 5, height = 50, intervals = 0;
    // When true, each bound point inside the image makes a drop in every drawn frame; when false,
    // only points at a new position do. Random drops ignore it.
    bool constantDrop = true;
};
// clang-format off
constexpr ParamDeclaration kWater[] = {
    Category("WaterSettings").Texts(26560, "Water effect settings"),
    Choice("Water_BindTo", -1).TextKey("Common.BindCoordTo", "Binding with point")
        .Into<&WaterValues::binding>(),
    Level("BlobRadius", 26561, "Blob radius", 5, 1, 32, "px", 0, kConstant).Legacy("BlobRadius")
        .Into<&WaterValues::radius>(),
    Level("BlobHeight", 26562, "Blob height", 50, 1, 1024, "px", 0, kConstant)
        .Legacy("BlobHeight").Into<&WaterValues::height>(),
    Level("IntervalsPerRaindrop", 26563, "Intervals per raindrop", 0, 0, 1024, nullptr, 0,
          kConstant).Legacy("IntervalsPerRaindrop").Into<&WaterValues::intervals>(),
    KeyedSwitch("Water_TP_Drop", true).TextKey("Water.ConstantDrop", "Constant drop").Expanded()
        .Into<&WaterValues::constantDrop>(),
};
// clang-format on
constexpr const ParamDeclaration& kBindTo = RowOf(kWater, "Water_BindTo");
// Declared() looks up a live parameter by its table row, so these references spare the methods
// below from repeating the key strings.
constexpr const ParamDeclaration& kConstantDrop = RowOf(kWater, "Water_TP_Drop");

// Rounds to a 32-bit whole number. Infinity and NaN become 0, and larger values are held at
// 2,000,000,000 in either direction, just inside the 32-bit limit of 2,147,483,647, so 5e9 gives
// 2000000000 instead of overflowing.
std::int32_t LRound(double v) {
    return std::isfinite(v) ? RoundAway(std::clamp(v, -2e9, 2e9)) : 0;
}

} // namespace

// ---- the shared frame
// -----------------------------------------------------------------------------

CNatureEffect::CNatureEffect(const ObjectClass& objectClass, Declaration table,
                             const FMTID* legacySection)
    : CFilterEffect(objectClass, table, legacySection) {}

// Releases the kernel state directly instead of calling ResetSimulation, since a virtual call made
// in a destructor would not reach the derived classes anyway.
CNatureEffect::~CNatureEffect() {
    qc::pixel::DeletePrivateSettings(KernelContext());
}

// Virtual because a derived class may hold data that describes the dropped simulation. An override
// has to call this version as well, or the kernel would carry on from its old state.
void CNatureEffect::ResetSimulation() {
    qc::pixel::DeletePrivateSettings(KernelContext());
}

// The reset goes through the virtual method, so water also forgets its last drawn points before
// the base class does its part.
void CNatureEffect::CollectUsedFeatures(int type, std::uint64_t* features, int flags) {
    ResetSimulation();
    CFilterEffect::CollectUsedFeatures(type, features, flags);
}

void CNatureEffect::ReloadChangedResources(int flags) {
    ResetSimulation();
    CFilterEffect::ReloadChangedResources(flags);
}

// The step ignores the kernel parameters offered by DrawAdjustment, because the effects pass
// KernelContext() to their routines themselves. That record carries the state from one frame to
// the next, so a step must keep using it.
bool CNatureEffect::DrawSimulation(CBufferedImage& source, const char* className,
                                   const std::function<void(const int* threads)>& step) {
    return DrewFrame(qc::effects::DrawAdjustment(
        *this, source,
        {className, nullptr, nullptr,
         [&](const int* threads, qc::pixel::EffectKernelParams&) { step(threads); }}));
}

// ---- fire
// -----------------------------------------------------------------------------------------

const ObjectClass CFireEffect::kClass{.id = 1601,
                                      .name = "CFireEffect",
                                      .kind = {.flags = 0x400A,
                                               .command = 35200,
                                               .nameString = 26559,
                                               .name = "Fire",
                                               .icon = 7,
                                               .color1 = 0xFAE682,
                                               .order = 115},
                                      .placement = EffectPlacement::Whole};

CFireEffect::CFireEffect() : CEffectMember(kClass, kFire, &kFireSection) {}

// Evaluates the table at the current frame on each call and caches nothing, so a caller that needs
// several values should keep the returned struct.
CFireEffect::Settings CFireEffect::Values() const {
    return EvaluateDeclared<Settings>(kFire, CurrentFrame());
}

// With the ready switch off, the fire starts over at time 0; with it on, the existing state is
// kept and the switch is passed on to DrawFire. The method is const in the interface, hence the
// cast for the reset. The reset comes before the visibility test, so it also happens while the
// effect is hidden.
bool CFireEffect::IsAnimatedAt(int time) const {
    if (time == 0 && !Values().ready)
        const_cast<CFireEffect*>(this)->ResetSimulation();
    // A visible simulation moves on with each drawn frame even when no parameter changes, so the
    // base class is asked only about a hidden effect.
    if (IsVisible())
        return true;
    return CNatureEffect::IsAnimatedAt(time);
}

// The divisor 10000 undoes the hundredths of a percent. With height 2000, zoom 0.5 and a rectangle
// 1080 high the result is 2000 x 0.5 x 1080 / 10000 = 108 pixels.
int CFireEffect::FlameHeightPixels() const {
    const CRectD r = GetRectF();
    return LRound(Values().height * GetZoom() * (r.bottom - r.top) / 10000);
}

void CFireEffect::DrawAdjustments(CBufferedImage& source) {
    const int flame = FlameHeightPixels();
    // A flame of one pixel or less draws nothing. The own image is released so that an earlier
    // frame's flames do not stay in it, and the simulation takes no step.
    if (flame <= 1) {
        GetBufferedImage().Release();
        return;
    }
    const Settings v = Values();
    DrawSimulation(source, "CFireEffect", [&](const int* threads) {
        qc::pixel::DrawFire(threads, KernelContext(), LRound(v.chance), flame, LRound(v.alpha),
                            v.ready, GetZoom());
    });
}

// ---- plasma
// ---------------------------------------------------------------------------------------

const ObjectClass CPlasmaEffect::kClass{.id = 1602,
                                        .name = "CPlasmaEffect",
                                        .kind = {.flags = 0x400A,
                                                 .command = 35202,
                                                 .nameString = 26999,
                                                 .name = "Plasma",
                                                 .icon = 7,
                                                 .color1 = 0xFAE682,
                                                 .order = 118},
                                        .placement = EffectPlacement::Whole};

CPlasmaEffect::CPlasmaEffect() : CEffectMember(kClass, kPlasma) {}

// Plasma has no ready switch, so it starts over whenever time 0 is asked for, visible or not.
// Asking about frame 0 therefore has a side effect.
bool CPlasmaEffect::IsAnimatedAt(int time) const {
    if (time == 0)
        const_cast<CPlasmaEffect*>(this)->ResetSimulation();
    if (IsVisible())
        return true;
    return CNatureEffect::IsAnimatedAt(time);
}

void CPlasmaEffect::DrawAdjustments(CBufferedImage& source) {
    DrawSimulation(source, "CPlasmaEffect",
                   [&](const int* threads) { qc::pixel::DrawPlasma(threads, KernelContext()); });
}

// ---- smoke
// ----------------------------------------------------------------------------------------

const ObjectClass CSmokeEffect::kClass{.id = 1607,
                                       .name = "CSmokeEffect",
                                       .kind = {.flags = 0x400A,
                                                .command = 35207,
                                                .nameString = 28429,
                                                .name = "Smoke",
                                                .icon = 7,
                                                .color1 = 0xFAE682,
                                                .order = 117},
                                       .placement = EffectPlacement::Whole};

// The clock gives each new effect its own smoke map. Load replaces this seed when a stored one is
// found.
CSmokeEffect::CSmokeEffect() : CEffectMember(kClass, kSmoke), m_Seed(qc::pixel::TickCountMs()) {}

// The result of the base class is dropped and the method returns true on every path. Without a
// section or a stored value, the seed from the constructor stays in use.
bool CSmokeEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CNatureEffect::Load(storage, context);
    CPropertiesReader section = storage.OpenProperties(kSmokeSection);
    if (section.IsPropertiesFailed())
        return true;
    std::int32_t seed = 0;
    // The value is read as signed although Save writes it as unsigned. The cast restores the same
    // 32 bits: -1294967296 becomes 3000000000 again.
    if (section.ReadInt("RandValue", &seed))
        m_Seed = std::uint32_t(seed);
    return true;
}

// The seed is written before the base class saves, and the section is closed only after that. A
// section that could not be created does not count as a failure, but a failed write does.
bool CSmokeEffect::Save(CStorageWriter& storage, CSaveContext* context) {
    CPropertiesWriter section = storage.CreateProperties(kSmokeSection);
    bool ok = true;
    if (!section.IsPropertiesFailed())
        ok = section.WriteUInt("RandValue", m_Seed);
    // The base call stands on the left of && so that it runs even when writing the seed has
    // failed.
    ok = CNatureEffect::Save(storage, context) && ok;
    section.CloseProperties();
    return ok;
}

// No restart at time 0 is needed here, because OffsetsAt computes the position from the frame
// number rather than from the previous frame.
bool CSmokeEffect::IsAnimatedAt(int time) const {
    if (IsVisible())
        return true;
    return CNatureEffect::IsAnimatedAt(time);
}

bool CSmokeEffect::OnPropertyChanged(CBaseParameter* item) {
    const bool result = CNatureEffect::OnPropertyChanged(item);
    CBaseParameter* button = Declared(kGenerateSmoke);
    // The button counts as pressed when it is the reported item or when it is itself marked as
    // changed. Outside a container the seed is left alone. The new seed reaches the kernel as an
    // argument of the next DrawSmoke.
    if (GetContainer() && button && (item == button || button->IsChanged()))
        m_Seed = qc::pixel::TickCountMs();
    return result;
}

void CSmokeEffect::ResetSimulation() {
    CNatureEffect::ResetSimulation();
}

// Turns the speeds into distances at one given frame, so frames can be asked for in any order. The
// speeds are evaluated at that frame and multiplied by the whole time span, not summed over the
// earlier frames.
CSmokeEffect::Offsets CSmokeEffect::OffsetsAt(int frame) const {
    const IProject* project = GetProject();
    // Without a project, or with a frame rate that is not positive, 25 frames per second are
    // assumed, which also keeps the divisions below from dividing by zero.
    const double rate = project && project->GetFrameRate() > 0 ? project->GetFrameRate() : 25.0;
    const double W = project ? project->GetWidth() : 1920;
    const double H = project ? project->GetHeight() : 1080;
    const int duration = GetDuration();
    const double elapsed = frame * 1000.0 / rate;
    const double remaining = (duration - frame) * 1000.0 / rate;
    const SmokeValues v = EvaluateDeclared<SmokeValues>(kSmoke, frame);
    // A positive speed counts up from the start and a negative one counts down to 0 at the end, so
    // offsets are not negative while the frame lies within the duration. At 25 frames per second,
    // duration 100 and frame 25, elapsed is 1000 ms and remaining is 3000 ms: speed 100 gives
    // 100000 and speed -100 gives 300000.
    auto travel = [&](double s) {
        if (!std::isfinite(s))
            return 0.0;
        return s >= 0 ? s * elapsed : -s * remaining;
    };
    const double z = GetZoom();
    Offsets o;
    // Dividing by 1920000 combines milliseconds to seconds with the 1920-pixel reference width. A
    // travel of 100000 at zoom 1 gives 100 pixels in a project 1920 wide and 200 in one 3840 wide.
    o.x = LRound(travel(v.x) * z * W / 1920000);
    o.y = LRound(travel(v.y) * z * H / 1080000);
    o.z = LRound(travel(v.z) * z / 1000);
    o.size = LRound(z * v.size);
    return o;
}

void CSmokeEffect::DrawAdjustments(CBufferedImage& source) {
    DrawSimulation(source, "CSmokeEffect", [&](const int* threads) {
        const Offsets o = OffsetsAt(CurrentFrame());
        // The size is not clamped by its row and can also round to 0 at a small zoom, such as 16 x
        // 0.03 = 0.48, so it is raised to at least 1 here.
        qc::pixel::DrawSmoke(threads, KernelContext(), o.x, o.y, o.z, std::max(o.size, 1),
                             std::int32_t(m_Seed));
    });
}

// ---- water
// ----------------------------------------------------------------------------------------

const ObjectClass CWaterEffect::kClass{.id = 1600,
                                       .setFlags = 0x10000000,
                                       .name = "CWaterEffect",
                                       .kind = {.flags = 0x400A,
                                                .command = 35201,
                                                .nameString = 26569,
                                                .name = "Water",
                                                .icon = 7,
                                                .color1 = 0xFAE682,
                                                .order = 116},
                                       .placement = EffectPlacement::Whole};

CWaterEffect::CWaterEffect() : CEffectMember(kClass, kWater, &kWaterSection) {}

int CWaterEffect::Binding() const {
    return EvaluateDeclared<WaterValues>(kWater, CurrentFrame()).binding;
}

// Water keeps a record of the last drawn frame besides the kernel state. Frame -1 makes the next
// redraw test succeed, and without stored points the next draw puts a drop at every bound point
// inside the image.
void CWaterEffect::ResetSimulation() {
    CNatureEffect::ResetSimulation();
    m_Last.frame = -1;
    m_Last.points.reset();
}

// Collects what a draw depends on, for the redraw test as well as for the draw itself. Missing
// points mean random drops, either because nothing is bound or because the positions could not be
// obtained; an empty list means a binding that currently yields no points and gets no drop.
CWaterEffect::FrameState CWaterEffect::ComputeFrameState() const {
    FrameState s;
    int cursor = 0;
    s.frame = GetLocalCursorTime(&cursor) ? cursor : 0;
    const WaterValues v = EvaluateDeclared<WaterValues>(kWater, CurrentFrame());
    s.radius = LRound(GetZoom() * v.radius);
    s.height = LRound(v.height);
    s.intervals = LRound(v.intervals);
    s.constantDrop = v.constantDrop;
    const int target = v.binding;
    if (target < 0)
        return s;
    auto positions = GetBoundTrackingPointPositions(const_cast<CWaterEffect*>(this), target, false);
    if (!positions)
        return s;
    const PreparedPicture& in = IncomingPicture();
    // The picture's fields are fixed-point numbers with 12 fractional bits, so the shift leaves
    // whole pixels: 409600 becomes 100.
    const int left = in.X >> 12, top = in.Y >> 12, height = in.Height >> 12;
    std::vector<POINT> points;
    points.reserve(positions->size());
    for (const CPointD& p : *positions)
        points.push_back(POINT{LRound(p.x) - left, height + top - LRound(p.y)});
    s.points = std::move(points);
    return s;
}

bool CWaterEffect::IsAnimatedAt(int time) const {
    if (time == 0)
        const_cast<CWaterEffect*>(this)->ResetSimulation();
    if (!IsVisible())
        return CNatureEffect::IsAnimatedAt(time);
    // A frame other than the last drawn one always needs a step. After a reset the stored frame is
    // -1, so frame 0 is drawn too.
    if (time != m_Last.frame)
        return true;
    // For a repeated frame only a changed setting or moved points call for another draw. Two
    // states without points count as equal, so asking again about the same frame does not add
    // another random drop.
    const FrameState now = ComputeFrameState();
    auto same = [](const std::optional<std::vector<POINT>>& a,
                   const std::optional<std::vector<POINT>>& b) {
        if (a.has_value() != b.has_value())
            return false;
        if (!a)
            return true;
        return std::equal(a->begin(), a->end(), b->begin(), b->end(),
                          [](POINT p, POINT q) { return p.x == q.x && p.y == q.y; });
    };
    return !(now.radius == m_Last.radius && now.height == m_Last.height &&
             now.intervals == m_Last.intervals && same(now.points, m_Last.points));
}

// Random drops do not use the constant-drop switch, so its row is hidden while nothing is bound.
void CWaterEffect::UpdateItemStates() {
    SetParameterItemHidden(Declared(kConstantDrop), Binding() == -1);
}

void CWaterEffect::FillPropertyGrid(const GridRefreshContext& context) {
    CNatureEffect::FillPropertyGrid(context);
    if (auto* bind = dynamic_cast<CParameterEnum*>(Declared(kBindTo))) {
        // The list of targets depends on the container's current contents, so it is rebuilt on
        // each refresh, and the grid item is filled again afterwards to show it.
        FillBindTargetEnum(GetContainer(), bind, true);
        bind->FillGridItem();
    }
    UpdateItemStates();
}

bool CWaterEffect::OnPropertyChanged(CBaseParameter* item) {
    const bool result = CNatureEffect::OnPropertyChanged(item);
    CBaseParameter* bind = Declared(kBindTo);
    if (bind && (item == bind || bind->IsChanged())) {
        // Ripples and stored points belong to the previous binding. Left in place, the old points
        // could suppress drops for the new one when constant drop is off.
        ResetSimulation();
        UpdateItemStates();
    }
    return result;
}

// An unbound effect returns {-1} and not an empty list. Binding 0 returns the ids of the effect's
// own points, or {0} when it has none.
std::vector<std::int32_t> CWaterEffect::GetSubSelection(bool kind) const {
    if (!kind)
        return {};
    const std::int32_t binding = Binding();
    if (binding == 0)
        if (auto own = GetOwnTrackingPointIds(this, 0, false); own && !own->empty())
            return *own;
    return {binding};
}

void CWaterEffect::SetSubSelection(const std::vector<std::int32_t>& ids, bool kind) {
    if (!kind)
        return;
    if (CBaseParameter* bind = Declared(kBindTo)) {
        // Only one number can be stored: no ids give -1, one id is kept as it is, and several
        // become 0. So {3, 5} is stored as 0, and GetSubSelection then answers with the effect's
        // own points.
        bind->SetKeyValue(0, ids.empty()      ? std::int32_t(-1)
                             : ids.size() > 1 ? std::int32_t(0)
                                              : ids.front());
        ResetSimulation();
    }
}

// The context has to be a CBufferedImage pointer or null, since the cast is not checked. Nothing
// is drawn unless the effect is selected and bound.
void CWaterEffect::PostDrawServiceInRect(void* context, const CRectD& rect) {
    auto* image = static_cast<CBufferedImage*>(context);
    const int binding = Binding();
    if (!image || !IsSelected() || binding < 0)
        return;
    const auto positions = GetBoundTrackingPointPositions(this, binding, false);
    if (!positions)
        return;
    const CBaseObject* parent = GetParentObject();
    const CRectD object = parent ? parent->GetRectF() : GetRectF();
    const double zoom = GetZoom();
    const SIZE marker = GetSelectionMarkerSize();
    const double hx = marker.cx / 2.0, hy = marker.cy / 2.0;
    std::vector<CRectD> squares;
    for (const CPointD& p : *positions) {
        // Only the object's origin is multiplied by the zoom; the point is used as it comes. With
        // rect.left 0, p.x 80, object.left 100 and zoom 0.5, the centre is at 80 - 50 = 30. Unlike
        // in ComputeFrameState, y is not flipped.
        const double x = rect.left + p.x - object.left * zoom;
        const double y = rect.top + p.y - object.top * zoom;
        squares.push_back({x - hx, y - hy, x + hx, y + hy});
    }
    DrawMarkerOutlines(*image, squares, {});
}

void CWaterEffect::DrawAdjustments(CBufferedImage& source) {
    DrawSimulation(source, "CWaterEffect", [&](const int* threads) {
        FrameState state = ComputeFrameState();
        // Replaces the cursor time with the frame being drawn, which is what IsAnimatedAt later
        // compares its time with.
        state.frame = CurrentFrame();
        auto& kernel = KernelContext();
        // The size is read inside the step because the own image is given the size of the result
        // by DrawSimulation.
        const int width = GetBufferedImage().Width(), height = GetBufferedImage().Height();
        m_LastDrops.clear();
        if (!state.points) {
            // The render comes before the drop, so the drop shows in the next drawn frame.
            const int x = width > 0 ? std::rand() % width : 0;
            // The size checks keep the remainder from being taken by zero when the image is empty.
            const int y = height > 0 ? std::rand() % height : 0;
            m_LastDrops.push_back(POINT{x, y});
            qc::pixel::DrawWater(threads, kernel, state.radius, state.height, state.intervals, x, y,
                                 true, true);
        } else if (state.points->empty()) {
            // The last two arguments switch the drop and the render. With no points the water
            // still gets its render, so existing ripples carry on without a new drop.
            qc::pixel::DrawWater(threads, kernel, state.radius, state.height, state.intervals, -1,
                                 -1, false, true);
            // Leaves m_Last untouched, so the next frame with points is compared with the last
            // state that was stored.
            return;
        } else {
            // Skipping unmoved points needs an earlier list to compare with. After a reset or a
            // random drop there is none, and every point inside the image makes a drop.
            const bool onlyMoved = !state.constantDrop && m_Last.points && !m_Last.points->empty();
            for (const POINT p : *state.points) {
                if (p.x < 0 || p.y < 0 || p.x >= width || p.y >= height)
                    continue;
                // Compares whole pixels with all points of the last stored state, in any order. If
                // those were (10, 10) and (20, 20) and now they are (10, 10) and (21, 20), only
                // (21, 20) makes a drop.
                if (onlyMoved && std::any_of(m_Last.points->begin(), m_Last.points->end(),
                                             [p](POINT q) { return q.x == p.x && q.y == p.y; }))
                    continue;
                m_LastDrops.push_back(p);
                qc::pixel::DrawWater(threads, kernel, state.radius, state.height, state.intervals,
                                     p.x, p.y, true, false);
            }
            // All drops go in first and a single render follows, so they show in this frame, and
            // the number of points does not change how often the water is rendered.
            qc::pixel::DrawWater(threads, kernel, state.radius, state.height, state.intervals, -1,
                                 -1, false, true);
        }
        // Stored only after the drops are chosen, because the comparison above still needs the
        // previous points.
        m_Last = std::move(state);
    });
}

void RegisterNatureEffectClasses(CObjectFactory& factory) {
    factory.Register<CWaterEffect>();
    factory.Register<CFireEffect>();
    factory.Register<CPlasmaEffect>();
    factory.Register<CSmokeEffect>();
    RegisterParticlesEffectClass(factory);
}
