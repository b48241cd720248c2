/*
 * Replaces the keys of one key-framed number with those of another, taking each value from the
 * source's stored units to shown units and on to the target's. The copying is done by one
 * template, Transfer, which the typed overloads call directly. The pointer-based route first finds
 * the concrete integer or double type of both sides and leaves the target alone if either does not
 * fit. Only that route reads the Ctrl key and puts the target's ends back after an empty source.
 * Presets go through a file-level project pointer, which has to be installed first.
 */
#include "model/params/KeyPointTransfer.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "model/params/InputState.h"
#include "model/params/KeyValue.h"

namespace {

ITransparencyPresetProject* g_presetProject = nullptr;

constexpr const char* kTransparencyLevels = "TransparencyLevels";

// The ends of an open range, in either kind.
bool IsOpenRangeMarker(double v) {
    // Exact comparison works because a double holds each 32-bit integer without rounding.
    return v == 2147483647.0 || v == -2147483648.0;
}

template <class S, class T> void Transfer(const S& source, T& target, bool rescale, bool reverse) {
    const auto [sMin, sMax] = GetDeclaredRange(source);
    auto [tMin, tMax] = GetDeclaredRange(target);
    const double sd = source.GetDivider() > 0 ? source.GetDivider() : 1;
    const double td = target.GetDivider() > 0 ? target.GetDivider() : 1;
    // A target whose ends already differ keeps its span, whatever its declared range.
    if (target.GetKeyPointCount() >= 2) {
        // The ends must be read before the list is emptied below. Ends of 80 and 20 give the span
        // 20..80, so a falling target does not turn the curve upside down.
        const double first = target.FirstKey()->m_Value, last = target.LastKey()->m_Value;
        if (first != last) {
            tMin = std::min(first, last);
            tMax = std::max(first, last);
        }
    }
    // Equal source bounds would make the ratio divide by zero, and an open end gives no usable
    // scale; such copies keep their shown values.
    rescale = rescale && sMin != sMax && tMin != tMax && !IsOpenRangeMarker(sMin) &&
              !IsOpenRangeMarker(sMax) && !IsOpenRangeMarker(tMin) && !IsOpenRangeMarker(tMax);

    // Source and target must be different objects, since the source's keys are read only after
    // this.
    target.DeleteAllPoints();
    const auto& keys = source.GetPoints();
    // The ratio relates shown units: 0..10000 with divider 100 into 0..1 with divider 1 gives
    // 0.01, so a stored 5000 is shown as 50 and arrives as 0.5.
    const double ratio = rescale ? ((tMax - tMin) / td) / ((sMax - sMin) / sd) : 1.0;
    const int count = static_cast<int>(keys.size());
    for (int i = 0; i < count; ++i) {
        // Walking backwards makes the mirrored positions ascend: 0, 0.2, 1 becomes 0, 0.8, 1.
        const auto& k = *keys[static_cast<std::size_t>(reverse ? count - 1 - i : i)];
        double v = k.m_Value / sd;
        if (rescale)
            v = (v - sMin / sd) * ratio + tMin / td;
        auto* n = target.AppendKeyPoint(k.m_Position, ToKeyValue(target, v * td), k.GetSmooth(),
                                        k.GetCurveType(), k.GetLowCount(), k.GetHighCount());
        // Heights are differences, so they take the ratio and the dividers but no range offset; dx
        // runs along time and is not scaled.
        const auto scaled = [&](CurveVector h) {
            return CurveVector{h.dx, h.dy / sd * ratio * td};
        };
        CurveVector h1 = scaled(k.GetHandle1()), h2 = scaled(k.GetHandle2());
        std::uint8_t flags = k.GetCurveFlags();
        if (reverse) {
            // Mirrored in time: the outgoing handle comes in and the incoming one goes out.
            const CurveVector in = k.IsHandle2Set() ? CurveVector{-h2.dx, h2.dy} : CurveVector{};
            // A handle that is not set becomes zero here, even if it stored numbers; the forward
            // copy keeps them.
            const CurveVector out = k.IsHandle1Set() ? CurveVector{-h1.dx, h1.dy} : CurveVector{};
            h1 = in;
            h2 = out;
            // Only the two handle bits trade places; other flags, such as kCurveBuilt, are carried
            // over.
            flags = static_cast<std::uint8_t>((flags & ~(kCurveHandle1Set | kCurveHandle2Set)) |
                                              (k.IsHandle2Set() ? kCurveHandle1Set : 0) |
                                              (k.IsHandle1Set() ? kCurveHandle2Set : 0));
            n->m_Position = 1.0 - k.m_Position;
        }
        n->SetHandle1(h1.dx, h1.dy);
        n->SetHandle2(h2.dx, h2.dy);
        n->SetCurveFlags(flags);
    }
}

// Kinds 6 and 7 only.
template <class F> bool WithNumber(CBaseParameter* p, F&& f) {
    // The result is true only if the callback ran, which needs both the kind and the dynamic type
    // to match.
    if (!p)
        return false;
    if (p->GetKind() == kParamComplexLong)
        if (auto* l = dynamic_cast<CParameterComplexLong*>(p))
            return f(*l), true;
    if (p->GetKind() == kParamComplexDouble)
        if (auto* d = dynamic_cast<CParameterComplexDouble*>(p))
            return f(*d), true;
    return false;
}

// The keys a target holds when its source had none: its two ends at the values it showed.
template <class T>
void RestoreEnds(T& target, std::pair<typename T::Value, typename T::Value> ends) {
    target.AppendKeyPoint(0.0, ends.first, 1, 3, 0, 0);
    target.AppendKeyPoint(1.0, ends.second, 0, 3, 0, 0);
}

} // namespace

void SetTransparencyPresetProject(ITransparencyPresetProject* project) {
    // The pointer is not owned, so the project must outlive its use here; null uninstalls it.
    g_presetProject = project;
}

CBaseParameter* FindEffectParameter(const IEffectParameters* effect, const char* keyName) {
    if (!effect || !keyName || !*keyName)
        return nullptr;
    for (int i = 0, n = effect->GetParameterCount(); i < n; ++i)
        if (CBaseParameter* p = effect->GetParameterAt(i); p && p->KeyNameEquals(keyName))
            return p;
    return nullptr;
}

void KeyPointTransfer(const CParameterComplexLong& source, CParameterComplexDouble& target,
                      bool rescale, bool reverse) {
    Transfer(source, target, rescale, reverse);
}
void KeyPointTransfer(const CParameterComplexDouble& source, CParameterComplexDouble& target,
                      bool rescale, bool reverse) {
    Transfer(source, target, rescale, reverse);
}
void KeyPointTransfer(const CParameterComplexLong& source, CParameterComplexLong& target,
                      bool rescale, bool reverse) {
    Transfer(source, target, rescale, reverse);
}
void KeyPointTransfer(const CParameterComplexDouble& source, CParameterComplexLong& target,
                      bool rescale, bool reverse) {
    Transfer(source, target, rescale, reverse);
}

std::int32_t TransferKeyPoints(const IEffectParameters* effect, CBaseParameter* target,
                               CBaseParameter* source) {
    // This has to be settled before source is filled in below, because a missing source is what
    // asks for rescaling.
    const bool rescale = source == nullptr;
    if (!source)
        source = FindEffectParameter(effect, kTransparencyLevels);
    bool done = false;
    // Transfer would empty the very list it is about to read. Two nulls also end here and give -1.
    if (source == target) // a copy onto itself changes nothing
        return WithNumber(target, [](auto&) {}) ? target->GetChangingMode() : -1;
    WithNumber(target, [&](auto& t) {
        using Target = std::remove_reference_t<decltype(t)>;
        // Both ends are saved before Transfer deletes the keys that define them.
        std::pair<typename Target::Value, typename Target::Value> ends = t.GetCurrentValue();
        t.GetStartEndValues(&ends.first, &ends.second);
        // The nesting settles both types before the first change, so a source of the wrong kind
        // leaves the target's keys in place.
        done = WithNumber(source, [&](const auto& s) {
            Transfer(s, t, rescale, IsCtrlKeyDown());
            if (t.GetKeyPointCount() == 0)
                RestoreEnds(t, ends);
        });
    });
    return done ? source->GetChangingMode() : -1;
}

std::int32_t ApplyTransparencyLevelsFromTemplate(int index, CBaseParameter* target) {
    if (!g_presetProject)
        return -1;
    // The scene is held until the transfer returns, because effect is a bare pointer obtained from
    // it.
    std::shared_ptr<ITransparencyPresetScene> scene = g_presetProject->GetScene(index);
    IEffectParameters* effect = scene ? scene->GetFirstEffectOfFirstObject() : nullptr;
    return effect ? TransferKeyPoints(effect, target, nullptr) : -1;
}
