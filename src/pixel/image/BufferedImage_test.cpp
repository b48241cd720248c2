/*
 * Tests CBufferedImage itself: how its memory is laid out and owned, what reshaping does to size,
 * origin and flags, and how its pixels are kept in step with a GL texture, a PNG stream and a
 * drawing canvas. CFakeDevice counts what the image asks of the texture device and can be told to
 * fail, and CBytesStream serves bytes from a string. The device is installed globally through
 * ScopedDevice and unset when that scope ends.
 */
#include "pixel/image/BufferedImage.h"

#include <gtest/gtest.h>

#include "platform/gfx/Canvas.h"
#include "platform/gfx/Image.h"

#include <cstring>
#include <string>
#include <vector>

namespace qc::pixel {
namespace {

// A GL device stand-in that records what the image asks of it.
class CFakeDevice : public IImageDevice {
public:
    bool IsUsable() override { return true; }
    void DropImageTexture(CBufferedImage& image) override {
        ++drops;
        (void)image;
    }
    // Returns 0 for success. A buffer is allocated only if the image has none, so pixels already
    // there stay where they are, and the texture is forgotten unless the caller wants to keep it.
    // The dirty flags are not touched here.
    int32_t DownloadFromVideoMemory(CBufferedImage& image, bool keepTexture) override {
        ++downloads;
        if (failDownload)
            return 1;
        if (!image.Pixels())
            image.AllocateHeapBuffer(image.Width(), image.Height(), 32, true);
        if (!keepTexture)
            image.ForgetTexture();
        return 0;
    }
    // locks is a depth, not a total: 0 at the end means that each lock was matched by an unlock.
    void LockRegistry() override { ++locks; }
    void UnlockRegistry() override { --locks; }
    bool MoveRegistryEntry(CBufferedImage&, CBufferedImage&) override { return registryHasEntry; }
    int32_t HWBlend(CBufferedImage&, CBufferedImage&, double, double, double, int32_t) override {
        return 1;
    }
    int32_t FillRect(CBufferedImage&, int32_t, int32_t, int32_t, int32_t, uint32_t) override {
        return 1;
    }
    int32_t DrawCheckerboard(CBufferedImage&, int32_t, int32_t, int32_t, int32_t, uint32_t,
                             uint32_t) override {
        return 1;
    }
    int drops = 0, downloads = 0, locks = 0;
    bool registryHasEntry = true, failDownload = false;
};

struct ScopedDevice {
    // The end of the scope sets null, not the device from before, so these must not be nested.
    explicit ScopedDevice(IImageDevice* d) { SetImageDevice(d); }
    ~ScopedDevice() { SetImageDevice(nullptr); }
};

TEST(BufferedImage, HeapLayout) {
    struct Case {
        int w, h, stride;
    };
    // The four strides fit 4 * w rounded down to a multiple of 32, plus 64: width 100 gives 384 +
    // 64 = 448, width 7 gives 0 + 64 and width 8 gives 32 + 64 = 96.
    for (const Case& c : {Case{100, 3, -448}, Case{1, 5, -64}, Case{7, 1, -64}, Case{8, 2, -96}}) {
        CBufferedImage img;
        ASSERT_EQ(img.Create(c.w, c.h, 0, true), 1);
        EXPECT_EQ(img.BitsPerPixel(), 32);
        EXPECT_EQ(img.Stride(), c.stride);
        EXPECT_EQ(img.MemoryKind(), kMemoryHeap);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(img.AllocationBase()) % 64, 0u);
        const size_t P = size_t(-c.stride);
        uint8_t* lowest = img.Pixels() + int64_t(c.h - 1) * img.Stride();
        // Kernels may touch a row's padding and P + 32 bytes below the lowest row and above the top
        // row: these writes stay inside the block (an ASan build reports them otherwise).
        std::memset(lowest - P - 32, 0xAB, P + 32);
        std::memset(img.Pixels(), 0xCD, P + P + 32);
        EXPECT_EQ(img.Pixels()[0], 0xCD);
    }
    alignas(64) uint8_t block[192] = {};
    // The block is moved up by 1 to 64 bytes, even when it is aligned already, because the byte
    // before the result stores the distance. Here block + 64 moves a full 64 to block + 128, and
    // HeapBlockOfAligned subtracts that byte to get back the pointer to free.
    uint8_t* aligned = AlignHeapBlock(block + 64);
    EXPECT_EQ(aligned, block + 128);
    EXPECT_EQ(aligned[-1], 64);
    EXPECT_EQ(HeapBlockOfAligned(aligned), block + 64);
    EXPECT_EQ(AlignHeapBlock(block + 65), block + 128);
}

TEST(BufferedImage, CreationRules) {
    CBufferedImage img;
    // 100000 x 100000 pixels of 4 bytes are 40 billion bytes, too many for a 32-bit size. -3 x -3
    // has the positive product 9, so each side needs its own check.
    for (auto [w, h] : {std::pair{0, 5}, {5, -1}, {100000, 100000}, {-3, -3}}) {
        EXPECT_EQ(img.Create(w, h, 32, false), 0);
        EXPECT_EQ(img.Pixels(), nullptr);
        EXPECT_EQ(img.Width(), 0);
        EXPECT_EQ(img.Height(), 0);
    }
    ASSERT_EQ(img.Create(10, 4, 32, false), 1);
    uint8_t* before = img.Pixels();
    img.SetOrigin(3, 4);
    img.SetOpaque(false);
    // The same width and height keep the buffer even though 24 bits are asked for, but origin and
    // opacity go back to their defaults as if the image were new.
    EXPECT_EQ(img.CreateIfNeeded(10, 4, 24, false), 1);
    EXPECT_EQ(img.Pixels(), before);
    EXPECT_TRUE(img.IsOpaque());
    EXPECT_EQ(img.Origin(), (POINT{0, 0}));
    EXPECT_EQ(img.CreateIfNeeded(11, 4, 32, false), 1);
    EXPECT_EQ(img.Width(), 11);

    img.SetOpaque(false);
    img.SetFlagWord(5);
    before = img.Pixels();
    // An equal size keeps the pixels and resets the flags. A different one drops the pixels and
    // allocates nothing, so width 12 stands without a buffer.
    img.SetSize(11, 4, 32);
    EXPECT_EQ(img.Pixels(), before);
    EXPECT_TRUE(img.IsOpaque());
    EXPECT_EQ(img.FlagWord(), 0);
    img.SetSize(12, 4, 32);
    EXPECT_EQ(img.Pixels(), nullptr);
    EXPECT_EQ(img.Width(), 12);

    double px = 0, py = 0;
    img.SetOriginDouble(2.5, -2.5);
    img.SetOriginDouble(2.5, -2.5, &px, &py);
    EXPECT_EQ(px, 2.5);
    EXPECT_EQ(img.OriginYDouble(), -2.5);
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    EXPECT_EQ(img.Origin(), (POINT{3, -3}));

    EXPECT_EQ(img.AttachFrame(nullptr, 4, 4), 0);
    EXPECT_EQ(img.Pixels(), nullptr);
}

TEST(BufferedImage, AttachFrame) {
    struct CFrame : IVideoFrameBuffer {
        uint32_t flags = 2;
        std::vector<uint8_t> data = std::vector<uint8_t>(64);
        uint32_t GetFlags() override { return flags; }
        int32_t GetPlaneStride(int32_t) override { return 16; }
        uint8_t* GetPlaneData(int32_t) override { return data.data(); }
    };
    auto frame = std::make_shared<CFrame>();
    CBufferedImage img;
    ASSERT_EQ(img.AttachFrame(frame, 4, 4), 1);
    EXPECT_EQ(img.MemoryKind(), kMemoryFrame);
    EXPECT_FALSE(img.IsOpaque());
    EXPECT_EQ(img.Stride(), 16);
    // Nothing is copied: the pointer moves one row of 16 bytes and one pixel of 4, and the width
    // becomes 4 - 1 - 1 = 2.
    EXPECT_EQ(img.CropByMargins(1, 1, 1, 1, true), 1);
    EXPECT_EQ(img.Width(), 2);
    EXPECT_EQ(img.Pixels(), frame->data.data() + 16 + 4);
    EXPECT_EQ(img.CropByMargins(2, 0, 1, 0, true), 0) << "strict cut beyond the width";
    img.Release();
    EXPECT_EQ(frame.use_count(), 1) << "the frame reference is released";
}

TEST(BufferedImage, Reshaping) {
    CBufferedImage dib;
    ASSERT_EQ(dib.CreateDIB(1, 1, 32), 1);
    EXPECT_EQ(dib.MemoryKind(), kMemoryDib);
    uint8_t* p = dib.Pixels();
    // A 1 x 1 image has no border to give up, so size and pointer stay, yet the memory kind still
    // changes to heap.
    dib.ShrinkByBorder();
    EXPECT_EQ(dib.Width(), 1);
    EXPECT_EQ(dib.Height(), 1);
    EXPECT_EQ(dib.Pixels(), p);
    EXPECT_EQ(dib.MemoryKind(), kMemoryHeap);

    CBufferedImage img;
    ASSERT_EQ(img.Create(4, 5, 32, true), 1);
    EXPECT_EQ(img.CropByMargins(1, 0, 0, 0, false), 0) << "only frames and DIBs";
    uint8_t* row1 = img.Pixels() + img.Stride();
    const int32_t stride = img.Stride();
    // Keeps every second row by doubling the stride: of 5 rows, rows 1 and 3 remain.
    img.SelectHalf(2, true);
    EXPECT_EQ(img.Height(), 2);
    EXPECT_EQ(img.Pixels(), row1);
    EXPECT_EQ(img.Stride(), stride * 2);

    CBufferedImage flip;
    ASSERT_EQ(flip.Create(2, 3, 32, true), 1);
    uint8_t* last = flip.Pixels() + 2 * flip.Stride();
    flip.ReverseRowOrder();
    EXPECT_EQ(flip.Pixels(), last);
    EXPECT_GT(flip.Stride(), 0);
}

TEST(BufferedImage, TextureProtocol) {
    CFakeDevice device;
    {
        CBufferedImage img;
        img.SetSize(4, 4, 32);
        img.SetTextureInfo(7, 4, 4);
        EXPECT_EQ(img.GetBits(), nullptr) << "texture newer, no device";
        // Declared after img, so img is destroyed with no device set, while the images created
        // further down still have one.
        ScopedDevice scoped(&device);
        EXPECT_NE(img.GetBits(), nullptr);
        EXPECT_EQ(device.downloads, 1);
        EXPECT_EQ(img.TextureId(), -1);
        img.SetTextureInfo(8, 4, 4);
        EXPECT_NE(img.GetBits(), nullptr);
        EXPECT_EQ(device.downloads, 1) << "pixels and clean flags: no download";
        img.SetTextureDirtyFlags(1);
        EXPECT_NE(img.GetBitsEx(4), nullptr);
        EXPECT_EQ(device.downloads, 2);
        EXPECT_EQ(img.TextureId(), 8) << "flag 4 keeps the texture";
        // The dirty flag is still set, so GetBits has to download again. When that fails it
        // returns null, although older pixels exist, rather than hand out outdated ones.
        device.failDownload = true;
        EXPECT_EQ(img.GetBits(), nullptr);
        device.failDownload = false;

        CBufferedImage onlyTexture;
        onlyTexture.SetSize(4, 4, 32);
        onlyTexture.SetTextureInfo(9, 4, 4);
        const int drops = device.drops;
        EXPECT_EQ(onlyTexture.CreateIfNeeded(4, 4, 32, false), 1);
        EXPECT_NE(onlyTexture.Pixels(), nullptr);
        EXPECT_EQ(device.drops, drops + 1);

        CBufferedImage moved;
        const int downloads = device.downloads;
        moved.MoveFrom(img);
        EXPECT_EQ(device.downloads, downloads) << "moved through the registry, no download";
        EXPECT_EQ(moved.TextureId(), 8);
        EXPECT_EQ(img.TextureId(), -1);
        EXPECT_EQ(img.TextureDirtyFlags(), 1);
        EXPECT_EQ(img.Pixels(), nullptr);
        EXPECT_EQ(device.locks, 0);
        // Without a registry entry the texture cannot change owner, so MoveFrom has to fetch the
        // pixels first and give the texture up.
        device.registryHasEntry = false;
        CBufferedImage again;
        again.MoveFrom(moved);
        EXPECT_EQ(again.TextureId(), -1) << "downloaded and dropped";
        EXPECT_NE(again.Pixels(), nullptr);
        EXPECT_EQ(device.locks, 0);
    }
}

// A stream over bytes in memory.
class CBytesStream : public IStream {
public:
    explicit CBytesStream(std::string bytes) : m_bytes(std::move(bytes)) {}
    // At the end this returns S_OK with 0 bytes, which is what ends the loop in ReadWholeStream.
    // m_pos never passes the size, so the subtraction cannot wrap.
    HRESULT Read(void* pv, ULONG cb, ULONG* read) override {
        const size_t n = std::min<size_t>(cb, m_bytes.size() - m_pos);
        std::memcpy(pv, m_bytes.data() + m_pos, n);
        m_pos += n;
        if (read)
            *read = ULONG(n);
        return S_OK;
    }
    HRESULT Write(const void*, ULONG, ULONG*) override { return E_FAIL; }
    HRESULT Seek(LONGLONG, DWORD, ULONGLONG*) override { return E_FAIL; }
    HRESULT SetSize(ULONGLONG) override { return E_FAIL; }
    HRESULT Stat(STATSTG*, DWORD) override { return E_FAIL; }

private:
    std::string m_bytes;
    size_t m_pos = 0;
};

std::string FromHex(const char* hex) {
    std::string out;
    for (size_t i = 0; hex[i] && hex[i + 1]; i += 2)
        out.push_back(char(std::stoi(std::string(hex + i, 2), nullptr, 16)));
    return out;
}

TEST(BufferedImage, LoadFromStream) {
    // A 3x2 PNG: red, green at alpha 128, blue at alpha 0 / (10,20,30,40), (50,60,70,80),
    // (90,100,110,120).
    const char* png = "89504e470d0a1a0a0000000d49484452000000030000000208060000009d74661a0000001c49"
                      "444154789c63f8cfc0f09fe13f430303"
                      "c37f06462e11390d180000645d0622b20219a30000000049454e44ae426082";
    for (bool asDib : {false, true}) {
        CBufferedImage img;
        CBytesStream stream(FromHex(png));
        ASSERT_TRUE(img.LoadFromStream(asDib, &stream));
        EXPECT_EQ(img.MemoryKind(), asDib ? kMemoryDib : kMemoryHeap);
        ASSERT_EQ(img.Width(), 3);
        const uint8_t* p = img.Pixels();
        EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{0, 0, 255, 255}));
        // Green stays 255 at alpha 128: the colours are not premultiplied. Bytes are in the order
        // blue, green, red, alpha.
        EXPECT_EQ(p[4 + 1], 255);
        EXPECT_EQ(p[4 + 3], 128);
        const uint8_t* row1 = p + img.Stride();
        EXPECT_EQ((std::vector<int>{row1[8], row1[9], row1[10], row1[11]}),
                  (std::vector<int>{110, 100, 90, 120}));
    }
    CBufferedImage img;
    ASSERT_EQ(img.Create(2, 2, 32, false), 1);
    CBytesStream garbage("not a picture at all");
    EXPECT_FALSE(img.LoadFromStream(false, &garbage));
    EXPECT_EQ(img.Pixels(), nullptr);
    EXPECT_EQ(img.Width(), 0);
    std::string truncated = FromHex(png);
    // A PNG ends with an IEND chunk of 12 bytes, so cutting 30 also damages what comes before it.
    truncated.resize(truncated.size() - 30);
    CBytesStream cut(truncated);
    EXPECT_FALSE(img.LoadFromStream(false, &cut));
    EXPECT_EQ(img.Pixels(), nullptr);
}

} // namespace
} // namespace qc::pixel

namespace qc::pixel {
namespace {

TEST(BufferedImage, DrawingSurface) {
    CBufferedImage dib;
    ASSERT_EQ(dib.CreateDIB(10, 6, 32), 1);
    gfx::Canvas* dc = dib.GetDC();
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(dib.GetDC(), dc);
    // With the origin at (5, 2) the rectangle from (5, 2) to (7, 4) lands on columns 0 and 1 of
    // rows 0 and 1, so row 2 must stay black.
    dib.SetOrigin(5, 2);
    dc->FillSolidRect(RECT{5, 2, 7, 4}, RGB(255, 0, 0));
    EXPECT_EQ(dib.Pixels()[2], 255)
        << "a DIB is drawn into directly, at canvas positions less the origin";
    EXPECT_EQ(dib.Pixels()[0], 0);
    EXPECT_EQ((dib.Pixels() + 2 * dib.Stride())[2], 0);

    gfx::Image screen;
    ASSERT_TRUE(screen.Create(20, 20));
    gfx::Canvas out(screen);
    EXPECT_EQ(dib.BitBltToDC(&out, 3, 4, 10, 6, 0x00CC0020), 1);
    EXPECT_EQ((screen.GetPixel(3, 4) >> 16) & 0xFF, 255u);
    EXPECT_EQ(dib.BitBltToDC(nullptr, 0, 0, 10, 6, 0x00CC0020), 0);
    EXPECT_EQ(dib.StretchBltToDC(&out, 0, 10, 20, 6, 0x00CC0020), 1);
    EXPECT_EQ((screen.GetPixel(1, 10) >> 16) & 0xFF, 255u);

    CBufferedImage heap;
    ASSERT_EQ(heap.Create(4, 4, 32, true), 1);
    // A heap image cannot be drawn into directly, so GetDC makes a copy and the memory kind
    // records that. DeleteDCObjects then sets the kind to none, not back to heap.
    gfx::Canvas* copy = heap.GetDC();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(heap.MemoryKind(), kMemoryGdiCopy);
    copy->FillSolidRect(RECT{0, 0, 4, 4}, RGB(255, 255, 255));
    EXPECT_EQ(heap.Pixels()[0], 0) << "drawing changes the copy, not the pixels";
    heap.DeleteDCObjects();
    EXPECT_EQ(heap.MemoryKind(), kMemoryNone);
    EXPECT_EQ(heap.BitBltToDC(&out, 0, 0, 4, 4, 0x00CC0020), 0) << "not a DIB";
}

} // namespace
} // namespace qc::pixel
