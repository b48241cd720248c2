/*
 * Draws an SVG file into a PNG file and prints the size of the picture it made. The arguments are
 * checked first, then whether the output can be written, and only after that is the drawing read,
 * rasterised and encoded, so a mistake in the call costs no drawing work. Exit code 2 stands for a
 * badly formed call and 1 for a failure with a file or the drawing, both with a message on the
 * error stream.
 */
#include "SvgCommands.h"

#include <fstream>
#include <ostream>

#include "ToolArgs.h"
#include "ToolFiles.h"
#include "formats/svg/SvgData.h"
#include "formats/svg/SvgDocument.h"
#include "formats/svg/SvgLimits.h"
#include "platform/imagekit/ImageKit.h"
#include "platform/win/BoundedFile.h"

namespace qc::svg {

int RunSvgRenderCommand(const std::vector<std::string>& args, std::ostream& out,
                        std::ostream& err) {
    if (args.size() != 3) {
        err << "qcutil: svg-render: give IN.svg WxH OUT.png\n";
        return 2;
    }
    const std::string& size = args[1];
    const std::size_t cross = size.find('x');
    // With no "x" in the text both sides stay empty and the call is refused. "300x-1" splits into
    // 300 and -1. The lower bound of -1 also lets 0 through the parser, so 0 needs its own test
    // below.
    const auto w = cross == std::string::npos
                       ? std::nullopt
                       : qctools::ParseInteger(size.substr(0, cross), -1, kMaxSvgRasterSide);
    const auto h = cross == std::string::npos
                       ? std::nullopt
                       : qctools::ParseInteger(size.substr(cross + 1), -1, kMaxSvgRasterSide);
    if (!w || !h || *w == 0 || *h == 0) {
        err << "qcutil: svg-render: the size is WxH with each side 1 to " << kMaxSvgRasterSide
            << " or -1, not \"" << size << "\"\n";
        return 2;
    }
    if (std::string error; !qctools::CanWriteOutputFile(args[2], error)) {
        err << "qcutil: " << error << "\n";
        return 1;
    }
    std::string text;
    const fsutil::FileResult loaded =
        fsutil::ReadRegularFile(args[0], {kMaxSvgTextBytes, "SVG file"}, text);
    if (!loaded) {
        err << "qcutil: " << loaded.message << "\n";
        return 1;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    if (!IsSvgData(bytes, text.size())) {
        err << "qcutil: " << args[0] << ": not SVG text\n";
        return 1;
    }
    SvgPixels picture;
    const int result =
        RenderSvgPixels(bytes, text.size(), std::int32_t(*w), std::int32_t(*h), picture);
    if (result == kSvgDrawBadSize) {
        err << "qcutil: " << args[0] << ": the drawing is larger than the " << kMaxSvgRasterPixels
            << " pixels one drawing may have\n";
        return 1;
    }
    if (result == kSvgDrawOverBudget) {
        err << "qcutil: " << args[0] << ": the drawing needs more than " << kMaxSvgDrawWork
            << " pixel operations\n";
        return 1;
    }
    if (result != kSvgDrawDone) {
        err << "qcutil: " << args[0] << ": could not be drawn (" << result << ")\n";
        return 1;
    }
    std::vector<std::uint8_t> png;
    // The last number before the output buffer is the row distance in bytes: at four bytes a
    // pixel, a picture 300 wide has rows 1200 bytes apart.
    if (!imgkit::EncodePng(picture.bgra.data(), picture.width, picture.height,
                           std::ptrdiff_t(picture.width) * 4, png)) {
        err << "qcutil: the picture could not be encoded\n";
        return 1;
    }
    if (std::string error; !qctools::WriteOutputFile(args[2], png, error)) {
        err << "qcutil: " << error << "\n";
        return 1;
    }
    // Printed from the picture and not from the argument, because a side given as -1 gets its
    // length only when drawn.
    out << picture.width << "x" << picture.height << "\n";
    return 0;
}

} // namespace qc::svg
