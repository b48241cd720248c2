/*
 * Holds an object's base adjustments, loads and saves them, and hands the drawing to a function
 * registered at run time. The whole-number levels go through one table that ties a storage key,
 * default and range to a member; reset, lookup, load, save and the in-use check all walk it.
 * Curves, coefficients, the LUT and its interop settings are handled one by one, so a new field of
 * that sort needs its own place in Reset, CopyFrom, Load and Save.
 */
#include "model/objectbase/BaseEffectsParams.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "base/appparams/AppParameters.h"
#include "model/objectbase/BaseObject.h"

namespace {

using L = qc::objectbase::BaseAdjustmentLevels;
using qc::params::Switch;
using qc::params::Whole;
// clang-format off
constexpr CBaseEffectsParams::LevelField kLevelFields[] = {
    {Whole("RotateAngle", 0).Range(-35999, 35999), &L::RotateAngle},
    {Switch("VFlip", false).Range(0, 1), &L::VFlip},
    {Switch("HFlip", false).Range(0, 1), &L::HFlip},
    {Whole("BrightnessLevel", 0).Range(-255, 255), &L::BrightnessLevel},
    {Whole("ContrastLevel", 0).Range(-100, 100), &L::ContrastLevel},
    {Whole("GammaLevel", 0).Range(-100, 100), &L::GammaLevel},
    {Whole("RedLevel", 0).Range(-255, 255), &L::RedLevel},
    {Whole("GreenLevel", 0).Range(-255, 255), &L::GreenLevel},
    {Whole("BlueLevel", 0).Range(-255, 255), &L::BlueLevel},
    {Whole("YLevel", 0).Range(-255, 255), &L::YLevel},
    {Whole("ULevel", 0).Range(-255, 255), &L::ULevel},
    {Whole("VLevel", 0).Range(-255, 255), &L::VLevel},
    {Whole("HueLevel", 0).Range(-360, 360), &L::HueLevel},
    {Whole("SaturationLevel", 100).Range(0, 1000), &L::SaturationLevel},
    {Whole("TemperatureLevel", 0).Range(-255, 255), &L::TemperatureLevel},
    {Whole("TintLevel", 0).Range(-10000, 10000), &L::TintLevel},
    {Whole("SharpenLevel", 0).Range(0, 100), &L::SharpenLevel},
    {Whole("BlurLevel", 0).Range(0, 254), &L::BlurLevel},
};
// clang-format on

std::mutex g_drawerMutex;
// Guarded by g_drawerMutex and empty until a drawer is set.
qc::objectbase::BaseAdjustmentsDrawer g_drawer;

constexpr const char* kRGBCurveName = "RGBCurve";
constexpr const char* kYUVCurveName = "YUVCurve";

struct PointKeys {
    std::string c, v, e, x, y;
};

// Builds the numbered keys for load and save alike, so both agree on the names: point 0 has
// "HSLCurveCPoint0", "HSLCurveVPoint0" and so on.
PointKeys PointKeysAt(std::size_t i) {
    const std::string n = std::to_string(i);
    return {"HSLCurveCPoint" + n, "HSLCurveVPoint" + n, "HSLCurveEPoint" + n, "HSLCurveXPoint" + n,
            "HSLCurveYPoint" + n};
}

} // namespace

void qc::objectbase::SetBaseAdjustmentsDrawer(BaseAdjustmentsDrawer drawer) {
    std::lock_guard lock(g_drawerMutex);
    g_drawer = std::move(drawer);
}

std::span<const CBaseEffectsParams::LevelField> CBaseEffectsParams::Declarations() {
    return kLevelFields;
}

CBaseEffectsParams::CBaseEffectsParams() {
    // The defaults come from the table because not all are 0: SaturationLevel starts at 100.
    qc::params::ResetDeclared(m_Levels, Declarations());
}

// An unknown key gives 0, which cannot be told from a level that is 0.
std::int32_t CBaseEffectsParams::GetLevel(std::string_view key) const {
    const LevelField* f = qc::params::FindDeclared(Declarations(), key);
    return f ? m_Levels.*f->member : 0;
}

// An unknown key is ignored. The value is stored as given, without applying the table's range.
void CBaseEffectsParams::SetLevel(std::string_view key, std::int32_t value) {
    if (const LevelField* f = qc::params::FindDeclared(Declarations(), key))
        m_Levels.*f->member = value;
}

bool CBaseEffectsParams::ApplyBaseEffectsSrcDst(CBaseObject* object,
                                                qc::pixel::CBufferedImage& source,
                                                qc::pixel::CBufferedImage& destination, float mix,
                                                bool* useGpu) {
    // The drawer is copied under the lock and called outside it, so a long drawing does not block
    // registration. A call already under way finishes with the drawer it copied.
    qc::objectbase::BaseAdjustmentsDrawer drawer;
    {
        std::lock_guard lock(g_drawerMutex);
        drawer = g_drawer;
    }
    if (!drawer) {
        // The flag is optional. It is cleared so that a caller does not take the undrawn
        // destination for a GPU result.
        if (useGpu)
            *useGpu = false;
        return false;
    }
    return drawer(*this, object, source, destination, mix, useGpu);
}

// A value set on this object wins; otherwise the application parameter decides, with 1 as its
// default.
std::int32_t CBaseEffectsParams::GetLUTInterop3D() const {
    return m_HasLUTInterop3D ? m_LUTInterop3D : qc::base::GetAppParameterInt("LUTInterop3D", 1);
}

std::int32_t CBaseEffectsParams::GetLUTInterop1D() const {
    return m_HasLUTInterop1D ? m_LUTInterop1D : qc::base::GetAppParameterInt("LUTInterop1D", 1);
}

// Interop settings alone do not count as use, since they only say how a LUT is read. Levels count
// once one of them differs from its default, so a saturation of 100 is unused.
bool CBaseEffectsParams::IsInUse() const {
    return m_Lut || m_CoeffsChanged || !m_HSLCurvePoints.empty() || m_RGBCurves.HasCurves() ||
           m_YUVCurves.HasCurves() || m_LGG.IsChanged() ||
           !qc::params::AtDeclaredDefaults(m_Levels, Declarations());
}

void CBaseEffectsParams::Reset() {
    ReleaseLUTTables();
    m_Lut = ResourceRef();
    m_LutStoredID = -1;
    // Clearing the flags is enough: the getters then fall back to the application parameters and
    // Save leaves the keys out.
    m_HasLUTInterop1D = m_HasLUTInterop3D = false;
    qc::params::ResetDeclared(m_Levels, Declarations());
    m_RGBCurves.FreeCurves();
    m_YUVCurves.FreeCurves();
    if (m_LGG.IsChanged())
        m_LGG.ResetToNeutral();
    m_HSLCurvePoints.clear();
    SetColorCoeffs(kIdentityCoeffs);
}

void CBaseEffectsParams::CopyFrom(const CBaseEffectsParams& source) {
    m_Lut = source.m_Lut;
    m_LutStoredID = source.m_LutStoredID;
    m_HasLUTInterop1D = source.m_HasLUTInterop1D;
    m_LUTInterop1D = source.m_LUTInterop1D;
    m_HasLUTInterop3D = source.m_HasLUTInterop3D;
    m_LUTInterop3D = source.m_LUTInterop3D;
    m_Levels = source.m_Levels;
    m_RGBCurves.CopyFrom(source.m_RGBCurves);
    m_YUVCurves.CopyFrom(source.m_YUVCurves);
    m_HSLCurvePoints = source.m_HSLCurvePoints;
    m_ColorCoeffs = source.m_ColorCoeffs;
    // The flag travels with the coefficients, as IsInUse reads the flag and not the values.
    m_CoeffsChanged = source.m_CoeffsChanged;
    m_LGG.CopyFrom(source.m_LGG);
}

// With an owner the LUT goes into the owner's last resource slot; without one it is set here
// directly.
void CBaseEffectsParams::InstallLut(CBaseObject* owner, ResourceRef lut) {
    if (owner)
        owner->SetResource(owner->GetResourceCount() - 1, lut);
    else
        SetLut(std::move(lut));
}

bool CBaseEffectsParams::Load(CStorageReader& storage, CPropertiesReader& reader,
                              IObjectLoadContext* context, CBaseObject* owner) {
    std::int32_t interop = 0;
    if (reader.ReadInt("LUTInterop3D", &interop))
        SetLUTInterop3D(interop);
    if (reader.ReadInt("LUTInterop1D", &interop))
        SetLUTInterop1D(interop);

    std::int32_t lutId = 0;
    // The presence of the id key decides the form. Once it is there, the template name is not
    // tried, even if the id is 0 or finds nothing.
    if (reader.ReadInt("LUTResourceID", &lutId)) {
        if (lutId > 0 && context) {
            // An id that finds no resource is remembered, and Save writes it back: 7 stays 7
            // although no LUT is installed.
            if (ResourceRef lut = context->FindResourceByStoredID(IResource::kLut, lutId))
                InstallLut(owner, std::move(lut));
            else
                m_LutStoredID = lutId;
        }
    } else {
        std::string name;
        reader.ReadString("CurrentLUT", &name);
        if (!name.empty() && context)
            if (ResourceRef lut = context->GetOrAddLUTByTemplateName(name))
                InstallLut(owner, std::move(lut));
    }

    // A missing key sets the default, so no level keeps its value from before the load.
    for (const LevelField& f : Declarations())
        reader.ReadIntDef(f.param.key, &(m_Levels.*f.member), f.Default());

    Coeffs coeffs = kIdentityCoeffs;
    // After a failed read the whole array returns to identity, so partly read coefficients are
    // never used.
    if (!reader.ReadIntArrayFixed("ColorCoeffs", coeffs.data(), coeffs.size()))
        coeffs = kIdentityCoeffs;
    SetColorCoeffs(coeffs);

    m_RGBCurves.LoadCurve(storage, reader, kRGBCurveName, 0);
    m_YUVCurves.LoadCurve(storage, reader, kYUVCurveName, 1);

    std::int32_t count = 0;
    reader.ReadIntDef("HSLCurvePointsCount", &count, 0);
    // Clamped before the cast and the reserve: a stored -1 becomes 0 instead of a huge size, and a
    // large count stops at the limit.
    count = std::clamp(count, 0, kMaxHSLCurvePoints);
    m_HSLCurvePoints.clear();
    m_HSLCurvePoints.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const PointKeys k = PointKeysAt(static_cast<std::size_t>(i));
        HSLCurvePoint p;
        // Missing values get defaults point by point: 1 for V and E, 0 for the rest.
        reader.ReadIntDef(k.c, &p.C, 0);
        reader.ReadIntDef(k.v, &p.V, 1);
        reader.ReadIntDef(k.e, &p.E, 1);
        reader.ReadDoubleDef(k.x, &p.X, 0);
        reader.ReadDoubleDef(k.y, &p.Y, 0);
        m_HSLCurvePoints.push_back(p);
    }

    m_LGG.Load(reader);
    return true;
}

// Each write stands before "&& ok", so one failure does not keep later values from being written,
// yet the result reports it.
bool CBaseEffectsParams::Save(CStorageWriter& storage, CPropertiesWriter& writer, bool full) {
    bool ok = true;
    if (m_HasLUTInterop3D)
        ok = writer.WriteInt("LUTInterop3D", m_LUTInterop3D) && ok;
    if (m_HasLUTInterop1D)
        ok = writer.WriteInt("LUTInterop1D", m_LUTInterop1D) && ok;
    // A save that is not full ends here, with just the interop settings that were set on this
    // object.
    if (!full)
        return ok;

    const std::int32_t lutId = m_Lut ? m_Lut->GetObjectID() : m_LutStoredID;
    ok = writer.WriteInt("LUTResourceID", lutId) && ok;
    for (const LevelField& f : Declarations())
        ok = writer.WriteInt(f.param.key, m_Levels.*f.member) && ok;
    // Left out when identity, which is what Load assumes for a missing key.
    if (m_ColorCoeffs != kIdentityCoeffs)
        ok = writer.WriteIntArray("ColorCoeffs", m_ColorCoeffs.data(), m_ColorCoeffs.size()) && ok;

    ok = m_RGBCurves.SaveCurve(storage, writer, kRGBCurveName) && ok;
    ok = m_YUVCurves.SaveCurve(storage, writer, kYUVCurveName) && ok;

    // Load reads this count first to know how many numbered keys to ask for, so it must match the
    // loop below, which also counts from 0.
    ok = writer.WriteInt("HSLCurvePointsCount",
                         static_cast<std::int32_t>(m_HSLCurvePoints.size())) &&
         ok;
    for (std::size_t i = 0; i < m_HSLCurvePoints.size(); ++i) {
        const PointKeys k = PointKeysAt(i);
        const HSLCurvePoint& p = m_HSLCurvePoints[i];
        ok = writer.WriteInt(k.c, p.C) && ok;
        ok = writer.WriteInt(k.v, p.V) && ok;
        ok = writer.WriteInt(k.e, p.E) && ok;
        ok = writer.WriteDouble(k.x, p.X) && ok;
        ok = writer.WriteDouble(k.y, p.Y) && ok;
    }

    ok = m_LGG.Save(writer) && ok;
    return ok;
}
