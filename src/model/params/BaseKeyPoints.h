#pragma once
// The value model of every parameter kind that carries a value: an ordered list of key points over
// the owner's duration, a current value, an optional range, a stretch mode and a curve smoothness.

#include <cmath>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "model/params/BaseParameter.h"
#include "model/params/ParameterPoints.h"

template <class TPoints, class TValue, class TStore> class CBaseKeyPoints : public CBaseParameter {
public:
    using KeyPoint = CParameterKeyPoint<TPoints, TValue>;
    using Value = TValue;
    using Store = TStore;

    CBaseKeyPoints(CBaseParameter* parent, const TStore& current, const char* keyName,
                   const char* caption, const char* description, const char* tooltip)
        : CBaseParameter(parent, keyName, caption, description, tooltip), m_CurrentValue(current) {}
    ~CBaseKeyPoints() override { DeleteAllPoints(); }

    int GetKeyPointCount() const override { return static_cast<int>(m_Points.size()); }
    int GetStretchMode() const override { return m_StretchMode; }
    void SetStretchMode(int mode) override { m_StretchMode = mode; }

    // Same kind and mode, key count, stretch mode, and exactly equal positions and values.
    bool IsEqual(const CBaseParameter& other) const override {
        if (!CBaseParameter::IsEqual(other))
            return false;
        const auto* o = dynamic_cast<const CBaseKeyPoints*>(&other);
        if (!o || o->m_Points.size() != m_Points.size() || o->m_StretchMode != m_StretchMode)
            return false;
        for (std::size_t i = 0; i < m_Points.size(); ++i)
            if (m_Points[i]->m_Position != o->m_Points[i]->m_Position ||
                m_Points[i]->m_Value != o->m_Points[i]->m_Value)
                return false;
        return true;
    }

    // The template copy: base, stretch mode, keys between the same kinds, then (unless flags has
    // bit 2) current value, range and smoothness.
    void CopyFrom(CBaseParameter* target, int flags) const override {
        CopyTemplatePart(target, flags);
    }

    virtual void SetCurrentValue(const TStore& value) { m_CurrentValue = value; }
    virtual TStore GetCurrentValue() const { return m_CurrentValue; }
    virtual CBaseParameter* SetRange(TValue min, TValue max) {
        SetState(kStateHasRange, true);
        m_MinValue = min;
        m_MaxValue = max;
        return this;
    }
    TValue GetMinValue() const { return m_MinValue; }
    TValue GetMaxValue() const { return m_MaxValue; }
    bool HasRange() const { return HasState(kStateHasRange); }
    int GetCurveSmoothness() const { return m_CurveSmoothness; }
    void SetCurveSmoothness(int s) { m_CurveSmoothness = s; }

    KeyPoint* AddKeyPoint(double position, TValue value) {
        m_Points.push_back(std::make_unique<KeyPoint>(position, value));
        return m_Points.back().get();
    }
    // A key of the key-framed numbers with its run settings.
    KeyPoint*
    AppendKeyPoint(double position, TValue value, int trackStart, int curveType, int prevCount,
                   int nextCount) requires std::is_base_of_v<CParameterSplinePoints, TPoints> {
        m_Points.push_back(std::make_unique<KeyPoint>(
            CParameterSplinePoints(trackStart, curveType, prevCount, nextCount), position, value));
        return m_Points.back().get();
    }
    void DeleteAllPoints() { m_Points.clear(); }
    void RemoveKeyPointAt(int index) {
        if (index >= 0 && index < GetKeyPointCount())
            m_Points.erase(m_Points.begin() + index);
    }
    KeyPoint* GetKeyPoint(int index) {
        return index >= 0 && index < GetKeyPointCount()
                   ? m_Points[static_cast<std::size_t>(index)].get()
                   : nullptr;
    }
    const KeyPoint* GetKeyPoint(int index) const {
        return index >= 0 && index < GetKeyPointCount()
                   ? m_Points[static_cast<std::size_t>(index)].get()
                   : nullptr;
    }
    const std::vector<std::unique_ptr<KeyPoint>>& GetPoints() const { return m_Points; }
    std::vector<std::unique_ptr<KeyPoint>>& GetPoints() { return m_Points; }
    KeyPoint* FirstKey() { return m_Points.empty() ? nullptr : m_Points.front().get(); }
    KeyPoint* LastKey() { return m_Points.empty() ? nullptr : m_Points.back().get(); }
    const KeyPoint* FirstKey() const { return m_Points.empty() ? nullptr : m_Points.front().get(); }
    const KeyPoint* LastKey() const { return m_Points.empty() ? nullptr : m_Points.back().get(); }

    TValue GetKeyValueAt(int index) const {
        const KeyPoint* k = GetKeyPoint(index);
        return k ? k->m_Value : TValue{};
    }
    void SetKeyValueAt(int index, TValue v) {
        if (KeyPoint* k = GetKeyPoint(index))
            k->m_Value = v;
    }

    // x rounded (halves away from zero) and kept inside the integer range when there is one. A
    // parameter without a set range reports 0..0, which is no range: its values are not clamped.
    int ClampToRange(double x) const {
        int v = RoundHalfAway(x);
        int mn = 0, mx = 0;
        if (HasRange() && GetIntRange(&mn, &mx)) {
            if (v < mn)
                v = mn;
            else if (v > mx)
                v = mx;
        }
        return v;
    }

    // Sets the first and the last key's values, then the mode (1 when they differ).
    void SetStartEndValues(TValue first, TValue last) {
        if (m_Points.empty())
            return;
        m_Points.front()->m_Value = first;
        m_Points.back()->m_Value = last;
        SetChangingMode(last != first ? 1 : 0, true);
    }

    // In mode 0 a key-framed kind keeps equal ends.
    void MakeEndsEqual(bool withDragOrigin) {
        if (m_Points.size() < 2)
            return;
        m_Points.back()->m_Value = m_Points.front()->m_Value;
        if (withDragOrigin)
            m_Points.back()->m_DragOrigin = m_Points.front()->m_DragOrigin;
    }

    // The row's spin takes the range (thousandths of double values, rounded half to even) when
    // the parameter has a range and its edit flags ask for a spin.
    void ApplySpinRange() {
        IGridSpin* spin = GetItemSpinButton();
        if (!spin || !HasRange() || !(m_EditFlags & 1))
            return;
        const double lo = static_cast<double>(m_MinValue), hi = static_cast<double>(m_MaxValue);
        if (HasState(kStateDoubleValued))
            spin->SetRange(static_cast<int>(std::nearbyint(lo * 1000)),
                           static_cast<int>(std::nearbyint(hi * 1000)));
        else
            spin->SetRange(RoundHalfAway(lo), RoundHalfAway(hi));
    }

    // Mode 0: not animated; mode 1: when the ends differ; modes 2 to 4: always.
    bool IsAnimated() const override {
        if (m_ChangingMode > 1)
            return true;
        if (m_ChangingMode == 1)
            return !m_Points.empty() && m_Points.front()->m_Value != m_Points.back()->m_Value;
        return false;
    }

protected:
    // Steps 1 to 3 of the key-framed copies: base copy, stretch mode, keys when the target is the
    // same class, then current value, range and smoothness unless flags has bit 2. Returns the
    // target as this class when it is one.
    CBaseKeyPoints* CopyTemplatePart(CBaseParameter* target, int flags) const {
        if (!target || target == this)
            return nullptr;
        CBaseParameter::CopyFrom(target, flags);
        target->SetStretchMode(GetStretchMode());
        auto* t = dynamic_cast<CBaseKeyPoints*>(target);
        if (!t || t->GetKind() != GetKind())
            return nullptr;
        t->m_Points.clear();
        for (const auto& k : m_Points)
            t->m_Points.push_back(std::make_unique<KeyPoint>(*k));
        if (!(flags & 2)) {
            t->m_CurrentValue = m_CurrentValue;
            t->m_MinValue = m_MinValue;
            t->m_MaxValue = m_MaxValue;
            t->SetState(kStateHasRange, HasState(kStateHasRange));
            t->m_CurveSmoothness = m_CurveSmoothness;
        }
        return t;
    }

    TStore m_CurrentValue;
    TValue m_MinValue{};
    TValue m_MaxValue{};
    std::int32_t m_CurveSmoothness = 30;
    std::int32_t m_StretchMode = 1;
    std::vector<std::unique_ptr<KeyPoint>> m_Points;
};
