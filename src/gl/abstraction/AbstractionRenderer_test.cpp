// The abstraction renderer on a started GL device: a preset's picture from sound, the device's
// own operations untouched by the library's drawing, and the refusals.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include "gl/abstraction/AbstractionRenderer.h"
#include "gl/abstraction/AbstractionTestSupport.h"
#include "gl/device/GLTestSupport.h"

namespace qc::opengl {
namespace {

using namespace qc::opengl::test;

constexpr int kW = 256, kH = 192;

media::Ref<media::IAudioAbstraction5> Ready(COpenGL& device) {
    auto r = media::Query<media::IAudioAbstraction5>(CreateAbstractionRenderer(&device));
    EXPECT_TRUE(r);
    if (!r)
        return r;
    EXPECT_EQ(r->AttachFrameFormat(kW, kH), S_OK);
    EXPECT_EQ(r->Initialize(qc::test::TestRoot().string(), ""), S_OK);
    EXPECT_EQ(r->SetBackgroundColor(0x000000), S_OK);
    EXPECT_EQ(r->LoadPreset(WriteWavePreset().string()), S_OK);
    EXPECT_TRUE(r->IsReady());
    return r;
}

// The last of `frames` pictures drawn from a sine of the amplitude.
std::vector<std::uint8_t> PictureAfter(media::IAudioAbstraction5& r, double amplitude,
                                       int frames = 30) {
    std::vector<std::uint8_t> picture(std::size_t(kW) * kH * 4);
    for (int f = 0; f < frames; ++f) {
        auto pcm = StereoSine(576, 441.0, amplitude, 44100, f * 576);
        EXPECT_EQ(r.RenderFrame(pcm.data(), 576, f * 13.06, picture.data(), kW * 4), S_OK);
    }
    return picture;
}

// The preset draws over the background, and loud sound draws another picture than silence.
// projectM times its animation by the wall clock, so the pictures of one input differ a little
// between runs: the checks are counts, not bytes.
TEST(AbstractionRenderer, PresetDrawsOverTheBackgroundAndFollowsTheSound) {
    QC_START_GL_DEVICE(device);
    auto quiet = Ready(*device);
    ASSERT_TRUE(quiet);
    const auto silent = PictureAfter(*quiet, 0);
    auto loud = Ready(*device);
    ASSERT_TRUE(loud);
    const auto sine = PictureAfter(*loud, 30000);
    EXPECT_GT(LitRows(sine.data(), kW, kH, kW * 4), kH / 8);
    int differing = 0;
    for (std::size_t i = 0; i < sine.size(); i += 4)
        differing += std::abs(int(sine[i]) - silent[i]) +
                         std::abs(int(sine[i + 1]) - silent[i + 1]) +
                         std::abs(int(sine[i + 2]) - silent[i + 2]) >
                     48;
    EXPECT_GT(differing, kW * kH / 100);
    for (std::size_t i = 3; i < sine.size(); i += 4)
        ASSERT_EQ(sine[i], 0xFF);
}

// After the library drew, the device's next pass finds its own framebuffer bound and no program,
// array or pixel buffer of the library's left behind.
TEST(AbstractionRenderer, DevicePassesAfterADrawingSeeTheirOwnState) {
    QC_START_GL_DEVICE(device);
    auto r = Ready(*device);
    ASSERT_TRUE(r);
    PictureAfter(*r, 20000, 2);
    EXPECT_EQ(OnGLThread(*device,
                         [](openglFrameBuffer* framebuffer) {
                             GLint bound = -1, program = -1, pack = -1, array = -1;
                             glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
                             glGetIntegerv(GL_CURRENT_PROGRAM, &program);
                             glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &pack);
                             glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &array);
                             EXPECT_EQ(GLuint(bound), framebuffer->framebuffer);
                             EXPECT_EQ(pack, 0);
                             EXPECT_EQ(array, 0);
                             return program == 0 ? 0 : 1;
                         }),
              0);
}

TEST(AbstractionRenderer, Refusals) {
    QC_START_GL_DEVICE(device);
    auto r = media::Query<media::IAudioAbstraction5>(CreateAbstractionRenderer(&*device));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->AttachFrameFormat(0, 10), E_INVALIDARG);
    EXPECT_EQ(r->AttachFrameFormat(10, 4097), E_INVALIDARG);
    // No frame format, no start; no start, no preset; a folder is not a preset.
    EXPECT_EQ(r->Initialize("", ""), E_UNEXPECTED);
    ASSERT_EQ(r->AttachFrameFormat(64, 32), S_OK);
    EXPECT_EQ(r->LoadPreset(WriteWavePreset().string()), E_UNEXPECTED);
    ASSERT_EQ(r->Initialize(qc::test::TestRoot().string(), ""), S_OK);
    EXPECT_EQ(r->LoadPreset(qc::test::TestRoot().string()), E_INVALIDARG);
    EXPECT_EQ(r->LoadPreset((qc::test::TestRoot() / "missing.milk").string()), E_INVALIDARG);
    EXPECT_FALSE(r->IsReady());
    std::vector<std::uint8_t> picture(64 * 32 * 4);
    EXPECT_EQ(r->RenderFrame(nullptr, 0, 0, picture.data(), 64 * 4), E_FAIL);
    // A device that stopped takes no more work.
    ASSERT_EQ(r->LoadPreset(WriteWavePreset().string()), S_OK);
    EXPECT_EQ(r->RenderFrame(nullptr, 0, 0, picture.data(), 64 * 4), S_OK);
    device->StopThread();
    EXPECT_EQ(r->RenderFrame(nullptr, 0, 0, picture.data(), 64 * 4), E_FAIL);
}

// Without a running device the renderer does not start.
TEST(AbstractionRenderer, NoDeviceNoStart) {
    auto r = media::Query<media::IAudioAbstraction5>(CreateAbstractionRenderer(nullptr));
    ASSERT_TRUE(r);
    ASSERT_EQ(r->AttachFrameFormat(64, 32), S_OK);
    if (GetRunningDevice())
        GTEST_SKIP() << "a device runs in this process";
    EXPECT_EQ(r->Initialize(qc::test::TestRoot().string(), ""), E_FAIL);
}

} // namespace
} // namespace qc::opengl
