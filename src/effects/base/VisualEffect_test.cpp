/*
 * Tests the shared behaviour of adjustment effects through a small member that inverts colours:
 * how strength mixes the result with the source, how stored and named values load, when a picture
 * is redrawn or passed through, and which kinds and rows an effect reports. Scene attaches one
 * such member to a test container and gives it a 4 by 2 picture; its At sets the container's time,
 * runs the filter and returns the prepared picture. The member counts its draws, so a test can
 * tell a reused image from a new one. Tests of values and kinds use an effect without a scene.
 */
#include "effects/base/VisualEffect.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "effects/base/EffectTestSupport.h"
#include "model/objectbase/EffectMember.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/params/ParameterComplexLong.h"
#include "pixel/image/BufferedImage.h"

using namespace qc::objtest;

namespace {

// A member that inverts the colour mixed by the strength, optionally growing its result by a
// margin on each side, or leaving its image empty (nothing to do).
class CTestInvert : public CEffectMember<CTestInvert, CAdjustmentsEffect> {
public:
    static constexpr const char* kClassName = "CTestInvert";
    // Pixels added on each side of the result. It is read at draw time, so a test sets it before
    // the first At.
    int Margin = 0;
    bool NoOp = false;
    // Goes up with each DrawAdjustments call, the NoOp one included, and so proves whether a
    // redraw happened.
    int Draws = 0;
    // Lets one test class stand in for several class ids, since GetHiddenRows answers by id.
    void SetClassIdForTest(int id) { SetClassId(id); }
    CTestInvert() {
        SetClassId(1113);
        static constexpr std::array kParams{
            qc::effects::EffectParam{"InvertSettings", qc::effects::EffectParamKind::Category, 0,
                                     "Invert settings"},
            qc::effects::EffectParam{"Amount", qc::effects::EffectParamKind::Long, 0, "Amount", 50,
                                     0, 100, "%"},
            qc::effects::EffectParam{"Other", qc::effects::EffectParamKind::Long, 0, "Other", 7, 0,
                                     100},
        };
        qc::effects::CreateEffectParameters(*this, kParams);
    }
    void EditOnCanvas() { SetCanvasHandles(true); }
    void DrawAdjustments(CBufferedImage& source) override {
        ++Draws;
        CBufferedImage& own = GetBufferedImage();
        if (NoOp) {
            // An image left without pixels means that nothing was drawn; the source picture is
            // then passed through.
            own.Release();
            return;
        }
        PreparedPicture& r = Result();
        // The geometry is in 1/4096 pixel. With Margin 10 and a source 4 pixels wide, X moves left
        // by 40960 and the width becomes 4 + 20 = 24 pixels, which keeps the source in the middle.
        r.X -= Margin * 4096;
        r.Y -= Margin * 4096;
        r.Width += 2 * Margin * 4096;
        r.Height += 2 * Margin * 4096;
        // The result needs its final size before this point, because the image is made from it;
        // the shift by 12 gives whole pixels. The loop below writes only the source's area, not
        // the margin.
        own.Create(r.Width >> 12, r.Height >> 12, 32, true);
        const auto& k = KernelContext();
        for (int y = 0; y < source.Height(); ++y)
            for (int x = 0; x < source.Width(); ++x) {
                const std::uint8_t* s = source.Pixels() + y * source.Stride() + x * 4;
                std::uint8_t* t = own.Pixels() + (y + Margin) * own.Stride() + (x + Margin) * 4;
                // The two weights add up to 65536, and 32768 rounds to nearest. At 40 percent a
                // byte of 16 becomes 16 * 0.6 + 239 * 0.4 = 105.2, stored as 105.
                for (int c = 0; c < 3; ++c)
                    t[c] = std::uint8_t(
                        (k.opacity16 * (255 - s[c]) + (65536 - k.opacity16) * s[c] + 32768) >> 16);
                // Alpha is copied and not inverted, so an opaque picture stays opaque at full
                // strength.
                t[3] = s[3];
            }
        own.SetOpaque(source.IsOpaque());
    }
};

struct Scene {
    CTestContainer container;
    CTestInvert* effect = new CTestInvert();
    CBufferedImage image;
    Scene() {
        qc::effecttest::AttachShown(container, effect);
        image.Create(4, 2, 32, false);
        // The eight pixels get the bytes 16, 128, 240 and 255, which First reads as 0xFFF08010 on
        // a little-endian machine.
        for (int i = 0; i < 8; ++i)
            std::memcpy(image.Pixels() + (i / 4) * image.Stride() + (i % 4) * 4, "\x10\x80\xF0\xFF",
                        4);
        image.SetOpaque(true);
    }
    // x and y are in 1/4096 pixel like the size, which always matches the 4 by 2 image. The time
    // is set before the filter runs. Check the returned picture before calling At again, since the
    // effect may reuse it.
    const PreparedPicture& At(int frame, int x = 0, int y = 0, std::uint32_t flags = 0) {
        container.CurrentTime = frame;
        effect->ApplyFilter(nullptr, {}, PreparedPicture{&image, x, y, 4 * 4096, 2 * 4096, flags});
        return effect->GetPreparedPicture();
    }
};

// Copying the four bytes avoids the alignment and aliasing trouble of a pointer cast, and stepping
// by Stride works for a negative stride too.
std::uint32_t First(const CBufferedImage& image, int x = 0, int y = 0) {
    std::uint32_t v = 0;
    std::memcpy(&v, image.Pixels() + y * image.Stride() + x * 4, 4);
    return v;
}

} // namespace

TEST(AdjustmentsEffect, StrengthMixesTheMemberWithTheSource) {
    // Level 0 gives the source back and 100 its full inverse. At 40 the bytes 16, 128 and 240
    // become 105, 128 and 150, which reads as 0x968069 with the last one first.
    struct Case {
        int level;
        std::uint32_t expected;
    } cases[] = {{0, 0xFFF08010u}, {100, 0xFF0F7FEFu}, {40, 0xFF968069u}};
    for (const Case& c : cases) {
        // Each level gets its own scene, so an image drawn at an earlier level cannot be reused.
        Scene s;
        qc::effects::SetStartEndValues(s.effect->StrengthParameter(), c.level, c.level);
        const PreparedPicture& out = s.At(5);
        EXPECT_EQ(First(*out.Image), c.expected) << c.level;
    }
}

TEST(AdjustmentsEffect, NamedValuesAndLegacyLevels) {
    CTestInvert e;
    e.SetStartAndDuration(0, 10);
    PropertyValue v = std::int32_t(40);
    e.SetProperty("EffectTransparent", v);
    // The value is taken out of the variant. The unknown name below empties its variant as well,
    // so an empty one does not prove that the name was found.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(v));
    int first = 0, last = 0;
    GetStartEndIntValues(e.StrengthParameter(), &first, &last);
    // A single named value sets both ends, so the strength stays at 40 from start to end.
    EXPECT_EQ(first, 40);
    EXPECT_EQ(last, 40);
    PropertyValue other = std::string("x");
    e.SetProperty("Unknown", other);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(other));

    // "TBegLevel" 0 / "TEndLevel" 100: a rising level; "TBegLevel" alone: down to 0.
    struct Case {
        bool withEnd;
        int expectedLast;
    } cases[] = {{true, 100}, {false, 0}};
    for (const Case& c : cases) {
        CTestInvert loaded;
        EXPECT_TRUE(qc::effecttest::LoadWithSection(loaded, FMTID_AdjustmentsEffect,
                                                    [&](CPropertiesWriter& w) {
                                                        // The lone start level is 30 and not 0, so the
                                                        // expected end of 0 cannot be a copy of the start.
                                                        w.WriteInt("TBegLevel", c.withEnd ? 0 : 30);
                                                        if (c.withEnd)
                                                            w.WriteInt("TEndLevel", 100);
                                                    }));
        GetStartEndIntValues(loaded.StrengthParameter(), &first, &last);
        EXPECT_EQ(first, c.withEnd ? 0 : 30);
        EXPECT_EQ(last, c.expectedLast);
    }
    // No section at all: defaults, and still true.
    CTestInvert plain;
    EXPECT_TRUE(qc::effecttest::LoadWithSection(plain, FMTID_AdjustmentsEffect, nullptr));
    GetStartEndIntValues(plain.StrengthParameter(), &first, &last);
    // Without the section the start keeps its default of 100.
    EXPECT_EQ(first, 100);
}

TEST(AdjustmentsEffect, MemberLegacyPairsAndNamedProperties) {
    static const FMTID kSection = {
        0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
    static constexpr std::array kPairs{
        qc::effects::LegacyPair{"ABegLevel", "AEndLevel", "Amount"},
        qc::effects::LegacyPair{"OBegLevel", "OEndLevel", "Other"},
    };
    CTestInvert e;
    auto load = [&](CStorageReader& storage) {
        return qc::effects::LoadLegacyPairs(e, storage, kSection, kPairs);
    };
    const std::string path = (qc::test::TestRoot() / "pairs.stg").string();
    {
        // The writer commits and goes out of scope before the reader opens the same file.
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        CPropertiesWriter w = root.CreateProperties(kSection);
        w.WriteInt("ABegLevel", 20);
        w.CloseProperties();
        root.Commit();
    }
    CStorageReader root = CStorageReader::OpenFileStorage(path, false);
    EXPECT_TRUE(load(root));
    int first = -1, last = -1;
    GetStartEndIntValues(e.FindParameter("Amount"), &first, &last);
    // The missing end level reads as 0, not as the stored start 20 or the default 50.
    EXPECT_EQ(std::pair(first, last), std::pair(20, 0));
    // Neither level of this pair is stored, yet both ends become 0 in place of the default 7: once
    // the section exists, a missing value counts as 0.
    GetStartEndIntValues(e.FindParameter("Other"), &first, &last);
    EXPECT_EQ(std::pair(first, last), std::pair(0, 0));

    static constexpr std::array kNamed{qc::effects::NamedProperty{"EffectAmount", "Amount"}};
    // The table maps an outside name to a parameter key; a name it does not list is refused with
    // false.
    EXPECT_TRUE(qc::effects::ApplyNamedProperty(e, kNamed, "EffectAmount", std::int32_t(9)));
    EXPECT_FALSE(qc::effects::ApplyNamedProperty(e, kNamed, "EffectOther", std::int32_t(9)));
    std::int32_t key0 = 0;
    e.FindParameter("Amount")->GetKeyValue(0, &key0);
    EXPECT_EQ(key0, 9);
}

TEST(AdjustmentsEffect, ReleasedImagePassesTheSourceThrough) {
    Scene s;
    s.effect->NoOp = true;
    const PreparedPicture& out = s.At(5, 4096, 8192, 0x40);
    // The image is compared by address: the effect hands on the source itself with its position,
    // size and flags, not a copy of it.
    EXPECT_EQ(out.Image, &s.image);
    EXPECT_EQ(out.X, 4096);
    EXPECT_EQ(out.Width, 4 * 4096);
    EXPECT_EQ(out.Flags, 0x40u);
    // An empty own image asks for a redraw on every call.
    s.At(5);
    EXPECT_EQ(s.effect->Draws, 2);
}

TEST(AdjustmentsEffect, GrownResultStaysCentredWithoutRedraw) {
    Scene s;
    s.effect->Margin = 10;
    const PreparedPicture& first = s.At(5, 0, 0);
    EXPECT_EQ(first.X, -10 * 4096);
    EXPECT_EQ(first.Width, 24 * 4096);
    // Same frame, the source moved: no redraw, the result follows the source's centre.
    const PreparedPicture& moved = s.At(5, 3 * 4096, 5 * 4096);
    // The source moved by 3 and 5 pixels, so the edges go from -10 to -7 and from -10 to -5. The
    // width stays at 24, which shows that the margin is not added a second time.
    EXPECT_EQ(s.effect->Draws, 1);
    EXPECT_EQ(moved.X, -7 * 4096);
    EXPECT_EQ(moved.Y, -5 * 4096);
    EXPECT_EQ(moved.Width, 24 * 4096);
}

TEST(AdjustmentsEffect, HiddenEffectPassesThroughAndDropsItsImageOnce) {
    Scene s;
    // Draws once while shown, so that there is an image to drop; the ASSERT below ends the test if
    // there is none.
    s.At(5);
    ASSERT_TRUE(ImageHoldsPicture(s.effect->GetBufferedImage()));
    // Bit 4 of the visibility state comes out as flag 4 on the passed picture, and is gone again
    // once the state is 2 alone.
    s.effect->SetVisibilityState(2 | 4);
    const PreparedPicture& out = s.At(200);
    EXPECT_EQ(out.Image, &s.image);
    EXPECT_TRUE(out.Flags & 4);
    EXPECT_FALSE(ImageHoldsPicture(s.effect->GetBufferedImage()));
    s.effect->SetVisibilityState(2);
    EXPECT_FALSE(s.At(201).Flags & 4);
}

TEST(AdjustmentsEffect, ClassNamesAndHiddenRows) {
    CTestInvert e;
    for (const char* n : {"CTestInvert", "CAdjustmentsEffect", "CBaseVisualEffect", "CBaseEffect"})
        EXPECT_TRUE(e.IsKindOf(n)) << n;
    EXPECT_FALSE(e.IsKindOf("CFadeIn"));
    // Comparing with the whole mask demands that each of its bits is set, while other bits are
    // free.
    EXPECT_EQ(e.GetKindFlags() & 0x100E, 0x100Eu);
    ObjectRef clone = ObjectRef::Attach(e.Clone(0));
    EXPECT_TRUE(clone->IsKindOf("CTestInvert"));
    // Never hit on the canvas; a cursor only while edited there.
    e.SetRect(0, 0, 100, 100);
    // The rectangle encloses the whole effect and the points below lie inside it, so the misses
    // come from the effect and not from the geometry.
    EXPECT_FALSE(e.BodyInRect(RECT{-10, -10, 200, 200}));
    EXPECT_EQ(e.GetHitCode(POINT{50, 50}, nullptr), 0);
    EXPECT_EQ(e.GetHitCodeInRect(POINT{50, 50}, RECT{0, 0, 100, 100}, nullptr), 0);
    EXPECT_EQ(e.GetCursor(HitBody, 0, nullptr), EntityCursor{});
    EXPECT_EQ(e.GetCursor(HitTopLeft, 0, nullptr), EntityCursor{});
    // Before this call even a corner hit gave the empty cursor.
    e.EditOnCanvas();
    EXPECT_NE(e.GetCursor(HitTopLeft, 0, nullptr), EntityCursor{});

    struct Case {
        int classId;
        bool extend, sizes, category;
    } cases[] = {
        {1113, true, true, false},
        {1201, false, false, false},
        {1703, false, true, false},
        {1308, true, true, true},
    };
    // The class id alone changes between the cases, so the differing rows follow from it;
    // applyToSource holds for the four of them.
    for (const Case& c : cases) {
        CTestInvert x;
        x.SetClassIdForTest(c.classId);
        const auto rows = x.GetHiddenRows();
        EXPECT_EQ(rows.extend, c.extend) << c.classId;
        EXPECT_EQ(rows.extendSizes, c.sizes) << c.classId;
        EXPECT_EQ(rows.category, c.category) << c.classId;
        EXPECT_TRUE(rows.applyToSource);
    }
}

// The base's own rows under their captions: the two extend sizes are "cx" and "cy", not two "cy".
TEST(AdjustmentsEffect, BaseRowsCarryTheirOwnCaptions) {
    CTestInvert e;
    // clang-format off
    const std::pair<const char*, const char*> rows[] = {
        {"ExpendBounderies",   "Extend the bounderies"},
        {"ExtendBounderiesCX", "cx"},
        {"ExtendBounderiesCY", "cy"},
    };
    // clang-format on
    for (const auto& [key, caption] : rows) {
        const CBaseParameter* p = e.FindParameter(key);
        ASSERT_NE(p, nullptr) << key;
        EXPECT_EQ(p->GetCaption(), caption) << key;
    }
}

TEST(AdjustmentsEffect, PresetsFollowTheCategoryWhenAsked) {
    struct CWithPresets : CAdjustmentsEffect {
        // Passing true asks the base for the preset row. CTestInvert does not ask, and has neither
        // the row nor the kind bit tested below.
        CWithPresets() : CAdjustmentsEffect(true) {}
        void DrawAdjustments(CBufferedImage&) override {}
    } with;
    CBaseParameter* preset = with.FindParameter("ObjectPreset");
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(with.GetPresetParameter(), preset);
    EXPECT_EQ(with.GetParameters()[1].get(), preset);
    EXPECT_EQ(preset->GetParentKey(), "AdjustmentsSettings");
    EXPECT_EQ(preset->GetLevel(), 2);
    EXPECT_NE(with.GetKindFlags() & 0x40000000, 0u);
    CTestInvert without;
    EXPECT_EQ(without.FindParameter("ObjectPreset"), nullptr);
    EXPECT_EQ(without.GetKindFlags() & 0x40000000, 0u);
}
