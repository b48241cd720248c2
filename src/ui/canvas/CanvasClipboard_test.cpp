// The model's clipboard over the window layer's (headless backend): formats written in one go,
// UTF-16 text converted, file lists, and pictures bounded by their header before they are copied.
#include "ui/canvas/CanvasClipboard.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/gfx/Image.h"
#include "platform/window/core/DataExchange.h"
#include "platform/window/headless/Harness.h"

namespace qc::ui {
namespace {

// A CF_DIB header of a size with no pixels after it.
std::string DibHeader(std::int32_t width, std::int32_t height) {
    std::string dib(40, '\0');
    const auto put = [&](std::size_t at, std::int32_t v) { std::memcpy(&dib[at], &v, 4); };
    put(0, 40);
    put(4, width);
    put(8, height);
    dib[12] = 1;
    dib[14] = 32;
    return dib;
}

TEST(CanvasClipboard, WritesGoOutTogetherOnCloseAndTextIsUtf8) {
    wk::test::Harness h;
    CCanvasClipboard clipboard;
    const UINT own = clipboard.RegisterFormat("ZarnikQuillcut");
    ASSERT_NE(own, 0u);
    EXPECT_EQ(own, clipboard.RegisterFormat("ZarnikQuillcut"));
    EXPECT_FALSE(clipboard.SetData(own, "x")) << "not open";
    ASSERT_TRUE(clipboard.Open(nullptr));
    EXPECT_FALSE(clipboard.Open(nullptr)) << "already open";
    clipboard.Empty();
    EXPECT_TRUE(CopyStringToClipboardFormat(clipboard, own, u"Text: Tïtle"));
    EXPECT_TRUE(CopyStringToClipboardFormat(clipboard, IClipboard::kUnicodeText, u"Text: Tïtle"));
    EXPECT_FALSE(wk::Clipboard::IsFormatAvailable(own)) << "nothing before close";
    clipboard.Close();
    std::string bytes;
    ASSERT_TRUE(wk::Clipboard::GetData(own, bytes));
    EXPECT_EQ(bytes, "Text: Tïtle");
    ASSERT_TRUE(wk::Clipboard::GetText(bytes));
    EXPECT_EQ(bytes, "Text: Tïtle");
    // Read back as the model reads text: UTF-16 with its zero.
    ASSERT_TRUE(clipboard.Open(nullptr));
    ASSERT_TRUE(clipboard.GetData(IClipboard::kUnicodeText, bytes));
    EXPECT_EQ(ClipboardBytesToString(bytes), u"Text: Tïtle");
    EXPECT_TRUE(clipboard.IsFormatAvailable(own));
    // Text under an own format comes back as it was written (a rich-text copy pasted again).
    std::u16string text;
    ASSERT_TRUE(clipboard.GetText(own, text));
    EXPECT_EQ(text, u"Text: Tïtle");
    ASSERT_TRUE(clipboard.GetText(IClipboard::kUnicodeText, text));
    EXPECT_EQ(text, u"Text: Tïtle");
    clipboard.Close();
}

TEST(CanvasClipboard, FileListsAndPicturesOfOtherPrograms) {
    wk::test::Harness h;
    CCanvasClipboard clipboard;
    ASSERT_TRUE(
        wk::Clipboard::SetData(wk::CF_HDROP, wk::BuildDropFiles({"/m/a.mkv", "/m/b c.mp4"})));
    std::vector<std::string> files;
    ASSERT_TRUE(clipboard.Open(nullptr));
    EXPECT_TRUE(clipboard.GetFiles(files));
    EXPECT_EQ(files, (std::vector<std::string>{"/m/a.mkv", "/m/b c.mp4"}));
    clipboard.Close();

    gfx::Image picture(3, 2);
    std::memset(picture.Bits(), 0x40, std::size_t(picture.Stride()) * 2);
    picture.Row(1)[0] = 0x11;
    struct Case {
        const char* name;
        std::string dib;
        bool taken;
    };
    const Case cases[] = {
        {"a 3 x 2 picture", wk::BuildDib(picture), true},
        {"16384 x 16384 refused by its header", DibHeader(16384, 16384), false},
        {"2^28 pixels bottom-up refused", DibHeader(1 << 14, -(1 << 14)), false},
        {"header larger than the bytes", DibHeader(100, 100), false},
        {"no header", std::string(12, '\1'), false},
        {"no width", DibHeader(0, 10), false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(wk::Clipboard::SetData(wk::CF_DIB, c.dib)) << c.name;
        ASSERT_TRUE(clipboard.Open(nullptr));
        ClipboardBitmap bitmap;
        EXPECT_EQ(clipboard.GetBitmap(bitmap), c.taken) << c.name;
        clipboard.Close();
        if (c.taken) {
            EXPECT_EQ(bitmap.width, 3);
            EXPECT_EQ(bitmap.height, 2);
            EXPECT_EQ(bitmap.bgra[3 * 4], 0x11) << "rows top-down";
        }
    }
}

} // namespace
} // namespace qc::ui
