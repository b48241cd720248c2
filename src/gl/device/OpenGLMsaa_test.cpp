// The device's one multisampled render target: made at a size and sample count, refused for an
// empty size, freed by operation 18, and resolved into an ordinary framebuffer by a blit.

#include <epoxy/gl.h>

#include <algorithm>
#include <array>

#include "gl/device/GLTestSupport.h"
#include "pixel/image/BufferedImage.h"

namespace qc::opengl {
using test::OnGLThread;

// Runs one render target through its whole life on a started device and checks the device's record
// of it from the test thread. The GL calls go through OnGLThread and write into locals captured by
// reference, which the checks after it read. The steps depend on each other: the refusal is tried
// before a target exists, the resolve needs the target just made, and the free comes last so that
// the record can be seen to empty.
TEST(OpenGLMsaa, TargetIsMadeRefusedFreedAndResolved) {
    QC_START_GL_DEVICE(device);
    EXPECT_GE(device->MaxSamples(), 1);
    EXPECT_EQ(device->MsaaFramebuffer().framebuffer, kNoName);
    // Stays within what the driver offers: a limit of 8 gives 4 samples, a limit of 2 gives 2.
    const int32_t samples = std::min(4, std::max(device->MaxSamples(), 1));
    int32_t made = -1, refused = -1;
    // Starts as zeros, so the red expected below can only come from the read-back.
    std::array<uint8_t, 4> resolved{};
    ASSERT_EQ(OnGLThread(*device,
                         [&](openglFrameBuffer* target) {
                             int32_t status = 0;
                             refused = device->CreateMSAAFBO(0, 8, status, target, samples, false);
                             made = device->CreateMSAAFBO(16, 8, status, target, samples, true);
                             // Answers 0 so that the check on made, further down, reports the real
                             // code.
                             if (made != 0)
                                 return 0;
                             // Clear the multisampled target to a colour and resolve it.
                             glClearColor(1, 0, 0, 1);
                             glClear(GL_COLOR_BUFFER_BIT);
                             uint32_t plain = 0, colour = 0;
                             glGenTextures(1, &colour);
                             glBindTexture(GL_TEXTURE_2D, colour);
                             glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 16, 8, 0, GL_RGBA,
                                          GL_UNSIGNED_BYTE, nullptr);
                             glGenFramebuffersEXT(1, &plain);
                             glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, plain);
                             glFramebufferTexture2DEXT(GL_DRAW_FRAMEBUFFER_EXT,
                                                       GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D,
                                                       colour, 0);
                             // Only the read side moves to the multisampled target; the draw side
                             // stays on plain. A multisample resolve needs equal rectangles, hence
                             // 16x8 on both sides.
                             glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT,
                                                  device->MsaaFramebuffer().framebuffer);
                             glBlitFramebufferEXT(0, 0, 16, 8, 0, 0, 16, 8, GL_COLOR_BUFFER_BIT,
                                                  GL_LINEAR);
                             // glReadPixels fails on a multisampled framebuffer, so the read side
                             // must go to plain first.
                             glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, plain);
                             glReadPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, resolved.data());
                             const GLenum error = glGetError();
                             // Puts the job's framebuffer back before plain is deleted, as
                             // deleting a bound framebuffer would leave binding 0.
                             glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, target->framebuffer);
                             glDeleteFramebuffersEXT(1, &plain);
                             glDeleteTextures(1, &colour);
                             return error == GL_NO_ERROR ? 0 : int32_t(error);
                         }),
              0);
    EXPECT_EQ(refused, kGLFramebufferTooSmall);
    ASSERT_EQ(made, 0);
    EXPECT_EQ(resolved, (std::array<uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_NE(device->MsaaFramebuffer().framebuffer, kNoName);
    // For this target the texture field carries the sample count, not a texture name.
    EXPECT_EQ(int32_t(device->MsaaFramebuffer().texture), samples);
    EXPECT_EQ(device->MsaaFramebuffer().width, 16);
    // Operation 18 takes no data and frees the target.
    QueueItem free;
    free.operation = kOpFreeMsaaFramebuffer;
    EXPECT_EQ(device->RunJob(free), 0);
    EXPECT_EQ(device->MsaaFramebuffer().framebuffer, kNoName);
}

} // namespace qc::opengl
