#pragma once
// Helpers the text objects share: the installed font list and the face that stands for a stored
// font, font sizes stepped and scaled with their sign kept, and frames from milliseconds.

#include <cmath>
#include <cstdint>

#include "base/fonts/FontFamilyDesc.h"
#include "objects/richtext/EditContainer.h"

namespace textobj {

// The program's installed font list (null when there is none).
inline const qc::fonts::CFontFamilyDesc* InstalledFonts() {
    const auto& services = richtext::GetRichTextServices();
    return services.FontList ? services.FontList() : nullptr;
}

// The installed face for a stored font: the family of its face name (else the list's fall-back
// families), then the face of its weight and italic for its character set. Null when the list
// is empty or the family has nothing near that weight and italic.
inline const qc::fonts::CFontFace* FindInstalledFace(const qc::fonts::CFontFamilyDesc* list,
                                                     const LOGFONTW& font) {
    if (!list || list->Families().empty())
        return nullptr;
    qc::fonts::CFontFamily* family = list->ResolveFontFamily(font);
    qc::fonts::CFontStyle* style = qc::fonts::CFontFamilyDesc::FindStyleForFont(family, font, true);
    return style ? qc::fonts::CFontFamilyDesc::PickFaceForCharset(style, font) : nullptr;
}

// The face's description for a character set (the face's own when the style has no face of it).
inline LOGFONTW FaceFontFor(const qc::fonts::CFontFace& face, BYTE charSet) {
    LOGFONTW request = face.LogFont();
    request.lfCharSet = charSet;
    const qc::fonts::CFontFace* chosen =
        face.m_Style ? qc::fonts::CFontFamilyDesc::PickFaceForCharset(face.m_Style, request)
                     : &face;
    return (chosen ? chosen : &face)->LogFont();
}

// lfWidth for a height: round(height x the face's width ratio), at least 1 in magnitude; 0 for a
// face without a ratio.
inline LONG WidthForHeight(const qc::fonts::CFontFace& face, LONG height) {
    if (!face.m_HasRatio)
        return 0;
    const LONG width = LONG(std::lround(std::fabs(double(height)) * face.m_WidthRatio));
    return width == 0 ? 1 : width;
}

// A font height moved one unit away from zero (step 1) or towards it (step -1), never to 0.
inline LONG StepFontHeight(LONG height, int step) {
    const LONG magnitude = std::labs(height) + step;
    const LONG kept = magnitude < 1                          ? 1
                      : magnitude > richtext::kMaxFontHeight ? richtext::kMaxFontHeight
                                                             : magnitude;
    return height < 0 ? -kept : kept;
}

// A font size scaled by m and truncated, keeping its sign and at least 1 in magnitude (0 stays
// 0); the magnitude is limited to the engine's largest height.
inline LONG ScaleFontSize(LONG value, double m) {
    if (value == 0 || !std::isfinite(m))
        return value;
    double v = std::trunc(double(value) * m);
    v = std::fmin(std::fmax(v, -double(richtext::kMaxFontHeight)),
                  double(richtext::kMaxFontHeight));
    if (v == 0)
        return value < 0 ? -1 : 1;
    return LONG(v);
}

// Frames from milliseconds, counted upwards: v = trunc(ms x rate + 1e-8); v / 1000, plus 1 when
// v is not a multiple of 1000.
inline std::int64_t FramesUp(double ms, double rate) {
    const std::int64_t v = std::int64_t(ms * rate + 1e-8);
    return v / 1000 + (v % 1000 != 0 ? 1 : 0);
}

} // namespace textobj
