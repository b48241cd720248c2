/*
 * Fills a picture with shrunken copies of itself around a movable centre. One table declares the
 * parameters, and the constructor looks up the rows that the other methods read. For each draw the
 * values of the current frame become a scale and a centre, given both to a shader pass and to a
 * processor kernel, which must agree. The canvas handle works on the same centre rows: hit test
 * first, then BeginHandleDrag to record the start, then DragHandleTo. Marker and hit test both
 * depend on the "ShowCenter" button.
 */
#include "effects/geometry/ResampleEffect.h"

#include <cmath>
#include <memory>

#include "base/objectkinds/ObjectKinds.h"
#include "base/processingmode/ProcessingMode.h"
#include "effects/base/AdjustmentDraw.h"
#include "effects/base/CanvasMarkers.h"
#include "effects/base/EffectRows.h"
#include "effects/geometry/GeometryDraw.h"
#include "model/params/EffectHelpers.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/kernels/EffectsDrawHelper.h"

namespace {

using namespace qc::params;

// Names the section in which older files keep "BegAngle" and "EndAngle". Changing a digit would
// leave those files without their times.
const FMTID kLegacySection = {
    0x0E9F18D4, 0x6A3F, 0x4BD1, {0x87, 0xFE, 0xAF, 0xF8, 0xFC, 0xE2, 0x61, 0x1B}};

// The second number of each choice is the stored value, and it goes unchanged to the shader and to
// the kernel. Renumbering would change saved projects and both drawing paths.
constexpr ParamChoice kDirections[] = {ChoiceId(26572, 0), ChoiceId(26573, 1), ChoiceId(26574, 2),
                                       ChoiceId(26575, 3)};
// The centre rows hold percent of the picture, 50 being the middle; DrawAdjustments divides by
// 100.
constexpr ParamDeclaration Centre(const char* key, int textId, const char* caption) {
    return qc::effects::PercentCentre(key, textId, caption, 100, 100).Level(0);
}
// clang-format off
constexpr ParamDeclaration kResample[] = {
    Category("ResampleSettings").Texts(26600, "Resample effect settings"),
    ProcessingMode(kProcessingAuto),
    Choice("Direction", 3).Texts(26578, "Flip mode").Choices(kDirections),
    // Older files keep the times as "BegAngle"/"EndAngle" (so named).
    Keyed("Times", 4).Range(1, 1000).Texts(26601, "Resample times").Edit(7)
        .Legacy("BegAngle", "EndAngle"),
    Keyed("XValue", 100).Range(0, 100000).TextKey("Common.XValue", "X value").Divider(100).Edit(7),
    Keyed("YValue", 100).Range(0, 100000).TextKey("Common.YValue", "Y value").Divider(100).Edit(7),
    Centre("CenterX", 26517, "Center X"),
    Centre("CenterY", 26518, "Center Y"),
    Button("ShowCenter", 1).Texts(20304, "Show center").Checked(1),
};
// clang-format on

} // namespace

const ObjectClass CResampleEffect::kClass{.id = 1305,
                                          .setFlags = 0x800000,
                                          .name = "CResampleEffect",
                                          .kind = {.flags = 0x40A,
                                                   .command = 35065,
                                                   .nameString = 26609,
                                                   .name = "Resample",
                                                   .icon = 55,
                                                   .color1 = 0x8C9786,
                                                   .order = 83},
                                          .placement = EffectPlacement::Whole};

CResampleEffect::CResampleEffect() : CEffectMember(true) {
    InitClass(kClass);
    SetCanvasHandles(true);
    // The lookups below use the same table, so they come after this call, and a key renamed in the
    // table must be renamed here too.
    DeclareEffect(kResample, &kLegacySection);
    m_Direction = Declared(RowOf(kResample, "Direction"));
    m_Times = Declared(RowOf(kResample, "Times"));
    m_XValue = Declared(RowOf(kResample, "XValue"));
    m_YValue = Declared(RowOf(kResample, "YValue"));
    m_CenterX = Declared(RowOf(kResample, "CenterX"));
    m_CenterY = Declared(RowOf(kResample, "CenterY"));
    m_ShowCenter = Declared(RowOf(kResample, "ShowCenter"));
}

void CResampleEffect::DrawAdjustments(CBufferedImage& source) {
    const PreparedPicture& result = Result();
    // Sizes carry 12 fraction bits, 4096 to a pixel: 94208 >> 12 is 23. A fraction of a pixel is
    // dropped.
    const std::int32_t width = result.Width >> 12, height = result.Height >> 12;
    const int frame = CurrentFrame(), duration = GetDuration();
    const double times = GetLongParamValueAt(m_Times, frame, duration);
    // The values are hundredths: 100 keeps the copies at 1 / Times of the picture.
    const double sx = times * GetLongParamScaledAt(m_XValue, frame, duration);
    const double sy = times * GetLongParamScaledAt(m_YValue, frame, duration);
    const double cx = GetDoubleParamValueAt(m_CenterX, frame, duration) / 100;
    const double cy = GetDoubleParamValueAt(m_CenterY, frame, duration) / 100;
    // Stays 0 if the row is absent.
    std::int32_t direction = 0;
    if (m_Direction)
        m_Direction->GetKeyValue(0, &direction);
    qc::effects::ShaderPass pass =
        qc::effects::EffectPass(*this, 1057, "GL_SHADER_RESAMPLE", &m_ShaderText);
    pass.withAlpha = false;
    // The texture holds the rows in memory order: upward rows count from the bottom.
    const bool up = source.Stride() < 0;
    // The shader takes the centre in pixels, the kernel below as a fraction: 50 percent of 41
    // columns is 20.5 here and 0.5 there. A change to the scale or centre has to reach both.
    pass.vectors = {{"v3Params", float(cx * width), float(cy * height), pass.alpha},
                    {"v3Size", float(width), float(height), up ? 1.f : 0.f},
                    {"v3Coefs", float(sx), float(sy), float(direction)}};
    // The shader pass is offered only when the source has exactly the result's size. Otherwise the
    // pointer is null and the processor callback is what remains. The pass is a local and the
    // lambda captures by reference, so neither may be kept after this call.
    const bool sameSize = source.Width() == width && source.Height() == height;
    (void)qc::effects::DrawAdjustment(
        *this, source,
        {.className = "CResampleEffect",
         .glName = "Resample effect",
         .pass = sameSize ? &pass : nullptr,
         .cpu =
             [&](const int* threads, qc::pixel::EffectKernelParams& kernel) {
                 qc::pixel::CEffectsDrawHelper::TransformResample(threads, kernel, sx, sy,
                                                                  direction, cx, cy);
             },
         .sameSize = true});
}

bool CResampleEffect::OnPropertyChanged(CBaseParameter* item) {
    const bool handled = CAdjustmentsEffect::OnPropertyChanged(item);
    // Each notification for this row flips the state, 1 to 0 and back, after the base class has
    // had its turn. The return value is the base class's answer and does not tell of the flip.
    if (item == m_ShowCenter) {
        auto* button = static_cast<CParameterButton*>(m_ShowCenter);
        button->SetChecked(button->GetChecked() ? 0 : 1);
    }
    return handled;
}

int CResampleEffect::GetHandleHitCode(CPointD point, const CRectD& objectRect) {
    // A hidden centre cannot be grabbed: -1 means no handle.
    if (!static_cast<CParameterButton*>(m_ShowCenter)->GetChecked())
        return -1;
    return qc::effects::geometry::CentreHitCode(
        *this, point,
        qc::effects::geometry::RelativeCentre(*this, m_CenterX, m_CenterY, objectRect,
                                              qc::effects::geometry::CursorFrame(*this)));
}

// Records where the centre stands before a drag. A hit code other than 1 leaves the start at 0,
// and no key is remembered.
void CResampleEffect::BeginHandleDrag(int hitCode) {
    m_DragStartX = m_DragStartY = 0;
    if (hitCode != 1)
        return;
    const int t = qc::effects::geometry::CursorFrame(*this);
    m_DragStartX = GetDoubleParamValueAt(m_CenterX, t, GetDuration());
    m_DragStartY = GetDoubleParamValueAt(m_CenterY, t, GetDuration());
    // The casts are unchecked and hold only while both centre rows are CParameterComplexDouble.
    // The keys are remembered here, before the first move changes them.
    static_cast<CParameterComplexDouble*>(m_CenterX)->RememberKeyValues();
    static_cast<CParameterComplexDouble*>(m_CenterY)->RememberKeyValues();
}

// Relies on BeginHandleDrag having run for this drag, since it passes on the start values stored
// there. In a 200 x 100 rectangle, a move to (50, 100) gives 25 and 100 percent.
void CResampleEffect::DragHandleTo(int hitCode, double x, double y) {
    if (hitCode == 1)
        qc::effects::geometry::DragCentre(*this, m_CenterX, m_CenterY, m_DragStartX, m_DragStartY,
                                          true, x, y);
}

void CResampleEffect::PostDrawServiceInRect(void* context, const CRectD& rect) {
    auto* image = static_cast<CBufferedImage*>(context);
    if (!image || !IsSelected() || !static_cast<CParameterButton*>(m_ShowCenter)->GetChecked())
        return;
    const SIZE marker = GetSelectionMarkerSize();
    // Halved as doubles, so a marker with an odd size stays centred: 7 gives 3.5, not 3.
    const double hx = marker.cx / 2.0, hy = marker.cy / 2.0;
    // The centre is computed as in GetHandleHitCode, with the cursor's frame, so the outline is
    // drawn where the handle reacts. The picture itself uses CurrentFrame.
    const CPointD c = qc::effects::geometry::RelativeCentre(
        *this, m_CenterX, m_CenterY, rect, qc::effects::geometry::CursorFrame(*this));
    DrawMarkerOutlines(*image, {}, {{c.x - hx, c.y - hy, c.x + hx, c.y + hy}});
}
