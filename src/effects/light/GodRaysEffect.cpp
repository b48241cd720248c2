/*
 * Draws rays from a light centre over a picture by turning the declared settings into uniforms for
 * one of two GPU programs. The constant tables declare the parameters in the constructor, and the
 * tail table is evaluated into GodraysValues again when drawing. DrawAdjustments takes the frame
 * from OutputArea, places the centre in it, gets the step count and channel windows and runs the
 * pass into the effect's own image, which it releases on failure. The bound centre it last used
 * stays in m_LastBound, which IsAnimatedAt compares with the present one to report that a redraw
 * is due.
 */
#include "effects/light/GodRaysEffect.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "base/objectkinds/ObjectKinds.h"
#include "gl/device/GLTypes.h"
#include "model/objectbase/ModelInterfaces.h"
#include "pixel/image/BufferedImage.h"
#include "platform/win/Log.h"

using namespace qc::effects::light;

namespace {

// DrawAdjustments compares the mode with 1 to choose the smooth program, so that value must stay
// with the smooth entry.
constexpr std::array kModeItems{EnumItem("Normal", 0, "GLWDR.BQuality2"),
                                EnumItem("Smooth", 1, "GLFlareRadial.FillSmooth")};
// The values are the case labels in ChannelWindows, so an entry and its case must change together.
// RGB (0) has no case and takes the default windows.
constexpr std::array kOrderItems{EnumItem("RGB", 0), EnumItem("RBG", 1), EnumItem("GRB", 2),
                                 EnumItem("GBR", 3), EnumItem("BRG", 4), EnumItem("BGR", 5),
                                 EnumItem("RB", 6),  EnumItem("RG", 7),  EnumItem("GR", 8),
                                 EnumItem("GB", 9),  EnumItem("BR", 10), EnumItem("BG", 11),
                                 EnumItem("R", 12),  EnumItem("G", 13),  EnumItem("B", 14)};

// Holds the raw stored numbers; DrawAdjustments scales them when it fills the uniforms. Each field
// is bound to its row by the Into entries of kTail, so a new field needs a row there to receive a
// value.
struct GodraysValues {
    int mode = 0, order = 0;
    double strength = 0, brightness = 0, length = 0, noise = 0, chromatic = 0;
};

constexpr CenterKeys kCenter{"GLGodray_Polar",    "GodR_BindTo", "GLGodray_Angle",
                             "GLGodray_Distance", "GLGodray_X",  "GLGodray_Y",
                             "GLGodrayShowCenter"};
// The four defaults are in hundredths: 32500 is 325 degrees, 10000 is a distance of 100, and 8000
// and 2000 put a cartesian centre at 80 % across and 20 % down.
constexpr CenterRows kCenterRows{
    {"Center light angle", "Center light distance", "Center light X", "Center light Y"},
    {"GLFlare.Angle", "GLFlare.Distance", "GLFlare.PosX", "GLFlare.PosY"},
    {32500, 10000, 8000, 2000},
    0};

constexpr std::array kHead{
    Declaration(Category("GLGodrays_Light", "Godray settings", "GLGodray.Settings", 1)),
};
// Needs static storage, because CenterOf hands the effect pointers into this table and they are
// used for as long as the effect lives.
constexpr auto kCentre = CenterDeclaration(kCenter, kCenterRows);
constexpr const auto& kShowCenter = RowOf(kCentre, kCenter.show);

// With the divider of 10 a raw 1000 reads as 100 %. The channel order names the chromatic shift as
// its parent, so it sits under that row and not directly under the category.
constexpr std::array kTail{
    Into<&GodraysValues::strength>(Param{"GLGodray_BeamsStrength", ParamKind::Long, "Strength",
                                         1000, 0, 2000, 10, "%", "GLGodray.Strength"}),
    Into<&GodraysValues::brightness>(Param{"GLGodray_BeamsParam1", ParamKind::Long, "Brightness",
                                           750, 0, 10000, 10, "%", "GLPBr.InnerFire1"}),
    Into<&GodraysValues::mode>(Param{"GLGodray_SmoothMode", ParamKind::Enum, "Mode", 0, 0, 0, 0,
                                     nullptr, "PageTurnEffect.Mode", 0, nullptr, kModeItems}),
    Into<&GodraysValues::length>(Param{"GLGodray_BeamsParam2", ParamKind::Long, "Ray length", 1500,
                                       -10000, 10000, 10, "%", "GLGodray.RayLength"}),
    Into<&GodraysValues::noise>(Param{"GLGodray_BeamsParam3", ParamKind::Long, "Noise strength", 0,
                                      0, 10000, 10, "%", "ShadowFX.Treshold"}),
    Into<&GodraysValues::chromatic>(Param{"GLGodray_Chromatic", ParamKind::Long, "Chromatic shift",
                                          0, -10000, 10000, 10, "%", "GLGodray.Chromatic"}),
    Into<&GodraysValues::order>(Param{"GLGodray_ChromaticMode", ParamKind::Enum, "Channels order",
                                      0, 0, 0, 0, nullptr, "GLGodray.ChromaticMode", 0,
                                      "GLGodray_Chromatic", kOrderItems, nullptr, 0, true}),
};

float RoundF(float v) {
    return std::round(v); // halves away from zero
}

} // namespace

const ObjectClass CGLGodraysEffect::kClass{.id = 1703,
                                           .setFlags = 0x10000000 | 0x800000,
                                           .name = "CGLGodraysEffect",
                                           .kind = {.flags = 0x400A,
                                                    .command = 35403,
                                                    .name = "Godrays",
                                                    .icon = 5,
                                                    .color1 = 0x9F9EF0,
                                                    .order = 114}};

CGLGodraysEffect::CGLGodraysEffect() {
    InitClass(kClass);
    SetCanvasHandles(true);
    // The category is declared first because the centre's type and the tail rows name no parent
    // and rely on a category that is already there.
    DeclareEffect(kHead);
    DeclareEffect(kCentre);
    DeclareEffect(kTail);
    SetCenter(CenterOf(kCentre));
}

// The strength sets the number of samples as well as going to the shader itself: raw 500 gives S =
// 0.5 and 51 steps, 0 still gives 1 step, and 1000 gives 101, cut to 100. Smooth mode doubles the
// result after the cut, so its limit is 200.
int CGLGodraysEffect::StepCount(double strengthRaw, bool smooth) {
    const float S = float(strengthRaw * 0.001);
    const int n = std::min(int(RoundF(S * 100 + 1)), 100);
    return smooth ? n * 2 : n;
}

CGLGodraysEffect::Windows CGLGodraysEffect::ChannelWindows(int N, int order) {
    // The boundaries split the steps at about 20 % and 50 %, with the last one past the end: N =
    // 100 gives 20, 50 and 101. The lower limit of 1 matters for few steps, as N = 1 would round
    // 0.2 down to 0 and leave the first window with no length.
    const float A = std::max(1.0f, RoundF(0.2f * float(N)));
    const float B = std::max(1.0f, RoundF(0.5f * float(N)));
    const float C = std::max(1.0f, RoundF(float(N) + 1));
    struct W {
        float s, e;
    };
    // Each window is named after the boundaries it spans. With N = 100, order 0 gives red 0 to 20,
    // green 20 to 50 and blue 50 to 101, while the two-channel order RG gives red 0 to 20 and
    // green 20 to 101.
    const W a{0, A}, ab{A, B}, bc{B, C}, ac{A, C}, all{0, C}, none{-1, -1};
    W r = a, g = ab, b = bc;
    switch (order) {
    case 1:
        r = a, g = bc, b = ab;
        break;
    case 2:
        r = ab, g = a, b = bc;
        break;
    case 3:
        r = bc, g = a, b = ab;
        break;
    case 4:
        r = ab, g = bc, b = a;
        break;
    case 5:
        r = bc, g = ab, b = a;
        break;
    case 6:
        r = a, g = none, b = ac;
        break;
    case 7:
        r = a, g = ac, b = none;
        break;
    case 8:
        r = ac, g = a, b = none;
        break;
    case 9:
        r = none, g = a, b = ac;
        break;
    case 10:
        r = ac, g = none, b = a;
        break;
    case 11:
        r = none, g = ac, b = a;
        break;
    case 12:
        r = all, g = none, b = none;
        break;
    case 13:
        r = none, g = all, b = none;
        break;
    case 14:
        r = none, g = none, b = all;
        break;
    default:
        break;
    }
    return {{r.s, g.s, b.s}, {r.e, g.e, b.e}};
}

CGLGodraysEffect::Area CGLGodraysEffect::OutputArea() const {
    const PreparedPicture& in = IncomingPicture();
    // Without the extend switch, or with neither a grandparent nor a project to extend to, the
    // incoming picture's own area goes back with extended left false.
    Area area{in.X, in.Y, in.Width, in.Height, 0, 0, false};
    if (!ExtendBoundsOn())
        return area;
    const double zoom = GetZoom();
    const CBaseObject* parent = GetParentObject();
    const CBaseObject* grand = parent ? parent->GetParentObject() : nullptr;
    // A grandparent object takes precedence over the project: its rectangle, scaled by the zoom,
    // becomes the whole output. The offset can be negative here when the picture starts left of or
    // above that rectangle, so the copy in DrawAdjustments has to clip.
    if (grand) {
        const CRectD r = grand->GetRectF();
        area.offsetX = in.X / 4096.0 - r.left * zoom;
        area.offsetY = in.Y / 4096.0 - r.top * zoom;
        area.x = std::int64_t(std::llround(r.left * zoom * 4096));
        area.y = std::int64_t(std::llround(r.top * zoom * 4096));
        area.width = std::int64_t(std::llround((r.right - r.left) * zoom * 4096));
        area.height = std::int64_t(std::llround((r.bottom - r.top) * zoom * 4096));
        area.extended = true;
        return area;
    }
    const IProject* project = GetProject();
    if (!project)
        return area;
    const double CW = project->GetWidth() * zoom, CH = project->GetHeight() * zoom;
    const double x0 = in.X / 4096.0, y0 = in.Y / 4096.0;
    const double w = in.Width / 4096.0, h = in.Height / 4096.0;
    // The output is the union of the project frame, which starts at 0, and the object. For a frame
    // 1000 wide, an object at -100 with width 300 gives nx = -100 and nw = 1100; one at 900 with
    // width 300 gives nx = 0 and nw = 1200.
    const double nx = std::min(x0, 0.0), ny = std::min(y0, 0.0);
    const double nw = CW + std::max(0.0, x0 + w - CW) - nx;
    const double nh = CH + std::max(0.0, y0 + h - CH) - ny;
    area.x = std::llround(nx * 4096);
    area.y = std::llround(ny * 4096);
    area.width = std::llround(nw * 4096);
    area.height = std::llround(nh * 4096);
    // An object starting left of the frame has itself moved the output's origin to its own edge,
    // so its offset there is 0.
    area.offsetX = x0 >= 0 ? x0 : 0;
    area.offsetY = y0 >= 0 ? y0 : 0;
    area.extended = true;
    return area;
}

void CGLGodraysEffect::DrawAdjustments(CBufferedImage& source) {
    CBufferedImage& own = GetBufferedImage();
    if (!DeviceAvailable()) {
        own.Release();
        return;
    }
    // The area is in 1/4096 pixel, and the division drops a fraction of a pixel. A size that is
    // empty or above 32768 on either side ends the draw with a released image.
    const Area area = OutputArea();
    const int W = int(area.width / 4096), H = int(area.height / 4096);
    if (W <= 0 || H <= 0 || W > 32768 || H > 32768) {
        own.Release();
        return;
    }
    PreparedPicture& result = Result();
    // The prepared picture must report the enlarged origin and size, otherwise the larger image
    // would be placed and measured as if it were the incoming one.
    if (area.extended) {
        result.X = std::int32_t(area.x);
        result.Y = std::int32_t(area.y);
        result.Width = std::int32_t(area.width);
        result.Height = std::int32_t(area.height);
    }
    // The values are read at the current frame, whereas the centre below is read by
    // GetCenterPosition at the cursor time.
    const GodraysValues values = Evaluate<GodraysValues>({kTail}, CurrentFrame());
    const bool smooth = values.mode == 1;
    // The light centre in texture coordinates (v up).
    const PreparedPicture& in = IncomingPicture();
    CenterPosition c = GetCenterPosition({double(in.X) / 4096, double(in.Y) / 4096}, false);
    const CRectD rect = GetRectF();
    const double RW = rect.right - rect.left, RH = rect.bottom - rect.top;
    double u = 0.5, v = 0.5;
    // Polar offsets are pixels from the rectangle's middle with b pointing down, hence the minus
    // sign for v. The default of 325 degrees and distance 100 gives a = 81.9 and b = -57.4, a
    // light to the upper right. An empty rectangle keeps the middle instead of dividing by zero.
    if (c.type == 1) {
        u = RW != 0 ? 0.5 + c.a / RW : 0.5;
        v = RH != 0 ? 0.5 - c.b / RH : 0.5;
    } else if (c.type == 10) {
        // Remembered after the offset is subtracted, so IsAnimatedAt has to pass the same offset
        // for its comparison to hold.
        m_LastBound = {c.a, c.b};
        u = c.a / W;
        v = 1 - c.b / H;
    } else {
        // Percentages become fractions: 80 and 20 give u = 0.8 and v = 0.8, since 20 % from the
        // top is 80 % from the bottom.
        u = c.a * 0.01;
        v = 1 - c.b * 0.01;
    }
    if (area.extended) {
        const double zoom = GetZoom();
        // A cartesian centre is a fraction of the object and is mapped here to a fraction of the
        // output: u = 0.5 on an object 200 wide at offset 300 in an output 1000 wide, zoom 1,
        // becomes 0.1 + 0.3 = 0.4. The offset is measured from the top, so v is turned over,
        // mapped and turned back.
        u = u * (RW / W) * zoom + area.offsetX / W;
        v = 1 - ((RH / H) * (1 - v) * zoom + area.offsetY / H);
    }
    if (!std::isfinite(u) || !std::isfinite(v)) {
        own.Release();
        return;
    }
    const double strength = values.strength;
    const float S = float(strength * 0.001);
    const int N = StepCount(strength, smooth);
    // The default 750 gives about 0.441. Smooth mode runs twice the steps for the same strength,
    // and its factor is halved to about 0.220.
    float brightness = float(values.brightness * 0.58767 * 0.001);
    if (smooth)
        brightness *= 0.5f;
    const Windows win = ChannelWindows(N, values.order);
    const float level = float(KernelContext().opacity);
    // Each mode has its own cached text, so switching modes cannot hand one program the other's
    // text. No alpha is given, so the opacity travels as the third component of v3MulA instead.
    qc::effects::ShaderPass pass = MakePass(
        smooth ? 1078 : 1077, smooth ? "GL_SHADER_GODRAYSSMOOTH" : "GL_SHADER_GODRAYSNORMAL",
        smooth ? &m_SmoothText : &m_NormalText);
    pass.ints = {{"iSteps", N}};
    pass.vectors = {
        {"v3PosStr", float(u), float(v), S},
        {"v3Params", brightness, float(values.length * 0.001), float(values.noise * 10 * 0.001)},
        {"v3RGB", win.start[0], win.start[1], win.start[2]},
        {"v3RGB1", win.end[0], win.end[1], win.end[2]},
        {"v3MulA", float(values.chromatic * 0.001), 0, level},
    };
    std::int32_t r = 0;
    if (area.extended) {
        // The source drawn into a transparent frame of the output's size at its offset, then the
        // rays in place.
        std::uint8_t* from = source.GetBits();
        if (!from || !own.Create(W, H, 32, true)) {
            QC_LOG_ERROR("GlGodrays HWBlend fail when CreateGLImage");
            own.Release();
            return;
        }
        const int ox = int(std::lround(area.offsetX)), oy = int(std::lround(area.offsetY));
        for (int y = 0; y < source.Height(); ++y) {
            const int ty = oy + y;
            if (ty < 0 || ty >= H)
                continue;
            // Clips the row to the output on both sides. With ox = -30, a source 200 wide and W =
            // 100, x0 is 30 and x1 is 130, so 100 pixels land at column 0.
            const int x0 = std::max(0, -ox), x1 = std::min(source.Width(), W - ox);
            if (x1 <= x0)
                continue;
            // Rows are widened before the multiplication because a byte offset in a large image
            // can pass the range of int. Both images are taken as 4 bytes per pixel.
            std::memcpy(own.Pixels() + std::intptr_t(ty) * own.Stride() + (ox + x0) * 4,
                        from + std::intptr_t(y) * source.Stride() + x0 * 4,
                        std::size_t(x1 - x0) * 4);
        }
        own.SetOpaque(false);
        // The image is source and target at once here, so the pass needs the in-place operation.
        pass.operation = qc::opengl::kOpEffectInplace;
        r = RunPass(pass, own, own, W, H);
    } else {
        r = RunPass(pass, source, own, W, H);
    }
    if (r != 0) {
        QC_LOG_ERROR("GlGodrays fail, result:%d", r);
        own.Release();
        return;
    }
    // An extended frame has transparent parts around the source, so it is not marked opaque even
    // when the source was.
    own.SetOpaque(!area.extended && source.IsOpaque());
}

bool CGLGodraysEffect::IsAnimatedAt(int time) const {
    // A bound centre can move without a key of this effect changing. A point that cannot be found
    // comes back as type 0 and counts as animated, so the effect keeps being asked until the point
    // exists. The initial -1e300 pair makes the first comparison differ as well.
    if (IsVisible() && FirstKeyOf(Center().type) == 10) {
        const PreparedPicture& in = IncomingPicture();
        const CenterPosition c =
            GetCenterPosition({double(in.X) / 4096, double(in.Y) / 4096}, false);
        if (c.type != 10 || !(CPointD{c.a, c.b} == m_LastBound))
            return true;
    }
    return CLightEffect::IsAnimatedAt(time);
}

void CGLGodraysEffect::FillPropertyGrid(const GridRefreshContext& context) {
    CLightEffect::FillPropertyGrid(context);
    // Runs after the base call because rows without a grid item are skipped when hiding.
    UpdateCoordinateItems(false);
}

bool CGLGodraysEffect::OnPropertyChanged(CBaseParameter* item) {
    const bool result = CLightEffect::OnPropertyChanged(item);
    // A click on the button reports a change without a new state, so the check mark is flipped
    // here.
    if (Is(item, kShowCenter) && item->IsChanged())
        item->SetChecked(item->GetChecked() ? 0 : 1);
    if (Is(item, *Center().type))
        UpdateCoordinateItems(false);
    return result;
}
