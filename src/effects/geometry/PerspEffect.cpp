/*
 * Draws a picture in perspective, either turned by a key-framed angle or stretched so that its
 * corners follow tracking points. DrawAdjustments evaluates the declared rows and branches:
 * DrawAngles handles the angle modes, while the points mode collects the bound corners, records
 * them and draws on the device, falling back to the processor. Both points paths use Mapping,
 * which leads from the destination quad back to the source. The recorded corners let IsAnimatedAt
 * tell whether the last rendering still fits. The remaining methods keep the corner bindings and
 * the property grid rows in step with the mode.
 */
#include "effects/geometry/PerspEffect.h"

#include <agg_image_accessors.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_scanline_u.h>
#include <agg_span_allocator.h>
#include <agg_span_image_filter_rgba.h>
#include <agg_span_interpolator_linear.h>
#include <agg_span_interpolator_trans.h>
#include <agg_trans_bilinear.h>
#include <agg_trans_perspective.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/objectkinds/ObjectKinds.h"
#include "base/processingmode/ProcessingMode.h"
#include "effects/base/AdjustmentDraw.h"
#include "effects/base/CanvasMarkers.h"
#include "effects/base/EffectRows.h"
#include "effects/base/ShaderPass.h"
#include "gl/device/GLTypes.h"
#include "model/container/ObjectsContainer.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/ObjectRendering.h"
#include "model/objectbase/SharedEffectHelpers.h"
#include "model/params/EffectHelpers.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "pixel/image/BufferedImage.h"
#include "platform/ipp/IppWarp.h"
#include "platform/win/Log.h"

namespace {

const FMTID kLegacySection = {
    0x23633FF9, 0xAC30, 0x4616, {0xA5, 0xE9, 0x52, 0xFC, 0xF8, 0x88, 0x2B, 0xED}};
constexpr int kCorners = 4;
// Mode values up to 100 are treated as angle modes and larger ones as the points mode; among the
// angle modes, 0 turns horizontally and the others vertically.
constexpr int kPointsMode = 101;

using namespace qc::params;

struct PerspValues {
    double angle = 30;
    int mode = 0, kind = 0, replicate = 0, interpolation = 2, antialiasing = 1;
    int corners[4] = {-1, -1, -1, -1};
};
constexpr ParamChoice kModes[] = {ChoiceId(26094, 0), ChoiceId(26095, 1),
                                  ChoiceKey("Perspective.SP", kPointsMode)};
// Odd values map projectively, even ones bilinearly. 0 and 1 fill the destination quad, 2 and 3
// look up a source point for each target pixel. The list order is for display.
constexpr ParamChoice kMappings[] = {
    ChoiceKey("Perspective.Bilinear", 0), ChoiceKey("Perspective.BilinearUB", 2),
    ChoiceKey("Perspective.Perspective", 1), ChoiceKey("Perspective.PerspectiveUB", 3)};
constexpr ParamChoice kReplicates[] = {ChoiceId(28119, 0), ChoiceId(28171, 1), ChoiceId(28172, 2)};
// RemapRows and the processor's angle path pass this value on unchanged. The AGG and shader paths
// test just for 1 (nearest) and treat 2 and 4 alike.
constexpr ParamChoice kInterpolations[] = {ChoiceId(26072, 1), ChoiceId(26073, 2),
                                           ChoiceId(26074, 4)};
constexpr ParamChoice kSwitch[] = {ChoiceId(26283, 0), ChoiceId(26284, 1)};
// A corner bound to a tracking point (-1: none).
constexpr ParamDeclaration Corner(const char* key, const char* textKey) {
    // No choices are given here: FillBindingPointItems fills the list from the objects in the
    // container.
    return Choice(key, -1)
        .TextKey(textKey, "Binding point")
        .Flags(kParamFlagObjectReference)
        .Level(0)
        .Expanded()
        .Under("Vertical");
}
// clang-format off
constexpr ParamDeclaration kPersp[] = {
    Category("PerspectiveSettings").Texts(26590, "Perspective effect settings").Expanded(),
    ProcessingMode(kProcessingAuto),
    Choice("Vertical", 0).Texts(20300, "Mode").Choices(kModes).Expanded()
        .Into<&PerspValues::mode>(),
    Choice("PerspBindMode", 0).TextKey("Perspective.PerspMode", "Perspective mode")
        .Choices(kMappings).Under("Vertical").Into<&PerspValues::kind>(),
    Choice("PerspWrapdMode", 0).TextKey("Perspective.Replicate", "Replicate mode")
        .Choices(kReplicates).Under("Vertical").Into<&PerspValues::replicate>(),
    Corner("BindPoint0", "Perspective.BindPoint0").Into<&PerspValues::corners, 0>(),
    Corner("BindPoint1", "Perspective.BindPoint1").Into<&PerspValues::corners, 1>(),
    Corner("BindPoint2", "Perspective.BindPoint2").Into<&PerspValues::corners, 2>(),
    Corner("BindPoint3", "Perspective.BindPoint3").Into<&PerspValues::corners, 3>(),
    Button("AddTrackingPoints", 1).TextKey("Perspective.AddPoints", "Add tracking points")
        .Under("Vertical"),
    KeyedReal("Angles", 30.0).Texts(26591, "Perspective angles").Range(-90.0, 90.0)
        .Unit("\xC2\xB0").DividerRatio(100, 0.1).ShownDivider(1).Edit(7)
        .Into<&PerspValues::angle>(),
    Choice("Mode", 2).Texts(20327, "Interpolation").Choices(kInterpolations)
        .Into<&PerspValues::interpolation>(),
    Choice("UseAntialiasing", 1).Texts(26089, "Antialiasing").Choices(kSwitch)
        .Into<&PerspValues::antialiasing>(),
};
// clang-format on
constexpr const ParamDeclaration& kMode = RowOf(kPersp, "Vertical");
constexpr const ParamDeclaration& kMapping = RowOf(kPersp, "PerspBindMode");
// The index is the corner number used by the quads: 0 top left, 1 top right, 2 bottom right, 3
// bottom left.
constexpr const ParamDeclaration* const kCornerRows[] = {
    &RowOf(kPersp, "BindPoint0"), &RowOf(kPersp, "BindPoint1"), &RowOf(kPersp, "BindPoint2"),
    &RowOf(kPersp, "BindPoint3")};
constexpr const ParamDeclaration& kAddPoints = RowOf(kPersp, "AddTrackingPoints");
constexpr const ParamDeclaration& kAngles = RowOf(kPersp, "Angles");

// Must give the same keys as the Corner rows above, since RowsHidden passes them on to a lookup by
// name.
std::string BindKey(int corner) {
    return "BindPoint" + std::to_string(corner);
}

void Hide(CBaseParameter* p, bool hidden) {
    // A parameter without a grid item has nothing to hide yet; FillPropertyGrid applies the state
    // once the rows exist.
    if (p && p->GetGridItem())
        p->GetGridItem()->SetHidden(hidden);
}

int FirstKey(const CBaseParameter* p, int fallback) {
    if (!p)
        return fallback;
    // The preset keeps the fallback if the lookup writes nothing.
    std::int32_t v = fallback;
    p->GetKeyValue(0, &v);
    return v;
}

// Interleaves the corners as x0, y0, x1, y1 and so on, the layout AGG's quad_to_quad takes.
void ToDoubles(const CPerspectiveEffect::Quad& q, double out[8]) {
    for (int i = 0; i < kCorners; ++i) {
        out[2 * i] = q[std::size_t(i)].x;
        out[2 * i + 1] = q[std::size_t(i)].y;
    }
}

// Moves, for each corner, the first later corner that shares its x or y (within 1e-5) by 1e-5;
// whether any corner moved.
bool RepairQuad(CPerspectiveEffect::Quad& q) {
    bool moved = false;
    for (int i = 0; i < 3; ++i)
        for (int k = i + 1; k < kCorners; ++k) {
            CPointD& a = q[std::size_t(i)];
            CPointD& b = q[std::size_t(k)];
            const bool x = std::fabs(a.x - b.x) < 1e-5, y = std::fabs(a.y - b.y) < 1e-5;
            // Corners that share neither coordinate are left alone, and the search goes on with
            // the next later corner.
            if (!x && !y)
                continue;
            if (x)
                b.x += 1e-5;
            if (y)
                b.y += 1e-5;
            moved = true;
            // One move per corner i is enough. For the rectangle (0,0), (100,0), (100,50), (0,50),
            // corner 1 moves in y, corner 2 in x and corner 3 in y, each by 1e-5, and no edge
            // stays exactly parallel to an axis.
            break;
        }
    return moved;
}

// The mapping from the destination quad to the source quad, repaired when it is degenerate.
struct Mapping {
    // Both AGG transforms are held, but Make builds just one of them; projective tells which. The
    // direction is destination to source because drawing walks over target pixels and asks where
    // each one comes from.
    agg::trans_perspective perspective;
    agg::trans_bilinear bilinear;
    bool projective = false, valid = false;

    void Build(const CPerspectiveEffect::Quad& destination,
               const CPerspectiveEffect::Quad& source) {
        double d[8], s[8];
        ToDoubles(destination, d);
        ToDoubles(source, s);
        if (projective) {
            perspective.quad_to_quad(d, s);
            // AGG leaves a transform it could not solve with zeros on the diagonal, so a vanishing
            // sx, sy or w2 marks the mapping as unusable.
            valid = std::fabs(perspective.sx) > 1e-14 && std::fabs(perspective.sy) > 1e-14 &&
                    std::fabs(perspective.w2) > 1e-14;
        } else {
            bilinear.quad_to_quad(d, s);
            valid = bilinear.is_valid();
        }
    }
    // Tries the quad as given and, if that fails, once more after RepairQuad. The repair changes
    // the caller's destination, so an outline drawn afterwards from the same quad agrees with the
    // mapping. If both attempts fail the result is false and Apply must not be used.
    bool Make(bool perspectiveKind, CPerspectiveEffect::Quad& destination,
              const CPerspectiveEffect::Quad& source) {
        // Set first, since Build chooses the transform by it.
        projective = perspectiveKind;
        Build(destination, source);
        if (!valid && RepairQuad(destination))
            Build(destination, source);
        return valid;
    }
    void Apply(double* x, double* y) const {
        if (projective)
            perspective.transform(x, y);
        else
            bilinear.transform(x, y);
    }
};

using PixelFormat = agg::pixfmt_bgra32_plain;

// A mapping whose source points stay within a million pixels either way (a NaN at the origin):
// near a quad's vanishing line the perspective sends points towards infinity, beyond an int in the
// image filters' sub-pixel units.
template <class Transform> struct BoundedTransform {
    // Borrowed: the Mapping it points into has to outlive the interpolator that uses this object.
    const Transform* mapping;
    void transform(double* x, double* y) const {
        mapping->transform(x, y);
        *x = Bound(*x);
        *y = Bound(*y);
    }
    static double Bound(double v) {
        // 1 << 20 pixels times AGG's 256 sub-pixel steps is 1 << 28, which still fits a 32-bit
        // int.
        constexpr double kLimit = 1 << 20;
        // NaN needs its own test, because clamp returns it unchanged.
        return std::isnan(v) ? 0.0 : std::clamp(v, -kLimit, kLimit);
    }
};

// Rasterises the destination outline with antialiased edges and colours the covered pixels. For
// each span the generator asks the interpolator for source positions and the accessor for the
// pixels there, so the accessor decides what lies beyond the source's edges. Pixels outside the
// outline keep their content.
template <class Interpolator, class Accessor>
void FillQuad(const CPerspectiveEffect::Quad& destination, bool nearest, Interpolator& interpolator,
              Accessor& accessor, agg::renderer_base<PixelFormat>& renderer, int width,
              int height) {
    agg::rasterizer_scanline_aa<> raster;
    raster.clip_box(0, 0, width - 1, height - 1);
    raster.reset();
    raster.move_to_d(destination[0].x, destination[0].y);
    for (int i = 1; i < kCorners; ++i)
        raster.line_to_d(destination[std::size_t(i)].x, destination[std::size_t(i)].y);
    raster.close_polygon();
    agg::scanline_u8 scanline;
    agg::span_allocator<agg::rgba8> spans;
    // The generator types differ at compile time, so the rendering call is repeated in each
    // branch.
    if (nearest) {
        agg::span_image_filter_rgba_nn<Accessor, Interpolator> generator(accessor, interpolator);
        agg::render_scanlines_aa(raster, scanline, renderer, spans, generator);
    } else {
        agg::span_image_filter_rgba_bilinear<Accessor, Interpolator> generator(accessor,
                                                                               interpolator);
        agg::render_scanlines_aa(raster, scanline, renderer, spans, generator);
    }
}

// Chooses what is seen where the mapping leaves the source: 1 reflects the picture, 2 repeats its
// edge pixels, and other values give transparent black. Each accessor is a separate type, hence
// one FillQuad instantiation per branch.
template <class Interpolator>
void FillWithReplicate(int replicate, const CPerspectiveEffect::Quad& destination, bool nearest,
                       Interpolator& interpolator, PixelFormat& picture,
                       agg::renderer_base<PixelFormat>& renderer, int width, int height) {
    if (replicate == 1) {
        agg::image_accessor_wrap<PixelFormat, agg::wrap_mode_reflect, agg::wrap_mode_reflect>
            accessor(picture);
        FillQuad(destination, nearest, interpolator, accessor, renderer, width, height);
    } else if (replicate == 2) {
        agg::image_accessor_clone<PixelFormat> accessor(picture);
        FillQuad(destination, nearest, interpolator, accessor, renderer, width, height);
    } else {
        agg::image_accessor_clip<PixelFormat> accessor(picture, agg::rgba8(0, 0, 0, 0));
        FillQuad(destination, nearest, interpolator, accessor, renderer, width, height);
    }
}

} // namespace

const ObjectClass CPerspectiveEffect::kClass{.id = 1301,
                                             .setFlags = 0x10800000,
                                             .name = "CPerspectiveEffect",
                                             .kind = {.flags = 0x40A,
                                                      .command = 35061,
                                                      .nameString = 26599,
                                                      .name = "Perspective",
                                                      .icon = 51,
                                                      .color1 = 0x8C9786,
                                                      .order = 79},
                                             .placement = EffectPlacement::Whole};

CPerspectiveEffect::CPerspectiveEffect() : CEffectMember(true) {
    InitClass(kClass);
    DeclareEffect(kPersp);
}

// Runs the base load first, then lets the older section override it. Its result is true in each
// case, so an absent section or one without BegAngle simply keeps the values already loaded.
bool CPerspectiveEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CAdjustmentsEffect::Load(storage, context);
    CPropertiesReader section = storage.OpenProperties(kLegacySection);
    if (section.IsPropertiesFailed())
        return true;
    std::int32_t begin = 0;
    if (!section.ReadInt("BegAngle", &begin))
        return true;
    std::int32_t end = 0, vertical = 0;
    // EndAngle and Vertical are optional and count as 0 when absent.
    section.ReadIntDef("EndAngle", &end, 0);
    section.ReadIntDef("Vertical", &vertical, 0);
    if (auto* angles = dynamic_cast<CParameterComplexDouble*>(Declared(kAngles)))
        angles->SetStartEndValues(begin, end);
    // The old switch becomes a mode value: 0 stays 0, anything else becomes 1. The points mode
    // cannot come from this section.
    if (CBaseParameter* mode = Declared(kMode))
        mode->SetKeyValue(0, std::int32_t(vertical != 0 ? 1 : 0));
    return true;
}

bool CPerspectiveEffect::InAngleMode() const {
    // Reads the first key, and a missing parameter counts as mode 0, an angle mode.
    return FirstKey(Declared(kMode), 0) <= 100;
}

// ---- binding
// -------------------------------------------------------------------------------------

int CPerspectiveEffect::GetBoundCorners(Quad& quad) const {
    // Overwrites the corners that are bound to a point and returns how many there were. The others
    // keep what the caller put in, so quad must hold the picture's rectangle beforehand. Without a
    // container no point can be looked up and the result is 0.
    if (!GetContainer())
        return 0;
    int bound = 0;
    // The lookup is given a non-const pointer although this method changes nothing itself.
    auto* self = const_cast<CPerspectiveEffect*>(this);
    for (int i = 0; i < kCorners; ++i) {
        const int id = FirstKey(Declared(*kCornerRows[i]), -1);
        if (id == -1)
            continue;
        // An id whose point is not found leaves the corner unbound and uncounted.
        if (const auto p = GetBoundTrackingPoint(self, id)) {
            quad[std::size_t(i)] = *p;
            ++bound;
        }
    }
    return bound;
}

// Gives the four corner bindings in corner order, with -1 for an unbound one, so that an index in
// the result is a corner number. Without want the list is empty.
std::vector<std::int32_t> CPerspectiveEffect::GetSubSelection(bool want) const {
    if (!want)
        return {};
    std::vector<std::int32_t> ids;
    for (int i = 0; i < kCorners; ++i)
        ids.push_back(FirstKey(Declared(*kCornerRows[i]), -1));
    return ids;
}

// The counterpart of GetSubSelection: writes ids back by position. A shorter list leaves the
// remaining corners as they are, and entries beyond the fourth are ignored.
void CPerspectiveEffect::SetSubSelection(const std::vector<std::int32_t>& ids, bool apply) {
    if (!apply)
        return;
    for (std::size_t i = 0; i < ids.size() && i < std::size_t(kCorners); ++i)
        if (CBaseParameter* p = Declared(*kCornerRows[i]))
            p->SetKeyValue(0, ids[i]);
}

// Rebuilds the choice lists of the four corners from the container's current objects and keeps
// each selection that still exists. Only the first list is collected from the container; the other
// three copy its items.
void CPerspectiveEffect::FillBindingPointItems() {
    // Read before the lists are rebuilt, because rebuilding may disturb the selected values.
    std::int32_t remembered[kCorners];
    for (int i = 0; i < kCorners; ++i)
        remembered[i] = FirstKey(Declared(*kCornerRows[i]), -1);
    auto keep = [&](CParameterEnum* p, int i) {
        // A binding to a point that is no longer in the list falls back to -1, none.
        const std::int32_t value = p->HasItemValue(remembered[i]) ? remembered[i] : -1;
        p->SetKeyValue(0, value);
        if (p->GetGridItem())
            p->UpdateGridItem();
    };
    auto* first = dynamic_cast<CParameterEnum*>(Declared(*kCornerRows[0]));
    if (!first)
        return;
    FillBindTargetEnum(GetContainer(), first, false);
    if (first->GetGridItem())
        first->FillGridItem();
    keep(first, 0);
    for (int i = 1; i < kCorners; ++i) {
        auto* p = dynamic_cast<CParameterEnum*>(Declared(*kCornerRows[i]));
        if (!p)
            continue;
        // Cleared first, or repeated calls would append the same items again.
        p->ClearItems();
        for (const CParameterEnum::Item& item : first->GetItems())
            p->AddItem(item.caption, item.value);
        if (p->GetGridItem())
            p->FillGridItem();
        // The selection is restored after the grid's list was filled, so that it refers to the new
        // items.
        keep(p, i);
    }
}

bool CPerspectiveEffect::AddPointsButtonHidden(bool hide) const {
    if (hide)
        return true;
    const std::vector<std::int32_t> ids = GetSubSelection(true);
    // With no corner left at -1 there is nothing to add, so the button is hidden.
    return std::find(ids.begin(), ids.end(), -1) == ids.end();
}

void CPerspectiveEffect::UpdateAddPointsButton(bool hide) {
    Hide(Declared(kAddPoints), AddPointsButtonHidden(hide));
}

// Computes the visibility of the rows without touching the grid; UpdateModeItems applies it. The
// replicate row is hidden in the angle modes and also for mappings 2 and 3, whose drawing does not
// take a replicate mode.
std::map<std::string, bool> CPerspectiveEffect::RowsHidden() const {
    const bool angles = InAngleMode();
    std::map<std::string, bool> hidden{
        {"Angles", !angles},
        {"UseAntialiasing", !angles},
        {"PerspBindMode", angles},
        {"PerspWrapdMode", angles || FirstKey(Declared(kMapping), 0) > 1},
        {"AddTrackingPoints", AddPointsButtonHidden(angles)},
    };
    for (int i = 0; i < kCorners; ++i)
        hidden[BindKey(i)] = angles;
    return hidden;
}

void CPerspectiveEffect::UpdateModeItems() {
    // The first corner row stands for the whole declaration: without it there are no rows to
    // update.
    if (!Declared(*kCornerRows[0]))
        return;
    for (const auto& [key, value] : RowsHidden())
        Hide(FindParameter(key), value);
}

void CPerspectiveEffect::FillPropertyGrid(const GridRefreshContext& context) {
    // The base call comes first, as the two steps after it act on grid items.
    CAdjustmentsEffect::FillPropertyGrid(context);
    FillBindingPointItems();
    UpdateModeItems();
}

// Passes the change to the base class and then refreshes what depends on the changed row. The base
// result is returned whatever is done here.
bool CPerspectiveEffect::OnPropertyChanged(CBaseParameter* item) {
    const bool result = CAdjustmentsEffect::OnPropertyChanged(item);
    if (!item)
        return result;
    const std::string& key = item->GetKeyName();
    // These two rows decide the visibility of others. A changed binding affects just the button,
    // and the button's own change starts the adding of points.
    if (key == "Vertical" || key == "PerspBindMode")
        UpdateModeItems();
    else if (key.starts_with("BindPoint"))
        UpdateAddPointsButton(false);
    else if (key == "AddTrackingPoints")
        AddTrackingPoints();
    return result;
}

// Creates a tracking point at each corner of the effect's rectangle that has no binding yet and
// binds it. Existing bindings stay as they are. The container is kept silent while the points are
// added, and the grid is refreshed at the end.
void CPerspectiveEffect::AddTrackingPoints() {
    auto* container = dynamic_cast<CObjectsContainer*>(GetContainer());
    if (!container)
        return;
    std::vector<std::int32_t> ids = GetSubSelection(true);
    if (std::find(ids.begin(), ids.end(), -1) == ids.end())
        return;
    // Notification state and active object are saved here and restored below. A return added in
    // between would leave the container silent and this effect active.
    const bool notify = container->IsNotifying();
    container->SetNotify(false);
    const int active = container->GetActiveObjectID();
    container->SetActiveObjectByIDEx(GetObjectId(), false, false);
    const CRectD r = GetRectF();
    // The order has to match kCornerRows, since j indexes both.
    const CPointD corners[kCorners] = {
        {r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
    for (int j = 0; j < kCorners; ++j) {
        if (ids[std::size_t(j)] != -1)
            continue;
        CBaseObject* point = CObjectFactory::Instance().Create(kClassTrackingPoint);
        if (!point)
            continue;
        // A rectangle without extent: the point sits exactly on the corner.
        point->SetRect(corners[j].x, corners[j].y, corners[j].x, corners[j].y);
        point->SetZoom(GetZoom());
        // The point covers the same time span as the effect, so the corner has a position for as
        // long as the effect runs.
        point->SetStartAndDuration(GetStartTime(), GetDuration(), false);
        // The id is taken only after the container accepted the point; otherwise the corner stays
        // at -1.
        if (container->Add(point, -1))
            ids[std::size_t(j)] = point->GetObjectId();
        // Gives back the reference from Create, whether or not the container accepted the point.
        // It must come after the id was read.
        point->Release();
    }
    // Stored before the lists are rebuilt below: FillBindingPointItems reads the bindings from the
    // parameters and keeps the new ids once they are in the list.
    SetSubSelection(ids, true);
    container->SetActiveObjectByIDEx(active, false, false);
    container->SetNotify(notify);
    FillBindingPointItems();
    UpdateAddPointsButton(true);
}

// Marks the bound tracking points on the canvas while the effect is selected. The context must be
// a CBufferedImage, as the cast does not check it.
void CPerspectiveEffect::PostDrawServiceInRect(void* context, const CRectD&) {
    auto* image = static_cast<CBufferedImage*>(context);
    if (!image || !IsSelected())
        return;
    const SIZE marker = GetSelectionMarkerSize();
    std::vector<CRectD> squares;
    for (int i = 0; i < kCorners; ++i) {
        const int id = FirstKey(Declared(*kCornerRows[i]), -1);
        if (id == -1)
            continue;
        if (const auto p = GetBoundTrackingPoint(this, id)) {
            // The point is rounded down and half the marker, in integer division, goes to its
            // left: x = 20.6 with a marker 7 wide gives 17 to 24.
            const double left = std::floor(p->x) - marker.cx / 2;
            const double top = std::floor(p->y) - marker.cy / 2;
            squares.push_back({left, top, left + marker.cx, top + marker.cy});
        }
    }
    DrawMarkerOutlines(*image, squares, {});
}

// Remembers the geometry of the latest points-mode drawing. IsAnimatedAt rebuilds the same values
// and compares them, so both places must calculate alike.
void CPerspectiveEffect::StoreRenderedCorners(const Quad& bound, const Quad& picture,
                                              std::int32_t x, std::int32_t y, double width,
                                              double height) {
    m_RenderedBound = bound;
    m_RenderedPicture = picture;
    m_RenderedX = x;
    m_RenderedY = y;
    m_RenderedWidth = width;
    m_RenderedHeight = height;
}

// Tells whether the picture has to be drawn again. An invisible effect and the angle modes answer
// true without further tests. In the points mode a moved picture or a changed corner gives true;
// otherwise the base class decides.
bool CPerspectiveEffect::IsAnimatedAt(int time) const {
    if (!IsVisible() || InAngleMode())
        return true;
    // The raw fixed-point positions are compared, so a move by a fraction of a pixel counts as
    // well.
    const PreparedPicture& now = IncomingPicture();
    if (now.X != m_RenderedX || now.Y != m_RenderedY)
        return true;
    // The 12 fractional bits are dropped exactly as in DrawAdjustments.
    const double x0 = m_RenderedX >> 12, y0 = m_RenderedY >> 12;
    const double W = m_RenderedWidth, H = m_RenderedHeight;
    Quad bound{{{x0, y0}, {x0 + W, y0}, {x0 + W, y0 + H}, {x0, y0 + H}}};
    Quad picture = bound;
    // Without a bound corner the quads stay in absolute coordinates, because DrawAdjustments
    // stores them unshifted in that case too.
    if (GetBoundCorners(bound) > 0)
        for (int i = 0; i < kCorners; ++i) {
            bound[std::size_t(i)] = {bound[std::size_t(i)].x - x0, bound[std::size_t(i)].y - y0};
            picture[std::size_t(i)] = {picture[std::size_t(i)].x - x0,
                                       picture[std::size_t(i)].y - y0};
        }
    // A comparison of bytes, not of values with a tolerance: the slightest difference in a double
    // counts as a change.
    if (std::memcmp(&bound, &m_RenderedBound, sizeof bound) != 0 ||
        std::memcmp(&picture, &m_RenderedPicture, sizeof picture) != 0)
        return true;
    return CBaseObject::IsAnimatedAt(time);
}

// ---- mapping -----------------------------------------------------------------------------------

bool CPerspectiveEffect::AngleQuad(double W, double H, double angle, bool horizontal, Quad* q) {
    // Angles beyond 90 degrees act as 90; the sign is used further down to choose the side.
    const double a = std::min(std::fabs(angle), 90.0);
    // Written as a negation so that NaN also ends here, as do tiny angles and pictures under two
    // pixels. The quad is then left untouched.
    if (!(a >= 0.001) || W < 2 || H < 2)
        return false;
    const double t = a / 90;
    if (horizontal) {
        // For 200 x 100 at 45 degrees, t is 0.5, d is 100 * 0.25 * 0.5 = 12.5 and e is 199.5 * 0.5
        // * 0.5 = 49.875. The left edge shrinks to 12.5 to 87.5, and both sides move inwards. At
        // 90 degrees e is 99.75, and the 0.5 in its formula leaves a quad half a pixel wide
        // instead of a line.
        const double d = H * 0.25 * t, e = (W - 0.5) * t * 0.5;
        *q = angle >= 0 ? Quad{{{e, d}, {W - e, 0}, {W - e, H}, {e, H - d}}}
                        : Quad{{{e, 0}, {W - e, d}, {W - e, H - d}, {e, H}}};
    } else {
        // The same construction with the axes exchanged: a positive angle shortens the lower edge,
        // a negative one the upper edge.
        const double d = W * 0.25 * t, e = (H - 0.5) * t * 0.5;
        *q = angle >= 0 ? Quad{{{0, e}, {W, e}, {W - d, H - e}, {d, H - e}}}
                        : Quad{{{d, e}, {W - d, e}, {W, H - e}, {0, H - e}}};
    }
    return true;
}

// Fills in the coefficients that take the full rectangle to the turned quad. Returns 0 on success,
// 1 when the angle or size is too small for AngleQuad to make a quad, and -1 for an angle that is
// not finite or a failed calculation. The coefficients are meaningful just for 0.
int CPerspectiveEffect::GetAngleTransform(double coefficients[3][3], int width, int height,
                                          double angle, bool horizontal) {
    if (!std::isfinite(angle))
        return -1;
    Quad q;
    if (!AngleQuad(width, height, angle, horizontal, &q))
        return 1;
    double quad[4][2];
    for (int i = 0; i < kCorners; ++i) {
        quad[i][0] = q[std::size_t(i)].x;
        // Rows are counted from the bottom here, while AngleQuad counts them from the top.
        quad[i][1] = height - q[std::size_t(i)].y;
    }
    return qc::ipp::GetPerspectiveTransform({0, 0, width, height}, quad, coefficients) ==
                   qc::ipp::kStsNoErr
               ? 0
               : -1;
}

// Draws mappings 0 and 1 on the processor: the destination quad is filled with AGG and the rest of
// the target is left alone. Both surfaces must start at their lowest row in memory with a positive
// stride. The result is false when no mapping exists, and then nothing is drawn.
bool CPerspectiveEffect::RenderMappedQuad(int kind, int interpolation, int replicate,
                                          Quad& destination, const Quad& source,
                                          const Surface& target, const Surface& picture) {
    Mapping mapping;
    if (!mapping.Make(kind == 1, destination, source))
        return false;
    agg::rendering_buffer targetRows(target.bits, unsigned(target.width), unsigned(target.height),
                                     int(target.stride));
    agg::rendering_buffer pictureRows(picture.bits, unsigned(picture.width),
                                      unsigned(picture.height), int(picture.stride));
    PixelFormat targetPixels(targetRows), picturePixels(pictureRows);
    agg::renderer_base<PixelFormat> renderer(targetPixels);
    const bool nearest = interpolation == 1;
    if (mapping.projective) {
        BoundedTransform<agg::trans_perspective> bounded{&mapping.perspective};
        // A projective mapping is not linear along a row, so each pixel's position is transformed
        // separately.
        agg::span_interpolator_trans<BoundedTransform<agg::trans_perspective>> interpolator(
            bounded);
        FillWithReplicate(replicate, destination, nearest, interpolator, picturePixels, renderer,
                          target.width, target.height);
    } else {
        BoundedTransform<agg::trans_bilinear> bounded{&mapping.bilinear};
        // For a fixed y the bilinear mapping is linear in x, so transforming the ends of a span
        // and interpolating between them is sufficient.
        agg::span_interpolator_linear<BoundedTransform<agg::trans_bilinear>> interpolator(bounded);
        FillWithReplicate(replicate, destination, nearest, interpolator, picturePixels, renderer,
                          target.width, target.height);
    }
    return true;
}

// Draws mappings 2 and 3 on the processor. There is no outline here: each target row gets a table
// of source positions and is handed to the remap call as a picture one row high. The tables and
// the work buffer are reused from row to row.
bool CPerspectiveEffect::RemapRows(int kind, int interpolation, Quad& destination,
                                   const Quad& source, const Surface& target,
                                   const Surface& picture) {
    Mapping mapping;
    if (!mapping.Make(kind == 3, destination, source))
        return false;
    const int Wt = target.width;
    // At least one element, so that the tables have valid memory even for an empty width.
    std::vector<float> xs(std::size_t(std::max(Wt, 1))), ys(xs.size());
    std::int32_t bytes = 0;
    if (qc::ipp::RemapGetBufferSize({Wt, 1}, &bytes) != qc::ipp::kStsNoErr || bytes < 0)
        return false;
    // One byte more than asked for, so the buffer has an address even when the required size is 0.
    std::vector<std::uint8_t> buffer(std::size_t(bytes) + 1);
    // The source region: from the buffer's first pixel, Wt - 1 wide and H - 1 high.
    const qc::ipp::Rect region{0, 0, std::max(0, Wt - 1), std::max(0, picture.height - 1)};
    for (int r = 0; r < target.height; ++r) {
        for (int x = 0; x < Wt; ++x) {
            // Whole pixel coordinates are mapped, without a half-pixel offset.
            double X = x, Y = r;
            mapping.Apply(&X, &Y);
            xs[std::size_t(x)] = float(X);
            ys[std::size_t(x)] = float(Y);
        }
        qc::ipp::Remap_C4(picture.bits, {std::min(Wt, picture.width), picture.height},
                          std::int32_t(picture.stride), region, xs.data(),
                          std::int32_t(xs.size() * 4), ys.data(), std::int32_t(ys.size() * 4),
                          target.bits + std::ptrdiff_t(r) * target.stride,
                          std::int32_t(target.stride), {Wt, 1}, interpolation, buffer.data());
    }
    return true;
}

// ---- the points mode on the device -------------------------------------------------------------

void CPerspectiveEffect::GetQuadBounds(const Quad& quad, CPointD* minimum, CPointD* maximum) {
    *minimum = *maximum = quad[0];
    // The first corner seeds both results, so no artificial starting limits are needed.
    for (const CPointD& p : quad) {
        minimum->x = std::min(minimum->x, p.x), minimum->y = std::min(minimum->y, p.y);
        maximum->x = std::max(maximum->x, p.x), maximum->y = std::max(maximum->y, p.y);
    }
}

namespace {

// Where the lines through a-b and c-d meet, when they do inside the bounds.
bool MeetInside(const CPointD& a, const CPointD& b, const CPointD& c, const CPointD& d,
                const CPointD& low, const CPointD& high, CPointD* at) {
    const double ux = b.x - a.x, uy = b.y - a.y, vx = d.x - c.x, vy = d.y - c.y;
    // The cross product of the two directions is near zero for parallel lines, which have no
    // single meeting point and would make the division below blow up.
    const double cross = ux * vy - uy * vx;
    if (std::fabs(cross) < 1e-30)
        return false;
    // For a-b from (0,0) to (1,1) and c-d from (1,0) to (0,1), cross is 2 and t is 1 / 2, so the
    // lines meet at (0.5, 0.5).
    const double t = ((c.x - a.x) * vy - (c.y - a.y) * vx) / cross;
    *at = {a.x + t * ux, a.y + t * uy};
    return at->x >= low.x && at->x <= high.x && at->y >= low.y && at->y <= high.y;
}

// The six vertices (clip position, texture coordinates) of the two triangles that cover the
// normalised quad, also when two of its edges cross.
std::array<float, 30> QuadTriangles(const CPerspectiveEffect::Quad& a) {
    CPointD low, high, j;
    CPerspectiveEffect::GetQuadBounds(a, &low, &high);
    std::array<CPointD, 6> v;
    // When an opposite pair of edges crosses, the quad is a bow tie. Splitting it at the crossing
    // gives two triangles that meet there, where the usual diagonal split would cover the wrong
    // area.
    if (MeetInside(a[0], a[1], a[2], a[3], low, high, &j))
        v = {j, a[3], a[0], j, a[2], a[1]};
    else if (MeetInside(a[0], a[3], a[1], a[2], low, high, &j))
        v = {a[1], a[0], j, j, a[2], a[3]};
    else
        v = {a[0], a[1], a[2], a[0], a[2], a[3]};
    static constexpr float kTex[3][2] = {{0, 0}, {1, 0}, {1, 1}};
    std::array<float, 30> out{};
    for (std::size_t i = 0; i < 6; ++i) {
        float* f = out.data() + i * 5;
        // Normalised 0 to 1 becomes the clip range -1 to 1: 0.25 gives -0.5.
        f[0] = float(2 * v[i].x - 1);
        f[1] = float(2 * v[i].y - 1);
        f[2] = 0;
        // Both triangles get the same three texture coordinates, whatever the position of their
        // vertices.
        f[3] = kTex[i % 3][0];
        f[4] = kTex[i % 3][1];
    }
    return out;
}

// The device's quad of two triangles over the whole target, as it draws passes.
constexpr float kDeviceQuad[20] = {-1, 1, 0, 0, 1, -1, -1, 0, 0, 0, 1, 1, 0, 1, 1, 1, -1, 0, 1, 0};

// A vertex has five floats, 20 bytes: three for the position at offset 0 and two for the texture
// coordinates at byte 12. The offsets refer to the buffer bound to GL_ARRAY_BUFFER at the time of
// the call, so that must be bound first.
void SetVertexLayout() {
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<void*>(0));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
}

} // namespace

// Draws the six prepared vertices in place of the pass's usual quad. It borrows the job's vertex
// buffer, so the buffer's content, the vertex layout and the texture wrapping are put back before
// it returns 0.
std::int32_t CPerspectiveEffect::DrawQuadOnGLThread(qc::opengl::QueueItem* job, int replicate,
                                                    const float* vertices) {
    if (replicate == 1) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_MIRRORED_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT);
    }
    if (job && job->shaderEntry)
        glUseProgram(job->shaderEntry->program);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    // Clears to transparent, since the triangles may leave parts of the target uncovered.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    const GLuint buffer = job && job->vertexBuffer >= 0 ? GLuint(job->vertexBuffer) : 0;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, 30 * sizeof(float), vertices, GL_STREAM_DRAW);
    SetVertexLayout();
    glDrawArrays(GL_TRIANGLES, 0, 6);
    // The device's own quad goes back into the shared buffer, or the next ordinary pass would draw
    // the six vertices' data.
    glBufferData(GL_ARRAY_BUFFER, sizeof kDeviceQuad, kDeviceQuad, GL_STATIC_DRAW);
    SetVertexLayout();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glPopAttrib();
    // Done after glPopAttrib, which restores the wrap modes saved with the texture state and would
    // bring the mirrored repeat back.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return 0;
}

// Draws the points mode with a shader. The mapping is built in normalised coordinates and passed
// as a table of ten floats: nine coefficients and a flag. Mappings 0 and 1 replace the pass's
// geometry with the destination quad, while 2 and 3 cover the whole target. Returns 0 when own
// holds the result; other values tell the caller to use the processor.
std::int32_t CPerspectiveEffect::DrawPointsOnDevice(int kind, int interpolation, int replicate,
                                                    const Quad& destination, CBufferedImage& source,
                                                    CBufferedImage& own, std::int32_t Wt,
                                                    std::int32_t Ht, float opacity) {
    const double W = source.Width(), H = source.Height();
    // Guards the division for an empty source.
    const double kx = W > 0 ? 1 / W : 1, ky = H > 0 ? 1 / H : 1;
    Quad to;
    // Scaled to the source size with y pointing up: in a 200 x 100 picture the corner (50, 25)
    // becomes (0.25, 0.75).
    for (int i = 0; i < kCorners; ++i)
        to[std::size_t(i)] = {destination[std::size_t(i)].x * kx,
                              (H - destination[std::size_t(i)].y) * ky};
    const Quad from{{{0, 1}, {1, 1}, {1, 0}, {0, 0}}};
    const bool perspective = kind == 1 || kind == 3;
    Mapping mapping;
    if (!mapping.Make(perspective, to, from)) {
        // A quad without a mapping yields an empty picture and counts as drawn, so the caller does
        // not try the processor as well.
        if (!own.Create(Wt, Ht, 32, true))
            own.Release();
        own.SetOpaque(false);
        return 0;
    }
    std::vector<float> table(10, 0.0f);
    if (perspective) {
        const agg::trans_perspective& m = mapping.perspective;
        // The denominator's coefficients come first, then those of x and of y; this order differs
        // from the bilinear table below.
        const double p[9] = {m.w0, m.w1, m.w2, m.sx, m.shx, m.tx, m.shy, m.sy, m.ty};
        for (int i = 0; i < 9; ++i)
            table[std::size_t(i)] = float(p[i]);
    } else {
        // x' = ax x + bx y + cx + dx x y, and the same for y'.
        auto at = [&](double x, double y) {
            mapping.Apply(&x, &y);
            return CPointD{x, y};
        };
        // Four samples determine the bilinear coefficients. With x values of 0 at (0,0), 1 at
        // (1,0), 0.2 at (0,1) and 1 at (1,1), they are 1, 0.2, 0 and an xy term of 1 - 1 - 0.2 + 0
        // = -0.2.
        const CPointD c = at(0, 0), a = at(1, 0), b = at(0, 1), d = at(1, 1);
        const double p[9] = {a.x - c.x,
                             b.x - c.x,
                             c.x,
                             a.y - c.y,
                             b.y - c.y,
                             c.y,
                             d.x - a.x - b.x + c.x,
                             d.y - a.y - b.y + c.y,
                             0};
        for (int i = 0; i < 9; ++i)
            table[std::size_t(i)] = float(p[i]);
    }
    std::array<float, 30> vertices{};
    const bool drawQuad = kind == 0 || kind == 1;
    if (drawQuad) {
        vertices = QuadTriangles(to);
        // Slot 9 stays 0 without replication and also for mappings 2 and 3.
        table[9] = replicate != 0 ? 1.0f : 0.0f;
    }
    qc::effects::ShaderPass pass =
        qc::effects::EffectPass(*this, 1101, "GL_SHADER_PERSP_BIND", &m_BindText);
    // Pixel centres normalised by the target's size, as the processor samples them.
    pass.vectors = {{"v3SizeS", float(Wt), float(Ht), opacity},
                    {"v3SizeSp1", 0, 0, perspective ? 0.f : 1.f}};
    // The pass refers to the local table, which therefore has to live until RunShaderPass returns.
    pass.table = &table;
    pass.tableRows = 1;
    pass.linearFilter = interpolation != 1;
    // The callback holds vertices by reference, so it must have run by the time RunShaderPass
    // returns.
    if (drawQuad)
        pass.callback = [replicate, &vertices](qc::opengl::QueueItem* job,
                                               qc::opengl::openglFrameBuffer*) {
            return DrawQuadOnGLThread(job, replicate, vertices.data());
        };
    const std::int32_t r = qc::effects::RunShaderPass(pass, source, own, Wt, Ht);
    // Areas outside the quad may be transparent, so the result is not marked opaque.
    if (r == 0)
        own.SetOpaque(false);
    return r;
}

// ---- rendering ---------------------------------------------------------------------------------

void CPerspectiveEffect::DrawAngles(CBufferedImage& source, double angle, bool horizontal,
                                    std::int32_t interpolation, std::int32_t antialiasing) {
    // Shared by reference with the device lambda below: nine coefficients of the inverse mapping
    // and, in slot 9, the switch for drawing without antialiasing.
    std::vector<float> table(10, 0.0f);
    const auto gl = [&](CBufferedImage& target, std::int32_t Wt, std::int32_t Ht) -> std::int32_t {
        double m[3][3];
        const int answer = GetAngleTransform(m, Wt, Ht, angle, horizontal);
        if (answer < 0) {
            QC_LOG_ERROR("Perspective effect opengl version fail with matrix calc");
            // A failed calculation is reported like a missing device.
            return qc::effects::kNoRunningDevice;
        }
        if (answer == 0) {
            // The output-to-source mapping: the inverse of the coefficients.
            const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                               m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
            // A singular matrix has no inverse; the coefficients then stay zero.
            if (det != 0 && std::isfinite(det)) {
                // The adjugate divided by the determinant, row by row. GetAngleTransform maps
                // source to output, but the shader starts from an output pixel and needs its
                // source position.
                const double inv[9] = {(m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det,
                                       (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det,
                                       (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det,
                                       (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det,
                                       (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det,
                                       (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det,
                                       (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det,
                                       (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det,
                                       (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det};
                for (int i = 0; i < 9; ++i)
                    table[std::size_t(i)] = float(inv[i]);
            }
        }
        table[9] = antialiasing == 0 ? 1.0f : 0.0f;
        // Answer 1 means there is no visible turn, so the picture is copied and no table is
        // attached.
        qc::effects::ShaderPass pass =
            answer == 1
                ? qc::effects::EffectPass(*this, 1055, "GL_SHADER_PASSTHROUGH", &m_CopyText)
                : qc::effects::EffectPass(*this, 1054, "GL_SHADER_PERSP_TURN", &m_ShaderText);
        pass.vectors = {{"v3SizeS", float(Wt), float(Ht), pass.alpha},
                        {"v3SizeSp1", float(Wt + 1), float(Ht + 1), horizontal ? 1.f : 0.f}};
        if (answer == 0) {
            pass.table = &table;
            pass.tableRows = 1;
        }
        pass.linearFilter = interpolation != 1;
        return qc::effects::RunShaderPass(pass, source, target, Wt, Ht);
    };
    (void)qc::effects::DrawAdjustment(
        *this, source,
        {.className = "CPerspectiveEffect",
         .glName = "perspective effect",
         .cpu =
             [&](const int*, qc::pixel::EffectKernelParams& kernel) {
                 // Opacity from 0 to 1 becomes 0 to 255, rounded: 0.5 gives 127.5 + 0.5 = 128.
                 const std::int32_t a = std::int32_t(255 * kernel.opacity + 0.5);
                 (void)source.PerspectiveTo(GetBufferedImage(), angle, horizontal ? 1 : 0,
                                            interpolation, antialiasing, a,
                                            qc::objectbase::ObjectStripeOptions());
             },
         .gl = gl,
         .clearTarget = true,
         .sameSize = true,
         .opaque = angle == 0.0 && source.IsOpaque() ? 1 : 0});
}

// Evaluates the parameters and draws into the effect's own picture. The angle modes are left to
// DrawAngles. In the points mode the order matters: collect the corners, record them for
// IsAnimatedAt, try the device, and fall back to the processor if that gives no result.
void CPerspectiveEffect::DrawAdjustments(CBufferedImage& source) {
    CBufferedImage& own = GetBufferedImage();
    const PreparedPicture& result = Result();
    const std::int32_t Wt = result.Width >> 12, Ht = result.Height >> 12;
    const PerspValues v = EvaluateDeclared<PerspValues>(kPersp, CurrentFrame());
    const double angle = v.angle;
    const int mode = v.mode;
    const bool angles = mode <= 100, horizontal = mode == 0;
    const std::int32_t interpolation = v.interpolation;
    const std::int32_t antialiasing = v.antialiasing;
    const int kind = v.kind;
    const int replicate = v.replicate;
    // An empty target or an angle that is not finite releases the effect's picture instead of
    // drawing.
    if (Wt <= 0 || Ht <= 0 || (angles && !std::isfinite(angle))) {
        own.Release();
        return;
    }
    auto& kernel = KernelContext();
    if (angles) {
        DrawAngles(source, angle, horizontal, interpolation, antialiasing);
        return;
    }
    // Used twice: before drawing, and again after a device attempt that may have changed or
    // released the picture.
    auto allocate = [&] {
        if (own.CreateIfNeeded(Wt, Ht, 32, true))
            return true;
        QC_LOG_ERROR("CPerspectiveEffect Image allocation fail");
        return false;
    };
    if (!allocate())
        return;
    own.SetOpaque(false);
    // Points mode: the picture rectangle and the corners bound to tracking points.
    const PreparedPicture& incoming = IncomingPicture();
    const double W = source.Width(), H = source.Height();
    const double x0 = incoming.X >> 12, y0 = incoming.Y >> 12;
    const Quad rectangle{{{x0, y0}, {x0 + W, y0}, {x0 + W, y0 + H}, {x0, y0 + H}}};
    // Starts as the full rectangle, so corners without a binding stay at the picture's own
    // corners.
    Quad destination = rectangle;
    Quad picture = rectangle;
    // With no bound corner there is nothing to distort. The unshifted quads are still recorded, in
    // the form IsAnimatedAt rebuilds for this case.
    if (GetBoundCorners(destination) == 0) {
        own.Release();
        StoreRenderedCorners(destination, rectangle, incoming.X, incoming.Y, W, H);
        return;
    }
    for (int i = 0; i < kCorners; ++i) {
        // From absolute positions to positions within the picture: with the picture at (10, 20), a
        // point at (60, 45) becomes (50, 25).
        destination[std::size_t(i)] = {destination[std::size_t(i)].x - x0,
                                       destination[std::size_t(i)].y - y0};
        picture[std::size_t(i)] = {picture[std::size_t(i)].x - x0, picture[std::size_t(i)].y - y0};
    }
    // Recorded before the drawing, because Mapping may move the destination corners slightly while
    // repairing them.
    StoreRenderedCorners(destination, picture, incoming.X, incoming.Y, W, H);
    if (qc::effects::DrawsOnGL(*this)) {
        const std::int32_t r = DrawPointsOnDevice(kind, interpolation, replicate, destination,
                                                  source, own, Wt, Ht, float(kernel.opacity));
        if (r == 0)
            return;
        // A device that is not running is an expected reason to fall back and is not logged; other
        // codes are.
        if (r != qc::effects::kNoRunningDevice)
            QC_LOG_ERROR("perspective effect opengl version fail: %i", r);
        if (!allocate())
            return;
    }
    // Without pixel memory on both sides the processor cannot draw.
    if (!source.GetBits() || !own.GetBits())
        return;
    // Both buffers are addressed from their lowest row: the destination corners' rows flip, and
    // the source quad is the rectangle in buffer row order.
    if (own.Stride() < 0)
        for (CPointD& p : destination)
            p.y = Ht - p.y;
    // The corner order stays the same in both cases, just the rows are exchanged, so each
    // destination corner still pairs with its own source corner.
    const Quad from = source.Stride() < 0 ? Quad{{{0, H}, {W, H}, {W, 0}, {0, 0}}}
                                          : Quad{{{0, 0}, {W, 0}, {W, H}, {0, H}}};
    auto surface = [](CBufferedImage& image) {
        Surface s;
        s.width = image.Width();
        s.height = image.Height();
        const std::ptrdiff_t stride = image.Stride();
        s.stride = stride < 0 ? -stride : stride;
        // With a stride of -800 and 100 rows, the first byte in memory lies 79200 bytes before
        // GetBits, and the rows are then walked with a stride of 800.
        s.bits = stride < 0 ? image.GetBits() + stride * (s.height - 1) : image.GetBits();
        return s;
    };
    const Surface target = surface(own), input = surface(source);
    // Mappings 0 and 1 take the replicate mode and fill the quad; the others go through the remap
    // tables.
    if (kind == 0 || kind == 1)
        (void)RenderMappedQuad(kind, interpolation, replicate, destination, from, target, input);
    else
        (void)RemapRows(kind, interpolation, destination, from, target, input);
}
