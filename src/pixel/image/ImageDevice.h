#pragma once
// What the canvas image needs of the GL device. The device (a higher layer) implements it and
// registers itself; without a registered device every image lives in system memory only.

#include <cstdint>

namespace qc::pixel {

class CBufferedImage;

class IImageDevice {
public:
    virtual ~IImageDevice() = default;
    // The device exists, has been initialised and is not shutting down.
    virtual bool IsUsable() = 0;
    virtual void DropImageTexture(CBufferedImage& image) = 0;
    // Downloads the texture into system memory (allocating a 32-bit buffer when the image has none)
    // and drops the texture unless keepTexture; 0 on success.
    virtual int32_t DownloadFromVideoMemory(CBufferedImage& image, bool keepTexture) = 0;
    // The registry of images in video memory.
    virtual void LockRegistry() = 0;
    virtual void UnlockRegistry() = 0;
    // Re-points the registry entry of `from` to `to`; false when `from` has no entry.
    virtual bool MoveRegistryEntry(CBufferedImage& from, CBufferedImage& to) = 0;
    // GL drawing attempts; 0 means done, anything else falls back to the CPU.
    virtual int32_t HWBlend(CBufferedImage& source, CBufferedImage& target, double x, double y,
                            double opacity, int32_t drawMode) = 0;
    virtual int32_t FillRect(CBufferedImage& image, int32_t x, int32_t y, int32_t width,
                             int32_t height, uint32_t colour) = 0;
    virtual int32_t DrawCheckerboard(CBufferedImage& image, int32_t x, int32_t y, int32_t width,
                                     int32_t height, uint32_t colourA, uint32_t colourB) = 0;
};

void SetImageDevice(IImageDevice* device);
IImageDevice* GetImageDevice();

// A frame of the media layer whose pixel buffer an image can show (memory kind 3).
class IVideoFrameBuffer {
public:
    virtual ~IVideoFrameBuffer() = default;
    // Bit 1 (value 2): the picture has alpha.
    virtual uint32_t GetFlags() = 0;
    virtual int32_t GetPlaneStride(int32_t plane) = 0;
    virtual uint8_t* GetPlaneData(int32_t plane) = 0;
};

// Something the image's users attach to it; deleted when the image frees its memory.
class IImageAttachment {
public:
    virtual ~IImageAttachment() = default;
};

} // namespace qc::pixel
