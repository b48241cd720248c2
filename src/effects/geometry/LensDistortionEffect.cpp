/*
 * Applies radial lens distortion to the parent's picture on the CPU and lets the user place its
 * centre on the canvas or from a menu. The kLens table declares the parameters and ties them to
 * LensValues, which CameraAt and RowsHidden evaluate. When drawing, CameraAt turns the current
 * frame's values into pixel units and DrawAdjustments feeds them to the undistortion. A handle
 * drag shares its start values through two members, so BeginHandleDrag has to run before
 * DragHandleTo. ShowCenter governs both the painting of the handle and its hit test.
 */
#include "effects/geometry/LensDistortionEffect.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/objectkinds/ObjectKinds.h"
#include "effects/base/AdjustmentDraw.h"
#include "effects/base/CanvasMarkers.h"
#include "effects/base/EffectRows.h"
#include "effects/geometry/GeometryDraw.h"
#include "model/entities/EntityServices.h"
#include "model/objectbase/KeyPointOps.h"
#include "model/objectbase/ModelInterfaces.h"
#include "model/objectbase/SharedEffectHelpers.h"
#include "model/params/GridItem.h"
#include "model/params/GridItemHelpers.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "pixel/core/ImageView.h"
#include "pixel/image/BufferedImage.h"
#include "platform/ipp/IppImage.h"
#include "platform/ipp/IppUndistort.h"
#include "platform/win/Log.h"

namespace {

using namespace qc::params;

// The values as stored, before scaling. The focus fields count 10000 as the full length and k1 and
// k2 are in hundredths, both scaled in CameraAt; the centre is already in percent. The defaults
// repeat those of the rows in kLens.
struct LensValues {
    int mode = 1;
    double focus = 10000, focusX = 10000, focusY = 10000, k1 = 0, k2 = 0;
    double centerX = 50, centerY = 50;
};
// Value 0 takes one focus as a share of the diagonal, value 1 takes a separate focus for width and
// height.
constexpr ParamChoice kModes[] = {ChoiceKey("LensDistortionEffect.Mode1", 0),
                                  ChoiceKey("LensDistortionEffect.Mode2", 1)};
// A key-framed value in hundredths.
constexpr ParamDeclaration Hundredths(const char* key, const char* textKey, const char* caption,
                                      std::int32_t value, std::int32_t lo, std::int32_t hi,
                                      const char* unit) {
    // The stored integer is 100 times the quantity meant: a focus of 10000 is 100 %, and a
    // coefficient range of -1000 to 1000 stands for -10 to 10. Code that reads these rows has to
    // undo the scale itself.
    return Keyed(key, value)
        .Range(lo, hi)
        .TextKey(textKey, caption)
        .Divider(100)
        .Unit(unit)
        .Edit(7);
}
// clang-format off
constexpr ParamDeclaration kLens[] = {
    Category("LensDistortionionSettings")
        .TextKey("LensDistortionEffect.Settings", "Lens distortion effect settings").Expanded(),
    Choice("FocusMode", 1).TextKey("LensDistortionEffect.FocusMode", "Correction mode")
        .Choices(kModes).Into<&LensValues::mode>(),
    Hundredths("Focus", "Common.Focus", "Focus", 10000, 1, 100000, "%")
        .Into<&LensValues::focus>(),
    Hundredths("FocusX", "Common.FocusX", "X axis focus", 10000, 1, 100000, "%")
        .Into<&LensValues::focusX>(),
    Hundredths("FocusY", "Common.FocusY", "Y axis focus", 10000, 1, 100000, "%")
        .Into<&LensValues::focusY>(),
    Hundredths("Distortion1", "Distortion.Distortion1", "Distortion k1", 0, -1000, 1000, nullptr)
        .Into<&LensValues::k1>(),
    Hundredths("Distortion2", "Distortion.Distortion2", "Distortion k2", 0, -1000, 1000, nullptr)
        .Into<&LensValues::k2>(),
    qc::effects::RelativeCentre("CenterX", 26517, "Center X").Level(0)
        .Into<&LensValues::centerX>(),
    qc::effects::RelativeCentre("CenterY", 26518, "Center Y").Level(0)
        .Into<&LensValues::centerY>(),
    Button("ShowCenter", 1).Texts(20304, "Show center").Checked(1),
};
// clang-format on
constexpr const ParamDeclaration& kFocusMode = RowOf(kLens, "FocusMode");
constexpr const ParamDeclaration& kCenterX = RowOf(kLens, "CenterX");
constexpr const ParamDeclaration& kCenterY = RowOf(kLens, "CenterY");
constexpr const ParamDeclaration& kShowCenter = RowOf(kLens, "ShowCenter");

} // namespace

const ObjectClass CLensDistortionEffect::kClass{.id = 1312,
                                                .name = "CLensDistortionEffect",
                                                .kind = {.flags = 0x40A,
                                                         .command = 35252,
                                                         .name = "LensDistortion",
                                                         .icon = 63,
                                                         .color1 = 0x8C9786,
                                                         .order = 88},
                                                .placement = EffectPlacement::Whole};

CLensDistortionEffect::CLensDistortionEffect() : CEffectMember(true) {
    InitClass(kClass);
    SetCanvasHandles(true);
    DeclareEffect(kLens);
}

// Converts the settings at frame t into the units of the undistortion. The coefficients change
// sign as well as scale: a stored k1 of 250 arrives as -2.5, so positive settings reach the
// library as negative ones.
bool CLensDistortionEffect::CameraAt(int t, int W, int H, double x0, double y0,
                                     Camera* camera) const {
    const CRectD r = GetRectF();
    const double z = GetZoom();
    const LensValues v = EvaluateDeclared<LensValues>(kLens, t);
    // The centre is found in the effect's rectangle, scaled by the zoom and moved into the input's
    // own pixels by way of 1/4096 units. For a rectangle from 0 to 640, zoom 0.5, centre 50 and x0
    // = 40960, that is 160 - 10 = 150. The vertical centre starts from the rectangle's bottom, so
    // 25 percent in a height of 480 at zoom 1 and y0 = 0 gives 360.
    const double cx = ((r.left + v.centerX * (r.right - r.left) / 100) * z * 4096 - x0) / 4096;
    // Rows count from the picture's bottom, the order the buffers are processed in.
    const double cy = ((r.bottom - v.centerY * (r.bottom - r.top) / 100) * z * 4096 - y0) / 4096;
    // A focus of 0 (from a file; the range starts at 1) is the default focus.
    auto focus = [](double f) { return f == 0 ? 10000.0 : f; };
    double fx = 0, fy = 0;
    // Focus values of 10000 give fx = W and fy = H, so the two differ for a picture that is not
    // square.
    if (v.mode == 1) {
        fx = focus(v.focusX) * W / 10000;
        fy = focus(v.focusY) * H / 10000;
    } else {
        // One length for both axes: a 640 x 480 input has a diagonal of 800, so a focus of 5000
        // gives 400. The squares are taken in 64 bits because a side of 46341 pixels already
        // exceeds a 32-bit int when squared.
        fx = fy =
            focus(v.focus) * std::sqrt(double(std::int64_t(W) * W + std::int64_t(H) * H)) / 10000;
    }
    *camera = {float(fx), float(fy), float(cx), float(cy), float(-v.k1 / 100), float(-v.k2 / 100)};
    // Checked after the narrowing to float, so a double too large for a float is caught as well.
    // The camera has been written by then, and the caller must ignore it on false.
    for (float c : {camera->fx, camera->fy, camera->cx, camera->cy, camera->k1, camera->k2})
        if (!std::isfinite(c))
            return false;
    return true;
}

void CLensDistortionEffect::DrawAdjustments(CBufferedImage& source) {
    const PreparedPicture& result = Result();
    // Captures the source and the result by reference, so the callback must not be kept beyond
    // this call.
    const auto undistort = [&](const int*, qc::pixel::EffectKernelParams&) {
        CBufferedImage& own = GetBufferedImage();
        // The source's size is used for the own image too, which holds because the draw is asked
        // for a target of the same size.
        const int W = source.Width(), H = source.Height();
        Camera camera;
        std::uint8_t* to = own.GetBits();
        const std::uint8_t* from = source.GetBits();
        if (!CameraAt(CurrentFrame(), W, H, result.X, result.Y, &camera))
            return false;
        std::int32_t fromStep = source.Stride(), toStep = own.Stride();
        // From here on row 0 is the picture's lowest row, matching the centre that CameraAt counts
        // from the bottom. Each pointer is valid only together with its step: row y starts at
        // toLow + y * toStep.
        const std::uint8_t* fromLow = qc::pixel::GetLowestRow(from, H, fromStep);
        std::uint8_t* toLow = qc::pixel::GetLowestRow(to, H, toStep);
        std::int32_t bytes = 0;
        std::vector<std::uint8_t> packed, work;
        try {
            // A failed size query is thrown as bad_alloc so that it shares the log line and the
            // false result with a real shortage of memory.
            if (qc::ipp::UndistortGetSize({W, H}, &bytes) != qc::ipp::kStsNoErr)
                throw std::bad_alloc();
            // Rows without padding, W * 3 bytes each: 5760 for a width of 1920. The product is
            // formed in size_t so that a large picture does not overflow an int.
            packed.resize(size_t(W) * 3 * size_t(H));
            work.resize(size_t(bytes));
        } catch (const std::bad_alloc&) {
            QC_LOG_ERROR("CLensDistortionEffect Image allocation fail");
            return false;
        }
        // The colours as three-byte pixels in the own image's rows, undistorted into a packed
        // buffer and back; the alpha bytes become 255.
        qc::ipp::CopyAC4C3(fromLow, fromStep, toLow, toStep, {W, H});
        // Reads the three-byte rows from the own image and writes to the separate buffer, so the
        // source is left unchanged. The two sides have different steps, toStep and W * 3, and the
        // work buffer must have the size queried above for the same W and H.
        if (qc::ipp::UndistortRadial_C3(toLow, toStep, packed.data(), W * 3, {W, H}, camera.fx,
                                        camera.fy, camera.cx, camera.cy, camera.k1, camera.k2,
                                        work.data()) != qc::ipp::kStsNoErr)
            return false;
        qc::ipp::CopyC3AC4(packed.data(), W * 3, toLow, toStep, {W, H});
        // An AC4 copy in IPP leaves the fourth byte alone, and here that byte may still hold
        // colour from the three-byte rows: byte 7, the alpha of pixel 1, was the second colour
        // byte of pixel 2. Hence every alpha byte is written.
        for (int y = 0; y < H; ++y) {
            std::uint8_t* row = toLow + std::intptr_t(y) * toStep;
            for (int x = 0; x < W; ++x)
                row[x * 4 + 3] = 255;
        }
        return true;
    };
    (void)qc::effects::DrawAdjustment(*this, source,
                                      {.className = "CLensDistortionEffect",
                                       .cpuOrNothing = undistort,
                                       .clearTarget = true,
                                       .sameSize = true,
                                       .opaque = 0});
}

// ---- grid ---------------------------------------------------------------------------------------

std::map<std::string, bool> CLensDistortionEffect::RowsHidden() const {
    // Mode 1 hides Focus and shows the two axis rows; mode 0 does the reverse. The mode is read at
    // frame 0.
    const bool perAxis = EvaluateDeclared<LensValues>(kLens, 0).mode == 1;
    return {{"Focus", perAxis}, {"FocusX", !perAxis}, {"FocusY", !perAxis}};
}

void CLensDistortionEffect::FillPropertyGrid(const GridRefreshContext& context) {
    CAdjustmentsEffect::FillPropertyGrid(context);
    // Runs after the base class has filled the grid, since hiding works on the grid items; a
    // parameter without one is passed over.
    for (const auto& [key, hidden] : RowsHidden())
        if (CBaseParameter* p = FindParameter(key); p && p->GetGridItem())
            p->GetGridItem()->SetHidden(hidden);
    // The button ids 1003 and 1004 are the ones OnInplaceButton and ApplyCentrePosition compare
    // against, so they must change together.
    if (CBaseParameter* x = Declared(kCenterX); x && x->GetGridItem())
        AddParamInplaceButton(x, 1003, 20302, 116);
    if (CBaseParameter* y = Declared(kCenterY); y && y->GetGridItem())
        AddParamInplaceButton(y, 1004, 20303, 116);
}

bool CLensDistortionEffect::OnPropertyChanged(CBaseParameter* item) {
    const bool result = CAdjustmentsEffect::OnPropertyChanged(item);
    if (!item)
        return result;
    // A change of mode switches the visible focus rows on the existing grid items, without filling
    // the grid again.
    if (item == Declared(kFocusMode)) {
        for (const auto& [key, hidden] : RowsHidden())
            if (CBaseParameter* p = FindParameter(key); p && p->GetGridItem())
                p->GetGridItem()->SetHidden(hidden);
    } else if (item == Declared(kShowCenter)) {
        // The row is a button, so its checked state is flipped here; CentreShown reads that state.
        item->SetChecked(item->GetChecked() ? 0 : 1);
    }
    return result;
}

bool CLensDistortionEffect::OnInplaceButton(CBaseParameter*, int buttonId) {
    // Other buttons are reported as not handled, before any menu opens.
    if (buttonId != 1003 && buttonId != 1004)
        return false;
    // Left, centre, right (or top, centre, bottom) as commands 1 to 3.
    const int first = buttonId == 1003 ? 26275 : 26279;
    std::vector<MenuItem> items;
    // The three captions have consecutive string ids: 26275 to 26277 for the horizontal menu,
    // 26279 to 26281 for the vertical one.
    for (int i = 0; i < 3; ++i)
        items.push_back({i + 1, LoadStringById(first + i)});
    const int chosen = ChooseMenuItemAtMouse(items);
    // Commands 1 to 3 become choices 0 to 2. A result of 0 becomes -1, which ApplyCentrePosition
    // treats like the first item.
    ApplyCentrePosition(buttonId, chosen - 1);
    return true;
}

// Takes nearly the same steps as SetDoubleAtCursor, but writes the value without rounding and
// passes 0 instead of -1 to SyncSameTypeParameters, so the two are not interchangeable.
void CLensDistortionEffect::ApplyCentrePosition(int buttonId, int choice) {
    auto* p = dynamic_cast<CParameterComplexDouble*>(buttonId == 1003   ? Declared(kCenterX)
                                                     : buttonId == 1004 ? Declared(kCenterY)
                                                                        : nullptr);
    if (!p)
        return;
    const double v = choice == 1 ? 50.0 : choice == 2 ? 100.0 : 0.0;
    // Each key gets the new value as its drag origin, in line with the call below that passes a
    // distance of 0 and v as the start.
    for (auto& key : p->GetPoints())
        key->m_DragOrigin = v;
    const int t = qc::effects::geometry::CursorFrame(*this);
    const int n = GetDuration();
    const int last = n < 2 ? 1 : n - 1;
    // The key point is added before the value is set, and without a key editor the value is set
    // directly.
    if (IKeyPointOps* ops = GetKeyPointOps()) {
        bool needed = false;
        ops->NeedsKeyPointAtTime(t, last, p, &needed);
        if (needed)
            ops->AddKeyPointIfMissing(t, last, p, v);
    }
    SetKeyValueAtTimeDouble(t, last, p, v, 0, v);
    p->RecalcCurves();
    p->UpdateGridItem();
    if (IObjectsContainer* container = GetContainer())
        container->OnParametersChanged(this, {p});
    SyncSameTypeParameters(p, 0);
    InvalidateCache();
}

// ---- centre handle ------------------------------------------------------------------------------

bool CLensDistortionEffect::CentreShown() const {
    const CBaseParameter* show = Declared(kShowCenter);
    // Also proves that both centre parameters exist, which is why callers pass them on to
    // RelativeCentre without a check of their own.
    return show && show->GetChecked() && Declared(kCenterX) && Declared(kCenterY);
}

int CLensDistortionEffect::GetHandleHitCode(CPointD point, const CRectD& objectRect) {
    // A hidden centre cannot be grabbed: -1 here ends up as 0 in GetHitCodeInRect.
    if (!CentreShown())
        return -1;
    const CPointD c = qc::effects::geometry::RelativeCentre(
        *this, Declared(kCenterX), Declared(kCenterY), objectRect,
        qc::effects::geometry::CursorFrame(*this));
    return qc::effects::geometry::CentreHitCode(*this, point, c);
}

int CLensDistortionEffect::GetHitCodeInRect(POINT point, const RECT& rect,
                                            const IDiagramEditor* /*editor*/) const {
    // The cast is needed because GetHandleHitCode is not const; the override in this class changes
    // no member.
    return qc::effects::geometry::GetEffectHitCode(const_cast<CLensDistortionEffect&>(*this), point,
                                                   rect);
}

void CLensDistortionEffect::BeginHandleDrag(int hitCode) {
    // Cleared before the checks, so a drag that is refused does not leave the start of an earlier
    // one behind.
    m_DragStartX = m_DragStartY = 0;
    auto* x = dynamic_cast<CParameterComplexDouble*>(Declared(kCenterX));
    auto* y = dynamic_cast<CParameterComplexDouble*>(Declared(kCenterY));
    if (hitCode != 1 || !x || !y)
        return;
    const int t = qc::effects::geometry::CursorFrame(*this);
    // The start is in percent at the cursor's frame, the unit in which DragCentre takes its
    // differences.
    m_DragStartX = GetDoubleParamValueAt(x, t, GetDuration());
    m_DragStartY = GetDoubleParamValueAt(y, t, GetDuration());
    x->RememberKeyValues();
    y->RememberKeyValues();
}

void CLensDistortionEffect::DragHandleTo(int hitCode, double x, double y) {
    CBaseParameter* px = Declared(kCenterX);
    CBaseParameter* py = Declared(kCenterY);
    // The point arrives in the coordinates of the effect's rectangle; the true argument has
    // DragCentre turn it into percent.
    if (hitCode == 1 && px && py)
        qc::effects::geometry::DragCentre(*this, px, py, m_DragStartX, m_DragStartY, true, x, y);
}

void CLensDistortionEffect::PostDrawServiceInRect(void* context, const CRectD& rect) {
    auto* image = static_cast<CBufferedImage*>(context);
    // The context is cast without a type check, so callers must pass a CBufferedImage or null.
    if (!image || !IsSelected() || !CentreShown())
        return;
    const SIZE marker = GetSelectionMarkerSize();
    const CPointD c =
        qc::effects::geometry::RelativeCentre(*this, Declared(kCenterX), Declared(kCenterY), rect,
                                              qc::effects::geometry::CursorFrame(*this));
    // Halved as a double, so an odd marker stays centred: a size of 7 reaches 3.5 to each side.
    const double hx = marker.cx / 2.0, hy = marker.cy / 2.0;
    DrawMarkerOutlines(*image, {}, {{c.x - hx, c.y - hy, c.x + hx, c.y + hy}});
}
