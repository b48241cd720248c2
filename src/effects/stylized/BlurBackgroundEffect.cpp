/*
 * Draws a blurred copy of a picture behind it, over the area of its parent, and keeps the effect's
 * grid rows in step with its values. The table kParams serves the constructor, the row lookups and
 * the evaluation of BlurValues; the remaining settings reach the drawing through
 * GetBlurBackgroundSettings. DrawAdjustments takes the parent's outline from GetParentOutline,
 * sizes the effect's image to the bounding box, draws the blur and lays the frame over it. It also
 * notes the rounded size, which IsAnimatedAt compares with the parent's present size to tell
 * whether a redraw is due.
 */
#include "effects/stylized/BlurBackgroundEffect.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/objectkinds/ObjectKinds.h"
#include "model/objectbase/BlurBackgroundGrid.h"
#include "model/objectbase/ObjectRendering.h"
#include "pixel/core/AppCallbacks.h"
#include "pixel/image/BufferedImage.h"
#include "platform/win/Log.h"

using namespace qc::effects::light;

namespace {

constexpr const char* kDegree = "\xC2\xB0";

// The values 0, 1 and 2 are the ones UpdateModeVisibility compares with, so they must change
// together.
constexpr std::array kModeItems{EnumItem("None", 0, nullptr, 20329),
                                EnumItem("Linear motion", 1, nullptr, 26514),
                                EnumItem("Zoom motion", 2, nullptr, 26516)};

// The effect's own values (the blur's settings are read with the other blurred backgrounds').
struct BlurValues {
    bool parentProperties = false;
    int mode = 0;
};

// Rows wrapped in Into also fill a member of BlurValues; the plain declarations do not. The keys
// tie the table together: categories are named as parents by key, and Row looks rows up by key.
// The two distances share a caption but not a range: linear runs from 0 to 1024, zoom from -1024
// to 1024.
constexpr std::array kParams{
    Declaration(
        Category("BlurBGSettings", "Blur  background effect settings", "BlurBg.Settings", 1, true)),
    Into<&BlurValues::parentProperties>(Param{"WorkMode", ParamKind::Bool, "Use parent properties",
                                              1, 0, 0, 0, nullptr, "BlurBg.WorkMode"}),
    Into<&BlurValues::mode>(Param{"BlurMode", ParamKind::Enum, "Motion type", 0, 0, 0, 0, nullptr,
                                  nullptr, 26513, nullptr, kModeItems}),
    Declaration(
        Param{"Levels", ParamKind::Long, "Blur level", 4, 0, 100, 0, nullptr, nullptr, 26481}),
    Declaration(Param{"LinearDistance",
                      ParamKind::Long,
                      "Blur distances",
                      10,
                      0,
                      1024,
                      0,
                      nullptr,
                      nullptr,
                      26511,
                      nullptr,
                      {},
                      nullptr,
                      0,
                      false,
                      20064}),
    Declaration(Param{"LinearAngle",
                      ParamKind::Long,
                      "Blur angles",
                      0,
                      0,
                      360,
                      0,
                      kDegree,
                      nullptr,
                      26512,
                      nullptr,
                      {},
                      nullptr,
                      512}),
    Declaration(Param{"ZoomDistance",
                      ParamKind::Long,
                      "Blur distances",
                      10,
                      -1024,
                      1024,
                      0,
                      nullptr,
                      nullptr,
                      26511,
                      nullptr,
                      {},
                      nullptr,
                      1024,
                      false,
                      20064}),
    Declaration(
        Param{"BlurBgColor", ParamKind::Colour, "Color", 0, 0, 0, 0, nullptr, nullptr, 26083}),
    Declaration(Param{"BlurBgColorOpacity", ParamKind::Long, "Opacity", 1000, 0, 1000, 10, "%",
                      nullptr, 26084, "BlurBgColor"}),
    Declaration(Category("BlurBgFocus", "Focus", "Common.Focus", 0, false, "BlurBGSettings")),
    Declaration(Param{"ZoomPrOffset", ParamKind::Long, "Primary offset", 0, -500, 500, 0, "%",
                      "Common.PrimaryAxis", 0, "BlurBgFocus"}),
    Declaration(Param{"ZoomSecOffset", ParamKind::Long, "Secondary offset", 0, -500, 500, 0, "%",
                      "Common.SecondaryAxis", 0, "BlurBgFocus"}),
    Declaration(Category("BlurBgOffset", "Offset", "Common.Offset", 0, false, "BlurBGSettings")),
    Declaration(Param{"PrOffset", ParamKind::Long, "Primary offset", 0, 0, 100, 0, "%",
                      "Common.PrimaryAxis", 0, "BlurBgOffset"}),
    Declaration(Param{"SecOffset", ParamKind::Long, "Secondary offset", 0, -100, 100, 0, "%",
                      "Common.SecondaryAxis", 0, "BlurBgOffset"}),
};

// Runs at compile time, so the key must be a constant. It returns a reference into kParams, which
// lets callers keep the row's address.
consteval const qc::params::ParamDeclaration& Row(std::string_view key) {
    return RowOf(kParams, key);
}

// Accepts children that are both effects and transforms and are shown at the cursor. The flags are
// tested first, so other children are not updated; the cast is needed because the update is not a
// const method.
bool IsShownOutlineChange(const CBaseObject* child) {
    return child->HasKindFlag(kObjEffect) && child->HasKindFlag(kObjTransform) &&
           const_cast<CBaseObject*>(child)->UpdateShownAtCursor();
}

// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
// IsAnimatedAt and DrawAdjustments must round alike, or an unchanged size would look changed.
std::int32_t RoundEven(double v) {
    return std::int32_t(std::nearbyint(v));
}

} // namespace

const ObjectClass CBlurBackgroundEffect::kClass{.id = kClassBlurBackgroundEffect,
                                                .name = "CBlurBackgroundEffect",
                                                .kind = {.flags = 0x40A,
                                                         .command = 35253,
                                                         .name = "BlurBackground",
                                                         .icon = 64,
                                                         .color1 = 0x8C9786,
                                                         .order = 89}};

CBlurBackgroundEffect::CBlurBackgroundEffect() : CEffectMember(true) {
    InitClass(kClass);
    DeclareEffect(kParams);
}

bool CBlurBackgroundEffect::IsAnimatedAt(int time) const {
    auto* self = const_cast<CBlurBackgroundEffect*>(this);
    // While the parent draws the blur, being shown is enough to count as animated. The values are
    // read at the current frame, not at the time passed in.
    if (Evaluate<BlurValues>({kParams}, CurrentFrame()).parentProperties &&
        self->UpdateShownAtCursor())
        return true;
    if (CLightEffect::IsAnimatedAt(time))
        return true;
    const CBaseObject* parent = GetParentObject();
    if (!parent)
        return false;
    // Compares the parent's unturned rectangle with the last output. Before the first drawing the
    // stored size is 0 x 0, so a visible parent counts as changed. A turned parent usually does
    // too, because its output was the larger bounding box.
    const CRectD r = parent->GetScaledRect(GetZoom());
    return RoundEven(r.right - r.left) != m_LastOutputSize[0] ||
           RoundEven(r.bottom - r.top) != m_LastOutputSize[1];
}

void CBlurBackgroundEffect::UpdateModeVisibility() {
    const int m = Evaluate<BlurValues>({kParams}, CurrentFrame()).mode;
    SetRowHidden(&Row("Levels"), m != 0);
    SetRowHidden(&Row("LinearAngle"), m != 1);
    SetRowHidden(&Row("LinearDistance"), m != 1);
    // The focus category is hidden together with its two offsets, so no empty heading remains in
    // the other modes.
    for (const auto* row :
         {&Row("ZoomDistance"), &Row("BlurBgFocus"), &Row("ZoomPrOffset"), &Row("ZoomSecOffset")})
        SetRowHidden(row, m != 2);
    for (const auto* row : {&Row("BlurBgColor"), &Row("BlurBgColorOpacity"), &Row("BlurBgOffset")})
        SetRowHidden(row, false);
}

void CBlurBackgroundEffect::UpdateOffsetsReadOnly() {
    const CBaseObject* parent = GetParentObject();
    // Without a parent the offsets stay editable.
    const bool readOnly = Evaluate<BlurValues>({kParams}, CurrentFrame()).parentProperties &&
                          parent && parent->GetRotateAngle() != 0;
    SetRowReadOnly(&Row("PrOffset"), readOnly);
    SetRowReadOnly(&Row("SecOffset"), readOnly);
}

void CBlurBackgroundEffect::FillPropertyGrid(const GridRefreshContext& context) {
    // The base class fills the grid first; the locks and hidden rows are then set from the current
    // values, so a newly opened grid already matches them.
    CLightEffect::FillPropertyGrid(context);
    UpdateOffsetsReadOnly();
    UpdateModeVisibility();
}

bool CBlurBackgroundEffect::OnPropertyChanged(CBaseParameter* item) {
    const bool result = CLightEffect::OnPropertyChanged(item);
    if (Is(item, Row("WorkMode")))
        UpdateOffsetsReadOnly();
    if (Is(item, Row("BlurMode")))
        UpdateModeVisibility();
    // Reached for every row and whatever the base class returned, since the other settings also
    // change the picture.
    InvalidateFromHere();
    return result;
}

std::vector<CPointD> CBlurBackgroundEffect::GetParentOutline(double zoom, const CRectD& R) const {
    std::vector<CPointD> points;
    if (!HasActiveTransform() && !HasTransformingAncestor())
        return points;
    points = {{R.left, R.top}, {R.right, R.top}, {R.right, R.bottom}, {R.left, R.bottom}};
    // Holds the bounds after each step, so every further child works on the shape the previous one
    // left.
    CRectD current = R;
    for (const CBaseObject* child : GetChildren().GetObjects())
        if (IsShownOutlineChange(child)) {
            child->GetOutline(zoom, current, &points, 0);
            GetPolygonBounds(points, &current);
        }
    // The effect's own children come first, then the parent's rotation and later children, then
    // the ancestors. Transforms do not commute, so another order would give other corners.
    if (const CBaseObject* parent = GetParentObject())
        ApplyParentOutlineTransforms(parent, this, zoom, parent->GetScaledRect(zoom), &points);
    return points;
}

void CBlurBackgroundEffect::ApplyParentOutlineTransforms(const CBaseObject* P,
                                                         const CBaseObject* after, double zoom,
                                                         const CRectD& Q,
                                                         std::vector<CPointD>* points) {
    // Stopping here also leaves out the ancestors further up.
    if (!P->HasOutline(after, zoom, Q))
        return;
    // Turns about the centre of the parent's rectangle, which need not be the centre of the points
    // once a child has moved them.
    if (const double angle = P->GetRotateAngle(); angle != 0)
        RotatePoints(angle, (Q.left + Q.right) / 2, (Q.top + Q.bottom) / 2, points);
    bool past = false;
    for (const CBaseObject* child : P->GetChildren().GetObjects()) {
        // Skips the children up to and including after, so just those that follow it in the list
        // apply. If after is not among them, none do.
        if (!past) {
            past = child == after;
            continue;
        }
        if (IsShownOutlineChange(child))
            child->GetOutline(zoom, Q, points, 0);
    }
    if (const CBaseObject* grand = P->GetParentObject())
        grand->ApplyParentTransforms(P, zoom, grand->GetScaledRect(zoom), points, false, true);
}

void CBlurBackgroundEffect::DrawAdjustments(CBufferedImage& frame) {
    CBufferedImage& own = GetBufferedImage();
    const CBaseObject* parent = GetParentObject();
    // Nothing is drawn when the parent does the work or there is none. The result is left as it
    // was, so the incoming frame passes on.
    if (!parent || Evaluate<BlurValues>({kParams}, CurrentFrame()).parentProperties) {
        own.Release();
        return;
    }
    const double z = GetZoom();
    const CRectD R = parent->GetScaledRect(z);
    const std::vector<CPointD> outline = GetParentOutline(z, R);
    CRectD B = R;
    // Four points mean that something changes the outline; an empty list keeps the plain
    // rectangle. A turned shape does not fill its bounding box, so both images lose the opaque
    // flag. This has to happen before the flag is read for pictureHasTransparency below.
    if (outline.size() == 4) {
        GetPolygonBounds(outline, &B);
        own.SetOpaque(false);
        frame.SetOpaque(false);
    }
    const std::int32_t W = RoundEven(B.right - B.left), H = RoundEven(B.bottom - B.top);
    // Stored before the size check, so a size that failed is remembered as well.
    m_LastOutputSize[0] = W;
    m_LastOutputSize[1] = H;
    // Each side must be from 1 to 32768 pixels. On failure the effect's image is released and the
    // result is not touched.
    if (W <= 0 || H <= 0 || W > 32768 || H > 32768 || !own.CreateIfNeeded(W, H, 32, false)) {
        QC_LOG_ERROR("CBlurBackgroundEffect Image allocation fail");
        own.Release();
        return;
    }
    const PreparedPicture& in = IncomingPicture();
    const double left = in.X / 4096.0, top = in.Y / 4096.0;
    qc::pixel::BlurBackgroundParams params;
    params.source = &frame;
    // Positions carry 12 fractional bits, so dividing by 4096 gives pixels. A picture at 22 in a
    // box that starts at 10 is placed at 12.
    params.pictureX = std::int32_t(left - B.left);
    params.pictureY = std::int32_t(top - B.top);
    params.pictureWidth = std::int32_t(in.Width >> 12);
    params.pictureHeight = std::int32_t(in.Height >> 12);
    params.canvasWidth = W;
    params.canvasHeight = H;
    // Starting values, which stand wherever GetBlurBackgroundSettings does not write its own.
    params.mode = 0;
    params.distance = 20.0;
    params.angle = 0.0;
    params.overallOpacity = 255;
    params.colourOpacity = 0;
    params.colour = 0;
    params.pictureHasTransparency = frame.IsOpaque() ? 0 : 1;
    (void)GetBlurBackgroundSettings(this, this, params);
    const qc::pixel::StripeOptions* options = qc::objectbase::ObjectStripeOptions();
    CBufferedImage::DrawBlurredBackground(own, params, params.pictureHasTransparency != 0, options);
    // Must follow the background, which would otherwise cover the frame. The offsets keep their
    // fractions here, while the blur received whole pixels.
    frame.BlendExTo(own, left - B.left, top - B.top, qc::pixel::DefaultStripeOptions());
    PreparedPicture& result = Result();
    // The area comes from the unrounded box. A 64 x 36 parent turned by 30 degrees is 73.43 wide:
    // the image has 73 columns, but the area keeps the fraction.
    result.X = std::int32_t(B.left * 4096);
    result.Y = std::int32_t(B.top * 4096);
    result.Width = std::int32_t((B.right - B.left) * 4096);
    result.Height = std::int32_t((B.bottom - B.top) * 4096);
}
