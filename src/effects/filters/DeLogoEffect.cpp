/*
 * Runs a preset's chain of filter effects over one rectangle of a picture and copies the rest
 * through; the rectangle is edited by canvas handles or a menu. LoadPreset clones the chosen
 * preset into m_Effects, DrawAdjustments turns the borders into whole pixels, and DrawRegion hands
 * that window to the clones in turn. Edits write the border parameters and set m_Redraw, which
 * IsAnimatedAt reports until a draw clears it. A drag needs BeginHandleDrag first, because its
 * steps start from m_DragStart. Drawing reads the borders at the current frame, canvas editing at
 * the cursor's time.
 */
#include "effects/filters/DeLogoEffect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "effects/base/AdjustmentDraw.h"
#include "effects/base/CanvasMarkers.h"
#include "effects/filters/BlurEffects.h"
#include "effects/filters/NeighbourFilters.h"
#include "effects/filters/NoiseFilters.h"
#include "model/entities/DiagramEntityContainer.h"
#include "model/objectbase/KeyPointOps.h"
#include "model/objectbase/ModelInterfaces.h"
#include "model/objectbase/SharedEffectHelpers.h"
#include "model/params/GridItemHelpers.h"
#include "model/params/ParameterComplexBool.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "pixel/image/BufferedImage.h"
#include "platform/win/Log.h"
#include "storage/keyed/StorageReader.h"

using namespace qc::params;
using qc::effects::RoundAway;

namespace {

const FMTID kLegacySection = {
    0x3143B01B, 0xED6B, 0x4FFC, {0x8E, 0x02, 0xA6, 0x83, 0xAE, 0x82, 0x70, 0x39}};

// The level and the region's borders (thousandths of a percent of the object's rectangle) as
// stored.
struct DeLogoValues {
    // Divided by 100 in DrawRegion: 100 keeps the chain's basic zoom, 200 doubles it.
    double level = 100;
    double borders[4] = {}; // left, top, right, bottom
};
// A stored 30000 reads as 30 %. The range runs from -1000 % to 1000 %, so a border may lie outside
// the object; DrawAdjustments clamps it to the picture.
constexpr ParamDeclaration Border(const char* key, std::int32_t value, int textId,
                                  const char* caption) {
    return Keyed(key, value)
        .Range(-1000000, 1000000)
        .Texts(textId, caption)
        .Unit("%")
        .Divider(1000)
        .Edit(7)
        .Under("Region");
}
// The older files keep the flat parameters in the section (no pairs).
// clang-format off
constexpr ParamDeclaration kDeLogo[] = {
    Category("DeLogoSettings").Texts(28560, "DeLogo effect settings"),
    Choice("Presets", 0).Texts(20311, "Presets"),
    Keyed("Level", 100).Range(0, 1000).Texts(20321, "Level").Unit("%").Divider(100).Edit(7)
        .Into<&DeLogoValues::level>(),
    Button("ShowRegion", 1).Texts(20307, "Show / hide region").Checked(1),
    Category("Region").Texts(20320, "Region").Under("DeLogoSettings"),
    Border("LeftX", 30000, 26046, "Left").Into<&DeLogoValues::borders, 0>(),
    Border("TopY", 30000, 26047, "Top").Into<&DeLogoValues::borders, 1>(),
    Border("RightX", 70000, 26065, "Right").Into<&DeLogoValues::borders, 2>(),
    Border("BottomY", 70000, 26066, "Bottom").Into<&DeLogoValues::borders, 3>(),
};
// clang-format on
constexpr const ParamDeclaration& kPresets = RowOf(kDeLogo, "Presets");
constexpr const ParamDeclaration& kShowRegion = RowOf(kDeLogo, "ShowRegion");
constexpr const ParamDeclaration& kRegion = RowOf(kDeLogo, "Region");
// Points at the first of four adjacent rows, so kBorders[2] is "RightX". The rows must stay
// together in the order left, top, right, bottom.
constexpr const ParamDeclaration* kBorders = &RowOf(kDeLogo, "LeftX");

double Finite(double v) {
    return std::isfinite(v) ? v : 0;
}

std::mutex g_sourceLock;
DeLogoPresetSource g_source;
// While the chain is empty each draw calls LoadPreset again; without this flag a missing preset
// would log an error every time.
bool g_loggedNoPresets = false;

std::vector<DeLogoPreset> Presets() {
    // The source is copied under the lock and called after it is released, so a source that itself
    // calls SetDeLogoPresetSource does not deadlock.
    DeLogoPresetSource source;
    {
        std::lock_guard lock(g_sourceLock);
        source = g_source;
    }
    return source ? source() : BuiltInDeLogoPresets();
}

// A preset carrying one effect made from a class with its levels.
template <class T>
DeLogoPreset MakePreset(const char* caption,
                        std::initializer_list<std::pair<const char*, int>> levels) {
    auto* effect = new T();
    // Start and end get the same value, so the level is constant over time. A key the class does
    // not have is skipped.
    for (auto [key, value] : levels)
        if (CBaseParameter* p = effect->FindParameter(key))
            qc::effects::SetStartEndValues(p, value, value);
    // Only a placeholder span: DrawRegion gives each clone the times of the effect that runs it.
    effect->SetStartAndDuration(0, 1 << 30);
    effect->SetVisibilityState(1);
    // With the reference width of 400, a region 400 pixels wide runs the chain at zoom 1, one of
    // 200 pixels at 0.5 (level 100).
    DeLogoPreset preset{caption, 400, {}};
    preset.effects.push_back(ObjectRef::Adopt(effect));
    return preset;
}

} // namespace

// An empty function brings back the built-in presets. Effects that already have a chain keep it
// until their next LoadPreset.
void SetDeLogoPresetSource(DeLogoPresetSource source) {
    std::lock_guard lock(g_sourceLock);
    g_source = std::move(source);
}

// The position in this list is the value the "Presets" parameter holds, so reordering would change
// what existing settings select.
std::vector<DeLogoPreset> BuiltInDeLogoPresets() {
    std::vector<DeLogoPreset> presets;
    presets.push_back(MakePreset<CGaussianBlurEffect>("Blur", {{"Levels", 12}}));
    presets.push_back(MakePreset<CPixelizeEffect>("Pixelize", {{"Levels", 20}}));
    presets.push_back(MakePreset<CMedianEffect>("Median", {{"Levels", 6}}));
    return presets;
}

const ObjectClass CDeLogoEffect::kClass{.id = 1214,
                                        .name = "CDeLogoEffect",
                                        .kind = {.flags = 0x20A,
                                                 .command = 35084,
                                                 .nameString = 28569,
                                                 .name = "DeLogo",
                                                 .icon = 4,
                                                 .color1 = 0x8C9786,
                                                 .order = 77},
                                        .placement = EffectPlacement::Whole};

// Fills the preset list but builds no chain; that is left to LoadPreset, called on loading, on a
// preset change or by the first draw.
CDeLogoEffect::CDeLogoEffect() : CEffectMember(kClass, kDeLogo, &kLegacySection) {
    SetCanvasHandles(true);
    if (auto* presets = dynamic_cast<CParameterEnum*>(Declared(kPresets))) {
        int index = 0;
        for (const DeLogoPreset& p : Presets())
            presets->AddItem(p.caption, index++);
    }
    // The region never grows the picture; the switch is kept on (the grid hides it).
    if (auto* extend = dynamic_cast<CParameterComplexBool*>(ExtendBoundsParameter()))
        extend->SetStartEndValues(true, true);
}

CDeLogoEffect::~CDeLogoEffect() {
    ReleasePresetEffects();
}

void CDeLogoEffect::ReleasePresetEffects() {
    m_Effects.clear();
}

// Drops the old chain first, then asks the source anew and picks by index, so the source should
// list its presets in the order the constructor saw.
void CDeLogoEffect::LoadPreset() {
    ReleasePresetEffects();
    std::int32_t index = 0;
    Declared(kPresets)->GetKeyValue(0, &index);
    std::vector<DeLogoPreset> presets = Presets();
    // Any index into an empty list ends here too. The chain stays empty, and DrawAdjustments then
    // passes the picture through.
    if (index < 0 || std::size_t(index) >= presets.size()) {
        if (!g_loggedNoPresets)
            QC_LOG_ERROR("CDeLogoEffect: no de-logo preset %i", index);
        g_loggedNoPresets = true;
        return;
    }
    // DrawRegion divides by this width, so a preset must not give 0.
    m_ReferenceWidth = presets[std::size_t(index)].referenceWidth;
    for (const ObjectRef& effect : presets[std::size_t(index)].effects) {
        // Drawing changes an effect's zoom, rectangle and times; working on clones keeps that out
        // of the preset's own objects. A failed clone is left out of the chain.
        ObjectRef clone;
        effect.Get()->CloneInto(&clone, 0);
        if (!clone.Get())
            continue;
        clone.Get()->SetParentObject(GetParentObject());
        clone.Get()->SetParentContainer(GetParent());
        clone.Get()->SetVisibilityState(1);
        m_Effects.push_back(std::move(clone));
    }
}

bool CDeLogoEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CFilterEffect::Load(storage, context);
    // Comes after the base load because the chain depends on the preset index read there.
    LoadPreset();
    return true;
}

// The effect's own rectangle if it has an area, otherwise the parent object's; borders are
// fractions of this one in drawing and dragging alike.
CRectD CDeLogoEffect::ObjectRect() const {
    const CRectD own = GetRectF();
    if (own.right - own.left > 0 && own.bottom - own.top > 0)
        return own;
    if (const CBaseObject* parent = GetParentObject())
        return parent->GetRectF();
    return own;
}

// The borders are not put in order here: key frames can carry left past right, so callers that
// need an order sort them.
CRectD CDeLogoEffect::BordersAt(int time) const {
    const DeLogoValues v = EvaluateDeclared<DeLogoValues>(kDeLogo, time);
    return {Finite(v.borders[0]), Finite(v.borders[1]), Finite(v.borders[2]), Finite(v.borders[3])};
}

// A pending redraw counts as animation, which makes an effect without key frames report a change
// after an edit.
bool CDeLogoEffect::IsAnimatedAt(int time) const {
    if (m_Redraw)
        return true;
    return CFilterEffect::IsAnimatedAt(time);
}

void CDeLogoEffect::Select(int selected) {
    CFilterEffect::Select(selected);
    m_Redraw = true;
}

void CDeLogoEffect::ReloadChangedResources(int flags) {
    CFilterEffect::ReloadChangedResources(flags);
    m_Redraw = true;
}

// Expects a non-empty region inside the result and a source at least as large as the result;
// DrawAdjustments checks both before the rows are copied.
void CDeLogoEffect::DrawRegion(CBufferedImage& source, int x0, int y0, int width, int height,
                               double scale) {
    CBufferedImage& own = GetBufferedImage();
    const PreparedPicture& result = Result();
    const int W = ResultWidth(), H = ResultHeight();
    std::uint8_t* to = own.GetBits();
    const std::uint8_t* from = source.GetBits();
    // Row by row, as the two images may have different strides.
    for (int y = 0; y < H; ++y)
        std::memcpy(to + std::int64_t(y) * own.Stride(), from + std::int64_t(y) * source.Stride(),
                    std::size_t(W) * 4);
    own.SetOpaque(source.IsOpaque());
    double level = EvaluateDeclared<DeLogoValues>(kDeLogo, CurrentFrame()).level;
    if (!std::isfinite(level))
        level = 100;
    // Example: a region 80 pixels wide, level 200 and a reference width of 40 give 80 * 2 / 40 =
    // 4.
    const double zoom = width * (std::clamp(level, 0.0, 1000.0) / 100) / m_ReferenceWidth;
    m_LastZoom = zoom;
    CBufferedImage view;
    // The view owns no pixels: it is a window into the own image with that image's stride, so
    // whatever is written to it lands in the result directly.
    view.Attach(to + std::int64_t(y0) * own.Stride() + std::int64_t(x0) * 4, width, height,
                own.Stride(), 32);
    view.SetOpaque(own.IsOpaque());
    // Placements count 4096 units to the pixel, so the region's pixel offset is scaled before it
    // is added.
    PreparedPicture picture{&view,        result.X + x0 * 4096, result.Y + y0 * 4096,
                            width * 4096, height * 4096,        GetPictureFlags()};
    for (const ObjectRef& ref : m_Effects) {
        CBaseObject* effect = ref.Get();
        effect->SetZoom(zoom);
        // Turns placement units back into unzoomed canvas coordinates, undoing both the 4096 and
        // the zoom.
        const double s = 4096 * scale;
        effect->SetRect(picture.X / s, picture.Y / s, (picture.X + picture.Width) / s,
                        (picture.Y + picture.Height) / s);
        effect->SetStartAndDuration(GetStartTime(), GetDuration());
        if (!effect->HasKindFlag(0x1000))
            continue;
        // Each effect's output is the next one's input. A null image ends the chain, and nothing
        // is copied back below.
        effect->ApplyFilter(nullptr, {}, picture);
        picture = effect->GetPreparedPicture();
        if (!picture.Image)
            break;
    }
    // If the chain ends on the view, its pixels are already in place; only a separate image has to
    // be copied.
    if (picture.Image && picture.Image != &view && picture.Image->GetBits()) {
        CBufferedImage& out = *picture.Image;
        // The output may start left of or above the picture. With ox = -3 the copy skips 3 source
        // columns and writes from column 0; with ox = 5 it writes from column 5.
        const int ox = (picture.X - result.X) >> 12, oy = (picture.Y - result.Y) >> 12;
        for (int y = 0; y < out.Height(); ++y) {
            const int ty = oy + y;
            if (ty < 0 || ty >= H)
                continue;
            const int sx = std::max(0, -ox), tx = std::max(0, ox);
            const int n = std::min(out.Width() - sx, W - tx);
            if (n > 0)
                std::memcpy(to + std::int64_t(ty) * own.Stride() + tx * 4,
                            out.GetBits() + std::int64_t(y) * out.Stride() + sx * 4,
                            std::size_t(n) * 4);
        }
    }
}

// Finds the region in whole pixels and draws it through DrawAdjustment. With no chain or no area
// it releases the own image, and the source picture is passed on.
void CDeLogoEffect::DrawAdjustments(CBufferedImage& source) {
    // Stays 0 on the paths that return before DrawRegion.
    m_LastZoom = 0;
    CBufferedImage& own = GetBufferedImage();
    if (m_Effects.empty())
        LoadPreset();
    if (m_Effects.empty()) {
        own.Release();
        return;
    }
    // The region relative to the result placement, in whole pixels.
    const double scale = GetZoom();
    const CRectD r = ObjectRect();
    const double a = r.left * scale, b = r.top * scale;
    const double c = (r.right - r.left) * scale, d = (r.bottom - r.top) * scale;
    const int frame = CurrentFrame();
    const PreparedPicture& result = Result();
    const CRectD borders = BordersAt(frame);
    // Gives a border's distance from the result's edge in 1/4096 pixel. Border 30000 of size 1920
    // at origin 0 is pixel 576, or 2359296 units; anything outside is pulled to 0 or the extent.
    auto edge = [&](double border, double origin, double size, std::int32_t position,
                    std::int32_t extent) {
        const double v = (border * size / 100000 + origin) * 4096;
        // The limit lies below 2^53, so whole units stay exact in a double.
        const double e = std::round(std::clamp(v, -4e15, 4e15)) - position;
        return std::clamp(e, 0.0, double(extent));
    };
    double left = edge(borders.left, a, c, result.X, result.Width),
           right = edge(borders.right, a, c, result.X, result.Width);
    double top = edge(borders.top, b, d, result.Y, result.Height),
           bottom = edge(borders.bottom, b, d, result.Y, result.Height);
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    const int x0 = int(std::int64_t(left) >> 12), y0 = int(std::int64_t(top) >> 12);
    int width = int((std::int64_t(right) - std::int64_t(left)) >> 12);
    int height = int((std::int64_t(bottom) - std::int64_t(top)) >> 12);
    // Differing fractions add a pixel: from 2048 to 13312 units the difference shifts down to 2,
    // and the width becomes 3.
    if ((std::int64_t(right) & 4095) != (std::int64_t(left) & 4095))
        ++width;
    if ((std::int64_t(bottom) & 4095) != (std::int64_t(top) & 4095))
        ++height;
    const int W = ResultWidth(), H = ResultHeight();
    width = std::min(width, W - x0);
    height = std::min(height, H - y0);
    // A zoom of 0 makes opposite edges meet and ends here, before DrawRegion could divide by it.
    if (width <= 0 || height <= 0) {
        own.Release();
        return;
    }
    qc::effects::AdjustmentDraw draw{"CDeLogoEffect"};
    draw.cpuOrNothing = [&](const int*, qc::pixel::EffectKernelParams&) {
        // DrawRegion copies W by H pixels out of the source; a smaller one would be read past its
        // end.
        if (source.Width() < W || source.Height() < H)
            return false;
        DrawRegion(source, x0, y0, width, height, scale);
        // Cleared only once the region is really drawn, so a refused draw stays pending.
        m_Redraw = false;
        return true;
    };
    draw.opaque = qc::effects::kOpaqueKept;
    qc::effects::DrawAdjustment(*this, source, draw);
}

// ---- region on the canvas -----------------------------------------------------------------------

CRectD CDeLogoEffect::RegionOnCanvas(const CRectD& o) const {
    int t = 0;
    GetLocalCursorTime(&t);
    const CRectD b = BordersAt(t);
    return {o.left + b.left * (o.right - o.left) / 100000,
            o.top + b.top * (o.bottom - o.top) / 100000,
            o.left + b.right * (o.right - o.left) / 100000,
            o.top + b.bottom * (o.bottom - o.top) / 100000};
}

// Handles are tested before the inside, so a marker's inner part does not start a move. Where
// markers overlap, the first in the table wins.
int CDeLogoEffect::GetHandleHitCode(CPointD point, const CRectD& objectRect) {
    if (!Declared(kShowRegion)->GetChecked())
        return -1;
    const CRectD r = RegionOnCanvas(objectRect);
    const SIZE marker = GetSelectionMarkerSize();
    const double mx = std::floor((r.left + r.right) / 2), my = std::floor((r.top + r.bottom) / 2);
    const struct {
        int code;
        double x, y;
    } handles[] = {{2, r.left, r.top},    {3, mx, r.top},         {4, r.right, r.top},
                   {9, r.right, my},      {7, r.right, r.bottom}, {6, mx, r.bottom},
                   {5, r.left, r.bottom}, {8, r.left, my}};
    // The halving is in integers: a marker 7 wide catches points up to 3 away.
    for (const auto& h : handles)
        if (std::fabs(point.x - h.x) <= marker.cx / 2 && std::fabs(point.y - h.y) <= marker.cy / 2)
            return h.code;
    // Sorted because crossed borders would otherwise leave no point inside.
    const double l = std::min(r.left, r.right), rr = std::max(r.left, r.right);
    const double t = std::min(r.top, r.bottom), bb = std::max(r.top, r.bottom);
    if (point.x >= l && point.x <= rr && point.y >= t && point.y <= bb)
        return 1;
    return -1;
}

// Stores the borders at the cursor's time as the base for the whole drag; codes below 1 leave them
// at zero.
void CDeLogoEffect::BeginHandleDrag(int hitCode) {
    std::fill(std::begin(m_DragStart), std::end(m_DragStart), 0.0);
    if (hitCode < 1)
        return;
    int t = 0;
    GetLocalCursorTime(&t);
    const CRectD b = BordersAt(t);
    const double start[4] = {b.left, b.top, b.right, b.bottom};
    for (int i = 0; i < 4; ++i) {
        m_DragStart[i] = start[i];
        // Each key also notes its own starting value. The cast is unchecked, so the border rows
        // must remain CParameterComplexLong.
        for (auto& key : static_cast<CParameterComplexLong*>(Declared(kBorders[i]))->GetPoints())
            key->m_DragOrigin = key->m_Value;
    }
}

// Relies on m_DragStart being current. All four borders are written, since a handle crossing over
// can change the one opposite as well.
void CDeLogoEffect::SetBorders(const double values[4]) {
    qc::effects::RegionBorders region = RegionEdits();
    std::copy(std::begin(m_DragStart), std::end(m_DragStart), region.dragOrigin);
    const bool all[4] = {true, true, true, true};
    region.WriteDragged(*this, values, all);
    m_Redraw = true;
}

// Works from the starting borders at each step, so rounding does not add up. The caller goes on
// passing the handle it began with; LastDragCode tells which one it has become.
void CDeLogoEffect::DragHandleTo(int hitCode, double x, double y) {
    m_LastDragCode = hitCode;
    if (hitCode < 1)
        return;
    const CRectD o = ObjectRect();
    const double w = o.right - o.left, h = o.bottom - o.top;
    // Written as a negation so that a NaN size returns too, before the divisions.
    if (!(std::fabs(w) > 1e-8) || !(std::fabs(h) > 1e-8))
        return;
    const double bx = std::round((x - o.left) * 100000 / w);
    const double by = std::round((y - o.top) * 100000 / h);
    double v[4] = {m_DragStart[0], m_DragStart[1], m_DragStart[2], m_DragStart[3]};
    // Example: borders 70000 and 90000 have their centre at 80000; a drop at 50000 shifts both by
    // -30000 to 40000 and 60000, keeping the size.
    if (hitCode == 1) {
        const double dx = bx - (m_DragStart[0] + m_DragStart[2]) / 2;
        const double dy = by - (m_DragStart[1] + m_DragStart[3]) / 2;
        v[0] += dx;
        v[2] += dx;
        v[1] += dy;
        v[3] += dy;
        SetBorders(v);
        return;
    }
    int code = hitCode;
    const bool movesLeft = code == 2 || code == 5 || code == 8;
    const bool movesRight = code == 4 || code == 7 || code == 9;
    const bool movesTop = code == 2 || code == 3 || code == 4;
    const bool movesBottom = code == 5 || code == 6 || code == 7;
    if (movesLeft)
        v[0] = bx;
    if (movesRight)
        v[2] = bx;
    if (movesTop)
        v[1] = by;
    if (movesBottom)
        v[3] = by;
    // Past the opposite border the handle becomes its mirror; the region keeps its order.
    if ((movesRight && v[2] < m_DragStart[0]) || (movesLeft && v[0] > m_DragStart[2])) {
        // Swaps left and right codes: 2 with 4, 5 with 7, 8 with 9. Codes 3 and 6 have no side and
        // stay.
        static const int mirror[10] = {0, 1, 4, 3, 2, 7, 6, 5, 9, 8};
        code = mirror[code];
    }
    if ((movesBottom && v[3] < m_DragStart[1]) || (movesTop && v[1] > m_DragStart[3])) {
        // Swaps top and bottom codes on top of the first table's result: a top-left corner dragged
        // past both borders goes 2, 4, 7.
        static const int mirror[10] = {0, 1, 5, 6, 7, 2, 3, 4, 8, 9};
        code = mirror[code];
    }
    if (v[0] > v[2])
        std::swap(v[0], v[2]);
    if (v[1] > v[3])
        std::swap(v[1], v[3]);
    m_LastDragCode = code;
    SetBorders(v);
}

// Starts a drag only to fill m_DragStart from the cursor's time, as SetBorders needs it.
void CDeLogoEffect::SetZeroSize() {
    BeginHandleDrag(1);
    const double cx = (m_DragStart[0] + m_DragStart[2]) / 2;
    const double cy = (m_DragStart[1] + m_DragStart[3]) / 2;
    const double v[4] = {cx, cy, cx, cy};
    SetBorders(v);
}

void CDeLogoEffect::FillPropertyGrid(const GridRefreshContext& context) {
    CFilterEffect::FillPropertyGrid(context);
    if (CBaseParameter* extend = ExtendBoundsParameter(); extend && extend->GetGridItem())
        extend->GetGridItem()->SetHidden(true);
    AddParamInplaceButton(Declared(kRegion), kMenuButton, 21150, 116);
}

// Hands out this effect's own parameters, not copies, so writing through the result edits the
// effect.
qc::effects::RegionBorders CDeLogoEffect::RegionEdits() const {
    qc::effects::RegionBorders region;
    for (int i = 0; i < 4; ++i)
        region.border[i] = Declared(kBorders[i]);
    return region;
}

std::vector<MenuItem> CDeLogoEffect::MenuItems() const {
    return RegionEdits().MenuItems(const_cast<CDeLogoEffect&>(*this), false, false,
                                   {qc::effects::kRegionParentWidth,
                                    qc::effects::kRegionParentHeight,
                                    qc::effects::kRegionZeroSize});
}

// Answers true for its own button even when the menu is closed without a choice.
bool CDeLogoEffect::OnInplaceButton(CBaseParameter* item, int buttonId) {
    if (item != Declared(kRegion) || buttonId != kMenuButton)
        return false;
    if (const int command = qc::effects::ChooseEnabledFromMenu(MenuItems()))
        RunMenuCommand(command);
    return true;
}

void CDeLogoEffect::RunMenuCommand(int command) {
    if (command <= 0 || command == qc::effects::kRegionEdit)
        return;
    // The parent's picture: the placement the effect drew last, in canvas units.
    const PreparedPicture& last = GetPreparedPicture();
    // Guards the divisions below against a zoom of 0.
    const double z = GetZoom() != 0 ? GetZoom() : 1;
    const CRectD parent{last.X / (4096 * z), last.Y / (4096 * z),
                        (double(last.X) + last.Width) / (4096 * z),
                        (double(last.Y) + last.Height) / (4096 * z)};
    qc::effects::RegionBorders region = RegionEdits();
    double values[4];
    // A command that yields no borders changes nothing and asks for no redraw.
    if (!region.Compute(*this, command, parent, values))
        return;
    region.Write(*this, values);
    m_Redraw = true;
}

int CDeLogoEffect::GetHitCodeInRect(POINT point, const RECT& rect, const IDiagramEditor*) const {
    const CRectD r{double(rect.left), double(rect.top), double(rect.right), double(rect.bottom)};
    return const_cast<CDeLogoEffect*>(this)->GetHandleHitCode({double(point.x), double(point.y)},
                                                              r) >= 1
               ? 10
               : 0;
}

CRectD CDeLogoEffect::GetHandleFrame(int hitCode) const {
    CPointD p{};
    if (!qc::effects::RegionBorders::HandlePoint(hitCode, RegionOnCanvas(ObjectRect()), &p))
        return GetRectF();
    return {p.x, p.y, p.x, p.y};
}

double CDeLogoEffect::GetHandleX(int hitCode) const {
    CPointD p{};
    if (!qc::effects::RegionBorders::HandlePoint(hitCode, RegionOnCanvas(ObjectRect()), &p))
        return GetRectF().left;
    return p.x;
}

double CDeLogoEffect::GetHandleY(int hitCode) const {
    CPointD p{};
    if (!qc::effects::RegionBorders::HandlePoint(hitCode, RegionOnCanvas(ObjectRect()), &p))
        return GetRectF().top;
    return p.y;
}

// Codes below 1 mean the entity itself, so its right edge is given; GetHandleX alone would fall
// back to the left one.
double CDeLogoEffect::GetHandleXOrRight(int hitCode) const {
    return hitCode < 1 ? GetRectF().right : GetHandleX(hitCode);
}

double CDeLogoEffect::GetHandleYOrBottom(int hitCode) const {
    return hitCode < 1 ? GetRectF().bottom : GetHandleY(hitCode);
}

// A new preset needs all three steps: a new chain, the redraw mark and a dropped cache. The region
// button only flips its own state, which the handles and the outline read.
bool CDeLogoEffect::OnPropertyChanged(CBaseParameter* item) {
    const bool more = CFilterEffect::OnPropertyChanged(item);
    if (item && item == Declared(kPresets)) {
        LoadPreset();
        m_Redraw = true;
        InvalidateCache();
    }
    if (CBaseParameter* show = Declared(kShowRegion); item && item == show)
        show->SetChecked(show->GetChecked() ? 0 : 1);
    return more;
}

// The context must point to a CBufferedImage, as the cast cannot check it. The outline shows only
// while the effect is selected and the region switched on.
void CDeLogoEffect::PostDrawServiceInRect(void* context, const CRectD& rect) {
    auto* image = static_cast<CBufferedImage*>(context);
    if (!image || !IsSelected() || !Declared(kShowRegion)->GetChecked())
        return;
    const CRectD r = RegionOnCanvas(rect);
    const SIZE marker = GetSelectionMarkerSize();
    const double cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    const double hx = marker.cx / 2.0, hy = marker.cy / 2.0;
    DrawMarkerOutlines(*image, {r}, {{cx - hx, cy - hy, cx + hx, cy + hy}});
}
