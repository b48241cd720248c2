// The emulator on the OpenGL device (llvmpipe where there is no GPU): scenes that process with
// OpenGL are drawn into a texture and downloaded into the frame, with the CPU's picture.
#include <gtest/gtest.h>

#include "gl/canvas/GLCanvas.h"
#include "gl/device/GLTestSupport.h"
#include "media/emulator/FileEmulator.h"
#include "media/synthetic/SyntheticProject.h"

namespace qc {
namespace {

TEST(EmulatorOpenGL, FramesGoThroughATextureWithTheCpuPicture) {
    QC_START_GL_DEVICE(device);
    opengl::CGLImageDevice images(device.device.get());
    pixel::SetImageDevice(&images);
    std::vector<std::vector<std::uint8_t>> pictures;
    for (std::int32_t mode : {kPlaybackCpu, kPlaybackOpenGL}) {
        SyntheticProjectDesc desc;
        desc.width = 24;
        desc.height = 10;
        desc.channels = 0;
        desc.scenes = {{2, true}};
        desc.processingMode = mode;
        PlaybackProjectRef project = CreateSyntheticProject(desc);
        media::Ref<CFileEmulator> e;
        ASSERT_EQ(CreateFileEmulator(project.Get(), nullptr, e), S_OK);
        e->SetBackgroundDrawingMode(kDrawFrameWithAlpha);
        e->SetGLDevice(device.device.get());
        ASSERT_EQ(e->Start(nullptr), S_OK);
        media::Ref<media::Object> got;
        ASSERT_EQ(e->ReadVideoFrame(got), S_OK);
        auto frame = media::Query<media::IVideoFrame>(got);
        ASSERT_TRUE(frame);
        std::int32_t pitch = 0;
        const std::uint8_t* row = frame->GetPlane(0, &pitch);
        std::vector<std::uint8_t> picture;
        for (int y = 0; y < 10; ++y, row += pitch)
            picture.insert(picture.end(), row, row + 24 * 4);
        pictures.push_back(picture);
        const SyntheticSceneLog* log = GetSyntheticSceneLog(project.Get(), 0);
        EXPECT_EQ(log->texturedRenders, mode == kPlaybackOpenGL ? 1 : 0) << mode;
    }
    EXPECT_EQ(pictures[0], pictures[1]);
    EXPECT_EQ(pictures[0][4 * 24 * 3 + 2], 3); // red holds the row
    pixel::SetImageDevice(nullptr);
}

} // namespace
} // namespace qc
