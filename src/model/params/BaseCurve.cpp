/*
 * Builds, compares, copies and stores a set of four optional level curves, where an empty slot
 * stands for the identity. Whether the whole set is the identity decides the rest: such a set is
 * copied as no curves and saved as a single flag. Otherwise each present curve gets its own
 * sub-storage, and loading fills a freshly created curve from it.
 */
#include "model/params/BaseCurve.h"

#include <cmath>
#include <string>

#include "model/params/ParameterComplexLong.h"
#include "platform/win/Log.h"

const FMTID FMTID_CurveSection = {
    0x3E614791, 0x26C6, 0x478B, {0xB4, 0x6E, 0xCF, 0xE9, 0xCC, 0xE4, 0x96, 0xA5}};

namespace {

struct CurveSlot {
    const char* key;
    const char* caption;
};

constexpr CurveSlot kSlots[CBaseCurve::kSlotCount] = {
    {"Curves123", "Curve: all channels"},
    {"Curves1", "Curve: channel 1"},
    {"Curves2", "Curve: channel 2"},
    {"Curves3", "Curve: channel 3"},
};

std::string SlotStorageName(std::string_view name, int slot) {
    return std::string(name) + std::to_string(slot);
}

} // namespace

std::unique_ptr<CBaseParameter> CBaseCurve::CreateCurveParameter(int slot, int /*colourSet*/) {
    if (slot < 0 || slot >= kSlotCount)
        return nullptr;
    // The end values are set before RecalcCurves, so that what it computes matches the 0 to 255
    // line.
    auto curve =
        std::make_unique<CParameterComplexLong>(nullptr, 0, kSlots[slot].key, kSlots[slot].caption);
    curve->SetRange(0, 255);
    curve->SetChangingMode(3, true);
    SetStartEndValuesRaw(curve.get(), 0, 255);
    curve->RecalcCurves();
    return curve;
}

bool IsIdentityCurve(const CBaseParameter* curve) {
    const auto* p = dynamic_cast<const CParameterComplexLong*>(curve);
    if (!p || p->GetKeyPointCount() != 2)
        return false;
    int first = 0, last = 0;
    GetStartEndIntValues(p, &first, &last);
    // Positions are compared as rounded levels, so tiny deviations pass: 0.001 * 255 = 0.255
    // rounds to 0, while 0.004 * 255 = 1.02 rounds to 1 and is no identity.
    return first == 0 && last == 255 && std::lround(p->FirstKey()->m_Position * 255) == 0 &&
           std::lround(p->LastKey()->m_Position * 255) == 255;
}

void CBaseCurve::FreeCurves() {
    for (auto& c : m_Curves)
        c.reset();
}

bool CBaseCurve::CopyFrom(const CBaseCurve& other) {
    FreeCurves();
    // Identity curves that are present in the source are not cloned here, so HasCurves can be true
    // for the source and false for the copy.
    if (other.IsDefault())
        return true;
    for (int i = 0; i < kSlotCount; ++i) {
        if (!other.m_Curves[i])
            continue;
        m_Curves[i] = other.m_Curves[i]->Clone();
        m_Curves[i]->RecalcCurves();
    }
    return true;
}

bool CBaseCurve::IsDefault() const {
    for (const auto& c : m_Curves)
        if (c && !IsIdentityCurve(c.get()))
            return false;
    return true;
}

bool CBaseCurve::HasCurves() const {
    for (const auto& c : m_Curves)
        if (c)
            return true;
    return false;
}

CBaseParameter* CBaseCurve::GetCurve(int slot) const {
    return slot >= 0 && slot < kSlotCount ? m_Curves[slot].get() : nullptr;
}

void CBaseCurve::SetCurve(int slot, std::unique_ptr<CBaseParameter> curve) {
    if (slot >= 0 && slot < kSlotCount)
        m_Curves[slot] = std::move(curve);
}

bool CBaseCurve::LoadCurve(CStorageReader& storage, CPropertiesReader& reader,
                           std::string_view name, int colourSet) {
    FreeCurves();
    std::int32_t isDefault = 1;
    reader.ReadIntDef("Default" + std::string(name), &isDefault, 1);
    if (isDefault != 0)
        return true;
    for (int i = 0; i < kSlotCount; ++i) {
        CStorageReader sub = storage.OpenStorage(SlotStorageName(name, i));
        // A slot without a sub-storage is normal, since empty slots are not saved; it stays null
        // and the other slots still load.
        if (sub.IsFailed())
            continue;
        CPropertiesReader set = sub.OpenProperties(FMTID_CurveSection);
        if (set.IsPropertiesFailed())
            continue;
        m_Curves[i] = CreateCurveParameter(i, colourSet);
        m_Curves[i]->LoadParameter(sub, set);
    }
    return true;
}

bool CBaseCurve::SaveCurve(CStorageWriter& storage, CPropertiesWriter& writer,
                           std::string_view name) {
    const bool isDefault = IsDefault();
    bool ok = writer.WriteInt("Default" + std::string(name), isDefault ? 1 : 0);
    if (isDefault)
        return ok;
    // Once one curve differs, each present curve is written, identity ones included. A failed slot
    // is logged and makes the result false, but the remaining slots are still tried.
    for (int i = 0; i < kSlotCount; ++i) {
        CBaseParameter* curve = m_Curves[i].get();
        if (!curve)
            continue;
        bool saved = false;
        CStorageWriter sub = storage.CreateStorage(SlotStorageName(name, i));
        if (!sub.IsFailed()) {
            CPropertiesWriter set = sub.CreateProperties(FMTID_CurveSection);
            saved = !set.IsPropertiesFailed() && curve->SaveParameter(sub, set);
            set.CloseProperties();
            // Commit stands first so that it runs even when saving failed; the other order would
            // skip it.
            saved = sub.Commit() && saved;
        }
        if (!saved)
            QC_LOG_ERROR("SaveCurve fail: %s - %s", std::string(name).c_str(),
                         curve->GetKeyName().c_str());
        ok = saved && ok;
    }
    return ok;
}
