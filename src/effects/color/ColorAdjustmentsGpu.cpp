// The GL attempt of the colour adjustments: the tables of the colour steps go into one data
// texture, the colour steps run in one program pass and the filter passes and the rotation after
// it, all in one job of the GL device.
#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <new>
#include <vector>

#include "base/appparams/AppParameters.h"
#include "effects/color/ColorAdjustmentPasses.h"
#include "gl/device/OpenGL.h"
#include "gl/effects/BaseEffectsPasses.h"
#include "gl/shaders/ShaderText.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/kernels/color/LutKernels.h"
#include "platform/win/Log.h"

namespace qc::effects::color {

namespace {

using qc::pixel::CBufferedImage;
namespace gl = qc::opengl;

// The width of a table row and of the data texture, which the job takes from here as well. The hue
// curve loop below writes a literal 256 entries, so it has to change together with this value.
constexpr int kTableLength = 256;
// Pi rounded to single precision and then held as a double, about 8.7e-8 above the true value.
constexpr double kPi = 3.1415927410125732;

// The id is the key of the shader cache and goes to the device with the job; the name is what
// LoadShaderText gets. Both have to describe the same text.
struct Program {
    std::int16_t id;
    const char* name;
};
// By the lift/gamma/gain mode: none, plain, with the range qualifier.
constexpr Program kPrograms[3] = {
    {1023, "GL_SHADER_MEGA"}, {1098, "GL_SHADER_MEGA_LGG"}, {1099, "GL_SHADER_MEGA_LGG_ADJ"}};

// The table rows of the data texture, 256 floats each.
class TableRows {
public:
    // Rows start as zeros, so a row that is reserved but not filled is still defined. A count of 0
    // succeeds and leaves Data() null; a failed allocation is reported by the return value instead
    // of an exception.
    bool Allocate(int count) {
        try {
            m_data.assign(std::size_t(count) * kTableLength, 0.f);
        } catch (const std::bad_alloc&) {
            return false;
        }
        m_count = count;
        return true;
    }
    // Count is the number of rows reserved, Written the number handed out. They differ when a step
    // has a table but g.colour is off.
    int Count() const { return m_count; }
    int Written() const { return m_next; }
    // The next free row; its index / (K - 1) is what the shader takes.
    float* Take(float* position) {
        *position = m_count > 1 ? float(m_next) / float(m_count - 1) : 0.f;
        // There is no bounds check: callers may take at most as many rows as Allocate reserved.
        // With all 13 rows in use the order is RGB 0 to 2, YUV 3 to 5, hue 6, grading 7 to 12, so
        // grading gets the position 7 / 12 = 0.583.
        return m_data.data() + std::size_t(m_next++) * kTableLength;
    }
    const float* Data() const { return m_data.empty() ? nullptr : m_data.data(); }

private:
    std::vector<float> m_data;
    int m_count = 0;
    int m_next = 0;
};

} // namespace

// Each step translates its settings into entries of params, vectors, rows and plan, and a single
// job then carries them all. Returns 0 when the picture is done, kNotOnGpu when it declines before
// a job is started, and otherwise the error of RunJob. The job only points at locals of this
// function, so nothing may hold on to those pointers once RunJob has returned.
std::int32_t DrawOnGpu(const ColorAdjustments& g, CBufferedImage& source,
                       CBufferedImage& destination, float mix, gl::COpenGL& device) {
    const BaseAdjustmentLevels& l = g.levels;
    const bool separate = &destination != &source;
    if (separate) {
        // Rectangle sizes carry 12 fractional bits: 163840 >> 12 is 40 pixels, and a fraction is
        // cut off.
        const std::int32_t w = g.hasObject ? g.imageRect.width >> 12 : source.Width();
        const std::int32_t h = g.hasObject ? g.imageRect.height >> 12 : source.Height();
        destination.SetSize(w, h, 32);
    }
    const std::int32_t width = source.Width(), height = source.Height();
    std::vector<gl::VectorUniform> vectors;
    // This must stay the first entry: the 3D LUT step writes vectors[0].z and the blur reads
    // vectors[0].x as the width of one pixel. The small addend keeps the division finite for an
    // empty picture.
    vectors.push_back({"v3Size_", float(1 / (width + 1e-6)), float(1 / (height + 1e-6)), 0, 3});

    // A 1D LUT is applied on the CPU into a picture of its own, so that a failed job leaves the
    // source untouched for the CPU attempt.
    CBufferedImage lutted;
    // The picture the job reads. Once it points at the LUT copy it differs from the target even
    // for an in-place call, which changes the operation chosen below.
    CBufferedImage* input = &source;
    if (g.colour && g.lut && g.lut->GetLUTDimension() == 1 && g.lut->GetLUT1D()) {
        // Held to the end of the block, so that the source stays locked while its rows are being
        // read.
        std::scoped_lock lock(source.Lock());
        if (!source.GetBits())
            return kNotOnGpu;
        if (!lutted.Create(width, height, 32, false)) {
            QC_LOG_ERROR("Image allocation fail %dx%d", width, height);
            return kNotOnGpu;
        }
        lutted.SetOrigin(source.Origin().x, source.Origin().y);
        qc::pixel::StripeOptions stripes;
        stripes.threadCount = qc::base::GetAppParameterInt("ThreadsForObjects", 1) ? -1 : 0;
        const RowsView from = MemoryRows(source), to = MemoryRows(lutted);
        qc::pixel::ApplyLUT1D(to.p, to.stride, from.p, from.stride, width, height,
                              g.lut->GetLUT1D(), g.interpolation1D, &stripes);
        input = &lutted;
    }

    const bool yuv = g.yuv;
    TableRows rows;
    // This has to cover every Take below and be final before the first one, because positions are
    // divided by count - 1. It ignores g.colour, so it may reserve more rows than are filled, but
    // not fewer.
    const int count =
        (g.hueCurve ? 1 : 0) + (g.rgbLevels ? 3 : 0) + (g.grading ? 6 : 0) + (yuv ? 3 : 0);
    if (!rows.Allocate(count)) {
        QC_LOG_ERROR("Base object params.fData allocation fail");
        return kNotOnGpu;
    }
    gl::BaseEffectsPassPlan plan;
    plan.mix = mix;
    // A group of tables passes on only the position of its first row; these are the distances to
    // the second and third. With 3 rows they are 0.5 and 1. A single row has no neighbour and
    // would divide by zero.
    if (count > 1)
        plan.step = {1.f / float(count - 1), 2.f / float(count - 1)};
    // The slot numbers are a fixed agreement with the shader passes. A step that does not run
    // leaves its slots at 0, which the colourWork test further down relies on.
    std::vector<float> params(15, 0.f);

    // 1. 3D LUT.
    const qc::LUT3DContext* lut3D = nullptr;
    // A size of 1 is refused because n * n - 1 would be zero in the division below.
    if (g.colour && g.lut && g.lut->GetLUTDimension() == 3 && g.lut->GetLUT3D() &&
        g.lut->GetLUT3D()->table && g.lut->GetLUT3D()->size > 1) {
        lut3D = g.lut->GetLUT3D();
        const int n = lut3D->size;
        // For n = 33 this slot is 32 and v3Lut is (1/1088, 33, 1/32), matching a texture 1089
        // texels wide and 33 high.
        params[1] = float(std::max(n - 1, 1));
        vectors[0].z = float(n - 1);
        vectors.push_back(
            {"v3Lut", 1.f / float(n * n - 1), float(n), 1.f / float(std::max(n - 1, 1)), 3});
    }
    // 3. RGB levels and curves: rows 0 to 2.
    if (g.colour && g.rgbLevels) {
        // The positions are dropped, so these must stay the first rows taken; a Take before them
        // would shift the tables unnoticed.
        float unused = 0;
        for (const Table& t : g.rgb) {
            float* row = rows.Take(&unused);
            // Values are rounded to whole levels before scaling: 127.6 becomes 128 / 255. The YUV
            // tables below keep their fractions.
            for (int i = 0; i < kTableLength; ++i)
                row[i] = float(std::clamp(std::round(t[std::size_t(i)]), 0.0, 255.0) / 255);
        }
        params[2] = 1;
    }
    // 4. YUV levels and curves.
    if (g.colour && yuv) {
        const auto& tables = g.yuvTables;
        float position = 0, unused = 0;
        for (std::size_t c = 0; c < 3; ++c) {
            float* row = rows.Take(c == 0 ? &position : &unused);
            for (int j = 0; j < kTableLength; ++j)
                row[j] = float(std::clamp(tables[c][std::size_t(j)], 0.0, 255.0) / 255);
        }
        params[3] = 1;
        params[10] = position;
    }
    // 5. Hue and saturation.
    if (g.colour && g.hueSaturation) {
        // A level of 140 becomes a factor of 1.4.
        params[0] = float(l.SaturationLevel / 100.0);
        // The hue turn is rounded to 1/256 of a circle: 40 degrees is 28.44 steps, so 28 / 256 =
        // 0.109.
        params[14] = float(std::round(l.HueLevel * 256.0 / 360.0) / 256);
        if (g.hueCurve) {
            const Table& curve = g.hueCurveTable;
            float* row = rows.Take(&params[11]);
            for (std::size_t j = 0; j < 256; ++j) {
                const double y = curve[j];
                // Positive values climb twice as steeply as negative ones fall: 20 gives a factor
                // of 1.8, -30 gives 0.4. The quarter keeps factors up to 4 within 0 to 1 in the
                // table.
                row[j] = float((y > 0 ? 1 + y / 25 : 1 + y / 50) * 0.25);
            }
            params[4] = 1;
            // Makes up for the quarter stored in the curve row.
            params[0] *= 4;
        } else {
            params[4] = 2;
        }
    }
    // 6. Colour matrix.
    if (g.colour && g.matrix) {
        // Coefficients are thousandths, so 800 is a weight of 0.8. The fourth of each row is an
        // offset in thousandths of a level and is divided by 255 as well, to fit colours from 0 to
        // 1.
        params[9] = 1;
        plan.colourMatrix = true;
        const auto& c = g.coeffs;
        for (std::size_t k = 0; k < 3; ++k) {
            for (std::size_t j = 0; j < 3; ++j)
                plan.colours[4 * k + j] = float(c[4 * k + j] * 0.001);
            plan.colours[4 * k + 3] = float(c[4 * k + 3] * 0.001 / 255);
        }
    }
    // 2. Lift/gamma/gain: its six tables are the last rows.
    if (g.grading) {
        CLiftGammaGainBase& lgg = *g.liftGammaGain;
        // The tables are rebuilt on demand, so this has to come before GetTables and GetWorking.
        if (lgg.NeedsRebuild())
            lgg.CopyAndAdjustData();
        const CLiftGammaGainBase::Tables* t = lgg.GetTables();
        const CLiftGammaGainBase::Working* w = lgg.GetWorking();
        // Without tables the mode stays 0, the plain program is chosen and the reserved rows
        // remain zero.
        if (t && w) {
            float position = 0, unused = 0;
            for (std::size_t k = 0; k < 6; ++k) {
                const auto& table = k < 3 ? t->Output[k] : t->KeepLuma[k - 3];
                std::copy(table.begin(), table.end(), rows.Take(k == 0 ? &position : &unused));
            }
            params[13] = position;
            const float low = float(w->OutputLow), high = float(w->OutputHigh);
            using L = CLiftGammaGainBase;
            if (lgg.IsQualifierEnabled() && t->Flags[L::kAnyRangeInUse]) {
                params[12] = 2;
                plan.qualifier = true;
                const auto& rg = t->Ranges;
                // A cleared flag becomes -1 rather than 0, so the sign alone tells the two apart.
                auto on = [&](int flag) { return t->Flags[std::size_t(flag)] ? 1.f : -1.f; };
                const auto& v = lgg.GetSettings().Values;
                // Ranges holds the hue pair first, then saturation, then lightness, while the
                // bounds start with lightness. The order here is part of the agreement with the
                // pass that reads them.
                plan.bounds = {rg[4],
                               rg[5],
                               on(L::kLightnessInUse),
                               rg[2],
                               rg[3],
                               on(L::kSaturationInUse),
                               rg[0],
                               rg[1],
                               on(L::kHueInUse),
                               rg[0],
                               rg[1],
                               on(L::kHueInUse),
                               v[L::kSoftnessFirst] == 0 ? 100.f : 0.f,
                               v[L::kSoftnessFirst + 1] == 0 ? 100.f : 0.f,
                               g.preview ? 1.f : 0.f};
                // Hard edges are infinitely steep.
                const bool soft = t->Flags[L::kSoftEdges] != 0;
                for (std::size_t i = 0; i < 6; ++i)
                    plan.grading[i] = soft ? t->Slopes[i] : std::numeric_limits<float>::max();
                plan.grading[6] = low;
                plan.grading[7] = high;
                const auto thresholds = lgg.QualifierThresholds();
                std::copy(thresholds.begin(), thresholds.end(), plan.grading.begin() + 8);
            } else {
                params[12] = 1;
                vectors.push_back({"v2Clamp", low, high, 0, 2});
            }
        }
    }
    // 7. Sharpen.
    if (g.colour && l.SharpenLevel != 0) {
        // For s = 40 the divisor is 1480, r is -0.0676 and the centre 1.5405. A centre and eight
        // neighbours of r add up to 1, so flat areas keep their level. The divisor is positive
        // only up to s = 104.
        const int s = g.sharpenStrength;
        const float divisor = float(2400 - 23 * s);
        const float r = -100.f / divisor;
        vectors.push_back({"v3Row", r, r, r, 3});
        vectors.push_back({"v3DataRow", r, float(3200 - 23 * s) / divisor, r, 3});
        params[5] = 1;
        plan.sharpen = true;
    }
    // 8. Blur.
    if (g.colour && l.BlurLevel != 0) {
        // A radius of 3 means 5 samples, starting 2 pixels from the centre; in a picture 40 wide
        // that offset is 0.05.
        const int b = g.blurRadius;
        params[6] = float(2 * b - 1);
        vectors.push_back({"v3Sub", float(b - 1) * vectors[0].x, 0, mix, 3});
        plan.blurRadius = b;
    } else {
        // Pushed without a blur too, because the third component carries the mix.
        vectors.push_back({"v3Sub", 0, 0, mix, 3});
    }
    // 9. Flips.
    if (g.colour && (l.VFlip || l.HFlip)) {
        // Vertical counts 1, horizontal 2, both 3. The extra 0.1 makes truncation give the
        // intended whole number even if the float comes out slightly low.
        params[7] = float((l.VFlip ? 1 : 0) + (l.HFlip ? 2 : 0)) + 0.1f;
        plan.flip = true;
    }
    // 10. Rotation into a temporary picture of the rotated size.
    CBufferedImage temporary;
    // Declared outside the branch, like the temporary picture, because the job points at it until
    // RunJob returns.
    gl::SecondPassRecord second;
    float secondFloats[6] = {};
    if (g.rotate && g.hasObject) {
        if (g.rotation) {
            const int a = g.angle100;
            const std::int32_t tw = g.rotatedRect.width >> 12, th = g.rotatedRect.height >> 12;
            temporary.SetSize(tw, th, 32);
            temporary.SetOrigin(source.Origin().x, source.Origin().y);
            // Texture rows follow memory order: a top-down picture turns the other way there.
            const double sense = source.Stride() < 0 ? 1 : -1;
            // The angle is in hundredths of a degree: 3000 is 30 degrees, so theta is -0.524 for a
            // negative stride and +0.524 otherwise.
            const double theta = -sense * (a / 100.0) * kPi / 180;
            vectors.push_back({"v3Center", float(tw / 2.0), float(th / 2.0), 0, 3});
            vectors.push_back({"v3CosSin", float(std::cos(theta)), float(std::sin(theta)),
                               float(-std::sin(theta)), 3});
            second = {width, height, &temporary, secondFloats, 1};
            plan.rotation = true;
            plan.targetWidth = tw;
            plan.targetHeight = th;
        }
    }

    // Asks for written rows, not reserved ones, since rows may be reserved with g.colour off.
    plan.colourWork = params[9] + params[1] + params[4] > 0 || rows.Written() > 0;
    // A 1D LUT on its own also ends here: it only changed the input copy, which is dropped, and
    // the source is still as it was.
    if (!plan.colourWork && !plan.sharpen && plan.blurRadius == 0 && !plan.flip && !plan.rotation)
        return kNotOnGpu;
    const int lggMode = int(params[12]);
    const Program& program = kPrograms[lggMode];
    CBaseEffectsParams::ShaderCache& cache = *g.shaderCache;
    // The cache holds one text at a time, so changing between grading modes loads again, and so
    // does an empty text.
    if (cache.Id != program.id || cache.Text.empty()) {
        cache.Text = gl::LoadShaderText(program.name);
        cache.Id = program.id;
    }
    gl::ShaderDescription shader;
    shader.id = program.id;
    shader.text = cache.Text;
    const int interpolation = g.interpolation3D;
    // Interpolation 0, 1 and 2 become 101, 102 and 103; plan.colourMode has to carry the same
    // number.
    const std::vector<gl::IntUniform> ints = {{"iMode", 101 + interpolation}};
    plan.colourMode = 101 + interpolation;

    CBufferedImage* target = plan.rotation ? &temporary : &destination;
    plan.target = target;
    if (!plan.rotation) {
        plan.targetWidth = target->Width();
        plan.targetHeight = target->Height();
    }
    gl::QueueItem job;
    // Operation 7 ends in the rotate pass; 20 copies the last pass into a separate target.
    job.operation =
        plan.rotation || input == target ? gl::kOpEffectDataAndExtra : gl::kOpEffectDataAndExtra2;
    // This also holds for an in-place call with a 1D LUT, where the input is the LUT copy and the
    // target is the source.
    plan.deviceCopiesResult = job.operation == gl::kOpEffectDataAndExtra2;
    job.sourceImage = input;
    job.targetImage = target;
    job.sizeAWidth = target->Width();
    job.sizeAHeight = target->Height();
    job.sizeBWidth = width;
    job.sizeBHeight = height;
    job.shader = &shader;
    job.intUniforms = &ints;
    job.vectorUniforms = &vectors;
    job.vecParams = &params;
    if (lut3D) {
        static_assert(sizeof(qc::LUT3DEntry) == 3 * sizeof(float));
        job.data = &lut3D->table[0].x;
        job.dataWidth = lut3D->size * lut3D->size;
        job.dataHeight = lut3D->size;
    }
    // The whole reserved texture goes up, filled or not, because the row positions were scaled to
    // this height.
    if (rows.Count() > 0) {
        job.extraData = rows.Data();
        job.extraWidth = kTableLength;
        job.extraHeight = rows.Count();
    }
    if (plan.rotation)
        job.userData = &second;
    job.callback = [&device, &plan](gl::QueueItem* item, gl::openglFrameBuffer* framebuffer) {
        return gl::RunBaseEffectsPasses(device, plan, item, framebuffer);
    };
    target->SetTextureDirtyFlags(1);
    const std::int32_t result = device.RunJob(job);
    if (result != 0) {
        temporary.Release();
        return result;
    }
    // The rotated picture replaces the destination only after success, so an in-place call that
    // fails still has its unrotated source.
    if (plan.rotation)
        destination.MoveFrom(temporary);
    return 0;
}

} // namespace qc::effects::color
