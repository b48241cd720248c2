#include "ui/scene/RibbonContext.h"

#include <array>
#include <utility>

#include "objects/shapes/BaseShapeObject.h"
#include "objects/shapes/EllipseObject.h"
#include "objects/shapes/LineObject.h"
#include "objects/shapes/RectangleObject.h"

namespace qc::ui {

namespace {
constexpr int kClassTooltip = 21;
constexpr int kClassText = 36;
constexpr int kClassCounter = 38;
constexpr int kClassTelemetryText = 44;
} // namespace

int ColorContextOf(const CBaseObject* object) {
    if (!object)
        return 0;
    if (object->HasKindFlag(kKindVideo))
        return 8;
    static constexpr std::array<std::pair<int, int>, 9> kTable{{{kClassRectangle, 2},
                                                                {kClassEllipse, 3},
                                                                {kClassLine, 1},
                                                                {kClassText, 4},
                                                                {kClassCounter, 4},
                                                                {kClassTelemetryText, 4},
                                                                {kClassTooltip, 5},
                                                                {31, 7},
                                                                {32, 9}}};
    for (const auto& [classId, context] : kTable)
        if (object->IsClassId(classId))
            return context;
    return 0;
}

namespace {

void ApplyToShape(CBaseShapeObject& shape, bool rectangle, int flags, const RibbonStyleEntry& e) {
    ShapeSettings& s = shape.GetShapeSettings();
    if (flags & (StylePen | StylePreset)) {
        s.Transparency = 0;
        s.ShapeColor = e.noPen ? 0 : e.pen;
    }
    if (flags & (StyleBrush | StylePreset)) {
        s.FillBackground = 1;
        s.BackgroundColor = e.noBrush ? 0xFFFFFF : e.brush;
    }
    if (flags & StylePreset) {
        int n = e.preset;
        if (rectangle) {
            auto& r = static_cast<CRectangleObject&>(shape);
            if (n > 2) {
                r.SetRoundSize(SIZE{20, 20});
                n -= 3;
            } else {
                r.SetRoundSize(SIZE{0, 0});
            }
        }
        if (n == 0)
            s.Transparency = 0, s.FillBackground = 1;
        else if (n == 1)
            s.Transparency = 0, s.FillBackground = 0;
        else if (n == 2)
            s.Transparency = 1;
    }
}

// Text colours: the colour with alpha 255, or the "none" value once, clearing the flag.
void ApplyTextColor(INamedStyleValues& t, const char* name, bool& none, std::uint32_t color,
                    std::uint32_t noneValue) {
    if (none) {
        t.SetStyleValue(name, noneValue);
        none = false;
    } else {
        t.SetStyleValue(name, color | 0xFF000000u);
    }
}

} // namespace

int ApplyRibbonStyleTo(const std::vector<CBaseObject*>& targets, int flags, RibbonStyleEntry& entry,
                       const std::function<void(CBaseObject*)>& remember) {
    int treated = 0;
    const bool single = targets.size() == 1;
    for (CBaseObject* object : targets) {
        if (!object)
            continue;
        object->InvalidateCache(treated > 0);
        ++treated;
        if (flags == -1)
            continue;
        bool changed = true;
        if (object->IsClassId(kClassRectangle) || object->IsClassId(kClassEllipse)) {
            if (auto* shape = dynamic_cast<CBaseShapeObject*>(object))
                ApplyToShape(*shape, object->IsClassId(kClassRectangle), flags, entry);
        } else if (object->IsClassId(kClassLine)) {
            if (flags & (StylePen | StylePreset))
                if (auto* line = dynamic_cast<CLineObject*>(object))
                    line->Color = entry.noPen ? 0 : entry.pen;
        } else if (object->IsClassId(kClassText) || object->IsClassId(kClassCounter) ||
                   object->IsClassId(kClassTelemetryText)) {
            if (auto* t = dynamic_cast<INamedStyleValues*>(object)) {
                if (flags & StyleText)
                    ApplyTextColor(*t, "TextColor", entry.noText, entry.text, 0xFFFFFFFFu);
                if (flags & StyleBrush)
                    ApplyTextColor(*t, "BrushColor", entry.noBrush, entry.brush, 0xFFFFFFu);
                if (flags & StylePen)
                    ApplyTextColor(*t, "PenColor", entry.noPen, entry.pen, 0u);
            }
        } else if (object->IsClassId(kClassTooltip)) {
            if (auto* t = dynamic_cast<INamedStyleValues*>(object)) {
                if (flags & StyleText)
                    t->SetStyleValue("TextColor", entry.noText ? 0 : entry.text);
                if (flags & StylePen) {
                    t->SetStyleValue("Transparency", 0);
                    t->SetStyleValue("ShapeColor", entry.noPen ? 0x808080 : entry.pen);
                }
                if (flags & StyleBrush) {
                    t->SetStyleValue("FillBackground", 1);
                    t->SetStyleValue("BackgroundColor", entry.noBrush ? 0xE0FFFF : entry.brush);
                }
                if (flags & StylePreset) {
                    t->SetStyleValue("StylePreset", std::uint32_t(entry.preset));
                    t->SetStyleValue("Transparency", 0);
                    t->SetStyleValue("FillBackground", 1);
                }
            }
        } else {
            changed = false;
        }
        if (changed && single && remember)
            remember(object);
    }
    return treated;
}

} // namespace qc::ui
