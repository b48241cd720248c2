#pragma once
// The recolouring text effect (4000): reveals or hides the text unit by unit by fading and
// recolouring each character's fill, outline and background slots, with a typing cursor beside
// the unit being revealed.

#include <array>
#include <cstdint>

#include "effects/text/BaseTextEffect.h"
#include "model/objectbase/EffectMember.h"

// Hue (degrees), saturation and value (0..1) of an RGB colour (components 0..1).
struct HsvColor {
    double h = 0, s = 0, v = 0;
};
HsvColor RgbToHsvColor(double r, double g, double b);
// Back to bytes: hue 360 counts as 0, each component × 255 + 0.5 truncated.
void HsvToRgbBytes(const HsvColor& c, std::uint8_t* r, std::uint8_t* g, std::uint8_t* b);
// The hue from the target e (t = 0) to the own d (t = 1), the short or the long way as the
// recolouring blend takes it.
double BlendHue(double e, double d, double t);

// The cursor word the layout draws the cursor from; width and height are held to 0..511.
std::uint32_t PackCursorWord(int shape, bool before, int opacity, int widthPercent,
                             int heightPercent);

class CRecoloringTextEffect : public CEffectMember<CRecoloringTextEffect, CBaseTextEffect> {
public:
    static constexpr const char* kClassName = "CRecoloringTextEffect";
    static const ObjectClass kClass;
    CRecoloringTextEffect();

    void FillPropertyGrid(const GridRefreshContext& context) override;
    int OnPropertyChanged(PropertyChange& change) override;
    bool ApplyToText(richtext::TextEffectLayoutContext& context) override;

    void UpdateColorItems();
    void UpdateCursorItems();

    // The rows at a time: the cursor's shape (a first key), blink delay (ms) and size (percent);
    // per colour slot (text, outline, background) its "Apply to" choice (a first key), colour
    // and opacity, as stored.
    struct Values {
        std::int32_t cursor = 0;
        double blink = 0, width = 0, height = 0;
        std::array<std::int32_t, 3> applyTo{};
        std::array<std::uint32_t, 3> color{};
        std::array<double, 3> opacity{};
    };
};
