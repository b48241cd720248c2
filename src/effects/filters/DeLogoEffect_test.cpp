#include "effects/filters/DeLogoEffect.h"

#include <gtest/gtest.h>

#include "effects/base/AdjustmentDraw.h"
#include "effects/base/FilterTestSupport.h"

using namespace qc::filtertest;

namespace {

// A preset effect that paints its region in one colour and records what it was given.
struct Record {
    int width = 0, height = 0, x = 0, y = 0;
    double zoom = 0;
};
constexpr qc::params::ParamDeclaration kPaint[] = {qc::params::Category("PaintSettings")};
class CPaintEffect : public CEffectMember<CPaintEffect, CFilterEffect> {
public:
    static constexpr const char* kClassName = "CPaintEffect";
    // Static because the effect under test runs clones: a record kept in the object handed to the
    // preset would never be filled.
    static inline Record last;
    static inline std::uint8_t colour = 7;
    static constexpr ObjectClass kClass{9999, 0x800000};
    CPaintEffect() : CEffectMember(kClass, kPaint) {}
    void DrawAdjustments(CBufferedImage& source) override {
        // Positions come in 4096ths of a pixel and are shifted down to whole pixels.
        last = {ResultWidth(), ResultHeight(), Result().X >> 12, Result().Y >> 12, GetZoom()};
        qc::effects::AdjustmentDraw draw{
            "CPaintEffect", nullptr, nullptr, [&](const int*, qc::pixel::EffectKernelParams&) {
                CBufferedImage& own = GetBufferedImage();
                // Writes all four bytes of each pixel, so a painted pixel is easy to tell from the
                // pattern.
                for (int y = 0; y < own.Height(); ++y)
                    std::fill_n(At(own, 0, y), own.Width() * 4, colour);
            }};
        draw.opaque = qc::effects::kOpaqueKept;
        qc::effects::DrawAdjustment(*this, source, draw);
    }
};

DeLogoPreset PaintPreset(const char* caption, double width) {
    auto* e = new CPaintEffect();
    e->SetStartAndDuration(0, 1000);
    DeLogoPreset p{caption, width, {}};
    p.effects.push_back(ObjectRef::Adopt(e));
    return p;
}

// Restores the built-in presets at the end of the scope, also when an ASSERT leaves the test
// early; later tests rely on that.
struct PresetScope {
    explicit PresetScope(DeLogoPresetSource source) { SetDeLogoPresetSource(std::move(source)); }
    ~PresetScope() { SetDeLogoPresetSource(nullptr); }
};

struct DeLogoRun {
    EffectRun run;
    CDeLogoEffect* effect;
    // The effect is handed to the run, and the member pointer only refers to it. Parent and effect
    // get the same rectangle, so borders are fractions of the given size.
    DeLogoRun(double width, double height) : run(new CDeLogoEffect()) {
        effect = static_cast<CDeLogoEffect*>(run.effect);
        effect->GetParentObject()->SetRect(0, 0, width, height);
        effect->SetRect(0, 0, width, height);
        // The constructor only lists the presets; this builds the chain before the first draw.
        effect->LoadPreset();
    }
};

} // namespace

// The default borders of 30 % and 70 % on 1920 by 1080 give x 576 to 1344 and y 324 to 756. The
// reference width equals the region's 768 pixels, so the zoom is 1.
TEST(DeLogoEffect, DefaultRegionIsTheMiddleFifth) {
    PresetScope presets([] { return std::vector<DeLogoPreset>{PaintPreset("Paint", 768)}; });
    DeLogoRun d(1920, 1080);
    CBufferedImage image;
    Pattern(image, 1920, 1080);
    CBufferedImage* out = d.run.On(image);
    ASSERT_NE(out, &image);
    EXPECT_EQ(CPaintEffect::last.x, 576);
    EXPECT_EQ(CPaintEffect::last.y, 324);
    EXPECT_EQ(CPaintEffect::last.width, 1344 - 576);
    EXPECT_EQ(CPaintEffect::last.height, 756 - 324);
    EXPECT_DOUBLE_EQ(CPaintEffect::last.zoom, 1);
    EXPECT_EQ(At(*out, 600, 400)[0], 7);
    EXPECT_EQ(At(*out, 1343, 755)[1], 7);
    // Outside the region the picture is the source's, byte for byte.
    for (auto [x, y] : {std::pair{575, 400}, {1344, 400}, {600, 323}, {600, 756}, {0, 0}})
        EXPECT_EQ(std::memcmp(At(*out, x, y), At(image, x, y), 4), 0) << x << "," << y;
    // The result still covers the whole picture, not just the region.
    EXPECT_EQ(d.run.result.Width, 1920 * 4096);
}

// The region is 80 pixels wide: preset A gives 80 / 40 = 2, level 200 makes it 4, and preset B
// with half the reference width makes it 8.
TEST(DeLogoEffect, LevelScalesTheChainZoomAndPresetsSwitch) {
    PresetScope presets([] {
        return std::vector<DeLogoPreset>{PaintPreset("A", 40), PaintPreset("B", 20)};
    });
    DeLogoRun d(200, 100);
    CBufferedImage image;
    Pattern(image, 200, 100);
    d.run.On(image, 1);
    EXPECT_DOUBLE_EQ(d.effect->LastChainZoom(), 80.0 / 40);
    Set(*d.effect, "Level", 200);
    d.effect->InvalidateCache(); // as an edit in the grid does
    d.run.On(image, 2);
    EXPECT_DOUBLE_EQ(d.effect->LastChainZoom(), 2 * 80.0 / 40);
    d.effect->FindParameter("Presets")->SetKeyValue(0, std::int32_t(1));
    // Setting the key alone would keep the old chain; this call is what loads the new preset.
    d.effect->OnPropertyChanged(d.effect->FindParameter("Presets"));
    d.run.On(image, 3);
    EXPECT_DOUBLE_EQ(d.effect->LastChainZoom(), 2 * 80.0 / 20);
}

// Two ways to have nothing to draw: a source without presets, and a region of no width. Both must
// return the very image that was passed in, not a copy.
TEST(DeLogoEffect, NothingToHidePassesThePictureOn) {
    {
        PresetScope presets([] { return std::vector<DeLogoPreset>{}; });
        DeLogoRun d(64, 32);
        CBufferedImage image;
        Pattern(image, 64, 32);
        EXPECT_EQ(d.run.On(image), &image);
    }
    PresetScope presets([] { return std::vector<DeLogoPreset>{PaintPreset("Paint", 10)}; });
    DeLogoRun d(64, 32);
    CBufferedImage image;
    Pattern(image, 64, 32);
    d.effect->SetZeroSize();
    EXPECT_EQ(d.run.On(image), &image);
}

// On 200 by 100 the default region runs from (60, 30) to (140, 70), so the first point is its
// top-left corner and (140, 50) the middle of its right side.
TEST(DeLogoEffect, HandlesOnTheCanvas) {
    PresetScope presets([] { return std::vector<DeLogoPreset>{PaintPreset("Paint", 10)}; });
    DeLogoRun d(200, 100);
    const CRectD rect{0, 0, 200, 100};
    EXPECT_EQ(d.effect->GetHandleHitCode({60, 30}, rect), 2);
    EXPECT_EQ(d.effect->GetHandleHitCode({140, 50}, rect), 9);
    EXPECT_EQ(d.effect->GetHandleHitCode({100, 50}, rect), 1);
    EXPECT_EQ(d.effect->GetHandleHitCode({10, 10}, rect), -1);
    // The left handle dragged past the right border becomes the right handle.
    d.effect->BeginHandleDrag(8);
    // x = 180 is 90000, past the right border at 70000. The two are swapped, giving 140 to 180; y
    // is ignored by a side handle.
    d.effect->DragHandleTo(8, 180, 50);
    EXPECT_EQ(d.effect->LastDragCode(), 9);
    const CRectD r = d.effect->RegionOnCanvas(rect);
    EXPECT_DOUBLE_EQ(r.left, 140);
    EXPECT_DOUBLE_EQ(r.right, 180);
    EXPECT_LE(r.left, r.right);
    // Moving keeps the size.
    d.effect->BeginHandleDrag(1);
    // The centre moves from 160 to 100, so the region becomes 80 to 120, which the outline checks
    // below use.
    d.effect->DragHandleTo(1, 100, 50);
    const CRectD moved = d.effect->RegionOnCanvas(rect);
    EXPECT_DOUBLE_EQ(moved.right - moved.left, 40);
    EXPECT_DOUBLE_EQ((moved.left + moved.right) / 2, 100);
    // Drawn while selected: the region's frame and a ring at its centre.
    CBufferedImage overlay;
    ASSERT_TRUE(overlay.Create(200, 100, 32, true));
    d.effect->PostDrawServiceInRect(&overlay, rect);
    EXPECT_EQ(At(overlay, 80, 30)[0], 0) << "not selected";
    d.effect->Select(1);
    d.effect->PostDrawServiceInRect(&overlay, rect);
    EXPECT_TRUE(d.effect->IsSelected());
    EXPECT_GT(At(overlay, 100, 30)[0], 100) << "top edge";
    EXPECT_GT(At(overlay, 80, 60)[1], 100) << "left edge";
    EXPECT_EQ(At(overlay, 10, 10)[0], 0);
    // Hidden region: no handles.
    d.effect->OnPropertyChanged(d.effect->FindParameter("ShowRegion"));
    EXPECT_EQ(d.effect->GetHandleHitCode({100, 50}, rect), -1);
}

// No PresetScope here, so the built-in presets are in use and index 0, the blur, is drawn.
TEST(DeLogoEffect, BuiltInPresetsBlurPixelizeAndMedian) {
    const auto presets = BuiltInDeLogoPresets();
    ASSERT_EQ(presets.size(), 3u);
    EXPECT_EQ(presets[0].effects.front().Get()->GetClassId(), 1201);
    EXPECT_EQ(presets[1].effects.front().Get()->GetClassId(), 1204);
    EXPECT_EQ(presets[2].effects.front().Get()->GetClassId(), 1210);
    DeLogoRun d(120, 80);
    CBufferedImage image;
    Pattern(image, 120, 80);
    CBufferedImage* out = d.run.On(image);
    ASSERT_NE(out, &image);
    int changed = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x) {
            // 30 % to 70 % of 120 by 80 is 48 by 32 pixels, 1536 in all; more than 500 of them
            // must differ from the source, and none outside may.
            const bool inside = x >= 36 && x < 84 && y >= 24 && y < 56;
            const bool same = std::memcmp(At(*out, x, y), At(image, x, y), 4) == 0;
            if (!inside) {
                EXPECT_TRUE(same) << x << "," << y;
            }
            changed += inside && !same;
        }
    EXPECT_GT(changed, 500);
}

TEST(DeLogoEffect, RegionMenuAndHandlePoints) {
    qc::effecttest::MenuScope scope;
    auto& menus = scope.menus;
    PresetScope presets([] { return std::vector<DeLogoPreset>{PaintPreset("Paint", 10)}; });
    DeLogoRun d(200, 100);
    CBufferedImage image;
    Pattern(image, 200, 100);
    // Needed before the menu: the parent commands take their rectangle from the picture drawn
    // last.
    d.run.On(image);
    // The default region 30 %..70 %: handle points and the canvas hit code.
    EXPECT_DOUBLE_EQ(d.effect->GetHandleFrame(1).left, 100);
    EXPECT_DOUBLE_EQ(d.effect->GetHandleFrame(7).top, 70);
    EXPECT_DOUBLE_EQ(d.effect->GetLeft(9), 140);
    EXPECT_DOUBLE_EQ(d.effect->GetTop(3), 30);
    // Code 0 is no handle, so the right edge of the effect's own rectangle is returned.
    EXPECT_DOUBLE_EQ(d.effect->GetRight(0), 200);
    EXPECT_DOUBLE_EQ(d.effect->GetBottom(6), 70);
    EXPECT_EQ(d.effect->GetHitCodeInRect({100, 50}, {0, 0, 200, 100}, nullptr), 10);
    EXPECT_EQ(d.effect->GetHitCodeInRect({5, 5}, {0, 0, 200, 100}, nullptr), 0);
    // Button 1005 of the region row: the menu without its first two items.
    menus->answer = qc::effects::kRegionParentBorders;
    EXPECT_TRUE(
        d.effect->OnInplaceButton(d.effect->FindParameter("Region"), CDeLogoEffect::kMenuButton));
    ASSERT_FALSE(menus->shown.empty());
    EXPECT_EQ(menus->shown.front().id, qc::effects::kRegionParentBorders);
    const CRectD whole = d.effect->RegionOnCanvas({0, 0, 200, 100});
    EXPECT_DOUBLE_EQ(whole.left, 0);
    EXPECT_DOUBLE_EQ(whole.right, 200);
    EXPECT_DOUBLE_EQ(whole.bottom, 100);
    // Height by the parent's aspect (2:1 picture on a 2:1 rectangle) about the centre.
    d.effect->RunMenuCommand(qc::effects::kRegionZeroSize);
    // Zero size puts both side borders on the centre of the full-width region, x = 100.
    EXPECT_DOUBLE_EQ(d.effect->RegionOnCanvas({0, 0, 200, 100}).left, 100);
    // Outside the effect's time every item is greyed.
    d.run.container.CurrentTime = 5000;
    for (const MenuItem& item : d.effect->MenuItems())
        EXPECT_FALSE(item.enabled && item.id != 0) << item.text;
}
