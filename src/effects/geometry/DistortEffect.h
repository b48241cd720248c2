#pragma once
// The distort effect (1311): the parent's picture bent by one of twelve warps chosen by "Type" (a
// mosaic of turned cells, fisheye, swirl, whirlpool, twirl, polar rings, wave, vertical wave,
// explode, lens, ripple drop, and a circle that wraps the picture around a ring). Centres are
// given in percent of the effect's rectangle or bound to tracking points; the circle's radii and
// sector angles come from parameters or from two tracking points. The random warps draw their
// pattern from a seed kept with the effect ("RandValue"), or a new one every frame ("Dynamic").
//
// Pixel coordinates of the warps: x to the right, y upwards from the picture's bottom row (the
// buffers' row order), in pixels of the effect image; the handles work in canvas units (y down).
// The GL programs and the CPU kernels use the same maps, so both paths give the same picture for
// the warps that are not random.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "effects/base/VisualEffect.h"
#include "model/entities/DiagramEntity.h"
#include "model/objectbase/EffectMember.h"

namespace qc::pixel {
class DistortMapper;
struct DistortParameters;
} // namespace qc::pixel

class CParameterEnum;

class CDistortEffect : public CEffectMember<CDistortEffect, CAdjustmentsEffect> {
public:
    static constexpr const char* kClassName = "CDistortEffect";
    static const ObjectClass kClass;
    CDistortEffect();
    ~CDistortEffect() override;

    // The parameters of one frame, raw stored values (dividers not applied).
    struct Settings {
        int type = 1;       // the warp drawn: stored values without a warp draw as 1
        int storedType = 1; // "Type" as stored
        int mode = 2;       // 1 nearest, 2 linear, 4 cubic
        bool antiAliasing = true, dynamic = false;
        int angleChoice = 0;
        double cellSize = 16;
        double swirlAngle = 3, swirlZoom = 0, twirlAngle = 30, twirlZoom = 0;
        bool twirlSquare = false;
        double fishRadius = 10000, fishDistortion = 100, fishDistortionX = 100,
               fishDistortionY = 100;
        double whirlAngle = 30, whirlCoef = 0, explodeShift = 10;
        double waveFrequency = 100, waveAmplitude = 100, wavePhase = 0, waveAngle = 0;
        double polarStart = 0, polarMaxRadius = 0, polarCW = 100, polarCCW = 200, polarWidth = 100;
        bool polarOneAngle = false, polarRandom = true;
        double lensDistance = 0, lensRadius = 0, zWaveFrequency = 100, zWavePhase = 100;
        double zDropMin = 20, zDropMax = 0, zDropDistance = 57, zDropDistanceDelta = 500,
               zDropWidth = 400, zDropWidthDelta = 1000, zDropDistortion = 40;
        double circleStart = 0;
        bool circleLoop = true;
        double circleInner = 3000, circleOuter = 6500, sectorStart = 0, sectorEnd = 3600;
        int coordType[3] = {0, 0, 0}; // inner, outer, centre: 0 parameters, 10 bound
        int bindTo[3] = {-1, -1, -1};
        double centerX = 50, centerY = 50;
        // Every value a number (values read from files may not be).
        bool Finite() const;
        bool Random() const;
    };
    Settings Evaluate(int frame) const;
    // The warp a stored type draws (types 9, 13 and unknown ones draw the cell mosaic).
    static int WarpOf(int storedType);
    static bool HasCentre(int type) { return type == 2 || type == 6 || type == 8 || type == 10; }

    // The circle's radii (pixels) and angles (radians, wrapped to [0, 2pi)), measured from the
    // centre g for bound points.
    struct CircleGeometry {
        float innerRadius = 0, innerAngle = 0, outerRadius = 0, outerAngle = 0;
        friend bool operator==(const CircleGeometry&, const CircleGeometry&) = default;
    };
    CircleGeometry ComputeCircle(const Settings& s, double zoom, CPointD g) const;
    // The reference length of the circle: 0.35 x the diagonal of the parent's rectangle (the
    // project's frame without a parent, else the effect's own rectangle).
    double ReferenceLength() const;

    using CBaseEffect::Load;
    // The adjustment base's load, then "RandValue" of the effect's section (kept as constructed
    // when missing).
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    bool Save(CStorageWriter& storage, CSaveContext* context) override;
    void Copy(const CDiagramEntity* source, int flags) override;
    void FillPropertyGrid(const GridRefreshContext& context) override;
    bool OnPropertyChanged(CBaseParameter* item) override;
    // Which rows the grid hides for the current type, bindings and switches (key: hidden).
    std::map<std::string, bool> RowsHidden() const;

    void DrawAdjustments(CBufferedImage& source) override;
    bool IsAnimatedAt(int time) const override;

    std::uint32_t Seed() const { return m_Seed; }
    void SetSeed(std::uint32_t seed) { m_Seed = seed; }

    // What the last frame did (for the callers that check a rendering).
    struct LastFrame {
        bool gpu = false;        // drawn by a GL program
        std::uint32_t seed = 0;  // the seed the random warps used
        std::uint32_t flags = 0; // the CPU flags word (interpolation, bit 31 smooth edges)
        int kernelStatus = 0;    // the CPU warp's status
        int programId = -1;      // the GL program asked for
    };
    const LastFrame& Last() const { return m_Last; }

    // Handles: 1 centre, 20 inner radius, 30 outer radius, 200 sector start, 300 sector end
    // (-1 none), in the canvas pixels of the object's rectangle.
    int GetHandleHitCode(CPointD point, const CRectD& objectRect) override;
    // 10 on a handle, else 0.
    int GetHitCodeInRect(POINT point, const RECT& rect,
                         const IDiagramEditor* editor) const override;
    EntityCursor GetCursor(int hitCode, int subIndex, const IDiagramEditor* editor) const override;
    void BeginHandleDrag(int hitCode) override;
    void DragHandleTo(int hitCode, double x, double y) override;
    // The handle's point on the canvas (unscaled canvas units) for the hit code; none for others.
    std::optional<CPointD> HandlePoint(int hitCode) const;
    void PostDrawServiceInRect(void* context, const CRectD& rect) override;
    // The three bindings in the order inner, outer, centre.
    std::vector<std::int32_t> GetSubSelection(bool want) const override;
    void SetSubSelection(const std::vector<std::int32_t>& ids, bool apply) override;

private:
    struct HandleSet; // handle points of one rectangle
    HandleSet Handles(const CRectD& rect, double zoom) const;
    std::optional<CPointD> BoundPoint(int index) const;
    CPointD Centre(const Settings& s, double zoom, const PreparedPicture& input,
                   std::optional<CPointD>* bound) const;
    void UpdateRows();
    // The frame's program on the GL device into the own image (RunShaderPass's answer).
    std::int32_t DrawGpu(CBufferedImage& source, const Settings& s, double zoom, CPointD g,
                         const CircleGeometry& circle, std::uint32_t seed, int cell,
                         CPointD offset);
    // The warp on the CPU into the prepared, cleared own image (false: nothing drawn).
    bool DrawCpu(CBufferedImage& source, const Settings& s, double zoom, CPointD g,
                 const CircleGeometry& circle, std::uint32_t seed, int cell, CPointD offset);
    void ToggleShow(CBaseParameter* pressed, CBaseParameter* other);

    std::uint32_t m_Seed = 0;
    double m_DragStart = 0, m_DragStartY = 0;
    mutable std::optional<CRectD> m_ParentRect;
    mutable std::optional<CPointD> m_CachedBound;
    mutable std::optional<CircleGeometry> m_CachedCircle;
    qc::pixel::DistortMapper* m_Mapper = nullptr;
    int m_LastProgram = -1;
    std::string m_ShaderText;
    LastFrame m_Last;
};
