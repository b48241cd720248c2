#include "effects/nature/ParticlesEffect.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

#include "effects/nature/ParticlesTestSupport.h"
#include "gl/canvas/GLCanvasTestSupport.h"
#include "gl/device/GLTestSupport.h"
#include "model/library/ImageFileChoice.h"
#include "model/library/LibraryStorage.h"
#include "model/library/ResourceImage.h"
#include "model/params/GridItem.h"
#include "objects/text/TextGridTestRows.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

using namespace qc::particlestest;

namespace {

std::vector<std::size_t> Sizes(const CParticlesEffect& e) {
    std::vector<std::size_t> out;
    for (const auto& layer : e.LayersCopy())
        out.push_back(layer.size());
    return out;
}

// Saves the effect into a file and loads it into a new effect (both outside any container).
CParticlesEffect* Reload(CParticlesEffect& effect, const std::string& name) {
    const std::string path = (qc::test::TestRoot() / name).string();
    {
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        EXPECT_TRUE(effect.Save(root, nullptr));
        EXPECT_TRUE(root.Commit());
    }
    auto* loaded = new CParticlesEffect();
    CStorageReader root = CStorageReader::OpenFileStorage(path, false);
    EXPECT_TRUE(loaded->Load(root, nullptr));
    return loaded;
}

int CountChanged(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    int n = 0;
    for (std::size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
        n += std::memcmp(&a[i], &b[i], 3) != 0;
    return n;
}

} // namespace

TEST(ParticlesEffect, LayerCountsFollowMaxFlakesAndLayers) {
    CParticlesEffect e;
    EXPECT_EQ(Sizes(e), (std::vector<std::size_t>{256, 128, 16}));
    struct Case {
        int n, layers;
        std::vector<std::size_t> sizes;
    } cases[] = {{7, 3, {14, 7, 0}},
                 {0, 3, {0, 0, 0}},
                 {500, 1, {500, 7, 0}},
                 {5000, 3, {2000, 1000, 125}},
                 {-4, 3, {0, 0, 0}}};
    for (const Case& c : cases) {
        CParticlesEffect x;
        x.ResizeParticles(7, 3);
        x.ResizeParticles(c.n, c.layers);
        EXPECT_EQ(Sizes(x), c.sizes) << c.n << "/" << c.layers;
    }
}

// The seeds are MT19937 outputs mapped onto 1024..2^32-1, per layer from RandValue + layer.
TEST(ParticlesEffect, SeedsComeFromRandValueAndSurviveReload) {
    CParticlesEffect e;
    e.SetRandValue(0xFFFFFFFFu);
    const auto layers = e.LayersCopy();
    for (std::uint32_t j = 0; j < 3; ++j) {
        std::mt19937 engine(0xFFFFFFFFu + j);
        for (const TParticle& p : layers[j]) {
            std::uint64_t m = 0;
            do
                m = std::uint64_t(engine()) * 4294966272ull;
            while (std::uint32_t(m) < 1024);
            ASSERT_EQ(p.seed, std::uint32_t(1024 + (m >> 32)));
            ASSERT_GE(p.seed, 1024u);
        }
    }
    std::unique_ptr<CParticlesEffect, void (*)(CParticlesEffect*)> loaded(
        Reload(e, "seeds.stg"), [](CParticlesEffect* p) { p->Release(); });
    EXPECT_EQ(loaded->GetRandValue(), 0xFFFFFFFFu);
    const auto again = loaded->LayersCopy();
    for (int j = 0; j < 3; ++j) {
        ASSERT_EQ(again[j].size(), layers[j].size());
        for (std::size_t i = 0; i < again[j].size(); ++i)
            EXPECT_EQ(again[j][i].seed, layers[j][i].seed);
    }
}

// The nine axis keys end with a space; values stored under them come back.
TEST(ParticlesEffect, AxisKeysWithTheTrailingSpaceLoad) {
    CParticlesEffect e;
    for (int layer = 1; layer <= 3; ++layer)
        for (char axis : {'X', 'Y', 'Z'}) {
            const std::string key =
                "EnableRotationAxis" + std::to_string(layer) + std::string(1, axis) + " ";
            ASSERT_NE(e.FindParameter(key.c_str()), nullptr) << key;
        }
    SetValue(e, "EnableRotationAxis2Y ", 0);
    SetValue(e, "MaxFlakes", 40);
    CParticlesEffect* loaded = Reload(e, "axes.stg");
    EXPECT_EQ(loaded->SwitchAt(loaded->FindParameter("EnableRotationAxis2Y ")), 0);
    EXPECT_EQ(loaded->SwitchAt(loaded->FindParameter("EnableRotationAxis2X ")), 1);
    // The layers are sized from the loaded values.
    EXPECT_EQ(Sizes(*loaded), (std::vector<std::size_t>{80, 40, 5}));
    loaded->Release();
}

TEST(ParticlesEffect, PastedCopyKeepsSeedCountsAndMotion) {
    ParticlesRun run;
    SetValue(*run.effect, "MaxLayers", 0);
    SetValue(*run.effect, "MaxFlakes", 500);
    SetValue(*run.effect, "WindStrength", 200);
    run.effect->ResizeParticles(500, 1);
    const auto first = run.At(30);
    auto* copy = static_cast<CParticlesEffect*>(run.effect->Clone(0));
    EXPECT_EQ(copy->GetRandValue(), 1234u);
    EXPECT_EQ(copy->LayersCopy()[0].size(), 500u);
    // The copy drawn in the same place draws the same frame.
    ParticlesRun other;
    other.effect->Copy(copy, 0);
    other.effect->SetVisibilityState(1);
    EXPECT_EQ(other.effect->GetRandValue(), 1234u);
    EXPECT_EQ(Sizes(*other.effect)[0], 500u);
    EXPECT_EQ(other.effect->SwitchAt(other.effect->FindParameter("WindStrength")), 200);
    EXPECT_EQ(other.At(30), first);
    copy->Release();
}

TEST(ParticlesEffect, AnyFrameOrderDrawsTheSameFrames) {
    ParticlesRun run;
    SetValue(*run.effect, "WindStrength", 300);
    const auto a = run.At(100);
    const auto b = run.At(10);
    const auto c = run.At(100);
    EXPECT_EQ(a, c);
    EXPECT_NE(a, b);
}

TEST(ParticlesEffect, StartBlankBeginsEmptyAndFillsWithinTwoPeriods) {
    ParticlesRun run;
    SetValue(*run.effect, "WindStrength", 1000);
    const std::vector<std::uint8_t> plain = Rows(run.picture);
    EXPECT_EQ(CountChanged(run.At(0), plain), 0);
    // The far layer's period is 1.5 x crossing time / 0.5: 0.49 s here, 12 frames at 25 fps.
    const float period = 1.5f * run.effect->Lifetime() / 0.5f;
    EXPECT_GT(period, 0);
    const int frames = int(std::ceil(2 * period / 40)) + 1;
    EXPECT_GT(CountChanged(run.At(frames), plain), 0);
    // Off: particles are in mid-flight at once.
    SetValue(*run.effect, "StartBlank", 0);
    EXPECT_GT(CountChanged(run.At(0), plain), 0);
}

// Placement: the wind angle chooses the start edges and directions; the split between the two
// edges follows |cos| and |sin|.
TEST(ParticlesEffect, WindAngleChoosesStartEdgesAndDirection) {
    struct Case {
        int angle;
        float x0, y0; // the first particle's start (the vertical edge's, or the horizontal's)
        int signVx, signVy;
    } cases[] = {{0, 1, -1, -1, 0}, {-90, 1, 1, 0, -1}, {90, -1, -1, 0, 1}, {45, 1, -1, -1, 1}};
    // (The travel angle is a float: sin(float(pi)) is a little below 0 and cos(float(pi / 2))
    // too, so the start corner sits on the sides those signs choose.)
    for (const Case& c : cases) {
        CParticlesEffect e;
        e.ResizeParticles(100, 1);
        SetValue(e, "MaxLayers", 0);
        SetValue(e, "WindAngle", c.angle);
        e.AdvanceParticles(400, 400, 0, nullptr);
        const auto layer = e.LayersCopy()[0];
        ASSERT_EQ(layer.size(), 100u);
        int vertical = 0;
        for (const TParticle& p : layer) {
            vertical += std::fabs(std::fabs(p.x0) - 1) < 1e-6f && std::fabs(p.y0) < 1;
            auto sign = [](float v) { return std::fabs(v) < 1e-9f ? 0 : v < 0 ? -1 : 1; };
            EXPECT_EQ(sign(p.baseVx), c.signVx) << c.angle;
            EXPECT_EQ(sign(p.baseVy), c.signVy) << c.angle;
        }
        if (c.angle == 45) {
            // Half of the particles on each edge: right (x0 = +1) and bottom (y0 = -1).
            EXPECT_NEAR(vertical, 50, 2); // the two corners count on neither
            for (const TParticle& p : layer)
                EXPECT_TRUE(p.x0 == 1.0f || p.y0 == -1.0f);
        }
        EXPECT_FLOAT_EQ(layer[0].x0, c.x0) << c.angle;
        EXPECT_FLOAT_EQ(layer[0].y0, c.y0) << c.angle;
    }
}

TEST(ParticlesEffect, SmallLayersUseStepTwoAndEmptyLayersStayEmpty) {
    CParticlesEffect e;
    SetValue(e, "MaxLayers", 0);
    e.ResizeParticles(2, 1);
    e.AdvanceParticles(400, 300, 0, nullptr);
    auto layer = e.LayersCopy()[0];
    // Wind 0 starts at the lower right corner (sin(float(pi)) < 0) and steps up by 2.
    EXPECT_FLOAT_EQ(layer[0].y0, -1.0f);
    EXPECT_FLOAT_EQ(layer[1].y0, 1.0f);
    e.ResizeParticles(1, 1);
    e.AdvanceParticles(400, 300, 0, nullptr);
    EXPECT_FLOAT_EQ(e.LayersCopy()[0][0].y0, -1.0f);
    // "MaxFlakes" 0 draws nothing.
    ParticlesRun run;
    SetValue(*run.effect, "MaxFlakes", 0);
    SetValue(*run.effect, "StartBlank", 0);
    run.effect->ResizeParticles(0, 3);
    EXPECT_EQ(CountChanged(run.At(5), Rows(run.picture)), 0);
}

TEST(ParticlesEffect, SmallDiagonalChangesKeepThePlacement) {
    CParticlesEffect e;
    e.AdvanceParticles(1000, 1000, 0, nullptr);
    const float placed = e.LastDiagonal();
    EXPECT_NEAR(placed, 14.142f, 0.01f);
    e.AdvanceParticles(1000, 1007, 0, nullptr); // about 4.9 px longer
    EXPECT_FLOAT_EQ(e.LastDiagonal(), placed);
    e.AdvanceParticles(1000, 1020, 0, nullptr); // about 14 px
    EXPECT_NE(e.LastDiagonal(), placed);
}

TEST(ParticlesEffect, SpritesComeFromThePictureOrTheBuiltInOne) {
    // Without a picture: the built-in one, one sprite whatever the amount.
    ParticlesRun run;
    SetValue(*run.effect, "ImageAmount", 5);
    EXPECT_EQ(run.effect->BuildSprites(5), 1);
    EXPECT_EQ(run.effect->SpriteSourceId(), 0);
    // A 640-pixel picture in five tiles: five sprites, each sharp half scaled into 126 x 126
    // inside a transparent one-pixel border.
    std::shared_ptr<CResourceLibrary> none;
    auto* image = new CResourceImage(none);
    image->m_nObjectID = 7;
    Flat(image->GetImage(), 640, 128, 0xFF00FF00u);
    ASSERT_TRUE(run.effect->SetResource(0, ResourceRef(image)));
    image->Release();
    SetValue(*run.effect, "Image", 7);
    EXPECT_EQ(run.effect->BuildSprites(5), 5);
    EXPECT_EQ(run.effect->SpriteSourceId(), 7);
    auto sprites = run.effect->Sprites();
    ASSERT_EQ(sprites->images.size(), 5u);
    CBufferedImage& s = *sprites->images[0];
    EXPECT_EQ(s.Width(), 256);
    EXPECT_EQ(s.Height(), 128);
    auto alpha = [&s](int x, int y) {
        return s.Pixels()[std::int64_t(y) * s.Stride() + x * 4 + 3];
    };
    EXPECT_EQ(alpha(128, 64), 0);
    EXPECT_EQ(alpha(255, 64), 0);
    EXPECT_EQ(alpha(192, 0), 0);
    EXPECT_EQ(alpha(129, 1), 255);
    EXPECT_EQ(alpha(254, 126), 255);
    // The blurred half of the default blur (15): the sharp half shrunk by 15, then boxed.
    EXPECT_EQ(run.effect->AppliedBlur(), 15);
    EXPECT_GT(alpha(64, 64), 0);
    EXPECT_LT(alpha(8, 64), alpha(136, 64)); // the blurred edge is softer than the sharp one
    // A picture narrower than the amount: one-pixel tiles.
    auto* narrow = new CResourceImage(none);
    narrow->m_nObjectID = 8;
    Flat(narrow->GetImage(), 3, 10);
    run.effect->SetResource(0, ResourceRef(narrow));
    narrow->Release();
    SetValue(*run.effect, "Image", 8);
    EXPECT_EQ(run.effect->BuildSprites(5), 3);
    // A resource of another kind is refused and clears the picture.
    EXPECT_TRUE(run.effect->SetResource(0, {}));
    EXPECT_EQ(run.effect->GetResource(0), nullptr);
}

TEST(ParticlesEffect, DrawnSizesRoundTheScaledCell) {
    EXPECT_EQ(CParticlesEffect::DrawnSize(128, 0.2f), 26); // trunc(25.6 + 0.5)
    EXPECT_EQ(CParticlesEffect::DrawnSize(128, 1.0f), 128);
    EXPECT_EQ(CParticlesEffect::DrawnSize(128, 0.001f), 0);
    EXPECT_EQ(CParticlesEffect::DrawnSize(128, 1e30f), 16384); // held before allocating
    EXPECT_EQ(CParticlesEffect::DrawnSize(128, std::nanf("")), 0);
}

// A template file that no longer opens resets the choice when the effect is loaded.
TEST(ParticlesEffect, MissingTemplateFileResetsTheChoiceOnLoad) {
    CParticlesEffect e;
    e.FindParameter("TemplateFile")->SetKeyValue(0, std::int32_t(0));
    CParticlesEffect* loaded = Reload(e, "template.stg");
    std::int32_t value = 0;
    loaded->FindParameter("TemplateFile")->GetKeyValue(0, &value);
    EXPECT_EQ(value, -1);
    loaded->Release();
}

TEST(ParticlesEffect, SmallestBlurShrinksBySizeThreeBeforeTheBox) {
    ParticlesRun run;
    SetValue(*run.effect, "BlurSize", 3);
    ASSERT_EQ(run.effect->BuildSprites(1), 1);
    EXPECT_EQ(run.effect->AppliedBlur(), 3);
    // A key-framed blur size change reblurs at the next frame.
    SetValue(*run.effect, "BlurSize", 9);
    (void)run.At(3);
    EXPECT_EQ(run.effect->AppliedBlur(), 9);
}

TEST(ParticlesEffect, OpacityZeroKeepsColoursButCoversAlpha) {
    ParticlesRun run;
    Flat(run.picture, 160, 90, 0x80406080u);
    SetValue(*run.effect, "StartBlank", 0);
    SetValue(*run.effect, "RandomMotion", 1);
    run.effect->KernelContext();
    qc::effects::SetStartEndValues(run.effect->StrengthParameter(), 1, 1);
    const auto out = run.At(4);
    ASSERT_EQ(out.size(), 160u * 90 * 4);
    int covered = 0;
    for (std::size_t i = 0; i < out.size(); i += 4) {
        // At 1 % the weight g = ((3 x a) x 257 + 128) >> 16 is at most 2: colours move little.
        EXPECT_NEAR(out[i], 0x80, 2);
        covered += out[i + 3] == 255;
    }
    EXPECT_GT(covered, 0);
}

TEST(ParticlesEffect, NotAssignedAndCancelledBrowseKeepTheBuiltInPicture) {
    struct Cancel : qc::library::IResourceFileChooser {
        int asked = 0;
        std::optional<std::string> ChooseFile(const std::string&, const std::string&,
                                              DWORD) override {
            ++asked;
            return std::nullopt;
        }
    };
    auto chooser = std::make_shared<Cancel>();
    qc::library::SetResourceFileChooser(chooser);
    ParticlesRun run;
    std::shared_ptr<CResourceLibrary> none;
    auto* image = new CResourceImage(none);
    image->m_nObjectID = 9;
    Flat(image->GetImage(), 128, 128);
    run.effect->SetResource(0, ResourceRef(image));
    image->Release();
    SetValue(*run.effect, "Image", 9);
    // Browse, cancelled: the choice stays.
    run.effect->OnInplaceButton(run.effect->FindParameter("Image"), 1002);
    std::int32_t value = 0;
    run.effect->FindParameter("Image")->GetKeyValue(0, &value);
    EXPECT_EQ(value, 9);
    EXPECT_NE(run.effect->GetResource(0), nullptr);
    // "Not assigned" (-1): back to the built-in picture.
    run.effect->FindParameter("Image")->SetKeyValue(0, std::int32_t(-1));
    run.effect->FindParameter("Image")->SetChangedFlag(true);
    run.effect->OnPropertyChanged(run.effect->FindParameter("Image"));
    EXPECT_EQ(run.effect->GetResource(0), nullptr);
    (void)run.At(2);
    EXPECT_EQ(run.effect->SpriteSourceId(), 0);
    qc::library::SetResourceFileChooser(nullptr);
}

TEST(ParticlesEffect, OneLayerHidesBlurSwitchesAndLocksRotationRows) {
    textobj::test::ScopedFactory rows;
    textobj::test::Grid grid;
    ParticlesRun run;
    SetValue(*run.effect, "MaxLayers", 0);
    run.effect->FillPropertyGrid(GridRefreshContext{&grid});
    auto item = [&](const char* key) { return run.effect->FindParameter(key)->GetGridItem(); };
    ASSERT_NE(item("UseBlur1"), nullptr);
    EXPECT_FALSE(item("EnableRotation1")->GetReadOnly());
    EXPECT_TRUE(item("EnableRotation2")->GetReadOnly());
    EXPECT_TRUE(item("EnableRotationAxis3Z ")->GetReadOnly());
    EXPECT_FALSE(item("EnableRotationAxis1X ")->GetReadOnly());
    // Rotation off locks the first layer's rows too.
    SetValue(*run.effect, "EnableRotation", 0);
    run.effect->UpdateRotationItems();
    EXPECT_TRUE(item("EnableRotation1")->GetReadOnly());
    EXPECT_TRUE(item("EnableRotationAxis1X ")->GetReadOnly());
}

// Edits on another thread while frames render: the layers are resized and reseeded under the
// effect's lock, a render draws from its own snapshot.
TEST(ParticlesEffect, EditsWhileFramesRender) {
    ParticlesRun run;
    SetValue(*run.effect, "StartBlank", 0);
    std::atomic<bool> stop{false};
    std::thread editor([&] {
        for (int i = 0; !stop; ++i) {
            run.effect->ResizeParticles(10 + (i * 37) % 300, i % 2 ? 1 : 3);
            run.effect->SetRandValue(std::uint32_t(i));
            run.effect->ForcePlacement();
        }
    });
    for (int f = 0; f < 40; ++f)
        EXPECT_EQ(run.At(f).size(), 160u * 90 * 4);
    stop = true;
    editor.join();
}

// ---- GL -----------------------------------------------------------------------------------------

TEST(ParticlesEffect, GpuAgreesWithTheCpuAndFailedJobsFallBack) {
    QC_START_GL_DEVICE(device);
    qc::effecttest::GpuEffectsScope gpuAccess;
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    auto setUp = [](ParticlesRun& r) {
        SetValue(*r.effect, "StartBlank", 0);
        SetValue(*r.effect, "MaxLayers", 0);
        SetValue(*r.effect, "MaxFlakes", 16);
        SetValue(*r.effect, "EnableRotation", 0);
        SetValue(*r.effect, "FlakeSize", 2000);
        r.effect->ResizeParticles(16, 1);
    };
    ParticlesRun cpu(320, 180, 99, 1), gpu(320, 180, 99, 2);
    setUp(cpu);
    setUp(gpu);
    const auto a = cpu.At(12);
    const auto b = gpu.At(12);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_NE(a, Rows(cpu.picture));
    int near = 0, total = 0;
    for (std::size_t i = 0; i < a.size(); i += 4) {
        bool ok = true;
        for (int c = 0; c < 3; ++c)
            ok = ok && std::abs(int(a[i + c]) - int(b[i + c])) <= 3;
        near += ok;
        ++total;
    }
    EXPECT_GE(near, total * 99 / 100) << near << " of " << total;
    // A failed job: the same frame from the CPU within the same call.
    device->TestHooks().failedJobs = 1;
    ParticlesRun failing(320, 180, 99, 2);
    setUp(failing);
    EXPECT_EQ(failing.At(12), a);
}
