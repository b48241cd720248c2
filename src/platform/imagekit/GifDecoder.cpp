// GIF through giflib: the first frame over a canvas of the logical screen, record by record so
// that nothing is allocated before its size is checked against the cap and against what the
// file's remaining bytes can code.

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include <gif_lib.h>

#include "platform/imagekit/DecoderSupport.h"

namespace imgkit::detail {
namespace {

// Called by giflib for its input; UserData is the MemoryReader of DecodeGif. Returning fewer bytes
// than asked is how the end of the data reaches giflib as an error.
int ReadMemory(GifFileType* gif, GifByteType* buffer, int length) {
    return int(
        static_cast<MemoryReader*>(gif->UserData)->Read(buffer, std::size_t(std::max(length, 0))));
}

// Closes the giflib handle on each way out of DecodeGif; the error code is dropped, as the result
// is settled by then.
struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

} // namespace

bool DecodeGif(const std::uint8_t* data, std::size_t size, Picture& out, std::string* error) {
    if (!StartsWith(data, size, "GIF8", 4))
        return Fail(error, "not a GIF picture", out);
    // Declared before the handle so that it is still alive when the handle closes. Its position
    // later tells how many bytes are left.
    MemoryReader input{data, size};
    int openError = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&input, ReadMemory, &openError));
    if (!gif)
        return Fail(error, "GIF header damaged", out);
    // Kept outside the loop because the graphics control block comes as a record of its own ahead
    // of its image.
    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR)
            return Fail(error, "GIF data damaged", out);
        if (record == TERMINATE_RECORD_TYPE)
            return Fail(error, "GIF holds no image", out);
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR)
                return Fail(error, "GIF data damaged", out);
            // The first byte of a block is its length and the content follows it.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
                GraphicsControlBlock control{};
                if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
                    transparent = control.TransparentColor;
            }
            // The remaining sub-blocks must be read to the end, or the next record type would be
            // taken from inside the extension.
            while (block)
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR)
                    return Fail(error, "GIF data damaged", out);
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE)
            continue;
        if (DGifGetImageDesc(gif.get()) == GIF_ERROR)
            return Fail(error, "GIF data damaged", out);
        const GifImageDesc& frame = gif->Image;
        const std::int64_t right = std::int64_t(frame.Left) + frame.Width;
        const std::int64_t bottom = std::int64_t(frame.Top) + frame.Height;
        // The canvas grows to hold a frame that overhangs the screen: a 100-wide screen with a
        // 20-wide frame at 90 becomes 110 wide. The row writes below rely on this to stay inside
        // the picture.
        const std::int64_t width = std::max<std::int64_t>(gif->SWidth, right);
        const std::int64_t height = std::max<std::int64_t>(gif->SHeight, bottom);
        if (frame.Width <= 0 || frame.Height <= 0 || !SizeAllowed(width, height, MaxPixels()))
            return FailSize(error, width, height, out);
        // A canvas larger than what the rest of the file can code is a bomb, not a picture.
        if (std::uint64_t(width * height) > LzwMostPixels(size - std::min(size, input.at)))
            return Fail(error, "GIF data too short for its size", out);
        if (!Allocate(out, width, height))
            return FailSize(error, width, height, out);
        // The frame's own colour map comes before the shared one.
        const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
        if (!map || map->ColorCount <= 0)
            return Fail(error, "GIF has no colour map", out);
        // Rows of an interlaced frame come in four passes.
        std::vector<int> rows;
        rows.reserve(std::size_t(frame.Height));
        if (frame.Interlace) {
            // For 10 rows the order is 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
            for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
                for (int y = start; y < frame.Height; y += step)
                    rows.push_back(y);
        } else {
            for (int y = 0; y < frame.Height; ++y)
                rows.push_back(y);
        }
        std::vector<GifPixelType> line(std::size_t(frame.Width));
        for (const int y : rows) {
            if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR)
                return Fail(error, "GIF data truncated", out);
            std::uint8_t* px = PixelAt(out, frame.Left, frame.Top + y);
            for (int x = 0; x < frame.Width; ++x, px += 4) {
                const int index = line[std::size_t(x)];
                if (index == transparent)
                    continue; // stays transparent
                // The transparent test above uses the raw index; an index past the map takes its
                // last colour.
                const GifColorType& c = map->Colors[std::min(index, map->ColorCount - 1)];
                Put(px, c.Blue, c.Green, c.Red);
            }
        }
        // Alpha is also found when the frame leaves part of the canvas uncovered, as those pixels
        // keep the zeros from Allocate.
        const bool alpha = HasAlpha(out);
        Describe(out, kFormatGif, 8, unsigned(map->ColorCount),
                 kColorPalette | (alpha ? unsigned(kColorAlpha) : 0u));
        return true;
    }
}

} // namespace imgkit::detail
