#pragma once
// The shattered-glass transition (1510): the object's picture breaks into shards along a crack
// pattern (radial fissures around a centre, or the Voronoi cells of a jittered grid) and the
// shards fly, turn and fade over the effect's life; run the other way ("Directly") they come
// together. Its rows are declared once and read as one values struct at a time. It draws on the
// GL device only, through the transitions' draw path: without a device its own image stays empty.
//
// The pattern and the shard mesh are rebuilt on the preparing thread only when the generation
// stamp says so: editing a parameter that shapes the pattern, "Generate another map" (a new seed
// from the tick clock), copying and loading reset the stamp to 0; a build stores a build counter
// (from 1) in both stamps. The stamp and the seed are written by the UI thread and read by the
// preparing thread, so both are atomic. Every frame the bookkeeping (transition time, canvas and
// placement, crack centre, per-shard motion and depth order) runs on the calling thread, and one
// GL job draws the shards; the caller waits for it.

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "effects/base/VisualEffect.h"
#include "effects/transitions/ShardMesh.h"
#include "model/entities/DiagramEntity.h"
#include "model/objectbase/EffectMember.h"

class CParameterEnum;

namespace qc::opengl {
struct QueueItem;
struct openglFrameBuffer;
class COpenGL;
} // namespace qc::opengl

// The properties section that holds "Seed".
extern const FMTID FMTID_ShatteredEffect; // {43DEA78B-EF8D-40CA-8135-7DF2E622CE9B}

class CShatteredEffect : public CEffectMember<CShatteredEffect, CAdjustmentsEffect> {
public:
    static constexpr const char* kClassName = "CShatteredEffect";
    static const ObjectClass kClass;
    CShatteredEffect();
    ~CShatteredEffect() override;

    void Copy(const CDiagramEntity* source, int flags) override;
    using CBaseEffect::Load;
    // The adjustments base's load, then "Seed" of the effect's section when it is there.
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    bool Save(CStorageWriter& storage, CSaveContext* context) override;
    // "m_bDirectly" only: the first key of "Directly". The value is cleared in every case.
    void SetProperty(const std::string& name, PropertyValue& value) override;
    bool IsAnimatedAt(int time) const override;
    void ResetWaveformState() override;
    std::vector<std::int32_t> GetSubSelection(bool want) const override;
    void SetSubSelection(const std::vector<std::int32_t>& ids, bool apply) override;
    void FillPropertyGrid(const GridRefreshContext& context) override;
    using CAdjustmentsEffect::OnPropertyChanged;
    // Returns true (the grid is rebuilt) after a change of the generation type.
    bool OnPropertyChanged(CBaseParameter* item) override;

    // The centre handle (code 1): hit within a selection-marker square around the centre.
    int GetHandleHitCode(CPointD point, const CRectD& objectRect) override;
    int HitTestHandle(CPointD point, const CRectD& objectRect) {
        return GetHandleHitCode(point, objectRect);
    }
    void BeginHandleDrag(int hitCode) override;
    void DragHandleTo(int hitCode, double x, double y) override;
    CRectD GetHandleFrame(int hitCode) const override;
    void PostDrawServiceInRect(void* context, const CRectD& rect) override;

    void DrawAdjustments(CBufferedImage& source) override;
    // The GL job's drawing callback (GL thread).
    std::int32_t DrawShards(qc::opengl::QueueItem* job, qc::opengl::openglFrameBuffer* target);

    // The tracking point the centre is bound to, as fractions of the object; (0.5, 0.5) and false
    // when none.
    bool GetBoundCenter(double* x, double* y, bool mapped) const;
    void ShowGenerationGroup();
    void UpdateInitialShiftItems();
    void UpdateCenterItems();

    // The values of the declared rows at a time (of the effect's duration), as stored.
    struct Values {
        bool directly = false;
        std::int32_t msaaAmount = 0;
        double levels = 0;
        double timeSpeed = 0;
        double rndDelay = 0;
        std::int32_t generationType = 0;
        double radialFissuresMin = 0;
        double radialShiftAngleD = 0;
        double radialShiftAngle = 0;
        double cracksAmount = 0;
        double crackOffsetDelta = 0;
        double crackOffsetIncr = 0;
        bool samePoint = false;
        double xStep = 0;
        double xDelta = 0;
        double yStep = 0;
        double yDelta = 0;
        double zValue = 0;
        double splitAgain = 0;
        double minArea = 0;
        std::uint32_t colorB = 0;
        double backAlpha = 0;
        std::uint32_t color = 0;
        double sideAlpha = 0;
        double sideBrightness = 0;
        bool initialZOffset = false;
        double initialZOffsetMin = 0;
        double initialZOffsetDelta = 0;
        double zForce = 0;
        double zForceDelta = 0;
        double xForce = 0;
        double xForceDelta = 0;
        double yForce = 0;
        double yForceDelta = 0;
        double centerMul = 0;
        double distributionT = 0;
        std::int32_t distributionFunc = 0;
        double xCForce = 0;
        double xCForceDelta = 0;
        double yCForce = 0;
        double yCForceDelta = 0;
        double centerMulC = 0;
        bool centrifugalRnd = false;
        bool centrifugalAspect = false;
        double centerMulCTreshold = 0;
        std::int32_t distributionFuncC = 0;
        double zAngle = 0;
        double zAngleD = 0;
        double xAngle = 0;
        double xAngleD = 0;
        double yAngle = 0;
        double yAngleD = 0;
        double fade = 0;
        std::int32_t coordType = 0;
        std::int32_t bindTo = 0;
        double centerX = 0;
        double centerY = 0;
        std::int32_t showCenter = 0;
        bool alwaysC = false;
    };
    Values ValuesAt(int time) const;

    // The crack pattern the effect's parameters give for a picture of width x height at the
    // effect's frame (the same the drawing builds).
    struct PatternInputs {
        bool grid = false;
        bool randomCracks = true;
        qc::effects::shattered::RadialInputs radial;
        std::int32_t columns = 0, rows = 0;
        float columnPitch = 0, rowPitch = 0, jitterX = 0, jitterY = 0;
        qc::effects::shattered::MeshInputs mesh;
    };
    // From the values at the frame (the grid's steps and jitter) and at its transition time (the
    // rest).
    PatternInputs MakePatternInputs(const Values& atFrame, const Values& atTime, double cxr,
                                    double cyr, float aspect, float thickness) const;
    // Builds the pattern and the mesh for a picture of width x height at the effect's frame when
    // the stamps say it is stale (the drawing's rebuild step, without a device); true when built.
    bool RebuildMesh(int frame, int width, int height);
    // The transition time of frame f: "Levels" x D / 100, or D minus it with "Directly".
    int TransitionTime(int f) const;
    // The crack pattern of frame f for a picture of width x height (the centre from the centre
    // parameters).
    qc::effects::shattered::CrackPolygonList PatternAt(int frame, int width, int height) const;
    static void GeneratePattern(const PatternInputs& in, std::int32_t seed,
                                qc::effects::shattered::CrackPolygonList& out);

    std::int32_t GetSeed() const { return m_Seed.load(); }
    void SetSeed(std::int32_t seed) {
        m_Seed.store(seed);
        m_GenerationStamp.store(0);
    }
    std::int32_t GenerationStamp() const { return m_GenerationStamp.load(); }
    std::int32_t BuiltStamp() const { return m_DrawData.m_BuiltStamp; }
    const qc::effects::shattered::ShardDrawData& DrawData() const { return m_DrawData; }
    // What the last frame handed the GL job (uniforms).
    struct FrameUniforms {
        float alpha = 1, alphaBack = 0, sideAlpha = 0, sideBrightness = 0;
    };
    const FrameUniforms& LastUniforms() const { return m_Uniforms; }
    static constexpr std::int16_t kProgramId = 1074;

private:
    CPointD CenterOnCanvas(const CRectD& r) const;
    void PressGenerateMap();
    bool RebuildIfStale(const Values& atFrame, const Values& atTime, double cxr, double cyr,
                        float aspect);
    // The frame's bookkeeping and its shards as one GL job: the job's result, or none when there
    // is no device or nothing to draw.
    std::optional<std::int32_t> DrawOnDevice(CBufferedImage& source);

    std::atomic<std::int32_t> m_Seed{100};
    std::atomic<std::int32_t> m_GenerationStamp{0};
    std::int32_t m_BuildCounter = 0;
    double m_DragOriginX = 0, m_DragOriginY = 0;
    double m_LastBoundCenter[2] = {0, 0};
    qc::effects::shattered::ShardDrawData m_DrawData;
    std::string m_ShaderText;
    FrameUniforms m_Uniforms;
    qc::opengl::COpenGL* m_Device = nullptr; // the device of the running job
};

class CObjectFactory;
void RegisterShatteredEffectClass(CObjectFactory& factory);

// Fixed projection and full-square quad of the shard drawing.
namespace qc::effects::shattered {
extern const float kProjection[16];
extern const ShardVertex kScreenQuad[4];
void MultiplyMatrices(const float* a, const float* b, float* out); // out = a * b
} // namespace qc::effects::shattered
