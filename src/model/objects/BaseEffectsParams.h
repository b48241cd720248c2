#pragma once
// The base colour parameters every drawable object carries: here the rotate angle, the flips and
// the LUT slot that the object base reads; the colour adjustments, their storage and rendering
// extend this record.

#include <cstdint>

#include "model/objects/ModelInterfaces.h"

class CBaseEffectsParams {
public:
    // Hundredths of a degree, 0 to 35999.
    std::int32_t GetRotateAngle100() const { return m_RotateAngle; }
    void SetRotateAngle100(std::int64_t hundredths) {
        m_RotateAngle = static_cast<std::int32_t>(((hundredths % 36000) + 36000) % 36000);
    }
    bool GetFlipHorizontal() const { return m_FlipHorizontal; }
    bool GetFlipVertical() const { return m_FlipVertical; }
    void SetFlips(bool horizontal, bool vertical) {
        m_FlipHorizontal = horizontal;
        m_FlipVertical = vertical;
    }

    const ResourceRef& GetLut() const { return m_Lut; }
    void SetLut(ResourceRef lut) { m_Lut = std::move(lut); }
    // Drops the tables taken from the LUT resource.
    void DropLutCache() { ++m_LutCacheGeneration; }
    int GetLutCacheGeneration() const { return m_LutCacheGeneration; }

    void CopyFrom(const CBaseEffectsParams& source) {
        m_RotateAngle = source.m_RotateAngle;
        m_FlipHorizontal = source.m_FlipHorizontal;
        m_FlipVertical = source.m_FlipVertical;
    }
    void ResetToDefaults() {
        m_RotateAngle = 0;
        m_FlipHorizontal = m_FlipVertical = false;
    }

private:
    std::int32_t m_RotateAngle = 0;
    bool m_FlipHorizontal = false;
    bool m_FlipVertical = false;
    ResourceRef m_Lut;
    int m_LutCacheGeneration = 0;
};
