// Whether a video object covers the scene frame (so the frame is not filled under it), checked
// against the frames of an object that always has the fill under it. The object draws through the
// program's colour adjustments (rotation and levels).
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "effects/color/ColorAdjustments.h"
#include "model/container/ObjectsContainer.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "objects/video/VideoObject.h"
#include "objects/video/VideoTestClips.h"
#include "platform/media/reader/TestClips.h"

namespace {

using media::testclips::Make;
using qc::videotest::MakeClip;
using qc::videotest::TopDownBytes;

// The video object as it draws, but never claiming to cover the frame: its scene frames are always
// filled first.
class CAlwaysFilledVideoObject final : public CVideoObject {
public:
    bool CopiesOpaquelyOver(const CBufferedImage&) override { return false; }
};

// One video object of a covering case (with a lower one when the case has it).
struct CoverSetup {
    double left = 0, top = 0, width = 320, height = 240;
    int blend = 100, opacity = 1000;
    int fill = 0, stretch = 1;
    int rotate = 0, brightness = 0;
    bool fadeOut = false, alphaClip = false;
    // A full-frame object below it (true) or a 200 x 150 one (false) when lower is set.
    bool lower = false, lowerCovers = true;
};

TEST(VideoFrameReading, FramesDrawnOverAnOpaqueCopyEqualThoseOverTheFill) {
    // Whether the scene frame's first object covers it, and the frame drawn with the answer
    // against the frame of an object that always has the fill under it, both over a target
    // holding noise: equal bit for bit, the opaque mark too, while playing and while editing.
    QC_REQUIRE_TOOL("ffmpeg");
    qc::effects::color::InstallColorAdjustments(); // the rotation and levels of the object
    const std::string clip = MakeClip();
    const std::string alphaClip =
        Make("alpha.mkv",
             {{"-f", "lavfi", "-i",
               "testsrc=size=320x240:rate=25,format=yuva420p,colorchannelmixer=aa=0.5"}},
             {"-t", "5", "-c:v", "ffv1"})
            .string();
    struct Case {
        const char* what;
        CoverSetup s;
        bool playing, editing; // the answers
    } cases[] = {
        {"full frame", {}, true, true},
        // While playing the scaled copy goes through a temporary image that might not be made.
        {"scaled up past every edge",
         {.left = -8, .top = -6, .width = 336, .height = 252},
         false,
         true},
        {"one pixel short", {.width = 319}, false, false},
        {"scaled down", {.left = 80, .top = 60, .width = 160, .height = 120}, false, false},
        {"half a pixel off", {.left = 0.5}, false, false},
        {"a little translucent", {.opacity = 999}, false, false},
        {"half opacity", {.opacity = 500}, false, false},
        {"plus blend", {.blend = 12}, false, false},
        {"normal over", {.blend = 3}, false, false},
        {"rotated by 30 degrees", {.rotate = 3000}, false, false},
        {"brighter", {.brightness = 40}, true, true},
        {"fading out", {.fadeOut = true}, false, false},
        {"clip with transparency", {.alphaClip = true}, false, false},
        {"letterboxed on its fill",
         {.left = -40, .top = -30, .width = 400, .height = 300, .fill = 1, .stretch = 0},
         true,
         true},
        {"letterboxed without a fill", {.height = 320, .stretch = 0}, false, false},
        {"over a full-frame object",
         {.left = 80, .top = 60, .width = 160, .height = 120, .lower = true},
         true,
         true},
        {"over a smaller object", {.lower = true, .lowerCovers = false}, false, false},
    };
    for (int mode : {2, 0})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (mode ? " while playing" : " while editing"));
            std::string frames[2];
            bool opaque[2] = {}, answers[2] = {};
            for (int filled = 0; filled < 2; ++filled) {
                qc::objtest::CTestScene scene;
                scene.Project.FrameRate = 25;
                CObjectsContainer container(&scene);
                container.Initialize(nullptr, true);
                const auto add = [&](CVideoObject* video, const std::string& path, double l,
                                     double t, double w, double h) {
                    video->SetRect(l, t, l + w, t + h);
                    video->SetStartAndDuration(0, 60);
                    auto resource = VideoResourceRef::Attach(new CResourceVideo(nullptr));
                    EXPECT_TRUE(resource->LoadFromFile(path, false));
                    video->SetResource(0, ResourceRef(resource.Get()));
                    container.Add(video);
                    video->ReOpenSourceFile(1);
                    return video;
                };
                const CoverSetup& s = c.s;
                if (s.lower) {
                    CVideoObject* below =
                        add(filled ? new CAlwaysFilledVideoObject() : new CVideoObject(), clip, 0,
                            0, s.lowerCovers ? 320 : 200, s.lowerCovers ? 240 : 150);
                    below->SetOwnBlending({100, 0, 0, 1, 0, 1000});
                    below->Release();
                }
                CVideoObject* video =
                    add(filled ? new CAlwaysFilledVideoObject() : new CVideoObject(),
                        s.alphaClip ? alphaClip : clip, s.left, s.top, s.width, s.height);
                video->SetOwnBlending({s.blend, 0, 0, 1, 0, s.opacity});
                video->GetSettings().FillBackground = s.fill;
                video->GetSettings().StretchImage = s.stretch;
                video->GetSettings().BackgroundColor = 0x204060;
                if (CBaseEffectsParams* levels = video->GetBaseEffectsParams()) {
                    levels->SetRotateAngle100(s.rotate);
                    levels->SetLevel("BrightnessLevel", s.brightness);
                } else {
                    ADD_FAILURE() << "no colour parameters";
                }
                if (s.fadeOut) {
                    auto* fade = new qc::objtest::CTestFadeOut();
                    fade->SetStartAndDuration(40, 20);
                    container.AttachChild(video, fade, -1);
                    fade->Release();
                }
                container.SetContainerMode(mode);
                container.SetCurrentTime(50, false);
                CBufferedImage frame;
                ASSERT_TRUE(frame.Create(320, 240, 32, true));
                std::mt19937 noise(7);
                for (int y = 0; y < 240; ++y)
                    for (int x = 0; x < 320 * 4; ++x)
                        frame.Pixels()[std::ptrdiff_t(y) * frame.Stride() + x] =
                            std::uint8_t(noise());
                frame.SetOpaque(false);
                // After the frame, the first object is still as prepared for it: asked again it
                // gives the answer the frame's fill had.
                container.PrepareObjects(&frame, 1.0, 0, true, false, false, true, true);
                answers[filled] = container.GetDrawList().empty()
                                      ? false
                                      : container.GetDrawList().front()->CopiesOpaquelyOver(frame);
                frames[filled] = TopDownBytes(frame);
                opaque[filled] = frame.IsOpaque() != 0;
                video->Release();
            }
            EXPECT_EQ(answers[0], mode ? c.playing : c.editing);
            EXPECT_FALSE(answers[1]);
            EXPECT_EQ(opaque[0], opaque[1]);
            EXPECT_TRUE(frames[0] == frames[1]);
        }
}

} // namespace
