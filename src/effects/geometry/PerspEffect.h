#pragma once
// The perspective effect (1301): the parent's picture turned in space, either by a key-framed
// angle about its vertical or horizontal centre line, or with each corner following a tracking
// point of the scene (mapped perspectively or bilinearly onto the quadrilateral of the points,
// clipped, mirrored or continued where the mapping leaves the picture).
//
// Corner order: 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left; y grows downwards.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "effects/base/VisualEffect.h"
#include "model/entities/DiagramEntity.h"
#include "model/objectbase/EffectMember.h"

namespace qc::opengl {
struct QueueItem;
}

class CPerspectiveEffect : public CEffectMember<CPerspectiveEffect, CAdjustmentsEffect> {
public:
    static constexpr const char* kClassName = "CPerspectiveEffect";
    static const ObjectClass kClass;
    using Quad = std::array<CPointD, 4>;

    CPerspectiveEffect();

    using CBaseEffect::Load;
    // The adjustment base's load, then "BegAngle"/"EndAngle"/"Vertical" of the older section
    // {23633FF9-AC30-4616-A5E9-52FCF8882BED}.
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    void DrawAdjustments(CBufferedImage& source) override;
    void FillPropertyGrid(const GridRefreshContext& context) override;
    bool OnPropertyChanged(CBaseParameter* item) override;
    bool IsAnimatedAt(int time) const override;
    void PostDrawServiceInRect(void* context, const CRectD& rect) override;
    std::vector<std::int32_t> GetSubSelection(bool want) const override;
    void SetSubSelection(const std::vector<std::int32_t>& ids, bool apply) override;

    // Moves the bound corners of the quad (the picture rectangle) to their tracking points; the
    // number moved.
    int GetBoundCorners(Quad& quad) const;
    // A tracking point at each unbound corner of the effect's rectangle, bound to it.
    void AddTrackingPoints();
    void FillBindingPointItems();
    void UpdateModeItems();
    void UpdateAddPointsButton(bool hide);
    // Which grid rows the mode and the bindings hide ("Mode" and the processing mode always show).
    std::map<std::string, bool> RowsHidden() const;

    // The quad of the angle modes for a W x H picture (y down); false when no turn is needed.
    static bool AngleQuad(double width, double height, double angle, bool horizontal, Quad* quad);
    // The 3 x 3 coefficients of the angle modes for the GPU (rows counted from the bottom):
    // 1 no turn needed, 0 done, -1 not computable.
    static int GetAngleTransform(double coefficients[3][3], int width, int height, double angle,
                                 bool horizontal);

    // The points-mode renderers over 32-bit rows addressed from the lowest row upwards: mapping
    // kinds 0 (bilinear) and 1 (perspective) fill the destination quad, 2 (bilinear) and 3
    // (perspective) remap every output pixel. The quads are in buffer rows; the destination quad
    // may be repaired (degenerate corners moved by 1e-5). False when the mapping is not valid.
    struct Surface {
        std::uint8_t* bits = nullptr; // the lowest row
        int width = 0, height = 0;
        std::ptrdiff_t stride = 0; // bytes from a row to the one above
    };
    static bool RenderMappedQuad(int kind, int interpolation, int replicate, Quad& destination,
                                 const Quad& source, const Surface& target, const Surface& picture);
    static bool RemapRows(int kind, int interpolation, Quad& destination, const Quad& source,
                          const Surface& target, const Surface& picture);

    // The smallest and largest x and y of a quad.
    static void GetQuadBounds(const Quad& quad, CPointD* minimum, CPointD* maximum);
    // The device's drawing of a points-mode pass (GL thread): the two triangles of the quad with
    // the source's wrap for the replicate value, put back to clamp-to-edge after; always 0.
    static std::int32_t DrawQuadOnGLThread(qc::opengl::QueueItem* job, int replicate,
                                           const float* vertices);

private:
    // The angles mode: the picture turned about its middle line, on the device else the CPU.
    void DrawAngles(CBufferedImage& source, double angle, bool horizontal,
                    std::int32_t interpolation, std::int32_t antialiasing);
    // The points mode as one pass on the device (destination quad relative to the picture, y
    // down): 0 when the output is made, else the job's result.
    std::int32_t DrawPointsOnDevice(int kind, int interpolation, int replicate,
                                    const Quad& destination, CBufferedImage& source,
                                    CBufferedImage& own, std::int32_t Wt, std::int32_t Ht,
                                    float opacity);
    void StoreRenderedCorners(const Quad& bound, const Quad& picture, std::int32_t x,
                              std::int32_t y, double width, double height);
    bool InAngleMode() const;
    bool AddPointsButtonHidden(bool hide) const;

    static constexpr double kUnset = 1.7976931348623157e308;
    Quad m_RenderedBound{{{kUnset, kUnset}, {kUnset, kUnset}, {kUnset, kUnset}, {kUnset, kUnset}}};
    Quad m_RenderedPicture = m_RenderedBound;
    std::int32_t m_RenderedX = 0, m_RenderedY = 0;
    double m_RenderedWidth = 0, m_RenderedHeight = 0;
    std::string m_ShaderText, m_CopyText, m_BindText;
};
