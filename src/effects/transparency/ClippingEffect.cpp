/*
 * Runs the nested effects on a copy of the incoming picture and cuts their result to that
 * picture's alpha. ApplyFilter decides whether anything must be drawn, then tries the device or
 * the CPU. Both routes work alike: copy the input, let RunNested process the copy, put a second
 * copy of the input into the own image and blend the nested result into it. When no redraw is
 * asked for, the own image of an earlier frame is handed on again. If drawing fails, the incoming
 * picture is passed on instead.
 */
#include "effects/transparency/ClippingEffect.h"

#include <algorithm>
#include <cstddef>

#include "base/objectkinds/ObjectKinds.h"
#include "base/processingmode/ProcessingMode.h"
#include "effects/base/AdjustmentDraw.h"
#include "gl/canvas/GLCanvas.h"
#include "gl/device/OpenGL.h"
#include "model/objectbase/ModelInterfaces.h"
#include "model/objectbase/ObjectRendering.h"
#include "model/params/EffectHelpers.h"
#include "model/params/ParameterLong.h"
#include "pixel/image/BufferedImage.h"
#include "platform/win/Log.h"

namespace {

// The constructor finds the processing mode in this table by its key name, and the category comes
// first in the parameter list.
constexpr qc::params::ParamDeclaration kClipping[] = {
    qc::params::Category("ClipSettings").Texts(28119, "Clipping settings"),
    qc::params::ProcessingMode(kProcessingAuto)};

// Blend code 5 of the blend table: the source kept where the target is, alpha multiplied.
constexpr std::int32_t kSourceIn = 5;

// "Source in" on straight alpha: where `nested` lies over `target` (a copy of the incoming
// picture), the nested colour with alpha = nested alpha · target alpha (each product rounded as
// (x y + 255) >> 8); a result alpha of 0 leaves colour 0. A picture flagged opaque counts as
// alpha 255. Computed on straight values so colours keep their bytes exactly (a premultiplied
// round trip loses up to three levels at half alpha).
void ClipToTarget(CBufferedImage& nested, CBufferedImage& target) {
    const std::uint8_t* src = nested.GetBits();
    std::uint8_t* dst = target.GetBits();
    // The two pointers serve only this test; the loop addresses rows through Pixels() and
    // Stride(). Without bits on either side the target stays as it is.
    if (!src || !dst)
        return;
    const bool sourceOpaque = nested.IsOpaque(), targetOpaque = target.IsOpaque();
    // A nested effect may return a picture of another size, so the loop stays within both.
    const std::int32_t w = std::min(nested.Width(), target.Width());
    const std::int32_t h = std::min(nested.Height(), target.Height());
    for (std::int32_t y = 0; y < h; ++y) {
        // The row number is widened before the multiplication, so the byte offset is not computed
        // in 32 bits on a 64-bit build.
        const std::uint8_t* s = nested.Pixels() + std::ptrdiff_t(y) * nested.Stride();
        std::uint8_t* d = target.Pixels() + std::ptrdiff_t(y) * target.Stride();
        for (std::int32_t x = 0; x < w; ++x, s += 4, d += 4) {
            const unsigned sa = sourceOpaque ? 255u : s[3], da = targetOpaque ? 255u : d[3];
            // Adding 255 makes opaque neutral: 255 · 200 + 255 = 51255, and >> 8 gives 200 again.
            // Two half alphas of 128 give 16639 >> 8 = 64. The result is 0 only if one of the
            // factors is 0, since 1 · 1 + 255 = 256 still gives 1.
            const unsigned a = (sa * da + 255) >> 8;
            for (int c = 0; c < 3; ++c)
                d[c] = a ? s[c] : 0;
            d[3] = std::uint8_t(a);
        }
    }
    // The flag would make readers count every alpha as 255 and so hide the cut.
    target.SetOpaque(false);
}

} // namespace

const ObjectClass CClippingEffect::kClass{.id = 1408,
                                          .setFlags = 0x800000,
                                          .name = "CClippingEffect",
                                          .kind = {.flags = 0x80A,
                                                   .command = 35038,
                                                   .nameString = 28119,
                                                   .name = "Clipping",
                                                   .icon = 2,
                                                   .color1 = 0x9DE5FF,
                                                   .order = 100},
                                          .placement = EffectPlacement::Whole};

CClippingEffect::CClippingEffect() {
    InitClass(kClass);
    SetMinimumSize({1, 1});
    DeclareParameters(kClipping);
    // Works only after DeclareParameters. ApplyFilter uses the pointer directly, so this row has
    // to remain an enum parameter.
    m_ProcessingMode = dynamic_cast<CParameterEnum*>(Declared(RowOf(kClipping, "EffectHWModes")));
}

// The nested effects take their input from the prepared picture, so the copy is installed there
// first and the result is read from the same place. An effect that hands its input on makes the
// result `readed` itself, so the caller must keep that image alive while it uses the pointer.
CBufferedImage* CClippingEffect::RunNested(CBufferedImage& readed, const PreparedPicture& input) {
    PreparedPicture start = input;
    start.Image = &readed;
    start.Flags = GetPictureFlags();
    // From here on the prepared picture can refer to the caller's temporary image; ApplyFilter
    // replaces it on each route before returning.
    SetPreparedPicture(start);
    PrepareFilteredImage(input.Image, POINT{0, 0});
    return GetPreparedPicture().Image;
}

bool CClippingEffect::ApplyClippingCPU(const PreparedPicture& input) {
    // Sizes are in 1/4096 of a pixel: 163840 >> 12 = 40.
    const std::int32_t w = input.Width >> 12, h = input.Height >> 12;
    const auto* stripes = qc::objectbase::ObjectStripeOptions();
    CBufferedImage& own = GetBufferedImage();
    CBufferedImage readed;
    if (!readed.Create(w, h, 32, false)) {
        QC_LOG_ERROR("CClippingEffect Image allocation fail");
        return false;
    }
    readed.SetOpaque(input.Image->IsOpaque());
    input.Image->BitBltImage_T(readed, stripes);
    CBufferedImage* nested = RunNested(readed, input);
    // The own image is made only after the nested effects ran, and from the input again, because
    // they may have altered their copy.
    if (!own.Create(w, h, 32, false)) {
        // The nested result may be the temporary image, gone on return: hand on the incoming one.
        QC_LOG_ERROR("CClippingEffect Image allocation fail");
        return false;
    }
    own.SetOpaque(input.Image->IsOpaque());
    input.Image->BitBltImage_T(own, stripes);
    // With no nested picture there is nothing to cut, and the own image remains a copy of the
    // input.
    if (nested && ImageHoldsPicture(*nested))
        ClipToTarget(*nested, own);
    own.SetOpaque(false);
    return true;
}

// A return of false sends ApplyFilter to the CPU route. `forced` is true when the mode demands
// OpenGL; it rules out the CPU cut further down.
bool CClippingEffect::ApplyClippingHW(const PreparedPicture& input, bool forced) {
    qc::opengl::COpenGL* device = qc::opengl::GetRunningDevice();
    if (!device)
        return false;
    const std::int32_t w = input.Width >> 12, h = input.Height >> 12;
    const auto* stripes = qc::objectbase::ObjectStripeOptions();
    CBufferedImage& own = GetBufferedImage();
    CBufferedImage readed;
    if (!qc::opengl::CreateGLImage(device, readed, w, h, false)) {
        QC_LOG_ERROR("HW Clipping ReadedImage.CreateGLImage fail");
        return false;
    }
    readed.SetOpaque(input.Image->IsOpaque());
    if (!input.Image->BitBltImage_T(readed, stripes)) {
        QC_LOG_ERROR("HW Clipping BufferedImage->BitBltImage_T to ReadedImage fail");
        return false;
    }
    CBufferedImage* nested = RunNested(readed, input);
    if (!nested || !ImageHoldsPicture(*nested))
        nested = &readed;
    if (!qc::opengl::CreateGLImage(device, own, w, h, true)) {
        QC_LOG_ERROR("HW Clipping m_BufferedImage.CreateGLImage fail");
        // Every failure from here on releases the own image, so no half-made picture is left in
        // it.
        own.Release();
        return false;
    }
    own.SetOpaque(input.Image->IsOpaque());
    if (!input.Image->BitBltImage_T(own, stripes)) {
        QC_LOG_ERROR("HW Clipping BufferedImage->BitBltImage_T to m_BufferedImage fail");
        own.Release();
        return false;
    }
    // A negative texture id means the image is not on the device. In automatic mode one such image
    // is enough to do the cut on the CPU, and that still counts as success.
    if (!forced && (nested->TextureId() < 0 || own.TextureId() < 0)) {
        ClipToTarget(*nested, own);
        return true;
    }
    const std::int32_t r =
        qc::opengl::HWBlend(*device, *nested, own, 0.0f, 0.0f, 1.0f, kSourceIn, false, false, true);
    if (r != 0) {
        QC_LOG_ERROR("HW Clipping m_BufferedImagePtr->HWBlend to m_BufferedImage fail:%d", r);
        own.Release();
        return false;
    }
    own.SetOpaque(false);
    return true;
}

void CClippingEffect::ApplyFilter(CBufferedImage* clip, POINT clipPosition,
                                  const PreparedPicture& input) {
    // Must be read before SetPictureFlags overwrites it, since StartFrame needs the flags of the
    // previous call.
    const std::uint32_t previousFlags = GetPictureFlags();
    std::uint32_t flags = input.Flags;
    SetPictureFlags(flags);
    IObjectsContainer* container = GetContainer();
    CBufferedImage& own = GetBufferedImage();
    // Drawing needs a container, state bit 1 set with bit 2 clear, and at least one whole pixel
    // each way: a width of 4095 >> 12 is 0 and goes to the base class.
    if (!container || !(GetVisibilityState() & 1) || (GetVisibilityState() & 2) || !input.Image ||
        input.Width >> 12 <= 0 || input.Height >> 12 <= 0 || !ImageHoldsPicture(*input.Image)) {
        CBaseVisualEffect::ApplyFilter(clip, clipPosition, input);
        return;
    }
    bool anyNested = false;
    for (CBaseObject* child : GetChildren().GetObjects())
        anyNested = anyNested || child->HasKindFlag(kObjFilterOnParent);
    if (!anyNested) {
        // Dropping the own image here frees the result of a time when nested effects were still
        // present.
        own.Release();
        SetPreparedPicture(input);
        return;
    }
    (void)StartFrame(*container, previousFlags, &flags, false);
    // Flag 4 asks for a redraw. A child passes its flag on only while its state has bit 1, whereas
    // state bit 4 forces the redraw by itself.
    for (CBaseObject* child : GetChildren().GetObjects()) {
        const std::uint8_t state = child->GetVisibilityState();
        if (((state & 1) && (child->GetPictureFlags() & 4)) || (state & 4))
            flags |= 4;
    }
    // Has to precede drawing, because RunNested copies these flags into the picture the nested
    // effects receive.
    SetPictureFlags(flags);
    if (flags & 4) {
        own.Release();
        const int mode = m_ProcessingMode->GetValue();
        bool drawn = false;
        // Automatic mode uses the device only for a picture that is already a texture; OpenGL mode
        // does so for any picture.
        if (qc::effects::DrawsOnGL(mode, *this) &&
            (mode == kProcessingOpenGL || input.Image->TextureId() >= 0))
            drawn = ApplyClippingHW(input, mode == kProcessingOpenGL);
        // Covers both a device that was not chosen and one that failed.
        if (!drawn && !ApplyClippingCPU(input)) {
            own.Release();
            // Also replaces the prepared picture left by RunNested, whose image may have ended
            // with the drawing method.
            PreparedPicture passed = input;
            passed.Flags = GetPictureFlags();
            SetPreparedPicture(passed);
            return;
        }
    }
    PreparedPicture output = input;
    // Without a redraw this is the image kept from an earlier frame, or the input if there is
    // none.
    output.Image = ImageHoldsPicture(own) ? &own : input.Image;
    output.Flags = GetPictureFlags();
    SetPreparedPicture(output);
    if (IsScopeSource())
        SendToScopes(output.Image);
}
