// The pages' choices in the files a run writes, as ffprobe reads them.
#include <fstream>

#include "ui/converter/ConverterPagesFixture.h"

namespace qc::ui {
namespace {

using namespace qc::ui::test;
using ConverterPagesTest = qc::ui::test::ConverterPagesTest;

// Runs a full export and then checks both places a typed title must end up: the container tag
// ffprobe reads and the metadata packet in the side file next to each output.
TEST_F(ConverterPagesTest, ATypedTitleAndTheSideFileOptionReachTheOutputs) {
    if (qc::test::FindTool("ffprobe").empty())
        GTEST_SKIP() << "ffprobe not installed";
    Open();
    Additional().SetDlgItemText(kTitle, "Pages test");
    // Setting the text only fills the edit; leaving it is what stores the title in the project.
    Leave(Additional(), kTitle);
    Choose(Additional(), kExportOptions, xmp::XmpBoth);
    // These three checks come before the slow export, so a choice lost on the page is told apart
    // from one lost by the writer.
    ASSERT_TRUE(Additional().TagsEditable());
    ASSERT_EQ(window->GetExportRun().Choices().xmpMode, xmp::XmpBoth);
    ASSERT_EQ(window->GetExportRun().Choices().saveMetadata, true);
    const std::vector<std::string> written = Export();
    ASSERT_EQ(written.size(), 2u);
    for (const std::string& file : written) {
        // With p=0 ffprobe prints the bare value and a newline, so the whole answer can be
        // compared.
        EXPECT_EQ(Probe(file, {"-show_entries", "format_tags=title", "-of", "csv=p=0"}),
                  "Pages test\n");
        const std::string side = exporting::CProjectExport::SideFileName(file);
        ASSERT_TRUE(fs::exists(side)) << side;
        std::ifstream in(side);
        const std::string packet((std::istreambuf_iterator<char>(in)), {});
        EXPECT_NE(packet.find("Pages test"), std::string::npos);
    }
}

TEST_F(ConverterPagesTest, TheChosenProjectionReachesTheMp4sVideoStream) {
    if (qc::test::FindTool("ffprobe").empty())
        GTEST_SKIP() << "ffprobe not installed";
    Open();
    Panel().SelectOutputFormat(27);
    // The panel may keep the previous type when a format has no profiles, so the switch is
    // confirmed before relying on MP4 output.
    ASSERT_EQ(manager->GetOutputFormatType(), 27);
    Click(Page360(), kEmbed360);
    Choose(Page360(), kProjection, 2); // Cubemap
    const std::vector<std::string> written = Export();
    ASSERT_EQ(written.size(), 2u);
    const std::string streams = Probe(written[0], {"-show_streams", "-select_streams", "v"});
    EXPECT_NE(streams.find("side_data_type=Spherical Mapping"), std::string::npos) << streams;
    EXPECT_NE(streams.find("projection=cubemap"), std::string::npos) << streams;
    // Without the check box the writer gets no mapping.
    Click(Page360(), kEmbed360);
    const std::vector<std::string> again = Export();
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(Probe(again[0], {"-show_streams", "-select_streams", "v"}).find("Spherical"),
              std::string::npos);
}

// A profile with a frame of its own is written at that frame, and the information page says so
// (the export wrote the project's frame with any profile while no user file existed).
TEST_F(ConverterPagesTest, AFixedProfileIsWrittenAtItsFrameAsTheInformationSays) {
    if (qc::test::FindTool("ffprobe").empty())
        GTEST_SKIP() << "ffprobe not installed";
    // The project's frame (640x360 at 30) differs from the profile's (352x288 at 25) in each
    // value, so a mix-up of the two shows in whichever value is wrong.
    p->GetMetaTagsBlock().frameRate = 30;
    p->GetMetaTagsBlock().width = 640;
    p->GetMetaTagsBlock().height = 360;
    auto video = media::Query<media::IVideoFormat>(
        media::StreamInfoFormat(*manager->GetProfile(-1), "VideoStreamInfo", 0));
    ASSERT_TRUE(video);
    media::VideoFormatInfo info = video->GetInfo();
    info.width = 352;
    info.height = 288;
    info.frameRate = 25;
    // GetInfo gave a copy; the new frame counts only once SetInfo puts it back, and that has to
    // precede Open().
    video->SetInfo(info);
    Open();
    ASSERT_FALSE(window->GetExportRun().LeavesFrameOpen());
    CFileInfoView& page = *Panel().GetFileInfo();
    EXPECT_EQ(page.VideoCell(0, 2), "352 pixels");
    EXPECT_EQ(page.VideoCell(1, 2), "288 pixels");
    EXPECT_NE(page.VideoCell(2, 2).find("25"), std::string::npos) << page.VideoCell(2, 2);
    const std::vector<std::string> written = Export();
    ASSERT_FALSE(written.empty());
    // ffprobe gives r_frame_rate as a fraction, hence 25/1 and not 25.
    EXPECT_EQ(Probe(written[0], {"-select_streams", "v:0", "-show_entries",
                                 "stream=width,height,r_frame_rate", "-of", "csv=p=0"}),
              "352,288,25/1\n");
}

} // namespace
} // namespace qc::ui
