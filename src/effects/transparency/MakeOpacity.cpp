/*
 * Pulls a picture's alpha towards 255 or towards 0, with one base class doing the work for two
 * thin classes that differ in a constructor flag. DrawAdjustments packs a shader pass and two
 * callbacks into a draw description and hands it to the shared DrawAdjustment; the CPU callback
 * ends in PullOnCpu. Both routes take the strength from KernelContext() and write into the
 * effect's own image, leaving the source's pixels as they were.
 */
#include "effects/transparency/MakeOpacity.h"

#include <algorithm>

#include "base/objectkinds/ObjectKinds.h"
#include "effects/base/AdjustmentDraw.h"
#include "model/params/EffectHelpers.h"
#include "pixel/image/BufferedImage.h"
#include "platform/ipp/IppImage.h"

using namespace qc::params;

namespace {

constexpr ParamDeclaration kOpaque[] = {
    Category("MakeOpaqueSettings").Texts(28109, "Opaque settings"),
    ProcessingMode(kProcessingAuto)};
constexpr ParamDeclaration kTransparent[] = {
    Category("MakeTransparentSettings").Texts(28108, "Transparent settings"),
    ProcessingMode(kProcessingAuto)};

} // namespace

// The flag settles everything that differs later: the declared settings here, the alpha target on
// the CPU, and the shader and log name in DrawAdjustments.
CAlphaPullEffect::CAlphaPullEffect(const ObjectClass& objectClass, bool toOpaque)
    : m_ToOpaque(toOpaque) {
    InitClass(objectClass);
    DeclareEffect(toOpaque ? Declaration(kOpaque) : Declaration(kTransparent));
}

const ObjectClass CMakeOpaque::kClass{.id = 1406,
                                      .setFlags = 0x800000,
                                      .name = "CMakeOpaque",
                                      .kind = {.flags = 0x80A,
                                               .command = 35036,
                                               .nameString = 28109,
                                               .name = "Opacity",
                                               .icon = 2,
                                               .color1 = 0x9DE5FF,
                                               .order = 98},
                                      .placement = EffectPlacement::Whole};
const ObjectClass CMakeTransparent::kClass{.id = 1407,
                                           .setFlags = 0x800000,
                                           .name = "CMakeTransparent",
                                           .kind = {.flags = 0x80A,
                                                    .command = 35037,
                                                    .nameString = 28108,
                                                    .name = "Transparency",
                                                    .icon = 2,
                                                    .color1 = 0x9DE5FF,
                                                    .order = 99},
                                           .placement = EffectPlacement::Whole};

CMakeOpaque::CMakeOpaque() : CEffectMember(kClass, true) {}
CMakeTransparent::CMakeTransparent() : CEffectMember(kClass, false) {}

// Builds the fully pulled picture first, then mixes the source back in by 255 − a. With a = 128
// and a source alpha of 100, pulling to opaque gives (100 · 127 + 255 · 128) / 255 ≈ 178, and
// pulling to transparent gives about 50.
void CAlphaPullEffect::PullOnCpu(CBufferedImage& source) {
    CBufferedImage& own = GetBufferedImage();
    const auto a = static_cast<std::uint8_t>(KernelContext().opacity8);
    const std::uint8_t* from = source.GetBits();
    std::uint8_t* to = own.GetBits();
    own.CopyFromPixels(from, source.Stride(), false);
    if (m_ToOpaque)
        own.MakeOpaque();
    else
        own.ClearAlpha();
    // At full strength nothing of the source is left to mix in, so the opaque flag stays as
    // MakeOpaque or ClearAlpha left it.
    if (a == 255)
        return;
    // The smaller of both sizes keeps the row loop inside either image.
    const std::int32_t w = std::min(source.Width(), own.Width());
    const std::int32_t h = std::min(source.Height(), own.Height());
    // Row by row: either image may keep its rows bottom-up (negative stride).
    for (std::int32_t y = 0; y < h; ++y) {
        const std::uint8_t* s = qc::pixel::GetRowAddress(from, y, source.Stride());
        std::uint8_t* t = qc::pixel::GetRowAddress(to, y, own.Stride());
        // Each call covers a single row, so w * 4 serves as the step and a negative stride never
        // reaches the call. The row t is both second input and output.
        qc::ipp::AlphaCompPlusC4(s, w * 4, std::uint8_t(255 - a), t, w * 4, a, t, w * 4,
                                 qc::ipp::Size{w, 1});
    }
    // An opaque picture's alpha counts as 255 whatever its alpha bytes hold.
    if (source.IsOpaque())
        own.SetAlpha(m_ToOpaque ? 255 : std::uint8_t(255 - a), nullptr);
    // Below full strength a picture with alpha cannot become wholly opaque: alpha 0 at a = 128
    // only reaches 128. Pulling to transparent keeps the flag only when a is 0 and nothing
    // changed.
    own.SetOpaque(m_ToOpaque ? source.IsOpaque() : (a == 0 && source.IsOpaque()));
}

void CAlphaPullEffect::DrawAdjustments(CBufferedImage& source) {
    const qc::effects::ShaderPass pass = qc::effects::EffectPass(
        *this, std::int16_t(m_ToOpaque ? 1032 : 1033),
        m_ToOpaque ? "GL_SHADER_OPAQUE" : "GL_SHADER_TRANSPARENT", &m_ShaderText);
    qc::effects::AdjustmentDraw draw;
    draw.className = GetRuntimeClassName();
    draw.glName = m_ToOpaque ? "Make opaque effect" : "Transparent effect";
    // Each path sets the opaque flag it leaves.
    draw.opaque = qc::effects::kOpaqueKept;
    draw.gl = [&](CBufferedImage& own, std::int32_t width, std::int32_t height) {
        const std::int32_t r = qc::effects::RunShaderPass(pass, source, own, width, height);
        // The flag is set only after a successful pass; any other code goes back to the caller,
        // and the CPU path then sets its own.
        if (r == 0) {
            const std::int32_t a = KernelContext().opacity8;
            own.SetOpaque(m_ToOpaque ? (a == 255 || source.IsOpaque())
                                     : (a == 0 && source.IsOpaque()));
        }
        return r;
    };
    draw.cpu = [&](const int*, qc::pixel::EffectKernelParams&) { PullOnCpu(source); };
    (void)qc::effects::DrawAdjustment(*this, source, draw);
}
