#pragma once
// The canvas image on the GL thread: creating, uploading, downloading and exporting an image's
// texture, drawing one image onto another by blend or draw mode, fills and the checkerboard. Every
// operation builds one job, pushes it to the device and waits for its answer; none calls GL on the
// calling thread.

#include <cstdint>

#include "gl/device/OpenGL.h"
#include "pixel/image/BufferedImage.h"

namespace qc::opengl {

using qc::pixel::CBufferedImage;

// Draws `source` onto `target` at (x, y) with a blend mode (0-32) or a draw mode (100 fast blend,
// 200 bit copy, 300 blend with target alpha, 400 copy clearing the rest) and an opacity of 0-1. A
// fractional axis draws one more column or row through the sub-pixel pre-pass. The job's result: 0
// done, anything else means the caller draws on the CPU; 30 when the blend mode has no shader; 0
// without drawing when (x, y) lies right of or below the target.
int32_t HWBlend(COpenGL& device, CBufferedImage& source, CBufferedImage& target, float x, float y,
                float opacity, int32_t mode, bool fractionalX, bool fractionalY,
                bool relativeToOrigin);

// An empty texture of the size for the image (with reset, the image first loses its texture,
// memory, origin and transparency); 1 on success, 0 without a running device or on failure.
int32_t CreateGLImage(COpenGL* device, CBufferedImage& image, int32_t width, int32_t height,
                      bool resetFirst);
// The image's pixels into a new texture; bottom-up sends the bottom row first. The job's result.
int32_t UploadToGLImage(COpenGL& device, CBufferedImage& image, bool bottomUp);
// The texture into system memory (allocated when missing); with drop the texture is given back.
int32_t DownloadFromVideoMemory(COpenGL& device, CBufferedImage& image, bool dropTexture);
// No texture sharing with another graphics interface here: always null (logged by the device).
void* ExportToSharedTexture(COpenGL& device, CBufferedImage& image);

// Fill of a rectangle already less the origin and clipped (x0, y0, width, height), colour ARGB; a
// fill of the whole image is a clear. The job's result (0: done).
int32_t FillRectOnGL(COpenGL& device, CBufferedImage& image, int32_t x0, int32_t y0, int32_t width,
                     int32_t height, uint32_t colour);
// Checkerboard of 8-pixel cells in a rectangle at canvas position (x, y): cell colours c1 (the
// tinted white) and c2 (the tinted grey, top-left cell). The job's result.
int32_t DrawCheckerboardOnGL(COpenGL& device, CBufferedImage& image, int32_t x, int32_t y,
                             int32_t width, int32_t height, uint32_t c1, uint32_t c2);

// The canvas image's view of a device: what CBufferedImage calls through SetImageDevice.
class CGLImageDevice : public qc::pixel::IImageDevice {
public:
    explicit CGLImageDevice(COpenGL* device) : m_device(device) {}
    bool IsUsable() override;
    void DropImageTexture(CBufferedImage& image) override;
    int32_t DownloadFromVideoMemory(CBufferedImage& image, bool keepTexture) override;
    void LockRegistry() override;
    void UnlockRegistry() override;
    bool MoveRegistryEntry(CBufferedImage& from, CBufferedImage& to) override;
    int32_t HWBlend(CBufferedImage& source, CBufferedImage& target, double x, double y,
                    double opacity, int32_t drawMode) override;
    int32_t FillRect(CBufferedImage& image, int32_t x, int32_t y, int32_t width, int32_t height,
                     uint32_t colour) override;
    int32_t DrawCheckerboard(CBufferedImage& image, int32_t x, int32_t y, int32_t width,
                             int32_t height, uint32_t colourA, uint32_t colourB) override;

private:
    COpenGL* m_device;
};

} // namespace qc::opengl
