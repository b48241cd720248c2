/*
 * Checks the SVG recognition on texts whose tags sit just inside or just outside each search
 * window, and then on streams, a null one included.
 */
#include "formats/svg/SvgData.h"

#include <gtest/gtest.h>

#include <string>

#include "base/streams/MemoryStream.h"

namespace {

bool IsSvg(const std::string& text) {
    return qc::svg::IsSvgData(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// Catches an off-by-one in either search window.
TEST(SvgData, SearchWindows) {
    // With 3000 spaces between the tags the text is well over 2058 bytes, which caps n at 2048;
    // the closing tag may then have 2047 bytes behind it but not 2048.
    const std::string body(3000, ' ');
    const std::string close = "</svg>";
    const struct {
        const char* name;
        std::string text;
        bool svg;
    } cases[] = {
        {"small document", "<svg width='1'/></svg>", true},
        {"open at 2047", std::string(2047, ' ') + "<svg>" + body + close, true},
        {"open at 2048", std::string(2048, ' ') + "<svg>" + body + close, false},
        {"2047 bytes after close", "<svg>" + body + close + std::string(2047, ' '), true},
        {"2048 bytes after close", "<svg>" + body + close + std::string(2048, ' '), false},
        {"no close", "<svg>" + body, false},
        {"ten bytes", "<svg></svg", false},
        {"png", "\x89PNG\r\n\x1a\n0000000000000000", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSvg(c.text), c.svg) << c.name;
}

// The stream form reads the whole stream whatever its position.
TEST(SvgData, Streams) {
    EXPECT_FALSE(qc::svg::IsSvgStream(nullptr));
    const std::string svg = "<svg width='1'></svg>";
    IStreamPtr stream = MemoryStream::Create(svg);
    // A read that began at offset 5 would miss the opening tag and make the check below fail.
    ASSERT_EQ(stream->Seek(5, STREAM_SEEK_SET, nullptr), S_OK);
    EXPECT_TRUE(qc::svg::IsSvgStream(stream.get()));
    EXPECT_FALSE(qc::svg::IsSvgStream(MemoryStream::Create(std::string("<svg>")).get()));
}

} // namespace
