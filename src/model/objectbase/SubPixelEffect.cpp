#include "model/objectbase/SubPixelEffect.h"

#include "model/objectbase/ObjectRendering.h"

using qc::pixel::CBufferedImage;

void CSubPixelEffect::ApplySubpixelFilter(CBufferedImage* image, std::int32_t x, std::int32_t y,
                                          std::int32_t width, std::int32_t height,
                                          std::uint32_t flags, bool resample) {
    const std::uint64_t position =
        std::uint64_t(std::uint32_t(x)) | (std::uint64_t(std::uint32_t(y)) << 32);
    if (position != Position || width != Width || height != Height)
        flags |= 4;
    Image = image;
    Position = position;
    Width = width;
    Height = height;
    Flags = flags;
    InUse = image ? 1 : 0;
    Resampled = 0;
    if (!resample || !image)
        return;
    // Sixteenths of a pixel; below one the picture is drawn as it is.
    const std::int32_t fx = (x & 4095) >> 8, fy = (y & 4095) >> 8;
    if ((fx || fy) && Resample(fx, fy))
        Resampled = 1;
}

bool CSubPixelEffect::Resample(std::int32_t fx, std::int32_t fy) {
    const qc::objectbase::SubpixelShifter& shift = qc::objectbase::GetSubpixelShifter();
    if (!shift)
        return false;
    CBufferedImage& source = *Image;
    const std::int32_t w = source.Width(), h = source.Height();
    const std::uint8_t* pixels = source.GetBitsEx(1);
    if (!pixels || w <= 0 || h <= 0)
        return false;
    if (!Shifted.CreateIfNeeded(w, h, 32, false) || !RightColumn.CreateIfNeeded(1, h, 32, false) ||
        !BottomRow.CreateIfNeeded(w + 1, 1, 32, false))
        return false;
    shift(pixels, source.Stride(), w, h, source.IsOpaque(), Shifted.Pixels(), Shifted.Stride(),
          BottomRow.Pixels(), BottomRow.Stride(), RightColumn.Pixels(), RightColumn.Stride(), fx,
          fy);
    const bool opaque = source.IsOpaque();
    Shifted.SetOpaque(opaque);
    RightColumn.SetOpaque(opaque);
    BottomRow.SetOpaque(opaque);
    return true;
}

void CSubPixelEffect::Reset() {
    Shifted.Release();
    RightColumn.Release();
    BottomRow.Release();
    Image = nullptr;
    InUse = 0;
    Resampled = 0;
}
