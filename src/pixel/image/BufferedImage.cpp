/*
 * Holds one picture whose pixels may lie in its own heap block, a DIB, the caller's memory, a
 * video frame or a texture of the image device. Creating and attaching, except in place, first
 * drop what the image held and then set address, size, stride and memory kind. Strides are signed
 * and rows run from m_pixels in steps of m_stride, so cropping, halving and reversing change only
 * these fields and move no pixels. GetBits fetches the pixels back when the texture is newer than
 * the memory or the memory is gone.
 */
#include "pixel/image/BufferedImage.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/gfx/Canvas.h"
#include "platform/gfx/Image.h"

#include "pixel/core/PixelEngineContext.h"
#include "pixel/resize/ImageResize.h"
#include "pixel/rowops/RowKernels.h"

namespace qc::pixel {

namespace {

// Nothing here deletes the device, so whoever sets it has to keep it alive while images may use
// it.
std::atomic<IImageDevice*> g_device{nullptr};

bool SizeAllowed(int32_t width, int32_t height) {
    return width > 0 && height > 0 && width <= kMaxImageDimension && height <= kMaxImageDimension &&
           int64_t(width) * height <= kMaxImagePixels;
}

} // namespace

void SetImageDevice(IImageDevice* device) {
    g_device.store(device);
}

IImageDevice* GetImageDevice() {
    return g_device.load();
}

// Moves forward by 1 to 64 bytes to the next 64-byte boundary and stores the distance in the byte
// before it, for HeapBlockOfAligned to undo. A block at remainder 16 moves by 48; an aligned one
// moves by 64, not 0, so that this byte always exists. The allocation needs 64 bytes to spare.
uint8_t* AlignHeapBlock(uint8_t* block) {
    const uint32_t f = 64 - static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block) % 64);
    uint8_t* aligned = block + f;
    aligned[-1] = static_cast<uint8_t>(f);
    return aligned;
}

uint8_t* HeapBlockOfAligned(uint8_t* aligned) {
    const uint32_t f = aligned[-1] == 0 ? 256 : aligned[-1];
    return aligned - f;
}

CBufferedImage::CBufferedImage()
    : m_cpuFeatures(static_cast<uint32_t>(GetPixelEngineContext()->features)) {}

CBufferedImage::~CBufferedImage() {
    Release();
    m_frame.reset();
}

// Because this runs before the arguments are checked, a failed creation leaves an empty image, not
// the old picture.
void CBufferedImage::ResetForCreate() {
    ReleaseTexture();
    FreeMemory(false);
    m_opaque = 1;
    m_originX = m_originY = 0;
    m_originXDouble = m_originYDouble = 0;
}

int32_t CBufferedImage::AllocateHeapBuffer(int32_t width, int32_t height, int32_t bitsPerPixel,
                                           bool zeroFill) {
    if (bitsPerPixel == 0)
        bitsPerPixel = 32;
    if (!SizeAllowed(width, height) || bitsPerPixel < 8 || bitsPerPixel > 32 ||
        bitsPerPixel % 8 != 0) {
        m_allocationBase = nullptr;
        return 0;
    }
    const size_t B = size_t(bitsPerPixel) / 8;
    // A row gets one spare pixel, is rounded up to 32 bytes and gets 32 more: 100 pixels at 32
    // bits give (404 + 31) / 32 * 32 + 32 = 448. The two extra rows and 128 bytes cover the
    // alignment shift and leave at least one pitch free on either side of the picture.
    const size_t P = ((size_t(width) + 1) * B + 31) / 32 * 32 + 32;
    const size_t block = (size_t(height) + 2) * P + 128;
    auto* raw = static_cast<uint8_t*>(zeroFill ? std::calloc(block, 1) : std::malloc(block));
    if (!raw) {
        m_allocationBase = nullptr;
        return 0;
    }
    m_allocationBase = AlignHeapBlock(raw);
    // The bottom row is lowest in memory and row 0 highest, matching the negative stride. The base
    // is 64-byte aligned and P a multiple of 32, so each row starts on a 32-byte boundary.
    uint8_t* lowest = m_allocationBase + P + 32;
    m_pixels = lowest + (size_t(height) - 1) * P;
    m_width = width;
    m_height = height;
    m_bitsPerPixel = bitsPerPixel;
    m_memoryKind = kMemoryHeap;
    m_stride = -static_cast<int32_t>(P);
    return 1;
}

namespace {
std::atomic<int32_t> g_failedCreations{0};
} // namespace

ScopedImageCreationFailure::ScopedImageCreationFailure(int32_t count) {
    g_failedCreations = count;
}

ScopedImageCreationFailure::~ScopedImageCreationFailure() {
    g_failedCreations = 0;
}

int32_t CBufferedImage::Create(int32_t width, int32_t height, int32_t bitsPerPixel, bool zeroFill) {
    ResetForCreate();
    // The first test keeps the counter from sinking with each normal call. The second settles a
    // race for the last failure: with the count at 1 two threads may both pass the first test, but
    // only the one whose fetch_sub returns 1 fails.
    if (g_failedCreations.load() > 0 && g_failedCreations.fetch_sub(1) > 0)
        return 0;
    return AllocateHeapBuffer(width, height, bitsPerPixel, zeroFill);
}

int32_t CBufferedImage::CreateSameSizeImage(CBufferedImage& target, bool zeroFill) const {
    return target.Create(m_width, m_height, m_bitsPerPixel, zeroFill);
}

int32_t CBufferedImage::CreateIfNeeded(int32_t width, int32_t height, int32_t bitsPerPixel,
                                       bool zeroFill) {
    // A reused block keeps its old contents, so a request for zeros has to allocate anew. Without
    // m_pixels, as when the picture exists only as a texture, there is nothing to reuse.
    if (!zeroFill && m_pixels && width == m_width && height == m_height) {
        ReleaseTexture();
        m_opaque = 1;
        m_originX = m_originY = 0;
        m_originXDouble = m_originYDouble = 0;
        return 1;
    }
    return Create(width, height, bitsPerPixel, zeroFill);
}

int32_t CBufferedImage::CreateDIB(int32_t width, int32_t height, int32_t bitsPerPixel) {
    ResetForCreate();
    if (bitsPerPixel == 0)
        bitsPerPixel = 32;
    if (!SizeAllowed(width, height) || bitsPerPixel <= 0 || bitsPerPixel > 32)
        return 0;
    // A bottom-up DIB section: rows padded to 32 bits, the last row first in memory.
    const size_t pitch = (size_t(width) * bitsPerPixel + 31) / 32 * 4;
    if (bitsPerPixel == 32) {
        // 32-bit sections are canvas images, so the drawing surface draws straight into the pixels.
        auto image = std::make_unique<gfx::Image>();
        if (width > gfx::kMaxImageSide || height > gfx::kMaxImageSide ||
            !image->Create(width, height, true))
            return 0;
        m_dibImage = std::move(image);
        m_selectedBitmap = m_dibImage.get();
        m_pixels = m_dibImage->Row(0);
    } else {
        // Five pixels at 24 bits take 120 bits, padded to a pitch of 16 bytes. Row 0 lies in the
        // last pitch of the block, hence the offset below.
        m_dibBlock = static_cast<uint8_t*>(std::calloc(pitch * size_t(height), 1));
        if (!m_dibBlock)
            return 0;
        m_pixels = m_dibBlock + pitch * (size_t(height) - 1);
    }
    m_stride = -static_cast<int32_t>(pitch);
    m_width = width;
    m_height = height;
    m_bitsPerPixel = bitsPerPixel;
    m_memoryKind = kMemoryDib;
    m_opaque = 1;
    return 1;
}

int32_t CBufferedImage::CreateSameSizeDIB(CBufferedImage& target) const {
    return target.CreateDIB(m_width, m_height, m_bitsPerPixel);
}

// Allocates nothing: a changed size drops the pixels and leaves m_pixels null until memory is
// created or attached, while an unchanged size keeps them.
void CBufferedImage::SetSize(int32_t width, int32_t height, int32_t bitsPerPixel) {
    if (width != m_width || height != m_height) {
        ReleaseTexture();
        FreeMemory(false);
    }
    m_width = width;
    m_height = height;
    m_bitsPerPixel = bitsPerPixel == 0 ? 32 : bitsPerPixel;
    m_originX = m_originY = 0;
    m_originXDouble = m_originYDouble = 0;
    m_opaque = 1;
    m_flagWord = 0;
}

int32_t CBufferedImage::Attach(uint8_t* pixels, int32_t width, int32_t height, int32_t stride,
                               int32_t bitsPerPixel) {
    ResetForCreate();
    return AttachInPlace(pixels, width, height, stride, bitsPerPixel);
}

// Releases nothing, so a heap block already held stays owned through m_allocationBase and is freed
// later. The attached memory is not owned and has to outlive its use here.
int32_t CBufferedImage::AttachInPlace(uint8_t* pixels, int32_t width, int32_t height,
                                      int32_t stride, int32_t bitsPerPixel) {
    m_pixels = pixels;
    m_width = width;
    m_height = height;
    m_stride = stride;
    m_bitsPerPixel = bitsPerPixel;
    m_memoryKind = kMemoryAttached;
    return 1;
}

int32_t CBufferedImage::AttachFrame(std::shared_ptr<IVideoFrameBuffer> frame, int32_t width,
                                    int32_t height) {
    ResetForCreate();
    m_originXDouble = m_originYDouble = 0;
    if (!frame)
        return 0;
    // Set after the reset, which clears m_frame. Sharing ownership keeps the plane address valid
    // for as long as this image holds the frame.
    m_frame = std::move(frame);
    uint8_t* data = m_frame->GetPlaneData(0);
    if (!data)
        return 0;
    const uint32_t flags = m_frame->GetFlags();
    m_stride = m_frame->GetPlaneStride(0);
    m_pixels = data;
    m_width = width;
    m_height = height;
    m_opaque = (flags & 2) ? 0 : 1;
    m_bitsPerPixel = 32;
    m_memoryKind = kMemoryFrame;
    return 1;
}

void CBufferedImage::MoveFrom(CBufferedImage& other) {
    ResetForCreate();
    IImageDevice* device = GetImageDevice();
    bool locked = false;
    if (device) {
        device->LockRegistry();
        locked = true;
    }
    if (other.m_textureId != -1) {
        if (!device)
            return;
        // If the registry entry cannot be moved, the pixels are brought into memory instead, with
        // the registry lock released first. When that fails too, this image stays empty.
        if (!device->MoveRegistryEntry(other, *this)) {
            device->UnlockRegistry();
            locked = false;
            if (device->DownloadFromVideoMemory(other, false) != 0)
                return;
        }
    } else if (locked) {
        device->UnlockRegistry();
        locked = false;
    }
    m_allocationBase = other.m_allocationBase;
    m_pixels = other.m_pixels;
    m_textureDirty = other.m_textureDirty.load();
    m_textureId = other.m_textureId;
    m_textureWidth = other.m_textureWidth;
    m_textureHeight = other.m_textureHeight;
    other.m_textureDirty = 1;
    other.m_textureId = -1;
    other.m_textureWidth = other.m_textureHeight = 0;
    m_frame = std::move(other.m_frame);
    m_width = other.m_width;
    m_height = other.m_height;
    m_stride = other.m_stride;
    m_bitsPerPixel = other.m_bitsPerPixel;
    m_originX = other.m_originX;
    m_originY = other.m_originY;
    m_originXDouble = other.m_originXDouble;
    m_originYDouble = other.m_originYDouble;
    m_opaque = other.m_opaque;
    m_flagWord = other.m_flagWord;
    m_memoryKind = other.m_memoryKind;
    m_dibBlock = other.m_dibBlock;
    m_dibImage = std::move(other.m_dibImage);
    m_gdiBitmap = std::move(other.m_gdiBitmap);
    m_memoryDc = std::move(other.m_memoryDc);
    m_selectedBitmap = other.m_selectedBitmap;
    other.m_selectedBitmap = nullptr;
    m_attachment = std::move(other.m_attachment);
    // FreeMemory frees m_allocationBase and m_dibBlock through raw pointers, so leaving them in
    // other would free them twice. m_selectedBitmap could be copied as it is, because the bitmap
    // keeps its address when its owner is moved.
    other.m_allocationBase = nullptr;
    other.m_pixels = nullptr;
    other.m_dibBlock = nullptr;
    other.m_stride = other.m_width = other.m_height = other.m_bitsPerPixel = 0;
    other.m_originX = other.m_originY = 0;
    other.m_originXDouble = other.m_originYDouble = 0;
    other.m_opaque = 1;
    other.m_flagWord = 0;
    other.m_memoryKind = kMemoryNone;
    if (locked)
        device->UnlockRegistry();
}

// Narrows the image to one of two views: side by side for type 0, stacked for 1, alternating rows
// for 2. With an odd size the middle line belongs to neither: width 101 gives columns 0 to 49 and
// 51 to 100. m_allocationBase stays, so the whole block is still freed later.
bool CBufferedImage::SelectStereoPart(int32_t type, int32_t part) {
    if (type < 0 || type > 2 || part < 0 || part > 1 || m_bitsPerPixel != 32)
        return false;
    // Done before taking m_lock, which is recursive: GetBitsImpl could not really let go of it for
    // the download if this method held it too.
    if (!GetBits())
        return false;
    std::lock_guard lock(m_lock);
    const int32_t halfWidth = m_width / 2, halfHeight = m_height / 2;
    if ((type == 0 && halfWidth < 1) || (type != 0 && halfHeight < 1))
        return false;
    ReleaseTexture();
    // Row y of the picture lies at m_pixels + y * m_stride.
    if (type == 0) {
        if (part == 1)
            m_pixels += std::ptrdiff_t(m_width - halfWidth) * 4;
        m_width = halfWidth;
    } else if (type == 1) {
        if (part == 1)
            m_pixels += std::ptrdiff_t(m_height - halfHeight) * m_stride;
        m_height = halfHeight;
    } else {
        if (part == 1)
            m_pixels += m_stride;
        m_stride *= 2;
        m_height = halfHeight;
    }
    return true;
}

int32_t CBufferedImage::Release() {
    ReleaseTexture();
    FreeMemory(false);
    m_opaque = 1;
    m_originX = m_originY = 0;
    m_originXDouble = m_originYDouble = 0;
    return 0;
}

// Frees by pointer, not by memory kind; attached memory is only forgotten. With keepSize the
// width, height and depth survive although the pixels are gone.
void CBufferedImage::FreeMemory(bool keepSize) {
    if (m_allocationBase)
        std::free(HeapBlockOfAligned(m_allocationBase));
    m_allocationBase = nullptr;
    m_pixels = nullptr;
    // The canvas draws on one of the bitmaps released below, so it has to go first.
    m_memoryDc.reset();
    if (m_gdiBitmap) {
        m_gdiBitmap.reset();
        m_selectedBitmap = nullptr;
        m_memoryKind = kMemoryNone;
    }
    std::free(m_dibBlock);
    m_dibBlock = nullptr;
    m_dibImage.reset();
    m_attachment.reset();
    m_selectedBitmap = nullptr;
    m_frame.reset();
    m_stride = 0;
    if (!keepSize) {
        m_width = m_height = m_bitsPerPixel = 0;
        m_memoryKind = kMemoryNone;
    }
}

void CBufferedImage::ReleaseTexture() {
    IImageDevice* device = GetImageDevice();
    if (device && m_textureId != -1 && device->IsUsable())
        device->DropImageTexture(*this);
    ForgetTexture();
}

void CBufferedImage::ForgetTexture() {
    m_textureId = -1;
    m_textureDirty = 0;
    m_textureWidth = m_textureHeight = 0;
}

void CBufferedImage::SetTextureInfo(int32_t textureId, int32_t textureWidth,
                                    int32_t textureHeight) {
    m_textureId = textureId;
    m_textureWidth = textureWidth;
    m_textureHeight = textureHeight;
}

// Without a texture the flags replace the old ones; with one they add up, so 1 followed by 2
// leaves 3. Any bit makes GetBitsImpl download.
void CBufferedImage::SetTextureDirtyFlags(int32_t flags) {
    if (m_textureId == -1)
        m_textureDirty = flags;
    else
        m_textureDirty |= flags;
}

uint8_t* CBufferedImage::GetBitsImpl(bool keepTexture) {
    std::unique_lock<std::recursive_mutex> lock(m_lock);
    if (m_textureId != -1 && (!m_pixels || m_textureDirty != 0)) {
        IImageDevice* device = GetImageDevice();
        if (!device)
            return nullptr;
        // The device works on this image without this call holding m_lock. m_pixels is read only
        // after locking again, so the address returned is the one valid after the download. If the
        // download fails the result is null, even when older pixels are still in memory.
        lock.unlock();
        if (device->DownloadFromVideoMemory(*this, keepTexture) != 0)
            return nullptr;
        lock.lock();
    }
    return m_pixels;
}

uint8_t* CBufferedImage::GetBits() {
    return GetBitsImpl(false);
}

uint8_t* CBufferedImage::GetBitsEx(int32_t flags) {
    return GetBitsImpl((flags & 4) != 0);
}

POINT CBufferedImage::SetOrigin(int32_t x, int32_t y) {
    const POINT previous{m_originX, m_originY};
    m_originX = x;
    m_originY = y;
    m_originXDouble = x;
    m_originYDouble = y;
    // The canvas takes the negated origin: with origin (10, 20), drawing at (10, 20) lands on
    // pixel (0, 0).
    if (m_memoryDc)
        m_memoryDc->SetViewportOrg(-x, -y);
    return previous;
}

// The canvas is made once and then reused. A 32-bit DIB is drawn on directly; other pictures are
// first copied into a gfx image, and drawing on that copy does not reach m_pixels.
gfx::Canvas* CBufferedImage::GetDC(gfx::Canvas*) {
    if (m_memoryDc)
        return m_memoryDc.get();
    if (!m_selectedBitmap) {
        uint8_t* pixels = GetBits();
        if (!pixels || m_width > gfx::kMaxImageSide || m_height > gfx::kMaxImageSide)
            return nullptr;
        auto copy = std::make_unique<gfx::Image>();
        if (!copy->Create(m_width, m_height, false))
            return nullptr;
        for (int32_t y = 0; y < m_height; ++y)
            std::memcpy(copy->Row(y), GetRowAddress(pixels, y, m_stride), size_t(m_width) * 4);
        m_gdiBitmap = std::move(copy);
        m_selectedBitmap = m_gdiBitmap.get();
        m_memoryKind = kMemoryGdiCopy;
    }
    m_memoryDc = std::make_unique<gfx::Canvas>(*m_selectedBitmap);
    // An origin set before the canvas existed is applied here; later changes go through SetOrigin
    // or SetOriginDouble.
    if (m_originX != 0 || m_originY != 0)
        m_memoryDc->SetViewportOrg(-m_originX, -m_originY);
    return m_memoryDc.get();
}

void CBufferedImage::DeleteDCObjects() {
    m_memoryDc.reset();
    m_gdiBitmap.reset();
    m_selectedBitmap = nullptr;
    m_memoryKind = kMemoryNone;
}

int32_t CBufferedImage::BitBltToDC(gfx::Canvas* dc, int32_t x, int32_t y, int32_t width,
                                   int32_t height, uint32_t rop) {
    constexpr uint32_t kSrcCopy = 0x00CC0020;
    if (!dc || !m_dibImage || rop != kSrcCopy || width <= 0 || height <= 0)
        return 0;
    const RECT source{0, 0, std::min(width, m_width), std::min(height, m_height)};
    dc->DrawImage(x, y, *m_dibImage, &source, false);
    return 1;
}

int32_t CBufferedImage::StretchBltToDC(gfx::Canvas* dc, int32_t x, int32_t y, int32_t width,
                                       int32_t height, uint32_t rop) {
    constexpr uint32_t kSrcCopy = 0x00CC0020;
    if (!dc || !m_dibImage || rop != kSrcCopy || width <= 0 || height <= 0)
        return 0;
    if (width == m_width && height == m_height) {
        dc->DrawImage(x, y, *m_dibImage);
        return 1;
    }
    gfx::Image scaled;
    // Both bottom-up: resized from memory order to memory order, so the picture is not flipped.
    if (width > gfx::kMaxImageSide || height > gfx::kMaxImageSide ||
        !scaled.Create(width, height, true))
        return 0;
    if (!ResizeImage(nullptr, m_dibImage->Bits(), m_width * 4, {m_width, m_height}, scaled.Bits(),
                     width * 4, {width, height}, 1))
        return 0;
    dc->DrawImage(x, y, scaled);
    return 1;
}

void CBufferedImage::SetOriginDouble(double x, double y, double* previousX, double* previousY) {
    if (previousX)
        *previousX = m_originXDouble;
    if (previousY)
        *previousY = m_originYDouble;
    m_originXDouble = x;
    m_originYDouble = y;
    // lround rounds halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3; the exact values
    // stay in the double fields.
    m_originX = static_cast<int32_t>(std::lround(x));
    m_originY = static_cast<int32_t>(std::lround(y));
    if (m_memoryDc)
        m_memoryDc->SetViewportOrg(-m_originX, -m_originY);
}

int32_t CBufferedImage::ResetOriginAndOpaque() {
    m_opaque = 1;
    m_flagWord = 0;
    m_originX = m_originY = 0;
    m_originXDouble = m_originYDouble = 0;
    return 0;
}

// Negative margins count as 0. With strict, too large a cut changes nothing; otherwise an axis cut
// too far stays whole while the other is still cropped. On a 32-bit picture of 100 by 50, left 10,
// right 20 and top 5 leave 70 by 45 and move m_pixels by 40 bytes and 5 strides.
int32_t CBufferedImage::CropByMargins(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                      bool strict) {
    if (m_memoryKind != kMemoryFrame && m_memoryKind != kMemoryDib)
        return 0;
    const int64_t cutX = int64_t(std::max(left, 0)) + std::max(right, 0);
    const int64_t cutY = int64_t(std::max(top, 0)) + std::max(bottom, 0);
    if (strict && (cutX > m_width || cutY > m_height))
        return 0;
    const int32_t bpp = (m_bitsPerPixel == 0 ? 32 : m_bitsPerPixel) / 8;
    if (cutX <= m_width) {
        m_width -= static_cast<int32_t>(cutX);
        m_pixels += int64_t(std::max(left, 0)) * bpp;
    }
    if (cutY <= m_height) {
        m_height -= static_cast<int32_t>(cutY);
        m_pixels += int64_t(std::max(top, 0)) * m_stride;
    }
    return 1;
}

int32_t CBufferedImage::ShrinkByBorder() {
    CropByMargins(1, 1, 1, 1, false);
    // CropByMargins ignores this kind, so a second call cuts no further border. Freeing is
    // unaffected, since FreeMemory goes by the pointers.
    m_memoryKind = kMemoryHeap;
    return 1;
}

// Points m_pixels at the last row and negates the stride, so the picture reads upside down; a
// second call restores both.
void CBufferedImage::ReverseRowOrder() {
    if (!m_pixels || m_height <= 0)
        return;
    m_pixels += int64_t(m_height - 1) * m_stride;
    m_stride = -m_stride;
}

// Unlike SelectStereoPart this checks nothing, leaves the texture alone and starts the second half
// right after the first: width 101 gives columns 0 to 49 and 50 to 99. The pixels have to be in
// memory already.
void CBufferedImage::SelectHalf(int32_t layout, bool secondHalf) {
    if (layout == 1) {
        const int32_t half = m_height / 2;
        if (secondHalf)
            m_pixels += int64_t(half) * m_stride;
        m_height = half;
    } else if (layout == 2) {
        // The second view starts one old stride down, so this has to come before the stride is
        // doubled.
        if (secondHalf)
            m_pixels += m_stride;
        m_height /= 2;
        m_stride *= 2;
    } else {
        const int32_t half = m_width / 2;
        if (secondHalf)
            m_pixels += int64_t(half) * 4;
        m_width = half;
    }
}

} // namespace qc::pixel
