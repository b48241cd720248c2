/*
 * Checks the SVG test on buffers and streams, the life of the shared image manager, and that
 * pictures drawn through the installed rasterizer equal the svg module's own output byte for byte.
 * The drawing test uses an image manager of its own, so it does not touch the shared one.
 */
#include "ui/icons/ProgramImages.h"

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/svg/SvgDocument.h"
#include "platform/window/core/ImageManager.h"

namespace qc::ui {
namespace {

TEST(ProgramImages, SvgTestLooksAtBothEndsOnly) {
    const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg'></svg>";
    // 3000 spaces push one tag out of the stretch that the reader searches at that end, while the
    // rest of the text stays valid.
    const std::string padding(3000, ' ');
    struct Case {
        const char* what;
        std::string bytes;
        bool svg;
    };
    const Case cases[] = {
        {"plain", svg, true},
        {"opening too far in", padding + svg, false},
        {"closing too far from the end", svg + padding, false},
        {"no closing", "<svg>", false},
        {"png", "\x89PNG\r\n\x1a\n", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsSvgData(c.bytes.data(), c.bytes.size()), c.svg) << c.what;
        std::istringstream stream(c.bytes);
        EXPECT_EQ(IsSvgStream(stream), c.svg) << c.what;
    }
}

TEST(ProgramImages, ManagerIsMadeOnFirstUseAndReleasedOnce) {
    ReleaseProgramImageManager(); // never created: nothing happens
    EXPECT_FALSE(HasProgramImageManager());
    wk::ImageManager* manager = GetProgramImageManager();
    ASSERT_NE(manager, nullptr);
    // A second call has to return the same object, not another manager.
    EXPECT_EQ(GetProgramImageManager(), manager);
    ReleaseProgramImageManager();
    EXPECT_FALSE(HasProgramImageManager());
}

// Vector pictures of the window layer are drawn by the program's reader: exactly what the reader
// draws at that size, the picture in the top-left part of the square.
TEST(ProgramImages, VectorPicturesAreDrawnByTheProgramsReader) {
    const std::string icons[] = {
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 16 16'><rect x='2' y='2' "
        "width='12' height='12' rx='2' fill='#3a7bd5' stroke='#ffffff' stroke-width='1'/></svg>",
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24'><path d='M4 4 L20 12 L4 20 "
        "Z' fill='#e0e0e0' fill-opacity='0.7'/></svg>",
        "<svg xmlns='http://www.w3.org/2000/svg' width='32' height='16'><circle cx='8' cy='8' "
        "r='7' fill='none' stroke='#d04040' stroke-width='2'/></svg>",
    };
    InstallProgramSvgRasterizer();
    wk::ImageManager manager;
    // Each icon gets its own command id, 100 to 102, which also names it in a failure message.
    UINT command = 100;
    for (const std::string& text : icons) {
        for (int size : {16, 24, 32}) {
            ASSERT_TRUE(manager.SetVectorIcon(text, command, size));
            const gfx::Image picture = manager.GetImage(command, size)->Render(wk::ImageNormal);
            ASSERT_EQ(picture.Width(), size);
            ASSERT_EQ(picture.Height(), size);

            svg::SvgDocument doc;
            doc.width = doc.height = size;
            // The parser takes a writable buffer, so it gets a copy with two zero bytes behind the
            // text; the length passed leaves them out.
            std::vector<char> copy(text.begin(), text.end());
            copy.resize(text.size() + 2, 0);
            ASSERT_EQ(svg::ParseSvgDocument(copy.data(), text.size(), doc), svg::kSvgParseDone);
            // Starts fully transparent, four bytes a pixel: size 16 needs 16 * 16 * 4 = 1024
            // bytes, in rows of 64.
            std::vector<std::uint8_t> expected(std::size_t(size) * size * 4, 0);
            doc.stride = size * 4;
            ASSERT_EQ(svg::RasterizeSvgDocument(expected.data(), doc), svg::kSvgDrawDone);
            // Compared by row, as only the expected buffer is known to have its rows packed
            // without gaps.
            for (int y = 0; y < size; ++y)
                ASSERT_EQ(std::memcmp(picture.Row(y), &expected[std::size_t(y) * size * 4],
                                      std::size_t(size) * 4),
                          0)
                    << "icon " << command << " size " << size << " row " << y;
        }
        ++command;
    }
    // The rasterizer is set for the whole window layer, so it is taken out again for the tests
    // that follow.
    wk::SetSvgRasterizer(nullptr);
}

} // namespace
} // namespace qc::ui
