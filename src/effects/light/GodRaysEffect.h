#pragma once
// The god rays (1703): rays of light streaming from a centre across the parent's picture. Every
// pixel adds up samples taken on the line towards the centre with a decaying weight, optional
// jitter and an optional chromatic split in which each channel only collects a window of the
// samples. GPU only ("GL_SHADER_GODRAYSNORMAL" 1077, "GL_SHADER_GODRAYSSMOOTH" 1078): without a
// device the frame stays unchanged. With the extend switch the output covers the project frame
// and the object.

#include <string>

#include "effects/light/LightEffect.h"

class CGLGodraysEffect : public CEffectMember<CGLGodraysEffect, CLightEffect> {
public:
    static constexpr const char* kClassName = "CGGodraysEffect";
    static const ObjectClass kClass;
    CGLGodraysEffect();

    void DrawAdjustments(CBufferedImage& source) override;
    bool IsAnimatedAt(int time) const override;
    void FillPropertyGrid(const GridRefreshContext& context) override;
    bool OnPropertyChanged(CBaseParameter* item) override;

    // The sample windows of the channels for N steps and a channel order: starts and ends of red,
    // green and blue (-1, -1: none).
    struct Windows {
        float start[3], end[3];
    };
    static Windows ChannelWindows(int steps, int order);
    // The step count for a strength (raw) and mode.
    static int StepCount(double strengthRaw, bool smooth);

    // The output area with the extend switch: origin and size in 1/4096 pixel and the source's
    // offset in the output (pixels).
    struct Area {
        std::int64_t x = 0, y = 0, width = 0, height = 0;
        double offsetX = 0, offsetY = 0;
        bool extended = false;
    };
    Area OutputArea() const;

private:
    CPointD m_LastBound{-1e300, -1e300};
    std::string m_NormalText, m_SmoothText;
};
