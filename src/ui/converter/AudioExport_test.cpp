// The audio export dialog over a clip with a sine track: what it hands the format object, the
// written files as ffprobe reads them, the formats' lists, the deleted zones and the overwrite
// question.

#include "ui/converter/AudioExport.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "TestEnvironment.h"
#include "media/profiles/ProfileManager.h"
#include "model/filedesc/DstFileDesc.h"
#include "model/filedesc/FileDesc.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/ClassRegistry.h"
#include "platform/window/core/CommonDialogs.h"
#include "platform/window/headless/Harness.h"
#include "ui/automation/JsonWriter.h"

namespace qc::ui {
namespace {

namespace fs = std::filesystem;

// Runs the audio export dialog without a screen against a real three-second clip and checks both
// what the dialog records and what ends up on disk. SetUp makes the clip with ffmpeg and opens it
// as a source; Open hands that source and the profile manager to a new dialog. The tests then
// press its buttons through WM_COMMAND and read its fields, while ffprobe reads the written files.
// Message boxes are answered from the harness's queue, so an answer has to be queued before the
// press that raises its box. The dialog borrows raw pointers, so it must go before the source and
// the manager.
class AudioExportTest : public ::testing::Test {
protected:
    // A failed ASSERT here leaves SetUp and gtest skips the test body, so the tests may rely on
    // the clip, the manager and the source being there.
    void SetUp() override {
        h.SetDpi(96);
        dir = qc::test::TestRoot() / "audio_export";
        // Files left by an earlier run would raise the overwrite question where a test expects a
        // first export to ask nothing.
        fs::remove_all(dir);
        fs::create_directories(dir);
        clip = dir / "clip.mkv";
        // The sine source is mono, so "-ac 2" makes the clip stereo. Its 48000 Hz differs from the
        // 44100 the WAV test expects, so that rate can only come from the dialog. The length, d=3,
        // is the 3.0 seconds checked later.
        const auto r = qc::test::RunCommand({qc::test::FindTool("ffmpeg"), "-v", "error", "-y",
                                             "-f", "lavfi", "-i", "sine=f=440:r=48000:d=3", "-ac",
                                             "2", "-c:a", "flac", clip.string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        ASSERT_EQ(media::create(media::CLSID_ProfileConfig, config), S_OK);
        profiles::SetProfileConfig(config.Get());
        profiles::ProfileManagerOptions options;
        options.installFolder = (dir / "install").string() + "/";
        fs::create_directories(options.installFolder);
        manager = std::make_unique<profiles::CProfileManager>("Quillcut", "Profiles", 0, options);
        source = qc::TRef<CFileDesc>::Adopt(new CFileDesc(nullptr));
        ASSERT_EQ(source->OpenFile(nullptr, clip.string(), "", 0), 0);
        ASSERT_TRUE(source->m_pDstFileDesc);
    }
    // gtest calls this even after SetUp failed, so each reset must also work on a member that was
    // never filled. The dialog goes first because it points into the source and the manager.
    void TearDown() override {
        dialog.reset();
        source.Reset();
        manager.reset();
        profiles::SetProfileConfig(nullptr);
    }
    // The three fields are set before the window is created, so that they are in place when the
    // dialog initialises itself from them.
    void Open(const std::string& output) {
        dialog = std::make_unique<CAudioExport>();
        dialog->m_pDstFileDesc = source->m_pDstFileDesc.get();
        dialog->m_pProfileManager = manager.get();
        dialog->m_strOutputPath = output;
        ASSERT_TRUE(dialog->CreateIndirect(CAudioExport::Template(), nullptr));
        h.Pump();
    }
    // Export with the success message answered OK.
    void ExportAnswered() {
        // Queued first because SendMessage runs the handler in place, and the box can be up before
        // the call returns.
        h.AnswerTask(wk::IDOK);
        dialog->SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(CAudioExport::IDC_EXPORT, 0), 0);
        h.Pump();
    }
    // Returns the bare values of the asked entries joined by commas, for example "mp3,128000",
    // since "p=0" leaves out the section name.
    std::string Probe(const fs::path& file, const std::string& entries) {
        const auto r =
            qc::test::RunCommand({qc::test::FindTool("ffprobe"), "-v", "error", "-show_entries",
                                  entries, "-of", "csv=p=0", file.string()});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::string out = r.out;
        // The line end and trailing commas go, so the result can be compared as a whole or read as
        // a number.
        while (!out.empty() && (out.back() == '\n' || out.back() == ','))
            out.pop_back();
        return out;
    }
    // With no number in the output std::stod throws, which gtest reports as a failed test.
    double Duration(const fs::path& file) { return std::stod(Probe(file, "format=duration")); }
    std::vector<std::string> Items(const wk::ComboBox& c) {
        std::vector<std::string> items;
        for (int i = 0; i < c.GetCount(); ++i)
            items.push_back(c.GetLBText(i));
        return items;
    }

    // Declared first, so it is built before the other members and destroyed after them.
    wk::test::Harness h;
    fs::path dir, clip;
    media::Ref<media::IProfileConfig> config;
    std::unique_ptr<profiles::CProfileManager> manager;
    qc::TRef<CFileDesc> source;
    std::unique_ptr<CAudioExport> dialog;
};

TEST_F(AudioExportTest, WavAt44100StereoHandsTheFormatItsByteRate) {
    Open((dir / "out.mp4").string());
    EXPECT_EQ(dialog->GetFormat(), 1);
    // The dialog starts on format 1, MP3, and has already replaced the .mp4 of the given path.
    EXPECT_EQ(dialog->m_Output.GetWindowText(), (dir / "out.mp3").string());
    dialog->SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(CAudioExport::IDC_WAV, 0), 0);
    EXPECT_FALSE(dialog->m_Bitrate.IsWindowEnabled());
    EXPECT_EQ(dialog->m_Rate.GetLBText(dialog->m_Rate.GetCurSel()), "44100 Hz");
    EXPECT_EQ(dialog->m_Channels.GetLBText(dialog->m_Channels.GetCurSel()), "Stereo");
    ExportAnswered();
    EXPECT_EQ(dialog->m_nLastResult, 1);
    // For WAV the figure is bytes per second: 44100 samples x 2 channels x 2 bytes = 176400. For
    // MP3 the same field holds bits per second.
    EXPECT_EQ(dialog->m_nLastBitrate, 176400);
    EXPECT_EQ(Probe(dir / "out.wav", "stream=codec_name,sample_rate,channels"),
              "pcm_s16le,44100,2");
    EXPECT_NEAR(Duration(dir / "out.wav"), 3.0, 0.05);
    EXPECT_TRUE(dialog->IsIdle());
    EXPECT_EQ(dialog->m_ExportButton.GetWindowText(), "Export");
    EXPECT_EQ(h.Unanswered(), 0);
}

TEST_F(AudioExportTest, Mp3At128kbps) {
    Open((dir / "song").string()); // no extension: the format's is appended
    EXPECT_EQ(dialog->m_Bitrate.GetLBText(dialog->m_Bitrate.GetCurSel()), "128 kbps");
    ExportAnswered();
    EXPECT_EQ(dialog->m_nLastBitrate, 128000);
    // The list's "128 kbps" becomes 128000, both in the dialog's field and in the stream ffprobe
    // reads.
    EXPECT_EQ(Probe(dir / "song.mp3", "stream=codec_name,bit_rate"), "mp3,128000");
}

TEST_F(AudioExportTest, FormatsOfferTheirListsAndChangeOnlyTheExtension) {
    // The dots in the folder and in "take.one" must survive; only the last extension may change.
    // The folder need not exist, because this test exports nothing.
    Open((dir / "sub.dir" / "take.one.wav").string());
    struct Case {
        UINT radio;
        const char* extension;
        std::size_t bitrates;
        bool eightKhzMonoOnly;
    };
    // WAV stands last, so its expected empty bitrate list also shows that the entries of the
    // formats before it were cleared.
    for (const Case& c : {Case{CAudioExport::IDC_M4A, ".m4a", 13, false},
                          Case{CAudioExport::IDC_AAC, ".aac", 13, false},
                          Case{CAudioExport::IDC_OGG, ".ogg", 13, false},
                          Case{CAudioExport::IDC_AMR, ".amr", 8, true},
                          Case{CAudioExport::IDC_WAV, ".wav", 0, false}}) {
        // The command goes straight to the dialog, so it selects AMR even though its button is
        // greyed.
        dialog->SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(int(c.radio), 0), 0);
        EXPECT_EQ(dialog->m_Output.GetWindowText(),
                  (dir / "sub.dir" / (std::string("take.one") + c.extension)).string());
        EXPECT_EQ(Items(dialog->m_Bitrate).size(), c.bitrates) << c.extension;
        if (c.eightKhzMonoOnly) {
            EXPECT_EQ(Items(dialog->m_Rate), std::vector<std::string>{"8000 Hz"});
            EXPECT_EQ(Items(dialog->m_Channels), std::vector<std::string>{"Mono"});
            EXPECT_EQ(dialog->m_Bitrate.GetLBText(dialog->m_Bitrate.GetCurSel()), "12.2 kbps");
        } else {
            EXPECT_EQ(Items(dialog->m_Rate).size(), 8u);
            EXPECT_EQ(Items(dialog->m_Channels), (std::vector<std::string>{"Stereo", "Mono"}));
        }
    }
    // A dot in a folder name is not an extension, and neither is the dot that starts a file name,
    // so in both cases the new extension is appended.
    EXPECT_EQ(ReplaceExtension("/a.b/c", ".wav"), "/a.b/c.wav");
    EXPECT_EQ(ReplaceExtension("/a/.hidden", ".wav"), "/a/.hidden.wav");
}

// AMR has no encoder in this build: its button is greyed and says so; the others are offered.
TEST_F(AudioExportTest, FormatsWithoutAnEncoderAreGreyedAndSayWhy) {
    Open((dir / "voice.wav").string());
    // The radio buttons' ids run on from IDC_WAV, so index i serves as format number, button index
    // and id offset alike.
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const bool amr = CAudioExport::IDC_WAV + UINT(i) == CAudioExport::IDC_AMR;
        EXPECT_EQ(AudioExportFormatWritable(i), !amr);
        EXPECT_EQ(dialog->m_Radios[i].IsWindowEnabled() != FALSE, !amr);
        const std::string caption = dialog->m_Radios[i].GetWindowText();
        EXPECT_EQ(caption.find("no encoder") != std::string::npos, amr) << caption;
    }
}

TEST_F(AudioExportTest, AmrWithoutAnEncoderShowsTheErrorAndWritesNothing) {
    Open((dir / "voice.wav").string());
    dialog->SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(CAudioExport::IDC_AMR, 0), 0);
    std::string shown;
    // The content is copied out while the box is being answered, since it is checked only after
    // the export has ended.
    h.AnswerTask([&](wk::TaskDialog& d) {
        shown = d.m_strContent;
        return INT_PTR(wk::IDOK);
    });
    dialog->SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(CAudioExport::IDC_EXPORT, 0), 0);
    h.Pump();
    EXPECT_EQ(shown, "Error during conversion. The conversion was not completed!");
    // The result is -1 after an error, 0 after Cancel and 1 after success.
    EXPECT_EQ(dialog->m_nLastResult, -1);
    // Both outcomes are accepted: 0 if the export failed before a bitrate was set, or 12000, which
    // is 12.2 kbps without its fraction.
    EXPECT_EQ(dialog->m_nLastBitrate == 0 || dialog->m_nLastBitrate == 12000, true);
    // An empty file left behind is allowed; only written content fails the check.
    EXPECT_FALSE(fs::exists(dir / "voice.amr") && fs::file_size(dir / "voice.amr") > 0);
    EXPECT_TRUE(dialog->IsIdle());
    EXPECT_TRUE(dialog->m_CloseButton.IsWindowEnabled());
}

TEST_F(AudioExportTest, AreasOfDeletionShortenTheExportOnlyWhenUsed) {
    TEditLists lists;
    // The zone's 800 is milliseconds: the export should last about 2.2 s with the zone used and
    // 3.0 s without, the 0.8 s difference checked at the end.
    lists.appliedZones = {TDeleteZone{1000, 800, 0}};
    source->m_pDstFileDesc->SetEditLists(lists);
    Open((dir / "cut.wav").string());
    dialog->SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(CAudioExport::IDC_WAV, 0), 0);
    dialog->m_UseZones.SetCheck(1);
    ExportAnswered();
    const double with = Duration(dir / "cut.wav");
    // Without this the second export would raise the overwrite question, and ExportAnswered queues
    // only the answer to the success message.
    fs::remove(dir / "cut.wav");
    dialog->m_UseZones.SetCheck(0);
    ExportAnswered();
    const double without = Duration(dir / "cut.wav");
    EXPECT_NEAR(without - with, 0.8, 0.03) << with << " " << without;
}

TEST_F(AudioExportTest, OverwriteQuestionYesToAllHoldsForOneExportAndCancelStops) {
    Open((dir / "again.wav").string());
    dialog->SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(CAudioExport::IDC_WAV, 0), 0);
    ExportAnswered(); // the first export asks nothing
    int asked = 0;
    // The inner lambda runs after this one has returned, so it copies the id; it refers to the
    // counter, which lives until the test ends.
    const auto answer = [&](INT_PTR id) {
        h.AnswerTask([&asked, id](wk::TaskDialog& d) {
            ++asked;
            EXPECT_EQ(d.m_strContent,
                      "Output file already exists, are you sure you want to replace it?");
            return id;
        });
    };
    // Yes to All: asked once, done.
    answer(4);
    // Two answers are now queued in the order they are needed: the overwrite question's, then the
    // OK for the success message.
    ExportAnswered();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(dialog->m_nLastResult, 1);
    // The next export asks again; Cancel: no success message, idle again.
    answer(wk::IDCANCEL);
    // Sent directly and not through ExportAnswered, because a cancelled export shows no success
    // message and the queued OK would be left over.
    dialog->SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(CAudioExport::IDC_EXPORT, 0), 0);
    h.Pump();
    // The second question shows that Yes to All was forgotten when its export ended.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(dialog->m_nLastResult, 0);
    EXPECT_TRUE(dialog->IsIdle());
    EXPECT_EQ(dialog->m_ExportButton.GetWindowText(), "Export");
    EXPECT_EQ(h.Unanswered(), 0);
    CJsonWriter w;
    dialog->Describe(w);
    EXPECT_NE(w.Text().find("\"radios\""), std::string::npos);
}

} // namespace
} // namespace qc::ui
