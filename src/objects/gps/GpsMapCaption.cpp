// The map caption: the attribution text in the bottom right corner of a map, on white.

#include <algorithm>
#include <cmath>
#include <optional>

#include "base/resources/ResourceStore.h"
#include "objects/gps/GpsPathObject.h"
#include "platform/imagekit/ImageKit.h"
#include "platform/text/StringLayout.h"

namespace qc::gps {

namespace {

// The alpha byte is the top one, so on a little-endian machine the word lies in memory as blue,
// green, red, alpha, the order DrawLogo blends in.
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kCaptionGrey = 0xFF5E5E5Eu;

LOGFONTW CaptionFont(double points) {
    LOGFONTW font{};
    // A negative lfHeight asks for character height rather than cell height. Points become pixels
    // at 96 dpi: 12 points give 16 pixels, stored as -16.
    font.lfHeight = -LONG(std::lround(points * 96.0 / 72.0));
    font.lfWeight = 400;
    const std::u16string face = u"Microsoft Sans Serif";
    // The terminator is not copied but comes from the zeroed structure, so a face name must stay
    // shorter than the 32 characters of lfFaceName.
    std::copy(face.begin(), face.end(), font.lfFaceName);
    return font;
}

void FillRect(CBufferedImage& image, double left, double top, double width, double height,
              std::uint32_t bgra) {
    // Edges are widened to whole pixels, then cut to the image: left 10.4 and width 5.2 fill
    // columns 10 to 15.
    const int x0 = std::max(0, int(std::floor(left))), y0 = std::max(0, int(std::floor(top)));
    const int x1 = std::min(image.Width(), int(std::ceil(left + width)));
    const int y1 = std::min(image.Height(), int(std::ceil(top + height)));
    for (int y = y0; y < y1; ++y) {
        auto* row =
            reinterpret_cast<std::uint32_t*>(image.Pixels() + std::int64_t(y) * image.Stride());
        // A rectangle beside the image can have x1 below x0; the max turns that into an empty
        // range instead of a reversed one. Pixels are replaced, alpha included.
        std::fill(row + x0, row + std::max(x0, x1), bgra);
    }
}

// The map service's logo picture of the program's resources (decoded once), or null.
const imgkit::Picture* Logo() {
    // A failed load or decode is remembered too, so it is not tried again. The static keeps the
    // picture alive behind the pointer handed out.
    static const std::optional<imgkit::Picture> logo = []() -> std::optional<imgkit::Picture> {
        const auto bytes = qc::resources::ResourceStore::Program().Load("PNG", "TELEMETRY_GOOGLE");
        imgkit::Picture picture;
        if (!bytes || !imgkit::Decode(reinterpret_cast<const std::uint8_t*>(bytes->data()),
                                      bytes->size(), 0, picture))
            return std::nullopt;
        return picture;
    }();
    return logo ? &*logo : nullptr;
}

// Source-over of the logo at (left, top), each logo pixel as scale × scale pixels.
void DrawLogo(CBufferedImage& image, const imgkit::Picture& logo, double left, double top,
              double scale) {
    const int w = int(std::lround(logo.width * scale)), h = int(std::lround(logo.height * scale));
    for (int y = 0; y < h; ++y) {
        const int ty = int(std::floor(top)) + y;
        if (ty < 0 || ty >= image.Height())
            continue;
        // Nearest-pixel sampling: at scale 2, target rows 0 and 1 both read source row 0. The min
        // keeps the index inside the picture.
        const int sy = std::min(logo.height - 1, int(y / scale));
        for (int x = 0; x < w; ++x) {
            const int tx = int(std::floor(left)) + x;
            if (tx < 0 || tx >= image.Width())
                continue;
            const int sx = std::min(logo.width - 1, int(x / scale));
            const std::uint8_t* s = &logo.bgra[(std::size_t(sy) * logo.width + sx) * 4];
            std::uint8_t* d = image.Pixels() + std::int64_t(ty) * image.Stride() + tx * 4;
            // The logo's colours are weighted by their own alpha here, and adding 127 rounds the
            // division: logo 200 with alpha 128 over 100 gives 150.
            const int a = s[3];
            for (int c = 0; c < 3; ++c)
                d[c] = std::uint8_t((s[c] * a + d[c] * (255 - a) + 127) / 255);
            d[3] = std::uint8_t(a + (d[3] * (255 - a) + 127) / 255);
        }
    }
}

} // namespace

// Paints in a fixed order, background, logo, text, so that the text ends on top. Returns the
// caption's rectangle in image pixels, or four zeros when there is nothing to draw.
std::array<double, 4> DrawMapCopyright(const MapCopyrightLayout& layout,
                                       const MapCaption& caption) {
    CBufferedImage* image = layout.target;
    if (!image || !layout.enabled || !image->Pixels() || caption.text.empty())
        return {};
    const double scale = layout.scale > 0 ? layout.scale : 1.0;
    const double limit = std::ceil(18 * scale);
    const int strip = caption.stripHeight;
    if (strip > 0)
        FillRect(*image, 0, std::max(image->Height() - strip, 0), image->Width(), strip, kWhite);
    // The font shrinks until the caption fits.
    double size = 12 * scale;
    ::text::StringLayout measured;
    // At scale 1 the sizes run 12, 11.5 and so on down to 2.5, where the loop ends even if the
    // text still does not fit. The size reached is used again for the final drawing.
    for (;;) {
        const bool laid = measured.Layout(CaptionFont(size), caption.text, {0, 0, 0, 0}, {});
        const ::text::StringBox b = measured.Bounds();
        if (!laid || size - 0.5 <= 2 * scale || (b.height <= limit && b.width <= layout.areaWidth))
            break;
        size -= 0.5;
    }
    const ::text::StringBox b = measured.Bounds();
    double width = std::ceil(b.width);
    double height = strip > 0 ? strip : std::ceil(b.height);
    // Right-aligned in the area: with area width 640, text width 200 and zero offsets, left is
    // 440.
    double left = std::floor(b.x) + (layout.areaWidth - width) + layout.areaLeft;
    double top = std::floor(b.y) + (layout.areaHeight - height) + layout.areaTop;
    auto clamp = [&] {
        left = std::max<double>(left, layout.areaLeft);
        top = std::max<double>(top, layout.areaTop);
        width = std::min<double>(width, layout.areaWidth);
        height = std::min<double>(height, layout.areaHeight);
    };
    if (strip > 0) {
        clamp();
    } else {
        // The box grows by half its height to the left and upwards, leaving its right and bottom
        // edges in place: height 16 gives m = 4, so left 440 becomes 432 and width 200 becomes
        // 208. Centring the text later spreads this as padding on both sides.
        const double m = std::max(0.0, height / 4);
        left -= 2 * m;
        top -= 2 * m;
        width += 2 * m;
        height += 2 * m;
        clamp();
        FillRect(*image, left, top, width, height, kWhite);
    }
    if (layout.logo) {
        if (const imgkit::Picture* logo = Logo()) {
            const double logoLeft = 10 * scale + layout.areaLeft;
            // The logo stands 5 of its own pixels above the area's bottom edge, scaled like the
            // logo, and is not pushed above the image's top.
            double logoTop =
                std::max(0.0, layout.areaHeight - (logo->height + 5) * scale + layout.areaTop);
            // A caption reaching under the logo puts the logo above it.
            if (left < logoLeft + logo->width * scale)
                logoTop = std::max(0.0, top - (logo->height + 5) * scale);
            DrawLogo(*image, *logo, logoLeft, logoTop, scale);
        }
    }
    ::text::StringFormat centred;
    centred.alignment = ::text::kStringCenter;
    centred.lineAlignment = ::text::kStringCenter;
    ::text::StringLayout text;
    if (text.Layout(CaptionFont(size), caption.text, {left, top, width, height}, centred)) {
        const ::text::BgraTarget target{image->Pixels(), image->Width(), image->Height(),
                                        image->Stride()};
        ::text::DrawStringAgg(target, text, kCaptionGrey, true,
                              ::text::StringCompositing::SourceOver);
    }
    return {left, top, width, height};
}

} // namespace qc::gps
