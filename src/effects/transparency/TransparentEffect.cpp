/*
 * Scales the alpha of the parent's picture by a level that may change over the effect's span, and
 * defines two presets that differ in class data and in start and end level. ApplyFilter drives the
 * work: it passes the picture on when there is nothing to draw on, asks StartFrame for the local
 * frame, turns LevelAt into the opacity of m_Kernel and picks a drawing path. The drawing methods
 * read the opacity from m_Kernel, so it must be set before they run. Incoming pictures are either
 * changed in place or drawn into the effect's own image, which later calls can reuse.
 */
#include "effects/transparency/TransparentEffect.h"

#include <algorithm>
#include <cmath>

#include "base/objectkinds/ObjectKinds.h"
#include "base/processingmode/ProcessingMode.h"
#include "effects/base/AdjustmentDraw.h"
#include "model/objectbase/ModelInterfaces.h"
#include "model/objectbase/ObjectRendering.h"
#include "model/params/EffectHelpers.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/kernels/transition/AlphaTransitions.h"
#include "platform/win/Log.h"

namespace {

// The older projects' section with "BegLevel"/"EndLevel".
const FMTID kLegacySection = {
    0xCD3F1B1A, 0xA454, 0x4282, {0x82, 0xA6, 0x4F, 0x2A, 0x2D, 0xBE, 0x9E, 0xAD}};

// clang-format off
constexpr qc::params::ParamDeclaration kTransparent[] = {
    qc::params::Category("TransparentSettings").Texts(26650, "Transparent effect settings"),
    qc::params::ProcessingMode(kProcessingAuto),
    qc::params::Keyed("Levels", 100).Range(0, 100).Texts(26331, "Transparency").Unit("%").Edit(7)
        .Legacy("BegLevel", "EndLevel"),
};
// clang-format on

} // namespace

// The presets repeat this data with their own id, command, names and order; the placement differs
// too, Whole here against Start and End there.
const ObjectClass CTransparentEffect::kClass{.id = 1402,
                                             .name = "CTransparentEffect",
                                             .kind = {.flags = 0x80A,
                                                      .command = 35027,
                                                      .nameString = 26659,
                                                      .name = "Transparent",
                                                      .icon = 2,
                                                      .color1 = 0x9DE5FF,
                                                      .order = 94},
                                             .placement = EffectPlacement::Whole};

// A constant 100 leaves the picture as it is until the level is edited.
CTransparentEffect::CTransparentEffect() : CTransparentEffect(kClass, 100, 100) {}

// Shared by the presets, which supply their class data and the two end levels. The parameters must
// be declared before Declared can look them up.
CTransparentEffect::CTransparentEffect(const ObjectClass& objectClass, std::int32_t first,
                                       std::int32_t last) {
    InitClass(objectClass);
    SetMinimumSize({1, 1});
    DeclareParameters(kTransparent, &kLegacySection);
    // Rows are found by key, so the table may be reordered, but renaming a key there means
    // changing it here. ApplyFilter and DrawOwn use this pointer without a null check, so the row
    // has to remain an enum parameter.
    m_ProcessingMode =
        dynamic_cast<CParameterEnum*>(Declared(RowOf(kTransparent, "EffectHWModes")));
    m_Levels = Declared(RowOf(kTransparent, "Levels"));
    qc::effects::SetStartEndValues(m_Levels, first, last);
}

CTransparentEffect::~CTransparentEffect() {
    qc::pixel::DeletePrivateSettings(m_Kernel);
}

const ObjectClass CFadeIn::kClass{.id = 1400,
                                  .name = "CFadeIn",
                                  .kind = {.flags = 0x80A,
                                           .command = 35025,
                                           .nameString = 26979,
                                           .name = "FadeIn",
                                           .icon = 2,
                                           .color1 = 0x9DE5FF,
                                           .order = 92},
                                  .placement = EffectPlacement::Start};

CFadeIn::CFadeIn() : CEffectMember(kClass, 0, 100) {}

const ObjectClass CFadeOut::kClass{.id = 1401,
                                   .name = "CFadeOut",
                                   .kind = {.flags = 0x80A,
                                            .command = 35026,
                                            .nameString = 26989,
                                            .name = "FadeOut",
                                            .icon = 2,
                                            .color1 = 0x9DE5FF,
                                            .order = 93},
                                   .placement = EffectPlacement::End};

// The creation links tie the fade to the parent's end: a fade over frames 80 to 100 of a 100-frame
// parent starts at 100 once the parent grows to 120 frames.
CFadeOut::CFadeOut() : CEffectMember(kClass, 100, 0) {
    SetCreationLinks(1, 1);
}

bool CTransparentEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CBaseVisualEffect::Load(storage, context);
    // Relies on the section that the constructor gave to DeclareParameters. The base's result is
    // dropped above, so this step runs whatever the base reported.
    return LoadDeclaredLegacy(storage);
}

double CTransparentEffect::LevelAt(int frame) const {
    // The last frame reaches the end value: in a fade-in of 101 frames, frame 50 gives 50 and
    // frame 100 gives 100. A span of one frame gives the start value.
    const double level = GetLongParamValueAt(m_Levels, frame, GetDuration());
    // Stored values outside the range (or not numbers) must not scale past the picture.
    return std::isnan(level) ? 100.0 : std::clamp(level, 0.0, 100.0);
}

void CTransparentEffect::DrawInPlace(CBufferedImage& source) {
    const std::int32_t threads = qc::objectbase::ObjectStripeOptions() ? 1 : 0;
    // An own image left from an earlier frame would win over the source when ApplyFilter chooses
    // its output, so it goes first.
    GetBufferedImage().Release();
    if (m_Kernel.opacity16 != 65536) {
        // A picture flagged opaque takes one constant alpha, 128 at level 50. Otherwise each
        // pixel's alpha is scaled.
        if (source.IsOpaque()) {
            source.SetAlpha(static_cast<std::uint8_t>(m_Kernel.opacity8),
                            qc::objectbase::ObjectStripeOptions());
        } else {
            std::uint8_t* bits = source.GetBits();
            // Source and target views share the same bits, so the kernel overwrites what it reads:
            // alpha 200 at level 50 becomes (200 · 32768) >> 16 = 100.
            qc::pixel::InitSourceImageView(m_Kernel, bits, source.Stride(), source.Width(),
                                           source.Height(), 1);
            qc::pixel::InitTargetImageView(m_Kernel, bits, source.Stride(), source.Width(),
                                           source.Height(), 1);
            qc::pixel::TransparencyKernel32(&threads, m_Kernel);
        }
        // Left set, the flag would make a further transparency effect write a constant alpha over
        // the values just computed.
        source.SetOpaque(false);
    }
    // Set at full level as well, where no byte was changed.
    SetPictureFlags(GetPictureFlags() | 0x10);
}

bool CTransparentEffect::DrawInPlaceOnGpu(CBufferedImage& source) {
    CBufferedImage& own = GetBufferedImage();
    own.Release();
    const qc::effects::ShaderPass pass = LevelPass();
    const std::int32_t r =
        qc::effects::RunShaderPass(pass, source, source, source.Width(), source.Height());
    // A missing device is an expected outcome and stays out of the log; other codes are logged.
    // Both return false, and ApplyFilter then draws on the CPU.
    if (r != 0) {
        if (r != qc::effects::kNoRunningDevice)
            QC_LOG_ERROR("CTtansparent opaque effect opengl version fail: %i", r);
        own.Release();
        return false;
    }
    // Unlike the CPU version, the pass also runs at full level; just the loss of the opaque flag
    // depends on the level.
    if (m_Kernel.opacity16 != 65536)
        source.SetOpaque(false);
    SetPictureFlags(GetPictureFlags() | 0x10);
    return true;
}

qc::effects::ShaderPass CTransparentEffect::LevelPass() {
    // The pass carries the opacity as it is now and a pointer into this effect, so build it after
    // SetKernelOpacity and do not keep it beyond the effect.
    return {1034, "GL_SHADER_CTRANSPARENT", &m_ShaderText, float(m_Kernel.opacity), {}};
}

bool CTransparentEffect::DrawOwn(CBufferedImage& source, const PreparedPicture& input) {
    const bool sourceOpaque = source.IsOpaque();
    const qc::effects::ShaderPass pass = LevelPass();
    CBufferedImage& own = GetBufferedImage();
    qc::effects::AdjustmentDraw draw;
    draw.className = "CTransparentEffect";
    draw.glName = "CTtansparent effect";
    // The device draws into an own image made afresh; a failed job leaves none.
    draw.gl = [&](CBufferedImage& target, std::int32_t width, std::int32_t height) {
        target.Release();
        const std::int32_t r = qc::effects::RunShaderPass(pass, source, target, width, height);
        if (r != 0)
            target.Release();
        return r;
    };
    // The branches round differently and are not interchangeable: at level 50 the constant alpha
    // is 128, while the kernel would turn 255 into (255 · 32768) >> 16 = 127.
    draw.cpu = [&](const int* threads, qc::pixel::EffectKernelParams& kernel) {
        if (sourceOpaque)
            source.CopyWithAlpha(own, static_cast<std::uint8_t>(m_Kernel.opacity8),
                                 qc::objectbase::ObjectStripeOptions());
        else
            qc::pixel::TransparencyKernel32(threads, kernel);
    };
    // The result is opaque if the input was and the level is full; one of the two is not enough.
    draw.opaque = m_Kernel.opacity16 == 65536 && sourceOpaque ? 1 : 0;
    // Sizes arrive in 1/4096 of a pixel, so 12288 >> 12 = 3 pixels.
    const qc::effects::DrawTarget target{
        *this, own, m_Kernel, input.Width >> 12, input.Height >> 12, m_ProcessingMode->GetValue()};
    return qc::effects::DrewFrame(qc::effects::DrawInto(target, source, draw));
}

void CTransparentEffect::ApplyFilter(CBufferedImage* clip, POINT clipPosition,
                                     const PreparedPicture& input) {
    // Taken before the next lines overwrite the flags, because StartFrame needs the earlier ones.
    const std::uint32_t previousFlags = GetPictureFlags();
    std::uint32_t flags = input.Flags;
    SetPictureFlags(flags);
    IObjectsContainer* container = GetContainer();
    if (!container || !(GetVisibilityState() & 1) || (GetVisibilityState() & 2) || !input.Image ||
        input.Width <= 0 || input.Height <= 0 || input.Image->Width() <= 0 ||
        input.Image->Height() <= 0) {
        CBaseVisualEffect::ApplyFilter(clip, clipPosition, input);
        return;
    }
    CBufferedImage& source = *input.Image;
    CBufferedImage& own = GetBufferedImage();
    const int frame = StartFrame(*container, previousFlags, &flags, false);
    // StartFrame may change the flags. Without bit 4 nothing is drawn and the own image of an
    // earlier call goes out again.
    if (flags & 4) {
        const int duration = GetDuration();
        const double level = LevelAt(frame);
        // A duration of 0 would divide by zero, so the relative time is then 0.
        qc::pixel::SetKernelRelativeTime(m_Kernel, duration > 0 ? double(frame) / duration : 0.0);
        qc::pixel::SetKernelOpacity(m_Kernel, level / 100.0);
        if (flags & 8) {
            // The CPU steps in both when the mode rules out the device and when the device pass
            // fails.
            if (!qc::effects::DrawsOnGL(m_ProcessingMode->GetValue(), *this) ||
                !DrawInPlaceOnGpu(source))
                DrawInPlace(source);
        } else if (!DrawOwn(source, input)) {
            // Nothing drawn: the next stage takes the incoming picture, never an older copy.
            own.Release();
            PreparedPicture passed = input;
            passed.Flags = GetPictureFlags();
            SetPreparedPicture(passed);
            return;
        }
    }
    PreparedPicture output = input;
    // The in-place paths have released the own image, so the source goes out for them.
    output.Image = ImageHoldsPicture(own) ? &own : &source;
    output.Flags = GetPictureFlags();
    SetPreparedPicture(output);
    PrepareFilteredImage(&source, POINT{0, 0});
    // Comes last, so the scopes get the picture that this call has prepared.
    if (IsScopeSource())
        SendToScopes(GetPreparedPicture().Image);
}
