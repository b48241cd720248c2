// The timeline's painter on the headless backend: block frames of the plain look, ruler labels,
// and row heights that grow with video thumbnails and waveforms.
#include "ui/timeline/TrackControlPaintManager.h"

#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "audio/reader/WaveformCache.h"
#include "model/objectbase/BaseObject.h"
#include "platform/gfx/Canvas.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/icons/ProgramImages.h"
#include "ui/timeline/MyTrackControl.h"
#include "ui/timelinecore/MyReportRecord.h"
#include "ui/timelinecore/MyTrackBlock.h"
#include "ui/timelinecore/MyTrackMarker.h"

namespace {

using wk::test::Harness;
using namespace wk;

COLORREF PixelAt(const gfx::Image& img, int x, int y) {
    const std::uint8_t* p = img.Row(y) + size_t(x) * 4;
    return RGB(p[2], p[1], p[0]);
}

class PainterTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.SetDpi(96);
        auto& params = qc::settings::GetAppParams();
        savedStyle = params.TimelineStyle;
        savedScale = params.ShowTimeScale;
        ASSERT_TRUE(owner.CreateEx(0, "Panel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 900, 300},
                                   nullptr, 0));
        ASSERT_TRUE(track.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 880, 280}, &owner, 100));
        track.GetReportHeader()->SetAutoColumnSizing(FALSE);
        const int widths[kColumnCount] = {20, 20, 20, 20, 20, 80, 600};
        for (int i = 0; i < kColumnCount; ++i)
            track.AddColumn(new ReportColumn(i, "", widths[i], FALSE, -1, FALSE));
        track.SetTimeLineRange(0, 10000);
        track.SetViewPort(0, 600);
        h.Pump();
    }
    void TearDown() override {
        auto& params = qc::settings::GetAppParams();
        params.TimelineStyle = savedStyle;
        params.ShowTimeScale = savedScale;
        track.DestroyWindow();
    }
    // One block of the colour drawn by the painter on white, 10 px right of a 200 x 40 image's
    // left; its rectangle, left edge and middle in image pixels.
    struct Drawn {
        gfx::Image img{200, 40};
        RECT r{};
        int left = 0, mid = 0;
    };
    Drawn DrawOne(CTrackControlPaintManager& paint, COLORREF color, bool locked, bool selected,
                  int length) {
        Drawn d;
        gfx::Canvas dc(d.img);
        dc.FillSolidRect(RECT{0, 0, 200, 40}, RGB(255, 255, 255));
        CMyTrackBlock block;
        block.SetColor(color);
        block.SetLocked(locked);
        block.SetPosition(0);
        block.SetLength(length);
        const int x0 = track.PositionToTrack(0);
        dc.SetViewportOrg(10 - x0, 0);
        const RECT lane{x0 - 10, 0, x0 + 190, 40};
        paint.DrawBlock(dc, &track, lane, selected ? TRUE : FALSE, &block);
        d.r = block.GetRect();
        d.left = 10 + (d.r.left - x0);
        d.mid = d.left + (d.r.right - d.r.left) / 2;
        return d;
    }

    Harness h;
    test::Recorder owner;
    CMyTrackControl track;
    int savedStyle = 0, savedScale = 1;
};

} // namespace

// The plain look: a locked selected block gets the dark shadow frame over a solid fill, a
// selected unlocked one the light frame over a top-to-bottom gradient.
TEST_F(PainterTest, PlainLookFramesAndFills) {
    CTrackControlPaintManager paint(0);
    ASSERT_FALSE(paint.IsThemed());
    const COLORREF color = RGB(40, 120, 200);
    struct Case {
        const char* name;
        bool locked;
        bool gradient;
    };
    for (const Case& c : {Case{"locked selected", true, false}, Case{"selected", false, true}}) {
        const Drawn d = DrawOne(paint, color, c.locked, true, 20);
        const gfx::Image& img = d.img;
        const int left = d.left, mid = d.mid;
        if (c.locked) {
            EXPECT_EQ(PixelAt(img, left, 20), RGB(0x69, 0x69, 0x69)) << c.name;
            EXPECT_EQ(PixelAt(img, mid, 3), color) << c.name;
            EXPECT_EQ(PixelAt(img, mid, 36), color) << c.name;
        } else {
            EXPECT_NE(PixelAt(img, left, 20), RGB(0x69, 0x69, 0x69)) << c.name;
            EXPECT_NE(PixelAt(img, mid, 3), PixelAt(img, mid, 36)) << c.name;
        }
    }
}

// Ruler labels: time codes with "ShowTimeScale", frame numbers without.
TEST_F(PainterTest, RulerLabelsFollowShowTimeScale) {
    auto& params = qc::settings::GetAppParams();
    params.ShowTimeScale = 0;
    EXPECT_EQ(CTrackControlPaintManager(0).FormatTime(75), "75");
    params.ShowTimeScale = 1;
    EXPECT_NE(CTrackControlPaintManager(0).FormatTime(75), "75");
    EXPECT_NE(CTrackControlPaintManager(0).FormatTime(75).find(':'), std::string::npos);
}

// A row whose first media block is a video with its waveform shown at size 5 is 144 px taller
// than the kit's row; a size out of range adds only the thumbnails' 16 px.
TEST_F(PainterTest, RowHeightGrowsWithVideoAndWaveform) {
    std::string error;
    auto fixture = qc::timeline::BuildSceneFixture(
        R"({"layers": [{"objects": [{"id": "A", "start": 0, "duration": 100}]},
                       {"objects": [{"id": "B", "class": "audio", "start": 0, "duration": 100}]}]})",
        {}, &error);
    ASSERT_TRUE(fixture) << error;
    for (auto& row : qc::timeline::BuildFixtureRows(*fixture, nullptr, 0))
        track.AddRecord(row.Detach());
    track.Populate();
    CBaseObject* video = fixture->objects.at("A");
    video->GetWaveform().Show = 1;
    video->GetWaveform().Size = 5;
    auto* wave = dynamic_cast<qc::audio::WaveformCache*>(video->GetWaveformCache());
    ASSERT_TRUE(wave);
    wave->Count = 8;
    ASSERT_TRUE(wave->Peaks.Resize(8));
    auto* paint = dynamic_cast<CTrackControlPaintManager*>(track.GetTrackPaintManager());
    ASSERT_TRUE(paint);
    int kit = -1;
    auto heightOf = [&](CBaseObject* object) {
        for (int i = 0; i < track.GetRows()->GetCount(); ++i) {
            ReportRow* row = track.GetRows()->GetAt(i);
            auto* record = dynamic_cast<CMyReportRecord*>(row->GetRecord());
            if (record && record->GetTrackItem())
                for (int b = 0; b < record->GetTrackItem()->GetBlockCount(); ++b)
                    if (auto* block =
                            dynamic_cast<CMyTrackBlock*>(record->GetTrackItem()->GetBlock(b));
                        block && block->LinkedObject.Get() == object) {
                        kit = record->GetRowHeight() >= 0 ? record->GetRowHeight()
                                                          : paint->GetDefaultRowHeight();
                        return paint->GetRowHeight(&track, row);
                    }
        }
        return -1;
    };
    EXPECT_EQ(heightOf(video) - kit, 144);
    video->GetWaveform().Size = 9;
    EXPECT_EQ(heightOf(video) - kit, 16);
    video->GetWaveform().Show = 0;
    EXPECT_EQ(heightOf(video) - kit, 16);
    // An audio row without a filled waveform adds nothing.
    EXPECT_EQ(heightOf(fixture->objects.at("B")) - kit, 0);
}

// The themed look: a locked block's one-pixel accent frame over the darkened fill, a selected
// block's two-pixel accent frame with a grip on each side, an unselected one the darkened frame.
TEST_F(PainterTest, ThemedLookFramesGripsAndDarkenedLocks) {
    CTrackControlPaintManager paint(35618);
    ASSERT_TRUE(paint.IsThemed());
    const COLORREF color = RGB(40, 120, 200);
    const COLORREF darkened = RGB(40 * 180 / 255, 120 * 180 / 255, 200 * 180 / 255);
    struct Case {
        const char* name;
        bool locked, selected;
        COLORREF frame, inner, fill;
    };
    const Case cases[] = {
        {"locked", true, false, paint.m_clrAccent, darkened, darkened},
        {"selected", false, true, paint.m_clrAccent, paint.m_clrAccent, color},
        {"plain", false, false, darkened, color, color},
    };
    for (const Case& c : cases) {
        const Drawn d = DrawOne(paint, color, c.locked, c.selected, 100);
        const gfx::Image& img = d.img;
        const RECT& r = d.r;
        const int left = d.left, mid = d.mid;
        EXPECT_EQ(PixelAt(img, mid, r.top), c.frame) << c.name;
        EXPECT_EQ(PixelAt(img, mid, r.top + 1), c.inner) << c.name;
        EXPECT_EQ(PixelAt(img, mid, (r.top + r.bottom) / 2), c.fill) << c.name;
        // The selected block's left grip: filled with the grip colour at the middle of the left
        // inner frame.
        if (c.selected) {
            EXPECT_EQ(PixelAt(img, left + 2, (r.top + r.bottom) / 2), paint.m_clrGripFill);
        }
    }
}

// Markers on the marker line: a hidden one is neither drawn nor hit; one in its own colour is a
// narrower house of that colour; an inherited one's body ends higher.
TEST_F(PainterTest, MarkersShowTheirColourAndHideWhenAsked) {
    auto add = [&](int position, bool visible, bool ownColour, bool inherited) {
        CMyTrackMarker* m = CMyTrackMarker::NewTrackMarker();
        m->SetPosition(position);
        m->SetVisibleMarker(visible);
        m->SetCaptionVisible(FALSE);
        m->SetUseDefaultColor(ownColour ? FALSE : TRUE);
        m->SetBackColor(RGB(200, 0, 200));
        m->SetIsInherited(inherited ? 1 : 0);
        track.GetMarkers()->Add(m);
        return m;
    };
    CMyTrackMarker* hidden = add(100, false, false, false);
    CMyTrackMarker* own = add(200, true, true, false);
    add(300, true, false, false);
    add(400, true, false, true);
    track.RedrawControl();
    const gfx::Image img = h.Render(owner.m_hWnd);
    EXPECT_EQ(hidden->GetRect().left, -1);
    ASSERT_GE(own->GetRect().left, 0);
    const RECT header = track.GetTimeHeaderRect();
    const int y = header.bottom - 7; // inside every house's body
    EXPECT_EQ(PixelAt(img, track.PositionToTrack(200), y), RGB(200, 0, 200));
    EXPECT_NE(PixelAt(img, track.PositionToTrack(300), y), RGB(200, 0, 200));
    // The inherited body ends 9 px above the line's bottom, the plain one 5 px above it.
    const COLORREF body = PixelAt(img, track.PositionToTrack(300), y);
    EXPECT_NE(PixelAt(img, track.PositionToTrack(400), y), body);
    EXPECT_EQ(PixelAt(img, track.PositionToTrack(400), header.bottom - 11), body);
}

// Link badges: a linked object's block gets the plain link icon, the highlighted one when it or,
// unless the scene plays, a block of the same link on another row shows a selected object; one
// icon per block draw, and nothing for an unlinked object.
TEST_F(PainterTest, LinkBadgeLightsWithTheSelectedLink) {
    std::string error;
    auto fixture = qc::timeline::BuildSceneFixture(
        R"({"layers": [{"objects": [{"id": "A", "start": 0, "duration": 100, "link": 5}]},
                       {"objects": [{"id": "B", "start": 0, "duration": 100, "link": 5},
                                    {"id": "C", "start": 200, "duration": 100}]}]})",
        {}, &error);
    ASSERT_TRUE(fixture) << error;
    for (auto& row : qc::timeline::BuildFixtureRows(*fixture, nullptr, 0))
        track.AddRecord(row.Detach());
    track.Populate();
    auto blockOf = [&](const char* id) -> CMyTrackBlock* {
        for (wk::TrackItem* item : track.GetTrackCells())
            for (int b = 0; b < item->GetBlockCount(); ++b)
                if (auto* block = dynamic_cast<CMyTrackBlock*>(item->GetBlock(b));
                    block && block->LinkedObject.Get() == fixture->objects.at(id))
                    return block;
        return nullptr;
    };
    qc::ui::InstallProgramSvgRasterizer();
    bool playing = false;
    track.SetPlayingQuery([&] { return playing; });
    CTrackControlPaintManager paint(0);
    enum Look { kNone, kPlain, kLit };
    // The badge drawn into a 40 x 16 white image: which icon shows, and where the area starts.
    auto badge = [&](const char* id, int& left) {
        gfx::Image img(40, 16);
        gfx::Canvas dc(img);
        dc.FillSolidRect(RECT{0, 0, 40, 16}, RGB(255, 255, 255));
        RECT area{2, 0, 38, 16};
        paint.DrawBlockBadges(dc, area, blockOf(id), &track);
        left = area.left;
        int dark = 0, yellow = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 40; ++x) {
                const COLORREF c = PixelAt(img, x, y);
                dark += GetRValue(c) < 110 && GetGValue(c) < 110 && GetBValue(c) < 110;
                yellow += GetRValue(c) > 200 && GetGValue(c) > 160 && GetBValue(c) < 120;
            }
        EXPECT_TRUE(dark == 0 || yellow == 0) << id;
        return dark > 4 ? kPlain : yellow > 4 ? kLit : kNone;
    };
    struct Case {
        const char* name;
        const char* drawn;
        bool selectA, selectB, play;
        Look look;
    };
    const Case cases[] = {
        {"nothing selected", "A", false, false, false, kPlain},
        {"own object selected", "A", true, false, false, kLit},
        {"linked block selected", "A", false, true, false, kLit},
        {"linked block selected while playing", "A", false, true, true, kPlain},
        {"own object selected while playing", "A", true, false, true, kLit},
        {"unlinked object", "C", false, true, false, kNone},
    };
    for (const Case& c : cases) {
        fixture->objects.at("A")->SetSelected(c.selectA);
        fixture->objects.at("B")->SetSelected(c.selectB);
        playing = c.play;
        track.SetBadgeFlag(true);
        int left = 0;
        EXPECT_EQ(badge(c.drawn, left), c.look) << c.name;
        EXPECT_EQ(left, c.look == kNone ? 2 : 2 + 14) << c.name;
        EXPECT_EQ(track.IsBadgeFlagSet(), c.look == kNone) << c.name;
        // The flag is spent: a second badge drawing of the same block draw shows nothing.
        EXPECT_EQ(badge(c.drawn, left), kNone) << c.name;
    }
    wk::SetSvgRasterizer(nullptr);
}
