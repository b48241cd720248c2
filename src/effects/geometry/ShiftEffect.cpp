/*
 * Moves the parent's picture by a key-framed offset. A table of declarations ties the stored
 * parameters to the fields of a plain struct; the constructor registers that table, and a draw
 * evaluates it at the current frame. The draw then either changes just the placement of the
 * result, or renders a shifted copy of the same size through a CPU kernel or a GL job. Both kinds
 * of copy take the same whole-pixel offset, worked out once beforehand. The version that created
 * the project decides the vertical sign, for the rendered copy alone.
 */
#include "effects/geometry/ShiftEffect.h"

#include <cmath>
#include <epoxy/gl.h>

#include "base/objectkinds/ObjectKinds.h"
#include "base/processingmode/ProcessingMode.h"
#include "effects/base/AdjustmentDraw.h"
#include "effects/geometry/GeometryDraw.h"
#include "gl/device/OpenGL.h"
#include "gl/shaders/ShaderText.h"
#include "model/objectbase/ObjectRendering.h"
#include "model/params/EffectHelpers.h"
#include "model/params/ParameterComplexLong.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/kernels/EffectsDrawHelper.h"
#include "platform/win/Log.h"

namespace {

using namespace qc::params;

const FMTID kLegacySection = {
    0x6B4F80C4, 0x09E4, 0x4782, {0x9F, 0x9E, 0x28, 0x18, 0x1F, 0x4D, 0x33, 0x98}};

// Filled from kShift through the Into<> bindings; the initial values repeat the defaults of that
// table. The relative fields count 10000 as the full side, so 2000 is a fifth of the width or
// height.
struct ShiftValues {
    int clipping = 1, coordinates = 2;
    double relativeX = 2000, relativeY = 2000, x = 100, y = 100;
};
constexpr ParamChoice kClippingModes[] = {ChoiceKey("Common.Clipping0", 0),
                                          ChoiceKey("Common.Clipping1", 1)};
// The stored values are 0 for relative and 2 for pixels. DrawAdjustments tests for 0 alone, so
// another number read from a file is taken as pixels.
constexpr ParamChoice kCoordinateTypes[] = {ChoiceKey("Common.CoordType1", 0),
                                            ChoiceKey("Common.CoordType2", 2)};
// clang-format off
constexpr ParamDeclaration kShift[] = {
    Category("ShiftSettings").Texts(26620, "Shift effect settings"),
    ProcessingMode(kProcessingAuto),
    Choice("Clipping mode", 1).TextKey("Common.ClippingMode", "Clipping mode")
        .Choices(kClippingModes).Into<&ShiftValues::clipping>(),
    Choice("CoordinatesType", 2).TextKey("Common.CoordTypes", "Coordinate type")
        .Choices(kCoordinateTypes).Into<&ShiftValues::coordinates>(),
    Keyed("RLevelsX", 2000).Range(-1638400, 1638400).Texts(26621, "X shift levels").Unit("%")
        .Divider(100).Edit(7).Into<&ShiftValues::relativeX>(),
    Keyed("RLevelsY", 2000).Range(-1638400, 1638400).Texts(26622, "Y shift levels").Unit("%")
        .Divider(100).Edit(7).Into<&ShiftValues::relativeY>(),
    Keyed("XLevels", 100).Range(-16384, 16384).Texts(26621, "X shift levels").Unit("px").Edit(7)
        .Flags(1024).Legacy("BegXLevel", "EndXLevel").Into<&ShiftValues::x>(),
    Keyed("YLevels", 100).Range(-16384, 16384).Texts(26622, "Y shift levels").Unit("px").Edit(7)
        .Flags(1024).Legacy("BegYLevel", "EndYLevel").Into<&ShiftValues::y>(),
};
// clang-format on

double Finite(double v) {
    // NaN passes through std::clamp unchanged and has no defined result in std::lround, so it must
    // be replaced first. Infinities also become 0 here, not the limit.
    return std::isfinite(v) ? v : 0.0;
}

} // namespace

const ObjectClass CShiftEffect::kClass{.id = 1303,
                                       .setFlags = 0x800000,
                                       .name = "CShiftEffect",
                                       .kind = {.flags = 0x40A,
                                                .command = 35063,
                                                .nameString = 26629,
                                                .name = "Shift",
                                                .icon = 53,
                                                .color1 = 0x8C9786,
                                                .order = 81},
                                       .placement = EffectPlacement::Whole};

CShiftEffect::CShiftEffect() : CEffectMember(true) {
    InitClass(kClass);
    DeclareEffect(kShift, &kLegacySection);
}

// Packs the first four parts into one 64-bit number, 16 bits each with the first part highest, so
// that a single comparison orders versions. "9,3,5,0" gives 0x0009000300050000 and passes, while
// "9,3,4,999" gives 0x00090003000403E7 and does not. A fifth part is ignored.
bool CShiftEffect::ShiftsDownwards(const std::string& version) {
    std::uint64_t value = 0;
    int parts = 0;
    std::size_t at = 0;
    // Position size() is still visited, so an empty string or a separator at the end yields an
    // empty part, which is refused below.
    while (parts < 4 && at <= version.size()) {
        std::size_t end = version.find_first_of(",.", at);
        if (end == std::string::npos)
            end = version.size();
        const std::string part = version.substr(at, end - at);
        if (part.empty() || part.find_first_not_of("0123456789 ") != std::string::npos)
            return false;
        value = (value << 16) | (std::stoul(part) & 0xFFFF);
        ++parts;
        at = end + 1;
    }
    // Too few parts count as older: "9,3" leaves the loop with parts at 2.
    return parts == 4 && value >= 0x0009000300050000ull;
}

void CShiftEffect::DrawAdjustments(CBufferedImage& source) {
    PreparedPicture& result = Result();
    const ShiftValues v = EvaluateDeclared<ShiftValues>(kShift, CurrentFrame());
    const std::int32_t clipping = v.clipping;
    double bx = 0, by = 0;
    if (v.coordinates == 0) {
        const CRectD r = GetRectF();
        // With 5000 on a rectangle 400 wide this gives 200, and a zoom of 0.5 then makes it 100
        // pixels.
        bx = v.relativeX * (r.right - r.left) / 10000;
        by = v.relativeY * (r.bottom - r.top) / 10000;
    } else {
        bx = v.x;
        by = v.y;
    }
    const double z = GetZoom();
    // Values out of files may be anything: a shift beyond the picture's extent draws nothing more.
    constexpr double kLimit = 1 << 18;
    // Finite wraps the product, so a non-finite zoom is caught as well. The limit of 262144 also
    // keeps the fixed-point conversion below in range, since 262144 * 4096 is 2^30 and fits in 32
    // bits.
    bx = std::clamp(Finite(bx * z), -kLimit, kLimit);
    by = std::clamp(Finite(by * z), -kLimit, kLimit);
    // Set on each draw, to false as well, so that a change of the clipping mode does not leave the
    // earlier setting in place.
    SetPassThroughMoves(clipping == 0);
    if (clipping == 0) {
        // Placement counts 4096 units to the pixel, so fractions survive in this mode: half a
        // pixel adds 2048. The rendered copy below rounds to whole pixels instead.
        result.X += std::int32_t(std::lround(bx * 4096));
        result.Y += std::int32_t(std::lround(by * 4096));
        // The result goes on showing the source image, so the effect's own buffer is not needed in
        // this mode.
        GetBufferedImage().Release();
        return;
    }
    // Rounding comes before the opaque test at the end: a shift of 0.4 pixels becomes 0 and the
    // copy takes over the source's opaque flag. A non-zero shift uncovers part of the frame, so
    // the flag is then 0.
    const std::int32_t dx = std::int32_t(std::lround(bx));
    std::int32_t dy = std::int32_t(std::lround(by));
    const IProject* project = GetProject();
    // A positive dy means upwards to both the kernel and glViewport, so moving down for newer
    // projects needs the sign turned. Without a project the value stays as for older versions.
    if (project && ShiftsDownwards(project->GetInitedAppVersion()))
        dy = -dy;
    // On the GL device the copy is drawn at the offset into the cleared target.
    const auto gl = [&](CBufferedImage& target, std::int32_t w, std::int32_t h) -> std::int32_t {
        qc::opengl::COpenGL* device = qc::opengl::GetRunningDevice();
        if (!device)
            return qc::effects::kNoRunningDevice;
        // The text is loaded on the first GL draw and kept in the member for later ones.
        if (m_ShaderText.empty())
            m_ShaderText = qc::opengl::LoadShaderText("GL_SHADER_PASSTHROUGH");
        qc::opengl::ShaderDescription shader;
        shader.id = 1055;
        shader.text = m_ShaderText;
        // The callback holds a pointer to the offset, not its values, so the numbers go into a
        // member that outlives this lambda.
        m_GpuOffset[0] = dx;
        m_GpuOffset[1] = dy;
        target.SetSize(w, h, 32);
        source.SetTextureDirtyFlags(0);
        target.SetTextureDirtyFlags(1);
        qc::opengl::QueueItem job;
        job.operation = qc::opengl::kOpEffectSrcDst;
        job.sourceImage = &source;
        job.targetImage = &target;
        job.sizeAWidth = w;
        job.sizeAHeight = h;
        job.shader = &shader;
        job.userData = nullptr;
        const std::int32_t* offset = m_GpuOffset;
        job.callback = [offset, device](qc::opengl::QueueItem* item,
                                        qc::opengl::openglFrameBuffer*) -> std::int32_t {
            if (!offset)
                return 20;
            // The moved quad covers part of the target only, and the rest has to be transparent
            // black, so the clear must come before the draw.
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT);
            // The viewport keeps its full size and just moves: with dx = 100, source column 0
            // lands on target column 100, and what passes the target's edge is cut off.
            glViewport(offset[0], offset[1], item->sizeAWidth, item->sizeAHeight);
            device->DrawQuad(item->shaderEntry);
            return 0;
        };
        return device->RunJob(job);
    };
    (void)qc::effects::DrawAdjustment(
        *this, source,
        {.className = "CShiftEffect",
         .glName = "Shift effect",
         .cpu =
             [dx, dy](const int* threads, qc::pixel::EffectKernelParams& kernel) {
                 qc::pixel::CEffectsDrawHelper::TransformShift(threads, kernel, dx, dy);
             },
         .gl = gl,
         .sameSize = true,
         .opaque = dx == 0 && dy == 0 ? qc::effects::kOpaqueOfSource : 0});
}
