#include "platform/media/sequence/AudioConverter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/log.h>
}

#include "LogCapture.h"
#include "TestEnvironment.h"

namespace media {
namespace {

// libswresample's refusals reached the terminal when the converter was the process's first user
// of FFmpeg (a sequence of silences and sound files, no reader opened yet): its first use sends
// FFmpeg's messages to the log. Each test runs in its own process, so nothing routed them before.
TEST(AudioConverter, FfmpegMessagesGoToTheLogFromTheFirstConversion) {
    AudioFormatInfo in, out;
    in.sampleRate = 44100;
    in.channels = 2;
    out.sampleRate = 48000;
    out.channels = 1;
    CAudioConverter converter;
    ASSERT_EQ(converter.Init(in, out), S_OK);

    qc::test::LogCapture log;
    const std::string caught = (qc::test::TestRoot() / "stderr.txt").string();
    std::fflush(stderr);
    const int saved = ::dup(2);
    const int file = ::open(caught.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(file, 2);
    ::close(file);
    av_log(nullptr, AV_LOG_ERROR, "a refusal of the resampler\n");
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    EXPECT_EQ(qc::test::ReadFileBytes(caught), "");
    EXPECT_TRUE(log.Has("ffmpeg: a refusal of the resampler"))
        << ::testing::PrintToString(log.Lines());
}

} // namespace
} // namespace media
