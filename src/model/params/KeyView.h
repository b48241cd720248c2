#pragma once
// One view over the key list of the four key-framed kinds that the curve editors handle: integer
// (6), double (7), colour (15) and boolean (16, also every other kind). Values are in stored units
// as doubles; a colour key's value is its level word (KeyColorLevel), a boolean key's 1 or 0.

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "model/params/ParameterComplexBool.h"
#include "model/params/ParameterComplexColor.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterComplexLong.h"

// The level word of a colour (HLS of the colour with red in its low byte, through the image
// library's one-pixel conversions: lightness in bits 16..23, saturation in 8..15, hue in 0..7) and
// back.
std::uint32_t KeyColorLevel(std::uint32_t color);
std::uint32_t KeyLevelColor(std::uint32_t level);

class CKeyView;

// Every other parameter of the list with the active parameter's value-type caption (none when the
// caption is empty) takes the active parameter's key positions by index; curves of changed ones
// are recomputed.
void CopyLinkedKeyPositions(CBaseParameter* active, const std::vector<CBaseParameter*>& list);

class CKeyView {
public:
    explicit CKeyView(CBaseParameter* p) : m_P(p) {
        if (!p)
            return;
        m_Kind = p->GetKind();
        if (m_Kind == kParamComplexLong)
            m_L = dynamic_cast<CParameterComplexLong*>(p);
        else if (m_Kind == kParamComplexDouble)
            m_D = dynamic_cast<CParameterComplexDouble*>(p);
        else if (m_Kind == kParamComplexColor)
            m_C = dynamic_cast<CParameterComplexColor*>(p);
        else
            m_B = dynamic_cast<CParameterComplexBool*>(p);
        if (!m_L && !m_D && !m_C && !m_B)
            m_Kind = 0;
    }

    bool Valid() const { return m_Kind != 0; }
    // 6, 7, 15 or 16 (any other kind that carries boolean keys); 0 for none.
    int Kind() const {
        return m_Kind == 6 || m_Kind == 7 || m_Kind == 15 || !Valid() ? m_Kind : 16;
    }
    bool Numeric() const { return m_L || m_D; }
    CBaseParameter* Parameter() const { return m_P; }
    CParameterComplexLong* Long() const { return m_L; }
    CParameterComplexDouble* Double() const { return m_D; }
    CParameterComplexColor* Color() const { return m_C; }
    CParameterComplexBool* Bool() const { return m_B; }
    int Divider() const {
        const int d = m_P ? m_P->GetDivider() : 1;
        return d != 0 ? d : 1;
    }

    int Count() const { return m_P ? m_P->GetKeyPointCount() : 0; }
    double Position(int i) const {
        if (m_L)
            return Pos(*m_L, i);
        if (m_D)
            return Pos(*m_D, i);
        if (m_C)
            return Pos(*m_C, i);
        if (m_B)
            return Pos(*m_B, i);
        return 0;
    }
    void SetPosition(int i, double p) {
        if (m_L)
            SetPos(*m_L, i, p);
        else if (m_D)
            SetPos(*m_D, i, p);
        else if (m_C)
            SetPos(*m_C, i, p);
        else if (m_B)
            SetPos(*m_B, i, p);
    }
    // Stored units; colour keys: the level word; boolean keys: 1 or 0.
    double Value(int i) const {
        if (m_L) {
            auto* k = m_L->GetKeyPoint(i);
            return k ? k->m_Value : 0;
        }
        if (m_D) {
            auto* k = m_D->GetKeyPoint(i);
            return k ? k->m_Value : 0;
        }
        if (m_C) {
            auto* k = m_C->GetKeyPoint(i);
            return k ? KeyColorLevel(k->m_Value) : 0;
        }
        if (m_B) {
            auto* k = m_B->GetKeyPoint(i);
            return k && k->m_Value ? 1.0 : 0.0;
        }
        return 0;
    }
    // The value made valid for the kind: integers rounded into their range, doubles clamped,
    // levels rounded into 0..0xFFFFFF, booleans true from 0.5 on.
    double MakeValid(double v) const {
        if (m_L)
            return m_L->ClampToRange(v);
        if (m_D)
            return m_D->ClampValue(v, false);
        if (m_C)
            return ClampColorValue(v);
        return v >= 0.5 ? 1.0 : 0.0;
    }
    // Sets the key's value (made valid). A colour key takes the level's lightness (bits 16..23)
    // and keeps its hue and saturation.
    void SetValue(int i, double v) {
        if (m_L) {
            if (auto* k = m_L->GetKeyPoint(i))
                k->m_Value = m_L->ClampToRange(v);
        } else if (m_D) {
            if (auto* k = m_D->GetKeyPoint(i))
                k->m_Value = m_D->ClampValue(v, false);
        } else if (m_C) {
            if (auto* k = m_C->GetKeyPoint(i))
                SetColorLevel(k->m_Value, ClampColorValue(v));
        } else if (m_B) {
            if (auto* k = m_B->GetKeyPoint(i))
                k->m_Value = v >= 0.5;
        }
    }
    // The value as the value edits take it: a colour key's as a colour, the rest in stored units.
    double StoredValue(int i) const {
        if (m_C) {
            auto* k = m_C->GetKeyPoint(i);
            return k ? double(k->m_Value) : 0.0;
        }
        return Value(i);
    }
    void SetStoredValue(int i, double v) {
        if (m_C) {
            if (auto* k = m_C->GetKeyPoint(i))
                k->m_Value = ClampColorValue(v);
            return;
        }
        SetValue(i, v);
    }
    static void SetColorLevel(std::uint32_t& color, std::uint32_t level) {
        const std::uint32_t old = KeyColorLevel(color);
        color = KeyLevelColor((old & 0xFFFFu) | (level & ~0xFFFFu)) & 0xFFFFFFu;
    }
    // The handles and curve flags of integer, double and colour keys (null otherwise).
    CParameterCPPoint* Curve(int i) const {
        if (m_L)
            return m_L->GetKeyPoint(i);
        if (m_D)
            return m_D->GetKeyPoint(i);
        if (m_C)
            return m_C->GetKeyPoint(i);
        return nullptr;
    }
    // The run settings and samples of integer and double keys (null otherwise).
    CParameterSplinePoints* Spline(int i) const {
        if (m_L)
            return m_L->GetKeyPoint(i);
        if (m_D)
            return m_D->GetKeyPoint(i);
        return nullptr;
    }
    // The range in stored units (integer and double: the declared range, 0..0 without one;
    // colour: the level range; boolean 0..1).
    std::pair<double, double> Range() const {
        if (m_L) {
            int a = 0, b = 0;
            m_L->GetIntRange(&a, &b);
            return {a, b};
        }
        if (m_D) {
            double a = 0, b = 0;
            m_D->GetDoubleRange(&a, &b);
            return {a, b};
        }
        if (m_C) {
            if (m_C->HasRange())
                return {double(m_C->GetMinValue()), double(m_C->GetMaxValue())};
            return {0.0, double(0xFFFFFF)};
        }
        return {0.0, 1.0};
    }
    void Recalc() {
        if (m_P)
            m_P->RecalcCurves();
    }
    void Remove(int i) {
        if (m_L)
            m_L->RemoveKeyPointAt(i);
        else if (m_D)
            m_D->RemoveKeyPointAt(i);
        else if (m_C)
            m_C->RemoveKeyPointAt(i);
        else if (m_B)
            m_B->RemoveKeyPointAt(i);
    }
    // Inserts a key of the kind at index i (clamped to the list) with a valid value; a colour key's
    // value is a colour here, not a level. Returns the index used.
    int Insert(int i, double position, double value) {
        const int n = Count();
        i = i < 0 ? 0 : (i > n ? n : i);
        if (m_L)
            InsertInto(*m_L, i, position, m_L->ClampToRange(value), true);
        else if (m_D)
            InsertInto(*m_D, i, position, m_D->ClampValue(value, false), true);
        else if (m_C)
            InsertInto(*m_C, i, position, ClampColorValue(value), false);
        else if (m_B)
            InsertInto(*m_B, i, position, value >= 0.5, false);
        else
            return -1;
        return i;
    }
    // The parameter's value at a frame of an owner lasting duration frames (stored units; colour:
    // the colour).
    double ValueAtFrame(int frame, int duration) const {
        if (m_L)
            return GetLongParamValueAt(m_P, frame, duration);
        if (m_D)
            return GetDoubleParamValueAt(m_P, frame, duration);
        if (m_C)
            return GetColorParamValueAt(m_P, frame, duration);
        if (m_B)
            return GetIntParamValueAtD(m_P, frame, duration);
        return 0;
    }

private:
    template <class T> static double Pos(const T& p, int i) {
        auto* k = p.GetKeyPoint(i);
        return k ? k->m_Position : 0;
    }
    template <class T> static void SetPos(T& p, int i, double v) {
        if (auto* k = p.GetKeyPoint(i))
            k->m_Position = v;
    }
    template <class T, class V>
    static void InsertInto(T& p, int i, double position, V value, bool spline) {
        using Key = typename T::KeyPoint;
        std::unique_ptr<Key> key;
        if constexpr (std::is_base_of_v<CParameterSplinePoints, typename T::KeyPoint>) {
            (void)spline;
            key = std::make_unique<Key>(CParameterSplinePoints(0, 3, 0, 0), position,
                                        static_cast<typename T::Value>(value));
        } else {
            key = std::make_unique<Key>(position, static_cast<typename T::Value>(value));
        }
        key->m_DragOrigin = key->m_Value;
        p.GetPoints().insert(p.GetPoints().begin() + i, std::move(key));
    }

    CBaseParameter* m_P = nullptr;
    int m_Kind = 0;
    CParameterComplexLong* m_L = nullptr;
    CParameterComplexDouble* m_D = nullptr;
    CParameterComplexColor* m_C = nullptr;
    CParameterComplexBool* m_B = nullptr;
};
