// qcscene commands that render scenes.
//   render --fixture f2|f3 --time T --threads N [--gl] --out FILE
//       builds the fixture scene, renders the frame at time T with N preparing threads (0: the
//       calling thread alone, -1: every thread) and writes its B, G, R, A rows top row first.
//       Fixture f2 (320 x 180, objects of the test registry): a group whose children are composed
//       into it, a duplicate of an object of the same frame, two objects on one layer overlapping
//       by mix-out and mix-in, objects at fractional positions and in several blend modes.
//       Fixture f3 (320 x 180): objects whose pictures take base adjustments, one group of steps
//       each (levels and tone curves, YUV, hue and saturation, hue curve and colour matrix,
//       sharpen, blur and flips, rotation, a 3D LUT, lift/gamma/gain with and without a range).
//       With --gl the objects ask for OpenGL and the frame is drawn in video memory on a GL
//       device; exit code 3 when no GL device starts here.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Commands.h"
#include "GLDevice.h"
#include "StripeWorkers.h"
#include "ToolFiles.h"
#include "gl/canvas/GLCanvas.h"
#include "model/container/ObjectsContainer.h"
#include "model/objectbase/CubeLutTestResource.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/params/ParameterComplexLong.h"

namespace {

using Args = std::vector<std::string>;
using namespace qc::objtest;

constexpr int kWidth = 320, kHeight = 180;

CTestSolidDrawable* AddSolid(CObjectsContainer& c, double l, double t, double r, double b,
                             std::uint32_t colour, int start, int duration, int mode,
                             std::uint64_t kind = 0) {
    auto* o = new CTestSolidDrawable(kind);
    o->SetRect(l, t, r, b);
    o->Colour = colour;
    o->Pattern = true;
    o->SetStartAndDuration(start, duration);
    o->SetOwnBlending({mode, 4, 0, 1, 0, 1000});
    c.Add(o);
    o->Release();
    return o;
}

void AddChild(CObjectsContainer& c, CBaseObject* parent, double l, double t, double r, double b,
              std::uint32_t colour) {
    auto* o = new CTestSolidDrawable(kObjFilterOnParent);
    o->SetRect(l, t, r, b);
    o->Colour = colour;
    o->Pattern = true;
    o->SetStartAndDuration(0, 100);
    o->SetOwnBlending({100, 0, 0, 1, 0, 1000});
    c.AttachChild(parent, o, -1);
    o->Release();
}

void BuildF2(CObjectsContainer& c) {
    CTestSolidDrawable* group =
        AddSolid(c, 10, 10, 150, 110, 0xFF203040, 0, 100, 100, kObjHoldsChildren);
    AddChild(c, group, 20, 20, 90, 70, 0xFFC08040);
    AddChild(c, group, 60.5, 40.25, 140, 100, 0x90F0F0F0);
    CTestSolidDrawable* source = AddSolid(c, 120.25, 30.5, 220, 120, 0xC04080FF, 0, 100, 14);
    auto* duplicate = new CTestDuplicate();
    duplicate->SetRect(200, 100, 300, 170);
    duplicate->SetStartAndDuration(0, 100);
    duplicate->SetOwnBlending({100, 0, 0, 1, 0, 700});
    duplicate->SourceId = source->GetObjectId();
    c.Add(duplicate);
    duplicate->Release();
    // Outgoing and incoming on one layer: the outgoing one fades out and is drawn on top.
    CTestSolidDrawable* outgoing = AddSolid(c, 180, 5, 310, 90, 0xFFE01010, 0, 40, 100);
    CTestSolidDrawable* incoming = AddSolid(c, 185.5, 8, 315, 95, 0xFF1010E0, 25, 60, 100);
    outgoing->SetMix(std::nullopt, 15);
    incoming->SetMix(15, std::nullopt);
    if (CLayerObject* layer = c.GetLayerOfObject(outgoing))
        layer->GetObjectIds().push_back(incoming->GetObjectId());
    AddSolid(c, 5.125, 90.75, 140, 175, 0xA0FF2080, 0, 100, 0);
    AddSolid(c, 40, 60.5, 260, 150, 0xFF80FF80, 0, 100, 101);
    AddSolid(c, 90.0625, 5.5, 170.5, 60, 0xB0FFFF00, 0, 100, 100);
}

// A tone curve from `first` at level 0 to `last` at level 255.
std::unique_ptr<CBaseParameter> Curve(int slot, int first, int last) {
    auto curve = CBaseCurve::CreateCurveParameter(slot, 0);
    SetStartEndValuesRaw(curve.get(), first, last);
    curve->RecalcCurves();
    return curve;
}

void AddAdjusted(CObjectsContainer& c, double l, double t, double r, double b, std::uint32_t colour,
                 int processingMode, const std::function<void(CBaseEffectsParams&)>& set) {
    auto* o = new CTestSolidDrawable();
    o->SetRect(l, t, r, b);
    o->Colour = colour;
    o->Pattern = true;
    o->ApplyAdjustments = true;
    o->OwnProcessingMode = processingMode;
    o->SetStartAndDuration(0, 100);
    o->SetOwnBlending({100, 0, 0, 1, 0, 1000});
    set(*o->GetBaseEffectsParams());
    c.Add(o);
    o->Release();
}

void BuildF3(CObjectsContainer& c, int mode) {
    using L = CLiftGammaGainBase;
    AddAdjusted(c, 4, 4, 76, 56, 0xFF4080C0, mode, [](CBaseEffectsParams& p) {
        p.SetLevel("BrightnessLevel", 30);
        p.SetLevel("ContrastLevel", 40);
        p.SetLevel("GammaLevel", -30);
        p.SetLevel("TemperatureLevel", 60);
        p.SetLevel("TintLevel", -4000);
        p.SetLevel("RedLevel", 10);
        p.GetRGBCurves().SetCurve(0, Curve(0, 20, 230));
        p.GetRGBCurves().SetCurve(1, Curve(1, 0, 200));
    });
    AddAdjusted(c, 84, 4, 156, 56, 0xFF30A050, mode, [](CBaseEffectsParams& p) {
        p.SetLevel("YLevel", 20);
        p.SetLevel("ULevel", -15);
        p.SetLevel("VLevel", 12);
        p.GetYUVCurves().SetCurve(0, Curve(0, 10, 240));
        p.SetLevel("HueLevel", 40);
        p.SetLevel("SaturationLevel", 140);
    });
    AddAdjusted(c, 164, 4, 236, 56, 0xFFC03060, mode, [](CBaseEffectsParams& p) {
        p.GetHSLCurvePoints() = {{0, 20}, {120, -30}, {240, 10}};
        p.SetColorCoeffs({800, 100, 100, 20, 0, 900, 100, -10, 200, 0, 800, 0});
    });
    AddAdjusted(c, 244, 4, 316, 56, 0xFF8060F0, mode,
                [](CBaseEffectsParams& p) { p.SetLevel("SharpenLevel", 40); });
    AddAdjusted(c, 4, 64, 76, 116, 0xFF20C0C0, mode, [](CBaseEffectsParams& p) {
        p.SetLevel("BlurLevel", 3);
        p.SetFlips(true, true);
    });
    AddAdjusted(c, 84, 64, 156, 116, 0xFFE0A020, mode,
                [](CBaseEffectsParams& p) { p.SetFlips(true, false); });
    AddAdjusted(c, 172, 70, 228, 110, 0xFF6040A0, mode, [](CBaseEffectsParams& p) {
        p.SetRotateAngle100(3000);
        p.SetLevel("BrightnessLevel", 10);
    });
    AddAdjusted(c, 244, 64, 316, 116, 0xFF50B070, mode, [](CBaseEffectsParams& p) {
        static const ResourceRef lut =
            ResourceRef::Attach(static_cast<IResource*>(new qc::objtest::CubeLut(BentCube())));
        p.SetLut(lut);
        p.SetLUTInterop3D(2);
    });
    AddAdjusted(c, 4, 124, 104, 176, 0xFF9070B0, mode, [](CBaseEffectsParams& p) {
        auto& g = p.GetLiftGammaGain();
        g.SetValue(L::kLiftRed, 0.25);
        g.SetValue(L::kLiftRed + 4, -0.2); // green gamma
        g.SetValue(L::kMasterGain, 0.1);
    });
    AddAdjusted(c, 112, 124, 212, 176, 0xFF3070E0, mode, [](CBaseEffectsParams& p) {
        auto& g = p.GetLiftGammaGain();
        g.SetValue(L::kLiftRed + 8, 0.3); // blue gain
        g.SetValue(L::kHueLow, 0.5);
        g.SetValue(L::kHueHigh, 0.75);
        g.SetValue(L::kSoftnessFirst, 0.05);
        g.SetValue(L::kSoftnessFirst + 1, 0.05);
        g.SetValue(L::kSoftTest, 1);
        g.SetQualifierEnabled(true);
    });
    AddAdjusted(c, 220, 124, 316, 176, 0xFFA0A0A0, mode, [](CBaseEffectsParams& p) {
        p.SetLevel("SaturationLevel", 60);
        p.SetLevel("HueLevel", -90);
    });
}

int Render(const Args& args) {
    if (std::find(args.begin(), args.end(), "--project") != args.end())
        return qcscene::RenderProject(args);
    std::string fixture, out;
    int time = 0, threads = 0;
    bool gl = false;
    std::size_t values = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--gl") {
            gl = true;
            continue;
        }
        if (i + 1 >= args.size()) {
            values = 1;
            break;
        }
        ++i;
        if (args[i - 1] == "--fixture")
            fixture = args[i];
        else if (args[i - 1] == "--time")
            time = std::stoi(args[i]);
        else if (args[i - 1] == "--threads")
            threads = std::stoi(args[i]);
        else if (args[i - 1] == "--out")
            out = args[i];
        else {
            std::fprintf(stderr, "qcscene: render: bad argument \"%s\"\n", args[i - 1].c_str());
            return 2;
        }
    }
    if ((fixture != "f2" && fixture != "f3") || out.empty() || values) {
        std::fprintf(stderr,
                     "qcscene: render --fixture f2|f3 --time T --threads N [--gl] --out FILE\n");
        return 2;
    }
    std::unique_ptr<qcscene::GLDevice> device;
    if (gl) {
        device = std::make_unique<qcscene::GLDevice>();
        if (!device->Ok()) {
            std::fprintf(stderr, "qcscene: render: no GL device starts here\n");
            return 3;
        }
    }
    const qctools::ScopedStripeWorkers stripes;
    RegisterTestObjectClasses();
    CObjectFactory::Instance().RegisterAny(1401, [] { return new CTestFadeOut(); });
    CTestScene scene;
    CObjectsContainer container(&scene);
    container.Initialize(nullptr, true);
    if (fixture == "f2")
        BuildF2(container);
    else
        BuildF3(container, gl ? 2 : 0);
    container.SetCurrentTime(time, false);
    CBufferedImage frame;
    if (!frame.Create(kWidth, kHeight, 32, true)) {
        std::fprintf(stderr, "qcscene: render: no memory for the frame\n");
        return 1;
    }
    // On the GL path the frame lives in video memory, as the player's frame does, and is brought
    // back once drawn.
    if (device && qc::opengl::UploadToGLImage(device->Device(), frame, true) != 0) {
        std::fprintf(stderr, "qcscene: render: the frame cannot go to video memory\n");
        return 1;
    }
    container.PrepareObjects(&frame, 1.0, threads, true, false, false, true, true);
    if (!frame.GetBits()) {
        std::fprintf(stderr, "qcscene: render: the frame cannot be read back\n");
        return 1;
    }
    std::string rows;
    for (int y = 0; y < kHeight; ++y)
        rows.append(
            reinterpret_cast<const char*>(frame.Pixels() + std::int64_t(y) * frame.Stride()),
            std::size_t(kWidth) * 4);
    if (!qctools::WriteToolOutput("qcscene: render", out, rows))
        return 1;
    std::printf("%dx%d BGRA, %d preparing threads available\n", kWidth, kHeight,
                container.GetPreparingThreadCount());
    return 0;
}

} // namespace

QCSCENE_COMMAND("render",
                "--fixture f2|f3 --time T --threads N [--gl] --out FILE | --project P.vproj "
                "--frame F [--picture ID] [--threads N] --out OUT.png|OUT.bgra",
                Render);
