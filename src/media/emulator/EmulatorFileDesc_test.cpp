// The emulator opened by the media-file wrapper as the converter opens a project: the wrapper
// starts it with its open document and reads its streams as it reads a file's.
#include <gtest/gtest.h>

#include "media/emulator/FileEmulator.h"
#include "media/synthetic/SyntheticProject.h"
#include "model/filedesc/FileDesc.h"
#include "platform/media/core/PropertyBag.h"

namespace qc {
namespace {

TEST(EmulatorFileDesc, WrapperReadsTheProjectAsAFile) {
    SyntheticProjectDesc synth;
    synth.scenes = {{90, true}, {60, false}, {45, true}};
    PlaybackProjectRef project = CreateSyntheticProject(synth);
    media::Ref<CFileEmulator> emulator;
    ASSERT_EQ(CreateFileEmulator(project.Get(), nullptr, emulator), S_OK);
    auto open = media::CreatePropertyBag();
    open->PutInt("Operation", 0, 1);

    CFileDesc desc(nullptr);
    ASSERT_EQ(desc.OpenSource(open.Get(), "Project 1", 0,
                              static_cast<media::IMediaSource*>(emulator.Get())),
              0);
    EXPECT_TRUE(emulator->IsStarted());
    ASSERT_EQ(desc.m_nVideoStreams, 1);
    const auto& v = desc.m_MediaInfo.VideoStreams.at(0);
    EXPECT_EQ(v.Width, 320);
    EXPECT_EQ(v.Height, 240);
    EXPECT_EQ(v.FrameRate, 30);
    EXPECT_EQ(v.Duration, 4500);
    EXPECT_EQ(v.FramesCount, 135);
    ASSERT_EQ(desc.m_nAudioStreams, 1);
    EXPECT_EQ(desc.m_MediaInfo.AudioStreams.at(0).SampleRate, 48000);
    EXPECT_EQ(desc.m_MediaInfo.AudioStreams.at(0).Channels, 2);
    EXPECT_EQ(desc.m_MediaInfo.AudioStreams.at(0).Duration, 4500);
    EXPECT_TRUE(desc.m_pDstFileDesc);
}

} // namespace
} // namespace qc
