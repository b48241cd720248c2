// The small settings dialogs run headless: each is opened modally and driven from its responder.

#include <gtest/gtest.h>

#include "platform/window/core/Controls.h"
#include "platform/window/headless/Harness.h"
#include "ui/dialogs/CuttingSplittingSettings.h"
#include "ui/dialogs/NormalizeSettings.h"
#include "ui/dialogs/OrderSettings.h"
#include "ui/dialogs/TimelineCursorPositionDlg.h"

namespace qc::ui {
namespace {

bool Enabled(wk::Dialog& d, UINT id) {
    return d.GetDlgItem(id)->IsWindowEnabled() != FALSE;
}
void Click(wk::Dialog& d, UINT id) {
    wk::user::Click(d.GetDlgItemHwnd(id));
}

TEST(CuttingSplittingSettings, DisabledOptionsStillReturnTheirState) {
    wk::test::Harness h;
    CCuttingSplittingSettings d;
    h.OnModal<CCuttingSplittingSettings>([](CCuttingSplittingSettings& dlg) {
        EXPECT_FALSE(Enabled(dlg, 2245) == false && dlg.m_bSplitByMarkers == false);
        EXPECT_TRUE(Enabled(dlg, 2245));
        EXPECT_FALSE(Enabled(dlg, 2020)); // remove source is on
        Click(dlg, 2245);                 // sprite on
        Click(dlg, 2240);                 // split off: the sprite option greys out
        EXPECT_FALSE(Enabled(dlg, 2245));
        Click(dlg, 2021); // remove off: duration enabled
        EXPECT_TRUE(Enabled(dlg, 2020));
        Click(dlg, 2021); // and on again
        EXPECT_FALSE(Enabled(dlg, 2020));
        Click(dlg, wk::IDOK);
    });
    ASSERT_EQ(d.DoModal(), wk::IDOK);
    EXPECT_FALSE(d.m_bSplitByMarkers);
    EXPECT_TRUE(d.m_bPartsIntoSprite); // kept although disabled
    EXPECT_TRUE(d.m_bRemoveSource);
    EXPECT_TRUE(d.m_bDurationToContent); // kept although disabled
    EXPECT_EQ(d.GetFlags(), 2u | 4u | 8u);
}

TEST(NormalizeSettings, OkAtOnceGivesTheDefaultsAndCancelKeepsTheMembers) {
    wk::test::Harness h;
    CNormalizeSettings ok;
    ok.m_nLevel = 5, ok.m_bWithFilters = true, ok.m_bChangeVolumeProperty = false;
    h.OnModal<CNormalizeSettings>([](CNormalizeSettings& d) { Click(d, wk::IDOK); });
    ASSERT_EQ(ok.DoModal(), wk::IDOK);
    EXPECT_EQ(ok.m_nLevel, 80);
    EXPECT_FALSE(ok.m_bWithFilters);
    EXPECT_TRUE(ok.m_bChangeVolumeProperty);
    EXPECT_FALSE(ok.m_bApplyVolumeEffect);

    CNormalizeSettings cancel;
    cancel.m_nLevel = 33, cancel.m_bApplyVolumeEffect = true,
    cancel.m_bChangeVolumeProperty = false;
    h.OnModal<CNormalizeSettings>([](CNormalizeSettings& d) {
        d.GetLevelEdit().SetPos(10);
        Click(d, 2230);
        Click(d, wk::IDCANCEL);
    });
    ASSERT_EQ(cancel.DoModal(), wk::IDCANCEL);
    EXPECT_EQ(cancel.m_nLevel, 33);
    EXPECT_TRUE(cancel.m_bApplyVolumeEffect);
    EXPECT_FALSE(cancel.m_bChangeVolumeProperty);
}

std::vector<std::string> Items(wk::Dialog& d) {
    wk::ListBox* list = static_cast<wk::ListBox*>(d.GetDlgItem(1266));
    std::vector<std::string> out;
    for (int i = 0; i < list->GetCount(); ++i)
        out.push_back(list->GetText(i));
    return out;
}

TEST(OrderSettings, ListsByStartPlacesInSequenceAndAppliesTheCommonOffset) {
    wk::test::Harness h;
    COrderSettings d;
    d.m_Format = TimeCodeFormat{1, 30.0};
    d.m_Entries = {{nullptr, nullptr, "A", 60, 300, 0},
                   {nullptr, nullptr, "B", 90, 30, 0},
                   {nullptr, nullptr, "C", 30, 150, 0}};
    h.OnModal<COrderSettings>([](COrderSettings& dlg) {
        const auto items = Items(dlg);
        ASSERT_EQ(items.size(), 4u);
        EXPECT_EQ(items[0], "Common settings for all objects");
        EXPECT_NE(items[1].find("1. "), std::string::npos);
        EXPECT_NE(items[1].find(" - B"), std::string::npos);
        EXPECT_NE(items[3].find(" - A"), std::string::npos);
        EXPECT_EQ(dlg.m_Entries[0].start, 30);
        EXPECT_EQ(dlg.m_Entries[1].start, 120);
        EXPECT_EQ(dlg.m_Entries[2].start, 150);
        EXPECT_EQ(dlg.GetDlgItemText(2249), "180"); // 6 s
        // The common offset of -1 s.
        dlg.GetDlgItem(2251)->SetWindowText("-30");
        EXPECT_EQ(dlg.m_Entries[1].start, 90);
        EXPECT_EQ(dlg.m_Entries[2].start, 90);
        EXPECT_EQ(dlg.GetDlgItemText(2249), "120"); // 4 s
        // First entry: no move up; last: no move down and no offset.
        dlg.Select(1);
        EXPECT_FALSE(Enabled(dlg, 2306));
        EXPECT_TRUE(Enabled(dlg, 2254));
        dlg.Select(3);
        EXPECT_TRUE(Enabled(dlg, 2306));
        EXPECT_FALSE(Enabled(dlg, 2254));
        EXPECT_FALSE(Enabled(dlg, 2250));
        EXPECT_FALSE(Enabled(dlg, 2251));
        Click(dlg, 2306); // A moves above C
        EXPECT_EQ(dlg.GetSelection(), 2);
        EXPECT_EQ(dlg.m_Entries[1].name, "A");
        Click(dlg, wk::IDOK);
    });
    ASSERT_EQ(d.DoModal(), wk::IDOK);
    EXPECT_EQ(d.m_nCommonStart, 30);
    EXPECT_EQ(d.m_Entries[2].name, "C");
}

struct Sink : CTimelineCursorPositionEvents {
    std::vector<int> positions;
    void OnCursorPositionChanged(int frames) override { positions.push_back(frames); }
};

TEST(TimelineCursorPosition, TypedTimeGoesToTheLaterFrameAndIsPreviewedAsTyped) {
    EXPECT_EQ(CursorTextToFrames({1, 30.0}, "00:00:00.001"), 1);
    EXPECT_EQ(CursorTextToFrames({1, 30.0}, "00:00:01.000"), 30);
    EXPECT_EQ(CursorTextToFrames({1, 30.0}, "-00:00:00.001"), -1);

    wk::test::Harness h;
    Sink sink;
    CTimelineCursorPositionDlg d;
    d.m_Format = {1, 30.0};
    d.m_nPosition = 10, d.m_nMinimum = 0, d.m_nMaximum = 100;
    d.m_pEvents = &sink;
    h.OnModal<CTimelineCursorPositionDlg>([&](CTimelineCursorPositionDlg& dlg) {
        EXPECT_EQ(dlg.GetDlgItemText(2353), "00:03.333 / 100");
        EXPECT_EQ(dlg.GetTimeEdit().GetWindowText(), "+00:00:00.333");
        wk::user::TypeText(dlg.GetTimeEdit(), "+00:00:00.001");
        h.Pump();
        EXPECT_EQ(dlg.m_nPosition, 1);
        EXPECT_EQ(dlg.GetFrameSpin().GetPos(), 1);
        dlg.GetFrameSpin().SetPos(500); // beyond the maximum: kept as typed
        h.Pump();
        Click(dlg, wk::IDOK);
    });
    ASSERT_EQ(d.DoModal(), wk::IDOK);
    EXPECT_EQ(d.m_nPosition, 500);
    ASSERT_EQ(sink.positions.size(), 2u);
    EXPECT_EQ(sink.positions[0], 1);
    EXPECT_EQ(sink.positions[1], 500);
}

} // namespace
} // namespace qc::ui
