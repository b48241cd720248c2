/*
 * Tests the data formats and hand-over paths that windows use to pass content around: data
 * objects, dropped file lists, bitmaps, the clipboard and copy-data requests between a sender and
 * a window. The block formats are checked at byte level, with handmade good and broken input,
 * while the window tests run on a Harness that must exist before any window does. Small window and
 * target classes record what reaches them, and the tests then compare those records with what was
 * sent.
 */
#include "platform/window/core/DataExchange.h"

#include <gtest/gtest.h>

#include "platform/window/core/CopyData.h"
#include "platform/window/headless/Harness.h"

namespace wk {
namespace {

using test::Harness;
using test::Recorder;

// Starts with an empty object and then spoils one field of the request at a time, so that each
// result code has a single cause.
TEST(DataObjectTest, ResultCodesFollowTheEntries) {
    DataObject data;
    FORMATETC f;
    f.cfFormat = CF_HDROP;
    STGMEDIUM m;
    EXPECT_EQ(data.GetData(f, &m), DV_E_FORMATETC);
    ASSERT_EQ(data.SetBytes(CF_HDROP, "first"), S_OK);
    ASSERT_EQ(data.SetBytes(CF_HDROP, "second"), S_OK); // replaces the first
    EXPECT_EQ(data.EnumFormatEtc().size(), 1u);
    std::string bytes;
    ASSERT_TRUE(data.GetBytes(CF_HDROP, bytes));
    EXPECT_EQ(bytes, "second");
    // The format is present now, so the refusal comes from the storage medium alone.
    f.tymed = TYMED_ISTREAM;
    EXPECT_EQ(data.GetData(f, &m), DV_E_TYMED);
    f.tymed = TYMED_HGLOBAL;
    // The device pointer only has to be non-null to be refused; the integer it points to has no
    // meaning.
    int device = 0;
    f.ptd = &device;
    EXPECT_EQ(data.QueryGetData(f), DV_E_DVTARGETDEVICE);
    f.ptd = nullptr;
    EXPECT_EQ(data.SetData(f, m, FALSE), E_NOTIMPL);
    // Registering a name twice must give the same number, since that number is how both sides of a
    // transfer agree on a private format. Registered numbers start at 0xC000, above the predefined
    // ones.
    f.cfFormat = RegisterClipboardFormat("ZarnikQuillcut");
    EXPECT_EQ(data.QueryGetData(f), DV_E_FORMATETC);
    EXPECT_EQ(RegisterClipboardFormat("ZarnikQuillcut"), f.cfFormat);
    EXPECT_GE(f.cfFormat, 0xC000u);
}

TEST(DropFilesTest, BlockLayoutAndRoundTrip) {
    // Paths are stored with two bytes per character: 20 + (2 + 2 + 1) * 2 = 30.
    const std::string block = BuildDropFiles({"a", "b"});
    EXPECT_EQ(block.size(),
              30u); // header 20, two one-character paths with terminators, final terminator
    // The header's first field is the offset of the path list, which starts right behind the
    // 20-byte header.
    EXPECT_EQ(block[0], 20);
    // The field at byte 16 marks the paths as wide characters.
    EXPECT_EQ(block[16], 1);
    std::vector<std::string> paths;
    ASSERT_TRUE(ParseDropFiles(BuildDropFiles({"/tmp/ä b.mp4", "/x"}), paths));
    EXPECT_EQ(paths, (std::vector<std::string>{"/tmp/ä b.mp4", "/x"}));
    // Truncated or lying blocks are refused.
    EXPECT_FALSE(ParseDropFiles(block.substr(0, 25), paths));
    std::string bad = block;
    // Moves the path list to offset 200, far beyond the 30 bytes of the block.
    bad[0] = char(200);
    EXPECT_FALSE(ParseDropFiles(bad, paths));
}

// Logs the order of the calls and answers enter and over with a configurable effect. Drop leaves
// the effect untouched, so the copy effect seen after a drag does not come from Drop itself.
class Target : public DropTarget {
public:
    DWORD answer = DROPEFFECT_COPY;
    std::vector<std::string> calls;
    HRESULT DragEnter(DataObject*, DWORD, POINT, DWORD* e) override {
        calls.push_back("enter");
        *e = answer;
        return S_OK;
    }
    HRESULT DragOver(DWORD, POINT, DWORD* e) override {
        calls.push_back("over");
        *e = answer;
        return S_OK;
    }
    HRESULT DragLeave() override {
        calls.push_back("leave");
        return S_OK;
    }
    HRESULT Drop(DataObject*, DWORD, POINT, DWORD*) override {
        calls.push_back("drop");
        return S_OK;
    }
};

// Gets its files through the message map instead of a registered DropTarget, the other way a
// window can take a drop.
class FileWindow : public Recorder {
public:
    std::vector<std::string> dropped;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnDropFiles(const std::vector<std::string>& files) { dropped = files; }
};

WK_BEGIN_MESSAGE_MAP(FileWindow, Recorder)
WK_ON_WM_DROPFILES()
WK_END_MESSAGE_MAP()

TEST(DragDropTest, DragsEndOverTargetsOrCancel) {
    Harness h;
    Wnd frame;
    ASSERT_TRUE(
        frame.CreateEx(0, "F", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 200}, nullptr, 0));
    Wnd pane;
    ASSERT_TRUE(pane.Create("Pane", "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 100}, &frame, 1));
    FileWindow list;
    ASSERT_TRUE(list.Create("List", "", WS_CHILD | WS_VISIBLE, RECT{150, 0, 250, 100}, &frame, 2));
    Target target;
    ASSERT_EQ(RegisterDragDrop(pane, &target), S_OK);
    // The list accepts files without a target object, so a delivery to it has to become
    // WM_DROPFILES.
    DragAcceptFiles(list, TRUE);

    DataObject data;
    data.SetBytes(CF_HDROP, BuildDropFiles({"/m/1.mp4", "/m/2.mp4"}));
    DropSource source;
    // Starts at a value that is not the expected effect, so the later check proves that DoDragDrop
    // wrote it.
    DWORD effect = 99;
    EXPECT_EQ(DoDragDrop(&data, &source, DROPEFFECT_COPY, &effect),
              DRAGDROP_S_CANCEL); // nowhere planned

    // The point (50, 50) of the frame lies inside the pane, which covers 0 to 100 both ways, so
    // the pane's target gets the calls although the plan names the frame.
    h.PlanDrop(frame, POINT{50, 50});
    EXPECT_EQ(DoDragDrop(&data, &source, DROPEFFECT_COPY, &effect), DRAGDROP_S_DROP);
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    EXPECT_EQ(target.calls, (std::vector<std::string>{"enter", "over", "drop"}));

    // A target that answers "none" cancels instead of dropping; so does Escape.
    target.calls.clear();
    target.answer = DROPEFFECT_NONE;
    h.PlanDrop(frame, POINT{50, 50});
    EXPECT_EQ(DoDragDrop(&data, &source, DROPEFFECT_COPY, &effect), DRAGDROP_S_CANCEL);
    // A target that was entered must hear that the drag is over even when nothing is dropped, or
    // it would keep its drag state.
    EXPECT_EQ(target.calls.back(), "leave");
    target.answer = DROPEFFECT_COPY;
    h.PlanDrop(frame, POINT{50, 50}, true);
    EXPECT_EQ(DoDragDrop(&data, &source, DROPEFFECT_COPY, &effect), DRAGDROP_S_CANCEL);

    // A plain window that takes files gets them as WM_DROPFILES, in order.
    EXPECT_EQ(DeliverDrop(list, data, 0, POINT{160, 10}), DROPEFFECT_COPY);
    EXPECT_EQ(list.dropped, (std::vector<std::string>{"/m/1.mp4", "/m/2.mp4"}));
}

// DIB bytes by hand: header, then rows as given.
std::string Dib(int width, int height, int bits, std::uint32_t compression, const std::string& rows,
                std::uint32_t headerSize = 40) {
    // The header written is 40 bytes long whatever headerSize says; that argument changes only the
    // size field, which lets a test make the two disagree.
    std::string out;
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(char((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&](std::uint16_t v) {
        out.push_back(char(v & 0xFF));
        out.push_back(char(v >> 8));
    };
    u32(headerSize);
    u32(std::uint32_t(width));
    // A negative height marks top-down rows. The cast keeps its bits, so -2 is stored as FE FF FF
    // FF.
    u32(std::uint32_t(height));
    u16(1);
    u16(std::uint16_t(bits));
    u32(compression);
    // The fields so far take 20 bytes; five zero fields fill the header up to 40.
    for (int i = 0; i < 5; ++i)
        u32(0);
    return out + rows;
}

TEST(DibTest, BitmapsRoundTripAndForeignLayoutsParse) {
    gfx::Image picture(3, 2);
    picture.SetPixel(0, 0, 0xFF112233u);
    picture.SetPixel(2, 1, 0x80445566u);
    gfx::Image back;
    ASSERT_TRUE(ParseDib(BuildDib(picture), back));
    EXPECT_EQ(back.GetPixel(0, 0), 0xFF112233u);
    // The alpha of 0x80 has to survive, so the bitmaps built here carry their alpha bytes.
    EXPECT_EQ(back.GetPixel(2, 1), 0x80445566u);

    // 24 bits, top-down, rows padded to 4 bytes: blue, green, red per pixel.
    const std::string rows24 = std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\0\0\0", 12) +
                               std::string("\x0A\x0B\x0C\x0D\x0E\x0F\x10\x11\x12\0\0\0", 12);
    // Three pixels of 3 bytes make 9, padded to 12 per row; a reader that ignored the padding
    // would start the second row three bytes early.
    ASSERT_TRUE(ParseDib(Dib(3, -2, 24, 0, rows24), back));
    // The bytes 01 02 03 are blue, green and red, which gives 030201 behind an opaque alpha.
    EXPECT_EQ(back.GetPixel(0, 0), 0xFF030201u);
    EXPECT_EQ(back.GetPixel(2, 1), 0xFF121110u);
    // The same rows bottom-up: the first row is the bottom one.
    ASSERT_TRUE(ParseDib(Dib(3, 2, 24, 0, rows24), back));
    EXPECT_EQ(back.GetPixel(0, 1), 0xFF030201u);
    // 32 bits whose alpha bytes are all zero carry no alpha: opaque.
    ASSERT_TRUE(ParseDib(Dib(1, 1, 32, 0, std::string("\x10\x20\x30\0", 4)), back));
    EXPECT_EQ(back.GetPixel(0, 0), 0xFF302010u);
    // The standard masks after a plain header.
    const std::string masks("\0\0\xFF\0\0\xFF\0\0\xFF\0\0\0", 12);
    // Compression 3 puts three 4-byte masks for red, green and blue between header and pixels, so
    // the pixel starts at byte 52. Its alpha byte 0x40 is not zero and is therefore kept.
    ASSERT_TRUE(ParseDib(Dib(1, 1, 32, 3, masks + std::string("\x10\x20\x30\x40", 4)), back));
    EXPECT_EQ(back.GetPixel(0, 0), 0x40302010u);
}

TEST(DibTest, MalformedBitmapsAreRefused) {
    const std::string row(4, '\0');
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Starting from a valid one-pixel bitmap, the cases break the header, the dimensions, the
    // format or the amount of pixel data. In "rows missing" a 2 by 2 picture needs 16 bytes and
    // gets 12; in "huge height" the byte count no longer fits 32 bits.
    const Case cases[] = {
        {"short header", Dib(1, 1, 32, 0, row).substr(0, 30)},
        {"header size below 40", Dib(1, 1, 32, 0, row, 12)},
        {"header size beyond the bytes", Dib(1, 1, 32, 0, row, 4000)},
        {"no width", Dib(0, 1, 32, 0, row)},
        {"negative width", Dib(-1, 1, 32, 0, row)},
        {"no height", Dib(1, 0, 32, 0, row)},
        {"palette bits", Dib(1, 1, 8, 0, row)},
        {"run-length compression", Dib(1, 1, 32, 1, row)},
        {"rows missing", Dib(2, 2, 32, 0, std::string(12, '\0'))},
        {"huge height", Dib(1, 0x7FFFFFFF, 32, 0, row)},
        {"other masks", Dib(1, 1, 32, 3, std::string(12, '\x01') + row)},
    };
    for (const Case& c : cases) {
        // A fresh image per case, so the null check shows that a refused bitmap left nothing
        // behind in the output.
        gfx::Image out;
        EXPECT_FALSE(ParseDib(c.bytes, out)) << c.what;
        EXPECT_TRUE(out.IsNull()) << c.what;
    }
}

TEST(ClipboardTest, NamedFormatsAndText) {
    Harness h;
    const UINT mine = RegisterClipboardFormat("ZarnikEditContainer");
    ASSERT_TRUE(
        Clipboard::SetEntries({{CF_UNICODETEXT, "héllo"}, {mine, std::string("\0\1\2", 3)}}));
    std::string text, bytes;
    ASSERT_TRUE(Clipboard::GetText(text));
    EXPECT_EQ(text, "héllo");
    ASSERT_TRUE(Clipboard::GetData(mine, bytes));
    // The data begins with a zero byte; handling it as a C string anywhere on the way would give
    // length 0.
    EXPECT_EQ(bytes.size(), 3u);
    EXPECT_FALSE(Clipboard::SetData(0xDEAD, "x")); // never registered
    ASSERT_TRUE(Clipboard::SetText("only"));
    // Setting text replaces the whole content, so the private format from before is gone.
    EXPECT_FALSE(Clipboard::IsFormatAvailable(mine));
}

class MainWindow : public Wnd {
public:
    std::string received;
    ULONG_PTR tag = 0;

protected:
    WK_DECLARE_MESSAGE_MAP()
    BOOL OnCopyData(Wnd*, COPYDATASTRUCT* cds) {
        tag = cds->dwData;
        // Copies by length, so zero bytes survive, and copies at once because the sender's buffer
        // is meant to be read only while the message is handled.
        received.assign(static_cast<const char*>(cds->lpData), cds->cbData);
        return 3;
    }
};

WK_BEGIN_MESSAGE_MAP(MainWindow, Wnd)
WK_ON_WM_COPYDATA()
WK_END_MESSAGE_MAP()

TEST(CopyDataTest, HandOverReachesTheWindowAndTheAnswerComesBack) {
    Harness h;
    MainWindow main;
    ASSERT_TRUE(main.CreateEx(0, "Main", "", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
    const std::string path = CopyDataSocketPath("test-channel");
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(SendCopyData(path, 1, "x", 200), 0); // nobody listens yet
    CopyDataServer server;
    ASSERT_TRUE(server.Start(path, main));
    std::atomic<int> reply{-1};
    // SendCopyData waits for the window's answer, so it runs on a second thread while this one
    // pumps the messages that let the window give it. Calling it here directly would leave nobody
    // to pump.
    std::thread second([&] { reply = SendCopyData(path, 0x51, std::string("p\0a\0", 4)); });
    while (reply == -1) {
        h.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    second.join();
    // The 3 is what OnCopyData returned, so the answer travelled all the way back; a failed send
    // gives 0.
    EXPECT_EQ(reply, 3);
    EXPECT_EQ(main.tag, 0x51u);
    EXPECT_EQ(main.received, std::string("p\0a\0", 4));
    // An oversized request is refused before anything is sent.
    EXPECT_EQ(SendCopyData(path, 1, std::string(kMaxCopyDataBytes + 1, 'x'), 200), 0);
    server.Stop();
    EXPECT_EQ(SendCopyData(path, 1, "x", 200), 0);
}

} // namespace
} // namespace wk
