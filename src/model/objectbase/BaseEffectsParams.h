#pragma once
// The base adjustments a picture-carrying object applies to its own image before it is composed:
// a LUT from the project's library, rotation and flips, levels, a colour matrix, tone curves, a
// hue-dependent saturation curve and a lift/gamma/gain block; their defaults and stored form.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "base/lut/LutReaders.h"
#include "model/objectbase/ModelInterfaces.h"
#include "model/params/BaseCurve.h"
#include "model/params/LiftGammaGainBase.h"
#include "model/params/ParamDeclaration.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

class CBaseObject;
class CBaseEffectsParams;
namespace qc::pixel {
class CBufferedImage;
}

// What a LUT resource offers the drawing: its dimension (1 or 3) and its tables.
class ILUTTablesSource {
public:
    virtual ~ILUTTablesSource() = default;
    virtual int GetLUTDimension() const = 0;
    virtual const qc::LUT3DContext* GetLUT3D() const = 0;
    virtual const qc::LUT1DContext* GetLUT1D() const = 0;
};

namespace qc::objectbase {

// The rotation, flips and levels of the record, each declared once in
// CBaseEffectsParams::Declarations (stored key, kind, default, range). All 0 until the record
// gives them their declared defaults.
struct BaseAdjustmentLevels {
    std::int32_t RotateAngle = 0; // hundredths of a degree
    std::int32_t VFlip = 0;
    std::int32_t HFlip = 0;
    std::int32_t BrightnessLevel = 0;
    std::int32_t ContrastLevel = 0;
    std::int32_t GammaLevel = 0;
    std::int32_t RedLevel = 0;
    std::int32_t GreenLevel = 0;
    std::int32_t BlueLevel = 0;
    std::int32_t YLevel = 0;
    std::int32_t ULevel = 0;
    std::int32_t VLevel = 0;
    std::int32_t HueLevel = 0;        // degrees
    std::int32_t SaturationLevel = 0; // percent
    std::int32_t TemperatureLevel = 0;
    std::int32_t TintLevel = 0;
    std::int32_t SharpenLevel = 0;
    std::int32_t BlurLevel = 0;
    bool operator==(const BaseAdjustmentLevels&) const = default;
};

// Draws a record's adjustments from source to destination; the effects layer installs it
// (qc::effects::color::InstallColorAdjustments). Its arguments and result are those of
// CBaseEffectsParams::ApplyBaseEffectsSrcDst.
using BaseAdjustmentsDrawer = std::function<bool(
    CBaseEffectsParams& params, CBaseObject* object, qc::pixel::CBufferedImage& source,
    qc::pixel::CBufferedImage& destination, float mix, bool* useGpu)>;
void SetBaseAdjustmentsDrawer(BaseAdjustmentsDrawer drawer);

} // namespace qc::objectbase

// One point of the hue-dependent saturation curve; C, V and E are kept for the curve editor.
struct HSLCurvePoint {
    double X = 0; // hue in degrees
    double Y = 0; // saturation change
    std::int32_t C = 0;
    std::int32_t V = 1;
    std::int32_t E = 1;
    bool operator==(const HSLCurvePoint&) const = default;
};

// Most hue curve points read from a file (the editor places a few dozen).
constexpr int kMaxHSLCurvePoints = 4096;

class CBaseEffectsParams {
public:
    using Coeffs = std::array<std::int32_t, 12>;
    static constexpr Coeffs kIdentityCoeffs = {1000, 0, 0, 0, 0, 1000, 0, 0, 0, 0, 1000, 0};
    using Levels = qc::objectbase::BaseAdjustmentLevels;
    using LevelField = qc::params::DeclaredField<Levels>;
    // The rotation, flips and levels in stored order: each one's key, kind, default and the
    // range it is offered and applied in. Reset, copy, the in-use test, load and save walk it.
    static std::span<const LevelField> Declarations();

    CBaseEffectsParams();
    CBaseEffectsParams(const CBaseEffectsParams&) = delete;
    CBaseEffectsParams& operator=(const CBaseEffectsParams&) = delete;

    // Hundredths of a degree, -35999 to 35999: reduced modulo 36000 with the sign kept.
    std::int32_t GetRotateAngle100() const { return m_Levels.RotateAngle; }
    void SetRotateAngle100(std::int64_t hundredths) {
        m_Levels.RotateAngle = static_cast<std::int32_t>(hundredths % 36000);
    }
    bool GetFlipHorizontal() const { return m_Levels.HFlip != 0; }
    bool GetFlipVertical() const { return m_Levels.VFlip != 0; }
    void SetFlips(bool horizontal, bool vertical) {
        m_Levels.HFlip = horizontal ? 1 : 0;
        m_Levels.VFlip = vertical ? 1 : 0;
    }

    const Levels& GetLevels() const { return m_Levels; }
    // A level by its stored key ("BrightnessLevel", "YLevel", ...); 0 for an unknown key.
    std::int32_t GetLevel(std::string_view key) const;
    void SetLevel(std::string_view key, std::int32_t value);

    const Coeffs& GetColorCoeffs() const { return m_ColorCoeffs; }
    void SetColorCoeffs(const Coeffs& c) {
        m_ColorCoeffs = c;
        m_CoeffsChanged = c != kIdentityCoeffs;
    }
    bool AreColorCoeffsChanged() const { return m_CoeffsChanged; }

    // The interpolation numbers: this object's when given, else the application parameter's.
    std::int32_t GetLUTInterop3D() const;
    std::int32_t GetLUTInterop1D() const;
    bool HasLUTInterop3D() const { return m_HasLUTInterop3D; }
    bool HasLUTInterop1D() const { return m_HasLUTInterop1D; }
    void SetLUTInterop3D(std::int32_t v) {
        m_LUTInterop3D = v;
        m_HasLUTInterop3D = true;
    }
    void SetLUTInterop1D(std::int32_t v) {
        m_LUTInterop1D = v;
        m_HasLUTInterop1D = true;
    }
    // "Use default": the override goes and the program's default applies again.
    void ClearLUTInterop3D() { m_HasLUTInterop3D = false; }
    void ClearLUTInterop1D() { m_HasLUTInterop1D = false; }

    CBaseCurve& GetRGBCurves() { return m_RGBCurves; }
    CBaseCurve& GetYUVCurves() { return m_YUVCurves; }
    const CBaseCurve& GetRGBCurves() const { return m_RGBCurves; }
    const CBaseCurve& GetYUVCurves() const { return m_YUVCurves; }
    CLiftGammaGainBase& GetLiftGammaGain() { return m_LGG; }
    const CLiftGammaGainBase& GetLiftGammaGain() const { return m_LGG; }
    bool GetMaskPreview() const { return m_MaskPreview; }
    void SetMaskPreview(bool on) { m_MaskPreview = on; }
    std::vector<HSLCurvePoint>& GetHSLCurvePoints() { return m_HSLCurvePoints; }
    const std::vector<HSLCurvePoint>& GetHSLCurvePoints() const { return m_HSLCurvePoints; }

    const ResourceRef& GetLut() const { return m_Lut; }
    void SetLut(ResourceRef lut) {
        m_Lut = std::move(lut);
        m_LutStoredID = -1;
    }
    // The LUT tables are taken from the LUT resource on first use; releasing them makes the next
    // render fetch them again. The generation counts the releases.
    void ReleaseLUTTables() {
        m_HasLUTTables = false;
        ++m_LutCacheGeneration;
    }
    int GetLutCacheGeneration() const { return m_LutCacheGeneration; }
    bool HasLUTTables() const { return m_HasLUTTables; }
    void SetHasLUTTables(bool present) { m_HasLUTTables = present; }

    // Any adjustment differs from neutral (stored by the object as "BaseEffectsExist").
    bool IsInUse() const;

    // Applies the adjustments from source to destination (possibly one image) through the
    // installed drawer. useGpu: in, whether to try the GPU; out, whether it did the work. False
    // when there was nothing to do, the source has no picture, the destination cannot be
    // allocated or no drawer is installed.
    bool ApplyBaseEffectsSrcDst(CBaseObject* object, qc::pixel::CBufferedImage& source,
                                qc::pixel::CBufferedImage& destination, float mix, bool* useGpu);

    // The GPU program of the last GPU attempt: its id and text, loaded again only when the
    // program changes.
    struct ShaderCache {
        std::int16_t Id = 0;
        std::string Text;
    };
    ShaderCache& GetShaderCache() { return m_ShaderCache; }

    void Reset();
    void CopyFrom(const CBaseEffectsParams& source);

    // Reads the block from the object base section; storage is the object's own (curves open
    // sub-storages there). A LUT id the project does not know is kept and saved back.
    bool Load(CStorageReader& storage, CPropertiesReader& reader, IObjectLoadContext* context,
              CBaseObject* owner);
    // full: the object's "in use" value; without it only the interpolation numbers are written.
    bool Save(CStorageWriter& storage, CPropertiesWriter& writer, bool full);

private:
    void InstallLut(CBaseObject* owner, ResourceRef lut);

    ResourceRef m_Lut;
    std::int32_t m_LutStoredID = -1; // a stored LUT id that resolved to nothing on load
    Levels m_Levels;
    Coeffs m_ColorCoeffs = kIdentityCoeffs;
    bool m_CoeffsChanged = false;
    bool m_HasLUTInterop1D = false;
    std::int32_t m_LUTInterop1D = 1;
    bool m_HasLUTInterop3D = false;
    std::int32_t m_LUTInterop3D = 1;
    CBaseCurve m_RGBCurves;
    CBaseCurve m_YUVCurves;
    CLiftGammaGainBase m_LGG;
    bool m_MaskPreview = false;
    std::vector<HSLCurvePoint> m_HSLCurvePoints;
    int m_LutCacheGeneration = 0;
    ShaderCache m_ShaderCache;
    bool m_HasLUTTables = false;
};
