// qccompose: composes a layer onto a target through CompositeLayer (any position) or BlendInPlace
// (whole offsets) and writes the result as PNG or raw BGRA, or dumps its bytes.
//
//   qccompose --target WxH|FILE --layer WxH|FILE [--x X] [--y Y] [--code C] [--opacity O]
//             [--mask-mode M] [--alfa] [--invert] [--target-opaque] [--layer-opaque]
//             [--path scalar|sse2|ssse3|avx2|host] [--inplace] [--seed N]
//             [--dump] [--reference] [--out FILE.png|FILE.raw]
//
// --reference draws through the compositor's reference model instead (the mask mode for 101, the
// separable modes 12-15, 17, 18 and 25-31 by their own rows, source over for code 3, the default
// blend 100 and the codes without operators of their own), for comparing its bytes with those of
// the compositor; the other codes have no whole-layer model and are refused.
// A path the processor lacks is refused rather than run into an illegal instruction.
// A size instead of a file makes a pattern image from the seed (the same bytes on every run).
// FILE is a PNG, or raw BGRA bytes written as NAME.WxH.raw.

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "ToolArgs.h"
#include "ToolFiles.h"
#include "pixel/blend/InPlaceBlend.h"
#include "pixel/compositor/Compositor.h"
#include "pixel/compositor/ref/LayerReference.h"
#include "pixel/compositor/ref/SeparableReference.h"
#include "pixel/core/CpuFeatures.h"
#include "pixel/core/PixelEngineContext.h"
#include "pixel/image/PngDecode.h"
#include "platform/win/BoundedFile.h"

namespace {

using namespace qc::pixel;

// Largest side of an image read or made here.
constexpr long kMaxSide = 16384;

// Pixels are four bytes each in B, G, R, A order, with rows packed top to bottom and no padding.
// Every view built on a Picture in ToolMain therefore uses width * 4 as its row stride, and bgra
// must hold exactly width * height * 4 bytes.
struct Picture {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> bgra;
};

// The limits are typed out in this text, so a change to kMaxSide, to KnownCode or to the range
// checks in ToolMain has to be repeated here.
const char kUsage[] =
    "usage: qccompose --target WxH|FILE --layer WxH|FILE [--x X] [--y Y] [--code C]\n"
    "                 [--opacity O] [--mask-mode M] [--alfa] [--invert]\n"
    "                 [--target-opaque] [--layer-opaque]\n"
    "                 [--path scalar|sse2|ssse3|avx2|host] [--inplace] [--seed N]\n"
    "                 [--dump] [--reference] [--out FILE.png|FILE.raw]\n"
    "  WxH            a pattern image of that size in pixels (1 to 16384 a side) from the seed\n"
    "  FILE           a PNG, or raw BGRA bytes named NAME.WxH.raw\n"
    "  --x, --y       the layer's position on the target in pixels (fractions allowed)\n"
    "  --code C       the blend code: 0-32 the blend modes, 100 the default blend, 101 the\n"
    "                 mask (default 3, source over)\n"
    "  --opacity O    0 (transparent) to 255 (opaque); default 255\n"
    "  --mask-mode M  the mask's sub-mode for code 101, 0 to 4\n"
    "  --dump         prints each target row as B,G,R,A bytes\n"
    "Exit status: 0 done, 1 an image could not be read or written, 2 bad arguments.\n";

// ToolMain returns the result directly, so it doubles as the exit status for bad arguments.
int Refuse(const std::string& message) {
    return qctools::Refuse("qccompose", message);
}

// The codes the compositor knows: the blend modes, the default blend and the mask.
bool KnownCode(long code) {
    return (code >= 0 && code <= 32) || code == 100 || code == 101;
}

// Accepts text that is entirely WIDTHxHEIGHT, with both sides from 1 to kMaxSide. MakePicture uses
// a false result to tell a file name from a size, so no message is printed here, and w and h are
// written only on success.
bool ParseSize(const std::string& text, int32_t& w, int32_t& h) {
    const size_t x = text.find('x');
    // There must be text on both sides of the first 'x': "x480" and "640x" fail here. Without the
    // right-hand test an empty height would reach strtol.
    if (x == std::string::npos || x == 0 || x + 1 >= text.size())
        return false;
    char* end = nullptr;
    const long lw = std::strtol(text.c_str(), &end, 10);
    // The width has to stop right at the 'x'. For "640x480" x is 3 and strtol stops there; for
    // "pic2x.png" it reads no digits, stops at 0, and the text is treated as a file name.
    if (end != text.c_str() + x)
        return false;
    const long lh = std::strtol(text.c_str() + x + 1, &end, 10);
    // The height must run to the end of the text, so "640x480.png" is not a size. The range is
    // checked while the values are still long, before they are narrowed to int32_t.
    if (*end != '\0' || lw < 1 || lh < 1 || lw > kMaxSide || lh > kMaxSide)
        return false;
    w = int32_t(lw);
    h = int32_t(lh);
    return true;
}

// The length test comes first because s.size() - tail.size() is unsigned and would wrap for a
// string shorter than the tail. The comparison is case-sensitive, so ".RAW" does not match ".raw".
bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Reads the whole file under a byte cap, decodes it from memory and moves the pixels into out. On
// failure the reason goes to stderr and out is left untouched; MakePicture's caller then adds
// which of the two images was meant.
bool LoadPng(const std::string& path, Picture& out) {
    std::string bytes;
    const qc::fsutil::FileCap cap{kMaxEncodedImageBytes, "PNG file"};
    if (qc::fsutil::FileResult read = qc::fsutil::ReadRegularFile(path, cap, bytes); !read) {
        std::fprintf(stderr, "qccompose: %s\n", read.message.c_str());
        return false;
    }
    DecodedPicture picture;
    std::string error;
    // The sides are compared only once decoding has succeeded, since || stops at the first true
    // test. The message relies on this: an empty error is taken to mean that the decode worked and
    // the picture was too large.
    if (!DecodePngBgra(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), picture,
                       &error) ||
        picture.width > kMaxSide || picture.height > kMaxSide) {
        std::fprintf(stderr, "qccompose: %s: %s\n", path.c_str(),
                     error.empty() ? "wider or taller than 16384 pixels" : error.c_str());
        return false;
    }
    out.width = picture.width;
    out.height = picture.height;
    out.bgra = std::move(picture.bgra);
    return true;
}

// Goes through libpng's simplified API: the image is described in a png_image, encoded into a
// vector and handed to WriteToolOutput. A failed encode is reported here and nothing is written.
bool SavePng(const std::string& path, const Picture& pic) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    // libpng checks the version field before it does any work, and the struct must be zeroed
    // beforehand so that its opaque pointer starts out null.
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(pic.width);
    image.height = png_uint_32(pic.height);
    image.format = PNG_FORMAT_BGRA;
    // Encoded in memory and saved like every other output: libpng's own file writer opened any
    // path it was given and removed it after a failed write (a device, a link to one).
    png_alloc_size_t size = 0;
    std::vector<std::uint8_t> png;
    // This macro runs the writer with no output buffer, which yields the byte count in size. The
    // zero row stride means tightly packed rows, matching Picture. If it fails, png stays empty
    // and the next test reports image.message.
    if (png_image_write_get_memory_size(image, size, 0, pic.bgra.data(), 0, nullptr))
        png.resize(size);
    if (png.empty() ||
        !png_image_write_to_memory(&image, png.data(), &size, 0, pic.bgra.data(), 0, nullptr)) {
        std::fprintf(stderr, "qccompose: %s: the PNG could not be encoded: %s\n", path.c_str(),
                     image.message);
        return false;
    }
    // The write call sets size to the bytes it really produced, so the buffer is cut to that
    // length and no unused tail ends up in the file.
    png.resize(size);
    return qctools::WriteToolOutput("qccompose", path, png);
}

// NAME.WxH.raw: the size comes from the name.
bool RawSize(const std::string& path, int32_t& w, int32_t& h) {
    // The last four characters are dropped unseen, so the path must already be known to end in
    // ".raw"; MakePicture checks that before LoadRaw is called. "shots/a.64x32.raw" gives the stem
    // "shots/a.64x32", and the text after its last dot, "64x32", gives the size.
    const std::string stem = path.substr(0, path.size() - 4);
    const size_t dot = stem.rfind('.');
    return dot != std::string::npos && ParseSize(stem.substr(dot + 1), w, h);
}

// A name without a size or a file of the wrong length returns false without a message of its own,
// leaving ToolMain to say which image could not be read. On such a failure out may already hold a
// size with no pixels behind it, so it must not be used.
bool LoadRaw(const std::string& path, Picture& out) {
    if (!RawSize(path, out.width, out.height))
        return false;
    // The file must hold exactly the bytes its name promises before they are allocated.
    const size_t bytes = size_t(out.width) * size_t(out.height) * 4;
    std::string data;
    if (qc::fsutil::FileResult read =
            qc::fsutil::ReadRegularFile(path, {bytes, "raw picture"}, data);
        !read) {
        std::fprintf(stderr, "qccompose: %s\n", read.message.c_str());
        return false;
    }
    // The cap given to the reader is an upper limit, so a file that is too short is caught here.
    if (data.size() != bytes)
        return false;
    out.bgra.assign(data.begin(), data.end());
    return true;
}

// Writes the pixel bytes alone, with no header. The size is lost unless the output name carries
// it, so a result meant to be read back here needs a name of the form NAME.WxH.raw.
bool SaveRaw(const std::string& path, const Picture& pic) {
    return qctools::WriteToolOutput("qccompose", path, pic.bgra);
}

// A size makes a pattern; a file name loads it.
bool MakePicture(const std::string& what, uint32_t seed, bool opaque, Picture& out) {
    // The size test comes first, so a file whose name is itself of the form "64x32" cannot be
    // loaded under that bare name; "./64x32" would reach the loaders.
    if (ParseSize(what, out.width, out.height)) {
        out.bgra.resize(size_t(out.width) * size_t(out.height) * 4);
        // The standard fixes the output sequence of mt19937, so a seed gives the same bytes on
        // every platform. One 32-bit draw is spent on each byte and its low 8 bits are kept;
        // taking several bytes from a draw would change every pattern.
        std::mt19937 rng(seed);
        for (auto& b : out.bgra)
            b = uint8_t(rng());
    } else if (EndsWith(what, ".raw")) {
        if (!LoadRaw(what, out))
            return false;
    } else if (!LoadPng(what, out)) {
        return false;
    }
    // Alpha is the fourth byte of each pixel, hence the start at 3 and the step of 4. This applies
    // to loaded files as well as patterns, so the pixels agree with the opaque flag that ToolMain
    // passes on to the compositor.
    if (opaque)
        for (size_t i = 3; i < out.bgra.size(); i += 4)
            out.bgra[i] = 255;
    return true;
}

// Codes drawn by source over's operators: 3, the default blend and every code outside 0..32 but
// the mask code.
bool DrawnAsSourceOver(long code) {
    // Codes 3 and 100 give true, 101 and the other blend modes false. ToolMain uses this to decide
    // which codes --reference can draw.
    return code == 3 || code == 100 || ((code < 0 || code > 32) && code != 101);
}

// Turns a path name into the CPU feature bits it may use. The sets are cumulative, each including
// those of the weaker paths, which lets ToolMain compare them with the processor's own bits. An
// unknown name returns false and leaves features unchanged.
bool PathFeatures(const std::string& name, uint32_t& features) {
    if (name == "scalar")
        features = 0;
    else if (name == "sse2")
        features = CPU_SSE | CPU_SSE2;
    else if (name == "ssse3")
        features = CPU_SSE | CPU_SSE2 | CPU_SSSE3;
    else if (name == "avx2")
        features = CPU_SSE | CPU_SSE2 | CPU_SSSE3 | CPU_AVX | CPU_AVX2;
    else if (name == "host")
        features = uint32_t(GetPixelEngineContext()->features);
    else
        return false;
    return true;
}

void Dump(const Picture& pic) {
    for (int32_t y = 0; y < pic.height; ++y) {
        std::printf("row %d:", y);
        for (int32_t x = 0; x < pic.width; ++x) {
            // The pixel index is row * width + column, times 4 for the byte offset. In a picture 4
            // wide, row 1 column 2 is pixel 6 and starts at byte 24.
            const uint8_t* p = &pic.bgra[(size_t(y) * size_t(pic.width) + size_t(x)) * 4];
            std::printf(" %u,%u,%u,%u", p[0], p[1], p[2], p[3]);
        }
        std::printf("\n");
    }
}

} // namespace

// Everything that can be refused from the arguments alone is checked before an image is loaded;
// then one of three routes draws the layer into target's own buffer, which is dumped and saved at
// the end.
static int ToolMain(int argc, char** argv) {
    if (argc >= 2 && qctools::IsHelp(argv[1]))
        return qctools::PrintHelp(kUsage);
    std::string targetArg, layerArg, outPath, pathName = "host";
    double x = 0, y = 0;
    long code = 3, opacity = 255, maskMode = 0, seed = 1;
    bool alfa = false, invert = false, targetOpaque = false, layerOpaque = false, inplace = false,
         dump = false, reference = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the following argument as the value and advances i, so the loop does not meet it
        // again as an option. It does not look at the text, so a value such as "-3" is accepted.
        auto next = [&](std::string& v) {
            if (i + 1 >= argc)
                return false;
            v = argv[++i];
            return true;
        };
        auto nextDouble = [&](double& v) {
            std::string s;
            if (!next(s))
                return false;
            char* end = nullptr;
            v = std::strtod(s.c_str(), &end);
            // The whole text must be a number. strtod also reads "inf" and "nan", which isfinite
            // turns away so that no such position reaches the compositors.
            return !s.empty() && *end == '\0' && std::isfinite(v);
        };
        auto nextLong = [&](long& v) {
            std::string s;
            if (!next(s))
                return false;
            char* end = nullptr;
            // Base 0 lets the prefix choose the base: "0x10" is 16 and "010" is 8.
            v = std::strtol(s.c_str(), &end, 0);
            // Codes, sub-modes and opacities are 32-bit: a larger value is refused, not cut.
            return !s.empty() && *end == '\0' && v >= INT32_MIN && v <= INT32_MAX;
        };
        bool ok = true;
        if (a == "--target")
            ok = next(targetArg);
        else if (a == "--layer")
            ok = next(layerArg);
        else if (a == "--x")
            ok = nextDouble(x);
        else if (a == "--y")
            ok = nextDouble(y);
        else if (a == "--code")
            ok = nextLong(code);
        else if (a == "--opacity")
            ok = nextLong(opacity);
        else if (a == "--mask-mode")
            ok = nextLong(maskMode);
        else if (a == "--seed")
            ok = nextLong(seed);
        else if (a == "--path")
            ok = next(pathName);
        else if (a == "--out")
            ok = next(outPath);
        else if (a == "--alfa")
            alfa = true;
        else if (a == "--invert")
            invert = true;
        else if (a == "--target-opaque")
            targetOpaque = true;
        else if (a == "--layer-opaque")
            layerOpaque = true;
        else if (a == "--inplace")
            inplace = true;
        else if (a == "--dump")
            dump = true;
        else if (a == "--reference")
            reference = true;
        else
            return Refuse("unexpected \"" + a + "\"");
        if (!ok)
            return Refuse("a bad or missing value after " + a);
    }
    uint32_t features = 0;
    if (targetArg.empty() || layerArg.empty())
        return Refuse("give --target and --layer");
    // An output that cannot be written is reported before any drawing, with exit status 1 because
    // this is a file problem and not a bad argument.
    if (std::string error; !outPath.empty() && !qctools::CanWriteOutputFile(outPath, error)) {
        std::fprintf(stderr, "qccompose: %s\n", error.c_str());
        return 1;
    }
    if (!PathFeatures(pathName, features))
        return Refuse("--path is scalar, sse2, ssse3, avx2 or host, not \"" + pathName + "\"");
    if (!KnownCode(code))
        return Refuse("--code " + std::to_string(code) + " is no blend code (0-32, 100, 101)");
    if (opacity < 0 || opacity > 255)
        return Refuse("--opacity is 0 to 255, not " + std::to_string(opacity));
    if (maskMode < 0 || maskMode > 4)
        return Refuse("--mask-mode is 0 to 4, not " + std::to_string(maskMode));
    const uint32_t host = uint32_t(GetPixelEngineContext()->features);
    // Any bit requested but absent on this processor survives the mask. With --path avx2 on a
    // processor that stops at SSSE3, CPU_AVX and CPU_AVX2 remain and the run is refused. For
    // "host" both values are the same, so nothing remains.
    if ((features & ~host) != 0) {
        std::fprintf(stderr, "qccompose: this processor has no %s path\n", pathName.c_str());
        return 2;
    }
    // Refused before the images are loaded. This test also lets the drawing below treat every code
    // that is neither 101 nor modelled by sep1 as source over.
    if (reference && code != 101 && !DrawnAsSourceOver(code) && !ref::sep1::Models(int(code))) {
        std::fprintf(stderr, "qccompose: no reference model draws code %ld\n", code);
        return 2;
    }
    Picture target, layer;
    if (!MakePicture(targetArg, uint32_t(seed), targetOpaque, target)) {
        std::fprintf(stderr, "qccompose: cannot read the target %s\n", targetArg.c_str());
        return 1;
    }
    // The layer's seed is one higher than the target's, so two patterns of the same size do not
    // come out identical. With the default seed of 1 the target uses 1 and the layer 2.
    if (!MakePicture(layerArg, uint32_t(seed) + 1, layerOpaque, layer)) {
        std::fprintf(stderr, "qccompose: cannot read the layer %s\n", layerArg.c_str());
        return 1;
    }
    if (reference) {
        if (inplace) {
            std::fprintf(stderr, "qccompose: --reference goes with the layer compositor\n");
            return 2;
        }
        // Every named path except scalar includes CPU_SSE2, so this is false for --path scalar,
        // whose feature set is 0.
        const bool simd = features & (CPU_SSE2 | CPU_SSSE3);
        const uint32_t op = uint32_t(opacity);
        // The view points at target's own bytes, so the reference draws straight into the picture
        // that is dumped and saved below.
        const ref::Image refTarget{target.bgra.data(), target.width, target.height,
                                   target.width * 4};
        const ref::Image refLayer{layer.bgra.data(), layer.width, layer.height, layer.width * 4};
        if (code == 101) {
            if (maskMode >= 0 && maskMode <= 4)
                ref::CompositeMask(refTarget, refLayer, x, y, op, int(maskMode), alfa, invert,
                                   !simd);
        } else {
            // The wide model is chosen only for the default blend with AVX2. Thus --path avx2
            // gives Wide for code 100 but Simd for code 3, and --path scalar gives Scalar for
            // both.
            const ref::Path path = !simd                                    ? ref::Path::Scalar
                                   : ((features & CPU_AVX2) && code == 100) ? ref::Path::Wide
                                                                            : ref::Path::Simd;
            if (ref::sep1::Models(int(code)))
                ref::sep1::Composite(int(code), refTarget, targetOpaque, refLayer, layerOpaque, x,
                                     y, op, path);
            else
                ref::CompositeSourceOver(refTarget, targetOpaque, refLayer, layerOpaque, x, y, op,
                                         path);
        }
    } else if (inplace) {
        // The offsets are cast to int32_t below. The 1e9 limit keeps them well inside its range,
        // as converting a double that does not fit is undefined. An offset of -3 passes; 2.5 has
        // the floor 2 and is refused.
        if (x != std::floor(x) || y != std::floor(y) || std::fabs(x) > 1e9 || std::fabs(y) > 1e9) {
            std::fprintf(stderr, "qccompose: the in-place blend takes whole offsets only\n");
            return 2;
        }
        // BlendInPlace has no parameter for the features, so the chosen path is set through this
        // scoped object. It must stay alive during the call; as an unnamed temporary it would be
        // gone before the blend starts.
        const ScopedCpuFeatureOverride path(features);
        BlendInPlace(targetOpaque, layerOpaque, int32_t(code), int32_t(maskMode), alfa, invert,
                     int32_t(opacity),
                     ImageView{target.bgra.data(), target.width, target.height, target.width * 4},
                     ImageView{layer.bgra.data(), layer.width, layer.height, layer.width * 4},
                     int32_t(x), int32_t(y));
    } else {
        // Here the position stays a double, fractions included, and the features travel with the
        // other settings, so no override is needed.
        CompositeLayer({target.bgra.data(), target.width, target.height, target.width * 4},
                       {layer.bgra.data(), layer.width, layer.height, layer.width * 4},
                       {x, y, targetOpaque, layerOpaque, int32_t(code), int32_t(maskMode), alfa,
                        invert, int32_t(opacity), features});
    }
    // The dump comes before the save, so the rows are printed even when the output file then fails
    // to be written.
    if (dump)
        Dump(target);
    if (!outPath.empty()) {
        // Any name that does not end in ".raw" is written as PNG, whatever its extension.
        const bool saved =
            EndsWith(outPath, ".raw") ? SaveRaw(outPath, target) : SavePng(outPath, target);
        if (!saved)
            return 1;
    }
    return 0;
}

int main(int argc, char** argv) {
    return qctools::RunGuarded("qccompose", ToolMain, argc, argv);
}
