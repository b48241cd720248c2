/*
 * Swaps a freshly read frame for a flat view cut from a 360-degree picture, or for one half of a
 * stereo picture. Settings sit in parameter tables, and each table also fills a plain value struct
 * for a given frame, which the methods read. GetSourceProjection announces the size and
 * PrepareSourceImage makes the picture, so the two have to agree on visibility and settings. Where
 * new pixels are needed they are built in the effect's own buffered image and then moved into the
 * target, because source and target may be the same image. The 360 effect also keeps scratch rows
 * from frame to frame.
 */
#include "effects/geometry/SourceViewEffects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>

#include "base/objectkinds/ObjectKinds.h"
#include "model/objectbase/ModelInterfaces.h"
#include "model/objectbase/ObjectRendering.h"
#include "model/objectbase/SharedEffectHelpers.h"
#include "model/params/ParamDeclaration.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "pixel/core/ImageView.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/kernels/geometry/PanoramaMappers.h"
#include "platform/ipp/IppCore.h"
#include "platform/win/Log.h"

namespace {

using namespace qc::params;

constexpr const char* kDegrees = "\xC2\xB0";
constexpr ParamChoice kInterpolation[] = {ChoiceId(26072, 1), ChoiceId(26073, 2),
                                          ChoiceId(26074, 4)};

// The 360 view's values at a frame, as stored.
struct ViewValues {
    // The initial mode 0 is not one of the choices; PrepareSourceImage turns such a value into 2
    // before a mapper sees it.
    std::int32_t type = 0, viewingAngle = 0, aspect = 0, mode = 0;
    // Raw units, before the divider of the table is applied: focalLength 100 means a factor of 1,
    // and an xAngle of 900 means 90 degrees.
    double focalLength = 0, xAngle = 0, yAngle = 0;
};
// Value 1 selects the cube-map mappers; other values take the equirectangular one.
constexpr ParamChoice kViewTypes[] = {ChoiceId(28711, 0), ChoiceId(28712, 1)};
// The choice value is the angle itself in degrees and goes straight into the tangent in ViewSize.
constexpr ParamChoice kViewingAngles[] = {ChoiceId(28704, 120), ChoiceId(28705, 90)};
// 0 follows the project's proportions, which is why ViewSize needs the container for that choice.
constexpr ParamChoice kAspects[] = {ChoiceId(28707, 0), ChoiceText("16:9", 1),
                                    ChoiceText("4:3", 2)};
// clang-format off
constexpr ParamDeclaration kView[] = {
    Category("360VideoSettings").Texts(28700, "360 To 2D effect settings"),
    Choice("Type", 0).Texts(28710, "Type of 360").Choices(kViewTypes).Into<&ViewValues::type>(),
    Choice("ViewingAngle", 90).Texts(28703, "Viewing angle").Choices(kViewingAngles)
        .Into<&ViewValues::viewingAngle>(),
    Choice("AspectRatio", 0).Texts(20323, "Aspect ratio").Choices(kAspects)
        .Into<&ViewValues::aspect>(),
    Keyed("FocalLength", 100).Range(1, 1000).Texts(28706, "Focal length").Divider(100).Edit(7)
        .Into<&ViewValues::focalLength>(),
    Keyed("XAngles", 0).Range(0, 3600).Texts(28701, "X angle").Divider(10).Unit(kDegrees).Edit(7)
        .Into<&ViewValues::xAngle>(),
    Keyed("YAngles", 0).Range(-900, 900).Texts(28702, "Y angle").Divider(10).Unit(kDegrees)
        .Edit(7).Into<&ViewValues::yAngle>(),
    Choice("Mode", 2).Texts(26071, "Interpolation mode").Choices(kInterpolation)
        .Into<&ViewValues::mode>(),
};
// clang-format on

// The stereo effect's values at a frame, as stored.
struct StereoValues {
    // True leaves the chosen half at its reduced size, false stretches it back to the full frame.
    bool vr = false;
    std::int32_t quality = 0, type = 0, part = 0;
};
// These values are handed to StretchToWithOptions as they are, so they matter only while VR3D is
// off and the half is stretched.
constexpr ParamChoice kStereoQualities[] = {
    ChoiceId(26072, 1), ChoiceId(26073, 2), ChoiceId(26074, 4),
    ChoiceText("Supersampling interpolation", 8), ChoiceText("Lanczos interpolation", 16)};
// 0 splits the frame into left and right halves, 1 into upper and lower halves, 2 into even and
// odd rows. GetSourceProjection relies on 0 being the one layout that halves the width.
constexpr ParamChoice kStereoTypes[] = {ChoiceId(28722, 0), ChoiceId(28723, 1), ChoiceId(28724, 2)};
// 0 is the left, upper or even-row part, 1 the right, lower or odd-row part.
constexpr ParamChoice kStereoParts[] = {ChoiceId(28726, 0), ChoiceId(28727, 1)};
// clang-format off
constexpr ParamDeclaration kStereo[] = {
    Category("3DVideoSettings").Texts(28720, "3D Video effect settings"),
    KeyedSwitch("VR3D", true).Texts(28728, "VR 3D").Into<&StereoValues::vr>(),
    Choice("InterpolationMode", 2).Texts(26071, "Visible image's part").Under("VR3D")
        .Choices(kStereoQualities).Into<&StereoValues::quality>(),
    Choice("3DType", 0).Texts(28721, "Type of 3D").Choices(kStereoTypes)
        .Into<&StereoValues::type>(),
    Choice("VisibleImagePart", 0).Texts(28725, "Visible image's part").Choices(kStereoParts)
        .Into<&StereoValues::part>(),
};
// clang-format on

bool ShownNow(const CBaseObject& effect) {
    // The lowest bit alone decides. A state such as 2 | 4 has other bits set and still counts as
    // not shown.
    return (effect.GetVisibilityState() & 1) != 0;
}

// Frame counted from the effect's own start: at container time 25, an effect starting at 10 is at
// frame 15. Without a container the result is 0, so the first values apply.
int CurrentEffectFrame(const CBaseObject& effect) {
    const IObjectsContainer* container = effect.GetContainer();
    return container ? int(container->GetCurrentTime() - effect.GetAbsoluteStartTime()) : 0;
}

} // namespace

// ---- 360 ----------------------------------------------------------------------------------------

const ObjectClass CVideo360Effect::kClass{.id = 1308,
                                          .setFlags = 0x180000,
                                          .clearFlags = 0x100E,
                                          .name = "CVideo360Effect",
                                          .kind = {.flags = 0x200A,
                                                   .command = 35068,
                                                   .nameString = 28719,
                                                   .name = "360To2D",
                                                   .icon = 59,
                                                   .color1 = 0x8C9786,
                                                   .order = 90},
                                          .placement = EffectPlacement::Whole};

CVideo360Effect::CVideo360Effect() : CEffectMember(false) {
    // A source effect: out of the image chain (kinds 0x100E), acting on the source instead.
    InitClass(kClass);
    // This routes the effect to the source path, where PrepareSourceImage does the work and not
    // DrawAdjustments.
    SetApplyEffectToSource(1);
    (void)DeclareEffect(kView);
}

CVideo360Effect::~CVideo360Effect() {
    FreeWork();
}

// The pointer and the count are reset together, because PrepareSourceImage judges by the count
// alone whether the buffer is large enough. A stale count would let it write through a null
// pointer.
void CVideo360Effect::FreeWork() {
    qc::ipp::Free(m_Work);
    m_Work = nullptr;
    m_WorkFloats = 0;
}

void CVideo360Effect::DrawAdjustments(CBufferedImage& /*source*/) {
    GetBufferedImage().Release();
}

// Dropping the scratch rows costs just a new allocation, as no picture data is carried over in
// them from one frame to the next.
void CVideo360Effect::InvalidateCache(bool withChildren) {
    CAdjustmentsEffect::InvalidateCache(withChildren);
    FreeWork();
}

// The base class handles the change first and its answer is returned unchanged; the buffers go
// whatever the parameter was.
bool CVideo360Effect::OnPropertyChanged(CBaseParameter* item) {
    const bool result = CAdjustmentsEffect::OnPropertyChanged(item);
    FreeWork();
    return result;
}

// Both outputs start at 0 and are set together at the end, so a caller sees either a full size or
// 0 x 0. For a source 3840 wide, 90 degrees gives tan(45) x 1280 = 1280, and 120 degrees gives
// tan(60) x 1280 = 2217.
void CVideo360Effect::ViewSize(int sourceWidth, int* width, int* height) const {
    *width = *height = 0;
    if (sourceWidth < 3)
        return;
    // Read at frame 0 and not at the current one, so the size does not depend on where the cursor
    // stands.
    const ViewValues v = EvaluateDeclared<ViewValues>(kView, 0);
    const double angle = v.viewingAngle * std::numbers::pi / 180;
    const std::int64_t w = std::llround(std::tan(angle / 2) * double(sourceWidth / 3));
    if (w < 1 || w > qc::pixel::kMaxImageDimension)
        return;
    // 64-bit, since the width is multiplied by the project height before the division. The
    // division cuts downward: 2217 at 4:3 gives 1662, not 1663.
    std::int64_t h = 0;
    switch (v.aspect) {
    case 1:
        h = w * 9 / 16;
        break;
    case 2:
        h = w * 3 / 4;
        break;
    default: {
        IProject* project = GetContainerProject(GetContainer());
        // A missing project or one without a width falls back to 16:9, which also avoids dividing
        // by zero.
        h = project && project->GetWidth() > 0 ? w * project->GetHeight() / project->GetWidth()
                                               : w * 9 / 16;
        break;
    }
    }
    // A very wide project can round the height down to 0, and a very tall one can pass the limit;
    // either way there is no view.
    if (h < 1 || h > qc::pixel::kMaxImageDimension)
        return;
    *width = int(w);
    *height = int(h);
}

// The parameters carry the source size in and the view size out. They stay as they were when the
// effect is hidden or no view is possible, so the caller then goes on with the plain source size.
void CVideo360Effect::GetSourceProjection(int* width, int* height) {
    if (!width || !height || !ShownNow(*this))
        return;
    int w = 0, h = 0;
    ViewSize(*width, &w, &h);
    if (w > 0 && h > 0) {
        *width = w;
        *height = h;
    }
}

// Each early return comes before the target is touched, so on failure the caller keeps the picture
// it passed in.
void CVideo360Effect::PrepareSourceImage(CBufferedImage* source, CBufferedImage* target) {
    if (!ShownNow(*this)) {
        FreeWork();
        return;
    }
    if (!source || !target || !GetContainer() || !source->GetBits())
        return;
    const int t = CurrentEffectFrame(*this);
    SetLastPreparedFrame(t);
    const ViewValues v = EvaluateDeclared<ViewValues>(kView, t);
    const int type = v.type;
    int mode = v.mode;
    // A stored mode outside the three choices is replaced by the declared default.
    if (mode != 1 && mode != 2 && mode != 4)
        mode = 2;
    const double focalLength = v.focalLength;
    // Tenths of a degree to radians: 1800 becomes 180 and then pi.
    const double yaw = v.xAngle / 10 * std::numbers::pi / 180;
    // Negated, so that a positive Y angle tilts the view upward: 900 gives -pi/2 and looks at the
    // top row of the source.
    const double pitch = -v.yAngle / 10 * std::numbers::pi / 180;
    if (!std::isfinite(focalLength) || !std::isfinite(yaw) || !std::isfinite(pitch) ||
        focalLength <= 0)
        return;
    int W = 0, H = 0;
    ViewSize(source->Width(), &W, &H);
    if (W <= 0 || H <= 0 || source->Height() <= 0)
        return;
    CBufferedImage& view = GetBufferedImage();
    // The view gets its own image because the mappers read the source while they write, and the
    // source may also be the target.
    if (!view.Create(W, H, 32, false)) {
        QC_LOG_ERROR("CVideo360Effect Image allocation fail");
        return;
    }
    const float a = float(std::cos(yaw)), b = float(std::sin(yaw));
    const float c = float(std::cos(pitch)), d = float(std::sin(pitch));
    // Yaw times pitch, stored row by row. With both angles 0 it is the identity; a yaw of 180
    // degrees negates the first two rows, which turns the ray round without tilting it. The last
    // row gives the ray's vertical part, which is why the equirectangular branch flips just that
    // row.
    float m[9] = {c * a, -b, d * a, c * b, a, d * b, -d, 0, c};
    // One buffer per kernel row of floats, (W x 4 + 127) rounded down to 128 bytes.
    const std::size_t perRow = std::size_t((W * 4 + 127) / 128 * 128 / 4);
    // The cube mappers take eight scratch rows, the equirectangular one takes four.
    const std::size_t count = type == 1 ? 8 : 4;
    // The buffer grows but is not shrunk here. A view 240 wide needs 960 bytes a row, padded to
    // 1024 or 256 floats, so 1024 floats for four rows and 2048 for eight.
    if (m_WorkFloats < perRow * count) {
        FreeWork();
        m_Work = static_cast<float*>(qc::ipp::Malloc(perRow * count * sizeof(float)));
        if (!m_Work) {
            QC_LOG_ERROR("CVideo360Effect Image allocation fail");
            view.Release();
            return;
        }
        // Set after the allocation has succeeded, so a failed attempt leaves the count at 0 and
        // the next frame tries again.
        m_WorkFloats = perRow * count;
    }
    float* r[8];
    // With four buffers the entries 4 to 7 all point at the last one, which keeps every pointer
    // inside the allocation.
    for (std::size_t i = 0; i < 8; ++i)
        r[i] = m_Work + perRow * std::min(i, count - 1);
    // The mappers address the source from its lowest row; frames from the reader may be stored
    // top-down, the view is made bottom-up.
    const bool bottomUp = source->Stride() < 0;
    std::int32_t srcStep = source->Stride(), dstStep = view.Stride();
    const std::uint8_t* src = qc::pixel::GetLowestRow(source->GetBits(), source->Height(), srcStep);
    const double fov = v.viewingAngle * std::numbers::pi / 180;
    if (type == 1) {
        if (bottomUp) {
            std::uint8_t* dst = qc::pixel::GetLowestRow(view.GetBits(), H, dstStep);
            qc::pixel::RemapCubeViewRowsBottomUp(src, source->Width(), source->Height(), srcStep,
                                                 dst, W, H, dstStep, float(fov), 0, m, r[0], r[1],
                                                 r[2], r[3], r[4], r[5], r[6], r[7], mode);
        } else {
            // Top-down source: the view's rows are written from its top row.
            qc::pixel::RemapCubeViewRows(src, source->Width(), source->Height(), srcStep,
                                         view.GetBits(), W, H, view.Stride(), float(fov), 0, m,
                                         r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], mode);
        }
    } else {
        // The view's rows count upward from its bottom row; a top-down source has its latitude
        // reversed, which turning the ray's upward axis round undoes.
        if (!bottomUp)
            m[6] = -m[6], m[7] = -m[7], m[8] = -m[8];
        std::uint8_t* dst = qc::pixel::GetLowestRow(view.GetBits(), H, dstStep);
        // Distance from the eye to the view plane in pixels. For W = 240 and 90 degrees it is 240
        // / (2 x 1) = 120; a focalLength of 200 doubles it to 240, which narrows the visible
        // field.
        const float focal = float(W / (2 * std::tan(fov / 2)) * (focalLength / 100));
        qc::pixel::RemapEquirectViewRows(src, source->Width(), source->Height(), srcStep, dst, W, H,
                                         dstStep, float(W) / 2, float(H) / 2, source->Width(),
                                         source->Height(), focal, 1, 1, m, r[0], r[1], r[2], r[3],
                                         mode);
    }
    // Has to come before the move, since the source may be the target and would then already hold
    // the view.
    view.SetOpaque(source->IsOpaque());
    target->MoveFrom(view);
}

// ---- 3-D ----------------------------------------------------------------------------------------

const ObjectClass CVideo3DEffect::kClass{.id = 1309,
                                         .setFlags = 0x180000,
                                         .clearFlags = 0x100E,
                                         .name = "CVideo3DEffect",
                                         .kind = {.flags = 0x200A,
                                                  .command = 35069,
                                                  .nameString = 28729,
                                                  .name = "3DTo2D",
                                                  .icon = 60,
                                                  .color1 = 0x8C9786,
                                                  .order = 91},
                                         .placement = EffectPlacement::Whole};

CVideo3DEffect::CVideo3DEffect() : CEffectMember(false) {
    // A source effect: out of the image chain (kinds 0x100E), acting on the source instead.
    InitClass(kClass);
    SetApplyEffectToSource(1);
    (void)DeclareEffect(kStereo);
}

void CVideo3DEffect::DrawAdjustments(CBufferedImage& /*source*/) {
    GetBufferedImage().Release();
}

// Works on the caller's numbers in place: 64 x 20 becomes 32 x 20 for side by side and 64 x 10 for
// the other two layouts. An odd size loses its half pixel, so 65 becomes 32.
void CVideo3DEffect::GetSourceProjection(int* width, int* height) {
    if (!width || !height || !ShownNow(*this))
        return;
    const StereoValues v = EvaluateDeclared<StereoValues>(kStereo, CurrentEffectFrame(*this));
    if (!v.vr)
        return;
    if (v.type == 0)
        *width /= 2;
    else
        *height /= 2;
}

void CVideo3DEffect::PrepareSourceImage(CBufferedImage* source, CBufferedImage* target) {
    if (!ShownNow(*this) || !source || !target || !GetContainer())
        return;
    const StereoValues v = EvaluateDeclared<StereoValues>(kStereo, CurrentEffectFrame(*this));
    const int type = v.type, part = v.part;
    const bool vr = v.vr;
    const int quality = v.quality;
    // With two separate images the picture is moved, not copied, so the part is then cut from the
    // target and the source is no longer to be read.
    if (source != target)
        target->MoveFrom(*source);
    if (vr) {
        (void)target->SelectStereoPart(type, part);
        return;
    }
    CBufferedImage& full = GetBufferedImage();
    // The full-size image is made before SelectStereoPart narrows the target; made afterwards it
    // would have the size of the half.
    if (!target->CreateSameSizeImage(full, false)) {
        QC_LOG_ERROR("CVideo3DEffect Image allocation fail");
        return;
    }
    // Remembered now, because the flag has to describe the picture before it is cut and stretched.
    const bool opaque = target->IsOpaque();
    // The order of the two calls matters: the stretch reads the part that the selection has just
    // left in the target, and it is skipped if the selection fails.
    if (!target->SelectStereoPart(type, part) ||
        !target->StretchToWithOptions(full, quality, qc::objectbase::ObjectStripeOptions())) {
        full.Release();
        return;
    }
    full.SetOpaque(opaque);
    target->MoveFrom(full);
}
