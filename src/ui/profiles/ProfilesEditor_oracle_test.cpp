// A profile edited in the profile editor and saved is the one the converter tool uses: the saved
// file read by xmllint, and qcconvert's output read by ffprobe.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "platform/media/classes/Create.h"
#include "platform/window/headless/Harness.h"
#include "ui/profiles/ProfilesEditor.h"

namespace qc::ui {
namespace {

namespace fs = std::filesystem;

// Each tool sits in a folder of its own name, so "qcconvert" gives tools/qcconvert/qcconvert under
// the binary directory.
std::string Tool(const std::string& name) {
    return (qc::test::BinaryDir() / "tools" / name / name).string();
}

// Sends the notification a control would send its parent: id in the low word, code in the high
// word, the control's handle in lParam. Setting a selection or text from code doesn't raise these
// notifications, so the page's handlers run only because of this call.
void Command(wk::Dialog& d, UINT id, UINT code) {
    d.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(int(id), code), LPARAM(d.GetDlgItemHwnd(id)));
}

TEST(ProfilesEditorOracle, AnEditedProfileIsTheOneTheConverterWrites) {
    QC_REQUIRE_TOOL("xmllint");
    QC_REQUIRE_TOOL("ffmpeg");
    QC_REQUIRE_TOOL("ffprobe");
    const fs::path root = qc::test::TestRoot() / "profiles_editor_oracle";
    // Starts from an empty tree, so a profile file found later can only come from this run.
    fs::remove_all(root);
    fs::create_directories(root / "install");
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    media::Ref<media::IProfileConfig> config;
    ASSERT_EQ(media::create(media::CLSID_ProfileConfig, config), S_OK);
    // Stays installed while the manager and editor live; it is cleared only after the block below
    // has destroyed both.
    profiles::SetProfileConfig(config.Get());
    {
        wk::test::Harness h;
        profiles::ProfileManagerOptions options;
        options.installFolder = (root / "install").string() + "/";
        profiles::CProfileManager manager("Tessalon", "TessalonProfiles", 0, options);
        manager.m_nGroup = 0;
        // Group 0 and format 27 are the same pair later given to qcconvert as --group and --type.
        manager.SelectFormat(27);
        ASSERT_GT(manager.GetProfileCount(), 0);
        manager.SetProfileIndex(0);
        CProfilesEditor editor;
        editor.m_pProfileManager = &manager;
        // Registered before DoModal, which returns only once the dialog ends; the edits therefore
        // run inside that call.
        h.OnModal<CProfilesEditor>([&](CProfilesEditor& d) {
            CProfilesPanel& panel = d.GetPanel();
            CAVIProfilesEditor& page = panel.GetAVIPage();
            auto* codecs = static_cast<wk::ComboBox*>(page.GetDlgItem(IDC_PG_VCODEC));
            int h264 = -1;
            for (int i = 0; i < codecs->GetCount(); ++i)
                if (codecs->GetLBText(i).rfind("H.264", 0) == 0)
                    h264 = i;
            ASSERT_GE(h264, 0);
            codecs->SetCurSel(h264);
            Command(page, IDC_PG_VCODEC, wk::CBN_SELCHANGE);
            for (auto [id, text] : {std::pair{IDC_PG_WIDTH, "640"},
                                    {IDC_PG_HEIGHT, "360"},
                                    {IDC_PG_BITRATE, "900"}}) {
                page.SetDlgItemText(id, text);
                Command(page, id, wk::EN_KILLFOCUS);
            }
            // The save must come before EndDialog, since the file checked below is written by this
            // command.
            Command(panel, IDC_PP_SAVE, wk::BN_CLICKED);
            d.EndDialog(wk::IDCANCEL);
        });
        editor.DoModal();
    }
    profiles::SetProfileConfig(nullptr);

    const fs::path file = root / "data/Tolvane/Tessalon/Profiles/PC_MP4Profile.prop";
    ASSERT_TRUE(fs::exists(file));
    auto xpath = [&](const std::string& path) {
        auto r =
            qc::test::RunCommand({qc::test::FindTool("xmllint"), "--xpath", path, file.string()});
        std::ifstream f(file);
        std::stringstream text;
        text << f.rdbuf();
        EXPECT_EQ(r.exitCode, 0) << path << "\n" << r.err << text.str().substr(0, 3000);
        return r.out;
    };
    // Ends in "/@" so that an attribute name can be appended directly. The bitrate typed as 900 is
    // expected in the file as 900000.
    const std::string f = "//bag[@n='VideoStreamInfo']/format[@n='AVFormat']/@";
    EXPECT_EQ(xpath("concat(" + f + "CodecName, ' ', " + f + "Width, ' ', " + f + "Height, ' ', " +
                    f + "Bitrate)"),
              "h264 640 360 900000\n");

    // The source is 320x240, so a 640x360 result can't simply be the input size carried through.
    const fs::path in = root / "in.mkv", out = root / "out.mp4";
    ASSERT_EQ(qc::test::RunCommand({qc::test::FindTool("ffmpeg"), "-v", "error", "-f", "lavfi",
                                    "-i", "testsrc=size=320x240:rate=25:d=1", in.string()})
                  .exitCode,
              0);
    // The child process inherits XDG_DATA_HOME set above, which leads it to the saved profiles; no
    // size or codec is passed here.
    auto r = qc::test::RunCommand({Tool("qcconvert"), "--group", "0", "--type", "27", "--install",
                                   (root / "install").string(), in.string(), out.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // p=0 drops the section name, leaving just the three values separated by commas.
    auto probe = qc::test::RunCommand(
        {qc::test::FindTool("ffprobe"), "-v", "error", "-select_streams", "v:0", "-show_entries",
         "stream=codec_name,width,height", "-of", "csv=p=0", out.string()});
    EXPECT_EQ(probe.out, "h264,640,360\n");
}

} // namespace
} // namespace qc::ui
