// The colour adjustments on the GL device (llvmpipe without a GPU) checked against the CPU path
// on one fixture picture, and the fall-back to the CPU when the device fails.
#include "effects/color/ColorAdjustments.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "gl/canvas/GLCanvasTestSupport.h"
#include "gl/device/GLTestSupport.h"
#include "model/objectbase/CubeLutTestResource.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "pixel/image/BufferedImage.h"

using qc::pixel::CBufferedImage;
using namespace qc::objtest;

namespace {

// Several limits below depend on these 1200 pixels, among them the permitted share of outliers.
constexpr int W = 40, H = 30;

// An id of 0 leaves the class id of the base as it is.
class CTestOfClass : public CTestDrawable {
public:
    explicit CTestOfClass(int id) {
        if (id != 0)
            SetClassId(id);
    }
};

// One object with effect parameters, placed in a container. The params pointer comes from the
// object, so use it only while the scene exists.
struct Scene {
    CTestContainer container;
    CTestDrawable* object;
    CBaseEffectsParams* params;
    explicit Scene(int classId) : object(new CTestOfClass(classId)) {
        qc::effects::color::InstallColorAdjustments();
        object->SetObjectId(1);
        object->SetStartAndDuration(0, 100);
        object->SetRect(0, 0, W, H);
        container.AddTop(object);
        params = object->GetBaseEffectsParams();
        PreparedPicture p;
        // The prepared size has 12 fractional bits, hence the shift; it must match the fixture
        // picture.
        p.Width = W << 12;
        p.Height = H << 12;
        object->SetPreparedPicture(p);
    }
};

// Smooth ramps with a textured band and a half-transparent corner.
void FillFixture(CBufferedImage& image) {
    // An ASSERT leaves only this function, not the test that called it, and it needs a function
    // returning void.
    ASSERT_TRUE(image.Create(W, H, 32, false));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            std::uint8_t* p = image.Pixels() + y * image.Stride() + 4 * x;
            // Rows 6 to 11 and 18 to 23 get an offset of 0 to 22, the others none. At x = 1, y = 6
            // it is 583 % 23 = 8, so the first byte is 14. This detail gives sharpen and blur
            // something to change.
            const int noise = ((x * 37 + y * 91) % 23) * ((y / 6) % 2);
            // The clamp is needed: at x = 39 the ramp reaches 234, and an offset of 22 would wrap
            // around to 0.
            p[0] = std::uint8_t(std::min(255, 6 * x + noise));
            p[1] = std::uint8_t(std::min(255, 8 * y + noise));
            p[2] = std::uint8_t(std::min(255, 255 - 5 * x + 2 * y));
            p[3] = x < 8 && y < 8 ? 160 : 255;
        }
}

// Copies row by row without padding, so pictures of different stride can be compared byte by byte.
// It returns a value, which rules out ASSERT; missing bits give a failure and an empty result.
std::vector<std::uint8_t> Bytes(CBufferedImage& image) {
    std::vector<std::uint8_t> out;
    const std::uint8_t* bits = image.GetBits();
    EXPECT_NE(bits, nullptr);
    if (!bits)
        return out;
    for (int y = 0; y < image.Height(); ++y) {
        const std::uint8_t* row = bits + std::ptrdiff_t(y) * image.Stride();
        out.insert(out.end(), row, row + 4 * image.Width());
    }
    return out;
}

struct Rendered {
    std::vector<std::uint8_t> bytes;
    int width = 0, height = 0;
    bool returned = false, onGpu = false;
};

// Builds a new scene and a new fixture for every call, so an in-place run cannot affect the next
// one. Without a separate destination the source is also the output.
Rendered Render(const std::function<void(CBaseEffectsParams&)>& set, bool tryGpu,
                bool separate = false, float mix = 1.f, int classId = 0) {
    Scene scene(classId);
    set(*scene.params);
    CBufferedImage source, destination;
    FillFixture(source);
    Rendered r;
    // This flag goes both ways: it goes in as the wish to try the GPU and comes back telling
    // whether the GPU made the picture.
    r.onGpu = tryGpu;
    CBufferedImage& out = separate ? destination : source;
    r.returned = scene.params->ApplyBaseEffectsSrcDst(scene.object, source, out, mix, &r.onGpu);
    r.bytes = Bytes(out);
    // Read after the call, since a rotation changes the size.
    r.width = out.Width();
    r.height = out.Height();
    return r;
}

struct Difference {
    int largest = 0;    // over all colour and alpha bytes
    double overTwo = 0; // share of pixels with a byte more than 2 levels off
};

// Pictures of different size or without bytes get 256, which no pair of bytes can reach, so every
// upper limit on the difference fails.
Difference Compare(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    Difference d;
    if (a.size() != b.size() || a.empty()) {
        d.largest = 256;
        return d;
    }
    // Counts pixels, not bytes: a pixel with several bytes too far off counts once.
    int far = 0;
    for (std::size_t i = 0; i < a.size(); i += 4) {
        int worst = 0;
        for (std::size_t c = 0; c < 4; ++c)
            worst = std::max(worst, std::abs(int(a[i + c]) - int(b[i + c])));
        d.largest = std::max(d.largest, worst);
        far += worst > 2 ? 1 : 0;
    }
    d.overTwo = double(far) / double(a.size() / 4);
    return d;
}

} // namespace

// Renders each case once per path from the same fixture and compares the bytes. The bound of a
// case is the largest difference of a single byte, and the program number shows which shader
// variant must have run.
TEST(ColorAdjustmentsGpu, EachStepAgreesWithTheCpu) {
    QC_START_GL_DEVICE(device);
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    auto bent = ResourceRef::Attach(static_cast<IResource*>(new CubeLut(BentCube())));
    struct Case {
        const char* name;
        std::function<void(CBaseEffectsParams&)> set;
        int bound; // largest difference of a byte, measured on llvmpipe
        int program = 1023;
    };
    // The returned lambda keeps a reference to the LUT, so the LUT must outlive the list of cases.
    auto lut = [&](int interpolation) {
        return [&bent, interpolation](CBaseEffectsParams& p) {
            p.SetLut(bent);
            p.SetLUTInterop3D(interpolation);
        };
    };
    const std::vector<Case> cases = {
        {"brightness and contrast",
         [](auto& p) {
             p.SetLevel("BrightnessLevel", 30);
             p.SetLevel("ContrastLevel", 40);
         },
         1},
        {"gamma, temperature, tint",
         [](auto& p) {
             p.SetLevel("GammaLevel", -30);
             p.SetLevel("TemperatureLevel", 60);
             p.SetLevel("TintLevel", -4000);
             p.SetLevel("RedLevel", 10);
         },
         1},
        {"YUV levels",
         [](auto& p) {
             p.SetLevel("YLevel", 20);
             p.SetLevel("ULevel", -15);
             p.SetLevel("VLevel", 12);
         },
         1},
        {"hue and saturation",
         [](auto& p) {
             // 40 degrees lies between two steps of 1/256 turn, so this case includes the rounding
             // of the hue on the GPU path.
             p.SetLevel("HueLevel", 40);
             p.SetLevel("SaturationLevel", 140);
         },
         5},
        {"hue curve",
         [](auto& p) {
             // Points of both signs, because the curve table scales positive and negative values
             // differently.
             p.GetHSLCurvePoints() = {{0, 20}, {120, -30}, {240, 10}};
         },
         5},
        {"colour matrix",
         [](auto& p) {
             // Three rows of three weights and an offset, in thousandths; the offsets are 20, -10
             // and 0.
             p.SetColorCoeffs({800, 100, 100, 20, 0, 900, 100, -10, 200, 0, 800, 0});
         },
         1},
        {"sharpen", [](auto& p) { p.SetLevel("SharpenLevel", 40); }, 1},
        {"blur", [](auto& p) { p.SetLevel("BlurLevel", 3); }, 1},
        {"vertical flip", [](auto& p) { p.SetFlips(false, true); }, 0},
        {"both flips after a blur",
         [](auto& p) {
             p.SetFlips(true, true);
             p.SetLevel("BlurLevel", 2);
         },
         1},
        {"3D LUT nearest", lut(0), 1},
        {"3D LUT trilinear", lut(1), 1},
        {"3D LUT tetrahedral", lut(2), 1},
        {"lift/gamma/gain",
         [](auto& p) {
             auto& l = p.GetLiftGammaGain();
             l.SetValue(CLiftGammaGainBase::kLiftRed, 0.25);
             // The values run red, green, blue for lift, then gamma, then gain, so 4 is one group
             // of three plus one.
             l.SetValue(CLiftGammaGainBase::kLiftRed + 4, -0.2); // green gamma
             l.SetValue(CLiftGammaGainBase::kMasterGain, 0.1);
         },
         1, 1098},
        {"lift/gamma/gain in a soft hue range",
         [](auto& p) {
             auto& l = p.GetLiftGammaGain();
             l.SetValue(CLiftGammaGainBase::kLiftRed + 8, 0.3); // blue gain
             l.SetValue(CLiftGammaGainBase::kHueLow, 0.5);
             l.SetValue(CLiftGammaGainBase::kHueHigh, 0.75);
             l.SetValue(CLiftGammaGainBase::kSoftnessFirst, 0.05);
             l.SetValue(CLiftGammaGainBase::kSoftnessFirst + 1, 0.05);
             l.SetValue(CLiftGammaGainBase::kSoftTest, 1);
             // Without this the range would be ignored and program 1098 would run instead of 1099.
             l.SetQualifierEnabled(true);
         },
         1, 1099},
        {"lift/gamma/gain preview of a lightness range",
         [](auto& p) {
             auto& l = p.GetLiftGammaGain();
             // No lift, gamma or gain is set here, so the change in the picture has to come from
             // the preview.
             l.SetValue(CLiftGammaGainBase::kLightnessHigh, 0.45);
             l.SetQualifierEnabled(true);
             p.SetMaskPreview(true);
         },
         1, 1099},
    };
    CBufferedImage fixture;
    FillFixture(fixture);
    // The untouched picture, needed to show that a case has any effect.
    const auto original = Bytes(fixture);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rendered cpu = Render(c.set, false);
        const Rendered gpu = Render(c.set, true);
        ASSERT_TRUE(cpu.returned);
        ASSERT_TRUE(gpu.returned);
        EXPECT_TRUE(gpu.onGpu);
        EXPECT_FALSE(cpu.onGpu);
        // Matching pixels alone would not reveal that the wrong shader variant was chosen.
        EXPECT_EQ(device->TestHooks().lastProgramId.load(), c.program);
        const Difference d = Compare(cpu.bytes, gpu.bytes);
        // If a setting did nothing on either path, the two pictures would agree and the comparison
        // would prove nothing.
        EXPECT_GT(Compare(original, cpu.bytes).largest, 8) << "the case changes the picture";
        EXPECT_LE(d.largest, c.bound);
        // Hue and saturation: one pixel of the 1200 lands a hue step apart.
        EXPECT_LE(d.overTwo, 0.001);
    }
}

TEST(ColorAdjustmentsGpu, RotationTurnsTheSameWayAsTheCpu) {
    QC_START_GL_DEVICE(device);
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    // Hundredths of a degree. The half turn looks the same in both directions; the other three
    // angles show a wrong sign.
    for (int angle : {3000, 9000, -4500, 18000}) {
        SCOPED_TRACE(angle);
        // Class 1 takes no colour steps, only the rotation.
        const int classId = angle == 9000 ? 1 : 0;
        auto set = [angle, classId](CBaseEffectsParams& p) {
            p.SetRotateAngle100(angle);
            if (classId == 1)
                p.SetLevel("ContrastLevel", -101);
        };
        const Rendered cpu = Render(set, false, false, 1.f, classId);
        const Rendered gpu = Render(set, true, false, 1.f, classId);
        EXPECT_TRUE(gpu.onGpu);
        // Both sizes must agree before the loop uses one index for the two byte arrays.
        ASSERT_EQ(cpu.width, gpu.width);
        ASSERT_EQ(cpu.height, gpu.height);
        // The edges fade differently; the opaque inside agrees (measured: mean below 1.2, largest
        // 5 levels).
        double sum = 0;
        int count = 0, largest = 0;
        for (std::size_t i = 0; i < cpu.bytes.size(); i += 4) {
            // Pixels not opaque in both pictures are left out, which drops the blended edges and
            // also the fixture's half-transparent corner.
            if (cpu.bytes[i + 3] != 255 || gpu.bytes[i + 3] != 255)
                continue;
            for (std::size_t k = 0; k < 3; ++k) {
                const int d = std::abs(int(cpu.bytes[i + k]) - int(gpu.bytes[i + k]));
                sum += d;
                largest = std::max(largest, d);
            }
            ++count;
        }
        // The fixture has 1200 - 64 = 1136 opaque pixels. Asking for more than 900 keeps the mean
        // from resting on a few of them.
        EXPECT_GT(count, W * H * 3 / 4);
        // The sum covers three colour bytes per counted pixel, hence the factor.
        EXPECT_LE(sum / (3 * count), 1.5);
        EXPECT_LE(largest, 6);
    }
}

// Each setting is rendered three times: on the CPU, with a failing upload, and on the GPU once
// more to show that the device recovers.
TEST(ColorAdjustmentsGpu, FailedJobGivesTheCpuPicture) {
    QC_START_GL_DEVICE(device);
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    qc::test::LogCapture log;
    // Two entries that turn 0 into 1 and 1 into 0. Applied twice they cancel out, so a retry that
    // starts from the already converted picture would be plainly visible.
    auto inverse =
        ResourceRef::Attach(static_cast<IResource*>(new CubeLut("LUT_1D_SIZE 2\n1 1 1\n0 0 0\n")));
    const std::vector<std::function<void(CBaseEffectsParams&)>> settings = {
        [](CBaseEffectsParams& p) { p.SetLevel("BrightnessLevel", 30); },
        // The 1D LUT runs on the CPU before the job: the retry must not apply it twice.
        [&inverse](CBaseEffectsParams& p) {
            p.SetLut(inverse);
            p.SetLevel("BrightnessLevel", 30);
        },
    };
    for (const auto& set : settings) {
        const Rendered cpu = Render(set, false);
        // The upload of the job's input fails.
        device->TestHooks().failedUploadMaps = 1;
        // Set after the CPU picture and used up by this render: the third one runs on the GPU
        // without a reset.
        const Rendered failed = Render(set, true);
        EXPECT_TRUE(failed.returned);
        EXPECT_FALSE(failed.onGpu);
        // Exact equality, with no tolerance, because the fall-back runs the same CPU code on an
        // unchanged source.
        EXPECT_EQ(failed.bytes, cpu.bytes);
        EXPECT_TRUE(log.Contains("Base object effect opengl version fail: 16"));
        // Without the failure the GPU does it.
        const Rendered gpu = Render(set, true);
        EXPECT_TRUE(gpu.onGpu);
        EXPECT_LE(Compare(cpu.bytes, gpu.bytes).largest, 1);
    }
}

// A separate destination takes the operation that copies the last pass, so the result of sharpen,
// blur and flip has to arrive there and not just the colour pass.
TEST(ColorAdjustmentsGpu, SeparateDestinationGetsTheFilterPassesToo) {
    QC_START_GL_DEVICE(device);
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    auto set = [](CBaseEffectsParams& p) {
        p.SetLevel("ContrastLevel", 20);
        p.SetLevel("SharpenLevel", 30);
        p.SetLevel("BlurLevel", 2);
        p.SetFlips(true, false);
    };
    const Rendered cpu = Render(set, false, true);
    const Rendered gpu = Render(set, true, true);
    EXPECT_TRUE(gpu.onGpu);
    // The destination starts without a size; its width comes from the prepared picture of the
    // object.
    ASSERT_EQ(gpu.width, W);
    // Four steps in a row round four times (measured: 2).
    EXPECT_LE(Compare(cpu.bytes, gpu.bytes).largest, 2);
}

TEST(ColorAdjustmentsGpu, MixWeighsTheColourWorkAgainstThePicture) {
    QC_START_GL_DEVICE(device);
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    // A strong change, so that a wrong weight stands out from the tolerance of one level.
    auto set = [](CBaseEffectsParams& p) { p.SetLevel("BrightnessLevel", 120); };
    CBufferedImage fixture;
    FillFixture(fixture);
    const auto original = Bytes(fixture);
    const Rendered full = Render(set, true, true);
    // At a mix of 0.5 every byte should lie midway: an original of 100 and a full result of 180
    // give 140. Alpha is checked in the same way.
    const Rendered half = Render(set, true, true, 0.5f);
    ASSERT_TRUE(half.onGpu);
    ASSERT_EQ(half.bytes.size(), original.size());
    // The tolerance of 1 covers the rounding of the half picture and that already present in the
    // full one.
    for (std::size_t i = 0; i < original.size(); ++i)
        ASSERT_NEAR(half.bytes[i], (original[i] + full.bytes[i]) / 2.0, 1) << i;
}
