#pragma once
// What the key-framed integer and the key-framed double share: a start and end value pair, keys
// with run settings and handles, the curved trajectories of the curve modes, the evaluation hints
// and the three key-point template records.

#include <cmath>
#include <memory>
#include <type_traits>
#include <utility>

#include "model/params/BaseKeyPoints.h"
#include "model/params/ParamTemplateSettings.h"

// The template records of a key-framed number (the integer and the double hold the same layouts, so
// copies between the two kinds carry them over).
class CComplexNumberRecords {
public:
    virtual ~CComplexNumberRecords() = default;

    void SetBeatsSettings(const BeatsSettings& r) {
        m_BeatsSettings = std::make_unique<BeatsSettings>(r);
    }
    void SetFadingSineSettings(const FadingSineSettings& r) {
        m_FadingSineSettings = std::make_unique<FadingSineSettings>(r);
    }
    void SetTelemetrySettings(const TelemetryTemplateSettings* r) {
        m_TelemetrySettings = r ? std::make_unique<TelemetryTemplateSettings>(*r) : nullptr;
    }
    const BeatsSettings* GetBeatsSettings() const { return m_BeatsSettings.get(); }
    const FadingSineSettings* GetFadingSineSettings() const { return m_FadingSineSettings.get(); }
    const TelemetryTemplateSettings* GetTelemetryTemplateSettings() const {
        return m_TelemetrySettings.get();
    }
    std::unique_ptr<BeatsSettings>* GetBeatsSettingsSlot() { return &m_BeatsSettings; }
    std::unique_ptr<FadingSineSettings>* GetFadingSineSettingsSlot() {
        return &m_FadingSineSettings;
    }

protected:
    void CopyRecordsTo(CComplexNumberRecords& t) const {
        t.m_BeatsSettings =
            m_BeatsSettings ? std::make_unique<BeatsSettings>(*m_BeatsSettings) : nullptr;
        t.m_FadingSineSettings = m_FadingSineSettings
                                     ? std::make_unique<FadingSineSettings>(*m_FadingSineSettings)
                                     : nullptr;
        t.m_TelemetrySettings =
            m_TelemetrySettings ? std::make_unique<TelemetryTemplateSettings>(*m_TelemetrySettings)
                                : nullptr;
    }

    std::unique_ptr<BeatsSettings> m_BeatsSettings;
    std::unique_ptr<FadingSineSettings> m_FadingSineSettings;
    std::unique_ptr<TelemetryTemplateSettings> m_TelemetrySettings;
};

template <class TValue>
class CComplexNumberParameter
    : public CBaseKeyPoints<CParameterSplinePoints, TValue, std::pair<TValue, TValue>>,
      public CComplexNumberRecords {
    using Base = CBaseKeyPoints<CParameterSplinePoints, TValue, std::pair<TValue, TValue>>;

public:
    using Pair = std::pair<TValue, TValue>;
    using typename Base::KeyPoint;

    // Keys (0, start) opening a run and (1, end), both curved; mode 1 when the two differ.
    CComplexNumberParameter(CBaseParameter* parent, const Pair& value, const char* keyName,
                            const char* caption, const char* description, const char* tooltip)
        : Base(parent, value, keyName, caption, description, tooltip) {
        this->AppendKeyPoint(0.0, value.first, 1, 3, 0, 0);
        this->AppendKeyPoint(1.0, value.second, 0, 3, 0, 0);
        this->m_ChangingMode = value.first != value.second ? 1 : 0;
    }

    // Base copy, stretch mode, keys and values (same kind), the target's mode with refresh, and
    // (unless flags has bit 2) the template records into a key-framed integer or double target.
    void CopyFrom(CBaseParameter* target, int flags) const override {
        if (!target || target == this)
            return;
        this->CopyTemplatePart(target, flags);
        target->SetChangingMode(this->m_ChangingMode, true);
        if (!(flags & 2))
            if (auto* r = dynamic_cast<CComplexNumberRecords*>(target))
                CopyRecordsTo(*r);
    }

    // Positions, values, run settings and the built flag must match; handles count only where both
    // keys were built as curves.
    bool IsEqual(const CBaseParameter& other) const override {
        if (!CBaseParameter::IsEqual(other))
            return false;
        const auto* o = dynamic_cast<const CComplexNumberParameter*>(&other);
        if (!o || o->m_Points.size() != this->m_Points.size() ||
            o->m_StretchMode != this->m_StretchMode)
            return false;
        for (std::size_t i = 0; i < this->m_Points.size(); ++i) {
            const KeyPoint& a = *this->m_Points[i];
            const KeyPoint& b = *o->m_Points[i];
            if (a.m_Position != b.m_Position || a.m_Value != b.m_Value ||
                a.GetSmooth() != b.GetSmooth() || a.GetCurveType() != b.GetCurveType() ||
                a.GetCurveModes() != b.GetCurveModes() || !SameCurveHandles(a, b))
                return false;
        }
        return true;
    }

    void SetChangingMode(int mode, bool refresh) override {
        if (this->m_Flags & kParamFlagConstantOnly)
            mode = 0;
        if (auto* row = VarRow())
            row->SetTwoValueMode(mode);
        CBaseParameter::SetChangingMode(mode, refresh);
        if (this->m_ChangingMode == 0)
            this->MakeEndsEqual(false);
    }

    // The first and last keys take the current pair; mode 1 when they differ, else 0.
    void ApplyCurrentValue() override {
        if (this->m_Points.empty())
            return;
        this->m_Points.front()->m_Value = this->m_CurrentValue.first;
        this->m_Points.back()->m_Value = this->m_CurrentValue.second;
        this->m_ChangingMode = this->m_CurrentValue.first != this->m_CurrentValue.second ? 1 : 0;
        if (auto* row = VarRow())
            row->SetValues(this->m_CurrentValue.first, this->m_CurrentValue.second, true);
    }

    // ---- the number row ----
    void ShowKeyValue() override {
        if (auto* row = VarRow(); row && !this->m_Points.empty())
            row->SetValues(this->m_Points.front()->m_Value, this->m_Points.back()->m_Value, true);
    }
    void SetGridItemOption(int value) override {
        if (this->m_GridItem)
            this->m_GridItem->SetHighlight(value != 0);
    }
    // The base texts, then the captions of the two sub-rows of double rows.
    void UpdateModeTexts() override;
    // The bound row as its number class (null without one).
    auto* VarRow() const {
        using Row = std::conditional_t<std::is_same_v<TValue, double>, IGridVarDItem, IGridVarItem>;
        return dynamic_cast<Row*>(this->m_GridItem.Get());
    }

    void GetStartEndValues(TValue* first, TValue* last) const {
        if (this->m_Points.empty())
            return;
        if (first)
            *first = this->m_Points.front()->m_Value;
        if (last)
            *last = this->m_Points.back()->m_Value;
    }
    // Both end values; the mode is left alone.
    void SetStartEndKeyValues(TValue first, TValue last) {
        if (this->m_Points.empty())
            return;
        this->m_Points.front()->m_Value = first;
        this->m_Points.back()->m_Value = last;
    }
    void SetConstantKeyValue(TValue v) { SetStartEndKeyValues(v, v); }

    // Evaluation hints (rewritten by evaluation; one thread evaluates a parameter at a time).
    int& SegmentHint() const { return m_SegmentHint; }
    int& TrajectoryHint() const { return m_TrajectoryHint; }

protected:
    mutable int m_SegmentHint = -1;
    mutable int m_TrajectoryHint = -1;
};
