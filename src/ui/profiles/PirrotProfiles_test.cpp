/*
 * Drives the recorder's profiles dialog through a headless window harness and checks what reaches
 * the profile manager and the disk. The fixture gives each test an emptied folder, a data home
 * inside it and one manager; Run opens a new dialog over that manager for a chosen format, so
 * edits made in one Run are still there in the next. Inside Run, Choose and Command send the
 * notifications a user's click would cause, and Audio and Dump then read the edited profile back
 * from the manager rather than from the controls.
 */
#include "ui/profiles/PirrotProfiles.h"

#include <cstdlib>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "media/convert/StreamInfo.h"
#include "media/profiles/ProfileStore.h"
#include "media/profiles/ValueTables.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/FormatSettings.h"
#include "platform/window/headless/Harness.h"
#include "ui/profiles/ProfileConfigSpy_test.h"

namespace qc::ui {
namespace {

namespace fs = std::filesystem;
using profiles::CPirrotProfileManager;

// Recorder format numbers as SetFormat takes them. They also index nothing here, so gaps such as
// the missing 2 are harmless to the tests.
constexpr int kMP3 = 0, kWMA = 1, kM4A = 3, kWAV = 4, kAIFF = 5, kOGG = 6, kAMR = 7;

// The harness and the manager live as long as the test, while the dialogs are locals of Run.
class PirrotProfilesTest : public ::testing::Test {
public:
    // The data home is set before the manager is made, so the manager finds the test's folder and
    // not the user's.
    void SetUp() override {
        root = qc::test::TestRoot() / "pirrot_profiles";
        // Files left by an earlier run would be loaded as saved profiles and change the expected
        // lists.
        fs::remove_all(root);
        fs::create_directories(root / "install" / "PirrotProfiles");
        ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        profiles::ProfileManagerOptions options;
        // The slash belongs to the value: the tests append relative paths such as
        // "PirrotProfiles/MP3Profiles.prop" straight to such a folder.
        options.installFolder = (root / "install").string() + "/";
        manager = std::make_unique<CPirrotProfileManager>("Pirrot", "PirrotProfiles", options);
    }
    // Opens the dialog for a format, lets act work on it while it is modal, and returns DoModal's
    // result. The manager keeps its state afterwards, so a caller can check the profile once the
    // dialog is gone.
    INT_PTR Run(int format,
                std::function<void(CPirrotProfilesEditor&, CPirrotProfilesPanel&)> act) {
        manager->SetFormat(format);
        CPirrotProfilesEditor editor;
        editor.m_pManager = manager.get();
        // The callback is registered before DoModal, which does not return until the dialog has
        // ended.
        h.OnModal<CPirrotProfilesEditor>([&](CPirrotProfilesEditor& d) {
            act(d, d.GetPanel());
            // When act has closed the dialog itself, for example with Apply, its result must
            // stand; otherwise the dialog is cancelled here so that DoModal can return.
            if (!d.IsModalDone())
                d.EndDialog(wk::IDCANCEL);
        });
        return editor.DoModal();
    }
    // A control's notification as Win32 packs it: id and code in wParam, the control's window in
    // lParam.
    static void Command(wk::Dialog& d, UINT id, UINT code) {
        d.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(int(id), code), LPARAM(d.GetDlgItemHwnd(id)));
    }
    // Takes a position in the box, not a table row. CB_SETCURSEL raises no CBN_SELCHANGE, so the
    // notification that makes the editor react is sent separately.
    static void Choose(wk::Dialog& d, UINT id, int item) {
        wk::SendMessage(d.GetDlgItemHwnd(id), wk::CB_SETCURSEL, WPARAM(item), 0);
        Command(d, id, wk::CBN_SELCHANGE);
    }
    // The id must name an existing combo box: the cast is unchecked and the pointer is used at
    // once.
    static std::vector<std::string> Items(wk::Dialog& d, UINT id) {
        auto* box = static_cast<wk::ComboBox*>(d.GetDlgItem(id));
        std::vector<std::string> out;
        for (int i = 0; i < box->GetCount(); ++i)
            out.push_back(box->GetLBText(i));
        return out;
    }
    static std::string SelText(wk::Dialog& d, UINT id) {
        auto* box = static_cast<wk::ComboBox*>(d.GetDlgItem(id));
        const int sel = box->GetCurSel();
        return sel < 0 ? std::string() : box->GetLBText(sel);
    }
    static std::vector<std::string> Lines(CPirrotProfilesPanel& p) {
        std::vector<std::string> out;
        for (int i = 0; i < p.GetList().GetCount(); ++i)
            out.push_back(p.GetList().GetText(i));
        return out;
    }
    // The first audio format of the manager's current profile, or null when there is no profile or
    // no audio stream.
    media::Ref<media::IAudioFormat> Audio() {
        auto p = manager->GetProfile(-1);
        return p ? GetAudioStreamFormat(p.Get(), 0, 1) : media::Ref<media::IAudioFormat>();
    }
    // The profile in its stored text form, which shows details that the format's info lacks, such
    // as the kind attribute.
    std::string Dump() {
        std::string text;
        if (auto p = manager->GetProfile(-1))
            p->SaveToText(text);
        return text;
    }
    // Tests the window's own style bit, so a hidden parent does not matter.
    static bool Visible(wk::Wnd& w) { return (w.GetStyle() & wk::WS_VISIBLE) != 0; }

    wk::test::Harness h;
    std::unique_ptr<CPirrotProfileManager> manager;
    fs::path root;
};

// A format shows one of the two editors and hides the other. The codec list is compared just for
// the audio editor, so WMA's empty list is a placeholder.
TEST_F(PirrotProfilesTest, FormatsChooseTheirEditorAndLists) {
    struct Case {
        int format;
        bool windowsMedia;
        std::vector<std::string> codecs;
    };
    const Case cases[] = {
        {kWMA, true, {}},
        {kMP3, false, {"Mpeg Layer 3"}},
        {kAMR, false, {"AMR WB ACELP", "AMR NB"}},
        {kWAV, false, {"IMA ADPCM", "MS ADPCM", "u-Law", "a-Law", "GSM 6.10", "PCM"}},
    };
    for (const Case& c : cases)
        Run(c.format, [&](CPirrotProfilesEditor& d, CPirrotProfilesPanel& p) {
            EXPECT_EQ(d.GetWindowText(), "Profiles editor");
            EXPECT_EQ(Visible(p.GetWMEditor()), c.windowsMedia) << c.format;
            EXPECT_EQ(Visible(p.GetAudioEditor()), !c.windowsMedia) << c.format;
            if (!c.windowsMedia) {
                EXPECT_EQ(Items(p.GetAudioEditor(), IDC_AE_CODEC), c.codecs) << c.format;
            }
        });
}

TEST_F(PirrotProfilesTest, CodecRowsAndTheirDefaults) {
    // AMR NB: eight rates, 8000 Hz, mono; PCM: no bit rate.
    Run(kAMR, [&](CPirrotProfilesEditor&, CPirrotProfilesPanel& p) {
        CAudioProfilesEditor& e = p.GetAudioEditor();
        Choose(e, IDC_AE_CODEC, 1); // AMR NB (the default profile already is)
        EXPECT_EQ(Items(e, IDC_AE_BITRATE),
                  (std::vector<std::string>{"12.2 kbps", "10.2 kbps", "7.95 kbps", "7.4 kbps",
                                            "6.7 kbps", "5.9 kbps", "5.15 kbps", "4.75 kbps"}));
        EXPECT_EQ(Items(e, IDC_AE_FREQUENCY), std::vector<std::string>{"8000 Hz"});
        EXPECT_EQ(Items(e, IDC_AE_CHANNELS), std::vector<std::string>{"Mono"});
        Choose(e, IDC_AE_BITRATE, 2);
        // The label is not the stored number: the item "7.95 kbps" writes 9000 bits per second.
        EXPECT_EQ(Audio()->GetInfo().bitrate, 9000);
        // AMR WB's default format.
        Choose(e, IDC_AE_CODEC, 0);
        auto info = Audio()->GetInfo();
        EXPECT_EQ(info.codecId, 0x12001);
        EXPECT_EQ(info.sampleRate, 16000);
        EXPECT_EQ(info.bitrate, 24000);
        // The same holds when reading back: the stored 24000 selects the item "23.85 kbps".
        EXPECT_EQ(SelText(e, IDC_AE_BITRATE), "23.85 kbps");
    });
    Run(kWAV, [&](CPirrotProfilesEditor&, CPirrotProfilesPanel& p) {
        CAudioProfilesEditor& e = p.GetAudioEditor();
        EXPECT_EQ(SelText(e, IDC_AE_CODEC), "PCM");
        EXPECT_EQ(e.GetDlgItem(IDC_AE_BITRATE)->IsWindowEnabled(), FALSE);
        EXPECT_TRUE(Items(e, IDC_AE_BITRATE).empty());
        Choose(e, IDC_AE_FREQUENCY, 7);
        EXPECT_EQ(Audio()->GetInfo().sampleRate, 8000);
    });
    // Every codec row a recorder format offers: its default format in the document.
    struct Row {
        // The position counts within the format's own codec box, so the same codec can have
        // different positions under two formats.
        int format, position;
        const char* kind;                            // the stored form names the format's class
        std::int32_t codec, rate, channels, bitrate; // -1: the object's default
    };
    const Row rows[] = {
        {kM4A, 1, "mp3", 0x15001, -1, -1, 128000},   {kM4A, 0, "aac", 0x15002, -1, -1, 128000},
        {kM4A, 2, "audio", 0x1500F, -1, -1, -1},     {kM4A, 3, "audio", 0x10006, -1, -1, -1},
        {kM4A, 4, "audio", 0x10007, -1, -1, -1},     {kM4A, 5, "audio", 0x12001, 16000, 1, 24000},
        {kM4A, 6, "audio", 0x12000, 8000, 1, 12000}, {kWAV, 0, "audio", 0x11001, -1, -1, -1},
        {kWAV, 1, "audio", 0x11006, -1, -1, -1},     {kWAV, 4, "audio", 0x15021, 8000, 1, 13000},
        {kAIFF, 2, "audio", 0x10001, -1, -1, -1},    {kOGG, 0, "audio", 0x15006, -1, -1, 128000},
    };
    for (const Row& r : rows)
        Run(r.format, [&](CPirrotProfilesEditor&, CPirrotProfilesPanel& p) {
            CAudioProfilesEditor& e = p.GetAudioEditor();
            const int count = int(Items(e, IDC_AE_CODEC).size());
            // Away from the row first when the profile already has it.
            if (e.GetDlgItem(IDC_AE_CODEC) &&
                static_cast<wk::ComboBox*>(e.GetDlgItem(IDC_AE_CODEC))->GetCurSel() == r.position &&
                count > 1)
                Choose(e, IDC_AE_CODEC, (r.position + 1) % count);
            Choose(e, IDC_AE_CODEC, r.position);
            auto info = Audio()->GetInfo();
            // Names the failing row in messages: M4A with its second codec gives "3/1".
            const std::string what = std::to_string(r.format) + "/" + std::to_string(r.position);
            EXPECT_EQ(info.codecId, r.codec) << what;
            if (r.rate >= 0) {
                EXPECT_EQ(info.sampleRate, r.rate) << what;
            }
            if (r.channels >= 0) {
                EXPECT_EQ(info.channels, r.channels) << what;
            }
            if (r.bitrate >= 0) {
                EXPECT_EQ(info.bitrate, r.bitrate) << what;
            }
            EXPECT_NE(Dump().find(std::string("kind=\"") + r.kind + "\""), std::string::npos)
                << what << Dump();
        });
}

// The spy stands in front of the real configuration, counts the settings dialogs asked for and
// changes the bit rate, so a dialog that was opened and accepted can be seen in the profile.
TEST_F(PirrotProfilesTest, ConfigureAsksOnlyForCodecsWithSettings) {
    media::Ref<media::IProfileConfig> real;
    ASSERT_EQ(media::create(media::CLSID_ProfileConfig, real), S_OK);
    auto spy = media::MakeRef<testing_support::SpyConfig>(real.Get());
    profiles::SetProfileConfig(spy.Get());
    spy->answer = 1;
    Run(kAMR, [&](CPirrotProfilesEditor&, CPirrotProfilesPanel& p) {
        Command(p.GetAudioEditor(), IDC_AE_CONFIGURE, wk::BN_CLICKED);
    });
    EXPECT_EQ(spy->shown, 1);
    // The spy's 96000 has arrived in the AMR profile, because answer 1 accepts the change. This is
    // read before the next Run switches the format.
    EXPECT_EQ(Audio()->GetInfo().bitrate, 96000);
    Run(kWAV, [&](CPirrotProfilesEditor&, CPirrotProfilesPanel& p) {
        Command(p.GetAudioEditor(), IDC_AE_CONFIGURE, wk::BN_CLICKED); // PCM
    });
    // The count has not moved, so PCM opened no settings dialog.
    EXPECT_EQ(spy->shown, 1);
    // The configuration is shared by the process and must not stay replaced for the tests that
    // follow.
    profiles::SetProfileConfig(nullptr);
}

// The value lists depend on the codec, so moving between profiles must refill them and not merely
// change the selection.
TEST_F(PirrotProfilesTest, SelectingAProfileOfAnotherCodecShowsItsLists) {
    Run(kM4A, [&](CPirrotProfilesEditor&, CPirrotProfilesPanel& p) {
        CAudioProfilesEditor& e = p.GetAudioEditor();
        Command(p, IDC_PR_ADD, wk::BN_CLICKED);
        Choose(e, IDC_AE_CODEC, 6); // AMR NB for the second profile
        EXPECT_EQ(Items(e, IDC_AE_FREQUENCY), std::vector<std::string>{"8000 Hz"});
        // Setting the selection from code sends no notification, hence the explicit LBN_SELCHANGE
        // after it.
        p.GetList().SetCurSel(0);
        Command(p, IDC_PR_LIST, wk::LBN_SELCHANGE);
        EXPECT_EQ(SelText(e, IDC_AE_CODEC), "AAC MPEG2/4");
        EXPECT_EQ(Items(e, IDC_AE_FREQUENCY).size(), 8u);
        EXPECT_EQ(SelText(e, IDC_AE_BITRATE), "128 kbps");
    });
}

TEST_F(PirrotProfilesTest, UnknownKindIsRowZeroAndCannotSwitch) {
    manager->SetFormat(kMP3);
    auto p = manager->GetProfile(-1);
    // Without an audio entry the profile has no format whose kind could be recognised.
    p->Remove("AudioStreamInfo", -1);
    manager->SetProfile(p.Get(), -1);
    EXPECT_EQ(CAudioProfilesEditor::GetCodecRow(p.Get()), 0);
    Run(kMP3, [&](CPirrotProfilesEditor&, CPirrotProfilesPanel& panel) {
        Choose(panel.GetAudioEditor(), IDC_AE_CODEC, 0);
        // Picking a codec has not created a stream: the profile still has no audio.
        EXPECT_FALSE(Audio());
    });
}

// One long session in which the steps build on each other; the manager's index counts from 0, the
// counter text from 1.
TEST_F(PirrotProfilesTest, PanelCommands) {
    Run(kWAV, [&](CPirrotProfilesEditor&, CPirrotProfilesPanel& p) {
        ASSERT_EQ(Lines(p), std::vector<std::string>{"PCM - 44100 Hz, Stereo"});
        EXPECT_EQ(p.GetDlgItemText(IDC_PR_COUNT), "1/1");
        // Typing renames the line at once.
        p.SetDlgItemText(IDC_PR_NAME, "Voice");
        EXPECT_EQ(Lines(p), std::vector<std::string>{"Voice"});
        Command(p, IDC_PR_ADD, wk::BN_CLICKED);
        Command(p, IDC_PR_ADD, wk::BN_CLICKED);
        EXPECT_EQ(Lines(p), (std::vector<std::string>{"Voice", "Voice", "Voice"}));
        EXPECT_EQ(p.GetDlgItemText(IDC_PR_COUNT), "3/3");
        p.SetDlgItemText(IDC_PR_NAME, "Last");
        // Down on the last does nothing; up moves it.
        Command(p, IDC_PR_DOWN, wk::BN_CLICKED);
        // Index 2 is the last of three profiles.
        EXPECT_EQ(manager->GetProfileIndex(), 2);
        Command(p, IDC_PR_UP, wk::BN_CLICKED);
        EXPECT_EQ(Lines(p), (std::vector<std::string>{"Voice", "Last", "Voice"}));
        EXPECT_EQ(p.GetDlgItemText(IDC_PR_COUNT), "2/3");
        // The index is changed behind the dialog's back, so the panel has to be refreshed before a
        // command is sent.
        manager->SetProfileIndex(0);
        p.UpdateSelection();
        Command(p, IDC_PR_UP, wk::BN_CLICKED);
        EXPECT_EQ(manager->GetProfileIndex(), 0);
        // Deleting the last selects the first; deleting the only one leaves a default.
        manager->SetProfileIndex(2);
        p.UpdateSelection();
        Command(p, IDC_PR_DELETE, wk::BN_CLICKED);
        // With index 2 of three deleted, two profiles remain and the selection wraps to the first.
        EXPECT_EQ(manager->GetProfileIndex(), 0);
        EXPECT_EQ(p.GetDlgItemText(IDC_PR_COUNT), "1/2");
        Command(p, IDC_PR_DELETE, wk::BN_CLICKED);
        Command(p, IDC_PR_DELETE, wk::BN_CLICKED);
        EXPECT_EQ(Lines(p), std::vector<std::string>{"PCM - 44100 Hz, Stereo"});
        // Restore: the saved list comes back; an index past its end becomes 0.
        Command(p, IDC_PR_SAVE, wk::BN_CLICKED);
        Command(p, IDC_PR_ADD, wk::BN_CLICKED);
        Command(p, IDC_PR_ADD, wk::BN_CLICKED);
        // One saved profile and two added ones put the selection at index 2, which the restored
        // list of one no longer has.
        EXPECT_EQ(manager->GetProfileIndex(), 2);
        Command(p, IDC_PR_RESTORE, wk::BN_CLICKED);
        EXPECT_EQ(Lines(p).size(), 1u);
        EXPECT_EQ(manager->GetProfileIndex(), 0);
        // Selecting a line shows it.
        Command(p, IDC_PR_INSERT, wk::BN_CLICKED);
        p.GetList().SetCurSel(0);
        Command(p, IDC_PR_LIST, wk::LBN_SELCHANGE);
        EXPECT_EQ(manager->GetProfileIndex(), 0);
        EXPECT_EQ(p.GetDlgItemText(IDC_PR_COUNT), "1/2");
    });
}

// The recorder's store as the program makes it, over the factory files beside the program, in a
// fresh home: the editor lists the factory MP3 set, twice alike, and nothing is written.
TEST_F(PirrotProfilesTest, FreshHomeListsTheShippedSetAndWritesNothing) {
    const std::string factory = QC_FACTORY_PROGRAM_FOLDER;
    // The expected names are read straight from the factory file, independently of the store under
    // test.
    std::vector<std::string> shipped;
    {
        media::Ref<media::IProfileSystem> system;
        ASSERT_EQ(media::create(media::CLSID_ProfileSystem, system), S_OK);
        ASSERT_EQ(system->Load(factory + "PirrotProfiles/MP3Profiles.prop"), S_OK);
        for (std::int32_t i = 0; i < system->GetCount(); ++i) {
            media::Ref<media::IPropertyBag> p;
            system->GetProfile(i, p);
            // A profile that cannot be read still adds an empty name, so the positions stay
            // comparable.
            shipped.push_back(p ? p->GetString("ProfileName", 0, "") : "");
        }
    }
    // More than one name is needed to tell the factory set from a single default profile.
    ASSERT_GT(shipped.size(), 1u);
    const fs::path home = root / "fresh";
    ::setenv("XDG_DATA_HOME", home.c_str(), 1);
    // The second pass starts from the same untouched home, which shows that opening the editor
    // once left nothing behind for the next start.
    for (int pass = 0; pass < 2; ++pass) {
        profiles::ProfileManagerOptions options;
        options.installFolder = factory;
        auto store = profiles::CreateProfileStore("Pirrot", "PirrotProfiles", 0, options);
        // Ownership passes from the store's pointer to the fixture's, and reset destroys the
        // manager used so far.
        manager.reset(profiles::AsPirrotProfileManager(store.release()));
        ASSERT_TRUE(manager);
        EXPECT_EQ(manager->IsReady(), 1);
        Run(kMP3, [&](CPirrotProfilesEditor&, CPirrotProfilesPanel& p) {
            EXPECT_EQ(Lines(p), shipped) << pass;
        });
        EXPECT_FALSE(fs::exists(home)) << pass;
    }
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
}

TEST_F(PirrotProfilesTest, ApplyEndsWithOkAndSavedFileHoldsTheEdit) {
    const fs::path file = root / "data" / "Tolvane" / "Pirrot" / "MP3Profiles.prop";
    fs::remove(file);
    EXPECT_EQ(Run(kMP3,
                  [&](CPirrotProfilesEditor&, CPirrotProfilesPanel& p) {
                      p.SetDlgItemText(IDC_PR_NAME, "Podcast <&> voice");
                      // Typing has changed the manager's profile, but the file appears with Save
                      // and not before.
                      EXPECT_FALSE(fs::exists(file));
                      Choose(p.GetAudioEditor(), IDC_AE_BITRATE, 7); // 96 kbps
                      Command(p, IDC_PR_SAVE, wk::BN_CLICKED);
                      Command(p, IDC_PR_APPLY, wk::BN_CLICKED);
                  }),
              wk::IDOK);
    ASSERT_TRUE(fs::exists(file));
    // xmllint exits with 0 for well-formed XML, so the tool must be installed where the test runs.
    const std::string cmd = "xmllint --noout '" + file.string() + "' 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    // The characters that XML reserves must be in the file in their escaped form.
    const std::string grep = "grep -q 'Podcast &lt;&amp;&gt; voice' '" + file.string() + "'";
    EXPECT_EQ(std::system(grep.c_str()), 0);
    EXPECT_EQ(Audio()->GetInfo().bitrate, 96000);
    // Escape: IDCANCEL, the edits stay in the manager.
    EXPECT_EQ(Run(kMP3,
                  [&](CPirrotProfilesEditor&, CPirrotProfilesPanel& p) {
                      p.SetDlgItemText(IDC_PR_NAME, "Kept");
                      p.OnCancel();
                  }),
              wk::IDCANCEL);
    EXPECT_EQ(manager->GetProfile(-1)->GetString("ProfileName", 0, ""), "Kept");
}

// Opening the editor on a wave format it does not know replaces that format by the first listed
// one.
TEST_F(PirrotProfilesTest, WindowsMediaProfileWithUnknownWaveFormatTakesTheFirst) {
    // The test later picks the second format, so the first codec needs at least two.
    if (manager->m_WMAudioCodecs.empty() || manager->m_WMAudioCodecs[0].formats.size() < 2)
        GTEST_SKIP() << "no Windows Media audio formats";
    manager->SetFormat(kWMA);
    auto p = manager->GetProfile(-1);
    ASSERT_TRUE(p);
    auto a = GetAudioStreamFormat(p.Get(), 0, 1);
    auto info = a->GetInfo();
    // Eighteen bytes that match no listed format, with the last two set to zero.
    info.waveFormat.assign(18, 0xEE);
    info.waveFormat[16] = info.waveFormat[17] = 0;
    a->SetInfo(info);
    manager->SetProfile(p.Get(), -1);
    Run(kWMA, [&](CPirrotProfilesEditor&, CPirrotProfilesPanel& panel) {
        auto& first = manager->m_WMAudioCodecs[0].formats[0];
        // Nothing has been chosen yet: showing the profile was enough to replace the stream.
        EXPECT_EQ(Audio()->GetInfo().waveFormat, first.format->GetInfo().waveFormat);
        EXPECT_EQ(SelText(panel.GetWMEditor(), IDC_WME_FORMAT), first.description);
        Choose(panel.GetWMEditor(), IDC_WME_FORMAT, 1);
        EXPECT_EQ(Audio()->GetInfo().waveFormat,
                  manager->m_WMAudioCodecs[0].formats[1].format->GetInfo().waveFormat);
    });
}

} // namespace
} // namespace qc::ui
