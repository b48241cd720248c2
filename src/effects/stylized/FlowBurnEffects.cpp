#include "effects/stylized/FlowBurnEffects.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/objectkinds/ObjectKinds.h"
#include "gl/device/GLTypes.h"
#include "gl/device/OpenGL.h"
#include "pixel/image/BufferedImage.h"

using namespace qc::effects::light;

namespace {

constexpr const char* kPercent = "%";

bool DirectlyOf(const PropertyValue& value) {
    if (const auto* i = std::get_if<std::int32_t>(&value))
        return *i != 0;
    if (const auto* d = std::get_if<double>(&value))
        return *d != 0;
    return false;
}

constexpr std::array kFlowParams{
    Category("GLFlowT_Scene", "Flow transform effect settings", "GLFlowT.Settings", 1, true),
    Param{"GLFGlowT_Inverse", ParamKind::Bool, "Time inversion", 0, 0, 0, 0, nullptr,
          "Common.TimeInverse"},
    Param{"Levels", ParamKind::Long, "Transition levels", 0, 0, 100, 0, kPercent, nullptr, 26724},
    Param{"Image", ParamKind::Enum, "Image", -1, 0, 0, 0, nullptr, nullptr, 24522},
    Param{"GLFGlowT_ScaleNoise", ParamKind::Long, "Scale", 1000, 1, 5000, 10, kPercent, nullptr,
          28623, "Image"},
    Param{"GLFGlowT_Strength", ParamKind::Long, "Distortion factor", 500, 0, 5000, 10, kPercent,
          "Distortion.Distortion1"},
    Param{"GLFGlowT_StrengthFade", ParamKind::Bool, "FadeIn", 0, 0, 0, 0, nullptr, nullptr, 26979,
          "GLFGlowT_Strength"},
    Param{"GLFGlowT_PathX", ParamKind::Long, "X randomize value", 1, 1, 500000, 0, nullptr,
          "GLFlowT.PathX", 0, "GLFGlowT_Strength"},
    Param{"GLFGlowT_PathY", ParamKind::Long, "Y randomize value", 1, 1, 500000, 0, nullptr,
          "GLFlowT.PathY", 0, "GLFGlowT_Strength"},
    Param{"GLFGlowT_UseFade", ParamKind::Bool, "FadeOut", 1, 0, 0, 0, nullptr, nullptr, 26989},
    Param{"GLFGlowT_FadeThershold", ParamKind::Long, "Start offset", 500, 0, 1000, 10, kPercent,
          nullptr, 28810, "GLFGlowT_UseFade"},
    Param{"GLFGlowT_UseDistanceAlpha", ParamKind::Bool, "Make regions transparent", 0, 0, 0, 0,
          nullptr, "GLFlowT.Transparent"},
    Button("GLFlow_GenerateMap", "Generate another map", 28815),
};

constexpr std::array kBlendItems{EnumItem("Plus", 0, nullptr, 26114),
                                 EnumItem("Overlay", 1, nullptr, 26118)};
constexpr std::array kDirectionItems{EnumItem("None", 0, "GLFlareRadial.ModeNone"),
                                     EnumItem("Left to Right", 1, nullptr, 27543),
                                     EnumItem("Right to Left", 2, nullptr, 27544),
                                     EnumItem("Top to Bottom", 3, nullptr, 27541),
                                     EnumItem("Bottom to Top", 4, nullptr, 27542),
                                     EnumItem("TopLeft to BottomRight", 5, nullptr, 27545),
                                     EnumItem("BottomRight to TopLeft", 6, nullptr, 27546),
                                     EnumItem("TopRight to BottomLeft", 7, nullptr, 27547),
                                     EnumItem("BottomLeft to TopRight", 8, nullptr, 27548)};

constexpr std::array kBurnParams{
    Category("GLPBr_Scene", "Paper burn effect settings", "GLPBr.Settings", 1, true),
    Param{"GLPBr_Inverse", ParamKind::Bool, "Time inversion", 0, 0, 0, 0, nullptr,
          "Common.TimeInverse"},
    Param{"Levels", ParamKind::Long, "Transition levels", 0, 0, 100, 0, kPercent, nullptr, 26724},
    Param{"Image", ParamKind::Enum, "Image", -1, 0, 0, 0, nullptr, nullptr, 24522},
    Param{"GLPBr_Color", ParamKind::Colour, "Burn color", 0x0000FF, 0, 0, 0, nullptr,
          "GLPBr.Color"},
    Param{"GLPBr_Color2", ParamKind::Colour, "Inner color", 0x007878, 0, 0, 0, nullptr,
          "GLPBr.InnerColor"},
    Param{"GLPBr_Blend", ParamKind::Enum, "Blending mode", 1, 0, 0, 0, nullptr, nullptr, 26162,
          nullptr, kBlendItems},
    Param{"GLPBr_SpotSize", ParamKind::Long, "Size of burning spots", 250, 1, 1000, 10, kPercent,
          "GLPBr.SpotSize", 0, "Image"},
    Param{"GLPBr_FireSize", ParamKind::Long, "Size of fire", 50, 1, 1000, 10, kPercent,
          "GLPBr.FireSize", 0, "GLPBr_Color"},
    Param{"GLPBr_FireQuality", ParamKind::Long, "Quality of fire", 6, 1, 10, 1, nullptr,
          "GLPBr.FireQuality", 0, "Image"},
    Param{"GLPBr_InnerFire1", ParamKind::Long, "Inner glow brightness", 500, 0, 10000, 10, kPercent,
          "GLPBr.InnerFire1", 0, "GLPBr_Color2"},
    Param{"GLPBr_InnerFire2", ParamKind::Long, "Inner glow shift", 500, 0, 10000, 10, kPercent,
          "GLPBr.InnerFire2", 0, "GLPBr_Color2"},
    Param{"GLPBr_OuterFire1", ParamKind::Long, "Outer fire strength", 2000, 0, 10000, 10, kPercent,
          "GLPBr.OuterFire1", 0, "GLPBr_Color"},
    Param{"GLPBr_OuterFire2", ParamKind::Long, "Outer fire shift", 500, 0, 10000, 10, kPercent,
          "GLPBr.OuterFire2", 0, "GLPBr_Color"},
    Param{"GLPBr_Direction", ParamKind::Enum, "Direction", 0, 0, 0, 0, nullptr, nullptr, 27572,
          nullptr, kDirectionItems},
    Param{"GLPBr_TimeShift", ParamKind::Long, "Shift time before fire appears", 0, -1000, 1000, 10,
          kPercent, "GLPBr.ShiftTime", 0, "GLPBr_Color"},
    Param{"GLPBr_SpeedUp", ParamKind::Long, "Increase burning speed", 0, 0, 5000, 10, kPercent,
          "GLPBr.Speedup", 0, "GLPBr_Color"},
    Param{"GLPBr_Clean", ParamKind::Bool, "Fade in", 0, 0, 0, 0, nullptr, "GLPBr.Clean"},
    Button("GLPBr_GenerateMap", "Generate another map", 28815),
    Param{"GLPBr_Mix", ParamKind::Long, "Opacity", 1000, -1000, 1000, 10, kPercent, nullptr, 26084,
          "GLPBr_Color2"},
};

// Horizontal and vertical codes of the burn directions (0 none, 1 rising, 2 falling).
constexpr int kBurnDirectionTable[9][2] = {{0, 0}, {2, 0}, {1, 0}, {0, 1}, {0, 2},
                                           {2, 1}, {1, 2}, {1, 1}, {2, 2}};

double Smooth(double m) {
    return (3 - 2 * m) * m * m;
}

void SetupTransition(CMapTransitionEffect& effect, const char* inverseKey) {
    qc::effects::SetStartEndValues(effect.FindParameter("Levels"), 0, 100);
    if (CBaseParameter* inverse = effect.FindParameter(inverseKey))
        inverse->SetLevel(0);
}

} // namespace

// ---- flow transform ---------------------------------------------------------------------------

CGLFlowTransformEffect::CGLFlowTransformEffect() {
    SetClassId(1509);
    SetType(qc::base::GetClassDisplayName(1509, true));
    AddParameters(kFlowParams);
    SetupTransition(*this, "GLFGlowT_Inverse");
    m_GenerateKey = "GLFlow_GenerateMap";
}

void CGLFlowTransformEffect::SetProperty(const std::string& name, PropertyValue& value) {
    if (name == "m_bDirectly") {
        const bool on = DirectlyOf(value);
        SetFirstKey(FindParameter("GLFGlowT_Inverse"), on ? 1 : 0);
        SetFirstKey(FindParameter("GLFGlowT_UseFade"), on ? 0 : 1);
    }
    value = std::monostate{};
}

void CGLFlowTransformEffect::UpdateStartOffsetItem() {
    SetItemReadOnly("GLFGlowT_FadeThershold", SwitchAt("GLFGlowT_UseFade") == 0);
}

void CGLFlowTransformEffect::FillPropertyGrid(const GridRefreshContext& context) {
    CMapTransitionEffect::FillPropertyGrid(context);
    UpdateStartOffsetItem();
}

bool CGLFlowTransformEffect::OnPropertyChanged(CBaseParameter* item) {
    const bool result = CMapTransitionEffect::OnPropertyChanged(item);
    if (Is(item, "GLFGlowT_UseFade"))
        UpdateStartOffsetItem();
    return result;
}

double CGLFlowTransformEffect::FadeOut(double e, double l) {
    if (l == 0)
        return 1 - e;
    if (e < l)
        return 1;
    const double m = l == 1 ? 0 : std::min(1.0, (e - l) / (1 - l));
    return 1 - Smooth(m);
}

CGLFlowTransformEffect::FrameValues CGLFlowTransformEffect::ComputeFrame() const {
    FrameValues v;
    double e = Level();
    if (SwitchAt("GLFGlowT_Inverse"))
        e = 1 - e;
    v.g = float(1 - e);
    v.h = SwitchAt("GLFGlowT_UseFade")
              ? float(FadeOut(e, ValueAtLevel("GLFGlowT_FadeThershold") * 0.001))
              : 1.0f;
    double s = e * ValueAtLevel("GLFGlowT_Strength") * 0.001;
    if (SwitchAt("GLFGlowT_StrengthFade"))
        s = Smooth(std::clamp(s, 0.0, 1.0));
    v.s = float(s);
    const double sigma = ValueAtLevel("GLFGlowT_ScaleNoise") * 0.001;
    v.k = sigma == 0 ? 0.0f : float(1 / sigma);
    v.tau = SwitchAt("GLFGlowT_UseDistanceAlpha") ? 1.0f : 0.0f;
    const double px = ValueAtLevel("GLFGlowT_PathX"), py = ValueAtLevel("GLFGlowT_PathY");
    v.px = float(px);
    v.py = float(py);
    v.omega = px + py < 2.5 ? 0.0f : 1.0f;
    return v;
}

void CGLFlowTransformEffect::DrawAdjustments(CBufferedImage& source) {
    if (!BeginFrame())
        return;
    const FrameValues v = ComputeFrame();
    qc::effects::ShaderPass pass = MakeMapPass(1046, "GL_SHADER_FLOWTRANSFORM");
    pass.vectors = {{"v3TimeInvTFade", v.s, v.g, v.h},
                    {"v3Params", RandValue(), v.k, v.tau},
                    {"v3Params2", v.omega, v.px, v.py}};
    RunMapPass(pass, source, [](qc::opengl::QueueItem* job, qc::opengl::openglFrameBuffer*, bool) {
        glUseProgram(job->shaderEntry->program);
        qc::opengl::GetRunningDevice()->DrawQuad(job->shaderEntry);
        return 0;
    });
}

// ---- paper burn -------------------------------------------------------------------------------

CGLPaperBurnEffect::CGLPaperBurnEffect() {
    SetClassId(1508);
    SetType(qc::base::GetClassDisplayName(1508, true));
    AddParameters(kBurnParams);
    SetupTransition(*this, "GLPBr_Inverse");
    m_GenerateKey = "GLPBr_GenerateMap";
}

void CGLPaperBurnEffect::SetProperty(const std::string& name, PropertyValue& value) {
    if (name == "m_bDirectly")
        SetFirstKey(FindParameter("GLPBr_Inverse"), DirectlyOf(value) ? 1 : 0);
    value = std::monostate{};
}

void CGLPaperBurnEffect::CollectUsedFeatures(int type, std::uint64_t* features, int flags) {
    if (IsVisible() && features)
        *features |= 0x800;
    CMapTransitionEffect::CollectUsedFeatures(type, features, flags);
}

std::array<float, 3> CGLPaperBurnEffect::Direction(int value, float* vertical) {
    const int* d = kBurnDirectionTable[std::clamp(value, 0, 8)];
    const int a = d[0], b = d[1];
    if (vertical)
        *vertical = b == 1 ? 0.0f : 1.0f;
    return {a >= 1 ? float(2 * a - 3) : 0.0f, b >= 1 ? float(2 * b - 3) : 0.0f,
            a == 1 ? 0.0f : 1.0f};
}

std::array<float, 18> CGLPaperBurnEffect::ComputeBurnParams(int width, int height) const {
    std::array<float, 18> P{};
    (void)Direction(SwitchAt("GLPBr_Direction"), &P[6]);
    P[1] = width == 0 ? 1.0f : float(double(height) / width);
    const double c = Level();
    const auto at = [this](const char* key) { return ValueAtLevel(key); };
    P[0] = float(c);
    P[2] = float(50 / at("GLPBr_SpotSize"));
    P[3] = float(1 - c - at("GLPBr_TimeShift") * 0.001);
    P[4] = float(at("GLPBr_FireSize") * 0.001);
    P[5] = float(at("GLPBr_FireQuality"));
    P[7] = float(at("GLPBr_InnerFire1") * 0.001);
    P[8] = float(at("GLPBr_InnerFire2") * 0.001);
    P[9] = float(at("GLPBr_OuterFire1") * 0.001);
    P[10] = float(at("GLPBr_OuterFire2") * 0.001);
    P[11] = float(at("GLPBr_SpeedUp") * 0.001 * c);
    const bool inverse = SwitchAt("GLPBr_Inverse") != 0;
    P[12] = inverse ? 1.0f : 0.0f;
    P[13] = inverse ? 1.0f : -1.0f;
    if (SwitchAt("GLPBr_Clean")) {
        const double B = std::min(1.0, 10 * c);
        P[14] = float(Smooth(B));
    } else {
        P[14] = 1;
    }
    P[15] = RandValue();
    P[16] = SwitchAt("GLPBr_Blend") == 0 ? 1.0f : 0.0f;
    P[17] = float(1 - at("GLPBr_Mix") * 0.001);
    return P;
}

void CGLPaperBurnEffect::DrawAdjustments(CBufferedImage& source) {
    if (!BeginFrame())
        return;
    const PreparedPicture& in = IncomingPicture();
    const int W = int(in.Width >> 12), H = int(in.Height >> 12);
    const std::array<float, 18> P = ComputeBurnParams(W, H);
    const std::vector<float> table(P.begin(), P.end());
    const std::uint32_t c1 = ColourAt("GLPBr_Color"), c2 = ColourAt("GLPBr_Color2");
    const auto rgb = [](std::uint32_t c) {
        return std::array<float, 3>{float(c & 0xFF) / 255, float((c >> 8) & 0xFF) / 255,
                                    float((c >> 16) & 0xFF) / 255};
    };
    const auto a = rgb(c1), b = rgb(c2);
    float vertical = 1;
    const std::array<float, 3> dir = Direction(SwitchAt("GLPBr_Direction"), &vertical);
    qc::effects::ShaderPass pass = MakeMapPass(1045, "GL_SHADER_PAPERBURN");
    pass.vectors = {{"v3Color", a[0], a[1], a[2]},
                    {"v3Color2", b[0], b[1], b[2]},
                    {"v3Direction", dir[0], dir[1], dir[2]}};
    pass.table = &table;
    pass.tableRows = 0;
    RunMapPass(pass, source,
               [&table](qc::opengl::QueueItem* job, qc::opengl::openglFrameBuffer*, bool) {
                   const GLuint program = job->shaderEntry->program;
                   glUseProgram(program);
                   glUniform1fv(glGetUniformLocation(program, "vecParams"), GLsizei(table.size()),
                                table.data());
                   qc::opengl::GetRunningDevice()->DrawQuad(job->shaderEntry);
                   return 0;
               });
}
