/*
 * Builds views by hand and checks the report made from them, so no media file or descriptor is
 * needed. The path points at a file of a chosen length, because the report takes the size from
 * disk. One test compares the whole text for bare files, and the other looks for single lines and
 * then checks the total line count, which catches additions that the searches would miss.
 */
#include "model/filedesc/MediaInfoText.h"

#include <gtest/gtest.h>

#include <map>

#include "TestEnvironment.h"

namespace {

// Only the length matters to the report, so the content is a repeated letter.
std::string FileOfSize(const std::string& name, std::size_t size) {
    auto path = qc::test::TestRoot() / name;
    qc::test::WriteFileBytes(path, std::string(size, 'x'));
    return path.string();
}

int CountLines(const std::string& text) {
    int n = 0;
    for (std::size_t p = 0; (p = text.find("\r\n", p)) != std::string::npos; p += 2)
        ++n;
    return n;
}

} // namespace

TEST(MediaInfoText, SizeUnitsAndBareFile) {
    struct Case {
        std::size_t size;
        const char* line;
    };
    // clang-format off
    const Case cases[] = {
        {1023, "File size:\t\t1023 Bytes\r\n"},
        {1024, "File size:\t\t1 Kb\r\n"},
        {1536, "File size:\t\t1.50 Kb\r\n"},
        {1048576, "File size:\t\t1 Mb\r\n"},
    };
    // clang-format on
    for (const Case& c : cases) {
        // FindTag is left unset, which drops the tag section, heading included, and lets the whole
        // text be compared. The sizes lie on both sides of each unit limit, and 1536 / 1024 = 1.5
        // shows that a fraction prints two digits where whole values print none.
        TMediaStreamsView view;
        view.Path = FileOfSize("f" + std::to_string(c.size), c.size);
        const std::string text = BuildMediaInfoText(view);
        // No streams and no media file: just the name and size lines.
        EXPECT_EQ(text, "File name:\t" + view.Path + "\r\n" + c.line);
    }
    // The size of an absent file reads as 0, so the report is still built and uses the byte unit.
    TMediaStreamsView missing;
    missing.Path = (qc::test::TestRoot() / "absent").string();
    EXPECT_NE(BuildMediaInfoText(missing).find("\t0 Bytes\r\n"), std::string::npos);
}

TEST(MediaInfoText, StreamsAndTags) {
    TMediaStreamsView view;
    view.Path = FileOfSize("clip", 10);
    TVideoStreamInfo v;
    v.Width = 1920;
    v.Height = 1080;
    v.FrameRate = 29.97;
    v.Bitrate = 2500000;
    v.CodecName = "h264";
    // The duration is in milliseconds: 63500 is 63.5 seconds and prints as 01:03, the half second
    // dropped.
    v.Duration = 63500;
    // Both entries are copies, and only the second then gets a ratio, so one report shows the dash
    // and 1:1 side by side.
    view.Video = {v, v};
    view.Video[1].AspectX = 1;
    view.Video[1].AspectY = 1;
    TAudioStreamInfo a;
    a.Name = "eng";
    a.SampleRate = 48000;
    a.Channels = 2;
    a.Bitrate = 128000;
    a.CodecName = "aac";
    view.Audio = {a};
    const std::map<std::string, std::string> tags = {{"Title", "A & B"}};
    // The map is captured by reference, so it must still exist when the report is built.
    view.FindTag = [&](const std::string& name, std::string* value) {
        auto it = tags.find(name);
        if (it == tags.end())
            return false;
        *value = it->second;
        return true;
    };
    const std::string text = BuildMediaInfoText(view);
    for (const char* part :
         {"Video track:\t1 / 2\r\n", "Video track:\t2 / 2\r\n", "\t\tWidth:\t1920 pixels\r\n",
          "\t\tFrame rate:\t29.97 fps\r\n", "\t\tBitrate:\t2500 kbps\r\n", "\t\tAspect:\t-\r\n",
          "\t\tAspect:\t1:1\r\n", "\t\tDuration:\t01:03\r\n", "Audio track:\t1 / 1\r\n",
          "\t\tLanguage:\teng\r\n", "\t\tFrequency:\t48000 Hz\r\n", "\t\tChannels:\t2\r\n",
          "Media description:\r\n", "\t\tTitle:\tA & B\r\n",
          // A tag the file does not hold keeps its label line.
          "\t\tArtist:\t\r\n", "\t\tCopyright:\t\r\n"})
        EXPECT_NE(text.find(part), std::string::npos) << part;
    // 2 + 2 × (1 + 7 + 1) + (1 + 6 + 1) + 1 + 8
    EXPECT_EQ(CountLines(text), 2 + 18 + 8 + 9);
}
