#pragma once
// The scroll text effect (4003): moves the whole text through its box along either axis (a ticker,
// rolling credits, a slide in or out) by one offset pair per layout, computed from the sizes of the
// layout box and of the laid-out text. It has none of the unit schedule.

#include "effects/text/BaseTextEffect.h"
#include "model/objectbase/EffectMember.h"

class CScrollTextEffect : public CEffectMember<CScrollTextEffect, CBaseTextEffect> {
public:
    static constexpr const char* kClassName = "CScrollTextEffect";
    static const ObjectClass kClass;
    CScrollTextEffect();

    // True while visible when the offset moved by more than 0.05 since the last answer.
    bool IsAnimatedAt(int frame) const override;
    void FillPropertyGrid(const GridRefreshContext& context) override;
    int OnPropertyChanged(PropertyChange& change) override;
    bool ApplyToText(richtext::TextEffectLayoutContext& context) override;
    void UpdateScrollItems();

    const double* GetOffset() const { return m_Offset; }

    // The rows at a time: the modes (first keys), the shifts in tenths of a percent as stored.
    struct Values {
        std::int32_t modeX = 0;
        double shiftX = 0;
        bool invertX = false;
        std::int32_t modeY = 0;
        double shiftY = 0;
    };

private:
    double m_Offset[2] = {0, 0};
    mutable double m_LastOffset[2] = {0, 0};
};
