/*
 * Checks the icon layer from end to end: a text is loaded through a stream or a resource, rendered
 * per size and state into the program-wide image store, then read back as pixel rows or drawn on a
 * canvas. Expected pixels come from a direct run of the parser and rasteriser, and for the greyed
 * state from a separate formula. The parse counter, the image store, the background source and the
 * current resource store outlive a single test, so counts are compared as differences and the last
 * two are reset.
 */
#include "formats/svg/SvgIcons.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/resources/ResourceStore.h"
#include "base/streams/MemoryStream.h"
#include "formats/svg/SvgImageManager.h"
#include "formats/svg/SvgLimits.h"
#include "platform/gfx/Canvas.h"

namespace {

using namespace qc::svg;

// The opacity of 0.8 gives inner pixels an alpha near 204, so the greying tests also cover
// division by an alpha below 255.
const std::string kGreyIcon =
    "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16' viewBox='0 0 16 16'>"
    "<circle cx='8' cy='8' r='6' fill='#909090' fill-opacity='0.8'/></svg>";
const std::string kColourIcon =
    "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16' viewBox='0 0 16 16'>"
    "<circle cx='8' cy='8' r='6' fill='#e04010'/></svg>";
const std::string kWideIcon =
    "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20' viewBox='0 0 40 20'>"
    "<rect x='0' y='0' width='40' height='20' fill='#2050f0'/></svg>";

// Owns one document for the length of a test. The destructor also runs after a failed load, when
// doc is null.
struct Holder {
    SvgDocument* doc = nullptr;
    ~Holder() { FreeSvgImage(doc); }
};

// The stream lives just for this call, so whatever the document needs later must have been taken
// from it by then. A size of (0, 0) loads the text without rendering.
int Load(Holder& h, const std::string& text, SIZE size) {
    IStreamPtr stream = MemoryStream::Create(text);
    return LoadSvgFromStream(h.doc, stream.get(), size);
}

// A view of pixels owned by the image store; it dangles once the document is freed.
struct Bits {
    std::uint8_t* bits = nullptr;
    std::int32_t stride = 0, width = 0, height = 0;
    // The stride is negative for bottom-up rows, so y is widened to a signed type before
    // multiplying. At a stride of -64, row 2 starts 128 bytes before bits.
    const std::uint8_t* At(int x, int y) const {
        return bits + std::ptrdiff_t(y) * stride + std::ptrdiff_t(x) * 4;
    }
};

// If the call delivers nothing, the fields keep their zero defaults, which callers detect by a
// null bits pointer.
Bits GetBits(Holder& h, int size, int state, bool premultiply) {
    Bits b;
    GetSvgIconBits(h.doc, &b.bits, &b.stride, &b.width, &b.height, SIZE{size, size}, state,
                   premultiply);
    return b;
}

// The text drawn by the reader at the size into an upright buffer of exactly that size.
std::vector<std::uint8_t> Rasterize(const std::string& text, int w, int h) {
    std::vector<std::uint8_t> pixels(std::size_t(w) * h * 4, 0);
    // The target size is set before parsing because the parser fits the picture to the document it
    // is given.
    SvgDocument doc;
    doc.width = w;
    doc.height = h;
    // The parser cuts its input in place by writing NULs and stops at a NUL, hence a writable,
    // zero-ended copy.
    std::vector<char> copy(text.begin(), text.end());
    copy.resize(text.size() + 2, 0);
    EXPECT_EQ(ParseSvgDocument(copy.data(), text.size(), doc), kSvgParseDone);
    doc.stride = w * 4;
    EXPECT_EQ(RasterizeSvgDocument(pixels.data(), doc), kSvgDrawDone);
    return pixels;
}

// The greyed pixel of the rule, computed apart from the code under test.
void ExpectGreyed(const Bits& normal, const Bits& greyed, bool linear) {
    // Linear greying keeps the level and dims by 1.5; the other curve takes the square root and
    // does not dim.
    const double gamma = linear ? 1.0 : 0.5;
    const double divisor = linear ? 1.5 : 1.0;
    int visible = 0;
    for (int y = 0; y < normal.height; ++y) {
        for (int x = 0; x < normal.width; ++x) {
            const std::uint8_t* p = normal.At(x, y);
            const std::uint8_t* q = greyed.At(x, y);
            // A fully transparent pixel must come through unchanged, and skipping it keeps the
            // divisions below away from zero.
            if (p[3] == 0) {
                EXPECT_EQ(std::memcmp(p, q, 4), 0);
                continue;
            }
            ++visible;
            const int a = p[3];
            const double b = p[0] * 255 / a, g = p[1] * 255 / a, r = p[2] * 255 / a;
            // Worked case, opaque #e04010 on the square-root curve: l = 37.57 + 1.82 + 66.98 =
            // 106.37, the level is 164, and 164 * 255 / 255 stays 164.
            const double l = 0.587 * g + 0.114 * b + 0.299 * r;
            int level = int(std::floor(std::pow(l / 255.0, gamma) * 255.0));
            // Dividing by alpha can push a channel past 255, for example 255 * 255 / 128 = 508, so
            // the level is capped.
            level = std::min(level, 255);
            // The dimmed alpha is floored before use: with alpha 204 and divisor 1.5 it is 136,
            // and level 180 becomes 180 * 136 / 255 = 96. The alpha byte itself stays as it was.
            const int expected = level * int(std::floor(a / divisor)) / 255;
            ASSERT_EQ(q[0], expected) << x << "," << y;
            EXPECT_EQ(q[1], expected);
            EXPECT_EQ(q[2], expected);
            EXPECT_EQ(q[3], a);
        }
    }
    // Keeps an empty rendering from passing; the 16-pixel circle of radius 6 covers about 113
    // pixels.
    EXPECT_GT(visible, 50);
}

class SvgIcons : public ::testing::Test {
protected:
    // The source is global and may hold a lambda that refers to a test's locals, so it must not
    // survive the test.
    void TearDown() override { SetSvgIconBackgroundSource(nullptr); }
};

TEST_F(SvgIcons, LoadingFromResourcesAndStreams) {
    // The process id keeps test processes running side by side out of each other's folder.
    const auto folder =
        std::filesystem::temp_directory_path() / ("qc_svgicons_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "Resources" / "SVG");
    std::ofstream(folder / "Resources" / "SVG" / "TEST_ICON") << kGreyIcon;
    qc::resources::ResourceStore store(folder.string() + "/");
    qc::resources::ResourceStore::SetCurrent(&store);

    Holder h;
    EXPECT_EQ(LoadSvgFromResource(h.doc, "NO_SUCH_ICON", SIZE{16, 16}), kSvgIconNoResource);
    EXPECT_EQ(h.doc, nullptr);
    EXPECT_EQ(LoadSvgFromResource(h.doc, "TEST_ICON", SIZE{0, 0}), kSvgIconOk);
    ASSERT_NE(h.doc, nullptr);
    // The two sides are packed into the halves of one 64-bit value; both are 16 here, so the check
    // does not depend on which half holds the width.
    EXPECT_EQ(GetSvgNaturalSize(h.doc), (std::uint64_t(16) << 32) | 16u);
    EXPECT_TRUE(h.doc->iconCache.empty()) << "size (0, 0) renders nothing";
    // The current pointer refers to a local store and must be cleared before that goes out of
    // scope.
    qc::resources::ResourceStore::SetCurrent(nullptr);
    std::filesystem::remove_all(folder);

    // Not SVG, empty, and one byte over the text limit: no document.
    EXPECT_EQ(Load(h, "<html></html> and more text", SIZE{0, 0}), kSvgIconNoDocument);
    // h held TEST_ICON until now; a failed load leaves null and not the earlier document.
    EXPECT_EQ(h.doc, nullptr);
    EXPECT_EQ(Load(h, "", SIZE{16, 16}), kSvgIconNoDocument);
    // Both replacements keep the length, so the text still has svg tags at its ends and its size
    // is what rules it out.
    std::string huge(kMaxSvgTextBytes + 1, ' ');
    huge.replace(0, 5, "<svg>");
    huge.replace(huge.size() - 6, 6, "</svg>");
    EXPECT_EQ(Load(h, huge, SIZE{0, 0}), kSvgIconNoDocument);
    EXPECT_EQ(ReadSvgDocument(nullptr), nullptr);

    Holder none;
    EXPECT_EQ(ProbeToolkitIcon(none.doc, SIZE{16, 16}, 0, false), kSvgIconNoDocument);
    EXPECT_EQ(GetSvgNaturalSize(none.doc), 0u);
    EXPECT_EQ(RenderSvgAtSize(nullptr, SIZE{16, 16}, 0, false), nullptr);
}

TEST_F(SvgIcons, EachSizeIsRenderedOnce) {
    Holder h;
    const std::size_t before = GetSvgIconParseCount();
    ASSERT_EQ(Load(h, kGreyIcon, SIZE{32, 32}), kSvgIconOk);
    ASSERT_EQ(h.doc->iconCache.size(), 1u);
    EXPECT_NE(h.doc->iconCache[0].normalImage, 0u) << "made at once";
    // One parse for loading and one for the 32-pixel rendering. By the same count, loading at (0,
    // 0) and asking for two sizes below makes three.
    EXPECT_EQ(GetSvgIconParseCount() - before, 2u);
    EXPECT_EQ(ProbeToolkitIcon(h.doc, SIZE{32, 32}, 0, false), kSvgIconOk);
    EXPECT_EQ(GetSvgIconParseCount() - before, 2u) << "served from the cache";

    Holder sizes;
    const std::size_t start = GetSvgIconParseCount();
    ASSERT_EQ(Load(sizes, kGreyIcon, SIZE{0, 0}), kSvgIconOk);
    Bits b16 = GetBits(sizes, 16, 0, false);
    Bits b24 = GetBits(sizes, 24, 0, false);
    Bits again = GetBits(sizes, 16, 0, false);
    EXPECT_EQ(sizes.doc->iconCache.size(), 2u);
    EXPECT_EQ(GetSvgIconParseCount() - start, 3u);
    // The same address shows that the repeated request returned the stored bitmap, even after
    // another size was added.
    EXPECT_EQ(again.bits, b16.bits);
    EXPECT_EQ(b24.width, 24);
    EXPECT_EQ(b24.stride, -24 * 4);

    // A side below 1 gives no entry and no pixels.
    EXPECT_EQ(RenderSvgAtSize(sizes.doc, SIZE{0, 16}, 0, false), nullptr);
    EXPECT_EQ(ProbeToolkitIcon(sizes.doc, SIZE{16, -1}, 0, false), kSvgIconNoPixels);

    // Freeing removes the document's images from the store.
    const std::size_t held = GetSvgImageManager().GetCount();
    FreeSvgImage(sizes.doc);
    EXPECT_EQ(sizes.doc, nullptr);
    EXPECT_EQ(GetSvgImageManager().GetCount(), held - 2);
}

TEST_F(SvgIcons, PixelsAreTheReadersDrawing) {
    for (const std::string* text : {&kGreyIcon, &kColourIcon, &kWideIcon}) {
        for (int size : {16, 24, 32}) {
            Holder h;
            ASSERT_EQ(Load(h, *text, SIZE{0, 0}), kSvgIconOk);
            const Bits b = GetBits(h, size, 0, false);
            ASSERT_NE(b.bits, nullptr);
            EXPECT_EQ(b.stride, -size * 4);
            // Compared row by row because this buffer runs top-down while the stored rows run
            // bottom-up.
            const std::vector<std::uint8_t> expected = Rasterize(*text, size, size);
            for (int y = 0; y < size; ++y)
                ASSERT_EQ(std::memcmp(b.At(0, y), &expected[std::size_t(y) * size * 4], size * 4),
                          0)
                    << "row " << y << " at " << size;
        }
    }
}

// 40 × 20 fitted into 32 × 32 scales by 0.8 to 32 × 16, so rows 0 to 15 are covered and 16 to 31
// stay transparent.
TEST_F(SvgIcons, WidePictureLiesInTheTopRows) {
    Holder h;
    ASSERT_EQ(Load(h, kWideIcon, SIZE{0, 0}), kSvgIconOk);
    const Bits b = GetBits(h, 32, 0, false);
    ASSERT_EQ(b.height, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(b.At(x, y)[3] != 0, y < 16) << x << "," << y;
}

TEST_F(SvgIcons, GreyedVariant) {
    // The linear curve needs a grey icon and a dark background together; the other two rows each
    // break one of these conditions.
    const struct {
        const std::string* text;
        std::uint32_t background;
        bool linear;
    } cases[] = {
        {&kGreyIcon, 0x202020, true},
        {&kColourIcon, 0x202020, false},
        {&kGreyIcon, 0xF0F0F0, false},
    };
    for (const auto& c : cases) {
        // The lambda refers to the loop variable, so it is valid for this pass; the next pass, or
        // the call after the loop, replaces it before anything is rendered.
        SetSvgIconBackgroundSource([&] { return c.background; });
        Holder h;
        ASSERT_EQ(Load(h, *c.text, SIZE{0, 0}), kSvgIconOk);
        for (bool premultiply : {false, true}) {
            const Bits greyed = GetBits(h, 16, kSvgIconGreyed, premultiply);
            const Bits normal = GetBits(h, 16, kSvgIconNormal, premultiply);
            ASSERT_NE(greyed.bits, normal.bits);
            ExpectGreyed(normal, greyed, c.linear);
        }
    }
    // A size over 32 × 32 always takes the square-root curve.
    SetSvgIconBackgroundSource([] { return 0x202020u; });
    Holder big;
    ASSERT_EQ(Load(big, kGreyIcon, SIZE{0, 0}), kSvgIconOk);
    Bits normal = GetBits(big, 40, 0, false);
    Bits greyed = GetBits(big, 40, kSvgIconGreyed, false);
    ExpectGreyed(normal, greyed, false);
}

TEST_F(SvgIcons, DrawingBlendsTheIcon) {
    Holder h;
    ASSERT_EQ(Load(h, kColourIcon, SIZE{0, 0}), kSvgIconOk);
    gfx::Image target(40, 40);
    target.Fill(0xFFFFFFFF);
    {
        // The inner block ends the canvas before the target's pixels are read.
        gfx::Canvas canvas(target);
        DrawToolkitIcon(h.doc, &canvas, POINT{10, 10}, SIZE{16, 16}, kSvgIconNormal);
        DrawToolkitIcon(h.doc, nullptr, POINT{0, 0}, SIZE{16, 16}, kSvgIconNormal);
    }
    // The icon covers 10 to 25 on both axes, so (18, 18) is the circle's centre and the two points
    // below lie outside the icon.
    EXPECT_EQ(target.GetPixel(18, 18), 0xFFE04010u);
    EXPECT_EQ(target.GetPixel(5, 5), 0xFFFFFFFFu);
    EXPECT_EQ(target.GetPixel(30, 30), 0xFFFFFFFFu);
    ASSERT_EQ(h.doc->iconCache.size(), 1u);
    EXPECT_EQ(h.doc->iconCache[0].premultiply, 1);
}

TEST(SvgIconsDeathTest, SourceCopyIsReadOnly) {
    Holder h;
    ASSERT_EQ(Load(h, kGreyIcon, SIZE{0, 0}), kSvgIconOk);
    ASSERT_TRUE(h.doc->source);
    auto* text = const_cast<std::uint8_t*>(h.doc->source->Data());
    // Parsing overwrites delimiters with NULs, so equality shows that the kept source is not the
    // buffer that was parsed.
    EXPECT_EQ(std::memcmp(text, kGreyIcon.data(), kGreyIcon.size()), 0);
    // The write runs in a child process, which is expected to die; the empty pattern accepts any
    // message.
    EXPECT_DEATH({ text[0] = 'x'; }, "");
}

} // namespace
