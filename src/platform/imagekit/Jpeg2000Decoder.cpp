// JPEG 2000 files and code streams through OpenJPEG, read from memory; the size that the header
// declares is checked before any tile is decoded.

#include <algorithm>
#include <cmath>

#include <openjpeg.h>

#include "platform/imagekit/DecoderSupport.h"

namespace imgkit::detail {
namespace {

// OpenJPEG expects -1 at the end of the stream, not 0. A short but non-empty read is passed on as
// it is.
OPJ_SIZE_T ReadInput(void* buffer, OPJ_SIZE_T length, void* user) {
    const std::size_t n = static_cast<MemoryReader*>(user)->Read(buffer, length);
    return n == 0 && length > 0 ? OPJ_SIZE_T(-1) : n;
}
// Gives back the distance moved, or -1 when the length is negative or SeekTo refuses the target.
OPJ_OFF_T SkipInput(OPJ_OFF_T length, void* user) {
    auto* input = static_cast<MemoryReader*>(user);
    return length >= 0 && input->SeekTo(std::uint64_t(input->at) + std::uint64_t(length)) ? length
                                                                                          : -1;
}
OPJ_BOOL SeekInput(OPJ_OFF_T position, void* user) {
    return position >= 0 && static_cast<MemoryReader*>(user)->SeekTo(std::uint64_t(position));
}
// Swallows the library's messages; failures are noticed through return values instead.
void Quiet(const char*, void*) {}

// Owns the three OpenJPEG objects. They start as null so that the destructor also works when setup
// stops halfway.
struct Session {
    opj_stream_t* stream = nullptr;
    opj_codec_t* codec = nullptr;
    opj_image_t* image = nullptr;
    ~Session() {
        if (image)
            opj_image_destroy(image);
        if (codec)
            opj_destroy_codec(codec);
        if (stream)
            opj_stream_destroy(stream);
    }
};

// A component sample at an output pixel, brought to 8 bits.
std::uint8_t Sample(const opj_image_comp_t& comp, std::uint32_t x, std::uint32_t y,
                    std::uint32_t width, std::uint32_t height) {
    // Maps an output pixel to a component that may be subsampled: with comp.w 5 and width 10, x =
    // 7 reads column 3. The product is taken in 64 bits so that it can't wrap.
    const std::uint32_t cx = std::min(comp.w - 1, std::uint32_t(std::uint64_t(x) * comp.w / width));
    const std::uint32_t cy =
        std::min(comp.h - 1, std::uint32_t(std::uint64_t(y) * comp.h / height));
    std::int64_t v = comp.data[std::size_t(cy) * comp.w + cx];
    // Keeps the shifts below within range whatever precision the component declares.
    const unsigned prec = std::clamp<unsigned>(comp.prec, 1, 31);
    // Moves signed samples to start at zero: at 8 bits, -128..127 becomes 0..255.
    if (comp.sgnd)
        v += std::int64_t(1) << (prec - 1);
    const std::int64_t top = (std::int64_t(1) << prec) - 1;
    v = std::clamp<std::int64_t>(v, 0, top);
    // Deep samples lose their low bits, so 12-bit 4095 >> 4 is 255. Shallow ones are stretched, so
    // 4-bit 9 becomes 9 * 255 / 15 = 153.
    return std::uint8_t(prec >= 8 ? v >> (prec - 8) : v * 255 / top);
}

bool DecodeJpeg2000(const std::uint8_t* data, std::size_t size, OPJ_CODEC_FORMAT kind, int format,
                    Picture& out, std::string* error) {
    // Declared before the session so that it is destroyed after the stream that reads from it. For
    // the same reason the stream gets no function to free it.
    MemoryReader input{data, size};
    Session s;
    s.stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
    s.codec = opj_create_decompress(kind);
    if (!s.stream || !s.codec)
        return Fail(error, "out of memory", out);
    opj_stream_set_user_data(s.stream, &input, nullptr);
    opj_stream_set_user_data_length(s.stream, size);
    opj_stream_set_read_function(s.stream, ReadInput);
    opj_stream_set_skip_function(s.stream, SkipInput);
    opj_stream_set_seek_function(s.stream, SeekInput);
    opj_set_info_handler(s.codec, Quiet, nullptr);
    opj_set_warning_handler(s.codec, Quiet, nullptr);
    opj_set_error_handler(s.codec, Quiet, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    // Reading the header creates the image with its dimensions, which is what the size check needs
    // before opj_decode.
    if (!opj_setup_decoder(s.codec, &parameters) || !opj_read_header(s.stream, s.codec, &s.image) ||
        !s.image || s.image->numcomps == 0)
        return Fail(error, "JPEG 2000 header damaged", out);
    // Worked out in 64 bits, so an x1 below x0 gives a negative width instead of a huge wrapped
    // one.
    const std::int64_t width = std::int64_t(s.image->x1) - s.image->x0;
    const std::int64_t height = std::int64_t(s.image->y1) - s.image->y0;
    if (!SizeAllowed(width, height, MaxPixels()))
        return FailSize(error, width, height, out);
    if (!opj_decode(s.codec, s.stream, s.image) || !opj_end_decompress(s.codec, s.stream))
        return Fail(error, "JPEG 2000 data damaged", out);
    // Components after the fourth are ignored.
    const unsigned count = std::min(s.image->numcomps, 4u);
    const opj_image_comp_t* comps = s.image->comps;
    // Sample subtracts 1 from w and h and reads data, so an empty component must be stopped here.
    for (unsigned c = 0; c < count; ++c)
        if (!comps[c].data || comps[c].w == 0 || comps[c].h == 0)
            return Fail(error, "JPEG 2000 data damaged", out);
    // The picture takes the size of the first component (the full-resolution one).
    if (!Allocate(out, comps[0].w, comps[0].h))
        return FailSize(error, comps[0].w, comps[0].h, out);
    const bool colour = count >= 3;
    // Two components are taken as grey with alpha, four as colour with alpha.
    const bool alpha = count == 2 || count == 4;
    const bool ycc = colour && s.image->color_space == OPJ_CLRSPC_SYCC;
    const std::uint32_t w = comps[0].w, h = comps[0].h;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint8_t v[4] = {0, 0, 0, 255};
            for (unsigned c = 0; c < count; ++c)
                v[c] = Sample(comps[c], x, y, w, h);
            std::uint8_t* px = PixelAt(out, int(x), int(y));
            if (!colour) {
                Put(px, v[0], v[0], v[0], alpha ? v[1] : 255);
                continue;
            }
            if (ycc) {
                // The inputs are copied out first because v is overwritten below. Chroma is
                // centred on 128: Y = 100 with a stored Cr of 178 gives red 100 + 1.402 * 50 =
                // 170.
                const double Y = v[0], cb = v[1] - 128.0, cr = v[2] - 128.0;
                // The sums can leave the byte range: Y = 255 with cr = 127 gives 433, which is
                // held at 255.
                auto clamp = [](double c) {
                    return std::uint8_t(std::clamp(std::lround(c), 0L, 255L));
                };
                v[0] = clamp(Y + 1.402 * cr);
                v[1] = clamp(Y - 0.344136 * cb - 0.714136 * cr);
                v[2] = clamp(Y + 1.772 * cb);
            }
            // Put takes blue first, while the components come red first.
            Put(px, v[2], v[1], v[0], alpha ? v[3] : 255);
        }
    Describe(out, format, unsigned(count * std::min<unsigned>(comps[0].prec, 16)), colour ? 0 : 256,
             (colour ? unsigned(kColorRgb) : unsigned(kColorPalette)) |
                 (alpha ? unsigned(kColorAlpha) : 0u));
    return true;
}

} // namespace

// The JP2 file format, with boxes around the code stream.
bool DecodeJp2(const std::uint8_t* data, std::size_t size, Picture& out, std::string* error) {
    return DecodeJpeg2000(data, size, OPJ_CODEC_JP2, kFormatJp2, out, error);
}

// A bare code stream without the JP2 boxes.
bool DecodeJpc(const std::uint8_t* data, std::size_t size, Picture& out, std::string* error) {
    return DecodeJpeg2000(data, size, OPJ_CODEC_J2K, kFormatJpc, out, error);
}

} // namespace imgkit::detail
