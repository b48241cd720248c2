/*
 * Draws two transitions on the GL device, driven by a level from 0 to 1: one displaces the
 * picture's pixels by a map and fades them, the other burns the picture away. Each has a constexpr
 * parameter table whose rows fill a plain value struct through Evaluate, and the struct is then
 * scaled to the numbers the shader takes. Drawing goes from BeginFrame to the computed values,
 * MakeMapPass, the uniforms and RunMapPass, which calls back a small lambda that draws the quad.
 * The map, its random seed and the level come from CMapTransitionEffect.
 */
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

// Takes a whole number or a double, non-zero meaning on; a value of another type counts as off.
bool DirectlyOf(const PropertyValue& value) {
    if (const auto* i = std::get_if<std::int32_t>(&value))
        return *i != 0;
    if (const auto* d = std::get_if<double>(&value))
        return *d != 0;
    return false;
}

// One field for each Into row of kFlowParams, filled by Evaluate. The numbers are raw row values:
// a strength of 500 is still 500 here, and ComputeFrame scales it by 0.001 to 0.5.
struct FlowValues {
    bool inverse = false, fadeIn = false, fadeOut = false, transparent = false;
    double scale = 0, strength = 0, pathX = 0, pathY = 0, fadeStart = 0;
};
// Raw row values as well. The colours keep red in the low byte, and direction is a row number of
// kBurnDirectionTable.
struct BurnValues {
    bool inverse = false, fadeIn = false;
    int blend = 0, direction = 0;
    std::uint32_t colour = 0, innerColour = 0;
    double spotSize = 0, fireSize = 0, fireQuality = 0, innerBrightness = 0, innerShift = 0;
    double outerStrength = 0, outerShift = 0, timeShift = 0, speedUp = 0, mix = 0;
};

// Rows wrapped in Into land in FlowValues. The levels, image and button rows do not, because the
// base class reads them itself. The keys are also the lookup strings of FlowRow, so a spelling has
// to change in both places, "GLFGlowT_FadeThershold" included.
constexpr std::array kFlowParams{
    Declaration(
        Category("GLFlowT_Scene", "Flow transform effect settings", "GLFlowT.Settings", 1, true)),
    Into<&FlowValues::inverse>(Param{"GLFGlowT_Inverse", ParamKind::Bool, "Time inversion", 0, 0, 0,
                                     0, nullptr, "Common.TimeInverse"}),
    Declaration(Param{"Levels", ParamKind::Long, "Transition levels", 0, 0, 100, 0, kPercent,
                      nullptr, 26724}),
    Declaration(Param{"Image", ParamKind::Enum, "Image", -1, 0, 0, 0, nullptr, nullptr, 24522}),
    Into<&FlowValues::scale>(Param{"GLFGlowT_ScaleNoise", ParamKind::Long, "Scale", 1000, 1, 5000,
                                   10, kPercent, nullptr, 28623, "Image"}),
    Into<&FlowValues::strength>(Param{"GLFGlowT_Strength", ParamKind::Long, "Distortion factor",
                                      500, 0, 5000, 10, kPercent, "Distortion.Distortion1"}),
    Into<&FlowValues::fadeIn>(Param{"GLFGlowT_StrengthFade", ParamKind::Bool, "FadeIn", 0, 0, 0, 0,
                                    nullptr, nullptr, 26979, "GLFGlowT_Strength"}),
    Into<&FlowValues::pathX>(Param{"GLFGlowT_PathX", ParamKind::Long, "X randomize value", 1, 1,
                                   500000, 0, nullptr, "GLFlowT.PathX", 0, "GLFGlowT_Strength"}),
    Into<&FlowValues::pathY>(Param{"GLFGlowT_PathY", ParamKind::Long, "Y randomize value", 1, 1,
                                   500000, 0, nullptr, "GLFlowT.PathY", 0, "GLFGlowT_Strength"}),
    Into<&FlowValues::fadeOut>(
        Param{"GLFGlowT_UseFade", ParamKind::Bool, "FadeOut", 1, 0, 0, 0, nullptr, nullptr, 26989}),
    Into<&FlowValues::fadeStart>(Param{"GLFGlowT_FadeThershold", ParamKind::Long, "Start offset",
                                       500, 0, 1000, 10, kPercent, nullptr, 28810,
                                       "GLFGlowT_UseFade"}),
    Into<&FlowValues::transparent>(Param{"GLFGlowT_UseDistanceAlpha", ParamKind::Bool,
                                         "Make regions transparent", 0, 0, 0, 0, nullptr,
                                         "GLFlowT.Transparent"}),
    Declaration(Button("GLFlow_GenerateMap", "Generate another map", 28815)),
};

// Only the value 0 is told apart later: ComputeBurnParams turns it into vecParams[16] = 1, and the
// other into 0.
constexpr std::array kBlendItems{EnumItem("Plus", 0, nullptr, 26114),
                                 EnumItem("Overlay", 1, nullptr, 26118)};
// The values 0 to 8 index kBurnDirectionTable, so the items and the table rows must keep the same
// order.
constexpr std::array kDirectionItems{EnumItem("None", 0, "GLFlareRadial.ModeNone"),
                                     EnumItem("Left to Right", 1, nullptr, 27543),
                                     EnumItem("Right to Left", 2, nullptr, 27544),
                                     EnumItem("Top to Bottom", 3, nullptr, 27541),
                                     EnumItem("Bottom to Top", 4, nullptr, 27542),
                                     EnumItem("TopLeft to BottomRight", 5, nullptr, 27545),
                                     EnumItem("BottomRight to TopLeft", 6, nullptr, 27546),
                                     EnumItem("TopRight to BottomLeft", 7, nullptr, 27547),
                                     EnumItem("BottomLeft to TopRight", 8, nullptr, 27548)};

// Two scales meet here: "Levels" runs from 0 to 100 and Level() divides it by 100, while a row
// such as "GLPBr_OuterFire1" holds thousandths, so its default 2000 becomes 2.0.
constexpr std::array kBurnParams{
    Declaration(Category("GLPBr_Scene", "Paper burn effect settings", "GLPBr.Settings", 1, true)),
    Into<&BurnValues::inverse>(Param{"GLPBr_Inverse", ParamKind::Bool, "Time inversion", 0, 0, 0, 0,
                                     nullptr, "Common.TimeInverse"}),
    Declaration(Param{"Levels", ParamKind::Long, "Transition levels", 0, 0, 100, 0, kPercent,
                      nullptr, 26724}),
    Declaration(Param{"Image", ParamKind::Enum, "Image", -1, 0, 0, 0, nullptr, nullptr, 24522}),
    Into<&BurnValues::colour>(Param{"GLPBr_Color", ParamKind::Colour, "Burn color", 0x0000FF, 0, 0,
                                    0, nullptr, "GLPBr.Color"}),
    Into<&BurnValues::innerColour>(Param{"GLPBr_Color2", ParamKind::Colour, "Inner color", 0x007878,
                                         0, 0, 0, nullptr, "GLPBr.InnerColor"}),
    Into<&BurnValues::blend>(Param{"GLPBr_Blend", ParamKind::Enum, "Blending mode", 1, 0, 0, 0,
                                   nullptr, nullptr, 26162, nullptr, kBlendItems}),
    Into<&BurnValues::spotSize>(Param{"GLPBr_SpotSize", ParamKind::Long, "Size of burning spots",
                                      250, 1, 1000, 10, kPercent, "GLPBr.SpotSize", 0, "Image"}),
    Into<&BurnValues::fireSize>(Param{"GLPBr_FireSize", ParamKind::Long, "Size of fire", 50, 1,
                                      1000, 10, kPercent, "GLPBr.FireSize", 0, "GLPBr_Color"}),
    Into<&BurnValues::fireQuality>(Param{"GLPBr_FireQuality", ParamKind::Long, "Quality of fire", 6,
                                         1, 10, 1, nullptr, "GLPBr.FireQuality", 0, "Image"}),
    Into<&BurnValues::innerBrightness>(Param{"GLPBr_InnerFire1", ParamKind::Long,
                                             "Inner glow brightness", 500, 0, 10000, 10, kPercent,
                                             "GLPBr.InnerFire1", 0, "GLPBr_Color2"}),
    Into<&BurnValues::innerShift>(Param{"GLPBr_InnerFire2", ParamKind::Long, "Inner glow shift",
                                        500, 0, 10000, 10, kPercent, "GLPBr.InnerFire2", 0,
                                        "GLPBr_Color2"}),
    Into<&BurnValues::outerStrength>(Param{"GLPBr_OuterFire1", ParamKind::Long,
                                           "Outer fire strength", 2000, 0, 10000, 10, kPercent,
                                           "GLPBr.OuterFire1", 0, "GLPBr_Color"}),
    Into<&BurnValues::outerShift>(Param{"GLPBr_OuterFire2", ParamKind::Long, "Outer fire shift",
                                        500, 0, 10000, 10, kPercent, "GLPBr.OuterFire2", 0,
                                        "GLPBr_Color"}),
    Into<&BurnValues::direction>(Param{"GLPBr_Direction", ParamKind::Enum, "Direction", 0, 0, 0, 0,
                                       nullptr, nullptr, 27572, nullptr, kDirectionItems}),
    Into<&BurnValues::timeShift>(Param{"GLPBr_TimeShift", ParamKind::Long,
                                       "Shift time before fire appears", 0, -1000, 1000, 10,
                                       kPercent, "GLPBr.ShiftTime", 0, "GLPBr_Color"}),
    Into<&BurnValues::speedUp>(Param{"GLPBr_SpeedUp", ParamKind::Long, "Increase burning speed", 0,
                                     0, 5000, 10, kPercent, "GLPBr.Speedup", 0, "GLPBr_Color"}),
    Into<&BurnValues::fadeIn>(
        Param{"GLPBr_Clean", ParamKind::Bool, "Fade in", 0, 0, 0, 0, nullptr, "GLPBr.Clean"}),
    Declaration(Button("GLPBr_GenerateMap", "Generate another map", 28815)),
    Into<&BurnValues::mix>(Param{"GLPBr_Mix", ParamKind::Long, "Opacity", 1000, -1000, 1000, 10,
                                 kPercent, nullptr, 26084, "GLPBr_Color2"}),
};

// The key is looked up while compiling, and the reference points into a static table, so its
// address can be kept in the base class's rows for the life of the effect.
consteval const qc::params::ParamDeclaration& FlowRow(std::string_view key) {
    return RowOf(kFlowParams, key);
}
consteval const qc::params::ParamDeclaration& BurnRow(std::string_view key) {
    return RowOf(kBurnParams, key);
}

// Horizontal and vertical codes of the burn directions (0 none, 1 rising, 2 falling).
constexpr int kBurnDirectionTable[9][2] = {{0, 0}, {2, 0}, {1, 0}, {0, 1}, {0, 2},
                                           {2, 1}, {1, 2}, {1, 1}, {2, 2}};

// Smoothstep: 0, 0.5 and 1 map to themselves, and the slope is zero at both ends. The curve turns
// back outside that range (1.5 would give 0), so m has to lie between 0 and 1.
double Smooth(double m) {
    return (3 - 2 * m) * m * m;
}

} // namespace

// ---- flow transform ---------------------------------------------------------------------------

const ObjectClass CGLFlowTransformEffect::kClass{.id = 1509,
                                                 .name = "CGLFlowTransformEffect",
                                                 .kind = {.flags = 0x800A,
                                                          .command = 35100,
                                                          .name = "FlowTransformation",
                                                          .icon = 5,
                                                          .color1 = 0x9F9EF0,
                                                          .order = 122}};

CGLFlowTransformEffect::CGLFlowTransformEffect() {
    InitClass(kClass);
    // The base class works with these rows by their role: the levels drive the transition, the
    // image row chooses the map and the button draws a new seed.
    DeclareTransition(kFlowParams,
                      {&FlowRow("Levels"), &FlowRow("Image"), &FlowRow("GLFlow_GenerateMap")},
                      FlowRow("GLFGlowT_Inverse"));
}

// Acts on "m_bDirectly" alone, but clears the value for every name, so a caller cannot read it
// back afterwards.
void CGLFlowTransformEffect::SetProperty(const std::string& name, PropertyValue& value) {
    if (name == "m_bDirectly") {
        const bool on = DirectlyOf(value);
        // On gives inversion 1 and fade-out 0; off gives 0 and 1, the same pair as the row
        // defaults.
        SetFirstKey(Declared(FlowRow("GLFGlowT_Inverse")), on ? 1 : 0);
        SetFirstKey(Declared(FlowRow("GLFGlowT_UseFade")), on ? 0 : 1);
    }
    value = std::monostate{};
}

// ComputeFrame uses the start offset only with the fade-out on, so the row is locked otherwise.
// The switch is taken at the current frame, not at the level frame that drawing uses.
void CGLFlowTransformEffect::UpdateStartOffsetItem() {
    SetRowReadOnly(&FlowRow("GLFGlowT_FadeThershold"),
                   !Evaluate<FlowValues>({kFlowParams}, CurrentFrame()).fadeOut);
}

void CGLFlowTransformEffect::FillPropertyGrid(const GridRefreshContext& context) {
    CMapTransitionEffect::FillPropertyGrid(context);
    // Comes after the base class has filled the grid, because it changes the state of a row in it.
    UpdateStartOffsetItem();
}

bool CGLFlowTransformEffect::OnPropertyChanged(CBaseParameter* item) {
    const bool result = CMapTransitionEffect::OnPropertyChanged(item);
    // No other row decides whether the offset can be edited, so the rest skip the update.
    if (Is(item, FlowRow("GLFGlowT_UseFade")))
        UpdateStartOffsetItem();
    return result;
}

// Stays at 1 up to the offset l, then falls smoothly to 0 at e = 1. With l = 0.5, e = 0.75 gives m
// = 0.5 and a factor of 0.5.
double CGLFlowTransformEffect::FadeOut(double e, double l) {
    // Without an offset the fade is linear instead of smooth: e = 0.25 gives 0.75, where the curve
    // would give about 0.84.
    if (l == 0)
        return 1 - e;
    if (e < l)
        return 1;
    // An offset of 1 would divide by zero; m = 0 keeps the factor at 1 even when e reaches 1.
    const double m = l == 1 ? 0 : std::min(1.0, (e - l) / (1 - l));
    return 1 - Smooth(m);
}

// The rows are read at LevelFrame(), so keyed values follow the progress of the transition and not
// the clock: at level 40 in an effect of 50 frames they are those of frame 20. The level itself is
// read at the current frame.
CGLFlowTransformEffect::FrameValues CGLFlowTransformEffect::ComputeFrame() const {
    FrameValues v;
    const FlowValues at = Evaluate<FlowValues>({kFlowParams}, LevelFrame());
    double e = Level();
    // The inversion is settled here on e, so the distortion and the fade below both run backwards
    // and the shader needs no flag for it.
    if (at.inverse)
        e = 1 - e;
    v.g = float(1 - e);
    v.h = at.fadeOut ? float(FadeOut(e, at.fadeStart * 0.001)) : 1.0f;
    double s = e * at.strength * 0.001;
    // A strength of 5000 takes s up to 5, beyond the range of the curve, hence the clamp. With the
    // fade-in on, the distortion therefore stops at 1, which that strength reaches at e = 0.2.
    if (at.fadeIn)
        s = Smooth(std::clamp(s, 0.0, 1.0));
    v.s = float(s);
    // The shader gets the reciprocal: a scale of 2000 gives k = 0.5. A zero scale gives 0 instead
    // of a division by zero.
    const double sigma = at.scale * 0.001;
    v.k = sigma == 0 ? 0.0f : float(1 / sigma);
    v.tau = at.transparent ? 1.0f : 0.0f;
    const double px = at.pathX, py = at.pathY;
    v.px = float(px);
    v.py = float(py);
    // For whole numbers the switch is off only when both paths are at their minimum of 1 (sum 2);
    // 1 and 2 already make 3 and turn it on.
    v.omega = px + py < 2.5 ? 0.0f : 1.0f;
    return v;
}

void CGLFlowTransformEffect::DrawAdjustments(CBufferedImage& source) {
    // BeginFrame has already released the own image when it returns false, so nothing is left to
    // tidy up here.
    if (!BeginFrame())
        return;
    const FrameValues v = ComputeFrame();
    qc::effects::ShaderPass pass = MakeMapPass(1046, "GL_SHADER_FLOWTRANSFORM");
    // The seed is the stored one and is not drawn anew per frame, so the pattern does not jump
    // during the transition.
    pass.vectors = {{"v3TimeInvTFade", v.s, v.g, v.h},
                    {"v3Params", RandValue(), v.k, v.tau},
                    {"v3Params2", v.omega, v.px, v.py}};
    // RunMapPass has checked the running device and shaderEntry before it calls this, so both are
    // used directly. The 0 reports success.
    RunMapPass(pass, source, [](qc::opengl::QueueItem* job, qc::opengl::openglFrameBuffer*, bool) {
        glUseProgram(job->shaderEntry->program);
        qc::opengl::GetRunningDevice()->DrawQuad(job->shaderEntry);
        return 0;
    });
}

// ---- paper burn -------------------------------------------------------------------------------

const ObjectClass CGLPaperBurnEffect::kClass{.id = 1508,
                                             .name = "CGLPaperBurnEffect",
                                             .kind = {.flags = 0x800A,
                                                      .command = 35099,
                                                      .name = "PaperBurn",
                                                      .icon = 5,
                                                      .color1 = 0x9F9EF0,
                                                      .order = 121}};

CGLPaperBurnEffect::CGLPaperBurnEffect() {
    InitClass(kClass);
    DeclareTransition(kBurnParams,
                      {&BurnRow("Levels"), &BurnRow("Image"), &BurnRow("GLPBr_GenerateMap")},
                      BurnRow("GLPBr_Inverse"));
}

void CGLPaperBurnEffect::SetProperty(const std::string& name, PropertyValue& value) {
    // Only the inversion moves here; this effect has no fade-out row to set the opposite way.
    if (name == "m_bDirectly")
        SetFirstKey(Declared(BurnRow("GLPBr_Inverse")), DirectlyOf(value) ? 1 : 0);
    value = std::monostate{};
}

void CGLPaperBurnEffect::CollectUsedFeatures(int type, std::uint64_t* features, int flags) {
    // The caller may pass no feature word; the bit is then left out, while the base class still
    // gets the call.
    if (IsVisible() && features)
        *features |= 0x800;
    CMapTransitionEffect::CollectUsedFeatures(type, features, flags);
}

// Code 1 becomes -1, code 2 becomes 1 and code 0 stays 0. The third number and `vertical` are 0
// only for code 1 on their axis. Value 5 reads the row {2, 1} and gives {1, -1, 1} with `vertical`
// 0.
std::array<float, 3> CGLPaperBurnEffect::Direction(int value, float* vertical) {
    // A value outside the list is pulled to the nearest row, so the index cannot leave the table.
    const int* d = kBurnDirectionTable[std::clamp(value, 0, 8)];
    const int a = d[0], b = d[1];
    if (vertical)
        *vertical = b == 1 ? 0.0f : 1.0f;
    return {a >= 1 ? float(2 * a - 3) : 0.0f, b >= 1 ? float(2 * b - 3) : 0.0f,
            a == 1 ? 0.0f : 1.0f};
}

// Each index here is the index in the shader's "vecParams", so a slot cannot move without the
// shader changing too. Unlike ComputeFrame, this leaves the level as it is and passes the
// inversion on in slots 12 and 13.
std::array<float, 18> CGLPaperBurnEffect::ComputeBurnParams(int width, int height) const {
    std::array<float, 18> P{};
    const BurnValues at = Evaluate<BurnValues>({kBurnParams}, LevelFrame());
    (void)Direction(at.direction, &P[6]);
    // Height over width, 0.5625 for 320 x 180; a width of 0 gives 1 instead of a division by zero.
    P[1] = width == 0 ? 1.0f : float(double(height) / width);
    const double c = Level();
    P[0] = float(c);
    // Larger spots give a smaller number: the default 250 gives 0.2, the row's minimum of 1 gives
    // 50.
    P[2] = float(50 / at.spotSize);
    // Falls as the level rises, and a positive shift lowers it further: level 0.25 with a shift of
    // 100 gives 0.65.
    P[3] = float(1 - c - at.timeShift * 0.001);
    P[4] = float(at.fireSize * 0.001);
    P[5] = float(at.fireQuality);
    P[7] = float(at.innerBrightness * 0.001);
    P[8] = float(at.innerShift * 0.001);
    P[9] = float(at.outerStrength * 0.001);
    P[10] = float(at.outerShift * 0.001);
    // The speed-up grows with the level: 2000 gives 0 at the start and 1.0 at level 0.5.
    P[11] = float(at.speedUp * 0.001 * c);
    const bool inverse = at.inverse;
    P[12] = inverse ? 1.0f : 0.0f;
    P[13] = inverse ? 1.0f : -1.0f;
    if (at.fadeIn) {
        // The fade-in is over after the first tenth of the level: 0.05 gives B = 0.5 and a factor
        // of 0.5, and from 0.1 on the factor is 1.
        const double B = std::min(1.0, 10 * c);
        P[14] = float(Smooth(B));
    } else {
        P[14] = 1;
    }
    P[15] = RandValue();
    P[16] = at.blend == 0 ? 1.0f : 0.0f;
    P[17] = float(1 - at.mix * 0.001);
    // The opacity is passed as its complement: 1000 gives 0, 0 gives 1 and -1000 gives 2.
    return P;
}

void CGLPaperBurnEffect::DrawAdjustments(CBufferedImage& source) {
    if (!BeginFrame())
        return;
    const PreparedPicture& in = IncomingPicture();
    // The sizes are fixed point with 12 fraction bits, so 1310720 is 320 pixels. They serve only
    // the aspect ratio here; RunMapPass derives the size again and deals with an empty picture.
    const int W = int(in.Width >> 12), H = int(in.Height >> 12);
    const std::array<float, 18> P = ComputeBurnParams(W, H);
    // Both pass.table and the lambda below refer to this local vector, so it must live until
    // RunMapPass has returned.
    const std::vector<float> table(P.begin(), P.end());
    // The colours and "v3Direction" are taken at the current frame, whereas ComputeBurnParams
    // reads its rows at the level frame.
    const BurnValues now = Evaluate<BurnValues>({kBurnParams}, CurrentFrame());
    const std::uint32_t c1 = now.colour, c2 = now.innerColour;
    // Red sits in the low byte: the default inner colour 0x007878 gives about {0.47, 0.47, 0}.
    const auto rgb = [](std::uint32_t c) {
        return std::array<float, 3>{float(c & 0xFF) / 255, float((c >> 8) & 0xFF) / 255,
                                    float((c >> 16) & 0xFF) / 255};
    };
    const auto a = rgb(c1), b = rgb(c2);
    float vertical = 1;
    const std::array<float, 3> dir = Direction(now.direction, &vertical);
    qc::effects::ShaderPass pass = MakeMapPass(1045, "GL_SHADER_PAPERBURN");
    pass.vectors = {{"v3Color", a[0], a[1], a[2]},
                    {"v3Color2", b[0], b[1], b[2]},
                    {"v3Direction", dir[0], dir[1], dir[2]}};
    pass.table = &table;
    pass.tableRows = 0;
    RunMapPass(pass, source,
               [&table](qc::opengl::QueueItem* job, qc::opengl::openglFrameBuffer*, bool) {
                   const GLuint program = job->shaderEntry->program;
                   // glUniform1fv writes to the program in use, so this has to come before the
                   // upload of the table.
                   glUseProgram(program);
                   glUniform1fv(glGetUniformLocation(program, "vecParams"), GLsizei(table.size()),
                                table.data());
                   qc::opengl::GetRunningDevice()->DrawQuad(job->shaderEntry);
                   return 0;
               });
}
