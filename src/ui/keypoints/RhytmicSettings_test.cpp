// "Edit the Beat settings" on the headless backend: the audio objects offered, "Create points"
// writing one key per click with one undo step, OK without a second run, the custom frequency row.
#include "ui/keypoints/RhytmicSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "model/objectbase/ModelInterfaces.h"
#include "model/params/KeyView.h"
#include "platform/window/core/Controls.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/controls/DialogKit.h"
#include "ui/keypoints/ParamTemplateDialogs.h"
#include "ui/splineeditor/SplineEditorTestSupport.h"

namespace qc::ui {
namespace {

using splinetest::SetKeys;

// Clicks of 5 ms at 2 kHz, served at 16-bit mono 44.1 kHz.
class ClickReader : public IAudioReader {
public:
    // Samples is the whole sound, Cursor the next sample to serve, and Buffer the bytes served but
    // not yet skipped.
    std::vector<std::int16_t> Samples;
    std::size_t Cursor = 0;
    std::vector<std::uint8_t> Buffer;
    explicit ClickReader(std::vector<double> at, double lengthMs) {
        // There are 44.1 samples per millisecond, so 4000 ms makes 176400 samples, all silent
        // until the clicks are written in.
        Samples.resize(std::size_t(lengthMs * 44.1));
        // Each click is 220 samples, about 5 ms, and the one at 500 ms starts near sample 22050.
        // Nothing checks the end, so a click must start early enough to fit into the length.
        for (double t : at)
            for (int i = 0; i < 220; ++i)
                Samples[std::size_t(t * 44.1) + std::size_t(i)] =
                    std::int16_t(20000 * std::sin(2 * M_PI * 2000 * i / 44100.0));
    }
    // The requested format is ignored, because the reader has only one to offer.
    bool InitReader(int, int, bool, bool, int, bool) override {
        Cursor = 0;
        Buffer.clear();
        return true;
    }
    bool ReadNextBlock(double ms) override {
        // A 10 ms block is 441 samples or 882 bytes. The last block is cut short, and at the end
        // nothing is added; Cursor never passes the size, so the subtraction cannot wrap.
        const std::size_t n =
            std::min(std::size_t(std::llround(ms * 44.1)), Samples.size() - Cursor);
        const auto* p = reinterpret_cast<const std::uint8_t*>(Samples.data() + Cursor);
        Buffer.insert(Buffer.end(), p, p + n * 2);
        Cursor += n;
        return true;
    }
    // Drops bytes from the front, at most as many as are there, and returns how many went.
    std::size_t SkipBytes(std::size_t count) override {
        count = std::min(count, Buffer.size());
        Buffer.erase(Buffer.begin(), Buffer.begin() + std::ptrdiff_t(count));
        return count;
    }
    // A time past the end stops at the last position. Bytes already in Buffer stay until they are
    // cleared or skipped.
    std::int32_t Seek(double ms) override {
        Cursor = std::min(Samples.size(), std::size_t(ms * 44.1));
        return 0;
    }
    void ClearBuffers() override { Buffer.clear(); }
    void Close() override { Buffer.clear(); }
    // Counts bytes, two for each sample.
    std::size_t GetUsed() const override { return Buffer.size(); }
    const std::uint8_t* GetCurrentData() const override { return Buffer.data(); }
    int GetSampleRate() const override { return 44100; }
    int GetChannels() const override { return 1; }
    int GetGain() const override { return 32; }
};

class AudioDrawable : public objtest::CTestDrawable {
public:
    // Four clicks a second apart in 4 s of sound. The reader is a member, so the pointer handed
    // out is good as long as the drawable lives.
    ClickReader Reader{{500, 1500, 2500, 3500}, 4000};
    IAudioReader* GetAudioReader() override { return &Reader; }
};

class Host : public IKeyEditorHost {
public:
    // Keeps the ids of the messages in the order they were asked for.
    std::vector<int> Messages;
    int MessageBoxId(int id, unsigned) override {
        Messages.push_back(id);
        return wk::IDOK;
    }
};

class RhytmicDialog : public ::testing::Test {
protected:
    void SetUp() override {
        settings::GetAppParams().TimelineScaleMode = 0;
        // Set explicitly because the dialog takes it over from the application's settings when the
        // parameter has no record.
        settings::GetAppParams().BeatsSelectedOnly = 0;
        container.SetUndoLimit(20);
        object = objtest::MakeDrawable(7, 0, 101); // 4 s at 25 fps
        container.AddTop(object);
        auto p = std::make_unique<CParameterComplexDouble>(nullptr, std::pair{0.0, 100.0}, "Level",
                                                           "Level");
        p->SetRange(0.0, 100.0);
        SetKeys(*p, {{0, 0}, {0.5, 40}, {1, 0}}, 2);
        // Kept before ownership moves into the object's parameter list.
        level = p.get();
        object->GetParameters().push_back(std::move(p));
        ASSERT_TRUE(panel.CreateEx(0, "Panel", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                   RECT{0, 0, 900, 300}, nullptr, 0));
        page.SetObject(object, level);
        page.SetHost(&host);
        ASSERT_TRUE(page.Create(&panel, POINT{0, 0}, 500));
    }
    void AddAudio(const char* title) {
        auto* a = new AudioDrawable();
        // The id follows the container's size and starts at 20 or more, which keeps it apart from
        // the owner's 7.
        a->SetObjectId(int(container.GetSize()) + 20);
        // At 25 frames per second, 100 frames are the 4000 ms that the reader holds.
        a->SetStartAndDuration(0, 100);
        a->SetTitle(title);
        container.AddTop(a);
    }
    // OK writes into the shared application settings, so all of them go back to their defaults for
    // the next test.
    void TearDown() override { settings::GetAppParams() = settings::AppParams(); }

    wk::test::Harness h;
    objtest::CTestContainer container;
    objtest::CTestDrawable* object = nullptr;
    CParameterComplexDouble* level = nullptr;
    wk::Wnd panel;
    Host host;
    CParameterSettings page;
};

TEST_F(RhytmicDialog, CreatePointsMakesOneKeyPerClickInOneStepAndOkDoesNotRunAgain) {
    // Added in reverse order of title, so the check below shows that the list was sorted.
    AddAudio("drums");
    AddAudio("Bass");
    CRhytmicSettings d(page, object);
    d.Show();
    ASSERT_TRUE(d.GetSafeHwnd());
    ASSERT_EQ(d.GetAudioObjects().size(), 2u);
    EXPECT_EQ(d.GetAudioObjects()[0].first, "Bass"); // by title, case ignored
    const int undo = container.GetUndoCount();
    d.CreatePoints();
    EXPECT_EQ(d.GetRuns(), 1);
    EXPECT_EQ(container.GetUndoCount(), undo + 1);
    CKeyView k(level);
    // The first key, four clicks, the silence after the last, the last key.
    ASSERT_EQ(k.Count(), 7);
    // Key 0 is the first key, so click i is key i + 1. Positions are fractions of the owner; times
    // 4000 ms they have to come within 1 ms of 500, 1500, 2500 and 3500.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(k.Position(i + 1) * 4000, 500 + 1000 * i, 1) << i;
    // OK right after with the same settings: no second run, the application's settings are
    // left as they were; the record goes to the parameter.
    const settings::AppParams appBefore = settings::GetAppParams();
    d.OnOK();
    EXPECT_EQ(settings::GetAppParams().BeatsMinSoundValue, appBefore.BeatsMinSoundValue);
    EXPECT_EQ(d.GetRuns(), 1);
    // OK destroys the window but not the dialog object, which is why d can be shown again below.
    EXPECT_FALSE(d.GetSafeHwnd());
    ASSERT_NE(level->GetBeatsSettings(), nullptr);
    // Shown again, it opens with the parameter's record; a changed setting runs again on OK.
    d.Show();
    wk::Edit* sensitivity = static_cast<wk::Edit*>(d.GetDlgItem(2382));
    // Written as a user would see it, with the unit; the dialog reads it back as 80.
    sensitivity->SetWindowText("80 %");
    d.OnOK();
    EXPECT_EQ(d.GetRuns(), 2);
    // The second run adds exactly one more undo step.
    EXPECT_EQ(container.GetUndoCount(), undo + 2);
    // This time the settings differ from the application's, so OK writes them there too.
    EXPECT_EQ(settings::GetAppParams().BeatsMinSoundValue, 80);
}

TEST_F(RhytmicDialog, WithoutAudioNothingRunsAndAnUnknownRangeShowsCustom) {
    CRhytmicSettings d(page, object);
    d.Show();
    EXPECT_TRUE(d.GetAudioObjects().empty());
    const auto before = CKeyView(level).Count();
    // With an empty list the box has no selection, and the run ends before it takes a snapshot or
    // counts itself.
    d.CreatePoints();
    EXPECT_EQ(d.GetRuns(), 0);
    EXPECT_EQ(CKeyView(level).Count(), before);
    // The frequency preset follows the range: 10-100 is row 1, 123-456 the custom row (9).
    static_cast<wk::Edit*>(d.GetDlgItem(2383))->SetWindowText("10 Hz");
    // The range matches row 1 only once both limits are in place.
    static_cast<wk::Edit*>(d.GetDlgItem(2384))->SetWindowText("100 Hz");
    EXPECT_EQ(int(wk::SendMessage(d.GetDlgItemHwnd(2400), wk::CB_GETCURSEL)), 1);
    // Only the low limit changes, which makes the range 123 to 100; no preset has that pair, so
    // the box moves to the custom row.
    static_cast<wk::Edit*>(d.GetDlgItem(2383))->SetWindowText("123 Hz");
    EXPECT_EQ(int(wk::SendMessage(d.GetDlgItemHwnd(2400), wk::CB_GETCURSEL)), 9);
    // "Reset frequency" analyses every frequency again; "Reset" restores the defaults.
    static_cast<wk::Button*>(d.GetDlgItem(6))->SendMessage(wk::BM_CLICK);
    EXPECT_EQ(d.ReadSettings().LowHz, 0);
    EXPECT_EQ(d.ReadSettings().HighHz, 22050);
    // Moved away from its default first, so that the reset has something to undo.
    static_cast<wk::Edit*>(d.GetDlgItem(2382))->SetWindowText("20 %");
    static_cast<wk::Button*>(d.GetDlgItem(7))->SendMessage(wk::BM_CLICK);
    EXPECT_EQ(d.ReadSettings().Sensitivity, 100);
    // The amplitude comes from the parameter's limits: 100 - 0 = 100.
    EXPECT_EQ(d.ReadSettings().Amplitude, 100);
    d.OnCancel();
    EXPECT_FALSE(d.GetSafeHwnd());
}

TEST_F(RhytmicDialog, TheKeyEditorsBeatEntryMakesTheDialog) {
    AddAudio("drums");
    // Connects the page's template commands to the dialogs; the command below depends on it.
    InstallKeyTemplateDialogs();
    EXPECT_TRUE(page.ApplyKeyTemplate(22408, true));
    // Removed again within the test, since this fixture's TearDown does not do it.
    SetKeyTemplateDialogs(nullptr);
}

} // namespace
} // namespace qc::ui
