// Our reader and rasteriser against librsvg (rsvg-convert) on pictures that use only what both
// read alike: solid and padded gradient paints in percentages, transforms, arcs, round and bevel
// joins, caps, dashes and both fill rules. Coverage rules differ at the edges, so pictures are
// compared by the overlap of their alpha masks and the mean difference of premultiplied bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "TestEnvironment.h"
#include "formats/svg/SvgDocument.h"
#include "platform/imagekit/ImageKit.h"

namespace {

using qc::test::RunCommand;
using qc::test::TestRoot;

// The name goes both to QC_REQUIRE_TOOL and into the argument list in Theirs, so the tool asked
// for is the tool that runs.
const char* const kRsvg = "rsvg-convert";

// Size and viewBox are both 64, so one user unit is one pixel when a picture is drawn at 64 and
// four pixels at 256. A stroke 3 units wide covers 12 pixels at the larger size.
std::string Svg(const std::string& body) {
    return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
           "width='64' height='64' viewBox='0 0 64 64'>" +
           body + "</svg>\n";
}

// clang-format off
// Minimum overlaps below 0.98 were fixed from the first run: an edge through pixel centres leaves
// half-covered pixels at 125 by our coverage rule and at 128 in librsvg, so such an edge flips a
// whole row or column of the alpha >= 128 mask (strokes 3 or 5 units wide at 64 px, star points).
const struct {
    const char* name;
    std::string svg;
    // A picture that gives no value of its own keeps this floor. The same floor is used at 64 and
    // at 256 pixels, so it has to hold for the worse of the two.
    double minIou = 0.98;
} kPictures[] = {
    {"rect", Svg("<rect x='8' y='10' width='40' height='30' fill='#cc3300'/>")},
    {"rounded rect", Svg("<rect x='6' y='6' width='52' height='40' rx='10' ry='6' fill='navy'/>")},
    {"circle and ellipse", Svg("<circle cx='20' cy='20' r='14' fill='green'/>"
                               "<ellipse cx='44' cy='44' rx='16' ry='9' fill='orange'/>")},
    {"nonzero star", Svg("<path d='M32 4 L50 60 L4 24 L60 24 L14 60 Z' fill='purple'/>")},
    {"evenodd star", Svg("<path d='M32 4 L50 60 L4 24 L60 24 L14 60 Z' fill='purple' "
                         "fill-rule='evenodd'/>"), 0.975},
    {"holes", Svg("<path d='M4 4 H60 V60 H4 Z M20 20 V44 H44 V20 Z' fill='teal'/>")},
    {"curves", Svg("<path d='M4 40 C 14 4 30 4 36 30 S 54 60 60 20 Q 40 50 20 56 T 4 40 Z' "
                   "fill='#3366cc'/>")},
    {"arcs", Svg("<path d='M8 32 A 24 16 0 0 1 56 32 A 12 12 0 1 1 32 50 Z' fill='brown'/>")},
    {"rotated arc", Svg("<path d='M10 40 A 20 10 30 1 0 54 30 L 54 54 Z' fill='crimson'/>")},
    {"transforms", Svg("<g transform='translate(32 32) rotate(30) scale(1.5 0.8)'>"
                       "<rect x='-16' y='-12' width='32' height='24' fill='darkgreen'/></g>"
                       "<rect x='4' y='4' width='10' height='10' transform='skewX(20)' "
                       "fill='gold'/>")},
    {"round joins and caps", Svg("<polyline points='8,56 20,12 34,48 46,10 58,50' fill='none' "
                                 "stroke='black' stroke-width='5' stroke-linejoin='round' "
                                 "stroke-linecap='round'/>"), 0.97},
    {"bevel joins, square caps", Svg("<polyline points='8,56 20,12 34,48 46,10 58,50' fill='none' "
                                     "stroke='#aa0066' stroke-width='4' stroke-linejoin='bevel' "
                                     "stroke-linecap='square'/>"), 0.965},
    {"butt caps", Svg("<line x1='8' y1='12' x2='56' y2='12' stroke='blue' stroke-width='6'/>"
                      "<line x1='12' y1='20' x2='40' y2='58' stroke='red' stroke-width='3'/>")},
    {"dashes", Svg("<line x1='4' y1='16' x2='60' y2='16' stroke='black' stroke-width='4' "
                   "stroke-dasharray='8 4'/><line x1='4' y1='40' x2='60' y2='40' stroke='green' "
                   "stroke-width='6' stroke-dasharray='10 6 2 6' stroke-dashoffset='5'/>")},
    {"dashed circle", Svg("<circle cx='32' cy='32' r='22' fill='none' stroke='#0066aa' "
                          "stroke-width='5' stroke-dasharray='12 6'/>"), 0.96},
    {"stroke and fill", Svg("<rect x='10' y='10' width='44' height='44' rx='8' fill='yellow' "
                            "stroke='black' stroke-width='3' stroke-linejoin='round'/>"), 0.945},
    {"opacity", Svg("<rect x='4' y='4' width='40' height='40' fill='red' opacity='0.6'/>"
                    "<circle cx='40' cy='40' r='20' fill='blue' fill-opacity='0.4'/>")},
    {"linear gradient", Svg("<defs><linearGradient id='g' x1='0%' y1='0%' x2='100%' y2='0%'>"
                            "<stop offset='0' stop-color='#ff0000'/><stop offset='0.5' "
                            "stop-color='#ffff00'/><stop offset='1' stop-color='#0000ff'/>"
                            "</linearGradient></defs><rect x='4' y='8' width='56' height='48' "
                            "fill='url(#g)'/>")},
    {"vertical gradient", Svg("<defs><linearGradient id='g' x1='0%' y1='0%' x2='0%' y2='100%'>"
                              "<stop offset='0.2' stop-color='white'/><stop offset='0.8' "
                              "stop-color='darkblue'/></linearGradient></defs>"
                              "<circle cx='32' cy='32' r='28' fill='url(#g)'/>")},
    {"radial gradient", Svg("<defs><radialGradient id='g'><stop offset='0' stop-color='white'/>"
                            "<stop offset='1' stop-color='#008800'/></radialGradient></defs>"
                            "<rect x='8' y='8' width='48' height='48' fill='url(#g)'/>")},
    {"use copies", Svg("<rect id='r' x='4' y='4' width='16' height='16' fill='maroon'/>"
                       "<use xlink:href='#r' x='24'/><use xlink:href='#r' x='12' y='30'/>")},
};
// clang-format on

struct Image {
    // Rows follow each other without padding, four bytes a pixel with alpha last. Colours are not
    // premultiplied; Compare does that itself.
    int width = 0, height = 0;
    std::vector<std::uint8_t> bgra;
};

// Returns false when the bytes do not decode as PNG. The output is written after decoding
// succeeded, so a failure leaves it as the caller passed it.
bool ReadPng(const std::string& path, Image& out) {
    const std::string bytes = qc::test::ReadFileBytes(path);
    imgkit::Picture picture;
    if (!imgkit::Decode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                        imgkit::kFormatPng, picture))
        return false;
    out.width = picture.width;
    out.height = picture.height;
    out.bgra = std::move(picture.bgra);
    return true;
}

// The status of the renderer is dropped here. The tests judge the returned picture instead, by its
// width or its byte count, before they look at pixels.
Image Ours(const std::string& svg, int w, int h) {
    qc::svg::SvgPixels pixels;
    (void)qc::svg::RenderSvgPixels(reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size(), w,
                                   h, pixels);
    return {pixels.width, pixels.height, std::move(pixels.bgra)};
}

// The width is part of the PNG name, so the two sizes of one picture do not overwrite each other:
// p0.svg gives p0.svg.64.png and p0.svg.256.png.
Image Theirs(const std::string& svgPath, int w, int h) {
    const std::string png = svgPath + "." + std::to_string(w) + ".png";
    Image out;
    const auto run =
        RunCommand({kRsvg, "-w", std::to_string(w), "-h", std::to_string(h), svgPath, "-o", png});
    // EXPECT and not ASSERT, because the fatal gtest macros need a function returning void. After
    // a failure the run goes on and an empty image may come back, which the size checks in the
    // tests then stop.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(ReadPng(png, out));
    return out;
}

struct Comparison {
    double iou = 0;
    double meanDelta = 0; // premultiplied bytes, per channel
};

// Walks the bytes of the first image and reads the second at the same index, so the second must be
// at least as long. Two empty images would give 0 / 0 for the mean, hence the size checks before
// the call.
Comparison Compare(const Image& a, const Image& b) {
    long both = 0, either = 0;
    double delta = 0;
    for (std::size_t i = 0; i < a.bgra.size(); i += 4) {
        const bool inA = a.bgra[i + 3] >= 128, inB = b.bgra[i + 3] >= 128;
        both += inA && inB;
        either += inA || inB;
        for (int c = 0; c < 4; ++c) {
            // Colour is weighted by its alpha, so colour bytes left in a transparent pixel count
            // as 0. A byte of 200 at alpha 51 enters as 40. Alpha itself is compared as stored.
            const double pa = c == 3 ? a.bgra[i + 3] : a.bgra[i + c] * a.bgra[i + 3] / 255.0;
            const double pb = c == 3 ? b.bgra[i + 3] : b.bgra[i + c] * b.bgra[i + 3] / 255.0;
            delta += std::fabs(pa - pb);
        }
    }
    Comparison r;
    // Two pictures without a single pixel in either mask agree completely; the test for zero also
    // keeps the division defined.
    r.iou = either ? double(both) / double(either) : 1.0;
    // The divisor counts bytes, not pixels, so the alpha channel weighs as much as each colour
    // channel.
    r.meanDelta = delta / double(a.bgra.size());
    return r;
}

// Writes each picture to a file for librsvg, gives the same text to our renderer from memory, and
// compares the two results at the design size and at four times that size.
TEST(SvgRenderOracle, PicturesMatchLibrsvg) {
    QC_REQUIRE_TOOL(kRsvg);
    int index = 0;
    for (const auto& p : kPictures) {
        // Files are numbered because the picture names hold spaces and commas.
        const std::string path = (TestRoot() / ("p" + std::to_string(index++) + ".svg")).string();
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the tool opens the file. Binary mode keeps the bytes equal to the text that Ours
        // receives.
        std::ofstream(path, std::ios::binary) << p.svg;
        for (int size : {64, 256}) {
            const Image ours = Ours(p.svg, size, size);
            const Image theirs = Theirs(path, size, size);
            // These are fatal because Compare indexes both buffers with one offset and would read
            // past the end of an empty or smaller picture.
            ASSERT_EQ(ours.width, size) << p.name;
            ASSERT_EQ(theirs.width, size) << p.name;
            ASSERT_EQ(theirs.height, size) << p.name;
            const Comparison c = Compare(ours, theirs);
            EXPECT_GE(c.iou, p.minIou) << p.name << " at " << size;
            EXPECT_LE(c.meanDelta, 3.0) << p.name << " at " << size;
            // Printed for pictures that pass as well, so the distance to each floor can be read
            // from the log before a limit is changed.
            std::printf("%-26s %3d  IoU %.4f  mean |d| %.3f\n", p.name, size, c.iou, c.meanDelta);
        }
    }
}

// A white-to-black gradient over 200 × 100 agrees within 2 everywhere but at the border.
TEST(SvgRenderOracle, LinearGradientRamp) {
    // Neither the gradient nor the rectangle gives coordinates for the ramp, so this also compares
    // the default direction, left to right over the full width.
    QC_REQUIRE_TOOL(kRsvg);
    const std::string svg =
        "<svg xmlns='http://www.w3.org/2000/svg' width='200' height='100'><defs>"
        "<linearGradient id='g'><stop offset='0' stop-color='white'/><stop offset='1' "
        "stop-color='black'/></linearGradient></defs>"
        "<rect width='200' height='100' fill='url(#g)'/></svg>\n";
    const std::string path = (TestRoot() / "ramp.svg").string();
    // As above, the temporary stream closes the file before the tool reads it.
    std::ofstream(path, std::ios::binary) << svg;
    const Image ours = Ours(svg, 200, 100);
    const Image theirs = Theirs(path, 200, 100);
    // The loops below use fixed dimensions and one index for both buffers, so a difference in size
    // must end the test here.
    ASSERT_EQ(theirs.bgra.size(), ours.bgra.size());
    int worst = 0;
    // Starts at 1 and stops one short of the last row and column, which leaves out a border one
    // pixel wide.
    for (int y = 1; y < 99; ++y)
        for (int x = 1; x < 199; ++x)
            for (int c = 0; c < 4; ++c) {
                // The row length of 200 pixels is written out. Pixel (1, 1), channel 0, lies at
                // (200 + 1) * 4 = 804.
                const std::size_t i = (std::size_t(y) * 200 + x) * 4 + c;
                // Keeps the largest difference of one byte, not a mean, so a single pixel that is
                // off by 3 fails the test. The bytes are compared as stored, without
                // premultiplying.
                worst = std::max(worst, std::abs(int(ours.bgra[i]) - int(theirs.bgra[i])));
            }
    EXPECT_LE(worst, 2);
}

} // namespace
