// The plain text and callout fixtures drawn through the frame path of qcscene render.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <sstream>

#include "TestEnvironment.h"

namespace {

using qc::test::RunCommand;

// Draws fixtures with the real program and checks single pixels, colour counts and the bounds of
// whatever differs from the scene colour. Each test first calls Make, which writes the project
// into the test's directory, and then Render, which runs the program on it and loads the raw
// picture into a Picture. Render reuses one output file, so the bytes are copied into memory
// before the next call overwrites it. The expected coordinates come from the rectangles that the
// fixtures set.
struct Picture {
    int width = 0, height = 0;
    std::string bytes;
    // Rows follow each other without padding, four bytes to a pixel. The coordinates are not
    // checked, so callers must stay inside the picture.
    const std::uint8_t* At(int x, int y) const {
        return reinterpret_cast<const std::uint8_t*>(bytes.data()) + (size_t(y) * width + x) * 4;
    }
    // The box of pixels that differ from the colour (B, G, R, A), right and bottom exclusive.
    std::array<int, 4> InkBox(std::uint32_t bgra) const {
        // The box starts inside out, so a picture without any ink returns 0 for right and bottom.
        // The subtitle test relies on this when it asks whether the right edge is above 0.
        std::array<int, 4> box{width, height, 0, 0};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* p = At(x, y);
                // Blue ends up in the lowest byte. Alpha is widened to unsigned before the shift,
                // since 255 << 24 does not fit a signed int.
                if ((p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24) != bgra)
                    box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x + 1),
                           std::max(box[3], y + 1)};
            }
        return box;
    }
};

class PlainTextFixtures : public ::testing::Test {
protected:
    std::string Qcscene() const {
        return (qc::test::BinaryDir() / "tools/qcscene/qcscene").string();
    }
    std::string Dir() const { return (qc::test::TestRoot() / "plain").string(); }
    // Makes a fixture; its first object's id.
    std::string Make(const std::string& name) {
        const auto r = RunCommand({Qcscene(), "make-fixture", name, Dir()});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // The id is the text before the first space of the output.
        return r.out.substr(0, r.out.find(' '));
    }
    // An empty picture argument renders the whole frame; otherwise the object with that id is
    // drawn on its own.
    Picture Render(const std::string& project, int frame, const std::string& picture = {}) {
        const std::string out = Dir() + "/out.bgra";
        std::vector<std::string> args{Qcscene(),   "render",
                                      "--project", Dir() + "/" + project,
                                      "--frame",   std::to_string(frame),
                                      "--out",     out};
        if (!picture.empty()) {
            args.push_back("--picture");
            args.push_back(picture);
        }
        const auto r = RunCommand(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        Picture p;
        // The program prints width and height first. The size check below ties them to the bytes
        // that were read, which At depends on.
        std::istringstream(r.out) >> p.width >> p.height;
        p.bytes = qc::test::ReadFileBytes(out);
        EXPECT_EQ(p.bytes.size(), size_t(p.width) * size_t(p.height) * 4);
        return p;
    }
    static constexpr std::uint32_t kScene = 0xFF202020;
};

TEST_F(PlainTextFixtures, PlainTextsThroughTheFramePath) {
    // A new object: white glyphs on a transparent picture.
    const std::string id = Make("plain-new");
    const Picture own = Render("plain-new.vproj", 0, id);
    // The object spans 10 to 310, and its own picture is just that wide.
    ASSERT_EQ(own.width, 300);
    int ink = 0;
    for (int y = 0; y < own.height; ++y)
        for (int x = 0; x < own.width; ++x) {
            const std::uint8_t* p = own.At(x, y);
            if (p[3]) {
                ++ink;
                // Any pixel with some alpha must be pure white, so smoothed glyph edges may show
                // in alpha only and the colour must not be multiplied by it.
                ASSERT_TRUE(p[0] == 255 && p[1] == 255 && p[2] == 255) << x << "," << y;
            }
        }
    EXPECT_GT(ink, 200);
    EXPECT_EQ(own.At(299, 59)[3], 0);

    // Centred both ways in (20, 60)-(300, 180): the ink box's middle is the box's, +-1 px.
    Make("plain-centre");
    const auto box = Render("plain-centre.vproj", 0).InkBox(kScene);
    // The middle of 20 and 300 is 160. The right edge of the box is exclusive, so the plain mean
    // of both edges is the centre.
    EXPECT_NEAR((box[0] + box[2]) / 2.0, 160.0, 1.0);
    EXPECT_GT(box[1], 60);
    EXPECT_LT(box[3], 180);

    // Subtitles: nothing before the first item, "One" in frames 10 to 19, a gap, "Two" from 30.
    Make("plain-subs");
    // At 25 frames a second 0.4 s is frame 10, 0.8 s is frame 20 and 1.2 s is frame 30. The frames
    // on both sides of the first item's limits are tested, and 49 is the last frame of the scene.
    for (const auto& [frame, shown] : {std::pair{0, false},
                                       {9, false},
                                       {10, true},
                                       {19, true},
                                       {20, false},
                                       {30, true},
                                       {49, true}}) {
        const auto subs = Render("plain-subs.vproj", frame).InkBox(kScene);
        EXPECT_EQ(subs[2] > 0, shown) << frame;
    }
    // Saved again, the project renders the same bytes.
    const auto resaved =
        RunCommand({Qcscene(), "resave", Dir() + "/plain-subs.vproj", Dir() + "/re.vproj"});
    ASSERT_EQ(resaved.exitCode, 0) << resaved.err;
    // Frame 30 shows the second item, so the comparison covers drawn text and not just background.
    EXPECT_EQ(Render("plain-subs.vproj", 30).bytes, Render("re.vproj", 30).bytes);

    // Two colours.
    Make("plain-two");
    const Picture two = Render("plain-two.vproj", 0);
    int red = 0, blue = 0;
    for (int y = 0; y < two.height; ++y)
        for (int x = 0; x < two.width; ++x) {
            const std::uint8_t* p = two.At(x, y);
            // Only unmixed pixels count, which leaves out smoothed edges. The fixture writes red
            // as 0x0000FF, with red in the low byte, whereas red is the third byte of a pixel
            // here.
            red += p[2] == 255 && p[1] == 0 && p[0] == 0;
            blue += p[0] == 255 && p[1] == 0 && p[2] == 0;
        }
    EXPECT_GT(red, 50);
    EXPECT_GT(blue, 50);
}

TEST_F(PlainTextFixtures, CalloutsThroughTheFramePath) {
    const auto isBody = [](const std::uint8_t* p) {
        return p[0] == 224 && p[1] == 255 && p[2] == 255;
    };
    Make("callout-new");
    const Picture plain = Render("callout-new.vproj", 0);
    // Body from (60, 60) to (260, 160); the rounded corner shows the scene.
    EXPECT_TRUE(isBody(plain.At(100, 64)));
    // The corner pixel is scene colour, yet the ink box below starts at 60 both ways, because
    // other pixels of the first row and column are drawn.
    EXPECT_EQ(plain.At(60, 60)[0], 0x20);
    const auto box = plain.InkBox(kScene);
    EXPECT_EQ(box[0], 60);
    EXPECT_EQ(box[1], 60);

    Make("callout-4");
    const Picture top = Render("callout-4.vproj", 0);
    // The tip takes its room from the same rectangle: 160 is the middle of 60 and 260, and the
    // body starts lower, so (80, 65) is still scene.
    EXPECT_NE(top.At(160, 61)[0], 0x20) << "the tip at the top centre";
    EXPECT_EQ(top.At(80, 65)[0], 0x20) << "above the body";
    EXPECT_TRUE(isBody(top.At(100, 100)));

    Make("callout-10");
    const Picture right = Render("callout-10.vproj", 0);
    // 110 is the middle of 60 and 160, and 258 lies just inside the exclusive right edge at 260.
    EXPECT_NE(right.At(258, 110)[0], 0x20) << "the tip at the middle of the right edge";
    EXPECT_EQ(right.At(250, 65)[0], 0x20) << "right of the body";

    Make("callout-wide");
    const Picture wide = Render("callout-wide.vproj", 0);
    const std::uint8_t* edge = wide.At(160, 61);
    // Row 61 lies within the 3 pixel outline that starts at 60. Equal channels rule out the
    // yellowish body, and the lower limit of 60 rules out the scene, whose channels are 32.
    EXPECT_TRUE(edge[0] == edge[1] && edge[1] == edge[2] && edge[0] > 60 && edge[0] < 200)
        << "a grey outline";
}

} // namespace
