/*
 * Turns an object's class into a context number and writes the colours and preset of one style
 * entry onto a list of objects. Rectangles, ellipses and lines are changed directly in their own
 * fields. Texts and tooltips are reached by value name, through the object's own INamedStyleValues
 * or an adapter made for the call. The entry is shared by the whole pass and can change during it,
 * because a text object uses up the "none" flags it applies.
 */
#include "ui/scene/RibbonContext.h"

#include <array>
#include <memory>
#include <utility>

#include "objects/shapes/BaseShapeObject.h"
#include "objects/shapes/EllipseObject.h"
#include "objects/shapes/LineObject.h"
#include "objects/shapes/RectangleObject.h"
#include "objects/text/AdvTextObject.h"
#include "objects/text/TooltipObject.h"

namespace qc::ui {

namespace {
constexpr int kClassTooltip = 21;
constexpr int kClassText = 36;
constexpr int kClassCounter = 38;
constexpr int kClassTelemetryText = 44;
} // namespace

// Returns 0 for null and for classes without a context.
int ColorContextOf(const CBaseObject* object) {
    if (!object)
        return 0;
    // Tested before the table, so a video object gives 8 whatever its class id is.
    if (object->HasKindFlag(kKindVideo))
        return 8;
    // The first matching row wins. The three text classes share context 4.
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

// A preset also runs the pen and brush steps, so it sets both colours. Its own step must come last
// because it overrides the Transparency and FillBackground values written there.
void ApplyToShape(CBaseShapeObject& shape, bool rectangle, int flags, const RibbonStyleEntry& e) {
    ShapeSettings& s = shape.GetShapeSettings();
    if (flags & (StylePen | StylePreset)) {
        s.Transparency = 0;
        s.ShapeColor = e.noPen ? 0 : e.pen;
    }
    if (flags & (StyleBrush | StylePreset)) {
        // The fill stays on even for "no brush", which paints white instead.
        s.FillBackground = 1;
        s.BackgroundColor = e.noBrush ? 0xFFFFFF : e.brush;
    }
    if (flags & StylePreset) {
        int n = e.preset;
        if (rectangle) {
            // The cast is unchecked and relies on the caller passing true only for the rectangle
            // class.
            auto& r = static_cast<CRectangleObject&>(shape);
            // Rectangle presets 3 to 5 repeat 0 to 2 with rounded corners: preset 4 sets a round
            // size of 20 by 20 and continues as 1, an outline without fill. Other shapes skip
            // this, so for them a preset above 2 leaves the values set above.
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

// The text objects' colours by name: for the selected characters, all of them when the text is
// not being edited.
class AdvTextStyleValues : public INamedStyleValues {
public:
    explicit AdvTextStyleValues(CAdvTextObject& text) : m_Text(text) {}
    // Names other than these three are ignored.
    void SetStyleValue(const std::string& name, std::uint32_t value) override {
        if (name == "TextColor")
            m_Text.SetSelectionTextColor(value);
        else if (name == "BrushColor")
            m_Text.SetSelectionBackColor(value);
        else if (name == "PenColor")
            m_Text.SetSelectionOutlineColor(value);
    }

private:
    CAdvTextObject& m_Text;
};

// A tooltip's shape and text values by name; its style preset is its callout shape.
class TooltipStyleValues : public INamedStyleValues {
public:
    explicit TooltipStyleValues(CTooltipObject& tooltip) : m_Tooltip(tooltip) {}
    // Unknown names are ignored, and so is a preset above 12. A negative preset arrives as a very
    // large unsigned number and is dropped by the same test.
    void SetStyleValue(const std::string& name, std::uint32_t value) override {
        if (name == "TextColor")
            m_Tooltip.m_textColor = value;
        else if (name == "Transparency")
            m_Tooltip.m_transparency = std::int32_t(value);
        else if (name == "ShapeColor")
            m_Tooltip.m_shapeColor = value;
        else if (name == "FillBackground")
            m_Tooltip.m_fillBackground = std::int32_t(value);
        else if (name == "BackgroundColor")
            m_Tooltip.m_backgroundColor = value;
        else if (name == "StylePreset" && value <= 12)
            m_Tooltip.SetCalloutType(int(value));
    }

private:
    CTooltipObject& m_Tooltip;
};

// The named style values of a text object or tooltip (null for other objects).
INamedStyleValues* StyleValuesOf(CBaseObject* object, std::unique_ptr<INamedStyleValues>& held) {
    if (auto* own = dynamic_cast<INamedStyleValues*>(object))
        return own;
    if (auto* text = dynamic_cast<CAdvTextObject*>(object))
        held = std::make_unique<AdvTextStyleValues>(*text);
    else if (auto* tooltip = dynamic_cast<CTooltipObject*>(object))
        held = std::make_unique<TooltipStyleValues>(*tooltip);
    return held.get();
}

} // namespace

// Returns the number of non-null targets, including those whose class takes no style.
int ApplyRibbonStyleTo(const std::vector<CBaseObject*>& targets, int flags, RibbonStyleEntry& entry,
                       const std::function<void(CBaseObject*)>& remember) {
    int treated = 0;
    // Null entries count here: a list of one object and one null is not single, so remember is not
    // called.
    const bool single = targets.size() == 1;
    for (CBaseObject* object : targets) {
        if (!object)
            continue;
        // The argument is false for the first non-null object and true for those after it.
        object->InvalidateCache(treated > 0);
        ++treated;
        // With -1 the pass only invalidates caches. This must be tested before the flag checks,
        // because -1 has every bit set and would match them all.
        if (flags == -1)
            continue;
        // Tells whether the class takes styles, not whether a value was written; it stays true
        // when no flag applies.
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
            // Declared outside the if so that the adapter outlives the pointer to it.
            std::unique_ptr<INamedStyleValues> held;
            if (auto* t = StyleValuesOf(object, held)) {
                if (flags & StyleText)
                    ApplyTextColor(*t, "TextColor", entry.noText, entry.text, 0xFFFFFFFFu);
                if (flags & StyleBrush)
                    ApplyTextColor(*t, "BrushColor", entry.noBrush, entry.brush, 0xFFFFFFu);
                if (flags & StylePen)
                    ApplyTextColor(*t, "PenColor", entry.noPen, entry.pen, 0u);
            }
        } else if (object->IsClassId(kClassTooltip)) {
            std::unique_ptr<INamedStyleValues> held;
            if (auto* t = StyleValuesOf(object, held)) {
                // Tooltips read the "none" flags without clearing them and take colours without
                // added alpha.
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
                // Runs last so that the callout ends up filled and with Transparency 0, whichever
                // other flags are set.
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
