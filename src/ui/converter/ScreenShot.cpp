/*
 * Encodes a BGRA frame as BMP, JPEG, PNG or GIF and stores it under the first free numbered name
 * in a folder. SaveScreenShot drives the rest: it checks the frame, has EncodeScreenShot build the
 * complete file in memory, then creates the file and writes the bytes out. Because encoding comes
 * first, an encoder failure leaves nothing on disk. BMP and GIF are built here, the latter with
 * giflib; JPEG and PNG go to the image kit.
 */
#include "ui/converter/ScreenShot.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include "platform/imagekit/ImageKit.h"

namespace qc::ui {

namespace {

constexpr int kJpegQuality = 90;
// Bounds the name search to the numbers 0 to 99999, so a full folder ends in an error.
constexpr int kMaxTries = 100000;

// Stores the low byte first, as BMP fields need: 2835 (0x0B13) becomes 13 0B. The caller must have
// sized the vector; nothing grows here.
void Put16(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x) {
    v[at] = std::uint8_t(x);
    v[at + 1] = std::uint8_t(x >> 8);
}
void Put32(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x) {
    for (int i = 0; i < 4; ++i)
        v[at + std::size_t(i)] = std::uint8_t(x >> (8 * i));
}

// giflib's output callback: UserData is the vector given to EGifOpen. Returning the full length
// tells giflib that all bytes were taken.
int WriteToVector(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

// write may take only part of the data, so the loop goes on from what is done. A signal
// interruption is retried; a result of 0 counts as failure, or the loop might never end.
bool WriteAll(int fd, const std::vector<std::uint8_t>& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

} // namespace

// Must follow the same cases as EncodeScreenShot, or a file's extension would not match its
// content.
const char* ScreenShotExtension(int format) {
    switch (format) {
    case 0:
        return ".bmp";
    case 1:
        return ".jpg";
    case 3:
        return ".gif";
    default:
        return ".png";
    }
}

std::vector<std::uint8_t> EncodeBmp24(const std::uint8_t* bgra, int width, int height) {
    // BMP rows are padded to a multiple of 4 bytes: width 5 needs 15 bytes, and (15 + 3) with the
    // low two bits cleared gives 16.
    const std::size_t rowBytes = (std::size_t(width) * 3 + 3) & ~std::size_t(3);
    const std::size_t size = 54 + rowBytes * std::size_t(height);
    // The zero fill also supplies the header fields not written below, such as "no compression",
    // and the row padding.
    std::vector<std::uint8_t> v(size, 0);
    v[0] = 'B';
    v[1] = 'M';
    Put32(v, 2, std::uint32_t(size));
    Put32(v, 10, 54);
    Put32(v, 14, 40);
    Put32(v, 18, std::uint32_t(width));
    // A positive height marks the rows as stored bottom-up, which is why the loop below reads the
    // source from its last row.
    Put32(v, 22, std::uint32_t(height));
    Put16(v, 26, 1);
    Put16(v, 28, 24);
    Put32(v, 34, std::uint32_t(rowBytes * std::size_t(height)));
    Put32(v, 38, 2835);
    Put32(v, 42, 2835);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* src = bgra + std::size_t(height - 1 - y) * std::size_t(width) * 4;
        std::uint8_t* dst = v.data() + 54 + rowBytes * std::size_t(y);
        for (int x = 0; x < width; ++x, src += 4, dst += 3) {
            // BMP stores blue, green, red, the same order as the source; the alpha byte is
            // dropped.
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
        }
    }
    return v;
}

bool EncodeGif(const std::uint8_t* bgra, int width, int height, std::vector<std::uint8_t>& out) {
    out.clear();
    if (width <= 0 || height <= 0)
        return false;
    const std::size_t count = std::size_t(width) * std::size_t(height);
    // GifQuantizeBuffer takes each colour in a separate plane, so the interleaved pixels are split
    // first.
    std::vector<GifByteType> r(count), g(count), b(count), indices(count);
    for (std::size_t i = 0; i < count; ++i) {
        b[i] = bgra[i * 4];
        g[i] = bgra[i * 4 + 1];
        r[i] = bgra[i * 4 + 2];
    }
    int colours = 256;
    std::vector<GifColorType> palette(256);
    if (GifQuantizeBuffer(unsigned(width), unsigned(height), &colours, r.data(), g.data(), b.data(),
                          indices.data(), palette.data()) == GIF_ERROR)
        return false;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, WriteToVector, &error);
    if (!gif)
        return false;
    // Built with all 256 entries, not with the count the quantizer left in colours, because
    // GifMakeMapObject accepts only powers of two.
    ColorMapObject* map = GifMakeMapObject(256, palette.data());
    bool ok = map && EGifPutScreenDesc(gif, width, height, 8, 0, map) != GIF_ERROR &&
              EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) != GIF_ERROR;
    for (int y = 0; ok && y < height; ++y)
        ok = EGifPutLine(gif, indices.data() + std::size_t(y) * std::size_t(width), width) !=
             GIF_ERROR;
    // giflib keeps its own copy of the map for the screen, so this one is freed here whether or
    // not the writing worked.
    if (map)
        GifFreeMapObject(map);
    // Closing writes the GIF trailer and releases the handle, so it must run after a failure too,
    // and out is complete only once it succeeds.
    if (EGifCloseFile(gif, &error) == GIF_ERROR)
        ok = false;
    return ok;
}

bool EncodeScreenShot(const std::uint8_t* bgra, int width, int height, int format,
                      std::vector<std::uint8_t>& out) {
    const std::ptrdiff_t stride = std::ptrdiff_t(width) * 4;
    switch (format) {
    case 0:
        out = EncodeBmp24(bgra, width, height);
        return true;
    case 1:
        return imgkit::EncodeJpeg(bgra, width, height, stride, kJpegQuality, out);
    case 3:
        return EncodeGif(bgra, width, height, out);
    default:
        return imgkit::EncodePng(bgra, width, height, stride, out);
    }
}

std::string SaveScreenShot(const std::uint8_t* bgra, int width, int height,
                           const std::string& folder, int format, std::string* error) {
    const auto fail = [&](std::string why) {
        if (error)
            *error = std::move(why);
        return std::string();
    };
    if (!bgra || width <= 0 || height <= 0)
        return fail("no picture");
    std::vector<std::uint8_t> data;
    if (!EncodeScreenShot(bgra, width, height, format, data))
        return fail("the picture could not be encoded");
    // An empty folder stays empty, giving a path relative to the working directory.
    std::string base = folder;
    if (!base.empty() && base.back() != '/')
        base += '/';
    const char* ext = ScreenShotExtension(format);
    for (int n = 0; n < kMaxTries; ++n) {
        const std::string path = base + "Screenshot_" + std::to_string(n) + ext;
        // O_EXCL makes the test for a free name and the creation one step. With numbers 0 and 1
        // taken, 2 is used; a gap left by a deleted file is filled again, and each extension
        // counts separately.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            // Other errors, such as a missing folder, would recur for every number, so the search
            // stops at once.
            return fail(path + ": " + std::strerror(errno));
        }
        const bool ok = WriteAll(fd, data);
        // Closed even after a failed write; close can itself report a late write error, so its
        // result counts too.
        const bool closed = ::close(fd) == 0;
        // Removes the partial file, so no broken picture stays and its number is free again.
        if (!ok || !closed) {
            ::unlink(path.c_str());
            return fail(path + ": the file could not be written");
        }
        return path;
    }
    return fail("no free screenshot name");
}

} // namespace qc::ui
