/*
 * Turns key-framed numbers and their template records into the form they are stored in, and back.
 * A key list becomes a vector of flat records with one entry per key in list order, and reading it
 * back empties the parameter before appending from that vector. The beat, fading-sine and
 * telemetry records go through a properties reader or writer, with the caller's divider passed on
 * to each.
 */
#pragma once
// Conversions between the key lists of the key-framed kinds and their stored records, and the
// template records of the key-framed numbers.

#include <memory>
#include <vector>

#include "model/params/BaseKeyPoints.h"
#include "model/params/ComplexNumber.h"
#include "model/params/KeyListForms.h"

// Widens values to double so that one record type serves each value type P may have.
template <class P> std::vector<StoredSplineKey> StoredSplineKeys(const P& parameter) {
    std::vector<StoredSplineKey> keys;
    keys.reserve(parameter.GetPoints().size());
    for (const auto& k : parameter.GetPoints())
        keys.push_back({k->m_Position, static_cast<double>(k->m_Value), k->GetSmooth() ? 1 : 0,
                        k->GetCurveType(), k->GetLowCount(), k->GetHighCount(), k->GetCurveFlags(),
                        k->GetHandle1().dx, k->GetHandle1().dy, k->GetHandle2().dx,
                        k->GetHandle2().dy});
    return keys;
}

template <class P>
void SetStoredSplineKeys(P& parameter, const std::vector<StoredSplineKey>& keys) {
    using Value = typename P::Value;
    // The stored list replaces the old keys, so an empty vector leaves the parameter without keys.
    parameter.DeleteAllPoints();
    for (const StoredSplineKey& s : keys) {
        // Casting to an integer Value drops a fraction: 2.7 becomes 2.
        auto* k = parameter.AppendKeyPoint(s.position, static_cast<Value>(s.value), s.smooth,
                                           s.curveType, s.prevCount, s.nextCount);
        // Flags and handles are not among the append arguments, so they are set on the new key.
        k->SetCurveFlags(static_cast<std::uint8_t>(s.curveFlags));
        k->SetHandle1(s.h1dx, s.h1dy);
        k->SetHandle2(s.h2dx, s.h2dy);
    }
}

// The beat, fading-sine and telemetry records: each one present and complete replaces the
// parameter's, a missing one removes it.
inline void LoadNumberRecords(CComplexNumberRecords& p, CPropertiesReader& reader, int divider) {
    // Each record is read into a local first, so a failed read empties the slot instead of leaving
    // a half-filled record.
    BeatsSettings beats;
    *p.GetBeatsSettingsSlot() = LoadBeatsSettings(&beats, reader, divider)
                                    ? std::make_unique<BeatsSettings>(beats)
                                    : nullptr;
    FadingSineSettings sine;
    *p.GetFadingSineSettingsSlot() = LoadFadingSineSettings(&sine, reader, divider)
                                         ? std::make_unique<FadingSineSettings>(sine)
                                         : nullptr;
    TelemetryTemplateSettings telemetry;
    const bool hasTelemetry = LoadTelemetryTemplateSettings(&telemetry, reader, divider);
    p.SetTelemetrySettings(hasTelemetry ? &telemetry : nullptr);
}

inline void ClearNumberRecords(CComplexNumberRecords& p) {
    p.GetBeatsSettingsSlot()->reset();
    p.GetFadingSineSettingsSlot()->reset();
    p.SetTelemetrySettings(nullptr);
}

inline bool SaveNumberRecords(const CComplexNumberRecords& p, CPropertiesWriter& writer,
                              int divider) {
    bool ok = true;
    // The save call stands before "&& ok", so a failure does not stop the later records from being
    // written.
    if (const BeatsSettings* r = p.GetBeatsSettings())
        ok = SaveBeatsSettings(*r, writer, divider) && ok;
    if (const FadingSineSettings* r = p.GetFadingSineSettings())
        ok = SaveFadingSineSettings(*r, writer, divider) && ok;
    if (const TelemetryTemplateSettings* r = p.GetTelemetryTemplateSettings())
        ok = SaveTelemetryTemplateSettings(*r, writer, divider) && ok;
    return ok;
}
