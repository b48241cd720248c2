#pragma once
// A set of up to four tone curves over the levels 0 to 255: one for all channels and one per
// channel, each a key-framed integer. Only curves that differ from the identity are stored, each in
// its own sub-storage; an absent curve is the identity.

#include <array>
#include <memory>
#include <string_view>

#include "model/params/BaseParameter.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

// {3E614791-26C6-478B-B46E-CFE9CCE496A5}: the section of one stored curve.
extern const FMTID FMTID_CurveSection;

class CBaseCurve {
public:
    static constexpr int kSlotCount = 4;

    CBaseCurve() = default;
    CBaseCurve(const CBaseCurve&) = delete;
    CBaseCurve& operator=(const CBaseCurve&) = delete;

    // The curve parameter of a slot (0 all channels, 1-3 the channels) for colour set 0 (RGB) or 1
    // (YUV): the identity over 0 to 255 along a curve; null for any other slot.
    static std::unique_ptr<CBaseParameter> CreateCurveParameter(int slot, int colourSet);

    void FreeCurves();
    // Replaces these curves by clones of the other's (none when the other is the identity).
    bool CopyFrom(const CBaseCurve& other);
    // True when every present curve is the identity.
    bool IsDefault() const;
    bool HasCurves() const;

    CBaseParameter* GetCurve(int slot) const;
    void SetCurve(int slot, std::unique_ptr<CBaseParameter> curve);

    // "Default"+name (1 when missing); when 0, each sub-storage name+i that holds the curve section
    // gives slot i's curve.
    bool LoadCurve(CStorageReader& storage, CPropertiesReader& reader, std::string_view name,
                   int colourSet);
    bool SaveCurve(CStorageWriter& storage, CPropertiesWriter& writer, std::string_view name);

private:
    std::array<std::unique_ptr<CBaseParameter>, kSlotCount> m_Curves;
};

// Two key points, start 0 and end 255, at positions 0 and 1.
bool IsIdentityCurve(const CBaseParameter* curve);
