// Drawing an image object: fitting, backgrounds, the redraw rules, SVG rasterisation at the size
// needed, cut borders, source effects and bad pictures.
#include <gtest/gtest.h>

#include "ImageTestSupport.h"
#include "base/streams/MemoryStream.h"
#include "model/objectbase/BaseEffect.h"

namespace {

using namespace qc::imagetest;

constexpr std::int32_t kPx = 4096;

FixedRect Px(int l, int t, int r, int b) {
    return {l * kPx, t * kPx, r * kPx, b * kPx};
}

// B, G, R, A of a pixel.
std::array<std::uint8_t, 4> At(const CBufferedImage& image, int x, int y) {
    const std::uint8_t* p = image.Pixels() + std::ptrdiff_t(y) * image.Stride() + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

struct Placed {
    int x, y, w, h;
    bool operator==(const Placed&) const = default;
};
Placed PlacementOf(const CImageObject& object) {
    const PreparedPicture& p = object.GetPreparedPicture();
    return {p.X / kPx, p.Y / kPx, p.Width / kPx, p.Height / kPx};
}

const char kSquareSvg[] =
    "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100' viewBox='0 0 100 100'>"
    "<rect x='10' y='10' width='80' height='80' fill='#00ff00'/>"
    "<circle cx='50' cy='50' r='25' fill='#000000'/></svg>";

// A source effect that counts its calls and paints the source's first row white.
class CCountingSourceEffect : public CBaseEffect {
public:
    int Prepared = 0, Projections = 0;
    CCountingSourceEffect() {
        AddKindFlags(kObjEffect | kObjSourceEffect);
        SetApplyEffectToSource(1);
    }
    void PrepareSourceImage(CBufferedImage* source, CBufferedImage* destination) override {
        ++Prepared;
        if (source != destination) {
            source->CreateSameSizeImage(*destination, false);
            source->CopyTo(*destination);
        }
        for (int x = 0; x < destination->Width(); ++x)
            std::memset(destination->Pixels() + x * 4, 255, 4);
    }
    void GetSourceProjection(int*, int*) override { ++Projections; }
};

TEST(ImageObjectRender, FitTable) {
    CImageHost host;
    struct Case {
        int w, h;
        bool stretch;
        Placed placed;
    } cases[] = {
        {1000, 500, false, {0, 100, 400, 200}},
        {500, 1000, false, {100, 0, 200, 400}},
        {1000, 500, true, {0, 0, 400, 400}},
        {401, 400, false, {0, 0, 400, 399}}, // whole pixels, height 399.0025 cut down
    };
    for (const Case& c : cases) {
        CImageObject* object = host.AddImage(
            WriteHalves("fit" + std::to_string(c.w) + "x" + std::to_string(c.h) + ".png", c.w, c.h),
            {0, 0, 400, 400});
        object->GetSettings().StretchImage = c.stretch;
        object->PreparePreOwnBufferedImage(Px(0, 0, 400, 400));
        EXPECT_EQ(PlacementOf(*object), c.placed) << c.w << "x" << c.h;
        // No background: the canvas is exactly the picture.
        EXPECT_EQ(object->GetBufferedImage().Width(), c.placed.w);
        EXPECT_EQ(object->GetBufferedImage().Height(), c.placed.h);
    }
}

TEST(ImageObjectRender, StretchedPicturesAndTheSolidBackground) {
    CImageHost host;
    // Opaque picture, stretched over a solid fill: no background is drawn.
    CImageObject* opaque = host.AddImage(WriteHalves("opaque.png", 100, 50), {0, 0, 200, 200});
    opaque->GetSettings().StretchImage = 1;
    opaque->GetSettings().FillBackground = 1;
    opaque->GetSettings().BackgroundColor = 0x00FF00; // green
    opaque->PreparePreOwnBufferedImage(Px(0, 0, 200, 200));
    const CBufferedImage& a = opaque->GetBufferedImage();
    ASSERT_EQ(a.Width(), 200);
    EXPECT_EQ(At(a, 10, 10), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
    EXPECT_EQ(At(a, 190, 190), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_TRUE(a.IsOpaque());

    // A picture with transparent parts shows the colour through them, and the canvas is opaque.
    const std::string holes = WritePng("holes.png", 100, 50, MakePixels(100, 50, [](int x, int) {
                                           return x < 50 ? 0x00000000u : 0xFF0000FFu;
                                       }));
    CImageObject* see = host.AddImage(holes, {0, 0, 200, 200});
    ASSERT_TRUE(see->PictureHasTransparency());
    see->GetSettings().StretchImage = 1;
    see->GetSettings().FillBackground = 1;
    see->GetSettings().BackgroundColor = 0x00FF00;
    see->PreparePreOwnBufferedImage(Px(0, 0, 200, 200));
    const CBufferedImage& b = see->GetBufferedImage();
    EXPECT_EQ(At(b, 10, 100), (std::array<std::uint8_t, 4>{0, 255, 0, 255}));
    EXPECT_EQ(At(b, 190, 100), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_TRUE(b.IsOpaque());

    // Fitted with a solid fill: the bars take the colour, the placement is the whole target.
    CImageObject* fitted = host.AddImage(WriteHalves("wide.png", 200, 100), {0, 0, 200, 200});
    fitted->GetSettings().FillBackground = 1;
    fitted->GetSettings().BackgroundColor = 0x0000FF; // red
    fitted->PreparePreOwnBufferedImage(Px(0, 0, 200, 200));
    EXPECT_EQ(PlacementOf(*fitted), (Placed{0, 0, 200, 200}));
    const CBufferedImage& c = fitted->GetBufferedImage();
    EXPECT_EQ(At(c, 100, 10), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
    EXPECT_EQ(At(c, 150, 100), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
}

TEST(ImageObjectRender, BlurredBarsTakeTheDescriptorRoadOfTheMediaObjects) {
    CImageHost host;
    const std::string path = WritePng("noise.png", 64, 32, MakePixels(64, 32, [](int x, int y) {
                                          return 0xFF000000u | std::uint32_t(x * 4) << 16 |
                                                 std::uint32_t(y * 8) << 8 | std::uint32_t(x ^ y);
                                      }));
    CImageObject* object = host.AddImage(path, {0, 0, 128, 128});
    auto& s = object->GetSettings();
    s.FillBackground = 5;
    s.BackgroundColor = 0x204060;
    s.Blur.Level = 6;
    s.Blur.Opacity = 200;
    object->PreparePreOwnBufferedImage(Px(0, 0, 128, 128));
    const CBufferedImage& drawn = object->GetBufferedImage();
    ASSERT_EQ(drawn.Width(), 128);
    ASSERT_EQ(drawn.Height(), 128);
    EXPECT_EQ(PlacementOf(*object), (Placed{0, 0, 128, 128}));

    // The same block through the shared descriptor, drawn as the video object draws its bars.
    CResourceImage* picture = object->GetPicture();
    ASSERT_TRUE(picture->EnsureImage());
    CBufferedImage expected;
    ASSERT_TRUE(expected.Create(128, 128, 32, true));
    qc::pixel::BlurBackgroundParams params;
    params.source = &picture->GetImage();
    params.pictureX = 0, params.pictureY = 32, params.pictureWidth = 128;
    params.pictureHeight = 64, params.canvasWidth = 128, params.canvasHeight = 128;
    FillBlurBackgroundDescriptor(params, s.Blur, 1.0, s.BackgroundColor);
    CBufferedImage::DrawBlurredBackground(expected, params, false, nullptr);
    for (int y : {0, 10, 31, 96, 127})
        for (int x : {0, 64, 127})
            EXPECT_EQ(At(drawn, x, y), At(expected, x, y)) << x << "," << y;
    // The bars of an opaque picture are opaque, as the canvas says.
    EXPECT_TRUE(drawn.IsOpaque());
    EXPECT_EQ(At(drawn, 0, 0)[3], 255);
    EXPECT_EQ(At(drawn, 127, 127)[3], 255);
}

TEST(ImageObjectRender, RedrawOnlyWhenTheSizeChanges) {
    CImageHost host;
    CImageObject* object = host.AddImage(WriteHalves("pic.png", 200, 100), {0, 0, 200, 100});
    object->PreparePreOwnBufferedImage(Px(0, 0, 200, 100));
    EXPECT_EQ(object->GetRedrawCount(), 1);
    EXPECT_EQ(object->GetPreparedPicture().Flags & 4, 4u);
    // A raster picture without borders is drawn from the resource's own decoded image.
    EXPECT_EQ(object->GetReadImageRef(), &object->GetPicture()->GetImage());
    EXPECT_EQ(object->GetReadImage().Pixels(), nullptr);

    object->PreparePreOwnBufferedImage(Px(0, 0, 200, 100));
    EXPECT_EQ(object->GetRedrawCount(), 1);
    EXPECT_EQ(object->GetPreparedPicture().Flags & 4, 0u);
    // Moved only: the same canvas, a new placement.
    object->PreparePreOwnBufferedImage(Px(30, 40, 230, 140));
    EXPECT_EQ(object->GetRedrawCount(), 1);
    EXPECT_EQ(PlacementOf(*object), (Placed{30, 40, 200, 100}));
    object->PreparePreOwnBufferedImage(Px(0, 0, 100, 50));
    EXPECT_EQ(object->GetRedrawCount(), 2);
    EXPECT_EQ(object->GetBufferedImage().Width(), 100);

    // Below one pixel: nothing is drawn and the canvas is released.
    object->PreparePreOwnBufferedImage({0, 0, kPx - 1, 50 * kPx});
    EXPECT_EQ(object->GetBufferedImage().Pixels(), nullptr);
    EXPECT_EQ(object->GetPreparedPicture().Width, 0);

    // A border change drops the caches: the next preparation draws again from a cut copy.
    object->GetSettings().CuttedBorders = {20, 10, 80, 0};
    object->InvalidateCache();
    object->PreparePreOwnBufferedImage(Px(0, 0, 200, 100));
    EXPECT_EQ(object->GetReadImageRef(), &object->GetReadImage());
    EXPECT_EQ(object->GetReadImage().Width(), 100);
    EXPECT_EQ(object->GetReadImage().Height(), 90);
    // Cut 20 from red's left and 80 from blue's right: red takes the first 80 columns.
    EXPECT_EQ(At(object->GetReadImage(), 79, 0)[2], 255);
    EXPECT_EQ(At(object->GetReadImage(), 80, 0)[0], 255);
}

TEST(ImageObjectRender, SvgIsRasterisedAtEachNewPixelSize) {
    CImageHost host;
    CImageObject* object = host.AddImage(WriteText("pic.svg", kSquareSvg), {0, 0, 160, 160});
    ASSERT_TRUE(object->IsSvgPicture());
    object->GetSettings().CuttedBorders = {10, 10, 10, 10};
    struct Case {
        int size;
        SIZE drawing;
        RECT window;
    } cases[] = {
        {160, {200, 200}, {20, 20, 180, 180}},
        {80, {100, 100}, {10, 10, 90, 90}},
        {41, {51, 51}, {5, 5, 46, 46}}, // lround(51 x 0.1) = 5, lround(51 - 10.2) = 41
    };
    int reads = 0;
    for (const Case& c : cases) {
        object->PreparePreOwnBufferedImage(Px(0, 0, c.size, c.size));
        EXPECT_EQ(object->GetReadCount(), ++reads) << c.size;
        EXPECT_EQ(object->GetLastSvgSize().cx, c.drawing.cx) << c.size;
        EXPECT_EQ(object->GetLastSvgSize().cy, c.drawing.cy) << c.size;
        const RECT w = object->GetLastSvgWindow();
        EXPECT_EQ(w.left, c.window.left) << c.size;
        EXPECT_EQ(w.top, c.window.top) << c.size;
        EXPECT_EQ(w.right, c.window.right) << c.size;
        EXPECT_EQ(w.bottom, c.window.bottom) << c.size;
        EXPECT_EQ(object->GetBufferedImage().Width(), c.size);
    }
    // The same size again: nothing is read or drawn.
    object->PreparePreOwnBufferedImage(Px(0, 0, 41, 41));
    EXPECT_EQ(object->GetReadCount(), reads);
    // The window's centre is the black circle, its corner the green square.
    object->PreparePreOwnBufferedImage(Px(0, 0, 160, 160));
    const CBufferedImage& canvas = object->GetBufferedImage();
    EXPECT_EQ(At(canvas, 80, 80), (std::array<std::uint8_t, 4>{0, 0, 0, 255}));
    EXPECT_EQ(At(canvas, 2, 2), (std::array<std::uint8_t, 4>{0, 255, 0, 255}));
}

TEST(ImageObjectRender, SvgWindowResults) {
    qc::svg::SvgDocument document;
    std::uint8_t pixels[16] = {};
    EXPECT_EQ(RasterizeSvgWindow(nullptr, document, 0, 0, 1, 1), 0);
    EXPECT_EQ(RasterizeSvgWindow(pixels, document, 0, 0, 1, 1), 4);
    document.width = 4, document.height = 4, document.stride = 16;
    std::string text = kSquareSvg;
    ASSERT_EQ(qc::svg::ParseSvgBytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                     text.size(), document),
              3);
    document.width = 0;
    EXPECT_EQ(RasterizeSvgWindow(pixels, document, 0, 0, 1, 1), 6);
    document.width = 4;
    EXPECT_EQ(RasterizeSvgWindow(pixels, document, 0, 0, 0, 1), 6);
    EXPECT_EQ(RasterizeSvgWindow(pixels, document, 1, 1, 2, 2), 3);
    EXPECT_EQ(document.width, 2);
    EXPECT_EQ(document.offsetX, -1.0f);
}

TEST(ImageObjectRender, SourceEffectsWorkOnTheReadPicture) {
    CImageHost host;
    CImageObject* object = host.AddImage(WriteHalves("pic.png", 40, 20), {0, 0, 40, 20});
    auto* effect = new CCountingSourceEffect();
    object->AddChild(effect);
    effect->Release();
    effect->SetVisibilityState(1);
    object->PreparePreOwnBufferedImage(Px(0, 0, 40, 20));
    EXPECT_EQ(effect->Prepared, 1);
    EXPECT_GE(effect->Projections, 1);
    // The effect wrote into the object's own copy, never into the shared decoded picture.
    EXPECT_EQ(object->GetReadImageRef(), &object->GetReadImage());
    EXPECT_EQ(At(object->GetBufferedImage(), 0, 0),
              (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
    EXPECT_EQ(At(object->GetPicture()->GetImage(), 0, 0)[0], 0);

    // An effect whose state just changed makes the object read and draw again.
    object->PreparePreOwnBufferedImage(Px(0, 0, 40, 20));
    EXPECT_EQ(effect->Prepared, 1);
    effect->SetVisibilityState(1 | 4);
    object->PreparePreOwnBufferedImage(Px(0, 0, 40, 20));
    EXPECT_EQ(effect->Prepared, 2);
    EXPECT_EQ(object->GetRedrawCount(), 2);
}

TEST(ImageObjectRender, BadPicturesDrawNothing) {
    CImageHost host;
    // A PNG header of 60,000 x 60,000 pixels is refused before anything is allocated.
    Bytes header = {0x89, 'P',  'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0,    0, 0,
                    13,   'I',  'H', 'D', 'R',  0,    0,    0xEA, 0x60, 0, 0,
                    0xEA, 0x60, 8,   6,   0,    0,    0,    0,    0,    0, 0};
    EXPECT_FALSE(host.Library->GetOrAddImage(
        WriteText("huge.png", std::string(header.begin(), header.end()))));

    // An SVG whose text no longer parses: nothing is drawn, nothing breaks.
    CImageObject* svg = host.AddImage(WriteText("ok.svg", kSquareSvg), {0, 0, 50, 50});
    const char broken[] = "plain words, no drawing";
    svg->GetPicture()->m_MediaStream = MemoryStream::Create(std::string(broken, sizeof(broken)));
    svg->PreparePreOwnBufferedImage(Px(0, 0, 50, 50));
    const CBufferedImage& nothing = svg->GetBufferedImage();
    for (int y = 0; nothing.Pixels() && y < nothing.Height(); ++y)
        for (int x = 0; x < nothing.Width(); ++x)
            ASSERT_EQ(At(nothing, x, y)[3], 0) << x << "," << y;

    // A raster picture whose stored bytes no longer decode once its cache is gone.
    CImageObject* raster = host.AddImage(WriteHalves("gone.png", 20, 20), {0, 0, 20, 20});
    raster->GetPicture()->m_MediaStream = MemoryStream::Create(std::string("nope"));
    raster->GetPicture()->GetImage().Release();
    raster->PreparePreOwnBufferedImage(Px(0, 0, 20, 20));
    EXPECT_EQ(raster->GetBufferedImage().Pixels(), nullptr);

    // A picture taken out of the library while shown is still the object's until it is replaced.
    CImageObject* shown = host.AddImage(WriteHalves("shown.png", 30, 10), {0, 0, 30, 10});
    ResourceObjectRef held(shown->GetPicture());
    host.Library->RemoveResource(held);
    held.Reset();
    shown->PreparePreOwnBufferedImage(Px(0, 0, 30, 10));
    EXPECT_EQ(shown->GetBufferedImage().Width(), 30);

    // Cut borders larger than the picture cut nothing on that axis.
    shown->GetSettings().CuttedBorders = {40, 0, 40, 0};
    shown->InvalidateCache();
    shown->PreparePreOwnBufferedImage(Px(0, 0, 30, 10));
    EXPECT_EQ(shown->GetReadImage().Width(), 30);
}

TEST(ImageObjectRender, PreparedAheadForPreviewAndReleasedUnderMemoryRules) {
    CImageHost host;
    CImageObject* object = host.AddImage(WriteHalves("pic.png", 64, 32), {0, 0, 64, 32});
    object->SetVisibilityState(1);
    std::uint64_t features = 0;
    object->CollectUsedFeatures(7, &features, 0);
    EXPECT_EQ(object->GetRedrawCount(), 0);
    object->CollectUsedFeatures(1, &features, 1);
    EXPECT_EQ(object->GetRedrawCount(), 0);
    object->CollectUsedFeatures(1, &features, 0);
    EXPECT_EQ(object->GetRedrawCount(), 1);
    EXPECT_EQ(object->GetBlurBackgroundState().DrawBlurred, false);

    // A picture above 1920 x 1080 is dropped from the resource after use, with the read image.
    CImageObject* large = host.AddImage(WriteHalves("large.png", 2000, 1100), {0, 0, 100, 55});
    large->GetSettings().CuttedBorders = {1, 0, 0, 0};
    large->PreparePreOwnBufferedImage(Px(0, 0, 100, 55));
    ASSERT_NE(large->GetReadImage().Pixels(), nullptr);
    large->ReleaseSourceMemory(false);
    EXPECT_EQ(large->GetPicture()->GetImage().Pixels(), nullptr);
    EXPECT_EQ(large->GetReadImage().Pixels(), nullptr);
    EXPECT_EQ(large->GetReadImageRef(), nullptr);
    EXPECT_NE(large->GetBufferedImage().Pixels(), nullptr); // the canvas stays
    large->ReleaseCaches();
    EXPECT_NE(large->GetBufferedImage().Pixels(), nullptr);
}

} // namespace
