#pragma once
// The canvas image: one picture of 32-bit B, G, R, A pixels (straight alpha) in system memory,
// optionally a GL texture of the same picture, a drawing origin and an opaque flag. Operations
// return 1 for success and 0 for failure unless stated; nothing throws for a bad argument.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "pixel/core/ImageView.h"
#include "pixel/core/StripeExecutor.h"
#include "pixel/image/ImageDevice.h"
#include "platform/win/Stream.h"

namespace gfx {
class Canvas;
class Image;
} // namespace gfx

namespace qc {
struct LUT1DContext;
struct LUT3DContext;
} // namespace qc

namespace qc::pixel {

// Largest width or height, and largest pixel count, an image may hold.
constexpr int32_t kMaxImageDimension = 65536;
constexpr int64_t kMaxImagePixels = int64_t(1) << 28;

enum ImageMemoryKind : int32_t {
    kMemoryNone = -1,
    kMemoryHeap = 0,
    kMemoryDib = 1,
    kMemoryGdiCopy = 2,
    kMemoryFrame = 3,
    kMemoryAttached = 4,
};

// One side of a clip: the image's pixels, the first pixel to draw, size and stride.
struct ClipSide {
    uint8_t* memory = nullptr;
    uint8_t* row = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;
};
struct ClipResult {
    ClipSide source;
    ClipSide target;
};

// Bands and overlap of a masked blend (see CBufferedImage::BlendMaskedTo).
struct MaskedBand {
    int64_t byteOffset;
    int32_t x, y, width, height;
};
class CBufferedImage;

// What an image or video object hands to DrawBlurredBackground.
struct BlurBackgroundParams {
    CBufferedImage* source = nullptr; // none: nothing is drawn
    int32_t allocationFlag = 0;       // zero-fills the working images when set
    // Where the aspect-fitted picture lies in the target, and the target rectangle.
    int32_t pictureX = 0, pictureY = 0, pictureWidth = 0, pictureHeight = 0;
    int32_t canvasWidth = 0, canvasHeight = 0;
    double level = 0;     // Gaussian radius
    int32_t mode = 0;     // 0 Gaussian, 1 linear motion, 2 zoom
    double distance = 20; // motion: linear sample count (its integer part), zoom strength
    double angle = 0;     // linear motion angle in degrees
    double zoomShiftX = 0, zoomShiftY = 0; // zoom centre fractions
    int32_t overallOpacity = 255;          // the blurred layer's opacity
    int32_t colourOpacity = 255;           // the blur's opacity over the background colour
    double shiftX = 0, shiftY = 0;         // spreads of the bars, percent
    uint32_t colour = 0xFF000000;          // background colour, ARGB
    uint8_t pictureHasTransparency = 0;    // the target keeps transparency
};

struct MaskedBlendPlan {
    MaskedBand bands[4];
    int32_t bandCount = 0;
    bool hasOverlap = false;
    int32_t c0 = 0, r0 = 0, width = 0, height = 0; // overlap in target pixels
};

// Tests: while one lives, the next `count` calls of CBufferedImage::Create fail (allocation
// failures of effects and objects).
class ScopedImageCreationFailure {
public:
    explicit ScopedImageCreationFailure(int32_t count = 1);
    ~ScopedImageCreationFailure();
    ScopedImageCreationFailure(const ScopedImageCreationFailure&) = delete;
    ScopedImageCreationFailure& operator=(const ScopedImageCreationFailure&) = delete;
};

class CBufferedImage {
public:
    CBufferedImage();
    ~CBufferedImage();
    CBufferedImage(const CBufferedImage&) = delete;
    CBufferedImage& operator=(const CBufferedImage&) = delete;

    // Creation and reset.
    int32_t Create(int32_t width, int32_t height, int32_t bitsPerPixel, bool zeroFill);
    int32_t CreateSameSizeImage(CBufferedImage& target, bool zeroFill) const;
    int32_t CreateIfNeeded(int32_t width, int32_t height, int32_t bitsPerPixel, bool zeroFill);
    int32_t CreateDIB(int32_t width, int32_t height, int32_t bitsPerPixel);
    int32_t CreateSameSizeDIB(CBufferedImage& target) const;
    void SetSize(int32_t width, int32_t height, int32_t bitsPerPixel);
    int32_t Attach(uint8_t* pixels, int32_t width, int32_t height, int32_t stride,
                   int32_t bitsPerPixel);
    int32_t AttachInPlace(uint8_t* pixels, int32_t width, int32_t height, int32_t stride,
                          int32_t bitsPerPixel);
    int32_t AttachFrame(std::shared_ptr<IVideoFrameBuffer> frame, int32_t width, int32_t height);
    // Decodes a PNG picture from the stream into 32-bit pixels; false and an empty image when it
    // can't.
    [[nodiscard]] bool LoadFromStream(bool asDib, IStream* stream);
    void MoveFrom(CBufferedImage& other);
    // Narrows the picture to one half of a stereoscopic frame without copying: type 0 side by side
    // (width halves; part 1 the right half), 1 top and bottom (height halves; part 1 the lower
    // half), 2 interleaved rows (height halves and the stride doubles; part 1 the odd rows). A
    // newer texture is downloaded first and dropped. False (unchanged) without pixels, for an
    // unknown type or part, or when the half would be empty.
    bool SelectStereoPart(int32_t type, int32_t part);
    int32_t Release();
    int32_t AllocateHeapBuffer(int32_t width, int32_t height, int32_t bitsPerPixel, bool zeroFill);

    // Memory and texture.
    void FreeMemory(bool keepSize);
    void ReleaseTexture();
    void ForgetTexture();
    void SetTextureInfo(int32_t textureId, int32_t textureWidth, int32_t textureHeight);
    void SetTextureDirtyFlags(int32_t flags);
    uint8_t* GetBits();
    uint8_t* GetBitsEx(int32_t flags);

    // Origin.
    POINT SetOrigin(int32_t x, int32_t y);
    void SetOriginDouble(double x, double y, double* previousX = nullptr,
                         double* previousY = nullptr);
    int32_t ResetOriginAndOpaque();

    // Drawing surface (the GDI-shaped canvas). A DIB is drawn into directly; other memory kinds get
    // a copy of their pixels (memory kind 2), and drawing changes the copy, not the pixels. Null
    // without pixels.
    gfx::Canvas* GetDC(gfx::Canvas* compatible = nullptr);
    void DeleteDCObjects();
    // Output of a 32-bit DIB to a canvas; 0 for a null canvas, another kind of memory or a raster
    // operation other than SRCCOPY.
    int32_t BitBltToDC(gfx::Canvas* dc, int32_t x, int32_t y, int32_t width, int32_t height,
                       uint32_t rop);
    int32_t StretchBltToDC(gfx::Canvas* dc, int32_t x, int32_t y, int32_t width, int32_t height,
                           uint32_t rop);

    // View reshaping.
    int32_t CropByMargins(int32_t left, int32_t top, int32_t right, int32_t bottom, bool strict);
    int32_t ShrinkByBorder();
    void ReverseRowOrder();
    void SelectHalf(int32_t layout, bool secondHalf);

    // Drawing this image into a target (Part of the CPU drawing operations).
    static bool ClipViews(CBufferedImage& source, CBufferedImage& target, double x, double y,
                          int32_t width, int32_t height, double sourceX, double sourceY,
                          ClipResult& result);
    int32_t FastBlendTo(CBufferedImage& target, double x, double y, const StripeOptions* options);
    int32_t FastBlendToCPU(CBufferedImage& target, double x, double y);
    int32_t FastBlendRegionCPU(CBufferedImage& target, double x, double y, int32_t width,
                               int32_t height, double sourceX, double sourceY);
    int32_t FastBlendWithOpacityCPU(CBufferedImage& target, double x, double y, int32_t opacity);
    int32_t FastBlendRegionWithOpacityTo(CBufferedImage& target, double x, double y, int32_t width,
                                         int32_t height, double sourceX, double sourceY,
                                         int32_t opacity, const StripeOptions* options);
    int32_t FastBlendWithOpacityTo(CBufferedImage& target, double x, double y, int32_t opacity,
                                   const StripeOptions* options);
    int32_t BlendExTo(CBufferedImage& target, double x, double y, const StripeOptions* options);
    int32_t BlendExToCPU(CBufferedImage& target, double x, double y);
    int32_t BlendExWithOpacityTo(CBufferedImage& target, double x, double y, int32_t opacity,
                                 const StripeOptions* options);
    int32_t BlendExWithOpacityCPU(CBufferedImage& target, double x, double y, int32_t opacity);
    int32_t BlendExRegionWithOpacityCPU(CBufferedImage& target, double x, double y, int32_t width,
                                        int32_t height, double sourceX, double sourceY,
                                        int32_t opacity);
    int32_t BitBltToEx(CBufferedImage& target, double x, double y, int32_t width, int32_t height,
                       double sourceX, double sourceY, const StripeOptions* options);
    int32_t BitBltToAt(CBufferedImage& target, double x, double y, const StripeOptions* options);
    int32_t BitBltImage_T(CBufferedImage& target, const StripeOptions* options);
    int32_t CopyTo(CBufferedImage& target);
    int32_t CopyToAt(CBufferedImage& target, double x, double y);
    int32_t CopyRegionTo(CBufferedImage& target, double x, double y, int32_t width, int32_t height,
                         double sourceX, double sourceY);
    int32_t BlendTo(CBufferedImage& target, bool useFlags, int64_t byteOffset, int32_t x, int32_t y,
                    int32_t width, int32_t height, int32_t mode, int32_t maskSubMode,
                    int32_t alphaFlag, int32_t invertFlag, int32_t opacity,
                    const StripeOptions* options);
    int32_t BlendToCPU(CBufferedImage& target, bool useFlags, int64_t byteOffset, int32_t x,
                       int32_t y, int32_t width, int32_t height, int32_t mode, int32_t maskSubMode,
                       int32_t alphaFlag, int32_t invertFlag, int32_t opacity);
    int32_t BlendMaskedTo(CBufferedImage& target, bool useFlags, int32_t x, int32_t y,
                          int32_t width, int32_t height, CBufferedImage& mask, int32_t maskX,
                          int32_t maskY, int32_t mode, int32_t maskSubMode, int32_t alphaFlag,
                          int32_t invertFlag, int32_t opacity, const StripeOptions* options);
    int32_t BlendMaskedToCPU(CBufferedImage& target, bool useFlags, int32_t x, int32_t y,
                             int32_t width, int32_t height, CBufferedImage& mask, int32_t maskX,
                             int32_t maskY, int32_t mode, int32_t maskSubMode, int32_t alphaFlag,
                             int32_t invertFlag, int32_t opacity);
    // The bands and overlap BlendMaskedTo draws (X, Y: the position less the target's origin).
    static MaskedBlendPlan PlanMaskedBlend(int32_t x, int32_t y, int32_t X, int32_t Y,
                                           int32_t width, int32_t height, int32_t stride,
                                           int32_t maskX, int32_t maskY, int32_t maskWidth,
                                           int32_t maskHeight, int32_t targetWidth,
                                           int32_t targetHeight, int32_t targetOriginY,
                                           int32_t sourceWidth, int32_t sourceHeight);
    int32_t StretchBltTo(CBufferedImage& target, int32_t x, int32_t y, int32_t width,
                         int32_t height, int32_t sourceX, int32_t sourceY, int32_t sourceWidth,
                         int32_t sourceHeight, int32_t quality, const StripeOptions* options);
    int32_t StretchBltToSimple(CBufferedImage& target, int32_t x, int32_t y, int32_t width,
                               int32_t height, int32_t sourceX, int32_t sourceY,
                               int32_t sourceWidth, int32_t sourceHeight, int32_t quality);
    int32_t StretchTo(CBufferedImage& target, int32_t quality);
    int32_t StretchToWithOptions(CBufferedImage& target, int32_t quality,
                                 const StripeOptions* options);
    int32_t CopyFromPixels(const uint8_t* pixels, int32_t stride, bool swapRedBlue);
    int32_t CopyRowsTo(uint8_t* pixels, int32_t stride, bool swapRedBlue);
    int32_t CopyPixels(uint8_t* destination, int32_t width, int32_t height,
                       int32_t destinationStride, const uint8_t* source, int32_t sourceStride,
                       const StripeOptions* options);
    int32_t BlendExPixels(uint8_t* destination, const uint8_t* source, int32_t width,
                          int32_t height, int32_t destinationStride, int32_t sourceStride);

    // Fills and alpha operations.
    void FillRect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour,
                  const StripeOptions* options);
    void FillRectSimple(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour);
    void Fill(uint32_t colour);
    void FillWithOptions(uint32_t colour, const StripeOptions* options);
    void DrawCheckerboard(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t tint,
                          const StripeOptions* options);
    void DrawCheckerboardWhole(uint32_t tint);
    void DrawCheckerboardWholeWithOptions(uint32_t tint, const StripeOptions* options);
    int32_t MakeOpaque();
    int32_t ClearAlpha();
    int32_t SetAlpha(uint8_t alpha, const StripeOptions* options);
    int32_t CopyWithAlpha(CBufferedImage& target, uint8_t alpha, const StripeOptions* options);
    int32_t MultiplyAlpha(int32_t opacity, int32_t x, int32_t y, int32_t width, int32_t height,
                          bool relativeToOrigin, const StripeOptions* options);
    int32_t HasTransparency();
    int32_t FadeRectTowards(int32_t keep, int32_t x, int32_t y, int32_t width, int32_t height,
                            CBufferedImage& other, int32_t otherX, int32_t otherY,
                            const StripeOptions* options);

    // Kernel wrappers: this image is the source, the target comes first in every kernel call.
    // 0 when either image has no pixels or the kernel is not installed, else 1.
    int32_t GaussianBlurTo(CBufferedImage& target, double radiusX, double radiusY, int32_t amount,
                           const StripeOptions* options);
    int32_t LinearBlurTo(CBufferedImage& target, double angle, int32_t samples, int32_t amount);
    int32_t RadialBlurTo(CBufferedImage& target, double angle, double centreX, double centreY,
                         int32_t offsetX, int32_t offsetY, int32_t amount);
    int32_t ZoomBlurTo(CBufferedImage& target, double strength, double centreX, double centreY,
                       int32_t offsetX, int32_t offsetY, int32_t amount);
    // The 1D curves or the 3D table with an interpolation, then the source mixed back by the 8-bit
    // opacity when it is below 255; options null: on the calling thread.
    int32_t ApplyLutTo(CBufferedImage& target, const LUT1DContext* curves, int32_t interpolation,
                       int32_t opacity, const StripeOptions* options);
    int32_t ApplyLutObjectTo(CBufferedImage& target, const LUT3DContext* table,
                             int32_t interpolation, int32_t opacity, const StripeOptions* options);
    // The warps write this image's margin when it has its own buffer (heap memory) and read it.
    int32_t PerspectiveTo(CBufferedImage& target, double angle, int32_t axis, int32_t interpolation,
                          int32_t smoothEdge, int32_t opacity, const StripeOptions* options);
    int32_t SkewTo(CBufferedImage& target, double angle, int32_t axis, int32_t interpolation,
                   int32_t smoothEdge, int32_t opacity, const StripeOptions* options);
    int32_t DiffuseTo(CBufferedImage& target, int32_t reverse, double progress, int32_t cellWidth,
                      int32_t cellHeight, int32_t type, int32_t opacity);
    int32_t MosaicTo(CBufferedImage& target, int32_t reverse, double progress, int32_t cellWidth,
                     int32_t cellHeight, uint32_t type, double gradient, int32_t opacity16);
    int32_t PushTo(CBufferedImage& target, int32_t reverse, double progress, uint32_t cellWidth,
                   uint32_t cellHeight, uint32_t type, double gradient, double overlap,
                   int32_t opacity);
    int32_t SwingTo(CBufferedImage& target, int32_t reverse, double progress, int32_t cellWidth,
                    int32_t cellHeight, int32_t type, int32_t kind, int32_t opacity);
    int32_t WipeTo(CBufferedImage& target, int32_t reverse, double progress, int32_t cellWidth,
                   int32_t cellHeight, int32_t type, int32_t mode, double gradient,
                   int32_t opacity);
    // Fills the target with a blurred, scaled copy of the record's source behind the source's
    // aspect-fitted placement: the whole target in fill mode, else bars beside or above and below
    // the picture.
    static void DrawBlurredBackground(CBufferedImage& target, const BlurBackgroundParams& params,
                                      bool fillMode, const StripeOptions* options);

    // State.
    uint8_t* Pixels() const { return m_pixels; }
    uint8_t* AllocationBase() const { return m_allocationBase; }
    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    int32_t Stride() const { return m_stride; }
    int32_t BitsPerPixel() const { return m_bitsPerPixel; }
    int32_t MemoryKind() const { return m_memoryKind; }
    uint32_t CpuFeatures() const { return m_cpuFeatures; }
    POINT Origin() const { return {m_originX, m_originY}; }
    double OriginXDouble() const { return m_originXDouble; }
    double OriginYDouble() const { return m_originYDouble; }
    bool IsOpaque() const { return m_opaque != 0; }
    void SetOpaque(bool opaque) { m_opaque = opaque ? 1 : 0; }
    int32_t FlagWord() const { return m_flagWord; }
    void SetFlagWord(int32_t flags) { m_flagWord = flags; }
    int32_t TextureDirtyFlags() const { return m_textureDirty; }
    int32_t TextureId() const { return m_textureId; }
    int32_t TextureWidth() const { return m_textureWidth; }
    int32_t TextureHeight() const { return m_textureHeight; }
    std::recursive_mutex& Lock() { return m_lock; }
    void SetAttachment(std::unique_ptr<IImageAttachment> attachment) {
        m_attachment = std::move(attachment);
    }
    const std::shared_ptr<IVideoFrameBuffer>& Frame() const { return m_frame; }
    // View of row 0 with the image's size and stride (no download).
    ImageView View() const { return ImageView{m_pixels, m_width, m_height, m_stride}; }

private:
    void ResetForCreate();
    uint8_t* GetBitsImpl(bool keepTexture);
    // Whether the image device drew this image into the target's texture (HWBlend with draw mode
    // 100 fast blend, 200 copy or 300 blend with destination alpha); false: draw on the CPU.
    bool DrawnByDevice(CBufferedImage& target, double x, double y, double opacity, int32_t mode);
    int32_t FastBlendCommon(CBufferedImage& target, double x, double y, int32_t width,
                            int32_t height, double sx, double sy, int32_t opacity,
                            const StripeOptions* options);
    int32_t BlendExCommon(CBufferedImage& target, double x, double y, int32_t width, int32_t height,
                          double sx, double sy, int32_t opacity, const StripeOptions* options);
    int32_t CopyCommon(CBufferedImage& target, double x, double y, int32_t width, int32_t height,
                       double sx, double sy, const StripeOptions* options);

    uint8_t* m_allocationBase = nullptr;
    uint8_t* m_pixels = nullptr;
    uint32_t m_cpuFeatures = 0;
    std::shared_ptr<IVideoFrameBuffer> m_frame;
    uint8_t* m_dibBlock = nullptr;          // a DIB section below 32 bits per pixel (memory kind 1)
    std::unique_ptr<gfx::Image> m_dibImage; // a 32-bit DIB section (memory kind 1)
    std::unique_ptr<gfx::Image> m_gdiBitmap; // the copy GetDC makes of other memory (memory kind 2)
    std::unique_ptr<gfx::Canvas> m_memoryDc;
    gfx::Image* m_selectedBitmap = nullptr; // not owned
    std::unique_ptr<IImageAttachment> m_attachment;
    int32_t m_memoryKind = kMemoryNone;
    int32_t m_stride = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_bitsPerPixel = 0;
    int32_t m_originX = 0, m_originY = 0;
    double m_originXDouble = 0, m_originYDouble = 0;
    int32_t m_opaque = 1;
    int32_t m_flagWord = 0;
    // Written by the drawing threads, read by the GL thread.
    std::atomic<int32_t> m_textureDirty{0};
    int32_t m_textureId = -1;
    int32_t m_textureWidth = 0, m_textureHeight = 0;
    std::recursive_mutex m_lock;
};

// The aligned address of a heap block: 1 to 64 bytes further (64 when already aligned), the offset
// stored in the byte before it.
uint8_t* AlignHeapBlock(uint8_t* block);
uint8_t* HeapBlockOfAligned(uint8_t* aligned);

} // namespace qc::pixel
