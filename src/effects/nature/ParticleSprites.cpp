// The particles' sprites (cut from the chosen picture or the built-in one, each with a blurred and
// a sharp half) and the drawing of one frame on the CPU or the GL device.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "base/streams/StreamHelper.h"
#include "effects/base/AdjustmentDraw.h"
#include "effects/nature/ParticlesEffect.h"
#include "gl/effects/ParticlePasses.h"
#include "model/library/ResourceImage.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/resize/ImageResize.h"
#include "platform/ipp/IppFilter.h"
#include "platform/ipp/IppWarp.h"

namespace {

constexpr int kCell = CParticlesEffect::kCell;
constexpr std::int16_t kParticlesProgram = 1044;

// A zeroed 32-bit image stored top row first, so memory order is picture order for the resampler
// and the warp.
bool CreateTopDown(CBufferedImage& image, int width, int height) {
    if (!image.Create(width, height, 32, true))
        return false;
    // A negative stride means the rows are stored bottom up. The resampler and the warp get a
    // start pointer and a step, so they need the first picture row first in memory.
    if (image.Stride() < 0)
        image.ReverseRowOrder();
    return true;
}

// The products are 64-bit and signed, so large images do not overflow and a negative stride still
// finds its row. The coordinates are not checked.
std::uint8_t* At(CBufferedImage& image, int x, int y) {
    return image.Pixels() + std::int64_t(y) * image.Stride() + std::int64_t(x) * 4;
}

bool Resize(const std::uint8_t* source, int sourceStep, int sw, int sh, std::uint8_t* target,
            int targetStep, int tw, int th, int mode) {
    qc::pixel::ResizeSpecRecord record;
    const bool ok = qc::pixel::ResizeImage(&record, source, sourceStep, {sw, sh}, target,
                                           targetStep, {tw, th}, mode);
    // The record is freed on failure as well, so callers only have to look at the result.
    qc::pixel::FreeResizeSpec(&record);
    return ok;
}

// The opaque-target blend with opacity: g = ((opacity8 x sa) x 257 + 128) >> 16, each colour
// d + (((s - d) x g) >> 8), alpha 255; pixels outside the target are left out.
void BlendOpaque(CBufferedImage& target, CBufferedImage& sprite, int left, int top, int opacity8) {
    const int W = target.Width(), H = target.Height();
    for (int y = 0; y < sprite.Height(); ++y) {
        const int ty = top + y;
        if (ty < 0 || ty >= H)
            continue;
        // Clips the columns once per row: a left of -5 starts at sprite column 5, and a sprite
        // wholly outside gives an empty range.
        const int x0 = std::max(0, -left), x1 = std::min(sprite.Width(), W - left);
        for (int x = x0; x < x1; ++x) {
            const std::uint8_t* s = At(sprite, x, y);
            std::uint8_t* d = At(target, left + x, ty);
            // An opacity of 128 with a sprite alpha of 255 gives g = 128, so a colour of 200 over
            // 100 becomes 100 + (100 * 128 >> 8) = 150.
            const int g = ((opacity8 * s[3]) * 257 + 128) >> 16;
            for (int c = 0; c < 3; ++c)
                d[c] = std::uint8_t(d[c] + (((int(s[c]) - int(d[c])) * g) >> 8));
            d[3] = 255;
        }
    }
}

// Rot of the three angles for row vectors: roll (Z) first, then pitch (X), then yaw (Y).
void RotationMatrix(float ax, float ay, float az, double m[3][3]) {
    const double cz = std::cos(az), sz = std::sin(az);
    const double cx = std::cos(ax), sx = std::sin(ax);
    const double cy = std::cos(ay), sy = std::sin(ay);
    const double Rz[3][3] = {{cz, sz, 0}, {-sz, cz, 0}, {0, 0, 1}};
    const double Rx[3][3] = {{1, 0, 0}, {0, cx, sx}, {0, -sx, cx}};
    const double Ry[3][3] = {{cy, 0, -sy}, {0, 1, 0}, {sy, 0, cy}};
    // Holds the product of roll and pitch; yaw is multiplied on afterwards. The order matters, as
    // rotations about different axes do not commute.
    double t[3][3] = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                t[i][j] += Rz[i][k] * Rx[k][j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            m[i][j] = 0;
            for (int k = 0; k < 3; ++k)
                m[i][j] += t[i][k] * Ry[k][j];
        }
}

// Row-vector product a x b of 4 x 4 matrices.
void Multiply(const float a[16], const float b[16], float out[16]) {
    // The result is written while both inputs are still being read, so out must not be the same
    // array as a or b.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float v = 0;
            for (int k = 0; k < 4; ++k)
                v += a[i * 4 + k] * b[k * 4 + j];
            out[i * 4 + j] = v;
        }
}

} // namespace

// ---- sprites
// --------------------------------------------------------------------------------------

int CParticlesEffect::DrawnSize(int cell, float scale) {
    // Rounds to the nearest pixel: a cell of 100 at scale 0.256 gives 25.6 and so 26. Negative
    // sizes become 0, huge ones 16384, and NaN or infinity 0. Both drawing paths use this, so
    // their sizes agree.
    const double size = std::trunc(double(cell) * scale + 0.5);
    return std::isfinite(size) ? int(std::clamp(size, 0.0, 16384.0)) : 0;
}

int CParticlesEffect::SpriteCount() const {
    std::lock_guard lock(m_Lock);
    return m_Sprites ? int(m_Sprites->images.size()) : 0;
}

// Hands out shared ownership, so a caller's set stays alive when a later build or blur change
// replaces m_Sprites.
std::shared_ptr<const ParticleSprites> CParticlesEffect::Sprites() const {
    std::lock_guard lock(m_Lock);
    return m_Sprites;
}

// Cuts the picture into n equal tiles side by side and makes one sprite from each, returning how
// many were made. It always installs a new set, even an empty one, and leaves the old set to
// whoever still holds it.
int CParticlesEffect::BuildSprites(int n) {
    std::lock_guard lock(m_Lock);
    m_CellWidth = m_CellHeight = kCell;
    n = std::clamp(n, 1, kMaxImages);
    // The source: the chosen picture, else the built-in one.
    CBufferedImage builtIn;
    CBufferedImage* source = nullptr;
    std::unique_lock<std::recursive_mutex> sourceLock;
    std::int32_t sourceId = -1;
    auto* resource = dynamic_cast<CResourceImage*>(m_ImageResource.Get());
    if (ImageValue() != -1 && resource && resource->EnsureImage()) {
        // The picture belongs to the resource and may be shared, so its lock is held from here
        // until the pixels have been copied.
        sourceLock = std::unique_lock(resource->GetImage().Lock());
        CBufferedImage& image = resource->GetImage();
        if (image.Pixels() && image.Width() > 0 && image.Height() > 0) {
            source = &image;
            sourceId = resource->GetObjectID();
        }
    }
    // Without a usable picture the built-in one is taken as a single tile, whatever count was
    // asked for. Its id of 0 keeps it apart from -1, which means that no complete set exists.
    if (!source || sourceId == -1) {
        if (sourceLock)
            sourceLock.unlock();
        source = nullptr;
        IStreamPtr stream;
        if (SUCCEEDED(LoadResourceStream(kDefaultPicture, "PNG", &stream)) && stream &&
            builtIn.LoadFromStream(false, stream.get()))
            source = &builtIn;
        sourceId = 0;
        n = 1;
    }
    // Marks the set as incomplete until the end. The early returns below leave it so, and the next
    // DrawAdjustments tries to build again.
    m_SpriteSourceId = -1;
    auto sprites = std::make_shared<ParticleSprites>();
    m_Sprites = sprites;
    if (!source || !source->GetBits() || source->Width() <= 0 || source->Height() <= 0)
        return 0;
    // A picture narrower than the tile count gives tiles of one pixel.
    n = std::min(n, source->Width());
    // Columns left over by the division are not used: a width of 100 with 3 tiles gives tiles of
    // 33, and the last column is dropped.
    const int tw = source->Width() / n, th = source->Height();
    // The tiles are read from a copy stored top row first, as the sprites are.
    CBufferedImage upright;
    if (!CreateTopDown(upright, source->Width(), th))
        return 0;
    // Copies row by row because the two strides can differ in size and sign. Four bytes a pixel
    // are assumed for the source too.
    for (int y = 0; y < th; ++y)
        std::memcpy(At(upright, 0, y), source->Pixels() + std::int64_t(y) * source->Stride(),
                    std::size_t(source->Width()) * 4);
    // The copy is complete, so the slow resizing and blurring run without holding up other users
    // of the picture.
    if (sourceLock)
        sourceLock.unlock();
    const int blur = int(ValueAt(Param(Row::BlurSize)));
    int x = 0;
    for (int slot = 0; slot < n; ++slot) {
        auto sprite = std::make_unique<CBufferedImage>();
        if (!CreateTopDown(*sprite, 2 * kCell, kCell))
            continue;
        // Fills the right, sharp half but leaves a border of one clear pixel around it, so that
        // the outline fades out when the sprite is scaled or turned. The left half is filled by
        // BlurSprite.
        if (!Resize(At(upright, x, 0), upright.Stride(), tw, th, At(*sprite, kCell + 1, 1),
                    sprite->Stride(), kCell - 2, kCell - 2, qc::pixel::kInterSuper)) {
            break;
        }
        x += tw;
        BlurSprite(*sprite, blur);
        sprite->SetTextureDirtyFlags(0);
        sprites->images.push_back(std::move(sprite));
    }
    // Only a complete set records its source. A partial one can still be drawn, but it is rebuilt
    // on the next frame.
    if (int(sprites->images.size()) == n)
        m_SpriteSourceId = sourceId;
    return int(sprites->images.size());
}

// Renders the blurred left half of a sprite from its sharp right half. The sharp half is only
// read, so the same sprite can be blurred again with another size. A blur of -1 means the current
// parameter value.
void CParticlesEffect::BlurSprite(CBufferedImage& sprite, int blur) {
    CBufferedImage temp;
    if (!CreateTopDown(temp, kCell, kCell)) {
        // With no working image the whole sprite is given up, its sharp half included.
        sprite.Release();
        return;
    }
    if (blur == -1) {
        CBaseParameter* p = Param(Row::BlurSize);
        if (!p)
            return;
        blur = int(ValueAt(p));
    }
    const int b = std::clamp(blur, 3, 49);
    // The sharp picture is shrunk by b and set in by h, which leaves room for the blur to spread.
    // For b = 9 the margin is 4 pixels at the left and top and 5 at the right and bottom.
    const int h = (b - 1) / 2;
    (void)Resize(At(sprite, kCell, 0), sprite.Stride(), kCell, kCell, At(temp, h, h), temp.Stride(),
                 kCell - b, kCell - b, qc::pixel::kInterLinear);
    // The pixels are about to change, so a texture made from the old ones must not be used any
    // more.
    sprite.ReleaseTexture();
    for (int y = 0; y < kCell; ++y)
        for (int x = 0; x < kCell; ++x) {
            std::uint8_t* p = At(temp, x, y);
            for (int c = 0; c < 3; ++c) {
                // Multiplies the colours by alpha before filtering, so that clear pixels do not
                // bleed their colour into the edge. The next line is a rounded division by 255:
                // colour 200 at alpha 128 gives 25600 and then 100.
                const int t = p[c] * p[3];
                p[c] = std::uint8_t((t + 128 + ((t + 128) >> 8)) >> 8);
            }
        }
    CBufferedImage boxed;
    int bytes = 0;
    const qc::ipp::Size roi{kCell, kCell}, mask{b, b};
    // The filter writes to a second image, as it cannot work in place here. If any step fails, the
    // shrunken picture is used without a box blur, so a sprite still results.
    if (CreateTopDown(boxed, kCell, kCell) &&
        qc::ipp::FilterGetBufferSize(qc::ipp::RankKind::kBox, roi, mask, 4, &bytes) == 0) {
        qc::ipp::AlignedBuffer buffer(std::size_t(std::max(bytes, 1)));
        if (buffer.get() &&
            qc::ipp::FilterBorder_C4(qc::ipp::RankKind::kBox, temp.Pixels(), temp.Stride(),
                                     boxed.Pixels(), boxed.Stride(), roi, mask,
                                     qc::ipp::kBorderRepl, nullptr, buffer.get()) == 0)
            for (int y = 0; y < kCell; ++y)
                std::memcpy(At(temp, 0, y), At(boxed, 0, y), std::size_t(kCell) * 4);
    }
    for (int y = 0; y < kCell; ++y) {
        for (int x = 0; x < kCell; ++x) {
            std::uint8_t* p = At(temp, x, y);
            // Undoes the multiplication by alpha. At alpha 128 the factor is 512, so 100 becomes
            // 100 * 512 >> 8 = 200 again. Alpha 0 gets a fixed factor in place of a division by
            // zero.
            const std::uint32_t r = p[3] == 0 ? 65536u : 65536u / p[3];
            // Saturated: a colour equal to its alpha would wrap to 0 at powers of two.
            for (int c = 0; c < 3; ++c)
                p[c] = std::uint8_t(std::min<std::uint32_t>((p[c] * r) >> 8, 255));
        }
        std::memcpy(At(sprite, 0, y), At(temp, 0, y), std::size_t(kCell) * 4);
    }
    // Stores the limited size, not the requested one, because DrawAdjustments compares it with a
    // value limited in the same way.
    m_AppliedBlur = b;
}

// ---- a frame
// --------------------------------------------------------------------------------------

void CParticlesEffect::DrawAdjustments(CBufferedImage& source) {
    // Prepares a frame under the lock and draws it outside: sprites are built or blurred if
    // needed, the particles are advanced, and the layer list and sprite set are kept locally. The
    // shared drawing helper then gets one routine for GL and one for the CPU, both fed from the
    // same lists.
    const int W = ResultWidth(), H = ResultHeight();
    CBufferedImage& own = GetBufferedImage();
    if (W <= 0 || H <= 0) {
        own.Release();
        return;
    }
    std::vector<ParticleLayerDraw> layers;
    std::shared_ptr<const ParticleSprites> sprites;
    {
        std::lock_guard lock(m_Lock);
        // Builds on first use, and again after a build that did not complete.
        if (!m_Sprites || m_Sprites->images.empty() || m_SpriteSourceId == -1)
            BuildSprites(int(ValueAt(Param(Row::ImageAmount))));
        if (!m_Sprites || m_Sprites->images.empty()) {
            own.Release();
            return;
        }
        // Uses the same limits as BlurSprite. A setting of 60 counts as 49 in both places, so it
        // does not cause a new blur on every frame.
        const int blur = std::clamp(int(ValueAt(Param(Row::BlurSize))), 3, 49);
        if (blur != m_AppliedBlur) {
            // Sprites a frame in flight still draws are left alone: the new blur goes to copies.
            auto reblurred = std::make_shared<ParticleSprites>();
            for (const auto& sprite : m_Sprites->images) {
                auto copy = std::make_unique<CBufferedImage>();
                if (!CreateTopDown(*copy, sprite->Width(), sprite->Height()))
                    continue;
                // Copies both halves, since BlurSprite needs the sharp one as its source.
                for (int y = 0; y < sprite->Height(); ++y)
                    std::memcpy(At(*copy, 0, y), At(*sprite, 0, y),
                                std::size_t(sprite->Width()) * 4);
                BlurSprite(*copy, blur);
                copy->SetTextureDirtyFlags(0);
                reblurred->images.push_back(std::move(copy));
            }
            m_Sprites = reblurred;
            m_AppliedBlur = blur;
        }
        AdvanceParticles(W, H, CurrentFrame(), &layers);
        // Taking a share of the set here keeps these sprites alive for the drawing below, even if
        // another thread installs new ones after the lock is released.
        sprites = m_Sprites;
    }
    qc::effects::AdjustmentDraw draw;
    draw.className = "CParticlesEffect";
    draw.glName = "Particles effect";
    // Captures locals by reference, so this routine and the CPU one are valid only until this
    // function returns.
    draw.gl = [&](CBufferedImage&, std::int32_t width, std::int32_t height) {
        return DrawGpu(source, layers, *sprites, width, height);
    };
    draw.cpuOrNothing = [&](const int*, qc::pixel::EffectKernelParams&) {
        DrawCpu(source, layers, *sprites);
        return true;
    };
    (void)qc::effects::DrawAdjustment(*this, source, draw);
}

std::int32_t CParticlesEffect::DrawGpu(CBufferedImage& source,
                                       const std::vector<ParticleLayerDraw>& layers,
                                       const ParticleSprites& sprites, std::int32_t Wt,
                                       std::int32_t Ht) {
    // Collects plain pointers to the sprites and one matrix for each particle; the quads
    // themselves are drawn in the callback of the shader pass. The pointers stay valid because the
    // caller holds the set.
    qc::opengl::ParticleDrawing drawing;
    for (const auto& sprite : sprites.images)
        drawing.sprites.push_back(sprite.get());
    m_Alpha = float(KernelContext().opacity);
    drawing.alpha = m_Alpha;
    // Turns y around, since the sprites are stored top row first while y points up in the target.
    static const float kReflect[16] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (const ParticleLayerDraw& layer : layers) {
        qc::opengl::ParticleQuadLayer out;
        // A sprite holds the blurred picture in its left half and the sharp one in its right, so
        // the sharp half starts at 0.5 of the texture width.
        out.halfOffset = layer.blurred ? 0.0f : 0.5f;
        for (const ParticleDraw& p : layer.particles) {
            double r[3][3];
            RotationMatrix(p.angleX, p.angleY, p.angleZ, r);
            // The 3 x 3 rotation widened to 4 x 4, row by row. Vectors are rows here, which is why
            // the translation further down stands in the last row.
            const float rot[16] = {float(r[0][0]),
                                   float(r[0][1]),
                                   float(r[0][2]),
                                   0,
                                   float(r[1][0]),
                                   float(r[1][1]),
                                   float(r[1][2]),
                                   0,
                                   float(r[2][0]),
                                   float(r[2][1]),
                                   float(r[2][2]),
                                   0,
                                   0,
                                   0,
                                   0,
                                   1};
            // The quad covers the whole pixels the CPU path covers (its left and top truncated,
            // its size rounded), so both paths place a sprite alike.
            const int dw = DrawnSize(m_CellWidth, p.scale);
            const int dh = DrawnSize(m_CellHeight, p.scale);
            const double left = std::trunc((p.x * 0.5 + 0.5) * Wt + dw * m_EdgeX);
            const double top = std::trunc((0.5 - p.y * 0.5) * Ht + dh * m_EdgeY);
            // Turns the pixel centre into -1..1. On a target 1000 wide, a sprite 50 wide with its
            // left at 500 has its centre at 525, which gives 0.05.
            const float cx = float((left + dw * 0.5) * 2 / Wt - 1);
            const float cy = float(1 - (top + dh * 0.5) * 2 / Ht);
            // In a range of -1..1 the half width of a sprite is dw / Wt, so 50 px on a target of
            // 1000 gives 0.05.
            const float scale[16] = {float(dw) / float(Wt),
                                     0,
                                     0,
                                     0,
                                     0,
                                     float(dh) / float(Ht),
                                     0,
                                     0,
                                     0,
                                     0,
                                     1,
                                     0,
                                     0,
                                     0,
                                     0,
                                     1};
            const float translate[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, cx, cy, 0, 1};
            float a[16], b[16];
            qc::opengl::ParticleQuad quad;
            // With row vectors the leftmost matrix acts first: flip, rotate, scale, then move.
            // Rotation has to come before the scaling, whose factors differ on a target that is
            // not square and would skew a sprite turned afterwards.
            Multiply(kReflect, rot, a);
            Multiply(a, scale, b);
            Multiply(b, translate, quad.matrix);
            quad.sprite = p.sprite;
            out.quads.push_back(quad);
        }
        drawing.layers.push_back(std::move(out));
    }
    qc::effects::ShaderPass pass = MakePass(kParticlesProgram, "GL_SHADER_PARTICLES");
    pass.cachedText = &m_ShaderSource;
    pass.alpha = 1.0f;
    pass.useTransform = true;
    pass.vectors = {{"v3Corr", 1.0f, 1.0f, 0.0f}};
    // Refers to the local drawing, so it may run only while RunShaderPass below is active.
    pass.callback = [&drawing](qc::opengl::QueueItem* job, qc::opengl::openglFrameBuffer* W) {
        return qc::opengl::DrawParticleQuads(qc::opengl::GetRunningDevice(), drawing, job, W);
    };
    return qc::effects::RunShaderPass(pass, source, GetBufferedImage(), Wt, Ht);
}

// Copies the source into the own image and blends the particles over it, layer by layer, so later
// layers cover earlier ones. Each sprite is warped if its layer rotates and resized otherwise.
void CParticlesEffect::DrawCpu(CBufferedImage& source, const std::vector<ParticleLayerDraw>& layers,
                               const ParticleSprites& sprites) {
    CBufferedImage& own = GetBufferedImage();
    const int Wi = own.Width(), Hi = own.Height();
    const std::uint8_t* from = source.GetBits();
    // Copies only the rows and columns both images have, so a size difference cannot read or write
    // past either.
    for (int y = 0; y < Hi && y < source.Height(); ++y)
        std::memcpy(own.Pixels() + std::int64_t(y) * own.Stride(),
                    from + std::int64_t(y) * source.Stride(),
                    std::size_t(std::min(Wi, source.Width())) * 4);
    const int opacity8 = KernelContext().opacity8;
    CBufferedImage temp;
    for (const ParticleLayerDraw& layer : layers) {
        // The pixel counterpart of the half offset on the GPU: 0 picks the blurred half, one cell
        // width the sharp half.
        const int column = layer.blurred ? 0 : m_CellWidth;
        for (const ParticleDraw& p : layer.particles) {
            const int dw = DrawnSize(m_CellWidth, p.scale);
            const int dh = DrawnSize(m_CellHeight, p.scale);
            if (dw <= 0 || dh <= 0)
                continue;
            // Holds the index inside the set, as the set may have fewer sprites than when the
            // index was chosen. The subtraction needs at least one sprite.
            const std::size_t index = std::min<std::size_t>(std::size_t(std::max(p.sprite, 0)),
                                                            sprites.images.size() - 1);
            CBufferedImage& sprite = *sprites.images[index];
            // Maps -1..1 to pixels, with y turned around, and then applies the anchor. On a width
            // of 800, a flake 40 wide at x = -1 with an edge factor of -1 has its left at -40,
            // just out of sight.
            const double left = (p.x * 0.5 + 0.5) * Wi + dw * m_EdgeX;
            const double top = (0.5 - p.y * 0.5) * Hi + dh * m_EdgeY;
            // Stays false if any step of the warp fails, and the sprite is then drawn unrotated
            // instead of being left out.
            bool drawn = false;
            if (layer.rotated) {
                double r[3][3];
                RotationMatrix(p.angleX, p.angleY, p.angleZ, r);
                // The corners lie around the centre so that the sprite turns about its middle.
                // Their z is 0, so the third row of the matrix is not needed, and dropping the
                // resulting z gives a view without perspective.
                const double corners[4][2] = {{-dw / 2.0, -dh / 2.0},
                                              {dw / 2.0, -dh / 2.0},
                                              {dw / 2.0, dh / 2.0},
                                              {-dw / 2.0, dh / 2.0}};
                double quad[4][2];
                double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
                for (int i = 0; i < 4; ++i) {
                    const double x = corners[i][0], y = corners[i][1];
                    quad[i][0] = x * r[0][0] + y * r[1][0];
                    quad[i][1] = x * r[0][1] + y * r[1][1];
                    minX = std::min(minX, quad[i][0]);
                    maxX = std::max(maxX, quad[i][0]);
                    minY = std::min(minY, quad[i][1]);
                    maxY = std::max(maxY, quad[i][1]);
                }
                for (auto& q : quad) {
                    // Moves the turned outline so that its bounding box starts at 0, 0, the origin
                    // of the temporary image.
                    q[0] -= minX;
                    q[1] -= minY;
                }
                // Widens the box to whole pixels on both sides: an extent of -20.3 to 20.3 gives
                // |-21 - 21| = 42.
                const int bw = int(std::fabs(std::floor(minX) - std::ceil(maxX)));
                const int bh = int(std::fabs(std::floor(minY) - std::ceil(maxY)));
                double coeffs[2][3];
                int specBytes = 0, initBytes = 0, bufferBytes = 0;
                const qc::ipp::Size cell{m_CellWidth, m_CellHeight}, box{bw, bh};
                // Without perspective the outline is a parallelogram, so an affine map from the
                // cell to its corners is enough. The order of the checks matters, as each call
                // uses what the one before it filled in.
                if (bw > 0 && bh > 0 &&
                    qc::ipp::GetAffineTransform({0, 0, m_CellWidth, m_CellHeight}, quad, coeffs) ==
                        0 &&
                    qc::ipp::WarpGetSize(cell, box, &specBytes, &initBytes) == 0 &&
                    CreateTopDown(temp, bw, bh)) {
                    qc::ipp::AlignedBuffer spec(std::size_t(std::max(specBytes, 1)));
                    const std::uint8_t zero[4] = {0, 0, 0, 0};
                    auto* warp = reinterpret_cast<qc::ipp::WarpSpec*>(spec.get());
                    // Outside the cell the nearest edge pixel is repeated. In the sharp half that
                    // edge is clear, so the corners of the box stay clear as well.
                    if (warp &&
                        qc::ipp::WarpAffineInit(cell, box, coeffs, qc::ipp::WarpDirection::kForward,
                                                qc::ipp::kInterLinear,
                                                qc::ipp::WarpBorder::kReplicate, zero, warp) == 0 &&
                        qc::ipp::WarpGetBufferSize(warp, box, &bufferBytes) == 0) {
                        qc::ipp::AlignedBuffer work(std::size_t(std::max(bufferBytes, 1)));
                        if (work.get() &&
                            qc::ipp::Warp_C4(At(sprite, column, 0), sprite.Stride(), temp.Pixels(),
                                             temp.Stride(), {0, 0}, box, warp, work.get()) == 0) {
                            // The box is larger or smaller than the upright sprite, and half the
                            // difference keeps both on the same centre. A box of 57 for a sprite
                            // of 40 starts 8.5 pixels further left.
                            BlendOpaque(own, temp, int(std::trunc(left - (bw - dw) * 0.5)),
                                        int(std::trunc(top - (bh - dh) * 0.5)), opacity8);
                            drawn = true;
                        }
                    }
                }
            }
            if (drawn)
                continue;
            if (!CreateTopDown(temp, dw, dh))
                continue;
            // Only one half is read: the start is moved by the column and the width is a single
            // cell, while the stride still spans the whole sprite.
            if (Resize(At(sprite, column, 0), sprite.Stride(), m_CellWidth, m_CellHeight,
                       temp.Pixels(), temp.Stride(), dw, dh, qc::pixel::kInterLinear))
                BlendOpaque(own, temp, int(std::trunc(left)), int(std::trunc(top)), opacity8);
        }
    }
}
