/*
 * Opens the MPEG-4 settings dialog in a headless window harness and checks what its pages show and
 * what they write back. Each test seeds the settings object through Set, then Run opens the dialog
 * modally and hands it to a callback that drives the controls with window messages. After the
 * dialog has closed, the test reads the same settings object again. That object lives as long as
 * the fixture, so a later Run starts from whatever an earlier "OK" or Set left in it.
 */
#include "ui/profiles/XviDSettings.h"

#include <functional>

#include <gtest/gtest.h>

#include "platform/media/classes/Create.h"
#include "platform/window/headless/Harness.h"
#include "ui/controls/DialogKit.h"

namespace qc::ui {
namespace {

class XviDSettingsTest : public ::testing::Test {
public:
    void SetUp() override {
        media::Ref<media::IVideoFormat> video;
        ASSERT_EQ(media::create(media::CLSID_VideoFormat, video), S_OK);
        // The local info is a copy, so the codec id takes effect only through SetInfo; the
        // settings interface is queried after that.
        auto info = video->GetInfo();
        info.codecId = media::kCodecXviD;
        video->SetInfo(info);
        settings = media::Query<media::IXviDSettings>(video);
        ASSERT_TRUE(settings);
        format = video;
    }
    // Reads, changes and writes back the whole structure. Fields the callback leaves alone keep
    // their values from earlier steps, so a test that needs a known start assigns s = {} first.
    void Set(const std::function<void(media::XviDSettings&)>& change) {
        auto s = settings->GetXviD();
        change(s);
        settings->SetXviD(s);
    }
    INT_PTR Run(const std::function<void(CXviDSettings&)>& act) {
        CXviDSettings dialog;
        dialog.m_pSettings = settings;
        // The callback has to be registered before DoModal, which runs it on the open dialog. It
        // must also end the dialog: an action that called OnOK has already done so, and the
        // IsModalDone check keeps its IDOK from being replaced by IDCANCEL.
        h.OnModal<CXviDSettings>([&](CXviDSettings& d) {
            act(d);
            if (!d.IsModalDone())
                d.EndDialog(wk::IDCANCEL);
        });
        return dialog.DoModal();
    }
    // CB_SETCURSEL does not notify the parent, so CBN_SELCHANGE is sent by hand; without it the
    // page's handlers would not react to the new selection.
    static void Choose(wk::Dialog& d, UINT id, int item) {
        wk::SendMessage(d.GetDlgItemHwnd(id), wk::CB_SETCURSEL, WPARAM(item), 0);
        d.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(int(id), wk::CBN_SELCHANGE),
                      LPARAM(d.GetDlgItemHwnd(id)));
    }
    // Stops at the first item with this exact text. A missing text is recorded as a failure but
    // does not end the test.
    static void ChooseText(wk::Dialog& d, UINT id, const std::string& text) {
        auto* box = static_cast<wk::ComboBox*>(d.GetDlgItem(id));
        for (int i = 0; i < box->GetCount(); ++i)
            if (box->GetLBText(i) == text)
                return Choose(d, id, i);
        ADD_FAILURE() << "no item " << text;
    }
    static std::string SelText(wk::Dialog& d, UINT id) {
        auto* box = static_cast<wk::ComboBox*>(d.GetDlgItem(id));
        const int sel = box->GetCurSel();
        return sel < 0 ? std::string() : box->GetLBText(sel);
    }
    static bool Enabled(wk::Dialog& d, UINT id) { return d.GetDlgItem(id)->IsWindowEnabled(); }
    static int Value(CXviDSettings& d) { return d.m_Main.m_Value.GetPos(); }
    static std::pair<int, int> SliderRange(CXviDSettings& d) {
        int lo = 0, hi = 0;
        d.m_Main.m_Slider.GetRange(lo, hi);
        return {lo, hi};
    }

    wk::test::Harness h;
    media::Ref<media::Object> format;
    media::Ref<media::IXviDSettings> settings;
};

TEST_F(XviDSettingsTest, ProfileLevelsLimitRateAndFeatures) {
    struct Case {
        const char* profile;
        int maxKbps;
        bool features; // quarter pixel, lumimasking, GMC, MPEG quantisation, B-VOPs
    };
    for (Case c : {Case{"Simple @ L0", 64, false}, Case{"Advanced Simple @ L5", 8000, true},
                   Case{"(unrestricted)", 36000, true}}) {
        // Every feature starts switched on, so a cleared box below can only result from choosing
        // the profile.
        Set([](media::XviDSettings& s) {
            s = {};
            s.quarterPixel = s.adaptiveQuantization = s.globalMotion = s.useBVops = -1;
            s.quantizationType = 1;
        });
        Run([&](CXviDSettings& d) {
            EXPECT_EQ(d.m_Tabs.GetItemCount(), 5);
            ChooseText(d.m_Main, IDC_XVID_PROFILE, c.profile);
            EXPECT_EQ(SliderRange(d), std::make_pair(16, c.maxKbps)) << c.profile;
            EXPECT_EQ(d.m_Main.GetDlgItemText(IDC_XVID_HIGH), std::to_string(c.maxKbps) + " kbps");
            EXPECT_EQ(d.m_Main.GetDlgItemText(IDC_XVID_LOW), "16 kbps");
            const std::pair<wk::Dialog*, UINT> boxes[] = {{&d.m_Main, IDC_XVID_QPEL},
                                                          {&d.m_Main, IDC_XVID_LUMIMASK},
                                                          {&d.m_Motion, IDC_XVID_GMC},
                                                          {&d.m_BVop, IDC_XVID_BVOPS}};
            // The boxes sit on three different pages, so a profile change on the Main page has to
            // reach the others. A feature the profile lacks is both disabled and unchecked.
            for (auto [page, id] : boxes) {
                EXPECT_EQ(Enabled(*page, id), c.features) << c.profile << " " << id;
                EXPECT_EQ(dlg::IsChecked(*page, id), c.features) << c.profile << " " << id;
            }
            EXPECT_EQ(Enabled(d.m_Quant, IDC_XVID_QTYPE), c.features);
            // Without MPEG quantisation the type falls back from 1 to item 0, and the B-frame
            // limit is disabled along with its "Use B-VOPs" box.
            EXPECT_EQ(d.m_Quant.m_cmbType.GetCurSel(), c.features ? 1 : 0);
            EXPECT_EQ(Enabled(d.m_BVop, IDC_XVID_MAXBFRAMES), c.features);
        });
    }
}

TEST_F(XviDSettingsTest, TargetsAndTheirValues) {
    // Quality 75 % shows 850 and is written back as 75 %.
    Set([](media::XviDSettings& s) {
        s.rateControl = 2;
        s.quality = 75;
    });
    EXPECT_EQ(Run([&](CXviDSettings& d) {
                  EXPECT_EQ(SelText(d.m_Main, IDC_XVID_TARGET), "Target quantizer");
                  // Quality runs against the quantizer: the missing 25 % of the 3000-wide range is
                  // 750, and 100 + 750 = 850.
                  EXPECT_EQ(Value(d), 850);
                  EXPECT_EQ(SliderRange(d), std::make_pair(100, 3100));
                  EXPECT_EQ(d.m_Main.GetDlgItemText(IDC_XVID_LOW), "100 (maximum quality)");
                  d.OnOK();
              }),
              wk::IDOK);
    EXPECT_DOUBLE_EQ(settings->GetXviD().quality, 75);
    EXPECT_EQ(settings->GetXviD().rateControl, 2);

    // "Two pass" turns a quantizer target into a bitrate target.
    Run([&](CXviDSettings& d) {
        // The shorter list has no quantizer item, so the selection has to move. This Run ends in a
        // cancel and stores nothing.
        ChooseText(d.m_Main, IDC_XVID_ENCODING, "Two pass");
        EXPECT_EQ(SelText(d.m_Main, IDC_XVID_TARGET), "Target bitrate");
        EXPECT_EQ(d.m_Main.m_cmbTarget.GetCount(), 2);
    });

    // A stored size of 0 shows 700; a typed size is written to both size values.
    Set([](media::XviDSettings& s) {
        s.rateControl = 3;
        s.targetSize = s.targetSize2 = 0;
    });
    Run([&](CXviDSettings& d) {
        ChooseText(d.m_Main, IDC_XVID_TARGET, "Target file size");
        EXPECT_EQ(Value(d), 700);
        EXPECT_FALSE(d.m_Main.m_Slider.IsWindowEnabled());
        d.m_Main.SetDlgItemText(IDC_XVID_VALUE, "1200");
        d.OnOK();
    });
    // The field counts in units of 1024: 1200 is stored as 1228800.
    EXPECT_EQ(settings->GetXviD().targetSize2, 1200 * 1024);
    EXPECT_EQ(settings->GetXviD().rateControl, 3);

    // Moving the slider puts its position into the field and the bitrate.
    Set([](media::XviDSettings& s) {
        s.rateControl = 1;
        s.bitrate = 900000;
    });
    Run([&](CXviDSettings& d) {
        EXPECT_EQ(Value(d), 900);
        d.m_Main.m_Slider.SetPos(1500);
        // SetPos moves the thumb without notifying, so the scroll message is sent by hand with the
        // slider's handle in LPARAM.
        d.m_Main.SendMessage(wk::WM_HSCROLL, 0, LPARAM(d.m_Main.m_Slider.GetSafeHwnd()));
        EXPECT_EQ(Value(d), 1500);
        d.OnOK();
    });
    // The field holds kilobits and the object bits per second, a factor of 1000: 900000 was shown
    // as 900, and 1500 is stored as 1500000.
    EXPECT_EQ(settings->GetXviD().bitrate, 1500000);
}

TEST_F(XviDSettingsTest, OkWithoutChangesReadsBackAndDefaultsRestore) {
    Set([](media::XviDSettings& s) {
        s.profileLevel = 243;
        s.twoPass = 1;
        s.bitrate = 640000;
        s.motionSearch = 4;
        s.vhqMode = 2;
        s.maxKeyInterval = 250;
        s.minPQuantizer = 3;
        s.maxBFrames = 3;
        s.bQuantizerRatio = 160;
        s.processorFlags = 0x80000000u | 0x1 | 0x8;
        s.cartoonMode = -1;
        s.turbo = -1;
    });
    const media::XviDSettings before = settings->GetXviD();
    Run([&](CXviDSettings& d) { d.OnOK(); });
    media::XviDSettings after = settings->GetXviD();
    // What "OK" writes beside the values (the markers of the bitrate target).
    EXPECT_EQ(after.quantizerTarget, -1);
    // These two fields are copied over so that the comparison below covers the remaining ones.
    after.quantizerTarget = before.quantizerTarget;
    after.quantizerSlider = before.quantizerSlider;
    EXPECT_EQ(after, before);
    Run([&](CXviDSettings& d) {
        EXPECT_TRUE(Enabled(d.m_Optimization, IDC_XVID_MMX));
        EXPECT_TRUE(dlg::IsChecked(d.m_Optimization, IDC_XVID_SSE2));
        EXPECT_EQ(d.m_Motion.m_cmbSearch.GetCurSel(), 4);
        // Restore Defaults: the object's defaults, shown at once.
        d.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(IDC_XVID_DEFAULTS, wk::BN_CLICKED),
                      LPARAM(d.GetDlgItemHwnd(IDC_XVID_DEFAULTS)));
        EXPECT_EQ(d.m_Motion.m_cmbSearch.GetCurSel(), media::XviDSettings{}.motionSearch);
        EXPECT_TRUE(dlg::IsChecked(d.m_Optimization, IDC_XVID_AUTO));
        EXPECT_FALSE(Enabled(d.m_Optimization, IDC_XVID_MMX));
        EXPECT_EQ(Value(d), 700);
    });
    // Run ended in a cancel, so the button itself must have put the defaults into the object, not
    // "OK".
    EXPECT_EQ(settings->GetXviD(), media::XviDSettings{});
}

TEST_F(XviDSettingsTest, ValuesOutsideTheControlsAreClamped) {
    Set([](media::XviDSettings& s) {
        s.profileLevel = 77; // no item carries it
        s.minIQuantizer = 0;
        s.maxIQuantizer = 99;
        s.maxBFrames = 9;
        s.bitrate = 90000000;
    });
    Run([&](CXviDSettings& d) {
        // With no item selected the limits come from the unrestricted row, hence 16 to 36000.
        EXPECT_EQ(d.m_Main.m_cmbProfile.GetCurSel(), -1);
        EXPECT_EQ(SliderRange(d), std::make_pair(16, 36000));
        d.OnOK();
    });
    const auto s = settings->GetXviD();
    // An unknown profile survives "OK" unchanged, while the numbers are brought to the nearest
    // limit: 0 becomes 1, 99 becomes 31, 9 becomes 5, and 90000 kbps becomes 36000.
    EXPECT_EQ(s.profileLevel, 77);
    EXPECT_EQ(s.minIQuantizer, 1);
    EXPECT_EQ(s.maxIQuantizer, 31);
    EXPECT_EQ(s.maxBFrames, 5);
    EXPECT_EQ(s.bitrate, 36000000);
}

} // namespace
} // namespace qc::ui
