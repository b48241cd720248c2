/*
 * Merges two pictures of equal size pixel by pixel and leaves one result in both. ApplyEchoEffect
 * checks the pictures, clamps the strength and tries GpuEcho; without a device or an image
 * texture, or when the job fails, CpuEcho does the work. CpuEcho computes add and maximum itself
 * and hands blend rows to BlendRow. Its weight for the echo is f, the echo's alpha less 255 -
 * strength, held at 0.
 */
#include "model/objectbase/SpriteEcho.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "gl/device/OpenGL.h"
#include "gl/shaders/ShaderText.h"
#include "pixel/core/CpuFeatures.h"
#include "pixel/core/PixelEngineContext.h"
#include "pixel/image/BufferedImage.h"
#include "platform/win/Log.h"

namespace qc::echo {

namespace {

using qc::pixel::CBufferedImage;

constexpr std::int16_t kEchoProgram = 1100;

// Channel times reciprocal, 255 where the product leaves 24 bits.
std::uint8_t Divided(const std::int32_t* reciprocal, std::int32_t k, std::uint32_t value) {
    // The table holds 16.16 reciprocals, and 64 bits keep the product from wrapping. With R[510] =
    // 128 and value 130050 the product is 16646400, which shifts down to 254. For k = 0 the
    // callers' value is 0 as well, so the result is 0.
    const std::uint64_t product = std::uint64_t(std::uint32_t(reciprocal[k])) * value;
    return product > 16777215u ? 255 : std::uint8_t(product >> 16);
}

std::uint8_t BlendChannel(std::uint32_t image, std::uint32_t echo, std::uint32_t f) {
    // The weights sum to 255, so f must stay within 0..255 or 255 - f wraps. The next line divides
    // by 255 with rounding: echo 20, image 100 and f 100 give c = 17500, then (17500 + 68 + 128)
    // >> 8 = 69.
    const std::uint32_t c = echo * f + image * (255 - f);
    return std::uint8_t((c + ((c + 128) >> 8) + 128) >> 8);
}

void BlendPixel(std::uint8_t* image, std::uint8_t* echo, std::int32_t fade) {
    const std::uint32_t f = std::uint32_t(std::max(0, echo[3] - fade));
    std::uint8_t out[4];
    for (int c = 0; c < 3; ++c)
        out[c] = BlendChannel(image[c], echo[c], f);
    // The echo takes the image's alpha too, so in this mode the next frame's fade starts from that
    // alpha and not from the echo's old one.
    out[3] = image[3];
    std::memcpy(image, out, 4);
    std::memcpy(echo, out, 4);
}

// Four pixels of the blend mode in 16-bit lanes.
__m128i BlendQuad(__m128i image, __m128i echo, __m128i fade) {
    const __m128i zero = _mm_setzero_si128();
    // f in the alpha byte, then copied into every byte of its pixel.
    __m128i f = _mm_srli_epi32(_mm_subs_epu8(echo, fade), 24);
    f = _mm_or_si128(f, _mm_slli_epi32(f, 8));
    f = _mm_or_si128(f, _mm_slli_epi32(f, 16));
    const __m128i all = _mm_set1_epi16(255), half = _mm_set1_epi16(128);
    auto lanes = [&](__m128i i, __m128i e, __m128i w) {
        // Unsigned 16 bits are just enough: c is at most 65025, and c + q + half at most 65025 +
        // 254 + 128 = 65407. The shifts must stay logical, since c can have its top bit set.
        __m128i c = _mm_add_epi16(_mm_mullo_epi16(e, w), _mm_mullo_epi16(i, _mm_sub_epi16(all, w)));
        const __m128i q = _mm_srli_epi16(_mm_add_epi16(c, half), 8);
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(c, q), half), 8);
    };
    const __m128i lo = lanes(_mm_unpacklo_epi8(image, zero), _mm_unpacklo_epi8(echo, zero),
                             _mm_unpacklo_epi8(f, zero));
    const __m128i hi = lanes(_mm_unpackhi_epi8(image, zero), _mm_unpackhi_epi8(echo, zero),
                             _mm_unpackhi_epi8(f, zero));
    // The alpha lanes were blended along with the colours; that value is masked out and the
    // image's alpha put in its place, as BlendPixel does.
    const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
    return _mm_or_si128(_mm_andnot_si128(alpha, _mm_packus_epi16(lo, hi)),
                        _mm_and_si128(alpha, image));
}

// Expects equal sizes and a strength of 0..255, both ensured by ApplyEchoEffect; the loops run
// over the echo's size for both pictures. An unknown mode or missing bits leave the pixels
// unchanged.
void CpuEcho(CBufferedImage& image, CBufferedImage& echo, std::int32_t strength,
             std::int32_t mode) {
    if (mode < kEchoAdd || mode > kEchoBlend)
        return;
    std::uint8_t* imageBits = image.GetBits();
    std::uint8_t* echoBits = echo.GetBits();
    if (!imageBits || !echoBits)
        return;
    const std::int32_t* R = qc::pixel::GetPixelEngineContext()->reciprocalTable;
    const std::int32_t fade = 255 - strength;
    const bool simd = (qc::pixel::CpuFeaturesForDispatch() & qc::pixel::CPU_SSE2) != 0;
    const std::int32_t width = echo.Width(), height = echo.Height();
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* i = imageBits + std::ptrdiff_t(y) * image.Stride();
        std::uint8_t* e = echoBits + std::ptrdiff_t(y) * echo.Stride();
        if (mode == kEchoBlend) {
            BlendRow(i, e, width, strength, simd);
            continue;
        }
        for (std::int32_t x = 0; x < width; ++x, i += 4, e += 4) {
            const std::int32_t ai = i[3], f = std::max(0, e[3] - fade);
            std::uint8_t out[4];
            if (mode == kEchoAdd) {
                // Only the stored alpha is clipped. The divisor remains the full sum, up to 510,
                // so the colour stays a weighted mean: alphas 255 and 255 divide by 510, not 255.
                out[3] = std::uint8_t(std::min(ai + f, 255));
                for (int c = 0; c < 3; ++c)
                    out[c] = Divided(R, ai + f, std::uint32_t(i[c] * ai + e[c] * f));
            } else {
                // Each channel keeps the larger alpha-weighted value. With ai 128 and f 100,
                // channels 50 and 240 give max(6400, 24000) / 128, about 187. No product exceeds
                // 255 * a, so the quotient fits a byte.
                const std::int32_t a = std::max(ai, f);
                out[3] = std::uint8_t(a);
                for (int c = 0; c < 3; ++c)
                    out[c] = Divided(R, a, std::uint32_t(std::max(i[c] * ai, e[c] * f)));
            }
            std::memcpy(i, out, 4);
            std::memcpy(e, out, 4);
        }
    }
}

// The echo on the GL device; the job's result (0: the image holds the echo).
std::int32_t GpuEcho(qc::opengl::COpenGL& device, const EchoRequest& r) {
    namespace gl = qc::opengl;
    if (r.shaderText && r.shaderText->empty())
        *r.shaderText = gl::LoadShaderText("GL_SHADER_SPRITEECHO");
    gl::ShaderDescription shader;
    shader.id = kEchoProgram;
    shader.text = r.shaderText ? *r.shaderText : gl::LoadShaderText("GL_SHADER_SPRITEECHO");
    // The uniform carries the fade, not the strength: strength 180 is passed as 75 / 255.
    const std::vector<gl::FloatUniform> floats = {{"fStrength", float(255 - r.strength) / 255}};
    const std::vector<gl::VectorUniform> vectors = {{"v3Mode", r.mode == kEchoAdd ? 1.f : 0.f,
                                                     r.mode == kEchoMaximum ? 1.f : 0.f,
                                                     r.mode == kEchoBlend ? 1.f : 0.f, 3}};
    gl::QueueItem job;
    job.operation = gl::kOpEffectInplace;
    job.sourceImage = r.echo;
    job.targetImage = r.image;
    job.userData = r.owner;
    // The job only points at the shader and the uniform lists, so these locals must outlive the
    // RunJob call.
    job.shader = &shader;
    job.floatUniforms = &floats;
    job.vectorUniforms = &vectors;
    r.echo->SetTextureDirtyFlags(1);
    r.image->SetTextureDirtyFlags(1);
    const std::int32_t result = device.RunJob(job);
    // The job's target is the image alone, so the echo gets the result by a copy. A failed job
    // skips it, and the caller falls back to CpuEcho.
    if (result == 0) {
        qc::pixel::StripeOptions stripes;
        r.echo->BitBltImage_T(*r.image, &stripes);
    }
    return result;
}

} // namespace

void BlendRow(std::uint8_t* image, std::uint8_t* echo, std::int32_t pixels, std::int32_t strength,
              bool simd) {
    const std::int32_t fade = 255 - strength;
    std::int32_t x = 0;
    // Rows that merely touch count as apart. Overlapping rows take the scalar loop, because a quad
    // loads four pixels before storing and would miss what earlier pixels had just written.
    const bool apart =
        image + std::ptrdiff_t(pixels) * 4 <= echo || echo + std::ptrdiff_t(pixels) * 4 <= image;
    if (simd && pixels >= 8 && apart) {
        const __m128i f = _mm_set1_epi32(int(std::uint32_t(fade) << 24));
        // For 23 pixels this handles 0..15 in two rounds of two quads and leaves 16..22 to the
        // scalar loop, which gives the same bytes.
        for (; x + 8 <= pixels; x += 8) {
            for (int half = 0; half < 2; ++half) {
                auto* i = reinterpret_cast<__m128i*>(image + 4 * (x + 4 * half));
                auto* e = reinterpret_cast<__m128i*>(echo + 4 * (x + 4 * half));
                const __m128i out = BlendQuad(_mm_loadu_si128(i), _mm_loadu_si128(e), f);
                _mm_storeu_si128(i, out);
                _mm_storeu_si128(e, out);
            }
        }
    }
    for (; x < pixels; ++x)
        BlendPixel(image + 4 * x, echo + 4 * x, fade);
}

} // namespace qc::echo

// A picture counts as present when it has pixels or a texture. If either is absent the call
// returns before the size check, so the caller's recorded size and time stay untouched.
void ApplyEchoEffect(const EchoRequest& r) {
    using qc::pixel::CBufferedImage;
    if (!r.image || !r.echo)
        return;
    CBufferedImage& image = *r.image;
    CBufferedImage& echo = *r.echo;
    if ((!image.Pixels() && image.TextureId() == -1) || (!echo.Pixels() && echo.TextureId() == -1))
        return;
    if (echo.Width() != image.Width() || echo.Height() != image.Height()) {
        // Logged before Release, because the message prints the echo's size. The image keeps its
        // content and is shown without an echo.
        QC_LOG_ERROR("Echo images sizes are different, echo:%ix%i, image:%ix%i", echo.Width(),
                     echo.Height(), image.Width(), image.Height());
        echo.Release();
        if (r.recordedEchoSize)
            *r.recordedEchoSize = 0;
        if (r.lastEchoTime)
            *r.lastEchoTime = -1;
        return;
    }
    // Outside 0..255 the fade would index past the reciprocal table.
    const std::int32_t strength = std::clamp(r.strength, 0, 255);
    EchoRequest request = r;
    request.strength = strength;
    qc::opengl::COpenGL* device = qc::opengl::GetRunningDevice();
    // Only the image's texture decides for the device; the echo may have pixels alone.
    if (device && image.TextureId() != -1) {
        const std::int32_t result = qc::echo::GpuEcho(*device, request);
        if (result == 0)
            return;
        QC_LOG_ERROR("Sprite echo effect opengl fail: %i", result);
    }
    qc::echo::CpuEcho(image, echo, strength, r.mode);
}
