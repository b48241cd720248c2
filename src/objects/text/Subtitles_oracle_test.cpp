// The subtitle reader against two independent readers of SubRip files: python3-srt's srt.parse and
// FFmpeg's subtitle demuxer (through ffprobe), on generated files in UTF-8 and UTF-16LE with a
// mark.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "TestEnvironment.h"
#include "base/streams/MemoryStream.h"
#include "base/streams/StreamHelper.h"
#include "objects/text/Subtitles.h"
#include "platform/win/Text.h"

namespace {

// Each unit is reduced by the next larger one except the hours, which may grow: 3723004 becomes
// "01:02:03,004".
std::string Time(int ms) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d,%03d", ms / 3600000, ms / 60000 % 60,
                  ms / 1000 % 60, ms % 1000);
    return buffer;
}

// A valid file of random times and one to three lines of words per block.
std::string MakeFile(std::mt19937& random, int blocks) {
    static const char* kWords[] = {"Hello", "wörld", "Ωmega", "日本語", "<i>tag</i>", "x", "–"};
    // A gap of at least 1 ms makes the starts strictly rising, so sorting leaves the blocks in
    // file order and item i can be compared with row i of the other readers. A length of at least
    // 1 keeps each end after its start. Lengths can exceed the gap, so overlapping blocks occur
    // too.
    std::uniform_int_distribution<int> gap(1, 90000), length(1, 8000), lines(1, 3), words(1, 5),
        word(0, 6);
    std::string text;
    int start = 0;
    for (int b = 1; b <= blocks; ++b) {
        start += gap(random);
        text +=
            std::to_string(b) + "\n" + Time(start) + " --> " + Time(start + length(random)) + "\n";
        for (int l = lines(random); l > 0; --l) {
            for (int w = words(random); w > 0; --w)
                text += std::string(kWords[word(random)]) + (w > 1 ? " " : "");
            text += "\n";
        }
        text += "\n";
    }
    return text;
}

// Passes the file's bytes through the stream reader before parsing, so the test covers the
// decoding of both encodings as well. The expectation is not fatal: the function still returns
// whatever text it has.
std::string Decode(const std::string& bytes) {
    IStreamPtr stream = MemoryStream::Create(bytes);
    std::string text;
    EXPECT_GE(ReadStreamText(stream.get(), -1, &text), 0);
    return text;
}

// Turns output in seconds into rows of whole milliseconds, one row per line that isn't empty. It
// serves both tools: the Python script prints start and end, ffprobe one time.
std::vector<std::vector<long long>> Numbers(const std::string& out) {
    std::vector<std::vector<long long>> rows;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.empty())
            continue;
        std::istringstream fields(line);
        std::vector<long long> row;
        // Rounding is needed because a decimal such as 1.001 has no exact double, and its product
        // with 1000 could be cut to the millisecond below.
        for (double v; fields >> v;)
            row.push_back(std::llround(v * 1000));
        rows.push_back(row);
    }
    return rows;
}

TEST(SubtitlesOracle, TimesMatchSrtAndFfprobe) {
    QC_REQUIRE_TOOL("python3");
    QC_REQUIRE_TOOL("ffprobe");
    if (qc::test::RunCommand({"/usr/bin/python3", "-c", "import srt"}).exitCode != 0)
        GTEST_SKIP() << "python3-srt not installed";
    // A fixed seed gives the same files on each run with the same library, so a failure can be
    // repeated.
    std::mt19937 random(113);
    for (int file = 0; file < 6; ++file) {
        // The six files hold 5, 12, 19, 26, 33 and 40 blocks.
        const std::string utf8 = MakeFile(random, 5 + file * 7);
        const bool wide = file % 2 == 1;
        // Odd files are written as UTF-16LE, with the bytes FF FE in front as the byte order mark.
        // The Python script looks for the same two bytes to choose its decoder.
        const std::string bytes = wide ? "\xFF\xFE" + qc::text::Utf8ToUtf16LeBytes(utf8) : utf8;
        const auto path = qc::test::TestRoot() / ("s" + std::to_string(file) + ".srt");
        qc::test::WriteFileBytes(path, bytes);

        // The frame rate affects just the frame fields, which are not compared here.
        const auto items = textobj::ParseSubtitleText(Decode(bytes), 25.0);

        const auto srt = qc::test::RunCommand(
            {"/usr/bin/python3", "-c",
             "import srt,sys\n"
             "data=open(sys.argv[1],'rb').read()\n"
             "text=data.decode('utf-16') if data[:2]==b'\\xff\\xfe' else data.decode('utf-8')\n"
             "for s in srt.parse(text):\n"
             "  print(s.start.total_seconds(), s.end.total_seconds())\n",
             path.string()});
        ASSERT_EQ(srt.exitCode, 0) << srt.err;
        const auto expected = Numbers(srt.out);
        // Fatal on purpose: the loop indexes expected by the item's position and would read past
        // its end if the counts differed.
        ASSERT_EQ(items.size(), expected.size()) << "file " << file;
        for (size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i]->StartMs, expected[i][0]) << file << ":" << i;
            // Items store a duration, so the end is rebuilt from start plus duration before it is
            // compared.
            EXPECT_EQ(items[i]->StartMs + items[i]->DurationMs, expected[i][1]) << file << ":" << i;
        }

        // Asks for the time stamp of each packet, which is the start of one subtitle; the ends are
        // checked against the Python reader alone.
        const auto probe =
            qc::test::RunCommand({"ffprobe", "-v", "error", "-of", "csv=p=0", "-show_entries",
                                  "packet=pts_time", path.string()});
        ASSERT_EQ(probe.exitCode, 0) << probe.err;
        const auto starts = Numbers(probe.out);
        ASSERT_EQ(starts.size(), items.size()) << "file " << file;
        for (size_t i = 0; i < items.size(); ++i)
            EXPECT_EQ(items[i]->StartMs, starts[i][0]) << file << ":" << i;
    }
}

} // namespace
