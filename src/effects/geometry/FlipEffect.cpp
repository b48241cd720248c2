/*
 * Mirrors a picture and its outline points up-down, left-right or both ways. One number, the
 * checked result of Direction(), steers the shader pass, the CPU kernel and the point arithmetic,
 * so picture and outline turn alike. The two outline methods work in place on the caller's points
 * and run in opposite order: GetOutline flips before its child effects see the points,
 * GetTransformedOutline after.
 */
#include "effects/geometry/FlipEffect.h"

#include <algorithm>

#include "base/objectkinds/ObjectKinds.h"
#include "base/processingmode/ProcessingMode.h"
#include "effects/base/AdjustmentDraw.h"
#include "model/params/EffectHelpers.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/kernels/EffectsDrawHelper.h"

namespace {

const FMTID kLegacySection = {
    0x89C12802, 0xA81A, 0x43A0, {0x91, 0x53, 0xF6, 0x64, 0x85, 0x5D, 0x73, 0x59}};
struct FlipValues {
    // Filled through the Into binding in kFlip; its default matches the declared default of
    // "Direction".
    int direction = 0;
};
// The values 0 to 2 are also the range that Direction() accepts, so a new choice needs that check,
// FlipPoint and both drawing paths extended with it.
constexpr qc::params::ParamChoice kDirections[] = {
    qc::params::ChoiceId(26572, 0), qc::params::ChoiceId(26573, 1), qc::params::ChoiceId(26574, 2)};
// clang-format off
constexpr qc::params::ParamDeclaration kFlip[] = {
    qc::params::Category("FlipSettings").Texts(26570, "Flip effect settings"),
    qc::params::ProcessingMode(kProcessingAuto),
    // Older files keep the direction as "Diraction".
    qc::params::Choice("Direction", 0).Texts(26571, "Direction").Choices(kDirections)
        .Legacy("Diraction").Into<&FlipValues::direction>(),
};
// clang-format on

bool IsShownGeometricChild(CBaseObject* child) {
    // The flags are tested first, so UpdateShownAtCursor runs only for children that are geometric
    // effects.
    return child->HasKindFlag(kObjEffect) && child->HasKindFlag(kObjTransform) &&
           child->UpdateShownAtCursor();
}

} // namespace

// kObjTransform in setFlags is one of the two flags IsShownGeometricChild asks for, which lets a
// flip nested under another one take part in its outline.
const ObjectClass CFlipEffect::kClass{.id = 1300,
                                      .setFlags = 0x800000 | kObjTransform,
                                      .name = "CFlipEffect",
                                      .kind = {.flags = 0x40A,
                                               .command = 35060,
                                               .nameString = 26579,
                                               .name = "Flip",
                                               .icon = 50,
                                               .color1 = 0x8C9786,
                                               .order = 78},
                                      .placement = EffectPlacement::Whole};

CFlipEffect::CFlipEffect() : CEffectMember(true) {
    InitClass(kClass);
    DeclareEffect(kFlip, &kLegacySection);
}

int CFlipEffect::Direction() const {
    const std::int32_t d = EvaluateDeclared<FlipValues>(kFlip, 0).direction;
    // A stored 3 or -1 becomes 0, so callers need no range check of their own.
    return d >= 0 && d <= 2 ? d : 0;
}

void CFlipEffect::FlipPoint(int direction, const CRectD& rect, CPointD& point) {
    // Direction 2 passes both tests. With left 10 and right 30, x = 12 becomes 30 - (12 - 10) =
    // 28; a second flip brings back 12.
    if (direction == 1 || direction == 2)
        point.x = rect.right - (point.x - rect.left);
    if (direction == 0 || direction == 2)
        point.y = rect.bottom - (point.y - rect.top);
}

void CFlipEffect::GetOutline(double zoom, const CRectD& rect, std::vector<CPointD>* points,
                             int midpoints) const {
    auto* self = const_cast<CFlipEffect*>(this);
    // On an early return the points stay as they were and no child is asked.
    if (!self->UpdateShownAtCursor() || !points || points->empty() || zoom == 0)
        return;
    const int direction = Direction();
    for (CPointD& p : *points)
        FlipPoint(direction, rect, p);
    // Each child gets the points as the flip and the children before it left them.
    for (CBaseObject* child : self->GetChildren().GetObjects())
        if (IsShownGeometricChild(child))
            child->GetOutline(zoom, rect, points, midpoints);
}

bool CFlipEffect::GetTransformedOutline(double zoom, CRectD* rect, std::vector<CPointD>* points,
                                        int flag) {
    if (!points)
        return true;
    for (CBaseObject* child : GetChildren().GetObjects())
        if (IsShownGeometricChild(child))
            (void)child->GetTransformedOutline(zoom, rect, points, 0);
    // Checked again after the children, because front() below needs at least one point.
    if (points->empty())
        return true;
    CRectD box;
    // A set flag with a null rectangle falls back to the bounding box.
    if (flag && rect) {
        box = *rect;
    } else {
        // Starts from the first point, not from zero, which would stretch the box to the origin:
        // for points from 10 to 30, x = 12 would then land on 18 instead of 28.
        box = {points->front().x, points->front().y, points->front().x, points->front().y};
        for (const CPointD& p : *points) {
            box.left = std::min(box.left, p.x);
            box.top = std::min(box.top, p.y);
            box.right = std::max(box.right, p.x);
            box.bottom = std::max(box.bottom, p.y);
        }
    }
    const int direction = Direction();
    for (CPointD& p : *points)
        FlipPoint(direction, box, p);
    return true;
}

void CFlipEffect::DrawAdjustments(CBufferedImage& source) {
    const int direction = Direction();
    qc::effects::ShaderPass pass =
        qc::effects::EffectPass(*this, 1014, "GL_SHADER_FLIP", &m_ShaderText);
    pass.ints = {{"iMode", direction}};
    (void)qc::effects::DrawAdjustment(
        *this, source,
        {.className = "CFlipEffect",
         .glName = "Flip effect",
         .pass = &pass,
         .cpu =
             [direction](const int* threads, qc::pixel::EffectKernelParams& kernel) {
                 qc::pixel::CEffectsDrawHelper::TransformFlip(threads, kernel, direction);
             },
         .sameSize = true});
}
