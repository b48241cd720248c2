// The small settings dialogs run headless: each is opened modally and driven from its responder.

#include <algorithm>
#include <filesystem>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "OddFiles.h"
#include "TestEnvironment.h"

#include "platform/window/core/Controls.h"
#include "platform/window/core/DataExchange.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/dialogs/CuttingSplittingSettings.h"
#include "ui/dialogs/NormalizeSettings.h"
#include "ui/dialogs/OrderSettings.h"
#include "ui/dialogs/PointArgumentsSettings.h"
#include "ui/dialogs/TextEditor.h"
#include "ui/dialogs/TimelineCursorPositionDlg.h"
#include "ui/taskmessage/TaskMessage.h"

namespace qc::ui {
namespace {

// The id must exist in the dialog: the control is used without a null check.
bool Enabled(wk::Dialog& d, UINT id) {
    return d.GetDlgItem(id)->IsWindowEnabled() != FALSE;
}
void Click(wk::Dialog& d, UINT id) {
    wk::user::Click(d.GetDlgItemHwnd(id));
}

// Box 2240 is the split, 2245 the sprite option that depends on it, 2021 the removal of the source
// and 2020 the duration option, which is available while removal is off. The dialog starts from
// its defaults: everything on except the sprite.
TEST(CuttingSplittingSettings, DisabledOptionsStillReturnTheirState) {
    wk::test::Harness h;
    CCuttingSplittingSettings d;
    h.OnModal<CCuttingSplittingSettings>([](CCuttingSplittingSettings& dlg) {
        EXPECT_FALSE(Enabled(dlg, 2245) == false && dlg.m_bSplitByMarkers == false);
        EXPECT_TRUE(Enabled(dlg, 2245));
        EXPECT_FALSE(Enabled(dlg, 2020)); // remove source is on
        Click(dlg, 2245);                 // sprite on
        // The sprite box was ticked just before, so this shows that greying out does not clear the
        // tick.
        Click(dlg, 2240);                 // split off: the sprite option greys out
        EXPECT_FALSE(Enabled(dlg, 2245));
        // Two clicks bring removal back to on; the duration box is never clicked itself, so its
        // final value is its default.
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
    // Three options are on and the split is off, which gives 2 + 4 + 8 = 14; a disabled option
    // still contributes its bit.
    EXPECT_EQ(d.GetFlags(), 2u | 4u | 8u);
}

TEST(NormalizeSettings, OkAtOnceGivesTheDefaultsAndCancelKeepsTheMembers) {
    wk::test::Harness h;
    CNormalizeSettings ok;
    // Each of these differs from what the dialog starts with. OK without an edit overwrites them
    // with 80, off and on, so the members carry results out and are not read as starting values.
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
        // Both edits change controls only. The members are written on OK, so after Cancel they
        // must still hold 33, true and false.
        d.GetLevelEdit().SetPos(10);
        Click(d, 2230);
        Click(d, wk::IDCANCEL);
    });
    ASSERT_EQ(cancel.DoModal(), wk::IDCANCEL);
    EXPECT_EQ(cancel.m_nLevel, 33);
    EXPECT_TRUE(cancel.m_bApplyVolumeEffect);
    EXPECT_FALSE(cancel.m_bChangeVolumeProperty);
}

// Row 0 is the row for the common settings, so entry i of m_Entries stands on row i + 1.
std::vector<std::string> Items(wk::Dialog& d) {
    wk::ListBox* list = static_cast<wk::ListBox*>(d.GetDlgItem(1266));
    std::vector<std::string> out;
    for (int i = 0; i < list->GetCount(); ++i)
        out.push_back(list->GetText(i));
    return out;
}

// All numbers are frames at 30 per second. After the name an entry holds its length, its start and
// its own offset, so A is 60 frames long and starts at 300. Sorting by start gives B (30), C
// (150), A (300); the entries are then laid end to end from the earliest start.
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
        // B starts at 30 and lasts 90 frames, so C moves to 120; C lasts 30, so A moves to 150.
        EXPECT_EQ(dlg.m_Entries[1].start, 120);
        EXPECT_EQ(dlg.m_Entries[2].start, 150);
        // A ends at 150 + 60 = 210, and 210 less the common start of 30 leaves 180.
        EXPECT_EQ(dlg.GetDlgItemText(2249), "180"); // 6 s
        // The common offset of -1 s.
        dlg.GetDlgItem(2251)->SetWindowText("-30");
        // The offset is added at each joint and so accumulates: C goes to 120 - 30 = 90, and A to
        // 90 + 30 - 30 = 90. A now ends at 150, which leaves a total of 120.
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
        // An offset is the gap to the following entry, and the last one has none.
        EXPECT_FALSE(Enabled(dlg, 2250));
        EXPECT_FALSE(Enabled(dlg, 2251));
        Click(dlg, 2306); // A moves above C
        // The selection follows the moved entry from row 3 to row 2, which is index 1 in
        // m_Entries.
        EXPECT_EQ(dlg.GetSelection(), 2);
        EXPECT_EQ(dlg.m_Entries[1].name, "A");
        Click(dlg, wk::IDOK);
    });
    ASSERT_EQ(d.DoModal(), wk::IDOK);
    // Still the start of B, the earliest entry. The new order is B, A, C, and the move was made in
    // m_Entries itself.
    EXPECT_EQ(d.m_nCommonStart, 30);
    EXPECT_EQ(d.m_Entries[2].name, "C");
}

// Keeps each preview call in order, so a test can check both the values and how many calls were
// made.
struct Sink : CTimelineCursorPositionEvents {
    std::vector<int> positions;
    void OnCursorPositionChanged(int frames) override { positions.push_back(frames); }
};

TEST(TimelineCursorPosition, TypedTimeGoesToTheLaterFrameAndIsPreviewedAsTyped) {
    // A part of a frame is rounded away from zero: 0.001 s is 0.03 of a frame and gives 1, and the
    // negative time gives -1. A time that falls exactly on a frame stays there, as 1 s does on
    // frame 30.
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
        // The maximum of 100 frames at 30 per second is 3.333 s; the position of 10 frames is
        // 0.333 s.
        EXPECT_EQ(dlg.GetDlgItemText(2353), "00:03.333 / 100");
        EXPECT_EQ(dlg.GetTimeEdit().GetWindowText(), "+00:00:00.333");
        wk::user::TypeText(dlg.GetTimeEdit(), "+00:00:00.001");
        h.Pump();
        EXPECT_EQ(dlg.m_nPosition, 1);
        // The typed time must also reach the frame field, so that both fields show one position.
        EXPECT_EQ(dlg.GetFrameSpin().GetPos(), 1);
        dlg.GetFrameSpin().SetPos(500); // beyond the maximum: kept as typed
        h.Pump();
        Click(dlg, wk::IDOK);
    });
    ASSERT_EQ(d.DoModal(), wk::IDOK);
    EXPECT_EQ(d.m_nPosition, 500);
    // One call for the typed time and one for the frame field. Opening the dialog, the update of
    // one field from the other and OK add none.
    ASSERT_EQ(sink.positions.size(), 2u);
    EXPECT_EQ(sink.positions[0], 1);
    EXPECT_EQ(sink.positions[1], 500);
}

} // namespace
} // namespace qc::ui

namespace qc::ui {
namespace {

// Stands in for a chart series. The listed names and the stored values are separate, so a test can
// list a parameter that cannot be set; the two counters show how often a batch of changes records
// undo and rebuilds.
struct FakeSeries : IChartSeries {
    std::vector<std::string> names;
    std::map<std::string, double> values;
    int undo = 0, rebuilds = 0;
    void RecordUndo() override { ++undo; }
    std::vector<std::string> GetPointParameterNames() const override { return names; }
    // A name without a stored value is refused and not created, which is how a listed but missing
    // parameter behaves here.
    bool SetConstantValue(const std::string& name, double v) override {
        if (!values.count(name))
            return false;
        values[name] = v;
        return true;
    }
    void Rebuild() override { ++rebuilds; }
};

// The settings hold hundredths, so 100 is 1.00 and a step of 50 is 0.50. Missing_Argument is
// listed but refuses its value.
TEST(PointArgumentsSettings, ProcessNumbersTheArgumentsAndOkOnlyRemembers) {
    wk::test::Harness h;
    FakeSeries series;
    series.names = {"P1Argument",       "P1Value",    "P2Argument",
                    "Missing_Argument", "P3Argument", "P4Argument"};
    // -7 is a value the numbering cannot produce here, so an untouched parameter stands out.
    for (const char* n : {"P1Argument", "P1Value", "P2Argument", "P3Argument", "P4Argument"})
        series.values[n] = -7;
    // The parameters are global; setting them here makes the test independent of what ran before.
    settings::GetAppParams().PointArgumentInitial = 100;
    settings::GetAppParams().PointArgumentStep = 100;
    CPointArgumentsSettings d;
    d.m_pSeries = &series;
    h.OnModal<CPointArgumentsSettings>([&](CPointArgumentsSettings& dlg) {
        EXPECT_EQ(dlg.GetInitialEdit().GetWindowText(), "1.00");
        dlg.GetStepEdit().SetPos(50);
        // This button writes the values into the series. OK afterwards must not write again, which
        // the single undo and rebuild confirm.
        Click(dlg, 2253);
        Click(dlg, wk::IDOK);
    });
    ASSERT_EQ(d.DoModal(), wk::IDOK);
    EXPECT_EQ(series.values["P1Argument"], 1.0);
    EXPECT_EQ(series.values["P2Argument"], 1.5);
    // The refused name uses up no number: P2 gets 1.5 and P3 the next value, 2.0, not 2.5.
    EXPECT_EQ(series.values["P3Argument"], 2.0);
    EXPECT_EQ(series.values["P4Argument"], 2.5);
    EXPECT_EQ(series.values["P1Value"], -7); // not an argument
    // One undo record and one rebuild cover the whole batch, not one for each argument.
    EXPECT_EQ(series.undo, 1);
    EXPECT_EQ(series.rebuilds, 1);
    EXPECT_EQ(settings::GetAppParams().PointArgumentStep, 50);
    EXPECT_EQ(settings::GetAppParams().PointArgumentInitial, 100);
}

// Covers the helpers without a window. In the last case the breaks are LF, LF, a lone CR and one
// CR LF pair, so five characters make four breaks.
TEST(TextEditor, LineBreaksCodePagesAndDecoding) {
    // clang-format off
    const struct { const char* in; const char* out; bool changed; } cases[] = {
        {"a\nb\rc",       "a\r\nb\r\nc",   true},
        {"a\r\nb",        "a\r\nb",        false},
        {"plain",         "plain",         false},
        {"\n\n\r\r\n",    "\r\n\r\n\r\n\r\n", true},
    };
    // clang-format on
    for (const auto& c : cases) {
        std::string t = c.in;
        // The text is changed in place and the result tells whether anything had to change; text
        // that already uses CR LF reports false.
        EXPECT_EQ(NormalizeLineBreaks(t), c.changed) << c.in;
        EXPECT_EQ(t, c.out);
    }
    // The argument is the choice in the file dialog's list. A negative choice falls back to 0,
    // automatic detection, just like choice 0; 65001 is UTF-8 and 1200 is UTF-16 little endian.
    EXPECT_EQ(SubtitleCodePage(-3), 0u);
    EXPECT_EQ(SubtitleCodePage(0), 0u);
    EXPECT_EQ(SubtitleCodePage(1), 65001u);
    EXPECT_EQ(SubtitleCodePage(7), 1200u);
    // "Привет" in CP1251 under the Russian interface; the same bytes as Latin under English.
    const std::string cp1251 = "\xCF\xF0\xE8\xE2\xE5\xF2";
    // These bytes cannot be UTF-8: CF opens a two-byte sequence and F0 does not continue it. So
    // automatic detection falls back to the code page of the interface language, the third
    // argument.
    EXPECT_EQ(DecodeSubtitleText(cp1251, 0, 1), "Привет");
    EXPECT_EQ(DecodeSubtitleText(cp1251, 0, 0), "Ïðèâåò");
    // "Auto" reads UTF-8 without a mark as UTF-8 under any interface language, and drops a mark.
    EXPECT_EQ(DecodeSubtitleText("\xC3\x9Cmlaut \xC3\xBCnd \xC3\x9F", 0, 1), "Ümlaut ünd ß");
    EXPECT_EQ(DecodeSubtitleText("\xEF\xBB\xBF\xC3\x9F", 0, 0), "ß");
    // Invalid UTF-8 and a byte CP1252 leaves undefined become U+FFFD; NULs are dropped.
    EXPECT_EQ(DecodeSubtitleText("a\xFF"
                                 "b",
                                 65001),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(DecodeSubtitleText("a\x81", 1252, 0), "a\xEF\xBF\xBD");
    // The length is given because a string built from the bare literal would end at the NUL.
    EXPECT_EQ(DecodeSubtitleText(std::string("a\0b", 3), 65001), "ab");
    // The literal is split because the letter a is a hex digit and would extend the escape before
    // it. Its six bytes are the mark FF FE, 61 00 for a, and 16 04 for U+0416; the mark is
    // dropped.
    EXPECT_EQ(DecodeSubtitleText(std::string("\xFF\xFE"
                                             "a\0\x16\x04",
                                             6),
                                 1200),
              "aЖ");
}

TEST(TextEditor, PasteAndSubtitleFilesSwitchToSubtitleMode) {
    wk::test::Harness h;
    // The refusals below are shown as task messages, and the test counts them through the harness.
    InstallTaskMessagePresenter();
    const std::filesystem::path dir = test::TestRoot();
    test::WriteFileBytes(dir / "s.srt", "1\n00:00:01,000 --> 00:00:02,000\nGrüße\n");
    // One byte over the cap, the smallest size that must be refused.
    test::WriteFileBytes(dir / "big.srt", std::string(kMaxSubtitleFileBytes + 1, 'x'));
    CTextEditor d;
    d.m_strText = "old";
    h.OnModal<CTextEditor>([&](CTextEditor& dlg) {
        dlg.GetEdit().SetWindowText("");
        ASSERT_TRUE(wk::Clipboard::SetText("a\nb\rc"));
        // The clipboard holds a lone LF and a lone CR; pasting must turn both into CR LF.
        dlg.GetEdit().SendMessage(wk::WM_PASTE);
        EXPECT_EQ(dlg.GetEdit().GetWindowText(), "a\r\nb\r\nc");
        // Through the button: the file dialog's code page list chooses UTF-8.
        h.AnswerFile({(dir / "s.srt").string()}, 1, std::nullopt, 1);
        // The answer is queued beforehand because the file dialog runs modally inside this click.
        // Loading replaces the pasted text.
        Click(dlg, 2253);
        EXPECT_EQ(dlg.GetEdit().GetWindowText(), "1\r\n00:00:01,000 --> 00:00:02,000\r\nGrüße\r\n");
        EXPECT_EQ(dlg.m_nCodePageChoice, 1);
        // Missing and too large files are refused with the message.
        h.AnswerTask(wk::IDOK);
        // A refused load returns false and leaves the text alone, so the subtitles loaded before
        // are still there after OK.
        EXPECT_FALSE(dlg.LoadSubtitles((dir / "none.srt").string(), 1));
        h.AnswerTask(wk::IDOK);
        EXPECT_FALSE(dlg.LoadSubtitles((dir / "big.srt").string(), 1));
        Click(dlg, wk::IDOK);
    });
    ASSERT_EQ(d.DoModal(), wk::IDOK);
    EXPECT_EQ(d.m_nMode, 1); // loading switched to subtitles
    EXPECT_NE(d.m_strText.find("Grüße"), std::string::npos);
    // One message for each refused file; the successful load shows none.
    EXPECT_EQ(h.ShownTasks().size(), 2u);
    const auto& shown = h.ShownFileDialogs().front();
    ASSERT_EQ(shown.controls.size(), 1u);
    EXPECT_EQ(shown.controls[0].items.size(), 3u);
    // Index 1 in the list is the choice that m_nCodePageChoice reported above.
    EXPECT_EQ(shown.controls[0].items[1], "UTF-8");
}

TEST(TextEditor, SubtitlePathsThatAreNoRegularFileOrTooLargeAreRefusedAndLogged) {
    wk::test::Harness h;
    InstallTaskMessagePresenter();
    // Has to exist before the loads, since it collects the lines written while it is alive.
    qc::test::LogCapture log;
    CTextEditor d;
    h.OnModal<CTextEditor>([&](CTextEditor& dlg) {
        for (const auto& odd : qc::test::MakeOddFiles(200ull * 1024 * 1024, ".srt")) {
            // Each load is refused with a modal message, so its answer must be queued first or
            // nothing would close it.
            h.AnswerTask(wk::IDOK);
            EXPECT_FALSE(dlg.LoadSubtitles(odd.path, 1)) << odd.label;
        }
        Click(dlg, wk::IDCANCEL);
    });
    d.DoModal();
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[3].find("subtitle file"), std::string::npos) << lines[3]; // the cap names it
}

// The numeric fields of these dialogs drag like sliders: unfocused, a 10 px drag moves a field by
// half a step a pixel (the spin edit's drag rule), clamped into its range.
TEST(SettingsDialogs, NumericFieldsAreSlideredSpinEditsThatDrag) {
    struct Case {
        const char* dialog;
        std::vector<UINT> fields;
    } cases[] = {{"normalize", {2246}},
                 {"order", {2247, 2251}},
                 {"point arguments", {2246, 2247}},
                 {"cursor position", {2247}}};
    // Runs inside the open dialog, drags each listed field once and then cancels, so that DoModal
    // returns.
    auto check = [](wk::Dialog& d, const std::vector<UINT>& fields, wk::test::Harness& h) {
        for (UINT id : fields) {
            SCOPED_TRACE(id);
            auto* field =
                dynamic_cast<CSlideredSpinEdit*>(wk::Wnd::FromHandle(d.GetDlgItemHwnd(id)));
            // The control must be attached to the slidered class, not merely exist: a plain edit
            // with the same id fails here.
            ASSERT_NE(field, nullptr);
            EXPECT_TRUE(field->m_bDragEnabled);
            // The drag works on a field without focus, so the focus is parked on Cancel first.
            d.GetDlgItem(wk::IDCANCEL)->SetFocus();
            int lo = 0, hi = 0;
            field->GetRange(lo, hi);
            const int before = field->GetPos();
            // The value times the scale puts the start into the same units as the positions.
            const double base = field->GetValue() * field->GetSpin().GetScale();
            // 10 px at half a step a pixel are 5 steps: a field at 10 with a step of 1 is expected
            // at 15. The clamp covers fields that start near an end of their range.
            const int expect =
                std::clamp(CNumSpinCtrl::RoundToPos(field->GetSpin().GetStep() * 5 + base), lo, hi);
            const POINT press{20, 5};
            h.Press(field->m_hWnd, press);
            h.Move(field->m_hWnd, POINT{press.x + 10, press.y});
            h.Release(field->m_hWnd, POINT{press.x + 10, press.y});
            EXPECT_EQ(field->GetPos(), expect) << "from " << before;
            // A field already at the upper end would be clamped back to where it began, and the
            // check above would pass without any drag.
            EXPECT_NE(expect, before);
        }
        Click(d, wk::IDCANCEL);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        wk::test::Harness h;
        const std::string name = c.dialog;
        // The responder is registered for a dialog class, so each name needs its own branch with
        // its own type.
        if (name == "normalize") {
            CNormalizeSettings d;
            h.OnModal<CNormalizeSettings>(
                [&](CNormalizeSettings& dlg) { check(dlg, c.fields, h); });
            d.DoModal();
        } else if (name == "order") {
            COrderSettings d;
            h.OnModal<COrderSettings>([&](COrderSettings& dlg) { check(dlg, c.fields, h); });
            d.DoModal();
        } else if (name == "point arguments") {
            CPointArgumentsSettings d;
            h.OnModal<CPointArgumentsSettings>(
                [&](CPointArgumentsSettings& dlg) { check(dlg, c.fields, h); });
            d.DoModal();
        } else {
            CTimelineCursorPositionDlg d;
            d.m_Format = {1, 30.0};
            // This dialog gets its range from the caller; 10 within 0..100 leaves room for the
            // drag.
            d.m_nPosition = 10, d.m_nMinimum = 0, d.m_nMaximum = 100;
            h.OnModal<CTimelineCursorPositionDlg>(
                [&](CTimelineCursorPositionDlg& dlg) { check(dlg, c.fields, h); });
            d.DoModal();
        }
    }
}

} // namespace
} // namespace qc::ui
