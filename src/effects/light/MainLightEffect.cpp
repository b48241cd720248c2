#include "effects/light/MainLightEffect.h"

#include <array>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "base/objectkinds/ObjectKinds.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/kernels/TickClock.h"

using namespace qc::effects::light;

namespace {

constexpr std::array kHead{
    Param{"GLFlare_ParentAlpha", ParamKind::Bool, "Use source alpha", 1, 0, 0, 0, nullptr,
          "GLFlare.UseAlpha", 0, "AdjustmentsSettings"},
    Category("GLFlareSettings_Light", "Main light settings", "GLFlare.LightSettings", 1, true),
};

constexpr CenterRows kCenterRows{
    {"Center light angle", "Center light distance", "Center light X", "Center light Y"},
    {"GLFlare.Angle", "GLFlare.Distance", "GLFlare.PosX", "GLFlare.PosY"},
    {32500, 10000, 8000, 2000},
    256};

constexpr std::array kTail{
    Param{"GLFlare_EnableLight",
          ParamKind::Bool,
          "Main light enabled",
          1,
          0,
          0,
          0,
          nullptr,
          "GLFlare.EnableLight",
          0,
          nullptr,
          {},
          nullptr,
          0,
          true},
    Param{"GLFlare_DynBeams", ParamKind::Bool, "Dynamic beams offset", 0, 0, 0, 0, nullptr,
          "GLFlare.DynamicBeams", 0, "GLFlare_EnableLight"},
    Param{"GLFlare_BeamOffset", ParamKind::Long, "Beams offset", 0, 0, 10000, 100, "%",
          "GLFlare.BeamsOffset", 0, "GLFlare_EnableLight"},
    Param{"GLFlare_BeamsDensity", ParamKind::Long, "Beams density", 120, 0, 1000, 10, "%",
          "GLFlare.BeamsDensity", 0, "GLFlare_EnableLight"},
    Param{"GLFlare_BeamsStrength", ParamKind::Long, "Beams strength", 60, 0, 2000, 10, "%",
          "GLFlare.BeamsStrength", 0, "GLFlare_EnableLight"},
    Param{"GLFlare_LightSize",
          ParamKind::Long,
          "Light size",
          100,
          0,
          5000,
          1,
          nullptr,
          "GLFlare.LightSize",
          0,
          "GLFlare_EnableLight",
          {},
          nullptr,
          0,
          false,
          20064},
    Category("GLFlareSettings_Common", "Lens flare effect settings", "GLFlare.CommonSettings", 1,
             true),
    Param{"GLFlare_FlareInt", ParamKind::Long, "Flares intensity", 100, 0, 1000, 1, "%",
          "GLFlare.FlaresInt"},
    Param{"GLFlare_LightInt", ParamKind::Long, "Light intensity", 100, 0, 10000, 1, "%",
          "GLFlare.LightInt"},
    Param{"GLFlare_NoiseLevel", ParamKind::Long, "Noise Level", 100, 0, 1000, 10, "%",
          "GLFlare.NoiseLevel"},
    Param{"GLFlare_DynamicNoise", ParamKind::Bool, "Dynamic noise pattern", 0, 0, 0, 0, nullptr,
          "GLFlare.DynNoise"},
    Param{"GLFlare_Area", ParamKind::Long, "Visible area", 100, 0, 100, 1, "%", "GLFlare.Area"},
    Param{"GLFlare_Color", ParamKind::Colour, "Light color", 11983871, 0, 0, 0, nullptr,
          "GLFlare.Color"},
    Param{"GLFlare_EnableAllFlares",
          ParamKind::Bool,
          "Flares enabled",
          1,
          0,
          0,
          0,
          nullptr,
          "GLFlare.EnableFlares",
          0,
          nullptr,
          {},
          nullptr,
          0,
          true},
};

constexpr CenterKeys kCenter{"GLFlare_Polar",    "Flare_BindTo", "GLFlare_Angle",
                             "GLFlare_Distance", "GLFlare_X",    "GLFlare_Y",
                             "GLFlareShowCenter"};

constexpr const char* kChannelNames[3] = {"Red", "Green", "Blue"};
constexpr char kChannelLetters[3] = {'r', 'g', 'b'};

const char* const kProgram = R"GLSL(#version 120
// Main light: a glow with beams around v2Pos and four ghost flares per channel, broken up by the
// noise texture, added to the source and mixed by the strength.
uniform sampler2D Src;
uniform sampler2D Noise;
uniform vec2 v2Res;
uniform float fResCoeff;
uniform vec2 v2Pos;
uniform float fDynamic;
uniform vec3 v3DensityAndStrength;
uniform vec3 v3Size;
uniform vec3 v3Red1;
uniform vec3 v3Green1;
uniform vec3 v3Blue1;
uniform vec3 v3Red2;
uniform vec3 v3Green2;
uniform vec3 v3Blue2;
uniform vec3 v3Red3;
uniform vec3 v3Green3;
uniform vec3 v3Blue3;
uniform vec3 v3Red4;
uniform vec3 v3Green4;
uniform vec3 v3Blue4;
uniform vec3 v3Power;
uniform vec3 v3Noise;
uniform vec3 v3Color;
uniform vec3 v3Transparency;

float N1(float t) { return texture2D(Noise, vec2(fract(t / 128.0), 0.0)).r; }
float N2(vec2 v) { return texture2D(Noise, fract(v / 128.0)).r; }
float Len(vec2 v) { return max(length(v), 1e-7); }

float Flare1(vec3 V, vec2 uvd, vec2 P) {
    return max(V.x / (1.0 + 32.0 * pow(Len(uvd + V.y * P), V.z)), 0.0);
}
float Flare2(vec3 V, vec2 u, vec2 P) { return max(V.x - pow(Len(u + V.y * P), V.z), 0.0); }
float Flare4(vec3 V, vec2 u, vec2 P) { return max(V.x - pow(Len(u - V.y * P), V.z), 0.0); }

void main()
{
    vec2 p = gl_TexCoord[0].xy;
    vec4 s = texture2D(Src, p);
    vec2 uv = p - 0.5;
    uv.x *= fResCoeff;
    vec2 P = v2Pos;
    vec2 uvd = uv * length(uv);
    vec2 m = uv - P;
    float rho = length(m);
    float a = atan(m.x, m.y);
    float delta = pow(max(rho, 1e-7), 0.1);
    float g = 1.0 / (16.0 * rho + 1.0);
    vec3 D = v3DensityAndStrength;
    float beams = sin(N1(sin(2.0 * a + fDynamic) * D.x - cos(3.0 * a + fDynamic)) * D.y) * D.z;
    float light = g * v3Size.z + g * (beams + delta * v3Size.x + v3Size.y);
    vec3 c = vec3(Flare1(v3Red1, uvd, P) * 0.25, Flare1(v3Green1, uvd, P) * 0.23,
                  Flare1(v3Blue1, uvd, P) * 0.21);
    vec2 u2 = 1.5 * uv - 0.5 * uvd;
    c += vec3(Flare2(v3Red2, u2, P), Flare2(v3Green2, u2, P), Flare2(v3Blue2, u2, P)) *
         vec3(6.0, 5.0, 3.0);
    vec2 u3 = 1.4 * uv - 0.4 * uvd;
    c += vec3(Flare2(v3Red3, u3, P), Flare2(v3Green3, u3, P), Flare2(v3Blue3, u3, P)) * 2.0;
    c += vec3(Flare4(v3Red4, u2, P), Flare4(v3Green4, u2, P), Flare4(v3Blue4, u2, P)) *
         vec3(6.0, 3.0, 5.0);
    c = c * v3Power.x - 0.05 * length(uvd);
    c = c + light * v3Power.y;
    vec3 colour = v3Color * c;
    colour = colour - (N2((p + v3Noise.x) * v2Res) * v3Noise.z + v3Noise.y);
    colour = max(colour, vec3(v3Power.z));
    float sum = colour.r + colour.g + colour.b;
    vec4 outColour;
    outColour.rgb = colour + mix(s.rgb, s.rgb * s.a, v3Transparency.y);
    outColour.a = s.a + v3Transparency.y * sum;
    gl_FragColor = mix(s, outColour, v3Transparency.x);
}
)GLSL";

float Fraction(float x) {
    return x - std::floor(x);
}

} // namespace

const char* CGLFlareEffect::ProgramText() {
    return kProgram;
}

CGLFlareEffect::CGLFlareEffect() : CEffectMember(true) {
    AddKindFlags(0x10000000);
    SetClassId(1700);
    SetType(qc::base::GetClassDisplayName(1700, true));
    SetCanvasHandles(true);
    AddParameters(kHead);
    AddCenterParameters(kCenter, kCenterRows);
    AddParameters(kTail);
    // The four ghost flares: an on switch and, per channel, a category of power, distance and
    // size.
    std::deque<std::string> names; // stable while the table is read
    std::vector<Param> flares;
    auto keep = [&names](std::string s) { return names.emplace_back(std::move(s)).c_str(); };
    for (int d = 0; d < 4; ++d) {
        const std::string digit(1, char('0' + d));
        const char* enabled = keep("GLFlare_Enabled_" + digit);
        flares.push_back(Param{enabled, ParamKind::Bool, "Enable flare", 1, 0, 0, 0, nullptr,
                               keep("GLFlare.Enabled" + digit), 0, "GLFlare_EnableAllFlares"});
        for (int c = 0; c < 3; ++c) {
            const std::string suffix = digit + kChannelLetters[c];
            const char* category = keep("GLFlareSettings_" + suffix);
            flares.push_back(Param{category, ParamKind::Category,
                                   keep(std::string(kChannelNames[c]) + digit), 0, 0, 0, 0, nullptr,
                                   keep(std::string("GLFlare.") + kChannelNames[c]), 0, enabled});
            flares.push_back(Param{keep("GLFlare_Strength_" + suffix), ParamKind::Long,
                                   "flare power", 100, 0, 10000, 1, "%", "GLFlare.ColorStrength", 0,
                                   category});
            flares.push_back(Param{keep("GLFlare_Distance_" + suffix), ParamKind::Long,
                                   "flare distance", 100, -1000, 1000, 1, "%",
                                   "GLFlare.ColorDistance", 0, category});
            flares.push_back(Param{keep("GLFlare_Size_" + suffix), ParamKind::Long, "flare size",
                                   100, 0, 10000, 1, "%", "GLFlare.ColorSize", 0, category});
        }
    }
    AddParameters(flares);
    SetCenterKeys(kCenter);
    if (CBaseParameter* show = FindParameter("GLFlareShowCenter"))
        show->SetChecked(1);
}

void CGLFlareEffect::SetProperty(const std::string& name, PropertyValue& value) {
    if (SetToBoundPoint(name, value))
        SetFirstKey(FindParameter("GLFlare_ParentAlpha"), 0);
    value = std::monostate{};
}

void CGLFlareEffect::DrawAdjustments(CBufferedImage& source) {
    CBufferedImage& own = GetBufferedImage();
    if (!DeviceAvailable()) {
        own.Release();
        return;
    }
    const PreparedPicture& result = Result();
    const int w = result.Width >> 12, h = result.Height >> 12;
    if (w <= 0 || h <= 0) {
        own.Release();
        return;
    }
    const float k = float(w) / float(h);
    const float clock = Fraction(float(qc::pixel::TickCountMs()) * 0.001f);
    float dynamic = 0;
    if (SwitchAt("GLFlare_DynBeams"))
        dynamic = clock;
    else
        dynamic = float(ValueAt("GLFlare_BeamOffset") * kPi) * 0.001f;
    // The light's offset from the middle in units of the height, y up.
    const CenterPosition c =
        GetCenterPosition({double(result.X >> 12), double(result.Y >> 12)}, false);
    const double z = GetZoom();
    const CRectD r = GetRectF();
    double G = 0, F = 0;
    if (c.type == 1) {
        G = c.a / w * z;
        F = -c.b / h * z;
    } else if (c.type == 10) {
        m_LastBound = {c.a, c.b};
        G = c.a / w - 0.5;
        F = 0.5 - c.b / h;
    } else {
        G = (r.right - r.left) * (c.a * 0.01 - 0.5) * z / w;
        F = (r.bottom - r.top) * (0.5 - c.b * 0.01) * z / h;
    }
    if (!std::isfinite(G) || !std::isfinite(F)) {
        own.Release();
        return;
    }
    std::string text = kProgram;
    qc::effects::ShaderPass pass = MakePass(1071, nullptr, &text);
    pass.floats = {{"fResCoeff", k}, {"fDynamic", dynamic}};
    auto& v = pass.vectors;
    v.push_back({"v2Pos", float(k * G), float(F), 0, 2});
    if (SwitchAt("GLFlare_EnableLight")) {
        const float N = float(ValueAt("GLFlare_BeamsDensity") * 0.025);
        const float M = float(ValueAt("GLFlare_BeamsStrength") * 0.00025 + 1);
        const float S = float(ValueAt("GLFlare_LightSize") * 0.008);
        v.push_back({"v3DensityAndStrength", N, 4 * N, M * M - 1});
        v.push_back({"v3Size", 0.125f * S, S, std::min(1.0f, 2 * S)});
    } else {
        v.push_back({"v3DensityAndStrength", 0, 0, 0});
        v.push_back({"v3Size", 0, 0, 0});
    }
    static constexpr float kA[3][3] = {
        {0.008f, 0.0085f, 0.009f}, {0.004f, 0.0045f, 0.005f}, {0.002f, 0.004f, 0.006f}};
    static constexpr float kB[3] = {0.02f, 0.024f, 0.055f};
    static constexpr float kU[3] = {0.003f, 0.00325f, 0.0035f};
    static const char* const kNames[4][3] = {{"v3Red1", "v3Green1", "v3Blue1"},
                                             {"v3Red2", "v3Green2", "v3Blue2"},
                                             {"v3Red3", "v3Green3", "v3Blue3"},
                                             {"v3Red4", "v3Green4", "v3Blue4"}};
    const bool all = SwitchAt("GLFlare_EnableAllFlares") != 0;
    for (int d = 0; d < 4; ++d) {
        const std::string digit(1, char('0' + d));
        const bool on = all && SwitchAt(("GLFlare_Enabled_" + digit).c_str());
        for (int ch = 0; ch < 3; ++ch) {
            const std::string suffix = digit + kChannelLetters[ch];
            if (!on) {
                v.push_back({kNames[d][ch], 0, 0, 0});
                continue;
            }
            const float P = float(ValueAt(("GLFlare_Strength_" + suffix).c_str()));
            const float Q = float(ValueAt(("GLFlare_Distance_" + suffix).c_str()));
            const float Z = float(ValueAt(("GLFlare_Size_" + suffix).c_str()));
            if (d < 3)
                v.push_back(
                    {kNames[d][ch], P * (d == 0 ? 0.01f : 0.0001f), Q * kA[d][ch], Z * kB[d]});
            else
                v.push_back({kNames[d][ch], P * 0.0001f, kU[ch] - 2 * kU[ch] * Q, Z * 0.016f});
        }
    }
    const float V = float((ValueAt("GLFlare_Area") - 100) * 0.5);
    v.push_back({"v3Power", float(ValueAt("GLFlare_FlareInt") * 0.013),
                 float(ValueAt("GLFlare_LightInt") * 0.01), V});
    v.push_back({"v2Res", float(w), float(h), 0, 2});
    float L = float(ValueAt("GLFlare_NoiseLevel"));
    float l = 0;
    if (L > 990) {
        L = 100000;
        l = std::log(100000.0f);
    } else if (L > 0) {
        l = std::log(L);
    }
    const float Wn = (L * l * 0.0002f) * (L * l * 0.0002f);
    v.push_back(
        {"v3Noise", SwitchAt("GLFlare_DynamicNoise") ? clock : 0.0f, V * V * 0.00125f + Wn, Wn});
    const std::uint32_t colour = ColourAt("GLFlare_Color");
    v.push_back({"v3Color", float(colour & 0xFF) * 0.0054945f,
                 float((colour >> 8) & 0xFF) * 0.0054945f,
                 float((colour >> 16) & 0xFF) * 0.0054945f});
    v.push_back({"v3Transparency", float(KernelContext().opacity),
                 SwitchAt("GLFlare_ParentAlpha") ? 0.0f : 1.0f, 0});
    const std::int32_t rc = RunPass(pass, source, own, w, h);
    if (rc != 0) {
        own.Release();
        return;
    }
    own.SetOpaque(source.IsOpaque());
}

bool CGLFlareEffect::IsAnimatedAt(int time) const {
    if (IsVisible()) {
        if (SwitchAt("GLFlare_Polar") == 10) {
            const PreparedPicture& result = const_cast<CGLFlareEffect*>(this)->Result();
            const CenterPosition c =
                GetCenterPosition({double(result.X >> 12), double(result.Y >> 12)}, false);
            if (c.type != 10 || !(CPointD{c.a, c.b} == m_LastBound))
                return true;
        }
        if (SwitchAt("GLFlare_EnableLight") && SwitchAt("GLFlare_DynBeams"))
            return true;
        if (SwitchAt("GLFlare_DynamicNoise"))
            return true;
    }
    return CLightEffect::IsAnimatedAt(time);
}

void CGLFlareEffect::UpdateLightItems() {
    const bool off = !SwitchAt("GLFlare_EnableLight");
    for (const char* key : {"GLFlare_DynBeams", "GLFlare_BeamOffset", "GLFlare_BeamsDensity",
                            "GLFlare_BeamsStrength", "GLFlare_LightSize"})
        SetItemReadOnly(key, off);
}

void CGLFlareEffect::UpdateFlareItems() {
    const bool all = SwitchAt("GLFlare_EnableAllFlares") != 0;
    for (int d = 0; d < 4; ++d) {
        const std::string digit(1, char('0' + d));
        const std::string enabled = "GLFlare_Enabled_" + digit;
        SetItemReadOnly(enabled.c_str(), !all);
        const bool off = !all || !SwitchAt(enabled.c_str());
        for (int c = 0; c < 3; ++c) {
            const std::string suffix = digit + kChannelLetters[c];
            for (const char* prefix :
                 {"GLFlareSettings_", "GLFlare_Strength_", "GLFlare_Distance_", "GLFlare_Size_"})
                SetItemReadOnly((prefix + suffix).c_str(), off);
        }
    }
}

void CGLFlareEffect::FillPropertyGrid(const GridRefreshContext& context) {
    CLightEffect::FillPropertyGrid(context);
    UpdateLightItems();
    UpdateFlareItems();
    UpdateCoordinateItems(false);
}

bool CGLFlareEffect::OnPropertyChanged(CBaseParameter* item) {
    const bool result = CLightEffect::OnPropertyChanged(item);
    if (!item)
        return result;
    if (Is(item, "GLFlareShowCenter"))
        item->SetChecked(item->GetChecked() ? 0 : 1);
    else if (Is(item, "GLFlare_DynBeams"))
        SetItemReadOnly("GLFlare_BeamOffset", SwitchAt("GLFlare_DynBeams") != 0);
    else if (Is(item, "GLFlare_EnableLight"))
        UpdateLightItems();
    else if (Is(item, "GLFlare_EnableAllFlares") ||
             item->GetKeyName().rfind("GLFlare_Enabled_", 0) == 0)
        UpdateFlareItems();
    else if (Is(item, "GLFlare_Polar"))
        UpdateCoordinateItems(true);
    return result;
}
