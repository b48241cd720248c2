/*
 * Crops a picture in one of two ways: the cut area is stretched back over the full picture, or the
 * picture itself shrinks to the cut area with softened edge pixels. DrawAdjustments saves the
 * input's place and size, turns the four border values into pixel edges and hands them to
 * CropAndResize or CropBorders, which draw through a GL shader or CPU code. While the tools are
 * open on a selected crop, the uncropped picture passes through and the canvas methods hit-test,
 * drag and outline the region. m_ToolsHidden switches between these states, and m_ForceRedraw
 * demands a new frame until a draw succeeds.
 */
#include "effects/geometry/CropEffect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <epoxy/gl.h>
#include <memory>

#include "base/objectkinds/ObjectKinds.h"
#include "base/processingmode/ProcessingMode.h"
#include "effects/base/AdjustmentDraw.h"
#include "effects/base/CanvasMarkers.h"
#include "effects/base/FirstKey.h"
#include "effects/geometry/GeometryDraw.h"
#include "gl/device/OpenGL.h"
#include "gl/shaders/ShaderText.h"
#include "model/objectbase/ModelInterfaces.h"
#include "model/objectbase/ObjectRendering.h"
#include "model/params/EffectHelpers.h"
#include "model/params/GridItemHelpers.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/kernels/EffectsDrawHelper.h"
#include "platform/ipp/IppWarp.h"
#include "platform/win/Log.h"

using qc::effects::RegionBorders;

namespace {

using namespace qc::params;

// Border values are thousandths of a percent of the object's width or height: 25000 is 25 %, and
// the range reaches 1000 % either way, so an edge may lie outside the picture.
constexpr ParamDeclaration Edge(const char* key, int textId, const char* caption,
                                std::int32_t value) {
    return Keyed(key, value)
        .Range(-1000000, 1000000)
        .Texts(textId, caption)
        .Divider(1000)
        .Unit("%")
        .ValueType("Cropped borders")
        .Edit(7)
        .Under("CuttedBorders");
}
constexpr ParamChoice kCropModes[] = {ChoiceId(28782, 0), ChoiceId(28783, 1)};
// Key 0 leaves the crop rectangle as set, 1 shrinks it to the picture's proportions and 2 enlarges
// it to them; CropAndResize does the arithmetic.
constexpr ParamChoice kAspectModes[] = {ChoiceId(28786, 0), ChoiceId(28787, 1), ChoiceId(28788, 2)};
// The keys go to the CPU warp as they are. In the GL pass, key 1 turns linear filtering off and
// key 4 raises a flag in v3SizeSm1.
constexpr ParamChoice kResizeModes[] = {ChoiceId(26072, 1), ChoiceId(26073, 2), ChoiceId(26074, 4)};
// clang-format off
constexpr ParamDeclaration kCrop[] = {
    Category("CropSettings").Texts(28780, "Crop effect settings"),
    ProcessingMode(kProcessingAuto),
    Choice("CropMode", 0).Texts(28781, "Crop mode").Choices(kCropModes),
    Choice("ARMode", 1).Texts(28785, "Aspect correction mode").Choices(kAspectModes),
    Category("CuttedBorders").Texts(26225, "Cutted borders").Under("CropSettings"),
    Edge("LeftX", 26046, "Left", 0),
    Edge("TopY", 26047, "Top", 0),
    Edge("RightX", 26065, "Right", 100000),
    Edge("BottomY", 26066, "Bottom", 100000),
    Button("CropTools", 1).Texts(26226, "Crop tools...").Checked(1).Under("CuttedBorders"),
    Button("ApplyEffect", 1).Texts(20333, "Apply effect").Checked(1).Under("CuttedBorders"),
    Choice("Mode", 2).Texts(26071, "Resize mode").Choices(kResizeModes),
};
// clang-format on

constexpr int kGLResize = 1052, kGLExtended = 1051, kGLCrop = 1053;

// NaN and both infinities become 0. std::clamp would let NaN through, and converting that to an
// integer afterwards is undefined.
double Finite(double v) {
    return std::isfinite(v) ? v : 0.0;
}

// Does nothing for a null parameter or one without a grid item, so callers need not know whether
// the grid has been filled.
void Hide(CBaseParameter* p, bool hidden) {
    if (p && p->GetGridItem())
        p->GetGridItem()->SetHidden(hidden);
}

// Coefficients of the backward map from a target's pixels to a source's (rows from the top) turned
// into one between the images' memory rows (the order a texture holds them in).
void ToMemoryRows(double c[2][3], bool targetUp, std::int32_t targetHeight, bool sourceUp,
                  std::int32_t sourceHeight) {
    // Replaces row y by targetHeight - 1 - y. With height 100, a row factor of 2 and an offset of
    // 5, the offset becomes 5 + 2 * 99 = 203 and the factor -2, so memory row 99 gives 5 again, as
    // the top row did.
    if (targetUp)
        for (int k = 0; k < 2; ++k) {
            c[k][2] += c[k][1] * (targetHeight - 1);
            c[k][1] = -c[k][1];
        }
    // Here the result is flipped, not the input: source row s becomes sourceHeight - 1 - s, hence
    // the whole second line is negated before the offset is added.
    if (sourceUp) {
        for (double& v : c[1])
            v = -v;
        c[1][2] += sourceHeight - 1;
    }
}

} // namespace

const ObjectClass CCropEffect::kClass{.id = 1310,
                                      .setFlags = 0x800000,
                                      .name = "CCropEffect",
                                      .kind = {.flags = 0x40A,
                                               .command = 35250,
                                               .nameString = 28789,
                                               .name = "Crop",
                                               .icon = 61,
                                               .color1 = 0x8C9786,
                                               .order = 86},
                                      .placement = EffectPlacement::Whole};

// DeclareEffect has to run before the Declared lookups, which fetch the parameters made from the
// kCrop rows.
CCropEffect::CCropEffect() : CEffectMember(true) {
    InitClass(kClass);
    SetCanvasHandles(true);
    DeclareEffect(kCrop);
    m_CropMode = Declared(RowOf(kCrop, "CropMode"));
    m_AspectMode = Declared(RowOf(kCrop, "ARMode"));
    m_Borders = Declared(RowOf(kCrop, "CuttedBorders"));
    constexpr const ParamDeclaration* kEdges[4] = {&RowOf(kCrop, "LeftX"), &RowOf(kCrop, "TopY"),
                                                   &RowOf(kCrop, "RightX"),
                                                   &RowOf(kCrop, "BottomY")};
    // The order left, top, right, bottom is fixed: DrawAdjustments and DragHandleTo index the
    // values as 0 to 3 in this order.
    for (int i = 0; i < 4; ++i)
        m_Region.border[i] = Declared(*kEdges[i]);
    m_ToolsButton = Declared(RowOf(kCrop, "CropTools"));
    m_ApplyButton = Declared(RowOf(kCrop, "ApplyEffect"));
    m_ResizeMode = Declared(RowOf(kCrop, "Mode"));
}

// While m_ForceRedraw is set, the effect reports itself as animated and resets the last prepared
// frame to the lowest 32-bit number, so the earlier frame does not count as current. The flag is
// cleared in DrawAdjustments, not here, so repeated queries give the same answer.
bool CCropEffect::IsAnimatedAt(int time) const {
    if (!m_ForceRedraw)
        return CAdjustmentsEffect::IsAnimatedAt(time);
    const_cast<CCropEffect*>(this)->SetLastPreparedFrame(std::int32_t(0x80000000));
    return true;
}

// The selection decides whether DrawAdjustments shows the whole picture or the cropped one, so a
// change of it needs a new frame even when no parameter changed.
void CCropEffect::Select(int selected) {
    m_ForceRedraw = 1;
    CAdjustmentsEffect::Select(selected);
}

void CCropEffect::ReloadChangedResources(int flags) {
    CAdjustmentsEffect::ReloadChangedResources(flags);
    m_ForceRedraw = 1;
}

// ---- drawing ------------------------------------------------------------------------------------

void CCropEffect::DrawAdjustments(CBufferedImage& source) {
    PreparedPicture& result = Result();
    CBufferedImage& own = GetBufferedImage();
    // CropBorders overwrites the result's place and size. These copies let it restore them when
    // memory runs out, and RunMenuCommand uses them as the parent rectangle.
    m_InputX = result.X;
    m_InputY = result.Y;
    m_InputW = result.Width;
    m_InputH = result.Height;
    // Set again for each frame, because CropBorders switches it off for an empty crop. With it on,
    // releasing our own image lets the source show unchanged.
    SetPassThrough(true);
    IObjectsContainer* container = GetContainer();
    if (!container) {
        own.Release();
        return;
    }
    // The editing view: the whole picture while the tools are open on a selected crop.
    if (m_ToolsHidden == 0 && IsSelected() && container->GetContainerMode() == 0) {
        own.Release();
        m_ForceRedraw = 0;
        return;
    }
    // The three modes are read from their first key and so do not vary over time, while the
    // borders below are evaluated at the current frame.
    const std::int32_t cropMode = qc::effects::FirstKey(m_CropMode);
    const std::int32_t aspect = qc::effects::FirstKey(m_AspectMode);
    const std::int32_t resize = qc::effects::FirstKey(m_ResizeMode);
    const CRectD r = GetRectF();
    const double z = GetZoom();
    double v[4];
    m_Region.ValuesAt(*this, CurrentFrame(), v);
    // The border is a share of the object's rectangle, then scaled by the zoom to pixels. With a
    // rectangle from 100 to 500, a value of 25000 and zoom 0.5: (100 + 25000 * 400 / 100000) * 0.5
    // = 100.
    const double left = (r.left + v[0] * (r.right - r.left) / 100000) * z;
    const double right = (r.left + v[2] * (r.right - r.left) / 100000) * z;
    const double top = (r.top + v[1] * (r.bottom - r.top) / 100000) * z;
    const double bottom = (r.top + v[3] * (r.bottom - r.top) / 100000) * z;
    const bool drawn = cropMode == 0
                           ? CropAndResize(source, left, top, right, bottom, aspect, resize)
                           : CropBorders(source, left, top, right, bottom);
    // After a failed draw the flag stays set, so IsAnimatedAt keeps asking for the frame.
    if (drawn)
        m_ForceRedraw = 0;
}

// Maps the crop rectangle onto an output as large as the input, so the result's size is left
// alone. The edges arrive in scene pixels and are first made relative to the picture's corner,
// whose position is held in 1/4096 pixel.
bool CCropEffect::CropAndResize(CBufferedImage& source, double left, double top, double right,
                                double bottom, std::int32_t aspect, std::int32_t resize) {
    PreparedPicture& result = Result();
    CBufferedImage& own = GetBufferedImage();
    const double px = result.X / 4096.0, py = result.Y / 4096.0;
    left -= px;
    right -= px;
    top -= py;
    bottom -= py;
    const std::int32_t W = result.Width >> 12, H = result.Height >> 12;
    const double w = result.Width, h = result.Height;
    // The shift drops the fraction, so a picture less than one whole pixel wide or high ends here.
    if (W <= 0 || H <= 0) {
        own.Release();
        return false;
    }
    if (w != 0 && h != 0 && aspect != 0) {
        // n is the height that gives the crop's width the picture's proportions. For a 200 x 100
        // picture and a 100 x 100 crop n is 50. Mode 1 then cuts the height to 50, moving top down
        // by 25; mode 2 widens the crop to 200, moving left by -50. Both keep the crop's centre.
        const double cw = right - left, ch = bottom - top, n = cw * h / w;
        const bool narrower = aspect == 1 ? n > ch : n <= ch;
        if (narrower) {
            const double nw = ch * w / h;
            left += (cw - nw) / 2;
            right = left + nw;
        } else {
            top += (ch - n) / 2;
            bottom = top + n;
        }
    }
    const double wp = w / 4096, hp = h / 4096;
    const bool outside = left <= 0 || top < 0 || right < 0 || bottom < 0 || left > wp || top > hp ||
                         right > wp || bottom > hp;
    // NaN makes each comparison above false and would pass as inside the picture, so it needs a
    // test of its own before the edges reach the warp.
    if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) ||
        !std::isfinite(bottom)) {
        own.Release();
        return false;
    }
    const std::int32_t srcW = source.Width(), srcH = source.Height();
    if (srcW <= 0 || srcH <= 0) {
        own.Release();
        return false;
    }
    const double level = KernelContext().opacity;
    // Output pixels to source pixels (rows from the top), then in the textures' row order.
    const auto gl = [&](CBufferedImage& target, std::int32_t tw, std::int32_t th) -> std::int32_t {
        // The output's corner pixels land on the crop's corner pixels, hence the - 1 on the far
        // sides. With a source 200 wide and edges 50 and 150, output column 0 reads column 50 and
        // column 199 reads column 149.
        const double quad[4][2] = {
            {left, top}, {right - 1, top}, {right - 1, bottom - 1}, {left, bottom - 1}};
        double c[2][3];
        if (qc::ipp::GetAffineTransform({0, 0, srcW, srcH}, quad, c) != qc::ipp::kStsNoErr)
            return qc::effects::kNoRunningDevice;
        // A negative stride means that memory row 0 is the picture's bottom row. The target is
        // taken to run the same way as the source, so both sides of the map are flipped together.
        const bool up = source.Stride() < 0;
        ToMemoryRows(c, up, H, up, srcH);
        qc::effects::ShaderPass pass;
        pass.programId = std::int16_t(outside ? kGLExtended : kGLResize);
        pass.resourceName = outside ? "GL_SHADER_CROPRESIZE_EXT_SOURCE" : "GL_SHADER_CROPRESIZE";
        pass.cachedText = outside ? &m_ExtendedText : &m_ResizeText;
        pass.withAlpha = false;
        pass.linearFilter = resize != 1;
        pass.ints = {{"iDrawMode", 1}};
        pass.vectors = {{"v3SizeSm1", float(srcW - 1), float(srcH - 1), resize == 4 ? 1.f : 0.f},
                        {"v3SizeSp1", float(srcW + 2), float(srcH + 2), 0},
                        {"v3SizeS", float(srcW), float(srcH), float(level)},
                        {"v3C0", float(c[0][0]), float(c[0][1]), float(c[0][2])},
                        {"v3C1", float(c[1][0]), float(c[1][1]), float(c[1][2])}};
        // A crop reaching past the picture uses the bordered operation, with the source's size and
        // a callback that prepares the extended source; the other shader variant needs none of
        // these.
        if (outside) {
            pass.operation = qc::opengl::kOpEffectBordered;
            pass.sourceWidth = srcW;
            pass.sourceHeight = srcH;
            pass.callback = qc::effects::geometry::PrepareExtendedSource;
        }
        const std::int32_t r = qc::effects::RunShaderPass(pass, source, target, tw, th);
        if (r == 0)
            target.SetOpaque(false);
        return r;
    };
    const auto cpu = [&](const int* threads, qc::pixel::EffectKernelParams& kernel) {
        CBufferedImage& image = GetBufferedImage();
        image.SetOpaque(source.IsOpaque());
        // Our pictures keep no spare pixel around them to extend in place: outside the picture
        // the warp reads transparent pixels instead.
        qc::pixel::CEffectsDrawHelper::TransformZoom2(threads, kernel, left, top, right, bottom,
                                                      resize, 0, outside ? 1 : 0);
        // Opacity is applied afterwards by mixing with the source in 8 bits. At 0.5 the level is
        // 128, so a warped 200 over a source 100 gives (200 * 128 + 100 * 127) / 255 = 150. Pixels
        // are paired by position, hence the test for equal sizes.
        const int level8 = int(std::lround(std::clamp(level, 0.0, 1.0) * 255));
        if (level8 < 255 && source.Width() == W && source.Height() == H) {
            for (std::int32_t y = 0; y < H; ++y) {
                const std::uint8_t* s = source.Pixels() + std::intptr_t(y) * source.Stride();
                std::uint8_t* t = image.Pixels() + std::intptr_t(y) * image.Stride();
                for (std::int32_t x = 0; x < W * 4; ++x)
                    t[x] = std::uint8_t((t[x] * level8 + s[x] * (255 - level8)) / 255);
            }
        }
        // Transparent pixels were read from beyond the picture, so the source's opaque state
        // copied above no longer holds.
        if (outside)
            image.SetOpaque(false);
    };
    const auto drawn = qc::effects::DrawAdjustment(*this, source,
                                                   {.className = "CCropEffect",
                                                    .glName = "Crop effect",
                                                    .cpu = cpu,
                                                    .gl = gl,
                                                    .opaque = qc::effects::kOpaqueKept});
    if (drawn == qc::effects::Drawn::NoMemory) {
        result.X = m_InputX;
        result.Y = m_InputY;
    }
    return qc::effects::DrewFrame(drawn);
}

// Cuts without scaling: the result moves and shrinks to the whole pixels the crop touches, and a
// fractional edge becomes partial alpha on the outer rows and columns. Aspect and resize modes
// play no part here.
bool CCropEffect::CropBorders(CBufferedImage& source, double left, double top, double right,
                              double bottom) {
    PreparedPicture& result = Result();
    CBufferedImage& own = GetBufferedImage();
    // Borders may have been dragged past each other; a reversed pair is read as the same area.
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    left -= result.X / 4096.0;
    right -= result.X / 4096.0;
    top -= result.Y / 4096.0;
    bottom -= result.Y / 4096.0;
    // Both divisions are done on integers, so W and H are whole pixels and the rounding up below
    // cannot go past them.
    const double W = result.Width / 4096, H = result.Height / 4096;
    left = std::clamp(Finite(left), 0.0, W);
    right = std::clamp(Finite(right), 0.0, W);
    top = std::clamp(Finite(top), 0.0, H);
    bottom = std::clamp(Finite(bottom), 0.0, H);
    // Rounds outwards so that partly covered pixels are kept. Edges 10.25 and 20.5 give columns 10
    // to 20, that is L0 = 10, R0 = 21 and a width of 11.
    const std::int32_t L0 = std::int32_t(std::floor(left)), T0 = std::int32_t(std::floor(top));
    const std::int32_t R0 = std::int32_t(std::ceil(right)), B0 = std::int32_t(std::ceil(bottom));
    result.X += L0 * 4096;
    result.Y += T0 * 4096;
    result.Width = (R0 - L0) * 4096;
    result.Height = (B0 - T0) * 4096;
    const std::int32_t cropW = R0 - L0, cropH = B0 - T0;
    // With pass-through off, an empty crop does not fall back to showing the uncropped source.
    if (cropW <= 0 || cropH <= 0) {
        SetPassThrough(false);
        own.Release();
        return false;
    }
    // These are the uncovered parts of the outer pixels. For edges 10.25 and 20.5, fl is 0.25 and
    // fr is 0.5, so the coverages cl and cr are 0.75 and 0.5. Differences up to 1e-7 count as
    // rounding noise and leave the alpha untouched.
    const double fl = left - L0, ft = top - T0, fr = R0 - right, fb = B0 - bottom;
    const bool coverage = fl > 1e-7 || ft > 1e-7 || fr > 1e-7 || fb > 1e-7;
    const double cl = coverage ? 1 - fl : 1, ct = coverage ? 1 - ft : 1;
    const double cr = coverage ? 1 - fr : 1, cb = coverage ? 1 - fb : 1;
    const std::int32_t srcW = source.Width(), srcH = source.Height();
    // The limits above came from the result's size, but the pixels are read from the source, which
    // must reach column R0 - 1 and row B0 - 1.
    if (R0 > srcW || B0 > srcH) {
        own.Release();
        return false;
    }
    // The top edge lies at memory row 0 unless the rows run upwards.
    const bool up = source.Stride() < 0;
    // When rows run upwards, the crop starts in memory at its bottom edge: with srcH 100 and rows
    // 10 to 60 the offset is 40, not 10. The coverages of the first and last memory rows swap for
    // the same reason.
    const float rowOffset = float(up ? srcH - B0 : T0);
    const float firstRow = float(up ? cb : ct), lastRow = float(up ? ct : cb);
    qc::effects::ShaderPass pass;
    pass.programId = kGLCrop;
    pass.resourceName = "GL_SHADER_CROP";
    pass.cachedText = &m_CropText;
    pass.withAlpha = false;
    pass.vectors = {
        {"v3SizeSm1", float(srcW - 1), float(srcH - 1), float(cropW - 1)},
        {"v3LeftTop", float(L0), rowOffset, float(cl)},
        {"v3RightBottom", float(R0 - 1), float(B0 - 1), firstRow},
        {"v3AlphaRightBottom", float(cr), lastRow, float(srcH - B0 - 1)},
        {"v3BAB", float(cropH - 1), float(KernelContext().opacity), coverage ? 1.f : 0.f}};
    const auto gl = [&](CBufferedImage& target, std::int32_t tw, std::int32_t th) -> std::int32_t {
        const std::int32_t r = qc::effects::RunShaderPass(pass, source, target, tw, th);
        if (r == 0)
            target.SetOpaque(false);
        return r;
    };
    const auto cpu = [&](const int*, qc::pixel::EffectKernelParams&) {
        own.SetOpaque(source.IsOpaque());
        // Copies row by row through each image's own stride, since the two strides may differ; a
        // pixel is 4 bytes.
        for (std::int32_t y = 0; y < cropH; ++y)
            std::memcpy(own.Pixels() + std::intptr_t(y) * own.Stride(),
                        source.Pixels() + std::intptr_t(y + T0) * source.Stride() + L0 * 4,
                        std::size_t(cropW) * 4);
        if (!coverage)
            return;
        for (std::int32_t y = 0; y < cropH; ++y) {
            std::uint8_t* row = own.Pixels() + std::intptr_t(y) * own.Stride();
            for (std::int32_t x = 0; x < cropW; ++x) {
                // The mean coverage of every edge the pixel lies on.
                double sum = 0;
                int edges = 0;
                // A corner pixel averages its two edges: coverages 0.75 and 0.5 give 0.625,
                // turning alpha 255 into 159. In a crop one pixel wide or high the same pixel
                // counts for both opposite edges, so these tests must not be made exclusive.
                if (y == 0)
                    sum += ct, ++edges;
                if (y == cropH - 1)
                    sum += cb, ++edges;
                if (x == 0)
                    sum += cl, ++edges;
                if (x == cropW - 1)
                    sum += cr, ++edges;
                if (edges == 0)
                    continue;
                const long a = std::lround(row[x * 4 + 3] * sum / edges);
                row[x * 4 + 3] = std::uint8_t(std::clamp(a, 0L, 255L));
            }
        }
        own.SetOpaque(false);
    };
    const auto drawn = qc::effects::DrawAdjustment(*this, source,
                                                   {.className = "CCropEffect",
                                                    .glName = "Crop effect",
                                                    .cpu = cpu,
                                                    .gl = gl,
                                                    .opaque = qc::effects::kOpaqueKept});
    // The result was already moved and shrunk above; without a picture of that size it has to
    // describe the input again.
    if (drawn == qc::effects::Drawn::NoMemory) {
        result.X = m_InputX;
        result.Y = m_InputY;
        result.Width = m_InputW;
        result.Height = m_InputH;
    }
    return qc::effects::DrewFrame(drawn);
}

// ---- grid ---------------------------------------------------------------------------------------

void CCropEffect::ShowRowsForMode(std::int32_t cropMode) {
    // The hidden rows belong to the resizing crop, key 0.
    const bool hidden = cropMode != 0;
    Hide(m_AspectMode, hidden);
    Hide(m_ResizeMode, hidden);
    Hide(SettingsParameter(), hidden);
}

void CCropEffect::FillPropertyGrid(const GridRefreshContext& context) {
    // The base call comes first because Hide has no effect on a parameter that has no grid item
    // yet.
    CAdjustmentsEffect::FillPropertyGrid(context);
    ShowRowsForMode(qc::effects::FirstKey(m_CropMode));
    AddParamInplaceButton(m_Borders, kMenuButton, 26226, 117);
    // One of the two buttons shows at a time: "Apply effect" while the tools are open, "Crop
    // tools..." while they are closed.
    Hide(m_ToolsButton, m_ToolsHidden == 0);
    Hide(m_ApplyButton, m_ToolsHidden != 0);
}

void CCropEffect::OpenTools() {
    // The state must change before the cache is dropped, since DrawAdjustments reads it to choose
    // between the whole and the cropped picture.
    m_ToolsHidden = 0;
    m_ForceRedraw = 1;
    Hide(m_ToolsButton, true);
    Hide(m_ApplyButton, false);
    if (IObjectsContainer* container = GetContainer())
        container->OnParametersChanged(this, {m_Region.border[0]});
    InvalidateCache();
}

void CCropEffect::CloseTools() {
    m_ToolsHidden = 1;
    m_ForceRedraw = 1;
    Hide(m_ToolsButton, false);
    Hide(m_ApplyButton, true);
    InvalidateCache();
}

bool CCropEffect::OnPropertyChanged(CBaseParameter* item) {
    // The base class handles every change first and its answer is returned, even for the items
    // treated below.
    const bool handled = CAdjustmentsEffect::OnPropertyChanged(item);
    if (item == m_CropMode) {
        m_ForceRedraw = 1;
        ShowRowsForMode(qc::effects::FirstKey(m_CropMode));
    } else if (item == m_ToolsButton) {
        OpenTools();
    } else if (item == m_ApplyButton) {
        CloseTools();
    }
    return handled;
}

std::vector<MenuItem> CCropEffect::MenuItems() const {
    return m_Region.MenuItems(const_cast<CCropEffect&>(*this), true, m_ToolsHidden == 0,
                              {qc::effects::kRegionParentBorders, qc::effects::kRegionParentWidth,
                               qc::effects::kRegionParentHeight});
}

bool CCropEffect::OnInplaceButton(CBaseParameter* item, int buttonId) {
    if (item != m_Borders || buttonId != kMenuButton)
        return false;
    // A menu closed without a choice gives 0 and runs nothing, yet the button still counts as
    // handled.
    if (const int command = qc::effects::ChooseEnabledFromMenu(MenuItems()))
        RunMenuCommand(command);
    return true;
}

// The edit command toggles the tools. Any other command computes new borders, writes them if
// Compute succeeds, and opens the tools in either case so that the region can be seen.
void CCropEffect::RunMenuCommand(int command) {
    if (command <= 0)
        return;
    if (command == qc::effects::kRegionEdit) {
        if (m_ToolsHidden)
            OpenTools();
        else
            CloseTools();
        return;
    }
    // A zoom of 0 is replaced by 1 because it divides below.
    const double z = GetZoom() != 0 ? GetZoom() : 1;
    // Converts the input's place from the last draw from 1/4096 pixel back to unzoomed scene
    // units: 819200 at zoom 0.5 becomes 400. The sums are made in double so that position plus
    // size cannot overflow an integer.
    const CRectD parent{m_InputX / (4096 * z), m_InputY / (4096 * z),
                        (double(m_InputX) + m_InputW) / (4096 * z),
                        (double(m_InputY) + m_InputH) / (4096 * z)};
    double values[4];
    if (m_Region.Compute(*this, command, parent, values)) {
        m_Region.Write(*this, values);
        m_ForceRedraw = 1;
    }
    if (m_ToolsHidden)
        OpenTools();
}

// ---- crop tools on the canvas -------------------------------------------------------------------

CRectD CCropEffect::CropOnScene() const {
    // A negative cursor frame is raised to 0, as in hit testing and marker drawing, so all three
    // use the same region.
    return m_Region.OnRect(*this, GetRectF(), std::max(qc::effects::RegionCursorFrame(*this), 0));
}

int CCropEffect::GetServiceHitCode(POINT point, const RECT& rect) const {
    // With the tools closed or a border missing there are no handles, and -1 stays below the > 0
    // test in GetHitCodeInRect.
    if (m_ToolsHidden || !m_Region.Complete())
        return -1;
    return m_Region.HitCode(*this, point, rect, std::max(qc::effects::RegionCursorFrame(*this), 0));
}

int CCropEffect::GetHitCodeInRect(POINT point, const RECT& rect, const IDiagramEditor*) const {
    // Handles are tested first, so they win over the selected crop's own area.
    if (GetServiceHitCode(point, rect) > 0)
        return 10;
    if (IsSelected())
        return m_ToolsHidden == 0 ? 11 : 0;
    return 0;
}

int CCropEffect::GetHandleHitCode(CPointD point, const CRectD& objectRect) {
    // Handles are tested in whole pixels, so the point and the rectangle are rounded the same way.
    const RECT r{LONG(std::lround(objectRect.left)), LONG(std::lround(objectRect.top)),
                 LONG(std::lround(objectRect.right)), LONG(std::lround(objectRect.bottom))};
    return GetServiceHitCode(POINT{LONG(std::lround(point.x)), LONG(std::lround(point.y))}, r);
}

void CCropEffect::BeginServiceDrag(int hitCode) {
    // Has to precede DragHandleTo, which works from the region's dragOrigin rather than from the
    // borders already changed by the drag.
    m_Region.BeginDrag(*this, hitCode);
}

void CCropEffect::DragService(int hitCode, double x1, double y1, double x2, double y2) {
    m_LastDragCode = m_Region.Drag(*this, hitCode, x1, y1, x2, y2);
}

void CCropEffect::DragHandleTo(int hitCode, double x, double y) {
    // The canvas moves one point: the dragged handle's edges go there, the others keep their
    // start. Past the opposite edge the point is read as that edge's too (the handle turns over).
    const CRectD r = GetRectF();
    const double* o = m_Region.dragOrigin;
    const double w = (r.right - r.left) / 100000, h = (r.bottom - r.top) / 100000;
    const double sl = r.left + o[0] * w, st = r.top + o[1] * h;
    const double sr = r.left + o[2] * w, sb = r.top + o[3] * h;
    double x1 = sl, y1 = st, x2 = sr, y2 = sb;
    // The codes are 2, 3, 4 for top left, top and top right, 5, 6, 7 for the same along the
    // bottom, and 8 and 9 for the left and right sides. Code 1 moves the first corner alone and
    // leaves the second at its start.
    const bool left = hitCode == 2 || hitCode == 5 || hitCode == 8;
    const bool right = hitCode == 4 || hitCode == 7 || hitCode == 9;
    const bool top = hitCode == 2 || hitCode == 3 || hitCode == 4;
    const bool bottom = hitCode == 5 || hitCode == 6 || hitCode == 7;
    // With start edges 100 and 200, dragging the right handle to 80 sets both x1 and x2 to 80,
    // because 80 lies left of the fixed edge.
    if (hitCode == 1 || left || (right && x < sl))
        x1 = x;
    if (right || (left && x > sr))
        x2 = x;
    if (hitCode == 1 || top || (bottom && y < st))
        y1 = y;
    if (bottom || (top && y > sb))
        y2 = y;
    DragService(hitCode, x1, y1, x2, y2);
}

CRectD CCropEffect::GetHandleFrame(int hitCode) const {
    CPointD p{};
    // A handle is returned as a rectangle of zero size at its point; an unknown code or incomplete
    // region gives the object's whole rectangle.
    if (!m_Region.Complete() || !RegionBorders::HandlePoint(hitCode, CropOnScene(), &p))
        return GetRectF();
    return {p.x, p.y, p.x, p.y};
}

double CCropEffect::GetServiceX(int hitCode) const {
    CPointD p{};
    if (!m_Region.Complete() || !RegionBorders::HandlePoint(hitCode, CropOnScene(), &p))
        return GetRectF().left;
    return p.x;
}

double CCropEffect::GetServiceY(int hitCode) const {
    CPointD p{};
    if (!m_Region.Complete() || !RegionBorders::HandlePoint(hitCode, CropOnScene(), &p))
        return GetRectF().top;
    return p.y;
}

// The context must point to a CBufferedImage, as it is cast without a check. The region is laid on
// the rectangle passed in, not on the object's own, so the outline follows the view being painted.
void CCropEffect::PostDrawServiceInRect(void* context, const CRectD& rect) {
    auto* image = static_cast<CBufferedImage*>(context);
    if (!image || !IsSelected() || m_ToolsHidden)
        return;
    const CRectD g =
        m_Region.OnRect(*this, rect, std::max(qc::effects::RegionCursorFrame(*this), 0));
    const SIZE marker = GetSelectionMarkerSize();
    // The halves are integer divisions, so a marker 7 wide reaches 3 to each side of its point.
    const double hx = marker.cx / 2, hy = marker.cy / 2;
    // The crop outline comes first, then the eight handles of codes 2 to 9; the centre marker is
    // passed in a list of its own.
    std::vector<CRectD> frames{g};
    for (int code = 2; code <= 9; ++code) {
        CPointD p{};
        RegionBorders::HandlePoint(code, g, &p);
        frames.push_back({p.x - hx, p.y - hy, p.x + hx, p.y + hy});
    }
    const double cx = (g.left + g.right) / 2, cy = (g.top + g.bottom) / 2;
    DrawMarkerOutlines(*image, frames, {{cx - hx, cy - hy, cx + hx, cy + hy}}, 0xFFFFFF);
}
