#pragma once
// The paint brush transition (1511): parallel brush strokes at a chosen angle paint the parent's
// picture in (or wipe it out) from a chosen corner, one after the other, in random runs or at
// random, each growing from one edge to the other with a soft round brush. The stroke map is
// computed once and ordered by a seeded engine; the strokes become a mask on the GL device
// ("GL_SHADER_PAINTEFFECT" 1075, "GL_SHADER_PAINTEFFECTINV" 1076) or through AGG on the CPU.
//
// A property change on the UI thread rebuilds the stroke order while a preparing thread may be
// drawing: the order is an immutable snapshot that a rebuild replaces under the effect's lock, and
// a render keeps the snapshot it took for the whole frame.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "effects/light/LightEffect.h"

namespace qc::effects::paint {

struct StrokePoint {
    double x = 0, y = 0; // unit-square coordinates
    std::int64_t edge = 0;
};

// The strokes of the map: start and end points, one pair per stroke.
struct StrokeMap {
    std::vector<StrokePoint> starts, ends;
    std::size_t count = 0;
};

using StrokeOrder = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

// One stroke of a frame: from (x0, y0) to (x1, y1) in frame units (scaled by (sx, sy)), drawn up
// to the progress f.
struct FrameStroke {
    float x0, y0, x1, y1, f;
};

struct FrameStrokes {
    std::vector<FrameStroke> strokes; // the complete strokes first
    std::size_t complete = 0;
    float aspect = 1;
    float level = 1; // the transparency level
    float lastF = 1;
    bool fullyPainted = false;
    bool inverted = false;
};

// The map's inputs.
struct MapInputs {
    double angleDegrees = 45; // rounded at the level frame
    int corner = 0;
    double brushWidth = 200; // raw, last key
    double sx = 1, sy = 1;
};
StrokeMap BuildStrokeMap(const MapInputs& in);

// The order of n strokes for the seed, the paint type and the group size (percent).
StrokeOrder BuildOrder(std::size_t n, std::uint32_t seed, int type, double groupSize);

// The strokes of a frame at progress b.
struct FrameInputs {
    double b = 0;
    int type = 1;
    bool invertAngle = false;
    double brushWidth = 200; // raw, at the level frame
    double overlap = 0;      // percent, rounded at the level frame
    double sx = 1, sy = 1;
    bool fullyPainted = false;
};
FrameStrokes ListFrameStrokes(const StrokeMap& map, const StrokeOrder& order,
                              const FrameInputs& in);

// The uniform below n drawn from the engine by multiply-and-reject (n <= 2^32).
std::uint32_t UniformBelow(std::uint32_t (*next)(void*), void* engine, std::uint64_t n);

} // namespace qc::effects::paint

class CPaintBrushEffect : public CEffectMember<CPaintBrushEffect, CLightEffect> {
public:
    static constexpr const char* kClassName = "CPaintBrushEffect";
    static const ObjectClass kClass;
    CPaintBrushEffect();

    void Copy(const CDiagramEntity* source, int flags) override;
    using CLightEffect::Load;
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    bool Save(CStorageWriter& storage, CSaveContext* context) override;
    void SetProperty(const std::string& name, PropertyValue& value) override;
    bool IsAnimatedAt(int time) const override;
    void FillPropertyGrid(const GridRefreshContext& context) override;
    bool OnPropertyChanged(CBaseParameter* item) override;
    void DrawAdjustments(CBufferedImage& source) override;

    // Rebuilds the stroke order from the random value over the current map, with the group size at
    // the editor's cursor (a property change) or at the frame (a render).
    void BuildStrokeOrder();
    void BuildStrokeOrderAt(int frame);
    // "PaintGroupSize" is read-only unless the paint type is 2 (-1: the current type).
    void UpdateGroupSizeItem(int type = -1);

    std::int32_t RandValue() const { return m_RandValue; }
    // The snapshots the next render reads.
    std::shared_ptr<const qc::effects::paint::StrokeMap> MapSnapshot() const;
    std::shared_ptr<const qc::effects::paint::StrokeOrder> OrderSnapshot() const;
    // The strokes of the last frame.
    const qc::effects::paint::FrameStrokes& LastFrame() const { return m_Frame; }
    // Which path drew the last frame (1 CPU, 2 GPU, 0 none).
    int LastPath() const { return m_LastPath; }

private:
    bool DrawGpu(CBufferedImage& source, int W, int H);
    bool DrawCpu(CBufferedImage& source, int W, int H);
    std::int32_t DrawPaintStrokesGL(qc::opengl::QueueItem* job, qc::opengl::openglFrameBuffer* W);

    std::atomic<std::int32_t> m_RandValue{1027};
    std::atomic<std::int32_t> m_MapGeneration{0};
    std::atomic<std::int32_t> m_MapStamp{-1};
    mutable std::mutex m_Lock;
    std::shared_ptr<const qc::effects::paint::StrokeMap> m_Map;
    std::shared_ptr<const qc::effects::paint::StrokeOrder> m_Order;
    qc::effects::paint::FrameStrokes m_Frame;
    float m_LineSize[3] = {0, 0, 0};
    int m_LastPath = 0;
    std::string m_Shader, m_ShaderInv;
};
