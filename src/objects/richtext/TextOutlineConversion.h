#pragma once
// The conversion of a text object's glyph outlines into other objects of its scene: one free
// shape, polyline or tracking point per unit (character, word or sentence; one tracking point per
// contour), with a control point per outline vertex, the unit times spread by the job's orders,
// and a readable numbered name for each finished object. The layout feeds the outlines through
// the job's sink; this converter is that sink.

#include <cstdint>
#include <string>
#include <vector>

#include "objects/richtext/TextConversionJob.h"

class CDiagramEntity;
class CDiagramEntityContainer;

namespace richtext {

// The first entity of the container whose title equals `title`, or null.
CDiagramEntity* FindEntityByTitle(const CDiagramEntityContainer& container,
                                  const std::string& title);

// Names the object "<consumed text> <n>" with the smallest n from 1 that no entity of the
// container carries, and empties the job's consumed text. Nothing happens without an object.
void AssignNumberedName(CDiagramEntity* object, CDiagramEntityContainer* container,
                        TextConversionJob& job);

// The start and length of a unit, and the base time of its contours (tracking points).
struct ConversionUnitTimes {
    std::int32_t start = 0;
    std::int32_t length = 0;
    double contourBase = 0;
};
// textStart and textDuration are the text object's; `index` is the character index.
ConversionUnitTimes ComputeUnitTimes(const TextConversionJob& job, std::int32_t textStart,
                                     std::int32_t textDuration, int index);

// The opacity keys (position 0..1, value 0..1000) of a polyline unit with the settings' fades;
// empty when neither fade applies (the constant opacity stays).
struct FadeKey {
    double position = 0;
    std::int32_t value = 0;
};
std::vector<FadeKey> ComputeFadeKeys(const TextConversionSettings& settings,
                                     std::int32_t unitLength);

// The largest number of units a conversion makes; a text with more is refused.
constexpr int kMaxConversionUnits = 10000;

class CGlyphOutlineConverter final : public ITextConversionSink {
public:
    void ConvertGlyphOutline(CEditContainer& engine, IGlyphVertexSource& outline,
                             const TextCharTransform& transform, int index,
                             const std::vector<double>& decoration, bool thickened,
                             TextConversionJob& job) override;
    void EndUnit(CEditContainer& engine, int unitFirst, int end, TextConversionJob& job) override;

    // Makes the object of a unit (free shape, polyline, tracking point or text object by mode),
    // names the previous one, sets its times and place and adds it to the container.
    void FinishConversionUnit(CEditContainer& engine, int mode, int index, double x, double y,
                              std::int32_t start, std::int32_t length,
                              CDiagramEntityContainer* parent, TextConversionJob& job);

    // Names the last unit's object; called once the layout run is over.
    void FinishConversion(CEditContainer& engine, TextConversionJob& job);

    // The object made last for a tracking point's binding (bind class set), or null.
    CDiagramEntity* LastBoundObject() const { return m_lastBound; }
    // The number of unit objects added to the container so far.
    int MadeUnits() const { return m_madeUnits; }

private:
    struct Vertex {
        unsigned cmd;
        double x, y;
    };
    void ConvertToPoints(CEditContainer& engine, const std::vector<Vertex>& vertices,
                         const std::vector<double>& decoration, int index,
                         const ConversionUnitTimes& times, CDiagramEntityContainer* parent,
                         TextConversionJob& job);
    void ConvertToPiece(CEditContainer& engine, int index, const ConversionUnitTimes& times,
                        CDiagramEntityContainer* parent, TextConversionJob& job);
    void ConvertToTrackingPoints(CEditContainer& engine, const std::vector<Vertex>& vertices,
                                 int index, const ConversionUnitTimes& times,
                                 CDiagramEntityContainer* parent, TextConversionJob& job);

    CDiagramEntity* m_lastBound = nullptr;
    int m_madeUnits = 0;
    // The contour toggle of the polyline selection, kept over the glyphs of one unit.
    bool m_polylineToggle = false;
};

// Readies a job for a layout run: the unit index starts before the first unit.
void BeginConversionJob(TextConversionJob& job, CGlyphOutlineConverter& converter);

} // namespace richtext
