#pragma once
// The job of a text-to-objects conversion as the layout sees it. The conversion dialog fills the
// settings and the job; the layout, run with the job, counts the units, fills the start and end
// order lists, and hands every drawable glyph outline and every finished unit to the job's sink,
// which makes the objects.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "objects/richtext/TextEffectHook.h"
#include "platform/win/WinTypes.h"

class CBaseObject;
class CDiagramEntity;

namespace richtext {

class CEditContainer;

struct TextConversionSettings {
    std::int32_t contourSelection = 0;
    std::int32_t granularity = 1;    // 1 characters, 2 words, 3 sentences
    std::int32_t startOrderKind = 0; // 0 together, 1 in sequence, 2 shuffled
    std::uint8_t startForward = 1;
    std::int32_t endOrderKind = 0;
    std::uint8_t endForward = 1;
    std::int32_t bindClassId = -1;
    std::uint8_t relativeFlag = 0;
    std::uint8_t fadeIn = 0, fadeOut = 0;
    std::int32_t fadeInLength = 0, fadeOutLength = 0;
    // The conversion's kind of shape (2: tracking points), the effect bound to what it makes (-1:
    // none) and whether the text's layer is hidden afterwards.
    std::int32_t shapeType = 0;
    std::int32_t effectId = -1;
    std::uint8_t hideText = 0;
};

// The window a conversion works for: it stops redrawing while the text is laid out for the
// conversion, then shows the new objects in its object lists, its timeline and its canvas.
class ITextConversionWindow {
public:
    virtual ~ITextConversionWindow() = default;
    virtual void SetConversionRedraw(bool on) = 0;
    virtual void RefreshObjectLists() {}
    virtual void RefreshTimeline() {}
    virtual void RedrawConversion() {}
};

enum TextConversionMode : std::int32_t {
    kConvertFreeShapes = 0,
    kConvertPolylines = 1,
    kConvertTrackingPoints = 2,
    kConvertTextObjects = 3,
};

// A glyph outline handed to the sink: AGG's vertex-source shape over whatever pipeline drew it.
class IGlyphVertexSource {
public:
    virtual ~IGlyphVertexSource() = default;
    virtual void rewind(unsigned pathId) = 0;
    virtual unsigned vertex(double* x, double* y) = 0;
};

template <class Source> class GlyphVertexSource final : public IGlyphVertexSource {
public:
    explicit GlyphVertexSource(Source& source) : m_source(source) {}
    void rewind(unsigned pathId) override { m_source.rewind(pathId); }
    unsigned vertex(double* x, double* y) override { return m_source.vertex(x, y); }

private:
    Source& m_source;
};

struct TextConversionJob;

// Implemented by the conversion: receives each glyph outline and the end of each unit.
class ITextConversionSink {
public:
    virtual ~ITextConversionSink() = default;
    // The outline of glyph `index` (without its thickening contour when thickened) with the
    // glyph's transform and the underline and strike-out segments of the glyph.
    virtual void ConvertGlyphOutline(CEditContainer& engine, IGlyphVertexSource& outline,
                                     const TextCharTransform& transform, int index,
                                     const std::vector<double>& decoration, bool thickened,
                                     TextConversionJob& job) = 0;
    // A word or sentence unit ends before character `end` (the text's length for the last one).
    virtual void EndUnit(CEditContainer& engine, int unitFirst, int end,
                         TextConversionJob& job) = 0;
};

struct UsedInterval {
    std::int32_t start = 0, end = 0, position = 0;
};

struct TextConversionJob {
    CDiagramEntity* target = nullptr;
    // The window the job works for; null: the text's editor window, when it is one.
    ITextConversionWindow* window = nullptr;
    std::int32_t unitCount = 0;
    std::int32_t unitIndex = 0;
    std::uint8_t holdUnitIndex = 0;
    std::int32_t unitFirstChar = 0;
    std::vector<std::int32_t> startOrder;
    std::vector<std::int32_t> endOrder;
    std::shared_ptr<TextConversionSettings> settings;
    std::int32_t startShift = 0;
    std::int32_t extraLength = 0;
    double startSpread = 0;
    std::int32_t endSpread = 0;
    std::vector<UsedInterval> usedIntervals;
    std::int32_t mode = kConvertFreeShapes;
    std::uint8_t hasUnitRect = 0;
    RECT unitRect{};
    std::u16string consumedText;
    ITextConversionSink* sink = nullptr;
    // The objects the units are added under: each free shape, polyline or text piece goes under
    // the second anchor when set, else the first; an object bound to a tracking point under the
    // first. Null: the top level of the scene.
    CBaseObject* firstAnchor = nullptr;
    CBaseObject* secondAnchor = nullptr;
    // The seed of the shuffled orders; without one the system's random device gives it.
    std::optional<std::uint32_t> seed;

    int Granularity() const { return settings ? settings->granularity : 1; }
};

// Fills the job's start and end order lists with 0 .. count - 1; a list whose order kind is 2 is
// shuffled with a Mersenne twister seeded from the job's seed or the system's random device. A list
// that does not end up with count entries turns its order kind to 1.
void FillConversionOrders(TextConversionJob& job, int count);

} // namespace richtext
