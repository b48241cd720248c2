#include "effects/ai/FaceLandmarksEffect.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/langstrings/LanguageManager.h"
#include "base/langstrings/ProgramStringSource.h"
#include "effects/ai/AiTestSupport.h"
#include "effects/ai/NNEffect.h"
#include "effects/base/FilterTestSupport.h"
#include "model/library/ResourceImage.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"

namespace {

namespace fs = std::filesystem;
using qc::aitest::Face;
using qc::filtertest::At;
using qc::filtertest::EffectRun;
using qc::filtertest::Set;

constexpr std::uint32_t kGrey = 0xFF808080u;

void Flat(CBufferedImage& image, int w, int h, std::uint32_t bgra) {
    ASSERT_TRUE(image.Create(w, h, 32, false));
    image.Fill(bgra);
    image.SetOpaque(true);
}

// The model file the effect looks for (its content is the stand-in detector's business).
struct ModelFile {
    ModelFile() {
        std::string file;
        CFaceLandmarksEffect::GetFaceModelPath(nullptr, &file);
        qc::aitest::WriteFile(file, "model");
    }
};

// A picture resource of one colour, or of a left and a right colour.
ResourceRef Picture(int id, int w, int h, std::uint32_t left, std::uint32_t right = 0) {
    std::shared_ptr<CResourceLibrary> none;
    auto* image = new CResourceImage(none);
    image->m_nObjectID = id;
    CBufferedImage& p = image->GetImage();
    p.Create(w, h, 32, false);
    p.Fill(left);
    if (right)
        p.FillRectSimple(w / 2, 0, w - w / 2, h, right);
    ResourceRef ref(image);
    image->Release();
    return ref;
}

std::uint32_t Pixel(CBufferedImage& image, int x, int y) {
    std::uint32_t v;
    std::memcpy(&v, At(image, x, y), 4);
    return v;
}

struct FaceRun {
    ModelFile model;
    qc::aitest::FaceFakeScope fake;
    CFaceLandmarksEffect* effect = new CFaceLandmarksEffect();
    EffectRun run{effect};
    CBufferedImage frame;
    FaceRun() { Flat(frame, 320, 240, kGrey); }
    CBufferedImage* At(int f) { return run.On(frame, f); }
};

TEST(FaceLandmarksEffect, WithoutAModelFileOnlyTheImportRowShowsAndNothingIsDrawn) {
    qc::aitest::FaceFakeScope fake;
    EXPECT_FALSE(CFaceLandmarksEffect::FaceModelExists());
    auto* effect = new CFaceLandmarksEffect();
    EffectRun run(effect);
    CBufferedImage frame;
    Flat(frame, 64, 48, kGrey);
    EXPECT_EQ(run.On(frame, 1), &frame);
    EXPECT_EQ(fake.log->created, 0);
    const auto hidden = effect->RowsHidden(false);
    for (const auto& [key, isHidden] : hidden)
        EXPECT_EQ(isHidden, key != "Import") << key;
    EXPECT_TRUE(hidden.at("Download"));
    for (const auto& [key, isHidden] : effect->RowsHidden(true))
        EXPECT_EQ(isHidden, key == "Import" || key == "Download") << key;
}

TEST(FaceLandmarksEffect, EverySlotOnEveryFaceInTheDetectorsOrder) {
    FaceRun r;
    std::vector<std::int32_t> two = Face(80, 100, 10);
    const auto second = Face(240, 100, 10);
    two.insert(two.end(), second.begin(), second.end());
    r.fake.log->answers = {two};
    r.effect->SetResource(3, Picture(7, 10, 10, 0xFF0000FFu));
    r.effect->SetResource(4, Picture(8, 10, 10, 0xFF00FF00u));
    CBufferedImage* out = r.At(0);
    ASSERT_NE(out, &r.frame);
    // Slot 3 on the left eyes (60, 100) and (220, 100), slot 4 on the right ones.
    EXPECT_EQ(Pixel(*out, 60, 100), 0xFF0000FFu);
    EXPECT_EQ(Pixel(*out, 220, 100), 0xFF0000FFu);
    EXPECT_EQ(Pixel(*out, 100, 100), 0xFF00FF00u);
    EXPECT_EQ(Pixel(*out, 260, 100), 0xFF00FF00u);
    EXPECT_EQ(Pixel(*out, 160, 200), kGrey);
    // Both faces go through one averaging queue per slot: the second face's point lies farther
    // than the threshold from the first's, so the queue restarted from it.
    EXPECT_EQ(r.effect->Tracker().Anchor(3).count, 1);
    EXPECT_NEAR(r.effect->Tracker().Anchor(3).queue.back().x, 220, 1e-3);
}

TEST(FaceLandmarksEffect, DetectionSkipsFramesAndASeekDetectsAtOnce) {
    FaceRun r;
    r.fake.log->answers = {Face(160, 100)};
    // clang-format off
    const struct { int skip; std::vector<int> frames; std::vector<int> detected; } cases[] = {
        {0, {0, 1, 2, 3}, {0, 1, 2, 3}},
        {2, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 3, 6}},
        {2, {0, 1, 10, 11, 12, 13}, {0, 10, 13}},
    };
    // clang-format on
    for (const auto& c : cases) {
        Set(*r.effect, "SkipEvery", c.skip);
        std::vector<int> detected;
        r.effect->InvalidateFromHere();
        for (int f : c.frames) {
            const int before = r.fake.log->detections;
            r.At(f + 1000 * c.skip); // runs of frames apart from the case before
            if (r.fake.log->detections != before)
                detected.push_back(f);
            (void)r.At(f + 1000 * c.skip); // the same frame again is no new run
        }
        // Frames were rendered twice; only the first rendering of a frame detects.
        std::vector<int> firsts;
        for (int f : detected)
            firsts.push_back(f);
        EXPECT_EQ(firsts, c.detected) << c.skip;
    }
    // A seek clears the queues: after frames 0 and 1 slot 3 averages two points, after the jump
    // one.
    r.effect->SetResource(3, Picture(7, 4, 4, 0xFF0000FFu));
    Set(*r.effect, "SkipEvery", 0);
    r.At(5000);
    r.At(5001);
    EXPECT_EQ(r.effect->Tracker().Anchor(3).count, 2);
    r.At(5100);
    EXPECT_EQ(r.effect->Tracker().Anchor(3).count, 1);
}

TEST(FaceLandmarksEffect, SlotOpacityAndBlends) {
    EXPECT_EQ(CFaceLandmarksEffect::SlotOpacity(100, 255), 255);
    EXPECT_EQ(CFaceLandmarksEffect::SlotOpacity(50, 255), 127);
    EXPECT_EQ(CFaceLandmarksEffect::SlotOpacity(100, 128), 128);
    CBufferedImage target, picture;
    Flat(target, 4, 1, 0xFF000000u);
    ASSERT_TRUE(picture.Create(4, 1, 32, false));
    const std::uint8_t px[16] = {200, 100, 50, 255, 200, 100, 50, 128,
                                 200, 100, 50, 0,   9,   9,   9,  255};
    std::memcpy(picture.GetBits(), px, 16);
    CFaceLandmarksEffect::BlendPicture(target, picture, 0, 0, 255);
    const std::uint8_t* t = target.GetBits();
    EXPECT_EQ(t[0], 200); // opaque: replaced
    EXPECT_EQ(t[4], (200 * 128 + 127) / 255);
    EXPECT_EQ(t[8], 0); // transparent: untouched
    Flat(target, 4, 1, 0xFF000000u);
    CFaceLandmarksEffect::BlendPicture(target, picture, 1, 0, 127);
    EXPECT_EQ(target.GetBits()[4], (200 * 127 + 127) / 255);
    EXPECT_EQ(target.GetBits()[0], 0);
    // Through the effect: transparency 50 at full strength blends with 127.
    FaceRun r;
    r.fake.log->answers = {Face(160, 100)};
    r.effect->SetResource(3, Picture(7, 10, 10, 0xFF0000FFu));
    Set(*r.effect, "Transparency3", 50);
    const std::uint8_t* p = At(*r.At(0), 120, 100);
    // The picture's blue byte 255 and red byte 0 over the grey 128.
    EXPECT_EQ(p[0], (255 * 127 + 128 * 128 + 127) / 255);
    EXPECT_EQ(p[2], (0 * 127 + 128 * 128 + 127) / 255);
}

TEST(FaceLandmarksEffect, FlipMirrorsTheDrawnPictureOnly) {
    FaceRun r;
    r.fake.log->answers = {Face(160, 100)};
    ResourceRef picture = Picture(7, 10, 10, 0xFF0000FFu, 0xFFFF0000u); // blue left, red right
    r.effect->SetResource(3, picture);
    Set(*r.effect, "Width3", 2000); // 384 px wide: big enough to probe both halves
    Set(*r.effect, "Smooth3", 0);
    CBufferedImage* out = r.At(0);
    EXPECT_EQ(Pixel(*out, 120 - 60, 100), 0xFF0000FFu);
    EXPECT_EQ(Pixel(*out, 120 + 60, 100), 0xFFFF0000u);
    Set(*r.effect, "Flip3", 1);
    r.effect->InvalidateFromHere();
    out = r.At(1);
    EXPECT_EQ(Pixel(*out, 120 - 60, 100), 0xFFFF0000u);
    EXPECT_EQ(Pixel(*out, 120 + 60, 100), 0xFF0000FFu);
    auto* image = dynamic_cast<CResourceImage*>(picture.Get());
    EXPECT_EQ(Pixel(image->GetImage(), 0, 0), 0xFF0000FFu) << "the stored picture is unchanged";
}

TEST(FaceLandmarksEffect, OutlineToggleAndContainerMode) {
    FaceRun r;
    r.fake.log->answers = {Face(160, 100)};
    auto red = [](CBufferedImage& image) {
        int n = 0;
        for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x)
                n += std::memcmp(At(image, x, y), "\x00\x00\xFF\xFF", 4) == 0;
        return n;
    };
    CBaseParameter* toggle = r.effect->FindParameter("ShowEllipse");
    EXPECT_EQ(red(*r.At(0)), 0);
    r.effect->OnPropertyChanged(toggle);
    EXPECT_EQ(toggle->GetChecked(), 1);
    const int drawn = red(*r.At(1));
    // rx = 90, ry = 100: about 2 pi x 95 outline pixels.
    EXPECT_GT(drawn, 400);
    EXPECT_LT(drawn, 800);
    EXPECT_EQ(std::memcmp(At(*r.At(1), 160, 0), "\x00\x00\xFF\xFF", 4), 0) << "top of the ellipse";
    r.run.container.ContainerMode = 2;
    r.effect->InvalidateFromHere();
    EXPECT_EQ(red(*r.At(2)), 0);
    r.effect->OnPropertyChanged(toggle);
    EXPECT_EQ(toggle->GetChecked(), 0);
}

TEST(FaceLandmarksEffect, DetectorFailuresAndBadResults) {
    FaceRun r;
    r.effect->SetResource(3, Picture(7, 10, 10, 0xFF0000FFu));
    // A model that does not load: nothing drawn, the next frame tries again.
    r.fake.log->loadResult = E_FAIL;
    EXPECT_EQ(r.At(0), &r.frame);
    EXPECT_EQ(r.At(1), &r.frame);
    EXPECT_EQ(r.fake.log->created, 2);
    EXPECT_FALSE(r.effect->HasDetector());
    r.fake.log->loadResult = S_OK;
    // A failing detection: the frame unchanged.
    r.fake.log->detectResult = E_FAIL;
    CBufferedImage* out = r.At(2);
    ASSERT_NE(out, &r.frame);
    EXPECT_EQ(Pixel(*out, 120, 100), kGrey);
    r.fake.log->detectResult = S_OK;
    // Short arrays, an empty one and "no face": the frame unchanged.
    std::vector<std::int32_t> none(136, -1);
    for (const auto& answer : {std::vector<std::int32_t>{}, std::vector<std::int32_t>(69, 5),
                               std::vector<std::int32_t>(135, 5), none}) {
        r.fake.log->answers = {answer};
        r.effect->InvalidateFromHere();
        out = r.At(10 + int(answer.size()));
        EXPECT_EQ(Pixel(*out, 120, 100), kGrey) << answer.size();
    }
    // The grey picture the detector gets: 0.299 of byte 0, 0.587 of byte 1, 0.114 of byte 2.
    Flat(r.frame, 320, 240, 0xFF3060C0u);
    r.fake.log->answers = {Face(160, 100)};
    r.At(500);
    ASSERT_FALSE(r.fake.log->lastGrey.empty());
    EXPECT_NEAR(r.fake.log->lastGrey[1000], 0.299 * 0xC0 + 0.587 * 0x60 + 0.114 * 0x30, 1);
    // A slot whose picture is not decoded is skipped, the others are drawn.
    std::shared_ptr<CResourceLibrary> nolib;
    auto* empty = new CResourceImage(nolib);
    r.effect->SetResource(4, ResourceRef(empty));
    empty->Release();
    out = r.At(501);
    EXPECT_EQ(Pixel(*out, 120, 100), 0xFF0000FFu);
    // A zero-size frame draws nothing.
    CBufferedImage nothing;
    EXPECT_EQ(r.run.On(nothing, 502), &nothing);
}

TEST(FaceLandmarksEffect, ResourceSlots) {
    CFaceLandmarksEffect e;
    EXPECT_EQ(e.GetResourceCount(), 12);
    ResourceRef picture = Picture(9, 4, 4, 0xFF112233u);
    EXPECT_TRUE(e.SetResource(10, picture));
    EXPECT_EQ(e.GetResource(10), picture);
    EXPECT_TRUE(e.SetResource(10, {}));
    EXPECT_EQ(e.GetResource(10), nullptr);
    CFaceLandmarksEffect copy;
    e.SetResource(2, picture);
    copy.Copy(&e, 0);
    EXPECT_EQ(copy.GetResource(2), picture);
}

} // namespace

namespace {

// The smoothing items and the slot captions come from the language texts.
TEST(FaceLandmarksEffect, ItemTextsFromTheLanguageFile) {
    qc::base::CProgramStringSource strings;
    qc::base::CLanguageManager::Instance().SetStringSource(&strings);
    CFaceLandmarksEffect e;
    qc::base::CLanguageManager::Instance().SetStringSource(nullptr);
    auto* smooth = dynamic_cast<CParameterEnum*>(e.FindParameter("Smooth3"));
    ASSERT_EQ(smooth->GetItemCount(), 3);
    EXPECT_EQ(smooth->GetItemCaption(0), "Off");
    EXPECT_EQ(smooth->GetItemCaption(2), "Threshold");
    EXPECT_EQ(e.FindParameter("Image8")->GetDisplayName(), "Chin");
    EXPECT_EQ(e.FindParameter("Transparency3")->GetDisplayName(), "Transparency");
}

} // namespace

#include "model/params/GridItemHelpers.h"
#include "objects/text/TextGridTestRows.h"

namespace {

// The grid rows' in-place buttons: Browse on the Model row (no "Download Now"), 1203 on "Template
// file"; the slot rows' Browse needs the project's resource library.
TEST(AiEffectsGrid, InplaceButtonsOfTheRows) {
    textobj::test::ScopedFactory rows;
    ModelFile model;
    {
        textobj::test::Grid grid;
        auto* effect = new CFaceLandmarksEffect();
        EffectRun run(effect);
        effect->FillPropertyGrid(GridRefreshContext{&grid});
        for (int k = 0; k < CFaceLandmarksEffect::kSlots; ++k) {
            CBaseParameter* image = effect->FindParameter(("Image" + std::to_string(k)).c_str());
            ASSERT_NE(image->GetGridItem(), nullptr) << k;
            // The test project has no resource library: no pictures to offer, no Browse.
            EXPECT_EQ(FindParamInplaceButton(image, 1002 + k), nullptr) << k;
        }
        CBaseParameter* file = effect->FindParameter("TemplateFile");
        ASSERT_NE(file->GetGridItem(), nullptr);
        EXPECT_NE(FindParamInplaceButton(file, 1203), nullptr);
        EXPECT_EQ(FindParamInplaceButton(file, 1222), nullptr);
    }
    textobj::test::Grid grid;
    auto* style = new CNNEffect();
    EffectRun run(style);
    style->FillPropertyGrid(GridRefreshContext{&grid});
    ASSERT_NE(style->ModelParameter()->GetGridItem(), nullptr);
    EXPECT_NE(FindParamInplaceButton(style->ModelParameter(), 1002), nullptr);
    EXPECT_EQ(FindParamInplaceButton(style->ModelParameter(), 1122), nullptr);
}

} // namespace

#include <atomic>
#include <thread>

namespace {

// Slot pictures and smoothing changed on one thread while frames render on another: the
// effect's lock keeps the slots and queues of a render whole.
TEST(FaceLandmarksEffect, EditsWhileFramesRender) {
    FaceRun r;
    std::vector<std::int32_t> two = Face(80, 100, 10);
    const auto second = Face(240, 100, 10);
    two.insert(two.end(), second.begin(), second.end());
    r.fake.log->answers = {two};
    const ResourceRef a = Picture(7, 10, 10, 0xFF0000FFu), b = Picture(8, 30, 5, 0xFF00FF00u);
    std::atomic<bool> stop{false};
    std::thread editor([&] {
        for (int i = 0; !stop; ++i) {
            r.effect->SetResource(i % 11, i % 2 ? a : b);
            r.effect->SetResource((i + 5) % 11, {});
            CBaseParameter* smooth =
                r.effect->FindParameter(("Smooth" + std::to_string(i % 11)).c_str());
            smooth->SetKeyValue(0, std::int32_t(i % 3));
            r.effect->OnPropertyChanged(smooth);
        }
    });
    for (int f = 0; f < 150; ++f)
        ASSERT_NE(r.At(f), nullptr);
    stop = true;
    editor.join();
}

} // namespace
